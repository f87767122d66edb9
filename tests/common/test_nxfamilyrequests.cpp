// The requests of the objects kept outside the objects database (SPI keys,
// users, templates, user groups), over loopback to the test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/nxkeyobj.h"
#include "common/nxusrobj.h"
#include "familiesfixture.h"
#include "storesessionfixture.h"

namespace {

// Each test scripts the test server with server.Rule, calls Fetch, SaveToServer or
// RemoveFromServer on an object, then checks three things: the return value (1 for done, 0 for
// failed), the object's set, and the requests the server recorded. Message boxes are answered
// through boxes.
class FamilyRequestsTest : public StoreSessionFixture {
protected:
  // Forgets the requests recorded so far.
  void skipRequests() {
    // Reading the new requests is what uses them up, so a later expectOne counts just the requests
    // made after this call. The sets read belong to the caller and must be released.
    std::vector<NxSet *> r = newRequests();
    Release(r);
  }
  // The single new request's subject and its body's entry under key.
  void expectOne(const char *subject, const char *key, std::string *entryText) {
    // A failed ASSERT here returns from this helper and not from the test, which goes on with
    // entryText as it was before the call.
    std::vector<NxSet *> r = newRequests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_STREQ(get(r[0], "subject"), subject);
    NxSet *body = r[0]->Find(NxAtom("body"));
    NxSet *entry = body ? body->Find(NxAtom(key)) : nullptr;
    ASSERT_NE(entry, nullptr);
    // Called with no buffer, the function supplies the text itself. It is copied into the caller's
    // string before the request sets are released.
    const char *text = nxset_to_string(nullptr, 0, entry);
    *entryText = text ? text : "";
    Release(r);
  }

  // The set carries the object's name, so it is attached before Add registers the object in its
  // category. A refused Add is reported, but the object is still returned.
  CNxObject *add(const CRuntimeClass *cls, int category, const char *text) {
    CNxObject *object = DYNAMIC_DOWNCAST(CNxObject, cls->CreateObject());
    object->AttachSet(nxset_from_string(text));
    EXPECT_TRUE(loaded.store.GetCategory(category)->Add(object, nullptr));
    return object;
  }

  // gtest builds a new fixture for each test, so names such as u1, alice or Sales can be used
  // again without meeting objects from another test.
  FamiliesStore loaded;
};

}  // namespace

// The spi value tells which set is in use: 100 is the local one, 200 the one fetched. The steps
// build on each other, as save and delete are expected to send what the last good fetch left.
TEST_F(FamilyRequestsTest, SpiKeyFetchSaveAndDelete) {
  CNxObject *key = add(RUNTIME_CLASS(CNxSpiKeyObj), NXCAT_KEYS, "(k1 :type (spi) :spi (100))");
  NxSet *before = key->GetSet();

  // A reply that lacks the key's entry leaves the set alone.
  ASSERT_TRUE(server.Rule("subject=get-spi-key body=(body :other (x))"));
  EXPECT_EQ(key->Fetch(), 0);
  // The pointers are compared, not the contents, so replacing the set with an equal copy would
  // fail too.
  EXPECT_EQ(key->GetSet(), before);
  std::string sent;
  expectOne("get-spi-key", "spi", &sent);
  EXPECT_NE(sent.find("k1"), std::string::npos) << sent;

  // An error: shown with the server's text; the set stays.
  ASSERT_TRUE(server.Rule("subject=get-spi-key status=error code=7 errtext=No%20such%20key"));
  // The answer must be queued before the call, because the message box opens and closes inside
  // Fetch.
  boxes.Answer(IDOK);
  EXPECT_EQ(key->Fetch(), 0);
  // Boxes add up until Clear is called, so a count of one also shows that the earlier reply
  // without an entry failed without a message.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "No such key");
  EXPECT_STREQ(GetAttrString(key->GetSet(), "spi"), "100");
  skipRequests();

  // The reply's entry becomes the set; the fetched flag is not this class's business.
  ASSERT_TRUE(server.Rule("subject=get-spi-key body=(body :spi (k1 :type (spi) :spi (200) :auth (md5)))"));
  EXPECT_EQ(key->Fetch(), 1);
  EXPECT_STREQ(key->GetName(), "k1");
  EXPECT_STREQ(GetAttrString(key->GetSet(), "spi"), "200");
  EXPECT_STREQ(GetAttrString(key->GetSet(), "auth"), "md5");
  EXPECT_FALSE(key->GetFlags() & NXOBJ_FETCHED);
  skipRequests();

  // Save sends the set itself.
  ASSERT_TRUE(server.Rule("subject=set-spi-key"));
  EXPECT_EQ(key->SaveToServer(), 1);
  expectOne("set-spi-key", "spi", &sent);
  // The set given to add had no auth, so md5 in the request can have come only from the fetched
  // reply.
  EXPECT_NE(sent.find("md5"), std::string::npos) << sent;
  ASSERT_TRUE(server.Rule("subject=set-spi-key status=error code=3 errtext=Refused"));
  boxes.Answer(IDOK);
  EXPECT_EQ(key->SaveToServer(), 0);
  skipRequests();

  // A refused delete reports it, so the caller keeps the key; the object stays registered either way.
  ASSERT_TRUE(server.Rule("subject=delete-spi-key status=error code=3 errtext=In%20use"));
  boxes.Answer(IDOK);
  EXPECT_EQ(key->RemoveFromServer(), 0);
  expectOne("delete-spi-key", "spi", &sent);
  EXPECT_NE(sent.find("200"), std::string::npos) << "the whole set is sent: " << sent;
  ASSERT_TRUE(server.Rule("subject=delete-spi-key"));
  EXPECT_EQ(key->RemoveFromServer(), 1);
  EXPECT_EQ(loaded.store.GetCategory(NXCAT_KEYS)->Lookup("k1"), key);
  skipRequests();
}

// The same steps run for four classes that differ in the request subjects and in the name of the
// body's entry. Three words mark where a set came from: summary is local, while full and never
// come from the server.
TEST_F(FamilyRequestsTest, UserDatabaseObjectsFetchSaveAndDelete) {
  struct Case {
    const CRuntimeClass *cls;
    // Names the entry in both directions: the request's body carries the object under it, and the
    // reply is searched for it.
    const char *key;
    const char *get, *set, *del;
  } cases[] = {
      {RUNTIME_CLASS(CNxUserTemplateObj), "template", "get-template", "set-template", "delete-template"},
      {RUNTIME_CLASS(CNxUserObj), "user", "get-user", "set-user", "delete-user"},
      {RUNTIME_CLASS(CNxUserGroupObj), "group", "get-user-group", "set-user-group", "delete-user-group"},
      {RUNTIME_CLASS(CNxExternalUserGroupObj), "extusrgroup", "get-ext-usr-group", "set-ext-usr-group",
       "delete-ext-usr-group"},
  };
  // Each round registers its own u1 in the same category, so the round has to end by removing it
  // or the next would meet a name already taken.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.get);
    CNxObject *object = add(c.cls, NXCAT_USERS, "(u1 :color (red) :comments (summary))");
    NxSet *before = object->GetSet();
    std::string sent;

    // Without the class's entry in the reply the set is kept.
    ASSERT_TRUE(server.Rule(std::string("subject=") + c.get + " body=(body :other (u1 :comments (full)))"));
    // The reply does hold a u1, but under other. Fetch must go by the entry's key and not pick up
    // a set because its name matches.
    EXPECT_EQ(object->Fetch(), 0);
    EXPECT_EQ(object->GetSet(), before);
    expectOne(c.get, c.key, &sent);
    EXPECT_EQ(sent.find("summary"), std::string::npos) << "get- sends the name only: " << sent;
    EXPECT_NE(sent.find("u1"), std::string::npos) << sent;

    ASSERT_TRUE(server.Rule(std::string("subject=") + c.get + " status=error code=5 errtext=Unknown%20user"));
    boxes.Answer(IDOK);
    EXPECT_EQ(object->Fetch(), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unknown user");
    // The list of boxes is shared by the four rounds. Without clearing it, the check for exactly
    // one box would fail from the second round on.
    boxes.Clear();
    EXPECT_STREQ(GetAttrString(object->GetSet(), "comments"), "summary");
    skipRequests();

    ASSERT_TRUE(server.Rule(std::string("subject=") + c.get + " body=(body :" + c.key +
                            " (u1 :color (red) :comments (full) :expire (never)))"));
    EXPECT_EQ(object->Fetch(), 1);
    EXPECT_STREQ(GetAttrString(object->GetSet(), "comments"), "full");
    EXPECT_STREQ(GetAttrString(object->GetSet(), "expire"), "never");
    // A plain user group and a template note that their details were
    // fetched (a template's tell whether it may be removed).
    EXPECT_EQ(bool(object->GetFlags() & NXOBJ_FETCHED),
              c.cls == RUNTIME_CLASS(CNxUserGroupObj) || c.cls == RUNTIME_CLASS(CNxUserTemplateObj));
    skipRequests();

    ASSERT_TRUE(server.Rule(std::string("subject=") + c.set));
    EXPECT_EQ(object->SaveToServer(), 1);
    expectOne(c.set, c.key, &sent);
    // The word never was absent from the local set, so finding it shows that the save sends what
    // was fetched.
    EXPECT_NE(sent.find("never"), std::string::npos) << "the whole set: " << sent;
    ASSERT_TRUE(server.Rule(std::string("subject=") + c.set + " status=error code=3 errtext=Refused"));
    boxes.Answer(IDOK);
    EXPECT_EQ(object->SaveToServer(), 0);
    boxes.Clear();
    skipRequests();

    ASSERT_TRUE(server.Rule(std::string("subject=") + c.del + " status=error code=3 errtext=Refused"));
    boxes.Answer(IDOK);
    EXPECT_EQ(object->RemoveFromServer(), 0) << "refused: the caller keeps the object";
    boxes.Clear();
    expectOne(c.del, c.key, &sent);
    ASSERT_TRUE(server.Rule(std::string("subject=") + c.del));
    EXPECT_EQ(object->RemoveFromServer(), 1);
    skipRequests();
    EXPECT_EQ(loaded.store.GetCategory(NXCAT_USERS)->Lookup("u1"), object) << "the caller removes it";
    // Remove takes the object out of the category without destroying it, so the delete is a
    // separate step and has to come second.
    loaded.store.GetCategory(NXCAT_USERS)->Remove(object, nullptr);
    delete object;
  }
}

// A group's set names its members as nested entries without a key. Fetch turns those names into
// pointers to the user objects in the store, and SaveToServer writes the entries again from those
// objects.
TEST_F(FamilyRequestsTest, UserGroupTakesItsMembersFromTheFetchedSetAndSavesThemNested) {
  // Alice's colour is given here and not in the group's reply, so when it turns up in the saved
  // group it was taken from her own object.
  add(RUNTIME_CLASS(CNxUserObj), NXCAT_USERS, "(alice :type (user) :color (red))");
  add(RUNTIME_CLASS(CNxUserObj), NXCAT_USERS, "(bob :type (user))");
  CNxUserGroupObj *sales =
      static_cast<CNxUserGroupObj *>(add(RUNTIME_CLASS(CNxUserGroupObj), NXCAT_USERS, "(Sales :type (usrgroup))"));
  ASSERT_TRUE(server.Rule("subject=get-user-group body=(body :group (Sales :type (usrgroup) :color (green) "
                          ": (bob) : (nobody) : (alice)))"));
  // The members are looked up in the whole users list, which has nobody new.
  ASSERT_TRUE(server.Rule("subject=get-users-list body=(body :group (g))"));
  EXPECT_EQ(sales->Fetch(), 1);
  ASSERT_EQ(sales->GetMembers().GetCount(), 2);
  // Members follow the order of the group's set, bob before alice, although alice was added to the
  // store first. The name nobody has no user object and gives no member, hence two and not three.
  EXPECT_STREQ(static_cast<CNxObject *>(sales->GetMembers().GetHead())->GetName(), "bob");
  EXPECT_STREQ(static_cast<CNxObject *>(sales->GetMembers().GetTail())->GetName(), "alice");
  skipRequests();

  ASSERT_TRUE(server.Rule("subject=set-user-group"));
  EXPECT_EQ(sales->SaveToServer(), 1);
  std::vector<NxSet *> r = newRequests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_STREQ(get(r[0], "subject"), "set-user-group");
  NxSet *body = r[0]->Find(NxAtom("body"));
  NxSet *group = body ? body->Find(NxAtom("group")) : nullptr;
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(group->Name().Text(), "Sales");
  // The fetched order was bob, nobody, alice. The members found are written first and the
  // unresolved name follows them, so saving a group does not lose a member that has no object
  // here.
  EXPECT_EQ(ElementNames(group), (std::vector<std::string>{"bob", "alice", "nobody"}));
  // An empty key finds the nested entries written as ": (name ...)".
  NxSet *alice = FindAttrValue(group, "", "alice");
  ASSERT_NE(alice, nullptr);
  EXPECT_STREQ(get(alice, "color"), "red");
  EXPECT_STREQ(get(alice, "type"), "user");
  // Bob has no colour of his own. An empty result shows that neither alice's red nor the group's
  // green was given to him.
  EXPECT_STREQ(get(FindAttrValue(group, "", "bob"), "color"), "");
  Release(r);
}

// An access group needs the groups of the users list, a group's members the
// whole list: each loads what it needs once, and the members found are the
// users loaded from it.
TEST_F(FamilyRequestsTest, AccessGroupsAndMembersLoadTheUsersListTheyNeed) {
  ASSERT_TRUE(server.Rule("subject=get-users-list body=(body :group (g : (Sales :type (usrgroup))))"));
  ASSERT_TRUE(server.Rule("subject=get-users-list body=(body :group (g : (Sales :type (usrgroup)) "
                          ": (alice :type (user) :color (red)) : (bob :type (user))))"));
  // This reply serves both fetches of Sales through count=2. The two users list rules above have
  // no count and are used up in order, the groups first and then the whole list.
  ASSERT_TRUE(server.Rule("subject=get-user-group count=2 body=(body :group (Sales :type (usrgroup) : (bob) : (alice)))"));
  // This object lives on the stack and is never added to the store, yet its Fetch fills the
  // store's users category.
  CNxUserSourceObj access;
  access.AttachSet(nxset_from_string("(Sales@Any :type (usrgroup) :at (Any))"));
  EXPECT_EQ(access.Fetch(), 1);
  CNxObjectCategory *users = loaded.store.GetCategory(NXCAT_USERS);
  auto *sales = DYNAMIC_DOWNCAST(CNxUserGroupObj, users->Lookup("Sales"));
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(users->Lookup("alice"), nullptr);  // groups only so far
  // The first fetch gets the group and then, for its members, the whole users list. The second
  // asks for the group alone, since the list is already there.
  EXPECT_EQ(sales->Fetch(), 1);
  EXPECT_EQ(sales->Fetch(), 1);
  EXPECT_EQ(access.Fetch(), 1);

  std::vector<NxSet *> r = newRequests();
  std::vector<std::string> sent;
  for (NxSet *request : r) {
    std::string subject = get(request, "subject");
    // Both list requests have the same subject, so the type from the body is added to tell them
    // apart.
    if (subject == "get-users-list") subject += std::string(" ") + get(request->Find(NxAtom("body")), "type");
    sent.push_back(subject);
  }
  Release(r);
  // Four fetches make four requests, unevenly: the first access fetch sends one, the first of
  // Sales two, the second of Sales one, and the last access fetch none.
  EXPECT_EQ(sent, (std::vector<std::string>{"get-users-list Groups_And_Ext", "get-user-group",
                                            "get-users-list all", "get-user-group"}));
  ASSERT_EQ(sales->GetMembers().GetCount(), 2);
  CObject *bob = sales->GetMembers().GetHead(), *alice = sales->GetMembers().GetTail();
  EXPECT_EQ(bob, users->Lookup("bob"));
  EXPECT_EQ(alice, users->Lookup("alice"));
  EXPECT_EQ(alice->GetRuntimeClass(), RUNTIME_CLASS(CNxUserObj));
}

TEST_F(FamilyRequestsTest, LocalModeSendsNothing) {
  // Without a session the three calls are expected to return 1 at once and leave the set as it is.
  g_testSession = nullptr;
  // The group must stay third, as it is picked out by index after the loop, and u1 must be added
  // for its member to be found.
  CNxObject *objects[] = {
      add(RUNTIME_CLASS(CNxUserTemplateObj), NXCAT_USERS, "(t1)"),
      add(RUNTIME_CLASS(CNxUserObj), NXCAT_USERS, "(u1)"),
      add(RUNTIME_CLASS(CNxUserGroupObj), NXCAT_USERS, "(g1 : (u1) : (zed))"),
      add(RUNTIME_CLASS(CNxExternalUserGroupObj), NXCAT_USERS, "(x1)"),
      add(RUNTIME_CLASS(CNxSpiKeyObj), NXCAT_KEYS, "(k1)"),
  };
  for (CNxObject *object : objects) {
    SCOPED_TRACE(object->GetName());
    NxSet *before = object->GetSet();
    EXPECT_EQ(object->Fetch(), 1);
    EXPECT_EQ(object->GetSet(), before);
    EXPECT_EQ(object->SaveToServer(), 1);
    EXPECT_EQ(object->RemoveFromServer(), 1);
  }
  // A user group still rebuilds its members from its set.
  EXPECT_EQ(static_cast<CNxUserGroupObj *>(objects[2])->GetMembers().GetCount(), 1);
  EXPECT_EQ(server.Command("requests"), "count 0");
}
