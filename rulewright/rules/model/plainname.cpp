/*
 * Checks the text alone: null, "." and even "a..b" are refused.
 */
#include "rules/model/plainname.h"

#include <cstring>

bool NxIsPlainFileName(const char *name)
{
  return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..") &&
         std::strcmp(name, ".") != 0;
}
