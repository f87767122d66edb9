/*
 * Registers the status window template and the status texts of one program, chosen by its kind,
 * and separately a few texts shared by the programs. The templates all carry id 220 and keep the
 * status text in control 1099, so code that opens the window can use the same ids everywhere. The
 * text ids do differ: "Loading setup..." is 525 in the editor, 273 in both viewers and 61446 in
 * the monitor.
 */
#include "common/res/statusres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"

namespace {

// The editor's window, also the bandwidth monitor's: a group box, the text
// and an animation under it (below the text's second line, so that it never
// covers a long status).
const NxDlgItem kEditorItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Status: ", BS_GROUPBOX, 16, 11, 142, 53},
    {1099, NX_CTL_STATIC, "Static", SS_LEFT, 25, 23, 113, 17},
    {1261, NX_CTL_ANIMATE, "", ACS_TRANSPARENT | ACS_AUTOPLAY, 20, 41, 123, 20},
};
// The viewers' windows have no animation.
const NxDlgItem kLogViewerItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Status: ", BS_GROUPBOX, 16, 11, 135, 38},
    {1099, NX_CTL_STATIC, "Static", SS_LEFT, 25, 23, 113, 17},
};
// Sits slightly lower than in the log viewer: the box at 12 instead of 11, the text at 25 instead
// of 23.
const NxDlgItem kStatusViewerItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Status: ", BS_GROUPBOX, 16, 12, 135, 38},
    {1099, NX_CTL_STATIC, "Static", SS_LEFT, 25, 25, 113, 17},
};

constexpr DWORD kStyle = WS_POPUP | WS_VISIBLE | DS_MODALFRAME;

// The last number is the row count of the item array, written by hand, so it must change together
// with kEditorItems. The height of 75 leaves 11 units below the group box, which ends at 11 + 53 =
// 64.
const NxDlgTemplate kEditorTemplate[] = {
    {220, nullptr, kStyle, 0, 0, 167, 75, "MS Sans Serif", 10, kEditorItems, 3}};
const NxDlgTemplate kLogViewerTemplate[] = {
    {220, nullptr, kStyle, 0, 0, 167, 63, "MS Sans Serif", 10, kLogViewerItems, 2}};
const NxDlgTemplate kStatusViewerTemplate[] = {
    {220, nullptr, kStyle | DS_SYSMODAL, 0, 0, 167, 63, "MS Sans Serif", 10, kStatusViewerItems, 2}};

const NxStringResource kEditorStrings[] = {
    {524, "Loading objects..."}, {525, "Loading setup..."}, {526, "Saving objects..."},
    {532, "Loading user list..."}, {694, "Loading authentication keys..."},
    {57637, "Loading Encryption Methods..."},
};
const NxStringResource kLogViewerStrings[] = {
    {272, "Loading objects..."}, {273, "Loading setup..."}, {274, "Saving objects..."},
    {280, "Loading user list..."}, {694, "Loading authentication keys..."},
};
// Unlike the log viewer's table, this one has no row 694 for authentication keys.
const NxStringResource kStatusViewerStrings[] = {
    {272, "Loading objects..."}, {273, "Loading setup..."}, {274, "Saving objects..."},
    {280, "Loading user list..."},
};
const NxStringResource kMonitorStrings[] = {
    {61447, "Loading objects..."}, {61446, "Loading setup..."}, {61448, "Saving objects..."},
    {61449, "Loading user list..."}, {61451, "Loading authentication keys..."},
    {61450, "Loading Encryption Methods..."},
};

const NxStringResource kLateWorkStrings[] = {
    {IDS_LATE_ANSWER_WAITS,
     "The server has answered; its answer is taken in once the open dialogs and menus are closed."},
    {IDS_LATE_NOTICE_WAITS,
     "The server tells of another administrator's change; it is taken in once the open dialogs and menus are "
     "closed."},
    {IDS_LATE_ANSWER_AWAITED, "Waiting for the server's answer, which did not come in time..."},
};

template <size_t N>
void AddStrings(const NxStringResource (&table)[N])
{
  NxAddStringTable(table, N);
}

}  // namespace

void NxAddStatusResources(NxProgramKind program)
{
  switch (program) {
  case NX_PROGRAM_EDITOR:
    NxAddDialogTemplates(kEditorTemplate, 1);
    AddStrings(kEditorStrings);
    break;
  case NX_PROGRAM_LOG_VIEWER:
    NxAddDialogTemplates(kLogViewerTemplate, 1);
    AddStrings(kLogViewerStrings);
    break;
  case NX_PROGRAM_STATUS_VIEWER:
    NxAddDialogTemplates(kStatusViewerTemplate, 1);
    AddStrings(kStatusViewerStrings);
    break;
  case NX_PROGRAM_MONITOR:
    // The monitor shares the editor's template but needs its own text table, because its ids
    // differ.
    NxAddDialogTemplates(kEditorTemplate, 1);
    AddStrings(kMonitorStrings);
    break;
  }
}

void NxAddLateWorkResources()
{
  // The first row stands for the whole table: the rows are added together, so finding it means
  // they are there already.
  if (!NxFindString(IDS_LATE_ANSWER_WAITS))
    AddStrings(kLateWorkStrings);
}
