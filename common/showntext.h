// How much of a text read from a file is measured and drawn. Names and
// comments come from policy files and the server and may run to megabytes;
// measuring or drawing a text costs time and memory in proportion to its
// length, while one line in a cell, a list or on paper shows a few hundred
// characters at most. So a line is measured and drawn up to a bound, and a
// many-line text up to a number of lines, far more than a screen shows.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/cstring.h"

// The most bytes of one line measured and drawn.
inline constexpr int kNxShownLineBytes = 2048;

// The part of one line that is measured and drawn: the whole text when it
// has at most kNxShownLineBytes bytes, else its longest prefix of at most
// that many that ends at a whole UTF-8 character, followed by "...". Reads
// no further than it shows.
CString NxShownLine(std::string_view text);
// The same for a NUL-ended text (null: empty).
CString NxShownLine(const char *text);

// The lines of text split at separator as they are measured and drawn: at
// most maxLines, each through NxShownLine; when more lines follow, the last
// one kept is "...". *cut (when given) is set when a line was shortened or
// lines were left out, that is when the lines do not show the whole text.
std::vector<CString> NxShownLines(std::string_view text, char separator, int maxLines, bool *cut = nullptr);

// The most lines a read-only multi-line edit is given of a text read from a
// file or the server: far more than a certificate or a key has.
inline constexpr int kNxShownEditLines = 1024;

// A text read from a file as a multi-line edit is given it: a multi-line
// edit lays out and keeps all that it holds, which takes minutes and
// gigabytes for a text of megabytes. So it gets the lines of text split at
// separator as NxShownLines gives them (a "\r" that ends a line split at
// "\n" belongs to the line break), joined by the edit's line break "\r\n".
// *cut as for NxShownLines.
CString NxShownEditText(std::string_view text, char separator, int maxLines, bool *cut = nullptr);

// The start of a text read from a file as a person edits it in a multi-line
// edit: the lines NxShownEditText gives, without the marks it adds (a cut
// line's "...", the "..." line that says more follow), so that the edit
// holds nothing but bytes of the text: a mark kept or typed over would be
// stored as part of it. A line longer than kNxShownLineBytes is cut before a
// whole character, and at most maxLines lines are given. *cut (when given)
// is set when that is not the whole text; the dialog then says so, and asks
// before a change replaces the whole text by what the edit holds.
CString NxEditableStart(std::string_view text, char separator, int maxLines, bool *cut = nullptr);
