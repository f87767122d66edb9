// A rule cell as a rule-base file holds it, read back the way the editor and
// the test server read the file, for tests that check what a save wrote.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "nxset/nxset.h"

// The text of the `index`-th (from 0) ":rule (" of a rule-base file as the
// editor writes it, every rule of every level counted in the file's order, up
// to the next one.
inline std::string NthRuleText(const std::string &file, int index)
{
  size_t at = 0;
  for (int i = 0; i <= index; ++i) {
    at = file.find(":rule (", i ? at + 7 : at);
    if (at == std::string::npos)
      return "";
  }
  size_t end = file.find(":rule (", at + 7);
  return file.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The names in cell `cell` of rule `index` (from 0): the rules are the "rule"
// entries found by following `path` (each key's first entry) from the file's
// set. Empty when there is no such rule or cell.
inline std::vector<std::string> StoredCellNames(NxSet *file, std::initializer_list<const char *> path, int index,
                                                const char *cell)
{
  std::vector<std::string> out;
  NxSet *level = file;
  for (const char *key : path)
    level = level ? level->Find(NxAtom(key)) : nullptr;
  for (int i = 0, seen = 0; level && i < level->Count(); ++i) {
    if (strcmp(level->KeyAt(i).Text(), "rule") || seen++ != index)
      continue;
    NxSet *values = level->ValueAt(i)->Find(NxAtom(cell));
    for (int j = 0; values && j < values->Count(); ++j)
      out.push_back(values->ValueAt(j)->Name().Text());
  }
  return out;
}
