// The program-wide bandwidth defaults ("preferences" of the bandwidth rule
// bases): the maximum and default weight, the default interface rate and
// the rate unit, kept in step with the rate-unit settings of the editor.
#pragma once

class NxSet;

// Brings the defaults set (made empty on first use) and the rate-unit
// settings in step: a value the set holds is read into the settings, a
// missing one is written from them; then the unit is selected. A value that
// is not a whole number in range is not taken: the setting stays and the set
// keeps its text.
void SyncBandwidthDefaults();
// The defaults set, null until a rule base was read or the set synchronised.
NxSet *GetBandwidthDefaults();
// Replaces the defaults set (a reference is taken; null: none) and
// synchronises the settings with it.
void ReplaceBandwidthDefaults(NxSet *defaults);
// Forgets the defaults set: the next rule base read supplies it again.
void ClearBandwidthDefaults();
