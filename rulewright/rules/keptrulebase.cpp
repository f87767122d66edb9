/*
 * Loading keeps a counted copy, and saving copies that again under the current name.
 */
#include "rules/keptrulebase.h"

#include "nxset/nxset.h"

IMPLEMENT_DYNAMIC(CKeptRuleBase, CRuleBase)

CKeptRuleBase::~CKeptRuleBase() { nxset_release(m_set); }

int CKeptRuleBase::LoadFromSet(NxSet *set)
{
  // Copied before the old set is released, so the kept set itself may be passed.
  NxSet *copy = set ? nxset_addref(nxset_copy(set, -1)) : nullptr;
  nxset_release(m_set);
  m_set = copy;
  return 1;
}

NxSet *CKeptRuleBase::SaveToSet()
{
  if (!m_set)
    return new NxSet(NxAtom(m_name.GetString()));
  return nxset_copy_named(m_set, -1, NxAtom(m_name.GetString()));
}
