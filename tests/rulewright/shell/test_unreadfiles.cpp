// A users or keys file that could not be read when the local policy was
// opened: the read is told once, the manager of its objects says why and
// offers no change, a save names what it could not write there (objects a
// rule-base wizard's answers made anyway), and the file is never written over.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "platform/qt/frame.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "tests/support/filetext.h"
#include "wizards/rbchooser.h"
#include "wizards/rbpages.h"

namespace {

constexpr UINT kUsersManager = 32818;
constexpr UINT kKeysManager = 32879;
constexpr const char kSaveWentWell[] = "Save completed successfully!";

// What the manager showed when it opened.
struct ManagerSeen {
  bool opened = false;
  int listed = -1;
  std::string pane;
  bool newOn = true, editOn = true, removeOn = true;
};

class UnreadFilesTest : public AppFixture {
protected:
  // Cuts the policy's file to its first half: what a copy broken off midway
  // leaves. The bytes left.
  std::string CutInHalf(const std::string &name)
  {
    const std::string path = policy + "/" + name;
    const std::string whole = nxtest::FileText(path);
    const std::string half = whole.substr(0, whole.size() / 2);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << half;
    return half;
  }
  // The manager of the Manage menu, opened as a person does, looked at and
  // closed with its OK.
  ManagerSeen OpenManager(UINT command)
  {
    ManagerSeen seen;
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      seen.opened = true;
      seen.listed = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST))->GetCount();
      seen.pane = d.Text(IDC_ADDOBJ_COMMENT).GetString();
      seen.newOn = d.Enabled(IDC_ADDOBJ_NEW);
      seen.editOn = d.Enabled(IDC_ADDOBJ_EDIT);
      seen.removeOn = d.Enabled(IDC_ADDOBJ_REMOVE);
      d.Click(IDOK);
    });
    EXPECT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(command));
    EXPECT_EQ(script.Remaining(), 0u);
    return seen;
  }
  // The boxes shown since the last call that name text, the others dropped.
  std::vector<std::string> BoxesNaming(const std::string &text)
  {
    std::vector<std::string> naming;
    for (const auto &box : boxes.Shown())
      if (box.text.find(text) != std::string::npos)
        naming.push_back(box.text);
    boxes.Clear();
    return naming;
  }
  // Ctrl+N: a security policy "Staffed" made by the wizard, which is told
  // there is staff: the wizard's user group goes into the users.
  static void NewStaffedPolicyByWizard(NxUiDriver &ui)
  {
    NxDialogScript script;
    ExpectNewSecurityRuleBase(script, "Staffed", IDC_HELPER_WIZARD);
    script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
    script.Expect("Your staff", [](NxDialogDriver &d) {
      d.Click(IDC_RBWIZ_YES);
      d.Finish();
    });
    ui.Key('N', MK_CONTROL);
    NxUiDriver::Settle();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  std::string StatusWord()
  {
    NxUiDriver::Settle();
    auto *bar = DYNAMIC_DOWNCAST(CStatusBar, app->GetMainFrame()->GetMessageBar());
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string("(no status bar)");
  }
};

// Users and keys alike, cut in half or unreadable: the read is told once
// however often the manager opens; the manager names the file and why, and
// its New, Edit and Remove are greyed; Ctrl+S then says the save went well
// and leaves the file as it was.
TEST_F(UnreadFilesTest, TheManagerOfAnUnreadFileSaysWhyAndOffersNoChange)
{
  struct Case {
    const char *file;
    UINT manager;
    bool unreadable;     // else cut in half
    const char *reason;  // what the pane gives as the reason
  } cases[] = {
      {"users.nxs", kUsersManager, false, "line "},
      {"keys.nxs", kKeysManager, false, "line "},
      {"users.nxs", kUsersManager, true, "Permission denied"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.unreadable ? " unreadable" : " cut in half"));
    // A save of the case before kept the whole file it replaced.
    const std::string backup = policy + "/" + std::string(c.file, strlen(c.file) - 4) + ".old";
    std::filesystem::remove(backup);
    if (c.unreadable && geteuid() == 0) {
      // Permissions do not hold for root: a folder in the file's place
      // cannot be read either.
      std::filesystem::remove(policy + "/" + c.file);
      std::filesystem::create_directory(policy + "/" + c.file);
    } else if (c.unreadable) {
      chmod((policy + "/" + c.file).c_str(), 0);
    } else {
      CutInHalf(c.file);
    }
    const std::string reason = c.unreadable && geteuid() == 0 ? "Is a directory" : c.reason;
    const std::string before = c.unreadable ? std::string() : nxtest::FileText(policy + "/" + c.file);
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(StartLocal());
    ShowMainFrame();
    ManagerSeen first = OpenManager(c.manager);
    ManagerSeen second = OpenManager(c.manager);
    EXPECT_EQ(BoxesNaming(c.file).size(), 1u) << "told once";
    for (const ManagerSeen &seen : {first, second}) {
      ASSERT_TRUE(seen.opened);
      EXPECT_EQ(seen.listed, 0);
      EXPECT_NE(seen.pane.find(c.file), std::string::npos) << seen.pane;
      EXPECT_NE(seen.pane.find(reason), std::string::npos) << seen.pane;
      EXPECT_FALSE(seen.newOn);
      EXPECT_FALSE(seen.editOn);
      EXPECT_FALSE(seen.removeOn);
    }
    NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
    EXPECT_EQ(StatusWord(), kSaveWentWell);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
    if (!c.unreadable) {
      EXPECT_TRUE(nxtest::FileText(policy + "/" + c.file) == before) << c.file << " changed";
    }
    EXPECT_FALSE(std::filesystem::exists(backup)) << "the file was replaced";
    app.reset();
    NxResetQueue();
    // The next case starts from the bundled file again.
    std::filesystem::remove_all(policy + "/" + c.file);
    std::filesystem::copy_file(NX_SOURCE_DIR "/policy/" + std::string(c.file), policy + "/" + c.file);
  }
}

// The managers of the objects file's tables, whose file was read, keep
// offering their changes.
TEST_F(UnreadFilesTest, AReadFileKeepsItsManagerOpen)
{
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  ShowMainFrame();
  ManagerSeen users = OpenManager(kUsersManager);
  EXPECT_GT(users.listed, 0);
  EXPECT_TRUE(users.newOn);
  ManagerSeen keys = OpenManager(kKeysManager);
  EXPECT_EQ(keys.listed, 1);
  EXPECT_TRUE(keys.newOn);
  EXPECT_TRUE(keys.editOn);
  EXPECT_EQ(keys.pane, "Manual tunnel to the branch");
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}

// A rule-base wizard whose answer makes a user group, run while users.nxs
// could not be read: the group is made, the save writes the new rule base
// and says by name that it did not write the group, and why; users.nxs is
// left as it was.
TEST_F(UnreadFilesTest, ASaveNamesTheUsersItCouldNotWrite)
{
  const std::string damaged = CutInHalf("users.nxs");
  std::ofstream(policy + "/rulebase.wiz", std::ios::trunc) << R"((templates
	:file (Staffed
		:type (wizard)
		:encryption (none)
		:description ("Makes a group for the staff")
		:full-description ("Asks whether the staff get a user group of their own.")
		:wizardorder (
			:orderfile (staffed)
			: (staff
				:caption ("Your staff")
				:question ("Do your staff get a group of their own?")
				:final (true)
				:yesvalue (y :users (u :group (Staff)))
			)
		)
		:rule-base (##Staffed
			:default (1)
		)
	)
)
)";
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(ShowMainFrame());
  ASSERT_EQ(BoxesNaming("users.nxs").size(), 1u);
  NewStaffedPolicyByWizard(ui);
  ASSERT_NE(app->GetStore()->GetCategory(NXCAT_USERS)->Lookup("Staff"), nullptr);
  boxes.Clear();

  ui.Key('S', MK_CONTROL);
  std::string word = StatusWord();
  EXPECT_NE(word, kSaveWentWell);
  std::vector<std::string> said = BoxesNaming("users.nxs");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("Staff"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find(policy + "/users.nxs"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("line "), std::string::npos) << said[0];
  EXPECT_TRUE(nxtest::FileText(policy + "/users.nxs") == damaged) << "users.nxs changed";
  EXPECT_NE(nxtest::FileText(policy + "/rules.nxs").find("##Staffed"), std::string::npos);

  // Every save says it again: the group is still not written.
  ui.Key('S', MK_CONTROL);
  EXPECT_EQ(BoxesNaming("Staff").size(), 1u);
}

// The save's report is the editor's own: however long the names it lists,
// it is shown whole, down to why the file was left as it was.
TEST_F(UnreadFilesTest, ASaveReportOfLongNamesIsShownWhole)
{
  CutInHalf("users.nxs");
  std::string groups;
  for (int i = 0; i < 22; ++i) {
    char name[16];
    snprintf(name, sizeof name, "%02d", i);
    groups += " :group (Staff_of_the_branch_office_in_the_north_eastern_region_with_its_own_servers_and_desks_" +
              std::string(name) + ")";
  }
  std::ofstream(policy + "/rulebase.wiz", std::ios::trunc) << R"((templates
	:file (Staffed
		:type (wizard)
		:encryption (none)
		:description ("Makes the groups of the staff")
		:full-description ("Asks whether the staff get user groups of their own.")
		:wizardorder (
			:orderfile (staffed)
			: (staff
				:caption ("Your staff")
				:question ("Do your staff get groups of their own?")
				:final (true)
				:yesvalue (y :users (u)" + groups + R"())
			)
		)
		:rule-base (##Staffed
			:default (1)
		)
	)
)
)";
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(ShowMainFrame());
  NewStaffedPolicyByWizard(ui);
  boxes.Clear();
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  std::vector<std::string> said = BoxesNaming("users.nxs");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_GT(said[0].size(), NX_BOX_TEXT_MAX) << "the report is short enough for any box";
  EXPECT_NE(said[0].find("\n    and 2 more\n"), std::string::npos) << said[0];
  const std::string why = "is lost when Policy Editor ends.";
  EXPECT_EQ(said[0].substr(said[0].size() - why.size()), why) << "the report was cut:\n" << said[0];
}

}  // namespace
