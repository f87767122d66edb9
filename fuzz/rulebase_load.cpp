// Reads arbitrary text as the set of one security rule base over a small
// store, writes it, reads that again: the two writes must be equal, so that
// nothing read is widened, dropped or changed by a save.
#include <string>

#include "rulewright/rules/model/rulebase.h"
#include "rulewright/rules/model/rulemodelhost.h"
#include "fuzz/rulefuzzstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace {

const char *kObjects =
    "(objects :netobj (\"\" : (web :type (host)) : (lan :type (network))"
    " : (servers :type (group) : (web) : (lan)))"
    " :servobj (\"\" : (http :type (group))) :timeobj (\"\" : (hours :type (group))) :anyobj (Any :color (Blue)))";
const char *kSetup =
    "(setup :actobj (\"\" :default (accept) : (accept) : (drop)) :trackobj (\"\" :default (Short) : (Short))"
    " :targobj (\"\" :default (Gateways) : (Gateways) : (Targets : (All :color (Blue)))))";

// The rule base's written text, or empty when it cannot be written.
std::string LoadAndWrite(NxSet *set) {
  CNxRuleBase base("fuzz");
  base.LoadFromSet(set, 1);
  NxSet *out = nxset_addref(base.SaveToSet());
  const char *text = nxset_to_string(nullptr, 0, out);
  std::string written = text ? text : "";
  nxset_release(out);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  rulefuzz::InstallStore(kObjects, kSetup);
  rulefuzz::RoundTrip(data, size, &LoadAndWrite);
  CNxRuleBase::ClearClipboards();
  return 0;
}
