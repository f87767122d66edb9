#include "rules/changeincopy.h"

#include <algorithm>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

namespace {

std::vector<CRwStandingChange *> &StandingList()
{
  static std::vector<CRwStandingChange *> standing;
  return standing;
}

}  // namespace

CRwStandingChange::CRwStandingChange() { StandingList().push_back(this); }

CRwStandingChange::~CRwStandingChange() { std::erase(StandingList(), this); }

const std::vector<CRwStandingChange *> &CRwStandingChange::Standing() { return StandingList(); }

bool CRwStandingChange::AnyGiven()
{
  return std::any_of(StandingList().begin(), StandingList().end(),
                     [](const CRwStandingChange *change) { return change->Given(); });
}

void CRwStandingChange::TellAllCutByTheClose()
{
  // A box may run the program's loop, where a change may end: each is
  // looked up again before it is told.
  const std::vector<CRwStandingChange *> all = StandingList();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (std::find(StandingList().begin(), StandingList().end(), *it) != StandingList().end())
      (*it)->TellCutByTheClose();
}

CRwChangesInCopy::CRwChangesInCopy()
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  m_objectsWere = store->IsObjectsModified();
  m_policyWas = store->IsPolicyModified();
  for (CRwStandingChange *change : CRwStandingChange::Standing())
    change->PlaceInCopy(*this);
}

void CRwChangesInCopy::Show(CNxObject *object, NxSet *set)
{
  m_shown.emplace_back(object, nxset_addref(nxset_copy(object->GetSet(), 0)));
  object->AssignSet(nxset_addref(nxset_copy(set, 0)));
}

void RwListMembers(CNxGroupObj *group, const std::vector<CNxObject *> &members)
{
  group->GetMembers().RemoveAll();
  for (CNxObject *member : members)
    group->GetMembers().AddTail(member);
}

void CRwChangesInCopy::ShowMembers(CNxGroupObj *group, const std::vector<CNxObject *> &members)
{
  std::vector<CNxObject *> had;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    had.push_back(static_cast<CNxObject *>(group->GetMembers().GetNext(pos)));
  m_listed.emplace_back(group, std::move(had));
  RwListMembers(group, members);
}

void CRwChangesInCopy::PutBack(CNxObject *object, bool given)
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *category = object ? object->GetCategory() : nullptr;
  if (!store || !category || !object->GetSet())
    return;
  // A new object's set is in no table yet (nor is its table there when it
  // is the first of an optional one); an edited one's stays in its table
  // while the object is out of its category.
  NxSet *table = store->TableForNewObject(category);
  bool listed = false;
  for (int i = 0; table && i < table->Count() && !listed; ++i)
    listed = table->ValueAt(i) == object->GetSet();
  // A new object whose sheet has not named it yet (its OK's requests go
  // before the sheet hands over what was typed) has no place to be kept.
  const CString name = object->GetName();
  if (name.IsEmpty())
    return;
  Taken taken{object, category, CString(), nullptr, category->IsModified()};
  if (!category->Lookup(name) && category->Add(object, name))
    taken.key = name;
  if (table && !listed) {
    table->Add(NxAtom(""), object->GetSet());
    taken.table = table;
  }
  if (given) {
    category->SetModified(1);
    store->SetObjectsModified(1);
  }
  m_taken.push_back(taken);
}

CRwChangesInCopy::~CRwChangesInCopy()
{
  for (auto it = m_taken.rbegin(); it != m_taken.rend(); ++it) {
    CNxObjectStore::DropFromTable(it->table, it->object->GetSet());
    if (!it->key.IsEmpty() && it->category->Lookup(it->key) == it->object)
      it->category->Remove(it->object, it->key);
    it->category->SetModified(it->categoryWas);
  }
  for (auto it = m_listed.rbegin(); it != m_listed.rend(); ++it)
    RwListMembers(it->first, it->second);
  // AssignSet takes each reference held over.
  for (auto it = m_shown.rbegin(); it != m_shown.rend(); ++it)
    it->first->AssignSet(it->second);
  if (CNxObjectStore *store = m_taken.empty() && m_shown.empty() && m_listed.empty() ? nullptr : GetObjectStore()) {
    store->SetObjectsModified(m_objectsWere);
    store->SetPolicyModified(m_policyWas);
  }
}
