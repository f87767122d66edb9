// The workstation sheet, whose tabs come and go while the user edits. The
// sheet keeps thirteen condition values (facts such as "the firewall module
// box is checked" or "the editor is in VLAN mode"); every conditional tab
// carries a rule over them (an OR of AND terms that include it, another that
// exclude it) and the sheet re-builds its tab row whenever a value changes.
// Also the plain sheet of gateway clusters, whose tabs are fixed.
#pragma once

#include "common/nxprop.h"

class CHostPageTerm;

// Number of condition values and the largest registration count.
enum : int { HOST_CONDITION_COUNT = 13, HOST_MAX_PAGES = 20 };

// The condition values, by index.
enum HostCondition : int {
  HOSTCOND_NEVER = 0,
  HOSTCOND_NO_SECURITY = 1,
  HOSTCOND_NO_BANDWIDTH = 2,
  HOSTCOND_NO_COMPRESSION = 3,
  HOSTCOND_FIREWALL = 4,
  HOSTCOND_MANAGEMENT = 5,
  HOSTCOND_INTERNAL = 6,
  HOSTCOND_SNMP = 7,
  HOSTCOND_VLAN_MODE = 8,
  HOSTCOND_ROUTER_MODE = 9,
  HOSTCOND_LDAP = 10,
  HOSTCOND_CLUSTER_MEMBER = 11,
  HOSTCOND_THIRD_PARTY = 12,
};

// An AND of condition-value indexes; unused slots hold 13.
class CHostPageTerm : public CObject {
public:
  CHostPageTerm();
  CHostPageTerm(const CHostPageTerm &other);
  CHostPageTerm &operator=(const CHostPageTerm &other);
  int GetAt(int slot) const { return slot >= 0 && slot < HOST_CONDITION_COUNT ? m_slots[slot] : 13; }
  int GetLast() const { return m_last; }
  // Whether every value named in the used slots is true.
  int Holds(const int *values) const;

private:
  friend CHostPageTerm *MakeConditionTerm(int first, ...);
  int m_slots[HOST_CONDITION_COUNT];
  int m_last = -1;
};

// A new term (the caller owns it) from value indexes ended by a number
// outside 0..12 (callers pass -1). The first index is always stored.
CHostPageTerm *MakeConditionTerm(int first, ...);

// An OR of at most 13 owned terms; undefined until given terms.
class CHostPageCondition : public CObject {
  DECLARE_DYNAMIC(CHostPageCondition)
public:
  CHostPageCondition();
  // Takes over the terms; the list ends with a null pointer (a null first
  // pointer gives a defined, empty condition). At most 13 are read.
  explicit CHostPageCondition(CHostPageTerm *first, ...);
  CHostPageCondition(const CHostPageCondition &other);
  CHostPageCondition &operator=(const CHostPageCondition &other);
  ~CHostPageCondition() override;

  // -1 undefined, 0 empty, else the number of terms.
  int GetTermCount() const;
  // A new copy of term i (the caller deletes it), or null.
  CHostPageTerm *CopyTerm(int i) const;
  // Whether some term holds.
  int AnyTermHolds(const int *values) const;
  void Reset();
  void DeleteTerms();
  void Assign(const CHostPageCondition &other);

private:
  CHostPageTerm *m_terms[HOST_CONDITION_COUNT] = {};
  int m_last = -1;
  int m_defined = 0;
  int m_empty = 0;
};

class CPropertyPage;

// What the sheet sees of a page.
class IHostPageConditions {
public:
  virtual ~IHostPageConditions() = default;
  virtual void ActivateConditions() = 0;
  // Non-zero when the page is shown under the values.
  virtual int EvaluateConditions(const int *values) = 0;
  virtual int AreConditionsEnabled() = 0;
  virtual CPropertyPage *GetPage() = 0;
};

// What a page sees of its sheet.
class IHostSheet {
public:
  virtual ~IHostSheet() = default;
  virtual void RegisterPage(IHostPageConditions *page) = 0;
  virtual void SetConditionValue(int index, int value) = 0;
  virtual int GetConditionValue(int index) = 0;
};

class CNxPropertySheetHost : public CNxPropertySheet, public IHostSheet {
  DECLARE_DYNAMIC(CNxPropertySheetHost)
public:
  CNxPropertySheetHost(UINT captionId, CWnd *parent, UINT selectPage, unsigned required);
  CNxPropertySheetHost(const char *caption, CWnd *parent, UINT selectPage, unsigned required);

  void ResetConditionState();
  void RegisterPage(IHostPageConditions *page) override;
  void SetConditionValue(int index, int value) override { m_values[index] = value; }
  int GetConditionValue(int index) override { return m_values[index]; }
  // Re-builds the tab row from the values (pages call it after a change).
  void UpdatePages();
  void SetInitialPage(int index);
  BOOL OnInitDialog() override;

  int GetRegisteredCount() const { return m_count; }
  int GetInitialPage() const { return m_initialPage; }
  // Counts of pages taken off and put on the tab row (tests read them).
  int m_removals = 0;
  int m_additions = 0;

  CString m_objectName;

private:
  int m_values[HOST_CONDITION_COUNT] = {};
  int m_activated = 0;
  int m_count = 0;
  IHostPageConditions *m_pages[HOST_MAX_PAGES] = {};
  int m_lastShown[HOST_MAX_PAGES] = {};
  int m_initialPage = 0;
};

class CHostPropertyPage : public CNxPropertyPage, public IHostPageConditions {
  DECLARE_DYNAMIC(CHostPropertyPage)
public:
  CHostPropertyPage(UINT templateId, IHostSheet *owner);
  CHostPropertyPage(UINT templateId, UINT captionId, IHostSheet *owner);

  void SetOwner(IHostSheet *owner);
  IHostSheet *GetOwner() const { return m_owner; }

  void ActivateConditions() override;
  int EvaluateConditions(const int *values) override;
  int AreConditionsEnabled() override { return m_enabled; }
  CPropertyPage *GetPage() override { return this; }

  // Take effect only while conditions are enabled.
  void SetIncludeCondition(CHostPageCondition condition);
  void SetExcludeCondition(CHostPageCondition condition);
  void SetShowByDefault(int flag);
  void EnableConditions(int flag);
  // Builds the page's rule; the base has none.
  virtual void SetupConditions() {}

private:
  CHostPageCondition m_include;
  CHostPageCondition m_exclude;
  int m_showByDefault = 1;
  int m_enabled = 0;
  IHostSheet *m_owner = nullptr;
};

// The conditional tabs of the workstation sheet, in registration order.
enum HostTab : int {
  HOSTTAB_INTERFACES,
  HOSTTAB_SNMP,
  HOSTTAB_NAT,
  HOSTTAB_CERTIFICATES,
  HOSTTAB_VPN,
  HOSTTAB_AUTHENTICATION,
  HOSTTAB_ACCOUNT_UNITS,
  HOSTTAB_COUNT
};

// One tab's rule: terms as strings of value indexes, "&" inside a term and
// ";" between terms ("4&6;5&6"); null for none.
struct HostTabRule {
  UINT templateId;
  int showByDefault;
  const char *include;
  const char *exclude;
};
extern const HostTabRule kHostTabRules[HOSTTAB_COUNT];
// A condition built from such a string (null or "": defined and empty).
CHostPageCondition HostConditionFromText(const char *text);
// Gives the page the rule of the tab (the tab classes call it from SetupConditions).
void ApplyHostTabRule(CHostPropertyPage *page, int tab);

class CNxClusterPropertySheet : public CNxPropertySheet {
  DECLARE_DYNAMIC(CNxClusterPropertySheet)
public:
  using CNxPropertySheet::CNxPropertySheet;
  CString m_objectName;
};
