/*
 * Collects the list elements of each value of definitions and makes the object current for its
 * thread; the destructor restores the outer one, so nested objects must end in reverse order.
 */
#include "rules/model/cellnames.h"

#include "nxset/nxset.h"

namespace {
thread_local const CRuleCellNames *t_current = nullptr;
}  // namespace

CRuleCellNames::CRuleCellNames(NxSet *definitions) : m_outer(t_current)
{
  static const NxAtom element("");
  for (int i = 0; definitions && i < definitions->Count(); ++i) {
    NxSet *list = definitions->ValueAt(i);
    for (int j = 0; list && j < list->Count(); ++j)
      if (list->KeyAt(j) == element)
        m_defined.insert(list->ValueAt(j));
  }
  t_current = this;
}

CRuleCellNames::~CRuleCellNames() { t_current = m_outer; }

const CRuleCellNames *CRuleCellNames::Current() { return t_current; }
