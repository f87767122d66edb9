#include "common/nxprop.h"

#include <functional>

namespace {

// The gap between the centred buttons, in pixels.
const int kButtonGap = 8;

// Before the framework's initialisation: the policy works on the sheet and
// lists its OK button (only it is disabled without the permission).
void PreparePolicy(CPropertySheet *sheet, CWritePermissionPolicy &policy)
{
  policy.dialog = sheet;
  if (CWnd *ok = sheet->GetDlgItem(IDOK))
    policy.controls.push_back(ok->m_hWnd);
}

// Without Apply, OK, Cancel and Help are centred as a group.
void CentreButtons(CPropertySheet *sheet)
{
  CWnd *apply = sheet->GetDlgItem(ID_APPLY_NOW);
  if (!apply)
    return;
  apply->DestroyWindow();
  CWnd *buttons[] = {sheet->GetDlgItem(IDOK), sheet->GetDlgItem(IDCANCEL), sheet->GetDlgItem(IDHELP)};
  CRect client;
  sheet->GetClientRect(&client);
  int total = 2 * kButtonGap;
  for (CWnd *b : buttons) {
    if (!b)
      return;
    CRect r;
    b->GetClientRect(&r);
    total += r.Width();
  }
  int x = (client.Width() - total) / 2;
  for (CWnd *b : buttons) {
    CRect r;
    b->GetWindowRect(&r);
    sheet->ScreenToClient(&r);
    b->MoveWindow(x, r.top, r.Width(), r.Height());
    x += r.Width() + kButtonGap;
  }
}

// No help files ship with the programs: Help stays in its place but does
// nothing, so it is greyed rather than left to be clicked in vain.
void DisableHelp(CPropertySheet *sheet)
{
  if (CWnd *help = sheet->GetDlgItem(IDHELP))
    help->EnableWindow(FALSE);
}

// OK tells the active page first, then asks the veto; the command runs
// between, and the mark goes whatever ended the OK, so that a refused OK
// leaves nothing for the next page switch to take for one.
BOOL RunOk(CPropertySheet *sheet, WPARAM wParam, int (*veto)(CPropertySheet *), const std::function<BOOL()> &command)
{
  if (LOWORD(wParam) != IDOK || HIWORD(wParam) != BN_CLICKED)
    return command();
  auto *page = dynamic_cast<CNxPropertyPage *>(sheet->GetActivePage());
  if (page)
    page->okPressed = 1;
  BOOL result = veto(sheet) != 0 ? TRUE : command();
  if (page)
    page->okPressed = 0;
  return result;
}

int AskNxVeto(CPropertySheet *sheet) { return static_cast<CNxPropertySheet *>(sheet)->VetoOK(); }
int AskModifiedVeto(CPropertySheet *sheet) { return static_cast<CModifiedNxPropertySheet *>(sheet)->VetoOK(); }

}  // namespace

// Records for type checks; none of the classes is made by name.
IMPLEMENT_DYNAMIC(CNxPropertyPage, CPropertyPage)
IMPLEMENT_DYNAMIC(CNxPropertySheet, CPropertySheet)
IMPLEMENT_DYNAMIC(CWUPropertySheet, CPropertySheet)
IMPLEMENT_DYNAMIC(CModifiedNxPropertySheet, CWUPropertySheet)

CNxPropertyPage::CNxPropertyPage(UINT templateId, UINT captionId) : CPropertyPage(templateId, captionId) {}

BOOL CNxPropertyPage::OnInitDialog()
{
  if (keepsStored)
    m_untouched.BeforeFirstLoad(set);
  BOOL result = CPropertyPage::OnInitDialog();
  if (keepsStored)
    m_untouched.AfterFirstLoad(set);
  return result;
}

BOOL CNxPropertyPage::OnSetActive()
{
  // Shown again, the page loads its controls from the set anew.
  m_untouched.Reloading(true);
  BOOL result = CPropertyPage::OnSetActive();
  m_untouched.Reloading(false);
  return result;
}

void CNxPropertyPage::BeforeSetUp()
{
  if (keepsStored)
    m_untouched.BeforeSetUp(set);
}

void CNxPropertyPage::AfterSetUp()
{
  if (keepsStored)
    m_untouched.AfterSetUp(set);
}

void CNxPropertyPage::NoteLoading()
{
  if (keepsStored)
    m_untouched.BeforeFirstLoad(set);
}

void CNxPropertyPage::NoteLoaded()
{
  if (keepsStored)
    m_untouched.AfterFirstLoad(set);
}

BOOL CNxPropertyPage::OnKillActive()
{
  m_untouched.BeforeSave(set);
  if (!CPropertyPage::OnKillActive())
    return FALSE;
  m_untouched.AfterSave(set);
  return TRUE;
}

BOOL CNxPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (lParam)
    m_untouched.Notified(this, LOWORD(wParam), HIWORD(wParam), true);
  return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CNxPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  if (auto *hdr = reinterpret_cast<NMHDR *>(lParam))
    m_untouched.Notified(this, UINT(hdr->idFrom), hdr->code, false);
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// ---- CNxPropertySheet ------------------------------------------------------------

CNxPropertySheet::CNxPropertySheet(UINT captionId, CWnd *parent, UINT selectPage, unsigned required)
    : CPropertySheet(captionId, parent, selectPage), policy(required, 1)
{
}

CNxPropertySheet::CNxPropertySheet(const char *caption, CWnd *parent, UINT selectPage, unsigned required)
    : CPropertySheet(caption, parent, selectPage), policy(required, 1)
{
}

INT_PTR CNxPropertySheet::DoModal()
{
  INT_PTR result = CPropertySheet::DoModal();
  return closedBySysMenu ? INT_PTR(IDCANCEL) : result;
}

void CNxPropertySheet::OnSysCommand(UINT id, LPARAM lParam)
{
  if ((id & 0xFFF0) == SC_CLOSE)
    closedBySysMenu = 1;
  CPropertySheet::OnSysCommand(id, lParam);
}

BOOL CNxPropertySheet::OnInitDialog()
{
  PreparePolicy(this, policy);
  BOOL result = CPropertySheet::OnInitDialog();
  CentreButtons(this);
  policy.Apply();
  DisableHelp(this);
  return result;
}

BOOL CNxPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  return RunOk(this, wParam, AskNxVeto, [&] { return CPropertySheet::OnCommand(wParam, lParam); });
}

int CNxPropertySheet::VetoOK() { return 0; }

// ---- CModifiedNxPropertySheet -------------------------------------------------------

CModifiedNxPropertySheet::CModifiedNxPropertySheet(UINT captionId, CWnd *parent, UINT selectPage,
                                                   unsigned required)
    : CWUPropertySheet(captionId, parent, selectPage), policy(required, 1)
{
}

CModifiedNxPropertySheet::CModifiedNxPropertySheet(const char *caption, CWnd *parent, UINT selectPage,
                                                   unsigned required)
    : CWUPropertySheet(caption, parent, selectPage), policy(required, 1)
{
}

INT_PTR CModifiedNxPropertySheet::DoModal()
{
  INT_PTR result = CWUPropertySheet::DoModal();
  return closedBySysMenu ? INT_PTR(IDCANCEL) : result;
}

void CModifiedNxPropertySheet::OnSysCommand(UINT id, LPARAM lParam)
{
  if ((id & 0xFFF0) == SC_CLOSE)
    closedBySysMenu = 1;
  CWUPropertySheet::OnSysCommand(id, lParam);
}

BOOL CModifiedNxPropertySheet::OnInitDialog()
{
  PreparePolicy(this, policy);
  BOOL result = CWUPropertySheet::OnInitDialog();
  CentreButtons(this);
  policy.Apply();
  DisableHelp(this);
  return result;
}

BOOL CModifiedNxPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  return RunOk(this, wParam, AskModifiedVeto, [&] { return CWUPropertySheet::OnCommand(wParam, lParam); });
}

int CModifiedNxPropertySheet::VetoOK() { return 0; }
