// A user's groups and the groups' members are one membership, whichever
// window shows it: a user's Groups page and the group's own dialog list the
// same users in the same groups, what is added or taken out on either side
// is in the group's members and in the user's `groups` (the users file, or
// what the server stores), and a group renamed is named anew in every user's
// `groups`. The rule grid behind the users manager shows a group's new name,
// or the group gone, as soon as the manager is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objdlg/res/rwuserres.h"
#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/removeobjdlg.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "shell/usersmgr.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

// Named: the test program is built in unity batches, where another file's
// helpers of the same names would meet these.
namespace usergroups {

using Names = std::vector<std::string>;

Names Sorted(Names names)
{
  std::sort(names.begin(), names.end());
  return names;
}

// alice's `groups` in the bundled users file: ops and All Users, the groups
// that list her.
constexpr const char *kAliceGroups = "\t\t:groups (\n\t\t\t: (\"All Users\"\n\t\t\t\t:type (usrgroup)\n\t\t\t)\n"
                                     "\t\t\t: (ops\n\t\t\t\t:type (usrgroup)\n\t\t\t)\n\t\t)\n";

// Each test runs twice: on a local copy of the policy (the users file the
// editor saves) and against the test server (the users file it keeps).
class UserGroupsTest : public EditorServerFixture<AppFixture>, public ::testing::WithParamInterface<bool> {
protected:
  // Where the users file is that the editor (local) or the server keeps.
  std::string stored;

  bool Served() const { return GetParam(); }
  CNxObjectCategory *Users() { return app->GetStore()->GetUsers(3); }
  // bob, a user whose `groups` holds groups (a text of list elements).
  void AddBob(const std::string &groups = "")
  {
    Edit("users.nxs", "\t: (Default\n",
         "\t: (bob\n\t\t:type (user)\n\t\t:color (black)\n\t\t:old-name (bob)\n\t\t:groups (" + groups +
             ")\n\t\t:name (bob)\n\t)\n\t: (Default\n");
  }
  void StartEditor()
  {
    if (Served()) {
      std::string answer = server->Command("database " + policy);
      ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
      stored = answer.substr(3);
      ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
      ASSERT_TRUE(StartConnected());
      boxes.AllowUnscriptedOk(false);
    } else {
      stored = policy;
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
    }
  }
  // Locally File > Save first; the editor then ends and starts again.
  void SaveAndRestart()
  {
    if (!Served()) {
      ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
      NxUiDriver::Settle();
    }
    app->ExitInstance();
    app.reset();
    NxResetQueue();
    if (Served()) {
      ASSERT_TRUE(StartConnected());
      boxes.AllowUnscriptedOk(false);
    } else {
      ASSERT_TRUE(StartLocal());
      app->GetStore()->SetPermissions(0x7fffffff);
    }
  }

  static Names Texts(NxDialogDriver &d, int id) { return ListBoxTexts(d, id); }
  // Manage > Users from the menu bar; name clicked and Edit (without a
  // name: New and the New menu's newCommand); the window that opens is
  // answered by step under its caption; then Close.
  void Open(const char *name, UINT newCommand, const char *caption, std::function<void(NxDialogDriver &)> step)
  {
    NxPopupMenuPicks popups;
    if (!name)
      popups.Pick(newCommand);
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      if (name) {
        ClickListBoxName(d, IDC_ADDOBJ_LIST, name);
        ui.Click(IDC_ADDOBJ_EDIT);
      } else {
        ui.Click(IDC_ADDOBJ_NEW);
      }
      ui.Click(IDOK);
    });
    script.Expect(std::string(caption), step);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // The user's sheet turned to its Groups page: step runs there, then OK.
  void OnGroupsPage(const char *user, std::function<void(NxDialogDriver &)> step)
  {
    Open(user, 0, "User Properties", [&](NxDialogDriver &d) {
      d.SelectTab(1);
      ASSERT_EQ(d.Sheet()->GetActivePage()->GetCaption(), "Groups");
      step(d);
      NxUiDriver(d.Window()).Click(IDOK);
    });
  }
  // The group's dialog: step runs in it, then OK.
  void InGroupDialog(const char *group, std::function<void(NxDialogDriver &)> step)
  {
    Open(group, 0, "Group Properties", [&](NxDialogDriver &d) {
      step(d);
      NxUiDriver(d.Window()).Click(IDOK);
    });
  }
  struct Shown {
    Names in, out;
  };
  // "Belongs to Groups" and "Available Groups" of the user's page, sorted;
  // the sheet is then cancelled.
  Shown GroupsOf(const char *user)
  {
    Shown shown;
    Open(user, 0, "User Properties", [&](NxDialogDriver &d) {
      d.SelectTab(1);
      shown.in = Sorted(Texts(d, IDC_USRGRP_MEMBER));
      shown.out = Sorted(Texts(d, IDC_USRGRP_AVAILABLE));
      NxUiDriver(d.Window()).Click(IDCANCEL);
    });
    return shown;
  }
  // "In Group" and "Not in Group" of the group's dialog, sorted; cancelled.
  Shown MembersOf(const char *group)
  {
    Shown shown;
    Open(group, 0, "Group Properties", [&](NxDialogDriver &d) {
      shown.in = Sorted(Texts(d, IDC_GROUP_IN));
      shown.out = Sorted(Texts(d, IDC_GROUP_OUT));
      NxUiDriver(d.Window()).Click(IDCANCEL);
    });
    return shown;
  }
  static bool Has(const Names &names, const char *name)
  {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // The users file as kept now: the editor's after a save, or the server's.
  NxSet *StoredUsers()
  {
    std::ifstream in(stored + "/users.nxs");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return nxset_from_string(text.c_str());
  }
  static NxSet *Entry(NxSet *users, const char *name)
  {
    for (int i = 0; users && i < users->Count(); ++i)
      if (!*users->KeyAt(i).Text() && !strcmp(users->ValueAt(i)->Name().Text(), name))
        return users->ValueAt(i);
    return nullptr;
  }
  static Names Elements(NxSet *list)
  {
    Names out;
    for (int i = 0; list && i < list->Count(); ++i)
      if (!*list->KeyAt(i).Text())
        out.push_back(list->ValueAt(i)->Name().Text());
    return Sorted(out);
  }
  // What the kept file lists as the group's members, and as the user's `groups`.
  Names StoredMembers(const char *group)
  {
    NxSet *users = StoredUsers();
    EXPECT_NE(Entry(users, group), nullptr) << group;
    Names out = Elements(Entry(users, group));
    nxset_release(users);
    return out;
  }
  Names StoredGroups(const char *user)
  {
    NxSet *users = StoredUsers();
    NxSet *entry = Entry(users, user);
    EXPECT_NE(entry, nullptr) << user;
    Names out = Elements(entry ? entry->Find(NxAtom("groups")) : nullptr);
    nxset_release(users);
    return out;
  }
};

// Users > New > Default "bob", Groups page: ops > Add >, OK. The group's
// dialog lists bob in it, the kept users file gives ops alice and bob and
// bob ops, and so both sheets show it after a new start.
TEST_P(UserGroupsTest, AGroupAddedOnANewUsersPageHoldsTheUser)
{
  StartEditor();
  Open(nullptr, 10200, "User Properties", [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_USRGEN_NAME, 'A', MK_CONTROL);
    ui.Type("bob");
    d.SelectTab(1);
    ClickListBoxName(d, IDC_USRGRP_AVAILABLE, "ops");
    ui.Click(IDC_USRGRP_ADD);
    EXPECT_EQ(Texts(d, IDC_USRGRP_MEMBER), Names{"ops"});
    ui.Click(IDOK);
  });
  Shown ops = MembersOf("ops");
  EXPECT_EQ(ops.in, Sorted({"alice", "bob"}));
  EXPECT_FALSE(Has(ops.out, "bob")) << "not in Group";
  SaveAndRestart();
  EXPECT_EQ(StoredMembers("ops"), Sorted({"alice", "bob"}));
  EXPECT_EQ(StoredGroups("bob"), Names{"ops"});
  EXPECT_EQ(MembersOf("ops").in, Sorted({"alice", "bob"}));
  EXPECT_EQ(GroupsOf("bob").in, Names{"ops"});
}

// alice is listed by ops and All Users, though her `groups` names neither
// (as an editor that wrote only one side left her): her page shows both.
// Taken out of ops there, ops no longer holds her: on its dialog, in the
// kept file and after a new start.
TEST_P(UserGroupsTest, AUsersPageShowsTheGroupsThatListTheUserAndTakesItOut)
{
  Edit("users.nxs", kAliceGroups, "\t\t:groups ()\n");
  StartEditor();
  Shown alice = GroupsOf("alice");
  EXPECT_EQ(alice.in, Sorted({"All Users", "ops"}));
  EXPECT_FALSE(Has(alice.out, "ops"));
  OnGroupsPage("alice", [&](NxDialogDriver &d) {
    ClickListBoxName(d, IDC_USRGRP_MEMBER, "ops");
    NxUiDriver(d.Window()).Click(IDC_USRGRP_DELETE);
  });
  Shown ops = MembersOf("ops");
  EXPECT_FALSE(Has(ops.in, "alice"));
  EXPECT_TRUE(Has(ops.out, "alice"));
  SaveAndRestart();
  EXPECT_EQ(StoredMembers("ops"), Names{});
  EXPECT_EQ(StoredGroups("alice"), Names{"All Users"});
  EXPECT_EQ(StoredMembers("All Users"), Sorted({"alice", "ops"})) << "the other group keeps her";
  EXPECT_EQ(GroupsOf("alice").in, Names{"All Users"});
  EXPECT_FALSE(Has(MembersOf("ops").in, "alice"));
}

// From the group's side: bob added to ops and alice taken out on its dialog
// make bob's `groups` name ops and alice's no longer; their pages show it,
// the kept file and a new start too.
TEST_P(UserGroupsTest, MembersChangedOnTheGroupsDialogChangeTheUsersGroups)
{
  AddBob();
  StartEditor();
  EXPECT_FALSE(Has(MembersOf("ops").in, "bob"));
  InGroupDialog("ops", [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ClickListBoxName(d, IDC_GROUP_OUT, "bob");
    ui.Click(IDC_GROUP_ADD);
    ClickListBoxName(d, IDC_GROUP_IN, "alice");
    ui.Click(IDC_GROUP_REMOVE);
  });
  EXPECT_EQ(GroupsOf("bob").in, Names{"ops"});
  EXPECT_EQ(GroupsOf("alice").in, Names{"All Users"});
  SaveAndRestart();
  EXPECT_EQ(StoredMembers("ops"), Names{"bob"});
  EXPECT_EQ(StoredGroups("bob"), Names{"ops"});
  EXPECT_FALSE(Has(StoredGroups("alice"), "ops"));
  EXPECT_EQ(GroupsOf("bob").in, Names{"ops"});
  EXPECT_EQ(MembersOf("ops").in, Names{"bob"});
}

// bob's `groups` names ops, which lists only alice (as an editor that wrote
// only the user's side left them); ops is renamed ops-team in its dialog.
// Every user's `groups` names ops-team and none ops, and ops-team lists bob
// as its dialog did: in the kept file and on bob's page after a new start.
TEST_P(UserGroupsTest, ARenamedGroupIsNamedAnewInItsUsersGroups)
{
  AddBob("\n\t\t\t: (ops\n\t\t\t\t:type (usrgroup)\n\t\t\t)\n\t\t");
  StartEditor();
  InGroupDialog("ops", [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
    ui.Type("ops-team");
  });
  EXPECT_EQ(GroupsOf("bob").in, Names{"ops-team"});
  SaveAndRestart();
  EXPECT_EQ(StoredMembers("ops-team"), Sorted({"alice", "bob"}));
  EXPECT_EQ(StoredGroups("bob"), Names{"ops-team"});
  EXPECT_EQ(StoredGroups("alice"), Sorted({"All Users", "ops-team"}));
  NxSet *users = StoredUsers();
  EXPECT_EQ(Entry(users, "ops"), nullptr);
  nxset_release(users);
  EXPECT_EQ(GroupsOf("bob").in, Names{"ops-team"});
  EXPECT_EQ(MembersOf("ops-team").in, Sorted({"alice", "bob"}));
}

// A group renamed by an earlier editor still names its former name in
// `old-name` (ops-team from ops), and a new group took that name (ops). bob's
// Groups page puts him in ops-team, OK: ops-team follows with bob, and ops
// is still there with its own member, in the kept file and on its dialog.
TEST_P(UserGroupsTest, AGroupFollowingAUserNeverTakesItsFormerNameForARename)
{
  AddBob();
  Edit("users.nxs", "\t: (ops\n\t\t:type (usrgroup)\n\t\t:old-name (ops)\n\t\t: (alice)\n",
       "\t: (ops-team\n\t\t:type (usrgroup)\n\t\t:old-name (ops)\n\t\t: (alice)\n\t)\n"
       "\t: (ops\n\t\t:type (usrgroup)\n\t\t:old-name (ops)\n\t\t: (alice)\n");
  StartEditor();
  OnGroupsPage("bob", [&](NxDialogDriver &d) {
    ClickListBoxName(d, IDC_USRGRP_AVAILABLE, "ops-team");
    NxUiDriver(d.Window()).Click(IDC_USRGRP_ADD);
    EXPECT_EQ(Texts(d, IDC_USRGRP_MEMBER), Names{"ops-team"});
  });
  SaveAndRestart();
  EXPECT_EQ(StoredMembers("ops-team"), Sorted({"alice", "bob"}));
  EXPECT_EQ(StoredMembers("ops"), Names{"alice"});
  EXPECT_EQ(MembersOf("ops").in, Names{"alice"});
}

// The texts every cell of the grid's first rule draws now.
Names FirstRuleTexts(CNxRulesView *grid)
{
  Names texts;
  for (int i = 0; i < grid->GetColumnCount(); ++i) {
    CRuleColumn *column = grid->GetColumn(i);
    if (!column || grid->GetRuleCount() == 0)
      continue;
    CRecordingDC dc(400, 200);
    CSize size = column->GetCellSize(&dc, 0);
    column->DrawCell(&dc, 0, CRect(0, 0, size.cx, size.cy));
    for (const NxDcOp &op : dc.Texts())
      texts.push_back(op.text.GetString());
  }
  return texts;
}

// Users > ops > Edit, ops-team, OK, Close: the security grid behind the
// manager shows rule 1 with ops-team at once, as it shows it once laid out
// afresh (another tab shown, then the security tab again).
TEST_P(UserGroupsTest, TheRuleGridShowsARenamedGroupWhenTheManagerCloses)
{
  StartEditor();
  CMainTabView *tabs = nullptr;
  CNxRulesView *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  ASSERT_TRUE(Has(FirstRuleTexts(grid), "ops"));
  CRect area;
  grid->GetClientRect(&area);
  const std::vector<COLORREF> before = NxUiDriver::ShownPixels(grid, area);
  ASSERT_FALSE(before.empty());

  InGroupDialog("ops", [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
    ui.Type("ops-team");
  });
  Names texts = FirstRuleTexts(grid);
  EXPECT_TRUE(Has(texts, "ops-team"));
  EXPECT_FALSE(Has(texts, "ops"));
  EXPECT_TRUE(NxUiDriver::ShowsLatest(grid));
  const std::vector<COLORREF> after = NxUiDriver::ShownPixels(grid, area);
  EXPECT_NE(after, before) << "the grid still shows the old name";

  ASSERT_NO_FATAL_FAILURE(ExpectFreshLayoutShows(tabs, grid, area, after));
}

// An object removed in its manager leaves rule 1 at once: Users > ops >
// Remove > Yes, Close drops ops from its Source (the users manager is the
// main window's), as Services > web > Remove > Yes, Close turns its Service
// to "Any" (the services manager is the grid's); the grid shows what a fresh
// layout (another tab, then this one again) shows.
TEST_P(UserGroupsTest, TheRuleGridDropsARemovedObjectWhenItsManagerCloses)
{
  struct Case {
    UINT manager;
    const char *name;
    Names after;  // rule 1's texts then include these
  };
  const Case cases[] = {{ID_MANAGE_USERS, "ops", {"corp-lan"}}, {ID_MANAGE_SERVICES, "web", {"Any"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StartEditor();
    CMainTabView *tabs = nullptr;
    CNxRulesView *grid = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
    ASSERT_TRUE(Has(FirstRuleTexts(grid), c.name));
    CRect area;
    grid->GetClientRect(&area);
    const std::vector<COLORREF> before = NxUiDriver::ShownPixels(grid, area);
    ASSERT_FALSE(before.empty());

    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ClickListBoxName(d, IDC_ADDOBJ_LIST, c.name);
      ui.Click(IDC_ADDOBJ_REMOVE);
      EXPECT_FALSE(Has(Texts(d, IDC_ADDOBJ_LIST), c.name));
      ui.Click(IDOK);
    });
    script.Expect(IDD_REMOVE_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_REMOVE_YES); });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(c.manager));
    EXPECT_EQ(script.Remaining(), 0u);

    Names texts = FirstRuleTexts(grid);
    EXPECT_FALSE(Has(texts, c.name));
    for (const std::string &text : c.after)
      EXPECT_TRUE(Has(texts, text.c_str())) << text;
    EXPECT_TRUE(NxUiDriver::ShowsLatest(grid));
    const std::vector<COLORREF> after = NxUiDriver::ShownPixels(grid, area);
    EXPECT_NE(after, before) << "the grid still shows the removed object";

    ASSERT_NO_FATAL_FAILURE(ExpectFreshLayoutShows(tabs, grid, area, after));
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
}

INSTANTIATE_TEST_SUITE_P(LocalAndServed, UserGroupsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Served" : "Local"; });

}  // namespace usergroups

namespace usergroups {

// Against the server, alice taken out of ops on her Groups page, the
// server refusing ops's update: alice's save went through, ops's did not,
// so the edit goes back whole: the editor's ops lists what the server's
// does (alice still), on its dialog, on her page and in the server's users
// file; alice names ops again there, so that neither side holds a
// membership the other lacks; one box says that alice's save was refused,
// with the reason, that the server refused ops's update, and that her save
// went back.
class UserGroupsServed : public UserGroupsTest {};

TEST_P(UserGroupsServed, AGroupWhoseUpdateIsRefusedShowsTheMembersTheServerKeeps)
{
  StartEditor();
  ASSERT_EQ("ok", server->Command("rule subject=set-user-group status=error code=7 errtext=group%20locked"));
  boxes.AllowUnscriptedOk(true);
  OnGroupsPage("alice", [&](NxDialogDriver &d) {
    ClickListBoxName(d, IDC_USRGRP_MEMBER, "ops");
    NxUiDriver(d.Window()).Click(IDC_USRGRP_DELETE);
  });
  std::vector<std::string> said;
  for (const auto &box : boxes.Shown())
    said.push_back(box.text);
  EXPECT_EQ(said, (Names{"Saving alice was refused by the server:\n\ngroup locked\n\n"
                         "The server refused the update of ops.\n\n"
                         "Taken back, here and on the server: the save of alice."}));
  boxes.Clear();
  EXPECT_EQ(StoredMembers("ops"), Names{"alice"}) << "the server kept ops as it was";
  EXPECT_TRUE(Has(StoredGroups("alice"), "ops")) << "alice names the group that still lists her";
  EXPECT_TRUE(Has(GroupsOf("alice").in, "ops")) << "her page shows the group that lists her";
  EXPECT_EQ(MembersOf("ops").in, StoredMembers("ops"));
}

// A user group's OK whose member's update the server refuses: the group's
// change is taken back, on the server (its entry as it was, no renamed or
// new entry left) and here (its dialog, the manager's list), so that the
// group and its users' `groups` agree again; one box says that the group's
// change was refused, with the reason, which member's update the server
// refused, and what of it went back (the group's save, and the users the
// rename had updated).
struct MemberRefusal {
  const char *what;
  const char *group;                             // the group opened (null: a new one)
  std::function<void(NxDialogDriver &)> change;  // on the group's dialog, before OK
  const char *box;
};

class UserGroupMemberRefused : public UserGroupsTest {
protected:
  // Manage > Users' list, then Close.
  Names Listed()
  {
    Names names;
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      names = Texts(d, IDC_ADDOBJ_LIST);
      NxUiDriver(d.Window()).Click(IDOK);
    });
    EXPECT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
    EXPECT_EQ(script.Remaining(), 0u);
    return names;
  }
  void Run(const MemberRefusal &c)
  {
    StartEditor();
    const bool rulesUnsaved = app->GetRulesDoc()->IsModified() != FALSE;
    ASSERT_EQ("ok", server->Command("rule subject=set-user status=error code=7 errtext=user%20locked count=1"));
    boxes.AllowUnscriptedOk(true);
    boxes.Clear();
    if (c.group)
      InGroupDialog(c.group, c.change);
    else
      Open(nullptr, ID_USERS_NEW_GROUP, "Group Properties", [&](NxDialogDriver &d) {
        c.change(d);
        NxUiDriver(d.Window()).Click(IDOK);
      });
    Names said;
    for (const auto &box : boxes.Shown())
      said.push_back(box.text);
    EXPECT_EQ(said, Names{c.box});
    boxes.Clear();
    // As it was, on the server and here; so the rules' unsaved mark, and
    // File > Exit has nothing of it to ask about.
    EXPECT_EQ(app->GetRulesDoc()->IsModified() != FALSE, rulesUnsaved);
    NxSet *users = StoredUsers();
    EXPECT_EQ(Entry(users, "ops-team"), nullptr) << "no renamed entry stays";
    EXPECT_EQ(Entry(users, "team"), nullptr) << "no new entry stays";
    nxset_release(users);
    EXPECT_EQ(StoredMembers("ops"), Names{"alice"});
    EXPECT_TRUE(Has(StoredGroups("alice"), "ops"));
    EXPECT_FALSE(Has(StoredGroups("alice"), "team"));
    EXPECT_FALSE(Has(StoredGroups("alice"), "ops-team"));
    EXPECT_EQ(StoredGroups("bob"), Names{});
    const Names listed = Listed();
    EXPECT_TRUE(Has(listed, "ops"));
    EXPECT_FALSE(Has(listed, "ops-team"));
    EXPECT_FALSE(Has(listed, "team"));
    EXPECT_EQ(MembersOf("ops").in, Names{"alice"});
    EXPECT_TRUE(Has(GroupsOf("alice").in, "ops"));
    EXPECT_FALSE(Has(GroupsOf("bob").in, "ops"));
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
};

TEST_P(UserGroupMemberRefused, TakesTheGroupsChangeBackHereAndOnTheServer)
{
  const MemberRefusal cases[] = {
      {"bob added to ops", "ops",
       [](NxDialogDriver &d) {
         ClickListBoxName(d, IDC_GROUP_OUT, "bob");
         NxUiDriver(d.Window()).Click(IDC_GROUP_ADD);
       },
       "Saving ops was refused by the server:\n\nuser locked\n\nThe server refused the update of bob.\n\n"
       "Taken back, here and on the server: the save of ops."},
      {"ops renamed ops-team", "ops",
       [](NxDialogDriver &d) {
         NxUiDriver ui(d.Window());
         ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
         ui.Type("ops-team");
       },
       "Renaming ops to ops-team was refused by the server:\n\nuser locked\n\nThe server refused the update of "
       "alice.\n\nTaken back, here and on the server: "
       "the update of All Users and the save of ops-team."},
      {"ops renamed ops-team, bob added", "ops",
       [](NxDialogDriver &d) {
         NxUiDriver ui(d.Window());
         ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
         ui.Type("ops-team");
         ClickListBoxName(d, IDC_GROUP_OUT, "bob");
         ui.Click(IDC_GROUP_ADD);
       },
       "Renaming ops to ops-team was refused by the server:\n\nuser locked\n\nThe server refused the update of "
       "alice.\n\nTaken back, here and on the server: "
       "the update of All Users and the save of ops-team."},
      {"alice taken out of ops", "ops",
       [](NxDialogDriver &d) {
         ClickListBoxName(d, IDC_GROUP_IN, "alice");
         NxUiDriver(d.Window()).Click(IDC_GROUP_REMOVE);
       },
       "Saving ops was refused by the server:\n\nuser locked\n\nThe server refused the update of alice.\n\n"
       "Taken back, here and on the server: the save of ops."},
      {"a new group team with alice", nullptr,
       [](NxDialogDriver &d) {
         NxUiDriver ui(d.Window());
         ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
         ui.Type("team");
         ClickListBoxName(d, IDC_GROUP_OUT, "alice");
         ui.Click(IDC_GROUP_ADD);
       },
       "Saving team was refused by the server:\n\nuser locked\n\nThe server refused the update of alice.\n\n"
       "Taken back, here and on the server: the save of team."},
  };
  // bob, in no group: what a refused addition must leave him.
  AddBob();
  for (const MemberRefusal &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Run(c));
  }
}

INSTANTIATE_TEST_SUITE_P(Served, UserGroupMemberRefused, ::testing::Values(true));

INSTANTIATE_TEST_SUITE_P(Served, UserGroupsServed, ::testing::Values(true));

}  // namespace usergroups
