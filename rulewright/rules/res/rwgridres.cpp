/*
 * Defines what the rule grids show besides the rules themselves, as three static tables: strings,
 * dialog templates and small pictures drawn as text. One function hands each table to its own
 * process-wide registry, after asking that registry for a single entry that stands for the whole
 * table. The grid's code then finds the entries by number, or by name for the pictures, so the
 * numbers and names here must agree with the ones used there.
 */
#include "rules/res/rwgridres.h"

#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"

namespace {

// Row 546 is also the one RwAddGridResources looks for, so it must stay in the table. In 63012, %1
// is the comment's full length and %2 the part the box holds: with 900 and 500 the text warns that
// a change keeps 500 bytes and loses the rest.
const NxStringResource kGridStrings[] = {
    {546, "No."},
    {547, "Source"},
    {548, "Destination"},
    {549, "Service"},
    {550, "Action"},
    {551, "Track"},
    {611, "Install On"},
    {125, "Time"},
    {686, "Comment"},
    {63001, "A comment cannot hold double quotes (\"): the policy files have no way to store them.\n"
            "Please use apostrophes (') instead."},
    {63011, "A comment cannot hold semicolons (;): the policy files keep a comment's lines apart with them.\n"
            "Please start a new line instead."},
    {63012, "This comment is %1 bytes long, and the box shows only its start.\n"
            "With your change the comment keeps only the %2 bytes in the box, and the rest is lost.\n\n"
            "Replace the comment? No keeps the comment as it is."},
    {107, "Original"},
    {552, "Any"},
    {109, "Original Packet "},
    {111, "Translated Packet"},
    {112, "&Replace..."},
    {113, "&Replace (Static)..."},
    {114, "&Replace (Hide)..."},
    {61655, "All"},
    {684, "&View"},
    {61727, "Activate &Wizard"},
    {545, "Edit properties..."},
    {671, "View Properties..."},
    {687, "Edit Encryption ..."},
    {688, "Add Encryption ..."},
    {689, "Remove Encryption ..."},
    {690, "View Encryption"},
    {61781, "Edit..."},
    {5559, "Are you sure you want to delete rule number %1?"},
    {61704, "Unhide all rules?"},
    {61705, "You don't have the permissions required for this operation."},
    {61580, "Rule Base is empty !"},
    {61836, "P l a c e    H o l d e r    f o r    C u s t o m e r    R u l e s"},
    {61837, "Customer  Rules"},
    // Shown when an Install On cell has nothing more to offer.
    {617, "There are no more install targets to add to this cell."},
    {105, "The group contains a network object which is not allowed for address translation."},
    {108, "The group contains a service which is not allowed for address translation."},
};

// The edit and the hidden notice overlap: the edit covers 7 to 67 from the top, the notice 48 to
// 67. Before the notice is shown the edit must be cut to at most 41 high, or the two cover each
// other. Both end at 67, so the buttons at 74 need not move. ES_WANTRETURN lets Enter start a new
// line in the comment instead of pressing OK, the default button.
const NxDlgItem kCommentItems[] = {
    {1279, NX_CTL_EDIT, "", ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP, 7, 7, 200, 60},
    // Shown below a shortened edit when the comment is longer than it shows.
    {1280, NX_CTL_STATIC, "Only the start of this long comment is shown. Unless you change it, OK keeps it whole.",
     SS_LEFT | NXS_HIDDEN, 7, 48, 200, 19},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 56, 74, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 110, 74, 50, 14},
};

// The list is owner-drawn, so the dialog's code has to paint its rows. It has no LBS_SORT, so the
// targets stand in the order they are added.
const NxDlgItem kSelectTargetItems[] = {
    {1163, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 7, 7, 140, 100},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 112, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 84, 112, 50, 14},
};

// The sizes follow from the items with a margin of 7: the comment dialog is 7 + 200 + 7 = 214 wide
// and 74 + 14 + 7 = 95 high. An item moved or made larger needs the size here changed with it.
const NxDlgTemplate kGridTemplates[] = {
    {319, "Comment", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 214, 95, nullptr, 0, kCommentItems,
     sizeof kCommentItems / sizeof kCommentItems[0]},
    {243, "Select Target", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 154, 133, nullptr, 0, kSelectTargetItems,
     sizeof kSelectTargetItems / sizeof kSelectTargetItems[0]},
};

// Column marks: 139 an empty object cell's target, 295 a translated cell's
// arrow; 850 the mark under a band label, 851 the band arrow. White is the
// transparent colour.
const char k139[] =
    "ffffffffffffffff"
    "fffff444444fffff"
    "fff44ffffff44fff"
    "ff4ffff99ffff4ff"
    "ff4fff9999fff4ff"
    "f4fff99ff99fff4f"
    "f4ff99ffff99ff4f"
    "f4ff99ffff99ff4f"
    "f4fff99ff99fff4f"
    "ff4fff9999fff4ff"
    "ff4ffff99ffff4ff"
    "fff44ffffff44fff"
    "fffff444444fffff"
    "ffffffffffffffff";
// One digit is one pixel. The pieces join into a single string of 16 x 14 = 224 digits without row
// marks, so a digit too few or too many would shift all the pixels after it.
const char k295[] =
    "ffffffffffffffff"
    "ffffffffff4fffff"
    "ffffffffff44ffff"
    "ffffffffff444fff"
    "ff4444444444444f"
    "ff44444444444444"
    "ff4444444444444f"
    "ffffffffff444fff"
    "ffffffffff44ffff"
    "ffffffffff4fffff"
    "ffffffffffffffff"
    "ffffffffffffffff"
    "ffffffffffffffff"
    "ffffffffffffffff";
// Nine digits a row and six rows; the last row is all transparent.
const char k850[] =
    "f44444444"
    "ff4444444"
    "fff44444f"
    "ffff444ff"
    "fffff4fff"
    "fffffffff";
// Eleven digits a row and six rows: four for the head, two for the shaft.
const char k851[] =
    "fffff4fffff"
    "ffff444ffff"
    "fff44444fff"
    "ff4444444ff"
    "fffff4fffff"
    "fffff4fffff";

// Pictures are found by name, and the name is text even where it looks like a number. Width and
// height must match the digits drawn above.
const NxBitmapResource kGridBitmaps[] = {
    {"139", 16, 14, 4, k139, nullptr},
    {"295", 16, 14, 4, k295, nullptr},
    {"850", 9, 6, 4, k850, nullptr},
    {"851", 11, 6, 4, k851, nullptr},
};

}  // namespace

// The three tables are tested apart, so one that is already there does not keep the others out.
void RwAddGridResources()
{
  if (!NxFindString(546))
    NxAddStringTable(kGridStrings, sizeof kGridStrings / sizeof kGridStrings[0]);
  if (!NxFindBitmap("851"))
    NxAddBitmapTable(kGridBitmaps, sizeof kGridBitmaps / sizeof kGridBitmaps[0]);
  // 319 answers for both dialogs: where it is found, 243 is taken to be there too.
  if (!NxFindDialogTemplate(319))
    NxAddDialogTemplates(kGridTemplates, sizeof kGridTemplates / sizeof kGridTemplates[0]);
}
