// An OK without a change writes the object as it was read, on a local copy
// of the policy (File > Save) and against the test server (the file it
// keeps): a group whose file lists its members in another order than their
// table (as the network-group wizard writes one), and a user, template, user
// group or directory group made new in the users manager, opened again and
// OK'd untouched.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "netobj/res/rwnetobjres.h"
#include "objdlg/res/rwuserres.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/support/filetext.h"

namespace untouchedok {

// A group after dmz-servers, its members in the order they were picked:
// branch-lan is defined after corp-lan in the table.
constexpr const char *kDmzServersEnd = "\t\t\t: (web-srv)\n\t\t\t: (mail-srv)\n\t\t)\n";
constexpr const char *kLans = "\t\t: (lans\n\t\t\t:type (group)\n\t\t\t:color (blue)\n"
                              "\t\t\t: (branch-lan)\n\t\t\t: (corp-lan)\n\t\t)\n";

std::string UsersEntry(const std::string &file, const std::string &name);

class UntouchedOkTest : public EditorServerFixture<AppFixture>, public ::testing::WithParamInterface<bool> {
protected:
  // Where the files are that the editor (local) or the server keeps.
  std::string stored;

  bool Served() const { return GetParam(); }
  void StartEditor()
  {
    if (Served()) {
      std::string served;
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
      stored = served;
    } else {
      stored = policy;
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
    }
  }
  // Locally Ctrl+S, as a person saves; the server keeps each object as it
  // is sent.
  void Save()
  {
    if (Served())
      return;
    NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
    NxUiDriver::Settle();
    ASSERT_FALSE(app->GetRulesDoc()->IsModified()) << "saved";
  }
  std::string Kept(const char *file) { return nxtest::FileText(stored + "/" + file); }
  // The manager opened from the Manage menu, the object clicked and Edit;
  // every window of its editor OK'd untouched; the manager closed.
  void OkUntouched(UINT manager, const char *name)
  {
    OkedEdit edit =
        OkEveryWindowThroughManager([&] { return NxUiDriver(app->GetMainFrame()).PickMenu(manager); }, name, true);
    EXPECT_TRUE(edit.opened);
    EXPECT_TRUE(edit.listed) << name;
    EXPECT_FALSE(edit.captions.empty()) << "no editor opened";
    EXPECT_EQ(edit.refused, std::vector<std::string>{});
  }
  // Users > name > Edit; its window, captioned caption, changed as change
  // does it and OK'd; the manager closed.
  void ChangeThroughUsersManager(const char *name, const char *caption, std::function<void(NxDialogDriver &, NxUiDriver &)> change)
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [name](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ClickListBoxName(d, IDC_ADDOBJ_LIST, name);
      ui.Click(IDC_ADDOBJ_EDIT);
      ui.Click(IDOK);
    });
    script.Expect(caption, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      change(d, ui);
      ui.Click(IDOK);
      EXPECT_FALSE(d.IsOpen());
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // name's entry OK'd untouched in the users manager and saved: the entry
  // stays as entry, and locally the whole file as file.
  void ExpectUntouchedOkKeeps(const char *name, const std::string &entry, const std::string &file)
  {
    OkUntouched(ID_MANAGE_USERS, name);
    ASSERT_NO_FATAL_FAILURE(Save());
    const std::string after = Kept("users.nxs");
    const std::string again = UsersEntry(after, name);
    EXPECT_TRUE(again == entry) << nxtest::FirstDifference(entry, again);
    if (!Served()) {
      EXPECT_TRUE(after == file) << nxtest::FirstDifference(file, after);
    }
  }
};

// The entry of a table's object or of the users file, from its line to
// its closing one.
std::string EntryText(const std::string &file, const std::string &opening)
{
  size_t at = file.find(opening);
  if (at == std::string::npos)
    return "";
  const std::string indent = opening.substr(0, opening.find(':'));
  size_t end = file.find("\n" + indent + ")\n", at);
  return end == std::string::npos ? "" : file.substr(at, end + indent.size() + 3 - at);
}

// The entry of the users file named name, at the top level of the file
// (not a user's `groups` naming it).
std::string UsersEntry(const std::string &file, const std::string &name)
{
  size_t at = file.find("\n\t: (" + name + "\n");
  return at == std::string::npos ? "" : EntryText(file.substr(at + 1), "\t: (" + name + "\n");
}

// lans > Edit, OK, Ctrl+S: the members stay in the group's own order, and
// the objects file is as it was. A change of the membership is kept.
TEST_P(UntouchedOkTest, AGroupOkdUntouchedKeepsItsMembersInTheOrderItListsThem)
{
  Edit("objects.nxs", kDmzServersEnd, std::string(kDmzServersEnd) + kLans);
  ASSERT_NO_FATAL_FAILURE(StartEditor());
  const std::string before = Kept("objects.nxs");
  ASSERT_EQ(EntryText(before, "\t\t: (lans\n"), kLans);

  OkUntouched(ID_MANAGE_NETOBJ, "lans");
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string after = Kept("objects.nxs");
  EXPECT_EQ(EntryText(after, "\t\t: (lans\n"), kLans) << "the members in the group's order";
  // Locally the editor writes every byte of the file: the same ones.
  if (!Served()) {
    EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);
  }

  // partner-lan added: the group holds it too.
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ClickListBoxName(d, IDC_ADDOBJ_LIST, "lans");
    ui.Click(IDC_ADDOBJ_EDIT);
    ui.Click(IDOK);
  });
  script.Expect(IDD_GROUP_PROPERTIES, [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ClickListBoxName(d, IDC_GROUP_OUT, "partner-lan");
    ui.Click(IDC_GROUP_ADD);
    ui.Click(IDOK);
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string group = EntryText(Kept("objects.nxs"), "\t\t: (lans\n");
  for (const char *member : {"branch-lan", "corp-lan", "partner-lan"})
    EXPECT_NE(group.find(std::string("\t\t\t: (") + member + ")\n"), std::string::npos) << member;
}

// Users > New > each kind, a name typed, OK (and Ctrl+S): the new entry
// names itself in `old-name`. Then Edit and OK, untouched (and Ctrl+S): the
// users file is as it was.
TEST_P(UntouchedOkTest, AUserEntryMadeNewIsStoredAsItsNextUntouchedOkWritesIt)
{
  struct Case {
    const char *name;
    UINT command;  // in the New menu: 10200 a user from the first template
    std::string caption;
    int nameEdit;
    int unitCombo;  // its first item picked when not 0
  } cases[] = {
      {"trainees", 32822, "User Definition Template", IDC_USRGEN_NAME, 0},
      {"zed", 10200, "User Properties", IDC_USRGEN_NAME, 0},
      {"interns", 32821, "Group Properties", IDC_GROUP_NAME, 0},
      {"dir-guests", 32902, "External User Group (LDAP)", IDC_LDAPGRP_GROUP_NAME, IDC_LDAPGRP_UNIT},
  };
  ASSERT_NO_FATAL_FAILURE(StartEditor());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NxPopupMenuPicks popups;
    popups.Pick(c.command);
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.Click(IDC_ADDOBJ_NEW);
      ui.Click(IDOK);
    });
    script.Expect(c.caption, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.KeyIn(c.nameEdit, 'A', MK_CONTROL);
      ui.Type(c.name);
      if (c.unitCombo)
        ui.PickComboItem(c.unitCombo, 0);
      ui.Click(IDOK);
      EXPECT_FALSE(d.IsOpen());
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_NO_FATAL_FAILURE(Save());
    const std::string made = Kept("users.nxs");
    const std::string entry = EntryText(made, std::string("\t: (") + c.name + "\n");
    ASSERT_NE(entry, "") << "the new entry is kept";
    EXPECT_NE(entry.find(std::string("\t\t:old-name (") + c.name + ")\n"), std::string::npos) << entry;

    ASSERT_NO_FATAL_FAILURE(ChangeThroughUsersManager(c.name, c.caption.c_str(), [](NxDialogDriver &, NxUiDriver &) {}));
    ASSERT_NO_FATAL_FAILURE(Save());
    const std::string after = Kept("users.nxs");
    EXPECT_TRUE(after == made) << nxtest::FirstDifference(made, after);
  }
}

// Users > alice > Edit, Authentication: RADIUS on radius-main, OK (and
// Ctrl+S): her entry gains `radius_server`. Then Edit and OK, untouched
// (and Ctrl+S): her entry is as that OK left it, her `destinations` and
// `sources` where they were; locally the whole file is.
TEST_P(UntouchedOkTest, AUserOkdUntouchedAfterAnotherSchemeKeepsItsAttributesInPlace)
{
  ASSERT_NO_FATAL_FAILURE(StartEditor());
  ASSERT_NO_FATAL_FAILURE(ChangeThroughUsersManager("alice", "User Properties", [](NxDialogDriver &d, NxUiDriver &ui) {
    CPropertySheet *sheet = d.Sheet();
    ASSERT_NE(sheet, nullptr);
    int tab = -1;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (sheet->GetPage(i)->GetCaption() == "Authentication")
        tab = i;
    ASSERT_GE(tab, 0);
    ui.ClickTab(0, tab);
    EXPECT_TRUE(ui.PickComboItem(IDC_USRAUTH_SCHEME, "RADIUS"));
    EXPECT_TRUE(ui.PickComboItem(IDC_RADIUS_SERVER, "radius-main"));
  }));
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string made = Kept("users.nxs");
  const std::string entry = UsersEntry(made, "alice");
  ASSERT_NE(entry.find("\t\t:radius_server (\n"), std::string::npos) << entry;
  ExpectUntouchedOkKeeps("alice", entry, made);
}

// Users > ops > Edit, renamed ops-team, OK (and Ctrl+S): the group is kept
// as its own untouched OK writes it, naming itself in `old-name`. Then Edit
// and OK, untouched (and Ctrl+S): its entry is as the rename left it, and
// locally the whole file is.
TEST_P(UntouchedOkTest, ARenamedUserGroupIsKeptAsItsNextUntouchedOkWritesIt)
{
  ASSERT_NO_FATAL_FAILURE(StartEditor());
  ASSERT_NO_FATAL_FAILURE(ChangeThroughUsersManager("ops", "Group Properties", [](NxDialogDriver &, NxUiDriver &ui) {
    ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
    ui.Type("ops-team");
  }));
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string renamed = Kept("users.nxs");
  EXPECT_EQ(UsersEntry(renamed, "ops"), "") << "the server renamed the entry";
  const std::string entry = UsersEntry(renamed, "ops-team");
  ASSERT_NE(entry, "");
  EXPECT_NE(entry.find("\t\t:old-name (ops-team)\n"), std::string::npos) << entry;
  ExpectUntouchedOkKeeps("ops-team", entry, renamed);
}

INSTANTIATE_TEST_SUITE_P(LocalAndServed, UntouchedOkTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Served" : "Local"; });

}  // namespace untouchedok
