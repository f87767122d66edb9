/*
 * Reads security and address-translation rules from sets, writes them to sets, and copies a rule
 * as if it had been saved and read again. The base class owns the cells, layout and bitmap and
 * handles the comment, block number, id and disabled mark; the two derived classes settle the keys
 * of the cells and the categories their objects are looked up in. LoadFromSet, SaveToSet and
 * LoadAsSaved have to stay in step: an attribute added to one needs its counterpart in the others,
 * or a copy would differ from a reload.
 */
#include "rules/model/nxrule.h"

#include <strings.h>

#include <cstdlib>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/model/rulemodelhost.h"

IMPLEMENT_DYNAMIC(CNxRuleGeneral, CObject)
IMPLEMENT_DYNCREATE(CNxRule, CNxRuleGeneral)
IMPLEMENT_DYNCREATE(CNxRuleAdTr, CNxRuleGeneral)

namespace {
// The keys every rule's read asks for, interned once rather than at each
// rule of a large rule base.
struct ReadKeys {
  NxAtom comments{"comments"}, wizardNumber{"rule_wiznum"}, blockNumber{"rule_block_number"}, id{"id"},
      disabled{"disabled"}, type{"type"}, level{"level"}, globalBefore{"global_before"},
      globalAfter{"global_after"}, action{"action"};
};
// Made at the first call and shared by the rules read after it.
const ReadKeys &Keys() {
  static const ReadKeys keys;
  return keys;
}

// The most attributes a rule writes after its cells: comments, block number,
// id, disabled, and level with a global mark (or a place holder's type).
constexpr int kTailAttributes = 6;

// The order is that of the cells: saving pairs key i with cell i, and loading counts on action,
// track and install standing next to each other.
const char *const kRuleKeys[] = {"src", "dst", "services", "action", "track", "install", "time"};
// Three original cells, their three translated ones in the same order, then install. The loads use
// i % 3 to find the categories of both halves.
const char *const kAdTrKeys[] = {"src_adtr",           "dst_adtr",           "services_adtr",
                                 "src_adtr_translated", "dst_adtr_translated", "services_adtr_translated",
                                 "install"};

// The keys of a rule's cells as atoms, made once: a save writes them for
// every cell of every rule.
const NxAtom *RuleKeyAtoms() {
  static const NxAtom keys[] = {NxAtom(kRuleKeys[0]), NxAtom(kRuleKeys[1]), NxAtom(kRuleKeys[2]),
                                NxAtom(kRuleKeys[3]), NxAtom(kRuleKeys[4]), NxAtom(kRuleKeys[5]),
                                NxAtom(kRuleKeys[6])};
  return keys;
}
const NxAtom *AdTrKeyAtoms() {
  static const NxAtom keys[] = {NxAtom(kAdTrKeys[0]), NxAtom(kAdTrKeys[1]), NxAtom(kAdTrKeys[2]),
                                NxAtom(kAdTrKeys[3]), NxAtom(kAdTrKeys[4]), NxAtom(kAdTrKeys[5]),
                                NxAtom(kAdTrKeys[6])};
  return keys;
}
const NxAtom &EmptyAtom() {
  static const NxAtom empty("");
  return empty;
}

// The loads a save or copy of the cells will make, a step of each cell at a
// time (see CRuleCell::Prefetch).
void PrefetchCells(CRuleCell *const *cells, int count) {
  // Depth is the outer loop on purpose: every cell gets its first step started before any cell
  // goes on to the second.
  for (int depth = 0; depth < 4; ++depth)
    for (int i = 0; i < count; ++i) cells[i]->Prefetch(depth);
}

CNxObjectCategory *Category(int index) {
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(index) : nullptr;
}

// Whether object is of the named class (the class may not be linked at all).
bool IsOfClass(CNxObject *object, const char *className) {
  const CRuntimeClass *cls = CRuntimeClass::FromName(className);
  return cls && object && object->IsKindOf(cls);
}

// The setting must be there and equal name with letter case counted, so an action without the
// setting does not match even an empty name.
bool HasActionSetting(CRuleCell *action, const char *key, const char *name) {
  for (int i = 0; i < action->GetCount(); ++i) {
    NxSet *set = action->GetAt(i)->GetSet();
    if (set && HasAttr(set, key) && !strcmp(GetAttrString(set, key), name)) return true;
  }
  return false;
}

// The store's default of a setup list ("actobj", "trackobj", "targobj").
CNxObject *SetupDefault(const char *list, int categoryIndex) {
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetDefaultSetupObject(list, store->GetCategory(categoryIndex)) : nullptr;
}
}  // namespace

// ------------------------------------------------------------ CNxRuleGeneral

int CNxRuleGeneral::FindInCells(const int *cells, int count, CNxObject *object, int *onlyObject) {
  // Stops at the first hit when onlyObject is null, otherwise goes on until a cell holds the
  // object alone. Held with others in one cell and alone in a later one, it returns 1 with
  // *onlyObject 1. When nothing is found, *onlyObject is not written, so the caller must set it
  // beforehand.
  bool found = false;
  for (int k = 0; k < count; ++k) {
    int only = 0;
    if (m_cells[cells[k]]->FindObject(object, onlyObject ? &only : nullptr) < 0) continue;
    found = true;
    if (!onlyObject) return 1;
    *onlyObject = only;
    if (only) return 1;
  }
  return found ? 1 : 0;
}

int CNxRuleGeneral::RemoveFromCell(CRuleCell *cell, CNxObject *object) {
  int removed = 0;
  // From the end, so a removal does not shift the entries still to be checked; an object held
  // twice goes both times.
  for (int at = cell->GetCount() - 1; at >= 0; --at) {
    CNxObject *held = cell->GetAt(at);
    if (held && held->IsSameObject(object)) {
      cell->RemoveAt(at);
      removed = 1;
    }
  }
  // Marks are reset only after a removal, so a cell that was empty already keeps its own.
  if (removed) cell->ResetMarksIfEmpty();
  return removed;
}

// The count is held between 0 and kMaxCells, so m_cells cannot be overrun. The cells live in one
// block and m_cells only points into it, which is why the destructor deletes the block and not the
// single cells.
CNxRuleGeneral::CNxRuleGeneral(int cellCount)
    : m_cellCount(cellCount < 0 ? 0 : (cellCount > kMaxCells ? kMaxCells : cellCount)) {
  if (m_cellCount > 0) m_cellBlock = new CRuleCell[size_t(m_cellCount)];
  for (int i = 0; i < m_cellCount; ++i) m_cells[i] = &m_cellBlock[i];
}

CNxRuleGeneral::~CNxRuleGeneral() {
  delete[] m_cellBlock;
  delete m_layout;
  delete m_rowBitmap;
}

void CNxRuleGeneral::SetRowBitmap(CBitmap *bitmap) {
  // The rule owns the bitmap. Without this test, setting the same one again would delete it and
  // keep a dangling pointer.
  if (bitmap == m_rowBitmap) return;
  delete m_rowBitmap;
  m_rowBitmap = bitmap;
}

void CNxRuleGeneral::SetRowLayout(RuleRowLayout *layout) {
  // Owned like the bitmap, with the same guard against deleting the layout being set.
  if (layout == m_layout) return;
  delete m_layout;
  m_layout = layout;
}

void CNxRuleGeneral::CreateRowLayout() {
  // A fresh layout; the rule's own is wiped in place rather than made again
  // (every load lays out every rule more than once).
  if (m_layout) {
    *m_layout = RuleRowLayout();
    // The wipe puts every field back to its default, so the change mark has to be set after it.
    m_layout->MarkChanged();
    return;
  }
  RuleRowLayout *layout = new RuleRowLayout;
  layout->MarkChanged();
  SetRowLayout(layout);
}

// These answers stand for rules that override nothing. Contains says yes but leaves the second
// argument alone, so EmptiedCellValues reports no emptied cell for them.
int CNxRuleGeneral::Contains(CNxObject *, int *) { return 1; }
int CNxRuleGeneral::RemoveObject(CNxObject *) { return 1; }
int CNxRuleGeneral::UpdateInterfaceTargets(CNxObject *) { return 0; }
int CNxRuleGeneral::LoadFromSet(int, NxSet *, int) { return 1; }
NxSet *CNxRuleGeneral::SaveToSet() { return new NxSet(NxAtom("")); }
void CNxRuleGeneral::PrepareSave() {}
// -1 says that the rule cannot be copied this way, as distinct from 0, a copy that was tried and
// failed.
int CNxRuleGeneral::LoadAsSaved(int, CNxRuleGeneral &, int) { return -1; }
void CNxRuleGeneral::TakeSavedTail(const CNxRuleGeneral &source) {
  // "id", "disabled", "comments" and "rule_block_number" read back as
  // written; the wizard number is not written.
  m_ruleId = source.m_ruleId;
  // Set but not cleared, just as ReadIdAndDisabled does, so that the copy acts like a read into
  // the same rule.
  if (source.m_disabled) m_disabled = 1;
  m_comment = source.m_comment;
  m_blockNumber = source.m_blockNumber;
}
void CNxRuleGeneral::WritePlaceHolderType(NxSet *set) { SetAttrString(set, "type", "place_holder"); }

// At most one of the two marks is written, and before wins: a rule with m_markedBefore set and the
// flag for after is written as global_before. With neither, level 1 stands alone.
void CNxRuleGeneral::WriteGlobalMarks(NxSet *set) {
  SetAttrString(set, "level", "1");
  if (m_markedBefore || (m_flags & NXRULE_GLOBAL_BEFORE))
    SetAttrString(set, "global_before", "true");
  else if (m_markedAfter || (m_flags & NXRULE_GLOBAL_AFTER))
    SetAttrString(set, "global_after", "true");
}

void CNxRuleGeneral::SetDefaults() {}
int CNxRuleGeneral::ContainsCompoundService(CNxObject *) { return 0; }

RuleCellRole RwSecurityCellRole(int cell) {
  // Action and track have no role of their own here and fall to RULECELL_NONE.
  switch (cell) {
  case NXRULE_SRC: return RULECELL_SOURCE;
  case NXRULE_DST: return RULECELL_DESTINATION;
  case NXRULE_SERVICES: return RULECELL_SERVICE;
  case NXRULE_INSTALL: return RULECELL_INSTALL_ON;
  case NXRULE_TIME: return RULECELL_TIME;
  default: return RULECELL_NONE;
  }
}

int CNxRuleGeneral::EmptiedCellValues(CNxObject *object) {
  // Starts at 0 because Contains leaves it unwritten when the object is not found.
  int only = 0;
  return Contains(object, &only) && only ? NXRULE_EMPTIED_ANY : 0;
}

void CNxRuleGeneral::WriteComment(NxSet *set) {
  static const NxAtom key("comments");
  // An empty comment is left out of the set.
  if (!m_comment.IsEmpty()) SetAttrString(set, key, m_comment);
}

int CNxRuleGeneral::ReadComment(NxSet *set) {
  m_comment = GetAttrString(set, Keys().comments);
  return 1;
}

int CNxRuleGeneral::ReadWizardNumber(NxSet *set) {
  // A set without the number leaves the rule's own as it is, unlike the block number, which falls
  // back to 1.
  if (HasAttr(set, Keys().wizardNumber)) m_wizardNumber = atoi(GetAttrString(set, Keys().wizardNumber));
  return 1;
}

int CNxRuleGeneral::IsImplied() { return 0; }
int CNxRuleGeneral::HoldsInterfaceTarget(CInterfaceTargetObj *) { return 0; }
int CNxRuleGeneral::IsUnnumbered() { return 0; }

void CNxRuleGeneral::WriteBlockNumber(NxSet *set) {
  static const NxAtom key("rule_block_number");
  // Block 1 is the default and is left out: a rule in block 3 writes 3 and reads 3 back, while one
  // in block 1 writes nothing and ReadBlockNumber supplies the 1.
  if (m_blockNumber != 1) SetAttrInt(set, key, m_blockNumber);
}

int CNxRuleGeneral::ReadBlockNumber(NxSet *set) {
  m_blockNumber = HasAttr(set, Keys().blockNumber) ? atoi(GetAttrString(set, Keys().blockNumber)) : 1;
  return 1;
}

void CNxRuleGeneral::SetPlaceHolder(int on) {
  m_placeHolder = on ? 1 : 0;
  // Replaces all flags, so global or implied flags set earlier are lost. Turning the place holder
  // off leaves the flags as they are.
  if (on) m_flags = NXRULE_UNNUMBERED;
}

void CNxRuleGeneral::CopyFrom(CNxRuleGeneral *rule) {
  if (!rule || rule == this) return;
  // Only as many cells as both rules have are copied. The id, the disabled mark and the global
  // marks stay this rule's own.
  for (int i = 0; i < m_cellCount && i < rule->m_cellCount; ++i) m_cells[i]->CopyFrom(*rule->m_cells[i]);
  m_comment = rule->m_comment;
  m_blockNumber = rule->m_blockNumber;
}

void CNxRuleGeneral::ReadIdAndDisabled(NxSet *set) {
  const char *id = GetAttrString(set, Keys().id);
  // Base 0 takes the prefix into account: "0x10" gives 16 and "16" gives 16 too. An empty id keeps
  // the number the rule has.
  if (*id) m_ruleId = WORD(strtoul(id, nullptr, 0));
  // Letter case is ignored here, and any other value leaves the mark as it was.
  if (!strcasecmp(GetAttrString(set, Keys().disabled), "true")) m_disabled = 1;
}

void CNxRuleGeneral::WriteCommonTail(NxSet *set) {
  WriteComment(set);
  WriteBlockNumber(set);
  static const NxAtom idKey("id"), disabledKey("disabled");
  // An id of 0 means none and is not written, which matches the read that skips an empty id.
  if (m_ruleId) SetAttrInt(set, idKey, m_ruleId);
  if (m_disabled) SetAttrString(set, disabledKey, "true");
}

// Gives the install cell the set of the store's all target as its empty value. It has to run
// before the cells are prepared or written; without a store or target the cell is left as it was.
void CNxRuleGeneral::PrepareInstallCell(CRuleCell *cell) {
  CNxObjectStore *store = GetObjectStore();
  CNxObject *all = store ? reinterpret_cast<CNxObject *>(store->GetAllTarget()) : nullptr;
  if (all && all->GetSet()) cell->SetEmptyValue(all->GetSet());
}

// ------------------------------------------------------------ CNxRule

CNxRule::CNxRule() : CNxRuleGeneral(7) {}

int CNxRule::IsImplied() { return (m_flags & NXRULE_IMPLIED) ? 1 : 0; }
int CNxRule::IsUnnumbered() { return (m_flags & NXRULE_UNNUMBERED) ? 1 : 0; }

// Looks through the cells in order, leaving out track. Policy servers and keys are not held by the
// action cell but named in its settings, so for these two classes that cell is asked by name
// instead of by object.
int CNxRule::Contains(CNxObject *object, int *onlyObject) {
  bool found = false;
  bool lms = IsOfClass(object, "CNxLmsObj");
  bool spi = IsOfClass(object, "CNxSpiKeyObj");
  for (int i = 0; i < m_cellCount; ++i) {
    if (i == NXRULE_TRACK) continue;
    if (i == NXRULE_ACTION && (lms || spi)) {
      const char *key = lms ? "snauth.verifier_ps" : "manual.SPI";
      if (HasActionSetting(m_cells[i], key, object->GetName())) {
        // An object named by a setting is not the cell's content, so it is never reported as the
        // only one there.
        if (onlyObject) *onlyObject = 0;
        return 1;
      }
      continue;
    }
    int only = 0;
    if (m_cells[i]->FindObject(object, onlyObject ? &only : nullptr) < 0) continue;
    found = true;
    if (!onlyObject) return 1;
    *onlyObject = only;
    if (only) return 1;
  }
  return found ? 1 : 0;
}

int CNxRule::NamedInAction(CNxObject *object) {
  if (!object) return 0;
  // A policy server and a key are named by a setting of the action; the
  // other objects an action names (a peer gateway, a session agent) it holds.
  const char *setting = IsOfClass(object, "CNxLmsObj")      ? "snauth.verifier_ps"
                        : IsOfClass(object, "CNxSpiKeyObj") ? "manual.SPI"
                                                            : nullptr;
  if (setting) return HasActionSetting(m_cells[NXRULE_ACTION], setting, object->GetName()) ? 1 : 0;
  return m_cells[NXRULE_ACTION]->FindObject(object, nullptr) >= 0 ? 1 : 0;
}

int CNxRule::ActionNeeds(const char *name, const char *need) {
  return m_cells[NXRULE_ACTION]->HoldsUseNeeding(name, need);
}

int CNxRule::RemoveObject(CNxObject *object) {
  // Action and track are left out, so an object that Contains finds through the action is not
  // removed here and may still be in use afterwards.
  static const int kSearched[] = {NXRULE_SRC, NXRULE_DST, NXRULE_SERVICES, NXRULE_INSTALL, NXRULE_TIME};
  int removed = 0;
  for (int i : kSearched) removed |= RemoveFromCell(m_cells[i], object);
  return removed;
}

int CNxRule::ContainsCompoundService(CNxObject *object) {
  // Asked of every rule by the where-used scan: the class is looked up once
  // (the classes register before the program starts).
  static const CRuntimeClass *const compound = CRuntimeClass::FromName("CNxCompoundSrvObj");
  if (!compound) return 0;
  CRuleCell *services = m_cells[NXRULE_SERVICES];
  for (int i = 0; i < services->GetCount(); ++i) {
    CNxObject *held = services->GetAt(i);
    // The class is tested first, so an equal object of another class does not count.
    if (held && held->IsKindOf(compound) && held->IsSameObject(object)) return 1;
  }
  return 0;
}

void CNxRule::SetDefaults() {
  // Each cell gets a clone rather than the store's default itself. A default the store does not
  // have leaves its cell as it is.
  if (CNxObject *action = SetupDefault("actobj", NXCAT_ACTIONS)) m_cells[NXRULE_ACTION]->Add(action->Clone(1, 0));
  if (CNxObject *track = SetupDefault("trackobj", NXCAT_TRACKS)) m_cells[NXRULE_TRACK]->Add(track->Clone(1, 0));
  if (CNxObject *target = SetupDefault("targobj", NXCAT_INSTALL_TARGETS))
    m_cells[NXRULE_INSTALL]->Add(target->Clone(1, 0));
}

namespace {
// Whether the store's action list (or category) has an action of that name,
// letter case ignored.
bool StoreHasAction(const char *name) {
  CNxObjectStore *store = GetObjectStore();
  if (!store) return false;
  // A name that is not free is taken by an action of the category; failing that, the action list
  // is walked.
  if (!store->GetCategory(NXCAT_ACTIONS)->IsNameFree(name, 1)) return true;
  CObList &actions = store->GetActions();
  for (POSITION pos = actions.GetHeadPosition(); pos;) {
    CNxObject *action = static_cast<CNxObject *>(actions.GetNext(pos));
    if (action && !strcasecmp(action->GetName(), name)) return true;
  }
  return false;
}

// The name of the first list element of the entry key, or null.
const char *FirstElementName(NxSet *set, const NxAtom &key) {
  static const NxAtom empty("");
  NxSet *entry = set->Find(key);
  // Entries under other keys are passed over, so the first element need not be the first entry.
  for (int i = 0; entry && i < entry->Count(); ++i)
    if (entry->KeyAt(i) == empty) return entry->ValueAt(i)->Name().Text();
  return nullptr;
}
}  // namespace

// Returns 0 as soon as a required part fails, with the cells before it already filled, so a caller
// must not use such a rule as loaded. The order counts: the place holder or global marks set the
// flags first, then id and cells, and the comment and numbers last.
int CNxRule::LoadFromSet(int row, NxSet *set, int quiet) {
  if (!set) return 0;
  CRuleModelHost *host = NxGetRuleModelHost();
  // In global policy mode only the place-holder type is looked at, otherwise only level 1 and its
  // marks. Should a set carry both marks, global_after is assigned last and stands.
  if (host->IsGlobalPolicyMode()) {
    if (AttrEquals(set, Keys().type, "place_holder")) SetPlaceHolder(1);
  } else if (AttrEquals(set, Keys().level, "1")) {
    m_globalRule = 1;
    host->SetGlobalRulesLoaded(1);
    if (AttrEquals(set, Keys().globalBefore, "true")) m_flags = NXRULE_GLOBAL_BEFORE;
    if (AttrEquals(set, Keys().globalAfter, "true")) m_flags = NXRULE_GLOBAL_AFTER;
  }
  ReadIdAndDisabled(set);

  int ok = 1;
  static const int kFirst[] = {NXCAT_NETOBJ, NXCAT_NETOBJ, NXCAT_SERVOBJ};
  // User groups pasted into Source are written by name and read back so.
  m_cells[NXRULE_SRC]->SetUserGroupsResolve(1);
  static const NxAtom keys[] = {NxAtom(kRuleKeys[0]), NxAtom(kRuleKeys[1]), NxAtom(kRuleKeys[2]),
                                NxAtom(kRuleKeys[3]), NxAtom(kRuleKeys[4]), NxAtom(kRuleKeys[5])};
  // Only these three cells follow quiet, and the first failure ends the loop.
  for (int i = 0; i < 3 && ok; ++i)
    ok = m_cells[i]->LoadFromSet(row, set, keys[i], Category(kFirst[i]), nullptr, quiet);

  const char *action = FirstElementName(set, Keys().action);
  // Checked before ok is looked at, so the message on a missing Encrypt action appears even when
  // one of the first cells failed.
  if (action && !strcmp(action, "Encrypt") && !StoreHasAction(action)) {
    // Data from outside never ends the program: the rule fails to load.
    NxRuleModelEnsureStrings();
    AfxMessageBox(711, MB_OK);
    return 0;
  }
  if (!ok) return 0;

  static const int kMenus[] = {NXCAT_ACTIONS, NXCAT_TRACKS, NXCAT_INSTALL_TARGETS};
  // The action, track and install cells are read with quiet 0 whatever the caller asked, and so is
  // the time cell.
  for (int i = 0; i < 3; ++i)
    if (!m_cells[NXRULE_ACTION + i]->LoadFromSet(row, set, keys[NXRULE_ACTION + i], Category(kMenus[i]), nullptr,
                                                 0))
      return 0;

  static const NxAtom timeKey("time");
  // Must come before the time cell is read: it adds the missing entry to the set itself, so the
  // read below finds one.
  EnsureTimeCell(set, timeKey);
  if (!m_cells[NXRULE_TIME]->LoadFromSet(row, set, timeKey, Category(NXCAT_TIMEOBJ), nullptr, 0)) return 0;

  ReadComment(set);
  ReadBlockNumber(set);
  ReadWizardNumber(set);
  return 1;
}

NxSet *CNxRule::SaveToSet() {
  NxSet *set = new NxSet(EmptyAtom());
  // The cells and the tail (comment, block, id, disabled, marks) in one array.
  set->ReserveMore(m_cellCount + kTailAttributes);
  // Must come before AddToSet, so that an empty install cell has its empty value when it is
  // written.
  PrepareInstallCell(m_cells[NXRULE_INSTALL]);
  PrefetchCells(m_cells, m_cellCount);
  const NxAtom *keys = RuleKeyAtoms();
  for (int i = 0; i < m_cellCount; ++i) m_cells[i]->AddToSet(set, keys[i]);
  WriteCommonTail(set);
  // A place holder gets its type and no level, even if it is also marked global. In global policy
  // mode every other rule is written with level 1.
  if (m_placeHolder)
    WritePlaceHolderType(set);
  else if (m_globalRule || NxGetRuleModelHost()->IsGlobalPolicyMode())
    WriteGlobalMarks(set);
  return set;
}

void CNxRule::PrepareSave() {
  // The same order as in SaveToSet: the install cell gets its empty value before the cells are
  // prepared.
  PrepareInstallCell(m_cells[NXRULE_INSTALL]);
  for (int i = 0; i < m_cellCount; ++i) m_cells[i]->PrepareSave();
}
// Gives the result of SaveToSet followed by LoadFromSet without making a set. Returns -1 when
// other is not a security rule, 0 when its Encrypt action is missing from the store, and 1
// otherwise.
int CNxRule::LoadAsSaved(int row, CNxRuleGeneral &other, int quiet) {
  auto *source = dynamic_cast<CNxRule *>(&other);
  if (!source) return -1;
  CRuleModelHost *host = NxGetRuleModelHost();
  if (host->IsGlobalPolicyMode()) {
    // A place holder is written without a level, so outside global policy mode a reload would find
    // neither mark; the test on m_placeHolder below keeps to that.
    if (source->m_placeHolder) SetPlaceHolder(1);
  } else if (!source->m_placeHolder && source->m_globalRule) {
    // Written with level 1 and one of the two marks.
    m_globalRule = 1;
    host->SetGlobalRulesLoaded(1);
    if (source->m_markedBefore || (source->m_flags & NXRULE_GLOBAL_BEFORE))
      m_flags = NXRULE_GLOBAL_BEFORE;
    else if (source->m_markedAfter || (source->m_flags & NXRULE_GLOBAL_AFTER))
      m_flags = NXRULE_GLOBAL_AFTER;
  }
  TakeSavedTail(*source);
  PrefetchCells(source->m_cells, source->m_cellCount);
  static const int kFirst[] = {NXCAT_NETOBJ, NXCAT_NETOBJ, NXCAT_SERVOBJ};
  const NxAtom *keys = RuleKeyAtoms();
  // Has to be set before the source cell is loaded, as in LoadFromSet, or user groups would be
  // handled differently in the copy.
  m_cells[NXRULE_SRC]->SetUserGroupsResolve(1);
  for (int i = 0; i < 3; ++i)
    m_cells[i]->LoadAsSaved(row, *source->m_cells[i], keys[i], Category(kFirst[i]), nullptr, quiet);
  // Stands in for FirstElementName, as there is no set to look the action up in.
  const char *action = source->m_cells[NXRULE_ACTION]->FirstSavedName();
  if (action && !strcmp(action, "Encrypt") && !StoreHasAction(action)) {
    NxRuleModelEnsureStrings();
    AfxMessageBox(711, MB_OK);
    return 0;
  }
  // A copy is quiet in every cell when asked: the names the store lacks
  // were told when the source was read, not again at each save.
  static const int kMenus[] = {NXCAT_ACTIONS, NXCAT_TRACKS, NXCAT_INSTALL_TARGETS};
  for (int i = 0; i < 3; ++i)
    m_cells[NXRULE_ACTION + i]->LoadAsSaved(row, *source->m_cells[NXRULE_ACTION + i], keys[NXRULE_ACTION + i],
                                            Category(kMenus[i]), nullptr, quiet);
  m_cells[NXRULE_TIME]->LoadAsSaved(row, *source->m_cells[NXRULE_TIME], keys[NXRULE_TIME],
                                    Category(NXCAT_TIMEOBJ), nullptr, quiet);
  return 1;
}
// ------------------------------------------------------------ CNxRuleAdTr

CNxRuleAdTr::CNxRuleAdTr() : CNxRuleGeneral(7) {}

// An automatic rule counts as implied.
int CNxRuleAdTr::IsImplied() { return m_automatic; }
int CNxRuleAdTr::IsUnnumbered() { return 0; }
int CNxRuleAdTr::ContainsCompoundService(CNxObject *) { return 0; }

int CNxRuleAdTr::Contains(CNxObject *object, int *onlyObject) {
  int cells[kMaxCells];
  // Every cell is searched, install included, with no cell treated apart as the action is in
  // CNxRule.
  for (int i = 0; i < m_cellCount; ++i) cells[i] = i;
  return FindInCells(cells, m_cellCount, object, onlyObject);
}

RuleCellRole CNxRuleAdTr::CellRole(int cell) const {
  switch (cell) {
  case NXADTR_SRC: return RULECELL_ORIGINAL_SOURCE;
  case NXADTR_DST: return RULECELL_ORIGINAL_DESTINATION;
  case NXADTR_SERVICES: return RULECELL_ORIGINAL_SERVICE;
  case NXADTR_SRC_TRANSLATED: return RULECELL_TRANSLATED_SOURCE;
  case NXADTR_DST_TRANSLATED: return RULECELL_TRANSLATED_DESTINATION;
  case NXADTR_SERVICES_TRANSLATED: return RULECELL_TRANSLATED_SERVICE;
  case NXADTR_INSTALL: return RULECELL_INSTALL_ON;
  default: return RULECELL_NONE;
  }
}

int CNxRuleAdTr::EmptiedCellValues(CNxObject *object) {
  int values = 0;
  // Adds up what the cells would read if the object went. Alone in the original source and alone
  // in the translated source, it gives NXRULE_EMPTIED_ANY and NXRULE_EMPTIED_ORIGINAL together; a
  // cell that holds other objects too adds nothing.
  for (int i = 0; i < m_cellCount; ++i) {
    int only = 0;
    if (m_cells[i]->FindObject(object, &only) < 0 || !only) continue;
    // An emptied translated cell translates nothing: it reads "Original".
    const bool translated = i >= NXADTR_SRC_TRANSLATED && i <= NXADTR_SERVICES_TRANSLATED;
    values |= translated ? NXRULE_EMPTIED_ORIGINAL : NXRULE_EMPTIED_ANY;
  }
  return values;
}

int CNxRuleAdTr::RemoveObject(CNxObject *object) {
  int removed = 0;
  // The |= does not cut short, so the object is taken out of every cell and not only the first
  // that holds it.
  for (int i = 0; i < m_cellCount; ++i) removed |= RemoveFromCell(m_cells[i], object);
  return removed;
}

void CNxRuleAdTr::SetDefaults() {
  if (CNxObject *target = SetupDefault("targobj", NXCAT_INSTALL_TARGETS))
    m_cells[NXADTR_INSTALL]->Add(target->Clone(1, 0));
  // The translated cells start out static though they are still empty.
  for (int i = NXADTR_SRC_TRANSLATED; i <= NXADTR_SERVICES_TRANSLATED; ++i) m_cells[i]->SetMethod(NX_ADTR_STATIC);
}

int CNxRuleAdTr::LoadFromSet(int row, NxSet *set, int quiet) {
  if (!set) return 0;
  ReadIdAndDisabled(set);
  static const int kFirst[] = {NXCAT_NETOBJ, NXCAT_NETOBJ, NXCAT_SERVOBJ};
  static const int kSecond[] = {NXCAT_NETOBJ_ADTR, NXCAT_NETOBJ_ADTR, NXCAT_SERVOBJ_ADTR};
  static const NxAtom keys[] = {NxAtom(kAdTrKeys[0]), NxAtom(kAdTrKeys[1]), NxAtom(kAdTrKeys[2]),
                                NxAtom(kAdTrKeys[3]), NxAtom(kAdTrKeys[4]), NxAtom(kAdTrKeys[5]),
                                NxAtom(kAdTrKeys[6])};
  for (int i = 0; i < 6; ++i) {
    // The translated cells repeat the categories of the original ones: cell 4, the translated
    // destination, gives k = 1 and so the same pair as cell 1. Only the first three follow quiet.
    int k = i % 3;
    if (!m_cells[i]->LoadFromSet(row, set, keys[i], Category(kFirst[k]), Category(kSecond[k]), i < 3 ? quiet : 0))
      return 0;
  }
  if (!m_cells[NXADTR_INSTALL]->LoadFromSet(row, set, keys[NXADTR_INSTALL], Category(NXCAT_INSTALL_TARGETS),
                                            nullptr, 0))
    return 0;
  ReadComment(set);
  ReadBlockNumber(set);
  ReadWizardNumber(set);
  return 1;
}

void CNxRuleAdTr::PrepareSave() {
  // Comes first, so that an empty install cell is prepared with its empty value.
  PrepareInstallCell(m_cells[NXADTR_INSTALL]);
  for (int i = 0; i < m_cellCount; ++i) m_cells[i]->PrepareSave();
}
// Follows LoadFromSet cell by cell, except that quiet holds for all seven cells. A rule of the
// other class gives -1 and leaves this one untouched.
int CNxRuleAdTr::LoadAsSaved(int row, CNxRuleGeneral &other, int quiet) {
  auto *source = dynamic_cast<CNxRuleAdTr *>(&other);
  if (!source) return -1;
  TakeSavedTail(*source);
  PrefetchCells(source->m_cells, source->m_cellCount);
  static const int kFirst[] = {NXCAT_NETOBJ, NXCAT_NETOBJ, NXCAT_SERVOBJ};
  static const int kSecond[] = {NXCAT_NETOBJ_ADTR, NXCAT_NETOBJ_ADTR, NXCAT_SERVOBJ_ADTR};
  const NxAtom *keys = AdTrKeyAtoms();
  for (int i = 0; i < 6; ++i) {
    int k = i % 3;
    m_cells[i]->LoadAsSaved(row, *source->m_cells[i], keys[i], Category(kFirst[k]), Category(kSecond[k]), quiet);
  }
  m_cells[NXADTR_INSTALL]->LoadAsSaved(row, *source->m_cells[NXADTR_INSTALL], keys[NXADTR_INSTALL],
                                       Category(NXCAT_INSTALL_TARGETS), nullptr, quiet);
  return 1;
}
NxSet *CNxRuleAdTr::SaveToSet() {
  NxSet *set = new NxSet(EmptyAtom());
  // The cells and the tail (comment, block, id, disabled, marks) in one array.
  set->ReserveMore(m_cellCount + kTailAttributes);
  // The empty value has to be in place before the cells are added below.
  PrepareInstallCell(m_cells[NXADTR_INSTALL]);
  PrefetchCells(m_cells, m_cellCount);
  const NxAtom *keys = AdTrKeyAtoms();
  for (int i = 0; i < m_cellCount; ++i) m_cells[i]->AddToSet(set, keys[i]);
  // No automatic mark is written, nor any global one; BuildAutomaticRules makes the automatic
  // rules anew from the objects.
  WriteCommonTail(set);
  return set;
}

void CNxRuleGeneral::EnsureTimeCell(NxSet *set, const NxAtom &key)
{
  // An entry that is there stays as it is, even when its list is empty.
  if (!set || set->Find(key))
    return;
  CNxObjectStore *store = GetObjectStore();
  CNxObject *any = store ? reinterpret_cast<CNxObject *>(store->GetAnyObject()) : nullptr;
  NxSet *anySet = any ? any->GetSet() : nullptr;
  // A rule without a time applies at any time, so the new list has one element: the store's "Any"
  // set or, without a store or its object, a plain set of that name made here.
  NxSet *list = new NxSet(NxAtom(""));
  if (anySet) {
    list->Add(NxAtom(""), anySet);
  } else {
    NxSet *fallback = new NxSet(NxAtom("Any"));
    SetAttrString(fallback, "color", "Blue");
    list->Add(NxAtom(""), fallback);
  }
  set->Add(key, list);
}
