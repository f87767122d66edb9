/*
 * Registers the texts and the two page templates of the time object sheet in the program's string
 * and dialog tables, where code then finds them by id. The control lists are laid out first, the
 * template table points at them with their counts, and one function hands everything over. It has
 * to run before the sheet looks up its own ids. The tables are constant and have static storage,
 * so pointers into them stay valid for the whole run.
 */
#include "objdlg/res/rwtimeres.h"

#include <string>

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// The month ids run on from IDS_TIME_JANUARY, so a month's text can be reached by adding its
// zero-based number: August is 699 + 7 = 706. Keep the twelve in calendar order.
const NxStringResource kStrings[] = {
    {IDS_TIME_OBJECT_PROPERTIES, "Time object Properties"},
    {IDS_TIME_NAME_TOO_LONG, "Time Object name can not be over 11 characters."},
    {IDS_TIME_JANUARY, "January"},
    {IDS_TIME_JANUARY + 1, "February"},
    {IDS_TIME_JANUARY + 2, "March"},
    {IDS_TIME_JANUARY + 3, "April"},
    {IDS_TIME_JANUARY + 4, "May"},
    {IDS_TIME_JANUARY + 5, "June"},
    {IDS_TIME_JANUARY + 6, "July"},
    {IDS_TIME_JANUARY + 7, "August"},
    {IDS_TIME_JANUARY + 8, "September"},
    {IDS_TIME_JANUARY + 9, "October"},
    {IDS_TIME_JANUARY + 10, "November"},
    {IDS_TIME_JANUARY + 11, "December"},
};

// Also in the grid's tables; added here when they are not.
const NxStringResource kShared[] = {{IDS_TIME_MONTH_ANY, "Any"}};

constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// A label stands directly before its field, since its underlined letter moves the focus to the
// next control that can take it. The ids of the three time rows are not one run: row 1 has 1415
// and 1416, rows 2 and 3 have 1115 to 1118, so they can't be computed from the first.
const NxDlgItem kGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 50, 8},
    {IDC_TIME_NAME, NX_CTL_EDIT, "", kEdit, 64, 8, 100, 12},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 28, 50, 8},
    {IDC_TIME_COMMENT, NX_CTL_EDIT, "", kEdit, 64, 26, 186, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 46, 50, 8},
    {IDC_TIME_COLOR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 64, 44,
     80, 100},
    {IDC_STATIC, NX_CTL_BUTTON, "Time of day", BS_GROUPBOX, 10, 64, 240, 78},
    {IDC_TIME_FROM_LABEL, NX_CTL_STATIC, "From:", 0, 70, 76, 50, 8},
    {IDC_TIME_TO_LABEL, NX_CTL_STATIC, "To:", 0, 140, 76, 50, 8},
    {IDC_STATIC, NX_CTL_STATIC, "&1:", 0, 20, 90, 40, 8},
    {IDC_TIME_FROM1, NX_CTL_EDIT, "", kEdit, 70, 88, 50, 12},
    {IDC_TIME_TO1, NX_CTL_EDIT, "", kEdit, 140, 88, 50, 12},
    {IDC_STATIC, NX_CTL_STATIC, "&2:", 0, 20, 106, 40, 8},
    {IDC_TIME_FROM2, NX_CTL_EDIT, "", kEdit, 70, 104, 50, 12},
    {IDC_TIME_TO2, NX_CTL_EDIT, "", kEdit, 140, 104, 50, 12},
    {IDC_STATIC, NX_CTL_STATIC, "&3:", 0, 20, 122, 40, 8},
    {IDC_TIME_FROM3, NX_CTL_EDIT, "", kEdit, 70, 120, 50, 12},
    {IDC_TIME_TO3, NX_CTL_EDIT, "", kEdit, 140, 120, 50, 12},
};

// The 31 day boxes, seven a row, labelled by their number.
const char *const kDayLabels[31] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
                                    "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22",
                                    "23", "24", "25", "26", "27", "28", "29", "30", "31"};
// Takes n from 0, so day 31 is n = 30: id 2131, x = 24 + 2 * 30 = 84, y = 36 + 4 * 12 = 84. That
// last row ends at 94, just above the Month label at 100.
#define NX_DAY(n) {IDC_TIME_DAY_FIRST + (n), NX_CTL_BUTTON, kDayLabels[n], kCheck, short(24 + ((n) % 7) * 30), \
                   short(36 + ((n) / 7) * 12), 26, 10}

// WS_GROUP on None opens the radio group and the one on Mon closes it, so the three radio buttons
// exclude each other. Sunday's id is 1414 and 1415 is already IDC_TIME_FROM1.
const NxDlgItem kDaysItems[] = {
    {IDC_TIME_DAYS_NONE, NX_CTL_BUTTON, "&None", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 8, 90, 10},
    {IDC_TIME_DAYS_MONTH, NX_CTL_BUTTON, "&Day in month", BS_AUTORADIOBUTTON, 10, 22, 90, 10},
    {IDC_TIME_DAYS_WEEK, NX_CTL_BUTTON, "Day in &week", BS_AUTORADIOBUTTON, 10, 118, 90, 10},
    NX_DAY(0),  NX_DAY(1),  NX_DAY(2),  NX_DAY(3),  NX_DAY(4),  NX_DAY(5),  NX_DAY(6),  NX_DAY(7),
    NX_DAY(8),  NX_DAY(9),  NX_DAY(10), NX_DAY(11), NX_DAY(12), NX_DAY(13), NX_DAY(14), NX_DAY(15),
    NX_DAY(16), NX_DAY(17), NX_DAY(18), NX_DAY(19), NX_DAY(20), NX_DAY(21), NX_DAY(22), NX_DAY(23),
    NX_DAY(24), NX_DAY(25), NX_DAY(26), NX_DAY(27), NX_DAY(28), NX_DAY(29), NX_DAY(30),
    {IDC_TIME_MONTH_LABEL, NX_CTL_STATIC, "&Month:", 0, 24, 100, 30, 8},
    {IDC_TIME_MONTH, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 58, 98, 80, 120},
    {IDC_TIME_MONDAY, NX_CTL_BUTTON, "Mon", kCheck | WS_GROUP, 24, 132, 30, 10},
    {IDC_TIME_MONDAY + 1, NX_CTL_BUTTON, "Tue", kCheck, 56, 132, 30, 10},
    {IDC_TIME_MONDAY + 2, NX_CTL_BUTTON, "Wed", kCheck, 88, 132, 30, 10},
    {IDC_TIME_MONDAY + 3, NX_CTL_BUTTON, "Thur", kCheck, 120, 132, 30, 10},
    {IDC_TIME_MONDAY + 4, NX_CTL_BUTTON, "Fri", kCheck, 152, 132, 30, 10},
    {IDC_TIME_MONDAY + 5, NX_CTL_BUTTON, "Sat", kCheck, 184, 132, 30, 10},
    {IDC_TIME_MONDAY + 6, NX_CTL_BUTTON, "Sun", kCheck, 216, 132, 30, 10},
};
#undef NX_DAY

#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
const NxDlgTemplate kTemplates[] = {
    {IDD_TIME_GENERAL, "General", WS_CHILD, 0, 0, 260, 150, nullptr, 8, NX_ITEMS(kGeneralItems)},
    {IDD_TIME_DAYS, "Days", WS_CHILD, 0, 0, 260, 150, nullptr, 8, NX_ITEMS(kDaysItems)},
};
#undef NX_ITEMS

}  // namespace

void RwAddTimeObjectResources()
{
  NxAddMissingStrings(kShared, sizeof kShared / sizeof kShared[0]);
  // The caption answers for the whole table: whichever table supplies it must supply the month
  // names and the length message too.
  if (!NxFindString(IDS_TIME_OBJECT_PROPERTIES))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Likewise General answers for Days, so a second call adds neither page again.
  if (!NxFindDialogTemplate(IDD_TIME_GENERAL))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
