// Text form of sets: the format of every local set file and the payload of text
// packets; its by-name variant is what signatures and digests are computed over.
//
//   set       = "(" name attribute* ")" | reference
//   attribute = ":" key blank value          (":" then a blank: the empty key)
//   token     = bare | "quoted"              (no escapes; a quoted token holds no ")
//
// A named set, once closed, can be referred to by its bare name from its later
// siblings and their contents. Keys beginning with "_" are local and never
// written. Readers and writers keep their state (error list, file name, line,
// print buffer) per thread.
#pragma once

#include <cstdio>

class NxSet;

// Error kinds; their names end the messages.
enum {
    NXSET_IO_EOF = 1,          // "Unexpected EOF"
    NXSET_IO_SYNTAX = 2,       // "Syntax Error"
    NXSET_IO_NON_LIST = 3,     // "Non List Definition"
    NXSET_IO_NOT_IN_SCOPE = 4, // "Not in Scope"
    NXSET_IO_CANNOT_ADD = 5,   // "Cannot Add Attribute"
    NXSET_IO_NAME_TOO_LONG = 6 // "Name Too Long"
};

// Reading. Each call clears the error list first. The result is a new set that
// nobody holds yet (release it with nxset_release), or null with the reasons in
// nxset_io_errors(). The values of `defs` ({any key: (list of named sets)}) can
// be referred to by name. Only the first set of the input is read. A CR before
// an LF is read as an LF.
NxSet *nxset_read(FILE *f, NxSet *defs);
NxSet *nxset_read_defs(FILE *f, NxSet *defs);
NxSet *nxset_read_nodefs(FILE *f);
NxSet *nxset_from_string_defs(const char *text, NxSet *defs);
NxSet *nxset_from_string(const char *text);

// Writing to a stream (standard output when `f` is null).
// Returns 0, or a negative number when the output failed. A null set writes
// nothing and gives 0. The sets of `defs` are written by name.
int nxset_write(FILE *f, NxSet *set, NxSet *defs);
int nxset_print_defs(FILE *f, NxSet *set, NxSet *defs);
int nxset_print(FILE *f, NxSet *set);

// Writing to memory. With a buffer, the text must fit in `size` bytes with its
// terminator (a size of 0 or less means the caller guarantees room); null when
// it does not fit. With a null buffer the thread's own buffer is used and
// grows as needed; the result is valid until the thread's next call.
char *nxset_to_string_defs(char *buf, int size, NxSet *set, NxSet *defs);
char *nxset_to_string(char *buf, int size, NxSet *set);
// The by-name form: every named set whose name was already written in scope is
// written as its bare name, whichever set it is, so the text does not depend
// on which sets share storage.
char *nxset_to_string_by_name(char *buf, int size, NxSet *set);

// The thread's NULL-terminated list of error messages, or null when there are none.
char **nxset_io_errors();
// Kind of the last error reported (0 when none since the last read started).
int nxset_io_kind();
// Sets the file name that prefixes messages ("name", line N: ) and restarts
// the line count; null clears it.
void nxset_io_set_filename(const char *name);
void nxset_io_filename(const char *name);
// Adds a message to the thread's list (kind 0: no kind name). A non-zero
// `status` ends the process with that status afterwards.
void nxset_io_report(int status, int kind, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// 1: unknown bare names are listed once each and the attributes holding them
// are dropped instead of failing the read; also clears the file name and the
// error list. Any other value: unknown names fail the read again.
void nxset_io_lenient(int on);

// How many sets and attribute arrays a read builds the ordinary way before it
// builds the rest of the document in an arena (default 1024; 0: all of it).
// The thread's own setting; returns the previous one.
unsigned nxset_io_arena_after(unsigned sets);

// 1 (the default): a text in memory is first read in one pass that builds
// the sets as it finds their tokens, and given to the general reader only when
// that pass meets something it leaves to it (an error among others); 0: always
// the general reader. Both give the same sets and messages. The thread's own
// setting; returns the previous one.
int nxset_io_direct(int on);

// The largest nesting of sets the text and binary forms accept: deeper input is
// a read error and a deeper set cannot be written.
constexpr int NXSET_IO_MAX_DEPTH = 63;
