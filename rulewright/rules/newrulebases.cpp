// The rule bases a session made and never stored, and what declining the
// save question does with them: a policy nobody saved leaves the session,
// with the objects still waiting for their wizard that only it used and
// the objects the wizard run that made it brought in.
#include <algorithm>
#include <set>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "rules/editorhost.h"
#include "rules/model/rulebase.h"
#include "rules/rulesdoc.h"
#include "rules/unanswered.h"

namespace {

CNxObjectStore *Store()
{
  CEditorHost *host = RwGetEditorHost();
  return host ? host->GetStore() : nullptr;
}

}  // namespace

void CNxRulesDoc::MarkNewRuleBase(CRuleBase *ruleBase)
{
  if (!ruleBase)
    return;
  // A rule base no save has written is unsaved work of its kind, edited or
  // not: Open and Exit ask about it, and No lets it go.
  const int kind = KindOf(ruleBase);
  SetModifiedFlag(kind, 1);
  if (!IsNewRuleBase(ruleBase)) {
    // What is noted under its address was an earlier rule base's, stored
    // and deleted since.
    std::erase_if(m_madeWith, [ruleBase](const MadeObject &m) { return m.ruleBase == ruleBase; });
    m_new[kind].push_back(ruleBase);
  }
}

void CNxRulesDoc::NoteObjectsMadeWith(CRuleBase *ruleBase)
{
  CNxObjectStore *store = Store();
  if (!ruleBase || !store || !store->GetServerTables() || !IsNewRuleBase(ruleBase))
    return;
  for (const NxServerTable *t = store->GetServerTables(); t->name; ++t) {
    CNxObject *object = nullptr;
    for (POSITION pos = t->category->GetStartPosition(); pos;) {
      t->category->GetNextObject(pos, object);
      if (object && !store->m_beforeWizardImport.count(object))
        m_madeWith.push_back({ruleBase, t->category, object->GetName(), object});
    }
  }
}

BOOL CNxRulesDoc::IsNewRuleBase(const CRuleBase *ruleBase) const
{
  if (!ruleBase)
    return FALSE;
  const std::vector<CRuleBase *> &made = m_new[KindOf(ruleBase)];
  return std::find(made.begin(), made.end(), ruleBase) != made.end();
}

bool CNxRulesDoc::ForgetNewRuleBase(const CRuleBase *ruleBase)
{
  if (!ruleBase)
    return false;
  std::vector<CRuleBase *> &made = m_new[KindOf(ruleBase)];
  auto at = std::find(made.begin(), made.end(), ruleBase);
  if (at == made.end())
    return false;
  made.erase(at);
  return true;
}

bool CNxRulesDoc::DiscardNewRuleBases()
{
  bool any = false;
  for (int kind = 0; kind < kKinds; ++kind)
    any = any || !m_new[kind].empty();
  if (!any)
    return false;
  // The stored rule bases deleted since come back first, as declining puts
  // them back anyway: a new rule base that goes then always leaves one of
  // the policy's own to take its place.
  for (int kind = 0; kind < kKinds; ++kind) {
    for (INT_PTR i = 0; i < m_removed[kind].GetSize(); ++i) {
      CRuleBase *removed = m_removed[kind][i];
      if (ForgetNewRuleBase(removed))
        delete removed;
      else
        m_ruleBases[kind].Add(removed);
    }
    m_removed[kind].RemoveAll();
  }
  for (int kind = 0; kind < kKinds; ++kind) {
    std::vector<CRuleBase *> going;
    going.swap(m_new[kind]);
    bool selectedGoes = false;
    for (CRuleBase *ruleBase : going) {
      for (auto at = m_madeWith.begin(); at != m_madeWith.end();) {
        if (at->ruleBase == ruleBase) {
          m_madeByDiscarded.push_back(*at);
          at = m_madeWith.erase(at);
        } else {
          ++at;
        }
      }
      selectedGoes = selectedGoes || ruleBase == m_selectedBase[kind];
      RemoveRuleBase(ruleBase, 0);
      delete ruleBase;
    }
    // The copy kept to revert the one that went is of no use now: the one
    // selected in its place gets its own.
    if (selectedGoes)
      MakeRevertCopy(kind);
  }
  return true;
}

void CNxRulesDoc::DropUnusedWizardObjects()
{
  CNxObjectStore *store = Store();
  std::vector<MadeObject> made;
  made.swap(m_madeByDiscarded);
  if (!store || !store->GetServerTables())
    return;
  // A made object still under its name in its table; one renamed or
  // removed meanwhile is the person's own since.
  auto madeByDiscarded = [&made](CNxObject *object) {
    for (const MadeObject &m : made)
      if (m.object == object && m.category->Lookup(m.name) == object)
        return true;
    return false;
  };
  bool savedOnesWent = false;
  std::set<CNxObject *> kept;
  // A group that goes may have been all that used its members: they are
  // asked again, until a round lets nothing go.
  for (bool dropped = true; dropped;) {
    dropped = false;
    std::vector<CNxObject *> unused;
    for (const NxServerTable *t = store->GetServerTables(); t->name; ++t) {
      CNxObject *object = nullptr;
      for (POSITION pos = t->category->GetStartPosition(); pos;) {
        t->category->GetNextObject(pos, object);
        // The copies kept for a revert count: what they name stays.
        if (((object->GetFlags() & NXOBJ_WIZARD) || madeByDiscarded(object)) && !kept.count(object) &&
            !FindObjectReferences(object, t->category, 1, nullptr, 0))
          unused.push_back(object);
      }
    }
    for (CNxObject *object : unused) {
      // A rule copied from the policy that went may still name it.
      for (int kind = 0; kind < kKinds; ++kind)
        if (CRuleBase *selected = GetSelected(kind))
          selected->RemoveObjectFromClipboard(object);
      if (store->m_copyBufferA == object)
        store->SetCopyBufferA(nullptr);
      if (store->m_copyBufferB == object)
        store->SetCopyBufferB(nullptr);
      // Still marked, it was never sent: only its table element goes. One
      // the run saved leaves the server and the next save of the objects.
      const bool saved = !(object->GetFlags() & NXOBJ_WIZARD);
      // A removal the server refuses leaves it there: here too, as the
      // person's own object from now on, asked no more.
      bool removed = true;
      if (saved && GetSession()) {
        CRwObjectInHand inHand(object->GetName(), nullptr, true);
        removed = object->RemoveFromServer() != 0;
      }
      if (!removed) {
        kept.insert(object);
        continue;
      }
      savedOnesWent = savedOnesWent || saved;
      CNxObjectCategory *category = object->GetCategory();
      if (!saved || !GetSession())
        object->RemoveFromServer();
      if (category && category->Lookup(object->GetName()) == object)
        category->Remove(object, nullptr);
      store->m_beforeWizardImport.erase(object);
      delete object;
      dropped = true;
    }
  }
  if (savedOnesWent)
    store->SetObjectsModified(1);
}
