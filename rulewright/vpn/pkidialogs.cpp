/*
 * Runs two dialogs that have the server generate keys for a host's certificate: one through
 * Dorazor, one producing a certificate request. In both, the saving exchange first writes the
 * fields into the certificate's set, then checks them, copies the set into a request body and runs
 * the operation before returning. An apply function stores the result in the same set and leaves a
 * pending-operation marker there. The body must be built after the exchange, or the copy would
 * lack what the user has just entered.
 */
#include "vpn/pkidialogs.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/secretfield.h"
#include "common/nxbaseobj.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "nxu/dn.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "vpn/keyrequests.h"
#include "vpn/res/rwcertres.h"

namespace {

const char *Text(NxSet *set, const char *key) { return set ? GetAttrString(set, NxAtom(key)) : ""; }

// The host matches its peers by this certificate's DN.
bool HostMatchesBy(NxSet *host, NxSet *certificate)
{
  // Both conditions are needed: a host that names this certificate but holds no isakmp.dn is not
  // given one. The name must match in letter case as well.
  return host && host->Find(NxAtom("isakmp.dn")) &&
         strcmp(Text(host, "isakmp.allowed_cert"), certificate->Name().Text()) == 0;
}

std::string Trimmed(const char *text)
{
  // For two spaces, "CN=a", a space and a tab, the first kept character is at 2 and the last at 5,
  // so 5 - 2 + 1 = 4 characters remain. Null or blank text gives the empty string.
  std::string s = text ? text : "";
  size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

NxSet *RwPkiObjectElement(NxSet *certificate, NxSet *host)
{
  // The extra reference belongs to the caller, who must release it.
  NxSet *element = nxset_addref(nxset_copy(certificate, -1));
  element->Rename(NxAtom(""));
  // The reference names the host, not the certificate, whose name travels as certname below.
  if (host)
    element->Set(NxAtom("#name"), MakeObjectRef(host));
  // Taken from the original, because the copy's name has just been blanked.
  element->Set(NxAtom("certname"), new NxSet(certificate->Name()));
  return element;
}

NxSet *RwPkiRequestBody(NxSet *certificate, NxSet *host)
{
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  NxSet *element = RwPkiObjectElement(certificate, host);
  body->Set(NxAtom("object"), element);
  // The body holds its own reference, so only the body is left for the caller to release.
  nxset_release(element);
  return body;
}

void RwApplyDorazorResult(NxSet *certificate, NxSet *host, NxSet *result)
{
  if (!certificate || !result)
    return;
  const char *dn = Text(result, "dn");
  SetAttrString(certificate, NxAtom("dn"), dn);
  // The host keeps a copy of the DN for matching; it must follow the certificate's, or the two
  // would disagree after a new DN is issued.
  if (HostMatchesBy(host, certificate))
    SetAttrString(host, NxAtom("isakmp.dn"), dn);
  // This status is also what makes CCertificateMatchDlg list the certificate.
  SetAttrString(certificate, NxAtom("status"), "signed");
  SetAttrString(certificate, NxAtom("temp_cert"), Text(result, "host_cert"));
  SetAttrString(certificate, NxAtom("pkisignkey"), Text(result, "key-id"));
  // Only the exact text "true" stores the new CA's details; otherwise these attributes stay as
  // they were.
  if (strcmp(Text(result, "ca_cert_changed"), "true") == 0) {
    SetAttrString(certificate, NxAtom("_cachange"), "");
    SetAttrString(certificate, NxAtom("_dn"), Text(result, "new-ca-dn"));
    SetAttrString(certificate, NxAtom("_cacertificate"), Text(result, "new-ca-key-id"));
  }
  // Set here, which is why RunGeneration passes no marker to RunKeyOperation.
  SetAttrString(certificate, NxAtom("#dorazor-pki-gen"), "true");
}

void RwApplyCertRequestResult(NxSet *certificate, NxSet *result)
{
  if (!certificate || !result)
    return;
  // Until the status becomes "signed", CCertificateMatchDlg does not offer this certificate. The
  // dn is not touched here, since the dialog has already written it.
  SetAttrString(certificate, NxAtom("status"), "unsigned");
  SetAttrString(certificate, NxAtom("temp_cert"), Text(result, "host_certreq"));
  SetAttrString(certificate, NxAtom("pkisignkey"), Text(result, "key-id"));
  SetAttrString(certificate, NxAtom("#certreq-pki-gen"), "true");
}

// ------------------------------------------------------------ Dorazor

BEGIN_MESSAGE_MAP(CDorazorKeyGenDlg, CDialog)
  ON_BN_CLICKED(IDC_DORAZOR_INIT, UpdateMode)
  ON_BN_CLICKED(IDC_DORAZOR_RECOVER, UpdateMode)
  ON_BN_CLICKED(IDC_DORAZOR_REFRESH, UpdateMode)
END_MESSAGE_MAP()

CDorazorKeyGenDlg::CDorazorKeyGenDlg(NxSet *certificate, NxSet *host, CWnd *parent)
    : CDialog(IDD_DORAZOR_KEYGEN, parent), m_certificate(certificate), m_host(host)
{
}

CDorazorKeyGenDlg::~CDorazorKeyGenDlg() = default;

BOOL CDorazorKeyGenDlg::OnInitDialog()
{
  BOOL result = CDialog::OnInitDialog();
  if (auto *auth = dynamic_cast<CEdit *>(GetDlgItem(IDC_DORAZOR_AUTH)))
    auth->LimitText(15);
  // Refreshing needs an earlier key, known by the pkisignkey that the apply functions store.
  if (!m_certificate || !m_certificate->Find(NxAtom("pkisignkey")))
    if (CWnd *refresh = GetDlgItem(IDC_DORAZOR_REFRESH))
      refresh->EnableWindow(FALSE);
  // Follows the base call, whose data exchange sets the radio buttons that UpdateMode reads.
  UpdateMode();
  return result;
}

void CDorazorKeyGenDlg::UpdateMode()
{
  bool refresh = IsDlgButtonChecked(IDC_DORAZOR_REFRESH) == BST_CHECKED;
  for (int id : {IDC_DORAZOR_REF, IDC_DORAZOR_AUTH, IDC_DORAZOR_REF_LABEL, IDC_DORAZOR_AUTH_LABEL,
                 IDC_DORAZOR_SETUP_GROUP})
    if (CWnd *control = GetDlgItem(id))
      control->ShowWindow(refresh ? SW_HIDE : SW_SHOW);
}

void CDorazorKeyGenDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_certificate)
    return;
  // The authorization code goes from its field to the request as one held
  // secret, of at most 15 characters.
  NxSecret auth;
  if (dx->m_bSaveAndValidate)
    NxReadSecretFromField(this, IDC_DORAZOR_AUTH, auth);
  // The order must match the radio buttons, which start at IDC_DORAZOR_INIT, because the choice is
  // stored by position.
  static const char *const kModes[] = {"init", "recover", "refresh"};
  CNxDataExchange x(dx, m_certificate, this);
  x.DDX_RadioChoice(IDC_DORAZOR_INIT, "gen_mode", kModes, 3, nullptr, 0);
  if (!dx->m_bSaveAndValidate || !GetSession())
    return;
  NxSet *body = RwPkiRequestBody(m_certificate, m_host);
  CString refText;
  GetDlgItemText(IDC_DORAZOR_REF, refText);
  // Text that does not start with a number, such as "" or "abc", gives 0 and is rejected below
  // together with negative values. Refresh skips this check and sends neither ref nor auth.
  long ref = strtol(refText, nullptr, 10);
  if (IsDlgButtonChecked(IDC_DORAZOR_REFRESH) != BST_CHECKED) {
    if (ref <= 0 || auth.IsEmpty()) {
      // Released before Fail, which leaves the function without reaching the release at the end.
      nxset_release(body);
      dx->PrepareEditCtrl(ref <= 0 ? IDC_DORAZOR_REF : IDC_DORAZOR_AUTH);
      AfxMessageBox(IDS_PKI_REQUIRED_VALUES, MB_OK);
      dx->Fail();
    }
    // The reference number and code go on the body beside the object, so they are not stored in
    // the certificate's set.
    SetAttrString(body, NxAtom("ref"), std::to_string(ref).c_str());
    // The same limit as the edit field: 9 characters are sent as 9, 20 as the first 15.
    NxSetSecretAttr(body, "auth", auth.Get(), auth.GetLength() < 15 ? auth.GetLength() : 15);
  }
  RunGeneration(body);
  nxset_release(body);
}

void CDorazorKeyGenDlg::RunGeneration(NxSet *body)
{
  // Local copies let the callback capture the two sets without capturing the dialog.
  NxSet *certificate = m_certificate, *host = m_host;
  RunKeyOperation(certificate, "dorazor-pki-gen-key", body, IDS_PKI_GENERATING, IDS_PKI_GENERATING_CAPTION,
                  [certificate, host](NxSet *result) { RwApplyDorazorResult(certificate, host, result); }, nullptr);
}

// ------------------------------------------------------------ request

CCertRequestDlg::CCertRequestDlg(NxSet *certificate, NxSet *host, CWnd *parent)
    : CDialog(IDD_CERT_REQUEST, parent), m_certificate(certificate), m_host(host)
{
}

void CCertRequestDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_certificate)
    return;
  CNxDataExchange x(dx, m_certificate, this);
  x.DDX_Text(IDC_CERT_REQUEST_DN, "dn", 0);
  if (!dx->m_bSaveAndValidate)
    return;
  // The trimmed text serves only the checks; the set keeps what the exchange wrote.
  std::string dn = Trimmed(Text(m_certificate, "dn"));
  // An empty DN passes here, because whether it is acceptable depends on the key tested below.
  if (!dn.empty() && !dn_is_valid(dn.c_str())) {
    dx->PrepareEditCtrl(IDC_CERT_REQUEST_DN);
    AfxMessageBox(IDS_PKI_BAD_DN, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  // Without a session the DN is still stored, but nothing is requested.
  if (!GetSession())
    return;
  // An empty DN is accepted only when the certificate already has a pkisignkey; a first request
  // must name one.
  if (!m_certificate->Find(NxAtom("pkisignkey")) && dn.empty()) {
    dx->PrepareEditCtrl(IDC_CERT_REQUEST_DN);
    AfxMessageBox(IDS_PKI_REQUIRED_VALUES, MB_OK);
    dx->Fail();
  }
  NxSet *body = RwPkiRequestBody(m_certificate, m_host);
  RunGeneration(body);
  nxset_release(body);
}

void CCertRequestDlg::RunGeneration(NxSet *body)
{
  // The host is not captured, because this result leaves the DN, and so the host's matching,
  // unchanged.
  NxSet *certificate = m_certificate;
  RunKeyOperation(certificate, "gen-pki-cert-req", body, IDS_PKI_GENERATING, IDS_PKI_GENERATING_CAPTION,
                  [certificate](NxSet *result) { RwApplyCertRequestResult(certificate, result); }, nullptr);
}
