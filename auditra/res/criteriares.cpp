// The criterion dialogs' templates and texts.
#include "auditra/seldlgs.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// The numbers are a contract with the code that loads the texts: GetCaption asks for 169, the
// criteria over lists of entries for 161 or 162, and a range description is joined from 163 to
// 168. The words have no spaces around them because the callers add these while joining.
const NxStringResource kStrings[] = {
    {160, "Any"},
    {161, "in"},
    {162, "not in"},
    {163, "all"},
    {164, "not"},
    {165, "from"},
    {166, "to"},
    {167, "start"},
    {168, "end"},
    {169, "Selection Criterion"},
    {170, "matching"},
    {264, "An empty set is not valid!"},
    {288, "Invalid date range!"},
    {289, "Invalid time range!"},
    {290, "Invalid number range!"},
    {41472, "Would you like to add each member of the group separately?"},
};

// WS_GROUP marks where a radio group begins, and automatic radio buttons clear the others of their
// own group. Pass true for the first button and false for those right after it, or two of them
// could be on together.
#define NX_RADIO(id, text, first) {id, NX_CTL_BUTTON, text, BS_AUTORADIOBUTTON | WS_TABSTOP | ((first) ? WS_GROUP : 0), 0, 0, 0, 0}
// The WS_GROUP here also closes a radio group that stands just before the label.
#define NX_LABEL(id, text) {id, NX_CTL_STATIC, text, SS_LEFT | WS_GROUP, 0, 0, 0, 0}
// ES_AUTOHSCROLL lets the user type more than the visible width holds.
#define NX_EDIT(id) {id, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0}
#define NX_CHECK(id, text) {id, NX_CTL_BUTTON, text, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0}
// Expands to four items without a comma after the last, so the user of the macro adds it. The
// captions of the first and second button are parameters because their access keys must not
// collide with those of other controls in the same dialog.
#define NX_CRITERION_BUTTONS(apply, remove)                                          \
  {IDOK, NX_CTL_BUTTON, apply, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0}, \
      {1030, NX_CTL_BUTTON, remove, WS_TABSTOP, 0, 0, 0, 0},                          \
      {IDCANCEL, NX_CTL_BUTTON, "&Cancel", WS_TABSTOP, 0, 0, 0, 0},                   \
      {57670, NX_CTL_BUTTON, "&Help", WS_TABSTOP, 0, 0, 0, 0}

const NxDlgItem kInfo[] = {
    NX_LABEL(1043, ""),
    NX_RADIO(1003, "&Matching", true),
    NX_RADIO(1014, "&Not matching", false),
    NX_LABEL(IDC_STATIC, "Pattern:"),
    NX_EDIT(1001),
    NX_CRITERION_BUTTONS("&Apply", "&Remove"),
};
// The lower bound is edit 1004 and the upper one 1002, while kTimeRange uses 1001 and 1002 and
// kDateRange 1071 and 1072, so ids cannot be carried over from one range dialog to another. The
// From and To labels have ids of their own here, which lets code address them; labels that share
// IDC_STATIC cannot be told apart by id.
const NxDlgItem kEntryNumber[] = {
    NX_LABEL(1017, ""),
    NX_RADIO(1003, "&In range", true),
    NX_RADIO(1014, "&Not in range", false),
    NX_LABEL(1060, "From"),
    NX_EDIT(1004),
    NX_LABEL(1061, "To"),
    NX_EDIT(1002),
    NX_CRITERION_BUTTONS("&Apply", "&Remove"),
};
const NxDlgItem kDateRange[] = {
    NX_LABEL(1017, ""),
    NX_RADIO(1003, "&In range", true),
    NX_RADIO(1014, "&Not in range", false),
    NX_LABEL(IDC_STATIC, "From "),
    NX_EDIT(1071),
    NX_LABEL(IDC_STATIC, "To"),
    NX_EDIT(1072),
    NX_LABEL(IDC_STATIC, "mm/dd/yy"),
    NX_LABEL(IDC_STATIC, "or:      mm/dd/yyyy"),
    NX_CRITERION_BUTTONS("&Apply", "&Remove"),
};
const NxDlgItem kTimeRange[] = {
    NX_LABEL(1017, ""),
    NX_RADIO(1003, "&In range", true),
    NX_RADIO(1014, "&Not in range", false),
    NX_LABEL(IDC_STATIC, "From"),
    NX_EDIT(1001),
    NX_LABEL(IDC_STATIC, "To"),
    NX_EDIT(1002),
    NX_LABEL(IDC_STATIC, "hh:mm:ss"),
    NX_CRITERION_BUTTONS("&Apply", "&Remove"),
};
// The list is owner-drawn and sorted but lacks LBS_HASSTRINGS, so under Win32 rules both the look
// and the order of its items come from the owner and not from stored text.
const NxDlgItem kSelectValues[] = {
    NX_LABEL(1020, "Values"),
    NX_RADIO(1003, "&In", true),
    NX_RADIO(1014, "&Not in", false),
    {1109, NX_CTL_BUTTON, "Select Values:", BS_GROUPBOX | WS_GROUP, 0, 0, 0, 0},
    {1108, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 0, 0, 0, 0},
    NX_CRITERION_BUTTONS("&Apply", "&Remove"),
};
// Repeats kSelectValues and adds three edits for values that are not in the list. Ids need to be
// unique within one template only: 1032 and 1033 are edits here, but a label and a check box in
// kInterface.
const NxDlgItem kSelectValuesOther[] = {
    NX_LABEL(1020, "Values"),
    NX_RADIO(1003, "&In", true),
    NX_RADIO(1014, "&Not in", false),
    {1109, NX_CTL_BUTTON, "Select Values:", BS_GROUPBOX | WS_GROUP, 0, 0, 0, 0},
    {1108, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 0, 0, 0, 0},
    NX_LABEL(IDC_STATIC, "Others:"),
    NX_EDIT(1031),
    NX_EDIT(1032),
    NX_EDIT(1033),
    NX_CRITERION_BUTTONS("&Apply", "&Remove"),
};
// Four rows of an edit and two check boxes. The edits skip 1003, which is the first radio button,
// and the check boxes go up in pairs from 1033: the third row is edit 1004 with 1037 for inbound
// and 1038 for outbound.
const NxDlgItem kInterface[] = {
    NX_LABEL(1032, "Interface"),
    NX_RADIO(1003, "&In range", true),
    NX_RADIO(1014, "&Not in range", false),
    {1041, NX_CTL_BUTTON, "Interface Values:", BS_GROUPBOX | WS_GROUP, 0, 0, 0, 0},
    NX_EDIT(1001), NX_CHECK(1033, "Inbound"), NX_CHECK(1034, "Outbound"),
    NX_EDIT(1002), NX_CHECK(1035, "Inbound"), NX_CHECK(1036, "Outbound"),
    NX_EDIT(1004), NX_CHECK(1037, "Inbound"), NX_CHECK(1038, "Outbound"),
    NX_EDIT(1005), NX_CHECK(1039, "Inbound"), NX_CHECK(1040, "Outbound"),
    NX_CRITERION_BUTTONS("&Apply", "&Remove"),
};

// Add and Remove between the two lists already take the access keys A and R, so the bottom buttons
// use P and M instead.
const NxDlgItem kObjects[] = {
    NX_EDIT(1057),
    {1007, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0},
    {1008, NX_CTL_BUTTON, "&Add  >", WS_TABSTOP | WS_GROUP, 0, 0, 0, 0},
    {1009, NX_CTL_BUTTON, "< &Remove", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Select objects", BS_GROUPBOX | WS_GROUP, 0, 0, 0, 0},
    {1006, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0},
    NX_RADIO(1003, "&In", true),
    NX_RADIO(1014, "&Not in", false),
    NX_CRITERION_BUTTONS("A&pply", "Re&move"),
};

// This list has no LBS_SORT, unlike those above, so entries stay in the order they are added. Ids
// 1006 and 1009 also occur in kObjects, where 1009 is a Remove button and not Edit.
const NxDlgItem kCurrent[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Show records matching:", BS_GROUPBOX | WS_GROUP, 0, 0, 0, 0},
    {1006, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, 0, 0, 0},
    {1009, NX_CTL_BUTTON, "&Edit...", WS_TABSTOP | WS_GROUP, 0, 0, 0, 0},
    {1010, NX_CTL_BUTTON, "&Delete", WS_TABSTOP, 0, 0, 0, 0},
    {1011, NX_CTL_BUTTON, "Clear &All", WS_TABSTOP, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "&Cancel", WS_TABSTOP, 0, 0, 0, 0},
    {57670, NX_CTL_BUTTON, "&Help", WS_TABSTOP, 0, 0, 0, 0},
};

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The item count comes from sizeof, so items must be the array itself; a pointer would give a
// wrong count. For kInfo it is five items plus the four buttons, 9.
#define NX_TEMPLATE(id, caption, items) {id, caption, kStyle, 0, 0, 0, 0, nullptr, 8, items, sizeof items / sizeof items[0]}
// Templates 226 and 230 have the same caption and differ by id and by the extra edits.
const NxDlgTemplate kDialogs[] = {
    NX_TEMPLATE(130, "Info Selection", kInfo),
    NX_TEMPLATE(131, "Entry Number Selection", kEntryNumber),
    NX_TEMPLATE(228, "Date Range Selection", kDateRange),
    NX_TEMPLATE(229, "Time Selection", kTimeRange),
    NX_TEMPLATE(226, "Select Values", kSelectValues),
    NX_TEMPLATE(230, "Select Values", kSelectValuesOther),
    NX_TEMPLATE(1009, "Interface Selection", kInterface),
    NX_TEMPLATE(133, "Network Object Selection", kObjects),
    NX_TEMPLATE(135, "Current Selection Criteria", kCurrent),
};

}  // namespace

// Has to run before the first criterion is made, since CreateColumnCriterion loads text 160
// straight away.
void AuditraInstallCriterionResources()
{
  // The arrays have static storage, so their addresses stay valid for the whole run of the
  // program.
  NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  NxAddDialogTemplates(kDialogs, sizeof kDialogs / sizeof kDialogs[0]);
}
