/*
 * Implements a bandwidth rule: its cells, its rates and the level of sub-rules it may own, which
 * makes the rules a tree. The constructor gives a usable empty rule, SetDefaults fills in what a
 * newly inserted one needs, and LoadFromSet and SaveToSet convert it from and to a set. The rate
 * members are driven by one table shared by loading, saving and copying. The Action cell is
 * neither read nor written by that conversion; only SetDefaults and CopyFrom fill it.
 */
#include "bandwidth/model/qdrule.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "common/nxbaseobj.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "bandwidth/model/ifinstallon.h"
#include "bandwidth/model/qdmodelstrings.h"
#include "bandwidth/model/qdruletab.h"
#include "rules/model/rateunits.h"
#include "rules/model/rulemodelhost.h"

IMPLEMENT_DYNAMIC(CQDRule, CNxRuleGeneral)

namespace {

WORD g_nextRuleId = 0;

CNxObjectCategory *Category(int index) {
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(index) : nullptr;
}

CNxObject *SetupDefault(const char *list, int categoryIndex) {
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetDefaultSetupObject(list, store->GetCategory(categoryIndex)) : nullptr;
}

bool IsOfClass(CNxObject *object, const char *className) {
  const CRuntimeClass *cls = CRuntimeClass::FromName(className);
  return cls && object && object->IsKindOf(cls);
}

// The integers of "props" in the order they are written.
struct RateKey {
  const char *key;
  int CQDRule::*member;
};
// A rate added here is loaded, saved and copied without further code, but ResetRates names the
// members itself and has to be extended too.
const RateKey kRates[] = {
    {"rate_weight", &CQDRule::m_weight},
    {"rate_limit", &CQDRule::m_limit},
    {"rate_guarantee", &CQDRule::m_guarantee},
    {"per_connection_rate_limit", &CQDRule::m_connectionLimit},
    {"per_connection_rate_guarantee", &CQDRule::m_connectionGuarantee},
    {"guarantee_allotment", &CQDRule::m_guaranteeAllotment},
};

// A C integer with base detection; a missing, empty or unreadable value
// keeps *out.
void ReadInteger(NxSet *set, const char *key, int *out) {
  const char *text = GetAttrString(set, key);
  if (!*text) return;
  errno = 0;
  char *end = nullptr;
  // Base 0 makes "0x10" read as 16 and "010" as 8. Text after the number is ignored, so "12x"
  // reads as 12.
  long value = strtol(text, &end, 0);
  if (end == text || errno || value < -2147483647L - 1 || value > 2147483647L) return;
  *out = int(value);
}

NxSet *NewSet() { return new NxSet(NxAtom("")); }

// The levels under a rule kept apart from any rule base name none.
void ForgetRuleBase(CQDRuleTab *level) {
  // A rule without sub-rules passes null here, which ends the recursion.
  if (!level) return;
  level->SetRuleBase(nullptr);
  for (int i = 0; i < level->GetRuleCount(); ++i) ForgetRuleBase(level->GetQDRule(i)->GetSubRules());
}

}  // namespace

void CQDRule::SetNextRuleId(WORD id) { g_nextRuleId = id; }

CQDRule::CQDRule(CQDRuleTab *level, int isDefault)
    : CNxRuleGeneral(QDRULE_CELLS), m_level(level), m_default(isDefault ? 1 : 0) {
  // Comes first because the name below is loaded from the string table, where this call makes sure
  // that text 5551 exists.
  NxQDModelEnsureStrings();
  // The local reference keeps the entry alive across SetEmptyValue and is given back right after
  // it. The entry is what an empty Install On cell is written as.
  NxSet *entry = nxset_addref(NxMakeDefaultInstallOnEntry());
  m_cells[QDRULE_INSTALL]->SetEmptyValue(entry);
  nxset_release(entry);
  if (m_default) {
    m_name = "Default";
  } else {
    CString untitled;
    AfxLoadString(5551, untitled);
    m_name = untitled;
  }
  ResetRates();
  // Each rule constructed draws a number, copies included. CopyFrom does not touch the id, so a
  // copy differs from its source in it.
  m_ruleId = g_nextRuleId++;
}

CQDRule::~CQDRule() { delete m_subRules; }

CQDRuleTab *CQDRule::MakeSubRules() {
  // The level is made on first use and belongs to this rule. It takes the rule base of the level
  // the rule stands in, or none when the rule is detached.
  if (!m_subRules) m_subRules = new CQDRuleTab(m_level ? m_level->GetRuleBase() : nullptr, this);
  return m_subRules;
}

void CQDRule::DropSubRules() {
  delete m_subRules;
  m_subRules = nullptr;
}

void CQDRule::Detach() {
  // Cuts the rule loose from its level and clears the rule base in all levels below it, so that
  // nothing in the detached tree still points at a policy. The sub-rules keep their own levels.
  m_level = nullptr;
  ForgetRuleBase(m_subRules);
}

// Entry 1 of the defaults is the default weight, which SyncBandwidthDefaults keeps between 1 and
// the maximum when it reads one from the defaults set.
void CQDRule::ResetWeight() { m_weight = NxGetRuleModelHost()->GetRateUnits().m_defaults[1]; }

void CQDRule::ResetRates() {
  ResetWeight();
  m_limit = m_guarantee = m_connectionLimit = m_connectionGuarantee = m_guaranteeAllotment = 0;
  m_admission = 0;
}

CRuleBaseTab *CQDRule::SubRuleLevel() const { return m_subRules; }

int CQDRule::Contains(CNxObject *object, int *onlyObject) {
  // Track and Action are not searched, although RemoveObject does clear an object from Track.
  static const int kSearched[] = {QDRULE_SRC, QDRULE_DST, QDRULE_SERVICES, QDRULE_INSTALL, QDRULE_TIME};
  return FindInCells(kSearched, int(std::size(kSearched)), object, onlyObject);
}

int CQDRule::RemoveObject(CNxObject *object) {
  int removed = 0;
  // The results are combined with |=, which does not short-circuit, so the object leaves every
  // cell that holds it, not just the first.
  for (int i = 0; i < m_cellCount; ++i)
    if (i != QDRULE_ACTION) removed |= RemoveFromCell(m_cells[i], object);
  return removed;
}

int CQDRule::UpdateInterfaceTargets(CNxObject *gateway) {
  NxUseRateUnitsForTargetLabels();
  return NxRevalidateInterfaceTargets(m_cells[QDRULE_INSTALL], gateway, "qd");
}

int CQDRule::LoadFromSet(int row, NxSet *set, int quiet) {
  if (!set) return 1;
  // The flag is only ever switched on here; a set without "disabled" leaves it as it was.
  // Admission and terminal below are set either way.
  if (!strcasecmp(GetAttrString(set, "disabled"), "true")) m_disabled = 1;

  static const NxAtom profileKey("profile"), propsKey("props"), end2endKey("end2end"), trackKey("track"),
      timeKey("time");
  if (NxSet *profile = set->Find(profileKey)) {
    m_cells[QDRULE_SRC]->LoadFromSet(row, profile, NxAtom("src"), Category(NXCAT_NETOBJ), nullptr, quiet);
    m_cells[QDRULE_DST]->LoadFromSet(row, profile, NxAtom("dst"), Category(NXCAT_NETOBJ), nullptr, quiet);
    m_cells[QDRULE_SERVICES]->LoadFromSet(row, profile, NxAtom("services"), Category(NXCAT_SERVOBJ), nullptr,
                                          quiet);
  }

  NxSet *props = set->Find(propsKey);
  for (const RateKey &rate : kRates) ReadInteger(props, rate.key, &(this->*rate.member));
  // A weight is at least 1: a 0 read would not be written and read back
  // as the default weight.
  if (m_weight < 1) ResetWeight();
  m_admission = HasAttr(props, "admission_policy") ? 1 : 0;
  m_terminal = HasAttr(props, "terminal") ? 1 : 0;
  m_name = GetAttrString(props, "rule_name");
  if (NxSet *end2end = props ? props->Find(end2endKey) : nullptr) {
    // An "end2end" entry without a gateway reads as "Any", and no entry at all leaves the name
    // alone. SaveToSet relies on the difference: it writes the entry for any non-empty name and
    // leaves "Any" out of it.
    m_peerGateway = HasAttr(end2end, "peer_gateway") ? GetAttrString(end2end, "peer_gateway") : "Any";
    m_minimum = GetAttrString(end2end, "minimum");
  }
  if (HasAttr(props, "others")) {
    // Comes after "rule_name" is read, so that the marker decides the name whatever the set holds
    // there.
    m_default = 1;
    m_name = "Default";
  }

  NxLoadInterfaceInstallOn(m_cells[QDRULE_INSTALL], set, "qd");

  // The set being read gains an empty "track" list when it lacks one, so the caller's set can
  // change during a load, as it can for "installon".
  if (!set->Find(trackKey)) set->Set(trackKey, NewSet());
  m_cells[QDRULE_TRACK]->LoadFromSet(row, set, trackKey, Category(NXCAT_TRACKS), nullptr, 1);

  EnsureTimeCell(set, timeKey);
  m_cells[QDRULE_TIME]->LoadFromSet(row, set, timeKey, Category(NXCAT_TIMEOBJ), nullptr, quiet);

  ReadComment(set);
  ReadBlockNumber(set);
  ReadWizardNumber(set);
  return 1;
}

NxSet *CQDRule::SaveToSet() {
  NxSet *set = NewSet();
  NxSet *profile = NewSet();
  m_cells[QDRULE_SRC]->SaveToSet(profile, NxAtom("src"));
  m_cells[QDRULE_DST]->SaveToSet(profile, NxAtom("dst"));
  m_cells[QDRULE_SERVICES]->SaveToSet(profile, NxAtom("services"));
  set->Set(NxAtom("profile"), profile);

  NxSet *props = NewSet();
  SetAttrInt(props, "objid", m_ruleId);
  // A Default rule is named by "others"; any other rule by its name, also
  // when that name is "Default", so that it reads back as written.
  if (!m_default || m_name != "Default") AddAttrString(props, "rule_name", m_name);
  if (!m_peerGateway.IsEmpty()) {
    NxSet *end2end = NewSet();
    SetAttrString(end2end, "minimum", m_minimum);
    if (m_peerGateway != "Any") SetAttrString(end2end, "peer_gateway", m_peerGateway);
    props->Add(NxAtom("end2end"), end2end);
  }
  if (m_default) AddAttrString(props, "others", "true");
  // Zero rates are left out. They read back as 0 because the constructor's ResetRates has cleared
  // them, while a missing weight would read back as the default weight.
  for (const RateKey &rate : kRates)
    if (this->*rate.member) SetAttrInt(props, rate.key, this->*rate.member);
  if (m_admission) AddAttrString(props, "admission_policy", "admin");
  if (m_terminal) AddAttrString(props, "terminal", "true");
  set->Set(NxAtom("props"), props);

  NxSaveInterfaceInstallOn(m_cells[QDRULE_INSTALL], set);
  m_cells[QDRULE_TRACK]->SaveToSet(set, NxAtom("track"));
  m_cells[QDRULE_TIME]->SaveToSet(set, NxAtom("time"));
  if (m_disabled) SetAttrString(set, "disabled", "true");
  WriteComment(set);
  WriteBlockNumber(set);
  return set;
}

void CQDRule::SetDefaults() {
  ResetRates();
  // A rule made under a disabled parent starts disabled too; one at the top level keeps its flag.
  if (CQDRule *parent = m_level ? m_level->GetParentRule() : nullptr) m_disabled = parent->IsDisabled();
  // The cell gets a clone, so later changes to it do not reach the store's default object. Without
  // such a default the cell stays as it is.
  if (CNxObject *action = SetupDefault("actobj", NXCAT_ACTIONS)) m_cells[QDRULE_ACTION]->Add(action->Clone(1, 0));
  if (CNxObject *track = SetupDefault("trackobj", NXCAT_TRACKS)) m_cells[QDRULE_TRACK]->Add(track->Clone(1, 0));
}

int CQDRule::ContainsCompoundService(CNxObject *object) {
  CRuleCell *services = m_cells[QDRULE_SERVICES];
  for (int i = 0; i < services->GetCount(); ++i) {
    CNxObject *held = services->GetAt(i);
    // Counts a compound service that is object itself as well as one that contains it.
    if (IsOfClass(held, "CNxCompoundSrvObj") && (held->IsSameObject(object) || held->Contains(object))) return 1;
  }
  return 0;
}

int CQDRule::HoldsInterfaceTarget(CInterfaceTargetObj *target) {
  if (!target) return 0;
  CRuleCell *cell = m_cells[QDRULE_INSTALL];
  for (int i = 0; i < cell->GetCount(); ++i) {
    // Entries that are not interface targets, such as the placeholders for unresolved ones, cast
    // to null and are skipped.
    auto *held = DYNAMIC_DOWNCAST(CInterfaceTargetObj, cell->GetAt(i));
    if (held && held->IsWithin(target)) return 1;
  }
  return 0;
}

void CQDRule::CopyFrom(CQDRule *source) {
  // Copying a rule onto itself has to stop here: the sub-rules are deleted further down, before
  // the source's are read.
  if (!source || source == this) return;
  // Both rules have the same cells, since the constructor fixes their number. The id, the level
  // and the disabled flag are not copied.
  for (int i = 0; i < m_cellCount; ++i) m_cells[i]->CopyFrom(*source->m_cells[i]);
  m_comment = source->m_comment;
  m_default = source->m_default;
  m_name = source->m_name;
  m_blockNumber = source->m_blockNumber;
  for (const RateKey &rate : kRates) this->*rate.member = source->*rate.member;
  m_peerGateway = source->m_peerGateway;
  m_minimum = source->m_minimum;
  m_admission = source->m_admission;
  m_terminal = source->m_terminal;

  delete m_subRules;
  // Has to be null before MakeSubRules, which makes a new level only when there is none.
  m_subRules = nullptr;
  CQDRuleTab *from = source->m_subRules;
  if (!from) return;
  CQDRuleTab *level = MakeSubRules();
  for (int i = 0; i < from->GetRuleCount(); ++i) {
    // Made as an ordinary rule; CopyFrom then takes over the source's Default flag and name and
    // repeats the whole copy for its own sub-rules, so a tree of any depth is duplicated.
    CQDRule *copy = new CQDRule(level, 0);
    copy->CopyFrom(from->GetQDRule(i));
    level->AppendRule(copy);
  }
  // Done once, after all copies are in, as both work on the complete level.
  level->ResetRuleLayouts();
  level->NumberRulesFromOne();
}
