// A set read from its text form written on one line, unnamed sets opening on
// their own line as the files have them; the caller owns the reference.
#pragma once

#include <string>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

inline NxSet *ReadOneLineSet(const char *text)
{
  std::string form;
  for (const char *p = text; *p; ++p) {
    form += *p;
    if (*p == '(' && p[1] == ':')
      form += '\n';
  }
  return nxset_addref(nxset_from_string(form.c_str()));
}
