// Templates and texts of the rule-base query dialogs (418, 422, 423).
#include "platform/core/strtable.h"
#include "rules/storedname.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "rules/querydlgs.h"

namespace {

// The column words do not run in step with each other: "source" is 61706 but its translated form
// 61849, while "destination" is 61707 and its translated form 61713. Each has to be named by its
// own id, not counted from a first one. 512 and IDS_STORED_NAME_LOCAL are shared with the Named
// Masks dialog.
const NxStringResource kStrings[] = {
    {512, "Nothing was selected!"},
    {565, "Name may not be empty!"},
    {566, "Name already used!"},
    {61706, "source"},
    {61707, "destination"},
    {61708, "install on"},
    {61709, "(anywhere)"},
    {61710, "services"},
    {61711, "action"},
    {61713, "destination (translated)"},
    {61714, "Are you sure you want to delete this clause?"},
    {61715, "Are you sure you want to delete this query?"},
    {IDS_STORED_NAME_LOCAL, kRwStoredNameLocalText},
    {61723, "Query failed"},
    {61849, "source (translated)"},
};

// Shared by the clause dialog's two lists, so that both select and draw alike. LBS_EXTENDEDSEL
// lets several objects be picked with Shift or Ctrl and moved at once; LBS_OWNERDRAWFIXED leaves
// the painting of the rows to the dialog. Sorting is left out because only one of the lists wants
// it.
const DWORD kObjectList = LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// Close is IDOK and there is no Cancel button, so the dialog offers no button that gives up what
// was done in it. The texts beside And and Or have ids of their own, unlike plain labels, so code
// can reach them. 61781 is a control's id here; the grid's string of that number has nothing to do
// with it.
const NxDlgItem kQueriesItems[] = {
    {841, NX_CTL_BUTTON, "Queries List:", BS_GROUPBOX, 7, 7, 156, 118},
    {IDC_QUERIES_LIST, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 19, 142, 80},
    {IDC_QUERIES_NEW, NX_CTL_BUTTON, "&New...", BS_PUSHBUTTON | WS_TABSTOP, 14, 104, 44, 14},
    {IDC_QUERIES_REMOVE, NX_CTL_BUTTON, "&Remove", BS_PUSHBUTTON | WS_TABSTOP, 63, 104, 44, 14},
    {IDC_QUERIES_EDIT, NX_CTL_BUTTON, "&Edit...", BS_PUSHBUTTON | WS_TABSTOP, 112, 104, 44, 14},
    {61781, NX_CTL_BUTTON, "Interactions With Current View", BS_GROUPBOX, 7, 130, 230, 52},
    {IDC_QUERIES_AND, NX_CTL_BUTTON, "&And", BS_PUSHBUTTON | WS_TABSTOP, 14, 143, 36, 14},
    {IDC_QUERIES_AND_TEXT, NX_CTL_STATIC, "Intersect selected query with current view", 0, 56, 146, 176, 8},
    {IDC_QUERIES_OR, NX_CTL_BUTTON, "&Or", BS_PUSHBUTTON | WS_TABSTOP, 14, 162, 36, 14},
    {IDC_QUERIES_OR_TEXT, NX_CTL_STATIC, "Unify selected query with current view", 0, 56, 165, 176, 8},
    {IDOK, NX_CTL_BUTTON, "&Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 174, 11, 60, 14},
    {IDC_QUERIES_APPLY, NX_CTL_BUTTON, "A&pply", BS_PUSHBUTTON | WS_TABSTOP, 174, 29, 60, 14},
    {IDC_QUERIES_CLEAR_ALL, NX_CTL_BUTTON, "C&lear All", BS_PUSHBUTTON | WS_TABSTOP, 174, 47, 60, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 174, 65, 60, 14},
};

// The order of the items matters. WS_GROUP on And opens the radio group and WS_GROUP on the Clause
// label closes it, so choosing And or Or clears only the other. A label stands right before its
// control, because its underlined letter moves the focus to the next control that can take it:
// Alt+M goes to the name.
const NxDlgItem kQueryItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Na&me:", 0, 7, 9, 30, 8},
    {IDC_QUERY_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 7, 150, 12},
    {IDC_QUERY_NEGATE, NX_CTL_BUTTON, "Nega&te query", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 24, 100, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "Operation on Clause", BS_GROUPBOX, 7, 38, 183, 26},
    {IDC_QUERY_AND, NX_CTL_BUTTON, "&And", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 49, 50, 10},
    {IDC_QUERY_OR, NX_CTL_BUTTON, "O&r", BS_AUTORADIOBUTTON, 80, 49, 50, 10},
    {IDC_STATIC, NX_CTL_STATIC, "C&lause:", WS_GROUP, 7, 70, 40, 8},
    {IDC_QUERY_CLAUSES, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP, 7, 80,
     183, 70},
    {IDOK, NX_CTL_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 197, 7, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 197, 24, 50, 14},
    {IDC_QUERY_NEW, NX_CTL_BUTTON, "&New...", BS_PUSHBUTTON | WS_TABSTOP, 197, 80, 50, 14},
    {IDC_QUERY_REMOVE, NX_CTL_BUTTON, "Remo&ve", BS_PUSHBUTTON | WS_TABSTOP, 197, 97, 50, 14},
    {IDC_QUERY_EDIT, NX_CTL_BUTTON, "&Edit...", BS_PUSHBUTTON | WS_TABSTOP, 197, 114, 50, 14},
};

// The top row reads as a sentence, such as "Column source contains at least one of the objects
// below". The label after the two radio buttons carries WS_GROUP to end their group. The combo
// box's height of 90 includes its dropped list, not just the closed box. Each list follows its own
// label, so that the label's letter leads to it.
const NxDlgItem kClauseItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Clause statement:", BS_GROUPBOX, 7, 7, 366, 46},
    {IDC_STATIC, NX_CTL_STATIC, "Col&umn", 0, 14, 21, 30, 8},
    {IDC_CLAUSE_COLUMN, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 46, 19, 110, 90},
    {IDC_STATIC, NX_CTL_STATIC, "contains", 0, 162, 21, 34, 8},
    {IDC_CLAUSE_ANY, NX_CTL_BUTTON, "a&t least one", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 200, 17, 70, 10},
    {IDC_CLAUSE_ALL, NX_CTL_BUTTON, "a&ll", BS_AUTORADIOBUTTON, 200, 29, 70, 10},
    {IDC_STATIC, NX_CTL_STATIC, "of the objects below:", WS_GROUP, 276, 21, 90, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Not in Li&st:", 0, 7, 58, 100, 8},
    // The objects to choose from in name order; the chosen keep theirs.
    {IDC_CLAUSE_OUT, NX_CTL_LISTBOX, "", kObjectList | LBS_SORT, 7, 68, 150, 90},
    {IDC_CLAUSE_ADD, NX_CTL_BUTTON, "&Add   >", BS_PUSHBUTTON | WS_TABSTOP, 166, 92, 48, 14},
    {IDC_CLAUSE_REMOVE, NX_CTL_BUTTON, "<  &Remove", BS_PUSHBUTTON | WS_TABSTOP, 166, 112, 48, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&In List:", 0, 223, 58, 100, 8},
    {IDC_CLAUSE_IN, NX_CTL_LISTBOX, "", kObjectList, 223, 68, 150, 90},
    {IDC_CLAUSE_NEGATE, NX_CTL_BUTTON, "&Negate (select rules where clause statement is NOT true)",
     BS_AUTOCHECKBOX | WS_TABSTOP, 7, 164, 366, 10},
    {IDC_CLAUSE_EXPLICIT, NX_CTL_BUTTON,
     "&Explicit (ignore objects containing or contained in list objects - groups, networks, etc.)",
     BS_AUTOCHECKBOX | WS_TABSTOP, 7, 177, 366, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 211, 194, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 267, 194, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 323, 194, 50, 14},
};

// WS_SYSMENU gives the caption a close box. By the Win32 dialog rules closing that way arrives as
// IDCANCEL, even in the queries dialog, which has no button with that id.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// Each size leaves a margin of 7 past the outermost item: the clause dialog is 223 + 150 + 7 = 380
// wide and 194 + 14 + 7 = 215 high.
const NxDlgTemplate kTemplates[] = {
    {IDD_RULE_QUERIES, "RuleBase Queries", kStyle, 0, 0, 244, 189, nullptr, 0, kQueriesItems,
     sizeof kQueriesItems / sizeof kQueriesItems[0]},
    {IDD_RULE_QUERY, "RuleBase Query", kStyle, 0, 0, 254, 157, nullptr, 0, kQueryItems,
     sizeof kQueryItems / sizeof kQueryItems[0]},
    {IDD_RULE_QUERY_CLAUSE, "RuleBase Query Clause", kStyle, 0, 0, 380, 215, nullptr, 0, kClauseItems,
     sizeof kClauseItems / sizeof kClauseItems[0]},
};

}  // namespace

void RwAddQueryResources()
{
  // Ids shared with the Named Masks dialog may be there already, so one id's presence says nothing
  // about the others.
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The first dialog answers for all three, so they must stay in one table and be added together.
  if (!NxFindDialogTemplate(IDD_RULE_QUERIES))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
