// The flat look-up tables the store loads with, checked against the maps
// they stand beside: the atom index against a std::map of texts, the
// category's look-up by atom against its look-up by text, the pointer set
// against std::set, and group members resolved through them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/nxobjindex.h"
#include "objectsfixture.h"

namespace {

std::string NameOf(int i) { return "obj-" + std::to_string(i * 7919 % 1000); }

// A fixed walk of inserts, replacements and removals (many collide in a
// small table, so removals shift runs of entries back).
struct Step {
  enum { kSet, kRemove } op;
  int first, last, stride;
};
const Step kSteps[] = {
    {Step::kSet, 0, 300, 1},    {Step::kRemove, 0, 300, 3},  {Step::kSet, 100, 700, 2},
    {Step::kRemove, 1, 700, 5}, {Step::kSet, 0, 50, 1},      {Step::kRemove, 0, 1000, 1},
    {Step::kSet, 0, 1000, 7},   {Step::kRemove, 500, 1000, 2},
};

// The walk of kSteps on index (fresh, or reserved beforehand), checked
// against a map of texts after every step.
void ExpectAgreesWithAMap(CNxAtomIndex &index) {
  std::map<std::string, void *> reference;
  std::vector<int> values(1000);
  for (const Step &step : kSteps) {
    for (int i = step.first; i < step.last; i += step.stride) {
      std::string name = NameOf(i);
      if (step.op == Step::kSet) {
        void *value = &values[size_t(i) % values.size()];
        index.Set(NxAtom(name.c_str()), value);
        reference[name] = value;
      } else {
        bool was = reference.erase(name) > 0;
        EXPECT_EQ(index.Remove(NxAtom(name.c_str())), was) << name;
      }
    }
    ASSERT_EQ(index.Count(), reference.size());
    for (int i = 0; i < 1000; ++i) {
      std::string name = NameOf(i);
      auto it = reference.find(name);
      EXPECT_EQ(index.Find(NxAtom(name.c_str())), it == reference.end() ? nullptr : it->second) << name;
    }
  }
}

TEST(AtomIndex, AgreesWithAMapOfTextsThroughInsertsAndRemovals) {
  CNxAtomIndex index;
  ExpectAgreesWithAMap(index);
}

TEST(AtomIndex, AReservedIndexAgreesAsAGrownOne) {
  // Too small, about right, far too large; and a reserve on a filled index
  // keeps what it holds.
  for (size_t room : {size_t(3), size_t(1000), size_t(100000)}) {
    SCOPED_TRACE(room);
    CNxAtomIndex index;
    index.Reserve(room);
    ExpectAgreesWithAMap(index);
  }
  CNxAtomIndex filled;
  int a = 0, b = 0;
  filled.Set(NxAtom("kept-a"), &a);
  filled.Set(NxAtom("kept-b"), &b);
  filled.Reserve(5000);
  EXPECT_EQ(filled.Count(), 2u);
  EXPECT_EQ(filled.Find(NxAtom("kept-a")), &a);
  EXPECT_EQ(filled.Find(NxAtom("kept-b")), &b);
  EXPECT_TRUE(filled.Remove(NxAtom("kept-a")));
  EXPECT_EQ(filled.Find(NxAtom("kept-a")), nullptr);
  EXPECT_EQ(filled.Find(NxAtom("kept-b")), &b);
}

TEST(AtomIndex, NullAndEmptyAtomsAndClear) {
  CNxAtomIndex index;
  int a = 0, b = 0;
  index.Set(NxAtom(), &a);  // the null atom is never a key
  EXPECT_EQ(index.Count(), 0u);
  EXPECT_EQ(index.Find(NxAtom()), nullptr);
  index.Set(NxAtom(""), &b);
  EXPECT_EQ(index.Find(NxAtom("")), &b);
  EXPECT_EQ(index.Find(NxAtom()), nullptr) << "the null atom is not the empty one";
  index.Set(NxAtom("x"), nullptr);  // no null values
  EXPECT_EQ(index.Count(), 1u);
  index.Clear();
  EXPECT_EQ(index.Count(), 0u);
  EXPECT_EQ(index.Find(NxAtom("")), nullptr);
  EXPECT_FALSE(index.Remove(NxAtom("")));
}

TEST(AtomIndex, KeysOutliveTheirOtherHolders) {
  // A name whose only other holder went keeps its record while it is a
  // key, so a new text cannot come to the same record and be found.
  CNxAtomIndex index;
  int value = 0;
  {
    NxAtom name("only-held-here-1");
    index.Set(name, &value);
  }
  EXPECT_EQ(index.Find(NxAtom("only-held-here-1")), &value);
  EXPECT_EQ(index.Find(NxAtom("only-held-here-2")), nullptr);
}

TEST(PointerSet, AgreesWithStdSet) {
  CNxPointerSet set;
  std::set<const void *> reference;
  std::vector<int> cells(500);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 500; i += 1 + round) {
      const void *p = &cells[size_t(i)];
      EXPECT_EQ(set.Insert(p), reference.insert(p).second);
    }
  EXPECT_EQ(set.Count(), reference.size());
  for (const int &cell : cells) EXPECT_EQ(set.Contains(&cell), reference.count(&cell) > 0);
  EXPECT_FALSE(set.Insert(nullptr));
  EXPECT_FALSE(set.Contains(nullptr));
  CNxPointerSet reserved;
  reserved.Reserve(100);
  EXPECT_TRUE(reserved.Insert(&cells[0]));
  EXPECT_FALSE(reserved.Insert(&cells[0]));
}

class CategoryIndexTest : public ::testing::Test {
protected:
  void SetUp() override { InstallStoreHooks(); }
  void TearDown() override { NxSetAppHooks({}); }
  LoadedStore loaded;
  CNxObjectStore &store = loaded.store;

  // Every name the category or the table knows, and some it does not: the
  // look-up by atom gives what the look-up by text gives.
  void ExpectSameLookups(CNxObjectCategory *category, std::vector<std::string> extra) {
    for (POSITION pos = category->GetStartPosition(); pos;) {
      CString key;
      CNxObject *object = nullptr;
      category->GetNextEntry(pos, key, object);
      extra.push_back(key.GetString());
      extra.push_back(object->GetName());
    }
    for (const std::string &name : extra)
      EXPECT_EQ(category->Lookup(NxAtom(name.c_str())), category->Lookup(name.c_str())) << name;
    EXPECT_EQ(category->Lookup(NxAtom()), category->Lookup(""));
  }
};

}  // namespace

TEST_F(CategoryIndexTest, LookupByAtomAnswersAsLookupByText) {
  CNxObjectCategory *nets = loaded.Net();
  ASSERT_GT(nets->GetCount(), 3);
  ExpectSameLookups(nets, {"", "WEB", "ghost", "web "});
  ASSERT_NE(nets->Lookup(NxAtom("web")), nullptr);

  // Registered under a key other than its name; removed; renamed in place
  // (the key stays what it was); everything removed.
  CNxObject *web = nets->Lookup("web");
  CNxObject *mail = nets->Lookup("mail");
  ASSERT_TRUE(web && mail);
  EXPECT_EQ(nets->Add(web, "alias-of-web"), 1);
  EXPECT_EQ(nets->Lookup(NxAtom("alias-of-web")), web);
  EXPECT_EQ(nets->Remove(mail, nullptr), 1);
  EXPECT_EQ(nets->Lookup(NxAtom("mail")), nullptr);
  ExpectSameLookups(nets, {"mail", "alias-of-web"});
  web->SetName("web-renamed");
  EXPECT_EQ(nets->Lookup(NxAtom("web")), web) << "the key is not the new name";
  EXPECT_EQ(nets->Lookup(NxAtom("web-renamed")), nullptr);
  ExpectSameLookups(nets, {"web", "web-renamed"});
  EXPECT_EQ(nets->Add(mail, nullptr), 1);
  EXPECT_EQ(nets->Lookup(NxAtom("mail")), mail);
  ExpectSameLookups(nets, {"mail"});
  EXPECT_EQ(nets->Remove(web, "web"), 1);
  EXPECT_EQ(nets->Remove(web, "alias-of-web"), 1);
  delete web;
  ExpectSameLookups(nets, {"web", "alias-of-web"});

  CNxObjectCategory *services = store.GetCategory(NXCAT_SERVOBJ);
  ASSERT_GT(services->GetCount(), 0);
  services->RemoveAll();
  EXPECT_EQ(services->Lookup(NxAtom("Web")), nullptr);
  ExpectSameLookups(services, {"Web"});
}

// The walk by object alone meets the objects the walk by entry meets, in
// the same order, through keys other than names, removals, renames and a
// reserve on a filled category.
TEST_F(CategoryIndexTest, TheWalkByObjectMeetsWhatTheWalkByEntryMeets) {
  CNxObjectCategory *nets = loaded.Net();
  auto expectSameWalks = [nets] {
    std::vector<CNxObject *> byEntry, byObject;
    for (POSITION pos = nets->GetStartPosition(); pos;) {
      CString key;
      CNxObject *object = nullptr;
      nets->GetNextEntry(pos, key, object);
      byEntry.push_back(object);
    }
    for (POSITION pos = nets->GetStartPosition(); pos;) {
      CNxObject *object = nullptr;
      nets->GetNextObject(pos, object);
      byObject.push_back(object);
    }
    EXPECT_EQ(byObject, byEntry);
    EXPECT_EQ(byObject.size(), size_t(nets->GetCount()));
  };
  ASSERT_GT(nets->GetCount(), 3);
  expectSameWalks();
  CNxObject *web = nets->Lookup("web");
  CNxObject *mail = nets->Lookup("mail");
  ASSERT_TRUE(web && mail);
  EXPECT_EQ(nets->Add(web, "alias-of-web"), 1);
  EXPECT_EQ(nets->Remove(mail, nullptr), 1);
  web->SetName("web-renamed");
  nets->Reserve(10000);
  expectSameWalks();
  EXPECT_EQ(nets->Lookup(NxAtom("alias-of-web")), web);
  EXPECT_EQ(nets->Lookup("web"), web);
  ExpectSameLookups(nets, {"mail", "web", "alias-of-web", "web-renamed"});
  EXPECT_EQ(nets->Add(mail, nullptr), 1);
  expectSameWalks();
  EXPECT_EQ(nets->Remove(web, "web"), 1);
  EXPECT_EQ(nets->Remove(web, "alias-of-web"), 1);
  delete web;
  expectSameWalks();
  nets->RemoveAll();
  expectSameWalks();
}

TEST_F(CategoryIndexTest, CaseBlindChecksFollowAddsAndRemovalsMadeBeforeAndAfterTheFirst) {
  CNxObjectCategory *nets = loaded.Net();
  CNxObject *mail = nets->Lookup("mail");
  ASSERT_NE(mail, nullptr);
  // Before any case-blind check: changes the check must still see.
  EXPECT_EQ(nets->Remove(mail, nullptr), 1);
  EXPECT_EQ(nets->Add(mail, "Extra-Key"), 1);
  EXPECT_TRUE(nets->IsNameFree("MAIL", 1));
  EXPECT_FALSE(nets->IsNameFree("extra-KEY", 1));
  EXPECT_FALSE(nets->IsNameFree("WEB", 1));
  EXPECT_TRUE(nets->IsNameFree("WEB", 0));
  // After it: kept up to date.
  EXPECT_EQ(nets->Add(mail, nullptr), 1);
  EXPECT_FALSE(nets->IsNameFree("MAIL", 1));
  EXPECT_EQ(nets->Remove(mail, "Extra-Key"), 1);
  EXPECT_TRUE(nets->IsNameFree("EXTRA-key", 1));
  nets->RemoveAll();
  EXPECT_TRUE(nets->IsNameFree("web", 1));
}

TEST_F(CategoryIndexTest, GroupsResolveThroughTheIndexAsByName) {
  // A group listing members twice, a name no object has and a member of
  // the other category: each found member once, in order; the unknown
  // names kept for the save.
  CNxObjectCategory *nets = loaded.Net();
  NxSet *set = nxset_from_string("(twice :type (group) : (web) : (mail) : (web) : (nobody) : (mail) : (Web))");
  CNxObject *made = store.CreateObjectFromSet(set, nets, g_nxNetworkClasses, nullptr, 0, 0, 0);
  auto *group = DYNAMIC_DOWNCAST(CNxGroupObj, made);
  ASSERT_NE(group, nullptr);
  // The element sets are the text form's own, not the objects' sets: the
  // look-up is by name.
  group->ResolveMembers(nets);
  std::vector<std::string> names;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    names.push_back(static_cast<CNxObject *>(group->GetMembers().GetNext(pos))->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"web", "mail"}));
  group->ResolveMembers(nets);
  EXPECT_EQ(group->GetMembers().GetCount(), 2) << "resolving again adds nothing";
  group->StoreMembers();
  EXPECT_EQ(ElementNames(group->GetSet()), (std::vector<std::string>{"web", "mail", "nobody", "Web"}));
}
