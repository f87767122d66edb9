/*
 * Keeps three compression defaults alike in a reference-counted set and in slots 3 to 5 of the
 * host's rate-unit settings. A readable value in the set wins over the setting; a missing one is
 * filled in from it.
 */
#include "bandwidth/model/cmdefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/nxbaseobj.h"
#include "nxset/nxset.h"
#include "rules/model/rateunits.h"
#include "rules/model/rulemodelhost.h"

namespace {

NxSet *g_defaults = nullptr;

// The settings' slots of the three values, in the order of kKeys.
constexpr int kFirstSlot = 3;
const char *const kKeys[] = {"default_dic_update", "default_dic_size", "default_internal_dic_size"};

// Leaves *out untouched on failure, so the setting survives: "12k" fails on its leftover text,
// "-1" on the range.
bool ReadWhole(const char *text, int *out) {
  if (!text || !*text) return false;
  errno = 0;
  char *end = nullptr;
  long value = strtol(text, &end, 10);
  if (errno || *end || value < 0 || value > 2147483647L) return false;
  *out = int(value);
  return true;
}

}  // namespace

void SyncCompressionDefaults() {
  if (!g_defaults) g_defaults = nxset_addref(new NxSet(NxAtom("")));
  int *settings = NxGetRuleModelHost()->GetRateUnits().m_defaults;
  for (int i = 0; i < 3; ++i) {
    int *setting = &settings[kFirstSlot + i];
    if (HasAttr(g_defaults, kKeys[i])) {
      ReadWhole(GetAttrString(g_defaults, kKeys[i]), setting);
      continue;
    }
    char text[16];
    snprintf(text, sizeof text, "%d", *setting);
    SetAttrString(g_defaults, kKeys[i], text);
  }
}

NxSet *GetCompressionDefaults() { return g_defaults; }

void ReplaceCompressionDefaults(NxSet *defaults) {
  // The new reference is taken before the old one is released, since both may be the same set.
  nxset_addref(defaults);
  nxset_release(g_defaults);
  g_defaults = defaults;
  if (g_defaults) SyncCompressionDefaults();
}

void ClearCompressionDefaults() {
  nxset_release(g_defaults);
  g_defaults = nullptr;
}
