// Strings, templates and pictures of the compression grid and its dialogs
// (477 Compression Rule Properties, 478 Modify Compression Properties).
#include "bandwidth/cmdialogs.h"
#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"

namespace {

// The ids are how other code reaches these texts, so a text may be reworded but its id has to
// stay.
const NxStringResource kStrings[] = {
    {278, "Compression Policy"},
    {61776, "Compress"},
    {61777, "Don't Compress"},
    {61779, "Edit Properties..."},
    {61780, "Value out of range"},
};

// ES_NUMBER limits typing to digits, so no sign or decimal point can be typed. It sets no range
// and does not filter pasted text, so the value still has to be checked when it is read.
constexpr DWORD kDigits = ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// The order of the items is also the tab order: peer list, Modify, OK, Cancel. The &P label stands
// directly before the combo box because its shortcut goes to the next control that can take the
// focus. The three dictionary values are static texts here, so they can be changed only through
// Modify. The combo box height of 80 includes its dropped-down list.
const NxDlgItem kPropItems[] = {
    {IDC_CM_PEER_LABEL, NX_CTL_STATIC, "Allowed &Peer Gateway", 0, 7, 9, 90, 8},
    {IDC_CM_PEER, NX_CTL_COMBOBOX, "",
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 100, 7, 123, 80},
    {IDC_STATIC, NX_CTL_BUTTON, "Advanced", BS_GROUPBOX, 7, 26, 216, 76},
    {IDC_STATIC, NX_CTL_STATIC, "Update Dictionary every:", 0, 14, 40, 96, 8},
    {IDC_CM_DIC_UPDATE, NX_CTL_STATIC, "", 0, 114, 40, 50, 8},
    {IDC_STATIC, NX_CTL_STATIC, "packets", 0, 168, 40, 48, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Dictionary Size:", 0, 14, 54, 96, 8},
    {IDC_CM_DIC_SIZE, NX_CTL_STATIC, "", 0, 114, 54, 50, 8},
    {IDC_CM_DIC_SIZE_UNIT, NX_CTL_STATIC, "", 0, 168, 54, 48, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Internal Dictionary Size:", 0, 14, 68, 96, 8},
    {IDC_CM_INT_DIC_SIZE, NX_CTL_STATIC, "", 0, 114, 68, 50, 8},
    {IDC_CM_INT_DIC_SIZE_UNIT, NX_CTL_STATIC, "", 0, 168, 68, 48, 8},
    {IDC_CM_MODIFY, NX_CTL_BUTTON, "Modify...", BS_PUSHBUTTON | WS_TABSTOP, 166, 82, 50, 14},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 118, 110, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 173, 110, 50, 14},
};

// IDC_CM_INT_DIC_SIZE is an edit field here but a static text in the properties dialog, and
// IDC_CM_DIC_SIZE_UNIT is used in both as well. Look these ids up in the dialog that is meant, not
// across the two. The &Internal label must stay directly before its field for the shortcut to
// reach it.
const NxDlgItem kModifyItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Update Dictionary every:", 0, 7, 9, 100, 8},
    {IDC_CM_DIC_UPDATE_EDIT, NX_CTL_EDIT, "", kDigits, 110, 7, 56, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Packets", 0, 170, 9, 43, 8},
    {IDC_STATIC, NX_CTL_STATIC, "Dictionary Size:", 0, 7, 25, 100, 8},
    {IDC_CM_DIC_SIZE_EDIT, NX_CTL_EDIT, "", kDigits, 110, 23, 56, 12},
    {IDC_CM_DIC_SIZE_UNIT, NX_CTL_STATIC, "", 0, 170, 25, 43, 8},
    {IDC_STATIC, NX_CTL_STATIC, "&Internal Dictionary Size:", 0, 7, 41, 100, 8},
    {IDC_CM_INT_DIC_SIZE, NX_CTL_EDIT, "", kDigits, 110, 39, 56, 12},
    {IDC_CM_INT_DIC_SIZE_UNIT2, NX_CTL_STATIC, "", 0, 170, 41, 43, 8},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 108, 62, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 163, 62, 50, 14},
};

// The sizes leave a margin of 7 past the last button: 173 + 50 + 7 = 230 and 110 + 14 + 7 = 131
// for the first, 163 + 50 + 7 = 220 and 62 + 14 + 7 = 83 for the second. Moving the buttons means
// changing these too. The item counts follow the arrays by themselves.
const NxDlgTemplate kTemplates[] = {
    {IDD_CM_RULE_PROPS, "Compression Rule Properties", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 230,
     131, nullptr, 0, kPropItems, sizeof kPropItems / sizeof kPropItems[0]},
    {IDD_CM_MODIFY, "Modify Compression Properties", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 220, 83,
     nullptr, 0, kModifyItems, sizeof kModifyItems / sizeof kModifyItems[0]},
};

// The Action cell's pictures: two arrows pressing a block together
// (Compress), a block struck through (Don't Compress).
const char k467[] =
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffccccccccffffffffffff"
    "fffffff0ffffccccccccffff0fffffff"
    "fffffff00fffccccccccfff00fffffff"
    "fffffff000ffccccccccff000fffffff"
    "fffffff0000fccccccccf0000fffffff"
    "f0000000000fccccccccf0000000000f"
    "f0000000000fccccccccf0000000000f"
    "fffffff0000fccccccccf0000fffffff"
    "fffffff000ffccccccccff000fffffff"
    "fffffff00fffccccccccfff00fffffff"
    "fffffff0ffffccccccccffff0fffffff"
    "ffffffffffffccccccccffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff";
// The literals join into one string with nothing between the rows, one character for a pixel. A
// row that is not exactly 32 characters long would shift the rows after it.
const char k468[] =
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffff999fffffffffffffffffffffff"
    "ffffff9999ffffffffffffffffffffff"
    "ffffffcc999cccccccccccccccffffff"
    "ffffffccc999ccccccccccccccffffff"
    "ffffffcccc999cccccccccccccffffff"
    "ffffffccccc9999cccccccccccffffff"
    "ffffffcccccc9999ccccccccccffffff"
    "ffffffcccccccc999cccccccccffffff"
    "ffffffccccccccc999ccccccccffffff"
    "ffffffcccccccccc999cccccccffffff"
    "ffffffccccccccccc9999cccccffffff"
    "ffffffcccccccccccc9999ccccffffff"
    "ffffffcccccccccccccc999cccffffff"
    "ffffffccccccccccccccc999ccffffff"
    "ffffffffffffffffffffff999fffffff"
    "fffffffffffffffffffffff999ffffff"
    "ffffffffffffffffffffffff999fffff"
    "fffffffffffffffffffffffff99fffff"
    "ffffffffffffffffffffffffffffffff"
    "ffffffffffffffffffffffffffffffff";

// Pictures are found by their number written as text. Width and height must agree with the string:
// 32 x 24 = 768 characters.
const NxBitmapResource kBitmaps[] = {
    {"467", 32, 24, 4, k467, nullptr},
    {"468", 32, 24, 4, k468, nullptr},
};

}  // namespace

// Can be called again without adding the templates or pictures a second time, as both tables are
// looked up first.
void RwAddCMResources()
{
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Both templates are added in one call, so finding the first one answers for the pair. A
  // template added to the table later is covered by the same test.
  if (!NxFindDialogTemplate(IDD_CM_RULE_PROPS))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
  // Likewise, picture 467 stands for the whole table, 468 included.
  if (!NxFindBitmap("467"))
    NxAddBitmapTable(kBitmaps, sizeof kBitmaps / sizeof kBitmaps[0]);
}
