// Templates of the key viewers: the certificate authority's key (256) and an
// object's Diffie-Hellman public value (257).
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "vpn/keyviewers.h"

namespace {

// The empty statics are filled at run time. Exponent and modulus are 38 units high against 8 for
// the other values, which leaves room for several lines. Close has the id IDCANCEL and is the
// default button, so Enter and Esc both lead to the same command.
const NxDlgItem kCertItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Key ID:", 0, 7, 7, 38, 8},
    {IDC_CA_KEY_ID, NX_CTL_STATIC, "", SS_LEFT, 48, 7, 165, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Date:", 0, 7, 19, 38, 8},
    {IDC_CA_KEY_DATE, NX_CTL_STATIC, "", SS_LEFT, 48, 19, 165, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Exponent:", 0, 7, 31, 38, 8},
    {IDC_CA_KEY_EXPONENT, NX_CTL_STATIC, "", SS_LEFT, 48, 31, 165, 38},
    {IDC_STATIC, NX_CTL_STATIC, "Modulus:", 0, 7, 73, 38, 8},
    {IDC_CA_KEY_MODULUS, NX_CTL_STATIC, "", SS_LEFT, 48, 73, 165, 38},
    {IDCANCEL, NX_CTL_BUTTON, "Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 163, 117, 50, 14},
};

// The public value spans the full width, 7 + 206 = 213, the same right edge as the Close button.
// That button sends IDOK here, not IDCANCEL.
const NxDlgItem kDhItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Object's Name:", 0, 7, 7, 54, 8},
    {IDC_DH_KEY_NAME, NX_CTL_STATIC, "", SS_LEFT, 64, 7, 149, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Key Id:", 0, 7, 19, 54, 8},
    {IDC_DH_KEY_ID, NX_CTL_STATIC, "", SS_LEFT, 64, 19, 149, 8},
    {IDC_DH_KEY_PUBLIC, NX_CTL_STATIC, "", SS_LEFT, 7, 33, 206, 40},
    {IDOK, NX_CTL_BUTTON, "Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 163, 79, 50, 14},
};

const NxDlgTemplate kTemplates[] = {
    {IDD_CERT_AUTHORITY_KEY, "Certificate Authority Key", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 220,
     138, nullptr, 0, kCertItems, sizeof kCertItems / sizeof kCertItems[0]},
    {IDD_DH_PUBLIC_KEY, "Diffie-Hellman Public Key Value", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0,
     220, 100, nullptr, 0, kDhItems, sizeof kDhItems / sizeof kDhItems[0]},
};

}  // namespace

// Needs to run before either viewer is created from its template.
void RwAddKeyViewerResources()
{
  // Finding the authority key template skips the Diffie-Hellman one too.
  if (!NxFindDialogTemplate(IDD_CERT_AUTHORITY_KEY))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
