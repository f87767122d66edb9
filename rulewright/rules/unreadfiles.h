// The tables of the local policy whose file could not be read when it was
// opened (the users, the keys): nothing of them can be saved, so their
// managers offer no change, and a save names what it did not write. Both
// ask the store (CNxObjectStore::GetUnreadFile), which keeps the one record.
#pragma once

#include "platform/core/cstring.h"

class CNxObjectCategory;
class CNxObjectStore;

// Why nothing of the category can be changed, for its manager to show: the
// file's name and the reason its read failed. Empty when it can.
CString RwWhyUnchangeable(CNxObjectCategory *category);

// After a save: the objects of such a table that the save did not write,
// by name under each file, and why; empty when there are none.
CString RwUnwrittenObjects(CNxObjectStore *store);
