// The log viewer's start when the server refuses the log, its three log
// modes, the Apply Selection Criteria command and the scroll bar's thumb.
#include "auditrafixture.h"

#include "auditra/res/auditrares.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/core/process.h"
#include "platform/core/strtable.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "auditra/logfiledlg.h"

namespace {

class AuditraModesTest : public AuditraFixture {
protected:
  std::vector<std::string> Texts()
  {
    std::vector<std::string> out;
    for (auto &b : boxes.Shown())
      out.push_back(b.text);
    return out;
  }
  static std::string Str(UINT id)
  {
    CString s;
    s.LoadString(id);
    return std::string(s);
  }
};

// A refused "log-init" tells the user and ends the program, but only after
// the start has returned: the view that asked is still running then.
TEST_F(AuditraModesTest, RefusedLogInitEndsTheProgramAfterTheStartReturns)
{
  ASSERT_EQ("ok", server.Command("logfault error=refused"));
  boxes.Answer(IDOK);
  boxes.Answer(IDOK);
  Start({"connect", "127.0.0.1", "alice", kAlicePw.c_str()});
  EXPECT_EQ(Texts(), (std::vector<std::string>{"refused", Str(193)}));
  ASSERT_NE(View(), nullptr);
  EXPECT_FALSE(Client().IsInitialised());
  PumpUntil([&] { return !MainWindowOpen(); });
  EXPECT_EQ(app->m_pView, nullptr);
}

}  // namespace

namespace {

class AuditraLogModesTest : public AuditraModesTest {
protected:
  void SetUp() override
  {
    AuditraModesTest::SetUp();
    ASSERT_EQ("ok", server.Command("log nx.alog=50"));
    ASSERT_EQ("ok", server.Command("log nx.vlog=40"));
  }
  // The log files opened since request index from, in order.
  std::vector<std::string> Opened(size_t from)
  {
    std::vector<std::string> out;
    std::vector<std::string> bodies = MoveBodies();
    for (size_t i = from; i < bodies.size(); ++i) {
      NxSet *b = nxset_from_string(bodies[i].c_str());
      if (!b)
        continue;
      nxset_addref(b);
      if (std::string(nxobj_get(b, "user_event")) == "file_records_open")
        out.push_back(nxobj_get(b, "file_records_open"));
      nxset_release(b);
    }
    return out;
  }
  std::string Title()
  {
    CString t;
    app->m_pMainWnd->GetWindowText(t);
    return std::string(t);
  }
  std::string LastNum()
  {
    int filled = Client().FilledCount();
    return filled ? Num(filled - 1) : "-";
  }
};

TEST_F(AuditraLogModesTest, EachModeOpensItsLogAndThePageTitleAndPaneFollow)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver frame(Frame());
  size_t from = MoveBodies().size();
  Frame()->SelectMode(1);
  Settle();
  EXPECT_EQ(Opened(from), std::vector<std::string>{"nx.alog"});
  EXPECT_EQ(app->GetLogMode(), 1);
  EXPECT_EQ(app->m_pDoc->GetCurrentLogFile(), "nx.alog");
  EXPECT_EQ(app->m_pDoc->GetSelectionFileName(), "logaccount.nx");
  EXPECT_EQ(Title(), "127.0.0.1 - Norvane Log Viewer - [nx.alog]");
  EXPECT_FALSE(View()->IsActiveMode());
  // The page comes from the new log: its 50 records end at 49.
  EXPECT_EQ(Num(0), "0");
  frame.Command(ID_GOTO_BOTTOM);
  Settle();
  EXPECT_EQ(LastNum(), "49");

  // Active mode: its pane text while the open is out.
  from = MoveBodies().size();
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  Frame()->SelectMode(2);
  // The set-up of the new mode goes first; its answers are let through
  // until the open is out, whose answer stays held.
  PumpUntil([&] {
    if (!Opened(from).empty())
      return true;
    server.Command("release");
    return false;
  });
  EXPECT_EQ(std::string(frame.PaneText(0)), Str(112));
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  Settle();
  EXPECT_EQ(Opened(from), std::vector<std::string>{"nx.vlog"});
  EXPECT_EQ(app->GetLogMode(), 2);
  EXPECT_TRUE(View()->IsActiveMode());
  EXPECT_EQ(Title(), "127.0.0.1 - Norvane Log Viewer - [nx.vlog]");
  frame.Command(ID_GOTO_BOTTOM);
  Settle();
  EXPECT_EQ(LastNum(), "39");
}

TEST_F(AuditraLogModesTest, ARefusedOpenPutsTheModeBackWithTheServersMessage)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_EQ("ok", server.Command("logfault error=no%20account%20log event=file_records_open"));
  boxes.Answer(IDOK);
  Frame()->SelectMode(1);
  Settle();
  EXPECT_EQ(Texts(), std::vector<std::string>{"The server refused to open the log file nx.alog:\nno account log"});
  EXPECT_EQ(app->GetLogMode(), 0);
  EXPECT_EQ(Frame()->m_modeCombo.GetCurSel(), 0);
  EXPECT_EQ(app->m_pDoc->GetCurrentLogFile(), "nx.log");
  EXPECT_EQ(app->m_pDoc->GetSelectionFileName(), "logview.nx");
  EXPECT_EQ(Title(), "127.0.0.1 - Norvane Log Viewer - [nx.log]");
}

// An Open the server refuses, of a log of the other mode: the viewer is back
// in its mode with the selection it had (unsaved changes too) and the page
// it showed.
TEST_F(AuditraLogModesTest, AnOpenTheServerRefusesLeavesTheViewerAsItWas)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 1));
  Settle();
  ASSERT_EQ(app->GetLogMode(), 1);
  // The account log's last page, with the criteria switched off (unsaved).
  ASSERT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM));
  Settle();
  ASSERT_TRUE(ui.PressToolButton(ID_APPLY_SELECTIONS));
  Settle();
  ASSERT_FALSE(View()->IsApplySelections());
  // The log saved as arch1: the server lists arch1.log, and cannot open it.
  {
    NxDialogScript script;
    script.Expect(CLogFileDlg::IDD_SAVE, [](NxDialogDriver &d) {
      d.Type(CLogFileDlg::IDC_FILE_COMBO, "arch1");
      d.Click(IDOK);
    });
    ui.Key('S', MK_CONTROL);
    Settle();
    ASSERT_EQ(0u, script.Remaining());
  }
  std::vector<std::string> shown;
  for (int slot = 0; slot < Client().FilledCount(); ++slot)
    shown.push_back(Num(slot));
  ASSERT_GT(shown.size(), 1u);
  ASSERT_NE("0", shown.front());

  // File > Open..., arch1.log: the switch to Log mode asks about the
  // changed selection (No), then the server refuses the log.
  boxes.Answer(IDNO).Answer(IDOK);
  NxDialogScript script;
  script.Expect(CLogFileDlg::IDD_OPEN, [](NxDialogDriver &d) {
    auto *list = static_cast<CListBox *>(d.Item(CLogFileDlg::IDC_FILE_LIST));
    int arch = -1;
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      if (text == "arch1.log")
        arch = i;
    }
    ASSERT_GE(arch, 0);
    d.DoubleClick(CLogFileDlg::IDC_FILE_LIST, arch);
  });
  ASSERT_TRUE(ui.PickMenu(ID_LOGFILE_OPEN));
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Save changes to Selection: logaccount.nx?\n",
                                               "The server refused to open the log file arch1.log:\n"
                                               "Cannot open log file arch1.log"}));
  EXPECT_EQ(app->GetLogMode(), 1);
  EXPECT_EQ(Frame()->m_modeCombo.GetCurSel(), 1);
  EXPECT_EQ(app->m_pDoc->GetCurrentLogFile(), "nx.alog");
  EXPECT_EQ(app->m_pDoc->GetSelectionFileName(), "logaccount.nx");
  EXPECT_FALSE(View()->IsApplySelections());
  EXPECT_TRUE(app->m_pDoc->IsModified());
  std::vector<std::string> after;
  for (int slot = 0; slot < Client().FilledCount(); ++slot)
    after.push_back(Num(slot));
  EXPECT_EQ(shown, after);
}

// File > Purge names the log shown and empties that one: in Account mode the
// account log, while the standard log keeps its records; in Log mode the
// active log.
TEST_F(AuditraLogModesTest, PurgeNamesAndEmptiesTheLogShown)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 1));
  Settle();
  ASSERT_EQ(app->m_pDoc->GetCurrentLogFile(), "nx.alog");
  ASSERT_GT(Client().FilledCount(), 0);
  const struct {
    int mode;
    const char *question;
    const char *request;
  } cases[] = {
      {1, "Purge Log File ('nx.alog'). Contents will be lost. Continue?",
       "parameter_type=file_records_purge file_records_purge=nx.alog active_file=false user_event=file_records_purge"},
      {0, "Purge active Log File ('nx.log'). Contents will be lost. Continue?",
       "parameter_type=file_records_purge file_records_purge=nx.log active_file=true user_event=file_records_purge"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.question);
    if (app->GetLogMode() != c.mode) {
      ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, c.mode));
      Settle();
      // The other log was left whole.
      ASSERT_EQ(app->GetLogMode(), c.mode);
      EXPECT_EQ(Client().Capacity(), Client().FilledCount());
    }
    boxes.Clear();
    boxes.Answer(IDOK);
    size_t from = MoveBodies().size();
    ASSERT_TRUE(ui.PickMenu(ID_LOGFILE_PURGE));
    Settle();
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ(c.question, boxes.Shown()[0].text);
    EXPECT_EQ(UINT(MB_OKCANCEL), boxes.Shown()[0].buttons());
    std::vector<std::string> bodies = MoveBodies();
    ASSERT_GT(bodies.size(), from);
    EXPECT_EQ(c.request, Shape(bodies[from]));
    EXPECT_EQ(0, Client().FilledCount()) << "the log shown was not emptied";
  }
}

// A purge that leaves the log empty takes the scroll bar's thumb back to the
// top with the page: no record is left to be at the bottom of.
TEST_F(AuditraModesTest, APurgeThatEmptiesTheLogPutsTheThumbBackAtTheTop)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM));
  Settle();
  ASSERT_GT(View()->GetScrollPosition().y, 0);
  boxes.Answer(IDOK);
  ASSERT_TRUE(ui.PickMenu(ID_LOGFILE_PURGE));
  Settle();
  ASSERT_EQ(1u, boxes.Shown().size());
  ASSERT_EQ(0, Client().FilledCount());
  EXPECT_EQ(0, View()->GetScrollPosition().y);
  EXPECT_EQ(0, View()->VirtualPosition());
  EXPECT_TRUE(NxUiDriver::ShowsLatest(View()));
  // Records written afterwards are shown from the top, the thumb with them.
  ASSERT_EQ("ok", server.Command("log nx.log=50"));
  ASSERT_TRUE(ui.PressToolButton(ID_RELOAD));
  Settle();
  EXPECT_EQ("0", Num(0));
  EXPECT_EQ(0, View()->GetScrollPosition().y);
}

TEST_F(AuditraModesTest, ApplySelectionCriteriaTogglesSendsTheOptionsAndMarksTheDocument)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver frame(Frame());
  EXPECT_TRUE(frame.ButtonEnabled(ID_APPLY_SELECTIONS));
  EXPECT_TRUE(frame.ButtonChecked(ID_APPLY_SELECTIONS));
  EXPECT_FALSE(app->m_pDoc->IsModified());
  size_t from = MoveBodies().size();
  ASSERT_TRUE(frame.ClickButton(ID_APPLY_SELECTIONS));
  Settle();
  EXPECT_FALSE(View()->IsApplySelections());
  EXPECT_FALSE(frame.ButtonChecked(ID_APPLY_SELECTIONS));
  EXPECT_TRUE(app->m_pDoc->IsModified());
  std::vector<std::string> bodies = MoveBodies();
  ASSERT_EQ(bodies.size(), from + 1);
  NxSet *b = nxset_from_string(bodies.back().c_str());
  ASSERT_NE(b, nullptr);
  nxset_addref(b);
  EXPECT_STREQ(nxobj_get(b, "user_event"), "options");
  EXPECT_STREQ(nxobj_get(b->Find(NxAtom("options")), "apply_selections"), "false");
  nxset_release(b);
  View()->SetApplySelections(true);
  EXPECT_TRUE(frame.ButtonChecked(ID_APPLY_SELECTIONS));
  // The time-outs as the options hold them.
  EXPECT_EQ(View()->GetSendTimeout(), 120000u);
  EXPECT_EQ(View()->GetOnlineTimeout(), 5000u);
}

TEST_F(AuditraModesTest, ReleasingTheThumbAsksForThatPositionOrTheEnd)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver frame(Frame());
  auto last = [&] {
    std::vector<std::string> bodies = MoveBodies();
    NxSet *b = nxset_from_string(bodies.back().c_str());
    nxset_addref(b);
    NxSet *go = b->Find(NxAtom("goto"));
    std::string out = std::string(nxobj_get(b, "user_event")) + " " + nxobj_get(go, "goto_type") + " " +
                      nxobj_get(go, "val");
    nxset_release(b);
    return out;
  };
  int64_t range = View()->VirtualRange(), scale = View()->ScrollScale();
  ASSERT_GT(range, 1000);
  size_t from = MoveBodies().size();
  frame.DragScrollThumb(View(), SB_VERT, int(range / 2));
  Settle();
  ASSERT_EQ(MoveBodies().size(), from + 1);
  std::string asked = last();
  ASSERT_EQ(asked.rfind("thumb_position By-Bytes ", 0), 0u) << asked;
  int64_t offset = atoll(asked.c_str() + strlen("thumb_position By-Bytes "));
  EXPECT_EQ(offset % scale, 0);
  EXPECT_NEAR(double(offset / scale), double(range / 2), double(range) / 50);
  EXPECT_GT(atoll(Num(0).c_str()), 0);
  // Dropped where the page would run past the end: the end.
  frame.DragScrollThumb(View(), SB_VERT, int(range));
  Settle();
  EXPECT_EQ(last(), "goto_bottom To-End last");
  // A click on the track pages.
  frame.ClickViewScroll(View(), SB_PAGEUP);
  Settle();
  EXPECT_EQ(last().substr(0, 14), "page_backward ");
}

TEST_F(AuditraModesTest, APositionWithoutRecordsPutsTheThumbBackOnThePageShown)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver frame(Frame());
  int64_t shown = View()->VirtualPosition();
  ASSERT_EQ("ok", server.Command("logfault empty=1 event=thumb_position"));
  boxes.Answer(IDOK);
  frame.DragScrollThumb(View(), SB_VERT, int(View()->VirtualRange() / 3));
  Settle();
  EXPECT_EQ(Texts(), std::vector<std::string>{Str(195)});
  EXPECT_EQ(Num(0), "0");
  EXPECT_EQ(View()->VirtualPosition(), shown);
  EXPECT_EQ(View()->GetScrollPosition().y, shown);
}

}  // namespace

namespace {

TEST_F(AuditraModesTest, AUserApplicationThatDoesNotStartIsReported)
{
  ASSERT_TRUE(RegWriteStringHKLM(NX_APPLICATIONS_KEY, "nxapp_1", "Trace##nx-trace --deep"));
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver frame(Frame());
  NxRecordingLauncher launcher;
  launcher.result = 0;
  boxes.Answer(IDOK);
  EXPECT_TRUE(frame.Command(ID_EXTERNAL_FIRST));
  ASSERT_EQ(1u, launcher.Launches().size());
  ASSERT_EQ(Texts(), std::vector<std::string>{"Can't run the requested application"});
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
  launcher.result = 1;
  EXPECT_TRUE(frame.Command(ID_EXTERNAL_FIRST));
  EXPECT_EQ(2u, launcher.Launches().size());
  EXPECT_EQ(1u, boxes.Shown().size());
}

}  // namespace
