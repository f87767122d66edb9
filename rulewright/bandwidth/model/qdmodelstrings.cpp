/*
 * Supplies fallback texts one entry at a time, after the rule model's own strings, so that an id
 * already present keeps its text.
 */
#include "bandwidth/model/qdmodelstrings.h"

#include "platform/core/strtable.h"
#include "rules/model/rulemodelhost.h"

namespace {
const NxStringResource kStrings[] = {
    {240, "In"},
    {241, "Out"},
    {277, "Bandwidth Policy"},
    {278, "Compression Policy"},
    {5551, "Untitled"},
    {61655, "All"},
};
}  // namespace

void NxQDModelEnsureStrings() {
  NxRuleModelEnsureStrings();
  for (const NxStringResource &entry : kStrings)
    if (!NxFindString(entry.id)) NxAddStringTable(&entry, 1);
}
