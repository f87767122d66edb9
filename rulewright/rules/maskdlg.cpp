/*
 * Lists the mask names of the view's tab and stores, fetches or removes a mask there. Fetch, Store
 * and Remove take the selected name and ask about it first, Store As takes a typed one, and each
 * closes the dialog with its own id once the tab has been changed. Storing and removing end in
 * MarkModified, while fetching changes what the grid hides and so refreshes the views instead.
 */
#include "rules/maskdlg.h"

#include "common/nxedserver.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "rules/storedname.h"

BEGIN_MESSAGE_MAP(CMaskDlg, CDialog)
  ON_BN_CLICKED(IDC_MASK_STORE, OnStore)
  ON_BN_CLICKED(IDC_MASK_STORE_AS, OnStoreAs)
  ON_BN_CLICKED(IDC_MASK_REMOVE, OnRemove)
END_MESSAGE_MAP()

CMaskDlg::CMaskDlg(CNxRulesView *view, CWnd *parent)
    : CDialog(IDD_MASKS, parent), m_view(view), m_tab(view ? view->GetTab() : nullptr)
{
  RwAddMaskResources();
  NxAddEditorHelperResources();
}

BOOL CMaskDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (m_tab) {
    m_tab->BeginMaskNames();
    while (const char *name = m_tab->NextMaskName())
      m_list.AddString(name);
  }
  bool noNames = m_list.GetCount() == 0;
  bool nothingHidden = !m_tab || m_tab->GetMask().IsEmpty();
  auto enable = [this](int id, bool on) {
    if (CWnd *w = GetDlgItem(id))
      w->EnableWindow(on);
  };
  // With names but nothing hidden, a mask can be fetched or removed but not stored. With hidden
  // rules and no names yet, Store As is the one way on.
  enable(IDC_MASK_REMOVE, !noNames);
  enable(IDC_MASK_STORE, !noNames && !nothingHidden);
  enable(IDOK, !noNames);
  enable(IDC_MASK_STORE_AS, !nothingHidden);
  // No help is built for the editor.
  enable(57670, false);
  if (!noNames)
    m_list.SetCurSel(0);
  return TRUE;
}

void CMaskDlg::DoDataExchange(CDataExchange *dx) { DDX_Control(dx, IDC_MASK_LIST, m_list); }

bool CMaskDlg::SelectedName(CString &name)
{
  int sel = m_list.GetCurSel();
  if (sel < 0) {
    AfxMessageBox(512);
    return false;
  }
  m_list.GetText(sel, name);
  return true;
}

bool CMaskDlg::Confirm(UINT id, const CString &name)
{
  CString text;
  AfxFormatString1(text, id, name);
  // No and Cancel both count as a refusal, and the callers then leave the dialog open.
  return AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
}

void CMaskDlg::MarkModified()
{
  if (m_view && m_view->HasWritePermission())
    m_view->SetKindModified();
}

void CMaskDlg::OnOK()
{
  CString name;
  if (!m_tab || !SelectedName(name) || !Confirm(61699, name))
    return;
  m_tab->FetchNamedMask(name);
  if (m_view) {
    // With a document the row is dropped and the rules are marked in its views; without one this
    // view does both for itself. The current row is cleared because the fetched mask may hide it.
    if (CNxRulesDoc *doc = m_view->GetRulesDoc()) {
      doc->SetCurrentRowInViews(-1);
      doc->MarkAllRulesChanged();
    } else {
      m_view->SetCurrentRow(-1);
      m_view->MarkAllRowsChanged();
    }
    m_view->InvalidateAllViews();
  }
  EndDialog(IDOK);
}

void CMaskDlg::OnStore()
{
  CString name;
  if (!m_tab || !SelectedName(name) || !Confirm(61700, name))
    return;
  m_tab->StoreNamedMask(name);
  MarkModified();
  EndDialog(IDC_MASK_STORE);
}

void CMaskDlg::OnRemove()
{
  CString name;
  if (!m_tab || !SelectedName(name) || !Confirm(61701, name))
    return;
  m_tab->RemoveNamedMask(name);
  MarkModified();
  EndDialog(IDC_MASK_REMOVE);
}

void CMaskDlg::OnStoreAs()
{
  if (!m_tab)
    return;
  // A refused name comes back in the box to be mended.
  CString name;
  do {
    // A cancelled box or an empty name leaves without storing, and the dialog stays open.
    if (!InputBox(61702, 61703, name, IDS_MASK_NAME_FIELD) || name.IsEmpty())
      return;
  } while (!RwStoredNameAllowed(name));
  m_tab->StoreNamedMask(name);
  // Stored masks are written with the rule base: an unmarked kind would
  // lose this one at exit.
  MarkModified();
  EndDialog(IDC_MASK_STORE_AS);
}
