/*
 * Collects and checks what the user enters when a policy is named, saved under another name or
 * created, and leaves the result in public members that the caller reads once DoModal returns
 * IDOK. The simpler name dialogs validate during data exchange, so a refused name stops OK there.
 * The dialog for several kinds has no data exchange of its own: it reads its controls directly,
 * keeps the helper radios and the OK button in step with each click or keystroke, and checks
 * everything again on OK. Nothing here creates or renames a rule base.
 */
#include "shell/policydlgs.h"

#include "common/nxobjstore.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "rules/model/rulebase.h"
#include "rules/rulesdoc.h"
#include "shell/res/rwpolicyres.h"
#include "shell/rulewright.h"

namespace {

// These three tables are parallel and indexed by kind: 0 security, 1 bandwidth, 2 compression.
// CNewPolicyDlg's m_chosen uses the same order, so a reordering must cover all of them. The last
// one holds pointers so that each look sees the flag's current value.
const DWORD kKindWriteBits[3] = {RW_PERM_SECURITY_WRITE, RW_PERM_BANDWIDTH_WRITE, RW_PERM_COMPRESSION_WRITE};
const int kKindChecks[3] = {IDC_POLICY_KIND_SECURITY, IDC_POLICY_KIND_BANDWIDTH, IDC_POLICY_KIND_COMPRESSION};
int *const kKindAvailable[3] = {&g_bSecurityPolicy, &g_bBandwidthPolicy, &g_bCompressionPolicy};

// The longest policy name, kept as text for the message that quotes it.
const char kMaxPolicyName[] = "31";

// Without an application or store this gives 0, so every write-bit test fails and no kind can be
// ticked.
DWORD Permissions()
{
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  return store ? store->GetPermissions() : 0;
}

}  // namespace

// ------------------------------------------------------------ Save As

CSaveRuleBaseAsDlg::CSaveRuleBaseAsDlg(CNxRulesDoc *doc, int kind, CWnd *parent)
    : CDialog(IDD_SAVE_RULEBASE_AS, parent), m_doc(doc), m_kind(kind)
{
  RwAddPolicyResources();
}

void CSaveRuleBaseAsDlg::DoDataExchange(CDataExchange *dx)
{
  DDX_Text(dx, IDC_POLICY_NAME_EDIT, m_name);
  // The name is checked only when data moves from the controls to the members; filling the dialog
  // at the start must not complain about an empty name.
  if (dx->m_bSaveAndValidate && !ValidateRuleBaseName(m_doc->GetNameDirectory(), m_name, m_kind))
    dx->Fail();
}

// ------------------------------------------------------------ one security name

CSecurityNameDlg::CSecurityNameDlg(UINT templateId, CNxRulesDoc *doc, CWnd *parent)
    : CDialog(templateId, parent), m_doc(doc)
{
  RwAddPolicyResources();
}

void CSecurityNameDlg::DoDataExchange(CDataExchange *dx)
{
  DDX_Text(dx, IDC_POLICY_NAME_EDIT, m_name);
  if (dx->m_bSaveAndValidate && !ValidateRuleBaseName(m_doc ? m_doc->GetNameDirectory() : nullptr, m_name, 0))
    dx->Fail();
}

CNewSecurityPolicyDlg::CNewSecurityPolicyDlg(CNxRulesDoc *doc, CWnd *parent)
    : CSecurityNameDlg(IDD_NEW_SECURITY_POLICY, doc, parent)
{
}

CRenamePolicyDlg::CRenamePolicyDlg(CNxRulesDoc *doc, CWnd *parent) : CSecurityNameDlg(IDD_RENAME_POLICY, doc, parent)
{
}

// ------------------------------------------------------------ helper choice

CNewPolicyMethodDlg::CNewPolicyMethodDlg(CWnd *parent) : CDialog(IDD_NEW_POLICY_METHOD, parent)
{
  RwAddPolicyResources();
}

BOOL CNewPolicyMethodDlg::OnInitDialog()
{
  CRulewrightApp *app = RwGetApp();
  // A global policy has no wizard or template of its own.
  if (app && app->m_globalMode)
    m_method = 2;
  // The base call runs the data exchange that sets the radios from m_method, so the forced 2 has
  // to be stored before it.
  CDialog::OnInitDialog();
  if (app && app->m_globalMode) {
    GetDlgItem(IDC_METHOD_WIZARD)->EnableWindow(FALSE);
    GetDlgItem(IDC_METHOD_TEMPLATE)->EnableWindow(FALSE);
  }
  return TRUE;
}

void CNewPolicyMethodDlg::DoDataExchange(CDataExchange *dx) { DDX_Radio(dx, IDC_METHOD_WIZARD, m_method); }

// ------------------------------------------------------------ New Policy

BEGIN_MESSAGE_MAP(CNewPolicyDlg, CDialog)
  ON_BN_CLICKED(IDC_POLICY_KIND_SECURITY, OnKindClicked)
  ON_BN_CLICKED(IDC_POLICY_KIND_BANDWIDTH, OnKindClicked)
  ON_BN_CLICKED(IDC_POLICY_KIND_COMPRESSION, OnKindClicked)
  ON_EN_UPDATE(IDC_NEW_POLICY_NAME, OnNameChanged)
END_MESSAGE_MAP()

CNewPolicyDlg::CNewPolicyDlg(CNxRulesDoc *doc, int helpersAllowed, CWnd *parent)
    : CDialog(IDD_NEW_POLICY, parent), m_doc(doc), m_helpersAllowed(helpersAllowed)
{
  RwAddPolicyResources();
}

BOOL CNewPolicyDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  DWORD word = Permissions();
  int enabled = 0, only = -1;
  // The count decides whether anything is ticked in advance. If bandwidth alone is available and
  // writable, enabled is 1 and only is 1, so its box is ticked; with two usable kinds the user
  // must choose.
  for (int kind = 2; kind >= 0; --kind) {
    BOOL on = *kKindAvailable[kind] && (word & kKindWriteBits[kind]);
    GetDlgItem(kKindChecks[kind])->EnableWindow(on);
    if (on) {
      ++enabled;
      if (only < 0)
        only = kind;
    }
  }
  if (enabled == 1)
    CheckDlgButton(kKindChecks[only], BST_CHECKED);
  m_method = 2;
  CheckRadioButton(IDC_HELPER_WIZARD, IDC_HELPER_EMPTY, IDC_HELPER_EMPTY);
  // Both calls read the check boxes, so they come after the ticking above.
  UpdateHelpers();
  ApplyOkRule();
  return TRUE;
}

void CNewPolicyDlg::UpdateHelpers()
{
  DWORD word = Permissions();
  bool securityAlone = IsDlgButtonChecked(IDC_POLICY_KIND_SECURITY) &&
                       !IsDlgButtonChecked(IDC_POLICY_KIND_BANDWIDTH) &&
                       !IsDlgButtonChecked(IDC_POLICY_KIND_COMPRESSION);
  bool offered = securityAlone && (word & RW_PERM_EVERYTHING) && (word & RW_PERM_SECURITY_WRITE);
  // Ticking Bandwidth after choosing Wizard lands here: the choice falls back to the empty rule
  // base, so a disabled radio cannot stay selected.
  if (!offered) {
    m_method = 2;
    CheckRadioButton(IDC_HELPER_WIZARD, IDC_HELPER_EMPTY, IDC_HELPER_EMPTY);
  }
  for (int id = int(IDC_HELPER_WIZARD); id <= int(IDC_HELPER_EMPTY); ++id)
    GetDlgItem(id)->EnableWindow(offered && m_helpersAllowed);
}

void CNewPolicyDlg::ApplyOkRule()
{
  CString name;
  GetDlgItemText(IDC_NEW_POLICY_NAME, name);
  bool ticked = false;
  for (int id : kKindChecks)
    ticked |= IsDlgButtonChecked(id) != 0;
  GetDlgItem(IDOK)->EnableWindow(!name.IsEmpty() && ticked);
}

void CNewPolicyDlg::OnKindClicked()
{
  UpdateHelpers();
  ApplyOkRule();
}

void CNewPolicyDlg::OnNameChanged() { ApplyOkRule(); }

// Each refusal returns before EndDialog, leaving the dialog open with its entries intact.
void CNewPolicyDlg::OnOK()
{
  GetDlgItemText(IDC_NEW_POLICY_NAME, m_name);
  if (m_name.IsEmpty()) {
    AfxMessageBox(IDS_POLICY_NAME_EMPTY, MB_OK);
    return;
  }
  // A name of 31 characters passes and one of 32 is refused.
  if (m_name.GetLength() > atoi(kMaxPolicyName)) {
    CString text;
    AfxFormatString1(text, IDS_POLICY_NAME_TOO_LONG, kMaxPolicyName);
    AfxMessageBox(text, MB_OK);
    return;
  }
  // The characters a stored name cannot hold, as Save As and Rename refuse
  // them; whether the name is taken is asked per kind below.
  if (!ValidateRuleBaseName(nullptr, m_name, 0))
    return;
  bool ticked = false, taken = false;
  // One name serves every ticked kind, so a clash in a single kind refuses the whole request.
  for (int kind = 0; kind < 3; ++kind) {
    m_chosen[kind] = IsDlgButtonChecked(kKindChecks[kind]) ? 1 : 0;
    if (!m_chosen[kind])
      continue;
    ticked = true;
    taken |= m_doc && !m_doc->IsRuleBaseNameFree(m_name, kind);
  }
  if (!ticked) {
    AfxMessageBox(IDS_POLICY_KIND_NONE, MB_OK);
    return;
  }
  if (taken) {
    AfxMessageBox(IDS_POLICY_NAME_TAKEN, MB_OK);
    return;
  }
  // The radio ids must be consecutive, wizard first: the offset becomes the method, and
  // NewPolicyFlow takes 2 as empty.
  for (int id = int(IDC_HELPER_WIZARD); id <= int(IDC_HELPER_EMPTY); ++id)
    if (IsDlgButtonChecked(id))
      m_method = id - IDC_HELPER_WIZARD;
  EndDialog(IDOK);
}
