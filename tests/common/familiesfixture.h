// A store filled from tests/fixtures/objects/families.nxs (services,
// resources, servers and time objects of every kind) and installed as the
// program's store, with no session: local mode. The bitmaps are the shared
// ones, and the object messages are in the string table.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/nxobjstore.h"
#include "common/res/nxbitmaps.h"
#include "common/res/nxobjres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objectsfixture.h"

inline NxSet *ReadFixtureSet(const char *file) {
  std::string path = std::string(NX_FIXTURES) + "/objects/" + file;
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return nullptr;
  NxSet *set = nxset_read_nodefs(f);
  fclose(f);
  return set;
}

class FamiliesStore {
public:
  FamiliesStore() {
    NxClearBitmapTables();
    NxAddCommonBitmaps();
    NxAddObjectStrings();
    g_testStore = &store;
    NxSet *objects = ReadFixtureSet("families.nxs");
    EXPECT_NE(objects, nullptr) << "fixture families.nxs";
    store.SetObjectsSet(objects);
    store.BindServerTables();
    store.CreateAllObjects();
    store.CreateAnyAndPseudo();
  }
  ~FamiliesStore() { g_testStore = nullptr; }
  CNxObject *Get(int category, const char *name) { return store.GetCategory(category)->Lookup(name); }
  void ClearModified() {
    store.SetPolicyModified(0);
    store.SetObjectsModified(0);
    for (int i = 0; i < NXCAT_COUNT; ++i) store.GetCategory(i)->SetModified(0);
  }

  CNxObjectStore store;
};
