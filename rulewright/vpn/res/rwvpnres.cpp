/*
 * Supplies the templates of two dialogs that show certificate text, a general one and one for
 * accepting a CA certificate. RwAddVpnResources adds both from one table in one step, so it has to
 * run before either dialog is opened.
 */
#include "vpn/res/rwvpnres.h"

#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

constexpr DWORD kText = ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP;

// As laid out this is a plain viewer: the question is hidden and Cancel disabled. Code that wants
// a decision has to show the one and enable the other.
const NxDlgItem kTextItems[] = {
    {IDC_CERTIFICATE_TEXT, NX_CTL_EDIT, "", kText, 7, 7, 306, 150},
    {IDC_CERTIFICATE_QUESTION, NX_CTL_STATIC, "Do you accept this Certificate?", NXS_HIDDEN, 7, 164, 200, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 206, 180, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 263, 180, 50, 14},
};

// The buttons end at 212 + 14 = 226, 7 units above the bottom of the 233 high dialog; the text
// dialog keeps the same margin with 180 + 14 in 201.
const NxDlgItem kCaItems[] = {
    {IDC_CERTIFICATE_TEXT, NX_CTL_EDIT, "", kText, 7, 7, 306, 130},
    {IDC_STATIC, NX_CTL_STATIC,
     "Accepting this CA certificate means trusting all certificates issued by this CA and its subordinate CAs.\nYou "
     "should consider this point carefully before you accept this CA certificate.",
     SS_LEFT, 7, 142, 306, 28},
    {IDC_STATIC, NX_CTL_STATIC,
     "To verify the authenticity of this CA certificate, confirm that its fingerprint matches the CAs certificate's "
     "fingerprint.",
     SS_LEFT, 7, 172, 306, 20},
    {IDC_CERTIFICATE_QUESTION, NX_CTL_STATIC, "Do you accept this CA Certificate?", SS_LEFT, 7, 196, 200, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 206, 212, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 263, 212, 50, 14},
};

constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
const NxDlgTemplate kTemplates[] = {
    {IDD_CERTIFICATE_TEXT, "", kPopup, 0, 0, 320, 201, nullptr, 8, kTextItems, sizeof kTextItems / sizeof kTextItems[0]},
    {IDD_CA_CERTIFICATE_VIEW, "CA Certificate View", kPopup, 0, 0, 320, 233, nullptr, 8, kCaItems,
     sizeof kCaItems / sizeof kCaItems[0]},
};

}  // namespace

void RwAddVpnResources()
{
  // One lookup stands for both templates, because they are only added here together.
  if (!NxFindDialogTemplate(IDD_CA_CERTIFICATE_VIEW))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
