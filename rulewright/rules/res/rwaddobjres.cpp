/*
 * Supplies the texts and the three dialog templates used to pick an object, to confirm its removal
 * and to list where it occurs. The item tables describe the controls, the template table ties each
 * of them to a dialog id, and RwAddObjectManagerResources hands strings and templates to the
 * platform's lookup. Callers then reach everything by number, so an id changed here must change
 * wherever it is used. The registration has to come before the first lookup.
 */
#include "rules/res/rwaddobjres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/window.h"

namespace {

// Rows are found by id, so their order carries no meaning, but an id may stand only once. The
// three "last in cell" warnings differ in the value an emptied cell falls back to: "Any",
// "Original", or either of them. %1 and %2 are places for the caller to fill: "logical server %1"
// with web gives "logical server web". IDS_USE_AND has its own blank at both ends, so it can stand
// between two such phrases with none added. Row 784 is a list of names, each closed by a
// semicolon, the last one too; an edit should keep that form.
const NxStringResource kStrings[] = {
    {14, "This object is LAST IN CELL in at least one rule.\nIf you remove it, these cells will get the value "
         "\"Any\" !!!\n\nAre you sure you want to remove this object ?"},
    {IDS_LAST_IN_CELL_ORIGINAL,
     "This object is LAST IN CELL in at least one rule.\nIf you remove it, these cells will get the value "
     "\"Original\" !!!\n\nAre you sure you want to remove this object ?"},
    {IDS_LAST_IN_CELL_ANY_OR_ORIGINAL,
     "This object is LAST IN CELL in at least one rule.\nIf you remove it, these cells will get the value "
     "\"Any\", or \"Original\" in a translated cell !!!\n\nAre you sure you want to remove this object ?"},
    {15, "Last in Cell ?"},
    {16, "Rulebase                "},
    {17, "Tab                "},
    {20, "Name                              "},
    {32, "This object is being used by an Action.\nYou must remove it from all Actions, before it can be deleted."},
    {106, "Working in backward compatible mode. Feature is not available."},
    {116, "A cell with logical servers, cannot include other network object types."},
    {124, "Fatal error:\n Your setup.nxs file is wrong. Some Queries are missing."},
    {161, "This Radius server is used in User definitions.\nAre You sure you want to remove it ?"},
    {162, "This object is used by other objects\nand therefore can not be removed"},
    {193, "This Tacas server is used in User definitions.\nAre You sure you want to remove it ?"},
    {194, "This LDAP account-unit is being used in an external user-group definition and can not be removed."},
    {233, "You have changed the name of this object, however it is referenced by at least one other object under "
          "the old name.\nPlease reselect this object (with its new name) in any other object that references it."},
    {501, "&Close"},
    {563, "This object is used in a rule.\n\nAre you sure you want to remove it?"},
    {564, "This object is used in a group. Are you sure you want to remove it?"},
    {567, "Existing Objects: "},
    {568, "Services: "},
    {569, "Selected item is already used!"},
    {594, "Network Objects"},
    {595, "Services"},
    {596, "Users"},
    {612, "Error in query - Full list is shown"},
    {678, "Resources:"},
    {679, "Resources"},
    {683, "This object appears in a rule.\nYou have no permission to remove it."},
    {684, "&View"},
    {693, "Encryption Keys "},
    {696, "Time Objects"},
    {713, "Servers"},
    {724, "&Edit..."},
    {784, "nx1_cvp;nx1_ufp;nx1_ela;"},
    {831, "Rule"},
    {832, "Type          "},
    {5546, "Only one Defender Server is allowed. You have previously defined one."},
    {61585, "Are you sure you want to remove the object ?"},
    {61604, "The object is defined as the only target in one of the rules, and therefore cannot be removed.  "
             "Replace it with another target object in the rule before deleting."},
    {61606, "You can not remove this object since one of the rules in your rulebase had this object as a single "
             "target, so restoration will not be possible.  You must save the rulebase first."},
    {61859, "Rename Object"},
    {IDS_MANAGER_FILE_UNREAD, "%1 could not be read (%2): nothing here can be changed."},
    {IDS_USE_FARLINK_POOL, "%1's IP pool for Farlink clients"},
    {IDS_USE_ENCRYPTION_DOMAIN, "%1's encryption domain"},
    {IDS_USE_LOGICAL_SERVER, "logical server %1"},
    {IDS_USE_CISCO_INTERNAL, "the networks behind %1's internal interfaces"},
    {IDS_USE_FIREWALLING_OBJECT, "%1's automatic address translation"},
    {IDS_USE_AUTH_USER_GROUP, "%1's authorized user group"},
    {IDS_USE_AND, " and "},
};

// The "&Show:" label stands right before combo box 1165 because a label's shortcut key moves the
// focus to the control after it; an item put between them would take the focus instead. The
// shortcut letters X, S, N, R, E, O, C and H are all different, and a new control needs one not
// yet taken. Combo box 1165 and list 1004 sort their rows, so a row's position does not tell the
// order in which it was added. Item 1060 starts empty and shows nothing until text is set at run
// time.
const NxDlgItem kAddObjectItems[] = {
    {1061, NX_CTL_BUTTON, "E&xisting Objects:", BS_GROUPBOX, 7, 4, 150, 166},
    {IDC_STATIC, NX_CTL_STATIC, "&Show:", 0, 13, 18, 24, 8},
    {1165, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 40, 16, 110, 80},
    {1004, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 13,
     34, 138, 110},
    {1060, NX_CTL_STATIC, "", 0, 13, 148, 138, 18},
    {1005, NX_CTL_BUTTON, "&New...", BS_PUSHBUTTON | WS_TABSTOP, 164, 8, 50, 14},
    {1008, NX_CTL_BUTTON, "&Remove", BS_PUSHBUTTON | WS_TABSTOP, 164, 26, 50, 14},
    {1006, NX_CTL_BUTTON, "&Edit...", BS_PUSHBUTTON | WS_TABSTOP, 164, 44, 50, 14},
    {IDOK, NX_CTL_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 164, 120, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 164, 138, 50, 14},
    {57670, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 164, 156, 50, 14},
};

// The buttons start hidden: the dialog shows those it offers and lays them
// out in the frame's row.
const NxDlgItem kRemoveObjectItems[] = {
    {840, NX_CTL_STATIC, "", SS_BITMAP, 10, 10, 20, 20},
    {835, NX_CTL_STATIC, "", 0, 40, 10, 200, 40},
    {838, NX_CTL_STATIC, "Place buttons here", NXS_HIDDEN, 10, 58, 230, 14},
    {6, NX_CTL_BUTTON, "&Yes", BS_PUSHBUTTON | WS_TABSTOP | NXS_HIDDEN, 10, 58, 50, 14},
    {7, NX_CTL_BUTTON, "&No", BS_PUSHBUTTON | WS_TABSTOP | NXS_HIDDEN, 70, 58, 50, 14},
    {8, NX_CTL_BUTTON, "&Close", BS_PUSHBUTTON | WS_TABSTOP | NXS_HIDDEN, 130, 58, 50, 14},
    {3, NX_CTL_BUTTON, "&Where Used ?", BS_PUSHBUTTON | WS_TABSTOP | NXS_HIDDEN, 190, 58, 60, 14},
};

// Both list views are in report style and the template gives them no columns, so columns have to
// be added at run time before any row can show. The name field is read-only yet a tab stop, which
// lets a person select and copy the name without changing it. Close is the default button, so
// Enter presses it; it answers with id 8, and there is no IDOK or IDCANCEL item here. It is
// centred: (280 - 50) / 2 = 115.
const NxDlgItem kOccurrencesItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Object Name:", 0, 7, 9, 50, 8},
    {1209, NX_CTL_EDIT, "", ES_READONLY | WS_TABSTOP, 60, 7, 150, 12},
    {IDC_STATIC, NX_CTL_BUTTON, "Occurences in Rulebases", BS_GROUPBOX, 7, 24, 266, 110},
    {836, NX_CTL_LISTVIEW, "", LVS_REPORT | WS_TABSTOP, 13, 36, 254, 60},
    {IDC_STATIC, NX_CTL_STATIC,
     "The \"Last in Cell ?\" column indicates whether the object is the only object in one (or more) of the  rule's "
     "cells. Note that this does not apply to automatically generated Address Translation rules.",
     0, 13, 98, 254, 24},
    {IDC_STATIC, NX_CTL_STATIC, "If you remove a \"Last in Cell\" object these cells gets the value of \"Any\" !!!", 0,
     13, 122, 254, 8},
    {IDC_STATIC, NX_CTL_BUTTON, "Occurences in Other Objects", BS_GROUPBOX, 7, 138, 266, 70},
    {837, NX_CTL_LISTVIEW, "", LVS_REPORT | WS_TABSTOP, 13, 150, 254, 52},
    {8, NX_CTL_BUTTON, "&Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 115, 214, 50, 14},
};

// Each row's item count is worked out from the array named beside it, giving 11, 7 and 9, so an
// item added to an array needs no change here. The array and its count must name the same table,
// or items would be left out or read past the end. Only the Add Object frame has WS_THICKFRAME and
// can be resized; the other two keep the size given.
const NxDlgTemplate kTemplates[] = {
    {130, "Add Object", WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_THICKFRAME, 0, 0, 222, 176, nullptr, 0, kAddObjectItems,
     sizeof kAddObjectItems / sizeof kAddObjectItems[0]},
    {842, "Remove Object", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 260, 80, nullptr, 0, kRemoveObjectItems,
     sizeof kRemoveObjectItems / sizeof kRemoveObjectItems[0]},
    {846, "Object Occurences", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 280, 234, nullptr, 0, kOccurrencesItems,
     sizeof kOccurrencesItems / sizeof kOccurrencesItems[0]},
};

}  // namespace

// Can be called again without harm: strings and templates are tested separately, and only a table
// not yet found is added.
void RwAddObjectManagerResources()
{
  // 61859 stands for the whole string table. Its row must stay in kStrings: without it the test
  // would fail at every call and the table would be added again each time. Nor may another table
  // bring in the same id first, since these texts would then be skipped.
  if (!NxFindString(61859))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // One of the three dialogs answers for all of them, since they are added in one call; 842 must
  // therefore stay in kTemplates.
  if (!NxFindDialogTemplate(842))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
