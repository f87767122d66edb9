// A rule base whose content the editor does not edit (the bandwidth and
// compression kinds): it keeps the set it was loaded from and writes it back
// unchanged, under its own name.
#pragma once

#include "rules/model/rulebase.h"

class CKeptRuleBase : public CRuleBase {
  DECLARE_DYNAMIC(CKeptRuleBase)
public:
  CKeptRuleBase(int kind, const char *name) : CRuleBase(name), m_kind(kind) {}
  ~CKeptRuleBase() override;

  int GetKind() const { return m_kind; }
  // Keeps a copy of the set; 1.
  int LoadFromSet(NxSet *set);
  // A new set named after the rule base with the kept content (owned by the caller).
  NxSet *SaveToSet();

private:
  int m_kind;
  NxSet *m_set = nullptr;
};
