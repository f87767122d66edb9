/*
 * Holds one compression rule and converts it to and from its stored set. The constructor takes the
 * dictionary defaults from the rate-unit settings and a number from a counter shared by these
 * rules; LoadFromSet then overwrites what the set supplies, and SaveToSet writes the same
 * structure back. Objects live in cells indexed by the CMRULE constants, and the search, removal
 * and target methods work on those cells. The action is a plain flag beside them.
 */
#include "bandwidth/model/cmrule.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>

#include "bandwidth/model/ifinstallon.h"
#include "bandwidth/model/qdmodelstrings.h"
#include "common/nxbaseobj.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rules/model/rateunits.h"
#include "rules/model/rulemodelhost.h"

IMPLEMENT_DYNCREATE(CCMRule, CNxRuleGeneral)

namespace {

// Apart from the bandwidth rules' counter: the two kinds number their rules
// each on their own.
WORD g_nextRuleId = 0;

CNxObjectCategory *Category(int index) {
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(index) : nullptr;
}

bool IsOfClass(CNxObject *object, const char *className) {
  // Looks the class up by its runtime name; a name that is not registered counts as no match.
  const CRuntimeClass *cls = CRuntimeClass::FromName(className);
  return cls && object && object->IsKindOf(cls);
}

// An unsigned decimal; missing or unreadable text gives 0, a value past 32
// bits is cut to them as the stored form always was.
unsigned ReadUnsigned(NxSet *set, const char *key) {
  const char *text = GetAttrString(set, key);
  while (*text == ' ' || *text == '\t') ++text;
  if (*text < '0' || *text > '9') return 0;
  errno = 0;
  char *end = nullptr;
  unsigned long long value = strtoull(text, &end, 10);
  // Overflow beyond 64 bits and values beyond 32 bits both end at the maximum: "5000000000" gives
  // 4294967295, while "-1" gives 0 because it does not begin with a digit.
  if (errno) return 0xFFFFFFFFu;
  return unsigned(value > 0xFFFFFFFFull ? 0xFFFFFFFFull : value);
}

void SetUnsigned(NxSet *set, const char *key, unsigned value) {
  char text[16];
  snprintf(text, sizeof text, "%u", value);
  SetAttrString(set, key, text);
}

NxSet *NewSet() { return new NxSet(NxAtom("")); }

int DefaultSetting(int slot) {
  int value = NxGetRuleModelHost()->GetRateUnits().m_defaults[slot];
  // A negative setting would turn huge in the constructor's cast to unsigned: -1 would become
  // 4294967295.
  return value < 0 ? 0 : value;
}

}  // namespace

void CCMRule::SetNextRuleId(WORD id) { g_nextRuleId = id; }

void CCMRule::MoveNextRuleIdPast(WORD id) {
  // Moves the counter only forward: at 5, an id of 9 makes it 10 and an id of 3 leaves it. Zero is
  // ignored, and so is 0xFFFF, whose successor would wrap to 0 in a WORD.
  if (id && g_nextRuleId <= id && id < 0xFFFF) g_nextRuleId = WORD(id + 1);
}

CCMRule::CCMRule() : CNxRuleGeneral(CMRULE_CELLS) {
  NxQDModelEnsureStrings();
  MakeDefaultInstallOnSet();
  // Slots 3, 4 and 5 are those SyncCompressionDefaults keeps in step, in the same order.
  m_dictionaryUpdate = unsigned(DefaultSetting(3));
  m_dictionarySize = unsigned(DefaultSetting(4));
  m_intDictionarySize = unsigned(DefaultSetting(5));
  // Each construction uses up a number, also for a rule that is then filled from a set or by
  // CopyFrom.
  m_ruleId = g_nextRuleId++;
}

CCMRule::~CCMRule() = default;

void CCMRule::MakeDefaultInstallOnSet() {
  // A reference is held during the call so that the entry cannot be freed while the cell takes it
  // over.
  NxSet *entry = nxset_addref(NxMakeDefaultInstallOnEntry());
  m_cells[CMRULE_INSTALL]->SetEmptyValue(entry);
  nxset_release(entry);
}

void CCMRule::LoadInstallOn(NxSet *ruleSet) {
  // The labels show the interfaces' bandwidth rates; the compression
  // directions decide, as at a gateway's OK.
  NxUseRateUnitsForTargetLabels();
  NxLoadInterfaceInstallOn(m_cells[CMRULE_INSTALL], ruleSet, "qd", "slc");
}

RuleCellRole CCMRule::CellRole(int cell) const {
  switch (cell) {
  case CMRULE_SRC: return RULECELL_SOURCE;
  case CMRULE_DST: return RULECELL_DESTINATION;
  case CMRULE_SERVICES: return RULECELL_SERVICE;
  case CMRULE_INSTALL: return RULECELL_INSTALL_ON;
  case CMRULE_TIME: return RULECELL_TIME;
  default: return RULECELL_NONE;
  }
}

int CCMRule::FindObject(CNxObject *object, int *onlyObject) {
  // These are the cells that CellRole gives a role; the action and other cells are not searched.
  static const int kSearched[] = {CMRULE_SRC, CMRULE_DST, CMRULE_SERVICES, CMRULE_INSTALL, CMRULE_TIME};
  return FindInCells(kSearched, int(std::size(kSearched)), object, onlyObject);
}

int CCMRule::RemoveObject(CNxObject *object) {
  int removed = 0;
  for (int i = 0; i < m_cellCount; ++i)
    if (i != CMRULE_ACTION) removed |= RemoveFromCell(m_cells[i], object);
  return removed;
}

// Checks the install cell's targets against the gateway again, with the label units set first as
// in LoadInstallOn.
int CCMRule::UpdateInterfaceTargets(CNxObject *gateway) {
  NxUseRateUnitsForTargetLabels();
  return NxRevalidateInterfaceTargets(m_cells[CMRULE_INSTALL], gateway, "slc");
}

int CCMRule::LoadFromSet(int row, NxSet *set, int quiet) {
  if (!set) return 1;
  // Only sets the flag and never clears it, so the method expects a rule whose flag is still
  // unset. Case is ignored here, unlike for "compress" below.
  if (!strcasecmp(GetAttrString(set, "disabled"), "true")) m_disabled = 1;

  static const NxAtom profileKey("profile"), propsKey("props"), timeKey("time");
  if (NxSet *profile = set->Find(profileKey)) {
    m_cells[CMRULE_SRC]->LoadFromSet(row, profile, NxAtom("src"), Category(NXCAT_NETOBJ), nullptr, quiet);
    m_cells[CMRULE_DST]->LoadFromSet(row, profile, NxAtom("dst"), Category(NXCAT_NETOBJ), nullptr, quiet);
    m_cells[CMRULE_SERVICES]->LoadFromSet(row, profile, NxAtom("services"), Category(NXCAT_SERVOBJ), nullptr,
                                          quiet);
  }

  NxSet *props = set->Find(propsKey);
  // Anything but exactly "true" means not compressed, including missing props.
  m_compress = props && !strcmp(GetAttrString(props, "compress"), "true") ? 1 : 0;
  // Without props the three numbers keep the constructor's defaults; with props, a missing number
  // becomes 0 and not the default.
  if (props) {
    m_dictionaryUpdate = ReadUnsigned(props, "DictionaryUpdate");
    m_dictionarySize = ReadUnsigned(props, "DictionarySize");
    m_intDictionarySize = ReadUnsigned(props, "IntDictionarySize");
    m_peerName = GetAttrString(props, "PeerName");
  }

  // Entries from before are removed and the empty value is set again, so the cell then shows what
  // this set holds.
  m_cells[CMRULE_INSTALL]->RemoveAll();
  MakeDefaultInstallOnSet();
  LoadInstallOn(set);

  // The time cell has to be ensured before the next line loads into it.
  EnsureTimeCell(set, timeKey);
  m_cells[CMRULE_TIME]->LoadFromSet(row, set, timeKey, Category(NXCAT_TIMEOBJ), nullptr, quiet);

  ReadComment(set);
  ReadBlockNumber(set);
  ReadWizardNumber(set);
  return 1;
}

NxSet *CCMRule::SaveToSet() {
  NxSet *set = NewSet();
  NxSet *profile = NewSet();
  NxSet *props = NewSet();
  // The two inner sets are attached first and filled afterwards through their pointers.
  set->Set(NxAtom("profile"), profile);
  set->Set(NxAtom("props"), props);
  m_cells[CMRULE_SRC]->SaveToSet(profile, NxAtom("src"));
  m_cells[CMRULE_DST]->SaveToSet(profile, NxAtom("dst"));
  m_cells[CMRULE_SERVICES]->SaveToSet(profile, NxAtom("services"));
  NxSaveInterfaceInstallOn(m_cells[CMRULE_INSTALL], set);

  SetAttrString(props, "compress", m_compress ? "true" : "false");
  SetUnsigned(props, "DictionaryUpdate", m_dictionaryUpdate);
  SetUnsigned(props, "DictionarySize", m_dictionarySize);
  SetUnsigned(props, "IntDictionarySize", m_intDictionarySize);
  // "Any" is not written, since an empty peer name stands for any gateway as well.
  if (m_peerName != "Any") SetAttrString(props, "PeerName", m_peerName);
  SetAttrInt(props, "objid", m_ruleId);

  m_cells[CMRULE_TIME]->SaveToSet(set, NxAtom("time"));
  // Written only for a disabled rule; LoadFromSet takes a missing key as enabled.
  if (m_disabled) SetAttrString(set, "disabled", "true");
  WriteComment(set);
  WriteBlockNumber(set);
  return set;
}

// Does nothing: the constructor already fills in the defaults.
void CCMRule::SetDefaults() {}

int CCMRule::UsesCompoundService(CNxObject *object) {
  CRuleCell *services = m_cells[CMRULE_SERVICES];
  for (int i = 0; object && i < services->GetCount(); ++i) {
    CNxObject *held = services->GetAt(i);
    // The class is tested on the service the cell holds, so a plain service that matches object
    // does not count. A null object gives 0.
    if (held && held->IsSameObject(object) && IsOfClass(held, "CNxCompoundSrvObj")) return 1;
  }
  return 0;
}

int CCMRule::HoldsInterfaceTarget(CInterfaceTargetObj *target) {
  if (!target) return 0;
  CRuleCell *cell = m_cells[CMRULE_INSTALL];
  for (int i = 0; i < cell->GetCount(); ++i) {
    auto *held = DYNAMIC_DOWNCAST(CInterfaceTargetObj, cell->GetAt(i));
    // The test runs one way: an entry inside target counts, but an entry wider than target does
    // not.
    if (held && held->IsWithin(target)) return 1;
  }
  return 0;
}

// Copies the cells, comment, flag, dictionary values and peer name. The rule number is not taken
// over, so the copy keeps the one it was constructed with.
void CCMRule::CopyFrom(CCMRule *source) {
  if (!source || source == this) return;
  for (int i = 0; i < m_cellCount; ++i) m_cells[i]->CopyFrom(*source->m_cells[i]);
  m_comment = source->m_comment;
  m_compress = source->m_compress;
  m_dictionaryUpdate = source->m_dictionaryUpdate;
  m_dictionarySize = source->m_dictionarySize;
  m_intDictionarySize = source->m_intDictionarySize;
  m_peerName = source->m_peerName;
}
