// The one-pass reader of the set text form in memory.
//
// A text in memory is read in three steps over a few hundred tokens at a time:
// the tokens and the shape are found first (where each token stands, its hash,
// and whether it opens a set, closes one, is a leaf, a key or a name of an
// earlier set); then what their atoms need from the token cache and the atom
// table is asked for all at once, so that the waits on memory overlap; then
// the sets are built from the gathered tokens, with no recursion. The first
// step knows the whole grammar, so nothing is guessed.
//
// Only input that reads without a message is taken this way. At the first
// thing the general reader would report or read differently (a syntax error,
// an unknown name, input ending early, a quoted token over several lines, a
// reference at the top), everything built is let go and the general reader
// reads the text from the start, so messages, line numbers and results stay
// exactly its own. Lenient reads, which report as they go, are the general
// reader's alone.
#pragma once

class NxSet;

namespace nxset {

// The first set of the terminated `text` as the general reader reads it
// (`defs` as nxset_from_string_defs takes them; `arena_after` as
// nxset_io_arena_after sets it), or null when the general reader must read
// the text. Nothing is reported either way. With `lines`, the line ends the
// read passed are counted there.
NxSet *direct_read(const char *text, NxSet *defs, unsigned arena_after, int *lines);

} // namespace nxset
