// A network object or a service renamed on the local files and the users
// and keys managers opened: opening a manager writes nothing, the files are
// the person's stored policy until Save. "Save changes?" answered No at exit
// leaves every file as it was; Yes writes the rename, and the rule files and
// the users file the objects file defines names for follow it. Either way the
// next start reads every stored file without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "objdlg/res/rwsrvres.h"
#include "objdlg/res/rwsvrres.h"
#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/removeobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/ruletab.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/policylock.h"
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
  // Every file of the policy folder by name, with what it holds (the
  // running editor's lock apart).
  std::map<std::string, std::string> StoredFiles()
  {
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(policy)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name != CPolicyFolderLock::kFileName)
        files[name] = nxtest::FileText(entry.path().string());
    }
    return files;
  }
  // The files of the folder that differ from was (written, made or gone),
  // by name.
  std::string ChangedFiles(const std::map<std::string, std::string> &was)
  {
    std::string changed;
    const std::map<std::string, std::string> now = StoredFiles();
    for (const auto &[name, text] : now)
      if (!was.count(name) || was.at(name) != text)
        changed += name + " ";
    for (const auto &[name, text] : was)
      if (!now.count(name))
        changed += name + " (gone) ";
    return changed;
  }
  // The folder holds files again, and nothing else (a save's backups go).
  void PutBack(const std::map<std::string, std::string> &files)
  {
    for (const auto &[name, text] : StoredFiles())
      if (!files.count(name))
        std::filesystem::remove(policy + "/" + name);
    for (const auto &[name, text] : files)
      std::ofstream(policy + "/" + name, std::ios::trunc) << text;
  }
  // Manage > Keys, as a person opens it and closes it again.
  void OpenKeys()
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_KEYS));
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

TEST_F(LocalRenameTest, TheStoredFilesTakeARenameAtSaveAloneAndTheRulesFollowIt)
{
  // dmz-net is a member of the DMZ servers' group, the Destination of the
  // DMZ rule with them and of the bandwidth rule for mail; https is in the
  // group web and in the DMZ rule.
  Edit("objects.nxs", "\t\t\t: (web-srv)\n", "\t\t\t: (web-srv)\n\t\t\t: (dmz-net)\n");
  Edit("rules.nxs", "\t\t\t\t: dmz-servers\n", "\t\t\t\t: dmz-servers\n\t\t\t\t: dmz-net\n");
  Edit("qdrules.nxs", "\t\t\t\t\t\t\t\t: mail-srv\n", "\t\t\t\t\t\t\t\t: mail-srv\n\t\t\t\t\t\t\t\t: dmz-net\n");
  const std::map<std::string, std::string> bundled = StoredFiles();
  for (const RenameCase &c : kCases)
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(c.what) + (answer == IDNO ? ", No" : ", Yes"));
      PutBack(bundled);
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
      Texts before = CellNames(c.cell);
      ASSERT_FALSE(before.empty());
      ASSERT_NO_FATAL_FAILURE(Rename(c));
      ASSERT_NO_FATAL_FAILURE(OpenUsers());
      ASSERT_NO_FATAL_FAILURE(OpenKeys());
      EXPECT_EQ(ChangedFiles(bundled), "") << "a manager's opening wrote the policy's files";
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer));
      if (answer == IDNO) {
        EXPECT_EQ(ChangedFiles(bundled), "") << "the rename not saved was written";
      }

      Texts shown = StartAgain();
      EXPECT_TRUE(shown.empty()) << shown.front();
      ASSERT_NE(app, nullptr);
      ASSERT_NE(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw"), nullptr);
      Texts after = before;
      for (std::string &name : after)
        if (answer == IDYES && name == c.name)
          name = c.newName;
      EXPECT_EQ(CellNames(c.cell), after);
      if (answer == IDYES) {
        const std::string rules = nxtest::FileText(policy + "/rules.nxs");
        EXPECT_EQ(rules.find(std::string(": ") + c.name + "\n"), std::string::npos) << rules.substr(0, 1200);
        if (c.qdUse) {
          const std::string qd = nxtest::FileText(policy + "/qdrules.nxs");
          EXPECT_EQ(qd.find(c.qdUse), std::string::npos) << qd.substr(0, 1600);
          EXPECT_NE(qd.find(std::string("\t: ") + c.newName + "\n"), std::string::npos) << qd.substr(0, 1600);
        }
      }
      app->ExitInstance();
      app.reset();
      NxResetQueue();
    }
}

// A RADIUS server that a user names renamed and the users manager opened:
// the user names the server by its new name at once, though nothing is
// written. "Save changes?" answered No leaves the stored files as they were;
// Yes writes the rename into the objects file and the users file, so the next
// start finds the user's server either way.
TEST_F(LocalRenameTest, TheUsersNameARenamedServerByItsNewNameAndTheFilesTakeItAtSave)
{
  Edit("users.nxs", "\t\t:auth_method (\"Internal Password\")\n\t\t:internal_password (\"QahqD7uPQ/iSA\")\n",
       "\t\t:auth_method (RADIUS)\n\t\t:radius_server (\n\t\t\t:type (refobj)\n\t\t\t:refname (\"#_radius-main\")\n\t\t)\n");
  const std::map<std::string, std::string> stored = StoredFiles();
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
    PutBack(stored);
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
    EXPECT_EQ(ChangedFiles(stored), "") << "the users manager's opening wrote the policy's files";
    {
      CNxObject *alice = app->GetStore()->GetCategory(NXCAT_USERS)->Lookup("alice");
      ASSERT_NE(alice, nullptr);
      EXPECT_STREQ(GetRefTargetName(alice->GetSet(), "radius_server"), "radius-1")
          << "the user read lost the renamed server";
    }
    ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer));

    const std::string users = nxtest::FileText(policy + "/users.nxs");
    if (answer == IDNO) {
      EXPECT_EQ(ChangedFiles(stored), "") << "the rename not saved was written";
    } else {
      EXPECT_EQ(users.find("#_radius-main"), std::string::npos) << users;
      EXPECT_NE(users.find(":refname (\"#_radius-1\")"), std::string::npos) << users;
      EXPECT_NE(nxtest::FileText(policy + "/objects.nxs").find("\t\t: (radius-1\n"), std::string::npos);
    }
    Texts shown = StartAgain();
    EXPECT_TRUE(shown.empty()) << shown.front();
    ASSERT_NE(app, nullptr);
    CNxObject *alice = app->GetStore()->GetCategory(NXCAT_USERS)->Lookup("alice");
    ASSERT_NE(alice, nullptr);
    EXPECT_STREQ(GetRefTargetName(alice->GetSet(), "radius_server"), answer == IDYES ? "radius-1" : "radius-main");
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
}

// A host's Name and Comment changed in its sheet, OK, Close; then Manage >
// Keys and Manage > Users: every file of the policy folder is as it was.
// File > Exit, "Save changes?" No: still as it was, and the next start shows
// the host as stored. The same edits and File > Save: the objects file holds
// the new name and comment, and Exit asks nothing.
TEST_F(LocalRenameTest, OnlySaveWritesAHostsNewNameAndComment)
{
  const std::map<std::string, std::string> bundled = StoredFiles();
  ASSERT_NE(bundled.at("objects.nxs").find("\t\t: (dir-srv\n"), std::string::npos);
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "File > Save" : "Exit, No");
    PutBack(bundled);
    ASSERT_TRUE(StartLocal());
    CMainFrame *frame = ShowMainFrame();
    NxFrameDriver driver(frame);
    ASSERT_TRUE(EditThroughManager(driver, kManageNetworkObjects, "dir-srv", "Workstation Properties",
                                   [](NxDialogDriver &d) {
                                     NxUiDriver ui(d.Window());
                                     ui.KeyIn(IDC_HOST_NAME, 'A', MK_CONTROL);
                                     ui.Type("dir-srv2");
                                     ui.KeyIn(IDC_HOST_COMMENT, 'A', MK_CONTROL);
                                     ui.Type("renamed, not saved");
                                     EXPECT_EQ(d.Text(IDC_HOST_NAME), "dir-srv2");
                                     ui.Click(IDOK);
                                   }));
    ASSERT_NE(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("dir-srv2"), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenKeys());
    ASSERT_NO_FATAL_FAILURE(OpenUsers());
    EXPECT_EQ(ChangedFiles(bundled), "") << "a manager's opening wrote the policy's files";
    if (!save) {
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(IDNO));
      EXPECT_EQ(ChangedFiles(bundled), "") << "the edit not saved was written";
      Texts shown = StartAgain();
      EXPECT_TRUE(shown.empty()) << shown.front();
      ASSERT_NE(app, nullptr);
      CNxObject *host = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("dir-srv");
      ASSERT_NE(host, nullptr) << "the host as stored";
      EXPECT_STREQ(GetAttrString(host->GetSet(), NxAtom("comments")), "Directory server of the staff accounts");
      EXPECT_EQ(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("dir-srv2"), nullptr);
    } else {
      boxes.AllowUnscriptedOk(true);
      ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_FILE_SAVE));
      NxUiDriver::Settle();
      const std::string objects = nxtest::FileText(policy + "/objects.nxs");
      EXPECT_EQ(objects.find("\t\t: (dir-srv\n"), std::string::npos);
      EXPECT_NE(objects.find("\t\t: (dir-srv2\n"), std::string::npos);
      EXPECT_NE(objects.find(":comments (\"renamed, not saved\")"), std::string::npos);
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(IDNO, false));
    }
    if (app) {
      app->ExitInstance();
      app.reset();
      NxResetQueue();
    }
  }
}

// The Defender server removed locally (its manager, Remove, Yes, Close):
// the policy's properties that named it are cleared in the editor, and the
// files wait for Save like every other removal. "Save changes?" No leaves
// them as they were; File > Save writes the removal and the cleared
// properties.
TEST_F(LocalRenameTest, TheDefendersRemovalWritesNothingUntilSave)
{
  Edit("objects.nxs", "\n\t:servers (\n", "\n\t:servers (\n\t\t: (guard\n\t\t\t:type (defender)\n\t\t)\n");
  Edit("objects.nxs", "\t:props (\n",
       "\t:props (\n\t\t:snk_server_ip (10.1.0.9)\n\t\t:snk_server_bkp_ip (10.1.0.10)\n\t\t:snk_agent_id (fw1)\n"
       "\t\t:snk_agent_key (s3cret)\n");
  const std::map<std::string, std::string> stored = StoredFiles();
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "File > Save" : "Exit, No");
    PutBack(stored);
    ASSERT_TRUE(StartLocal());
    CMainFrame *frame = ShowMainFrame();
    ASSERT_NE(app->GetStore()->GetCategory(NXCAT_SERVERS)->Lookup("guard"), nullptr);
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ClickListBoxName(d, IDC_ADDOBJ_LIST, "guard");
      ui.Click(IDC_ADDOBJ_REMOVE);
      ui.Click(IDOK);
    });
    script.Expect(842, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_REMOVE_YES); });
    ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_MANAGE_SERVERS));
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(app->GetStore()->GetCategory(NXCAT_SERVERS)->Lookup("guard"), nullptr);
    NxSet *props = app->GetStore()->GetObjectsSet()->Find(NxAtom("props"));
    EXPECT_STREQ(GetAttrString(props, NxAtom("snk_agent_key")), "");
    EXPECT_EQ(ChangedFiles(stored), "") << "the removal wrote the policy's files";
    if (!save) {
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(IDNO));
      EXPECT_EQ(ChangedFiles(stored), "") << "the removal not saved was written";
      continue;
    }
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_FILE_SAVE));
    NxUiDriver::Settle();
    const std::string objects = nxtest::FileText(policy + "/objects.nxs");
    EXPECT_EQ(objects.find("(guard\n"), std::string::npos);
    EXPECT_EQ(objects.find("s3cret"), std::string::npos) << "the cleared key is what is saved";
    ASSERT_NO_FATAL_FAILURE(ExitAnswering(IDNO, false));
  }
}

}  // namespace localrename
