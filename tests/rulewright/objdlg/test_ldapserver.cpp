// LDAP account units against the test management server on the bundled
// policy: the users-on-account-units dialog (Manage, Edit, the rename it
// files), the branches an external group uses, the branch and fingerprint
// fetches, and a user group pasted into a Source cell that survives a save
// and a new start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/ausecret.h"
#include "common/nxobjstore.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/serveroperationdlg.h"
#include "nxcrypto/nxwipe.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwldapres.h"
#include "platform/core/msgqueue.h"
#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/model/rulebase.h"
#include "rules/rulecolumns.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/rulefixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/support/memscan.h"

namespace {

using Row = std::vector<std::string>;

// The caption by which a script step recognises the unit's sheet.
const char kSheet[] = "LDAP Account Unit Properties";
// The login password that corp-au has in the bundled policy, in plain form, for comparison with
// what is unscrambled, launched or sent.
const char kPassword[] = "dir-Secret7";

// The main frame's own handler of the command, which a test reaches past the
// active view.
struct FrameHandlers : CMainFrame {
  using CMainFrame::OnAccountUnitUsers;
};
// The using declaration makes the handler accessible, while the pointer keeps the type of a
// CMainFrame member. It can therefore be called on the real frame, which is not a FrameHandlers,
// without a cast.
void (CMainFrame::*FrameCommand())() { return &FrameHandlers::OnAccountUnitUsers; }

// Runs the whole editor against the test server. A test serves the policy and connects, opens the
// users dialog through AccountUnits or EditUnit, and then checks the store, the boxes and the
// requests the server received.
class LdapServerTest : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture<AppFixture>::SetUp();
    // The account program's three registry values. The dialog does not open if JavaArgs is
    // missing, and that value is split at its blank into two arguments. The base SetUp comes
    // first, since it prepares the registry used here.
    ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "AppPath", reg.dir().c_str()));
    ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "JavaProg", "java"));
    ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "JavaArgs", "-jar am.jar"));
  }
  CNxObjectCategory *Servers() { return app->GetStore()->GetCategory(NXCAT_SERVERS); }
  // Looks the unit up anew on each call, so it follows a rename or a restart of the application
  // and gives null once the name is gone.
  CNxObject *Unit(const char *name = "corp-au") { return Servers()->Lookup(name); }
  CNxRulesView *SecurityView() { return dynamic_cast<CNxRulesView *>(app->m_securityRuleView); }
  static Row Listed(NxDialogDriver &d, int id) { return ListBoxTexts(d, id); }
  static Row List(NxSet *set, const char *key)
  {
    Row out;
    NxSet *list = set ? set->Find(NxAtom(key)) : nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
      out.push_back(list->ValueAt(i)->Name().Text());
    return out;
  }
  // A null set or a missing attribute reads as "<absent>", so a failed comparison says what
  // happened and differs from an empty value.
  static std::string Text(NxSet *set, const char *key)
  {
    const char *text = set ? GetAttrString(set, key) : nullptr;
    return text ? text : "<absent>";
  }
  // The row of text, or -1 when it is not listed; callers that cannot be sure check for that
  // before they select it.
  static int Row0f(const Row &rows, const std::string &text)
  {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == text)
        return int(i);
    return -1;
  }
  // Opens the users-on-account-units dialog from the Manage menu, selects
  // the unit and runs `inside` on the dialog; `more` scripts what it opens.
  void AccountUnits(std::function<void(NxDialogDriver &)> inside,
                    std::function<void(NxDialogScript &)> more = nullptr)
  {
    // Steps are used in the order they are added, so the dialog itself comes first and whatever it
    // opens follows.
    NxDialogScript script;
    script.Expect(IDD_OPEN_AU, inside);
    if (more)
      more(script);
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(32903));
    // A step left over means that an expected dialog never opened.
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // Edit on the unit in the dialog, the sheet scripted by step.
  void EditUnit(NxDialogScript::Step step, std::function<void(NxDialogScript &)> more = nullptr)
  {
    AccountUnits([](NxDialogDriver &d) {
      int row = Row0f(Listed(d, IDC_OPEN_AU_LIST), "corp-au");
      // Stops the step here, so that -1 is not passed on as a row.
      ASSERT_GE(row, 0);
      d.Select(IDC_OPEN_AU_LIST, row);
      d.Click(IDC_OPEN_AU_EDIT);
      // Cancel only closes the list of units. What OK in the sheet has saved stays saved.
      d.Click(IDCANCEL);
    }, [&](NxDialogScript &script) {
      script.Expect(kSheet, step);
      if (more)
        more(script);
    });
  }
  // Lets the operation dialog run until it ends by itself. The loop handles messages as they come
  // and sleeps when there are none, as the server's answer reaches the dialog through the message
  // queue.
  static void AwaitAnswer(NxDialogScript &script)
  {
    script.Expect(IDD_SERVER_OPERATION, [](NxDialogDriver &d) {
      while (!d.Dialog()->IsEnded())
        if (!NxPumpMessage(NX_MSG_ALL))
          NxWaitMessage(NX_MSG_ALL, -1);
    });
  }
  // The report window of a failed fetch: its caption and text.
  static void Report(NxDialogScript &script, std::string &caption, std::string &text)
  {
    // The step keeps references to caption and text, so both must live until the script has run.
    script.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
      CString c;
      d.Window()->GetWindowText(c);
      caption = c.GetString();
      text = d.Text(IDC_REPORT_TEXT).GetString();
      d.Click(IDC_OPERATION_BUTTON);
    });
  }
  // The body of the one request of subject.
  std::string RequestBody(const char *subject, const char *key)
  {
    // The sets returned by Requests belong to the caller, and the value is copied into out before
    // they are released. Without a request the result is an empty string and the count check
    // fails.
    std::vector<NxSet *> sent = Requests(subject);
    EXPECT_EQ(sent.size(), 1u) << subject;
    std::string out = sent.empty() ? "" : Text(sent.back()->Find(NxAtom("body")), key);
    for (NxSet *s : sent)
      nxset_release(s);
    return out;
  }
};

TEST_F(LdapServerTest, TheDialogListsUserUnitsAndManageStartsTheProgramWithThePasswordInThePipeOnly)
{
  // Adds a unit without user management, which the dialog must leave out. The file is changed
  // before the policy is served so that the server delivers it.
  Edit("objects.nxs", "\t\t: (acme-ca\n",
       "\t\t: (crl-au\n\t\t\t:type (ldap_au)\n\t\t\t:user_usage (false)\n\t\t)\n\t\t: (acme-ca\n");
  ServePolicyAndConnect();
  // Keeps the launch request and the data meant for the inherited descriptor instead of starting a
  // program.
  NxRecordingLauncher launcher;
  Row listed;
  bool stayed = false;
  boxes.Answer(IDOK);
  AccountUnits([&](NxDialogDriver &d) {
    listed = Listed(d, IDC_OPEN_AU_LIST);
    d.Click(IDC_OPEN_AU_MANAGE);  // nothing selected
    stayed = d.IsOpen();
    d.Select(IDC_OPEN_AU_LIST, Row0f(listed, "corp-au"));
    d.Click(IDC_OPEN_AU_MANAGE);
    // A successful launch closes the dialog, while Manage with nothing selected left it open.
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_EQ(listed, (Row{"corp-au"}));
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Nothing was selected!");
  ASSERT_EQ(launcher.Launches().size(), 1u);
  const NxRecordingLauncher::Launched &l = launcher.Launches()[0];
  // The password's place is taken by "-", and each branch gets a -b of its own, in stored order.
  EXPECT_EQ(l.request.args, (Row{"java", "-jar", "am.jar", "-h", "10.1.0.7", "-p", "389", "-D", "cn=admin,o=acme",
                                 "-w", "-", "-b", "ou=staff,o=acme", "-b", "ou=partners,o=acme"}));
  EXPECT_EQ(l.inherited, (Row{kPassword}));
  // Searches inside each argument as well, so a password embedded in a longer word would be found.
  for (const std::string &word : l.request.args)
    EXPECT_EQ(word.find(kPassword), std::string::npos);
}

// The program really started: its arguments and what its inherited
// descriptor carried come back through a pipe in place of its record file.
TEST_F(LdapServerTest, TheStartedProgramReadsThePasswordFromItsDescriptorOnly)
{
  ServePolicyAndConnect();
  ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "JavaProg", NX_ARGS_RECORDER));
  std::string record = reg.dir() + "/args-record.txt";
  std::string part = record + ".part";
  // The pipe has to exist before the program starts, or the program would create an ordinary file
  // under that name and nothing would arrive here.
  ASSERT_EQ(0, mkfifo(part.c_str(), 0600));
  setenv("NX_ARGS_RECORD", record.c_str(), 1);
  // Without O_NONBLOCK this open would wait for a writer, and the writer is only started by the
  // click on Manage further down.
  int fd = open(part.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  AccountUnits([](NxDialogDriver &d) {
    d.Select(IDC_OPEN_AU_LIST, 0);
    d.Click(IDC_OPEN_AU_MANAGE);
  });
  std::string got;
  for (;;) {
    // Waits for the program to write. A read before any writer has opened the pipe would return 0,
    // which the loop takes for the end.
    pollfd p = {fd, POLLIN, 0};
    // The program writes at once; the bound only keeps a broken start from hanging the test.
    if (poll(&p, 1, 30000) <= 0)
      break;
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer);
    // Zero means that the writer has closed the pipe and everything was read.
    if (n <= 0)
      break;
    got.append(buffer, size_t(n));
  }
  close(fd);
  unsetenv("NX_ARGS_RECORD");
  std::string marker = "== inherited ==\n";
  size_t at = got.find(marker);
  ASSERT_NE(at, std::string::npos) << got;
  std::string args = got.substr(0, at);
  EXPECT_EQ(args, std::string(NX_ARGS_RECORDER) +
                      "\n-jar\nam.jar\n-h\n10.1.0.7\n-p\n389\n-D\ncn=admin,o=acme\n-w\n-\n-b\nou=staff,o=acme\n-b\n"
                      "ou=partners,o=acme\n");
  // Compared for equality, so even a line end after the password would fail.
  EXPECT_EQ(got.substr(at + marker.size()), kPassword);
  EXPECT_EQ(args.find(kPassword), std::string::npos);
}

TEST_F(LdapServerTest, WithoutUserEditManageIsOffAndWithoutServerEditEditReadsView)
{
  ServePolicyAndConnect();
  NxRecordingLauncher launcher;
  struct Case {
    const char *what;
    DWORD permissions;
    bool manage;
    const char *edit;
  } cases[] = {
      {"all", 0x7fffffff, true, "&Edit"},
      {"no user edit", 0x7fffffff & ~DWORD(16), false, "&Edit"},
      {"no server edit", 0x7fffffff & ~DWORD(0x40000), true, "&View"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Takes effect on the dialog opened next, which reads the rights when it sets up its buttons.
    app->GetStore()->SetPermissions(c.permissions);
    bool manage = !c.manage;
    std::string edit;
    AccountUnits([&](NxDialogDriver &d) {
      manage = d.Enabled(IDC_OPEN_AU_MANAGE);
      edit = d.Text(IDC_OPEN_AU_EDIT).GetString();
      if (!c.manage) {
        // A double click must not start the program either when the Manage button is disabled.
        d.DoubleClick(IDC_OPEN_AU_LIST, 0);
        EXPECT_TRUE(d.IsOpen());
      }
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(manage, c.manage);
    EXPECT_EQ(edit, c.edit);
    EXPECT_TRUE(launcher.Launches().empty());
  }
}

// The sheet's OK renames the unit in the store, sends the change with both names and updates the
// external group that refers to the unit, here and on the server.
TEST_F(LdapServerTest, ARenameThroughEditFilesTheNewNameAndTellsTheServerTheOld)
{
  ServePolicyAndConnect();
  Row tabs;
  EditUnit([&](NxDialogDriver &d) {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      tabs.push_back(d.Sheet()->GetPage(i)->GetCaption().GetString());
    d.Type(IDC_LDAP_NAME, "staff-au");
    d.Click(IDOK);
  });
  EXPECT_EQ(tabs, (Row{"General", "Encryption", "Users Preferences"}));
  EXPECT_EQ(Unit("corp-au"), nullptr);
  CNxObject *unit = Unit("staff-au");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetSet()->Find(NxAtom("#oldname")), nullptr) << "no marker rides along later";
  // Unscrambling once must give the plain password; a second scrambling on the way through the
  // sheet would leave other text.
  EXPECT_EQ(ReadAuSecret(unit->GetSet(), "login_password"), kPassword) << "stored scrambled again";
  EXPECT_EQ(Text(unit->GetSet(), "login_dn"), "cn=admin,o=acme");
  EXPECT_EQ(List(unit->GetSet(), "branches"), (Row{"ou=staff,o=acme", "ou=partners,o=acme"}));
  EXPECT_TRUE(app->GetRulesDoc()->IsModified());
  // The external group names the unit by its new name, here and on the
  // server: nothing was left to choose again, so nothing is said.
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  CNxObject *group = app->GetStore()->GetCategory(NXCAT_USERS)->Lookup("dir-staff");
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(GetRefTargetName(group->GetSet(), "au"), "staff-au");
  std::vector<NxSet *> groups = Requests("set-ext-usr-group");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_STREQ(GetRefTargetName(groups[0]->Find(NxAtom("body"))->Find(NxAtom("extusrgroup")), "au"), "staff-au");
  for (NxSet *g : groups)
    nxset_release(g);
  std::vector<NxSet *> sent = Requests("modify-server-obj");
  ASSERT_EQ(sent.size(), 1u);
  // The object lies inside the sent set, so the sets are released only after the last check on it.
  NxSet *object = sent[0]->Find(NxAtom("body"))->Find(NxAtom("object"));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(GetRefTargetName(object, "#oldname"), "corp-au");
  EXPECT_STREQ(GetRefTargetName(object, "#name"), "staff-au");
  // What goes to the server is not the plain password.
  EXPECT_NE(Text(object, "login_password"), kPassword);
  for (NxSet *s : sent)
    nxset_release(s);
}

TEST_F(LdapServerTest, CancelInTheSheetSavesAndMarksNothing)
{
  ServePolicyAndConnect();
  // The whole unit as text, so that any leftover would show, be it a changed attribute or a rename
  // marker.
  std::string before = SetText(Unit()->GetSet());
  EditUnit([&](NxDialogDriver &d) {
    d.Type(IDC_LDAP_NAME, "staff-au");
    d.Click(IDCANCEL);
  });
  ASSERT_NE(Unit("corp-au"), nullptr);
  EXPECT_EQ(SetText(Unit()->GetSet()), before);
  EXPECT_FALSE(app->GetRulesDoc()->IsModified());
  EXPECT_FALSE(app->GetStore()->IsObjectsModified());
  EXPECT_EQ(RequestCount("modify-server-obj"), 0u);
}

// The unit's OK refused by the server: the reason, the sheet again with the
// typed name; Cancel leaves the unit, the policy and the external group
// that names it as they were, and the next Save stores nothing of it.
TEST_F(LdapServerTest, ARefusedEditOfTheUnitLeavesItAsItWas)
{
  ServePolicyAndConnect();
  std::string before = SetText(Unit()->GetSet());
  // From here on the test server answers this request with an error. The %20 in the text arrives
  // as a blank, so the box ends in "unit locked".
  ASSERT_EQ("ok", server->Command("rule subject=modify-server-obj status=error code=7 errtext=unit%20locked"));
  boxes.AllowUnscriptedOk(true);
  // A list rather than a single string, so that it also shows the sheet was opened again exactly
  // once.
  std::vector<std::string> reopenedWith;
  EditUnit(
      [&](NxDialogDriver &d) {
        d.Type(IDC_LDAP_NAME, "staff-au");
        d.Click(IDOK);
      },
      [&](NxDialogScript &script) {
        script.Expect(kSheet, [&](NxDialogDriver &d) {
          reopenedWith.push_back(d.Text(IDC_LDAP_NAME).GetString());
          d.Click(IDCANCEL);
        });
      });
  EXPECT_EQ(reopenedWith, std::vector<std::string>{"staff-au"}) << "the edit is still open";
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Renaming corp-au to staff-au was refused by the server:\n\nunit locked");
  ASSERT_NE(Unit("corp-au"), nullptr);
  EXPECT_EQ(Unit("staff-au"), nullptr);
  EXPECT_EQ(SetText(Unit()->GetSet()), before);
  EXPECT_FALSE(app->GetRulesDoc()->IsModified());
  EXPECT_FALSE(app->GetStore()->IsObjectsModified());
  CNxObject *group = app->GetStore()->GetCategory(NXCAT_USERS)->Lookup("dir-staff");
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(GetRefTargetName(group->GetSet(), "au"), "corp-au");
  // The group is not touched on the server either, since the rename it would have followed was
  // refused.
  EXPECT_EQ(RequestCount("set-ext-usr-group"), 0u);
}

TEST_F(LdapServerTest, WithoutTheProgramsRegistryValuesNeitherCommandOpensTheDialog)
{
  ServePolicyAndConnect();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, NX_ACCOUNT_KEY, 0, KEY_ALL_ACCESS, &key));
  // One missing value of the three is enough for the refusal.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValue(key, "JavaArgs"));
  RegCloseKey(key);
  NxDialogScript script;  // a dialog that opened would find no step
  boxes.Answer(IDOK).Answer(IDOK);
  (static_cast<CMainFrame *>(app->GetMainFrame())->*FrameCommand())();
  // The view has a handler of its own for the command, so the message is expected once from the
  // frame and once from here.
  SecurityView()->OnManageAccountUnitUsers();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto &box : boxes.Shown())
    EXPECT_EQ(box.text,
              "Can't find account-management configuration in registry.\nPlease re-install account-management software.");
  EXPECT_TRUE(script.Shown().empty());
}

TEST_F(LdapServerTest, ABranchAnExternalGroupUsesIsKeptUnlessItsScopeIsAllBranches)
{
  // The second scope is spelled in lower case on purpose of the check: a group with all_branches
  // still counts as covering all branches and holds none of them.
  struct Case {
    const char *scope;
    bool used;
  } cases[] = {{"Whole_Branch", true}, {"all_branches", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scope);
    Edit("users.nxs", ":Group_Scope (Whole_Branch)", std::string(":Group_Scope (") + c.scope + ")");
    ServePolicyAndConnect();
    Row after;
    boxes.Clear();
    if (c.used)
      boxes.Answer(IDOK).Answer(IDOK);
    EditUnit([&](NxDialogDriver &d) {
      int row = Row0f(Listed(d, IDC_LDAP_BRANCHES), "ou=staff,o=acme");
      d.Select(IDC_LDAP_BRANCHES, row);
      // For a branch in use neither Edit nor Delete gets as far as its action: both show the
      // message and no branch dialog opens. Otherwise Edit opens the dialog and Delete removes the
      // row.
      d.Click(IDC_LDAP_BRANCH_EDIT);
      d.Select(IDC_LDAP_BRANCHES, row);
      d.Click(IDC_LDAP_BRANCH_DELETE);
      after = Listed(d, IDC_LDAP_BRANCHES);
      // The deletion is read from the list box only; Cancel discards it.
      d.Click(IDCANCEL);
    }, [&](NxDialogScript &script) {
      if (!c.used)
        script.Expect("LDAP Branch Definition", [](NxDialogDriver &d) { d.Click(IDCANCEL); });
    });
    // The groups the check reads came from the server.
    EXPECT_GE(app->GetStore()->GetUsersLevel(), 2);
    if (c.used) {
      EXPECT_EQ(after, (Row{"ou=staff,o=acme", "ou=partners,o=acme"}));
      ASSERT_EQ(boxes.Shown().size(), 2u);
      for (const auto &box : boxes.Shown())
        EXPECT_EQ(box.text, "Branch is in use by external user group 'dir-staff'");
    } else {
      EXPECT_EQ(after, (Row{"ou=partners,o=acme"}));
      EXPECT_TRUE(boxes.Shown().empty());
    }
    app.reset();
    // Restores the text that the next pass searches for. The application is gone by now, so no
    // open session sees the file change.
    Edit("users.nxs", std::string(":Group_Scope (") + c.scope + ")", ":Group_Scope (Whole_Branch)");
  }
}

TEST_F(LdapServerTest, FetchedBranchesReplaceTheListAndAFailedFetchChangesNothing)
{
  struct Case {
    const char *what;
    bool ssl;
    const char *host;
    // The list that replaces the two stored branches; the directory has a third one,
    // ou=contractors,o=acme.
    Row expected;  // empty: the fetch fails
    const char *port, *sslWord;
  } cases[] = {
      {"plain", false, "dir-srv", {"ou=staff,o=acme", "ou=partners,o=acme", "ou=contractors,o=acme"}, "389", "false"},
      {"SSL", true, "dir-srv", {"ou=staff,o=acme", "ou=partners,o=acme", "ou=contractors,o=acme"}, "636", "true"},
      {"no directory there", false, "mail-srv", {}, "389", "false"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ServePolicyAndConnect();
    NxSet *set = Unit()->GetSet();
    nxobj_set(set, "ldap_use_ssl", c.ssl ? "true" : "false");
    // Points the unit at the host of the case directly in the store, where the sheet picks it up
    // when it opens.
    SetAttrString(set->Find(NxAtom("server")), NxAtom("refname"), (std::string("#_") + c.host).c_str());
    Row listed;
    std::string caption, report;
    EditUnit([&](NxDialogDriver &d) {
      d.Click(IDC_LDAP_FETCH_BRANCHES);
      listed = Listed(d, IDC_LDAP_BRANCHES);
      d.Click(IDOK);
    }, [&](NxDialogScript &script) {
      AwaitAnswer(script);
      // Only a failed fetch opens a report window. Scripting it for the others would leave a step
      // unused and fail AccountUnits.
      if (c.expected.empty())
        Report(script, caption, report);
    });
    Row kept = {"ou=staff,o=acme", "ou=partners,o=acme"};
    // A failed fetch leaves the two old branches in the list, and the OK that follows saves them
    // unchanged.
    EXPECT_EQ(listed, c.expected.empty() ? kept : c.expected);
    EXPECT_EQ(List(Unit()->GetSet(), "branches"), c.expected.empty() ? kept : c.expected);
    EXPECT_EQ(RequestBody("ldap-fetch-branches", "port"), c.port);
    EXPECT_EQ(RequestBody("ldap-fetch-branches", "ssl"), c.sslWord);
    // RequestBody has released its sets, so they are asked for again to read the server reference,
    // which is a nested set and not plain text.
    std::vector<NxSet *> sent = Requests("ldap-fetch-branches");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_STREQ(GetRefTargetName(sent[0]->Find(NxAtom("body")), "server"), c.host);
    nxset_release(sent[0]);
    if (c.expected.empty()) {
      EXPECT_EQ(caption, "Error fetching branches");
      EXPECT_NE(report.find("Can't connect to LDAP server"), std::string::npos) << report;
    }
    app.reset();
  }
}

TEST_F(LdapServerTest, FetchedFingerprintsArePinnedAndAnotherValueIsAskedFor)
{
  // The directory's fingerprints, and a directory that presents none.
  std::ofstream(policy + "/ldap.nxs", std::ios::trunc) << "(ldap\n"
                                                          "\t:dir-srv (\n"
                                                          "\t\t:fingerprints (\n"
                                                          "\t\t\t: (\"3f:9a\")\n"
                                                          "\t\t)\n"
                                                          "\t)\n"
                                                          "\t:mail-srv (\n"
                                                          "\t\t:branches (\n"
                                                          "\t\t\t: (\"o=x\")\n"
                                                          "\t\t)\n"
                                                          "\t)\n"
                                                          ")\n";
  // A fetched value is taken over silently when none is pinned or the same one is. A different one
  // needs a Yes: with 11:22 pinned and 3f:9a fetched, No keeps 11:22. When nothing is fetched the
  // pinned value stays.
  struct Case {
    const char *what;
    const char *host;
    const char *pinned;  // null: none
    int answer;          // to the question; 0: none asked
    const char *expected;
    const char *message;  // a box besides the question
    bool report;
  } cases[] = {
      {"none pinned", "dir-srv", nullptr, 0, "3f:9a", nullptr, false},
      {"the same pinned", "dir-srv", "3f:9a", 0, "3f:9a", nullptr, false},
      {"another kept", "dir-srv", "11:22", IDNO, "11:22", nullptr, false},
      {"another replaced", "dir-srv", "11:22", IDYES, "3f:9a", nullptr, false},
      {"no result", "mail-srv", "11:22", 0, "11:22", "Operation failed due to unknown reason.", false},
      {"no directory", "web-srv", "11:22", 0, "11:22", nullptr, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ServePolicyAndConnect();
    NxSet *set = Unit()->GetSet();
    nxobj_set(set, "ldap_use_ssl", "true");
    // Not the default 636, so the request proves that the port comes from the unit.
    nxobj_set(set, "ldap_ssl_port", "6360");
    if (c.pinned)
      nxobj_set(set, "ldap_ssl_fingerprints", c.pinned);
    SetAttrString(set->Find(NxAtom("server")), NxAtom("refname"), (std::string("#_") + c.host).c_str());
    boxes.Clear();
    // Each case shows at most one box, either the question or the message, so one answer is
    // enough.
    if (c.answer || c.message)
      boxes.Answer(c.answer ? c.answer : IDOK);
    std::string shown, caption, report;
    EditUnit([&](NxDialogDriver &d) {
      d.SelectTab(1);
      EXPECT_TRUE(d.Enabled(IDC_LDAP_FETCH_FINGERPRINTS));
      d.Click(IDC_LDAP_FETCH_FINGERPRINTS);
      shown = d.Text(IDC_LDAP_FINGERPRINTS).GetString();
      d.Click(IDOK);
    }, [&](NxDialogScript &script) {
      AwaitAnswer(script);
      if (c.report)
        Report(script, caption, report);
    });
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(Text(Unit()->GetSet(), "ldap_ssl_fingerprints"), c.expected);
    EXPECT_EQ(RequestBody("ldap-fetch-fingerprints", "port"), "6360");
    if (c.answer) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      // The question has to name both values, the pinned one and the fetched one, for the user to
      // compare them.
      EXPECT_NE(boxes.Shown()[0].text.find("11:22"), std::string::npos);
      EXPECT_NE(boxes.Shown()[0].text.find("3f:9a"), std::string::npos);
      EXPECT_EQ(boxes.Shown()[0].buttons(), UINT(MB_YESNO));
    } else if (c.message) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
    }
    // web-srv has no entry in the directory file, so the connection itself fails and is reported
    // in a window. mail-srv has an entry without fingerprints and ends in a plain message box.
    if (c.report) {
      EXPECT_EQ(caption, "Error fetching fingerprints");
      EXPECT_NE(report.find("Can't connect to LDAP server"), std::string::npos) << report;
    }
    app.reset();
  }
}

TEST_F(LdapServerTest, AUserGroupPastedIntoSourceIsStillThereAfterSaveAndRestart)
{
  ServePolicyAndConnect();
  CNxRulesView *view = SecurityView();
  ASSERT_NE(view, nullptr);
  ASSERT_GE(view->GetRuleCount(), 3);
  // The columns are found by their type, and the index of Source is used again after the restart.
  int source = -1, destination = -1;
  for (int i = 0; i < view->GetColumnCount(); ++i) {
    if (dynamic_cast<CSourceColumn *>(view->GetColumn(i)))
      source = i;
    if (dynamic_cast<CDestinationColumn *>(view->GetColumn(i)))
      destination = i;
  }
  ASSERT_GE(source, 0);
  ASSERT_GE(destination, 0);
  auto *src = dynamic_cast<CObjectListColumn *>(view->GetColumn(source));
  auto *dst = dynamic_cast<CObjectListColumn *>(view->GetColumn(destination));
  // Captures src by reference, so after the restart it reads from the new view's column as soon as
  // src is set again. A row without a cell gives an empty list.
  auto names = [&](int row) {
    Row out;
    CRuleCell *cell = src->GetCellObjects(row);
    for (int i = 0; cell && i < cell->GetCount(); ++i)
      out.push_back(cell->GetAt(i)->GetName());
    return out;
  };
  // The saved group came back as the group, not as a missing name.
  ASSERT_EQ(names(0), (Row{"corp-lan", "ops"}));
  CRuleCell *first = src->GetCellObjects(0);
  EXPECT_FALSE(first->IsMissingAt(1));
  EXPECT_STREQ(GetAttrString(first->GetAt(1)->GetSet(), "type"), "usrgroup");
  // Nothing on the clipboard yet.
  EXPECT_EQ(src->CanPaste(2), 0);
  // A host copied: the column's own rule.
  view->SetCurrentCell(0, source);
  src->SetSelectedItem(0);
  view->OnCellCopy();
  EXPECT_EQ(src->CanPaste(2), 1);
  EXPECT_EQ(src->CanPaste(0), 0) << "already in the cell";
  // The group copied: into Source cells that lack it, never into Destination.
  view->SetCurrentCell(0, source);
  src->SetSelectedItem(1);
  view->OnCellCopy();
  EXPECT_EQ(src->CanPaste(2), 1);
  EXPECT_EQ(src->CanPaste(0), 0);
  // The same clipboard content that Source accepts is refused by Destination, whose entries cannot
  // be user groups.
  EXPECT_EQ(dst->CanPaste(2), 0);
  view->SetCurrentCell(2, source);
  view->OnCellPaste();
  EXPECT_EQ(names(2), (Row{"ops"})) << "the empty (Any) cell takes the group";
  ASSERT_TRUE(app->GetRulesDoc()->OnSaveDocument(nullptr));
  EXPECT_GE(RequestCount("store-rules"), 1u);

  // The view, its columns and the cells go with the application, so each of these pointers has to
  // be fetched again before use.
  app.reset();
  ASSERT_TRUE(StartConnected());
  view = SecurityView();
  ASSERT_NE(view, nullptr);
  src = dynamic_cast<CObjectListColumn *>(view->GetColumn(source));
  Row third = names(2);
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(third.back(), "ops");
  CRuleCell *cell = src->GetCellObjects(2);
  // The last entry is the group. The row was checked not to be empty, so the index is valid.
  EXPECT_FALSE(cell->IsMissingAt(cell->GetCount() - 1));
}

// The unit's login password typed key by key over the stored one, OK: the
// unit keeps it scrambled only, and the editor's memory holds the typed
// text in no form, neither from the sheet's working copy nor from its field.
TEST_F(LdapServerTest, ATypedLoginPasswordLeavesNoPlainCopy)
{
  ServePolicyAndConnect();
  // Room for 18 characters and the terminating zero.
  char secret[19];
  MaskedSecret masked(18, secret);
  EditUnit([&](NxDialogDriver &d) {
    // Empties the field first, so that the typed keys make up the whole password and are not added
    // to the stored one.
    d.Type(IDC_LDAP_PASSWORD, "");
    NxUiDriver hands(d.Sheet()->GetActivePage());
    hands.Click(IDC_LDAP_PASSWORD);
    hands.Type(secret);
    // The test's own plain copy has to go before memory is searched, or the search would find it
    // and blame the editor.
    nxwipe(secret, sizeof secret);
    d.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_EQ(masked.CountInMemory(), 0);
  // The text may also have been held in wide characters, which the search for the narrow form
  // would miss.
  EXPECT_EQ(masked.CountWideInMemory(), 0);
  // Comes after the searches, because unscrambling puts a plain copy into memory again. With the
  // typed text wiped, the length and the first two letters are what is left to compare.
  std::string stored = ReadAuSecret(Unit()->GetSet(), "login_password");
  EXPECT_EQ(stored.size(), 18u);
  EXPECT_EQ(stored.rfind("pw", 0), 0u);
}

}  // namespace

