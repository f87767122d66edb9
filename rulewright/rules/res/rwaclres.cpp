/*
 * Registers the two error texts and the one dialog template of the router access-list operations,
 * so that lookups by id can find them. The data sits in constant tables private to this file, and
 * the dialog's template points at its item table. Nothing is registered until
 * RwAddAccessListResources runs, so it has to run before the dialog is opened or either text is
 * asked for.
 */
#include "rules/res/rwaclres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"

namespace {

// RwAddAccessListResources looks for the first row's id alone to tell whether the table is in, so
// both rows go in together or not at all.
const NxStringResource kStrings[] = {
    {IDS_ACL_NO_ROUTER, "No Router was selected"},
    {IDS_ACL_NO_INTERFACE, "No Interface was selected"},
};

// Each radio group's buttons follow one another, the first one starting
// the group: the exchange walks a group from its first button.
const NxDlgItem kItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Router:", 0, 7, 9, 40, 8},
    {IDC_ACL_ROUTER, NX_CTL_COMBOBOX, "",
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 50, 7, 130, 90},
    {IDC_STATIC, NX_CTL_BUTTON, "Select Operation", BS_GROUPBOX, 7, 26, 173, 52},
    {IDC_ACL_VERIFY, NX_CTL_BUTTON, "&Verify Access List ", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 38,
     150, 10},
    {IDC_ACL_VIEW, NX_CTL_BUTTON, "View &Access List ", BS_AUTORADIOBUTTON, 15, 50, 150, 10},
    {IDC_ACL_IMPORT, NX_CTL_BUTTON, "Import Access &List ", BS_AUTORADIOBUTTON, 15, 62, 150, 10},
    {IDC_ACL_INTERFACE_LABEL, NX_CTL_STATIC, "&Interface:", WS_GROUP, 7, 87, 40, 8},
    {IDC_ACL_INTERFACE, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 50, 85, 130,
     80},
    {IDC_ACL_DIRECTION_GROUP, NX_CTL_BUTTON, "Direction:", BS_GROUPBOX, 7, 104, 78, 52},
    {IDC_ACL_INBOUND, NX_CTL_BUTTON, "I&nbound", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 116, 66, 10},
    {IDC_ACL_OUTBOUND, NX_CTL_BUTTON, "&Outbound", BS_AUTORADIOBUTTON, 14, 128, 66, 10},
    {IDC_ACL_EITHERBOUND, NX_CTL_BUTTON, "&Eitherbound", BS_AUTORADIOBUTTON, 14, 140, 66, 10},
    {IDC_ACL_DISPLAY_GROUP, NX_CTL_BUTTON, "Display Type:", BS_GROUPBOX, 90, 104, 90, 52},
    {IDC_ACL_ASCII, NX_CTL_BUTTON, "A&scii Access List", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 97, 116, 81,
     10},
    {IDC_ACL_RULEBASE, NX_CTL_BUTTON, "&Graphical Rulebase", BS_AUTORADIOBUTTON, 97, 128, 81, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 188, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 188, 24, 50, 14},
};

// The size has to hold the outermost items: OK and Cancel end at 188 + 50 = 238 and the lower
// group boxes at 104 + 52 = 156, which leaves 7 units to the edges of 245 by 163. An item moved or
// widened past that needs a larger frame here.
const NxDlgTemplate kTemplates[] = {
    {IDD_ROUTER_ACCESS_LIST, "Router Access List Operations", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 245, 163,
     nullptr, 0, kItems, sizeof kItems / sizeof kItems[0]},
};

}  // namespace

void RwAddAccessListResources()
{
  // Repeated calls come through here, and the check keeps the table from being added a second
  // time.
  if (!NxFindString(IDS_ACL_NO_ROUTER))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Tested apart from the strings, so a template still missing is added even when the texts are
  // already there.
  if (!NxFindDialogTemplate(IDD_ROUTER_ACCESS_LIST))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
