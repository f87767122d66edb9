/*
 * Runs the Authentication page, where the row chosen in the scheme combo is also the index of the
 * sub-page shown below it. The page and its sub-pages work on one shared set, which PrepareSchemes
 * must hand out before the first exchange. Saving stores the scheme, drops S/Key settings that no
 * longer apply and then lets the sub-pages exchange their data. A new internal password is hashed
 * here, while S/Key chains are requested from the server with values read back from the set, so
 * those buttons save the page first.
 */
#include "objdlg/userauth.h"

#include <cstring>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/secretfield.h"
#include "common/nxxchoice.h"
#include "nxcrypto/nxwipe.h"
#include "nxcrypto/prng.h"
#include "nxset/nxset.h"
#include "nxu/crypt.h"
#include "objdlg/res/rwuserres.h"
#include "objdlg/skeychain.h"
#include "objdlg/userpages.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"

namespace {

// The schemes in combo order; a row's sub-page has the same index.
enum { kUndefinedRow, kSKeyRow, kSecurIdRow, kPasswordRow, kOsPasswordRow, kRadiusRow, kDefenderRow, kTacacsRow };
// Each row pairs the text kept in "auth_method" with its label. The order must match the enum
// above and the declaration order of the sub-page members, which join the sheet as they are
// constructed: "radius" is row 5, and m_radius is the page at index 5. The null row ends the
// table.
const NxxValueChoice kSchemes[] = {{"Undefined", IDS_AUTH_UNDEFINED},
                                   {"s/key", IDS_AUTH_SKEY},
                                   {"SecurID", IDS_AUTH_SECURID},
                                   {"Internal Password", IDS_AUTH_INTERNAL_PASSWORD},
                                   {"Unix Password", IDS_AUTH_OS_PASSWORD},
                                   {"radius", IDS_AUTH_RADIUS},
                                   {"Defender", IDS_AUTH_DEFENDER},
                                   {"tacacs", IDS_AUTH_TACACS},
                                   {nullptr, 0}};

// These are the attributes the S/Key page exchanges. One added to that page must be added here
// too, or it stays in the set after a change of scheme.
const char *const kSKeyAttributes[] = {"SKEY_number", "SKEY_seed", "SKEY_passwd", "SKEY_method", "SKEY_gateway"};
// In the order of the radio buttons that start at IDC_SKEY_MD4.
const char *const kDigests[] = {"MD4", "MD5"};

// Modules an S/Key chain can be installed on.
const char *const kSKeyModules =
    "!(type = 'gateway_cluster') & firewall = 'installed' & location = 'internal'";

// crypt(3) takes eight characters of a password.
constexpr int kPasswordLength = 8;

// Null without a store; the pages pass the result on to their object combos unchecked.
CNxObjectCategory *Category(int index)
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(index) : nullptr;
}

// Does nothing when the host has no such control.
void EnableItem(CWnd *host, int id, BOOL enable)
{
  if (CWnd *item = host->GetDlgItem(id))
    item->EnableWindow(enable);
}

// Two salt characters drawn uniformly from a-z and 0-9. False when the
// random generator fails.
bool DrawSalt(char salt[3])
{
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr unsigned kCount = sizeof kAlphabet - 1;
  // Bytes at or above the largest multiple of 36 are drawn again, so that
  // every character is as likely as any other.
  constexpr unsigned kLimit = 256 / kCount * kCount;
  // With 36 characters the limit is 252, so bytes 252 to 255 are dropped; kept, they would favour
  // "a" to "d". Byte 40 gives 40 % 36 = 4, an "e".
  int made = 0;
  while (made < 2) {
    unsigned char bytes[8];
    // Eight bytes nearly always yield two characters; another batch is drawn only if fewer than
    // two were below the limit.
    if (nxrand_bytes(bytes, int(sizeof bytes)) != 0)
      return false;
    for (unsigned char b : bytes)
      if (made < 2 && b < kLimit)
        salt[made++] = kAlphabet[b % kCount];
    nxwipe(bytes, sizeof bytes);
  }
  // The third element is the terminator, as the salt is passed on as a string.
  salt[2] = 0;
  return true;
}

}  // namespace

// ------------------------------------------------------------ scheme pages

IMPLEMENT_DYNAMIC(CUserAuthNonePage, CNxSubDialogPage)
IMPLEMENT_DYNAMIC(CUserAuthSKeyPage, CNxSubDialogPage)
IMPLEMENT_DYNAMIC(CUserAuthPasswordPage, CNxSubDialogPage)
IMPLEMENT_DYNAMIC(CUserAuthRadiusPage, CNxSubDialogPage)
IMPLEMENT_DYNAMIC(CUserAuthTacacsPage, CNxSubDialogPage)

CUserAuthNonePage::CUserAuthNonePage(CNxSubDialogSheet *sheet)
    : CNxSubDialogPage(sheet, IDD_USER_AUTH_NONE, nullptr, 0, 0, 0)
{
}

CUserAuthSKeyPage::CUserAuthSKeyPage(CNxSubDialogSheet *sheet)
    : CNxSubDialogPage(sheet, IDD_USER_AUTH_SKEY, nullptr, 0, 0, 0), m_policy(RW_USER_PERMISSION, 0)
{
}

void CUserAuthSKeyPage::DoDataExchange(CDataExchange *dx)
{
  // The controls belong to the Authentication page's own window, so they are looked up and enabled
  // through the host.
  CWnd *host = sheet->host;
  bool saving = dx->m_bSaveAndValidate;
  bool isTemplate = RwIsUserTemplate(set);
  DDX_Control(dx, IDC_SKEY_INSTALLED_ON, m_installedOn);
  CNxDataExchange x(dx, set, host);
  // A user without a seed gets the user's name as one. It is written to the set on loading, so
  // that the seed exchange below shows it.
  if (!saving && !HasAttr(set, NxAtom("SKEY_seed")))
    SetAttrString(set, NxAtom("SKEY_seed"), set->Name().Text());
  if (isTemplate) {
    // A template has no chain of its own.
    for (int id : {IDC_SKEY_SECRET, IDC_SKEY_PASSWORD, IDC_SKEY_GENERATE, IDC_SKEY_SEED, IDC_SKEY_PRINT_CHAIN})
      EnableItem(host, id, FALSE);
  } else {
    x.DDX_Text(IDC_SKEY_PASSWORD, "SKEY_passwd", NXX_SECRET);
  }
  // An empty length becomes 100 in the field itself, before the numeric exchange below reads it.
  if (saving) {
    CString length;
    host->GetDlgItemText(IDC_SKEY_LENGTH, length);
    if (length.IsEmpty())
      host->SetDlgItemText(IDC_SKEY_LENGTH, "100");
  }
  x.DDX_Text(IDC_SKEY_SEED, "SKEY_seed", 0);
  x.DDX_Text(IDC_SKEY_LENGTH, "SKEY_number", NXX_NUMBER);
  x.DDX_RadioChoice(IDC_SKEY_MD4, "SKEY_method", kDigests, 2, nullptr, 0);
  x.DDX_ObjectChoice(IDC_SKEY_INSTALLED_ON, "SKEY_gateway", Category(NXCAT_NETOBJ), nullptr, kSKeyModules, 0, 0,
                     nullptr, 0);
  if (!saving)
    m_installedOn.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  // A chain needs a module to be installed on, so a user cannot be saved without one; a template,
  // having no chain, can.
  if (saving && !isTemplate && !x.GetItemObject(IDC_SKEY_INSTALLED_ON, -1)) {
    dx->PrepareCtrl(IDC_SKEY_INSTALLED_ON);
    AfxMessageBox(IDS_SKEY_INSTALL_ON_REQUIRED, MB_OK);
    dx->Fail();
  }
  if (!saving) {
    m_policy.dialog = host;
    m_policy.Apply();
  }
}

CUserAuthPasswordPage::CUserAuthPasswordPage(CNxSubDialogSheet *sheet)
    : CNxSubDialogPage(sheet, IDD_USER_AUTH_PASSWORD, nullptr, 0, 0, 0), m_policy(RW_USER_PERMISSION, 0)
{
}

// Setting the field from code can also raise the change notification. Comparing with m_loaded
// tells the displayed hash, which a limit of eight would not fit, from text being typed.
void CUserAuthPasswordPage::OnTyped(CWnd *host)
{
  auto *edit = dynamic_cast<CEdit *>(host->GetDlgItem(IDC_INTERNAL_PASSWORD));
  if (!edit)
    return;
  CString text;
  edit->GetWindowText(text);
  if (text != m_loaded)
    edit->LimitText(kPasswordLength);
}

void CUserAuthPasswordPage::DoDataExchange(CDataExchange *dx)
{
  CWnd *host = sheet->host;
  auto *edit = dynamic_cast<CEdit *>(host->GetDlgItem(IDC_INTERNAL_PASSWORD));
  NxAtom key("internal_password");
  // Must be set before the field is filled below, because OnTyped compares the field with it.
  if (!dx->m_bSaveAndValidate)
    m_loaded = GetAttrString(set, key);
  // A template has no password of its own: the field is disabled and nothing is stored.
  if (RwIsUserTemplate(set)) {
    EnableItem(host, IDC_INTERNAL_PASSWORD, FALSE);
    return;
  }
  dx->PrepareEditCtrl(IDC_INTERNAL_PASSWORD);
  if (!dx->m_bSaveAndValidate) {
    // The stored hash is longer than a password: the limit applies to what
    // the administrator types (OnTyped), not to the hash shown.
    if (edit) {
      // Zero lifts the eight-character limit that earlier typing may have set.
      edit->LimitText(0);
      edit->SetWindowText(m_loaded);
    }
    m_policy.dialog = host;
    m_policy.Apply();
    return;
  }
  CString text;
  host->GetDlgItemText(IDC_INTERNAL_PASSWORD, text);
  // The trimmed copy serves only the test for blanks. The text is hashed as typed, so spaces
  // around a password count as part of it.
  CString trimmed = text;
  trimmed.Trim();
  // Blanks only would be a password nobody can tell from none.
  if (trimmed.IsEmpty()) {
    AfxMessageBox(IDS_USER_PASSWORD_EMPTY, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  // The field still shows the loaded hash, so it is stored unchanged. Hashing it again would
  // replace the password with the hash of a hash.
  if (text == m_loaded) {
    SetAttrString(set, key, text);
    return;
  }
  char salt[3];
  // Null when either the random generator or the hashing fails; both end in the same message
  // below.
  const char *hash = DrawSalt(salt) ? nx_crypt(text, salt) : nullptr;
  // Both copies of the password are wiped before the failure check, because Fail leaves the
  // function by an exception.
  nxwipe(text.GetBuffer(0), size_t(text.GetLength()));
  nxwipe(trimmed.GetBuffer(0), size_t(trimmed.GetLength()));
  if (!hash) {
    AfxMessageBox(IDS_USER_PASSWORD_EMPTY, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  SetAttrString(set, key, hash);
  // The field shows the hash from now on, not the typed text.
  m_loaded = hash;
  // m_loaded already equals the new text, so OnTyped sets no limit, and a second save, such as OK
  // after Apply, finds the password unchanged.
  if (edit) {
    edit->LimitText(0);
    edit->SetWindowText(m_loaded);
  }
}

CUserAuthRadiusPage::CUserAuthRadiusPage(CNxSubDialogSheet *sheet)
    : CNxSubDialogPage(sheet, IDD_USER_AUTH_RADIUS, nullptr, 0, 0, 0), m_policy(RW_USER_PERMISSION, 0)
{
}

void CUserAuthRadiusPage::DoDataExchange(CDataExchange *dx)
{
  DDX_Control(dx, IDC_RADIUS_SERVER, m_server);
  CNxDataExchange x(dx, set, sheet->host);
  // Offers single RADIUS servers and server groups, besides "Any". Unlike the TACACS page, this
  // one does not refuse to save when no server is chosen.
  x.DDX_ObjectChoice(IDC_RADIUS_SERVER, "radius_server", Category(NXCAT_SERVERS), nullptr,
                     "type = 'radius' | type = 'group'", NXX_REFERENCE, 1, "Any", 0);
  if (!dx->m_bSaveAndValidate) {
    m_server.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
    m_policy.dialog = sheet->host;
    m_policy.Apply();
  }
}

CUserAuthTacacsPage::CUserAuthTacacsPage(CNxSubDialogSheet *sheet)
    : CNxSubDialogPage(sheet, IDD_USER_AUTH_TACACS, nullptr, 0, 0, 0), m_policy(RW_USER_PERMISSION, 0)
{
}

void CUserAuthTacacsPage::DoDataExchange(CDataExchange *dx)
{
  DDX_Control(dx, IDC_TACACS_SERVER, m_server);
  CNxDataExchange x(dx, set, sheet->host);
  x.DDX_ObjectChoice(IDC_TACACS_SERVER, "tacacs_server", Category(NXCAT_SERVERS), nullptr, "type = 'tacacs'",
                     NXX_REFERENCE, 0, nullptr, 0);
  if (dx->m_bSaveAndValidate) {
    // There is no "Any" entry here, so a missing server stops the save and takes the focus back to
    // the combo.
    if (!x.GetItemObject(IDC_TACACS_SERVER, -1)) {
      dx->PrepareCtrl(IDC_TACACS_SERVER);
      AfxMessageBox(IDS_SERVER_MISSING, MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
    return;
  }
  m_server.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  m_policy.dialog = sheet->host;
  m_policy.Apply();
}

// ------------------------------------------------------------ Authentication

IMPLEMENT_DYNAMIC(CUserObjDlgAuthentication, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CUserObjDlgAuthentication, CNxPropertyPage)
  ON_CBN_SELENDOK(IDC_USRAUTH_SCHEME, OnSchemeChosen)
  ON_EN_CHANGE(IDC_INTERNAL_PASSWORD, OnPasswordTyped)
  ON_BN_CLICKED(IDC_SKEY_GENERATE, OnSKeyGenerate)
  ON_BN_CLICKED(IDC_SKEY_PRINT_CHAIN, OnSKeyPrintChain)
END_MESSAGE_MAP()

CUserObjDlgAuthentication::CUserObjDlgAuthentication()
    : CNxPropertyPage(IDD_USER_AUTHENTICATION),
      m_policy(RW_USER_PERMISSION, 0),
      m_undefined(&m_schemes),
      m_skey(&m_schemes),
      m_securId(&m_schemes),
      m_password(&m_schemes),
      m_osPassword(&m_schemes),
      m_radius(&m_schemes),
      m_defender(&m_schemes),
      m_tacacs(&m_schemes)
{
}

// Every sub-page keeps its own pointer to the set, so this must be called again whenever the page
// is given another one.
void CUserObjDlgAuthentication::PrepareSchemes()
{
  m_schemes.set = set;
  for (int i = 0; i < int(m_schemes.pages.GetSize()); ++i)
    static_cast<CNxSubDialogPage *>(m_schemes.pages.GetAt(i))->set = set;
}

BOOL CUserObjDlgAuthentication::OnInitDialog()
{
  // Needed before the base call, whose first exchange ends in m_policy.Apply().
  m_policy.dialog = this;
  PrepareSchemes();
  // The order matters: the sheet is tied to this window before the base call, because the first
  // exchange already reaches it through UpdatePages. The pages are created after that, and the one
  // for the row which that exchange selected is shown last.
  m_schemes.Init(this, IDC_USRAUTH_SETTINGS, 4);
  BOOL result = CNxPropertyPage::OnInitDialog();
  m_schemes.Create();
  OnSchemeChosen();
  return result;
}

void CUserObjDlgAuthentication::OnSchemeChosen()
{
  auto *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_USRAUTH_SCHEME));
  // Without a selection the row is -1 and the page shown stays as it is.
  int row = combo ? combo->GetCurSel() : -1;
  if (row >= 0)
    m_schemes.SelectPage(row);
}

void CUserObjDlgAuthentication::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  auto *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_USRAUTH_SCHEME));
  // Read before the combo is exchanged. On saving it is the row the administrator chose; on the
  // first load it need not match the stored scheme yet, and OnInitDialog selects the page
  // afterwards.
  int row = combo ? combo->GetCurSel() : -1;
  CNxDataExchange x(dx, set, this);
  // A scheme stored in another letter case keeps its text while its row stays chosen.
  const CString stored = set ? GetAttrString(set, NxAtom("auth_method")) : "";
  // Saving writes the table's spelling, so the old text was taken first. A stored "Radius" becomes
  // "radius", differs only in case and is put back; after a change to "tacacs" the comparison
  // fails and the new text stays.
  x.DDX_ComboChoice(IDC_USRAUTH_SCHEME, "auth_method", kSchemes, 0, nullptr);
  if (dx->m_bSaveAndValidate && set && !stored.IsEmpty() &&
      strcasecmp(stored, GetAttrString(set, NxAtom("auth_method"))) == 0)
    SetAttrString(set, NxAtom("auth_method"), stored);
  // The S/Key settings go with any other scheme. The row decides, not the
  // stored text's letter case: a stored "S/Key" keeps its chain.
  if (!combo || combo->GetCurSel() != kSKeyRow)
    for (const char *attr : kSKeyAttributes)
      RemoveAttr(set, NxAtom(attr));
  // Runs after the S/Key attributes have been cleared for other schemes. That clearing is not
  // limited to saving: loading a user of another scheme removes them from the set as well.
  m_schemes.UpdatePages(dx, row);
  if (!dx->m_bSaveAndValidate)
    m_policy.Apply();
}

// ------------------------------------------------------------ S/Key chains

namespace {

// A secret shorter than this gives a chain too easy to recompute.
constexpr int kShortestSecret = 10;

// The text of an entry is the name of the set found under the key. A missing body or entry gives
// an empty string.
CString BodyText(NxSet *body, const char *key)
{
  NxSet *value = body ? body->Find(NxAtom(key)) : nullptr;
  return value ? CString(value->Name().Text()) : CString();
}

void Wipe(CString &text) { nxwipe(text.GetBuffer(0), size_t(text.GetLength())); }

}  // namespace

NxSet *CUserObjDlgAuthentication::RequestChain(const NxSecret &secret, bool allChain)
{
  // A chain can only come from the server, so without a session there is no answer.
  CNxSession *session = GetSession();
  if (!session)
    return nullptr;
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  // Seed, length and digest come from the set, not from the fields, so callers must have run
  // UpdateData(TRUE) first.
  SetAttrString(body, NxAtom("seed"), GetAttrString(set, NxAtom("SKEY_seed")));
  SetAttrString(body, NxAtom("num"), GetAttrString(set, NxAtom("SKEY_number")));
  NxSetSecretAttr(body, "key", secret.Get(), secret.GetLength());
  // Print chain asks with "true" and reads the "chain" entry of the answer; Generate asks with
  // "false" and needs only the key and the last password.
  SetAttrString(body, NxAtom("all-chain"), allChain ? "true" : "false");
  SetAttrString(body, NxAtom("method"), GetAttrString(set, NxAtom("SKEY_method")));
  NxSet *reply = nullptr;
  int rc = session->SendCommand("gen-skey-chain", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  // The body lies inside the reply, so it gets its own reference before the reply is released. The
  // caller must release it.
  NxSet *answer = rc == 0 && reply ? reply->Find(NxAtom("body")) : nullptr;
  nxset_addref(answer);
  if (reply)
    nxset_release(reply);
  return answer;
}

void CUserObjDlgAuthentication::OnSKeyGenerate()
{
  // The chain is made by the server: without one the button says so
  // rather than doing nothing.
  if (!GetSession()) {
    AfxMessageBox("\"Not supported in local mode\"", MB_OK);
    return;
  }
  // Saves the fields to the set for RequestChain. It fails when a page refuses its data, for
  // instance when no module is chosen.
  if (!UpdateData(TRUE))
    return;
  NxSecret secret;
  NxReadSecretFromField(this, IDC_SKEY_SECRET, secret);
  // An empty secret is allowed after a Yes and is sent as it is. A typed one needs at least ten
  // characters: nine are refused, ten pass.
  if (secret.IsEmpty()) {
    if (AfxMessageBox(IDS_SKEY_NO_SECRET, MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
  } else if (secret.GetLength() < size_t(kShortestSecret)) {
    AfxMessageBox(IDS_SKEY_SECRET_SHORT, MB_OK | MB_ICONWARNING);
    return;
  }
  NxSet *answer = RequestChain(secret, false);
  // Cleared straight after the request, ahead of the early return, so the typed secret is not held
  // longer than needed.
  secret.Clear();
  if (!answer)
    return;
  // The returned key replaces the typed secret in the field; an answer without one empties it.
  NxSet *key = answer->Find(NxAtom("key"));
  NxShowSecretInField(this, IDC_SKEY_SECRET, key ? key->Name().Text() : "");
  // Only the field changes here. The last password reaches the set as "SKEY_passwd" with the next
  // save.
  NxShowSecretInField(this, IDC_SKEY_PASSWORD, GetAttrString(answer, NxAtom("last")));
  EnableItem(this, IDC_SKEY_PRINT_CHAIN, TRUE);
  nxset_release(answer);
}

void CUserObjDlgAuthentication::OnSKeyPrintChain()
{
  // Unlike Generate, this returns without a message when there is no session.
  if (!GetSession() || !UpdateData(TRUE))
    return;
  NxSecret secret;
  NxReadSecretFromField(this, IDC_SKEY_SECRET, secret);
  // The secret is taken from the field as it stands, with no check for an empty or short one as in
  // Generate.
  NxSet *answer = RequestChain(secret, true);
  secret.Clear();
  if (!answer)
    return;
  NxShowSecretInField(this, IDC_SKEY_PASSWORD, GetAttrString(answer, NxAtom("last")));
  // The whole chain is held as plain text, so this copy is wiped as soon as PrintSKeyChain
  // returns.
  CString chain = BodyText(answer, "chain");
  PrintSKeyChain(chain, this);
  Wipe(chain);
  // Gives back the reference that RequestChain took for its caller.
  nxset_release(answer);
}
