// The users manager: its New menu (groups, external groups, templates and a
// user per template), users made from a template, user groups edited in the
// group dialog, and Install..., locally and against the test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxobjlist.h"
#include "common/nxusrobj.h"
#include "common/serveroperationdlg.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwuserres.h"
#include "platform/core/msgqueue.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/removeobjdlg.h"
#include "shell/installdlg.h"
#include "shell/res/rwinstallres.h"
#include "shell/usersmgr.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

constexpr UINT kManageUsers = 32818;

struct MenuRow {
  UINT id;
  std::string text;
  bool grayed;
  bool operator==(const MenuRow &o) const { return id == o.id && text == o.text && grayed == o.grayed; }
};
std::ostream &operator<<(std::ostream &out, const MenuRow &r)
{
  return out << r.id << " " << r.text << (r.grayed ? " (grayed)" : "");
}

class UsersManagerTest : public EditorServerFixture<AppFixture> {
protected:
  void ServeAndConnect()
  {
    std::string answer = server->Command("database " + policy);
    ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    ASSERT_TRUE(StartConnected());
    boxes.AllowUnscriptedOk(false);
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  // Opens the manager; `step` runs in it, which then closes.
  void InManager(std::function<void(NxDialogDriver &)> step, std::function<void(NxDialogScript &)> more = nullptr)
  {
    NxFrameDriver driver(app->GetMainFrame());
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      step(d);
      d.Click(IDOK);
    });
    if (more)
      more(script);
    ASSERT_TRUE(driver.Command(kManageUsers));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // The New menu's rows; `pick` is chosen from it (0: none).
  std::vector<MenuRow> NewMenu(NxDialogDriver &d, UINT pick = 0)
  {
    std::vector<MenuRow> rows;
    NxPopupMenuScript menus;
    menus.Pick(pick, [&](const std::vector<NxMenuItemInfo> &items) {
      for (const NxMenuItemInfo &item : items)
        rows.push_back({item.id, item.text.GetString(), (item.flags & MF_GRAYED) != 0});
    });
    d.Click(IDC_ADDOBJ_NEW);
    return rows;
  }
  CNxObjectCategory *Users() { return app->GetStore()->GetUsers(3); }
  void AddTemplate(const char *name)
  {
    auto *t = new CNxUserTemplateObj;
    t->AttachSet(nxset_from_string((std::string("(") + name + " :type (template) :color (black))").c_str()));
    ASSERT_TRUE(Users()->Add(t, nullptr));
  }
};

TEST_F(UsersManagerTest, TheNewMenuOffersTheKindsAndAUserPerTemplate)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  // No template: the three kinds alone.
  CNxObject *defaultTemplate = Users()->Lookup("Default");
  ASSERT_NE(defaultTemplate, nullptr);
  Users()->Remove(defaultTemplate, nullptr);
  delete defaultTemplate;  // taken out of the store: the test owns it now
  std::vector<MenuRow> none, three, readOnly;
  InManager([&](NxDialogDriver &d) { none = NewMenu(d); });
  EXPECT_EQ(none, (std::vector<MenuRow>{
                      {32821, "&Group...", false}, {32902, "&External group...", false}, {32822, "&Template...", false}}));
  AddTemplate("staff");
  AddTemplate("guests");
  AddTemplate("admins");
  std::vector<std::string> order;
  for (POSITION pos = Users()->GetStartPosition(); pos;) {
    CNxObject *o = nullptr;
    Users()->GetNextObject(pos, o);
    if (o && o->GetRuntimeClass() == RUNTIME_CLASS(CNxUserTemplateObj))
      order.push_back(o->GetName());
  }
  ASSERT_EQ(order.size(), 3u);
  InManager([&](NxDialogDriver &d) { three = NewMenu(d); });
  ASSERT_EQ(three.size(), 7u);
  EXPECT_EQ(three[3].id, 0u);  // the separator
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(three[size_t(4 + i)], (MenuRow{UINT(10200 + i), order[size_t(i)], false}));
  // Without the policy's write permission groups cannot be made; templates and users can.
  app->GetStore()->SetPermissions(0x7fffffff & ~0x40000);
  InManager([&](NxDialogDriver &d) { readOnly = NewMenu(d); });
  ASSERT_EQ(readOnly.size(), 7u);
  EXPECT_TRUE(readOnly[0].grayed);
  EXPECT_TRUE(readOnly[1].grayed);
  EXPECT_FALSE(readOnly[2].grayed);
  EXPECT_FALSE(readOnly[4].grayed);
}

// Manage > Users opened and closed with nothing changed leaves no "Saving
// objects..." in the status bar: nothing was saved.
TEST_F(UsersManagerTest, NothingSavedLeavesNoSavingText)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(app->GetMainFrame());
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
  ASSERT_TRUE(ui.PickMenu(kManageUsers));
  EXPECT_EQ(script.Remaining(), 0u);
  NxUiDriver::Settle();
  NxFrameDriver driver(app->GetMainFrame());
  EXPECT_NE(driver.PaneText(0), "Saving objects...");
}

TEST_F(UsersManagerTest, InstallIsOfferedOnlyOnlineWithUserEdit)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  std::string text;
  bool shown = false, enabled = true;
  InManager([&](NxDialogDriver &d) {
    text = d.Text(ID_USERS_INSTALL).GetString();
    shown = d.Visible(ID_USERS_INSTALL);
    enabled = d.Enabled(ID_USERS_INSTALL);
  });
  EXPECT_EQ(text, "Install...");
  EXPECT_TRUE(shown);
  EXPECT_FALSE(enabled);
}

TEST_F(UsersManagerTest, AUserFromATemplateAndTheUserDatabaseInstalled)
{
  ServeAndConnect();
  ASSERT_EQ("ok", server->Command("rule subject=get-candidates body=(body :candidates (c : (corp-gw :type (gateway))))"));
  std::vector<MenuRow> rows;
  std::vector<std::string> tabs;
  bool installEnabled = false;
  std::string button;
  InManager(
      [&](NxDialogDriver &d) {
        installEnabled = d.Enabled(ID_USERS_INSTALL);
        rows = NewMenu(d, 10200);
        d.Click(ID_USERS_INSTALL);
      },
      [&](NxDialogScript &script) {
        script.Expect("User Properties", [&](NxDialogDriver &d) {
          d.Type(IDC_USRGEN_NAME, "zed");
          d.SelectTab(2);
          EXPECT_EQ(d.CurSel(IDC_USRAUTH_SCHEME), 3);  // the template's scheme
          d.Type(IDC_INTERNAL_PASSWORD, "zed-pw");
          d.Click(IDOK);
        });
        script.Expect(IDD_INSTALL_TARGET_LIST, [](NxDialogDriver &d) {
          static_cast<CInstallTargetListDlg *>(d.Dialog())->List().SetCheck(0, 1);
          d.Click(IDOK);
        });
        script.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
          while (d.Text(IDC_OPERATION_BUTTON) != "&Close")
            if (!NxPumpMessage(NX_MSG_ALL))
              NxWaitMessage(NX_MSG_ALL, -1);
          button = d.Text(IDC_OPERATION_BUTTON).GetString();
          d.Click(IDC_OPERATION_BUTTON);
        });
      });
  EXPECT_TRUE(installEnabled);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[4].text, "Default");
  // The template's details first, then the new user with them.
  std::vector<std::string> subjects;
  for (auto &r : server->Requests()) {
    NxSet *s = nxset_from_string(r.second.c_str());
    const char *subject = s ? GetAttrString(s, NxAtom("subject")) : "";
    if (!strcmp(subject, "get-template") || !strcmp(subject, "set-user") || !strcmp(subject, "database-download"))
      subjects.push_back(subject);
    if (s)
      nxset_release(s);
  }
  EXPECT_EQ(subjects, (std::vector<std::string>{"get-template", "get-template", "set-user", "database-download"}));
  std::vector<NxSet *> saved = Requests("set-user");
  ASSERT_EQ(saved.size(), 1u);
  NxSet *user = saved[0]->Find(NxAtom("body"))->Find(NxAtom("user"));
  EXPECT_STREQ(user->Name().Text(), "zed");
  EXPECT_STREQ(GetAttrString(user, NxAtom("auth_method")), "Internal Password");
  EXPECT_STREQ(GetAttrString(user, NxAtom("type")), "user");
  for (NxSet *s : saved)
    nxset_release(s);
  EXPECT_EQ(button, "&Close");
  // Without User Edit the database cannot be installed, nor users made.
  app->GetStore()->SetPermissions(0x7fffffff & ~0x10);
  InManager([](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(ID_USERS_INSTALL));
    EXPECT_FALSE(d.Enabled(IDC_ADDOBJ_NEW));
    EXPECT_EQ(d.Text(IDC_ADDOBJ_EDIT), "&View");
  });
}

TEST_F(UsersManagerTest, AUserGroupIsEditedInTheGroupDialogWithoutTemplates)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  CNxObject *ops = Users()->Lookup("ops");
  ASSERT_NE(ops, nullptr);
  std::vector<std::string> offered;
  NxDialogScript script;
  script.Expect(IDD_GROUP_PROPERTIES, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListBox *>(d.Item(IDC_GROUP_OUT));
    for (int i = 0; i < list->GetCount(); ++i)
      offered.push_back(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetName());
    d.Type(IDC_GROUP_NAME, "operators");
    d.Click(IDOK);
  });
  Users()->Remove(ops, nullptr);
  EXPECT_EQ(ops->Edit(), 0);
  Users()->Add(ops, nullptr);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "Default"), 0);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "All Users"), 1);
  EXPECT_EQ(ops->GetName(), std::string("operators"));
  EXPECT_STREQ(GetAttrString(ops->GetSet(), NxAtom("old-name")), "ops");
  EXPECT_TRUE(app->GetStore()->IsObjectsModified());
  // Cancel: nothing changes but the name remembered.
  NxDialogScript cancel;
  cancel.Expect(IDD_GROUP_PROPERTIES, [](NxDialogDriver &d) {
    d.Type(IDC_GROUP_NAME, "gone");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(ops->Edit(), 2);
  EXPECT_EQ(ops->GetName(), std::string("operators"));
  EXPECT_STREQ(GetAttrString(ops->GetSet(), NxAtom("old-name")), "operators");
}

// A client method ticked with the space bar on the user's Encryption page is
// saved as one ticked with the mouse: both reach the user, a save and a
// restart.
TEST_F(UsersManagerTest, AMethodTickedWithTheSpaceBarIsSavedAsAClickedOne)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  ASSERT_NE(Users()->Lookup("alice"), nullptr);
  std::vector<std::string> rows;
  std::vector<int> checks;
  InManager(
      [&](NxDialogDriver &d) {
        auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
        int at = list->FindStringExact(-1, "alice");
        ASSERT_GE(at, 0);
        d.Select(IDC_ADDOBJ_LIST, at);
        d.Click(IDC_ADDOBJ_EDIT);
      },
      [&](NxDialogScript &script) {
        script.Expect("User Properties", [&](NxDialogDriver &d) {
          for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
            if (d.Sheet()->GetPage(i)->GetCaption() == "Encryption")
              d.SelectTab(i);
          auto *list = dynamic_cast<CNxObjSelectListbox *>(d.Item(IDC_USRENC_METHODS));
          ASSERT_NE(list, nullptr);
          for (int i = 0; i < list->GetCount(); ++i) {
            rows.push_back(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetRuntimeClass()->m_lpszClassName);
            // Row 0 by the space bar, row 1 by a click on its box.
            if (i == 0) {
              d.Select(IDC_USRENC_METHODS, i);
              d.Key(IDC_USRENC_METHODS, VK_SPACE);
            } else {
              d.ClickItem(IDC_USRENC_METHODS, i, 4);
            }
            while (NxPumpMessage(NX_MSG_ALL)) {
            }
            checks.push_back(list->GetCheck(i));
          }
          d.Click(IDOK);
        });
      });
  ASSERT_EQ(rows, (std::vector<std::string>{"CNxEncryptNXZClientObj", "CNxEncryptISAKMPClientObj"}));
  EXPECT_EQ(checks, (std::vector<int>{1, 1}));
  auto client = [&] {
    CNxObject *alice = Users()->Lookup("alice");
    return alice ? alice->GetSet()->Find(NxAtom("userc")) : nullptr;
  };
  ASSERT_NE(client(), nullptr);
  EXPECT_STREQ(GetAttrString(client(), NxAtom("keym")), "DES") << "ticked with the space bar";
  EXPECT_NE(client()->Find(NxAtom("isakmp.encmethods")), nullptr) << "ticked with the mouse";

  ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
  app.reset();
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(client(), nullptr);
  EXPECT_STREQ(GetAttrString(client(), NxAtom("keym")), "DES");
  EXPECT_NE(client()->Find(NxAtom("isakmp.encmethods")), nullptr);
}

// A template may be removed once its details are read, unless they mark it
// as not to be deleted; a template that stays says why in the comment pane.
// The removal reaches the users file (local) or the server, and a restart.
struct TemplateRow {
  std::string comment;
  bool removable;
};

class TemplateRemoveTest : public UsersManagerTest {
protected:
  // Two templates nothing uses (Default is an account unit's): guests
  // marked as not to be deleted, staff not.
  void AddTemplates()
  {
    Edit("users.nxs", "\t: (Default\n",
         "\t: (guests\n\t\t:type (template)\n\t\t:notdelete (true)\n\t\t:comments (\"Visitors\")\n\t)\n"
         "\t: (staff\n\t\t:type (template)\n\t\t:notdelete (false)\n\t)\n\t: (Default\n");
  }
  // What the manager shows for `name` once selected with the mouse.
  static TemplateRow Row(NxDialogDriver &d, const char *name)
  {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    int at = list->FindStringExact(-1, name);
    EXPECT_GE(at, 0) << name;
    d.ClickItem(IDC_ADDOBJ_LIST, at, 20);
    return {d.Text(IDC_ADDOBJ_COMMENT).GetString(), d.Enabled(IDC_ADDOBJ_REMOVE)};
  }
  // Checks what is offered for both templates, then removes staff.
  void RemoveStaff()
  {
    TemplateRow kept, removable, after;
    bool listedAfter = true;
    InManager(
        [&](NxDialogDriver &d) {
          kept = Row(d, "guests");
          removable = Row(d, "staff");
          d.Click(IDC_ADDOBJ_REMOVE);
          auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
          listedAfter = list->FindStringExact(-1, "staff") >= 0;
        },
        [](NxDialogScript &script) {
          script.Expect(842, [](NxDialogDriver &d) {
            EXPECT_TRUE(d.Visible(IDC_REMOVE_YES)) << "the removal is offered";
            d.Click(IDC_REMOVE_YES);
          });
        });
    EXPECT_FALSE(kept.removable);
    EXPECT_EQ(kept.comment, "Not removable: marked as not deletable.\nVisitors");
    EXPECT_TRUE(removable.removable);
    EXPECT_EQ(removable.comment, "");
    EXPECT_FALSE(listedAfter);
    EXPECT_EQ(Users()->Lookup("staff"), nullptr);
  }
};

TEST_F(TemplateRemoveTest, ATemplateIsRemovedLocallyUnlessMarkedKept)
{
  AddTemplates();
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  RemoveStaff();
  ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
  {
    std::ifstream in(policy + "/users.nxs");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("(staff"), std::string::npos) << text;
    EXPECT_NE(text.find("(guests"), std::string::npos) << text;
  }
  app.reset();
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(Users()->Lookup("staff"), nullptr);
  ASSERT_NE(Users()->Lookup("guests"), nullptr);
  EXPECT_STREQ(GetAttrString(Users()->Lookup("guests")->GetSet(), NxAtom("notdelete")), "true");
}

TEST_F(TemplateRemoveTest, ATemplateIsRemovedOnTheServerUnlessMarkedKept)
{
  AddTemplates();
  ServeAndConnect();
  RemoveStaff();
  std::vector<NxSet *> deleted = Requests("delete-template");
  ASSERT_EQ(deleted.size(), 1u);
  NxSet *body = deleted[0]->Find(NxAtom("body"));
  NxSet *gone = body ? body->Find(NxAtom("template")) : nullptr;
  ASSERT_NE(gone, nullptr);
  EXPECT_STREQ(gone->Name().Text(), "staff");
  for (NxSet *s : deleted)
    nxset_release(s);
  app.reset();
  ASSERT_TRUE(StartConnected());
  EXPECT_EQ(Users()->Lookup("staff"), nullptr);
  EXPECT_NE(Users()->Lookup("guests"), nullptr);
}

// Details the server will not give leave the template greyed, and say so.
TEST_F(TemplateRemoveTest, ATemplateWhoseDetailsFailedStaysAndSaysWhy)
{
  ServeAndConnect();
  ASSERT_EQ("ok", server->Command("rule subject=get-template status=error code=5 errtext=Unknown%20template"));
  boxes.Answer(IDOK);
  TemplateRow row;
  InManager([&](NxDialogDriver &d) { row = Row(d, "Default"); });
  EXPECT_FALSE(row.removable);
  EXPECT_EQ(row.comment, "Not removable: details not read.");
}

// A template made in the manager is known whole: it may be removed at once.
TEST_F(TemplateRemoveTest, ATemplateJustMadeMayBeRemoved)
{
  ServeAndConnect();
  TemplateRow row;
  InManager(
      [&](NxDialogDriver &d) {
        NewMenu(d, 32822);
        row = Row(d, "trainees");
      },
      [](NxDialogScript &script) {
        script.Expect("User Definition Template", [](NxDialogDriver &d) {
          d.Type(IDC_USRGEN_NAME, "trainees");
          d.Click(IDOK);
        });
      });
  EXPECT_TRUE(row.removable);
  EXPECT_EQ(row.comment, "");
}

// ------------------------------------------------------------ a renamed user

// A user renamed in the manager stays a member of every group that held it:
// the users file, or the server's groups, name it by its new name, and the
// next start finds it in its groups, whatever was answered at the end.
class UserRenameTest : public UsersManagerTest {
protected:
  struct GroupLists {
    std::vector<std::string> in, out;
  };
  static std::vector<std::string> Texts(NxDialogDriver &d, int id)
  {
    std::vector<std::string> out;
    auto *list = static_cast<CListBox *>(d.Item(id));
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      out.push_back(text.GetString());
    }
    return out;
  }
  static void PickRow(NxDialogDriver &d, const char *name)
  {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    int at = list->FindStringExact(-1, name);
    ASSERT_GE(at, 0) << name;
    NxUiDriver(d.Window()).ClickRow(IDC_ADDOBJ_LIST, at);
  }
  // Manage > Users, alice picked with the mouse, Edit, the name typed over
  // with alice2, OK in the sheet, then Close.
  void RenameAlice()
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      PickRow(d, "alice");
      ui.Click(IDC_ADDOBJ_EDIT);
      ui.Click(IDOK);
    });
    script.Expect("User Properties", [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.KeyIn(IDC_USRGEN_NAME, 'A', MK_CONTROL);
      ui.Type("alice2");
      EXPECT_EQ(d.Text(IDC_USRGEN_NAME), "alice2");
      ui.Click(IDOK);
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(kManageUsers));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // What the group's dialog lists, opened from the manager and cancelled.
  GroupLists ListsOf(const char *group)
  {
    GroupLists lists;
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      PickRow(d, group);
      ui.Click(IDC_ADDOBJ_EDIT);
      ui.Click(IDOK);
    });
    script.Expect(IDD_GROUP_PROPERTIES, [&](NxDialogDriver &d) {
      lists.in = Texts(d, IDC_GROUP_IN);
      lists.out = Texts(d, IDC_GROUP_OUT);
      NxUiDriver(d.Window()).Click(IDCANCEL);
    });
    EXPECT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(kManageUsers));
    EXPECT_EQ(script.Remaining(), 0u);
    return lists;
  }
  // File > Exit, "Save changes?" answered (0: nothing is asked); the editor ends.
  void ExitAnswering(int answer)
  {
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    if (answer)
      boxes.Answer(answer);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_APP_EXIT));
    NxUiDriver::Settle();
    if (answer) {
      ASSERT_FALSE(boxes.Shown().empty());
      EXPECT_EQ(boxes.Shown()[0].text, "Save changes?");
    } else {
      EXPECT_TRUE(boxes.Shown().empty()) << "all was saved";
    }
    EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor ended";
    app->ExitInstance();
    app.reset();
    boxes.Clear();
  }
  static bool Has(const std::vector<std::string> &names, const char *name)
  {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  void ExpectAlice2InHerGroups()
  {
    for (const char *group : {"ops", "All Users"}) {
      SCOPED_TRACE(group);
      GroupLists lists = ListsOf(group);
      EXPECT_TRUE(Has(lists.in, "alice2"));
      EXPECT_FALSE(Has(lists.out, "alice2")) << "not in Group";
      EXPECT_FALSE(Has(lists.in, "alice"));
    }
    EXPECT_EQ(Users()->Lookup("alice"), nullptr);
  }
};

TEST_F(UserRenameTest, LocallyTheGroupsKeepTheRenamedUserAcrossASaveAndARestart)
{
  const std::string bundled = [&] {
    std::ifstream in(policy + "/users.nxs");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  ASSERT_TRUE(StartLocal());
  RenameAlice();
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  ExitAnswering(0);
  // The file names itself as the bundled one does, and keeps that one as
  // its old copy.
  std::ifstream in(policy + "/users.nxs");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.rfind("(users\n", 0), 0u) << text.substr(0, 40);
  std::ifstream old(policy + "/users.old");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>()), bundled);
  ASSERT_TRUE(StartLocal());
  ExpectAlice2InHerGroups();
}

TEST_F(UserRenameTest, AgainstTheServerTheGroupsKeepTheRenamedUserWhateverTheAnswerAtExit)
{
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
    ServeAndConnect();
    RenameAlice();
    ExitAnswering(answer);
    ASSERT_TRUE(StartConnected());
    boxes.AllowUnscriptedOk(false);
    ExpectAlice2InHerGroups();
    app->ExitInstance();
    app.reset();
  }
}

}  // namespace
