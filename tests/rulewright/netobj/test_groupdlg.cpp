// The group properties dialog and the group editor: which objects each list
// offers, the move buttons, circular insertions, refused renames, what OK and
// Cancel leave in the group, the write permission, and a group edited from
// the Manage menu against the test server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxqueryobj.h"
#include "common/nxusrobj.h"
#include "common/registryfuncs.h"
#include "netobj/groupdlg.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxsetio.h"
#include "platform/test/framedriver.h"
#include "rules/addobjdlg.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Drives the group properties dialog through scripted clicks and compares the names in its two
// lists, the message boxes and the group's stored members with what each case expects. MakeGroup
// and ExcludeFromGroups prepare the store, Listed and SelectNamed work on the open dialog, and
// Members reads the group once the dialog is gone. The last test goes through the main frame and
// the test server instead and reads the saved file. The store is kept in a global because the hook
// that returns it is a lambda without captures, which cannot reach the fixture's member.
CNxObjectStore *g_groupStore = nullptr;

// Each item's data pointer is the object itself, so the names come from the objects and not from
// the drawn text. The result keeps the list's order, which several checks rely on, and a missing
// control gives an empty result.
std::vector<std::string> Listed(NxDialogDriver &d, int id)
{
  auto *list = static_cast<CListBox *>(d.Item(id));
  std::vector<std::string> out;
  for (int i = 0; list && i < list->GetCount(); ++i)
    out.push_back(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetName());
  return out;
}

// Listed returns one name per item in list order, so an index into its result is also the list
// index. A missing name is recorded as a failure, but the step goes on with the selection
// unchanged.
void SelectNamed(NxDialogDriver &d, int id, const char *name)
{
  std::vector<std::string> names = Listed(d, id);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) {
      d.Select(id, int(i));
      return;
    }
  ADD_FAILURE() << name << " is not in list " << id;
}

// GetNext returns the current member and moves pos on, to null after the last one. The order is
// that of the group's member list, so the comparisons check order as well as content.
std::vector<std::string> Members(CNxGroupObj *group)
{
  std::vector<std::string> out;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    out.push_back(static_cast<CNxObject *>(group->GetMembers().GetNext(pos))->GetName());
  return out;
}

class GroupDialogTest : public NetObjSheetFixture {
protected:
  std::unique_ptr<CRulewrightApp> app;

  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    app = std::make_unique<CRulewrightApp>();
    g_groupStore = &store;
    NxSetAppHooks({[] { return g_groupStore; }, nullptr, nullptr, nullptr});
    app->GetAppConf().SetMode(RW_MODE_STANDARD);
  }
  void TearDown() override
  {
    app.reset();
    // The hook is pointed at the fixture's store again once the app is gone, with the base
    // TearDown still to run.
    NxSetAppHooks({[] { return g_groupStore; }, nullptr, nullptr, nullptr});
    NetObjSheetFixture::TearDown();
  }
  // A group as the store makes one: its query read, its members resolved.
  template <class Group = CNxGroupObj>
  Group *MakeGroup(const std::string &text, int category = NXCAT_NETOBJ)
  {
    // The order matters: OnLoaded works on the attached set, and the members are resolved last,
    // against the category that holds them. Objects named as members must therefore be in that
    // category before the group is made.
    auto *group = new Group;
    group->AttachSet(ParseSet(text));
    group->OnLoaded();
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this function
    // returns the group.
    EXPECT_TRUE(store.GetCategory(category)->Add(group, nullptr)) << text;
    group->ResolveMembers(store.GetCategory(category));
    return group;
  }
  // Null when the name is unknown or belongs to an object that is not a group.
  CNxGroupObj *Group(const char *name) { return dynamic_cast<CNxGroupObj *>(Net(name)); }
  // The store's rule that keeps objects out of every group.
  void ExcludeFromGroups(const char *query)
  {
    auto *rule = new CNxQueryObj;
    // For "type = 'gateway'" this builds (All :type (query) :query ("type = 'gateway'")). The
    // query sits inside double quotes, so its own strings use single ones.
    rule->AttachSet(ParseSet(std::string("(All :type (query) :query (\"") + query + "\"))"));
    ASSERT_TRUE(store.GetCategory(NXCAT_GROUP_EXCLUSION_RULES)->Add(rule, nullptr));
  }
};

TEST_F(GroupDialogTest, TheListsOfferMembersAndWhatTheFilterAndTheStoreAllow)
{
  ExcludeFromGroups("type = 'gateway'");
  struct Case {
    const char *what;
    const char *query;  // null: the group has none
    std::vector<std::string> out, in;
  } cases[] = {
      {"no filter", nullptr, {"mail", "servers", "web"}, {"lan"}},
      {"filter true for hosts", "type = 'host'", {"mail", "web"}, {"lan"}},
      {"filter false for all", "type = 'router'", {}, {"lan"}},
      {"filter that does not parse", "(type = 'host'", {"mail", "servers", "web"}, {"lan"}},
  };
  // The filter narrows just the list of candidates: lan is a member and stays listed under each
  // filter, even the one for routers that leaves nothing to add. A filter that does not parse acts
  // as if there were none.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = "(picked :type (group)";
    if (c.query)
      text += std::string(" :query (\"") + c.query + "\")";
    // With the host filter the whole text is (picked :type (group) :query ("type = 'host'") :
    // (lan)).
    CNxGroupObj *group = MakeGroup(text + " : (lan))");
    std::vector<std::string> out, in;
    int result = EditObject(group, "Group Properties", [&](NxDialogDriver &d) {
      EXPECT_EQ(d.Text(IDC_GROUP_NAME), "picked");
      out = Listed(d, IDC_GROUP_OUT);
      in = Listed(d, IDC_GROUP_IN);
      d.Click(IDCANCEL);
    });
    // Edit results in these tests are 2 for a dropped edit and 0 for an accepted one.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(out, c.out);  // the gateway matches the store's "All" rule
    EXPECT_EQ(in, c.in);
    // Taken out of the category before the delete, so the store keeps no pointer to it and the
    // next case can use the name "picked" again.
    store.GetCategory(NXCAT_NETOBJ)->Remove(group, nullptr);
    delete group;
  }
}

TEST_F(GroupDialogTest, ButtonsFollowTheSelectionAndGroupsAreCheckedBeforeTheyJoin)
{
  CNxGroupObj *servers = Group("servers");
  // Since outer holds servers, putting outer into servers would close the loop servers, outer,
  // servers.
  MakeGroup("(outer :type (group) : (servers))");
  MakeGroup("(spare :type (group) : (gw))");
  // Each call of buttons appends Add and then Remove, so the four calls give four pairs: neither
  // with nothing selected, Add alone with outer picked, both once web is picked too, and Remove
  // alone after spare has moved over.
  std::vector<bool> states;
  auto buttons = [&](NxDialogDriver &d) {
    states.push_back(d.Enabled(IDC_GROUP_ADD));
    states.push_back(d.Enabled(IDC_GROUP_REMOVE));
  };
  std::vector<std::string> afterCircular, afterSpare, afterDoubleClicks;
  // The answers are queued before the dialog opens, because the boxes come up inside the clicks,
  // and they are used in the order given.
  boxes.Answer(IDOK);  // the circular insertion
  boxes.Answer(IDNO);  // "spare" joins as a group, not member by member
  int result = EditObject(servers, "Group Properties", [&](NxDialogDriver &d) {
    buttons(d);  // nothing selected
    SelectNamed(d, IDC_GROUP_OUT, "outer");
    buttons(d);
    d.Click(IDC_GROUP_ADD);  // outer holds the group being edited
    afterCircular = Listed(d, IDC_GROUP_IN);
    SelectNamed(d, IDC_GROUP_IN, "web");
    buttons(d);
    SelectNamed(d, IDC_GROUP_OUT, "spare");
    d.Click(IDC_GROUP_ADD);
    afterSpare = Listed(d, IDC_GROUP_IN);
    buttons(d);  // the moved item took its selection with it; web is still picked
    // The members now read web, mail, spare, so index 0 is web. Taking it out and bringing lan in
    // leaves mail, spare, lan.
    d.DoubleClick(IDC_GROUP_IN, 0);  // web goes out
    SelectNamed(d, IDC_GROUP_OUT, "lan");
    d.DoubleClick(IDC_GROUP_OUT, d.CurSel(IDC_GROUP_OUT));  // lan comes in
    afterDoubleClicks = Listed(d, IDC_GROUP_IN);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(states, (std::vector<bool>{false, false, true, false, true, true, false, true}));
  // Two boxes for three insertions: lan is not a group, so it joins without a question.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Circular insertions are forbidden !");
  EXPECT_EQ(boxes.Shown()[1].text, "Would you like to add each member of the group spare separately?");
  EXPECT_EQ(afterCircular, (std::vector<std::string>{"web", "mail"}));
  EXPECT_EQ(afterSpare, (std::vector<std::string>{"web", "mail", "spare"}));
  EXPECT_EQ(afterDoubleClicks, (std::vector<std::string>{"mail", "spare", "lan"}));
  // OK stores the members in the order the dialog's list showed them.
  EXPECT_EQ(Members(servers), (std::vector<std::string>{"mail", "spare", "lan"}));
}

TEST_F(GroupDialogTest, OkAppliesNameCommentColourAndMembers)
{
  CNxGroupObj *servers = Group("servers");
  // Cleared first, so the flag checked at the end must come from this edit and not from setting up
  // the store.
  store.GetCategory(NXCAT_NETOBJ)->SetModified(0);
  int result = EditObject(servers, "Group Properties", [&](NxDialogDriver &d) {
    d.Type(IDC_GROUP_NAME, "farm");
    d.Type(IDC_GROUP_COMMENT, "the web pair");
    auto *colours = static_cast<CComboBox *>(d.Item(IDC_GROUP_COLOR));
    // Looked up by its text, so the test does not depend on where red stands among the colours.
    d.Select(IDC_GROUP_COLOR, colours->FindStringExact(-1, "red"));
    SelectNamed(d, IDC_GROUP_IN, "mail");
    d.Click(IDC_GROUP_REMOVE);
    SelectNamed(d, IDC_GROUP_OUT, "lan");
    d.Click(IDC_GROUP_ADD);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(servers->GetName(), "farm");
  // The new name leads to the same object, so a rename keeps the object and does not replace it
  // with a copy.
  EXPECT_EQ(Net("farm"), servers);
  EXPECT_STREQ(GetAttrString(servers->GetSet(), NxAtom("comments")), "the web pair");
  EXPECT_STREQ(GetAttrString(servers->GetSet(), NxAtom("color")), "red");
  EXPECT_EQ(Members(servers), (std::vector<std::string>{"web", "lan"}));
  EXPECT_TRUE(store.GetCategory(NXCAT_NETOBJ)->IsModified());
}

// A name refused by the exchange keeps the dialog open; Cancel then leaves
// the group as it was, members the user moved meanwhile included.
TEST_F(GroupDialogTest, ATakenNameThenCancelLeavesTheMembers)
{
  CNxGroupObj *servers = Group("servers");
  bool openAfterOk = false;
  boxes.Answer(IDOK);
  int result = EditObject(servers, "Group Properties", [&](NxDialogDriver &d) {
    // The member is moved before the refused OK, so the final check shows that moves stay in the
    // dialog until the edit is accepted.
    SelectNamed(d, IDC_GROUP_IN, "web");
    d.Click(IDC_GROUP_REMOVE);
    d.Type(IDC_GROUP_NAME, "lan");
    d.Click(IDOK);
    // Read inside the step, because the dialog no longer exists once EditObject returns. It starts
    // as false, so a step that never ran would fail the check.
    openAfterOk = d.IsOpen();
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(openAfterOk);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("already"), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_STREQ(servers->GetName(), "servers");
  EXPECT_EQ(Members(servers), (std::vector<std::string>{"web", "mail"}));
}

// A group that an encryption domain or a logical server names keeps its
// name, and the whole edit is dropped.
TEST_F(GroupDialogTest, ARenameOfAGroupThatOtherObjectsNameIsRefused)
{
  // Each text turns gw into an object that points at servers through a refobj, first as an
  // encryption domain and then as the server group of a logical server.
  struct Case {
    const char *what, *object, *text;
  } cases[] = {
      {"encryption domain", "gw",
       "(gw :type (gateway) :encdomain (: (:type (refobj) :refname (\"#_servers\"))))"},
      {"logical server", "gw", "(gw :type (logical) :servers (:type (refobj) :refname (\"#_servers\")))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Replace(c.object, c.text);
    CNxGroupObj *servers = Group("servers");
    std::string refusal;
    int result = EditObject(
        servers, "Group Properties",
        [&](NxDialogDriver &d) {
          d.Type(IDC_GROUP_NAME, "servers2");
          d.Type(IDC_GROUP_COMMENT, "renamed");
          SelectNamed(d, IDC_GROUP_IN, "mail");
          d.Click(IDC_GROUP_REMOVE);
          d.Click(IDOK);
        },
        [&](NxDialogScript &script) {
          // The refusal arrives as a second dialog on top of the group's, so it needs a script
          // entry of its own; control 835 holds its message.
          script.Expect(842, [&](NxDialogDriver &d) {
            refusal = d.Text(835).GetString();
            d.Click(8);  // Close
          });
        });
    // Although OK was clicked, the result is the one Cancel gives, and the comment and the moved
    // member are dropped along with the name.
    EXPECT_EQ(result, 2);
    // A search that starts at 0 and may match only there is a prefix test; the rest of the message
    // is not checked.
    EXPECT_EQ(refusal.rfind("Can not change group name while it is in use", 0), 0u) << refusal;
    EXPECT_STREQ(servers->GetName(), "servers");
    EXPECT_STREQ(GetAttrString(servers->GetSet(), NxAtom("comments")), "");
    EXPECT_EQ(Members(servers), (std::vector<std::string>{"web", "mail"}));
    EXPECT_TRUE(boxes.Shown().empty());
  }
}

TEST_F(GroupDialogTest, WithoutTheWriteBitOnlyTheListsAndCancelWorkButUserGroupsStillChange)
{
  store.SetPermissions(0);
  const int always[] = {IDC_GROUP_OUT, IDC_GROUP_IN, IDCANCEL};
  const int never[] = {IDC_GROUP_NAME, IDC_GROUP_COMMENT, IDC_GROUP_COLOR, IDOK};
  // Starts as true, so the check below fails if the step never reaches the assignment.
  bool addAfterSelect = true;
  int result = EditObject(Group("servers"), "Group Properties", [&](NxDialogDriver &d) {
    for (int id : always)
      EXPECT_TRUE(d.Enabled(id)) << id;
    for (int id : never)
      EXPECT_FALSE(d.Enabled(id)) << id;
    SelectNamed(d, IDC_GROUP_OUT, "lan");
    // With the write permission a selection here enables Add, as the button test shows; without it
    // the button stays off.
    addAfterSelect = d.Enabled(IDC_GROUP_ADD);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, 2);
  EXPECT_FALSE(addAfterSelect);

  // A user group: its membership is the user database's to guard.
  for (const char *name : {"alice", "bob"}) {
    auto *user = new CNxUserObj;
    user->AttachSet(ParseSet(std::string("(") + name + " :type (user))"));
    ASSERT_TRUE(store.GetCategory(NXCAT_USERS)->Add(user, nullptr));
  }
  // The users were added to NXCAT_USERS first, because MakeGroup resolves alice against that
  // category.
  auto *staff = MakeGroup<CNxUserGroupObj>("(staff :type (usrgroup) : (alice))", NXCAT_USERS);
  NxDialogScript script;
  script.Expect("Group Properties", [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_GROUP_NAME));
    EXPECT_TRUE(d.Enabled(IDOK));
    SelectNamed(d, IDC_GROUP_OUT, "bob");
    EXPECT_TRUE(d.Enabled(IDC_GROUP_ADD));
    d.Click(IDC_GROUP_ADD);
    d.Click(IDOK);
  });
  // The dialog is built and run directly here, without the group's Edit, so the test sets the name
  // itself and gets IDOK back instead of an edit result.
  CGroupObjDlg dialog(staff, nullptr, nullptr);
  dialog.m_name = "staff";
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Members(staff), (std::vector<std::string>{"alice", "bob"}));
}

// From the Manage menu against the test server: the group's new members are
// saved into the server's objects file.
class GroupServerTest : public EditorServerFixture<AppFixture> {};

TEST_F(GroupServerTest, MembersMovedInTheDialogReachTheServersObjects)
{
  std::string answer = server->Command("database " + policy);
  ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
  // The answer is "ok " followed by the server's database directory, so dropping three characters
  // leaves the path.
  std::string dir = answer.substr(3);
  // Written before the connection is started, so that the editor is pointed at the test server's
  // port.
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  ASSERT_TRUE(StartConnected());
  boxes.AllowUnscriptedOk(false);
  NxDialogScript script;
  // The dialogs nest: clicking Edit here opens the group's dialog, and this step's own OK runs
  // only after that one has closed. Both entries must be in place before the menu command is sent.
  script.Expect(130, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    int at = list->FindStringExact(-1, "dmz-servers");
    ASSERT_GE(at, 0);
    d.Select(IDC_ADDOBJ_LIST, at);
    d.Click(IDC_ADDOBJ_EDIT);
    d.Click(IDOK);
  });
  script.Expect("Group Properties", [&](NxDialogDriver &d) {
    SelectNamed(d, IDC_GROUP_OUT, "corp-lan");
    d.Click(IDC_GROUP_ADD);
    SelectNamed(d, IDC_GROUP_IN, "web-srv");
    d.Click(IDC_GROUP_REMOVE);
    d.Click(IDOK);
  });
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(32816));  // Manage > Network Objects
  EXPECT_EQ(script.Remaining(), 0u);

  // Read from the server's directory and not from the editor's store, so the check covers the save
  // itself and not just the change in memory.
  FILE *f = fopen((dir + "/objects.nxs").c_str(), "r");
  ASSERT_NE(f, nullptr);
  NxSet *objects = nxset_addref(nxset_read_nodefs(f));
  fclose(f);
  ASSERT_NE(objects, nullptr);
  NxSet *netobj = objects->Find(NxAtom("netobj"));
  NxSet *group = nullptr;
  for (int i = 0; netobj && i < netobj->Count(); ++i)
    if (std::string(netobj->ValueAt(i)->Name().Text()) == "dmz-servers")
      group = netobj->ValueAt(i);
  ASSERT_NE(group, nullptr);
  std::vector<std::string> members;
  // Members are the entries with an empty key, while attributes such as the type carry one, so
  // this test leaves the attributes out.
  for (int i = 0; i < group->Count(); ++i)
    if (!*group->KeyAt(i).Text())
      members.push_back(group->ValueAt(i)->Name().Text());
  // The group began with web-srv and mail-srv; one was removed and corp-lan was appended at the
  // end.
  EXPECT_EQ(members, (std::vector<std::string>{"mail-srv", "corp-lan"}));
  nxset_release(objects);
}

}  // namespace
