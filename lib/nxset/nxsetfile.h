// Reading a set file named by the user or the program: a regular file only,
// opened without blocking, with a reason for a person when it fails.
#pragma once

#include <cstdio>
#include <string>

class NxSet;

// Reads the first set of the file at path in the text form. Returns a new set
// nobody holds yet (release it with nxset_release), or null with *reason set:
// the system's error ("No such file or directory", "Permission denied", "Is a
// directory"), "not a regular file", "the file is empty", "the file holds no
// set" (blanks only), or the reader's first message, which names the file and
// the line. *missing tells a file
// that is not there (many readers start from defaults then) from one that
// cannot be read.
NxSet *nxset_read_file(const char *path, NxSet *defs, std::string *reason, bool *missing = nullptr);
// The same for a file already open (from nxfile_open_read), named path in
// the reasons; the stream stays open.
NxSet *nxset_read_stream(FILE *f, const char *path, NxSet *defs, std::string *reason);
