// The names under which a tab keeps its named masks and queries: keys of its
// "masks" and "queries" sets.
#pragma once

#include "platform/core/cstring.h"

enum : UINT { IDS_STORED_NAME_LOCAL = 61796 };

// Whether a mask or query may be stored under name. A key that begins with
// "_" is local to its set: neither the rule base file nor the server ever
// gets it, so such a name would be gone after a restart without a word. A
// refused name has shown its message.
bool RwStoredNameAllowed(const CString &name);
// The message's text, for the dialogs' string tables.
extern const char kRwStoredNameLocalText[];
