#include "rules/model/rulecell.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxrefwalk.h"
#include "nxobj/rule_select.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/model/cellnames.h"
#include "rules/model/rulemodelhost.h"

IMPLEMENT_DYNCREATE(CNxMissingObj, CNxObject)

// A copy of a missing element must be a copy, never the same object: each
// cell owns its own.
CNxMissingObj::CNxMissingObj() { AddFlags(NXOBJ_COPY_ON_CLONE); }

namespace {
const NxAtom &EmptyKey() {
  static const NxAtom key("");
  return key;
}

bool IsStoreFixedObject(CNxObject *object) {
  CNxObjectStore *store = GetObjectStore();
  if (!store) return false;
  return object == reinterpret_cast<CNxObject *>(store->GetPseudoObject()) ||
         object == reinterpret_cast<CNxObject *>(store->GetAnyObject()) ||
         object == reinterpret_cast<CNxObject *>(store->GetAllTarget());
}

// The identity test of a cell object: the object itself, or for a group one
// of its members at any depth (bounded, so a group that holds itself ends).
bool Matches(CNxObject *held, CNxObject *object, int depth) {
  if (held->IsSameObject(object)) return true;
  CNxGroupObj *group = DYNAMIC_DOWNCAST(CNxGroupObj, held);
  if (!group || depth >= 16) return false;
  CObList &members = group->GetMembers();
  for (POSITION pos = members.GetHeadPosition(); pos;) {
    CNxObject *member = static_cast<CNxObject *>(members.GetNext(pos));
    if (member && Matches(member, object, depth + 1)) return true;
  }
  return false;
}

// A cell-owned stand-in holding the element as it was read.
// The user group of that name: the users table as loaded, else (once per
// cell) after loading the groups. One the "Groups" query of the users rules
// does not take is no answer.
CNxObject *UserGroupNamed(CNxObjectStore *store, const char *name, bool &loaded) {
  CNxObjectCategory *users = store->GetCategory(NXCAT_USERS);
  CNxObject *group = users ? users->Lookup(name) : nullptr;
  if (!group && !loaded && store->GetUsersLevel() < 1) {
    loaded = true;
    users = store->GetUsers(1);
    group = users ? users->Lookup(name) : nullptr;
  }
  CNxObjectCategory *queries = store->GetCategory(NXCAT_USER_RULES);
  CNxObject *groups = queries ? queries->Lookup("Groups") : nullptr;
  int truth = 0;
  if (!group || !groups || !groups->EvaluateOwnQuery(group->GetSet(), &truth) || !truth) return nullptr;
  return group;
}

// The memo of element look-ups: (the source cell's store object, the place
// looked in: category, second category, install fallback) -> the store
// object its set was found as, with its kind as the cell holds it. Only
// plain finds are kept: adding objects (the user groups a cell may load)
// never changes one, and the sets of the source's objects stay as they are
// while a copy runs.
struct MemoHit {
  CNxObject *object;  // null: free
  bool owned, missing, compound;
};

class LookupMemo {
public:
  // Room for expected entries at once (bounded), so that a large copy does
  // not rehash its way up from the smallest table.
  explicit LookupMemo(size_t expected) {
    size_t slots = 1024;
    while (slots < expected * 2 && slots < (size_t(1) << 20)) slots *= 2;
    if (expected > 0) {
      m_slots.assign(slots, Slot{});
      m_mask = slots - 1;
    }
  }
  // The number of a place looked in: a copy looks in a handful, so that
  // the slots keep a small number instead of three pointers. -1 (nothing is
  // kept for it) past the numbers a slot holds.
  int Place(const void *first, const void *second, bool install) {
    for (size_t i = 0; i < m_places.size(); ++i)
      if (m_places[i].first == first && m_places[i].second == second && m_places[i].install == install)
        return int(i);
    if (m_places.size() >= kPlaces) return -1;
    m_places.push_back(PlaceKey{first, second, install});
    return int(m_places.size()) - 1;
  }
  bool Find(const void *name, int place, MemoHit &hit) const {
    if (m_slots.empty()) return false;
    for (size_t i = Hash(name, place) & m_mask;; i = (i + 1) & m_mask) {
      const Slot &slot = m_slots[i];
      if (!slot.object) return false;
      if (slot.name == name && slot.place == place) {
        hit = MemoHit{slot.object, slot.owned != 0, slot.missing != 0, slot.compound != 0};
        return true;
      }
    }
  }
  void Keep(const void *name, int place, const MemoHit &hit) {
    if (!hit.object) return;
    if ((m_used + 1) * 2 > m_slots.size()) Grow();
    for (size_t i = Hash(name, place) & m_mask;; i = (i + 1) & m_mask) {
      Slot &slot = m_slots[i];
      if (!slot.object) {
        slot = Slot{name, hit.object, uint8_t(place), hit.owned, hit.missing, hit.compound};
        ++m_used;
        return;
      }
    }
  }

private:
  static constexpr size_t kPlaces = 256;
  struct PlaceKey {
    const void *first, *second;
    bool install;
  };
  // 24 bytes: a large copy's table stays small enough to stay in the cache.
  struct Slot {
    const void *name;
    CNxObject *object;  // null: free
    uint8_t place, owned, missing, compound;
  };
  static size_t Hash(const void *name, int place) {
    uint64_t h = reinterpret_cast<uintptr_t>(name) * 0x9e3779b97f4a7c15ULL;
    h ^= uint64_t(place) * 0xff51afd7ed558ccdULL;
    h ^= h >> 29;
    return size_t(h * 0xc4ceb9fe1a85ec53ULL >> 16);
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    m_mask = m_slots.size() - 1;
    m_used = 0;
    for (const Slot &slot : old)
      if (slot.object)
        Keep(slot.name, slot.place, MemoHit{slot.object, slot.owned != 0, slot.missing != 0, slot.compound != 0});
  }
  std::vector<Slot> m_slots;
  size_t m_mask = 0, m_used = 0;
  std::vector<PlaceKey> m_places;
};

thread_local LookupMemo *t_memo = nullptr;

CNxObject *MakeMissing(NxSet *element) {
  CNxMissingObj *missing = new CNxMissingObj;
  missing->AttachSet(element);
  return missing;
}
}  // namespace

CRuleCell::ResolveMemo::ResolveMemo(size_t expected) : m_outer(t_memo != nullptr) {
  if (!m_outer) t_memo = new LookupMemo(expected);
}

CRuleCell::ResolveMemo::~ResolveMemo() {
  if (m_outer) return;
  delete t_memo;
  t_memo = nullptr;
}

CRuleCell::Items::~Items() {
  if (m_data != m_inline) ::operator delete(m_data);
}

void CRuleCell::Items::Grow(size_t needed) {
  size_t capacity = m_capacity * 2 > needed ? m_capacity * 2 : needed;
  Item *grown = static_cast<Item *>(::operator new(capacity * sizeof(Item)));
  if (m_size) memcpy(static_cast<void *>(grown), m_data, m_size * sizeof(Item));
  if (m_data != m_inline) ::operator delete(m_data);
  m_data = grown;
  m_capacity = capacity;
}

void CRuleCell::Items::erase(Item *at) {
  Item *last = end();
  if (at + 1 < last) memmove(static_cast<void *>(at), at + 1, size_t(last - at - 1) * sizeof(Item));
  --m_size;
}

CRuleCell::~CRuleCell() {
  RemoveAll();
  nxset_release(m_emptyValue);
}

void CRuleCell::Drop(Item &item) {
  if (item.owned) delete item.object;
  item.object = nullptr;
}

void CRuleCell::Add(CNxObject *object) {
  if (!object) return;
  bool owned = !object->GetCategory() && !IsStoreFixedObject(object);
  // A compound value learns the cell it is an entry of, however it came in
  // (read, copied, pasted, added).
  CNxCompoundObject *compound = DYNAMIC_DOWNCAST(CNxCompoundObject, object);
  if (compound) compound->SetOwnerCell(this);
  bool missing = object->IsKindOf(RUNTIME_CLASS(CNxMissingObj));
  m_items.push_back(Item{object, owned, missing, compound != nullptr});
}

void CRuleCell::AddKnown(CNxObject *object, bool owned, bool missing, bool compound) {
  if (compound) {
    Add(object);  // it learns its cell
    return;
  }
  m_items.push_back(Item{object, owned, missing, false});
}

void CRuleCell::RemoveAll() {
  for (Item &item : m_items) Drop(item);
  m_items.clear();
}

int CRuleCell::IsMissingAt(int i) const {
  return i >= 0 && i < GetCount() && m_items[size_t(i)].missing;
}

void CRuleCell::SetEmptyValue(NxSet *set) {
  nxset_addref(set);
  nxset_release(m_emptyValue);
  m_emptyValue = set;
}

NxSet *CRuleCell::EmptyValueForWriting() {
  if (!m_emptyValue) {
    NxSet *any = new NxSet(NxAtom("Any"));
    SetAttrString(any, "color", "Blue");
    SetEmptyValue(any);
  }
  return m_emptyValue;
}

int CRuleCell::FindObject(CNxObject *object, int *onlyObject) {
  for (int i = 0; i < GetCount(); ++i) {
    CNxObject *held = m_items[size_t(i)].object;
    if (!Matches(held, object, 0)) continue;
    if (onlyObject) *onlyObject = EmptiedByRemovalOf(object) ? 1 : 0;
    return i;
  }
  const char *name = object ? object->GetName() : nullptr;
  if (!name || !*name) return -1;
  for (int i = 0; i < GetCount(); ++i) {
    const Item &item = m_items[size_t(i)];
    if (!item.owned || item.compound || !NxHoldsReferenceTo(item.object->GetSet(), name)) continue;
    if (onlyObject) *onlyObject = 0;
    return i;
  }
  return -1;
}

bool CRuleCell::EmptiedByRemovalOf(CNxObject *object) const {
  // What a removal takes out of a cell (the object itself and the elements
  // that join it to another, "GROUP@WHERE"): the cell is left empty, and
  // reads "Any", when that is every element, however many there are. A group
  // that holds the object stays.
  if (m_items.empty()) return false;
  for (const Item &item : m_items)
    if (!item.object || !item.object->IsSameObject(object)) return false;
  return true;
}

int CRuleCell::HoldsUseNeeding(const char *name, const char *need) {
  for (const Item &item : m_items)
    if (item.owned && !item.compound && item.object && NxHoldsUseNeeding(item.object->GetSet(), name, need)) return 1;
  return 0;
}

int CRuleCell::RetargetReferences(const char *oldName, const char *newName) {
  int changed = 0;
  for (const Item &item : m_items) {
    if (item.compound && !item.missing) {
      // Named after its parts, which it holds as objects: its name is made
      // again from them (as a save makes it), only when a part took the new
      // name.
      const CString before = item.object->GetName();
      if (strstr(before, oldName) && item.object->SaveToServer() && before != item.object->GetName()) ++changed;
      continue;
    }
    if (item.owned) changed += NxRetargetReferences(item.object->GetSet(), oldName, newName);
  }
  return changed;
}

bool CRuleCell::StoredOpNegates() const { return rule_op_text_is_negated(m_storedOp.Text()) != 0; }

void CRuleCell::ResetMarksIfEmpty() {
  if (!m_items.empty()) return;
  m_negate = 0;
  if (m_method != NX_ADTR_NONE) m_method = NX_ADTR_STATIC;
}

void CRuleCell::RemoveAt(int position) {
  if (position < 0 || position >= GetCount()) return;
  Drop(m_items[size_t(position)]);
  m_items.erase(m_items.begin() + position);
}

void CRuleCell::CopyFrom(const CRuleCell &other) {
  if (&other == this) return;
  RemoveAll();
  for (const Item &item : other.m_items) {
    CNxObject *copy = item.object->Clone(1, 0);
    if (item.owned && (!copy || copy == item.object)) {
      // An owned value that cannot copy itself is kept as its set, so the
      // copied rule still names it.
      copy = MakeMissing(nxset_copy(item.object->GetSet(), -1));
    }
    if (copy) Add(copy);
  }
  m_negate = other.m_negate;
  m_storedOp = other.m_storedOp;
  m_method = other.m_method;
  m_showValidAddress = other.m_showValidAddress;
}

int CRuleCell::LoadFromSet(int row, NxSet *ruleSet, const NxAtom &key, CNxObjectCategory *category,
                           CNxObjectCategory *secondCategory, int quiet) {
  NxSet *entry = ruleSet ? ruleSet->Find(key) : nullptr;
  if (!entry) return 0;
  if (entry->Count() == 0) {
    AddCategoryDefault(category);
    return 1;
  }
  bool usersLoaded = false;
  m_items.reserve(m_items.size() + size_t(entry->Count()));
  for (int i = 0; i < entry->Count(); ++i) {
    if (!(entry->KeyAt(i) == EmptyKey())) continue;
    LoadElement(row, entry->ValueAt(i), key, category, secondCategory, quiet, usersLoaded);
  }
  static const NxAtom opKey("op"), methodKey("adtr_method");
  // Negated as the library reads the word ("Not in" too); the word itself
  // is written back while the cell stays as it was read.
  NxSet *op = entry->Find(opKey);
  m_storedOp = op ? op->Name() : NxAtom();
  if (rule_op_text_is_negated(m_storedOp.Text())) m_negate = 1;
  const char *method = GetAttrString(entry, methodKey);
  if (!strcmp(method, "adtr_method_static"))
    m_method = NX_ADTR_STATIC;
  else if (!strcmp(method, "adtr_method_hide"))
    m_method = NX_ADTR_HIDE;
  return 1;
}

void CRuleCell::AddCategoryDefault(CNxObjectCategory *category) {
  CNxObject *def = category ? category->Lookup("") : nullptr;
  if (def) Add(def->Clone(1, 0));
}

CNxObject *CRuleCell::LoadElement(int row, NxSet *element, const NxAtom &key, CNxObjectCategory *category,
                                  CNxObjectCategory *secondCategory, int quiet, bool &usersLoaded) {
  static const NxAtom installKey("install");
  CNxObjectStore *store = GetObjectStore();
  if (IsCompoundSet(element)) {
    CNxObject *compound = NewCompoundObject(element);
    if (compound) {
      compound->AttachSet(element);
      if (compound->Fetch()) {
        compound->AddFlags(NXOBJ_COPY_ON_CLONE);
        Add(compound);
        return nullptr;
      }
      delete compound;
    }
    // A user group on its own (no location) is written as the group's set.
    static const NxAtom atKey("at");
    CNxObject *group = m_userGroups && store && IsUserGroupSet(element) && !element->Find(atKey)
                           ? UserGroupNamed(store, element->Name().Text(), usersLoaded)
                           : nullptr;
    if (group) {
      Add(group);
      return nullptr;
    }
    // A compound value that does not resolve stays as it was written.
    Add(MakeMissing(element));
    return nullptr;
  }
  // By the name's atom: a large rule base names objects hundreds of thousands of times.
  const NxAtom &atom = element->Name();
  const char *name = atom.Text();
  CNxObject *found = category ? category->Lookup(atom) : nullptr;
  if (!found && secondCategory) found = secondCategory->Lookup(atom);
  if (!found && key == installKey && store) found = store->GetCategory(NXCAT_NETOBJ)->Lookup(atom);
  bool looked = found != nullptr;
  if (!found && m_userGroups && store && strcmp(name, "Any") != 0 && strcmp(name, "All") != 0)
    found = UserGroupNamed(store, name, usersLoaded);
  if (found) {
    if (found->GetFlags() & NXOBJ_COPY_ON_CLONE) {
      CNxObject *clone = found->Clone(0, 0);
      if (clone && clone != found) {
        clone->AssignSet(nxset_copy(element, -1));
        clone->OnLoaded();
        Add(clone);
        return nullptr;
      }
    }
    Add(found);
    return looked ? found : nullptr;
  }
  if (!strcmp(name, "Any") || !strcmp(name, "All")) return nullptr;
  // Kept, not dropped: a cell limited to an object the store lacks must
  // not allow everything after the next save.
  Add(MakeMissing(element));
  if (!quiet) {
    NxRuleModelEnsureStrings();
    // Numbered as the grid numbers its rules, from 1.
    CString rowText;
    rowText.Format("%d", row + 1);
    CString text;
    AfxFormatString2(text, 61767, rowText, name);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
  return nullptr;
}

void CRuleCell::PrepareSave() {
  bool any = false;
  for (Item &item : m_items) {
    if (!item.missing && item.compound) item.object->SaveToServer();
    any = true;
  }
  if (!any) EmptyValueForWriting();
}

int CRuleCell::SavedElements(NxSet **elements, int room) const {
  int count = 0;
  for (const Item &item : m_items) {
    CNxObject *object = item.object;
    NxSet *set = object->GetSet();
    if (!set) continue;
    if (set->Name().IsEmpty() && !item.missing) continue;
    if (count < room) elements[count] = set;
    ++count;
  }
  if (!count && m_items.empty()) {
    if (room > 0) elements[0] = m_emptyValue;
    count = 1;
  }
  return count;
}

void CRuleCell::LoadAsSaved(int row, const CRuleCell &source, const NxAtom &key, CNxObjectCategory *category,
                            CNxObjectCategory *secondCategory, int quiet) {
  static const NxAtom installKey("install");
  const bool install = key == installKey;
  bool marked = source.m_negate || source.m_method == NX_ADTR_STATIC || source.m_method == NX_ADTR_HIDE;
  bool usersLoaded = false;
  // The elements SavedElements gives, loaded in order as they come. A store
  // object met before in the same categories is not asked for its set again.
  int count = 0;
  m_items.reserve(m_items.size() + source.m_items.size());
  const int place = t_memo && !source.m_items.empty() ? t_memo->Place(category, secondCategory, install) : -1;
  for (const Item &item : source.m_items) {
    const bool shared = place >= 0 && !item.owned;
    MemoHit hit;
    if (shared && t_memo->Find(item.object, place, hit)) {
      AddKnown(hit.object, hit.owned, hit.missing, hit.compound);
      ++count;
      continue;
    }
    NxSet *set = item.object->GetSet();
    if (!set) continue;
    if (set->Name().IsEmpty() && !item.missing) continue;
    ++count;
    CNxObject *found = LoadElement(row, set, key, category, secondCategory, quiet, usersLoaded);
    if (found && shared) {
      const Item &added = m_items.back();
      t_memo->Keep(item.object, place, MemoHit{added.object, added.owned, added.missing, added.compound});
    }
  }
  if (!count && source.m_items.empty()) {
    count = 1;
    if (source.m_emptyValue)
      LoadElement(row, source.m_emptyValue, key, category, secondCategory, quiet, usersLoaded);
  }
  // An entry with neither elements nor marks reads as the default.
  if (count == 0 && !marked) {
    AddCategoryDefault(category);
    return;
  }
  if (source.m_negate) m_negate = 1;
  m_storedOp = source.m_storedOp;
  if (source.m_method == NX_ADTR_STATIC || source.m_method == NX_ADTR_HIDE) m_method = source.m_method;
}

void CRuleCell::Prefetch(int depth) const {
  if (depth <= 0) {
    if (!m_items.empty()) __builtin_prefetch(m_items.data());
    return;
  }
  for (const Item &item : m_items) {
    if (depth == 1) {
      __builtin_prefetch(item.object);
      continue;
    }
    NxSet *set = item.object->GetSet();
    if (!set) continue;
    if (depth == 2)
      __builtin_prefetch(set);
    else
      __builtin_prefetch(set->Name().Record());
  }
}

const char *CRuleCell::FirstSavedName() const {
  NxSet *first = nullptr;
  return SavedElements(&first, 1) > 0 && first ? first->Name().Text() : nullptr;
}

NxSet *CRuleCell::MakeSavedSet() {
  NxSet *cell = new NxSet(EmptyKey());
  int written = 0;
  const CRuleCellNames *names = CRuleCellNames::Current();
  for (Item &item : m_items) {
    CNxObject *object = item.object;
    if (!item.missing && item.compound) object->SaveToServer();
    NxSet *set = object->GetSet();
    if (!set) continue;
    if (!item.missing && set->Name().IsEmpty()) continue;
    // A store object the writer would not name is named here: its whole
    // definition does not belong in a rule file.
    if (names && !item.missing && !item.compound && !item.owned && set->Count() > 0 && !names->Defines(set))
      cell->Add(EmptyKey(), new NxSet(set->Name()));
    else
      cell->Add(EmptyKey(), set);
    ++written;
  }
  if (!written && m_items.empty()) {
    NxSet *empty = EmptyValueForWriting();
    if (names && empty->Count() > 0 && !names->Defines(empty))
      cell->Add(EmptyKey(), new NxSet(empty->Name()));
    else
      cell->Add(EmptyKey(), empty);
  }
  static const NxAtom opKey("op"), methodKey("adtr_method");
  if (!m_storedOp.IsEmpty() && StoredOpNegates() == (m_negate != 0))
    SetAttrString(cell, opKey, m_storedOp.Text());
  else if (m_negate)
    SetAttrString(cell, opKey, "not in");
  if (m_method == NX_ADTR_STATIC)
    SetAttrString(cell, methodKey, "adtr_method_static");
  else if (m_method == NX_ADTR_HIDE)
    SetAttrString(cell, methodKey, "adtr_method_hide");
  return cell;
}

void CRuleCell::SaveToSet(NxSet *ruleSet, const NxAtom &key) {
  if (!ruleSet) return;
  ruleSet->Set(key, MakeSavedSet());
}

void CRuleCell::AddToSet(NxSet *ruleSet, const NxAtom &key) {
  if (!ruleSet) return;
  ruleSet->Add(key, MakeSavedSet());
}
