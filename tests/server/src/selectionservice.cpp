#include "tests/server/src/selectionservice.h"

#include "nxobj/rule_select.h"
#include "nxset/nxset.h"

namespace nxtest {

NxSet *ApplyRulesSelection(NxSet *body) {
  if (!body) return nullptr;
  NxSet *selection = body->Find(NxAtom("selection"));
  NxSet *rules = body->Find(NxAtom("rules"));
  if (!selection || !rules) return nullptr;
  NxSet *result = rule_select(rules, selection);
  return result ? nxset_addref(result) : nullptr;
}

}  // namespace nxtest
