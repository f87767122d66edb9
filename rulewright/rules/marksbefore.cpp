/*
 * The constructor takes a snapshot of the marks, and Around wraps a take-back so that the snapshot
 * can return. It calls Done to note the stamp, and the function it returns asks Untouched, runs
 * the take-back, then calls PutBack only if the stamp had not moved and something really went
 * back. The store pointer is kept to be compared with the current store before anything is
 * written.
 */
#include "rules/marksbefore.h"

#include <utility>

#include "common/nxobjcategory.h"
#include "common/unsavedmarks.h"
#include "platform/core/apphooks.h"
#include "rules/objrefs.h"

CRwMarksBefore::CRwMarksBefore() : m_store(GetObjectStore())
{
  if (m_store) {
    m_objects = m_store->IsObjectsModified();
    m_policy = m_store->IsPolicyModified();
    for (int index = 0; index < NXCAT_COUNT; ++index)
      if (CNxObjectCategory *category = m_store->GetCategory(index))
        m_categories[index] = category->IsModified();
  }
  if (CRuleBaseSource *source = RwGetRuleBaseSource()) {
    for (int kind = 0; kind < 3; ++kind)
      m_kinds[kind] = source->IsKindModified(kind);
    // Without a source the zeros in m_kinds were never read from anything, so PutBack must leave
    // the kinds alone.
    m_kindsTaken = true;
  }
}

void CRwMarksBefore::Done()
{
  m_done = true;
  m_stamp = NxUnsavedMarksStamp();
}

bool CRwMarksBefore::Untouched() const { return m_done && NxUnsavedMarksStamp() == m_stamp; }

void CRwMarksBefore::PutBack() const
{
  // Another policy in front since: its marks are its own.
  if (!m_store || m_store != GetObjectStore())
    return;
  m_store->SetObjectsModified(m_objects);
  m_store->SetPolicyModified(m_policy);
  for (int index = 0; index < NXCAT_COUNT; ++index)
    if (CNxObjectCategory *category = m_store->GetCategory(index))
      category->SetModified(m_categories[index]);
  if (CRuleBaseSource *source = RwGetRuleBaseSource(); source && m_kindsTaken)
    for (int kind = 0; kind < 3; ++kind)
      source->PutKindModified(kind, m_kinds[kind]);
}

std::function<std::vector<CString>()> CRwMarksBefore::Around(std::function<std::vector<CString>()> takeBack)
{
  if (!takeBack)
    return takeBack;
  Done();
  // The function holds its own copy of the snapshot, so it can run after this object is gone.
  return [marks = *this, takeBack = std::move(takeBack)] {
    // Read before the take-back, which marks what it puts back.
    const bool untouched = marks.Untouched();
    std::vector<CString> back = takeBack();
    if (untouched && !back.empty())
      marks.PutBack();
    return back;
  };
}
