// Automatic address translation: the tests on a network object that asks for
// it, the text a translated object is shown under, the filter of gateways the
// translation rules may be installed on, and the builder that turns every
// such object into automatic rules of the address-translation tab.
#pragma once

#include "platform/core/cstring.h"

class NxSet;
class CNxObject;
class CNxRuleAdTrTab;

// The most objects that get automatic rules in one build.
constexpr int kMaxAutoAdtrObjects = 1024;

// "add_adtr_rule" is exactly "true".
bool HasAddAdtrRule(NxSet *set);
// 1 static, 2 hide, 0 anything else.
int GetAdtrMethod(NxSet *set);
// "valid_ipaddr" is there and not empty.
bool HasValidIpAddr(NxSet *set);
// The object's name, a blank and what its translation shows ("(Valid
// Address)", "(Valid Addresses)" for network-like objects, "(Hiding
// Address)"), stored as "valid_addr_name" and returned.
CString ValidAddrName(NxSet *set);
// The same text, only computed: what a grid shows for the object. Drawing
// never changes an object, so a policy that is only looked at saves as it
// was loaded.
CString ValidAddrText(NxSet *set);
// The object query of the gateways address-translation rules may be
// installed on.
const char *GetAdtrInstallOnFilter();
bool IsAdtrInstallTarget(CNxObject *object);
// Any object but a group; a group only when every member, at any depth,
// satisfies the "All" query of the setup's "netobj_adtr_org_col" list.
bool IsAutoAdtrCandidate(CNxObject *object);
// Replaces the tab's automatic rules by those the store's objects ask for.
// Returns whether more candidates existed than get rules.
int BuildAutomaticRules(CNxRuleAdTrTab *tab);
// Whether the last build met more than kMaxAutoAdtrObjects candidates.
int GetAutoAdtrOverflow();

// While one lives, every build takes the candidates the first build in its
// time found, instead of scanning every network object again: for a load of
// rule bases and their revert copy, during which nothing changes the
// objects. A scope made while another lives does nothing.
class CAutoAdtrScanScope {
public:
  CAutoAdtrScanScope();
  ~CAutoAdtrScanScope();
  CAutoAdtrScanScope(const CAutoAdtrScanScope &) = delete;
  CAutoAdtrScanScope &operator=(const CAutoAdtrScanScope &) = delete;

private:
  bool m_owner;
};
