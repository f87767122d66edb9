/*
 * Compares text snapshots of a page's controls to tell which fields a person left alone. Note
 * records the snapshots with copies of the keys' sets, and PutBack, called once the page has
 * written its controls to the set, takes them again and puts the copies back where nothing
 * changed. The object holds one reference on each copy until its destructor releases it.
 */
#include "objdlg/storedfields.h"

#include "common/nxbaseobj.h"
#include "platform/qt/controls.h"
#include "platform/qt/window.h"

CRwStoredFields::~CRwStoredFields()
{
  for (Noted &field : m_fields)
    for (Key &key : field.keys)
      if (key.stored)
        nxset_release(key.stored);
}

// What a person sees of a control: its text, and a box's check or a list's
// pick.
std::string CRwStoredFields::Shown(CWnd *page, int control)
{
  CWnd *wnd = page ? page->GetDlgItem(control) : nullptr;
  if (!wnd)
    return "";
  CString text;
  wnd->GetWindowText(text);
  std::string shown = text.GetString();
  if (auto *button = dynamic_cast<CButton *>(wnd))
    shown += "\n" + std::to_string(button->GetCheck());
  else if (auto *combo = dynamic_cast<CComboBox *>(wnd))
    shown += "\n" + std::to_string(combo->GetCurSel());
  else if (auto *list = dynamic_cast<CListBox *>(wnd))
    shown += "\n" + std::to_string(list->GetCurSel());
  return shown;
}

void CRwStoredFields::Note(CWnd *page, NxSet *set, const RwStoredField *fields, int count)
{
  if (m_noted || !set)
    return;
  m_noted = true;
  for (int i = 0; i < count; ++i) {
    Noted noted;
    for (int c = 0; c < 4 && fields[i].controls[c]; ++c) {
      noted.controls.push_back(fields[i].controls[c]);
      noted.shown.push_back(Shown(page, fields[i].controls[c]));
    }
    for (int k = 0; k < 4 && fields[i].keys[k]; ++k) {
      NxAtom key(fields[i].keys[k]);
      NxSet *value = set->Find(key);
      noted.keys.push_back({key, value ? nxset_addref(nxset_copy(value, -1)) : nullptr});
    }
    m_fields.push_back(std::move(noted));
  }
}

void CRwStoredFields::PutBack(CWnd *page, NxSet *set)
{
  if (!set)
    return;
  for (const Noted &field : m_fields) {
    bool left = true;
    // One changed control is enough to give up the whole field: its keys all keep what the page
    // wrote.
    for (size_t c = 0; c < field.controls.size() && left; ++c)
      left = Shown(page, field.controls[c]) == field.shown[c];
    if (!left)
      continue;
    // The set receives a fresh copy, so the noted one stays intact for a later save.
    for (const Key &key : field.keys) {
      if (!key.stored)
        RemoveAttr(set, key.key);
      else
        set->Set(key.key, nxset_copy(key.stored, -1));
    }
  }
}
