// What a wizard run or a save left in a security rule base, as the tests
// compare it: each rule as "comment: source and destination names", a
// missing object marked "(missing)". The copy kept for Revert is not read.
#pragma once

#include <string>
#include <vector>

#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"

inline std::vector<std::string> SecurityRuleCells(CNxRulesDoc *doc, const char *ruleBase)
{
  std::vector<std::string> out;
  for (int i = 0; i < doc->GetRuleBaseCount(0); ++i) {
    CRuleBase *base = doc->GetRuleBase(i, 0);
    if (base->GetName() != ruleBase || base == doc->GetRevertCopy(0))
      continue;
    CNxRuleTab *tab = static_cast<CNxRuleBase *>(base)->GetSecurityTab();
    for (int r = 0; r < tab->GetRuleCount(); ++r) {
      auto *rule = static_cast<CNxRule *>(tab->GetRule(r));
      std::string text = std::string(rule->GetComment()) + ":";
      for (int c : {NXRULE_SRC, NXRULE_DST})
        for (int at = 0; at < rule->GetCell(c)->GetCount(); ++at)
          text += std::string(" ") + rule->GetCell(c)->GetAt(at)->GetName() +
                  (rule->GetCell(c)->IsMissingAt(at) ? "(missing)" : "");
      out.push_back(text);
    }
  }
  return out;
}
