/*
 * Warns that address translation affects routing tables, and remembers in the policy properties
 * whether to show the warning again. RunAddressTranslationCheck rebuilds the automatic rules,
 * looks for address-translation rules in the security rule base and, if there are some, calls
 * ShowAdtrRoutingWarning. That registers the dialog's resources, reads the skip flag and runs the
 * dialog, which edits the same property set in place. After OK the properties are sent through the
 * session or, without one, the document is marked modified.
 */
#include "rules/adtrrouting.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxwriteperm.h"
#include "common/nxx.h"
#include "common/statushandler.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"

namespace {

constexpr unsigned kEditObjects = 0x40000;
constexpr int IDC_ROUTING_HELP = 57670;
const char kSkipKey[] = "adtr_skip_routing_msg";

const NxDlgItem kItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Address Translation - Routing", BS_GROUPBOX, 7, 7, 266, 92},
    {IDC_STATIC, NX_CTL_STATIC,
     "The rule base includes some Address Translation rules. \n\nYour routing tables must take Address "
     "Translation into account, to ensure that packets are correctly routed when their addresses are translated. "
     "Otherwise, packets may be mis-routed. ",
     SS_LEFT, 14, 18, 252, 58},
    {IDC_STATIC, NX_CTL_STATIC, "For information on what routing table changes may be necessary, click on Help.",
     SS_LEFT, 14, 78, 252, 18},
    {IDC_ADTR_ROUTING_SKIP, NX_CTL_BUTTON, "Don't show this message again.", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 106,
     200, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 58, 124, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 115, 124, 50, 14},
    {IDC_ROUTING_HELP, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 172, 124, 50, 14},
};
const NxDlgTemplate kTemplates[] = {
    {IDD_ADTR_ROUTING, "Address Translation - Routing", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 280, 145,
     nullptr, 0, kItems, sizeof kItems / sizeof kItems[0]},
};
const NxStringResource kStrings[] = {
    {627, "System properties have been saved!"},
};

// The policy properties; made empty when the loaded objects have none.
NxSet *PolicyProperties(CNxObjectStore *store) {
  NxSet *objects = store ? store->GetObjectsSet() : nullptr;
  if (!objects) return nullptr;
  NxSet *props = objects->Find(NxAtom("props"));
  if (!props) {
    props = new NxSet(NxAtom(""));
    objects->Add(NxAtom("props"), props);
  }
  return props;
}

}  // namespace

void RwAddAdtrRoutingResources() {
  if (!NxFindDialogTemplate(IDD_ADTR_ROUTING)) NxAddDialogTemplates(kTemplates, 1);
  if (!NxFindString(627)) NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
}

// The dialog borrows props, which must outlive it, and owns m_policy, deleted in the destructor.
CAdtrRoutingDlg::CAdtrRoutingDlg(NxSet *props, CWnd *parent)
    : CDialog(IDD_ADTR_ROUTING, parent), m_props(props), m_policy(new CWritePermissionPolicy(kEditObjects, 1)) {}

CAdtrRoutingDlg::~CAdtrRoutingDlg() { delete m_policy; }

BOOL CAdtrRoutingDlg::OnInitDialog() {
  m_policy->dialog = this;
  // The check box is handed to the policy before the base call, because that call runs the first
  // data exchange, which ends in Apply().
  if (CWnd *box = GetDlgItem(IDC_ADTR_ROUTING_SKIP)) m_policy->controls.push_back(box->m_hWnd);
  return CDialog::OnInitDialog();
}

void CAdtrRoutingDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  CNxDataExchange nx(dx, m_props, this);
  nx.DDX_CheckBool(IDC_ADTR_ROUTING_SKIP, kSkipKey);
  // Only on loading, not when the values are read back from the controls.
  if (!dx->m_bSaveAndValidate) m_policy->Apply();
}

int ShowAdtrRoutingWarning(CNxRulesDoc *doc) {
  RwAddAdtrRoutingResources();
  CNxObjectStore *store = GetObjectStore();
  NxSet *props = PolicyProperties(store);
  if (!props) return IDOK;
  NxAtom key(kSkipKey);
  if (!HasAttr(props, key)) SetAttrString(props, key, "false");
  // Any value other than "false" silences the warning and counts as OK, so the caller goes on.
  if (strcmp(GetAttrString(props, key), "false") != 0) return IDOK;
  CAdtrRoutingDlg dialog(props, nullptr);
  int result = int(dialog.DoModal());
  // Without the edit permission the answer still counts, but nothing is sent or marked.
  if (result == IDOK && (store->GetPermissions() & kEditObjects)) {
    if (GetSession()) {
      store->SetObjectsModified(1);
      if (store->SendProperties())
        if (CStatusHandler *status = store->GetStatusHandler()) status->ShowStatus(627u);
    } else if (doc) {
      doc->SetCurrentKindModified();
    }
  }
  return result;
}

int RunAddressTranslationCheck(CNxRulesDoc *doc) {
  if (!doc) return 1;
  // Must precede the count below, which would otherwise be taken from outdated automatic rules.
  for (int kind = 0; kind < CNxRulesDoc::kKinds; ++kind)
    if (CRuleBase *rb = doc->GetSelected(kind)) rb->UpdateAutomaticRules();
  CRuleBase *security = doc->GetSelected(0);
  CRuleBaseTab *adtr = security ? security->GetTab(1) : nullptr;
  if (!adtr || adtr->GetRuleCount() == 0) return 1;
  // Turns the dialog's result into 1 to go on or 0 to stop.
  return ShowAdtrRoutingWarning(doc) != IDCANCEL;
}
