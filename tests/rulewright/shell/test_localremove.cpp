// An object that stored rules use removed on the local files (its manager's
// Remove, Yes in the where-used box), the users manager opened (which writes
// nothing) and "Save changes?" answered at exit. No: every stored file is as
// it was, the next start reads them without a word and the rules are the
// ones last saved, the object with them, as if nothing had been touched.
// Yes: the object is gone from the objects file and from the rules, and the
// start reads every file without a word too.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "netobj/res/rwnetobjres.h"
#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/ruletab.h"
#include "rules/removeobjdlg.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/support/filetext.h"
#include "tests/rulewright/support/serverfixture.h"

// Named: the test program is built in unity batches.
namespace localremove {

using Texts = std::vector<std::string>;

// The names but the removed one, in their order.
Texts Without(const Texts &names, const std::string &removed)
{
  Texts out;
  for (const std::string &name : names)
    if (name != removed)
      out.push_back(name);
  return out;
}

struct RemoveCase {
  const char *what;
  UINT manager;  // the Manage command that lists it
  const char *name;
  int cell;  // the cell of the security rule (row `row`) that holds it
  int row;   // -1: no stored file names it
  const char *asStored;  // how objects.nxs defines it, or how users.nxs does
  const char *objectsFile;
};
const RemoveCase kCases[] = {
    {"network", ID_MANAGE_NETOBJ, "dmz-net", NXRULE_DST, 1, "\n\t\t: (dmz-net\n", "objects.nxs"},
    {"service", ID_MANAGE_SERVICES, "smtp", NXRULE_SERVICES, 1, "\n\t\t: (smtp\n", "objects.nxs"},
    {"user group", ID_MANAGE_USERS, "ops", NXRULE_SRC, 0, "\n\t: (ops\n", "users.nxs"},
    // Named by no stored file: the objects file lets it go at once.
    {"unused service", ID_MANAGE_SERVICES, "ssh", NXRULE_SERVICES, -1, "\n\t\t: (ssh\n", "objects.nxs"},
};

const char *const kFiles[] = {"objects.nxs", "rules.nxs", "qdrules.nxs", "cmprules.nxs", "users.nxs"};

class LocalRemoveTest : public AppFixture {
protected:
  std::vector<std::string> saved;  // the stored files of every case, as in kFiles
  // The manager of the case, its object picked, Remove, Yes in the box that
  // says where it is used, Close.
  void Remove(const RemoveCase &c, CString &question)
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ClickListBoxName(d, IDC_ADDOBJ_LIST, c.name);
      ui.Click(IDC_ADDOBJ_REMOVE);
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      EXPECT_LT(list->FindStringExact(-1, c.name), 0) << "removed from the list";
      ui.Click(IDOK);
    });
    script.Expect(IDD_REMOVE_OBJECT, [&](NxDialogDriver &d) {
      question = d.Text(IDC_REMOVE_MESSAGE);
      EXPECT_TRUE(d.Visible(IDC_REMOVE_YES));
      NxUiDriver(d.Window()).Click(IDC_REMOVE_YES);
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(c.manager));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // Manage > Network Objects, name picked, Edit, the name typed over, OK, Close.
  void RenameNetwork(const char *name, const char *newName)
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ClickListBoxName(d, IDC_ADDOBJ_LIST, name);
      ui.Click(IDC_ADDOBJ_EDIT);
      ui.Click(IDOK);
    });
    script.Expect("Network Properties", [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.KeyIn(IDC_NETWORK_NAME, 'A', MK_CONTROL);
      ui.Type(newName);
      ui.Click(IDOK);
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // The names a cell of a rule of the first security rule base holds.
  Texts CellNames(int row, int cell)
  {
    Texts names;
    CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
    if (row < 0 || !base || base->GetTab(0)->GetRuleCount() <= row)
      return names;
    CRuleCell *held = base->GetTab(0)->GetRule(row)->GetCell(cell);
    for (int i = 0; held && i < held->GetCount(); ++i)
      names.push_back(held->GetAt(i) ? held->GetAt(i)->GetName() : "(null)");
    return names;
  }
  void RunCase(const RemoveCase &c, int answer)
  {
    for (size_t i = 0; i < std::size(kFiles); ++i)
      std::ofstream(policy + "/" + kFiles[i], std::ios::trunc) << saved[i];
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
    const Texts before = CellNames(c.row, c.cell);
    ASSERT_EQ(before.empty(), c.row < 0);
    CString question;
    ASSERT_NO_FATAL_FAILURE(Remove(c, question));
    EXPECT_FALSE(question.IsEmpty());
    const Texts without = Without(before, c.name);
    EXPECT_EQ(CellNames(c.row, c.cell), without) << "the rule lost it in memory";
    ASSERT_NO_FATAL_FAILURE(OpenUsers());
    ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer, true));
    if (answer == IDNO) {
      for (size_t i = 0; i < std::size(kFiles); ++i)
        EXPECT_EQ(nxtest::FileText(policy + "/" + kFiles[i]), saved[i]) << kFiles[i] << " was written";
    }

    Texts shown = StartAgain();
    EXPECT_TRUE(shown.empty()) << shown.front();
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw"), nullptr) << "the objects were read";
    CRuleBase *rules = app->GetRulesDoc()->GetSelected(0);
    ASSERT_TRUE(rules && rules->GetTab(0)->GetRuleCount() >= 3) << "the rules were read";
    const std::string stored = nxtest::FileText(policy + "/" + c.objectsFile);
    if (answer == IDNO) {
      EXPECT_EQ(CellNames(c.row, c.cell), before) << "the rules as last saved";
      EXPECT_NE(stored.find(c.asStored), std::string::npos) << "the object as stored";
    } else if (c.row < 0) {
      EXPECT_EQ(stored.find(c.asStored), std::string::npos) << "nothing stored kept it";
    } else {
      EXPECT_EQ(CellNames(c.row, c.cell), without);
      EXPECT_EQ(stored.find(c.asStored), std::string::npos) << "the saved removal holds";
      for (const char *file : {"rules.nxs", "qdrules.nxs", "cmprules.nxs"}) {
        const std::string text = nxtest::FileText(policy + "/" + file);
        EXPECT_EQ(text.find(std::string(": ") + c.name + "\n"), std::string::npos) << file;
      }
    }
  }
};

TEST_F(LocalRemoveTest, StoredFilesStayReadableAfterARemovalTheObjectsFileTook)
{
  // dmz-net is in the Destination of the DMZ rule beside the DMZ servers and
  // of the bandwidth rule for mail; smtp is in the DMZ rule, the bandwidth
  // and the compression rules; ops is in the Source of the first rule.
  Edit("rules.nxs", "\t\t\t\t: dmz-servers\n", "\t\t\t\t: dmz-servers\n\t\t\t\t: dmz-net\n");
  Edit("qdrules.nxs", "\t\t\t\t\t\t\t\t: mail-srv\n", "\t\t\t\t\t\t\t\t: mail-srv\n\t\t\t\t\t\t\t\t: dmz-net\n");
  for (const char *file : kFiles)
    saved.push_back(nxtest::FileText(policy + "/" + file));
  for (const RemoveCase &c : kCases)
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(c.what) + (answer == IDNO ? ", No" : ", Yes"));
      RunCase(c, answer);
      if (app) {
        app->ExitInstance();
        app.reset();
      }
      NxResetQueue();
    }
}

// An object renamed and then removed, the users manager opened: after No
// the next start reads the files as they were stored, the object under its
// old name and in the rule; after Yes it is gone under either name, from
// the objects file and from the rule.
TEST_F(LocalRemoveTest, ARenamedObjectRemovedIsStoredAsItWasUntilSave)
{
  Edit("rules.nxs", "\t\t\t\t: dmz-servers\n", "\t\t\t\t: dmz-servers\n\t\t\t\t: dmz-net\n");
  for (const char *file : kFiles)
    saved.push_back(nxtest::FileText(policy + "/" + file));
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
    for (size_t i = 0; i < std::size(kFiles); ++i)
      std::ofstream(policy + "/" + kFiles[i], std::ios::trunc) << saved[i];
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
    ASSERT_NO_FATAL_FAILURE(RenameNetwork("dmz-net", "dmznet2"));
    CString question;
    RemoveCase c = kCases[0];
    c.name = "dmznet2";
    ASSERT_NO_FATAL_FAILURE(Remove(c, question));
    EXPECT_EQ(CellNames(1, NXRULE_DST), (Texts{"dmz-servers"}));
    ASSERT_NO_FATAL_FAILURE(OpenUsers());
    ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer, true));

    Texts shown = StartAgain();
    EXPECT_TRUE(shown.empty()) << shown.front();
    ASSERT_NE(app, nullptr);
    CNxObjectCategory *networks = app->GetStore()->GetCategory(NXCAT_NETOBJ);
    EXPECT_EQ(networks->Lookup("dmznet2"), nullptr);
    if (answer == IDNO) {
      EXPECT_EQ(CellNames(1, NXRULE_DST), (Texts{"dmz-servers", "dmz-net"}));
      EXPECT_NE(networks->Lookup("dmz-net"), nullptr);
    } else {
      EXPECT_EQ(CellNames(1, NXRULE_DST), (Texts{"dmz-servers"}));
      EXPECT_EQ(networks->Lookup("dmz-net"), nullptr);
    }
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
}

// Against the server the removal reaches the server's objects at once: after
// No its stored rules still name the object, and the next login reads them
// without a word, the object with them, as a local start does; after Yes
// the object is gone from the server's objects and rules.
class ServedRemoveTest : public EditorServerFixture<LocalRemoveTest> {};

TEST_F(ServedRemoveTest, TheServersRulesStayReadableAfterARemoval)
{
  Edit("rules.nxs", "\t\t\t\t: dmz-servers\n", "\t\t\t\t: dmz-servers\n\t\t\t\t: dmz-net\n");
  Edit("qdrules.nxs", "\t\t\t\t\t\t\t\t: mail-srv\n", "\t\t\t\t\t\t\t\t: mail-srv\n\t\t\t\t\t\t\t\t: dmz-net\n");
  for (const RemoveCase &c : kCases) {
    // The server's user database answers each list request afresh, and is
    // no part of this: only the objects of the tables are kept.
    if (c.row < 0 || c.manager == ID_MANAGE_USERS)
      continue;
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(c.what) + (answer == IDNO ? ", No" : ", Yes"));
      std::string database;
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
      const Texts before = CellNames(c.row, c.cell);
      ASSERT_FALSE(before.empty());
      CString question;
      ASSERT_NO_FATAL_FAILURE(Remove(c, question));
      const Texts without = Without(before, c.name);
      ASSERT_NO_FATAL_FAILURE(OpenUsers());
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer, true));

      Texts shown = StartAgain(true);
      EXPECT_TRUE(shown.empty()) << shown.front();
      ASSERT_NE(app, nullptr);
      CRuleBase *rules = app->GetRulesDoc()->GetSelected(0);
      EXPECT_TRUE(rules && rules->GetTab(0)->GetRuleCount() >= 3) << "the rules were read";
      EXPECT_EQ(CellNames(c.row, c.cell), answer == IDNO ? before : without);
      const std::string stored = nxtest::FileText(database + "/" + c.objectsFile);
      EXPECT_EQ(stored.find(c.asStored) != std::string::npos, answer == IDNO) << "the rules' object with them";
      app->ExitInstance();
      app.reset();
      NxResetQueue();
    }
  }
}


// The rules saved through the server are stored in the server's own form,
// each object named by an element of its name alone. A removal answered
// Yes, then No at the exit: the server's stored policy names only what it
// holds, the object (or the user group) with its rules, so that the next
// login reads them without a word and the cells are as last saved; the
// compression rules that name the workstation keep it too. Yes at the exit:
// the object is gone from the server's files and from its stored rules.
TEST_F(ServedRemoveTest, RulesSavedThroughTheServerKeepWhatTheyNameAfterNo)
{
  // work-hours in the Time of the first rule, mail-srv (a workstation of the
  // bandwidth and compression rules too) in the Destination of the second.
  Edit("rules.nxs", "\t\t\t:time (\n\t\t\t\t: (Any)\n", "\t\t\t:time (\n\t\t\t\t: work-hours\n");
  Edit("rules.nxs", "\t\t\t\t: dmz-servers\n", "\t\t\t\t: dmz-servers\n\t\t\t\t: mail-srv\n");
  const RemoveCase cases[] = {
      {"time", ID_MANAGE_TIME, "work-hours", NXRULE_TIME, 0, "\n\t\t: (work-hours\n", "objects.nxs"},
      {"workstation", ID_MANAGE_NETOBJ, "mail-srv", NXRULE_DST, 1, "\n\t\t: (mail-srv\n", "objects.nxs"},
      {"service", ID_MANAGE_SERVICES, "smtp", NXRULE_SERVICES, 1, "\n\t\t: (smtp\n", "objects.nxs"},
      {"user group", ID_MANAGE_USERS, "ops", NXRULE_SRC, 0, "\n\t: (ops\n", "users.nxs"},
  };
  for (const RemoveCase &c : cases)
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(c.what) + (answer == IDNO ? ", No" : ", Yes"));
      std::string database;
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
      ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
      NxUiDriver::Settle();
      const std::string savedRules = nxtest::FileText(database + "/rules.nxs");
      ASSERT_NE(savedRules.find(std::string(": (") + c.name + ")"), std::string::npos) << savedRules;
      const Texts before = CellNames(c.row, c.cell);
      ASSERT_NE(std::find(before.begin(), before.end(), c.name), before.end());
      CString question;
      ASSERT_NO_FATAL_FAILURE(Remove(c, question));
      const Texts without = Without(before, c.name);
      ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer, true));

      Texts shown = StartAgain(true);
      EXPECT_TRUE(shown.empty()) << shown.front();
      ASSERT_NE(app, nullptr);
      EXPECT_EQ(CellNames(c.row, c.cell), answer == IDNO ? before : without);
      const std::string defined = nxtest::FileText(database + "/" + c.objectsFile);
      EXPECT_EQ(defined.find(c.asStored) != std::string::npos, answer == IDNO) << defined;
      for (const char *file : {"rules.nxs", "qdrules.nxs", "cmprules.nxs"}) {
        if (answer == IDNO)
          continue;
        const std::string rules = nxtest::FileText(database + "/" + file);
        EXPECT_EQ(rules.find(std::string("(") + c.name + ")"), std::string::npos) << file << rules;
      }
      app->ExitInstance();
      app.reset();
      NxResetQueue();
    }
}

}  // namespace localremove
