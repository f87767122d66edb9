// The rule-base wizard against the test server, run as the administrator
// runs it: File New, the wizard choice, the bundled wizard template. A run
// that remembers the last answers reaches the stored gateway corp-gw; leaving
// the run (Cancel, or Back over its first page) gives corp-gw its own set
// back, on the server as in the saved objects, even after its wizard saved a
// change. A user group the answers create under a stored group's name
// or user template leaves the stored one as it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxwiz.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/listctrl.h"
#include "platform/test/uidriver.h"
#include "rules/rulesview.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/datahome.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "tests/rulewright/support/serverfixture.h"
#include "wizards/rbchooser.h"
#include "wizards/rbpages.h"
#include "wizards/res/rwwizres.h"

namespace {

class RuleWizardOnServer : public EditorServerFixture<AppFixture> {
protected:
  std::string database;  // the server's own copy of the policy

  // The editor runs in the policy folder (its template files are read from
  // the current folder) against the server's copy of it.
  void Serve()
  {
    ASSERT_EQ(0, chdir(policy.c_str()));
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  void WriteFile(const std::string &name, const std::string &text)
  {
    std::ofstream(policy + "/" + name, std::ios::trunc) << text;
  }
  CNxObjectStore *Store() { return app->GetStore(); }
  // An object of the server's objects file, or of the users file (one reference).
  NxSet *OnServer(const char *file, const char *table, const char *name)
  {
    FILE *f = fopen((database + "/" + file).c_str(), "r");
    if (!f)
      return nullptr;
    NxSet *all = nxset_addref(nxset_read_nodefs(f));
    fclose(f);
    NxSet *list = table && all ? all->Find(NxAtom(table)) : all;
    NxSet *found = nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
      if (list->KeyAt(i).IsEmpty() && !strcmp(list->ValueAt(i)->Name().Text(), name))
        found = nxset_addref(list->ValueAt(i));
    nxset_release(all);
    return found;
  }
  std::string Attr(NxSet *set, const char *key) { return set ? GetAttrString(set, NxAtom(key)) : "(none)"; }
  // File New, the wizard choice, the bundled wizard template; then the pages.
  void NewFromWizard(std::function<void(NxDialogScript &)> pages)
  {
    NxDialogScript script;
    ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
    script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { d.Click(IDOK); });
    pages(script);
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // corp-gw's wizard: a new address typed, then to its end.
  static void NewAddressToTheEnd(NxDialogDriver &d)
  {
    EXPECT_EQ(d.Text(IDC_WIZ_NAME), "corp-gw");
    d.Next();
    d.Type(IDC_WIZ_IP, "203.0.113.9");
    d.Next();
    d.Finish();
  }
  // What corp-gw is on the server and in the store after the run, and in the
  // objects file after Save: its own set.
  void ExpectCorpGwAsStored()
  {
    CNxObject *gw = Store()->FindObject("corp-gw");
    ASSERT_NE(gw, nullptr);
    EXPECT_EQ(Attr(gw->GetSet(), "ipaddr"), "192.0.2.1");
    EXPECT_EQ(Attr(gw->GetSet(), "type"), "gateway");
    EXPECT_FALSE(gw->GetFlags() & (NXOBJ_WIZARD | NXOBJ_WIZARD_SAVED));
    EXPECT_FALSE(Store()->HasWizardObjects());
    // The wizard's save went out, and after it the old set.
    std::vector<NxSet *> saves = Requests("modify-net-obj");
    std::vector<std::string> addresses;
    for (NxSet *s : saves) {
      NxSet *object = s->Find(NxAtom("body"))->Find(NxAtom("object"));
      if (!strcmp(GetRefName(object, NxAtom("#name")), "corp-gw"))
        addresses.push_back(Attr(object, "ipaddr") + " " + Attr(object, "type"));
      nxset_release(s);
    }
    ASSERT_GE(addresses.size(), 2u);
    EXPECT_EQ(addresses.front(), "203.0.113.9 gateway");
    EXPECT_EQ(addresses.back(), "192.0.2.1 gateway");

    boxes.AllowUnscriptedOk(true);
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
    EXPECT_FALSE(app->GetRulesDoc()->GetModifiedFlag(0));
    NxSet *saved = OnServer("objects.nxs", "netobj", "corp-gw");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Attr(saved, "ipaddr"), "192.0.2.1");
    EXPECT_EQ(Attr(saved, "type"), "gateway");
    EXPECT_EQ(Attr(saved, "comments"), "Perimeter gateway");
    nxset_release(saved);
  }
};

// The answers of the last run: Yes to the gateway, which was corp-gw.
const char kGatewayAnswers[] = "0\n2\ncorp-gw\nwizard-net\n";

TEST_F(RuleWizardOnServer, ARememberedRunCancelledGivesTheStoredGatewayItsSetBack)
{
  WriteFile("guided.order", kGatewayAnswers);
  Serve();
  if (HasFatalFailure())
    return;
  boxes.Answer(IDYES);  // remember the previous choices
  NewFromWizard([](NxDialogScript &s) {
    s.Expect("Your gateway", [](NxDialogDriver &d) {
      EXPECT_EQ(d.Check(IDC_RBWIZ_YES), 1) << "as answered last time";
      d.Finish();
    });
    s.Expect("Machine Wizard", NewAddressToTheEnd);
    s.Expect("Machine Wizard", [](NxDialogDriver &d) { d.CloseBox(); });
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind("This wizard has been run before", 0), 0u) << boxes.Shown()[0].text;
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  ExpectCorpGwAsStored();
}

TEST_F(RuleWizardOnServer, ARememberedRunLeftByBackGivesTheStoredGatewayItsSetBack)
{
  // A welcome page first that its condition skips, and a gateway question
  // without a page of its own: its wizards are the first pages shown, and
  // Back from the first leaves the run.
  Edit("rulebase.wiz", "\t\t\t: (gw\n",
       "\t\t\t: (intro :message (Welcome) :final (true) :condition (c :type (query) :query (\"seen = 'true'\")))\n"
       "\t\t\t: (gw\n");
  Edit("rulebase.wiz", "\t\t\t\t:question (\"Does a gateway protect your network?\")\n", "");
  WriteFile("guided.order", std::string("0\n0\n") + kGatewayAnswers);
  Serve();
  if (HasFatalFailure())
    return;
  boxes.Answer(IDYES);
  boxes.AllowUnscriptedOk(true);
  NewFromWizard([](NxDialogScript &s) {
    s.Expect("Machine Wizard", NewAddressToTheEnd);
    s.Expect("Machine Wizard", [](NxDialogDriver &d) { d.Back(); });
    // corp-gw's wizard again, from its last page, back over every page.
    s.Expect("Machine Wizard", [](NxDialogDriver &d) {
      d.Back();
      d.Back();
      d.Back();
    });
  });
  ExpectCorpGwAsStored();
}

TEST_F(RuleWizardOnServer, ACreatedGroupOrTemplateUnderAStoredNameLeavesTheStoredOne)
{
  Edit("users.nxs", "\t: (ops\n", "\t: (Admins\n\t\t:type (usrgroup)\n\t\t: (alice)\n\t)\n\t: (ops\n");
  // No gateway: the answer creates Admins without members, and Newcomers.
  Edit("rulebase.wiz", "\t\t\t\t:final (true)\n\t\t\t\t:yesvalue (y\n\t\t\t\t\t:objects (o\n",
       "\t\t\t\t:final (true)\n\t\t\t\t:novalue (n :users (u :group (Admins :type (usrgroup)) "
       ":group (Newcomers :type (usrgroup) : (alice)) :template (Default :type (template) :auth_method (RADIUS))))\n"
       "\t\t\t\t:yesvalue (y\n\t\t\t\t\t:objects (o\n");
  Serve();
  if (HasFatalFailure())
    return;
  boxes.AllowUnscriptedOk(true);
  NewFromWizard([](NxDialogScript &s) {
    ExpectNoGatewayNoHosts(s);
  });
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
  // The stored group stands, with its member.
  auto *admins = dynamic_cast<CNxUserGroupObj *>(Store()->FindObject("Admins"));
  ASSERT_NE(admins, nullptr);
  ASSERT_TRUE(admins->Fetch());
  ASSERT_EQ(admins->GetMembers().GetCount(), 1);
  EXPECT_STREQ(static_cast<CNxObject *>(admins->GetMembers().GetHead())->GetName(), "alice");
  auto *newcomers = dynamic_cast<CNxUserGroupObj *>(Store()->FindObject("Newcomers"));
  ASSERT_NE(newcomers, nullptr);
  EXPECT_EQ(newcomers->GetMembers().GetCount(), 1);
  // Only the new group went to the server.
  std::vector<NxSet *> sent = Requests("set-user-group");
  std::vector<std::string> names;
  for (NxSet *s : sent) {
    NxSet *group = s->Find(NxAtom("body"))->Find(NxAtom("group"));
    names.push_back(group ? group->Name().Text() : "(none)");
    nxset_release(s);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Newcomers"}));
  // So does the stored user template of the name the answer gives.
  EXPECT_EQ(RequestCount("set-template"), 0u);
  EXPECT_EQ(Attr(Store()->FindObject("Default")->GetSet(), "auth_method"), "Internal Password");
  NxSet *stored = OnServer("users.nxs", nullptr, "Admins");
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->Count(), 2);
  EXPECT_STREQ(stored->ValueAt(1)->Name().Text(), "alice");
  nxset_release(stored);
}

}  // namespace

// The guided run's host goes to the server and is saved there with the
// tables: the save of the whole tables carries no marker of the name the
// wizard gave it, and the server's objects file holds the host as itself.
TEST_F(RuleWizardOnServer, AHostTheWizardMadeIsSentWithTheTablesWithoutARenameMarker)
{
  Serve();
  if (HasFatalFailure())
    return;
  {
    NxDialogScript script;
    ExpectGuidedRunWithOneHost(script, "WizC", "wizard-host1", "10.1.1.5");
    boxes.AllowUnscriptedOk(true);  // the mail rule that names no gateway is left out, and said so
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_NE(Store()->FindObject("wizard-host1"), nullptr);
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  std::vector<NxSet *> sent = Requests("send-conf-objects");
  ASSERT_EQ(sent.size(), 1u);
  std::string text = nxset_to_string(nullptr, 0, sent[0]);
  for (NxSet *s : sent)
    nxset_release(s);
  EXPECT_NE(text.find("wizard-host1"), std::string::npos);
  EXPECT_EQ(text.find("#oldname"), std::string::npos) << text.substr(0, 4000);
  NxSet *host = OnServer("objects.nxs", "netobj", "wizard-host1");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(Attr(host, "ipaddr"), "10.1.1.5");
  nxset_release(host);
}

namespace {

// A template's gateway completed at Save, its completion refused by the
// server: the reason once; the gateway as it was, still to be completed;
// the save not made, and nothing of the refused completion on the server.
TEST_F(RuleWizardOnServer, ARefusedCompletionAtSaveKeepsTheObjectToBeCompletedAndSavesNothing)
{
  ASSERT_NO_FATAL_FAILURE(Serve());
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(NewTemplateRuleBase(driver, "TplR"));
  CNxObject *gateway = Store()->FindObject("wizard-gw");
  ASSERT_NE(gateway, nullptr);
  ASSERT_TRUE(gateway->GetFlags() & NXOBJ_WIZARD);
  const std::string was = nxset_to_string(nullptr, 0, gateway->GetSet());
  ASSERT_EQ("ok", server->Command("rule subject=modify-net-obj status=error code=7 errtext=object%20locked"));
  ASSERT_EQ("ok", server->Command("clear-requests"));
  NxDialogScript script;
  ExpectWizardGwCompleted(script);
  boxes.Clear();
  boxes.Answer(IDYES);  // "Run their wizards now?"
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_EQ(script.Remaining(), 0u) << "the person stopped at the refusal: wizard-net waits";
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, "Saving wizard-gw was refused by the server:\n\nobject locked");
  EXPECT_EQ(Store()->FindObject("wizard-gw"), gateway);
  EXPECT_TRUE(gateway->GetFlags() & NXOBJ_WIZARD) << "still to be completed";
  EXPECT_EQ(nxset_to_string(nullptr, 0, gateway->GetSet()), was);
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(0)) << "nothing saved";
  EXPECT_EQ(RequestCount("store-rules"), 0u);
  NxSet *stored = OnServer("objects.nxs", "netobj", "wizard-gw");
  EXPECT_TRUE(!stored || Attr(stored, "ipaddr") != "192.0.2.77");
  if (stored)
    nxset_release(stored);
}

}  // namespace

namespace {

// The answers create two user groups and a template; the server takes the
// first group and refuses the second: one box names the command, gives the
// reason and says that the group made went back, here and on the server;
// the refused group is not made here, the template after it is not sent,
// and nothing of any of them is on the server or in the next Save.
TEST_F(RuleWizardOnServer, UsersOfTheAnswersRefusedPartwayTakeBackWhatWasMade)
{
  Edit("rulebase.wiz", "\t\t\t\t:final (true)\n\t\t\t\t:yesvalue (y\n\t\t\t\t\t:objects (o\n",
       "\t\t\t\t:final (true)\n\t\t\t\t:novalue (n :users (u :group (Newcomers :type (usrgroup) : (alice)) "
       ":group (Visitors :type (usrgroup)) :template (Guest :type (template) :auth_method (RADIUS))))\n"
       "\t\t\t\t:yesvalue (y\n\t\t\t\t\t:objects (o\n");
  Serve();
  if (HasFatalFailure())
    return;
  ASSERT_EQ("ok", server->Command("rule subject=set-user-group skip=1 status=error code=7 errtext=group%20locked"));
  boxes.AllowUnscriptedOk(true);
  NewFromWizard([](NxDialogScript &s) {
    ExpectNoGatewayNoHosts(s);
  });
  std::vector<std::string> said;
  for (const auto &box : boxes.Shown())
    if (box.text.find("group locked") != std::string::npos)
      said.push_back(box.text);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "New was refused by the server:\n\ngroup locked\n\n"
                     "The server refused the save of Visitors.\n\n"
                     "Taken back, here and on the server: the save of Newcomers.");
  EXPECT_EQ(Store()->FindObject("Newcomers"), nullptr);
  EXPECT_EQ(Store()->FindObject("Visitors"), nullptr);
  EXPECT_EQ(Store()->FindObject("Guest"), nullptr);
  EXPECT_EQ(RequestCount("set-template"), 0u) << "the rest is not sent";
  NxSet *visitors = OnServer("users.nxs", nullptr, "Visitors");
  EXPECT_EQ(visitors, nullptr);
  if (visitors)
    nxset_release(visitors);
  NxSet *newcomers = OnServer("users.nxs", nullptr, "Newcomers");
  EXPECT_EQ(newcomers, nullptr);
  if (newcomers)
    nxset_release(newcomers);
  ASSERT_EQ("ok", server->Command("clear-requests"));
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  for (const auto &request : server->Requests()) {
    EXPECT_EQ(request.second.find("Visitors"), std::string::npos) << request.second.substr(0, 200);
    EXPECT_EQ(request.second.find("Guest"), std::string::npos) << request.second.substr(0, 200);
    EXPECT_EQ(request.second.find("Newcomers"), std::string::npos) << request.second.substr(0, 200);
  }
}

}  // namespace

namespace {

// The guided run's host went to the server; the new policy is then answered
// No at "Save changes?" on the way to another, which takes the host away
// again. When the server refuses that removal it keeps the host, and so
// does the editor, as an ordinary object: the next Save does not leave it
// out of the tables the server holds, and the policy opened says nothing of
// a host the server has.
TEST_F(RuleWizardOnServer, AMadeHostWhoseRemovalIsRefusedWhenItsPolicyIsDeclinedStays)
{
  Serve();
  if (HasFatalFailure())
    return;
  NxFrameDriver driver(app->GetMainFrame());
  {
    NxDialogScript script;
    ExpectGuidedRunWithOneHost(script, "WizD", "wizard-host1", "10.1.1.6");
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_NE(Store()->FindObject("wizard-host1"), nullptr);
  ASSERT_EQ("ok", server->Command("rule subject=remove-net-obj status=error code=5 errtext=host%20busy"));
  ASSERT_EQ("ok", server->Command("clear-requests"));
  boxes.Clear();
  {
    NxDialogScript script;
    script.Expect(IDD_OPEN_POLICY, [](NxDialogDriver &d) {
      EXPECT_TRUE(NxUiDriver(d.Window()).PickComboItem(IDC_CHOOSE_NAME, "Standard"));
      d.Click(IDOK);
    });
    boxes.Answer(IDNO);
    ASSERT_TRUE(driver.Command(ID_FILE_OPEN));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Standard");
  EXPECT_EQ(RequestCount("remove-net-obj"), 1u);
  size_t told = 0;
  for (const auto &box : boxes.Shown())
    told += box.text.find("host busy") != std::string::npos;
  EXPECT_EQ(told, 1u) << "the refusal, once";
  CNxObject *kept = Store()->FindObject("wizard-host1");
  ASSERT_NE(kept, nullptr) << "the server kept the host; so does the editor";
  EXPECT_FALSE(kept->GetFlags() & NXOBJ_WIZARD);
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  NxSet *host = OnServer("objects.nxs", "netobj", "wizard-host1");
  EXPECT_NE(host, nullptr) << "the save keeps the host in the server's tables";
  if (host)
    nxset_release(host);
}

// The same refusal's box names what was refused besides giving the
// server's reason.
TEST_F(RuleWizardOnServer, ADeclinedPolicysRefusedRemovalNamesWhatWasRefused)
{
  Serve();
  if (HasFatalFailure())
    return;
  NxFrameDriver driver(app->GetMainFrame());
  {
    NxDialogScript script;
    ExpectGuidedRunWithOneHost(script, "WizD", "wizard-host1", "10.1.1.6");
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_EQ("ok", server->Command("rule subject=remove-net-obj status=error code=5 errtext=host%20busy"));
  boxes.Clear();
  {
    NxDialogScript script;
    script.Expect(IDD_OPEN_POLICY, [](NxDialogDriver &d) {
      EXPECT_TRUE(NxUiDriver(d.Window()).PickComboItem(IDC_CHOOSE_NAME, "Standard"));
      d.Click(IDOK);
    });
    boxes.Answer(IDNO);
    ASSERT_TRUE(driver.Command(ID_FILE_OPEN));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  std::vector<std::string> said;
  for (const auto &box : boxes.Shown())
    said.push_back(box.text);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1], "Removing wizard-host1 was refused by the server:\n\nhost busy");
}

}  // namespace

namespace {

// A rule added and File > Save picked, the server's answer to the rules'
// store coming only after its time-out: the work counts as stored, its
// save as not confirmed. File > New, the rule-base wizard chosen; while its
// chooser stands the connection closes, and no folder takes the copy of
// that save (a file stands where the data and the temporary folders would
// go; the folder dialog is cancelled): the editor stays, holding it. OK in
// the chooser begins the run after the close, on the work held here: it
// runs as on a local policy, to its end, the rule base made and shown,
// and nothing said of a close during it.
TEST_F(RuleWizardOnServer, ARunBegunAfterTheCloseOnTheWorkHeldHereMakesItsRuleBase)
{
  const std::string blocker = reg.dir() + "/not-a-folder";
  std::ofstream(blocker) << "a file where a folder would go\n";
  const ScopedDataHome dataHome(blocker);
  const char *tmp = getenv("TMPDIR");
  const std::string tmpWas = tmp ? tmp : "";
  setenv("TMPDIR", blocker.c_str(), 1);
  struct TmpBack {
    bool had;
    std::string was;
    ~TmpBack() { had ? setenv("TMPDIR", was.c_str(), 1) : unsetenv("TMPDIR"); }
  } tmpBack{tmp != nullptr, tmpWas};
  ASSERT_NO_FATAL_FAILURE(Serve());
  CWnd *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver::Settle();
  ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_RULE_ADD_BOTTOM));
  boxes.AllowUnscriptedOk(true);
  ASSERT_EQ("ok", server->Command("rule subject=store-rules count=1 mode=hold"));
  TimeOutEachRequestOnceHeld(GetSession(), "store-rules");
  ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_FILE_SAVE));
  NxSetIdleHandler(nullptr);
  ASSERT_TRUE(app->GetRulesDoc()->IsSaveAwaited());
  boxes.Clear();
  bool held = false;
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) {
    ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
    NxUiDriver::Settle();
    ASSERT_FALSE(boxes.Shown().empty());
    held = boxes.Shown().back().text.rfind("The changes that were not saved are kept nowhere but", 0) == 0;
    boxes.Clear();
    // Asked again before the rule base made is opened: No, as before.
    boxes.Answer(IDNO);
    d.Click(IDOK);
  });
  script.Expect(NX_IDD_FOLDER, [](NxDialogDriver &d) { d.ChooseFile(nullptr); });
  ExpectNoGatewayNoHosts(script);
  // "Save changes?" before the new policy: No, the save sent waits for its
  // answer.
  boxes.Answer(IDNO);
  ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_TRUE(held) << "the editor holds the work alone";
  ASSERT_EQ(frame, app->GetMainFrame()) << "the editor stays";
  for (const auto &box : boxes.Shown())
    EXPECT_EQ(box.text.find("The connection to the server is gone"), std::string::npos) << box.text;
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard", "Branch"}));
}

}  // namespace
