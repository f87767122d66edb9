/*
 * Carries values between page controls and the sheet's working copy, in both directions, by
 * walking a page's binding table in CPropPage::DoDataExchange. Derived pages join that walk
 * through the hooks BeforeExchange, Exchanges and Exchange, while the plain ones supply just a
 * template and a table. Where controls depend on a choice, the fill and the click handlers share
 * one rule method, so the page looks the same after either. The write guard needs its page before
 * the first fill, and acts after the hooks.
 */
#include "props/proppages.h"

#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "platform/core/apphooks.h"
#include "platform/qt/controls.h"
#include "props/res/rwpropsres.h"

namespace {

// False also while there is no object store, so the encryption boxes are then hidden and left
// unexchanged.
bool EncryptionMethodsLoaded()
{
  CNxObjectStore *store = GetObjectStore();
  return store && store->GetEncryptionMethods();
}

}  // namespace

// ------------------------------------------------------------ base

IMPLEMENT_DYNAMIC(CPropPage, CNxPropertyPage)

CPropPage::CPropPage(UINT templateId, const RwPropTable *table)
    : CNxPropertyPage(templateId), m_policy(RW_PROPERTIES_PERMISSION, 0), m_table(table)
{
}

BOOL CPropPage::OnInitDialog()
{
  // Must come before the base call: that call makes the first fill, which ends in m_policy.Apply()
  // and needs the dialog.
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CPropPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  BeforeExchange(x);
  for (int i = 0; m_table && i < m_table->count; ++i)
    if (Exchanges(m_table->rows[i]))
      RwExchangeBinding(x, m_table->rows[i]);
  // Exchange may enable controls, so on a fill the guard is applied after it; the other order
  // could reopen a control to a reader.
  Exchange(x);
  if (!dx->m_bSaveAndValidate)
    m_policy.Apply();
}

void CPropPage::BeforeExchange(CNxDataExchange &) {}

void CPropPage::Exchange(CNxDataExchange &) {}

bool CPropPage::Exchanges(const RwPropBinding &) const { return true; }

void CPropPage::EnableControl(int id, bool enable)
{
  if (CWnd *c = GetDlgItem(id))
    c->EnableWindow(enable ? TRUE : FALSE);
}

void CPropPage::ShowControl(int id, bool show)
{
  if (CWnd *c = GetDlgItem(id))
    c->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// ------------------------------------------------------------ Security Policy

IMPLEMENT_DYNCREATE(CPropSecurityPolicy, CPropPage)

BEGIN_MESSAGE_MAP(CPropSecurityPolicy, CPropPage)
  ON_BN_CLICKED(IDC_SEC_NX1ENABLE, OnImpliedRuleClicked)
  ON_BN_CLICKED(IDC_SEC_UDPREPLY, OnImpliedRuleClicked)
  ON_BN_CLICKED(IDC_SEC_OUTGOING, OnImpliedRuleClicked)
END_MESSAGE_MAP()

CPropSecurityPolicy::CPropSecurityPolicy() : CPropPage(IDD_PROP_SECURITY, &kRwSecurityPolicyBindings) {}

// Filling the box from the table sends no click, so the position list is set here.
void CPropSecurityPolicy::Exchange(CNxDataExchange &) { OnImpliedRuleClicked(); }

void CPropSecurityPolicy::OnImpliedRuleClicked() { EnableControl(IDC_SEC_OUTGOING_P, IsChecked(IDC_SEC_OUTGOING)); }

// ------------------------------------------------------------ the plain pages

IMPLEMENT_DYNCREATE(CPropServices, CPropPage)
CPropServices::CPropServices() : CPropPage(IDD_PROP_SERVICES, &kRwServicesBindings) {}

IMPLEMENT_DYNCREATE(CPropAuthFiles, CPropPage)
CPropAuthFiles::CPropAuthFiles() : CPropPage(IDD_PROP_AUTHFILES, &kRwAuthFilesBindings) {}

IMPLEMENT_DYNCREATE(CPropLoadsteer, CPropPage)
CPropLoadsteer::CPropLoadsteer() : CPropPage(IDD_PROP_LOADSTEER, &kRwLoadsteerBindings) {}

IMPLEMENT_DYNCREATE(CPropRouters, CPropPage)
CPropRouters::CPropRouters() : CPropPage(IDD_PROP_ROUTERS, &kRwRoutersBindings) {}

// ------------------------------------------------------------ Log and Alert

IMPLEMENT_DYNCREATE(CPropLogging, CPropPage)

CPropLogging::CPropLogging() : CPropPage(IDD_PROP_LOGGING, &kRwLoggingBindings) {}

BOOL CPropLogging::OnInitDialog()
{
  if (!EncryptionMethodsLoaded()) {
    ShowControl(IDC_LOG_IKE, false);
    ShowControl(IDC_LOG_KERNEL, false);
  }
  return CPropPage::OnInitDialog();
}

bool CPropLogging::Exchanges(const RwPropBinding &row) const
{
  // A skipped row is neither filled nor saved, so its key in the working copy keeps the value it
  // had.
  return !row.onlyWithEncryption || EncryptionMethodsLoaded();
}

// ------------------------------------------------------------ Openshield

IMPLEMENT_DYNCREATE(CPropOpenshield, CPropPage)

BEGIN_MESSAGE_MAP(CPropOpenshield, CPropPage)
  ON_BN_CLICKED(IDC_SYN_NONE, OnMethodClicked)
  ON_BN_CLICKED(IDC_SYN_GATEWAY, OnMethodClicked)
  ON_BN_CLICKED(IDC_SYN_PASSIVE, OnMethodClicked)
END_MESSAGE_MAP()

CPropOpenshield::CPropOpenshield() : CPropPage(IDD_PROP_OPENSHIELD, &kRwOpenshieldBindings) {}

void CPropOpenshield::Exchange(CNxDataExchange &x)
{
  if (!x.dx->m_bSaveAndValidate)
    ApplyMethodRule();
}

void CPropOpenshield::OnMethodClicked() { ApplyMethodRule(); }

// The limits are kept, only greyed, while no method is chosen.
void CPropOpenshield::ApplyMethodRule()
{
  // Also true when none of the three buttons is checked.
  const bool on = !IsChecked(IDC_SYN_NONE);
  CWnd *label = GetDlgItem(IDC_SYN_TIMEOUT_LABEL);
  // The label stands for all the controls below, since they are switched together. Going from
  // Gateway to Passive leaves on true and the label enabled, so nothing is touched; going to None
  // makes on false and greys them.
  if (!label || (label->IsWindowEnabled() != FALSE) == on)
    return;
  static const int kControls[] = {IDC_SYN_TIMEOUT_LABEL, IDC_SYN_TIMEOUT, IDC_SYN_TIMEOUT_SPIN, IDC_SYN_TIMEOUT_UNIT,
                                  IDC_SYN_MAX_LABEL,     IDC_SYN_MAX,     IDC_SYN_MAX_SPIN,     IDC_SYN_WARNING};
  for (int id : kControls)
    EnableControl(id, on);
}
