/*
 * Edits a certificate authority on a sheet of two tabs: the first holds its name and kind, the
 * second its certificate and either an ini file with a version or the CRL sources. The tabs work
 * on one NxSet, which the first hands to the second each time it puts that tab in place. A
 * certificate file is sent to the management server, and the set takes the result only after the
 * user accepts the text that comes back. Keys starting with "#" are set beside some values to mark
 * a change. The last check, in the first tab's OnApply, reads the set and not the controls.
 */
#include "objdlg/capages.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "common/serversetfile.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxu/folders.h"
#include "nxu/safefile.h"
#include "objdlg/res/rwsvrres.h"
#include "objdlg/svreditors.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/filedlg.h"
#include "rules/certdialogs.h"

namespace {

// A CA certificate file is read whole or refused: never cut.
constexpr size_t kMaxCertificateBytes = 65535;

// The row order matters: kTabTitles follows it, and ShowSecondTab and OnApply take row 2 as the
// kind that uses the other page.
const NxxValueChoice kCaTypes[] = {
    {"TunvaraCM", IDS_CA_TUNVARA_CM}, {"Dorazor", IDS_CA_DORAZOR}, {"Zentra PKI", IDS_CA_ZENTRA}, {nullptr, 0}};
const NxxValueChoice kTunvaraVersions[] = {{"1.x", IDS_CA_VERSION_1X}, {nullptr, 0}};
const NxxValueChoice kDorazorVersions[] = {
    {"30", IDS_CA_VERSION_30}, {"40", IDS_CA_VERSION_40}, {"50", IDS_CA_VERSION_50}, {nullptr, 0}};
// The second tab's title of each kind, by the type combo's row.
const UINT kTabTitles[] = {IDS_CA_TAB_TUNVARA, IDS_CA_TAB_DORAZOR, IDS_CA_TAB_ZENTRA};

// Gives an empty string for a null set or a missing text, so callers can pass the result straight
// to strcmp or std::string.
const char *Text(NxSet *set, const char *key)
{
  const char *text = set ? GetAttrString(set, key) : nullptr;
  return text ? text : "";
}

bool Has(NxSet *set, const char *key) { return set && set->Find(NxAtom(key)) != nullptr; }

void Enable(CWnd *page, int id, bool on)
{
  if (CWnd *control = page->GetDlgItem(id))
    control->EnableWindow(on);
}

// Puts a carriage return before each line feed that lacks one: "a\nb\r\n" becomes "a\r\nb\r\n".
// Text already converted comes out unchanged, so calling it twice does no harm.
std::string WithCrLf(const std::string &text)
{
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      out += '\r';
    out += text[i];
  }
  return out;
}

void ShowServerError(NxSet *replyBody)
{
  CString message;
  AfxFormatString1(message, IDS_CA_SERVER_ERROR, Text(replyBody, "error"));
  AfxMessageBox(message, MB_OK | MB_ICONINFORMATION);
}

// Writes bytes to path through a temporary renamed over it once complete.
bool WriteWhole(const char *path, const std::string &bytes)
{
  // Each failure returns before Commit, so the file at path is replaced only when all the bytes
  // are written. Empty bytes skip the write but still commit an empty file.
  NxFileReplace file;
  if (file.Open(path, 0644) != 0)
    return false;
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file.File()) != bytes.size())
    return false;
  return file.Commit() == 0;
}

}  // namespace

// ------------------------------------------------------------ certificate buttons

IMPLEMENT_DYNAMIC(CCAPropertyPage, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CCAPropertyPage, CNxPropertyPage)
  ON_BN_CLICKED(IDC_CA_CERT_VIEW, ViewCACertificate)
  ON_BN_CLICKED(IDC_CA_CERT_SAVE, SaveCACertificate)
END_MESSAGE_MAP()

CCAPropertyPage::CCAPropertyPage(UINT templateId) : CNxPropertyPage(templateId), m_policy(RW_SERVER_PERMISSION, 0) {}

void CCAPropertyPage::EnableCertificateButtons(bool enable)
{
  Enable(this, IDC_CA_CERT_SAVE, enable);
  Enable(this, IDC_CA_CERT_VIEW, enable);
}

// Sends the object with a command and returns the reply's body, or null. The caller owns one
// reference to the result and has to release it. Null covers no session, a failed send, a reply
// without a body and a refusal by the server. Only the refusal is reported here, so callers just
// return on null.
NxSet *CCAPropertyPage::AskServer(const char *subject, const unsigned char *bytes, size_t length)
{
  CNxSession *session = GetSession();
  if (!session)
    return nullptr;
  NxSet *object = new NxSet(NxAtom(""));
  // The request gets copies of the values, so unsaved edits on the pages go along while the page's
  // own set stays out of the message. The "#name" reference tells which object they belong to.
  for (int i = 0; i < set->Count(); ++i)
    object->Add(set->KeyAt(i), nxset_copy(set->ValueAt(i), -1));
  object->Set(NxAtom("#name"), MakeObjectRef(set));
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Set(NxAtom("object"), object);
  // Only the import passes bytes; the two commands that fetch a certificate send the object alone.
  if (bytes)
    nxobj_set_bin(body, "ca_cert_bin", bytes, int(length));
  NxSet *reply = nullptr;
  int rc = session->SendCommand(subject, body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  NxSet *replyBody = reply && rc == 0 ? reply->Find(NxAtom("body")) : nullptr;
  NxSet *result = nullptr;
  if (replyBody && !strcmp(Text(replyBody, "operation-ok"), "true"))
    result = nxset_addref(replyBody);
  else if (replyBody)
    ShowServerError(replyBody);
  if (reply)
    nxset_release(reply);
  return result;
}

void CCAPropertyPage::ImportCACertificate()
{
  if (!GetSession()) {
    AfxMessageBox(IDS_NOT_IN_LOCAL_MODE, MB_OK);
    return;
  }
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                     "Certificate Files (*.crt, *.cer, *.b64, *.mme)|*.crt; *.cer; *.b64; *.mme|All Files(*.*)|*.*||",
                     this);
  if (dialog.DoModal() != IDOK)
    return;
  std::string bytes;
  FILE *f = nxfile_open_read(dialog.GetPathName(), nullptr);
  if (f) {
    // The one byte above the limit is how a file that is too long shows itself: a longer file
    // reads as 65536 bytes, which is over 65535, and is refused instead of cut.
    std::vector<char> buffer(kMaxCertificateBytes + 1);
    size_t n = fread(buffer.data(), 1, buffer.size(), f);
    fclose(f);
    bytes.assign(buffer.data(), n);
  }
  // A file that could not be opened leaves bytes empty, so it gets the same message as an empty or
  // oversized one.
  if (bytes.empty() || bytes.size() > kMaxCertificateBytes) {
    AfxMessageBox(IDS_CANT_OPEN_SOURCE, MB_OK | MB_ICONWARNING);
    return;
  }
  NxSet *reply = AskServer("set-pki-ca-cert", reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
  if (!reply)
    return;
  std::string text = Text(reply, "ca_cert");
  if (!text.empty()) {
    text = WithCrLf(text);
    // Nothing is stored until the user accepts the text. From then on m_imported makes viewing and
    // saving use the text and file bytes kept here instead of asking the server.
    if (RwAcceptCaCertificate(text.c_str(), this) == IDOK) {
      EnableCertificateButtons(true);
      nxobj_set(set, "#pki-ca-cert-set", "true");
      nxobj_set(set, "cacertsignkey", Text(reply, "key-id"));
      nxobj_set(set, "cacertificate", "");
      nxobj_set(set, "dn", Text(reply, "dn"));
      m_imported = true;
      m_certText = text;
      m_fileBytes = bytes;
    } else if (!Has(set, "cacertsignkey") || !Has(set, "dn")) {
      EnableCertificateButtons(false);
    }
  }
  nxset_release(reply);
}

void CCAPropertyPage::SaveCACertificate()
{
  if (!GetSession()) {
    AfxMessageBox(IDS_NOT_IN_LOCAL_MODE, MB_OK);
    return;
  }
  std::string name = std::string(set->Name().Text()) + ".crt";
  CFileDialog dialog(FALSE, nullptr, name.c_str(), OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                     "All Files(*.*)|*.*||", this);
  if (dialog.DoModal() != IDOK)
    return;
  std::string contents;
  if (m_imported) {
    // Saves the bytes of the chosen file exactly as they were read, not the text shown to the
    // user.
    contents = m_fileBytes;
  } else {
    NxSet *reply = AskServer("get-pki-ca-cert-b64", nullptr, 0);
    if (!reply)
      return;
    // Copied before the release, because the text may point into the reply.
    contents = Text(reply, "ca_cert");
    nxset_release(reply);
  }
  if (!WriteWhole(dialog.GetPathName(), contents))
    AfxMessageBox(IDS_CANT_OPEN_SOURCE, MB_OK | MB_ICONWARNING);
}

void CCAPropertyPage::ViewCACertificate()
{
  std::string text;
  // A certificate imported on this page is shown from memory and needs no session; any other is
  // fetched from the server.
  if (m_imported) {
    text = m_certText;
  } else {
    if (!GetSession()) {
      AfxMessageBox(IDS_NOT_IN_LOCAL_MODE, MB_OK);
      return;
    }
    NxSet *reply = AskServer("get-pki-ca-cert", nullptr, 0);
    if (!reply)
      return;
    text = Text(reply, "ca_cert");
    nxset_release(reply);
  }
  if (!text.empty())
    RwShowCertificateText(set, WithCrLf(text).c_str(), 1, "CA Certificate View", this);
}

// ------------------------------------------------------------ Dorazor page

IMPLEMENT_DYNAMIC(CCADorazorPage, CCAPropertyPage)

BEGIN_MESSAGE_MAP(CCADorazorPage, CCAPropertyPage)
  ON_CBN_SELCHANGE(IDC_CA_VERSION, OnVersionChange)
  ON_BN_CLICKED(IDC_CA_INI_GET, OnGetIniFile)
  ON_BN_CLICKED(IDC_CA_INI_VIEW, OnViewIniFile)
  ON_BN_CLICKED(IDC_CA_CERT_GET, OnGetCertificate)
END_MESSAGE_MAP()

CCADorazorPage::CCADorazorPage() : CCAPropertyPage(IDD_CA_DORAZOR) {}

// One page serves both Tunvara CM and Dorazor, and the kind stored in the set decides the label
// and the version list.
bool CCADorazorPage::Tunvara() const { return !strcmp(Text(set, "ca_type"), "TunvaraCM"); }

void CCADorazorPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  // Each kind keeps the version shown here under its own key. The "dorazor_version" that
  // SetKindsVersion gives a Tunvara CM CA is therefore not what this combo shows for it.
  if (Tunvara())
    x.DDX_ComboChoice(IDC_CA_VERSION, "tunvaracm_version", kTunvaraVersions, 0, nullptr);
  else
    x.DDX_ComboChoice(IDC_CA_VERSION, "dorazor_version", kDorazorVersions, 0, nullptr);
}

BOOL CCADorazorPage::OnInitDialog()
{
  BOOL result = CCAPropertyPage::OnInitDialog();
  CString label;
  if (AfxLoadString(Tunvara() ? IDS_CA_TUNVARA_VERSION_LABEL : IDS_CA_DORAZOR_VERSION_LABEL, label))
    SetDlgItemText(IDC_CA_VERSION_LABEL, label);
  Enable(this, IDC_CA_INI_VIEW, Has(set, "dorazor_ini"));
  EnableCertificateButtons(Has(set, "cacertsignkey"));
  // Viewing stays open to a reader without the write permission.
  m_policy.dialog = this;
  for (int id : {IDC_CA_INI_VIEW, IDC_CA_CERT_VIEW})
    if (CWnd *control = GetDlgItem(id))
      m_policy.controls.push_back(control->m_hWnd);
  // The dialog and the list of view buttons have to be in place before the policy is applied.
  m_policy.Apply();
  return result;
}

// Sets the same mark as SetKindsVersion. The version itself reaches the set through the data
// exchange.
void CCADorazorPage::OnVersionChange() { nxobj_set(set, "#pki-ca-dorazor-ver-change", "true"); }

void CCADorazorPage::OnGetIniFile()
{
  if (!GetSession()) {
    AfxMessageBox(IDS_NOT_IN_LOCAL_MODE, MB_OK);
    return;
  }
  CFileDialog dialog(TRUE, "ini", "dorazor.ini", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "ini files(*.ini)|*.ini|",
                     this);
  if (dialog.DoModal() != IDOK)
    return;
  // The dialog's filter does not stop a user from typing another name, so the extension is checked
  // again, in any letter case.
  if (strcasecmp(dialog.GetFileExt(), "ini") != 0) {
    AfxMessageBox(IDS_CA_NOT_INI, MB_OK | MB_ICONWARNING);
    return;
  }
  CString local = dialog.GetPathName();
  // The name on the server is built from the CA's name, not the local file's: a CA called "ca1"
  // gets "dorazor_ca1.ini".
  CString serverName = CString("dorazor_") + set->Name().Text() + ".ini";
  CServerSetFile file(&local, &serverName);
  // The set names the file only after the upload succeeds. After a failure an ini file sent
  // earlier still counts, so the view button follows what the set holds.
  if (file.Upload(0)) {
    Enable(this, IDC_CA_INI_VIEW, true);
    nxobj_set(set, "dorazor_ini", serverName);
    nxobj_set(set, "#pki-ca-inifile-set", "true");
  } else {
    Enable(this, IDC_CA_INI_VIEW, Has(set, "dorazor_ini"));
    AfxMessageBox(IDS_CA_INI_TRANSFER_FAILED, MB_OK | MB_ICONWARNING);
  }
}

void CCADorazorPage::OnViewIniFile()
{
  if (!GetSession()) {
    AfxMessageBox(IDS_NOT_IN_LOCAL_MODE, MB_OK);
    return;
  }
  // The copy lives in a folder of its own that only this user can enter.
  std::string folder;
  if (!nx_make_private_temp_folder("nx-dorazor-", folder).empty()) {
    AfxMessageBox(IDS_CA_INI_OPEN_FAILED, MB_OK | MB_ICONWARNING);
    return;
  }
  CString local = CString(folder.c_str()) + "/dorazor_temp.ini";
  CString serverName = Text(set, "dorazor_ini");
  CServerSetFile file(&local, &serverName);
  if (!file.Download(0)) {
    AfxMessageBox(IDS_CA_INI_TRANSFER_FAILED, MB_OK | MB_ICONWARNING);
  }
  std::string text;
  FILE *f = nxfile_open_read(local, nullptr);
  if (f) {
    char piece[1024];
    size_t n;
    while ((n = fread(piece, 1, sizeof piece - 1, f)) > 0)
      text.append(piece, n);
    fclose(f);
  }
  std::error_code ec;
  // The text is in memory by now, so the folder is removed before anything is shown and does not
  // stay on disk while the viewer is open. With ec, a failed removal is ignored instead of thrown.
  std::filesystem::remove_all(folder, ec);
  if (!f) {
    AfxMessageBox(IDS_CA_INI_OPEN_FAILED, MB_OK | MB_ICONWARNING);
    return;
  }
  RwShowCertificateText(set, WithCrLf(text).c_str(), 1, "Dorazor.ini View", this);
}

void CCADorazorPage::OnGetCertificate()
{
  // Set even if the user cancels the note. OnApply reads it and then skips its own warning about a
  // missing certificate.
  m_noteShown = true;
  if (AfxMessageBox(IDS_CA_GET_CERT_NOTE, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK)
    ImportCACertificate();
}

// ------------------------------------------------------------ Other page

IMPLEMENT_DYNAMIC(CCAOtherPage, CCAPropertyPage)

BEGIN_MESSAGE_MAP(CCAOtherPage, CCAPropertyPage)
  ON_BN_CLICKED(IDC_CA_CRL_LDAP, OnLdapClicked)
  ON_BN_CLICKED(IDC_CA_CRL_HTTP, OnHttpClicked)
  ON_BN_CLICKED(IDC_CA_CERT_GET, ImportCACertificate)
END_MESSAGE_MAP()

CCAOtherPage::CCAOtherPage() : CCAPropertyPage(IDD_CA_OTHER) {}

// Tells whether a server object lists "crl" among its LDAP uses. Without a store or a servers
// category the answer is false.
bool RwHasLdapCrlUnit()
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *servers = store ? store->GetCategory(NXCAT_SERVERS) : nullptr;
  CNxObject *object = nullptr;
  for (POSITION pos = servers ? servers->GetStartPosition() : nullptr; pos;) {
    servers->GetNextObject(pos, object);
    NxSet *usage = object && object->GetSet() ? object->GetSet()->Find(NxAtom("ldap_usage")) : nullptr;
    // Only the first two entries of "ldap_usage" are looked at; a "crl" in third place would not
    // count.
    for (int i = 0; usage && i < usage->Count() && i < 2; ++i)
      if (!strcmp(usage->ValueAt(i)->Name().Text(), "crl"))
        return true;
  }
  return false;
}

void CCAOtherPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_CheckBool(IDC_CA_CRL_LDAP, "crl_ldap", nullptr, nullptr, 0);
  x.DDX_CheckBool(IDC_CA_CRL_HTTP, "crl_http", nullptr, nullptr, 1);
}

BOOL CCAOtherPage::OnInitDialog()
{
  BOOL result = CCAPropertyPage::OnInitDialog();
  // Both the key id and the dn are needed here, while the Dorazor page asks for the key id alone.
  EnableCertificateButtons(Has(set, "cacertsignkey") && Has(set, "dn"));
  // The box is preset only while the set has no "crl_ldap" of its own, so a stored choice, even an
  // unticked one, is kept. This changes the control only; the set gets the value when the page is
  // saved.
  if (!Has(set, "crl_ldap") && RwHasLdapCrlUnit())
    CheckDlgButton(IDC_CA_CRL_LDAP, BST_CHECKED);
  m_policy.dialog = this;
  if (CWnd *view = GetDlgItem(IDC_CA_CERT_VIEW))
    m_policy.controls.push_back(view->m_hWnd);
  m_policy.Apply();
  return result;
}

// Runs after the click has changed the box. If only HTTP was ticked and the user clears it, both
// boxes are now off and the warning appears. Cancel ticks the clicked box again, and OK leaves the
// CA with no CRL source.
void CCAOtherPage::ConfirmSources(int clicked)
{
  if (IsDlgButtonChecked(IDC_CA_CRL_LDAP) || IsDlgButtonChecked(IDC_CA_CRL_HTTP))
    return;
  if (AfxMessageBox(IDS_CA_CRL_DISABLED, MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL)
    CheckDlgButton(clicked, BST_CHECKED);
}

void CCAOtherPage::OnLdapClicked()
{
  ConfirmSources(IDC_CA_CRL_LDAP);
  // Checked after ConfirmSources, which may have ticked the box again. It only warns: the tick
  // stays.
  if (IsDlgButtonChecked(IDC_CA_CRL_LDAP) && !RwHasLdapCrlUnit())
    AfxMessageBox(IDS_CA_NO_LDAP_CRL, MB_OK | MB_ICONWARNING);
}

void CCAOtherPage::OnHttpClicked() { ConfirmSources(IDC_CA_CRL_HTTP); }

// ------------------------------------------------------------ General page

namespace {

// A Tunvara CM CA needs version 30, a Dorazor CA a version: one without is
// given 30, with the mark that tells the server of the change.
void SetKindsVersion(NxSet *set)
{
  const char *type = Text(set, "ca_type");
  const char *version = Has(set, "dorazor_version") ? GetAttrString(set, "dorazor_version") : nullptr;
  // A Tunvara CM CA with version 40 is moved to 30, while a Dorazor CA with 40 keeps it and gets
  // 30 only when it has none. A CA that already fits is left alone, so no change is marked. Other
  // kinds are not touched.
  if ((!strcmp(type, "TunvaraCM") && (!version || strcmp(version, "30") != 0)) ||
      (!strcmp(type, "Dorazor") && !version)) {
    nxobj_set(set, "dorazor_version", "30");
    nxobj_set(set, "#pki-ca-dorazor-ver-change", "true");
  }
}

}  // namespace

IMPLEMENT_DYNAMIC(CCAGeneralPage, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CCAGeneralPage, CNxPropertyPage)
  ON_CBN_SELCHANGE(IDC_CA_TYPE, ShowSecondTab)
END_MESSAGE_MAP()

CCAGeneralPage::CCAGeneralPage(CNxPropertySheet *sheet, CCADorazorPage *dorazor, CCAOtherPage *other)
    : CNxPropertyPage(IDD_CA_GENERAL), m_sheet(sheet), m_dorazor(dorazor), m_other(other),
      m_policy(RW_SERVER_PERMISSION, 0)
{
}

void CCAGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_ObjectName(IDC_CA_NAME, 1, nullptr, 0);
  x.DDX_Comments(IDC_CA_COMMENT);
  x.DDX_Color(IDC_CA_COLOR, m_colorCombo);
  x.DDX_ComboChoice(IDC_CA_TYPE, "ca_type", kCaTypes, 0, nullptr);
  if (!dx->m_bSaveAndValidate) {
    // A configured CA keeps its name and kind.
    bool configured = Has(set, "dorazor_ini") || Has(set, "cacertsignkey") || Has(set, "dn") || Has(set, "ldap");
    Enable(this, IDC_CA_NAME, !configured);
    Enable(this, IDC_CA_TYPE, !configured);
    m_policy.dialog = this;
    // Applied after the two Enable calls, since a later call could open a control the policy had
    // closed.
    m_policy.Apply();
    return;
  }
  // Has to follow the exchange of "ca_type", so that the version is fitted to the kind just saved.
  SetKindsVersion(set);
}

BOOL CCAGeneralPage::OnKillActive()
{
  if (!CNxPropertyPage::OnKillActive())
    return FALSE;
  // A page left alone takes its save back (keepsStored); the version a
  // Tunvara CM or Dorazor CA needs is set all the same.
  if (set)
    SetKindsVersion(set);
  return TRUE;
}

BOOL CCAGeneralPage::OnInitDialog()
{
  BOOL result = CNxPropertyPage::OnInitDialog();
  ShowSecondTab();
  return result;
}

// Replaces the second tab by the one for the kind chosen in the combo. It runs when the page opens
// and at each change of kind.
void CCAGeneralPage::ShowSecondTab()
{
  if (!m_sheet)
    return;
  // Page 0 is this one. The old second tab goes first, so the sheet never holds two of them.
  if (m_sheet->GetPageCount() > 1)
    m_sheet->RemovePage(1);
  CComboBox *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_CA_TYPE));
  int row = combo ? combo->GetCurSel() : -1;
  // Rows 0 and 1 share the Dorazor page, and row 2 takes the other one. With nothing selected the
  // row is -1, which also gives the Dorazor page, under the title of row 0.
  CNxPropertyPage *page = row == 2 ? static_cast<CNxPropertyPage *>(m_other) : m_dorazor;
  if (!page)
    return;
  // The caption and the set are given before the page is added, as the page reads its set when it
  // opens.
  page->SetCaptionId(kTabTitles[row < 0 || row > 2 ? 0 : row]);
  page->set = set;
  m_sheet->AddPage(page);
}

BOOL CCAGeneralPage::OnApply()
{
  const char *type = Text(set, "ca_type");
  // The kind comes from the set here. An empty or unknown one counts as row 0 and so needs an ini
  // file.
  int row = !strcmp(type, "Zentra PKI") ? 2 : !strcmp(type, "Dorazor") ? 1 : 0;
  CString title;
  AfxLoadString(kTabTitles[row], title);
  CString message;
  if (row != 2 && !Has(set, "dorazor_ini")) {
    AfxFormatString1(message, IDS_CA_NEEDS_INI, title);
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  // A missing certificate stops a CA of row 2. For the other two kinds it is only a warning the
  // user can accept, and it is left out if the note of OnGetCertificate was already shown.
  if (!Has(set, "cacertsignkey")) {
    if (row == 2) {
      AfxFormatString1(message, IDS_CA_NEEDS_CERT, title);
      AfxMessageBox(message, MB_OK | MB_ICONERROR);
      return FALSE;
    }
    if (!(m_dorazor && m_dorazor->m_noteShown)) {
      AfxFormatString1(message, IDS_CA_NO_CERT_WARNING, title);
      if (AfxMessageBox(message, MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL)
        return FALSE;
    }
  }
  return CNxPropertyPage::OnApply();
}
