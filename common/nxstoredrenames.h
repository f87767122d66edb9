// What the stored local files name follows a rename once the file that
// defines the renamed object is written: the rule-base files, and the users
// file for the network objects its users come from or go to. Until then the
// stored files agree with each other under the old name; afterwards they
// agree under the new one, so that a policy whose rules were not saved still
// reads whole at the next start. The same reading tells which removed
// objects the stored files still name: the objects file keeps those until
// the files that name them are saved without them.
#pragma once

#include <vector>

#include "platform/core/cstring.h"

class NxSet;

struct NxStoredRename {
  CString oldName, newName;
};

// One stored file that may name a renamed object.
struct NxStoredNamingFile {
  CString path;
  // A rule-base file: besides its references to defined objects, the
  // objects of its cells named in place (user groups, keys), the user-access
  // entries "GROUP@WHERE" and the interface targets follow.
  bool ruleFile;
  // Written again from the rules in memory in the same set-file batch: what
  // it names on the disk now does not keep a removed object.
  bool rewrittenFromMemory = false;
};

// Follows renames, in the order they were made, into each file that exists.
// Each file is read against the names that the objects file at objectsPath
// and the setup file at setupPath define as they stand on the disk (the
// names it was written against); definedNames says whether the renamed
// names are among those (objects of the object tables) or not (users,
// groups, keys: only the rule files name those). In every file the
// references {type refobj, refname "#_OLD"} its entries hold follow too. A file that names none of
// the old names is left as it is; one that does is replaced through a
// set-file source, joining the set-file batch that is open. A file that
// cannot be read is left as it is (it was no better before). 1 when every
// file that had to change was written.
// With removed and stillNamed: stillNamed[i] becomes 1 when, once the
// renames are followed, the objects file defines removed[i] and the setup or
// one of the files (read as stored, and not rewritten from memory) names
// that definition; otherwise 0.
int NxFollowRenamesInStoredFiles(const char *objectsPath, const char *setupPath,
                                 const std::vector<NxStoredNamingFile> &files,
                                 const std::vector<NxStoredRename> &renames, int definedNames,
                                 const std::vector<CString> *removed = nullptr,
                                 std::vector<int> *stillNamed = nullptr);
