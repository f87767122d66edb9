/*
 * Describes the dialogs the tests open as constant tables and registers them with the dialog
 * library in one call. Each item row gives id, control kind, text, style and then x, y, width and
 * height; each template row points at an item table and carries its length. A dialog can be
 * created by its id once AddTestDialogs has run.
 */
#include "res/testdialogs.h"

#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/dlgtemplate.h"

namespace {

// Row order matters: WS_GROUP starts a group that runs to the next WS_GROUP, so the three radio
// buttons exclude one another and IDC_AFTER ends their group. The "&Port:" label stands just
// before IDC_FIELD so that its mnemonic leads to that edit.
const NxDlgItem kFields[] = {
    {IDC_PORT_LABEL, NX_CTL_STATIC, "&Port:", 0, 7, 7, 40, 8},
    {IDC_FIELD, NX_CTL_EDIT, "", WS_TABSTOP, 50, 7, 100, 12},
    {IDC_FIELD2, NX_CTL_EDIT, "", WS_TABSTOP, 50, 22, 100, 12},
    {IDC_FIELD3, NX_CTL_EDIT, "", WS_TABSTOP, 50, 37, 100, 12},
    {IDC_SPIN, NX_CTL_SPIN, "", 0, 152, 7, 10, 12},
    {IDC_CHECK1, NX_CTL_BUTTON, "One", BS_AUTOCHECKBOX | WS_GROUP, 7, 52, 40, 10},
    {IDC_CHECK2, NX_CTL_BUTTON, "Two", BS_AUTOCHECKBOX, 50, 52, 40, 10},
    {IDC_CHECK3, NX_CTL_BUTTON, "Three", BS_AUTOCHECKBOX, 93, 52, 40, 10},
    {IDC_RADIO1, NX_CTL_BUTTON, "First", BS_AUTORADIOBUTTON | WS_GROUP, 7, 65, 40, 10},
    {IDC_RADIO2, NX_CTL_BUTTON, "Second", BS_AUTORADIOBUTTON, 50, 65, 40, 10},
    {IDC_RADIO3, NX_CTL_BUTTON, "Third", BS_AUTORADIOBUTTON, 93, 65, 40, 10},
    {IDC_AFTER, NX_CTL_BUTTON, "After", BS_AUTOCHECKBOX | WS_GROUP, 7, 78, 40, 10},
    {IDC_COMBO, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST, 100, 78, 30, 60},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_GROUP, 50, 95, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON, 105, 95, 50, 14},
};

const NxDlgItem kPage[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 7, 7, 40, 8},
    {IDC_PAGE_EDIT, NX_CTL_EDIT, "", WS_TABSTOP, 50, 7, 100, 12},
};

// Without LBS_HASSTRINGS an owner-drawn list keeps a data value per item instead of its text, so
// the drawing code must get the text from that value.
constexpr DWORD kDrawnList = LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP;
// The combo box's height includes its dropped list, which is why 177 + 80 = 257 may exceed the
// dialog's height of 200.
const NxDlgItem kObjectBoxes[] = {
    {IDC_OBJLIST, NX_CTL_LISTBOX, "", kDrawnList, 7, 7, 100, 80},
    {IDC_OBJCHECKLIST, NX_CTL_LISTBOX, "", kDrawnList, 112, 7, 100, 80},
    {IDC_SELECT1, NX_CTL_LISTBOX, "", kDrawnList, 7, 92, 100, 80},
    {IDC_SELECT2, NX_CTL_LISTBOX, "", kDrawnList, 112, 92, 100, 80},
    {IDC_OBJCOMBO, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 7, 177, 100, 80},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_GROUP, 112, 177, 50, 14},
};

// LVS_SHOWSELALWAYS keeps the selection visible when the focus is elsewhere; with no
// LVS_SINGLESEL, several rows can be selected.
const NxDlgItem kReportList[] = {
    {IDC_REPORT, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SHOWSELALWAYS, 7, 7, 200, 100},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 150, 110, 50, 14},
};

// The item counts come from sizeof, so a row added to a table above is picked up here by itself.
const NxDlgTemplate kTemplatesRes[] = {
    {IDD_NXX_FIELDS, "Fields", WS_CAPTION | DS_MODALFRAME, 0, 0, 170, 115, nullptr, 8, kFields,
     sizeof kFields / sizeof kFields[0]},
    {IDD_NXX_PAGE, "General", WS_CHILD, 0, 0, 200, 100, nullptr, 8, kPage, sizeof kPage / sizeof kPage[0]},
    {IDD_OBJECT_BOXES, "Objects", WS_CAPTION | DS_MODALFRAME, 0, 0, 220, 200, nullptr, 8, kObjectBoxes,
     sizeof kObjectBoxes / sizeof kObjectBoxes[0]},
    {IDD_REPORT_LIST, "Report", WS_CAPTION | DS_MODALFRAME, 0, 0, 215, 130, nullptr, 8, kReportList,
     sizeof kReportList / sizeof kReportList[0]},
};

}  // namespace

void AddTestDialogs() { NxAddDialogTemplates(kTemplatesRes, sizeof kTemplatesRes / sizeof kTemplatesRes[0]); }
