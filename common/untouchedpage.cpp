#include "common/untouchedpage.h"

#include <utility>
#include <vector>

#include "nxset/nxset.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/window.h"

namespace {

NxSet *Copy(NxSet *set) { return set ? nxset_addref(nxset_copy(set, -1)) : nullptr; }

void Drop(NxSet *&set)
{
  if (set)
    nxset_release(set);
  set = nullptr;
}

// The set's attributes made those of from, in place (pages and sheet hold
// the set itself).
void MakeLike(NxSet *set, NxSet *from)
{
  while (set->Count() > 0)
    set->RemoveAt(set->Count() - 1);
  for (int i = 0; i < from->Count(); ++i)
    set->Add(from->KeyAt(i), nxset_copy(from->ValueAt(i), -1));
}

bool Named(const NxAtom &key) { return *key.Text() != '\0'; }

int IndexOf(NxSet *set, const NxAtom &key)
{
  for (int i = 0; i < set->Count(); ++i)
    if (set->KeyAt(i) == key)
      return i;
  return -1;
}

// The attribute added to the set at the index, the ones from there on after it.
void InsertAt(NxSet *set, int at, const NxAtom &key, NxSet *value)
{
  std::vector<std::pair<NxAtom, NxSet *>> tail;
  while (set->Count() > at) {
    const int last = set->Count() - 1;
    tail.emplace_back(set->KeyAt(last), nxset_addref(set->ValueAt(last)));
    set->RemoveAt(last);
  }
  set->Add(key, value);
  for (auto entry = tail.rbegin(); entry != tail.rend(); ++entry) {
    set->Add(entry->first, entry->second);
    nxset_release(entry->second);
  }
}

// Whether the code only says the focus came or went, or a list was opened
// or closed, or the control asks for what it shows.
bool Passing(CWnd *control, UINT code, bool command)
{
  if (!command)
    return code == NM_SETFOCUS || code == NM_KILLFOCUS || code == LVN_GETDISPINFO;
  if (dynamic_cast<CComboBox *>(control))
    return code == CBN_SETFOCUS || code == CBN_KILLFOCUS || code == CBN_DROPDOWN || code == CBN_CLOSEUP;
  if (dynamic_cast<CListBox *>(control))
    return code == LBN_SETFOCUS || code == LBN_KILLFOCUS;
  if (dynamic_cast<CEdit *>(control))
    return code == EN_SETFOCUS || code == EN_KILLFOCUS || code == EN_MAXTEXT;
  return false;
}

}  // namespace

bool NxSameSetTree(NxSet *a, NxSet *b)
{
  if (!a || !b)
    return a == b;
  if (a == b)
    return true;
  if (!(a->Name() == b->Name()) || a->Count() != b->Count())
    return false;
  for (int i = 0; i < a->Count(); ++i)
    if (!(a->KeyAt(i) == b->KeyAt(i)) || !NxSameSetTree(a->ValueAt(i), b->ValueAt(i)))
      return false;
  return true;
}

CNxUntouchedPage::~CNxUntouchedPage()
{
  Drop(m_stored);
  Drop(m_loaded);
  Drop(m_before);
}

void CNxUntouchedPage::BeforeFirstLoad(NxSet *set)
{
  if (m_stored || !set)
    return;
  m_stored = Copy(set);
}

void CNxUntouchedPage::AfterFirstLoad(NxSet *set)
{
  if (!m_stored || m_loaded || !set)
    return;
  m_loaded = Copy(set);
  m_watching = true;
}

void CNxUntouchedPage::Notified(CWnd *page, UINT id, UINT code, bool command)
{
  if (!m_watching || m_touched || m_reloading)
    return;
  CWnd *control = page ? page->GetDlgItem(int(id)) : nullptr;
  if (!Passing(control, code, command))
    m_touched = true;
}

void CNxUntouchedPage::BeforeSave(NxSet *set)
{
  Drop(m_before);
  if (Untouched() && set)
    m_before = Copy(set);
}

void CNxUntouchedPage::AfterSave(NxSet *set)
{
  if (!m_before || !set)
    return;
  MakeLike(set, m_before);
  Drop(m_before);
  // What the first load wrote, where nothing has changed it since, goes
  // back to what was stored.
  for (int i = 0; i < m_loaded->Count(); ++i) {
    const NxAtom &key = m_loaded->KeyAt(i);
    if (!Named(key))
      continue;
    NxSet *stored = m_stored->Find(key), *loaded = m_loaded->ValueAt(i);
    if (NxSameSetTree(stored, loaded) || !NxSameSetTree(set->Find(key), loaded))
      continue;
    if (stored)
      set->Set(key, nxset_copy(stored, -1));
    else
      set->Remove(key);
  }
  // What the first load took out, where nothing has put it back since,
  // comes back in its stored place: after the stored key before it.
  for (int i = 0; i < m_stored->Count(); ++i) {
    const NxAtom &key = m_stored->KeyAt(i);
    if (!Named(key) || m_loaded->Find(key) || set->Find(key))
      continue;
    int at = 0;
    for (int before = i - 1; before >= 0 && at == 0; --before)
      if (Named(m_stored->KeyAt(before)))
        at = IndexOf(set, m_stored->KeyAt(before)) + 1;
    InsertAt(set, at, key, nxset_copy(m_stored->ValueAt(i), -1));
  }
}
