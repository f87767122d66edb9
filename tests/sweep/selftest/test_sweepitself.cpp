// The sweep on a small frame whose faults are known: a command that does
// nothing, a tool button that disagrees with its menu item, a modal dialog
// whose button does nothing and whose Cancel keeps what a button changed,
// an entry of a tool bar's combo box that does nothing.
// The sweep must name each of them, and nothing else. And programs whose
// peer holds or refuses every answer, judged by what they say and keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/msgqueue.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/toolbar.h"
#include "platform/core/msgbox.h"
#include "tests/sweep/harness/outcomes.h"
#include "tests/sweep/harness/sweep.h"

namespace {

enum : UINT {
  IDR_PROBE = 7301,
  IDD_PROBE = 7302,
  ID_PROBE_COUNT = 41001,
  ID_PROBE_DEAD = 41002,
  ID_PROBE_TOGGLE = 41003,
  ID_PROBE_DIALOG = 41004,
  IDC_PROBE_LIVE = 1001,
  IDC_PROBE_IDLE = 1002,
  IDC_PROBE_KEEP = 1003,
  IDC_PROBE_COMBO = 1004,
};

const NxMenuRow kRows[] = {
    {MF_POPUP, 0, "&Probe"},
      {0, ID_PROBE_COUNT, "&Count"},
      {0, ID_PROBE_DEAD, "&Dead"},
      {0, ID_PROBE_TOGGLE, "&Toggle"},
      {0, ID_PROBE_DIALOG, "D&ialog..."},
    {NX_MENU_END, 0, nullptr},
};
const NxMenuResource kMenus[] = {{IDR_PROBE, kRows, int(sizeof kRows / sizeof kRows[0])}};

const NxDlgItem kItems[] = {
    {IDC_PROBE_LIVE, NX_CTL_BUTTON, "&Live", WS_TABSTOP, 10, 10, 60, 14},
    {IDC_PROBE_IDLE, NX_CTL_BUTTON, "&Idle", WS_TABSTOP, 80, 10, 60, 14},
    {IDC_PROBE_KEEP, NX_CTL_BUTTON, "&Keep", WS_TABSTOP, 150, 10, 60, 14},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 40, 60, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", WS_TABSTOP, 80, 40, 60, 14},
};
const NxDlgTemplate kDialogs[] = {{IDD_PROBE, "Probe Dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0,
                                   220, 60, nullptr, 8, kItems, sizeof kItems / sizeof kItems[0]}};

int g_kept = 0;  // what Keep writes at once, whatever ends the dialog

class CProbeDialog : public CDialog {
public:
  CProbeDialog() : CDialog(IDD_PROBE) {}

protected:
  afx_msg void OnLive() { SetDlgItemText(IDC_PROBE_LIVE, "Li&ve!"); }
  afx_msg void OnIdle() {}
  afx_msg void OnKeep() { ++g_kept; SetDlgItemText(IDC_PROBE_KEEP, "Kept"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeDialog, CDialog)
  ON_BN_CLICKED(IDC_PROBE_LIVE, OnLive)
  ON_BN_CLICKED(IDC_PROBE_IDLE, OnIdle)
  ON_BN_CLICKED(IDC_PROBE_KEEP, OnKeep)
END_MESSAGE_MAP()

class CProbeFrame : public CFrameWnd {
public:
  int m_count = 0;
  bool m_on = false;
  int m_shownPicks = 0;
  CToolBar m_bar;
  CComboBox m_combo;

  int OnCreate(LPCREATESTRUCT cs) override
  {
    if (CFrameWnd::OnCreate(cs) == -1)
      return -1;
    static const UINT buttons[] = {ID_PROBE_COUNT, ID_PROBE_TOGGLE, ID_SEPARATOR};
    if (!m_bar.Create(this) || !m_bar.SetButtons(buttons, 3))
      return -1;
    // A combo box in the bar's third place: "First" is the current entry,
    // "Shown" shows itself in the title, "Dead" does nothing.
    m_bar.SetButtonInfo(2, IDC_PROBE_COMBO, TBBS_SEPARATOR, 100);
    CRect r;
    m_bar.GetItemRect(2, &r);
    r.bottom = r.top + 100;
    if (!m_combo.SubclassWindow(
            NxCreateControl(&m_bar, NX_CTL_COMBOBOX, IDC_PROBE_COMBO, "", WS_VISIBLE | CBS_DROPDOWNLIST, r)))
      return -1;
    for (const char *text : {"First", "Shown", "Dead"})
      m_combo.AddString(text);
    m_combo.SetCurSel(0);
    return 0;
  }

protected:
  afx_msg void OnCount()
  {
    ++m_count;
    CString title;
    title.Format("Probe %d", m_count);
    SetTitle(title);
    OnUpdateFrameTitle(FALSE);
  }
  afx_msg void OnDead() {}
  afx_msg void OnToggle() { m_on = !m_on; }
  // The tool button shows the state; the menu item forgets to.
  afx_msg void OnUpdateToggle(CCmdUI *ui) { ui->SetCheck(ui->m_pOther && m_on ? 1 : 0); }
  afx_msg void OnComboPicked()
  {
    CString text;
    m_combo.GetLBText(m_combo.GetCurSel(), text);
    if (text == "Dead")
      return;
    if (text == "Shown")
      ++m_shownPicks;
    SetTitle("Probe " + text);
    OnUpdateFrameTitle(FALSE);
  }
  afx_msg void OnDialog()
  {
    CProbeDialog dlg;
    dlg.DoModal();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeFrame, CFrameWnd)
  ON_COMMAND(ID_PROBE_COUNT, OnCount)
  ON_COMMAND(ID_PROBE_DEAD, OnDead)
  ON_COMMAND(ID_PROBE_TOGGLE, OnToggle)
  ON_UPDATE_COMMAND_UI(ID_PROBE_TOGGLE, OnUpdateToggle)
  ON_COMMAND(ID_PROBE_DIALOG, OnDialog)
  ON_CBN_SELENDOK(IDC_PROBE_COMBO, OnComboPicked)
END_MESSAGE_MAP()

TEST(SweepItself, NamesEveryPlantedFaultAndNothingElse)
{
  NxQtEnsureApplication();
  NxResetQueue();
  NxAddMenuResources(kMenus, 1);
  NxAddDialogTemplates(kDialogs, 1);
  g_kept = 0;
  auto *frame = new CProbeFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CFrameWnd::rectDefault, nullptr,
                            MAKEINTRESOURCE(IDR_PROBE)));
  sweep::Program p;
  p.name = "probe";
  p.state = "planted";
  p.frame = [frame]() -> CFrameWnd * { return frame; };
  p.model = [] { return "kept=" + std::to_string(g_kept) + "\n"; };
  {
    sweep::Sweep s(p);
    s.Run();
    std::vector<std::string> named;
    for (const sweep::Fault &f : s.Faults())
      named.push_back(f.item + ": " + f.what);
    std::sort(named.begin(), named.end());
    auto has = [&](const std::string &start) {
      return std::any_of(named.begin(), named.end(), [&](const std::string &n) { return n.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("Probe > Dead: enabled, but picking it changes nothing")) << ::testing::PrintToString(named);
    EXPECT_TRUE(has("tool button 41003: after")) << ::testing::PrintToString(named);
    EXPECT_TRUE(has("Probe > Dialog > Probe Dialog > Idle: enabled, but pressing it changes nothing"))
        << ::testing::PrintToString(named);
    EXPECT_TRUE(has("Probe > Dialog: \"Probe Dialog\": Cancel after its buttons left the data changed"))
        << ::testing::PrintToString(named);
    EXPECT_TRUE(has("tool bar combo 1004 > Dead: enabled, but picking it changes nothing"))
        << ::testing::PrintToString(named);
    for (const std::string &n : named) {
      EXPECT_TRUE(n.find("Count") == std::string::npos && n.find("> Live") == std::string::npos) << n;
      EXPECT_TRUE(n.rfind("tool bar combo", 0) != 0 || n.rfind("tool bar combo 1004 > Dead:", 0) == 0) << n;
    }
    // What works was picked and did what it does.
    EXPECT_GE(frame->m_count, 2);  // the menu item and the tool button
    EXPECT_EQ(1, g_kept);
    // Each entry was picked through the combo's list, and the sweep put the
    // entry that was current back after each.
    EXPECT_EQ(1, frame->m_shownPicks);
    EXPECT_EQ(0, frame->m_combo.GetCurSel());
  }
  if (frame->m_hWnd)
    frame->DestroyWindow();
  NxResetQueue();
}

// A program that sends requests to a peer holding every answer: Save says
// "Saved" at once, as if the answer had come; Ask says only that no answer
// came; Fetch sends a subject its table has no row for. The sweep must name
// Save and Fetch, and leave Ask alone.
enum : UINT {
  IDR_SENDER = 7303,
  ID_SENDER_SAVE = 41011,
  ID_SENDER_ASK = 41012,
  ID_SENDER_FETCH = 41013,
};

const NxMenuRow kSenderRows[] = {
    {MF_POPUP, 0, "&File"},
      {0, ID_SENDER_SAVE, "&Save"},
      {0, ID_SENDER_ASK, "&Ask"},
      {0, ID_SENDER_FETCH, "&Fetch"},
    {NX_MENU_END, 0, nullptr},
};
const NxMenuResource kSenderMenus[] = {{IDR_SENDER, kSenderRows, int(sizeof kSenderRows / sizeof kSenderRows[0])}};

std::vector<std::string> g_sent;  // the subjects the peer took

class CSenderFrame : public CFrameWnd {
protected:
  afx_msg void OnSave()
  {
    g_sent.push_back("store-rules");
    AfxMessageBox("Saved.", MB_OK);
  }
  afx_msg void OnAsk()
  {
    g_sent.push_back("get-user");
    AfxMessageBox("No response from server!", MB_OK);
  }
  afx_msg void OnFetch()
  {
    g_sent.push_back("fetch-everything");
    AfxMessageBox("No response from server!", MB_OK);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSenderFrame, CFrameWnd)
  ON_COMMAND(ID_SENDER_SAVE, OnSave)
  ON_COMMAND(ID_SENDER_ASK, OnAsk)
  ON_COMMAND(ID_SENDER_FETCH, OnFetch)
END_MESSAGE_MAP()

TEST(SweepItself, NamesWhatIsSaidWhileAnAnswerIsOut)
{
  NxQtEnsureApplication();
  NxResetQueue();
  NxAddMenuResources(kSenderMenus, 1);
  g_sent.clear();
  auto *frame = new CSenderFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Sender", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CFrameWnd::rectDefault, nullptr,
                            MAKEINTRESOURCE(IDR_SENDER)));
  const std::vector<sweep::OutcomeRow> table = {
      {"store-rules", {"Saved."}, {"Unable to save!"}, true},
      {"get-*", {}, {}, true},
  };
  sweep::Program p;
  p.name = "sender";
  p.state = "held";
  p.frame = [frame]() -> CFrameWnd * { return frame; };
  p.requests = [] { return g_sent.size(); };
  p.judge = [&table](size_t first, size_t end, const std::vector<std::string> &boxes, const std::string &) {
    std::vector<sweep::SentRequest> sent;
    for (size_t i = first; i < end; ++i)
      sent.push_back({g_sent[i], true});
    return sweep::JudgeOutcomes(sweep::PeerAnswers::Held, table, sent, boxes, "");
  };
  {
    sweep::Sweep s(p);
    s.Run();
    std::vector<std::string> named;
    for (const sweep::Fault &f : s.Faults())
      named.push_back(f.item + ": " + f.what);
    ASSERT_EQ(2u, named.size()) << ::testing::PrintToString(named);
    EXPECT_EQ("File > Save: says \"Saved.\" (done) while the answer to \"store-rules\" is out", named[0]);
    EXPECT_EQ("File > Fetch: sent \"fetch-everything\", which has no row in the table of outcomes", named[1]);
  }
  // Refused: the peer's reason must be shown; a box of other words is a fault.
  std::vector<sweep::SentRequest> asked = {{"get-user", true}, {"keep-alive-like", false}};
  const std::vector<sweep::OutcomeRow> rows = {{"get-user", {}, {}, true}, {"keep-alive-like", {}, {}, false}};
  EXPECT_TRUE(sweep::JudgeOutcomes(sweep::PeerAnswers::Refused, rows, asked, {"Busy now"}, "Busy now").empty());
  auto faults = sweep::JudgeOutcomes(sweep::PeerAnswers::Refused, rows, asked, {"Unknown error."}, "Busy now");
  ASSERT_EQ(1u, faults.size());
  EXPECT_NE(std::string::npos, faults[0].find("\"get-user\" with \"Busy now\", which no box")) << faults[0];
  // A word that begins with a name (a change's boxes: "%1 was refused by
  // the server") is judged as one that ends with it; and a word of not
  // known said of a request the peer answered is a fault.
  const std::vector<sweep::OutcomeRow> change = {
      {"remove-*", {}, {"%1 was refused by the server:\n\n%2", "Taken back, here and on the server: %1."}, true,
       {"%1: no answer from the server, whether it took %2 is not known."}}};
  const std::vector<sweep::SentRequest> removal = {{"remove-srv-obj", true}};
  auto refusedWhileHeld = sweep::JudgeOutcomes(sweep::PeerAnswers::Held, change, removal,
                                               {"Removing echo was refused by the server:\n\nBusy now"}, "");
  ASSERT_EQ(1u, refusedWhileHeld.size());
  EXPECT_EQ("says \"Removing echo was refused by the server:\n\nBusy now\" (failed) while the answer to "
            "\"remove-srv-obj\" is out",
            refusedWhileHeld[0]);
  EXPECT_TRUE(sweep::JudgeOutcomes(sweep::PeerAnswers::Held, change, removal,
                                   {"Removing echo: no answer from the server, whether it took the update of g is "
                                    "not known."},
                                   "")
                  .empty());
  auto notKnownOfRefused = sweep::JudgeOutcomes(
      sweep::PeerAnswers::Refused, change, removal,
      {"Busy now", "Removing echo: no answer from the server, whether it took the update of g is not known."},
      "Busy now");
  ASSERT_EQ(1u, notKnownOfRefused.size());
  EXPECT_NE(std::string::npos, notKnownOfRefused[0].find("(not known) though the server answered \"remove-srv-obj\""))
      << notKnownOfRefused[0];
  // A word with no literal part of a few letters matches nothing.
  EXPECT_FALSE(sweep::SaysWord({"anything at all"}, "%1: %2"));
  // One box per command: the same reason (or no-answer word) twice in one
  // step is a fault; once, or in other words, is not.
  EXPECT_TRUE(sweep::JudgeOneBox({"Save was refused: Busy now", "Save changes?"}, "Busy now").empty());
  EXPECT_TRUE(sweep::JudgeOneBox({}, "Busy now").empty());
  auto twice = sweep::JudgeOneBox({"Busy now", "Busy now", "Busy now"}, "Busy now");
  ASSERT_EQ(1u, twice.size());
  EXPECT_EQ("3 boxes for one command say \"Busy now\"", twice[0]);
  // A refused command: one box, naming what was refused. A question
  // before it is the person's; anything after it, or the reason alone, is
  // a fault.
  const struct {
    std::vector<std::string> boxes;
    std::vector<std::string> faults;
  } refusals[] = {
      {{}, {}},
      {{"Save changes?", "Save was refused by the server:\n\nBusy now"}, {}},
      {{"Busy now"}, {"the box gives the server's reason alone, naming nothing that was refused"}},
      {{"View was refused by the server:\n\nBusy now", "The script was not sent: the objects were not saved."},
       {"another box after the refusal's: \"The script was not sent: the objects were not saved.\""}},
      {{"Busy now\n", "Unable to save!"},
       {"the box gives the server's reason alone, naming nothing that was refused",
        "another box after the refusal's: \"Unable to save!\""}},
  };
  for (const auto &r : refusals)
    EXPECT_EQ(sweep::JudgeRefusalBox(r.boxes, "Busy now"), r.faults);
  // The rows no request reached, a row ending in '*' reached by any
  // subject it begins.
  const std::vector<sweep::OutcomeRow> some = {{"modify-*", {}, {}, true}, {"get-user", {}, {}, true},
                                               {"abort-file", {}, {}, false}};
  EXPECT_EQ(sweep::RowsNotReached(some, {"modify-network-object", "GET-USER"}), std::vector<std::string>{"abort-file"});
  EXPECT_EQ(sweep::RowsNotReached(some, {}), (std::vector<std::string>{"modify-*", "get-user", "abort-file"}));
  if (frame->m_hWnd)
    frame->DestroyWindow();
  NxResetQueue();
}


// A program whose peer refuses every request. Keep tells the reason and
// leaves its data; Edit's dialog, its OK refused, opens again with the edit
// still open until it is cancelled; Take tells the reason and keeps its
// change all the same. The sweep must name Take alone: its data changed,
// and no longer agrees with what the peer holds.
enum : UINT {
  IDR_KEEPER = 7304,
  IDR_TAKER = 7305,
  IDD_EDITOR = 7306,
  ID_REFUSED_KEEP = 41021,
  ID_REFUSED_EDIT = 41022,
  ID_REFUSED_TAKE = 41023,
};

const NxMenuRow kKeeperRows[] = {
    {MF_POPUP, 0, "&File"},
      {0, ID_REFUSED_KEEP, "&Keep"},
      {0, ID_REFUSED_EDIT, "&Edit..."},
    {NX_MENU_END, 0, nullptr},
};
const NxMenuRow kTakerRows[] = {
    {MF_POPUP, 0, "&File"},
      {0, ID_REFUSED_TAKE, "&Take"},
    {NX_MENU_END, 0, nullptr},
};
const NxMenuResource kRefusedMenus[] = {
    {IDR_KEEPER, kKeeperRows, int(sizeof kKeeperRows / sizeof kKeeperRows[0])},
    {IDR_TAKER, kTakerRows, int(sizeof kTakerRows / sizeof kTakerRows[0])},
};
const NxDlgItem kEditorItems[] = {
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 60, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", WS_TABSTOP, 80, 10, 60, 14},
};
const NxDlgTemplate kEditorDialogs[] = {{IDD_EDITOR, "Thing Properties",
                                         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 150, 30, nullptr, 8,
                                         kEditorItems, sizeof kEditorItems / sizeof kEditorItems[0]}};

const char *const kLocked = "Locked by the auditor";
std::vector<std::string> g_asked;  // the subjects the peer refused
std::string g_thing = "as held";   // the program's data; the peer holds "as held"

class CRefusedFrame : public CFrameWnd {
protected:
  void Refused()
  {
    g_asked.push_back("modify-thing");
    AfxMessageBox(kLocked, MB_OK);
  }
  afx_msg void OnKeep() { Refused(); }
  afx_msg void OnEdit()
  {
    for (;;) {
      CDialog dialog(IDD_EDITOR, this);
      if (dialog.DoModal() != IDOK)
        return;
      Refused();
    }
  }
  afx_msg void OnTake()
  {
    Refused();
    g_thing = "taken";
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusedFrame, CFrameWnd)
  ON_COMMAND(ID_REFUSED_KEEP, OnKeep)
  ON_COMMAND(ID_REFUSED_EDIT, OnEdit)
  ON_COMMAND(ID_REFUSED_TAKE, OnTake)
END_MESSAGE_MAP()

std::vector<std::string> SweepRefused(UINT menu)
{
  // Made by the test, so let go by it once its window is gone.
  auto owned = std::make_unique<CRefusedFrame>();
  CRefusedFrame *frame = owned.get();
  EXPECT_TRUE(frame->Create(nullptr, "Refused", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CFrameWnd::rectDefault, nullptr,
                            MAKEINTRESOURCE(menu)));
  const std::vector<sweep::OutcomeRow> table = {{"modify-*", {}, {}, true}};
  sweep::Program p;
  p.name = "refused";
  p.state = "refused";
  p.frame = [frame]() -> CFrameWnd * { return frame; };
  p.requests = [] { return g_asked.size(); };
  p.model = [] { return "thing " + g_thing + "\n"; };
  p.judge = [&table](size_t first, size_t end, const std::vector<std::string> &boxes, const std::string &) {
    std::vector<sweep::SentRequest> sent;
    for (size_t i = first; i < end; ++i)
      sent.push_back({g_asked[i], true});
    return sweep::JudgeOutcomes(sweep::PeerAnswers::Refused, table, sent, boxes, kLocked);
  };
  p.peerDiffers = [] { return g_thing == "as held" ? std::string() : " shown \"" + g_thing + "\", held \"as held\""; };
  std::vector<std::string> named;
  {
    sweep::Sweep s(p);
    s.Run();
    for (const sweep::Fault &f : s.Faults())
      named.push_back(f.item + ": " + f.what);
  }
  if (frame->m_hWnd)
    frame->DestroyWindow();
  return named;
}

TEST(SweepItself, NamesWhatARefusedRequestLeftChanged)
{
  NxQtEnsureApplication();
  NxResetQueue();
  NxAddMenuResources(kRefusedMenus, 2);
  NxAddDialogTemplates(kEditorDialogs, 1);
  g_asked.clear();
  g_thing = "as held";
  // Kept as it was, the edit left open after its refused OK: nothing named.
  EXPECT_EQ(SweepRefused(IDR_KEEPER), std::vector<std::string>{});
  EXPECT_EQ(g_thing, "as held");
  const size_t keeperAsked = g_asked.size();
  EXPECT_GE(keeperAsked, 2u) << "Keep, and Edit's OK, each asked the peer";
  // Changed all the same: named, both ways.
  std::vector<std::string> named = SweepRefused(IDR_TAKER);
  ASSERT_EQ(2u, named.size()) << ::testing::PrintToString(named);
  EXPECT_EQ("File > Take: refused, yet the data changed: was \"thing as held\", is \"thing taken\"", named[0]);
  EXPECT_EQ("File > Take: refused, yet the data differs from what the peer holds: shown \"taken\", held \"as held\"",
            named[1]);
  NxResetQueue();
}

}  // namespace
