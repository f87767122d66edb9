/*
 * Turns pushed alert notifications into lines of a bounded history and shows them through a
 * virtual list. The notify handler passes a notification's body to AddAlert, which appends to
 * m_lines, gives the list its new row count, then raises the window or beeps; the list asks for a
 * row's text through OnNotify when it needs it. The rows live in m_lines alone, so a change to it
 * must be followed by a new item count. Closing only hides the window, so the history survives.
 */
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
  CRect client;
  m_list.GetClientRect(&client);
  // The column starts as wide as the list, so widen() acts only on a line that would not fit.
  m_widest = client.Width();
  m_list.InsertColumn(0, "", LVCFMT_LEFT, m_widest);
  CheckDlgButton(IDC_ALERT_BEEP, 1);
  CheckDlgButton(IDC_ALERT_SHOW, 1);
  return TRUE;
}

void CSsAlertsDlg::AddAlert(NxSet *body)
{
  // Walks by index because one body may hold several "message" entries, each a line of its own. A
  // null body adds no line, but the check boxes below still apply.
  for (int i = 0; body && i < body->Count(); ++i) {
    if (strcmp(body->KeyAt(i).Text(), "message") != 0)
      continue;
    // The oldest line makes room: the history stays bounded.
    if (m_lines.size() >= size_t(kMaxLines))
      m_lines.pop_front();
    m_lines.push_back(ShownText(body->ValueAt(i)->Name().Text()));
    widen(m_lines.back());
  }
  if (m_list.m_hWnd) {
    m_list.SetItemCountEx(int(m_lines.size()), LVSICF_NOSCROLL);
    // At the cap the count stays 10000 while the rows move up, so an unchanged count still needs a
    // redraw.
    m_list.Invalidate();
  }
  if (IsDlgButtonChecked(IDC_ALERT_SHOW))
    ShowAlerts();
  if (IsDlgButtonChecked(IDC_ALERT_BEEP))
    MessageBeep(0xFFFFFFFF);
}

CString CSsAlertsDlg::ShownText(const char *message)
{
  // strnlen stops after 1025 bytes, so a huge message is not scanned to its end.
  if (strnlen(message, size_t(kMaxText) + 1) <= size_t(kMaxText))
    return CString(message);
  size_t cut = size_t(kMaxText);
  // Bytes of the form 10xxxxxx continue a character: if a three-byte one starts at 1023,
  // message[1024] is such a byte and cut steps back to 1023, dropping that character whole.
  while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
    --cut;
  return CString(message, int(cut)) + " ...";
}

void CSsAlertsDlg::ShowAlerts()
{
  // The window has no parent: the first time it comes up it is placed over
  // the program's main window rather than at the screen's corner, where it
  // would cover the menu bar. Afterwards it stays where the user put it.
  if (!m_placed) {
    m_placed = true;
    CenterWindow(AfxGetMainWnd());
  }
  ShowWindow(SW_SHOWNORMAL);
}

int CSsAlertsDlg::LineCount() const { return int(m_lines.size()); }

CString CSsAlertsDlg::Line(int index) const
{
  return index >= 0 && size_t(index) < m_lines.size() ? m_lines[size_t(index)] : CString();
}

void CSsAlertsDlg::widen(const CString &line)
{
  if (!m_list.m_hWnd)
    return;
  int width = m_list.GetStringWidth(line) + 12;
  if (width > m_widest) {
    m_widest = width;
    m_list.SetColumnWidth(0, width);
  }
}

BOOL CSsAlertsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  // Only the header may be read until the id and code match; the item part exists for
  // LVN_GETDISPINFO alone.
  auto *info = reinterpret_cast<NMLVDISPINFO *>(lParam);
  if (info->hdr.idFrom != IDC_ALERT_LIST || info->hdr.code != LVN_GETDISPINFO)
    return CDialog::OnNotify(wParam, lParam, result);
  LVITEM &item = info->item;
  // The row's own text, longer than the list's buffer: the list copies it at once.
  if ((item.mask & LVIF_TEXT) && item.iItem >= 0 && size_t(item.iItem) < m_lines.size())
    item.pszText = const_cast<char *>(m_lines[size_t(item.iItem)].GetString());
  return TRUE;
}

void CSsAlertsDlg::OnClear()
{
  m_lines.clear();
  if (m_list.m_hWnd) {
    m_list.SetItemCount(0);
    m_list.Invalidate();
  }
}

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
