// What the rule-base model asks of the editor around it: the global-policy
// mode, the indicator that global rules were loaded, the active rule tab, the
// rate units of the bandwidth rules and the rule-base names of the document.
// The editor installs its own host; a test fills in the plain one. Also the
// wizard seams that the model decides.
#pragma once

#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "rules/model/rateunits.h"

class CRuleModelHost {
public:
  virtual ~CRuleModelHost() = default;
  // Whether the editor edits a global policy.
  virtual int IsGlobalPolicyMode() { return m_globalMode; }
  // Set when a rule base brought level-1 global rules outside global mode.
  virtual int GetGlobalRulesLoaded() { return m_globalRulesLoaded; }
  virtual void SetGlobalRulesLoaded(int loaded) { m_globalRulesLoaded = loaded; }
  // 0 the security rules, 1 the address-translation rules.
  virtual int GetActiveRuleTab() { return m_activeTab; }
  // The unit bandwidth rates are shown in and the bandwidth defaults.
  virtual CRateUnitSettings &GetRateUnits() { return m_rateUnits; }

  int m_globalMode = 0;
  int m_globalRulesLoaded = 0;
  int m_activeTab = 0;
  CRateUnitSettings m_rateUnits;
};

// Installs the host (null: the built-in plain one). The caller keeps it.
void NxSetRuleModelHost(CRuleModelHost *host);
CRuleModelHost *NxGetRuleModelHost();

// The rule-base names the document holds, for the name check of a new one.
class CRuleBaseDirectory {
public:
  virtual ~CRuleBaseDirectory() = default;
  // kind: 0 security, 1 bandwidth, 2 compression.
  virtual int GetRuleBaseCount(int kind) = 0;
  virtual const char *GetRuleBaseName(int kind, int index) = 0;
};

// The rule-base wizard and the templates are offered when the user may
// create rule bases from templates (permission 0x40000), no global rules are
// loaded (a wizard's rule base would replace rules it cannot see), and the
// template objects (objects.nxt) and the setup's template file
// (`default_wizfile`) are readable in the current folder.
BOOL CanRunRuleBaseWizard();

// The answer files (names ending in ".order") that a template wizard wrote;
// the document commits each one and then empties the list.
class CWizardOrderFiles {
public:
  void Add(const char *name) { m_names.Add(CString(name)); }
  INT_PTR GetCount() const { return m_names.GetSize(); }
  const CString &GetAt(INT_PTR i) const { return m_names[i]; }
  void RemoveAll() { m_names.RemoveAll(); }

private:
  CStringArray m_names;
};

// Adds the model's message texts to the string table unless a program's
// table already has them.
void NxRuleModelEnsureStrings();
