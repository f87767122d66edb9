/*
 * Asks for a router's login in a modal dialog and writes the answers into the set the dialog was
 * given. The vendor in the router's own set picks the dialog, but the fields are loaded from and
 * saved to the set passed as the copy. In both dialogs the choice combos are locked, and the text
 * they show decides which fields can be typed in. The data exchange therefore has to fill the
 * combos before the fields are enabled or disabled.
 */
#include "netobj/routerprompts.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "netobj/res/rwdeviceres.h"
#include "netobj/routerpages.h"
#include "nxset/nxset.h"
#include "platform/core/strtable.h"

namespace {

CString Text(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text;
}

CString WindowText(CWnd *dialog, int id)
{
  CString text;
  if (CWnd *control = dialog->GetDlgItem(id))
    control->GetWindowText(text);
  return text;
}

void EnableItem(CWnd *dialog, int id, bool enable)
{
  if (CWnd *control = dialog->GetDlgItem(id))
    control->EnableWindow(enable);
}

}  // namespace

// ------------------------------------------------------------ 3Com

C3ComPasswordsDlg::C3ComPasswordsDlg(NxSet *set, CWnd *parent) : CDialog(IDD_3COM_PASSWORDS, parent), m_set(set) {}

void C3ComPasswordsDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_set)
    return;
  CNxDataExchange x(dx, m_set, this);
  x.DDX_ComboChoice(IDC_3CP_USER_CHOICE, "username_choice", kRwCredentialChoices, 0, nullptr);
  x.DDX_ComboChoice(IDC_3CP_PASSWORD_CHOICE, "password_choice", kRwCredentialChoices, 0, nullptr);
  x.DDX_ComboChoice(IDC_3CP_ENPASSWORD_CHOICE, "enable_password_choice", kRwCredentialChoices, 0, nullptr);
  x.DDX_Text(IDC_3CP_USER, "username", 0);
  x.DDX_Password(IDC_3CP_PASSWORD, "password");
  x.DDX_Password(IDC_3CP_ENPASSWORD, "enable_password");
}

BOOL C3ComPasswordsDlg::OnInitDialog()
{
  BOOL result = CDialog::OnInitDialog();
  for (int id : {int(IDC_3CP_USER_CHOICE), int(IDC_3CP_PASSWORD_CHOICE), int(IDC_3CP_ENPASSWORD_CHOICE)})
    EnableItem(this, id, false);
  // What the server knows is not asked again.
  CString known = Text(61631);
  // Only a choice showing the known text, in any letter case, locks its field. Any other text
  // leaves the field open, and so does an empty one.
  EnableItem(this, IDC_3CP_USER, WindowText(this, IDC_3CP_USER_CHOICE).CompareNoCase(known) != 0);
  EnableItem(this, IDC_3CP_PASSWORD, WindowText(this, IDC_3CP_PASSWORD_CHOICE).CompareNoCase(known) != 0);
  EnableItem(this, IDC_3CP_ENPASSWORD, WindowText(this, IDC_3CP_ENPASSWORD_CHOICE).CompareNoCase(known) != 0);
  SetDlgItemText(IDC_3CP_ROUTER_NAME, m_set ? m_set->Name().Text() : "");
  return result;
}

// ------------------------------------------------------------ Cisco

CCiscoPasswordsDlg::CCiscoPasswordsDlg(NxSet *set, CWnd *parent) : CDialog(IDD_CISCO_PASSWORDS, parent), m_set(set) {}

void CCiscoPasswordsDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_set)
    return;
  CNxDataExchange x(dx, m_set, this);
  RwExchangeCiscoLogin(x, 1);
  // Has to follow the exchange, because it reads the choice texts the exchange has just put in the
  // combos.
  UpdateControls();
}

BOOL CCiscoPasswordsDlg::OnInitDialog()
{
  SetDlgItemText(IDC_CISCO_ROUTER_NAME, m_set ? m_set->Name().Text() : "");
  return CDialog::OnInitDialog();
}

void CCiscoPasswordsDlg::UpdateControls()
{
  static const int kPairs[][2] = {{IDC_CISCO_USER_CHOICE, IDC_CISCO_USER},
                                  {IDC_CISCO_PASSWORD_CHOICE, IDC_CISCO_PASSWORD},
                                  {IDC_CISCO_ENUSER_CHOICE, IDC_CISCO_ENUSER},
                                  {IDC_CISCO_ENPASSWORD_CHOICE, IDC_CISCO_ENPASSWORD}};
  CString prompt = Text(61632);
  for (const auto &pair : kPairs) {
    EnableItem(this, pair[0], false);
    // The reverse of the 3Com test: a field opens only when its choice shows exactly the prompt
    // text, letter case included.
    bool asked = WindowText(this, pair[0]) == prompt;
    EnableItem(this, pair[1], asked);
    // The exchange runs again when the dialog saves. By then m_updated is 1, so what the user
    // typed is not wiped.
    if (asked && !m_updated)
      SetDlgItemText(pair[1], "");
  }
  m_updated = 1;
}

int RwPromptRouterLogin(CNxRouterNetObj *router, NxSet *copy)
{
  NxSet *set = router ? router->GetSet() : nullptr;
  // A null router gives an empty vendor, which matches neither dialog and ends in IDCANCEL.
  const char *vendor = set ? GetAttrString(set, NxAtom("vendor")) : "";
  if (!strcasecmp(vendor, "cisco")) {
    CCiscoPasswordsDlg dialog(copy, nullptr);
    return int(dialog.DoModal()) == IDOK ? IDOK : IDCANCEL;
  }
  if (!strcasecmp(vendor, "3Com")) {
    C3ComPasswordsDlg dialog(copy, nullptr);
    return int(dialog.DoModal()) == IDOK ? IDOK : IDCANCEL;
  }
  return IDCANCEL;
}
