/*
 * Shows a warning whose silence box is backed by a string property in a set.
 * CPolicyWarning::DoModal finds the set, compares the property with the trigger value and runs the
 * dialog only when they are equal. After OK it writes the box's state back as "true" or "false"
 * and, if the store may be written and a session exists, sends the objects. With the trigger
 * "false", ticking the box stores "true", so the next call returns IDOK without a dialog.
 */
#include "common/policywarning.h"

#include <string>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxwriteperm.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/dlgtemplate.h"

namespace {

constexpr int IDC_WARNING_FRAME = 144, IDC_WARNING_TEXT = 145, IDC_WARNING_MORE = 146, IDC_WARNING_SILENCE = 147;
constexpr int IDC_WARNING_HELP = 57670;
// The permission bit that the dialog's write policy is built with and that DoModal tests before it
// sends the objects.
constexpr unsigned kReadWrite = 0x40000;

const NxDlgItem kItems[] = {
    {IDC_WARNING_FRAME, NX_CTL_BUTTON, "", BS_GROUPBOX, 7, 7, 246, 70},
    {IDC_WARNING_TEXT, NX_CTL_STATIC, "", SS_LEFT, 14, 16, 232, 56},
    {IDC_WARNING_MORE, NX_CTL_STATIC, "For more information, click on Help.", SS_LEFT, 7, 82, 200, 10},
    {IDC_WARNING_SILENCE, NX_CTL_BUTTON, "Don't show this message again.", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 96, 200,
     10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 46, 112, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 105, 112, 50, 14},
    {IDC_WARNING_HELP, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 164, 112, 50, 14},
};
const NxDlgTemplate kTemplate[] = {{IDD_POLICY_WARNING, "Policy Editor Warning",
                                    WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 260, 133, nullptr, 0, kItems,
                                    sizeof kItems / sizeof kItems[0]}};
const NxStringResource kStrings[] = {
    {627, "System properties have been saved!"},
    {61678, "Warning:\nYou are about to install the security policy on %1 without limiting the valid addresses on its "
            "interfaces to protect from IP addresses spoofing.\nAre you sure ?"},
    {61765, "Warning: Some of the rules in this rulebase are currently hidden.\nAre you sure you want to continue?"},
    {61766, "Warning: In addition to the rules you explicitly define in the Rule Base, your Security Policy includes "
            "directives that are implied by properties set in the Properties Setup window.\nYou can view these "
            "directives in the form of rules by selecting Implied Rules from the View menu. You can change the "
            "directives by changing the appropriate properties in the Properties Setup window (Choose Properties "
            "from the Policy menu).\n"},
};

// The dialog itself knows nothing of the property: DoModal passes in the finished text and the
// box's first state, then reads m_checked back after OK.
class CPolicyWarningDlg : public CDialog {
public:
  CPolicyWarningDlg(const CString &text, bool help, int checked)
      : CDialog(IDD_POLICY_WARNING, nullptr), m_checked(checked), m_text(text), m_help(help),
        m_policy(kReadWrite, 1) {}
  BOOL OnInitDialog() override {
    // The policy needs its dialog and the box's window before the base call, because the first
    // data exchange runs there and ends in Apply.
    m_policy.dialog = this;
    if (CWnd *box = GetDlgItem(IDC_WARNING_SILENCE))
      m_policy.controls.push_back(box->m_hWnd);
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_WARNING_TEXT, m_text);
    // Without a help topic the Help button and the line pointing to it go, and the two remaining
    // buttons are laid out again.
    if (!m_help) {
      if (CWnd *help = GetDlgItem(IDC_WARNING_HELP))
        help->DestroyWindow();
      if (CWnd *more = GetDlgItem(IDC_WARNING_MORE))
        more->ShowWindow(SW_HIDE);
      centreButtons();
    }
    return TRUE;
  }
  void DoDataExchange(CDataExchange *dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_WARNING_SILENCE, m_checked);
    // Apply runs only when values are loaded into the controls, not when they are saved.
    if (!dx->m_bSaveAndValidate)
      m_policy.Apply();
  }
  int m_checked;

private:
  void centreButtons() {
    CWnd *ok = GetDlgItem(IDOK), *cancel = GetDlgItem(IDCANCEL);
    if (!ok || !cancel)
      return;
    CRect client, r1, r2;
    GetClientRect(&client);
    ok->GetWindowRect(&r1);
    cancel->GetWindowRect(&r2);
    ScreenToClient(&r1);
    ScreenToClient(&r2);
    int w1 = r1.Width(), w2 = r2.Width();
    // Each button is counted with a gap of 8 after it: a client width of 400 and two buttons of 80
    // give x1 = 112 and Cancel at 200.
    int x1 = (client.Width() - (w1 + 8) - (w2 + 8)) / 2;
    ok->MoveWindow(x1, r1.top, w1, r1.Height());
    cancel->MoveWindow(x1 + w1 + 8, r2.top, w2, r2.Height());
  }
  CString m_text;
  bool m_help;
  CWritePermissionPolicy m_policy;
};

}  // namespace

// DoModal calls this each time, so both tables are added only when absent. String 61678 stands for
// its whole table: if it is found, none of the others are added.
void NxAddPolicyWarningResources() {
  if (!NxFindDialogTemplate(IDD_POLICY_WARNING))
    NxAddDialogTemplates(kTemplate, 1);
  if (!NxFindString(61678))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
}

// Null strings become empty, so m_hasArgument keeps a null argument, which leaves %1 in the text,
// apart from an empty one, which removes it.
CPolicyWarning::CPolicyWarning(const char *property, UINT messageId, UINT helpId, NxSet *properties,
                               const char *trigger, const char *argument)
    : m_property(property ? property : ""), m_trigger(trigger ? trigger : ""), m_argument(argument ? argument : ""),
      m_hasArgument(argument != nullptr), m_messageId(messageId), m_helpId(helpId), m_properties(properties) {}

int CPolicyWarning::DoModal() {
  m_sent = false;
  NxAddPolicyWarningResources();
  CNxObjectStore *store = GetObjectStore();
  NxSet *props = m_properties;
  if (!props && store && store->GetObjectsSet()) {
    props = store->GetObjectsSet()->Find(NxAtom("props"));
    // A missing "props" set is created and added to the store's objects, so that the property has
    // a place there. With no set at all, DoModal returns IDOK and shows nothing.
    if (!props) {
      props = new NxSet(NxAtom(""));
      store->GetObjectsSet()->Add(NxAtom("props"), props);
    }
  }
  if (!props)
    return IDOK;
  NxAtom key(m_property);
  // An absent property takes the trigger value, so the warning shows the first time; the value
  // stays even if the dialog is cancelled.
  if (!HasAttr(props, key))
    SetAttrString(props, key, m_trigger);
  if (strcmp(GetAttrString(props, key), m_trigger) != 0)
    return IDOK;
  CString text;
  AfxLoadString(m_messageId, text);
  if (m_hasArgument) {
    std::string s = text.GetString();
    // The search resumes after the inserted text, so a "%1" inside the argument is not replaced
    // again and the loop ends.
    for (size_t at = s.find("%1"); at != std::string::npos; at = s.find("%1", at + m_argument.GetLength()))
      s.replace(at, 2, m_argument.GetString());
    text = s.c_str();
  }
  CPolicyWarningDlg dialog(text, m_helpId != 0, !strcmp(GetAttrString(props, key), "true") ? 1 : 0);
  int result = int(dialog.DoModal());
  // Any result but OK leaves the property as it was before the dialog, and nothing is sent.
  if (result != IDOK)
    return result;
  SetAttrString(props, key, dialog.m_checked ? "true" : "false");
  // If one of these conditions fails, the new value stays in the set unsent. A failed send still
  // returns IDOK; only m_sent tells the caller the difference.
  if (store && (store->GetPermissions() & kReadWrite) && GetSession()) {
    store->SetObjectsModified(1);
    if (store->SendConfObjects()) {
      m_sent = true;
      if (CStatusHandler *status = store->GetStatusHandler())
        status->ShowStatus(627u);
    }
  }
  return result;
}
