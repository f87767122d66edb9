/*
 * Shows a module's stored details in a modal sheet with one close button. Each page takes its
 * values through Fill, which touches no control, and DoDataExchange moves them into the controls
 * when the page's dialog is set up. Fill therefore has to run before the page appears.
 */
#include "nodeboard/sspages.h"

#include "nodeboard/res/nbres.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/controls.h"

namespace {
// The ids the MFC property sheet gives its own Apply and Help buttons.
constexpr UINT kApplyId = 12321;
constexpr UINT kHelpId = 9;
constexpr int kButtonGap = 8;

// An item the page does not have is skipped.
void HideItem(CWnd *page, UINT id)
{
  if (CWnd *w = page->GetDlgItem(int(id)))
    w->ShowWindow(SW_HIDE);
}
}  // namespace

IMPLEMENT_DYNAMIC(CSSPropertySheet, CPropertySheet)

CSSPropertySheet::CSSPropertySheet() : CPropertySheet("") {}
CSSPropertySheet::CSSPropertySheet(UINT captionId, CWnd *parent, UINT selectPage)
    : CPropertySheet(captionId, parent, selectPage) {}
CSSPropertySheet::CSSPropertySheet(const char *caption, CWnd *parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage) {}

BOOL CSSPropertySheet::OnInitDialog()
{
  // The base call creates the buttons, so it has to come before they are removed and moved.
  BOOL result = CPropertySheet::OnInitDialog();
  for (UINT id : {kApplyId, UINT(IDCANCEL)})
    if (CWnd *w = GetDlgItem(int(id)))
      w->DestroyWindow();
  CWnd *ok = GetDlgItem(IDOK);
  CWnd *help = GetDlgItem(int(kHelpId));
  if (ok && help) {
    CRect client, okRect, helpRect;
    GetClientRect(&client);
    ok->GetWindowRect(&okRect);
    help->GetWindowRect(&helpRect);
    // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its parent's
    // client area.
    ScreenToClient(&okRect);
    ScreenToClient(&helpRect);
    // In a client area 300 wide with two buttons of 75, total is 158 and left is 71: OK starts at
    // 71 and Help at 154.
    int total = okRect.Width() + kButtonGap + helpRect.Width();
    int left = (client.Width() - total) / 2;
    ok->MoveWindow(left, okRect.top, okRect.Width(), okRect.Height());
    help->MoveWindow(left + okRect.Width() + kButtonGap, helpRect.top, helpRect.Width(), helpRect.Height());
    // No help is written for the sheet: a button that does nothing is grey,
    // as elsewhere in the program.
    help->EnableWindow(FALSE);
  }
  return result;
}

BOOL CSSPropertySheet::PreTranslateMessage(MSG *msg)
{
  // Caught before the message is dispatched, so Esc works whichever control has the focus, and
  // although the Cancel button is gone.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    EndDialog(IDOK);
    return TRUE;
  }
  return CPropertySheet::PreTranslateMessage(msg);
}

IMPLEMENT_DYNAMIC(CSSPropertyPageBase, CPropertyPage)

BOOL CSSPropertyPageBase::OnInitDialog()
{
  // The base call runs the first data exchange, which puts the filled fields into the controls.
  BOOL result = CPropertyPage::OnInitDialog();
  // Nothing here can be changed: the sheet's OK only closes it.
  if (CPropertySheet *sheet = GetSheet())
    if (CWnd *ok = sheet->GetDlgItem(IDOK))
      ok->SetWindowText("Close");
  return result;
}

IMPLEMENT_DYNAMIC(CSSPP_General, CSSPropertyPageBase)

CSSPP_General::CSSPP_General() : CSSPropertyPageBase(IDD_PP_GENERAL) {}

// The last four values are 0 or 1 and feed the check boxes for installed products. clusterMember
// has no control of its own; it decides whether the cluster name is seen.
void CSSPP_General::Fill(const char *name, const char *ipaddr, const char *comment, const char *updated,
                         const char *clusterName, int clusterMember, int firewall, int bandwidth, int compression,
                         int highAvailability)
{
  m_name = name;
  m_ipaddr = ipaddr;
  m_comment = comment;
  m_updated = updated;
  m_clusterName = clusterName;
  m_clusterMember = clusterMember;
  m_firewall = firewall;
  m_bandwidth = bandwidth;
  m_compression = compression;
  m_highAvailability = highAvailability;
}

void CSSPP_General::DoDataExchange(CDataExchange *dx)
{
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_PP_NAME, m_name);
  DDX_Text(dx, IDC_PP_IPADDR, m_ipaddr);
  DDX_Text(dx, IDC_PP_COMMENT, m_comment);
  DDX_Text(dx, IDC_PP_CLUSTER, m_clusterName);
  DDX_Text(dx, IDC_PP_UPDATED, m_updated);
  DDX_Check(dx, IDC_PP_FW_INSTALLED, m_firewall);
  DDX_Check(dx, IDC_PP_QD_INSTALLED, m_bandwidth);
  DDX_Check(dx, IDC_PP_COMPRESSION_INSTALLED, m_compression);
  DDX_Check(dx, IDC_PP_HA_INSTALLED, m_highAvailability);
  // Nothing shows the two items again. A later sheet for a cluster member has them because the
  // page's controls are created anew with each sheet.
  if (!m_clusterMember) {
    HideItem(this, IDC_PP_CLUSTER);
    HideItem(this, IDC_PP_CLUSTER_LABEL);
  }
}

IMPLEMENT_DYNAMIC(CSSPP_NX, CSSPropertyPageBase)

CSSPP_NX::CSSPP_NX() : CSSPropertyPageBase(IDD_PP_NX) {}

// The counters arrive as finished text, so the page does no formatting.
void CSSPP_NX::Fill(const char *status, const char *policy, const char *installedAt, const char *accepted,
                    const char *dropped, const char *logged)
{
  m_status = status;
  m_policy = policy;
  m_installedAt = installedAt;
  m_accepted = accepted;
  m_dropped = dropped;
  m_logged = logged;
}

// When saving, the same calls copy the edits back into the fields; the next Fill overwrites them.
void CSSPP_NX::DoDataExchange(CDataExchange *dx)
{
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_PP_STATUS, m_status);
  DDX_Text(dx, IDC_PP_POLICY, m_policy);
  DDX_Text(dx, IDC_PP_INSTALL_TIME, m_installedAt);
  DDX_Text(dx, IDC_PP_ACCEPTED, m_accepted);
  DDX_Text(dx, IDC_PP_DROPPED, m_dropped);
  DDX_Text(dx, IDC_PP_LOGGED, m_logged);
}

IMPLEMENT_DYNAMIC(CSSPP_QD, CSSPropertyPageBase)

CSSPP_QD::CSSPP_QD() : CSSPropertyPageBase(IDD_PP_QD) {}

void CSSPP_QD::Fill(const char *status, const char *policy, const char *conversations, const char *pendingPackets,
                    const char *pendingBytes)
{
  m_status = status;
  m_policy = policy;
  m_conversations = conversations;
  m_pendingPackets = pendingPackets;
  m_pendingBytes = pendingBytes;
}

void CSSPP_QD::DoDataExchange(CDataExchange *dx)
{
  CPropertyPage::DoDataExchange(dx);
  // The status and policy ids also occur on other pages; they do not clash, as each page is a
  // dialog of its own and looks up its own controls.
  DDX_Text(dx, IDC_PP_STATUS, m_status);
  DDX_Text(dx, IDC_PP_POLICY, m_policy);
  DDX_Text(dx, IDC_PP_CONVERSATIONS, m_conversations);
  DDX_Text(dx, IDC_PP_PENDING_PACKETS, m_pendingPackets);
  DDX_Text(dx, IDC_PP_PENDING_BYTES, m_pendingBytes);
}

IMPLEMENT_DYNAMIC(CSSPP_COPMR, CSSPropertyPageBase)

CSSPP_COPMR::CSSPP_COPMR() : CSSPropertyPageBase(IDD_PP_COMPRESSION) {}

// Status is the single value this page has, so a new field needs a parameter here and a DDX line
// below.
void CSSPP_COPMR::Fill(const char *status) { m_status = status; }

void CSSPP_COPMR::DoDataExchange(CDataExchange *dx)
{
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_PP_STATUS, m_status);
}

IMPLEMENT_DYNAMIC(CSSPP_HA, CSSPropertyPageBase)

CSSPP_HA::CSSPP_HA() : CSSPropertyPageBase(IDD_PP_HA) {}

// Replaces all three fields, so nothing of the module shown before remains on the reused page.
void CSSPP_HA::Fill(const char *status, const char *started, const char *priority)
{
  m_status = status;
  m_started = started;
  m_priority = priority;
}

// The start and priority values are shown as the text given to Fill, without a range check or
// conversion.
void CSSPP_HA::DoDataExchange(CDataExchange *dx)
{
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_PP_STATUS, m_status);
  DDX_Text(dx, IDC_PP_STARTED, m_started);
  DDX_Text(dx, IDC_PP_PRIORITY, m_priority);
}
