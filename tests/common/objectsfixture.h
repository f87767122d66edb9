// A store filled from tests/fixtures/objects/objects.nxs and installed as the
// program's store (GetObjectStore), with no session: local mode.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjstore.h"
#include "common/nxqueryobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"

// A plain pointer that owns nothing: the fixture holding the store sets it and clears it again,
// and being inline it is one variable for all test sources that include this header.
inline CNxObjectStore *g_testStore = nullptr;
inline CNxSession *g_testSession = nullptr;

// Returns null when the file can't be opened; otherwise the set that was read, which the caller
// takes over.
inline NxSet *ReadObjectsFixture() {
  std::string path = std::string(NX_FIXTURES) + "/objects/objects.nxs";
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return nullptr;
  NxSet *set = nxset_read_nodefs(f);
  fclose(f);
  return set;
}

// The names of the list elements (key "") of a set, in order.
inline std::vector<std::string> ElementNames(NxSet *set) {
  std::vector<std::string> names;
  NxAtom empty("");
  // The test on set makes a null set give an empty list.
  for (int i = 0; set && i < set->Count(); ++i)
    if (set->KeyAt(i) == empty) names.push_back(set->ValueAt(i)->Name().Text());
  return names;
}

// The hooks read the two globals at each call, so a store or session put there later is found
// without installing them again.
inline void InstallStoreHooks(int (*messageIds)(int) = nullptr) {
  NxSetAppHooks({[] { return g_testStore; }, [] { return g_testSession; }, nullptr, messageIds});
}

// Keep one alive at a time: the destructor sets g_testStore to null and does not bring back an
// earlier store.
class LoadedStore {
public:
  LoadedStore() {
    g_testStore = &store;
    NxSet *objects = ReadObjectsFixture();
    EXPECT_NE(objects, nullptr) << "fixture objects.nxs";
    store.SetObjectsSet(objects);
    store.BindServerTables();
    store.CreateAllObjects();
    store.CreateAnyAndPseudo();
  }
  ~LoadedStore() { g_testStore = nullptr; }
  CNxObjectCategory *Net() { return store.GetCategory(NXCAT_NETOBJ); }
  CNxObject *Net(const char *name) { return Net()->Lookup(name); }

  CNxObjectStore store;
};
