// Reads arbitrary text as the set of one bandwidth rule base over a small
// store with gateways and their interfaces, writes it, reads that again: the
// two writes must be equal, so that nothing read is widened, dropped or
// changed by a save.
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
#include "bandwidth/model/qddefaults.h"
#include "bandwidth/model/qdrulebase.h"

namespace {

class SilentBoxes : public NxMessageBoxService {
public:
  int Show(const char *, const char *, UINT) override { return IDOK; }
};

CNxObjectStore *g_store = nullptr;

const char *kObjects =
    "(objects :netobj (\"\""
    " : (gw :type (gateway)"
    "   :if-0 (\"\" :officialname (eth0) :uid (u0) :qd_inbound_active (true) :qd_inbound_rate (8000)"
    "     :qd_outbound_active (true) :qd_outbound_rate (3000))"
    "   :if-1 (\"\" :officialname (eth1) :uid (u1) :qd_inbound_active (true)))"
    " : (web :type (host)) : (lan :type (network)) : (servers :type (group) : (web) : (lan)))"
    " :servobj (\"\" : (http :type (tcp))) :timeobj (\"\" : (hours :type (time))) :anyobj (Any :color (Blue)))";
const char *kSetup =
    "(setup :actobj (\"\" :default (accept) : (accept)) :trackobj (\"\" :default (Short) : (Short))"
    " :targobj (\"\" :default (Gateways) : (Gateways) : (Targets : (All :color (Blue)))))";

void AddMenus(CNxObjectStore *store, NxSet *setup, const char *list, int category) {
  NxSet *entries = setup->Find(NxAtom(list));
  for (int i = 0; entries && i < entries->Count(); ++i) {
    if (!entries->KeyAt(i).IsEmpty()) continue;
    CNxObject *object = new CNxObject;
    object->AttachSet(entries->ValueAt(i));
    if (!store->GetCategory(category)->Add(object, nullptr)) delete object;
  }
}

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  static SilentBoxes boxes;
  NxSetMessageBoxService(&boxes);
  g_store = new CNxObjectStore;
  g_store->SetObjectsSet(nxset_from_string(kObjects));
  g_store->BindServerTables();
  g_store->CreateAllObjects();
  g_store->CreateAnyAndPseudo();
  NxSet *setup = nxset_from_string(kSetup);
  g_store->SetSetupSet(setup);
  AddMenus(g_store, setup, "actobj", NXCAT_ACTIONS);
  AddMenus(g_store, setup, "trackobj", NXCAT_TRACKS);
  AddMenus(g_store, setup, "targobj", NXCAT_INSTALL_TARGETS);
  g_store->CreateAllTarget(setup->Find(NxAtom("targobj")));
  NxSetAppHooks({[] { return g_store; }, nullptr, nullptr, nullptr});
}

// Takes out the rule ids: every load numbers the rules afresh, in the order
// it makes them.
void StripIds(NxSet *set) {
  static const NxAtom objid("objid");
  for (int i = set ? set->Count() - 1 : -1; i >= 0; --i) {
    if (set->KeyAt(i) == objid)
      set->RemoveAt(i);
    else
      StripIds(set->ValueAt(i));
  }
}

// The rule base's written text without its rule ids, or empty when it
// cannot be written.
std::string LoadAndWrite(NxSet *set) {
  CQDRuleBase base("fuzz");
  base.LoadFromSet(set, 1);
  NxSet *out = nxset_addref(base.SaveToSet());
  StripIds(out);
  const char *text = nxset_to_string(nullptr, 0, out);
  std::string written = text ? text : "";
  nxset_release(out);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Init();
  if (size > 1 << 16) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  NxSet *set = nxset_from_string(text.c_str());
  if (!set) return 0;
  nxset_addref(set);
  ClearBandwidthDefaults();
  std::string first = LoadAndWrite(set);
  nxset_release(set);
  if (first.empty()) return 0;
  NxSet *again = nxset_from_string(first.c_str());
  if (!again) abort();
  nxset_addref(again);
  ClearBandwidthDefaults();
  std::string second = LoadAndWrite(again);
  nxset_release(again);
  if (first != second) abort();
  CQDRuleBase::ClearClipboards();
  return 0;
}
