// The program-wide compression defaults ("preferences" of the compression
// rule bases): the dictionary update, dictionary size and internal
// dictionary size new compression rules take, kept in step with the
// rate-unit settings of the editor.
#pragma once

class NxSet;

// Brings the defaults set (made empty on first use) and the settings in
// step: a value the set holds is read into the settings, a missing one is
// written from them. A value that is not a whole number from 0 to
// 2147483647 is not taken: the setting stays and the set keeps its text.
void SyncCompressionDefaults();
// The defaults set, null until a rule base was read or the set synchronised.
NxSet *GetCompressionDefaults();
// Replaces the defaults set (a reference is taken; null: none) and
// synchronises the settings with it.
void ReplaceCompressionDefaults(NxSet *defaults);
// Forgets the defaults set: the next rule base read supplies it again.
void ClearCompressionDefaults();
