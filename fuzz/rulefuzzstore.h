// What the rule-base load targets share: a small object store with the setup
// menus the rules name, installed once as the program's store, and the
// read-write-read round trip whose two writes must be equal.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"

namespace rulefuzz {

class SilentBoxes : public NxMessageBoxService {
public:
  int Show(const char *, const char *, UINT) override { return IDOK; }
};

inline CNxObjectStore *g_store = nullptr;

inline void AddMenus(CNxObjectStore *store, NxSet *setup, const char *list, int category) {
  NxSet *entries = setup->Find(NxAtom(list));
  for (int i = 0; entries && i < entries->Count(); ++i) {
    if (!entries->KeyAt(i).IsEmpty()) continue;
    CNxObject *object = new CNxObject;
    object->AttachSet(entries->ValueAt(i));
    if (!store->GetCategory(category)->Add(object, nullptr)) delete object;
  }
}

// Builds the store from the objects and setup texts and makes it the
// program's, on the first call only; message boxes answer OK unseen.
inline void InstallStore(const char *objects, const char *setupText) {
  static bool done = false;
  if (done) return;
  done = true;
  static SilentBoxes boxes;
  NxSetMessageBoxService(&boxes);
  g_store = new CNxObjectStore;
  g_store->SetObjectsSet(nxset_from_string(objects));
  g_store->BindServerTables();
  g_store->CreateAllObjects();
  g_store->CreateAnyAndPseudo();
  NxSet *setup = nxset_from_string(setupText);
  g_store->SetSetupSet(setup);
  AddMenus(g_store, setup, "actobj", NXCAT_ACTIONS);
  AddMenus(g_store, setup, "trackobj", NXCAT_TRACKS);
  AddMenus(g_store, setup, "targobj", NXCAT_INSTALL_TARGETS);
  g_store->CreateAllTarget(setup->Find(NxAtom("targobj")));
  NxSetAppHooks({[] { return g_store; }, nullptr, nullptr, nullptr});
}

// Reads data as a set, writes it through loadAndWrite (the written text, or
// empty when it cannot be written), reads that again and writes it again:
// aborts when the second read fails or the two writes differ. beforeLoad,
// when given, runs before each load.
inline int RoundTrip(const uint8_t *data, size_t size, std::string (*loadAndWrite)(NxSet *),
                     void (*beforeLoad)() = nullptr) {
  if (size > 1 << 16) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  NxSet *set = nxset_from_string(text.c_str());
  if (!set) return 0;
  nxset_addref(set);
  if (beforeLoad) beforeLoad();
  std::string first = loadAndWrite(set);
  nxset_release(set);
  if (first.empty()) return 0;
  NxSet *again = nxset_from_string(first.c_str());
  if (!again) abort();
  nxset_addref(again);
  if (beforeLoad) beforeLoad();
  std::string second = loadAndWrite(again);
  nxset_release(again);
  if (first != second) abort();
  return 0;
}

}  // namespace rulefuzz
