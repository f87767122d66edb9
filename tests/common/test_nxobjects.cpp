/*
 * Runs the object store and its objects through creation, look-up, renaming, copying, saving,
 * wizard runs and clearing, then tests attribute helpers, editors and network classes without a
 * store. The store tests share a fixture that loads a fresh store for each test, so what one test
 * changes does not reach the next. Most compare two views of the same data: the object registered
 * in a category and the set record in the table, which must agree after each operation. Ownership
 * is checked along the way: a category deletes what is registered with it, while loose copies are
 * deleted by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/nxcolor.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstorecopy.h"
#include "objectsfixture.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"

namespace {

// Counts its destructions, so that a double delete or a leak shows without a sanitizer.
class CTrackedObj : public CNxObject {
  // Gives the class a CRuntimeClass that can create it, which NewObject needs because it builds
  // objects from the runtime class alone.
  DECLARE_DYNCREATE(CTrackedObj)
public:
  ~CTrackedObj() override { ++destroyed; }
  // Shared by the whole process, so a test that reads it sets it to zero first.
  static inline int destroyed = 0;
};
IMPLEMENT_DYNCREATE(CTrackedObj, CNxObject)

CNxObject *NewObject(const CRuntimeClass *cls, const char *text) {
  // The cast gives null when the class does not derive from CNxObject, and the result is used
  // unchecked, so pass only creatable classes of that family. The caller owns the object until it
  // is added to a category.
  CNxObject *object = DYNAMIC_DOWNCAST(CNxObject, cls->CreateObject());
  NxSet *set = nxset_from_string(text);
  object->AttachSet(set);
  return object;
}

class ObjectStoreTest : public ::testing::Test {
protected:
  // The fixture's members are constructed before SetUp runs, so the store is already loaded when
  // the hooks go in. TearDown likewise runs before the store is destroyed, which therefore happens
  // with empty hooks.
  void SetUp() override { InstallStoreHooks(); }
  void TearDown() override { NxSetAppHooks({}); }
  LoadedStore loaded;
  // An alias of the store inside loaded, not a copy. It is declared after loaded because members
  // are initialised in declaration order.
  CNxObjectStore &store = loaded.store;
};

}  // namespace

// The same set type can lead to different classes depending on the table, so each case names a
// category as well as an object.
TEST_F(ObjectStoreTest, CreationPicksTheClassByTypeAndTable) {
  struct Case {
    int category;
    const char *name;
    const CRuntimeClass *cls;
  } cases[] = {
      {NXCAT_NETOBJ, "web", RUNTIME_CLASS(CNxHostNetObj)},
      {NXCAT_NETOBJ, "mail", RUNTIME_CLASS(CNxHostNetObj)},  // "HOST"
      {NXCAT_NETOBJ, "gw", RUNTIME_CLASS(CNxHostNetObj)},    // gateways are hosts
      {NXCAT_NETOBJ, "lan", RUNTIME_CLASS(CNxNetworkNetObj)},
      {NXCAT_NETOBJ, "servers", RUNTIME_CLASS(CNxGroupObj)},
      {NXCAT_NETOBJ, "edge", RUNTIME_CLASS(CNxRouterNetObj)},
      {NXCAT_NETOBJ, "cloud", RUNTIME_CLASS(CNxNetworkCloudObj)},
      {NXCAT_SERVOBJ, "Web", RUNTIME_CLASS(CNxGroupObj)},
      {NXCAT_TIMEOBJ, "hours", RUNTIME_CLASS(CNxGroupObj)},
      {NXCAT_SERVERS, "radius-group", RUNTIME_CLASS(CNxGroupObj)},
      {NXCAT_GRAPH, "graph-lan", RUNTIME_CLASS(CNxNetworkNetObj)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each look-up stays within one category and minds case, so "web" among the network objects
    // and "Web" among the services are two objects.
    CNxObject *object = store.GetCategory(c.category)->Lookup(c.name);
    // Fatal, because the next lines dereference the object.
    ASSERT_NE(object, nullptr);
    // Compares runtime class pointers, so a derived or base class fails too. The class name is
    // printed because a pointer says nothing in a failure message.
    EXPECT_EQ(object->GetRuntimeClass(), c.cls) << object->GetRuntimeClass()->m_lpszClassName;
    EXPECT_EQ(object->GetCategory(), store.GetCategory(c.category));
  }
  // The first of a name wins; an unknown type makes nothing.
  EXPECT_STREQ(GetAttrString(loaded.Net("web")->GetSet(), "ipaddr"), "10.0.0.1");
  EXPECT_EQ(loaded.Net("printer"), nullptr);
  // The eight are web, mail, gw, lan, servers, edge, cloud and all-nets. Neither the second "web"
  // nor "printer" adds to the count.
  EXPECT_EQ(loaded.Net()->GetCount(), 8);
  // Tables that the objects set lacks stay unbound.
  EXPECT_EQ(store.m_resourcesobj, nullptr);
  // The category itself exists even without a table, so callers can ask for it but must allow for
  // a null table.
  EXPECT_EQ(store.GetCategory(NXCAT_RESOURCES)->GetTable(), nullptr);
  EXPECT_EQ(store.GetCategory(NXCAT_NETOBJ)->GetTable(), store.m_netobj);
  ASSERT_NE(store.GetAnyObject(), nullptr);
  EXPECT_STREQ(store.GetAnyObject()->GetName(), "Any");
  EXPECT_STREQ(store.GetPseudoObject()->GetName(), "Pseudo");
}

TEST_F(ObjectStoreTest, LookupsAndNameChecks) {
  // FindObject searches across categories and minds case: "Web" reaches the service, "web" the
  // host, and "WEB" nothing.
  EXPECT_EQ(store.FindObject("Web"), store.GetCategory(NXCAT_SERVOBJ)->Lookup("Web"));
  EXPECT_EQ(store.FindObject("web"), loaded.Net("web"));
  EXPECT_EQ(store.FindObject("WEB"), nullptr);
  EXPECT_EQ(store.FindObject("hours"), store.GetCategory(NXCAT_TIMEOBJ)->Lookup("hours"));
  // The name check is stricter than the look-up: it ignores case, so "WEB" is taken although
  // FindObject does not find it. It also covers the graph category, where "graph-lan" blocks
  // "Graph-LAN".
  EXPECT_FALSE(store.IsNameFree("WEB"));
  EXPECT_FALSE(store.IsNameFree("Graph-LAN"));
  EXPECT_TRUE(store.IsNameFree("web1"));
  EXPECT_STREQ(store.FindNetObjByAddress("10.0.0.2"), "mail");
  EXPECT_EQ(store.FindNetObjByAddress("10.9.9.9"), nullptr);  // the duplicate made no object
  EXPECT_STREQ(store.FindNetObjByAddressAndMask("10.0.0.2", "255.255.255.255"), "mail");
  EXPECT_EQ(store.FindNetObjByAddressAndMask("10.0.0.2", "255.255.255.0"), nullptr);
  int counter = 1;
  // The number tried first is the counter's own value, so a counter of 1 turns "web" into "web1",
  // which was shown to be free above.
  EXPECT_STREQ(store.MakeNumberedName("web", &counter), "web1");
}

TEST_F(ObjectStoreTest, CreationWithRenameOnClash) {
  NxSet *table = store.m_netobj;
  size_t before = ElementNames(table).size();
  NxSet *dup = nxset_from_string("(web :type (host))");
  // The sixth argument asks for a new name on a clash. "web" is taken, so the object is registered
  // as "web1" and its set goes to the end of the table under that name.
  CNxObject *renamed = store.CreateObjectFromSet(dup, loaded.Net(), g_nxNetworkClasses, nullptr, 0, 1, 0);
  ASSERT_NE(renamed, nullptr);
  EXPECT_STREQ(renamed->GetName(), "web1");
  EXPECT_EQ(loaded.Net("web1"), renamed);
  EXPECT_EQ(ElementNames(table).size(), before + 1);
  EXPECT_EQ(ElementNames(table).back(), "web1");
  // Without rename the clash makes nothing.
  NxSet *again = nxset_from_string("(web :type (host))");
  EXPECT_EQ(store.CreateObjectFromSet(again, loaded.Net(), g_nxNetworkClasses, nullptr, 0, 0, 0), nullptr);
  // A refused creation leaves the set with the caller, who must release it.
  nxset_release(again);

  // In a category the store's name check does not cover, the unique name can
  // still be taken there: the object is dropped, not handed out unowned, and
  // the set keeps its name.
  CNxObjectCategory *rules = store.GetCategory(NXCAT_NET_COLUMN_RULES);
  NxSet *q = nxset_from_string("(q :type (query) :query (\"a = 'b'\"))");
  // Differs from the "q1" that the rename will produce by case alone, and that is enough to block
  // it. The store's check calls "q1" free since it does not look at this category, and the
  // registration then fails.
  NxSet *q1 = nxset_from_string("(Q1 :type (query))");
  ASSERT_NE(store.CreateObjectFromSet(q, rules, g_nxQueryClasses, nullptr, 0, 0, 0), nullptr);
  ASSERT_NE(store.CreateObjectFromSet(q1, rules, g_nxQueryClasses, nullptr, 0, 0, 0), nullptr);
  // The extra reference keeps the set alive through the failed creation, so that its name and
  // count can be read afterwards.
  NxSet *clash = nxset_addref(nxset_from_string("(q :type (query))"));
  EXPECT_EQ(store.CreateObjectFromSet(clash, rules, g_nxQueryClasses, nullptr, 0, 1, 0), nullptr);
  EXPECT_STREQ(clash->Name().Text(), "q");
  EXPECT_EQ(clash->RefCount(), 2) << "the dropped object released its reference";
  nxset_release(clash);
  // Still just "q" and "Q1": the failed creation left no entry behind.
  EXPECT_EQ(rules->GetCount(), 2);
}

// With the last argument set to 1 the class rows are matched against the set's name and not its
// type. "SRC" finds the row "Src", so case is ignored.
TEST_F(ObjectStoreTest, ClassBySetNameAndDefaultClass) {
  // The row with null members ends the table; the search is given no length.
  static const NxTypeClassRow byName[] = {{"Src", RUNTIME_CLASS(CNxSrcObj)}, {"", RUNTIME_CLASS(CNxDstObj)},
                                          {nullptr, nullptr}};
  CNxObjectCategory *targets = store.GetCategory(NXCAT_INSTALL_TARGETS);
  NxSet *src = nxset_from_string("(SRC :type (whatever))");
  NxSet *empty = new NxSet(NxAtom(""));
  SetAttrString(empty, "type", "x");
  // Its type would match the row "Src" but its name matches none, so getting the default class
  // proves that the type is not consulted.
  NxSet *other = nxset_from_string("(other :type (src))");
  CNxObject *a = store.CreateObjectFromSet(src, targets, byName, nullptr, 0, 0, 1);
  CNxObject *b = store.CreateObjectFromSet(empty, targets, byName, nullptr, 0, 0, 1);
  CNxObject *c = store.CreateObjectFromSet(other, targets, byName, RUNTIME_CLASS(CNxAnyObj), 0, 0, 1);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->GetRuntimeClass(), RUNTIME_CLASS(CNxSrcObj));
  EXPECT_EQ(b->GetRuntimeClass(), RUNTIME_CLASS(CNxDstObj));
  EXPECT_EQ(c->GetRuntimeClass(), RUNTIME_CLASS(CNxAnyObj));
  // The same situation without a default class: no object is made, and the set stays the caller's
  // to release.
  NxSet *none = nxset_from_string("(none :type (src))");
  EXPECT_EQ(store.CreateObjectFromSet(none, targets, byName, nullptr, 0, 0, 1), nullptr);
  nxset_release(none);
}

TEST_F(ObjectStoreTest, GroupsResolveOnceAndKeepWhatTheyCannotResolve) {
  auto *servers = DYNAMIC_DOWNCAST(CNxGroupObj, loaded.Net("servers"));
  auto *allNets = DYNAMIC_DOWNCAST(CNxGroupObj, loaded.Net("all-nets"));
  ASSERT_TRUE(servers && allNets);
  // GetNext returns the current member and moves pos on, leaving it null after the last one, which
  // ends the loop.
  auto members = [](CNxGroupObj *g) {
    std::vector<std::string> names;
    for (POSITION pos = g->GetMembers().GetHeadPosition(); pos;)
      names.push_back(static_cast<CNxObject *>(g->GetMembers().GetNext(pos))->GetName());
    return names;
  };
  // The set lists web, ghost and mail. "ghost" has no object, so it is left out of the member list
  // but must not be lost from the set.
  EXPECT_EQ(members(servers), (std::vector<std::string>{"web", "mail"}));
  EXPECT_EQ(members(allNets), (std::vector<std::string>{"servers", "lan"}));
  // The groups were resolved while loading; a second pass must not append the members again.
  store.ResolveGroups(loaded.Net());
  EXPECT_EQ(members(servers), (std::vector<std::string>{"web", "mail"}));
  // A group's identity is the group alone; looking through groups for their
  // members is left to those who search (the rule cells).
  EXPECT_TRUE(servers->IsSameObject(servers));
  EXPECT_FALSE(servers->IsSameObject(loaded.Net("web")));
  EXPECT_FALSE(allNets->IsSameObject(servers));

  // The member sets go back in; "ghost", unknown here, survives after them.
  servers->GetMembers().AddHead(loaded.Net("gw"));
  // Rewrites the set from the member list: the resolved members in list order first, then the
  // names that could not be resolved. Putting gw at the head therefore moves it to the front of
  // the set as well.
  servers->StoreMembers();
  EXPECT_EQ(ElementNames(servers->GetSet()), (std::vector<std::string>{"gw", "web", "mail", "ghost"}));
  // Index 0 is the type attribute and index 1 is gw, so web sits at index 2. The comparison is by
  // pointer: the group shares the member's record and does not copy it.
  EXPECT_EQ(servers->GetSet()->ValueAt(2), loaded.Net("web")->GetSet()) << "members are their own sets";
  EXPECT_STREQ(GetAttrString(servers->GetSet(), "type"), "group");
  // Storing twice must give the same set; in particular "ghost" is neither doubled nor dropped.
  servers->StoreMembers();
  EXPECT_EQ(ElementNames(servers->GetSet()), (std::vector<std::string>{"gw", "web", "mail", "ghost"}));
}

// The tables' file names each member of a group, also one that comes after
// the group in its table, keeps what the store could not resolve after
// them, and leaves the groups holding their members' own sets.
TEST_F(ObjectStoreTest, TheTablesFileNamesGroupMembersAndTheGroupsKeepTheirSets) {
  auto *servers = DYNAMIC_DOWNCAST(CNxGroupObj, loaded.Net("servers"));
  ASSERT_NE(servers, nullptr);
  servers->GetMembers().AddTail(loaded.Net("edge"));  // after the group in the table
  // Puts the new member into the group's set before writing, giving web, mail, edge, ghost.
  servers->StoreMembers();
  loaded.Net()->SetModified(1);
  std::string path = testing::TempDir() + "tables-copy.nxs";
  ASSERT_TRUE(NxWriteObjectsCopy(&store, path.c_str()));

  FILE *f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  // Read back from disk into a separate tree, so the checks below see what was written and not the
  // records in memory. The reference is released once the file's contents have been checked.
  NxSet *file = nxset_addref(nxset_read_nodefs(f));
  fclose(f);
  ASSERT_NE(file, nullptr);
  struct Case {
    const char *group;
    std::vector<std::string> members;
  } cases[] = {{"servers", {"web", "mail", "edge", "ghost"}}, {"all-nets", {"servers", "lan"}}};
  NxSet *netobj = file->Find(NxAtom("netobj"));
  ASSERT_NE(netobj, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.group);
    NxSet *group = nullptr;
    // Searches by the name of the value, and the second condition stops the loop at the first
    // match, leaving group null when there is none.
    for (int i = 0; i < netobj->Count() && !group; ++i)
      if (std::string(netobj->ValueAt(i)->Name().Text()) == c.group) group = netobj->ValueAt(i);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ElementNames(group), c.members);
    // Members are stored under an empty key, while attributes such as the type have one and are
    // skipped. A member must have no contents of its own here: the group names it, and the full
    // record stands once in the table.
    for (int i = 0; i < group->Count(); ++i)
      if (group->KeyAt(i).IsEmpty()) {
        EXPECT_EQ(group->ValueAt(i)->Count(), 0) << group->ValueAt(i)->Name().Text();
      }
  }
  // "edge" is both a member of the group and a record of its own, so this makes sure that being
  // named early does not write it twice or suppress it at the top level.
  int routers = 0;
  for (int i = 0; i < netobj->Count(); ++i)
    routers += std::string(netobj->ValueAt(i)->Name().Text()) == "edge";
  EXPECT_EQ(routers, 1);
  nxset_release(file);

  EXPECT_EQ(ElementNames(servers->GetSet()), (std::vector<std::string>{"web", "mail", "edge", "ghost"}));
  // In memory the group must be back to sharing records after the write. Index 0 is the type, so
  // web is at 1, mail at 2 and edge at 3.
  EXPECT_EQ(servers->GetSet()->ValueAt(1), loaded.Net("web")->GetSet()) << "the group holds its members' sets again";
  EXPECT_EQ(servers->GetSet()->ValueAt(3), loaded.Net("edge")->GetSet());
  std::remove(path.c_str());
}

TEST_F(ObjectStoreTest, CloneAndCopyAs) {
  CNxObject *web = loaded.Net("web");
  // Without the copy-on-clone flag, Clone returns the object itself. The caller must not delete
  // such a result without first checking that it differs from the original.
  EXPECT_EQ(web->Clone(1, 0), web);
  EXPECT_EQ(web->CopyAs(nullptr, 0, 1, 0), web);

  // Giving a name forces a real copy. It is registered in the same category and its set is
  // appended to the table, so the store owns it and the test does not delete it.
  CNxObject *copy = web->CopyAs("web-copy", 0, 1, 0);
  ASSERT_NE(copy, web);
  EXPECT_EQ(loaded.Net("web-copy"), copy);
  EXPECT_EQ(copy->GetCategory(), loaded.Net());
  EXPECT_EQ(ElementNames(store.m_netobj).back(), "web-copy");
  EXPECT_STREQ(GetAttrString(copy->GetSet(), "ipaddr"), "10.0.0.1");
  EXPECT_STREQ(web->GetName(), "web");
  EXPECT_FALSE(store.IsPolicyModified()) << "naming the copy marks nothing";

  // From here on Clone makes separate objects. They belong to no category, which is why the test
  // deletes them itself.
  web->AddFlags(NXOBJ_COPY_ON_CLONE);
  CNxObject *clone = web->Clone(1, 0);
  ASSERT_NE(clone, web);
  EXPECT_EQ(clone->GetCategory(), nullptr);
  EXPECT_NE(clone->GetSet(), web->GetSet());
  EXPECT_STREQ(clone->GetName(), "web");
  EXPECT_STREQ(GetAttrString(clone->GetSet(), "ipaddr"), "10.0.0.1");
  EXPECT_EQ(clone->GetFlags(), web->GetFlags());
  // Writing to the clone and reading the original shows that the attributes were copied and not
  // shared.
  SetAttrString(clone->GetSet(), "ipaddr", "1.1.1.1");
  EXPECT_STREQ(GetAttrString(web->GetSet(), "ipaddr"), "10.0.0.1");
  delete clone;
  CNxObject *unnamed = web->CopyAs(nullptr, 0, 0, 0);
  ASSERT_NE(unnamed, web);
  EXPECT_EQ(unnamed->GetCategory(), nullptr);
  delete unnamed;
}

TEST_F(ObjectStoreTest, WizardMarking) {
  // mark and unmark are the expected return values, which tell whether the call changed anything;
  // afterMark and afterUnmark are the type text after each call. The prefix "wizard_" has 7
  // characters, and a type no longer than that is never taken as marked: "network" gets the prefix
  // even with the flag set, and a bare "wizard_" becomes "wizard_wizard_".
  struct Case {
    const char *type;
    DWORD flags;
    int mark;
    const char *afterMark;
    int unmark;
    const char *afterUnmark;
  } cases[] = {
      {"host", 0, 1, "wizard_host", 1, "host"},
      {"wizard_host", 0, 0, "wizard_host", 1, "host"},
      {"network_cloud", NXOBJ_WIZARD, 0, "network_cloud", 0, "network_cloud"},  // flag set, type long enough
      {"network", NXOBJ_WIZARD, 1, "wizard_network", 1, "network"},            // 7 characters: prefixed
      {"wizard_", 0, 1, "wizard_wizard_", 1, "wizard_"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    CNxObject *object = NewObject(RUNTIME_CLASS(CNxHostNetObj), "(x)");
    SetAttrString(object->GetSet(), "type", c.type);
    object->SetFlags(c.flags);
    EXPECT_EQ(object->MarkAsWizard(), c.mark);
    EXPECT_STREQ(GetAttrString(object->GetSet(), "type"), c.afterMark);
    // When marking changes nothing, the flag stays as it was: "wizard_host" without the flag is
    // left without it, although its type carries the prefix.
    EXPECT_EQ(bool(object->GetFlags() & NXOBJ_WIZARD), c.mark || (c.flags & NXOBJ_WIZARD));
    EXPECT_EQ(object->UnmarkWizard(), c.unmark);
    EXPECT_STREQ(GetAttrString(object->GetSet(), "type"), c.afterUnmark);
    // For "network_cloud" unmarking finds no prefix and reports 0; the state of the flag is
    // deliberately not pinned down for that row.
    if (c.unmark) {
      EXPECT_FALSE(object->GetFlags() & NXOBJ_WIZARD);
    }
    delete object;
  }
}

TEST_F(ObjectStoreTest, SetNameMarksAndAssignSetDoesNot) {
  CNxObject *lan = loaded.Net("lan");
  // Replaces the contents of the existing record in place. The table sees the new name at lan's
  // old position, index 5, and attributes missing from the new set, such as ipaddr, are gone and
  // not merged.
  lan->AssignSet(nxset_from_string("(lan2 :type (network) :color (green))"));
  EXPECT_STREQ(lan->GetName(), "lan2");
  EXPECT_STREQ(GetAttrString(lan->GetSet(), "color"), "green");
  EXPECT_FALSE(HasAttr(lan->GetSet(), "ipaddr"));
  EXPECT_EQ(ElementNames(store.m_netobj)[5], "lan2") << "the table holds the same set record";
  EXPECT_FALSE(loaded.Net()->IsModified());
  EXPECT_FALSE(store.IsObjectsModified());
  EXPECT_FALSE(store.IsPolicyModified());
  // SetName is the route that records a change, and it does so at three levels: the category, the
  // objects and the policy. AssignSet above changed the name too and marked none of them.
  lan->SetName("lan3");
  EXPECT_TRUE(loaded.Net()->IsModified());
  EXPECT_TRUE(store.IsObjectsModified());
  EXPECT_TRUE(store.IsPolicyModified());
  // An object of no category marks nothing.
  store.SetPolicyModified(0);
  CNxObject *loose = NewObject(RUNTIME_CLASS(CNxHostNetObj), "(loose)");
  // The policy flag was cleared just before, so a set flag afterwards could come only from this
  // call.
  loose->SetColorName("red");
  EXPECT_FALSE(store.IsPolicyModified());
  delete loose;
}

TEST_F(ObjectStoreTest, MakeUniqueNameGivesNullWhenExhausted) {
  CNxObject *web = loaded.Net("web");
  EXPECT_STREQ(web->MakeUniqueName(), "web1");
  CNxObjectCategory *time = store.GetCategory(NXCAT_TIMEOBJ);
  // Takes web1 to web9999, the whole range of suffixes tried. They are placed in another category
  // and in capitals, so the test also needs the check to span categories and ignore case.
  for (int i = 1; i <= 9999; ++i) {
    CNxObject *o = NewObject(RUNTIME_CLASS(CNxQueryObj), "(x)");
    // Renames the record directly, since the object is not registered yet. The name must be set
    // before Add, which uses it as the key when given none.
    o->GetSet()->Rename(NxAtom(("WEB" + std::to_string(i)).c_str()));
    ASSERT_TRUE(time->Add(o, nullptr));
  }
  // Callers must be ready for null here; no longer number is tried after 9999.
  EXPECT_EQ(web->MakeUniqueName(), nullptr);
  CNxObject *freed = time->Lookup("WEB4711");
  ASSERT_TRUE(time->Remove(freed, nullptr));
  // Remove only unregisters, so the object is now the test's to delete.
  delete freed;
  // The single gap is found wherever it lies, and the result keeps the spelling of "web" and not
  // that of the freed "WEB4711".
  EXPECT_STREQ(web->MakeUniqueName(), "web4711");
}

TEST_F(ObjectStoreTest, ImportAndDiscardWizardObjects) {
  NxSet *tmpl = nxset_from_string(
      "(t :netobj (\n: (web :type (wizard_host))\n: (dmz :type (wizard_network))\n: (fw :type (wizard_gateway))\n))");
  nxset_addref(tmpl);
  // The second argument allows renaming on a clash: the stored "web" stays and the template's host
  // becomes "web1". The result 1 means success and is not a count, as three objects are imported.
  EXPECT_EQ(store.ImportWizardObjects(tmpl, 1), 1);
  CNxObject *web1 = loaded.Net("web1");
  CNxObject *dmz = loaded.Net("dmz");
  ASSERT_TRUE(web1 && dmz && loaded.Net("fw"));
  // The class is chosen as if the "wizard_" prefix were absent, while the type attribute keeps it.
  EXPECT_EQ(web1->GetRuntimeClass(), RUNTIME_CLASS(CNxHostNetObj));
  EXPECT_EQ(dmz->GetRuntimeClass(), RUNTIME_CLASS(CNxNetworkNetObj));
  EXPECT_TRUE(web1->GetFlags() & NXOBJ_WIZARD);
  EXPECT_STREQ(GetAttrString(dmz->GetSet(), "type"), "wizard_network");
  EXPECT_FALSE(loaded.Net("web")->GetFlags() & NXOBJ_WIZARD);
  EXPECT_TRUE(store.HasWizardObjects());
  ASSERT_NE(store.GetDefinitions(), nullptr);
  EXPECT_NE(store.GetDefinitions()->Find(NxAtom("netobj")), nullptr);

  // One ordinary object saved during the run; "dmz" to keep.
  loaded.Net("mail")->AddFlags(NXOBJ_WIZARD_SAVED);
  NxSet *keep = nxset_from_string("(keep : (dmz))");
  // With 0 the objects saved during the run stay and merely lose their saved flag, as "mail" does.
  // Wizard objects go unless named in keep, so web1 and fw are deleted and dmz remains.
  store.DiscardWizardObjects(0, keep);
  nxset_release(keep);
  EXPECT_EQ(loaded.Net("web1"), nullptr);
  EXPECT_EQ(loaded.Net("fw"), nullptr);
  EXPECT_EQ(loaded.Net("dmz"), dmz);
  EXPECT_FALSE(loaded.Net("mail")->GetFlags() & NXOBJ_WIZARD_SAVED);
  ASSERT_NE(loaded.Net("web"), nullptr);
  // dmz was kept but not unmarked, so the store still counts as holding wizard objects.
  EXPECT_TRUE(store.HasWizardObjects());
  // Saved objects go too when asked; only wizard flags count.
  dmz->ClearFlags(NXOBJ_WIZARD);
  dmz->AddFlags(NXOBJ_WIZARD_SAVED);
  // With 1 the saved objects are removed as well. dmz still has a type starting with "wizard_",
  // but it is the saved flag that decides here.
  store.DiscardWizardObjects(1, nullptr);
  EXPECT_EQ(loaded.Net("dmz"), nullptr);
  EXPECT_FALSE(store.HasWizardObjects());
  nxset_release(tmpl);
}

// A run may reach a stored object (one bearing a template object's name) and
// a wizard may save it; leaving the run must not remove it from the store.
TEST_F(ObjectStoreTest, ADiscardSparesObjectsStoredBeforeTheImport) {
  NxSet *tmpl = nxset_from_string("(t :netobj (\n: (mail :type (wizard_host))\n: (fw :type (wizard_gateway))\n))");
  nxset_addref(tmpl);
  CNxObject *mail = loaded.Net("mail");
  ASSERT_NE(mail, nullptr);
  // With 0 there is no renaming, so the template's "mail" is skipped while the import as a whole
  // still reports success.
  ASSERT_EQ(store.ImportWizardObjects(tmpl, 0), 1);
  EXPECT_EQ(loaded.Net("mail"), mail) << "the stored one stands, the template's is not made";
  CNxObject *fw = loaded.Net("fw");
  ASSERT_NE(fw, nullptr);
  // Copied into a string because marking replaces the attribute that the returned pointer belongs
  // to.
  const std::string type = GetAttrString(mail->GetSet(), "type");
  ASSERT_TRUE(mail->MarkAsWizard()) << "the run puts it in its lists";
  mail->AddFlags(NXOBJ_WIZARD_SAVED);
  fw->AddFlags(NXOBJ_WIZARD_SAVED);
  // Both objects carry the same flags at this point; what separates them is that mail was in the
  // store before the import. It is unmarked, flags and type prefix both, while fw is deleted.
  store.DiscardWizardObjects(1, nullptr);
  EXPECT_EQ(loaded.Net("mail"), mail);
  EXPECT_FALSE(mail->GetFlags() & (NXOBJ_WIZARD_SAVED | NXOBJ_WIZARD));
  EXPECT_EQ(GetAttrString(mail->GetSet(), "type"), type);
  EXPECT_FALSE(store.HasWizardObjects()) << "so the policy can be saved";
  EXPECT_EQ(loaded.Net("fw"), nullptr) << "what the run brought goes";
  nxset_release(tmpl);
}

TEST_F(ObjectStoreTest, DiscardedWizardObjectsLeaveNoPointerBehind) {
  // "servers" lists "ghost", which the store lacks until the template brings
  // it: the import resolves it into that ordinary group.
  NxSet *tmpl = nxset_from_string(
      "(t :netobj (\n: (ghost :type (wizard_host))\n: (spare :type (wizard_host))\n"
      ": (pair :type (wizard_group)\n: (ghost)\n: (spare)\n: (web)\n)\n))");
  nxset_addref(tmpl);
  ASSERT_EQ(store.ImportWizardObjects(tmpl, 0), 1);
  auto *servers = dynamic_cast<CNxGroupObj *>(loaded.Net("servers"));
  auto *pair = dynamic_cast<CNxGroupObj *>(loaded.Net("pair"));
  CNxObject *ghost = loaded.Net("ghost");
  ASSERT_TRUE(servers && pair && ghost);
  // Importing resolves groups again, so an ordinary group can end up pointing at a wizard object.
  // That is the pointer the discard has to clear.
  ASSERT_TRUE(servers->GetMembers().Find(ghost));
  ASSERT_EQ(pair->GetMembers().GetCount(), 3);
  store.SetCopyBufferA(ghost);  // a host is held as itself, not as a copy
  ASSERT_EQ(store.m_copyBufferA, ghost);
  store.SetCopyBufferB(loaded.Net("web"));

  // Keeps pair and spare, so ghost alone is deleted while referenced from three places: servers,
  // pair and copy buffer A.
  NxSet *keep = nxset_from_string("(keep : (pair) : (spare))");
  store.DiscardWizardObjects(0, keep);
  nxset_release(keep);
  ASSERT_EQ(loaded.Net("ghost"), nullptr);
  auto names = [](CNxGroupObj *group) {
    std::vector<std::string> out;
    for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
      out.push_back(static_cast<CNxObject *>(group->GetMembers().GetNext(pos))->GetName());
    return out;
  };
  // The deleted object must leave the member lists of ordinary and kept groups alike, with the
  // order of the others unchanged.
  EXPECT_EQ(names(servers), (std::vector<std::string>{"web", "mail"}));
  EXPECT_EQ(names(pair), (std::vector<std::string>{"spare", "web"}));
  // The sets keep every name they listed.
  EXPECT_EQ(ElementNames(servers->GetSet()), (std::vector<std::string>{"web", "ghost", "mail"}));
  // Buffer A held ghost itself and must be emptied, whereas buffer B refers to a surviving object
  // and keeps it.
  EXPECT_EQ(store.m_copyBufferA, nullptr);
  EXPECT_EQ(store.m_copyBufferB, loaded.Net("web"));
  // Emptying the buffers later touches nothing freed.
  store.SetCopyBufferA(nullptr);
  store.SetCopyBufferB(nullptr);

  // Everything a run saved goes on cancel, and no group keeps it.
  pair->ClearFlags(NXOBJ_WIZARD);
  pair->AddFlags(NXOBJ_WIZARD_SAVED);
  // pair goes because it was saved, spare because it still bears the wizard flag and is no longer
  // protected by a keep list.
  store.DiscardWizardObjects(1, nullptr);
  EXPECT_EQ(loaded.Net("pair"), nullptr);
  EXPECT_EQ(loaded.Net("spare"), nullptr);
  EXPECT_EQ(names(servers), (std::vector<std::string>{"web", "mail"}));
  nxset_release(tmpl);
}

TEST_F(ObjectStoreTest, NoneAndAccountTracksAreFilledAfresh) {
  CNxObjectCategory *tracks = store.GetCategory(NXCAT_TRACKS);
  for (const char *name : {"Short", "", "Account", "Long"}) {
    CNxObject *t = NewObject(RUNTIME_CLASS(CNxObject), "(x)");
    t->GetSet()->Rename(NxAtom(name));
    tracks->Add(t, nullptr);
    // The track is registered in the category and listed here as well; the list fixes the order in
    // which the tracks are picked.
    store.GetTracks().AddTail(t);
  }
  EXPECT_EQ(store.GetNoneAndAccountTracks()->GetCount(), 2);
  // A second call must again give two entries and not four, so the list is emptied before it is
  // filled.
  CObList *list = store.GetNoneAndAccountTracks();
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_STREQ(static_cast<CNxObject *>(list->GetHead())->GetName(), "");
  EXPECT_STREQ(static_cast<CNxObject *>(list->GetTail())->GetName(), "Account");
}

TEST_F(ObjectStoreTest, ClearEmptiesCopyBuffersAndRebuildsDefaults) {
  CTrackedObj::destroyed = 0;
  // An ordinary object in a buffer is the object itself: it goes with its category.
  CNxObject *tracked = NewObject(RUNTIME_CLASS(CTrackedObj), "(tracked)");
  ASSERT_TRUE(loaded.Net()->Add(tracked, nullptr));
  store.SetCopyBufferA(tracked);
  EXPECT_EQ(store.m_copyBufferA, tracked);
  // A copy-on-clone object is held as a copy of its own.
  CNxObject *compound = NewObject(RUNTIME_CLASS(CTrackedObj), "(compound)");
  compound->AddFlags(NXOBJ_COPY_ON_CLONE);
  // The flag makes the buffer hold a copy, so compound itself stays with the test. The first copy
  // is destroyed when the second call replaces it, which gives the count of 1.
  store.SetCopyBufferB(compound);
  ASSERT_NE(store.m_copyBufferB, compound);
  store.SetCopyBufferB(compound);  // the previous held copy is deleted
  EXPECT_EQ(CTrackedObj::destroyed, 1);

  NxSet *targ = nxset_from_string("(targobj : (Targets : (Gateways) : (All :color (blue))))");
  nxset_addref(targ);
  ASSERT_TRUE(store.CreateAllTarget(targ));
  EXPECT_STREQ(store.GetAllTarget()->GetName(), "All");
  // A value other than zero, so that the reset by Clear can be seen.
  store.SetUsersLevel(3);

  // Destroys two tracked objects, bringing the count from 1 to 3. tracked is reachable from both
  // the category and buffer A and must be deleted just once.
  store.Clear(0);
  EXPECT_EQ(CTrackedObj::destroyed, 3) << "the category's object and the held copy, once each";
  EXPECT_EQ(store.m_copyBufferA, nullptr);
  EXPECT_EQ(store.m_copyBufferB, nullptr);
  EXPECT_EQ(loaded.Net()->GetCount(), 0);
  EXPECT_EQ(store.GetAllTarget(), nullptr);
  EXPECT_EQ(store.GetAnyObject(), nullptr);
  EXPECT_EQ(store.m_netobj, nullptr);
  EXPECT_EQ(store.GetObjectsSet(), nullptr);
  // All Users and the All query are built by the store itself and must be there again after
  // clearing, unlike the objects that came from loaded sets.
  ASSERT_NE(store.GetAllUsers(), nullptr);
  EXPECT_STREQ(store.GetAllUsers()->GetName(), "All Users");
  EXPECT_STREQ(GetAttrString(store.GetAllUsers()->GetSet(), "type"), "usergrp");
  ASSERT_NE(store.GetAllQuery(), nullptr);
  EXPECT_STREQ(store.GetAllQuery()->GetName(), "All");
  EXPECT_TRUE(HasAttr(store.GetAllQuery()->GetSet(), "query"));
  EXPECT_EQ(store.GetUsersLevel(), 0);
  // Clearing an already cleared store must not delete anything a second time.
  store.Clear(0);
  EXPECT_EQ(CTrackedObj::destroyed, 3);
  // Neither registered nor handed over, since the buffer took copies, so it survived both clears.
  delete compound;
  nxset_release(targ);
}

TEST_F(ObjectStoreTest, RemoveFromServerInLocalMode) {
  CNxObject *mail = loaded.Net("mail");
  // Takes the set out of the table but leaves the object in its category, so afterwards the two
  // views differ until the caller removes the object.
  EXPECT_EQ(mail->RemoveFromServer(), 1);
  std::vector<std::string> names = ElementNames(store.m_netobj);
  EXPECT_EQ(std::count(names.begin(), names.end(), "mail"), 0);
  EXPECT_EQ(loaded.Net("mail"), mail) << "in local mode the caller unregisters";
}

TEST(AttributeHelpers, ReadWriteAndReferences) {
  NxSet *s = nxset_addref(nxset_from_string("(s :a () :k (one) :k (two) :r (x :type (refobj) :refname (#_web)))"));
  EXPECT_STREQ(GetAttrString(s, "a"), "");
  // A missing attribute reads as an empty text, just like an empty one. Use HasAttr or AttrEquals
  // where the difference matters.
  EXPECT_STREQ(GetAttrString(s, "missing"), "");
  EXPECT_TRUE(HasAttr(s, "a"));
  EXPECT_FALSE(HasAttr(s, "missing"));
  EXPECT_TRUE(AttrEquals(s, "a", ""));
  EXPECT_FALSE(AttrEquals(s, "missing", ""));
  EXPECT_FALSE(AttrEquals(s, "k", "ONE"));
  // The entries are a at 0, k at 1 and 2, and r at 3. Setting replaces the first k, at 1, while
  // adding appends another k at 4.
  SetAttrString(s, "k", "uno");
  AddAttrString(s, "k", "tres");
  EXPECT_EQ(FindAttrIndex(s, "k", "tres"), 4);
  EXPECT_STREQ(s->ValueAt(1)->Name().Text(), "uno");
  EXPECT_STREQ(s->ValueAt(2)->Name().Text(), "two");
  AddAttrString(s, "k", "two");
  // With "two" at both 2 and 5, FindAttrIndex gives the last match and FindAttrValue the first, so
  // the two cannot be used interchangeably when values repeat.
  EXPECT_EQ(FindAttrIndex(s, "k", "two"), 5);
  EXPECT_EQ(FindAttrIndex(s, "k", "none"), -1);
  EXPECT_EQ(FindAttrValue(s, "k", "two"), s->ValueAt(2));
  // The first call creates the list and the second extends it, in the order given.
  AppendAttrValue(s, "list", "x");
  AppendAttrValue(s, "list", "y");
  EXPECT_EQ(ElementNames(s->Find(NxAtom("list"))), (std::vector<std::string>{"x", "y"}));
  SetAttrInt(s, "n", -42);
  EXPECT_STREQ(GetAttrString(s, "n"), "-42");
  // The stored text is "#_web"; the reader strips the leading "#_". An attribute that is no
  // reference gives an empty text.
  EXPECT_STREQ(GetRefName(s, "r"), "web");
  EXPECT_STREQ(GetRefName(s, "k"), "");

  NxSet *web = nxset_from_string("(web)");
  NxSet *ref = nxset_addref(MakeObjectRef(web));
  EXPECT_STREQ(ref->Name().Text(), "");
  EXPECT_STREQ(ref->KeyAt(0).Text(), "type");
  EXPECT_STREQ(GetAttrString(ref, "type"), "refobj");
  EXPECT_STREQ(GetAttrString(ref, "refname"), "#_web");
  // With a null key the set itself is taken as the reference. A missing attribute gives null here,
  // unlike GetRefName, so the result needs a check.
  EXPECT_STREQ(GetRefTargetName(ref, nullptr), "web");
  EXPECT_EQ(GetRefTargetName(s, "nothing"), nullptr);
  nxset_release(ref);
  nxset_release(web);

  NxSet *svc = nxset_addref(nxset_from_string("(x :service (a) :resource (b) :type (usrgroup))"));
  // The kinds are not exclusive: having service and resource makes the set a compound service, and
  // its type makes it a user group as well.
  EXPECT_TRUE(IsCompoundServiceSet(svc));
  EXPECT_TRUE(IsUserGroupSet(svc));
  EXPECT_TRUE(IsCompoundSet(svc));
  NxSet *iface = nxset_addref(nxset_from_string("(x :type (interface))"));
  EXPECT_TRUE(IsInterfaceSet(iface));
  CNxObject *install = NewCompoundObject(iface);
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(install->GetRuntimeClass(), RUNTIME_CLASS(CNxCompoundInstallObj));
  delete install;
  RemoveAttr(s, "k");
  // Removal takes the first k only, so the next one, "two", becomes the value that reads see.
  EXPECT_STREQ(GetAttrString(s, "k"), "two");
  nxset_release(iface);
  nxset_release(svc);
  nxset_release(s);
}

TEST(ObjectBase, ColourFlagsAndQueries) {
  CNxObject *o = NewObject(RUNTIME_CLASS(CNxHostNetObj), "(h :type (host) :color (red) :firewall (installed))");
  CNxObject *plain = NewObject(RUNTIME_CLASS(CNxHostNetObj), "(p)");
  // The index given when an object has no colour attribute.
  EXPECT_EQ(plain->GetColorIndex(), 10000);
  EXPECT_EQ(o->GetColorIndex(), ColorIndexFromName("red"));
  // windows-color takes precedence over color when both are present.
  SetAttrString(o->GetSet(), "windows-color", "blue");
  EXPECT_EQ(o->GetColorIndex(), ColorIndexFromName("blue"));
  EXPECT_TRUE(o->IsFirewallInstalled());
  EXPECT_FALSE(plain->IsFirewallInstalled());
  EXPECT_TRUE(o->IsShownInMenus());
  o->SetShownInMenus(0);
  EXPECT_FALSE(o->IsShownInMenus());
  EXPECT_EQ(o->Fetch(), 1);
  EXPECT_TRUE(o->GetFlags() & NXOBJ_FETCHED);
  o->ReleaseDetails();
  EXPECT_FALSE(o->GetFlags() & NXOBJ_FETCHED);

  NxSet *other = nxset_addref(nxset_from_string("(h :color (red))"));
  // The object has a type, a firewall and a windows-color that the other set lacks, and these do
  // not count as differences. A value present in both is compared with case, so "Red" against
  // "red" does.
  EXPECT_FALSE(o->DiffersFrom(other));
  SetAttrString(other, "color", "Red");
  EXPECT_TRUE(o->DiffersFrom(other));

  // Starts at a value that is neither answer, to show that truth is written even when there is no
  // query.
  int truth = 7;
  EXPECT_EQ(o->EvaluateOwnQuery(other, &truth), 0);
  EXPECT_EQ(truth, 0);
  SetAttrString(o->GetSet(), "query", "color = 'red'");
  EXPECT_EQ(o->EvaluateOwnQuery(other, &truth), 1);
  EXPECT_EQ(truth, 1);
  SetAttrString(o->GetSet(), "query", "color = 'blue'");
  // The return value tells whether the query could be evaluated and truth holds the answer. A
  // query that does not match gives 1 with truth 0, while a malformed one gives 0.
  EXPECT_EQ(o->EvaluateOwnQuery(other, &truth), 1);
  EXPECT_EQ(truth, 0);
  SetAttrString(o->GetSet(), "query", "color = ");
  EXPECT_EQ(o->EvaluateOwnQuery(other, &truth), 0);
  nxset_release(other);
  delete o;
  delete plain;
}

TEST(ObjectEditors, RegisteredFunctionRunsElseCancel) {
  NxScriptedMessageBoxes boxes;
  // Any message box without a prepared answer fails the test, so the first Edit calls also prove
  // that a missing registration cancels silently.
  boxes.onUnscripted = [](const std::string &p) { ADD_FAILURE() << p; };
  static const NxStringResource strings[] = {{517, "Cannot edit this type of object"}};
  NxAddStringTable(strings, 1);

  CNxObject *host = NewObject(RUNTIME_CLASS(CNxHostNetObj), "(h)");
  CNxObject *domain = NewObject(RUNTIME_CLASS(CNxDomainNetObj), "(d)");
  CNxObject *cloud = NewObject(RUNTIME_CLASS(CNxInternetCloudNetObj), "(c)");
  // 2 is the cancel result, given here because nothing is registered for the class yet.
  EXPECT_EQ(host->Edit(), 2);
  EXPECT_EQ(host->EditPage(1, 0), 2);

  // The editor functions capture nothing, so what they see is recorded in statics.
  static CNxObject *seen;
  static int seenPage, seenFlags;
  // The first function does the editing; the second fills in defaults and is reached through
  // InitDefaults, as the switch shows below.
  static const NxObjectEditor editor = {
      [](CNxObject *o, int page, int flags) {
        seen = o;
        seenPage = page;
        seenFlags = flags;
        SetAttrString(o->GetSet(), "edited", "yes");
        return 1;
      },
      [](CNxObject *o) { SetAttrString(o->GetSet(), "vendor", "xylan"); }};
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxHostNetObj), &editor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxSwitchNetObj), &editor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxInternetCloudNetObj), &editor);
  EXPECT_EQ(host->EditPage(3, 9), 1);
  EXPECT_EQ(seen, host);
  EXPECT_EQ(seenPage, 3);
  EXPECT_EQ(seenFlags, 9);
  EXPECT_EQ(host->Edit(), 1);
  // Edit without a page passes -1 as the page number.
  EXPECT_EQ(seenPage, -1);
  EXPECT_STREQ(GetAttrString(host->GetSet(), "edited"), "yes");
  EXPECT_EQ(domain->Edit(), 2) << "registered for another class only";
  EXPECT_EQ(cloud->Edit(), 2) << "clouds have no editor";
  CNxObject *sw = NewObject(RUNTIME_CLASS(CNxSwitchNetObj), "(s)");
  sw->InitDefaults();
  EXPECT_STREQ(GetAttrString(sw->GetSet(), "vendor"), "xylan");

  // Classes without an editor of their own say so.
  CNxObject *gateway = NewObject(RUNTIME_CLASS(CNxGatewayNetObj), "(g)");
  CNxObject *net = NewObject(RUNTIME_CLASS(CNxNetObj), "(n)");
  // One answer for each of the two objects below. Exactly two boxes at the end means that none of
  // the earlier cancels showed one.
  boxes.Answer(IDOK);
  boxes.Answer(IDOK);
  EXPECT_EQ(gateway->Edit(), 2);
  EXPECT_EQ(net->Edit(), 2);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Cannot edit this type of object");

  // The registrations outlive this test, so they are taken back by registering null; otherwise
  // later tests would reach these functions.
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxHostNetObj), nullptr);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxSwitchNetObj), nullptr);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxInternetCloudNetObj), nullptr);
  EXPECT_EQ(host->Edit(), 2);
  for (CNxObject *o : {host, domain, cloud, sw, gateway, net}) delete o;
}

// A prompt is needed when the vendor matches and one of the choice attributes says "prompt", both
// compared without case. A different or missing vendor gives 0 whatever the choices say.
TEST(NetworkObjects, RouterLoginPrompt) {
  struct Case {
    const char *set;
    const char *vendor;
    int expected;
  } cases[] = {
      {"(r :vendor (Cisco) :password_choice (Prompt))", "cisco", 1},
      {"(r :vendor (cisco) :username_choice (fixed) :enable_password_choice (PROMPT))", "cisco", 1},
      {"(r :vendor (cisco) :username_choice (fixed) :password_choice (none) :enable_username_choice (x) "
       ":enable_password_choice (y))",
       "cisco", 0},
      {"(r :vendor (3Com) :password_choice (prompt))", "cisco", 0},
      {"(r :password_choice (prompt))", "cisco", 0},
      {"(r :vendor (3com) :enable_username_choice (prompt))", "3Com", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    // The cast is sound because NewObject was given exactly this runtime class.
    auto *router = static_cast<CNxRouterNetObj *>(NewObject(RUNTIME_CLASS(CNxRouterNetObj), c.set));
    EXPECT_EQ(router->NeedsLoginPrompt(c.vendor), c.expected);
    delete router;
  }
}

TEST(NetworkObjects, SetBuildersAndInterfaceContext) {
  NxSet *net = nxset_addref(NxMakeNetworkSet("lan", "10.0.0.0", "255.0.0.0", "office"));
  EXPECT_STREQ(net->Name().Text(), "lan");
  // The name, address, mask and comment come from the arguments; colour, type, location and
  // broadcast are defaults supplied by the builder.
  for (auto [key, value] : {std::pair{"color", "black"}, {"type", "network"}, {"location", "internal"},
                            {"comments", "office"}, {"broadcast", "allow"}, {"ipaddr", "10.0.0.0"},
                            {"netmask", "255.0.0.0"}})
    EXPECT_STREQ(GetAttrString(net, key), value) << key;
  NxSet *noip = nxset_addref(NxMakeNetworkWithoutIpSet("n", "c", net));
  // The network without an address keeps a reference to the network it was made from, and the name
  // is read back through it.
  EXPECT_STREQ(GetRefTargetName(noip, "source_obj"), "lan");
  EXPECT_STREQ(GetAttrString(noip, "is_network_without_ip"), "true");

  CNxObject *range = NewObject(RUNTIME_CLASS(CNxMachinesRangeNetObj), "(r :ipaddr_first (1.1.1.1) :ipaddr_last (1.1.1.1))");
  // A range whose first and last addresses are equal counts as a single address; moving the last
  // one up by one ends that.
  EXPECT_TRUE(NxIsSingleAddressRange(range));
  SetAttrString(range->GetSet(), "ipaddr_last", "1.1.1.2");
  EXPECT_FALSE(NxIsSingleAddressRange(range));
  delete range;

  // host, allowed, kind and fw are the values expected in the interface after it is given its
  // owner. Vendor and type are read without case, and the vendor alone does not decide: a cisco
  // router and a cisco blackbox share kind 1, but only the router disallows the others and
  // specific choices.
  struct Case {
    const char *owner;
    int host, allowed, kind, fw;
  } cases[] = {
      {"(o :type (host) :firewall (installed))", 1, 1, 0, 1},
      {"(o :type (Router) :vendor (CISCO))", 0, 0, 1, 0},
      {"(o :type (router) :vendor (3com))", 0, 1, 3, 0},
      {"(o :type (router) :vendor (Other))", 0, 1, 17, 0},
      {"(o :type (blackbox) :vendor (cisco))", 0, 1, 1, 0},
      // The module word is read as the library reads it, case ignored.
      {"(o :type (blackbox) :firewall (Installed))", 0, 1, 4, 1},
      {"(o :type (blackbox) :firewall (not-installed))", 0, 1, 4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.owner);
    NxSet *owner = nxset_addref(nxset_from_string(c.owner));
    // A new interface for each row, so no field can carry over from the previous owner.
    CNxInterface iface;
    iface.SetOwnerContext(owner, 4, nullptr);
    EXPECT_EQ(iface.m_ownerIsHost, c.host);
    EXPECT_EQ(iface.m_othersAllowed, c.allowed);
    EXPECT_EQ(iface.m_specificAllowed, c.allowed);
    EXPECT_EQ(iface.m_deviceKind, c.kind);
    EXPECT_EQ(iface.m_firewallInstalled, c.fw);
    EXPECT_EQ(iface.m_number, 4);
    nxset_release(owner);
  }
  nxset_release(noip);
  nxset_release(net);
}
