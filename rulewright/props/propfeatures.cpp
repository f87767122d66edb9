/*
 * Drives four property pages whose controls depend on stored keys or on network objects. LDAP
 * exchanges its table rows itself, so that the first row can decide whether the others are saved.
 * High Availability and IP Pool NAT share one pattern: a rule runs on a click, before saving and
 * when filling, and re-checks a box that was cleared while objects still need the feature. Desktop
 * Security exchanges its expiry field after its other rows and derives a policy code from the
 * selected policy name.
 */
#include "props/propfeatures.h"

#include <cstdlib>
#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "props/res/rwpropsres.h"

namespace {

bool Saving(CNxDataExchange &x) { return x.dx->m_bSaveAndValidate; }

// A key's integer; false when absent or empty. The pages take these
// numbers typed in decimal, so a leading zero is no octal mark here either.
bool IntegerOf(NxSet *set, const char *key, long *value)
{
  // On false, value is left untouched. Text without digits still returns true, with 0.
  const char *text = GetAttrString(set, NxAtom(key));
  if (!*text)
    return false;
  *value = std::strtol(text, nullptr, 10);
  return true;
}

}  // namespace

// ------------------------------------------------------------ LDAP

IMPLEMENT_DYNCREATE(CPropLdap, CPropPage)

BEGIN_MESSAGE_MAP(CPropLdap, CPropPage)
  ON_BN_CLICKED(IDC_LDAP_USE, OnBoxClicked)
  ON_BN_CLICKED(IDC_LDAP_IS_EXPIRATION, OnBoxClicked)
END_MESSAGE_MAP()

CPropLdap::CPropLdap() : CPropPage(IDD_PROP_LDAP, nullptr) {}

// Since this is a saving exchange, a click can also bring up the time-out message at the end of
// Exchange.
void CPropLdap::OnBoxClicked() { UpdateData(TRUE); }

void CPropLdap::Exchange(CNxDataExchange &x)
{
  const RwPropTable &rows = kRwLdapBindings;
  // Defaults are written before any row is exchanged, so the controls show them, and they replace
  // empty text as well as absent keys. Saving skips this step.
  const bool filling = !Saving(x);
  if (filling)
    for (int i = 0; i < rows.count; ++i)
      if (rows.rows[i].fillDefault && !*GetAttrString(set, NxAtom(rows.rows[i].key)))
        SetAttrString(set, NxAtom(rows.rows[i].key), rows.rows[i].fillDefault);
  // Row 0 has to stay the nxldap_UseLDAP row: its key is read straight afterwards, and when saving
  // it must already hold the new state of the box.
  RwExchangeBinding(x, rows.rows[0]);
  const bool used = !std::strcmp(GetAttrString(set, NxAtom("nxldap_UseLDAP")), "true");
  for (int id : {IDC_LDAP_REQUEST_TIMEOUT, IDC_LDAP_CACHE_TIMEOUT, IDC_LDAP_CACHE_SIZE, IDC_LDAP_IS_EXPIRATION,
                 IDC_LDAP_EXPIRATION, IDC_LDAP_SIZE_LIMIT, IDC_LDAP_DISPLAY_DN})
    EnableControl(id, used);
  // Switched off, the page keeps the other keys as they were.
  if (!used && !filling)
    return;
  // The expiration box enables its number field only after its own row is exchanged, when the key
  // matches the box in either direction.
  for (int i = 1; i < rows.count; ++i) {
    RwExchangeBinding(x, rows.rows[i]);
    if (rows.rows[i].control == IDC_LDAP_IS_EXPIRATION)
      EnableControl(IDC_LDAP_EXPIRATION,
                    used && !std::strcmp(GetAttrString(set, NxAtom("nxldap_is_PasswordExpiration")), "true"));
  }
  // A request may not outlive the TCP session it waits on; the check is
  // skipped while LDAP is off (its fields are greyed then).
  long request = 0, tcp = 0;
  // Both numbers come from the property set, where the loop has just saved the request time-out. A
  // request of 70 against a TCP time-out of 60 fails; equal values pass, and so does a missing
  // one.
  if (!filling && used && IntegerOf(set, "nxldap_RequestTimeout", &request) && IntegerOf(set, "tcptimeout", &tcp) &&
      tcp < request) {
    x.dx->PrepareEditCtrl(IDC_LDAP_REQUEST_TIMEOUT);
    AfxMessageBox(IDS_LDAP_TIMEOUT, MB_OK | MB_ICONEXCLAMATION);
    x.dx->Fail();
  }
}

// ------------------------------------------------------------ High Availability

IMPLEMENT_DYNCREATE(CPropHighAvailability, CPropPage)

BEGIN_MESSAGE_MAP(CPropHighAvailability, CPropPage)
  ON_BN_CLICKED(IDC_HA_CLUSTERS, OnBoxClicked)
  ON_BN_CLICKED(IDC_HA_BACKUP, OnBoxClicked)
END_MESSAGE_MAP()

CPropHighAvailability::CPropHighAvailability() : CPropPage(IDD_PROP_HA, &kRwHighAvailabilityBindings) {}

// Saving, the rule runs first, so that a box it puts back is what is stored.
void CPropHighAvailability::BeforeExchange(CNxDataExchange &x)
{
  if (Saving(x))
    ApplyClusterRule(false);
}

void CPropHighAvailability::Exchange(CNxDataExchange &x)
{
  // With true the rule shows no message and changes no box; it only sets which controls are
  // enabled, and for that the cluster box must already be filled.
  if (!Saving(x))
    ApplyClusterRule(true);
}

// The user hears of the conflict at the click; BeforeExchange applies the same rule again at
// saving.
void CPropHighAvailability::OnBoxClicked() { ApplyClusterRule(false); }

void CPropHighAvailability::ApplyClusterRule(bool filling)
{
  // The objects are queried only when the box is clear, and either a cluster or a gateway marked
  // as a cluster member is enough to put it back.
  if (!filling && !IsChecked(IDC_HA_CLUSTERS) &&
      AnyNetObjectMatches("type = 'gateway_cluster' | (type = 'gateway' & cluster_member = 'true')")) {
    AfxMessageBox(IDS_CLUSTERS_IN_USE, MB_OK | MB_ICONEXCLAMATION);
    CheckDlgButton(IDC_HA_CLUSTERS, BST_CHECKED);
  }
  // Read after the box may have been put back, so a refused clearing leaves the install option
  // enabled.
  EnableControl(IDC_HA_INSTALL_ALL, IsChecked(IDC_HA_CLUSTERS));
  EnableControl(IDC_HA_INSTALL_NOTE, IsChecked(IDC_HA_CLUSTERS));
  if (!filling && !IsChecked(IDC_HA_BACKUP) && AnyNetObjectMatches("backup_gw = 'true'")) {
    AfxMessageBox(IDS_BACKUP_IN_USE, MB_OK | MB_ICONEXCLAMATION);
    CheckDlgButton(IDC_HA_BACKUP, BST_CHECKED);
  }
}

// ------------------------------------------------------------ IP Pool NAT

IMPLEMENT_DYNCREATE(CPropIpPoolNat, CPropPage)

BEGIN_MESSAGE_MAP(CPropIpPoolNat, CPropPage)
  ON_BN_CLICKED(IDC_POOL_ENABLE, OnBoxClicked)
END_MESSAGE_MAP()

CPropIpPoolNat::CPropIpPoolNat() : CPropPage(IDD_PROP_IPPOOL, &kRwIpPoolNatBindings) {}

void CPropIpPoolNat::BeforeExchange(CNxDataExchange &x)
{
  if (Saving(x))
    ApplyPoolRule(false);
}

void CPropIpPoolNat::Exchange(CNxDataExchange &x)
{
  if (!Saving(x))
    ApplyPoolRule(true);
}

void CPropIpPoolNat::OnBoxClicked() { ApplyPoolRule(false); }

// Works like ApplyClusterRule: with filling true, a clear box stays clear even if objects use
// pools.
void CPropIpPoolNat::ApplyPoolRule(bool filling)
{
  if (!filling && !IsChecked(IDC_POOL_ENABLE) && AnyNetObjectMatches("ip_pool_farlink = 'true'")) {
    AfxMessageBox(IDS_IP_POOL_IN_USE, MB_OK | MB_ICONEXCLAMATION);
    CheckDlgButton(IDC_POOL_ENABLE, BST_CHECKED);
  }
  // Taken after the possible re-check; reading it earlier would grey the pool options beside a
  // checked box.
  const bool on = IsChecked(IDC_POOL_ENABLE);
  for (int id : {IDC_POOL_ALLOC_LABEL, IDC_POOL_EXHAUST_LABEL, IDC_POOL_EXHAUST_NONE, IDC_POOL_EXHAUST_LOG,
                 IDC_POOL_EXHAUST_ALERT, IDC_POOL_TRACK_LABEL, IDC_POOL_ALLOC_NONE, IDC_POOL_ALLOC_LOG})
    EnableControl(id, on);
}

// ------------------------------------------------------------ Desktop Security

IMPLEMENT_DYNCREATE(CPropDesktopSecurity, CPropPage)

BEGIN_MESSAGE_MAP(CPropDesktopSecurity, CPropPage)
  ON_BN_CLICKED(IDC_DT_NO_EXPIRY, OnNoExpiry)
  ON_BN_CLICKED(IDC_DT_EXPIRES, OnExpires)
END_MESSAGE_MAP()

CPropDesktopSecurity::CPropDesktopSecurity() : CPropPage(IDD_PROP_DESKTOP, &kRwDesktopSecurityBindings) {}

// The expiry is exchanged last, after the policy's code.
bool CPropDesktopSecurity::Exchanges(const RwPropBinding &row) const { return row.control != IDC_DT_EXPIRY; }

void CPropDesktopSecurity::Exchange(CNxDataExchange &x)
{
  // The result is used without a null test, so the table must keep this row, and the row needs its
  // fillDefault.
  const RwPropBinding *expiry = RwFindBinding(kRwDesktopSecurityBindings, "desktop_password_expiry");
  // Runs in both directions, but only for an absent key; a key that is present but empty is left
  // as it is.
  if (!HasAttr(set, NxAtom(expiry->key)))
    SetAttrString(set, NxAtom(expiry->key), expiry->fillDefault);
  x.DDX_Text(expiry->control, expiry->key, NXX_NUMBER);
  // Enabled only for the exact text "true", so an absent key greys the field.
  EnableControl(IDC_DT_EXPIRY, !std::strcmp(GetAttrString(set, NxAtom("desktop_to_expire_passwords")), "true"));
  if (!Saving(x))
    return;
  CString chosen;
  // The whole name: a cut one could find the code of another policy.
  GetDlgItemText(IDC_DT_POLICY, chosen);
  // If the store, the setup or its code list is missing, the stored code stays, a message appears
  // and the save goes on to the range check.
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  NxSet *codes = setup ? setup->Find(NxAtom("desktop_policies_codes")) : nullptr;
  if (codes) {
    // A policy without a code takes none: the old code named another one.
    // An empty list chose nothing and changes nothing.
    NxSet *code = chosen.IsEmpty() ? nullptr : codes->Find(NxAtom(chosen.GetString()));
    if (code)
      SetAttrString(set, NxAtom("desktop_security_policy_code"), code->Name().Text());
    else if (!chosen.IsEmpty())
      set->Remove(NxAtom("desktop_security_policy_code"));
  } else {
    AfxMessageBox(IDS_DESKTOP_SETUP_MISSING, MB_OK | MB_ICONEXCLAMATION);
  }
  // Reached only when saving, after the policy code has been updated.
  x.DDV_NumberRange(expiry->control, expiry->low, expiry->high, 0);
}

void CPropDesktopSecurity::OnNoExpiry()
{
  // Exchange enables the expiry field from this key, not from the buttons, so the key and the
  // control change together here. The number already typed stays in the field.
  SetAttrString(set, NxAtom("desktop_to_expire_passwords"), "false");
  EnableControl(IDC_DT_EXPIRY, false);
}

void CPropDesktopSecurity::OnExpires()
{
  SetAttrString(set, NxAtom("desktop_to_expire_passwords"), "true");
  EnableControl(IDC_DT_EXPIRY, true);
}
