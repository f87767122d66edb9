#include "vpn/spikeypages.h"

#include <strings.h>

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/secretfield.h"
#include "nxcrypto/nxkey_util.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/dialog.h"
#include "rules/editorhost.h"
#include "vpn/res/rwkeyres.h"

namespace {

NxSet *ManualMethods()
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *methods = store ? store->GetEncryptionMethods() : nullptr;
  return methods ? methods->Find(NxAtom("manual_ipsec_encryption")) : nullptr;
}

// The key's set under the request key `spi` (one reference).
NxSet *SpiBody(NxSet *set)
{
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Set(NxAtom("spi"), nxset_copy(set, -1));
  return body;
}

void Enable(CWnd *page, int id, bool on)
{
  if (CWnd *control = page->GetDlgItem(id))
    control->EnableWindow(on);
}

void ExchangeKey(CNxDataExchange &x, int edit, const char *attr)
{
  if (x.dx->m_bSaveAndValidate && NxSecretFieldIsEmpty(x.dialog, edit)) {
    RemoveAttr(x.set, NxAtom(attr));
    return;
  }
  x.DDX_Text(edit, attr, NXX_HEX | NXX_SECRET);
}

// The length in hex digits of a key of the algorithm; 0 for one whose
// length this page does not know (the server judges those).
size_t KeyDigits(const char *algorithm)
{
  static const struct {
    const char *name;
    size_t digits;
  } kLengths[] = {{"DES", 16}, {"3DES", 48}, {"MD5", 32}, {"SHA1", 40}};
  for (const auto &row : kLengths)
    if (algorithm && !strcasecmp(algorithm, row.name))
      return row.digits;
  return 0;
}

// A key must be as long as its algorithm's key: a shorter one would be
// stored in local mode, where no server checks it before it is used.
void CheckKeyLength(CDataExchange *dx, NxSet *set, int edit, const char *keyAttr, const char *algorithmAttr)
{
  const char *key = GetAttrString(set, NxAtom(keyAttr));
  const char *algorithm = GetAttrString(set, NxAtom(algorithmAttr));
  size_t digits = KeyDigits(algorithm);
  if (!key || !*key || !digits || strlen(key) == digits)
    return;
  CString text;
  text.Format("The %s key must be %d hexadecimal digits long; this one has %d.", algorithm, int(digits),
              int(strlen(key)));
  dx->PrepareEditCtrl(edit);
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

// ESP needs its encryption key and AH its authentication key: without it
// the key would be stored unusable, and nothing says so until traffic fails.
// Typed keys are asked for in their field, keys made from the seed by
// Generate (picking another algorithm empties its key).
void CheckKeyPresent(CDataExchange *dx, NxSet *set, int edit, const char *keyAttr, const char *algorithmAttr,
                     const char *what, bool bySeed)
{
  if (*GetAttrString(set, NxAtom(keyAttr)))
    return;
  const char *algorithm = GetAttrString(set, NxAtom(algorithmAttr));
  CString named = *algorithm ? CString(algorithm) + " " + what : CString(what);
  CString text;
  if (bySeed && GetSession()) {
    text.Format("The %s key is missing: press Generate to make it from the seed.", named.GetString());
    dx->PrepareCtrl(IDC_KEY_BUTTON);
  } else if (bySeed) {
    // Only the management server makes keys from a seed.
    text.Format("The %s key is missing, and without a management server none is made from the seed: "
                "type it under Manually.",
                named.GetString());
    dx->PrepareCtrl(IDC_SPI_MANUALLY);
  } else {
    size_t digits = KeyDigits(algorithm);
    if (digits)
      text.Format("The %s key is missing: type its %d hexadecimal digits.", named.GetString(), int(digits));
    else
      text.Format("The %s key is missing: type it in hexadecimal digits.", named.GetString());
    dx->PrepareEditCtrl(edit);
  }
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

// Whether two option lists hold the same words, in any order, compared
// without regard to case as the check boxes read them.
bool SameOptions(NxSet *a, NxSet *b)
{
  if (!a || !b || a->Count() != b->Count())
    return false;
  for (int i = 0; i < a->Count(); ++i) {
    if (*a->KeyAt(i).Text() || *b->KeyAt(i).Text())
      return false;
    bool found = false;
    for (int j = 0; j < b->Count() && !found; ++j)
      found = strcasecmp(a->ValueAt(i)->Name().Text(), b->ValueAt(j)->Name().Text()) == 0;
    if (!found)
      return false;
  }
  return true;
}

// A key stored without a comment and given none is written without one.
void ExchangeComments(CNxDataExchange &x, CDataExchange *dx, NxSet *set)
{
  const bool had = set->Find(NxAtom("comments")) != nullptr;
  x.DDX_Comments(IDC_SPI_COMMENT);
  if (dx->m_bSaveAndValidate && !had && !*GetAttrString(set, NxAtom("comments")))
    RemoveAttr(set, NxAtom("comments"));
}

}  // namespace

CString RwPrefixSpiText(const char *text)
{
  CString spi = text ? text : "";
  if (spi.IsEmpty())
    return spi;
  if (strncmp(spi, "0X", 2) == 0)
    return "0x" + spi.Mid(2);
  if (strncmp(spi, "0x", 2) != 0)
    return "0x" + spi;
  return spi;
}

IMPLEMENT_DYNAMIC(CNxEncManualIPSECOptionsDlg, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CNxEncManualIPSECOptionsDlg, CNxPropertyPage)
  ON_BN_CLICKED(IDC_SPI_ESP, OnEspClicked)
  ON_BN_CLICKED(IDC_SPI_AH, OnAhClicked)
  ON_BN_CLICKED(IDC_SPI_BY_SEED, OnKeyModeClicked)
  ON_BN_CLICKED(IDC_SPI_MANUALLY, OnKeyModeClicked)
  ON_CBN_SELCHANGE(IDC_SPI_CRYPT_ALG, OnCryptAlgChanged)
  ON_CBN_SELCHANGE(IDC_SPI_AUTH_ALG, OnAuthAlgChanged)
  ON_BN_CLICKED(IDC_KEY_BUTTON, OnGenerate)
END_MESSAGE_MAP()

CNxEncManualIPSECOptionsDlg::CNxEncManualIPSECOptionsDlg()
    : CNxPropertyPage(IDD_KEY_SPI_OPTIONS), m_policy(RW_PERM_EVERYTHING, 0)
{
}

bool CNxEncManualIPSECOptionsDlg::Checked(int id) const
{
  return GetDlgItem(id) && IsDlgButtonChecked(id) == BST_CHECKED;
}

BOOL CNxEncManualIPSECOptionsDlg::OnInitDialog()
{
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CNxEncManualIPSECOptionsDlg::UpdateControls()
{
  bool esp = Checked(IDC_SPI_ESP), ah = Checked(IDC_SPI_AH), manually = Checked(IDC_SPI_MANUALLY);
  Enable(this, IDC_SPI_AUTH_ALG, ah);
  Enable(this, IDC_SPI_CRYPT_ALG, esp);
  Enable(this, IDC_KEY_BUTTON, !manually);
  Enable(this, IDC_SPI_SEED, !manually);
  Enable(this, IDC_SPI_CRYPT_KEY, manually && esp);
  Enable(this, IDC_SPI_AUTH_KEY, manually && ah);
  // A key with an authentication key keeps its SPI.
  Enable(this, IDC_SPI_VALUE, set && !set->Find(NxAtom("authkey")));
  m_policy.Apply();
}

void CNxEncManualIPSECOptionsDlg::PrefixSpi()
{
  CString text;
  GetDlgItemText(IDC_SPI_VALUE, text);
  CString prefixed = RwPrefixSpiText(text);
  if (prefixed != text)
    SetDlgItemText(IDC_SPI_VALUE, prefixed);
}

void CNxEncManualIPSECOptionsDlg::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set || !GetSafeHwnd())
    return;
  bool saving = dx->m_bSaveAndValidate;
  if (saving)
    PrefixSpi();
  CNxDataExchange x(dx, set, this);
  x.DDX_SpiName(IDC_SPI_VALUE);
  x.DDX_Color(IDC_SPI_COLOR, m_color);
  ExchangeComments(x, dx, set);
  if (!saving) {
    bool bySeed = *GetAttrString(set, NxAtom("seed")) != '\0';
    CheckDlgButton(IDC_SPI_BY_SEED, bySeed ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SPI_MANUALLY, bySeed ? BST_UNCHECKED : BST_CHECKED);
  } else {
    bool esp = Checked(IDC_SPI_ESP), ah = Checked(IDC_SPI_AH);
    if (!esp && !ah) {
      dx->PrepareCtrl(IDC_SPI_ESP);
      AfxMessageBox(IDS_SPI_NEED_ONE, MB_OK);
      dx->Fail();
    }
    if (esp != ah) {
      dx->PrepareCtrl(esp ? IDC_SPI_AH : IDC_SPI_ESP);
      if (AfxMessageBox(esp ? IDS_SPI_ASK_NO_AUTHENTICATION : IDS_SPI_ASK_NO_ENCRYPTION, MB_YESNO) != IDYES)
        dx->Fail();
    }
  }
  // Keys typed in leave no seed behind; an empty key edit is no key.
  if (saving && Checked(IDC_SPI_MANUALLY))
    RemoveAttr(set, NxAtom("seed"));
  else
    x.DDX_Text(IDC_SPI_SEED, "seed", NXX_SECRET);
  ExchangeKey(x, IDC_SPI_CRYPT_KEY, "cryptkey");
  ExchangeKey(x, IDC_SPI_AUTH_KEY, "authkey");
  NxSet *methods = ManualMethods();
  x.DDX_MethodChoice(IDC_SPI_AUTH_ALG, "authalg", "authentication", methods, 0);
  x.DDX_MethodChoice(IDC_SPI_CRYPT_ALG, "cryptalg", "encryption", methods, 0);
  NxSet *storedOptions = saving ? set->Find(NxAtom("ipsec_options")) : nullptr;
  if (storedOptions)
    nxset_addref(storedOptions);
  x.DDX_CheckInList(IDC_SPI_ESP, "ipsec_options", "ESP", 1, 1);
  x.DDX_CheckInList(IDC_SPI_AH, "ipsec_options", "AH", 0, 1);
  // The same options keep the list as it was stored, in its order and its
  // words' case.
  if (storedOptions) {
    if (SameOptions(storedOptions, set->Find(NxAtom("ipsec_options"))))
      set->Set(NxAtom("ipsec_options"), storedOptions);
    nxset_release(storedOptions);
  }
  // Keys the server made from the seed are judged as typed ones are: a
  // server that answers a key of another length would store a key the
  // algorithm cannot use. Generate's own partial exchange comes before them.
  if (saving && !set->Find(NxAtom("_partial_update"))) {
    bool bySeed = !Checked(IDC_SPI_MANUALLY);
    if (Checked(IDC_SPI_ESP)) {
      CheckKeyPresent(dx, set, IDC_SPI_CRYPT_KEY, "cryptkey", "cryptalg", "encryption", bySeed);
      CheckKeyLength(dx, set, IDC_SPI_CRYPT_KEY, "cryptkey", "cryptalg");
    }
    if (Checked(IDC_SPI_AH)) {
      CheckKeyPresent(dx, set, IDC_SPI_AUTH_KEY, "authkey", "authalg", "authentication", bySeed);
      CheckKeyLength(dx, set, IDC_SPI_AUTH_KEY, "authkey", "authalg");
    }
  }
  if (saving && !set->Find(NxAtom("_partial_update"))) {
    if (CNxSession *session = GetSession()) {
      NxSet *body = SpiBody(set);
      int rc = session->SendCommand("check-spi-key", body, nullptr, 1, 1, 0, 1);
      nxset_release(body);
      if (rc != 0) {
        dx->PrepareCtrl(IDC_SPI_VALUE);
        dx->Fail();
      }
    }
  }
  if (!saving)
    UpdateControls();
}

void CNxEncManualIPSECOptionsDlg::OnEspClicked()
{
  // An encryption key without encryption would still be stored.
  if (!Checked(IDC_SPI_ESP))
    NxShowSecretInField(this, IDC_SPI_CRYPT_KEY, "");
  UpdateControls();
}

void CNxEncManualIPSECOptionsDlg::OnAhClicked()
{
  if (!Checked(IDC_SPI_AH))
    NxShowSecretInField(this, IDC_SPI_AUTH_KEY, "");
  UpdateControls();
}

void CNxEncManualIPSECOptionsDlg::OnKeyModeClicked()
{
  UpdateControls();
  NxShowSecretInField(this, IDC_SPI_CRYPT_KEY, "");
  NxShowSecretInField(this, IDC_SPI_AUTH_KEY, "");
  if (Checked(IDC_SPI_MANUALLY)) {
    if (set)
      RemoveAttr(set, NxAtom("seed"));
    NxShowSecretInField(this, IDC_SPI_SEED, "");
  }
}

void CNxEncManualIPSECOptionsDlg::OnCryptAlgChanged() { NxShowSecretInField(this, IDC_SPI_CRYPT_KEY, ""); }

void CNxEncManualIPSECOptionsDlg::OnAuthAlgChanged() { NxShowSecretInField(this, IDC_SPI_AUTH_KEY, ""); }

void CNxEncManualIPSECOptionsDlg::OnGenerate()
{
  CNxSession *session = GetSession();
  if (!session || !set)
    return;
  NxSecret seed;
  NxReadSecretFromField(this, IDC_SPI_SEED, seed);
  if (nxkey_check_secret_text("seed", seed.Get()) != 1) {
    AfxMessageBox(IDS_SPI_BAD_SEED);
    return;
  }
  PrefixSpi();
  CString spi;
  GetDlgItemText(IDC_SPI_VALUE, spi);
  // The digits after the prefix.
  if (nxkey_check_spi_text(spi.Mid(2)) != 0) {
    AfxMessageBox(IDS_SPI_BAD_VALUE);
    return;
  }
  NxAtom partial("_partial_update");
  SetAttrString(set, partial, "true");
  BOOL saved = UpdateData(TRUE);
  RemoveAttr(set, partial);
  if (!saved)
    return;
  NxSet *body = SpiBody(set);
  NxSet *reply = nullptr;
  int rc = session->SendCommand("process-spi-key", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  if (rc == 0 && reply) {
    NxSet *keys = reply->Find(NxAtom("body"));
    if (NxSet *encrypt = keys ? keys->Find(NxAtom("encryptkey")) : nullptr)
      NxShowSecretInField(this, IDC_SPI_CRYPT_KEY, encrypt->Name().Text());
    if (NxSet *auth = keys ? keys->Find(NxAtom("authkey")) : nullptr)
      NxShowSecretInField(this, IDC_SPI_AUTH_KEY, auth->Name().Text());
    UpdateControls();
  }
  if (reply)
    nxset_release(reply);
}

IMPLEMENT_DYNCREATE(CNxEncManualIPSECGeneralDlg, CNxPropertyPage)

CNxEncManualIPSECGeneralDlg::CNxEncManualIPSECGeneralDlg()
    : CNxPropertyPage(IDD_KEY_SPI_GENERAL), m_policy(RW_PERM_EVERYTHING, 0)
{
}

BOOL CNxEncManualIPSECGeneralDlg::OnInitDialog()
{
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CNxEncManualIPSECGeneralDlg::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set || !GetSafeHwnd())
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_SpiName(IDC_SPI_VALUE);
  x.DDX_Color(IDC_SPI_COLOR, m_color);
  ExchangeComments(x, dx, set);
  if (!dx->m_bSaveAndValidate)
    m_policy.Apply();
}
