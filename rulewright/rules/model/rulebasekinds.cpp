/*
 * Keeps a small table of installed rule-base kinds, through which other code finds a kind's entry,
 * recognises its rule bases or clears its shared state.
 */
#include "rules/model/rulebasekinds.h"

#include "rules/model/rulebase.h"

namespace {
// Indexed by the kind number itself, so slot 0 stays blank.
NxRuleBaseKind g_kinds[3];
}  // namespace

void NxSetRuleBaseKind(int kind, const NxRuleBaseKind &entry) {
  if (kind != 1 && kind != 2) return;
  // Without make the whole entry is blanked, dropping its class and clearShared too.
  g_kinds[kind] = entry.make ? entry : NxRuleBaseKind();
}

const NxRuleBaseKind *NxGetRuleBaseKind(int kind) {
  return (kind == 1 || kind == 2) && g_kinds[kind].make ? &g_kinds[kind] : nullptr;
}

int NxRuleBaseKindOf(const CRuleBase *ruleBase) {
  if (!ruleBase) return 0;
  for (int kind = 1; kind <= 2; ++kind) {
    const CRuntimeClass *cls = g_kinds[kind].ruleBaseClass;
    if (g_kinds[kind].make && cls && ruleBase->IsKindOf(cls)) return kind;
  }
  return 0;
}

void NxClearRuleBaseKinds() {
  for (const NxRuleBaseKind &kind : g_kinds)
    if (kind.make && kind.clearShared) kind.clearShared();
}
