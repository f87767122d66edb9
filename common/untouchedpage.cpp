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
  for (Own &own : m_own) {
    Drop(own.from);
    Drop(own.left);
  }
  Drop(m_start);
  Drop(m_before);
}

void CNxUntouchedPage::Begin(NxSet *set)
{
  if (!m_start && set)
    m_start = Copy(set);
}

// The keys the change since Begin made are the page's own: each keeps where
// it came from, unless it was the page's already and no one else changed it
// since, and the value the page left.
void CNxUntouchedPage::End(NxSet *set)
{
  NxSet *start = m_start;
  m_start = nullptr;
  if (!start || !set) {
    Drop(start);
    return;
  }
  std::vector<NxAtom> changed;
  for (int i = 0; i < start->Count(); ++i) {
    const NxAtom &key = start->KeyAt(i);
    if (Named(key) && !NxSameSetTree(start->ValueAt(i), set->Find(key)))
      changed.push_back(key);
  }
  for (int i = 0; i < set->Count(); ++i) {
    const NxAtom &key = set->KeyAt(i);
    if (Named(key) && !start->Find(key))
      changed.push_back(key);
  }
  for (const NxAtom &key : changed) {
    Own *own = nullptr;
    for (Own &o : m_own)
      if (o.key == key)
        own = &o;
    if (!own) {
      m_own.push_back(Own{key});
      own = &m_own.back();
    }
    // Changed by another page since the page changed it last: it comes
    // from what that page left.
    if (!own->from || !NxSameSetTree(own->left, start->Find(key))) {
      Drop(own->from);
      own->from = nxset_addref(start);
    }
    Drop(own->left);
    own->left = Copy(set->Find(key));
  }
  Drop(start);
}

void CNxUntouchedPage::BeforeSetUp(NxSet *set)
{
  if (!m_loaded)
    Begin(set);
}

void CNxUntouchedPage::AfterSetUp(NxSet *set)
{
  if (!m_loaded)
    End(set);
}

void CNxUntouchedPage::BeforeFirstLoad(NxSet *set)
{
  if (m_loaded || !set)
    return;
  // A set-up not ended ends here.
  End(set);
  Begin(set);
}

void CNxUntouchedPage::AfterFirstLoad(NxSet *set)
{
  if (m_loaded || !m_start || !set)
    return;
  End(set);
  m_loaded = true;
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

// A key the page changed back to where it came from: its value there, or
// taken out, or put in after the key before it there that the set holds.
void CNxUntouchedPage::PutBack(NxSet *set, const Own &own)
{
  const int from = IndexOf(own.from, own.key);
  if (from < 0) {
    set->Remove(own.key);
    return;
  }
  NxSet *value = nxset_copy(own.from->ValueAt(from), -1);
  if (set->Find(own.key)) {
    set->Set(own.key, value);
    return;
  }
  int at = 0;
  for (int before = from - 1; before >= 0 && at == 0; --before)
    if (Named(own.from->KeyAt(before)))
      at = IndexOf(set, own.from->KeyAt(before)) + 1;
  InsertAt(set, at, own.key, value);
}

void CNxUntouchedPage::AfterSave(NxSet *set)
{
  if (!m_before || !set)
    return;
  MakeLike(set, m_before);
  Drop(m_before);
  // What the page changed, where no one has changed it since, goes back.
  for (const Own &own : m_own)
    if (NxSameSetTree(set->Find(own.key), own.left) && !NxSameSetTree(own.from->Find(own.key), own.left))
      PutBack(set, own);
}
