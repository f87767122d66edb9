// Template and texts of the Traffic Control page of the policy Properties.
#include "bandwidth/propqdpage.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// The ids do not follow the order of the rates: 5597 to 5599 stand among lower numbers, so a rate
// cannot be worked out from its id. In the units only the case of the b tells bits from bytes, as
// in Kbps and KBps.
const NxStringResource kStrings[] = {
    {IDS_QD_WEIGHT_ORDER, "Default weight cannot exceed Maximum weight."},
    {5564, "T3 (45 Mbps)"},
    {5597, "10 Mb"},
    {5598, "E1 (2.048 Mbps)"},
    {5573, "T1(1.536 Mbps)"},
    {5599, "1 Mb"},
    {5574, "512 Kbps"},
    {5576, "256 Kbps"},
    {5577, "128 Kbps"},
    {5578, "64 Kbps"},
    {5579, "56 Kbps"},
    {5569, "bps"},
    {5570, "Kbps"},
    {5571, "Bps"},
    {5572, "KBps"},
    {5581, "Mbps"},
    {5580, "MBps"},
};

// There is no ES_NUMBER here, so letters can be typed and the text has to be checked when it is
// read.
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// The labels with a shortcut stand directly before their fields, since the shortcut moves to the
// next control that takes the focus.
const NxDlgItem kItems[] = {
    {515, NX_CTL_BUTTON, "Bandwidth Control", BS_GROUPBOX, 8, 6, 254, 120},
    {IDC_STATIC, NX_CTL_STATIC, "Default &Weight", 0, 16, 22, 90, 10},
    {IDC_QD_DEFAULT_WEIGHT, NX_CTL_EDIT, "", kEdit, 110, 20, 50, 14},
    {IDC_QD_NOTE, NX_CTL_STATIC, "Note: the new value will be applied on new rules only !", 0, 16, 38, 240, 10},
    {IDC_STATIC, NX_CTL_STATIC, "Ma&ximum Weight", 0, 16, 56, 90, 10},
    {IDC_QD_MAX_WEIGHT, NX_CTL_EDIT, "", kEdit, 110, 54, 50, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Default Interface &Rate", 0, 16, 78, 90, 10},
    {IDC_QD_INTERFACE_RATE, NX_CTL_COMBOBOX, "", kList, 110, 76, 100, 100},
    {IDC_STATIC, NX_CTL_STATIC, "Rate &Units", 0, 16, 100, 90, 10},
    {IDC_QD_RATE_UNITS, NX_CTL_COMBOBOX, "", kList, 110, 98, 100, 100},
};

// WS_CHILD without a caption or frame, because the page sits inside the Properties window.
const NxDlgTemplate kTemplates[] = {
    {IDD_PROP_TRAFFIC_CONTROL, "Traffic Control", WS_CHILD, 0, 0, 270, 135, nullptr, 8, kItems,
     sizeof kItems / sizeof kItems[0]},
};

}  // namespace

void RwAddTrafficControlResources()
{
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Keeps a repeated call from adding the page's template twice.
  if (!NxFindDialogTemplate(IDD_PROP_TRAFFIC_CONTROL))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
