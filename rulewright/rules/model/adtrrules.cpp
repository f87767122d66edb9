/*
 * Turns the network objects that ask for translation into automatic rules of the
 * address-translation tab. A build deletes the old automatic rules, collects candidates from two
 * categories up to a shared limit, sorts them, and runs them through the build queries, each match
 * adding one to three rules. Under a CAutoAdtrScanScope the first build leaves its candidates in
 * g_scan and later ones reuse them, which holds only while the objects do not change.
 */
#include "rules/model/adtrrules.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxedgroups.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulemodelhost.h"
#include "rules/model/ruletab.h"

namespace {

// Cleared at the start of each build, then set by the scan or taken over from the kept one.
int g_overflow = 0;

// The candidates of the first build under a CAutoAdtrScanScope, in the
// order the build takes them, and whether that build was cut.
struct CandidateScan {
  bool made = false;
  std::vector<NxSet *> sets;
  int overflow = 0;
};
// Null unless a scope lives; the scope that made it also deletes it.
CandidateScan *g_scan = nullptr;

const char kInstallOnFilter[] =
    "(firewall = 'installed' | type = 'blackbox') & !(cluster_member = 'true') & !(type = 'router' & vendor = "
    "'Bay Networks') & !(type = 'router' & vendor = 'wellfleet') & !(type = 'switch' & vendor = 'xylan') & "
    "location = 'internal'";

// Networks and address ranges translate a whole block of addresses.
bool IsNetworkLike(NxSet *set) {
  const char *type = GetAttrString(set, NxAtom("type"));
  return !strcmp(type, "network") || !strcmp(type, "net") || !strcmp(type, "machines_range");
}

CString Text(UINT id) {
  CString text;
  AfxLoadString(id, text);
  return text;
}

const char *SetName(NxSet *set) { return set ? set->Name().Text() : ""; }

CNxObjectCategory *StoreCategory(int index) {
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(index) : nullptr;
}

// Each object of the six groups of the build, in this order, gets its rules
// at the same insert row, so the last group ends up on top.
const char *const kBuildQueries[] = {
    "((type = 'network') | (type = 'net')) & (netobj_adtr_method = 'adtr_hide')",
    "(type = 'machines_range') & (netobj_adtr_method = 'adtr_hide')",
    "((type = 'network') | (type = 'net')) & (netobj_adtr_method = 'adtr_static')",
    "(type = 'machines_range') & (netobj_adtr_method = 'adtr_static')",
    "!(type = 'network') & !(type = 'net') & !(type = 'machines_range') & (netobj_adtr_method = 'adtr_hide')",
    "!(type = 'network') & !(type = 'net') & !(type = 'machines_range') & (netobj_adtr_method = 'adtr_static')",
};

CNxRuleAdTr *NewAutomaticRule(CNxRuleAdTrTab *tab, int row, CNxObject *target, const CString &comment) {
  int position = tab->InsertNewRule(row);
  CNxRuleAdTr *rule = static_cast<CNxRuleAdTr *>(tab->GetRule(position));
  // The tab may give no rule at the position; callers then skip filling the cells.
  if (!rule) return nullptr;
  rule->SetBlockNumber(1);
  rule->CreateRowLayout();
  rule->SetAutomatic(1);
  rule->SetComment(comment);
  CRuleCell *install = rule->GetCell(NXADTR_INSTALL);
  install->RemoveAll();
  if (target) install->Add(target);
  return rule;
}

// A static network with insert row 5 gets three rules: row 5 has it as both source and destination
// with nothing translated, row 6 translates the source, row 7 the destination. A hidden single
// host gets just the source rule, at row 5.
void AddObjectRules(CNxRuleAdTrTab *tab, NxSet *set, const CString &comment) {
  CNxObjectCategory *nets = StoreCategory(NXCAT_NETOBJ);
  CNxObjectCategory *adtrNets = StoreCategory(NXCAT_NETOBJ_ADTR);
  const char *name = SetName(set);
  CNxObject *object = nets ? nets->Lookup(name) : nullptr;
  // The plain network objects come first, so a name found in both categories gives the plain one.
  if (!object && adtrNets) object = adtrNets->Lookup(name);
  if (!object) return;
  CNxObject *target = FindRefObject(nets, set, "the_firewalling_obj");
  int method = GetAdtrMethod(set);
  int row = tab->GetAutomaticInsertPoint();
  if (IsNetworkLike(set)) {
    if (CNxRuleAdTr *rule = NewAutomaticRule(tab, row, target, comment)) {
      rule->GetCell(NXADTR_SRC)->Add(object);
      rule->GetCell(NXADTR_DST)->Add(object);
    }
    ++row;
  }
  if (CNxRuleAdTr *rule = NewAutomaticRule(tab, row, target, comment)) {
    rule->GetCell(NXADTR_SRC)->Add(object);
    CRuleCell *translated = rule->GetCell(NXADTR_SRC_TRANSLATED);
    translated->Add(object);
    translated->SetMethod(method);
    translated->SetShowValidAddress(1);
  }
  // Hiding works for the source alone; only static translation (1) also gets a rule for the
  // destination.
  if (method != 1) return;
  if (CNxRuleAdTr *rule = NewAutomaticRule(tab, row + 1, target, comment)) {
    CRuleCell *original = rule->GetCell(NXADTR_DST);
    original->Add(object);
    original->SetShowValidAddress(1);
    CRuleCell *translated = rule->GetCell(NXADTR_DST_TRANSLATED);
    translated->Add(object);
    translated->SetMethod(1);
  }
}

// Candidates of one category, up to the limit; one more sets the overflow.
void CollectCandidates(CNxObjectCategory *category, std::vector<NxSet *> &sets) {
  if (!category) return;
  CNxObject *object = nullptr;
  for (POSITION pos = category->GetStartPosition(); pos;) {
    category->GetNextObject(pos, object);
    if (!object || !object->GetSet() || !HasAddAdtrRule(object->GetSet()) || !IsAutoAdtrCandidate(object))
      continue;
    // The test comes after the candidate tests, so exactly 1024 candidates leave the overflow at 0
    // and the next real one sets it. Both categories fill the same vector, so the limit is for the
    // two together.
    if (int(sets.size()) >= kMaxAutoAdtrObjects) {
      g_overflow = 1;
      return;
    }
    sets.push_back(object->GetSet());
  }
}

}  // namespace

bool HasAddAdtrRule(NxSet *set) {
  // Asked of every network object whenever the automatic rules are built.
  static const NxAtom key("add_adtr_rule");
  NxSet *value = set ? set->Find(key) : nullptr;
  return value && !strcmp(value->Name().Text(), "true");
}

int GetAdtrMethod(NxSet *set) {
  const char *method = set ? GetAttrString(set, NxAtom("netobj_adtr_method")) : "";
  if (!strcmp(method, "adtr_static")) return 1;
  if (!strcmp(method, "adtr_hide")) return 2;
  return 0;
}

bool HasValidIpAddr(NxSet *set) { return set && *GetAttrString(set, NxAtom("valid_ipaddr")) != '\0'; }

CString ValidAddrText(NxSet *set) {
  if (!set) return CString();
  NxRuleModelEnsureStrings();
  // Text 139 serves hiding and also objects with no known method. A static network or range gets
  // 147, any other static object 138.
  UINT suffix = 139;
  if (GetAdtrMethod(set) == 1) suffix = IsNetworkLike(set) ? 147 : 138;
  return CString(SetName(set)) + " " + Text(suffix);
}

CString ValidAddrName(NxSet *set) {
  if (!set) return CString();
  CString text = ValidAddrText(set);
  SetAttrString(set, NxAtom("valid_addr_name"), text);
  return text;
}

const char *GetAdtrInstallOnFilter() { return kInstallOnFilter; }

bool IsAdtrInstallTarget(CNxObject *object) {
  if (!object || !object->GetSet()) return false;
  CNxQuery query(kInstallOnFilter);
  if (!query.Parse()) return false;
  int truth = 0;
  // A query that fails to evaluate counts as no match, as does one that does not parse.
  return query.Evaluate(object->GetSet(), truth) && truth;
}

bool IsAutoAdtrCandidate(CNxObject *object) {
  if (!object || !object->GetSet()) return false;
  if (strcmp(GetAttrString(object->GetSet(), NxAtom("type")), "group") != 0) return true;
  CNxGroupObj *group = DYNAMIC_DOWNCAST(CNxGroupObj, object);
  // A set of type group whose object is not a group object cannot have its members checked, so it
  // is refused.
  if (!group) return false;
  // A member failing the query makes the negated query match.
  int someMemberFails = 0;
  if (!GroupMatchesNamedQuery(group, StoreCategory(NXCAT_ADTR_ORG_RULES), "All", 1, &someMemberFails)) return false;
  return !someMemberFails;
}

int GetAutoAdtrOverflow() { return g_overflow; }

int BuildAutomaticRules(CNxRuleAdTrTab *tab) {
  g_overflow = 0;
  if (!tab) return 0;
  // From the last row up, so that a deletion does not shift the rows still to be looked at.
  for (int row = tab->GetRuleCount() - 1; row >= 0; --row) {
    CNxRuleAdTr *rule = static_cast<CNxRuleAdTr *>(tab->GetRule(row));
    if (rule && rule->IsAutomatic()) tab->DeleteRule(row);
  }
  std::vector<NxSet *> sets;
  if (g_scan && g_scan->made) {
    sets = g_scan->sets;
    g_overflow = g_scan->overflow;
  } else {
    CollectCandidates(StoreCategory(NXCAT_NETOBJ), sets);
    CollectCandidates(StoreCategory(NXCAT_NETOBJ_ADTR), sets);
    // Names run downwards because later objects are inserted above earlier ones: "b" goes in
    // first, then "a" lands over it, and the tab reads upwards from a to b within a group. The cut
    // at the limit was made before this, in category order, not by name.
    std::sort(sets.begin(), sets.end(), [](NxSet *a, NxSet *b) { return strcmp(SetName(a), SetName(b)) > 0; });
    if (g_scan) {
      g_scan->sets = sets;
      // The overflow is kept with the candidates, so that builds which skip the scan still report
      // the cut.
      g_scan->overflow = g_overflow;
      g_scan->made = true;
    }
  }
  if (sets.empty()) return g_overflow;
  NxRuleModelEnsureStrings();
  CString comment = Text(148);
  for (const char *text : kBuildQueries) {
    CNxQuery query(text);
    if (!query.Parse()) continue;
    for (NxSet *set : sets) {
      int truth = 0;
      if (query.Evaluate(set, truth) && truth) AddObjectRules(tab, set, comment);
    }
  }
  return g_overflow;
}

// An inner scope finds g_scan set and owns nothing, so its end leaves the outer scope's candidates
// in place.
CAutoAdtrScanScope::CAutoAdtrScanScope() : m_owner(g_scan == nullptr) {
  if (m_owner) g_scan = new CandidateScan;
}

CAutoAdtrScanScope::~CAutoAdtrScanScope() {
  if (!m_owner) return;
  delete g_scan;
  g_scan = nullptr;
}
