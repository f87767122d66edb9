/*
 * Checks the run-time class records of the handlers: a table pairs each class with its name and
 * direct base, and the loop compares these and finds the class again by name. A status bar handler
 * seen through a base pointer is then tested against its parent and a sibling.
 */
#include <gtest/gtest.h>

#include "common/nxsession.h"
#include "common/statushandler.h"

namespace {

TEST(RunTimeClasses, HandlersOfSharedCode)
{
  struct Case {
    const CRuntimeClass *cls;
    const char *name;
    const CRuntimeClass *base;
  } cases[] = {
      {RUNTIME_CLASS(CNxNotifyHandler), "CNxNotifyHandler", RUNTIME_CLASS(CObject)},
      {RUNTIME_CLASS(CStatusHandler), "CStatusHandler", RUNTIME_CLASS(CObject)},
      {RUNTIME_CLASS(CUIStatusHandler), "CUIStatusHandler", RUNTIME_CLASS(CStatusHandler)},
      {RUNTIME_CLASS(CStatusMessageHandler), "CStatusMessageHandler", RUNTIME_CLASS(CUIStatusHandler)},
      {RUNTIME_CLASS(CStatusBarHandler), "CStatusBarHandler", RUNTIME_CLASS(CUIStatusHandler)},
      {RUNTIME_CLASS(CStatusAnimationDlg), "CStatusAnimationDlg", RUNTIME_CLASS(CDialog)},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(c.cls->m_lpszClassName, c.name);
    EXPECT_EQ(c.cls->m_pBaseClass, c.base) << c.name;
    EXPECT_EQ(CRuntimeClass::FromName(c.name), c.cls);
  }
  CStatusBarHandler bar;
  CStatusHandler *asBase = &bar;
  EXPECT_TRUE(asBase->IsKindOf(RUNTIME_CLASS(CUIStatusHandler)));
  EXPECT_FALSE(asBase->IsKindOf(RUNTIME_CLASS(CStatusMessageHandler)));
  // The sibling shares the parent CUIStatusHandler, but a checked downcast to it gives null.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CStatusMessageHandler, asBase), nullptr);
}

}  // namespace
