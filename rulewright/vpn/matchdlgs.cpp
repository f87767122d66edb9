/*
 * Edits the isakmp.* matching criteria on a gateway's set through two dialogs. One lets the user
 * choose a CA and tick the fields to match; the other picks a single certificate and derives DN,
 * criteria and CA from it. Loading fills the controls from the set and then applies the write
 * permission policy. Saving in the first dialog lets the exchange write the fields, then checks
 * them as they stand in the set, so the checks must follow the exchange calls.
 */
#include "vpn/matchdlgs.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "nxu/dn.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/editorhost.h"
#include "vpn/res/rwikeres.h"
#include "nxobj/objtype.h"

namespace {

const char *Text(NxSet *set, const char *key) { return set ? GetAttrString(set, NxAtom(key)) : ""; }

// Items of a list are entries with an empty key whose value's name is the word. A list holding the
// items DN and Email answers true for "DN" and false for "dn", since letter case counts. Entries
// with a key are passed over, and a null list has nothing.
bool ListHas(NxSet *list, const char *name)
{
  for (int i = 0; list && i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text() && strcmp(list->ValueAt(i)->Name().Text(), name) == 0)
      return true;
  return false;
}

// A list that is null or holds only keyed entries counts as empty.
bool HasItems(NxSet *list)
{
  for (int i = 0; list && i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text())
      return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------ external gateways

CPublicKeyMatchDlg::CPublicKeyMatchDlg(NxSet *set, CWnd *parent)
    : CDialog(IDD_PUBLIC_KEY_MATCH, parent), m_set(set), m_policy(RW_PERM_EVERYTHING, 0)
{
  RwAddIkePageResources();
}

BOOL CPublicKeyMatchDlg::OnInitDialog()
{
  // The policy must be set up before the base call, because that runs the first data exchange,
  // which ends in m_policy.Apply().
  m_policy.dialog = this;
  if (CWnd *cancel = GetDlgItem(IDCANCEL))
    m_policy.controls.push_back(cancel->m_hWnd);
  return CDialog::OnInitDialog();
}

void CPublicKeyMatchDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_set)
    return;
  DDX_Control(dx, IDC_MATCH_CA, m_cas);
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *servers = store ? store->GetCategory(NXCAT_SERVERS) : nullptr;
  CNxDataExchange x(dx, m_set, this);
  bool saving = dx->m_bSaveAndValidate;
  if (!saving) {
    // The list must be filled before the selection is worked out below, which searches the combo's
    // own items.
    x.FillObjects(IDC_MATCH_CA, servers, nullptr, "type = 'ca'", 1);
    m_cas.SetItemHeightFromObjects(20);
  }
  // The three boxes share one list attribute, each standing for its own word in it.
  x.DDX_CheckInList(IDC_MATCH_DN, "isakmp.matchpeer", "DN", 1, 0);
  x.DDX_CheckInList(IDC_MATCH_DNS_IP, "isakmp.matchpeer", "DNS/IP", 0, 0);
  x.DDX_CheckInList(IDC_MATCH_EMAIL, "isakmp.matchpeer", "Email", 0, 0);
  x.DDX_Text(IDC_MATCH_DN_TEXT, "isakmp.dn", 0);
  x.DDX_Text(IDC_MATCH_EMAIL_TEXT, "isakmp.email", 0);
  if (!saving) {
    int any = -1, named = -1;
    CNxObject *ca = m_set->Find(NxAtom("isakmp.allowed_ca")) ? FindRefObject(servers, m_set, "isakmp.allowed_ca")
                                                              : nullptr;
    for (int i = 0; i < m_cas.GetCount(); ++i) {
      auto *object = reinterpret_cast<CNxObject *>(m_cas.GetItemData(i));
      if (object && strcasecmp(object->GetName(), "Any") == 0 && any < 0)
        any = i;
      if (object && object == ca)
        named = i;
    }
    // The stored CA wins, then the first item named "Any" in any letter case, then no selection.
    // With Any at 0 and the stored CA at 3, item 3 is selected; if the stored CA is not in the
    // list, item 0 is.
    m_cas.SetCurSel(named >= 0 ? named : any);
    // With no criteria stored yet, an installed firewall starts with DNS/IP ticked. Only the
    // control changes here; the set is written on saving.
    if (!m_set->Find(NxAtom("isakmp.matchpeer")) && objtype_word_is(m_set, "firewall", "installed"))
      CheckDlgButton(IDC_MATCH_DNS_IP, BST_CHECKED);
    m_policy.Apply();
    return;
  }
  int at = m_cas.GetCurSel();
  CNxObject *ca = at >= 0 ? reinterpret_cast<CNxObject *>(m_cas.GetItemData(at)) : nullptr;
  if (!ca) {
    dx->PrepareCtrl(IDC_MATCH_CA);
    AfxMessageBox(IDS_MATCH_NEED_CA, MB_OK | MB_ICONWARNING);
    // Fail leaves the function, so ca is not null from here on.
    dx->Fail();
  }
  m_set->Set(NxAtom("isakmp.allowed_ca"), MakeRefToObject(ca));
  // Read after the exchange above, so the list reflects the boxes as ticked now.
  NxSet *match = m_set->Find(NxAtom("isakmp.matchpeer"));
  if (ListHas(match, "DN")) {
    std::string dn = Text(m_set, "isakmp.dn");
    if (dn.empty()) {
      dx->PrepareEditCtrl(IDC_MATCH_DN_TEXT);
      AfxMessageBox(IDS_MATCH_NEED_DN, MB_OK);
      dx->Fail();
    }
    if (!dn_is_valid(dn.c_str())) {
      dx->PrepareEditCtrl(IDC_MATCH_DN_TEXT);
      AfxMessageBox(IDS_MATCH_BAD_DN, MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
  }
  // Matching on nothing is allowed, but only once the user confirms it.
  if (!HasItems(match) && AfxMessageBox(IDS_MATCH_NOTHING, MB_YESNO) != IDYES) {
    dx->PrepareCtrl(IDC_MATCH_DN);
    dx->Fail();
  }
  if (ListHas(match, "Email") && !*Text(m_set, "isakmp.email")) {
    dx->PrepareEditCtrl(IDC_MATCH_EMAIL_TEXT);
    AfxMessageBox(IDS_MATCH_NEED_EMAIL, MB_OK);
    dx->Fail();
  }
}

// ------------------------------------------------------------ internal gateways

CCertificateMatchDlg::CCertificateMatchDlg(NxSet *set, CNxObjectCategory *certificates, CWnd *parent)
    : CDialog(IDD_CERTIFICATE_MATCH, parent), m_set(set), m_certificates(certificates),
      m_policy(RW_PERM_EVERYTHING, 0)
{
  RwAddIkePageResources();
}

BOOL CCertificateMatchDlg::OnInitDialog()
{
  m_policy.dialog = this;
  if (CWnd *cancel = GetDlgItem(IDCANCEL))
    m_policy.controls.push_back(cancel->m_hWnd);
  return CDialog::OnInitDialog();
}

void CCertificateMatchDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  auto *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_MATCH_CERTIFICATE));
  if (!m_set || !combo)
    return;
  dx->PrepareCtrl(IDC_MATCH_CERTIFICATE);
  if (!dx->m_bSaveAndValidate) {
    combo->ResetContent();
    POSITION pos = m_certificates ? m_certificates->GetStartPosition() : nullptr;
    while (pos) {
      CNxObject *certificate = nullptr;
      m_certificates->GetNextObject(pos, certificate);
      // Only signed certificates are offered; a missing status reads as different from "signed".
      if (certificate && strcmp(Text(certificate->GetSet(), "status"), "signed") == 0)
        combo->AddString(certificate->GetName());
    }
    // Added last, so the index returned stays valid for the default selection.
    int any = combo->AddString("Any");
    int selected = any;
    // The certificate named, exactly: one no longer signed selects nothing.
    if (m_set->Find(NxAtom("isakmp.allowed_cert"))) {
      // The search covers the Any row too, so a stored "Any" selects it. The loop ends at the
      // first match, and -1 remains when there is none.
      selected = -1;
      const char *allowed = Text(m_set, "isakmp.allowed_cert");
      for (int i = 0; i < combo->GetCount() && selected < 0; ++i) {
        CString text;
        combo->GetLBText(i, text);
        if (strcasecmp(text, allowed) == 0)
          selected = i;
      }
    }
    combo->SetCurSel(selected);
    m_policy.Apply();
    return;
  }
  int at = combo->GetCurSel();
  if (at < 0) {
    AfxMessageBox(IDS_MATCH_NEED_CA, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  CString chosen;
  combo->GetLBText(at, chosen);
  SetAttrString(m_set, NxAtom("isakmp.allowed_cert"), chosen);
  // These three follow from the certificate, so the values of the previous choice are cleared
  // first. Choosing Any normally ends with them absent.
  for (const char *key : {"isakmp.dn", "isakmp.matchpeer", "isakmp.allowed_ca"})
    RemoveAttr(m_set, NxAtom(key));
  CNxObject *certificate = m_certificates ? m_certificates->Lookup(chosen) : nullptr;
  // The exact comparison makes sure that criteria are derived only from a certificate bearing the
  // chosen name, whatever Lookup accepts.
  if (certificate && certificate->GetSet() && strcmp(certificate->GetName(), chosen) == 0) {
    SetAttrString(m_set, NxAtom("isakmp.dn"), Text(certificate->GetSet(), "dn"));
    // One item with an empty key, the form that ListHas and HasItems read.
    NxSet *match = new NxSet(NxAtom("isakmp.matchpeer"));
    match->Add(NxAtom(""), new NxSet(NxAtom("DN")));
    m_set->Set(NxAtom("isakmp.matchpeer"), match);
    CNxObjectStore *store = GetObjectStore();
    // If the certificate's CA reference cannot be resolved, isakmp.allowed_ca stays removed.
    if (CNxObject *ca = FindRefObject(store ? store->GetCategory(NXCAT_SERVERS) : nullptr, certificate->GetSet(), "ca"))
      m_set->Set(NxAtom("isakmp.allowed_ca"), MakeRefToObject(ca));
  }
}
