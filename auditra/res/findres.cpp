// The find dialogs' templates and texts.
#include "auditra/finddlgs.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

const NxStringResource kStrings[] = {
    {285, "Date cannot be empty!"},
};

// These macros share names with those of the criterion dialogs but are defined separately, so a
// change here does not reach the other templates.
#define NX_RADIO(id, text, first) {id, NX_CTL_BUTTON, text, BS_AUTORADIOBUTTON | WS_TABSTOP | ((first) ? WS_GROUP : 0), 0, 0, 0, 0}
#define NX_LABEL(id, text) {id, NX_CTL_STATIC, text, SS_LEFT | WS_GROUP, 0, 0, 0, 0}
#define NX_EDIT(id) {id, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0}
#define NX_GROUP(id, text) {id, NX_CTL_BUTTON, text, BS_GROUPBOX | WS_GROUP, 0, 0, 0, 0}
// Three items with no comma after the last; the WS_GROUP on OK also closes a radio group that ends
// just before it.
#define NX_FIND_BUTTONS                                                                \
  {IDOK, NX_CTL_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0}, \
      {IDCANCEL, NX_CTL_BUTTON, "&Cancel", WS_TABSTOP, 0, 0, 0, 0},                 \
      {57670, NX_CTL_BUTTON, "&Help", WS_TABSTOP, 0, 0, 0, 0}

// Only Forward starts a group, so the three directions exclude one another.
const NxDlgItem kPattern[] = {
    NX_LABEL(IDC_STATIC, "Pattern:"),
    NX_EDIT(1023),
    NX_GROUP(IDC_STATIC, "Direction:"),
    NX_RADIO(1015, "Forward", true),
    NX_RADIO(1016, "Backward", false),
    NX_RADIO(1021, "From Top", false),
    NX_FIND_BUTTONS,
};
const NxDlgItem kDateTime[] = {
    NX_GROUP(IDC_STATIC, "Find records at / after:"),
    NX_LABEL(IDC_STATIC, "Date:"),
    NX_EDIT(1045),
    NX_LABEL(IDC_STATIC, "mm/dd/yy "),
    NX_LABEL(IDC_STATIC, "or:      mm/dd/yyyy"),
    NX_LABEL(IDC_STATIC, "Time:"),
    NX_EDIT(1046),
    NX_LABEL(IDC_STATIC, "hh:mm:ss"),
    NX_FIND_BUTTONS,
};
// Label 1047 starts empty and has its own id, so code can address it, unlike an IDC_STATIC label.
const NxDlgItem kNum[] = {
    NX_GROUP(IDC_STATIC, "Find records at / after:"),
    NX_LABEL(1047, ""),
    NX_EDIT(1048),
    NX_FIND_BUTTONS,
};

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Pass the array itself, as sizeof counts its items: kNum has three plus the three buttons, 6.
#define NX_TEMPLATE(id, caption, items) {id, caption, kStyle, 0, 0, 0, 0, nullptr, 8, items, sizeof items / sizeof items[0]}
const NxDlgTemplate kDialogs[] = {
    NX_TEMPLATE(150, "Find...", kPattern),
    NX_TEMPLATE(163, "Find ...", kDateTime),
    NX_TEMPLATE(164, "Find...", kNum),
};

}  // namespace

// Has to run before a find dialog is opened, because the dialogs are built from these templates.
void AuditraInstallFindResources()
{
  NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  NxAddDialogTemplates(kDialogs, sizeof kDialogs / sizeof kDialogs[0]);
}
