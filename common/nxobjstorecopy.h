// A copy of the object store's unsaved tables written aside, for edits that
// the server can no longer take (the editor's lost connection).
#pragma once

class CNxObjectStore;

// Writes the object tables as a local save would, to path, leaving every
// modified flag and the session as they are. 1 when written.
int NxWriteObjectsCopy(CNxObjectStore *store, const char *path);

// Writes beside such a copy, into folder, the other files a local open of a
// policy folder reads: the setup and the encryption methods as they came
// (from the server, or the files), and the users and keys: as loaded where
// they were loaded whole, else as the local files store them. With the
// objects and the rule bases the folder then opens as a local policy. 1 when
// every file was written.
int NxWriteLocalPolicyFiles(CNxObjectStore *store, const char *folder);

// Copies the stored file from to the new file to, owner-only, byte for
// byte: a table the editor never read is kept whole, whatever it holds. A
// file that is not there, or cannot be read, has nothing to give: 1, nothing
// written. A write that fails is noted as a set file's and gives 0.
int NxCopyStoredFile(const char *from, const char *to);
