/*
 * Two appenders convert between line breaks and single characters, adding to what out already
 * holds, and a third helper strips menu entries from a set in place.
 */
#include "common/nxedtext.h"

#include <cstring>

#include "nxset/nxset.h"

void AppendReplacingLineBreaks(CString &out, const char *text, char ch) {
  for (const char *p = text; p && *p; ++p) {
    // Looking at p[1] stays within the text, as the terminator follows at the latest. A lone CR or
    // LF is copied unchanged.
    if (p[0] == '\r' && p[1] == '\n') {
      out += ch;
      ++p;
    } else {
      out += *p;
    }
  }
}

void AppendSplitLines(CString &out, const char *text, char separator) {
  for (const char *p = text; p && *p; ++p) {
    if (*p == separator)
      out += "\r\n";
    else
      out += *p;
  }
}

void StripMenuMarks(NxSet *set) {
  if (!set)
    return;
  const NxAtom include("include"), menu("menu");
  while (set->Remove(include) == 0) {
  }
  while (set->Remove(menu) == 0) {
  }
  for (int i = 0; i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    if (!value)
      continue;
    // The 9 is the length of "Others + ", so whatever follows it is ignored.
    if (strncmp(value->Name().Text(), "Others + ", 9) == 0) {
      value->Rename(NxAtom("Others"));
      break;
    }
    while (value->Remove(include) == 0) {
    }
    while (value->Remove(menu) == 0) {
    }
  }
}
