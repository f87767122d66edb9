/*
 * Keeps one reference-counted defaults set for the program and reconciles it with the rate-unit
 * settings of the model host. Replacing the set triggers the reconciliation; clearing it only
 * drops the reference and leaves the settings as they are.
 */
#include "bandwidth/model/qddefaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/nxbaseobj.h"
#include "nxset/nxset.h"
#include "rules/model/rateunits.h"
#include "rules/model/rulemodelhost.h"

namespace {

NxSet *g_defaults = nullptr;

// A whole decimal number, nothing around it, within [low, high].
bool ReadWhole(NxSet *set, const char *key, long low, long high, int *out) {
  const char *text = GetAttrString(set, key);
  if (!*text) return false;
  errno = 0;
  char *end = nullptr;
  long value = strtol(text, &end, 10);
  // A rejected value leaves *out untouched, which is how the earlier setting survives bad text.
  if (errno || *end || value < low || value > high) return false;
  *out = int(value);
  return true;
}

// The setting from the set when it holds a good value, else the set from the
// setting when it holds none.
void SyncNumber(const char *key, int *setting, long low, long high) {
  if (HasAttr(g_defaults, key)) {
    ReadWhole(g_defaults, key, low, high, setting);
    return;
  }
  char text[16];
  snprintf(text, sizeof text, "%d", *setting);
  SetAttrString(g_defaults, key, text);
}

}  // namespace

void SyncBandwidthDefaults() {
  if (!g_defaults) g_defaults = nxset_addref(new NxSet(NxAtom("")));
  CRateUnitSettings &units = NxGetRuleModelHost()->GetRateUnits();
  int *defaults = units.m_defaults;
  SyncNumber("default_max_weight", &defaults[0], 1, 2147483647L);
  // The upper bound is the maximum weight settled one line before, so the order matters: with a
  // maximum of 1000, a stored default weight of 2000 is not taken.
  SyncNumber("default_weight", &defaults[1], 1, defaults[0]);
  SyncNumber("default_interface_rate", &defaults[2], 0, 2147483647L);
  if (HasAttr(g_defaults, "rate_units"))
    units.m_unitName = GetAttrString(g_defaults, "rate_units");
  else
    SetAttrString(g_defaults, "rate_units", units.m_unitName);
  units.SelectUnit();
}

NxSet *GetBandwidthDefaults() { return g_defaults; }

void ReplaceBandwidthDefaults(NxSet *defaults) {
  // The new reference is taken before the old one is released, so passing the current set again
  // cannot free it in between.
  nxset_addref(defaults);
  nxset_release(g_defaults);
  g_defaults = defaults;
  if (g_defaults) SyncBandwidthDefaults();
}

void ClearBandwidthDefaults() {
  nxset_release(g_defaults);
  g_defaults = nullptr;
}
