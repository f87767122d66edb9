/*
 * Holds the IKE page of a host, the two dialogs that set how a peer's certificate is matched, and
 * their messages. RwAddIkePageResources adds the strings one by one where missing, then the page,
 * then the pair of dialogs, each template table under its own test. Unlike the action pages, these
 * templates carry full coordinates.
 */
#include "vpn/res/rwikeres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/afxids.h"
#include "platform/qt/window.h"

namespace {

// The last text uses %1 twice, so a single argument, the object's name, fills both places.
const NxStringResource kStrings[] = {
    {IDS_IKE_VERSION, "4.1"},
    {IDS_IKE_NEED_AUTH, "Please select authentication method."},
    {IDS_IKE_NEED_MATCHING, "Warning: You have checked the Public Key Signature without configuring matching criteria."},
    {IDS_IKE_NEED_METHOD, "Error: You must select at least one encryption method!"},
    {IDS_IKE_DROP_SECRETS, "WARNING: This operation will delete the IKE Shared Secrets.\n\t\tOK to continue?"},
    {IDS_MATCH_NEED_CA, "CA must be specified!"},
    {IDS_MATCH_NEED_DN, "Please fill in the DN field, or uncheck the DN box."},
    {IDS_MATCH_BAD_DN, "Bad LDAP DN syntax"},
    {IDS_MATCH_NOTHING, "Are you sure you don't want any\ncriteria for matching peers?"},
    {IDS_MATCH_NEED_EMAIL, "Please fill in the e-mail field, or uncheck the e-mail box."},
    {IDS_IKE_NO_CERTIFICATE,
     "%1 does not have a certificate.\n You must first define a certificate for %1 in the certificates tab."},
};

constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Laid out for a page of 250 by 200. Controls lie inside their group boxes: the method list ends
// at 19 + 42 = 61, above the box's lower edge at 7 + 60 = 67. In the hybrid caption, && displays
// one ampersand; a single & would mark a shortcut key instead.
const NxDlgItem kItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Support key exchange encryption with:", BS_GROUPBOX, 7, 7, 236, 60},
    {IDC_IKE_METHODS, NX_CTL_LISTBOX, "", LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 14, 19, 222, 42},
    {IDC_STATIC, NX_CTL_BUTTON, "Support data integrity with:", BS_GROUPBOX, 7, 71, 236, 26},
    {IDC_IKE_MD5, NX_CTL_BUTTON, "MD&5", kCheck, 14, 83, 50, 10},
    {IDC_IKE_SHA1, NX_CTL_BUTTON, "SHA&1", kCheck, 80, 83, 50, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "Support authentication methods:", BS_GROUPBOX, 7, 101, 236, 64},
    {IDC_IKE_PRESHARED, NX_CTL_BUTTON, "&Pre-Shared Secret", kCheck, 14, 114, 110, 10},
    {IDC_IKE_SECRETS, NX_CTL_BUTTON, "Edit &Secrets...", kButton, 160, 112, 75, 14},
    {IDC_IKE_SIGNATURES, NX_CTL_BUTTON, "Public &Key Signatures", kCheck, 14, 132, 110, 10},
    {IDC_IKE_CONFIGURE, NX_CTL_BUTTON, "&Configure...", kButton, 160, 130, 75, 14},
    {IDC_IKE_HYBRID, NX_CTL_BUTTON, "&Tunvara && Nexora authentication for Farlink (Hybrid Mode)", kCheck, 14, 149,
     222, 10},
    {IDC_IKE_AGGRESSIVE, NX_CTL_BUTTON, "Supports Aggresive &Mode ", kCheck, 7, 171, 150, 10},
    {IDC_IKE_SUBNETS, NX_CTL_BUTTON, "Support keys exchange for Su&bnets", kCheck, 7, 185, 150, 10},
};

// The matching windows open by themselves, so they need a popup style with caption and frame,
// where the page uses WS_CHILD.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// DN and e-mail each pair a check box with an edit, while the IP address / DNS box has no edit. As
// check boxes, several criteria may be set together. The buttons end at 111 + 14 = 125, which
// leaves 7 units in a dialog 132 high.
const NxDlgItem kPublicKeyItems[] = {
    {262, NX_CTL_BUTTON, "This object presents certificate issued by:", BS_GROUPBOX, 7, 7, 236, 30},
    {369, NX_CTL_STATIC, "&CA:", 0, 14, 21, 30, 8},
    {IDC_MATCH_CA, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 48, 19, 188,
     80},
    {261, NX_CTL_BUTTON, "Certificate is matched on the basis of any one of:", BS_GROUPBOX, 7, 42, 236, 62},
    {IDC_MATCH_DN, NX_CTL_BUTTON, "&DN", kCheck, 14, 56, 60, 10},
    {IDC_MATCH_DN_TEXT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 90, 55, 146, 12},
    {IDC_MATCH_DNS_IP, NX_CTL_BUTTON, "&IP Address / DNS", kCheck, 14, 72, 90, 10},
    {IDC_MATCH_EMAIL, NX_CTL_BUTTON, "&e-mail", kCheck, 14, 88, 60, 10},
    {IDC_MATCH_EMAIL_TEXT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 90, 87, 146, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 81, 111, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", kButton, 137, 111, 50, 14},
    {ID_HELP, NX_CTL_BUTTON, "Help", kButton, 193, 111, 50, 14},
};

// Nicknames are plain text, so CBS_SORT can order them and no drawing code is needed, in contrast
// to the CA combo. The bare ids 261 and 369 also occur in the other dialog, so they identify a
// control only within its own window.
const NxDlgItem kCertificateMatchItems[] = {
    {261, NX_CTL_BUTTON, "Certificate presented by this object:", BS_GROUPBOX, 7, 7, 236, 30},
    {369, NX_CTL_STATIC, "&Certificate Nickname:", 0, 14, 21, 80, 8},
    {IDC_MATCH_CERTIFICATE, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 98, 19, 138,
     80},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 81, 44, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", kButton, 137, 44, 50, 14},
    {ID_HELP, NX_CTL_BUTTON, "Help", kButton, 193, 44, 50, 14},
};

// Separate from the page's table because the page may already be registered, or need adding again,
// independently of these two.
const NxDlgTemplate kMatchTemplates[] = {
    {IDD_PUBLIC_KEY_MATCH, "Public Key Matching Criteria", kDialog, 0, 0, 250, 132, nullptr, 8, kPublicKeyItems,
     sizeof kPublicKeyItems / sizeof kPublicKeyItems[0]},
    {IDD_CERTIFICATE_MATCH, "Public Key Matching Criteria", kDialog, 0, 0, 250, 65, nullptr, 8,
     kCertificateMatchItems, sizeof kCertificateMatchItems / sizeof kCertificateMatchItems[0]},
};

const NxDlgTemplate kTemplates[] = {
    {IDD_IKE_PAGE, "General", WS_CHILD, 0, 0, 250, 200, nullptr, 8, kItems, sizeof kItems / sizeof kItems[0]},
};

}  // namespace

// Can run repeatedly: strings are checked by id, and templates are added only when their test
// calls for it.
void RwAddIkePageResources()
{
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // A registered page with no controls or just one counts as missing, and the full one is added.
  // The null test has to come first, because count is read through the pointer.
  if (const NxDlgTemplate *present = NxFindDialogTemplate(IDD_IKE_PAGE); !present || present->count < 2)
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
  // Dialog 430 answers for 1472 as well, so both belong in the same table.
  if (!NxFindDialogTemplate(IDD_PUBLIC_KEY_MATCH))
    NxAddDialogTemplates(kMatchTemplates, sizeof kMatchTemplates / sizeof kMatchTemplates[0]);
}
