// The Certificates tab of the workstation, gateway and cluster sheets.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "netobj/hostenctabs.h"
#include "netobj/res/rwhostres.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/listctrl.h"
#include "rules/editorhost.h"

namespace {

// Shows an object's certificates as a list and lets a person add, edit and remove them. The
// certificates live in m_category; m_rows mirrors the list control, so m_selected indexes both
// alike. Loading runs from DoDataExchange through Rebuild, which refills the rows from the
// category by AppendRow, and saving puts the category back in row order. Add, Edit and Remove
// change the category and the rows at once, then end in UpdateButtons, which selects the current
// row again and lets the permission policy settle the controls.
const char *Text(NxSet *set, const char *key) { return set ? GetAttrString(set, NxAtom(key)) : ""; }

CString Load(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text;
}

// Compares by identity, not by name: an object whose name now leads to another one counts as gone
// from the category.
bool InCategory(CNxObjectCategory *category, CNxObject *object)
{
  return object && category->Lookup(object->GetName()) == object;
}

}  // namespace

BEGIN_MESSAGE_MAP(CHostCertificateTab, CHostPropertyPage)
  ON_BN_CLICKED(IDC_CERTTAB_ADD, OnAdd)
  ON_BN_CLICKED(IDC_CERTTAB_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_CERTTAB_REMOVE, OnRemove)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_CERTTAB_LIST, OnItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_CERTTAB_LIST, OnDoubleClick)
END_MESSAGE_MAP()

CListCtrl *CHostCertificateTab::List() { return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_CERTTAB_LIST)); }

BOOL CHostCertificateTab::OnInitDialog()
{
  // Without the write permission the list and Edit (then "View") stay usable.
  m_policy.dialog = this;
  if (CWnd *list = GetDlgItem(IDC_CERTTAB_LIST))
    m_policy.controls.push_back(list->m_hWnd);
  if (CWnd *edit = GetDlgItem(IDC_CERTTAB_EDIT)) {
    m_policy.controls.push_back(edit->m_hWnd);
    m_policy.relabels[edit->m_hWnd] = 684;
  }
  // The policy must know its controls before this call, since loading a page's data applies it.
  BOOL result = CHostPropertyPage::OnInitDialog();
  if (CListCtrl *list = List()) {
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    // The DN column's title is the text itself: its string id also names a
    // router version in the editor's tables.
    const UINT titles[] = {61581, 0, 5594, 5543};
    for (int i = 0; i < 4; ++i) {
      CString title = titles[i] ? Load(titles[i]) : CString("DN                                  ");
      // The width comes from the title, so the DN title's trailing spaces are what widen its
      // column: a title measured at 60 pixels gives a column of 75.
      list->InsertColumn(i, title, LVCFMT_LEFT, list->GetStringWidth(title) + 15);
    }
  }
  // Loads again now that the four columns exist, so the texts AppendRow sets for columns 1 to 3
  // have somewhere to show.
  UpdateData(FALSE);
  UpdateButtons();
  return result;
}

// A certificate without a set gets neither a list row nor an entry in m_rows, which keeps the two
// indexes in step.
void CHostCertificateTab::AppendRow(CNxObject *certificate)
{
  CListCtrl *list = List();
  NxSet *entry = certificate ? certificate->GetSet() : nullptr;
  if (!list || !entry)
    return;
  int row = list->InsertItem(list->GetItemCount(), certificate->GetName());
  CNxObject *ca = FindRefObject(m_servers, entry, "ca");
  list->SetItemText(row, 1, Text(entry, "dn"));
  list->SetItemText(row, 2, ca ? ca->GetName() : "");
  list->SetItemText(row, 3, Text(entry, "status"));
  list->SetItemData(row, DWORD_PTR(certificate));
  m_rows.push_back(certificate);
}

void CHostCertificateTab::Rebuild()
{
  // A certificate that another one replaced left the category: nothing
  // else owns it now.
  for (CNxObject *row : m_rows)
    if (!InCategory(m_category, row))
      delete row;
  m_rows.clear();
  if (CListCtrl *list = List())
    list->DeleteAllItems();
  POSITION pos = m_category->GetStartPosition();
  while (pos) {
    CNxObject *certificate = nullptr;
    m_category->GetNextObject(pos, certificate);
    AppendRow(certificate);
  }
  // With two rows left, a selection of 3 becomes 1; with none left it becomes -1.
  if (m_selected >= int(m_rows.size()))
    m_selected = int(m_rows.size()) - 1;
}

// Keeps at most one row selected by clearing the others; -1 clears them all.
void CHostCertificateTab::SelectRow(int row)
{
  m_selected = row;
  CListCtrl *list = List();
  if (!list)
    return;
  for (int i = 0; i < list->GetItemCount(); ++i)
    if (i != row)
      list->SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row >= 0)
    list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CHostCertificateTab::DoDataExchange(CDataExchange *dx)
{
  CHostPropertyPage::DoDataExchange(dx);
  if (!List())
    return;
  if (!dx->m_bSaveAndValidate) {
    Rebuild();
    if (m_selected < 0 && !m_rows.empty())
      m_selected = 0;
    SelectRow(m_selected);
    m_policy.Apply();
    return;
  }
  // The category in the order of the rows.
  for (CNxObject *row : m_rows)
    if (InCategory(m_category, row))
      m_category->Remove(row, nullptr);
  // Adding starts only after the removals are done, so the new order follows m_rows from the first
  // row on.
  for (CNxObject *row : m_rows) {
    row->SetCategory(m_category);
    m_category->Add(row, row->GetName());
  }
}

void CHostCertificateTab::UpdateButtons()
{
  if (!m_hWnd)
    return;
  bool selected = m_selected >= 0 && m_selected < int(m_rows.size());
  for (int id : {int(IDC_CERTTAB_EDIT), int(IDC_CERTTAB_REMOVE)})
    if (CWnd *button = GetDlgItem(id))
      button->EnableWindow(selected ? TRUE : FALSE);
  SelectRow(selected ? m_selected : -1);
  if (CListCtrl *list = List())
    list->SetFocus();
  // Comes last because it may overrule the enabling done above.
  m_policy.Apply();
}

void CHostCertificateTab::OnItemChanged(NMHDR *, LRESULT *result)
{
  if (CListCtrl *list = List()) {
    int row = list->GetNextItem(-1, LVNI_SELECTED);
    // With nothing selected in the list the old index stays, and UpdateButtons selects that row
    // again.
    if (row >= 0)
      m_selected = row;
  }
  UpdateButtons();
  if (result)
    *result = 0;
}

void CHostCertificateTab::OnDoubleClick(NMHDR *, LRESULT *result)
{
  OnEdit();
  if (result)
    *result = 0;
}

void CHostCertificateTab::OnAdd()
{
  bool anyCa = false;
  POSITION pos = m_servers ? m_servers->GetStartPosition() : nullptr;
  while (pos && !anyCa) {
    CNxObject *server = nullptr;
    m_servers->GetNextObject(pos, server);
    anyCa = server && strcmp(Text(server->GetSet(), "type"), "ca") == 0;
  }
  if (!anyCa) {
    AfxMessageBox(32952, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Only a warning: adding a further certificate goes on after it.
  if (strcmp(Text(set, "nxver"), "4.1") != 0 && !m_rows.empty())
    AfxMessageBox(61804, MB_OK | MB_ICONWARNING);
  auto *certificate = new CNxCertificates;
  certificate->AttachSet(new NxSet(NxAtom("")));
  certificate->SetCategory(m_category);
  certificate->m_servers = m_servers;
  if (certificate->EditCertificate(set, m_category) != IDOK) {
    delete certificate;
    return;
  }
  bool isSigned = strcmp(Text(certificate->GetSet(), "status"), "signed") == 0;
  // The new certificate is in neither place yet, so differing counts mean the edit took a replaced
  // one out of the category: two rows against a count of 1 make Rebuild delete the one replaced.
  if (m_category->GetCount() != INT_PTR(m_rows.size()) && isSigned)
    Rebuild();
  AppendRow(certificate);
  m_selected = int(m_rows.size()) - 1;
  // Added only after Rebuild, which would otherwise list it itself and leave it with two rows.
  m_category->Add(certificate, certificate->GetName());
  UpdateButtons();
}

void CHostCertificateTab::OnEdit()
{
  if (m_selected < 0 || m_selected >= int(m_rows.size()))
    return;
  CNxObject *object = m_rows[size_t(m_selected)];
  auto *certificate = dynamic_cast<CNxCertificates *>(object);
  if (!certificate)
    return;
  // Out of the category while edited, as the category finds objects by name and the edit may
  // change it; it goes back below under its current name, after a cancel too.
  m_category->Remove(certificate, nullptr);
  if (certificate->EditCertificate(set, m_category) == IDOK) {
    if (CListCtrl *list = List())
      list->DeleteItem(m_selected);
    // Leaves m_rows before Rebuild can run, since Rebuild deletes rows that are not in the
    // category. This also evens the counts: of three rows, two remain against two in the category
    // unless another was replaced.
    m_rows.erase(m_rows.begin() + m_selected);
    bool isSigned = strcmp(Text(certificate->GetSet(), "status"), "signed") == 0;
    if (m_category->GetCount() != INT_PTR(m_rows.size()) && isSigned)
      Rebuild();
    AppendRow(certificate);
    m_selected = int(m_rows.size()) - 1;
  }
  m_category->Add(certificate, certificate->GetName());
  UpdateButtons();
}

void CHostCertificateTab::OnRemove()
{
  if (m_selected < 0 || m_selected >= int(m_rows.size()))
    return;
  CNxObject *certificate = m_rows[size_t(m_selected)];
  const char *allowed = Text(set, "isakmp.allowed_cert");
  if (strcmp(allowed, certificate->GetName()) == 0) {
    AfxMessageBox(61802, MB_OK | MB_ICONERROR);
    return;
  }
  // The last certificate must stay while the object accepts "Any".
  if (m_rows.size() < 2 && strcmp(allowed, "Any") == 0) {
    AfxMessageBox(61809, MB_OK | MB_ICONERROR);
    return;
  }
  if (AfxMessageBox(61590, MB_YESNO | MB_ICONERROR) != IDYES)
    return;
  m_category->Remove(certificate, nullptr);
  if (CListCtrl *list = List())
    list->DeleteItem(m_selected);
  m_rows.erase(m_rows.begin() + m_selected);
  delete certificate;
  // Moves to the row above: removing row 2 selects row 1, removing row 0 keeps 0, and an empty
  // list gives -1.
  m_selected = m_rows.empty() ? -1 : std::max(0, m_selected - 1);
  UpdateButtons();
}
