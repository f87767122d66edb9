/*
 * Holds the log viewer's resources as constant tables (strings, menus, shortcut keys, tool bar,
 * two dialogs) and draws its three pictures as text, one character a pixel.
 * AuditraInstallResources is the way in: it hands the tables to the platform's registries, then
 * has the shared code and the program's other modules add theirs. The pictures are drawn once,
 * when the installer first asks for them, and stay in function statics because the bitmap table
 * holds bare pointers into them. Command ids tie the tables together, so a new command may need a
 * row in several of them.
 */
#include "auditra/res/auditrares.h"

#include <string>

#include "common/res/nxxstrings.h"
#include "common/res/nxbitmaps.h"
#include "common/res/nxobjres.h"
#include "common/res/nxpicturekit.h"
#include "common/res/serveropres.h"
#include "common/res/statusres.h"
#include "common/viewerdlgs.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/bitmaps.h"
#include "auditra/blockdlgs.h"
#include "auditra/finddlgs.h"
#include "auditra/logexport.h"
#include "auditra/logfiledlg.h"
#include "auditra/optionsdlg.h"
#include "auditra/seldlgs.h"
#include "auditra/valueobjs.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"
#include "platform/qt/window.h"

namespace {

// The ids do not run in order (176 comes after 198), so a text is found by its id, not its place.
// Column titles come in pairs: for 176 to 192 the longer name stands 40 higher, as 180 "No." and
// 220 "Number". In a command's text the part before the line break is the status bar's prompt and
// the part after it the tool tip. The main frame's text is the MFC document string of seven parts,
// whose empty parts must keep their line breaks. %1 marks where a name is put in, so it must
// survive rewording.
const NxStringResource kStrings[] = {
    {IDR_MAINFRAME, "Norvane Log Viewer\n\nNXauditra\n\n\nNXauditra.Document\nNXauditra Document"},
    {100, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {101, "Getting data from server..."},
    {102, "Default selection file <logview.nx> is not found."},
    {104, "Windows sockets initialization failed."},
    {106, "Initial selection file <logview.dat> is not found."},
    {107, "A file in this name already exists. Continue?  "},
    {108, "Purge active Log File ('%1'). Contents will be lost. Continue?"},
    {109, "Aborted. Press Reload in Toolbar, or change Selection if needed."},
    {110, "Server is disconnected !"},
    {112, "Processing active connections data ..."},
    {115, "Selection file is not found."},
    {116, "Log"},
    {117, "Account"},
    {118, "Active"},
    {119, "Working in backward compatible mode. Feature is not available."},
    {122, "For Account mode, a selection file <logaccount.nx> is needed. This file was not installed."},
    {123, "For Active Connection  mode, a selection file <logactive.nx> is needed. This file was not installed."},
    {124, "Error in read."},
    {125, "Error: Bad packet header."},
    {126, "Warning: You are working in backward compatible mode. Only partial functionality will be available."},
    {131, "The intruder wasn't found.\n"},
    {136, "Please wait until the previous block connection operation ends."},
    {137, "Clear blocking succeeded.\nConnections that were blocked through the \nBlock Intruder window will no "
          "longer be blocked."},
    {138, "Block connection request succeeded."},
    {139, "User's not authorized to access the Log Viewer"},
    {140, "This will clear the blocking of all connections that were previously blocked.\n Are you sure ?"},
    {141, "Server could not write to log file nvmgmt.aud"},
    {142, "Purge Log File ('%1'). Contents will be lost. Continue?"},
    {173, "Would you like to enable the \"Apply Selection Criteria\"?"},
    {174, "Saving current Log File and starting a new Log File. Continue?"},
    {175, "Slow response from server. Abort?"},
    {193, "Currently there is no support of Log Viewer Client."},
    {194, "No records match this selection (starting from current position)."},
    {195, "No records under current selection match this position."},
    {196, "No records under current selection match this find (starting from current position)."},
    {197, "No records under current selection match this options (starting from current position)."},
    {198, "The Log File was saved as "},
    {176, "Origin"},
    {177, "Source"},
    {178, "Destination"},
    {179, "Service"},
    {180, "No."},
    {181, "Date"},
    {182, "Time"},
    {183, "S_Port"},
    {184, "Inter."},
    {185, "Type"},
    {186, "Proto."},
    {187, "Info."},
    {188, "Rule"},
    {189, "Action"},
    {190, "User"},
    {191, "SrcKeyID"},
    {192, "DstKeyID"},
    {199, "Elapsed"},
    {200, "Bytes"},
    {201, "Elapsed"},
    {202, "Bytes"},
    {203, "Product"},
    {216, "Origin"},
    {217, "Source"},
    {218, "Destination"},
    {219, "Service"},
    {220, "Number"},
    {221, "Date"},
    {222, "Time"},
    {223, "Source Port"},
    {224, "Interface"},
    {225, "Type"},
    {226, "Protocol"},
    {227, "Info."},
    {228, "Rule"},
    {229, "Action"},
    {230, "User"},
    {231, "SrcKeyID"},
    {232, "DstKeyID"},
    {233, "Xlated Src"},
    {234, "Xlated Dst"},
    {235, "Xlated Source Port"},
    {236, "Xlated Destination Port"},
    {237, "XlateSrc"},
    {238, "XlateDst"},
    {239, "XlateSPort"},
    {240, "XlateDPort"},
    {241, "Conn. ID"},
    {242, "Connection ID"},
    {249, "Product"},
    {243, "Incorrect reply from server (seq or subject mismatch)."},
    {244, "Server version is incompatible. "},
    {245, "Setup file is missing."},
    {246, "Setup file is not valid."},
    {247, "Setup file could not be saved."},
    {248, "Unknown error."},
    {256, "Unable to open file: %1"},
    {257, "Error while reading set file: %1"},
    {258, "Error while saving set file: %1"},
    {259, "No response from server!"},
    {260, "Value is required!"},
    {261, "Value is not valid!"},
    {262, "Name cannot be empty!"},
    {263, "Name already used!"},
    {277, "Connecting to server..."},
    {282, "User Name cannot be empty!"},
    {283, "Password cannot be empty!"},
    {284, "Server name cannot be empty!"},
    {664, "Not supported in local mode."},
    {698, "Range is not valid!"},
    {41502, "Cannot connect to server!"},
    {41503, "Authentication Failed "},
    {41516, "Are you sure you want to kill auditra.exe ?"},
    {41517, "Object name must start with a letter"},
    {AFX_IDS_IDLEMESSAGE, "For Help, press F1"},
    {ID_INDICATOR_SELECTION, "logview.nx          "},
    {ID_INDICATOR_SERVER, "management server   "},
    {ID_LOGFILE_NEW, "Save the current Log File and start a new one\nNew Log File"},
    {ID_LOGFILE_OPEN, "Open a Log File\nOpen Log File"},
    {ID_LOGFILE_SAVE_AS, "Save the Log File under a new name\nSave Log File As"},
    {ID_FILE_PRINT, "Print the records\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "Show how the records will print\nPrint Preview"},
    {ID_SELECTION_CURRENT, "Current Selection Criteria\nCurrent selection"},
    {ID_APPLY_SELECTIONS, "Apply Selection Criteria\nApply Selection Criteria"},
    {ID_GOTO_TOP, "Go to the first record\nGo To Top"},
    {ID_GOTO_BOTTOM, "Go to the last record\nGo To Bottom"},
    {ID_STOP, "Stop Getting Data from Server\nStop"},
    {ID_RELOAD, "Reload data from Server\nReload"},
    {ID_ONLINE, "Follow the end of the log\nOnline"},
    {ID_BLOCK_INTRUDER, "Block an intruder's connections\nBlock Intruder"},
    {ID_CLEAR_BLOCKING, "Clear the blocking\nClear Blocking"},
    {ID_LINE_FORWARD, "Line Forward"},
    {ID_LINE_BACKWARD, "Line Backward"},
    {ID_PAGE_FORWARD, "Page Forward"},
    {ID_PAGE_BACKWARD, "Page Backward"},
    // Display names of the fields' values, named by the selection files.
    {41463, "tcp"},
    {41464, "udp"},
    {41465, "icmp"},
    {41466, "igmp"},
    {41467, "ggp"},
    {41468, "pup"},
    {41576, "accept"},
    {41577, "drop"},
    {41578, "reject"},
    {41579, "encrypt"},
    {41580, "decrypt"},
    {41581, "key install"},
    {41582, "authorize"},
    {41583, "deauthorize"},
    {41584, "authcrypt"},
    {41585, "alert"},
    {41586, "log"},
    {41587, "control"},
    {41588, "Tunvara & Nexora Module"},
    {41589, "Quaydam"},
    {41590, "account"},
    {281, "in all fields"},
};

// A flat list that nests by its markers: an MF_POPUP row opens a submenu and the next unmatched
// NX_MENU_END closes it, so the two must balance or later menus land inside earlier ones. The
// indentation only helps the reader. The text after a tab merely shows the shortcut; the key
// itself works through kAccels, so change both together. Popup rows have id 0 and can be reached
// by position only, which makes the order of the menus matter to code that looks for one.
const NxMenuRow kMainMenu[] = {
    {MF_POPUP, 0, "&File"},
      {0, ID_LOGFILE_NEW, "&New\tCtrl+N"},
      {0, ID_LOGFILE_OPEN, "&Open...\tCtrl+O"},
      {0, ID_LOGFILE_SAVE_AS, "&Save As...\tCtrl+S"},
      {0, ID_LOGFILE_PURGE, "P&urge"},
      {0, ID_EXPORT, "&Export..."},
      {MF_SEPARATOR, 0, nullptr},
      {0, ID_FILE_PRINT, "&Print...\tCtrl+P"},
      {0, ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
      {0, ID_FILE_PRINT_SETUP, "P&rint Setup..."},
      {MF_SEPARATOR, 0, nullptr},
      {0, ID_APP_EXIT, "&Exit"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Edit"},
      {MF_POPUP, 0, "&Find"},
        {0, ID_FIND_ALL, "&All columns"},
        {MF_SEPARATOR, 0, nullptr},
      {NX_MENU_END, 0, nullptr},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&View"},
      {0, ID_GOTO_TOP, "Go To &Top"},
      {0, ID_GOTO_BOTTOM, "Go To &Bottom"},
      {0, ID_ONLINE, "&Online"},
      {0, ID_OPTIONS, "&Options..."},
      {MF_SEPARATOR, 0, nullptr},
      {MF_POPUP, 0, "&Width"},
        {0, ID_WIDTH_DEFAULT_ALL, "Default &All"},
        {MF_SEPARATOR, 0, nullptr},
      {NX_MENU_END, 0, nullptr},
      {MF_SEPARATOR, 0, nullptr},
      {MF_POPUP, 0, "&Hide / Unhide"},
        {0, ID_UNHIDE_ALL, "Unhide &All"},
        {MF_SEPARATOR, 0, nullptr},
      {NX_MENU_END, 0, nullptr},
      {MF_SEPARATOR, 0, nullptr},
      {0, ID_VIEW_TOOLBAR, "&Toolbar"},
      {0, ID_VIEW_STATUS_BAR, "&Status Bar"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Select"},
      {MF_POPUP, 0, "B&y columns"},
        {0, ID_SELECTION_CURRENT, "&Current"},
        {MF_SEPARATOR, 0, nullptr},
      {NX_MENU_END, 0, nullptr},
      {MF_SEPARATOR, 0, nullptr},
      {0, ID_SELECTION_NEW, "&New Selection"},
      {0, ID_SELECTION_OPEN, "O&pen Selection..."},
      {0, ID_SELECTION_SAVE, "&Save Selection"},
      {0, ID_SELECTION_SAVE_AS, "Save Selection &As..."},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Window"},
      {0, ID_WINDOW_POLICY_EDITOR, "&Policy Editor\tCtrl+R"},
      {0, ID_WINDOW_SYSTEM_STATUS, "&System Status\tCtrl+T"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Help"},
      {0, ID_APP_ABOUT, "&About Norvane Log Viewer..."},
    {NX_MENU_END, 0, nullptr},
};

// The rows sit inside one outer popup, so the menu to show at the mouse is submenu 0 of this
// resource, not the resource itself.
const NxMenuRow kColumnMenu[] = {
    {MF_POPUP, 0, "ColRClick"},
      {0, ID_COLUMN_HIDE, "&Hide"},
      {0, ID_COLUMN_SELECTION, "&Selection..."},
      {0, ID_COLUMN_FIND, "&Find..."},
      {0, ID_COLUMN_WIDTH, "&Width..."},
    {NX_MENU_END, 0, nullptr},
};

// The row counts are worked out from the arrays, so a row added to a menu is counted without a
// change here.
const NxMenuResource kMenus[] = {
    {IDR_MAINFRAME, kMainMenu, int(sizeof kMainMenu / sizeof kMainMenu[0])},
    {IDR_COLUMN_MENU, kColumnMenu, int(sizeof kColumnMenu / sizeof kColumnMenu[0])},
};

// Virtual key codes with Ctrl, so the letters are written as capitals and match whether or not
// Shift Lock is on. Each of the six keys is also named in kMainMenu's text for the same command.
const ACCEL kAccels[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_LOGFILE_NEW},   {FVIRTKEY | FCONTROL, 'O', ID_LOGFILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_LOGFILE_SAVE_AS}, {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
    {FVIRTKEY | FCONTROL, 'R', ID_WINDOW_POLICY_EDITOR}, {FVIRTKEY | FCONTROL, 'T', ID_WINDOW_SYSTEM_STATUS},
};
// The installer passes the count of this table as a plain 1; a second accelerator table needs that
// number raised too.
const NxAccelResource kAccelTables[] = {{IDR_MAINFRAME, kAccels, int(sizeof kAccels / sizeof kAccels[0])}};

// The tool bar's 22 positions; the last holds the mode combo box.
const UINT kButtons[] = {ID_LOGFILE_NEW, ID_LOGFILE_OPEN, ID_LOGFILE_SAVE_AS, ID_SEPARATOR, ID_FILE_PRINT,
                         ID_FILE_PRINT_PREVIEW, ID_SEPARATOR, ID_SELECTION_CURRENT, ID_APPLY_SELECTIONS,
                         ID_SEPARATOR, ID_GOTO_TOP, ID_GOTO_BOTTOM, ID_SEPARATOR, ID_STOP, ID_RELOAD, ID_SEPARATOR,
                         ID_ONLINE, ID_SEPARATOR, ID_BLOCK_INTRUDER, ID_CLEAR_BLOCKING, ID_SEPARATOR, ID_SEPARATOR};
// The number of ids in kButtons that are not separators: 22 positions less 8 separators. A new
// button needs its id there, this count raised and a face name at the same place in ToolbarPixels,
// or the buttons after it show the wrong pictures.
constexpr int kPictures = 14;
// The picture is found by name, so "auditra_toolbar" must be spelt as in the installer's bitmap
// table, and 16 x 15 must be the size of one cell in the strip.
const NxToolBarResource kToolBars[] = {
    {IDR_TOOLBAR, "auditra_toolbar", 16, 15, kButtons, int(sizeof kButtons / sizeof kButtons[0])}};

// Our own pictures, drawn here rather than stored: the tool buttons as small
// coloured glyphs, the login banner and the About box as navy fields with a
// band of light.
std::string ToolbarPixels()
{
  // One picture of the suite's kit per button, 16 x 15 on the bar's silver.
  static const char *const faces[kPictures] = {
      "tool_new",    "tool_open",   "tool_save",    "tool_print",   "tool_preview", "tool_filter",  "tool_apply_filter",
      "tool_top",    "tool_bottom", "tool_stop",    "tool_refresh", "tool_online",  "tool_block",   "tool_unblock"};
  // The cells stand side by side in one strip, 224 x 15 pixels for 14 buttons.
  const int w = 16 * kPictures, h = 15;
  // Starting from the background colour means that a cell left undrawn shows as a blank button
  // rather than as stray pixels.
  std::string px(size_t(w * h), '7');
  for (int b = 0; b < kPictures; ++b) {
    std::string face = NxDrawKitPicture(faces[b], 16, h, '7');
    // A face of any other size is skipped whole, since copying its rows would read past its end or
    // shear the picture. Each row goes to its cell's place in the strip: row 3 of button 2 is
    // taken from offset 48 of the face and written at 3 * 224 + 32 = 704. Replacing 16 characters
    // by 16 keeps the strip's length.
    for (int y = 0; y < h && face.size() == size_t(16 * h); ++y)
      px.replace(size_t(y * w + b * 16), 16, face, size_t(y * 16), 16);
  }
  return px;
}

// The About picture's build label is navy: it stands on a white plate
// (the label's rectangle and a margin) so that it can be read.
std::string FieldPixels(int w, int h, int band, const RECT *plate = nullptr)
{
  // The string carries no width or height of its own; the installer's bitmap table states them
  // again, and the two must agree.
  std::string px(size_t(w * h), '4');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (plate && x >= plate->left - 6 && x < plate->right + 6 && y >= plate->top - 3 && y < plate->bottom + 3)
        px[size_t(y * w + x)] = 'f';
      else if (y >= band && y < band + 6)
        px[size_t(y * w + x)] = 'c';
      else if ((x + y) % 37 == 0)
        px[size_t(y * w + x)] = '6';
    }
  return px;
}

// Returns a reference to the one kept string, not a copy: the installer stores its c_str(), which
// would dangle if it came from a temporary.
const std::string &Toolbar()
{
  static const std::string px = ToolbarPixels();
  return px;
}
const std::string &Login()
{
  // The band at row 46 leaves 8 rows of plain field below it in the 60 rows.
  static const std::string px = FieldPixels(280, 60, 46);
  return px;
}
const std::string &About()
{
  // The plate follows the dialog's own label rectangle, so moving the label there moves the plate
  // with it. The rectangle must be in this picture's pixels.
  static const std::string px = FieldPixels(452, 395, 160, &CViewerAboutDlg::kLabelRect);
  return px;
}

// New Selection and the column width dialog.
const NxDlgItem kNewSelectionItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Selection Name:", SS_LEFT, 0, 0, 0, 0},
    {IDC_SELECTION_NAME, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "&Cancel", WS_TABSTOP, 0, 0, 0, 0},
    {IDHELP, NX_CTL_BUTTON, "&Help", WS_TABSTOP, 0, 0, 0, 0},
};
// Enter means OK here, not Default, as OK carries BS_DEFPUSHBUTTON. The spin control has no
// WS_TABSTOP, so Tab goes from the edit field straight to Default.
const NxDlgItem kWidthItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Width:", SS_LEFT, 0, 0, 0, 0},
    {IDC_WIDTH_EDIT, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_WIDTH_SPIN, NX_CTL_SPIN, "", 0, 0, 0, 0, 0},
    {IDC_WIDTH_DEFAULT, NX_CTL_BUTTON, "&Default", WS_TABSTOP, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", WS_TABSTOP, 0, 0, 0, 0},
};
// A caption with a close box but no sizing border: the person can move these dialogs, not resize
// them.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The positions and sizes are all zero, in the dialogs as in their items, so these templates give
// the controls, their order and their styles but no layout.
const NxDlgTemplate kDialogs[] = {
    {IDD_NEW_SELECTION, "New Selection", kDialogStyle, 0, 0, 0, 0, nullptr, 8, kNewSelectionItems,
     sizeof kNewSelectionItems / sizeof kNewSelectionItems[0]},
    {IDD_COLUMN_WIDTH, "Width", kDialogStyle, 0, 0, 0, 0, nullptr, 8, kWidthItems,
     sizeof kWidthItems / sizeof kWidthItems[0]},
};

}  // namespace

// Call it once, before the first window, menu or dialog that needs these resources is made.
// Nothing here guards against a second call: the pictures would not be drawn again, but every
// table would be handed over again.
void AuditraInstallResources()
{
  // Static, so that the table and the pixel strings it points into outlive this call. Each width
  // and height must be those its string was drawn with, as 16 * 14 = 224 by 15 for the tool bar.
  static const NxBitmapResource bitmaps[] = {
      {"auditra_toolbar", 16 * kPictures, 15, 4, Toolbar().c_str(), nullptr},
      {AUDITRA_LOGIN_PICTURE, 280, 60, 4, Login().c_str(), nullptr},
      {AUDITRA_ABOUT_PICTURE, 452, 395, 4, About().c_str(), nullptr},
  };
  // The shared pictures first (the value lists' check boxes among them); the program's own come after.
  NxAddCommonBitmaps();
  // Goes in ahead of the shared texts added further down, which are meant to fill in only where
  // the program has none of its own.
  NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  NxAddMenuResources(kMenus, int(sizeof kMenus / sizeof kMenus[0]));
  NxAddAccelResources(kAccelTables, 1);
  NxAddBitmapTable(bitmaps, sizeof bitmaps / sizeof bitmaps[0]);
  // The count is a plain 1, as for the accelerators, and must grow with kToolBars.
  NxAddToolBarResources(kToolBars, 1);
  NxAddDialogTemplates(kDialogs, sizeof kDialogs / sizeof kDialogs[0]);
  NxAddViewerDialogTemplates(IDC_ABOUT_BUILD);
  // From here the program's other modules add their own resources, so a text or dialog not found
  // in the tables above is to be looked for there.
  AuditraInstallValuePictures();
  AuditraInstallCriterionResources();
  AuditraInstallFindResources();
  AuditraInstallExportResources();
  AuditraInstallLogFileResources();
  AuditraInstallOptionsResources();
  AuditraInstallBlockResources();
  // The program's constant tells the shared code which program it is installing for; the
  // validation strings below take the same one.
  NxAddStatusResources(NX_PROGRAM_LOG_VIEWER);
  // The data exchange's messages, the refusal of a double quote among them.
  NxAddValidationStrings(NX_PROGRAM_LOG_VIEWER);
  // The status bar's word while a notice or a late answer waits for the windows.
  NxAddLateWorkResources();
  // The texts the shared code shows (object editing, transfers), where the program has none of its own.
  NxAddObjectStrings();
  NxAddServerOperationResources();
}
