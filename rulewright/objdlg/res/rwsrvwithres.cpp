/*
 * Holds the layout and messages of the dialog that pairs a service with a resource, and registers
 * them by id. Two messages belong to this dialog alone and go in as a table; two others are shared
 * and are added one by one where missing.
 */
#include "objdlg/res/rwsrvwithres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// One message for each of the two choices that the dialog needs.
const NxStringResource kStrings[] = {
    {IDS_SWR_SERVICE_MISSING, "Service must be selected"},
    {IDS_SWR_RESOURCE_MISSING, "Resource must be selected"},
};

// Also in the grid's tables; added here when they are not.
const NxStringResource kShared[] = {
    {IDS_SWR_ALREADY_USED, "Selected item is already used!"},
    {IDS_SWR_VIEW, "&View"},
};

constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// LBS_NOTIFY makes the list report selection changes and double clicks. The resource group box has
// its own id, so code can reach it.
const NxDlgItem kItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "&Service: ", BS_GROUPBOX, 7, 5, 236, 86},
    {IDC_SWR_SERVICES, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
     14, 17, 160, 68},
    {IDC_SWR_EDIT_SERVICE, NX_CTL_BUTTON, "&Edit", kButton, 184, 17, 50, 14},
    {IDC_SWR_RESOURCE_GROUP, NX_CTL_BUTTON, "&Resource:", BS_GROUPBOX, 7, 96, 236, 34},
    {IDC_SWR_RESOURCES, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 14,
     109, 160, 100},
    {IDC_SWR_EDIT_RESOURCE, NX_CTL_BUTTON, "&Edit", kButton, 184, 109, 50, 14},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 65, 139, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", kButton, 122, 139, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", kButton, 179, 139, 50, 14},
};

// Without WS_SYSMENU the title bar has no close box.
const NxDlgTemplate kTemplates[] = {
    {IDD_SERVICE_WITH_RESOURCE, "Service with Resource", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 250, 160,
     nullptr, 0, kItems, sizeof kItems / sizeof kItems[0]},
};

}  // namespace

void RwAddServiceWithResourceResources()
{
  // Runs without a guard because each string is checked separately.
  NxAddMissingStrings(kShared, sizeof kShared / sizeof kShared[0]);
  if (!NxFindString(IDS_SWR_SERVICE_MISSING))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Strings already present do not stop the template from being added.
  if (!NxFindDialogTemplate(IDD_SERVICE_WITH_RESOURCE))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
