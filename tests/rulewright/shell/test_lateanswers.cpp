// The editor against a server that stops answering (the test server's
// process stopped, as SIGSTOP stops it) and later goes on with what it was
// asked: a save, an object renamed or removed in a manager and the list of
// installed policies are neither done nor failed while their answers are
// out, the person's work is kept, and the late answers settle them. Once
// the server has gone on, what the editor shows is what the server's files
// hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/serveroperationdlg.h"
#include "netobj/res/rwdeviceres.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objdlg/res/rwldapres.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/afxids.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/test/uidriver.h"
#include "platform/core/takebackbox.h"
#include "platform/test/waitbound.h"
#include "rules/addobjdlg.h"
#include "rules/awaitedchanges.h"
#include "rules/editorhost.h"
#include "rules/removeobjdlg.h"
#include "rules/requestoutcomes.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesview.h"
#include "rules/unanswered.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/res/rwpolicyres.h"
#include "shell/verifyview.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/boxwords.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

constexpr const char kSilent[] = "No response from server!";
constexpr const char kSaved[] = "Save completed successfully!";
constexpr const char kUnsaved[] = "Unable to save!";
constexpr const char kSaveNotKnown[] = "No answer from the server yet: whether the policy was saved is not known.";
constexpr const char kSaveChanges[] = "Save changes?";
// ... while a Save's answer is out: the question names it as not known.
constexpr const char kSaveChangesSaveNotKnown[] =
    "Save changes?\n\nNot known, the server has not answered yet: the save of the policy.";
constexpr UINT kInstalledPoliciesCommand = 32951;
constexpr UINT kManageUsersCommand = 32818;
constexpr UINT kRefreshCommand = 32877;

class LateAnswersTest : public EditorServerFixture<AppFixture> {
protected:
  std::string served;  // the server's private copy of the policy

  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    std::ofstream(policy + "/installed.nxs", std::ios::trunc)
        << "(\n:version (\"4.1\")\n"
           ": (corp-gw :target (corp-gw) :policy (Standard) :time (\"12Mar2005 10:00:01\") :status (Installed))\n)\n";
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
    boxes.AllowUnscriptedOk(true);
    app->GetMainFrame()->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
  }
  void TearDown() override
  {
    NxSetIdleHandler(nullptr);
    server->Resume();
    EditorServerFixture::TearDown();
  }
  CMainFrame *Frame() { return app->GetMainFrame(); }
  // The server stops; while the editor waits for it, time runs on a second
  // at each idle turn (never more than ten minutes in all).
  void StopServer()
  {
    server->Pause();
    auto ran = std::make_shared<int>(0);
    NxSetIdleHandler([this, ran](LONG) {
      if (*ran >= 600)
        return FALSE;
      ++*ran;
      clock.Advance(1000);
      return TRUE;
    });
  }
  // The server goes on with what it was asked; true once pred holds.
  bool GoOnUntil(const std::function<bool()> &pred)
  {
    NxSetIdleHandler(nullptr);
    server->Resume();
    return NxUiDriver::SettleUntil(pred, 30000);
  }
  // A save's wait has ended unanswered: the boxes shown, and the status bar
  // saying that nobody knows yet whether the policy was saved.
  void ExpectSaveNotKnown(const std::vector<std::string> &shown)
  {
    NxSetIdleHandler(nullptr);
    NxUiDriver::Settle();
    EXPECT_EQ(ShownBoxTexts(boxes), shown);
    EXPECT_EQ(StatusPaneWord(app.get()), kSaveNotKnown);
  }
  std::string ServerFile(const char *name)
  {
    std::ifstream in(served + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // How often text holds what.
  static size_t Count(const std::string &text, const std::string &what)
  {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
      ++n;
    return n;
  }
  // The names of a table of the server's objects file, read as a set file.
  std::set<std::string> ServerTable(const char *table)
  {
    std::set<std::string> names;
    NxSet *objects = nxset_from_string(ServerFile("objects.nxs").c_str());
    NxSet *list = objects ? objects->Find(NxAtom(table)) : nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
      if (!*list->KeyAt(i).Text())
        names.insert(list->ValueAt(i)->Name().Text());
    nxset_release(objects);
    return names;
  }
  std::set<std::string> EditorCategory(int index)
  {
    std::set<std::string> names;
    CNxObjectCategory *category = app->GetStore()->GetCategory(index);
    CNxObject *object = nullptr;
    for (POSITION pos = category->GetStartPosition(); pos;) {
      category->GetNextObject(pos, object);
      names.insert(object->GetName());
    }
    return names;
  }
  int SecurityRules()
  {
    CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
    return base && base->GetTab(0) ? base->GetTab(0)->GetRuleCount() : -1;
  }
  // The manager of command opened from the Manage menu; step runs in it,
  // then Close; more scripts the windows step opens.
  void InManager(UINT command, std::function<void(NxDialogDriver &, NxUiDriver &)> step,
                 std::function<void(NxDialogScript &)> more = nullptr)
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      step(d, ui);
      ui.Click(IDOK);
    });
    if (more)
      more(script);
    ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(command));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // Network Objects > dmz-net > Edit, Name dmznet2, OK.
  void RenameDmzNet()
  {
    InManager(
        ID_MANAGE_NETOBJ,
        [&](NxDialogDriver &d, NxUiDriver &ui) {
          ClickListBoxName(d, IDC_ADDOBJ_LIST, "dmz-net");
          ui.Click(IDC_ADDOBJ_EDIT);
        },
        [](NxDialogScript &script) {
          script.Expect("Network Properties",
                        [](NxDialogDriver &d) { TypeNameOverAndOk(d, IDC_NETWORK_NAME, "dmznet2"); });
        });
  }
  // Remove, Yes in the manager of command: what the list shows after.
  std::vector<std::string> RemoveInManager(UINT command, const char *name)
  {
    std::vector<std::string> after;
    InManager(
        command,
        [&](NxDialogDriver &d, NxUiDriver &ui) {
          ClickListBoxName(d, IDC_ADDOBJ_LIST, name);
          ui.Click(IDC_ADDOBJ_REMOVE);
          after = AddObjectListed(d);
        },
        [](NxDialogScript &script) {
          script.Expect(842, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_REMOVE_YES); });
        });
    return after;
  }
  static bool Listed(const std::vector<std::string> &list, const char *name)
  {
    return std::find(list.begin(), list.end(), name) != list.end();
  }
};

// File > Save while the server is stopped: one "No response from server!"
// for the whole save, and the status bar says neither that it was saved nor
// that it failed. Exit then asks, since the work may not be saved; Cancel
// keeps it. The server goes on and stores what was sent: the status bar
// says so, and Exit has nothing left to ask.
TEST_F(LateAnswersTest, ASaveAnsweredLateIsNotKnownUntilItsAnswersCome)
{
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  const int rules = SecurityRules();
  const size_t stored = Count(ServerFile("rules.nxs"), ":rule (");
  StopServer();
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  ExpectSaveNotKnown({kSilent});
  boxes.Clear();
  boxes.Answer(IDCANCEL);
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{kSaveChangesSaveNotKnown}) << "nobody knows yet whether it was saved";
  ASSERT_NE(Frame(), nullptr);
  boxes.Clear();

  EXPECT_TRUE(GoOnUntil([&] { return StatusPaneWord(app.get()) == kSaved; })) << StatusPaneWord(app.get());
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{});
  EXPECT_EQ(Count(ServerFile("rules.nxs"), ":rule ("), stored + 1) << "the server holds the rule added";
  EXPECT_EQ(SecurityRules(), rules);
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{}) << "nothing is left unsaved";
  EXPECT_EQ(Frame(), nullptr);
}

// A Save whose store of the rules is never answered: nobody knows whether
// it was saved. A second Save, answered, sends again what the first may not
// have stored, and says so only then: the server holds the rule, and Exit
// has nothing left to ask.
TEST_F(LateAnswersTest, ASecondSaveAnsweredStandsForOneNeverAnswered)
{
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  const size_t stored = Count(ServerFile("rules.nxs"), ":rule (");
  ASSERT_EQ("ok", server->Command("rule subject=store-rules mode=none count=1"));
  TimeOutEachRequestOnceHeld(app->GetSessionPtr());
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  ExpectSaveNotKnown({kSilent});
  boxes.Clear();
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  EXPECT_EQ(StatusPaneWord(app.get()), kSaved);
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{});
  EXPECT_EQ(Count(ServerFile("rules.nxs"), ":rule ("), stored + 1) << "the server holds the rule added";
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{}) << "nothing is left unsaved";
  EXPECT_EQ(Frame(), nullptr);
}

// A Save whose store of the rules is answered only after its time-out, and
// refused then: a second Save before that answer sends the rules again,
// since the first may not have stored them, and once it is answered
// it stands for them: the late refusal of the first settles nothing, and
// Exit has nothing left to ask.
TEST_F(LateAnswersTest, ASecondSaveAnsweredStandsForOneRefusedLate)
{
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  CNxSession *session = app->GetSessionPtr();
  const size_t stored = Count(ServerFile("rules.nxs"), ":rule (");
  ASSERT_EQ("ok", server->Command("rule subject=store-rules count=1 mode=hold status=error code=9 "
                                  "errtext=Policy%20locked"));
  TimeOutEachRequestOnceHeld(session, "store-rules");
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  ExpectSaveNotKnown({kSilent});
  boxes.Clear();
  const size_t before = server->Requests().size();
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  EXPECT_EQ(StatusPaneWord(app.get()), kSaved);
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{});
  size_t rulesSent = 0;
  const auto requests = server->Requests();
  for (size_t i = before; i < requests.size(); ++i)
    rulesSent += requests[i].second.find("store-rules") != std::string::npos;
  EXPECT_GE(rulesSent, 1u) << "the second Save sends the rules again";
  EXPECT_EQ(Count(ServerFile("rules.nxs"), ":rule ("), stored + 1) << "the server holds the rule added";
  ASSERT_EQ("ok", server->Command("release"));
  ASSERT_EQ(0, session->SendCommand("late-sync", nullptr, nullptr, 1, 1, 0, 1));
  NxUiDriver::Settle();
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{}) << "the first Save's late refusal settles nothing";
  EXPECT_EQ(StatusPaneWord(app.get()), kSaved);
  EXPECT_EQ(Count(ServerFile("rules.nxs"), ":rule ("), stored + 1);
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{}) << "nothing is left unsaved";
  EXPECT_EQ(Frame(), nullptr);
}

// The same, the first Save's answer coming late while the Services manager
// stands: the status bar says that an answer waits while the manager
// stands, and no more once it is closed and the answer taken in, though
// that answer, of a save the second one stood for, has nothing to say.
TEST_F(LateAnswersTest, TheWaitWordGoesOnceTheAnswerIsTakenIn)
{
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  ASSERT_EQ("ok", server->Command("rule subject=store-rules mode=hold count=1"));
  TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "store-rules");
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  ExpectSaveNotKnown({kSilent});
  boxes.Clear();
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  ASSERT_EQ(StatusPaneWord(app.get()), kSaved);
  RwAddAnswerResources();
  CString waits;
  waits.LoadString(IDS_LATE_ANSWER_WAITS);
  std::string wordWhileOpen;
  InManager(kManageServices, [&](NxDialogDriver &, NxUiDriver &) {
    ASSERT_EQ("ok", server->Command("release"));
    ASSERT_EQ(0, app->GetSessionPtr()->SendCommand("late-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    wordWhileOpen = StatusPaneWord(app.get());
  });
  EXPECT_EQ(wordWhileOpen, waits.GetString());
  NxUiDriver::Settle();
  EXPECT_FALSE(RwLateWorkWaits());
  EXPECT_EQ(StatusPaneWord(app.get()), "Ready");
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{});
}

// The server, once it goes on, refuses the stored rules: one box names the
// Save, gives the reason as the server gave it and the part not stored;
// the status bar says the save failed, and the rules
// are unsaved work again, which Exit asks about.
TEST_F(LateAnswersTest, ASaveRefusedLateIsUnsavedWorkAgain)
{
  ASSERT_EQ("ok", server->Command("rule subject=store-rules status=error code=5 errtext=disk%20full"));
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  const std::string before = ServerFile("rules.nxs");
  StopServer();
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxSetIdleHandler(nullptr);
  NxUiDriver::Settle();
  EXPECT_EQ(StatusPaneWord(app.get()), kSaveNotKnown);
  boxes.Clear();
  EXPECT_TRUE(GoOnUntil([&] { return StatusPaneWord(app.get()) == kUnsaved; })) << StatusPaneWord(app.get());
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{"Save was refused by the server:\n\ndisk full\n\nNot stored: the "
                                               "Security and Address Translation rule bases."});
  EXPECT_EQ(ServerFile("rules.nxs"), before);
  EXPECT_TRUE(app->GetRulesDoc()->IsModified());
  boxes.Clear();
  boxes.Answer(IDCANCEL);
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{kSaveChanges});
  EXPECT_NE(Frame(), nullptr);
}

// While nobody knows whether a save was done, the commands that put
// another policy in front (Refresh, Open, New, Installed Policies) ask
// "Save changes?" as Exit does; Cancel leaves the edits in front. The
// server goes on and refuses the stored rules: the refusal is shown, and
// the edits are there, unsaved, rather than the server's old rules.
TEST_F(LateAnswersTest, WhatReplacesThePolicyAsksWhileASaveIsNotKnown)
{
  ASSERT_EQ("ok", server->Command("rule subject=store-rules status=error code=5 errtext=disk%20full"));
  // Another administrator changed the database: Refresh is offered.
  ASSERT_TRUE(server->Notify("subject=nxm-update-data"));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return Frame()->m_reloadPending != 0; }));
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  const int rules = SecurityRules();
  StopServer();
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  EXPECT_EQ(StatusPaneWord(app.get()), kSaveNotKnown);
  const struct {
    const char *name;
    UINT command;
  } commands[] = {
      {"File > Refresh", kRefreshCommand},
      {"File > Open", ID_FILE_OPEN},
      {"File > New", ID_FILE_NEW},
      {"File > Installed Policies", kInstalledPoliciesCommand},
  };
  for (const auto &c : commands) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    boxes.Answer(IDCANCEL);
    NxDialogScript none;  // Cancel ends the command before any window
    ASSERT_TRUE(ui.PickMenu(c.command));
    EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{kSaveChangesSaveNotKnown});
    EXPECT_EQ(SecurityRules(), rules);
  }
  boxes.Clear();
  EXPECT_TRUE(GoOnUntil([&] { return StatusPaneWord(app.get()) == kUnsaved; })) << StatusPaneWord(app.get());
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{"Save was refused by the server:\n\ndisk full\n\nNot stored: the "
                                               "Security and Address Translation rule bases."});
  EXPECT_EQ(SecurityRules(), rules) << "the edits stay in front";
  EXPECT_TRUE(app->GetRulesDoc()->IsModified());
}

// The other ways to a save, each against the stopped server, each settled
// by the late answers once it goes on: Save As under a new name, the save
// that a Delete waits for, and Yes to "Save changes?" at Exit, which keeps
// the editor open while the save is not known.
TEST_F(LateAnswersTest, SaveAsDeleteAndExitSavesAnsweredLate)
{
  NxUiDriver ui(Frame());
  {
    SCOPED_TRACE("Save As");
    NxDialogScript script;
    script.Expect(IDD_SAVE_RULEBASE_AS, [](NxDialogDriver &d) {
      d.Type(IDC_POLICY_NAME_EDIT, "Branch");
      d.Click(IDOK);
    });
    StopServer();
    ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE_AS));
    ExpectSaveNotKnown({kSilent});
    boxes.Clear();
    EXPECT_TRUE(GoOnUntil([&] { return StatusPaneWord(app.get()) == kSaved; })) << StatusPaneWord(app.get());
    const std::string rules = ServerFile("rules.nxs");
    EXPECT_NE(rules.find("\"##Branch\""), std::string::npos);
    EXPECT_NE(rules.find("\"##Standard\""), std::string::npos);
  }
  {
    SCOPED_TRACE("Delete, then Save");
    NxDialogScript script;
    script.Expect(IDD_DELETE_POLICY, [](NxDialogDriver &d) {
      d.Click(IDC_CHOOSE_INDIVIDUAL);
      d.Click(IDC_CHOOSE_SECURITY);
      auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_CHOOSE_SECURITY_LIST));
      ASSERT_NE(combo, nullptr);
      d.Select(IDC_CHOOSE_SECURITY_LIST, combo->FindStringExact(-1, "Standard"));
      d.Click(IDOK);
    });
    boxes.Answer(IDOK);  // "You are about to delete policy: Standard"
    ASSERT_TRUE(ui.PickMenu(ID_POLICY_DELETE));
    EXPECT_EQ(RuleBaseNames(0), std::vector<std::string>{"Branch"});
    boxes.Clear();
    StopServer();
    ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
    ExpectSaveNotKnown({kSilent});
    boxes.Clear();
    EXPECT_TRUE(GoOnUntil([&] { return StatusPaneWord(app.get()) == kSaved; })) << StatusPaneWord(app.get());
    EXPECT_EQ(ServerFile("rules.nxs").find("\"##Standard\""), std::string::npos);
  }
  {
    SCOPED_TRACE("Exit, Yes");
    ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
    const size_t stored = Count(ServerFile("rules.nxs"), ":rule (");
    boxes.Clear();
    boxes.Answer(IDYES);
    StopServer();
    ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
    ExpectSaveNotKnown({kSaveChanges, kSilent});
    ASSERT_NE(Frame(), nullptr) << "the work is kept while nobody knows whether it was saved";
    boxes.Clear();
    EXPECT_TRUE(GoOnUntil([&] { return StatusPaneWord(app.get()) == kSaved; })) << StatusPaneWord(app.get());
    EXPECT_EQ(Count(ServerFile("rules.nxs"), ":rule ("), stored + 1);
    ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
    EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{});
    EXPECT_EQ(Frame(), nullptr);
  }
}

// Network Objects against the stopped server: a rename and a removal are
// neither done nor refused; the renamed object keeps its new name as
// unsaved work, the removed one stays listed. The server goes on and does
// both: the status bar says so, the removed object leaves the editor, and
// the next Save leaves the server's table as the editor shows it.
TEST_F(LateAnswersTest, ARenameAndARemovalAnsweredLateFollowWhatTheServerDid)
{
  const std::string renamed =
      "No answer from the server: whether it saved dmznet2 is not known.\nThe change is kept here; when the server "
      "answers, the status bar says what it did.";
  const std::string removed =
      "No answer from the server: whether it removed partner-lan is not known.\npartner-lan stays listed until the "
      "server answers; then the list follows what it did.";
  StopServer();
  RenameDmzNet();
  EXPECT_EQ(ShownBoxTexts(boxes), (std::vector<std::string>{kSilent, renamed}));
  boxes.Clear();
  std::vector<std::string> after = RemoveInManager(ID_MANAGE_NETOBJ, "partner-lan");
  NxSetIdleHandler(nullptr);
  EXPECT_EQ(ShownBoxTexts(boxes), (std::vector<std::string>{kSilent, removed}));
  EXPECT_TRUE(Listed(after, "partner-lan")) << "not removed until the server says so";
  EXPECT_TRUE(Listed(after, "dmznet2"));
  ASSERT_NE(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("partner-lan"), nullptr);
  boxes.Clear();

  EXPECT_TRUE(GoOnUntil([&] { return StatusPaneWord(app.get()) == "The server answered: partner-lan removed."; })) << StatusPaneWord(app.get());
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{});
  EXPECT_EQ(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("partner-lan"), nullptr);
  std::vector<std::string> listed;
  InManager(ID_MANAGE_NETOBJ, [&](NxDialogDriver &d, NxUiDriver &) { listed = AddObjectListed(d); });
  EXPECT_FALSE(Listed(listed, "partner-lan"));
  EXPECT_TRUE(Listed(listed, "dmznet2"));
  EXPECT_FALSE(Listed(listed, "dmz-net"));
  std::set<std::string> table = ServerTable("netobj");
  EXPECT_EQ(table.count("partner-lan"), 0u);
  EXPECT_EQ(table.count("dmznet2"), 1u);

  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_SAVE));
  EXPECT_EQ(StatusPaneWord(app.get()), kSaved);
  EXPECT_EQ(ServerTable("netobj"), EditorCategory(NXCAT_NETOBJ));
}

// The other managers remove against the stopped server as Network Objects
// does: the object stays listed until the late answer, then leaves, and
// after the next Save the server's file no longer holds it (the server
// keeps what its stored rules name until the rules are stored without it).
TEST_F(LateAnswersTest, EveryManagersRemovalAnsweredLateFollowsTheServer)
{
  struct Case {
    UINT command;
    int category;
    const char *name;
    const char *file;
  } cases[] = {
      {ID_MANAGE_SERVICES, NXCAT_SERVOBJ, "echo-request", "objects.nxs"},
      {ID_MANAGE_RESOURCES, NXCAT_RESOURCES, "ftp-downloads", "objects.nxs"},
      {ID_MANAGE_SERVERS, NXCAT_SERVERS, "virus-scan", "objects.nxs"},
      {ID_MANAGE_TIME, NXCAT_TIMEOBJ, "work-hours", "objects.nxs"},
      {kManageUsersCommand, NXCAT_USERS, "alice", "users.nxs"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(ServerFile(c.file).find(std::string("(") + c.name), std::string::npos);
    // Opened once while the server answers: what it loads on the way in is there.
    InManager(c.command, [](NxDialogDriver &, NxUiDriver &) {});
    boxes.Clear();
    StopServer();
    std::vector<std::string> after = RemoveInManager(c.command, c.name);
    NxSetIdleHandler(nullptr);
    // The users manager asks for the templates as it opens: one time-out
    // more before the removal's.
    const std::vector<std::string> texts = ShownBoxTexts(boxes);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], kSilent);
    EXPECT_EQ(texts.back().rfind("No answer from the server: whether it removed " + std::string(c.name), 0), 0u);
    EXPECT_TRUE(Listed(after, c.name));
    boxes.Clear();
    const std::string said = std::string("The server answered: ") + c.name + " removed.";
    EXPECT_TRUE(GoOnUntil([&] { return StatusPaneWord(app.get()) == said; })) << StatusPaneWord(app.get());
    EXPECT_EQ(app->GetStore()->GetCategory(c.category)->Lookup(c.name), nullptr);
    ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_SAVE));
    EXPECT_EQ(StatusPaneWord(app.get()), kSaved);
    EXPECT_EQ(ServerFile(c.file).find(std::string("(") + c.name + "\n"), std::string::npos);
  }
}

// Services > echo-request > Remove while the server is stopped, then
// Ctrl+S, whose tables go without it: the server goes on and does both.
// Every late answer said done, so the policy counts as saved: the status
// bar says what the server did, and Exit has nothing to ask (nothing is
// sent again).
TEST_F(LateAnswersTest, ARemovalAndASaveBothAnsweredLateLeaveThePolicySaved)
{
  // Opened once while the server answers: what it loads on the way in is there.
  InManager(ID_MANAGE_SERVICES, [](NxDialogDriver &, NxUiDriver &) {});
  boxes.Clear();
  StopServer();
  std::vector<std::string> after = RemoveInManager(ID_MANAGE_SERVICES, "echo-request");
  EXPECT_TRUE(Listed(after, "echo-request")) << "not removed until the server says so";
  NxUiDriver ui(Frame());
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(StatusPaneWord(app.get()), kSaveNotKnown);
  boxes.Clear();
  CNxObjectCategory *services = app->GetStore()->GetCategory(NXCAT_SERVOBJ);
  EXPECT_TRUE(GoOnUntil([&] { return !services->Lookup("echo-request") && !app->GetRulesDoc()->IsSaveAwaited(); }));
  NxUiDriver::Settle();
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{});
  EXPECT_EQ(ServerTable("servobj"), EditorCategory(NXCAT_SERVOBJ)) << "the server holds what the editor shows";
  EXPECT_EQ(StatusPaneWord(app.get()), kSaved);
  const size_t sent = RequestCount("send-conf-objects") + RequestCount("store-rules");
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{}) << "nothing is left unsaved";
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(RequestCount("send-conf-objects") + RequestCount("store-rules"), sent) << "nothing sent again";
}

// A rename of dmz-net and a removal of alice that the server never answers
// (each past its time-out: "No response", the not-known box); the status
// bar says that answers are awaited. File > Open and File > New name both
// in their "Save changes?", and so does File > Exit; Cancel keeps the
// editor. Ctrl+S
// stores the tables, so nothing is left to ask: Exit then names them in a
// box of its own, and ends.
TEST_F(LateAnswersTest, ExitNamesTheChangesTheServerNeverAnswered)
{
  const std::string notKnown =
      "Not known, the server has not answered yet: the save of dmznet2 and the removal of alice.";
  // Opened once while the server answers: what it loads on the way in is there.
  InManager(kManageUsersCommand, [](NxDialogDriver &, NxUiDriver &) {});
  ASSERT_EQ("ok", server->Command("rule subject=modify-net-obj mode=none"));
  ASSERT_EQ("ok", server->Command("rule subject=delete-user mode=none"));
  TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "modify-net-obj");
  RenameDmzNet();
  TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "delete-user");
  std::vector<std::string> after = RemoveInManager(kManageUsersCommand, "alice");
  NxSetIdleHandler(nullptr);
  ASSERT_TRUE(Listed(after, "alice"));
  const std::vector<std::string> told = ShownBoxTexts(boxes);
  ASSERT_EQ(told.size(), 4u) << "a time-out and a not-known box each";
  EXPECT_EQ(told[1].rfind("No answer from the server: whether it saved dmznet2", 0), 0u) << told[1];
  EXPECT_EQ(told[3].rfind("No answer from the server: whether it removed alice", 0), 0u) << told[3];
  boxes.Clear();
  // While their answers are out the editor is not ready: it awaits them.
  CString awaited;
  awaited.LoadString(IDS_LATE_ANSWER_AWAITED);
  EXPECT_EQ(StatusPaneWord(app.get()), awaited.GetString());

  NxUiDriver ui(Frame());
  // Open and New name them as Exit does; Cancel keeps the policy.
  for (UINT command : {UINT(ID_FILE_OPEN), UINT(ID_FILE_NEW)}) {
    SCOPED_TRACE(command == ID_FILE_OPEN ? "File > Open" : "File > New");
    boxes.Clear();
    boxes.Answer(IDCANCEL);
    NxDialogScript none;  // Cancel ends the command before any window
    ASSERT_TRUE(ui.PickMenu(command));
    EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{std::string(kSaveChanges) + "\n\n" + notKnown});
  }
  boxes.Clear();
  boxes.Answer(IDCANCEL);
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{std::string(kSaveChanges) + "\n\n" + notKnown});
  ASSERT_NE(Frame(), nullptr) << "Cancel ended the editor";
  boxes.Clear();

  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(StatusPaneWord(app.get()), kSaved);
  boxes.Clear();
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{notKnown}) << "nothing is unsaved, and still Exit names them";
  EXPECT_EQ(Frame(), nullptr);
}

// dmz-net renamed dmznet2 while the server holds its save's answer past
// the time-out, then refuses it: the rename goes back whole. A rule added
// while the answer was out stays unsaved work, and Exit asks "Save
// changes?" (Cancel keeps the editor). Saved, then renamed again the same
// way with nothing else changed: the refusal leaves nothing unsaved, and
// Exit asks nothing and ends.
TEST_F(LateAnswersTest, ARenameRefusedLateLeavesUnsavedOnlyWhatWasDoneAfterIt)
{
  NxUiDriver ui(Frame());
  CNxObjectCategory *networks = app->GetStore()->GetCategory(NXCAT_NETOBJ);
  auto renameRefusedLate = [&](const std::function<void()> &meanwhile) {
    ASSERT_EQ("ok", server->Command("rule subject=modify-net-obj count=1 status=error code=9 errtext=locked%20by%20"
                                    "another%20administrator mode=hold"));
    TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "modify-net-obj");
    RenameDmzNet();
    NxSetIdleHandler(nullptr);
    ASSERT_NE(networks->Lookup("dmznet2"), nullptr) << "the rename was not kept while its answer was out";
    meanwhile();
    boxes.Clear();
    ASSERT_EQ("ok", server->Command("release"));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return networks->Lookup("dmz-net") != nullptr; }, 30000));
    NxUiDriver::Settle();
    const std::vector<std::string> told = ShownBoxTexts(boxes);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("locked by another administrator"), std::string::npos) << told[0];
    EXPECT_EQ(networks->Lookup("dmznet2"), nullptr);
  };
  ASSERT_NO_FATAL_FAILURE(renameRefusedLate([&] { ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM)); }));
  boxes.Clear();
  boxes.Answer(IDCANCEL);
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{kSaveChanges}) << "the rule added meanwhile was lost";
  ASSERT_NE(Frame(), nullptr) << "Cancel ended the editor";
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  ASSERT_EQ(StatusPaneWord(app.get()), kSaved);

  ASSERT_NO_FATAL_FAILURE(renameRefusedLate([] {}));
  boxes.Clear();
  boxes.Answer(IDCANCEL);
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_APP_EXIT));
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{}) << "asked at Exit with nothing unsaved";
  EXPECT_EQ(Frame(), nullptr);
}

// Boxes that stand on the screen while they are answered: the first whose
// text starts with under stands until it is taken back, and meanwhile
// letGo runs; every box after it is answered with answer.
class StandingQuestion : public NxMessageBoxService, public NxStandingBoxes {
public:
  StandingQuestion(const char *under, std::function<void()> letGo, int answer)
      : m_under(under), m_letGo(std::move(letGo)), m_answer(answer), m_prev(NxGetMessageBoxService())
  {
    NxSetMessageBoxService(this);
  }
  ~StandingQuestion() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *, UINT type) override
  {
    const std::string t = text ? text : "";
    texts.push_back(t);
    if (m_under.empty() || t.rfind(m_under, 0) != 0)
      return m_answer;
    m_under.clear();
    ++m_open;
    m_letGo();
    takenBack = NxPumpUntil([this] { return m_closed; });
    --m_open;
    return NxDismissButton(type);
  }
  size_t OpenBoxCount() override { return m_open; }
  void CloseBoxesFrom(size_t) override { m_closed = true; }
  std::vector<std::string> texts;
  bool takenBack = false;

private:
  std::string m_under;
  std::function<void()> m_letGo;
  int m_answer;
  size_t m_open = 0;
  bool m_closed = false;
  NxMessageBoxService *m_prev;
};

// Unsaved work and a removal of alice the server has not answered: File >
// Exit asks "Save changes?", naming the removal as not known. Its answer
// comes while the question stands: the question goes, and is asked again
// in the words true then, naming nothing; Cancel keeps the editor.
TEST_F(LateAnswersTest, TheQuestionNamingAChangeNotKnownIsAskedAgainOnceItsAnswerCame)
{
  InManager(kManageUsersCommand, [](NxDialogDriver &, NxUiDriver &) {});
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  ASSERT_EQ("ok", server->Command("rule subject=delete-user count=1 mode=hold"));
  TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "delete-user");
  RemoveInManager(kManageUsersCommand, "alice");
  NxSetIdleHandler(nullptr);
  CNxSession *session = app->GetSessionPtr();
  StandingQuestion question(kSaveChanges, [&] {
    ASSERT_EQ("ok", server->Command("release"));
    NxPumpUntil([&] { return !session->FollowsLateReply(RwLateAnswerFollower()); });
  }, IDCANCEL);
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  EXPECT_TRUE(question.takenBack) << "the question stood on after the answer it named came";
  EXPECT_EQ(question.texts,
            (std::vector<std::string>{std::string(kSaveChanges) +
                                          "\n\nNot known, the server has not answered yet: the removal of alice.",
                                      kSaveChanges}));
  ASSERT_NE(Frame(), nullptr) << "Cancel ended the editor";
}

// A removal of smtp, which rule 2 names, answered only after its time-out,
// its answer coming while the File menu stands: File > New picked from
// that menu takes the removal in first (smtp leaves the rules, which are
// then unsaved, and the rules it alone served are left out and named) and
// asks "Save changes?"; Cancel keeps the policy.
TEST_F(LateAnswersTest, NewPickedFromTheMenuARemovalsAnswerCameUnderTakesItInAndAsks)
{
  ASSERT_EQ("ok", server->Command("rule subject=remove-srv-obj count=1 mode=hold"));
  TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "remove-srv-obj");
  RemoveInManager(ID_MANAGE_SERVICES, "smtp");
  NxSetIdleHandler(nullptr);
  ASSERT_NE(app->GetStore()->GetCategory(NXCAT_SERVOBJ)->Lookup("smtp"), nullptr) << "removed before its answer";
  CNxSession *session = app->GetSessionPtr();
  boxes.Clear();
  boxes.Answer(IDOK);
  boxes.Answer(IDCANCEL);
  NxDialogScript none;  // Cancel ends the command before any window
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_NEW, [&] {
    ASSERT_EQ("ok", server->Command("release"));
    EXPECT_TRUE(NxPumpUntil([&] { return !session->FollowsLateReply(RwLateAnswerFollower()); }));
  }));
  // The rules in which smtp was the only service are left out rather than
  // left reading Any, and the removal's box names them before the question.
  EXPECT_EQ(ShownBoxTexts(boxes), (std::vector<std::string>{
                         "The server answered: smtp removed.\n\nThese rules were left out, because without what "
                         "went each would have taken in more than it did:\nRule Office\\Mail of Bandwidth Policy: "
                         "its Service would have read Any instead of smtp\nRule 2 of Compression Policy: its Service "
                         "would have read Any instead of smtp",
                         kSaveChanges}));
  EXPECT_EQ(app->GetStore()->GetCategory(NXCAT_SERVOBJ)->Lookup("smtp"), nullptr);
  ASSERT_NE(Frame(), nullptr);
}

// File > Installed Policies while the server is stopped: the window says
// it has no answer yet rather than showing an empty list as the answer,
// and the answer that comes later fills the list.
TEST_F(LateAnswersTest, TheInstalledPoliciesListFillsWithTheLateAnswer)
{
  std::string waiting, caption;
  std::vector<std::string> rows;
  size_t before = 99;
  NxDialogScript script;
  script.Expect(IDD_INSTALLED_POLICIES, [&](NxDialogDriver &d) {
    NxSetIdleHandler(nullptr);
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_INSTALLED_LIST));
    ASSERT_NE(list, nullptr);
    before = size_t(list->GetItemCount());
    CString text;
    d.Window()->GetWindowText(text);
    waiting = text.GetString();
    EXPECT_TRUE(GoOnUntil([&] { return list->GetItemCount() > 0; }));
    d.Window()->GetWindowText(text);
    caption = text.GetString();
    for (int i = 0; i < list->GetItemCount(); ++i)
      rows.push_back(std::string(list->GetItemText(i, 0).GetString()) + "|" + list->GetItemText(i, 1).GetString());
    d.Click(IDCANCEL);
  });
  StopServer();
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kInstalledPoliciesCommand));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{kSilent});
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(waiting, "View Installed Policies (no answer from the server yet)");
  EXPECT_EQ(caption, "View Installed Policies");
  EXPECT_EQ(rows, std::vector<std::string>{"corp-gw|Standard"});
}


// File > Installed Policies, corp-gw's policy picked, Show Policy while the
// server is stopped: the rules in front stay shown while the answers are
// out (the target's window standing, until the person gives up), and they
// are still there after; the server's late answers change nothing of them.
TEST_F(LateAnswersTest, ShowPolicyUnansweredLeavesThePolicyInFront)
{
  const int rules = SecurityRules();
  ASSERT_GT(rules, 0);
  std::set<int> shownMeanwhile;
  NxDialogScript script;
  script.Expect(IDD_INSTALLED_POLICIES, [&](NxDialogDriver &d) {
    d.ClickListItem(IDC_INSTALLED_LIST, 0);
    StopServer();
    // Each turn of a wait: what the grid holds, then time runs on.
    auto ran = std::make_shared<int>(0);
    NxSetIdleHandler([this, ran, &shownMeanwhile](LONG) {
      if (*ran >= 600)
        return FALSE;
      ++*ran;
      shownMeanwhile.insert(SecurityRules());
      clock.Advance(1000);
      return TRUE;
    });
    d.Click(IDC_SHOW_POLICY);
  });
  // The fetch's window stands while its answer is out: the person looks
  // at the rules behind it, then gives up.
  script.Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
    shownMeanwhile.insert(SecurityRules());
    NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
    EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }));
  });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kInstalledPoliciesCommand));
  script.DropRemaining();
  NxSetIdleHandler(nullptr);
  EXPECT_EQ(shownMeanwhile, std::set<int>{rules}) << "the grid's rules while the answers were out";
  EXPECT_EQ(SecurityRules(), rules);
  EXPECT_FALSE(app->GetRulesDoc()->IsShowingInstalledPolicy());
  boxes.Clear();
  // The server goes on; one request asked after the late answers is
  // answered after them.
  NxSetIdleHandler(nullptr);
  server->Resume();
  EXPECT_EQ(0, app->GetSessionPtr()->SendCommand("late-sync", nullptr, nullptr, 1, 1, 0, 1));
  NxUiDriver::Settle();
  EXPECT_EQ(SecurityRules(), rules);
  EXPECT_FALSE(app->GetRulesDoc()->IsShowingInstalledPolicy());
}

// Show Policy whose step goes unanswered: the target's statuses (their
// window stands until the person gives up on it; nothing more is sent
// behind the silence), or the load of the target's objects. The policy in
// front stays, and the status bar says that corp-gw's installed policy is
// not shown.
TEST_F(LateAnswersTest, ShowPolicyWithAStepUnansweredSaysTheInstalledPolicyIsNotShown)
{
  const int rules = SecurityRules();
  struct Step {
    const char *rule;
    const char *subject;
    bool givenUp;  // the person ends the statuses' window, whose answer does not come
    size_t loads;  // the loads of the target's objects sent
  };
  const Step steps[] = {
      {"rule subject=fetch-product-statuses mode=none", "fetch-product-statuses", true, 0},
      {"rule subject=load-target-objects mode=hold count=1", "load-target-objects", false, 1},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.subject);
    boxes.Clear();
    ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
    RwTakeOutcomeFaults();
    ASSERT_EQ("ok", server->Command("clear-requests"));
    ASSERT_EQ("ok", server->Command(step.rule));
    TimeOutEachRequestOnceHeld(app->GetSessionPtr(), step.subject);
    {
      NxDialogScript script;
      script.Expect(IDD_INSTALLED_POLICIES, [&](NxDialogDriver &d) {
        d.ClickListItem(IDC_INSTALLED_LIST, 0);
        d.Click(IDC_SHOW_POLICY);
      });
      script.Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
        if (step.givenUp)
          NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
        EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }));
      });
      ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kInstalledPoliciesCommand));
      script.DropRemaining();
    }
    NxSetIdleHandler(nullptr);
    NxUiDriver::Settle();
    EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{"No response from server!"});
    EXPECT_EQ(SecurityRules(), rules);
    EXPECT_FALSE(app->GetRulesDoc()->IsShowingInstalledPolicy());
    EXPECT_EQ(StatusPaneWord(app.get()), "No answer from the server: the policy installed on corp-gw is not shown; the policy shown "
                      "before stays.");
    EXPECT_EQ(RwTakeOutcomeFaults(), std::vector<std::string>{}) << "words the table does not give";
    EXPECT_EQ(RequestCount("load-target-objects"), step.loads);
  }
}

// Show Policy whose load of the target's objects is answered only after
// its time-out, once the policy in front has stayed: the status bar no
// longer says that no answer came. Refused, the refusal is told in the
// command's box; taken, the status bar says that the installed policy is
// still not shown.
TEST_F(LateAnswersTest, ShowPolicysLoadAnsweredLateNoLongerSaysNoAnswer)
{
  const std::string notShown =
      "No answer from the server: the policy installed on corp-gw is not shown; the policy shown before stays.";
  const struct {
    const char *answer;
    const char *box;   // the late answer's box (null: none)
    const char *word;  // the status bar after it (null: anything but notShown)
  } cases[] = {
      {" status=error code=9 errtext=The%20target%20is%20being%20installed",
       "Show Policy was refused by the server:\n\nThe target is being installed", nullptr},
      {"", nullptr, "The server answered late: the installed policy is not shown; Show Policy shows it again."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.box ? "refused late" : "answered late");
    boxes.Clear();
    ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
    ASSERT_EQ("ok", server->Command("clear-rules"));
    ASSERT_EQ("ok", server->Command(std::string("rule subject=load-target-objects mode=hold count=1") + c.answer));
    TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "load-target-objects");
    {
      NxDialogScript script;
      script.Expect(IDD_INSTALLED_POLICIES, [&](NxDialogDriver &d) {
        d.ClickListItem(IDC_INSTALLED_LIST, 0);
        d.Click(IDC_SHOW_POLICY);
      });
      script.Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
        EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }));
      });
      ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kInstalledPoliciesCommand));
      script.DropRemaining();
    }
    NxSetIdleHandler(nullptr);
    NxUiDriver::Settle();
    ASSERT_EQ(StatusPaneWord(app.get()), notShown);
    boxes.Clear();
    ASSERT_EQ("ok", server->Command("release"));
    EXPECT_EQ(0, app->GetSessionPtr()->SendCommand("late-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    EXPECT_EQ(ShownBoxTexts(boxes), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    if (c.word) {
      EXPECT_EQ(StatusPaneWord(app.get()), c.word);
    } else {
      EXPECT_NE(StatusPaneWord(app.get()), notShown);
    }
    EXPECT_FALSE(app->GetRulesDoc()->IsShowingInstalledPolicy());
  }
}

}  // namespace

namespace {

// Show Policy whose statuses' request is answered only after its time-out,
// while their window still waits: once the late answer and the
// operation's end have come, nothing of Show Policy is unanswered, and
// corp-gw's installed policy is shown, its loads waiting for their own
// answers rather than going behind a silence that has ended.
TEST_F(LateAnswersTest, ShowPolicyWhoseStatusesAreAnsweredLateShowsThePolicy)
{
  // What an install on corp-gw left on the server.
  std::filesystem::create_directories(served + "/installed");
  std::filesystem::create_directories(served + "/targets");
  std::ofstream(served + "/installed/corp-gw.nxs")
      << "(##Installed\n:default (1)\n:rule (\n:src (\n: (Any)\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n"
         ":action (\n: (drop)\n)\n:install (\n: (Gateways)\n)\n:id (1)\n)\n)\n";
  std::ofstream(served + "/targets/corp-gw.nxs")
      << "(objects :netobj (\n: (corp-gw :type (gateway) :firewall (installed))\n: (dmz :type (network))) "
         ":servobj (\n))\n";
  ASSERT_EQ("ok", server->Command("holdall on"));
  TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "fetch-product-statuses", true);
  bool endedByTheAnswers = false;
  {
    NxDialogScript script;
    script.Expect(IDD_INSTALLED_POLICIES, [&](NxDialogDriver &d) {
      d.ClickListItem(IDC_INSTALLED_LIST, 0);
      d.Click(IDC_SHOW_POLICY);
    });
    script.Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
      // The late answer and the end go; the window ends by them.
      NxSetIdleHandler(nullptr);
      ASSERT_EQ("ok", server->Command("holdall off"));
      ASSERT_EQ("ok", server->Command("release"));
      endedByTheAnswers = NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); });
      if (!endedByTheAnswers)
        NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
    });
    ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kInstalledPoliciesCommand));
    script.DropRemaining();
  }
  NxSetIdleHandler(nullptr);
  NxUiDriver::Settle();
  EXPECT_TRUE(endedByTheAnswers);
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{kSilent});
  EXPECT_TRUE(app->GetRulesDoc()->IsShowingInstalledPolicy());
  EXPECT_EQ(RequestCount("load-installed-rulebase"), 1u);
  EXPECT_EQ(StatusPaneWord(app.get()).find("No answer from the server"), std::string::npos) << StatusPaneWord(app.get());
}

}  // namespace

namespace {

// How a person runs each caller of the shared wait for an operation: the
// windows up to the operation's own (atOperation answers it), and those
// after it, each ended.
struct LateOperationRun {
  const char *subject;
  std::function<void(CMainFrame *, NxDialogScript::Step atOperation)> run;
  bool asksFirst = false;  // a question before the request, answered Yes
};

void CancelSheetAfter(NxDialogDriver &d, const char *tab, int button)
{
  PickSheetTab(d, tab);
  d.Click(button);
  if (d.IsOpen())
    d.Click(IDCANCEL);
}

const LateOperationRun kLateOperationRuns[] = {
    {"verify-filter",
     [](CMainFrame *frame, NxDialogScript::Step atOperation) {
       NxDialogScript script;
       script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { d.Click(IDOK); });
       script.Expect(IDD_SERVER_OPERATION, atOperation);
       // The bandwidth check (the policy's compression rules are offered
       // none), which goes once the refusal has ended the silence, and
       // which the server ends.
       script.Expect(IDD_SERVER_OPERATION, [](NxDialogDriver &d) {
         EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }));
       });
       script.Expect(IDD_POLICY_TEXT, [](NxDialogDriver &d) { d.Click(IDOK); });
       EXPECT_TRUE(NxUiDriver(frame).PickMenu(32771));
       script.DropRemaining();
     }},
    {"snmp-set-info",
     [](CMainFrame *frame, NxDialogScript::Step atOperation) {
       NxFrameDriver driver(frame);
       EditThroughManager(
           driver, kManageNetworkObjects, "corp-gw", "Workstation Properties",
           [](NxDialogDriver &d) { CancelSheetAfter(d, "SNMP", IDC_SNMP_SET); },
           [&](NxDialogScript &script) { script.Expect(IDD_SERVER_OPERATION, atOperation); });
     }},
    {"snmp-fetch-ifs",
     [](CMainFrame *frame, NxDialogScript::Step atOperation) {
       NxFrameDriver driver(frame);
       EditThroughManager(
           driver, kManageNetworkObjects, "corp-gw", "Workstation Properties",
           [](NxDialogDriver &d) { CancelSheetAfter(d, "Interfaces", IDC_IFTAB_GET); },
           [&](NxDialogScript &script) { script.Expect(IDD_SERVER_OPERATION, atOperation); });
     },
     true},
    {"ldap-fetch-branches",
     [](CMainFrame *frame, NxDialogScript::Step atOperation) {
       NxFrameDriver driver(frame);
       EditThroughManager(
           driver, 32893, "corp-au", "LDAP Account Unit Properties",
           [](NxDialogDriver &d) {
             d.Click(IDC_LDAP_FETCH_BRANCHES);
             if (d.IsOpen())
               d.Click(IDCANCEL);
           },
           [&](NxDialogScript &script) { script.Expect(IDD_SERVER_OPERATION, atOperation); });
     }},
    {"fetch-product-statuses",
     [](CMainFrame *frame, NxDialogScript::Step atOperation) {
       NxDialogScript script;
       script.Expect(IDD_INSTALLED_POLICIES, [](NxDialogDriver &d) {
         d.ClickListItem(IDC_INSTALLED_LIST, 0);
         d.Click(IDC_SHOW_POLICY);
       });
       script.Expect(IDD_SERVER_OPERATION, atOperation);
       EXPECT_TRUE(NxUiDriver(frame).PickMenu(kInstalledPoliciesCommand));
       script.DropRemaining();
     }},
};

// Each operation whose own request the server refuses only after its
// time-out, while the operation's window waits for an end that cannot
// come now: the refusal ends the window by itself, and the server's words
// are shown, naming what was refused, as for a refusal in time. While the window waits for the
// answer, the status bar says so.
TEST_F(LateAnswersTest, AnOperationRefusedLateEndsItsWindowAndSaysWhy)
{
  const char reason[] = "The module is being upgraded";
  CNxSession *session = app->GetSessionPtr();
  RwAddAnswerResources();
  CString awaited;
  awaited.LoadString(IDS_LATE_ANSWER_AWAITED);
  for (const LateOperationRun &row : kLateOperationRuns) {
    SCOPED_TRACE(row.subject);
    boxes.Clear();
    ASSERT_EQ("ok", server->Command("clear-rules"));
    ASSERT_TRUE(server->Rule(std::string("subject=") + row.subject +
                             " status=error code=9 errtext=The%20module%20is%20being%20upgraded mode=hold"));
    if (row.asksFirst)
      boxes.Answer(IDYES);
    TimeOutEachRequestOnceHeld(session, row.subject);
    bool endedByTheRefusal = false, operationShown = false;
    std::string wordWhileAwaited;
    row.run(Frame(), [&](NxDialogDriver &d) {
      operationShown = true;
      NxSetIdleHandler(nullptr);
      wordWhileAwaited = StatusPaneWord(app.get());
      ASSERT_EQ("ok", server->Command("release"));
      // The refusal is on its way; the clock stands, so nothing but it can
      // end the window.
      endedByTheRefusal = NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }, 10000);
      // Else the person gives up on it.
      if (!endedByTheRefusal)
        NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
      NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); });
    });
    NxSetIdleHandler(nullptr);
    NxUiDriver::Settle();
    EXPECT_TRUE(operationShown);
    EXPECT_TRUE(endedByTheRefusal) << "the window waited on after the refusal";
    EXPECT_EQ(wordWhileAwaited, awaited.GetString()) << "while the window waited for the answer";
    EXPECT_NE(StatusPaneWord(app.get()), awaited.GetString()) << "once the window has gone";
    std::vector<std::string> said = ShownBoxTexts(boxes);
    if (row.asksFirst && !said.empty())
      said.erase(said.begin());
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), kSilent);
    const size_t told = size_t(std::count_if(said.begin(), said.end(), [&](const std::string &text) {
      return text.find(reason) != std::string::npos;
    }));
    EXPECT_EQ(told, 1u) << ::testing::PrintToString(said);
    for (const std::string &text : said) {
      EXPECT_EQ(text.find("No answer from the server"), std::string::npos) << text;
      // The window that would have named it has gone: the box names what
      // was refused, as a refusal in time is named.
      if (text.find(reason) != std::string::npos) {
        EXPECT_NE(text.find(std::string(" was refused by the server:\n\n") + reason), std::string::npos) << text;
      }
    }
    EXPECT_FALSE(app->GetRulesDoc()->IsShowingInstalledPolicy());
  }
}

}  // namespace
