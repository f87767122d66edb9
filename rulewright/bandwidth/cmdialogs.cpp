/*
 * Shows a compression rule's peer gateway and three dictionary values and lets them be changed
 * through two nested dialogs. The property dialog keeps the numbers as text, hands them as signed
 * integers to the edit dialog and turns them back into text when that one is confirmed. The peer
 * combo is filled from the object store at initialisation, and each entry carries its object as
 * item data. The caller's rule is not touched here: it gets the results by reading the members
 * after OK.
 */
#include "bandwidth/cmdialogs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxxchoice.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgboxcaption.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"

// Reads the digits after leading blanks and ignores what follows them: "12abc" gives 12, "-5"
// gives 0 because a sign is no digit, and 4294967296 gives 4294967295.
unsigned CMDictionaryValue(const CString &text) {
  const char *p = text.GetString();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return 0;
  // strtoull sets errno only on failure, so an old value left in it would pass for an overflow.
  errno = 0;
  unsigned long long value = strtoull(p, nullptr, 10);
  if (errno || value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  return unsigned(value);
}

CString CMDictionaryText(unsigned value) {
  char text[16];
  snprintf(text, sizeof text, "%u", value);
  return CString(text);
}

// ------------------------------------------------------------ 477

CCMRulePropDlg::CCMRulePropDlg(CWnd *parent) : CDialog(IDD_CM_RULE_PROPS, parent) { RwAddCMResources(); }

BOOL CCMRulePropDlg::OnInitDialog() {
  // Set before the base call, which exchanges the data and so reaches m_policy.Apply() through
  // DoDataExchange.
  m_policy.dialog = this;
  if (CWnd *cancel = GetDlgItem(IDCANCEL)) m_policy.controls.push_back(cancel->m_hWnd);
  BOOL result = CDialog::OnInitDialog();
  m_peerCombo.SubclassDlgItem(IDC_CM_PEER, this);

  // Any first, then the gateways that run the compression module.
  CNxObjectStore *store = GetObjectStore();
  // The index AddString returns ties the object to its entry wherever the combo places it; OnOK
  // later takes the name from that object.
  if (CNxObject *any = store ? reinterpret_cast<CNxObject *>(store->GetAnyObject()) : nullptr)
    m_peerCombo.SetItemDataPtr(m_peerCombo.AddString(any->GetName()), any);
  CNxObjectCategory *netobj = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  CNxQuery query("compression = 'installed'");
  // Without the category or with a query that does not parse, no gateway is added and Any may
  // stand alone.
  if (netobj && query.Parse()) {
    CNxObject *object = nullptr;
    for (POSITION pos = netobj->GetStartPosition(); pos;) {
      netobj->GetNextObject(pos, object);
      if (object && ObjectMatchesQuery(object, &query))
        m_peerCombo.SetItemDataPtr(m_peerCombo.AddString(object->GetName()), object);
    }
  }
  int sel = m_peerCombo.FindStringExact(-1, m_peerName);
  // Nothing can be offered: one blank entry with a null object is shown, and the peer, Modify and
  // OK controls are disabled. The return here also leaves out the Apply() further down.
  if (m_peerCombo.GetCount() == 0) {
    m_peerCombo.ResetContent();
    m_peerCombo.SetItemDataPtr(m_peerCombo.AddString(""), nullptr);
    m_peerCombo.SetCurSel(0);
    m_peerName = "";
    for (int id : {int(IDC_CM_PEER), int(IDC_CM_MODIFY), int(IDOK)})
      if (CWnd *control = GetDlgItem(id)) control->EnableWindow(FALSE);
    return result;
  }
  // A name that is none of the gateways offered is kept until another is picked.
  m_peerMissing = sel < 0 && !m_peerName.IsEmpty() && m_peerName != "Any";
  // Only the display falls back to the first entry; m_peerName keeps its text.
  if (sel < 0) sel = 0;
  m_peerCombo.SetCurSel(sel);
  m_policy.Apply();
  return result;
}

void CCMRulePropDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_CM_DIC_UPDATE, m_dictionaryUpdate);
  DDX_Text(dx, IDC_CM_DIC_SIZE, m_dictionarySize);
  DDX_Text(dx, IDC_CM_INT_DIC_SIZE, m_intDictionarySize);
  DDX_Text(dx, IDC_CM_DIC_SIZE_UNIT, m_sizeUnit);
  DDX_Text(dx, IDC_CM_INT_DIC_SIZE_UNIT, m_intSizeUnit);
  // Runs only when members go to the controls, so each UpdateData(FALSE) applies the write
  // permission again.
  if (!dx->m_bSaveAndValidate) m_policy.Apply();
}

BOOL CCMRulePropDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_CM_MODIFY && HIWORD(wParam) == BN_CLICKED) {
    OnModify();
    return TRUE;
  }
  // Win32 sends CBN_SELCHANGE for a user's choice and not for SetCurSel, so the selection made in
  // OnInitDialog does not count as a pick.
  if (LOWORD(wParam) == IDC_CM_PEER && HIWORD(wParam) == CBN_SELCHANGE) m_peerPicked = true;
  return CDialog::OnCommand(wParam, lParam);
}

void CCMRulePropDlg::OnModify() {
  CCMModifyDlg modify(this);
  // Values past the signed range come in below 0, for the user to correct.
  modify.m_dictionaryUpdate = int(CMDictionaryValue(m_dictionaryUpdate));
  modify.m_dictionarySize = int(CMDictionaryValue(m_dictionarySize));
  modify.m_intDictionarySize = int(CMDictionaryValue(m_intDictionarySize));
  if (modify.DoModal() != IDOK) return;
  // The rule changes (and its policy counts as modified) only when this
  // dialog's OK takes the values over.
  m_dictionaryUpdate = CMDictionaryText(unsigned(modify.m_dictionaryUpdate));
  m_dictionarySize = CMDictionaryText(unsigned(modify.m_dictionarySize));
  m_intDictionarySize = CMDictionaryText(unsigned(modify.m_intDictionarySize));
  UpdateData(FALSE);
}

void CCMRulePropDlg::OnOK() {
  int sel = m_peerCombo.GetCurSel();
  // The combo shows Any for a peer stored empty or no longer offered: only
  // a pick replaces what the rule stored.
  if (m_peerPicked) {
    // A null object, as the blank entry has, gives an empty peer name.
    auto *object = sel >= 0 ? static_cast<CNxObject *>(m_peerCombo.GetItemDataPtr(sel)) : nullptr;
    m_peerName = object ? CString(object->GetName()) : CString();
  }
  CDialog::OnOK();
}

// ------------------------------------------------------------ 478

CCMModifyDlg::CCMModifyDlg(CWnd *parent) : CDialog(IDD_CM_MODIFY, parent) { RwAddCMResources(); }

BOOL CCMModifyDlg::OnInitDialog() {
  // The units are set before the base call because that call copies the members into the controls.
  m_sizeUnit = "KB";
  m_intSizeUnit = "KB";
  return CDialog::OnInitDialog();
}

void CCMModifyDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_CM_DIC_SIZE_UNIT, m_sizeUnit);
  DDX_Text(dx, IDC_CM_INT_DIC_SIZE_UNIT2, m_intSizeUnit);
  DDX_Text(dx, IDC_CM_DIC_SIZE_EDIT, m_dictionarySize);
  DDX_Text(dx, IDC_CM_INT_DIC_SIZE, m_intDictionarySize);
  DDX_Text(dx, IDC_CM_DIC_UPDATE_EDIT, m_dictionaryUpdate);
}

// Keeps the dialog open until all three numbers are acceptable. A failed exchange returns at once;
// after that the first negative value, in the order update, size, internal size, is reported and
// its field gets the focus.
void CCMModifyDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  const struct {
    int value;
    int control;
  } checks[] = {{m_dictionaryUpdate, IDC_CM_DIC_UPDATE_EDIT},
                {m_dictionarySize, IDC_CM_DIC_SIZE_EDIT},
                {m_intDictionarySize, IDC_CM_INT_DIC_SIZE}};
  for (const auto &check : checks) {
    // Only the lower bound needs a test, since an int cannot exceed 2147483647.
    if (check.value >= 0) continue;
    CString text, caption;
    text.Format("Error: Value Should be between %d and %d.", 0, 2147483647);
    AfxLoadString(61780, caption);
    NxMessageBoxCaptioned(text, caption, MB_OK);
    if (CWnd *edit = GetDlgItem(check.control)) edit->SetFocus();
    return;
  }
  // Ends the dialog directly, as the data was already exchanged at the top.
  EndDialog(IDOK);
}
