/*
 * Edits a working copy of one host certificate and runs the key, view and import operations for
 * it. EditCertificate copies the entry, opens the dialog on the copy and assigns the copy back
 * only when the run is accepted. The type of the chosen CA sets m_kind, which picks the visible
 * controls, the key generation dialog and the conflict checks. Generate and Get first save the
 * controls with UpdateData(TRUE), so DoDataExchange is the common gate for nickname, keys and CA.
 * The host set is passed straight through, so changes to its isakmp attributes land on the
 * caller's set.
 */
#include "vpn/certpropsdlg.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxu/safefile.h"
#include "platform/core/apphooks.h"
#include "platform/qt/afxids.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/filedlg.h"
#include "rules/certdialogs.h"
#include "rules/editcopy.h"
#include "rules/editorhost.h"
#include "vpn/pkidialogs.h"
#include "vpn/res/rwcertres.h"

namespace {

// The type condition binds the whole parenthesised choice, so an object that is not a CA is left
// out even when one of the alternatives fits it.
const char kCaQuery[] = "(ca_type = 'Dorazor' | ca_type = 'TunvaraCM' | cacertificate = '') & type = 'ca'";
// The largest certificate file sent.
constexpr size_t kMaxCertificateFile = 65535;

// A null set reads as empty text, so an optional host can go straight into strcmp.
const char *Text(NxSet *set, const char *key) { return set ? GetAttrString(set, NxAtom(key)) : ""; }
bool Signed(NxSet *set) { return strcmp(Text(set, "status"), "signed") == 0; }

// Matches the exact spelling. OnCaChanged stores only results from 0 up, so -2, as for "internal",
// never reaches m_kind.
int KindOf(const char *caType)
{
  if (strcmp(caType, "TunvaraCM") == 0)
    return 0;
  if (strcmp(caType, "Dorazor") == 0)
    return 1;
  if (strcmp(caType, "Zentra PKI") == 0)
    return 2;
  return -2;  // no kind of its own
}

// Every "\n" as "\r\n".
std::string WindowsLines(const std::string &text)
{
  // Expects bare newlines: "a\nb" becomes "a\r\nb", but a text that already has "\r\n" would get a
  // second "\r".
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

void ShowServerText(const char *text)
{
  CString message;
  AfxFormatString1(message, IDS_CERT_SERVER_TEXT, text ? text : "");
  AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

BEGIN_MESSAGE_MAP(CCertificatePropertiesDlg, CDialog)
  ON_CBN_SELCHANGE(IDC_CERT_CA, OnCaChanged)
  ON_BN_CLICKED(IDC_CERT_GENERATE, OnGenerate)
  ON_BN_CLICKED(IDC_CERT_VIEW, OnView)
  ON_BN_CLICKED(IDC_CERT_GET, OnGet)
END_MESSAGE_MAP()

CCertificatePropertiesDlg::CCertificatePropertiesDlg(NxSet *certificate, NxSet *host, CNxObjectCategory *certificates,
                                                     CNxObjectCategory *cas, CNxObjectCategory *tabCertificates,
                                                     CWnd *parent)
    : CDialog(IDD_CERT_PROPERTIES, parent), m_certificate(certificate), m_host(host), m_certificates(certificates),
      m_cas(cas), m_tabCertificates(tabCertificates), m_policy(RW_PERM_EVERYTHING, 0)
{
}

// The item data of each combo entry is the CA object itself. Gives null before the combo box has a
// window and when nothing is selected, so callers must check.
CNxObject *CCertificatePropertiesDlg::SelectedCa()
{
  int at = m_caCombo.GetSafeHwnd() ? m_caCombo.GetCurSel() : -1;
  return at >= 0 ? reinterpret_cast<CNxObject *>(m_caCombo.GetItemData(at)) : nullptr;
}

void CCertificatePropertiesDlg::Show(int id, bool on)
{
  if (CWnd *control = GetDlgItem(id))
    control->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void CCertificatePropertiesDlg::EnableViewAndGet(bool on)
{
  for (int id : {int(IDC_CERT_VIEW), int(IDC_CERT_GET)})
    if (CWnd *control = GetDlgItem(id))
      control->EnableWindow(on);
}

BOOL CCertificatePropertiesDlg::OnInitDialog()
{
  m_policy.dialog = this;
  // Cancel, Help and View stay usable without the write permission.
  m_policy.inverted = 0;
  for (int id : {int(IDCANCEL), int(ID_HELP), int(IDC_CERT_VIEW)})
    if (CWnd *control = GetDlgItem(id))
      m_policy.controls.push_back(control->m_hWnd);
  BOOL result = CDialog::OnInitDialog();
  // No help files ship with the editor: Help stays in its place, greyed.
  if (CWnd *help = GetDlgItem(ID_HELP))
    help->EnableWindow(FALSE);
  // The exchange run by the base OnInitDialog stops after attaching the combo box, because
  // m_filled is still false. Only with the flag set does the next exchange fill the CA list and
  // load the values, which OnCaChanged then reads.
  m_filled = true;
  UpdateData(FALSE);
  EnableViewAndGet(m_certificate && m_certificate->Find(NxAtom("pkisignkey")));
  OnCaChanged();
  // OnCaChanged applies the policy itself, except when it returns early on the module version
  // check; this call covers that path.
  m_policy.Apply();
  return result;
}

// Loading fills the CA list, then shows the nickname and the selection. Saving checks nickname,
// keys and CA in that order. As in MFC, Fail() leaves by an exception, and the later lines rely on
// it: the CA is used without another null test.
void CCertificatePropertiesDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_certificate || !GetSafeHwnd())
    return;
  DDX_Control(dx, IDC_CERT_CA, m_caCombo);
  if (!m_filled)
    return;
  CNxDataExchange x(dx, m_certificate, this);
  if (!dx->m_bSaveAndValidate) {
    // The list must be filled before the selection is looked up below. Each load rebuilds it, so
    // the selection is restored from the "ca" reference and not from the old index.
    x.FillObjects(IDC_CERT_CA, m_cas, nullptr, kCaQuery, 0);
    m_caCombo.SetItemHeightFromObjects(20);
  }
  // A certificate that was loaded with a name keeps it: with "gw_cert" loaded and "gw_cert2"
  // typed, the old text is put back and the save fails. An empty loaded name skips the check, so a
  // new entry can be named.
  if (dx->m_bSaveAndValidate && !m_loadedName.IsEmpty()) {
    CString typed;
    GetDlgItemText(IDC_CERT_NICKNAME, typed);
    if (typed != m_loadedName) {
      dx->PrepareEditCtrl(IDC_CERT_NICKNAME);
      AfxMessageBox(IDS_CERT_NO_RENAME, MB_OK | MB_ICONINFORMATION);
      SetDlgItemText(IDC_CERT_NICKNAME, m_loadedName);
      dx->Fail();
    }
  }
  x.DDX_ObjectName(IDC_CERT_NICKNAME, 1, m_certificates, 0);
  if (!dx->m_bSaveAndValidate) {
    m_loadedName = m_certificate->Name().Text();
    // Stays -1 when there is no CA reference, which clears the selection. m_caIndex follows it, so
    // a refused change has a place to return to.
    int found = -1;
    if (CNxObject *ca = FindRefObject(m_cas, m_certificate, "ca"))
      found = m_caCombo.FindObject(ca);
    m_caCombo.SetCurSel(found);
    m_caIndex = found;
    // A signed certificate is bound to its issuer, so its CA can't be changed. The policy comes
    // afterwards because this call may enable the combo box without regard to the write
    // permission.
    m_caCombo.EnableWindow(!Signed(m_certificate));
    m_policy.Apply();
    return;
  }
  // Keys are required for every save except the one OnGenerate makes, which runs just before they
  // are created.
  if (!m_certificate->Find(NxAtom("pkisignkey")) && !m_generating) {
    dx->PrepareCtrl(IDC_CERT_GENERATE);
    AfxMessageBox(IDS_CERT_GENERATE_KEYS, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  CNxObject *ca = SelectedCa();
  if (!ca) {
    dx->PrepareCtrl(IDC_CERT_CA);
    AfxMessageBox(IDS_CERT_NEED_CA, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  m_certificate->Set(NxAtom("ca"), MakeRefToObject(ca));
  // Comes last because it can remove another certificate from the tab's category, which should
  // happen only once all other checks have passed.
  if (m_kind == 2 && !m_generating && !ResolveSignedConflict()) {
    dx->PrepareCtrl(IDC_CERT_CA);
    dx->Fail();
  }
}

void CCertificatePropertiesDlg::OnCaChanged()
{
  CNxObject *ca = SelectedCa();
  if (ca) {
    int kind = KindOf(Text(ca->GetSet(), "ca_type"));
    // The version is compared as text, so only "4.1" passes; a null host is refused too.
    if (kind == 2 && strcmp(Text(m_host, "nxver"), "4.1") != 0) {
      AfxMessageBox(IDS_CERT_OLD_MODULE_CA, MB_OK | MB_ICONWARNING);
      // The CA chosen before stays, with its kind and controls.
      m_caCombo.SetCurSel(m_caIndex);
      return;
    }
    if (kind >= 0)
      m_kind = kind;
  }
  m_caIndex = m_caCombo.GetSafeHwnd() ? m_caCombo.GetCurSel() : -1;
  // With kind 2 and no signature, Generate, View and Get appear with the request labels; once
  // signed, the "view request" label gives way to the plain view label. Kinds 0 and 1 show
  // Generate and View without Get. With no CA, all of these are hidden.
  bool any = ca != nullptr, request = any && m_kind == 2, isSigned = Signed(m_certificate);
  Show(IDC_CERT_GENERATE, any);
  Show(IDC_CERT_VIEW, any);
  Show(IDC_CERT_GET, request);
  Show(IDC_CERT_LABEL_GET, request);
  Show(IDC_CERT_LABEL_REQUEST, request);
  Show(IDC_CERT_LABEL_VIEW_REQUEST, request && !isSigned);
  Show(IDC_CERT_LABEL_VIEW, any && (m_kind != 2 || isSigned));
  Show(IDC_CERT_LABEL_GENERATE, any && m_kind != 2);
  // For an internal CA the button stays visible but greyed. The policy follows, since this line
  // enables without looking at the permission.
  if (CWnd *generate = GetDlgItem(IDC_CERT_GENERATE))
    generate->EnableWindow(!ca || strcmp(Text(ca->GetSet(), "ca_type"), "internal") != 0);
  m_policy.Apply();
}

// Looks for another signed certificate whose CA has the same name as the selected one. True means
// the save may go on: there was no conflict, or the other certificate was replaced. It returns
// right after the first replacement, so the position is not used again once the category has
// changed.
bool CCertificatePropertiesDlg::ResolveSignedConflict()
{
  CNxObject *ca = SelectedCa();
  if (!ca || !Signed(m_certificate) || !m_tabCertificates)
    return true;
  POSITION pos = m_tabCertificates->GetStartPosition();
  while (pos) {
    CNxObject *other = nullptr;
    m_tabCertificates->GetNextObject(pos, other);
    if (!other || !other->GetSet() || !Signed(other->GetSet()))
      continue;
    const char *otherCa = GetRefTargetName(other->GetSet(), "ca");
    if (!otherCa || strcmp(otherCa, ca->GetName()) != 0)
      continue;
    // The entry being edited can itself be in the tab's category; the same name means it is no
    // rival.
    if (strcmp(other->GetName(), m_certificate->Name().Text()) == 0)
      continue;
    CString question;
    AfxFormatString2(question, IDS_CERT_REPLACE_SIGNED, ca->GetName(), other->GetName());
    if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
      return false;
    // If the host's allowed certificate is the one being replaced, the four attributes go
    // together; otherwise the host would keep naming a certificate that has left the list.
    if (m_host && strcmp(Text(m_host, "isakmp.allowed_cert"), other->GetName()) == 0)
      for (const char *key : {"isakmp.allowed_cert", "isakmp.dn", "isakmp.matchpeer", "isakmp.allowed_ca"})
        RemoveAttr(m_host, NxAtom(key));
    // The replaced certificate leaves the category; the tab deletes it.
    m_tabCertificates->Remove(other, nullptr);
    return true;
  }
  return true;
}

void CCertificatePropertiesDlg::OnGenerate()
{
  if (!GetSession()) {
    AfxMessageBox(IDS_CERT_LOCAL_MODE);
    return;
  }
  m_generating = true;
  // Resets the flag on every return below. If it stayed set, a later OK would skip the check for
  // keys and the kind 2 conflict check.
  struct Clear {
    bool &flag;
    ~Clear() { flag = false; }
  } clear{m_generating};
  if (!UpdateData(TRUE))
    return;
  CNxObject *ca = SelectedCa();
  // For kinds 0 and 1 any other certificate of the same CA blocks generation, signed or not, and
  // no replacement is offered.
  if ((m_kind == 0 || m_kind == 1) && ca && m_tabCertificates) {
    POSITION pos = m_tabCertificates->GetStartPosition();
    while (pos) {
      CNxObject *other = nullptr;
      m_tabCertificates->GetNextObject(pos, other);
      const char *otherCa = other && other->GetSet() ? GetRefTargetName(other->GetSet(), "ca") : nullptr;
      if (!otherCa || strcmp(otherCa, ca->GetName()) != 0 ||
          strcmp(other->GetName(), m_certificate->Name().Text()) == 0)
        continue;
      CString text;
      AfxFormatString2(text, IDS_CERT_CA_TAKEN, ca->GetName(), m_host ? m_host->Name().Text() : "");
      AfxMessageBox(text, MB_OK | MB_ICONWARNING);
      return;
    }
  }
  if (m_certificate->Find(NxAtom("pkisignkey")) && AfxMessageBox(IDS_CERT_NEW_KEY, MB_YESNO) != IDYES)
    return;
  // Stays IDCANCEL when the kind has no dialog, so the code below treats that case as a cancelled
  // one.
  INT_PTR ended = IDCANCEL;
  if (m_kind == 0 || m_kind == 1) {
    CDorazorKeyGenDlg dialog(m_certificate, m_host, this);
    ended = dialog.DoModal();
  } else if (m_kind == 2) {
    CCertRequestDlg dialog(m_certificate, m_host, this);
    ended = dialog.DoModal();
  }
  // Looked up again because the dialogs work on this same set. After a cancel, earlier keys leave
  // the buttons as they were; with no keys, View and Get are disabled.
  bool keys = m_certificate->Find(NxAtom("pkisignkey")) != nullptr;
  if (ended == IDOK && keys) {
    EnableViewAndGet(true);
    UpdateData(FALSE);
    OnCaChanged();
  } else if (!keys) {
    EnableViewAndGet(false);
  }
}

// A certificate held in temp_cert, which OnGet stores after an import, is shown without asking the
// server. Otherwise the server is asked, which needs a session; with neither source the method
// ends without a window.
void CCertificatePropertiesDlg::OnView()
{
  std::string text;
  if (m_certificate->Find(NxAtom("temp_cert"))) {
    text = Text(m_certificate, "temp_cert");
  } else if (CNxSession *session = GetSession()) {
    NxSet *body = RwPkiRequestBody(m_certificate, m_host);
    NxSet *reply = nullptr;
    int rc = session->SendCommand("get-pki-host-cert", body, &reply, 1, 1, 0, 1);
    nxset_release(body);
    NxSet *answer = rc == 0 && reply ? reply->Find(NxAtom("body")) : nullptr;
    bool ok = answer && strcmp(Text(answer, "operation-ok"), "true") == 0;
    if (rc == 0 && !ok)
      ShowServerText(Text(answer, "error"));
    if (ok) {
      text = Text(answer, "host_cert");
      int level = 0;
      // The key can occur several times, so the entries are walked by index. Only non-empty values
      // are numbered: "A", "", "B" become Level 1 for A and Level 2 for B.
      for (int i = 0; i < answer->Count(); ++i) {
        if (strcmp(answer->KeyAt(i).Text(), "chain_ca_cert") != 0)
          continue;
        const char *value = answer->ValueAt(i)->Name().Text();
        if (!*value)
          continue;
        text += "\nSubordinate CA (Level " + std::to_string(++level) + "):\n\n" + value;
      }
    }
    // The answer lies inside the reply, so its texts are copied into the string before this
    // release.
    if (reply)
      nxset_release(reply);
    if (!ok)
      return;
  }
  if (text.empty())
    return;
  bool isSigned = Signed(m_certificate);
  if (isSigned)
    Show(IDC_CERT_LABEL_VIEW_REQUEST, false);
  RwShowCertificateText(m_certificate, WindowsLines(text).c_str(), 1,
                        isSigned ? "Certificate View" : "Certificate Request View", this);
}

// Sends the chosen file to the server and shows the certificate that comes back. The import
// results are written to the copy only after the administrator accepts that certificate.
void CCertificatePropertiesDlg::OnGet()
{
  if (!GetSession()) {
    AfxMessageBox(IDS_CERT_LOCAL_MODE);
    return;
  }
  // A certificate without its CA or keys has nothing to import into.
  if (!UpdateData(TRUE))
    return;
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                     "Certificate Files (*.crt, *.cer, *.b64, *.mme)|*.crt; *.cer; *.b64; *.mme|All Files(*.*)|*.*||",
                     this);
  if (dialog.DoModal() != IDOK)
    return;
  std::string bytes;
  // A regular file only: the editor never waits on a FIFO or a device.
  int error = 0;
  if (FILE *file = nxfile_open_read(dialog.GetPathName(), &error)) {
    // A certificate is never cut: a longer file is refused whole.
    char buffer[kMaxCertificateFile + 1];
    // The buffer has one byte more than the limit: a file of 65535 bytes gives n = 65535 and
    // passes, while a longer one gives 65536 and is refused.
    size_t n = fread(buffer, 1, sizeof buffer, file);
    bool failed = ferror(file) != 0;
    fclose(file);
    if (!failed && n <= kMaxCertificateFile)
      bytes.assign(buffer, n);
  }
  // An unopened file, a read error, an oversized file and an empty one all end here with the same
  // message.
  if (bytes.empty()) {
    AfxMessageBox(IDS_CERT_CANNOT_OPEN, MB_OK | MB_ICONWARNING);
    return;
  }
  NxSet *body = RwPkiRequestBody(m_certificate, m_host);
  nxobj_set_bin(body, "host_cert_bin", reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
  NxSet *reply = nullptr;
  int rc = GetSession()->SendCommand("set-pki-host-cert", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  NxSet *answer = rc == 0 && reply ? reply->Find(NxAtom("body")) : nullptr;
  std::string certificate, dn;
  bool go = rc == 0;
  if (go && answer && strcmp(Text(answer, "operation-ok"), "true") != 0) {
    ShowServerText(Text(answer, "error"));
    go = false;
  }
  if (go && answer) {
    certificate = Text(answer, "host_cert");
    dn = Text(answer, "dn");
  }
  if (reply)
    nxset_release(reply);
  if (!go || certificate.empty())
    return;
  if (RwShowCertificateText(m_host, WindowsLines(certificate).c_str(), 0, "Certificate View", this) != IDOK)
    return;
  SetAttrString(m_certificate, NxAtom("#pki-host-cert-set"), "true");
  SetAttrString(m_certificate, NxAtom("status"), "signed");
  if (!dn.empty()) {
    SetAttrString(m_certificate, NxAtom("dn"), dn.c_str());
    // The host's own dn is refreshed only if it has one and its allowed certificate is this one,
    // so both keep the same name.
    if (m_host && m_host->Find(NxAtom("isakmp.dn")) &&
        strcmp(Text(m_host, "isakmp.allowed_cert"), m_certificate->Name().Text()) == 0)
      SetAttrString(m_host, NxAtom("isakmp.dn"), dn.c_str());
  }
  // Lets OnView show the imported certificate without another request.
  SetAttrString(m_certificate, NxAtom("temp_cert"), certificate.c_str());
  Show(IDC_CERT_LABEL_VIEW_REQUEST, false);
  Show(IDC_CERT_LABEL_VIEW, true);
}

// ------------------------------------------------------------ the editor

namespace {

int EditCertificate(CNxCertificates *certificate, NxSet *host, CNxObjectCategory *tabCertificates)
{
  NxSet *copy = certificate ? RwCopyObjectSet(certificate) : nullptr;
  if (!copy)
    return IDCANCEL;
  CCertificatePropertiesDlg dialog(copy, host, certificate->GetCategory(), certificate->m_servers, tabCertificates,
                                   nullptr);
  if (!RwRunOnCopy(dialog, copy))
    return IDCANCEL;
  certificate->AssignSet(copy);
  return IDOK;
}

}  // namespace

// The templates are added first, so they are present by the time the editor can be called.
void RwRegisterCertificateEditor()
{
  RwAddCertificateResources();
  NxSetCertificateEditor(EditCertificate);
}
