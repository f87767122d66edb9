// Per-program string tables: the texts behind string ids. Each program hands
// over its table (data of its res/ folder) at start-up; shared code and tests
// may add tables of their own. A later table wins for an id both define.
#pragma once

#include <cstddef>

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"

struct NxStringResource {
  UINT id;
  const char *text;
};

// Adds count entries (the texts are borrowed: they must outlive the program's use).
void NxAddStringTable(const NxStringResource *entries, size_t count);
// Adds only the entries whose id no table holds yet: shared code's texts that
// a program may have worded its own way.
void NxAddMissingStrings(const NxStringResource *entries, size_t count);
// Forgets every table (tests start from a clean state).
void NxClearStringTables();
// The text of id, or null when no table has it.
const char *NxFindString(UINT id);

BOOL AfxLoadString(UINT id, CString &out);
// Replaces each "%1" in the text of id by s1 (the message formatter's rule).
void AfxFormatString1(CString &out, UINT id, const char *s1);
void AfxFormatString2(CString &out, UINT id, const char *s1, const char *s2);
// The same for a text instead of a string id.
CString NxFormatText(const char *text, const char *s1, const char *s2 = nullptr);
