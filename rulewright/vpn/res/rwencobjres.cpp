/*
 * Supplies the pages and messages of a user's NXZ and IKE client encryption, and gathers the
 * resources that the encryption object sheets share with other sheets.
 * RwAddEncryptionObjectResources first runs the registrars for actions, key pages and the IKE
 * page, then adds this file's own strings and three templates if their probe ids are absent. A
 * caller thus needs just this one call.
 */
#include "vpn/res/rwencobjres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"
#include "vpn/res/rwactres.h"
#include "vpn/res/rwikeres.h"
#include "vpn/res/rwkeyres.h"

namespace {

const NxStringResource kStrings[] = {
    {IDS_CLIENT_NXZ_PROPERTIES, "NXZ Properties"},
    {IDS_EXPORTABLE_DH_KEY, "Exportable DH Key"},
    {IDS_DH_KEY, "DH Key"},
    {IDS_IKE_PASSWORD_REQUIRED, "You must type the IKE password before you continue."},
};

// These styles repeat the values in rwactres.cpp. The unnamed namespace gives each file its own
// copy, so a change here doesn't reach the pages there.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kSpin = UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

// The expiry spin directly follows its edit, as automatic buddying requires; the "minutes" label
// has to stay behind the spin.
const NxDlgItem kClientNxzItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Session Key Encryption Method:", 0, 0, 0, 0, 0},
    {IDC_CLIENT_NXZ_KEY_METHOD, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Data Encryption Method: ", 0, 0, 0, 0, 0},
    {IDC_CLIENT_NXZ_DATA_METHOD, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Data Integrity Method:  ", kGroup, 0, 0, 0, 0},
    {IDC_CLIENT_NXZ_MD_NONE, NX_CTL_BUTTON, "None", kFirstRadio, 0, 0, 0, 0},
    {IDC_CLIENT_NXZ_MD_MD5, NX_CTL_BUTTON, "MD5", kRadio, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Password expires after ", 0, 0, 0, 0, 0},
    {IDC_CLIENT_NXZ_EXPIRE, NX_CTL_EDIT, "", kEdit | ES_NUMBER, 0, 0, 0, 0},
    {IDC_CLIENT_NXZ_EXPIRE_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "minutes", 0, 0, 0, 0, 0},
};

// Check boxes, not radio buttons: a user may have password and public key enabled at once.
const NxDlgItem kClientIkeAuthItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Select authentication schemes used:", 0, 0, 0, 0, 0},
    {IDC_CLIENT_IKE_PASSWORD_CHECK, NX_CTL_BUTTON, "Password", kCheck, 0, 0, 0, 0},
    // The pre-shared secret is typed hidden, as every password of the editor.
    {IDC_CLIENT_IKE_PASSWORD, NX_CTL_EDIT, "", kEdit | ES_PASSWORD, 0, 0, 0, 0},
    {IDC_CLIENT_IKE_PUBLIC_KEY, NX_CTL_BUTTON, "Public Key", kCheck, 0, 0, 0, 0},
};

// Two exclusive sets share the page. Without the group style on SHA1, all four buttons would be
// one set, and picking SHA1 would clear ESP.
const NxDlgItem kClientIkeEncItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Transform:", kGroup, 0, 0, 0, 0},
    {IDC_CLIENT_IKE_ESP, NX_CTL_BUTTON, "Encryption + Data Integrity (ESP)", kFirstRadio, 0, 0, 0, 0},
    {IDC_CLIENT_IKE_AH, NX_CTL_BUTTON, "Data Integrity Only (AH)", kRadio, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Data Integrity:", kGroup, 0, 0, 0, 0},
    {IDC_CLIENT_IKE_SHA1, NX_CTL_BUTTON, "SHA1", kFirstRadio, 0, 0, 0, 0},
    {IDC_CLIENT_IKE_MD5, NX_CTL_BUTTON, "MD5", kRadio, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Encryption Algorithm:", 0, 0, 0, 0, 0},
    {IDC_CLIENT_IKE_ENCRYPTION, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
};

#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 0, 0, nullptr, 8, items, sizeof items / sizeof items[0]}
const NxDlgTemplate kTemplates[] = {
    NX_PAGE(IDD_CLIENT_NXZ, "NXZ Encryption", kClientNxzItems),
    NX_PAGE(IDD_CLIENT_IKE_AUTH, "Authentication", kClientIkeAuthItems),
    NX_PAGE(IDD_CLIENT_IKE_ENC, "Encryption", kClientIkeEncItems),
};

#undef NX_PAGE

}  // namespace

// The three calls bring in what the sheets borrow, such as the "Manual IPSEC" caption (61635) and
// the IKE page (390), which are not in this file's tables.
void RwAddEncryptionObjectResources()
{
  RwAddActionResources();
  RwAddKeyPageResources();
  RwAddIkePageResources();
  // Probes for one message and adds all four strings or none.
  if (!NxFindString(IDS_IKE_PASSWORD_REQUIRED))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Template 413 decides for 414 and 415 too, so the three pages must stay in one table.
  if (!NxFindDialogTemplate(IDD_CLIENT_NXZ))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
