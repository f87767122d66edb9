/*
 * Moves a client's encryption settings between three property pages and the attribute set they
 * share the layout of. Each DoDataExchange does nothing until the page has both a window and a
 * set, then exchanges the attributes through CNxDataExchange. The two IKE pages also recompute
 * which fields are enabled, after loading and on clicks. The write permission policy is applied
 * after that, because enabling a control later would bypass it.
 */
#include "vpn/clientpages.h"

#include "common/nxbaseobj.h"
#include "common/nxedkeys.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/secretfield.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/dialog.h"
#include "platform/qt/spinctrl.h"
#include "rules/editorhost.h"
#include "vpn/res/rwencobjres.h"
#include "vpn/schemepages.h"

namespace {

// The first entry of each table pairs with the control ID passed to DDX_RadioChoice, as "ESP" does
// with IDC_CLIENT_IKE_ESP, so the order must follow the buttons.
const char *const kMdm[] = {"", "MD5"};
const char *const kTransforms[] = {"ESP", "AH"};
const char *const kIntegrity[] = {"SHA1", "MD5"};

void ApplyPolicy(CWritePermissionPolicy &policy, CWnd *page)
{
  policy.dialog = page;
  policy.Apply();
}

void Enable(CWnd *page, int id, BOOL on)
{
  if (CWnd *control = page->GetDlgItem(id))
    control->EnableWindow(on);
}

}  // namespace

// ------------------------------------------------------------ NXZ

IMPLEMENT_DYNAMIC(CClientNxzEnc, CNxPropertyPage)

CClientNxzEnc::CClientNxzEnc() : CNxPropertyPage(IDD_CLIENT_NXZ), m_policy(RW_PERM_USERS, 0) {}

BOOL CClientNxzEnc::OnInitDialog()
{
  // UDM_SETRANGE takes the upper limit in the low word and the lower one in the high word, hence
  // 10000 before 15. Keep it equal to the SetRange call in DoDataExchange.
  if (CWnd *spin = GetDlgItem(IDC_CLIENT_NXZ_EXPIRE_SPIN))
    spin->SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(10000), WORD(15))));
  return CNxPropertyPage::OnInitDialog();
}

void CClientNxzEnc::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!GetSafeHwnd() || !set)
    return;
  // The default goes into the set before the exchange, so a set without the attribute shows 60,
  // which lies within the range checked below.
  if (!HasAttr(set, NxAtom("expire")))
    SetAttrString(set, NxAtom("expire"), "60");
  std::vector<NxzMethodRow> rows = RwNxzMethodTable();
  CNxDataExchange x(dx, set, this);
  RwExchangeNxzMethod(dx, this, IDC_CLIENT_NXZ_KEY_METHOD, set, "keym", rows);
  RwExchangeNxzMethod(dx, this, IDC_CLIENT_NXZ_DATA_METHOD, set, "datam", rows);
  x.DDX_RadioChoice(IDC_CLIENT_NXZ_MD_NONE, "mdm", kMdm, 2, nullptr, 1);
  x.SetRange(15, 10000);
  x.DDX_Text(IDC_CLIENT_NXZ_EXPIRE, "expire", NXX_NUMBER);
  // The range is state of the exchange object, so it is dropped once the expiry field is done.
  x.ClearRange();
  if (!dx->m_bSaveAndValidate)
    ApplyPolicy(m_policy, this);
}

// ------------------------------------------------------------ IKE authentication

IMPLEMENT_DYNAMIC(CClientIsakmpAuth, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CClientIsakmpAuth, CNxPropertyPage)
  ON_BN_CLICKED(IDC_CLIENT_IKE_PASSWORD_CHECK, OnPasswordClicked)
END_MESSAGE_MAP()

CClientIsakmpAuth::CClientIsakmpAuth(int isTemplate)
    : CNxPropertyPage(IDD_CLIENT_IKE_AUTH), m_policy(RW_PERM_USERS, 0), m_template(isTemplate)
{
}

BOOL CClientIsakmpAuth::OnInitDialog()
{
  BOOL result = CNxPropertyPage::OnInitDialog();
  EnablePassword();
  return result;
}

// The field is usable only outside a template and with the box ticked.
void CClientIsakmpAuth::EnablePassword()
{
  Enable(this, IDC_CLIENT_IKE_PASSWORD,
         !m_template && IsDlgButtonChecked(IDC_CLIENT_IKE_PASSWORD_CHECK) == BST_CHECKED);
  ApplyPolicy(m_policy, this);
}

void CClientIsakmpAuth::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!GetSafeHwnd() || !set)
    return;
  CNxDataExchange x(dx, set, this);
  // The secret is the text the server reads; the field shows it hidden.
  x.DDX_Text(IDC_CLIENT_IKE_PASSWORD, "isakmp.shared.secret", NXX_SECRET);
  // Both boxes work on the same attribute, each with its own word, so a client can have both
  // methods.
  x.DDX_CheckInList(IDC_CLIENT_IKE_PASSWORD_CHECK, "isakmp.authmethods", "pre-shared", 1, 0);
  x.DDX_CheckInList(IDC_CLIENT_IKE_PUBLIC_KEY, "isakmp.authmethods", "signatures", 0, 0);
  if (!dx->m_bSaveAndValidate)
    EnablePassword();
}

void CClientIsakmpAuth::OnPasswordClicked()
{
  if (!m_template)
    EnablePassword();
}

// Refuses to apply when the password method is ticked but no secret is entered, and moves the
// focus to the field. Templates are exempt because their password field is disabled and could not
// be filled.
BOOL CClientIsakmpAuth::OnApply()
{
  if (!m_template && IsDlgButtonChecked(IDC_CLIENT_IKE_PASSWORD_CHECK) == BST_CHECKED &&
      NxSecretFieldIsEmpty(this, IDC_CLIENT_IKE_PASSWORD)) {
    AfxMessageBox(IDS_IKE_PASSWORD_REQUIRED, MB_OK | MB_ICONWARNING);
    if (CWnd *edit = GetDlgItem(IDC_CLIENT_IKE_PASSWORD))
      edit->SetFocus();
    return FALSE;
  }
  return CNxPropertyPage::OnApply();
}

// ------------------------------------------------------------ IKE encryption

IMPLEMENT_DYNAMIC(CClientIsakmpEnc, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CClientIsakmpEnc, CNxPropertyPage)
  ON_BN_CLICKED(IDC_CLIENT_IKE_ESP, OnTransformClicked)
  ON_BN_CLICKED(IDC_CLIENT_IKE_AH, OnTransformClicked)
END_MESSAGE_MAP()

CClientIsakmpEnc::CClientIsakmpEnc() : CNxPropertyPage(IDD_CLIENT_IKE_ENC), m_policy(RW_PERM_USERS, 0) {}

// AH authenticates without encrypting, so the algorithm has no meaning there. Testing for "not AH"
// keeps the list enabled when neither button is checked.
void CClientIsakmpEnc::EnableByTransform()
{
  Enable(this, IDC_CLIENT_IKE_ENCRYPTION, IsDlgButtonChecked(IDC_CLIENT_IKE_AH) != BST_CHECKED);
  ApplyPolicy(m_policy, this);
}

void CClientIsakmpEnc::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!GetSafeHwnd() || !set)
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_RadioChoice(IDC_CLIENT_IKE_ESP, "isakmp.transform", kTransforms, 2, nullptr, -1);
  x.DDX_RadioChoice(IDC_CLIENT_IKE_SHA1, "isakmp.data.integrity", kIntegrity, 2, nullptr, -1);
  CNxObjectStore *store = GetObjectStore();
  // Each lookup passes a null on, so a missing store or table ends as a null algorithm set instead
  // of a crash here. kNone adds no fixed choices of its own.
  NxSet *methods = store ? store->GetEncryptionMethods() : nullptr;
  NxSet *ike = methods ? methods->Find(NxAtom("isakmp_encryption")) : nullptr;
  NxSet *algorithms = ike ? ike->Find(NxAtom("userc_encryption")) : nullptr;
  static const NxxValueChoice kNone[] = {{nullptr, 0}};
  x.DDX_ComboChoice(IDC_CLIENT_IKE_ENCRYPTION, "isakmp.encryption", kNone, NXX_VALUE_TEXTS, algorithms);
  // Runs after the fields are saved, so the text is updated from the new values.
  if (dx->m_bSaveAndValidate)
    UpdateIsakmpMethodsText(set);
  EnableByTransform();
}

void CClientIsakmpEnc::OnTransformClicked()
{
  if (GetSafeHwnd())
    EnableByTransform();
}
