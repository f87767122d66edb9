// The Groups and Location pages of the user sheet: moving groups and
// network objects between their lists, Any standing alone, the objects a
// location refuses, and the names the store does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rulewright/objdlg/userfixture.h"

namespace {

// Drives the user sheet with scripted dialog steps and compares what the list boxes show with what
// the user's set holds once the sheet closes. SetUp adds a cluster, its member node and groups
// holding them directly or nested, then alice, who is in ops and has web as destination. Most
// Location tests go through OnLocation, which ends in OK; the others call EditUser to visit more
// pages or cancel. Names reads a list on screen, List reads the saved attribute, and boxes both
// answers and records message boxes.
class UserListTest : public UserSheetFixture {
protected:
  void SetUp() override
  {
    // Has to come first: web, looked up by Net below, is not made here, so it must already be in
    // the store.
    UserSheetFixture::SetUp();
    Make(RUNTIME_CLASS(CNxGatewayClusterNetObj), "(cl :type (gateway_cluster))", NXCAT_NETOBJ);
    Make(RUNTIME_CLASS(CNxHostNetObj), "(node1 :type (gateway) :cluster_member (true) :gateway_cluster (cl))", NXCAT_NETOBJ);
    // node1 two levels down: deep holds inner, inner holds node1.
    inner = static_cast<CNxGroupObj *>(Make(RUNTIME_CLASS(CNxGroupObj), "(inner :type (group))", NXCAT_NETOBJ));
    // Groups are filled with object pointers, so each member is made before the group that takes
    // it: node1, then inner, then deep.
    inner->GetMembers().AddTail(Net("node1"));
    deep = static_cast<CNxGroupObj *>(Make(RUNTIME_CLASS(CNxGroupObj), "(deep :type (group))", NXCAT_NETOBJ));
    deep->GetMembers().AddTail(Net("web"));
    deep->GetMembers().AddTail(inner);
    withCluster = static_cast<CNxGroupObj *>(Make(RUNTIME_CLASS(CNxGroupObj), "(with-cl :type (group))", NXCAT_NETOBJ));
    withCluster->GetMembers().AddTail(Net("cl"));
    // alice gets no sources attribute, so her Source list starts empty, which the Any test and the
    // first group case build on.
    alice = User("(alice :type (user) :color (black) :groups (: (ops :type (usrgroup))) :destinations (: (web)))");
  }
  // Opens alice's Location page for the step, then presses OK.
  int OnLocation(std::function<void(NxDialogDriver &)> step)
  {
    // The result is the sheet's own: 1 for an OK that changed neither name nor colour, as in these
    // tests.
    return EditUser(alice, [&](NxDialogDriver &d) {
      Tab(d, "Location");
      step(d);
      d.Click(IDOK);
    });
  }
  CNxGroupObj *inner = nullptr, *deep = nullptr, *withCluster = nullptr;
  CNxObject *alice = nullptr;
};

// The lists go from sales | ops to nothing | ops, sales after Add, then ops | sales after Delete.
// The double click brings ops back behind sales, hence the saved order sales, ops.
TEST_F(UserListTest, GroupsMoveBothWaysAndAreSavedWithTheirType)
{
  Row available, member;
  EXPECT_EQ(EditUser(alice, [&](NxDialogDriver &d) {
    Tab(d, "Groups");
    available = Names(d, IDC_USRGRP_AVAILABLE);
    member = Names(d, IDC_USRGRP_MEMBER);
    EXPECT_FALSE(d.Enabled(IDC_USRGRP_ADD));
    Pick(d, IDC_USRGRP_AVAILABLE, {"sales"});
    EXPECT_TRUE(d.Enabled(IDC_USRGRP_ADD));
    d.Click(IDC_USRGRP_ADD);
    EXPECT_EQ(Names(d, IDC_USRGRP_AVAILABLE), Row{});
    Pick(d, IDC_USRGRP_MEMBER, {"ops"});
    d.Click(IDC_USRGRP_DELETE);
    EXPECT_EQ(Names(d, IDC_USRGRP_AVAILABLE), Row{"ops"});
    // A double click on a row does what Add does; ops is the only row left, so index 0 is ops.
    d.DoubleClick(IDC_USRGRP_AVAILABLE, 0);
    d.Click(IDOK);
  }), 1);
  EXPECT_EQ(available, Row{"sales"});  // groups only, not the template
  EXPECT_EQ(member, Row{"ops"});
  EXPECT_EQ(List(alice, "groups"), (Row{"sales", "ops"}));
  // List compares names only, so the type inside each saved reference is read separately.
  NxSet *groups = alice->GetSet()->Find(NxAtom("groups"));
  for (int i = 0; i < groups->Count(); ++i)
    EXPECT_STREQ(GetAttrString(groups->ValueAt(i), NxAtom("type")), "usrgroup");
}

// Adding Any to a list holding web leaves only Any, and adding mail to that leaves only mail, so
// Any never shares a list with another object.
TEST_F(UserListTest, AnyStandsAloneBothWaysAndTheLastDeleteLeavesIt)
{
  Row afterAny, afterMail, sources;
  EXPECT_EQ(OnLocation([&](NxDialogDriver &d) {
    EXPECT_EQ(Names(d, IDC_USRLOC_DEST), Row{"web"});
    Pick(d, IDC_USRLOC_OBJECTS, {"Any"});
    d.Click(IDC_USRLOC_DST_ADD);
    afterAny = Names(d, IDC_USRLOC_DEST);
    Pick(d, IDC_USRLOC_OBJECTS, {"mail"});
    d.Click(IDC_USRLOC_DST_ADD);
    afterMail = Names(d, IDC_USRLOC_DEST);
    // The Source list starts empty; a delete of its last object leaves Any.
    Pick(d, IDC_USRLOC_OBJECTS, {"lan"});
    d.Click(IDC_USRLOC_SRC_ADD);
    Pick(d, IDC_USRLOC_SOURCE, {"lan"});
    d.Click(IDC_USRLOC_SRC_DELETE);
    sources = Names(d, IDC_USRLOC_SOURCE);
  }), 1);
  EXPECT_EQ(afterAny, Row{"Any"});
  EXPECT_EQ(afterMail, Row{"mail"});
  EXPECT_EQ(sources, Row{"Any"});
  EXPECT_EQ(List(alice, "destinations"), Row{"mail"});
  EXPECT_EQ(List(alice, "sources"), Row{"Any"});
  // Compares pointers: the saved element must be the set of the store's own Any object, not
  // another set that happens to be named Any.
  EXPECT_EQ(alice->GetSet()->Find(NxAtom("sources"))->ValueAt(0), store.GetAnyObject()->GetSet());
}

TEST_F(UserListTest, ClustersTheirMembersAndGroupsHoldingThemAreRefused)
{
  Row offered;
  OnLocation([&](NxDialogDriver &d) { offered = Names(d, IDC_USRLOC_OBJECTS); });
  EXPECT_EQ(offered.front(), "Any");
  // The cluster itself is not even offered, while its member and the groups around it are offered
  // and refused on Add.
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "cl"), 0);
  // One name for each way to be refused: node1 is a cluster member, deep reaches node1 through
  // inner, and with-cl holds the cluster directly.
  for (const char *name : {"node1", "deep", "with-cl"}) {
    SCOPED_TRACE(name);
    boxes.Clear();
    boxes.Answer(IDOK);
    // GetSelCount gives a count or -1, so -2 can only mean that the step never ran.
    int selected = -2;
    Row destinations;
    OnLocation([&](NxDialogDriver &d) {
      Pick(d, IDC_USRLOC_OBJECTS, {name});
      d.Click(IDC_USRLOC_DST_ADD);
      selected = static_cast<CListBox *>(d.Item(IDC_USRLOC_OBJECTS))->GetSelCount();
      destinations = Names(d, IDC_USRLOC_DEST);
    });
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "The Object you selected is not supported because it's include Cluster Gateway or Cluster Gateway "
              "Member.\nPlease change your selection to Object that don't include such Objects.");
    EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
    // The refusal also clears the selection in the list of network objects.
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(destinations, Row{"web"});
  }
  EXPECT_EQ(List(alice, "destinations"), Row{"web"});
}

TEST_F(UserListTest, AGroupIsAddedWholeOrMemberByMemberAsAsked)
{
  // Yes adds the members web and mail, No adds servers as one entry, and Cancel adds nothing.
  struct Case {
    int answer;
    Row sources;
  } cases[] = {{IDYES, {"web", "mail"}}, {IDNO, {"servers"}}, {IDCANCEL, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    boxes.Clear();
    boxes.Answer(c.answer);
    // Every pass ends in OK and saves its sources. Without this the No case would start from web
    // and mail.
    RemoveAttr(alice->GetSet(), NxAtom("sources"));
    OnLocation([&](NxDialogDriver &d) {
      size_t offered = Names(d, IDC_USRLOC_OBJECTS).size();
      Pick(d, IDC_USRLOC_OBJECTS, {"servers"});
      d.Click(IDC_USRLOC_SRC_ADD);
      // Copied, not moved: the network objects stay on offer.
      EXPECT_EQ(Names(d, IDC_USRLOC_OBJECTS).size(), offered);
    });
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Would you like to add each member of the group servers separately?");
    EXPECT_EQ(List(alice, "sources"), c.sources);
  }
}

// Unknown names are hidden while editing and put back behind the shown ones on OK: web is shown,
// mail is added, and web, mail, ghost are saved. Destinations lose their ghost because Any was
// added.
TEST_F(UserListTest, NamesTheStoreLacksSurviveASaveUnlessAnyIsListed)
{
  RemoveAttr(alice->GetSet(), NxAtom("destinations"));
  alice->GetSet()->Set(NxAtom("sources"), ParseSet("(: (ghost) : (web))"));
  alice->GetSet()->Set(NxAtom("destinations"), ParseSet("(: (ghost))"));
  alice->GetSet()->Set(NxAtom("groups"), ParseSet("(: (ops :type (usrgroup)) : (far-away :type (usrgroup)))"));
  Row sourcesShown, groupsShown;
  EXPECT_EQ(EditUser(alice, [&](NxDialogDriver &d) {
    Tab(d, "Groups");
    groupsShown = Names(d, IDC_USRGRP_MEMBER);
    Pick(d, IDC_USRGRP_AVAILABLE, {"sales"});
    d.Click(IDC_USRGRP_ADD);
    Tab(d, "Location");
    sourcesShown = Names(d, IDC_USRLOC_SOURCE);
    Pick(d, IDC_USRLOC_OBJECTS, {"mail"});
    d.Click(IDC_USRLOC_SRC_ADD);
    Pick(d, IDC_USRLOC_OBJECTS, {"Any"});
    d.Click(IDC_USRLOC_DST_ADD);
    // Leaving and coming back shows the same lists.
    Tab(d, "Time");
    Tab(d, "Location");
    EXPECT_EQ(Names(d, IDC_USRLOC_SOURCE), (Row{"web", "mail"}));
    d.Click(IDOK);
  }), 1);
  EXPECT_EQ(groupsShown, Row{"ops"});
  EXPECT_EQ(sourcesShown, Row{"web"});
  EXPECT_EQ(List(alice, "groups"), (Row{"ops", "sales", "far-away"}));
  EXPECT_EQ(List(alice, "sources"), (Row{"web", "mail", "ghost"}));
  EXPECT_EQ(List(alice, "destinations"), Row{"Any"});
}

TEST_F(UserListTest, WithoutUserEditNothingMoves)
{
  // Clears the user permission alone and leaves the other bits set.
  store.SetPermissions(0xFFFFFFFF & ~RW_USER_PERMISSION);
  EXPECT_EQ(EditUser(alice, [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDOK));
    Tab(d, "Groups");
    EXPECT_TRUE(d.Enabled(IDC_USRGRP_AVAILABLE));
    EXPECT_TRUE(d.Enabled(IDC_USRGRP_MEMBER));
    Pick(d, IDC_USRGRP_AVAILABLE, {"sales"});
    EXPECT_FALSE(d.Enabled(IDC_USRGRP_ADD));
    // A double click does not go through the disabled buttons, so it is tried separately on both
    // pages.
    d.DoubleClick(IDC_USRGRP_AVAILABLE, 0);
    d.DoubleClick(IDC_USRGRP_MEMBER, 0);
    EXPECT_EQ(Names(d, IDC_USRGRP_MEMBER), Row{"ops"});
    Tab(d, "Location");
    EXPECT_TRUE(d.Enabled(IDC_USRLOC_OBJECTS));
    Pick(d, IDC_USRLOC_OBJECTS, {"mail"});
    EXPECT_FALSE(d.Enabled(IDC_USRLOC_SRC_ADD));
    d.DoubleClick(IDC_USRLOC_DEST, 0);
    EXPECT_EQ(Names(d, IDC_USRLOC_DEST), Row{"web"});
    d.Click(IDCANCEL);
  }), 2);
}

}  // namespace
