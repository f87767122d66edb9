// The fixture store with a frame window to hold a rule grid: the view (of
// class View) is made over a loaded rule base by the test and destroyed here.
#pragma once

#include <memory>

#include "platform/qt/frame.h"
#include "rules/rulesview.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/rulefixture.h"

template <class View>
class RuleGridFixture : public RuleStoreTest {
protected:
  CFrameWnd frame;
  View *view = nullptr;
  std::unique_ptr<CNxRuleBase> base;

  void SetUp() override
  {
    RuleStoreTest::SetUp();
    RwInstallResources();
    store.SetPermissions(0xFFFFFFFF);
    ASSERT_TRUE(frame.Create(nullptr, "Grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 400)));
  }
  void TearDown() override
  {
    if (view && view->m_hWnd)
      view->DestroyWindow();
    delete view;
    view = nullptr;
    frame.DestroyWindow();
    base.reset();
    RuleStoreTest::TearDown();
  }
};
