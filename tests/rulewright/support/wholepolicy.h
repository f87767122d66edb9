// Every table of the policy an editor has open, as data to compare: each
// category of the object store by its objects' names (the users and the
// keys read whole first, as Manage > Users and Manage > Keys read them) and
// each kind's rule bases by name. Two policy folders opened alike hold the
// same tables when these agree.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "rules/model/rulebase.h"
#include "rules/rulesdoc.h"
#include "shell/rulewright.h"

inline std::vector<std::string> EveryTableOfThePolicy(CRulewrightApp *app)
{
  std::vector<std::string> out;
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
  if (!store || !doc)
    return out;
  store->GetUsers(3);
  store->GetKeys();
  for (int category = 0; category < NXCAT_COUNT; ++category) {
    CNxObjectCategory *objects = store->GetCategory(category);
    std::vector<std::string> names;
    for (POSITION pos = objects ? objects->GetStartPosition() : nullptr; pos;) {
      CString name;
      CNxObject *object = nullptr;
      objects->GetNextEntry(pos, name, object);
      names.push_back(name.GetString());
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
      out.push_back("category " + std::to_string(category) + ": " + name);
  }
  for (int kind = 0; kind < CNxRulesDoc::kKinds; ++kind) {
    std::vector<std::string> names;
    for (int i = 0; i < doc->GetRuleBaseCount(kind); ++i)
      if (CRuleBase *ruleBase = doc->GetRuleBase(i, kind))
        names.push_back(ruleBase->GetName().GetString());
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
      out.push_back("rule bases of kind " + std::to_string(kind) + ": " + name);
  }
  return out;
}

// What one of two such lists holds and the other lacks, one line each
// ("missing: ..." for what expected has alone, "extra: ..."); empty when
// they agree.
inline std::string WholePolicyDifference(const std::vector<std::string> &expected,
                                         const std::vector<std::string> &found)
{
  std::vector<std::string> a = expected, b = found, only;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::string out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only));
  for (const std::string &line : only)
    out += "missing: " + line + "\n";
  only.clear();
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only));
  for (const std::string &line : only)
    out += "extra: " + line + "\n";
  return out;
}
