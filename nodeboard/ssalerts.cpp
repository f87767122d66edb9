#include "nodeboard/ssalerts.h"

#include <cstring>

#include "nodeboard/res/nbres.h"
#include "nodeboard/ssview.h"
#include "nxset/nxset.h"
#include "platform/qt/window.h"

BEGIN_MESSAGE_MAP(CSsAlertsDlg, CDialog)
ON_BN_CLICKED(IDC_ALERT_CLOSE, OnCloseButton)
ON_BN_CLICKED(IDC_ALERT_CLEAR, OnClear)
END_MESSAGE_MAP()

CSsAlertsDlg::CSsAlertsDlg() : CDialog(IDD_NB_ALERTS, nullptr) {}

BOOL CSsAlertsDlg::CreateHidden(CSsView *view)
{
  m_view = view;
  return Create(IDD_NB_ALERTS, nullptr);
}

BOOL CSsAlertsDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(IDC_ALERT_LIST, this);
  CheckDlgButton(IDC_ALERT_BEEP, 1);
  CheckDlgButton(IDC_ALERT_SHOW, 1);
  return TRUE;
}

void CSsAlertsDlg::AddAlert(NxSet *body)
{
  for (int i = 0; body && i < body->Count(); ++i)
    if (!strcmp(body->KeyAt(i).Text(), "message"))
      m_list.AddString(body->ValueAt(i)->Name().Text());
  if (IsDlgButtonChecked(IDC_ALERT_SHOW))
    ShowWindow(SW_SHOWNORMAL);
  if (IsDlgButtonChecked(IDC_ALERT_BEEP))
    MessageBeep(0xFFFFFFFF);
}

void CSsAlertsDlg::ShowAlerts() { ShowWindow(SW_SHOWNORMAL); }

int CSsAlertsDlg::LineCount() const { return m_list.m_hWnd ? m_list.GetCount() : 0; }

CString CSsAlertsDlg::Line(int index) const
{
  CString text;
  if (m_list.m_hWnd)
    m_list.GetText(index, text);
  return text;
}

void CSsAlertsDlg::OnClear() { m_list.ResetContent(); }

void CSsAlertsDlg::focusView()
{
  if (!m_view)
    return;
  if (m_view->IsDetailsMode())
    m_view->List().SetFocus();
  else
    m_view->SetFocus();
}

void CSsAlertsDlg::OnCloseButton()
{
  ShowWindow(SW_HIDE);
  if (m_view && m_view->IsDetailsMode())
    m_view->List().SetFocus();
}

void CSsAlertsDlg::OnCancel()
{
  ShowWindow(SW_HIDE);
  focusView();
}

// ---------------------------------------------------------------------------

CAlertNotifyHandler::CAlertNotifyHandler(CNxSession *session, CSsAlertsDlg *window)
    : CNxNotifyHandler(session, "nxm-alert"), m_window(window)
{}

void CAlertNotifyHandler::OnNotification(NxSet *set)
{
  if (m_window && set)
    m_window->AddAlert(set->Find(NxAtom("body")));
}
