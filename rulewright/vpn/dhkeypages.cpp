/*
 * Shows a host's Diffie-Hellman keys and generates, fetches, reads or writes them through the
 * server. The pages load their fields from a shared attribute set. A click on the key button looks
 * up the key's location there, checks that the certificate authority's key is known and sends a
 * request, whose result is stored in the set before the page is loaded again. Without a session
 * the pages can only show what the set already holds. The SKIP page serves two key variants
 * through one table of names and adds the transfer of key files; the encapsulation page is a
 * single check box.
 */
#include "vpn/dhkeypages.h"

#include <strings.h>

#include <functional>
#include <string>

#include "common/nxbaseobj.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/showntext.h"
#include "common/registry.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"
#include "platform/qt/filedlg.h"
#include "rules/editorhost.h"
#include "vpn/keyrequests.h"
#include "vpn/res/rwkeyres.h"
#include "vpn/udhfile.h"

namespace {

const char kNotInLocalMode[] = "\"Not supported in local mode\"";

// Tests that the attribute exists, not that it has a useful value. A null set counts as having
// nothing, so callers need no check of their own.
bool Present(NxSet *set, const char *key) { return set && set->Find(NxAtom(key)) != nullptr; }

void SetButtonText(CWnd *page, UINT stringId)
{
  CString label;
  AfxLoadString(stringId, label);
  page->SetDlgItemText(IDC_KEY_BUTTON, label);
}

// The authority's key, cached or, with a session, as the server answers for
// the object (without naming it).
bool AuthorityKnown(NxSet *set, const char *cacheAttr, const char *subject)
{
  // The cached key is tried first: it costs no request and also answers when there is no session.
  if (Present(set, cacheAttr))
    return true;
  if (!GetSession())
    return false;
  NxSet *body = RwKeyRequestBody(set, RW_KEYBODY_ANONYMOUS);
  // Any non-null answer means that the key is known. Its content is neither read nor stored here,
  // so as long as the cached attribute is missing, each call asks the server again.
  NxSet *answer = RwKeyQuery(subject, body);
  nxset_release(body);
  if (!answer)
    return false;
  nxset_release(answer);
  return true;
}

// The public value shown display-only, a blank after every 4 characters,
// as far as its multi-line edit is given a text read from a file or the
// server.
void ShowPublic(CWnd *page, NxSet *set, int control, const char *attr)
{
  // A missing attribute leaves the control untouched. Both pages therefore clear the control
  // before calling this, or the text of an earlier key would stay on screen.
  if (!Present(set, attr))
    return;
  CString grouped;
  CNxDataExchange::GroupText(nxobj_get(set, attr), grouped, NxxGroup(4));
  page->SetDlgItemText(control, NxShownEditText(std::string_view(grouped.GetString(), size_t(grouped.GetLength())),
                                                '\n', kNxShownEditLines));
}

// What Generate or Get does on both DH key pages once a server is there: the
// certificate authority's key must be known first (the message names the
// step that waits for it); then a local key is generated, another station's
// fetched, and the page shows the result.
void GenerateOrGetDhKey(CWnd *page, NxSet *set, bool local, bool caKnown, const std::function<void(NxSet *)> &generate,
                        const std::function<void(NxSet *)> &get)
{
  // Nothing has been built yet at this point, so leaving early has nothing to release and the set
  // is unchanged.
  if (!caKnown) {
    AfxMessageBox(local ? IDS_KEY_NEED_CA_GENERATE : IDS_KEY_NEED_CA_GET);
    return;
  }
  // The body belongs to this function. The two callbacks only borrow it for the length of their
  // call and must not release it, since that happens right after they return.
  NxSet *body = RwKeyRequestBody(set, RW_KEYBODY_REFERENCE);
  if (local)
    generate(body);
  else
    get(body);
  nxset_release(body);
  // Loads the controls from the set whatever the outcome was, including a declined question. This
  // runs DoDataExchange again, which may itself query the server when the set has a key but no
  // date.
  page->UpdateData(FALSE);
}

}  // namespace

// ------------------------------------------------------------ NXZ DH key

IMPLEMENT_DYNAMIC(CNxEncHostNXZKeyDlg, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CNxEncHostNXZKeyDlg, CNxPropertyPage)
  ON_BN_CLICKED(IDC_KEY_BUTTON, OnGenerateOrGet)
END_MESSAGE_MAP()

CNxEncHostNXZKeyDlg::CNxEncHostNXZKeyDlg(int) : CNxPropertyPage(IDD_KEY_NXZ_DH), m_policy(RW_PERM_EVERYTHING, 0) {}

BOOL CNxEncHostNXZKeyDlg::OnInitDialog()
{
  // The policy needs its dialog before the base class initialises the page, because the first load
  // through DoDataExchange ends in m_policy.Apply().
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

BOOL CNxEncHostNXZKeyDlg::OnSetActive()
{
  // The label is chosen at every activation and not once, since another page of the sheet can
  // change the key location in the shared set. Without a set, or with any location other than
  // "local", the button offers to get the key.
  bool local = set && strcasecmp(GetAttrString(set, NxAtom("keyloc")), "local") == 0;
  SetButtonText(this, local ? IDS_KEY_GENERATE : IDS_KEY_GET);
  return CNxPropertyPage::OnSetActive();
}

void CNxEncHostNXZKeyDlg::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set || !GetSafeHwnd())
    return;
  bool loading = !dx->m_bSaveAndValidate;
  // A key id without a date means that the details have not been loaded yet, so they are asked for
  // once the page has a window and a session. This must precede the exchange below, which then
  // shows what the answer brought. A failed query passes a null answer on to RwApplyNxzDhKey.
  if (loading && GetSession() && Present(set, "nxkey") && !Present(set, "_date")) {
    NxSet *body = RwKeyRequestBody(set, RW_KEYBODY_NAMED);
    NxSet *answer = RwKeyQuery("dh-query", body);
    RwApplyNxzDhKey(set, answer, true);
    if (answer)
      nxset_release(answer);
    nxset_release(body);
  }
  CNxDataExchange x(dx, set, this);
  x.DDX_Text(IDC_DHKEY_ID, "nxkey", 0);
  x.DDX_Text(IDC_DHKEY_DATE, "_date", 0);
  if (loading) {
    SetDlgItemText(IDC_DHKEY_PUBLIC, "");
    ShowPublic(this, set, IDC_DHKEY_PUBLIC, "_public");
    m_policy.Apply();
  }
}

bool CNxEncHostNXZKeyDlg::HasCaKey()
{
  return AuthorityKnown(set, "_certificate-authority-key", "cert-query");
}

void CNxEncHostNXZKeyDlg::OnGenerateOrGet()
{
  if (!set)
    return;
  // The keys are made and kept by the server: without one the button says
  // so rather than doing nothing.
  if (!GetSession()) {
    AfxMessageBox(kNotInLocalMode, MB_OK);
    return;
  }
  // Only "local", in any case, leads to generating; every other location, a missing one included,
  // fetches the key.
  bool local = strcasecmp(GetAttrString(set, NxAtom("keyloc")), "local") == 0;
  bool caKnown = HasCaKey();
  GenerateOrGetDhKey(
      this, set, local, caKnown, [this](NxSet *body) { GenerateDhKey(body); },
      [this](NxSet *body) { GetDhKey(body); });
}

void CNxEncHostNXZKeyDlg::GenerateDhKey(NxSet *body)
{
  // Asked before anything is sent, so declining leaves the present key as it was.
  if (AfxMessageBox(IDS_KEY_ASK_NEW_DH, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The callback captures this pointer and not the page, so the result goes into the set that was
  // current at the click.
  NxSet *working = set;
  RunKeyOperation(working, "generate-dh-key", body, IDS_KEY_GENERATING_DH, IDS_KEY_GENERATE_DH,
                  [working](NxSet *result) { RwApplyNxzDhKey(working, result, false); }, "#dh-genget");
}

void CNxEncHostNXZKeyDlg::GetDhKey(NxSet *body)
{
  // Fetching asks no question, unlike generating. The result is applied in the same way and under
  // the same marker.
  NxSet *working = set;
  RunKeyOperation(working, "get-dh-key", body, IDS_KEY_GETTING_DH, IDS_KEY_GET_DH,
                  [working](NxSet *result) { RwApplyNxzDhKey(working, result, false); }, "#dh-genget");
}

// ------------------------------------------------------------ SKIP DH key

IMPLEMENT_DYNAMIC(CNxEncHostSKIPKeyDlg, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CNxEncHostSKIPKeyDlg, CNxPropertyPage)
  ON_BN_CLICKED(IDC_KEY_BUTTON, OnGenerateOrGet)
  ON_BN_CLICKED(IDC_DHKEY_WRITE, OnWrite)
END_MESSAGE_MAP()

CNxEncHostSKIPKeyDlg::CNxEncHostSKIPKeyDlg(int kind, int exportable)
    : CNxPropertyPage(IDD_KEY_SKIP_DH, exportable ? 61748 : 61749), m_kind(kind), m_exportable(exportable),
      m_policy(RW_PERM_EVERYTHING, 0)
{
}

const CNxEncHostSKIPKeyDlg::Names &CNxEncHostSKIPKeyDlg::N() const
{
  // The first row is for the normal key, the second for the exportable one. Entries are matched to
  // the members of Names by position, so both rows must keep that order. With m_exportable at 1
  // the page works on "skip512key" and sends "generate-dh-key-skip512"; with 0 it uses "skipkey"
  // and "generate-dh-key-skip". Names taken from N() throughout keep the two variants from mixing.
  // The table is static, so the returned reference stays valid.
  static const Names kNames[2] = {
      {"skipkey", "_skipdate", "skipdateint", "_expskipdate", "_expskipdateint", "#dh-genget-skip", "_skippublic",
       "dh-query-skip", "generate-dh-key-skip", "get-dh-key-skip", "read-skip-udh", "write-skip-udh"},
      {"skip512key", "_skip512date", "skip512dateint", "_expskip512date", "_expskip512dateint",
       "#dh-genget-skip512", "_skip512public", "dh-query-skip512", "generate-dh-key-skip512",
       "get-dh-key-skip512", "read-skip-udh512", "write-skip-udh512"},
  };
  return kNames[m_exportable ? 1 : 0];
}

void CNxEncHostSKIPKeyDlg::EnableWrite(bool on)
{
  if (CWnd *write = GetDlgItem(IDC_DHKEY_WRITE))
    write->EnableWindow(on);
}

BOOL CNxEncHostSKIPKeyDlg::OnInitDialog()
{
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

BOOL CNxEncHostSKIPKeyDlg::OnSetActive()
{
  // Three locations give three labels: "local" generates, "none" reads a file, and anything else,
  // an empty or missing location included, gets the key. OnGenerateOrGet makes the same
  // distinction, so the two must be changed together.
  const char *location = set ? GetAttrString(set, NxAtom("skipkeyloc")) : "";
  SetButtonText(this, strcasecmp(location, "local") == 0  ? IDS_KEY_GENERATE
                      : strcasecmp(location, "none") == 0 ? IDS_KEY_READ
                                                          : IDS_KEY_GET);
  return CNxPropertyPage::OnSetActive();
}

void CNxEncHostSKIPKeyDlg::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set || !GetSafeHwnd())
    return;
  const Names &n = N();
  bool loading = !dx->m_bSaveAndValidate;
  if (loading) {
    if (Present(set, n.keyId) && !Present(set, n.date) && GetSession()) {
      NxSet *body = RwKeyRequestBody(set, RW_KEYBODY_NAMED);
      NxSet *answer = RwKeyQuery(n.query, body);
      RwApplySkipDhKey(set, answer, m_exportable, true, true);
      if (answer)
        nxset_release(answer);
      nxset_release(body);
      EnableWrite(true);
    } else {
      EnableWrite(false);
    }
  }
  CNxDataExchange x(dx, set, this);
  x.DDX_Text(IDC_DHKEY_ID, n.keyId, 0);
  x.DDX_Text(IDC_DHKEY_DATE, n.date, 0);
  // The public value is put straight into its control and only on loading. It is shown in groups,
  // and saving that text would put the added blanks into the set.
  if (loading) {
    SetDlgItemText(IDC_DHKEY_PUBLIC, "");
    ShowPublic(this, set, IDC_DHKEY_PUBLIC, n.publicValue);
  }
  x.DDX_Text(IDC_DHKEY_EXPIRY, n.expiry, 0);
  if (loading)
    m_policy.Apply();
}

bool CNxEncHostSKIPKeyDlg::HasCaKey()
{
  // The authority's key for SKIP is separate from the NXZ one, but both SKIP variants share it, so
  // no name from N() is needed.
  return AuthorityKnown(set, "_certificate-authority-key-skip", "cert-query-skip");
}

void CNxEncHostSKIPKeyDlg::OnGenerateOrGet()
{
  if (!set)
    return;
  if (!GetSession()) {
    AfxMessageBox(kNotInLocalMode, MB_OK);
    return;
  }
  const char *location = GetAttrString(set, NxAtom("skipkeyloc"));
  // A key read from a file does not wait for the authority's key, so this case leaves before
  // HasCaKey can send a query. TransferKeyFile refreshes the page itself.
  if (strcasecmp(location, "none") == 0) {
    TransferKeyFile(false);
    return;
  }
  bool local = strcasecmp(location, "local") == 0;
  bool caKnown = HasCaKey();
  GenerateOrGetDhKey(
      this, set, local, caKnown, [this](NxSet *body) { GenerateDhKey(body); },
      [this](NxSet *body) { GetDhKey(body); });
}

void CNxEncHostSKIPKeyDlg::GenerateDhKey(NxSet *body)
{
  if (AfxMessageBox(IDS_KEY_ASK_NEW_DH, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  NxSet *working = set;
  // Copied into a local so that the callback holds plain values and does not reach back into the
  // page.
  bool exportable = m_exportable;
  RwKeyOutcome outcome = RunKeyOperation(
      working, N().generate, body, IDS_KEY_GENERATING_DH, IDS_KEY_GENERATE_DH,
      [working, exportable](NxSet *result) { RwApplySkipDhKey(working, result, exportable, true, false); },
      N().marker);
  if (outcome == RW_KEY_STORED)
    EnableWrite(true);
  else if (outcome == RW_KEY_FAILED)
    EnableWrite(false);
}

void CNxEncHostSKIPKeyDlg::GetDhKey(NxSet *body)
{
  NxSet *working = set;
  bool exportable = m_exportable;
  RwKeyOutcome outcome = RunKeyOperation(
      working, N().get, body, IDS_KEY_GETTING_DH, IDS_KEY_GET_DH,
      [working, exportable](NxSet *result) { RwApplySkipDhKey(working, result, exportable, false, false); },
      N().marker);
  if (outcome == RW_KEY_STORED)
    EnableWrite(true);
  else if (outcome == RW_KEY_FAILED)
    EnableWrite(false);
}

void CNxEncHostSKIPKeyDlg::OnWrite() { TransferKeyFile(true); }

// Handles both directions with one file dialog. Reading goes from the file to the server and then
// into the set; writing goes from the set to the server and then into the file. The server
// translates the key each time, so the file's bytes are never interpreted here.
void CNxEncHostSKIPKeyDlg::TransferKeyFile(bool write)
{
  if (!set)
    return;
  // The dialog starts in the folder registered for the first program name, or for the second when
  // that one is empty. The dialog structure is given pointers to the title and the folder, so both
  // strings must live until DoModal returns.
  CString folder = RegGetAppPath("Rulewright41.EXE");
  if (folder.IsEmpty())
    folder = RegGetAppPath("nx.exe");
  CString title;
  AfxLoadString(write ? IDS_KEY_SAVE_SKIP : IDS_KEY_READ_SKIP, title);
  // The proposed file is named after the set: one called "gw1" suggests "gw1.udh".
  CString name = CString(set->Name().Text()) + ".udh";
  CFileDialog dialog(!write, nullptr, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                     "Unsigned DH-Skip Key Files (*.udh)|*.udh|All Files(*.*)|*.*||", this);
  dialog.m_ofn.lpstrTitle = title;
  dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK)
    return;
  CString path = dialog.GetPathName();
  const Names &n = N();
  if (!write) {
    // The string is used as a byte buffer. Its size is passed along explicitly below, so zero
    // bytes inside the key do not cut it short.
    std::string bytes;
    switch (RwReadUdhFile(path, bytes)) {
    case RW_UDH_CANNOT_OPEN:
      AfxMessageBox(IDS_KEY_CANNOT_OPEN);
      return;
    case RW_UDH_CORRUPT:
      // Never a part of a key: the server would turn it into another one.
      AfxMessageBox(kRwUdhReadFailed);
      return;
    case RW_UDH_READ_OK:
      break;
    }
    NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
    nxobj_set_bin(body, "keydata", reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()));
    ReadKeyFile(body);
    nxset_release(body);
    // ReadKeyFile may have shown a message box, so the window is checked again before the controls
    // are loaded.
    if (GetSafeHwnd())
      UpdateData(FALSE);
    return;
  }
  // Nothing to write: the file stays as it was.
  if (!Present(set, n.dateInt)) {
    AfxMessageBox(IDS_KEY_NO_SKIP_KEY);
    return;
  }
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  SetAttrString(body, NxAtom("after_date"), GetAttrString(set, NxAtom(n.expiryInt)));
  // The public value travels one level deeper than the two dates, as "value" inside "public". The
  // inner set is handed to the body and not released here.
  NxSet *publicValue = new NxSet(NxAtom(""));
  SetAttrString(publicValue, NxAtom("value"), GetAttrString(set, NxAtom(n.publicValue)));
  body->Set(NxAtom("public"), publicValue);
  SetAttrString(body, NxAtom("date"), GetAttrString(set, NxAtom(n.dateInt)));
  WriteKeyFile(path, body);
  nxset_release(body);
}

void CNxEncHostSKIPKeyDlg::ReadKeyFile(NxSet *body)
{
  CNxSession *session = GetSession();
  if (!session)
    return;
  NxSet *reply = nullptr;
  int rc = session->SendCommand(N().read, body, &reply, 1, 1, 0, 1);
  // The answer lies inside the reply and is only borrowed, so the reply is released last and the
  // answer must not be used after that.
  NxSet *answer = rc == 0 && reply ? reply->Find(NxAtom("body")) : nullptr;
  // A good answer is applied and marked just as a generated or fetched key is. A reply without a
  // body is reported as a failed read, while a non-zero code changes nothing here and shows no
  // message of its own.
  if (rc == 0 && answer) {
    RwApplyReadUdh(set, answer, m_exportable);
    SetAttrString(set, NxAtom(N().marker), "true");
    EnableWrite(true);
  } else if (rc == 0) {
    AfxMessageBox(kRwUdhReadFailed);
    EnableWrite(false);
  }
  if (reply)
    nxset_release(reply);
}

void CNxEncHostSKIPKeyDlg::WriteKeyFile(const char *path, NxSet *body)
{
  CNxSession *session = GetSession();
  if (!session)
    return;
  NxSet *reply = nullptr;
  int rc = session->SendCommand(N().write, body, &reply, 1, 1, 0, 1);
  NxSet *answer = rc == 0 && reply ? reply->Find(NxAtom("body")) : nullptr;
  if (rc == 0) {
    // The server returns the key as text, which must first become bytes. The file is opened for
    // writing only when that succeeds, so a failed translation leaves an existing file as it was.
    std::string bytes;
    if (!answer || !RwUdhBytesFromText(GetAttrString(answer, NxAtom("keydata")), bytes))
      AfxMessageBox(kRwUdhTranslationFailed);
    else
      AfxMessageBox(RwWriteUdhFile(path, bytes) ? kRwUdhWriteDone : kRwUdhWriteFailed);
  }
  if (reply)
    nxset_release(reply);
}

// ------------------------------------------------------------ Encapsulation

IMPLEMENT_DYNAMIC(CNxEncHostNXZEncapsDlg, CNxPropertyPage)

CNxEncHostNXZEncapsDlg::CNxEncHostNXZEncapsDlg()
    : CNxPropertyPage(IDD_KEY_NXZ_ENCAPS), m_policy(RW_PERM_EVERYTHING, 0)
{
}

BOOL CNxEncHostNXZEncapsDlg::OnInitDialog()
{
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CNxEncHostNXZEncapsDlg::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set || !GetSafeHwnd())
    return;
  CNxDataExchange x(dx, set, this);
  // The choice is stored as the word "true" or "false".
  x.DDX_CheckBool(IDC_ENCAPS_CHECK, "use_encapsulation", "true", "false", 0);
  if (!dx->m_bSaveAndValidate)
    m_policy.Apply();
}
