/*
 * Edits the IKE attributes of a host in the property set the page is bound to. Opening writes
 * defaults for absent attributes, fills the method list from the store's definitions and only then
 * lets a data exchange do more than bind controls, because saving rebuilds the stored methods from
 * the list's checked rows. The checks on saving come last and read what the exchange has just
 * stored. Secret changes go to a queue shared with the caller, which Cancel cuts back to its
 * length at opening.
 */
#include "vpn/ikepage.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxencobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/editorhost.h"
#include "vpn/res/rwikeres.h"
#include "vpn/matchdlgs.h"
#include "vpn/sharedsecretdlg.h"
#include "nxobj/objtype.h"

namespace {

const char *Text(NxSet *set, const char *key) { return set ? GetAttrString(set, NxAtom(key)) : ""; }

// A list item is an entry with an empty key whose value's own name is the item; entries with a key
// are passed over. The comparison is case-sensitive, so "des" does not match "DES".
bool ListHas(NxSet *list, const char *name)
{
  for (int i = 0; list && i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text() && strcmp(list->ValueAt(i)->Name().Text(), name) == 0)
      return true;
  return false;
}

// Builds the form ListHas reads: {"DES", "3DES"} becomes two entries with empty keys, named DES
// and 3DES.
void SetList(NxSet *set, const char *key, std::initializer_list<const char *> items)
{
  NxSet *list = new NxSet(NxAtom(key));
  for (const char *item : items)
    list->Add(NxAtom(""), new NxSet(NxAtom(item)));
  set->Set(NxAtom(key), list);
}

// A null list counts as empty, and so does one that holds only keyed entries.
bool HasItems(NxSet *list)
{
  for (int i = 0; list && i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text())
      return true;
  return false;
}

}  // namespace

IMPLEMENT_DYNCREATE(CNxEncHostISAKMPDlg, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CNxEncHostISAKMPDlg, CNxPropertyPage)
  ON_BN_CLICKED(IDC_IKE_PRESHARED, OnPreSharedClicked)
  ON_BN_CLICKED(IDC_IKE_SIGNATURES, OnSignaturesClicked)
  ON_BN_CLICKED(IDC_IKE_SECRETS, OnEditSecrets)
  ON_BN_CLICKED(IDC_IKE_CONFIGURE, OnConfigure)
END_MESSAGE_MAP()

CNxEncHostISAKMPDlg::CNxEncHostISAKMPDlg() : CNxPropertyPage(IDD_IKE_PAGE), m_policy(RW_PERM_EVERYTHING, 0) {}

// Both pointers are borrowed and may be null. The page deletes objects it takes off the queue, but
// not the queue itself.
CNxEncHostISAKMPDlg::CNxEncHostISAKMPDlg(CObList *pending, CNxObjectCategory *certificates)
    : CNxPropertyPage(IDD_IKE_PAGE), m_pending(pending), m_certificates(certificates),
      m_policy(RW_PERM_EVERYTHING, 0)
{
}

bool CNxEncHostISAKMPDlg::Checked(int id) const
{
  return GetDlgItem(id) && IsDlgButtonChecked(id) == BST_CHECKED;
}

bool CNxEncHostISAKMPDlg::HasSignedCertificate() const
{
  POSITION pos = m_certificates ? m_certificates->GetStartPosition() : nullptr;
  while (pos) {
    CNxObject *certificate = nullptr;
    m_certificates->GetNextObject(pos, certificate);
    if (certificate && strcmp(Text(certificate->GetSet(), "status"), "signed") == 0)
      return true;
  }
  return false;
}

BOOL CNxEncHostISAKMPDlg::OnInitDialog()
{
  m_policy.dialog = this;
  for (int id : {int(IDC_IKE_SECRETS), int(IDC_IKE_CONFIGURE)})
    if (CWnd *button = GetDlgItem(id)) {
      m_policy.controls.push_back(button->m_hWnd);
      m_policy.relabels[button->m_hWnd] = 684;
    }
  BOOL result = CNxPropertyPage::OnInitDialog();
  if (!set)
    return result;
  // Changes queued before this point belong to earlier runs of the sheet; OnReset keeps this many.
  m_pendingAtStart = m_pending ? int(m_pending->GetCount()) : 0;
  CString current;
  AfxLoadString(IDS_IKE_VERSION, current);
  bool currentVersion = strcmp(Text(set, "nxver"), current) == 0;
  bool module = objtype_word_is(set, "firewall", "installed");
  CWnd *subnets = GetDlgItem(IDC_IKE_SUBNETS);
  // Modules before 4.1 do not exchange keys for subnets.
  bool oldModule = module && !currentVersion;
  // An absent attribute gets its default from the module: "false" with the box disabled for an old
  // one, "true" otherwise, hosts without a module included. A stored "false" on an old module also
  // disables the box, while a stored "true" is left as it is.
  if (!set->Find(NxAtom("ISAKMP_subnet_support"))) {
    SetAttrString(set, NxAtom("ISAKMP_subnet_support"), oldModule ? "false" : "true");
    if (subnets)
      subnets->EnableWindow(!oldModule);
    CheckDlgButton(IDC_IKE_SUBNETS, oldModule ? BST_UNCHECKED : BST_CHECKED);
  } else if (strcmp(Text(set, "ISAKMP_subnet_support"), "false") == 0 && oldModule) {
    if (subnets)
      subnets->EnableWindow(FALSE);
    CheckDlgButton(IDC_IKE_SUBNETS, BST_UNCHECKED);
  }
  if (!set->Find(NxAtom("isakmpkeymanager")))
    SetAttrString(set, NxAtom("isakmpkeymanager"), "");
  // The encryption list alone decides whether defaults are due: when it is absent, the hash list
  // is written with it.
  if (!set->Find(NxAtom("isakmp.encmethods"))) {
    if (module) {
      SetList(set, "isakmp.encmethods", {"DES", "3DES", "CAST"});
      SetList(set, "isakmp.hashmethods", {"MD5", "SHA1"});
      SetAttrString(set, NxAtom("ISAKMP_aggressive_support"), "true");
    } else {
      SetList(set, "isakmp.encmethods", {"DES"});
      SetList(set, "isakmp.hashmethods", {"MD5"});
    }
  }
  CNxObjectStore *store = GetObjectStore();
  NxSet *methods = store ? store->GetEncryptionMethods() : nullptr;
  NxSet *isakmp = methods ? methods->Find(NxAtom("isakmp_encryption")) : nullptr;
  NxSet *phase1 = isakmp ? isakmp->Find(NxAtom("phase1_encryption")) : nullptr;
  NxSet *chosen = set->Find(NxAtom("isakmp.encmethods"));
  for (int i = 0; phase1 && i < phase1->Count(); ++i) {
    if (*phase1->KeyAt(i).Text())
      continue;
    auto *method = new CNxEncMethodObj;
    // Each row gets its own copy, so the check marks and the row's life do not touch the store's
    // definition.
    method->AttachSet(nxset_copy(phase1->ValueAt(i), -1));
    if (ListHas(chosen, method->GetName()))
      method->AddFlags(NXOBJ_CHECKED);
    m_methods.AddObject(method);
  }
  // Must be set before UpdateData, or the exchange stops after binding the list and the check
  // boxes stay unfilled.
  m_ready = true;
  UpdateData(FALSE);
  // Hybrid mode: a current internal module with a certificate of the
  // management station's own CA.
  double version = module ? atof(Text(set, "nxver")) : 0;
  bool ownCa = false;
  POSITION pos = m_certificates ? m_certificates->GetStartPosition() : nullptr;
  while (pos && !ownCa) {
    CNxObject *certificate = nullptr;
    m_certificates->GetNextObject(pos, certificate);
    NxSet *ca = certificate && certificate->GetSet() ? certificate->GetSet()->Find(NxAtom("ca")) : nullptr;
    ownCa = ca && strcmp(Text(ca, "refname"), "#_MgmtInternalCA") == 0;
  }
  // Without a module the version is 0 and fails the 4.1 test, whatever the host's set says.
  if (CWnd *hybrid = GetDlgItem(IDC_IKE_HYBRID))
    hybrid->EnableWindow(objtype_word_is(set, "location", "internal") && version >= 4.1 && ownCa);
  UpdateButtons();
  return result;
}

void CNxEncHostISAKMPDlg::UpdateButtons()
{
  if (CWnd *secrets = GetDlgItem(IDC_IKE_SECRETS))
    secrets->EnableWindow(Checked(IDC_IKE_PRESHARED));
  if (CWnd *configure = GetDlgItem(IDC_IKE_CONFIGURE))
    configure->EnableWindow(Checked(IDC_IKE_SIGNATURES));
  // Applied after the EnableWindow calls because the policy covers the same two buttons and must
  // have the last word on them.
  m_policy.Apply();
}

void CNxEncHostISAKMPDlg::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set || !GetSafeHwnd())
    return;
  DDX_Control(dx, IDC_IKE_METHODS, m_methods);
  // Until OnInitDialog has filled the list, a save would replace the stored methods with an empty
  // list.
  if (!m_ready)
    return;
  bool saving = dx->m_bSaveAndValidate;
  if (saving) {
    // Checked rows are stored by name in list order. A stored method that has no row is dropped
    // here, and with no row checked the list is empty, which the last check below refuses.
    NxSet *list = new NxSet(NxAtom("isakmp.encmethods"));
    for (int i = 0; i < m_methods.GetCount(); ++i) {
      auto *method = static_cast<CNxObject *>(m_methods.GetItemDataPtr(i));
      if (method && (method->GetFlags() & NXOBJ_CHECKED))
        list->Add(NxAtom(""), new NxSet(NxAtom(method->GetName())));
    }
    RemoveAttr(set, NxAtom("isakmp.encmethods"));
    set->Set(NxAtom("isakmp.encmethods"), list);
  }
  CNxDataExchange x(dx, set, this);
  x.DDX_CheckInList(IDC_IKE_MD5, "isakmp.hashmethods", "MD5", 1, 0);
  x.DDX_CheckInList(IDC_IKE_SHA1, "isakmp.hashmethods", "SHA1", 0, 0);
  x.DDX_CheckInList(IDC_IKE_PRESHARED, "isakmp.authmethods", "pre-shared", 1, 0);
  x.DDX_CheckInList(IDC_IKE_SIGNATURES, "isakmp.authmethods", "signatures", 0, 0);
  x.DDX_CheckInList(IDC_IKE_HYBRID, "isakmp.authmethods", "hybrid", 0, 0);
  x.DDX_CheckBool(IDC_IKE_AGGRESSIVE, "ISAKMP_aggressive_support", "true", "false", 0);
  x.DDX_CheckBool(IDC_IKE_SUBNETS, "ISAKMP_subnet_support", "true", "false", 0);
  if (!saving) {
    m_policy.Apply();
    return;
  }
  // In MFC, Fail leaves the exchange by an exception, so the first check that fails is the only
  // one to show a message. The PrepareCtrl before it names the control that gets the focus.
  NxSet *auth = set->Find(NxAtom("isakmp.authmethods"));
  if (!HasItems(auth)) {
    dx->PrepareCtrl(IDC_IKE_PRESHARED);
    AfxMessageBox(IDS_IKE_NEED_AUTH, MB_OK);
    dx->Fail();
  }
  // Signatures need matching criteria, and which attribute holds them follows the same split
  // between internal and other hosts as OnConfigure. Only its presence is tested, not its content.
  if (ListHas(auth, "signatures")) {
    bool internal = objtype_word_is(set, "location", "internal");
    if (!set->Find(NxAtom(internal ? "isakmp.allowed_cert" : "isakmp.allowed_ca"))) {
      dx->PrepareCtrl(IDC_IKE_SIGNATURES);
      AfxMessageBox(IDS_IKE_NEED_MATCHING, MB_OK);
      dx->Fail();
    }
  }
  if (!Checked(IDC_IKE_MD5) && !Checked(IDC_IKE_SHA1)) {
    dx->PrepareCtrl(IDC_IKE_MD5);
    AfxMessageBox(kRwIkeNeedIntegrity, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  if (!HasItems(set->Find(NxAtom("isakmp.encmethods")))) {
    dx->PrepareCtrl(IDC_IKE_METHODS);
    AfxMessageBox(IDS_IKE_NEED_METHOD, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
}

void CNxEncHostISAKMPDlg::OnPreSharedClicked()
{
  // The box has already changed when the click arrives, so unchecked means it was just cleared.
  // Cancel sets it back; the set needs no undoing, as the authentication methods are written only
  // on saving.
  if (!Checked(IDC_IKE_PRESHARED) &&
      AfxMessageBox(IDS_IKE_DROP_SECRETS, MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL) {
    CheckDlgButton(IDC_IKE_PRESHARED, BST_CHECKED);
    return;
  }
  UpdateButtons();
}

void CNxEncHostISAKMPDlg::OnSignaturesClicked()
{
  if (Checked(IDC_IKE_SIGNATURES) && objtype_word_is(set, "location", "internal") && !HasSignedCertificate()) {
    CString text;
    AfxFormatString1(text, IDS_IKE_NO_CERTIFICATE, set ? set->Name().Text() : "");
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    CheckDlgButton(IDC_IKE_SIGNATURES, BST_UNCHECKED);
  }
  // Also reached after the refusal above, since CheckDlgButton sends no click of its own. The
  // stored match goes at once, without waiting for a save.
  if (!Checked(IDC_IKE_SIGNATURES) && set)
    RemoveAttr(set, NxAtom("isakmp.allowed_cert"));
  UpdateButtons();
}

void CNxEncHostISAKMPDlg::OnEditSecrets()
{
  if (!set)
    return;
  // Cancel puts back the secrets the dialog was opened with, those set by
  // earlier runs of this session included; nothing more is undone here.
  CSharedSecretDlg dialog(set, this, m_pending);
  dialog.DoModal();
}

void CNxEncHostISAKMPDlg::OnConfigure()
{
  if (!set)
    return;
  if (objtype_word_is(set, "location", "internal")) {
    CCertificateMatchDlg dialog(set, m_certificates, this);
    dialog.DoModal();
    return;
  }
  // The dialog works on a copy, so Cancel leaves the host's set untouched. The internal branch
  // above hands over the live set instead.
  NxSet *copy = nxset_addref(nxset_copy(set, -1));
  CPublicKeyMatchDlg dialog(copy, this);
  if (dialog.DoModal() == IDOK) {
    // The set is emptied and refilled in place, so the page's pointer to it stays valid. Adding in
    // index order keeps the order of the entries and any repeated keys, such as the empty keys of
    // list items.
    while (set->Count() > 0)
      set->RemoveAt(0);
    for (int i = 0; i < copy->Count(); ++i)
      set->Add(copy->KeyAt(i), copy->ValueAt(i));
  }
  nxset_release(copy);
}

void CNxEncHostISAKMPDlg::OnReset()
{
  // Relies on new changes being appended at the tail. With 2 queued at opening and 5 now, the last
  // three are deleted and the first two stay for the caller.
  while (m_pending && int(m_pending->GetCount()) > m_pendingAtStart)
    delete static_cast<CNxObject *>(m_pending->RemoveTail());
  CNxPropertyPage::OnReset();
}
