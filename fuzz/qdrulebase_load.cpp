// Reads arbitrary text as the set of one bandwidth rule base over a small
// store with gateways and their interfaces, writes it, reads that again: the
// two writes must be equal, so that nothing read is widened, dropped or
// changed by a save.
#include <string>

#include "bandwidth/model/qddefaults.h"
#include "bandwidth/model/qdrulebase.h"
#include "fuzz/rulefuzzstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace {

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
  rulefuzz::InstallStore(kObjects, kSetup);
  rulefuzz::RoundTrip(data, size, &LoadAndWrite, &ClearBandwidthDefaults);
  CQDRuleBase::ClearClipboards();
  return 0;
}
