// A user group renamed is one group under its new name at the next start,
// and every rule that held it holds it by that name, as a renamed network
// object is: whether the group was renamed in the users manager, from a
// rule's cell or from a rule's User Access, and whatever was answered at
// "Save changes?" on the way out. Against the test server the rules it keeps
// name the group anew; on the local files nothing is written after No, and
// users and rules still agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxusrobj.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwuserres.h"
#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/ruletab.h"
#include "rules/objrefs.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/support/filetext.h"
#include "tests/rulewright/support/serverfixture.h"

// Named: the test program is built in unity batches.
namespace grouprename {

using Texts = std::vector<std::string>;

// Where the group is renamed.
enum class Way { Manager, RuleCell, UserAccess };

struct WayCase {
  const char *what;
  Way way;
};
const WayCase kWays[] = {
    {"users manager", Way::Manager}, {"rule cell", Way::RuleCell}, {"User Access", Way::UserAccess}};

class GroupRenameTest : public EditorServerFixture<AppFixture> {
protected:
  std::string database;  // the server's own copy of the policy

  void SetUp() override
  {
    EditorServerFixture<AppFixture>::SetUp();
    // Rule 2's users reach the DMZ from corp-lan only: a user-access entry
    // of ops, as the editor writes one.
    ASSERT_NO_FATAL_FAILURE(Edit("rules.nxs", "\t\t\t:src (\n\t\t\t\t: (Any)\n\t\t\t)\n\t\t\t:dst (\n\t\t\t\t: dmz-servers",
                                 "\t\t\t:src (\n\t\t\t\t: (\"ops@corp-lan\"\n\t\t\t\t\t:type (usrgroup)\n"
                                 "\t\t\t\t\t:color (black)\n\t\t\t\t\t:at (corp-lan)\n\t\t\t\t)\n\t\t\t)\n"
                                 "\t\t\t:dst (\n\t\t\t\t: dmz-servers"));
  }

  CNxRulesView *Grid()
  {
    CMainFrame *frame = app->GetMainFrame();
    frame->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    return dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  }
  // The grid's column of the rules' Source.
  static int SourceColumn(CNxRulesView *grid)
  {
    for (int i = 0; i < grid->GetColumnCount(); ++i)
      if (auto *column = dynamic_cast<CObjectListColumn *>(grid->GetColumn(i)))
        if (column->GetCellIndex() == NXRULE_SRC)
          return i;
    return -1;
  }
  CRuleCell *SourceOf(int row)
  {
    CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
    return base->GetTab(0)->GetRule(row)->GetCell(NXRULE_SRC);
  }
  // The texts the cell of the Source column draws in a row.
  static Texts SourceTexts(CNxRulesView *grid, int row)
  {
    CRuleColumn *column = grid->GetColumn(SourceColumn(grid));
    CRecordingDC dc(400, 200);
    CSize size = column->GetCellSize(&dc, row);
    column->DrawCell(&dc, row, CRect(0, 0, size.cx, size.cy));
    Texts texts;
    for (const NxDcOp &op : dc.Texts())
      texts.push_back(op.text.GetString());
    return texts;
  }
  // The group dialog that opens: its name typed over with ops-team, OK.
  static void TypeNewName(NxDialogScript &script)
  {
    script.Expect(IDD_GROUP_PROPERTIES, [](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
      ui.Type("ops-team");
      EXPECT_EQ(d.Text(IDC_GROUP_NAME), "ops-team");
      ui.Click(IDOK);
    });
  }
  // The users manager: ops clicked, Edit, and Close once its editor is done.
  static void EditOpsInManager(NxDialogDriver &d)
  {
    NxUiDriver ui(d.Window());
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    int at = list->FindStringExact(-1, "ops");
    ASSERT_GE(at, 0);
    ui.ClickRow(IDC_ADDOBJ_LIST, at);
    ui.Click(IDC_ADDOBJ_EDIT);
    ui.Click(IDOK);
  }
  // ops renamed ops-team the way a person takes.
  void RenameOps(Way way)
  {
    CNxRulesView *grid = Grid();
    ASSERT_NE(grid, nullptr);
    const int source = SourceColumn(grid);
    ASSERT_GE(source, 0);
    NxDialogScript script;
    if (way == Way::Manager) {
      // Manage > Users, ops, Edit ... Close.
      script.Expect(IDD_ADD_OBJECT, EditOpsInManager);
      TypeNewName(script);
      ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
    } else if (way == Way::RuleCell) {
      // Rule 1's Source holds corp-lan over ops: ops double-clicked.
      ASSERT_EQ(SourceTexts(grid, 0), (Texts{"corp-lan", "ops"}));
      TypeNewName(script);
      CRect cell = grid->GetCellRect(0, source);
      NxFrameDriver(app->GetMainFrame()).DoubleClick(grid, CPoint(cell.CenterPoint().x, cell.bottom - 6));
    } else {
      // Rule 2's Source is ops at corp-lan: its User Access, the group's Edit, OK.
      ASSERT_EQ(SourceTexts(grid, 1), (Texts{"ops@corp-lan"}));
      script.Expect(IDD_USER_ACCESS, [](NxDialogDriver &d) {
        NxUiDriver(d.Window()).Click(IDC_USRACC_EDIT_GROUP);
        NxUiDriver(d.Window()).Click(IDOK);
      });
      TypeNewName(script);
      CRect cell = grid->GetCellRect(1, source);
      NxFrameDriver(app->GetMainFrame()).DoubleClick(grid, cell.CenterPoint());
    }
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_NE(app->GetStore()->GetUsers(1)->Lookup("ops-team"), nullptr);
  }
  static bool SaysCannotLocate(const Texts &shown)
  {
    for (const std::string &text : shown)
      if (text.find("cannot locate") != std::string::npos)
        return true;
    return false;
  }
  // What a users file names as entries, as groups' members and in users'
  // `groups` (not `old-name`, which keeps the name before the last edit).
  static Texts NamedInUsers(const std::string &text)
  {
    Texts names;
    NxSet *users = nxset_from_string(text.c_str());
    EXPECT_NE(users, nullptr);
    auto elements = [&](NxSet *list) {
      for (int i = 0; list && i < list->Count(); ++i)
        if (!*list->KeyAt(i).Text())
          names.push_back(list->ValueAt(i)->Name().Text());
    };
    for (int i = 0; users && i < users->Count(); ++i)
      if (!*users->KeyAt(i).Text()) {
        NxSet *entry = users->ValueAt(i);
        names.push_back(entry->Name().Text());
        elements(entry);
        elements(entry->Find(NxAtom("groups")));
      }
    nxset_release(users);
    return names;
  }
  static bool Has(const Texts &names, const std::string &name)
  {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // The group under name is the one the rules hold: rule 1's Source with
  // corp-lan, rule 2's user-access entry, and the grid shows it so.
  void ExpectRulesHoldGroup(const char *name)
  {
    CNxObjectCategory *users = app->GetStore()->GetUsers(1);
    auto *group = dynamic_cast<CNxUserGroupObj *>(users->Lookup(name));
    ASSERT_NE(group, nullptr) << name;
    CRuleCell *first = SourceOf(0);
    ASSERT_EQ(first->GetCount(), 2);
    EXPECT_EQ(first->GetAt(1), group);
    auto *access = dynamic_cast<CNxUserSourceObj *>(SourceOf(1)->GetAt(0));
    ASSERT_NE(access, nullptr) << "rule 2's entry is read as a user-access entry";
    EXPECT_EQ(access->GetGroup(), group);
    unsigned uses = app->GetRulesDoc()->FindObjectReferences(group, group->GetCategory(), 0, nullptr, 0);
    EXPECT_TRUE(uses & NXREF_RULE);
    CNxRulesView *grid = Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(SourceTexts(grid, 0), (Texts{"corp-lan", name}));
    EXPECT_EQ(SourceTexts(grid, 1), (Texts{std::string(name) + "@corp-lan"}));
  }
};

// Against the server: after No (nothing of the policy saved) or Yes, the
// server's rules name ops-team, its users file holds ops-team and no ops,
// and the next login reads every rule without a word.
TEST_F(GroupRenameTest, OnTheServerTheRulesFollowTheRenameWhateverTheAnswerAtExit)
{
  for (const WayCase &c : kWays)
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(c.what) + (answer == IDNO ? ", No" : ", Yes"));
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
      ASSERT_NO_FATAL_FAILURE(RenameOps(c.way));
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer));

      const std::string rules = nxtest::FileText(database + "/rules.nxs");
      const std::string users = nxtest::FileText(database + "/users.nxs");
      EXPECT_EQ(rules.find("(ops)"), std::string::npos) << rules.substr(0, 600);
      EXPECT_EQ(rules.find("ops@"), std::string::npos) << rules.substr(0, 600);
      EXPECT_NE(rules.find("ops-team@corp-lan"), std::string::npos) << rules.substr(0, 600);
      const Texts named = NamedInUsers(users);
      EXPECT_TRUE(Has(named, "ops-team"));
      EXPECT_FALSE(Has(named, "ops")) << users;

      Texts shown = StartAgain(true);
      EXPECT_FALSE(SaysCannotLocate(shown)) << (shown.empty() ? "" : shown[0]);
      ASSERT_NE(app, nullptr);
      EXPECT_EQ(app->GetStore()->GetUsers(1)->Lookup("ops"), nullptr);
      ExpectRulesHoldGroup("ops-team");
      app->ExitInstance();
      app.reset();
      NxResetQueue();
    }
}

// On the local files No keeps both files as they were (ops in the users and
// in the rules) and Yes writes both with ops-team: either way the next start
// reads every rule without a word, as it does after a network object's rename.
TEST_F(GroupRenameTest, LocallyUsersAndRulesAgreeWhateverTheAnswerAtExit)
{
  const std::string bundledRules = nxtest::FileText(policy + "/rules.nxs");
  const std::string bundledUsers = nxtest::FileText(policy + "/users.nxs");
  for (const WayCase &c : kWays)
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(c.what) + (answer == IDNO ? ", No" : ", Yes"));
      std::ofstream(policy + "/rules.nxs", std::ios::trunc) << bundledRules;
      std::ofstream(policy + "/users.nxs", std::ios::trunc) << bundledUsers;
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
      ASSERT_NO_FATAL_FAILURE(RenameOps(c.way));
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer));
      const std::string users = nxtest::FileText(policy + "/users.nxs");
      if (answer == IDNO) {
        EXPECT_EQ(nxtest::FileText(policy + "/rules.nxs"), bundledRules);
        EXPECT_EQ(users, bundledUsers);
      } else {
        const Texts named = NamedInUsers(users);
        EXPECT_TRUE(Has(named, "ops-team"));
        EXPECT_FALSE(Has(named, "ops")) << users;
      }
      Texts shown = StartAgain(false);
      EXPECT_FALSE(SaysCannotLocate(shown)) << (shown.empty() ? "" : shown[0]);
      ASSERT_NE(app, nullptr);
      ExpectRulesHoldGroup(answer == IDNO ? "ops" : "ops-team");
      app->ExitInstance();
      app.reset();
      NxResetQueue();
    }
}

}  // namespace grouprename

namespace grouprename {

// A rename the server makes and then refuses to settle (the group's second
// send, which names it by its new name alone): the box, the group's dialog
// again over the name typed; Cancel leaves the editor with ops, and the
// server must hold ops too, its rules and users as they were.
TEST_F(GroupRenameTest, ARenameRefusedOnceMadeLeavesTheServerAsTheEditor)
{
  ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
  const std::string usersBefore = nxtest::FileText(database + "/users.nxs");
  ASSERT_EQ("ok", server->Command("rule subject=set-user-group skip=1 status=error code=7 errtext=group%20locked"));
  int dialogs = 0;
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, EditOpsInManager);
  script.Expect(IDD_GROUP_PROPERTIES, [this, &dialogs](NxDialogDriver &d) {
    ++dialogs;
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
    ui.Type("ops-team");
    boxes.Answer(IDOK);
    ui.Click(IDOK);
  });
  script.Expect(IDD_GROUP_PROPERTIES, [&dialogs](NxDialogDriver &d) {
    ++dialogs;
    EXPECT_EQ(d.Text(IDC_GROUP_NAME), "ops-team") << "what was typed";
    NxUiDriver(d.Window()).Click(IDCANCEL);
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(dialogs, 2) << "the dialog opens again";
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("group locked"), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_NE(app->GetStore()->GetUsers(1)->Lookup("ops"), nullptr);
  EXPECT_EQ(app->GetStore()->GetUsers(1)->Lookup("ops-team"), nullptr);
  const Texts named = NamedInUsers(nxtest::FileText(database + "/users.nxs"));
  EXPECT_TRUE(Has(named, "ops"));
  EXPECT_FALSE(Has(named, "ops-team"));
  EXPECT_EQ(NamedInUsers(usersBefore), named);
  const std::string rules = nxtest::FileText(database + "/rules.nxs");
  EXPECT_EQ(rules.find("ops-team"), std::string::npos) << rules.substr(0, 600);
}

}  // namespace grouprename

namespace grouprename {

// A rename of ops to ops-team that the server refuses, at the group's own
// send or at the send that settles it once made: the one box names what was
// refused besides giving the server's reason, and the editor keeps ops.
TEST_F(GroupRenameTest, ARefusedRenameNamesWhatWasRefused)
{
  ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
  struct Case {
    const char *rule;
    const char *box;
  } cases[] = {
      {"rule subject=set-user-group status=error code=7 errtext=group%20locked count=1",
       "Renaming ops to ops-team was refused by the server:\n\ngroup locked"},
      {"rule subject=set-user-group skip=1 status=error code=7 errtext=group%20locked count=1",
       "Renaming ops to ops-team was refused by the server:\n\ngroup locked"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    ASSERT_EQ("ok", server->Command(c.rule));
    boxes.Clear();
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, EditOpsInManager);
    script.Expect(IDD_GROUP_PROPERTIES, [this](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
      ui.Type("ops-team");
      boxes.Answer(IDOK);
      ui.Click(IDOK);
    });
    script.Expect(IDD_GROUP_PROPERTIES, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDCANCEL); });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
    EXPECT_EQ(script.Remaining(), 0u);
    Texts said;
    for (const auto &box : boxes.Shown())
      said.push_back(box.text);
    EXPECT_EQ(said, Texts{c.box});
    EXPECT_NE(app->GetStore()->GetUsers(1)->Lookup("ops"), nullptr);
    EXPECT_EQ(app->GetStore()->GetUsers(1)->Lookup("ops-team"), nullptr);
  }
}

}  // namespace grouprename
