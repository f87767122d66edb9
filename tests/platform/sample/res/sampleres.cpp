/*
 * Holds the sample program's strings, menus, shortcut keys, toolbar and options dialog as constant
 * tables, and registers them with the platform layer or clears them again. The tables are tied
 * together by ids: one command id can link a menu row, a key, a toolbar button and a text, while
 * IDR_MAINFRAME is shared by the title string, main menu, keys and toolbar. The toolbar finds its
 * picture by name instead. SampleInstallResources passes the tables by address with their counts,
 * and their static storage keeps them valid for the whole run.
 */
#include "res/sampleres.h"

#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"

namespace {

// For commands, MFC's convention applies: the text before the newline is the status bar prompt and
// the text after it is the tooltip.
const NxStringResource kStrings[] = {
    {IDR_MAINFRAME, "Sample Notes\nNotes"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Start a new list of notes\nNew"},
    {ID_FILE_SAVE, "Save the notes\nSave"},
    {ID_EDIT_ADD_LINE, "Add a line at the end\nAdd Line"},
    {ID_EDIT_CLEAR_ALL, "Remove every line\nClear"},
    {ID_VIEW_WRAP, "Wrap long lines\nWrap"},
    {ID_TOOLS_UNHANDLED, "A command nobody handles\nUnhandled"},
    {ID_INDICATOR_LINES, "Lines: 0000"},
};

// The flat list encodes a tree: each MF_POPUP row opens a submenu that needs its own NX_MENU_END.
// Font Size sits inside View, so two end rows follow it. The text after a tab only displays a
// shortcut; the key itself comes from kAccels, so change both together.
const NxMenuRow kMainMenu[] = {
    {MF_POPUP, 0, "&File"},
      {0, ID_FILE_NEW, "&New\tCtrl+N"},
      {0, ID_FILE_SAVE, "&Save\tCtrl+S"},
      {MF_SEPARATOR, 0, nullptr},
      {0, ID_APP_EXIT, "E&xit"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Edit"},
      {0, ID_EDIT_ADD_LINE, "&Add Line\tCtrl+L"},
      {0, ID_EDIT_CLEAR_ALL, "&Clear"},
      {MF_SEPARATOR, 0, nullptr},
      {0, ID_TOOLS_UNHANDLED, "&Unhandled\tCtrl+U"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&View"},
      {0, ID_VIEW_TOOLBAR, "&Toolbar"},
      {0, ID_VIEW_STATUS_BAR, "&Status Bar"},
      {MF_SEPARATOR, 0, nullptr},
      {0, ID_VIEW_WRAP, "&Wrap"},
      {MF_POPUP, 0, "&Font Size"},
        {0, ID_VIEW_BIG, "&Big"},
        {0, ID_VIEW_SMALL, "&Small"},
      {NX_MENU_END, 0, nullptr},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Tools"},
      {0, ID_TOOLS_OPTIONS, "&Options..."},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Help"},
      {0, ID_APP_ABOUT, "&About Sample Notes..."},
    {NX_MENU_END, 0, nullptr},
};

// The commands sit one level down, under a single popup, so the menu to show is the first submenu
// and not the top level.
const NxMenuRow kViewPopup[] = {
    {MF_POPUP, 0, "Line"},
      {0, ID_LINE_DELETE, "&Delete Line"},
      {MF_GRAYED, ID_LINE_COPY, "&Copy"},
    {NX_MENU_END, 0, nullptr},
};

// Row counts are computed from the arrays, so adding a menu row needs no change here.
const NxMenuResource kMenus[] = {
    {IDR_MAINFRAME, kMainMenu, int(sizeof kMainMenu / sizeof kMainMenu[0])},
    {IDR_VIEW_POPUP, kViewPopup, int(sizeof kViewPopup / sizeof kViewPopup[0])},
};

// With FVIRTKEY the letter is a virtual key code and must be a capital: 'N' is the N key, but 'n'
// is 0x6E, the keypad's decimal key. Ctrl+L and Ctrl+Shift+L differ only by FSHIFT.
const ACCEL kAccels[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'L', ID_EDIT_ADD_LINE},
    {FVIRTKEY | FCONTROL, 'U', ID_TOOLS_UNHANDLED},
    {FVIRTKEY | FCONTROL | FSHIFT, 'L', ID_EDIT_CLEAR_ALL},
};
const NxAccelResource kAccelTables[] = {{IDR_MAINFRAME, kAccels, int(sizeof kAccels / sizeof kAccels[0])}};

// The buttons' pictures, 16 x 15 each: new, save, add, clear, wrap, unhandled.
const char kToolbarPixels[] =
    "777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777"
    "777000000000777774444444444444477777777777777777777777777777777777777777777777777777777777777777"
    "7770fffffff077777444ffffffff44477777772227777777779977777779977777777777777777777777777777777777"
    "7770fffffff077777444ffffffff44477777772227777777777997777799777777777777777777777777777000777777"
    "7770fffffff077777444ffffffff44477777772227777777777799777997777777666666666667777777770777077777"
    "7770fffffff077777444ffffffff44477777772227777777777779979977777777777777777767777777777777077777"
    "7770fffffff077777444ffffffff44477722222222222777777777999777777777777777777767777777777770777777"
    "7770fffffff0777774444444444444477722222222222777777777999777777777777777777767777777777707777777"
    "7770fffffff0777774444444444444477722222222222777777779979977777777777776777767777777777707777777"
    "7770fffffff0777774444777777444477777772227777777777799777997777777777767777767777777777777777777"
    "7770fffffff0777774444777777444477777772227777777777997777799777777777666666667777777777707777777"
    "7770fffffff0777774444777777444477777772227777777779977777779977777777767777777777777777777777777"
    "7770fffffff0777774444777777444477777772227777777799777777777997777777776777777777777777777777777"
    "777000000000777774444444444444477777777777777777777777777777777777777777777777777777777777777777"
    "777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777777";
// The width of 96 is six pictures of 16 pixels. The pixel strings join into one without
// separators, so a row that is a character short would shift all the rows after it.
const NxBitmapResource kBitmaps[] = {{"SAMPLE_TOOLBAR", 96, 15, 4, kToolbarPixels, nullptr}};

// Laid out by the layer from the order of its controls.
const NxDlgItem kOptionsItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Colour:", 0, 0, 0, 0, 0},
    {IDC_COLOUR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 0, 80, 60},
    {IDC_BOLD, NX_CTL_BUTTON, "&Bold", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_WORDS, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_TABSTOP, 0, 0, 80, 40},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", WS_TABSTOP, 0, 0, 0, 0},
};
// Item order matters beyond layout: by the Windows dialog rule a label's mnemonic moves the focus
// to the next control, so the &Colour label must stay just before its combo box.
const NxDlgTemplate kTemplates[] = {{IDD_OPTIONS, "Options", WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 0, nullptr, 8,
                                     kOptionsItems, sizeof kOptionsItems / sizeof kOptionsItems[0]}};

// Separators use up no picture, so these eight entries match the six pictures in order.
// ID_EDIT_CLEAR_ALL, for example, is entry 4 but takes picture 3, which starts at pixel column 48.
const UINT kButtons[] = {ID_FILE_NEW,       ID_FILE_SAVE, ID_SEPARATOR,       ID_EDIT_ADD_LINE,
                         ID_EDIT_CLEAR_ALL, ID_VIEW_WRAP, ID_TOOLS_UNHANDLED, ID_SEPARATOR};
// The name must match the entry in kBitmaps, and 16 by 15 is the size of one button's picture, not
// of the strip.
const NxToolBarResource kToolBars[] = {
    {IDR_MAINFRAME, "SAMPLE_TOOLBAR", 16, 15, kButtons, int(sizeof kButtons / sizeof kButtons[0])}};

}  // namespace

void SampleInstallResources()
{
  NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  NxAddMenuResources(kMenus, int(sizeof kMenus / sizeof kMenus[0]));
  // The count is written by hand here and in the three calls below, so a second entry in one of
  // those tables is not registered until its count is raised.
  NxAddAccelResources(kAccelTables, 1);
  NxAddBitmapTable(kBitmaps, 1);
  NxAddToolBarResources(kToolBars, 1);
  NxAddDialogTemplates(kTemplates, 1);
}

// These calls name no table, so they cannot single out the sample's own entries; call this once
// nothing needs the resources any more.
void SampleRemoveResources()
{
  NxClearStringTables();
  NxClearMenuResources();
  NxClearAccelResources();
  NxClearBitmapTables();
  NxClearToolBarResources();
  NxClearDialogTemplates();
}
