// A copy of the object store's unsaved tables written aside, for edits that
// the server can no longer take (the editor's lost connection).
#pragma once

class CNxObjectStore;

// Writes the object tables as a local save would, to path, leaving every
// modified flag and the session as they are. 1 when written.
int NxWriteObjectsCopy(CNxObjectStore *store, const char *path);
