// A network object or a service renamed on the local files, the users
// manager opened (it writes the objects file at once) and "Save changes?"
// answered No or Yes at exit: the next start reads every stored file without
// a word, and the rules name the object by its new name. The rule files the
// objects file defines names for follow a rename the objects file took,
// whatever happens to the unsaved rules.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "netobj/res/rwnetobjres.h"
#include "objdlg/res/rwsrvres.h"
#include "objdlg/res/rwsvrres.h"
#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/ruletab.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/support/filetext.h"

// Named: the test program is built in unity batches.
namespace localrename {

using Texts = std::vector<std::string>;

struct RenameCase {
  const char *what;
  UINT manager;  // the Manage command that lists it
  const char *name, *newName, *caption;
  int nameId;       // its name's field in its sheet
  int cell;         // the cell of rule 2 (row 1) that holds it
  const char *qdUse;  // how the bandwidth rules name it, when they do
};
const RenameCase kCases[] = {
    {"network", ID_MANAGE_NETOBJ, "dmz-net", "dmznet2", "Network Properties", IDC_NETWORK_NAME, NXRULE_DST,
     "\t: dmz-net\n"},
    {"service", ID_MANAGE_SERVICES, "https", "tls443", "TCP Service Properties", IDC_TCP_NAME, NXRULE_SERVICES,
     nullptr},
};

class LocalRenameTest : public AppFixture {
protected:
  // The manager of the case, its object picked, Edit, the name typed over
  // in its sheet, OK, Close.
  void Rename(const RenameCase &c)
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ClickListBoxName(d, IDC_ADDOBJ_LIST, c.name);
      ui.Click(IDC_ADDOBJ_EDIT);
      ui.Click(IDOK);
    });
    script.Expect(c.caption, [&](NxDialogDriver &d) { TypeNameOverAndOk(d, c.nameId, c.newName); });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(c.manager));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // The names the cell of rule 2 of the first security rule base holds.
  Texts CellNames(int cell)
  {
    Texts names;
    CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
    if (!base || base->GetTab(0)->GetRuleCount() < 2)
      return names;
    CRuleCell *held = base->GetTab(0)->GetRule(1)->GetCell(cell);
    for (int i = 0; held && i < held->GetCount(); ++i)
      names.push_back(held->GetAt(i) ? held->GetAt(i)->GetName() : "(null)");
    return names;
  }
};

TEST_F(LocalRenameTest, StoredRulesFollowARenameTheObjectsFileTookWhateverTheAnswerAtExit)
{
  // dmz-net is a member of the DMZ servers' group, the Destination of the
  // DMZ rule with them and of the bandwidth rule for mail; https is in the
  // group web and in the DMZ rule.
  Edit("objects.nxs", "\t\t\t: (web-srv)\n", "\t\t\t: (web-srv)\n\t\t\t: (dmz-net)\n");
  Edit("rules.nxs", "\t\t\t\t: dmz-servers\n", "\t\t\t\t: dmz-servers\n\t\t\t\t: dmz-net\n");
  Edit("qdrules.nxs", "\t\t\t\t\t\t\t\t: mail-srv\n", "\t\t\t\t\t\t\t\t: mail-srv\n\t\t\t\t\t\t\t\t: dmz-net\n");
  const std::string bundled[] = {nxtest::FileText(policy + "/objects.nxs"), nxtest::FileText(policy + "/rules.nxs"),
                                 nxtest::FileText(policy + "/qdrules.nxs"),
                                 nxtest::FileText(policy + "/cmprules.nxs"), nxtest::FileText(policy + "/users.nxs")};
  const char *files[] = {"objects.nxs", "rules.nxs", "qdrules.nxs", "cmprules.nxs", "users.nxs"};
  for (const RenameCase &c : kCases)
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(c.what) + (answer == IDNO ? ", No" : ", Yes"));
      for (size_t i = 0; i < std::size(files); ++i)
        std::ofstream(policy + "/" + files[i], std::ios::trunc) << bundled[i];
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
      Texts before = CellNames(c.cell);
      ASSERT_FALSE(before.empty());
      ASSERT_NO_FATAL_FAILURE(Rename(c));
      ASSERT_NO_FATAL_FAILURE(OpenUsers());
      EXPECT_NE(nxtest::FileText(policy + "/objects.nxs").find(std::string("(") + c.newName), std::string::npos)
          << "the users manager wrote the objects file";
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer));

      Texts shown = StartAgain();
      EXPECT_TRUE(shown.empty()) << shown.front();
      ASSERT_NE(app, nullptr);
      ASSERT_NE(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw"), nullptr);
      Texts after = before;
      for (std::string &name : after)
        if (name == c.name)
          name = c.newName;
      EXPECT_EQ(CellNames(c.cell), after);
      const std::string rules = nxtest::FileText(policy + "/rules.nxs");
      EXPECT_EQ(rules.find(std::string(": ") + c.name + "\n"), std::string::npos) << rules.substr(0, 1200);
      if (c.qdUse) {
        const std::string qd = nxtest::FileText(policy + "/qdrules.nxs");
        EXPECT_EQ(qd.find(c.qdUse), std::string::npos) << qd.substr(0, 1600);
        EXPECT_NE(qd.find(std::string("\t: ") + c.newName + "\n"), std::string::npos) << qd.substr(0, 1600);
      }
      app->ExitInstance();
      app.reset();
      NxResetQueue();
    }
}

// A RADIUS server that a user names renamed, the users manager opened (the
// objects file is written with the new name) and "Save changes?" answered
// No: the stored users name the server by its new name too, so the next start
// finds the user's server.
TEST_F(LocalRenameTest, StoredUsersFollowAServerRenameTheObjectsFileTook)
{
  Edit("users.nxs", "\t\t:auth_method (\"Internal Password\")\n\t\t:internal_password (\"QahqD7uPQ/iSA\")\n",
       "\t\t:auth_method (RADIUS)\n\t\t:radius_server (\n\t\t\t:type (refobj)\n\t\t\t:refname (\"#_radius-main\")\n\t\t)\n");
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ClickListBoxName(d, IDC_ADDOBJ_LIST, "radius-main");
    ui.Click(IDC_ADDOBJ_EDIT);
    ui.Click(IDOK);
  });
  script.Expect(std::string("RADIUS Server Properties"),
                [](NxDialogDriver &d) { TypeNameOverAndOk(d, IDC_RADIUS_NAME, "radius-1"); });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_SERVERS));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  ASSERT_NO_FATAL_FAILURE(OpenUsers());
  EXPECT_NE(nxtest::FileText(policy + "/objects.nxs").find("\t\t: (radius-1\n"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ExitAnswering(IDNO));

  const std::string users = nxtest::FileText(policy + "/users.nxs");
  EXPECT_EQ(users.find("#_radius-main"), std::string::npos) << users;
  EXPECT_NE(users.find(":refname (\"#_radius-1\")"), std::string::npos) << users;
  Texts shown = StartAgain();
  EXPECT_TRUE(shown.empty()) << shown.front();
  ASSERT_NE(app, nullptr);
  CNxObject *alice = app->GetStore()->GetCategory(NXCAT_USERS)->Lookup("alice");
  ASSERT_NE(alice, nullptr);
  EXPECT_STREQ(GetRefTargetName(alice->GetSet(), "radius_server"), "radius-1");
  app->ExitInstance();
  app.reset();
  NxResetQueue();
}

}  // namespace localrename
