#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/cmdtarget.h"
#include "platform/core/msgqueue.h"

namespace {

std::vector<std::string> g_calls;

// A base class with a handler that the derived class's map overrides for one
// id and leaves alone for another.
class BaseTarget : public CCmdTarget {
public:
  CCmdTarget *next = nullptr;  // the rest of the route
  BOOL OnCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info) override
  {
    if (CCmdTarget::OnCmdMsg(id, code, extra, info))
      return TRUE;
    return next && next->OnCmdMsg(id, code, extra, info);
  }

protected:
  afx_msg void OnBaseA() { g_calls.push_back("base A"); }
  afx_msg void OnBaseB() { g_calls.push_back("base B"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseTarget, CCmdTarget)
  ON_COMMAND(100, OnBaseA)
  ON_COMMAND(101, OnBaseB)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget {
public:
  bool passOn = false;
  int checked = 0;

protected:
  afx_msg void OnDerivedA() { g_calls.push_back("derived A"); }
  afx_msg void OnRange(UINT id) { g_calls.push_back("range " + std::to_string(id)); }
  afx_msg BOOL OnMaybe(UINT id)
  {
    g_calls.push_back("maybe " + std::to_string(id));
    return !passOn;
  }
  afx_msg void OnUpdateRange(CCmdUI *ui)
  {
    ui->Enable(ui->m_nID != 202);
    ui->SetCheck(ui->m_nID == 201);
  }
  afx_msg void OnUpdatePassed(CCmdUI *ui) { ui->ContinueRouting(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
  ON_COMMAND(100, OnDerivedA)
  ON_COMMAND_RANGE(200, 203, OnRange)
  ON_UPDATE_COMMAND_UI_RANGE(200, 203, OnUpdateRange)
  ON_COMMAND_EX(300, OnMaybe)
  ON_UPDATE_COMMAND_UI(400, OnUpdatePassed)
END_MESSAGE_MAP()

// A target at the end of the route that handles 300 and 400 as well.
class TailTarget : public CCmdTarget {
protected:
  afx_msg void OnTail300() { g_calls.push_back("tail 300"); }
  afx_msg void OnTail400() { g_calls.push_back("tail 400"); }
  afx_msg void OnUpdateTail400(CCmdUI *ui) { ui->SetText("from the tail"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TailTarget, CCmdTarget)
  ON_COMMAND(300, OnTail300)
  ON_COMMAND(400, OnTail400)
  ON_UPDATE_COMMAND_UI(400, OnUpdateTail400)
END_MESSAGE_MAP()

// Records what the update handlers set.
class RecordingUI : public CCmdUI {
public:
  void Enable(BOOL on) override
  {
    CCmdUI::Enable(on);
    enabled = on;
  }
  void SetCheck(int c) override { check = c; }
  void SetText(const char *t) override { text = t; }
  BOOL enabled = TRUE;
  int check = -1;
  std::string text;
};

TEST(CmdTarget, MapsSearchTheClassThenItsBaseAndRouteOn)
{
  DerivedTarget derived;
  TailTarget tail;
  derived.next = &tail;
  struct Case {
    UINT id;
    bool passOn;
    std::vector<std::string> calls;
    bool handled;
  } cases[] = {
      {100, false, {"derived A"}, true},         // the derived entry hides the base one
      {101, false, {"base B"}, true},            // the base map still serves what is not overridden
      {200, false, {"range 200"}, true},         // a range passes the id
      {203, false, {"range 203"}, true},
      {204, false, {}, false},                   // just beyond the range: nobody
      {300, false, {"maybe 300"}, true},         // an extended handler that takes it
      {300, true, {"maybe 300", "tail 300"}, true},  // ... and one that lets it go on
      {999, false, {}, false},
  };
  for (const Case &c : cases) {
    g_calls.clear();
    derived.passOn = c.passOn;
    EXPECT_EQ(derived.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), BOOL(c.handled)) << c.id;
    EXPECT_EQ(g_calls, c.calls) << c.id;
  }
}

TEST(CmdTarget, HandlerQueryReportsWithoutCalling)
{
  DerivedTarget derived;
  TailTarget tail;
  derived.next = &tail;
  g_calls.clear();
  AFX_CMDHANDLERINFO info;
  ASSERT_TRUE(derived.OnCmdMsg(400, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &tail);
  EXPECT_TRUE(g_calls.empty()) << "a query runs nothing";
  EXPECT_FALSE(derived.OnCmdMsg(204, CN_COMMAND, nullptr, &info));
}

TEST(CmdTarget, UpdateHandlersAndTheUnhandledRule)
{
  DerivedTarget derived;
  TailTarget tail;
  derived.next = &tail;
  struct Case {
    UINT id;
    BOOL enabled;
    int check;
    std::string text;
  } cases[] = {
      {201, TRUE, 1, ""},                // the range's update handler checks 201
      {202, FALSE, 0, ""},               // and disables 202
      {101, TRUE, -1, ""},               // a command with a handler and no update handler stays enabled
      {204, FALSE, -1, ""},              // no handler anywhere on the route: disabled
      {400, TRUE, -1, "from the tail"},  // the first update handler passes it on to the tail's
  };
  for (const Case &c : cases) {
    RecordingUI ui;
    ui.m_nID = c.id;
    ui.DoUpdate(&derived, TRUE);
    EXPECT_EQ(ui.enabled, c.enabled) << c.id;
    EXPECT_EQ(ui.check, c.check) << c.id;
    EXPECT_EQ(ui.text, c.text) << c.id;
  }
  RecordingUI pane;
  pane.m_nID = 204;
  pane.DoUpdate(&derived, FALSE);
  EXPECT_TRUE(pane.enabled) << "items that are not commands are not disabled for want of a handler";
}

TEST(CmdTarget, RunTimeClassesOfTargets)
{
  DerivedTarget derived;
  EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_STREQ(derived.GetRuntimeClass()->m_lpszClassName, "CCmdTarget") << "no record of its own";
  EXPECT_EQ(CRuntimeClass::FromName("CCmdTarget"), RUNTIME_CLASS(CCmdTarget));
}

}  // namespace
