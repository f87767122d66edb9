// Template and texts of the Bandwidth Action Properties dialog (452).
#include "bandwidth/qdactiondlg.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/sliderctrl.h"

namespace {

// Two kinds of placeholder are in use: %d is filled in printf style, %1 and %2 by position, so the
// texts cannot be swapped between the two ways of formatting. Some entries are pieces to be
// joined, and their leading and trailing spaces and line breaks belong to the text. For example,
// 61829, 61830 and 61828 together read "Total Rule Limit must be greater than Total Rule
// Guarantee".
const NxStringResource kStrings[] = {
    {242, "Weight has to be a number between 1 and %d"},
    {249, "Please enter a correct value for the Per Connection Guarantee"},
    {250, "Please enter a correct value for the Guarantee Budget"},
    {5560, "Please enter a correct value for the Total Rule Limit"},
    {5561, "Please enter a correct value for the Per Connection Limit"},
    {5562, "Please enter a correct value for the Total Rule Guarantee"},
    {5563, "\n\nValue must be between 0 and "},
    {61795, "Please enter a correct value for the End to End Guarantee"},
    {61825, "Per Connection Guarantee"},
    {61826, "Per Connection Limit"},
    {61827, "Total budget for Per Connection Guarantee "},
    {61828, "Total Rule Guarantee"},
    {61829, "Total Rule Limit"},
    {61830, " must be greater than "},
    {61831, "\n See help for additional information."},
    {61844, "Total budget for Per Connection Guarantee: %1 %2."},
    {61845, "Please set the field values for \"Per Connection Guarantee\" and \"Number of guaranteed connections\", or "
            "leave a zero value in both fields."},
    {61852, "Incorrect value of Total budget for Per Connection Guarantee.  "},
};

// Rates go without ES_NUMBER, so a decimal point can be typed, but so can letters. The weight and
// the number of connections use kDigits, which limits typing to whole numbers.
constexpr DWORD kRate = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kDigits = ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// The order of the items gives the tab order, and a label with a shortcut stands directly before
// its field so that the shortcut lands there. The budget field is read-only and has no tab stop,
// because it shows a result and takes no input. Its unit text starts hidden. The controls of the
// VPN group, its box included, start disabled, so enabling the group means enabling them one by
// one. A new shortcut letter should avoid g, m, r, c, l and s, which are taken.
const NxDlgItem kItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Weight", BS_GROUPBOX, 7, 7, 246, 34},
    {IDC_QDA_WEIGHT_BAR, NX_CTL_TRACKBAR, "", TBS_AUTOTICKS | TBS_HORZ | WS_TABSTOP, 14, 18, 176, 18},
    {IDC_QDA_WEIGHT, NX_CTL_EDIT, "", kDigits, 198, 20, 48, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Per connection &guarantee:", 0, 7, 49, 120, 8},
    {IDC_QDA_CONN_GUARANTEE, NX_CTL_EDIT, "", kRate, 130, 47, 70, 12},
    {IDC_QDA_CONN_GUARANTEE_UNIT, NX_CTL_STATIC, "Kb", 0, 204, 49, 40, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Nu&mber of guaranteed connections:", 0, 7, 65, 120, 8},
    {IDC_QDA_CONN_COUNT, NX_CTL_EDIT, "", kDigits, 130, 63, 70, 12},
    {IDC_QDA_BUDGET_UNIT, NX_CTL_STATIC, "Static", NXS_HIDDEN, 204, 65, 40, 8},
    {IDC_QDA_BUDGET, NX_CTL_EDIT, "", ES_READONLY | ES_AUTOHSCROLL | WS_BORDER, 7, 80, 246, 12},
    {IDC_QDA_ADMISSION, NX_CTL_BUTTON, "Accept additional non-guaranteed connections.",
     BS_AUTOCHECKBOX | WS_TABSTOP, 7, 97, 246, 10},
    {IDC_STATIC, NX_CTL_STATIC, "Total &rule guarantee:", 0, 7, 114, 120, 8},
    {IDC_QDA_GUARANTEE, NX_CTL_EDIT, "", kRate, 130, 112, 70, 12},
    {IDC_QDA_GUARANTEE_UNIT, NX_CTL_STATIC, "Static", 0, 204, 114, 40, 8},
    {IDC_STATIC, NX_CTL_BUTTON, "Limits", BS_GROUPBOX, 7, 130, 246, 46},
    {IDC_STATIC, NX_CTL_STATIC, "Per &connection Limit:", 0, 14, 143, 112, 8},
    {IDC_QDA_CONN_LIMIT, NX_CTL_EDIT, "", kRate, 130, 141, 70, 12},
    {IDC_QDA_CONN_LIMIT_UNIT, NX_CTL_STATIC, "Static", 0, 204, 143, 40, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Total rule &Limit:", 0, 14, 159, 112, 8},
    {IDC_QDA_LIMIT, NX_CTL_EDIT, "", kRate, 130, 157, 70, 12},
    {IDC_QDA_LIMIT_UNIT, NX_CTL_STATIC, "Static", 0, 204, 159, 40, 8},
    {IDC_STATIC, NX_CTL_BUTTON, "VPN Bandwidth", BS_GROUPBOX | WS_DISABLED, 7, 182, 246, 62},
    {IDC_QDA_VPN, NX_CTL_BUTTON, "Set Quaydam for VPN. ", BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, 14, 195, 200,
     10},
    {IDC_STATIC, NX_CTL_STATIC, "Allowed Peer Gateway", WS_DISABLED, 14, 212, 112, 8},
    {IDC_QDA_PEER, NX_CTL_COMBOBOX, "",
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_DISABLED | WS_TABSTOP, 130, 210, 114, 80},
    {IDC_STATIC, NX_CTL_STATIC, "&SLA Guarantee", WS_DISABLED, 14, 228, 112, 8},
    {IDC_QDA_SLA, NX_CTL_EDIT, "", kRate | WS_DISABLED, 130, 226, 70, 12},
    {IDC_QDA_SLA_UNIT, NX_CTL_STATIC, "Kb", WS_DISABLED, 204, 228, 40, 8},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 93, 251, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 148, 251, 50, 14},
    {57670, NX_CTL_BUTTON, "Help", BS_PUSHBUTTON | WS_TABSTOP, 203, 251, 50, 14},
};

// The size follows the button row at the bottom: 203 + 50 + 7 = 260 wide and 251 + 14 + 7 = 272
// high. A row added above means moving the buttons and raising the height by the same amount.
const NxDlgTemplate kTemplates[] = {
    {IDD_QD_ACTION, "Bandwidth Action Properties", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 260, 272,
     nullptr, 0, kItems, sizeof kItems / sizeof kItems[0]},
};

}  // namespace

// Has to run before the dialog is created, since creating it needs the template to be registered.
void RwAddQDActionResources()
{
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The template is looked up by its id first, so opening the dialog again does not add a second
  // copy.
  if (!NxFindDialogTemplate(IDD_QD_ACTION))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
