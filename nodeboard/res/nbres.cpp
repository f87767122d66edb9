/*
 * Holds the status viewer's texts, menus, keys, tool bar and dialogs as constant tables, computes
 * two of its pictures in memory, and registers the lot with the platform layer. NbInstallResources
 * is the way in: InitInstance calls it before it makes the document template or opens the frame,
 * because later lookups go by id or name and need the tables in place. Shared ids tie the tables
 * together: one command id can link a menu row, a key, a button and a prompt, so a new command
 * usually needs an entry in several of them.
 */
#include "nodeboard/res/nbres.h"

#include <cstdio>

#include "common/res/nxxstrings.h"
#include "common/res/nxbitmaps.h"
#include "common/res/nxobjres.h"
#include "common/res/serveropres.h"
#include "common/viewerdlgs.h"
#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/afxids.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"
#include "platform/qt/window.h"

// InitInstance's hook passes this list with a number to NxMessageIdFromTable, so the order carries
// meaning: 259 stands between 126 and 243, and sorting the list would change which message a
// number gets. No length goes with it, which is why -1 closes it. Each id before the -1 has its
// text in kStrings.
const int kNbMessageIds[] = {124, 125, 126, 259, 243, 244, 245, 246, 247, 248, 256, 257, 258, -1};

namespace {

// Windows virtual-key codes, as the FVIRTKEY rows of kAccels need them.
constexpr UINT VK_F5_KEY = 0x74;
constexpr UINT VK_F6_KEY = 0x75;

// Texts by id. In the command rows the part before the newline is the status bar prompt and the
// part after it the tool tip; ID_NB_OPTIONS has a prompt alone. The IDR_MAINFRAME row is MFC's
// document string: seven fields split by newlines, where the empty fourth and fifth (file filter
// and extension) must keep their newlines or the later fields shift. The " (Dis.)" suffix is
// appended to the server pane on an outage and cut off again by comparing the pane's end, so
// server "alpha" shows as "alpha (Dis.)" until the login succeeds.
const NxStringResource kStrings[] = {
    {IDR_MAINFRAME, "Norvane System Status \nMonitor\nnodeboard\n\n\nnodeboard.Document\nnodeboard Document"},
    {IDS_OLE_INIT_FAILED, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {IDS_GETTING_DATA, "Getting data from server..."},
    {IDS_DISCONNECTED_SUFFIX, " (Dis.)"},
    {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDS_SETTINGS_FILE, "monitor.nxs"},
    {IDS_ACTIONS_FAILED, "Failed to take actions properly."},
    {IDS_SERVER_DISCONNECTED, "Server is disconnected !"},
    {124, "Error in read."},
    {125, "Error: Bad packet header."},
    {126, "Warning: You are working in backward compatible mode. Only partial functionality will be available."},
    {IDS_STATUS_LINE_SIZE, "      00MMM00 00:00:00 "},
    {243, "Incorrect reply from server (seq or subject mismatch)."},
    {244, "Server version is incompatible. "},
    {245, "The setup file is not appropriate with current software version. (setup_version is not defined.)"},
    {246, "The setup file is not appropriate with current software version. The setup_version is smaller than the "
          "software version."},
    {247, "The setup file is not appropriate with current software version. A definition of <queries2> is missing."},
    {248, "Unknown error."},
    {256, "Unable to open file: %1"},
    {257, "Error while reading set file: %1"},
    {258, "Error while saving set file: %1"},
    {259, "No response from server!"},
    {IDS_SHOW_HIDE_OBJECTS, "Show/Hide Objects"},
    {IDS_AUTOMATIC_UPDATE, "Automatic Update"},
    {272, "Loading objects..."},
    {273, "Loading setup..."},
    {274, "Saving objects..."},
    {IDS_CONNECTING, "Connecting to server..."},
    {IDS_USER_EMPTY, "User Name cannot be empty!"},
    {IDS_PASSWORD_EMPTY, "Password cannot be empty!"},
    {IDS_SERVER_EMPTY, "Server name cannot be empty!"},
    {280, "Loading user list..."},
    {AFX_IDS_IDLEMESSAGE, "For Help, press F1."},
    {IDS_HELP_PROMPT, "For Help, press F1."},
    {IDS_CANNOT_CONNECT, "Cannot connect to server!"},
    {IDS_AUTH_FAILED, "Authentication Failed "},
    {IDS_RUN_EDITOR_FAILED, "Error: Unable to run Security Policy Editor  (RULEWRIGHT.EXE)"},
    {IDS_RUN_LOGVIEWER_FAILED, "Error: Unable to run Norvane Log Viewer (AUDITRA.EXE)"},
    {61506, "alert"},
    {61507, "mail"},
    {IDS_LOCAL_MODE, "System Status is not supported in local mode."},
    {IDS_KILL_QUESTION, "Are you sure you want to kill System Status.exe ?"},
    {61510, "Snmp Trap"},
    {61511, "User Alert"},
    {61512, " "},
    {IDS_NOT_AUTHORIZED, "User's not authorized to access the System Status"},
    {IDS_AUDIT_LOG, "Server could not write to log file nvmgmt.aud"},
    {IDS_RUN_MONITOR_FAILED, "Error: Unable to run Real-Time Monitor"},
    {ID_INDICATOR_CLOCK, "Timer 9WWW99 99:99:99"},
    {ID_INDICATOR_SERVER, "999.999.999.999.999"},
    // command prompts and tool tips
    {ID_NB_ALERTS, "View alerts\nAlerts"},
    {ID_NB_SHOW_HIDE, "Show/Hide gateways\nShow/Hide "},
    {ID_NB_AUTO_UPDATE, "Enable/disable automatic Update\nAutomatic Update"},
    {ID_NB_ICONS_VIEW, "Icons View\nIcons View"},
    {ID_NB_DETAILS_VIEW, "Details View\nDetails View"},
    {ID_NB_NX_DETAILS, "Details / Status Tunvara & Nexora data\nTunvara && Nexora Details"},
    {ID_NB_QD_DETAILS, "Details / Status Quaydam data\nQuaydam Details"},
    {ID_NB_COMPRESSION_DETAILS, "Details / Status Compression data\nCompression Details"},
    {ID_NB_HA_DETAILS, "Details / Status High Availability Module data\nHigh Availability Module Details"},
    {ID_NB_UPDATE_STATUS, "Update the status of the modules\nUpdate Status"},
    {ID_NB_OPTIONS, "Change transition notification options"},
    {ID_NB_QUIT_ALL, "Quit all applications; prompts to save documents\nExit"},
    {ID_NB_POLICY_EDITOR, "Run the Security Policy Editor\nPolicy Editor"},
    {ID_NB_LOG_VIEWER, "Run the Log Viewer\nLog Viewer"},
    {ID_NB_REALTIME_MONITOR, "Run the Real Time Monitor\nReal Time Monitor"},
    {ID_APP_EXIT, "Quit the application\nExit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
};

// An MF_POPUP row opens a menu and the next NX_MENU_END closes it. The order of the popups
// matters: InitInstance appends the user's applications to GetSubMenu(2), which is Window after
// File (0) and View (1), so a popup put in front of it would receive them instead. The key names
// after the tab are only text; the keys themselves work through kAccels, and both must be changed
// together. A doubled ampersand shows as one, while a single one marks the mnemonic.
const NxMenuRow kMainMenu[] = {
    {MF_POPUP, 0, "&File"},
      {0, ID_APP_EXIT, "&Exit"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&View"},
      {0, ID_VIEW_TOOLBAR, "&Toolbar"},
      {0, ID_VIEW_STATUS_BAR, "&Status Bar"},
      {0, ID_NB_ALERTS, "&Alerts..."},
      {0, ID_NB_SHOW_HIDE, "Show/Hide O&bjects..."},
      {0, ID_NB_AUTO_UPDATE, "Automatic U&pdate..."},
      {0, ID_NB_UPDATE_STATUS, "&Update Status\tF5"},
      {0, ID_NB_OPTIONS, "&Options..."},
      {0, ID_NB_ICONS_VIEW, "&Icons View"},
      {0, ID_NB_DETAILS_VIEW, "&Details View"},
      {0, ID_NB_NX_DETAILS, "&Tunvara && Nexora Details"},
      {0, ID_NB_QD_DETAILS, "&Quaydam Details"},
      {0, ID_NB_COMPRESSION_DETAILS, "&Compression Details"},
      {0, ID_NB_HA_DETAILS, "&High Availability Module Details"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Window"},
      // Each item shows the key that runs it: Ctrl+R starts the policy
      // editor, as in the log viewer; no key starts the monitor.
      {0, ID_NB_POLICY_EDITOR, "&Policy Editor\tCtrl+R"},
      {0, ID_NB_LOG_VIEWER, "&Log Viewer\tCtrl+L"},
      {0, ID_NB_REALTIME_MONITOR, "&Real Time Monitor"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Help"},
      {0, ID_HELP_FINDER, "&Help Topics"},
      {0, ID_APP_ABOUT, "&About Norvane System Status..."},
    {NX_MENU_END, 0, nullptr},
};

// The two commands sit one level down, inside an outer popup row, so the menu to show for a module
// is submenu 0 of IDR_MODULE_POPUP and not the resource itself.
const NxMenuRow kModulePopup[] = {
    {MF_POPUP, 0, "popup"},
      {0, ID_NB_MODULE_UPDATE, "&Update Status"},
      {0, ID_NB_MODULE_HIDE, "&Hide"},
    {NX_MENU_END, 0, nullptr},
};

// The counts come from sizeof, so rows can be added to a menu without touching this table. That
// works on the arrays themselves, not on pointers to them.
const NxMenuResource kMenus[] = {
    {IDR_MAINFRAME, kMainMenu, int(sizeof kMainMenu / sizeof kMainMenu[0])},
    {IDR_MODULE_POPUP, kModulePopup, int(sizeof kModulePopup / sizeof kModulePopup[0])},
};

// With FVIRTKEY the second value is a virtual-key code, not a character. Letters must therefore be
// capitals: 'C' is the C key, while 'c' (0x63) would be the 3 of the numeric pad. The modifiers
// are part of the match, so F1 and Shift+F1 can run different commands. Some commands have two
// keys, such as Ctrl+C and Ctrl+Insert for copying; a change to one of them leaves the other
// working.
const ACCEL kAccels[] = {
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'L', ID_NB_LOG_VIEWER},
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
    {FVIRTKEY | FCONTROL, 'R', ID_NB_POLICY_EDITOR},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
    {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FVIRTKEY, VK_F1, ID_HELP},
    {FVIRTKEY | FSHIFT, VK_F1, ID_CONTEXT_HELP},
    {FVIRTKEY, VK_F5_KEY, ID_NB_UPDATE_STATUS},
    {FVIRTKEY, VK_F6_KEY, 0xE150},
    {FVIRTKEY | FSHIFT, VK_F6_KEY, 0xE151},
    {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
};
// Filed under IDR_MAINFRAME like the menu, the tool bar and the document string, because an MFC
// frame loads its resources by the one id given to its document template.
const NxAccelResource kAccelTables[] = {{IDR_MAINFRAME, kAccels, int(sizeof kAccels / sizeof kAccels[0])}};

// Left to right as on the bar: twelve entries, of which ten are buttons and two are separators.
const UINT kButtons[] = {ID_NB_AUTO_UPDATE, ID_NB_UPDATE_STATUS, ID_NB_ALERTS,      ID_NB_SHOW_HIDE,
                         ID_SEPARATOR,      ID_NB_ICONS_VIEW,    ID_NB_DETAILS_VIEW, ID_SEPARATOR,
                         ID_NB_NX_DETAILS,  ID_NB_QD_DETAILS,    ID_NB_COMPRESSION_DETAILS, ID_NB_HA_DETAILS};
// Nothing here ties a command to its picture except its place in kButtons, so moving or inserting
// a button means changing the NB_TOOLBAR picture to match.
const NxToolBarResource kToolBars[] = {
    {IDR_MAINFRAME, "NB_TOOLBAR", 16, 15, kButtons, int(sizeof kButtons / sizeof kButtons[0])}};

// The detail pages: read-only centred fields under their labels.
constexpr DWORD kField = ES_READONLY | WS_TABSTOP;
// An automatic check box flips itself when clicked. Disabling it makes it a plain indicator that
// only the program sets.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_DISABLED;

// Each row gives id, kind, text, style and then x, y, width and height. The zero rectangles leave
// the placing to the layer's own layout, which has only the order of the rows to go by, so a label
// must stay directly before its field. Most labels share IDC_STATIC and cannot be addressed one by
// one; the cluster label has an id of its own, so that code can reach it as well as its field.
const NxDlgItem kGeneralItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Network Object Information", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Name:", 0, 0, 0, 0, 0},
    {IDC_PP_NAME, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "IP Address:", 0, 0, 0, 0, 0},
    {IDC_PP_IPADDR, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Comment:", 0, 0, 0, 0, 0},
    {IDC_PP_COMMENT, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_PP_CLUSTER_LABEL, NX_CTL_STATIC, "Cluster Name:", 0, 0, 0, 0, 0},
    {IDC_PP_CLUSTER, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Status updated at:", 0, 0, 0, 0, 0},
    {IDC_PP_UPDATED, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Modules indicated as installed", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_PP_FW_INSTALLED, NX_CTL_BUTTON, "Tunvara && Nexora", kCheck, 0, 0, 0, 0},
    {IDC_PP_QD_INSTALLED, NX_CTL_BUTTON, "Quaydam", kCheck, 0, 0, 0, 0},
    {IDC_PP_COMPRESSION_INSTALLED, NX_CTL_BUTTON, "Compression", kCheck, 0, 0, 0, 0},
    {IDC_PP_HA_INSTALLED, NX_CTL_BUTTON, "High Availability", kCheck, 0, 0, 0, 0},
};
// IDC_PP_STATUS comes back on the four module pages and IDC_PP_POLICY on two of them. That is no
// clash, because each page is a separate child dialog and an id has to be unique only within its
// own dialog. The fields start empty and are filled at run time.
const NxDlgItem kNxItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Status:", 0, 0, 0, 0, 0},
    {IDC_PP_STATUS, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Policy Name:", 0, 0, 0, 0, 0},
    {IDC_PP_POLICY, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Install Time:", 0, 0, 0, 0, 0},
    {IDC_PP_INSTALL_TIME, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Packets Accepted:", 0, 0, 0, 0, 0},
    {IDC_PP_ACCEPTED, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Packets Dropped:", 0, 0, 0, 0, 0},
    {IDC_PP_DROPPED, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Packets Logged:", 0, 0, 0, 0, 0},
    {IDC_PP_LOGGED, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
};
// The same pattern as the page before: shared ids for status and policy, and ids of its own for
// the counters that only this page shows.
const NxDlgItem kQdItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Status:", 0, 0, 0, 0, 0},
    {IDC_PP_STATUS, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Policy Name:", 0, 0, 0, 0, 0},
    {IDC_PP_POLICY, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Conversations:", 0, 0, 0, 0, 0},
    {IDC_PP_CONVERSATIONS, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Pending Packets:", 0, 0, 0, 0, 0},
    {IDC_PP_PENDING_PACKETS, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Pending Bytes:", 0, 0, 0, 0, 0},
    {IDC_PP_PENDING_BYTES, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
};
// Status is the single value here; the page still uses the common id, so code that fills the
// status by IDC_PP_STATUS works on it unchanged.
const NxDlgItem kCompressionItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Status:", 0, 0, 0, 0, 0},
    {IDC_PP_STATUS, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
};
const NxDlgItem kHaItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Status:", 0, 0, 0, 0, 0},
    {IDC_PP_STATUS, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Started:", 0, 0, 0, 0, 0},
    {IDC_PP_STARTED, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Priority:", 0, 0, 0, 0, 0},
    {IDC_PP_PRIORITY, NX_CTL_EDIT, "", kField, 0, 0, 0, 0},
};

// The module-selection dialogs.
constexpr DWORD kCheckList = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
// The list draws its own rows, check boxes included. An owner-drawn list box keeps only a data
// value for each row unless LBS_HASSTRINGS is set, so without that flag the module names would be
// lost. The group box has its own id rather than IDC_STATIC, which lets code replace its caption.
const NxDlgItem kSelectItems[] = {
    {IDC_SEL_GROUP, NX_CTL_BUTTON, "Display: ", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_SEL_LIST, NX_CTL_LISTBOX, "", kCheckList, 0, 0, 0, 0},
    {IDC_SEL_CLEAR, NX_CTL_BUTTON, "C&lear", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_SEL_ALL, NX_CTL_BUTTON, "&All", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {ID_HELP, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
};
// Placed by hand: the module list sits inside a group box that stays
// hidden, which the layer's own layout would hide it with.
const NxDlgItem kAutoUpdateItems[] = {
    {IDC_SEL_ENABLED, NX_CTL_BUTTON, "&Enabled automatic update", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 7, 120, 10},
    {IDC_SEL_INTERVAL_LABEL, NX_CTL_STATIC, "Automatic update interval: ", 0, 7, 25, 96, 8},
    {IDC_SEL_INTERVAL, NX_CTL_EDIT, "", ES_NUMBER | WS_TABSTOP, 104, 23, 28, 12},
    {IDC_SEL_SPIN, NX_CTL_SPIN, "", 0, 132, 23, 10, 12},
    {IDC_SEL_MINUTES, NX_CTL_STATIC, "min.", 0, 146, 25, 24, 8},
    {IDC_SEL_GROUP, NX_CTL_BUTTON, "Enable automatic update:  ", BS_GROUPBOX | NXS_HIDDEN, 7, 42, 186, 118},
    {IDC_SEL_LIST, NX_CTL_LISTBOX, "", kCheckList, 7, 44, 128, 114},
    {IDC_SEL_CLEAR, NX_CTL_BUTTON, "C&lear", BS_PUSHBUTTON | WS_TABSTOP, 143, 44, 50, 14},
    {IDC_SEL_ALL, NX_CTL_BUTTON, "&All", BS_PUSHBUTTON | WS_TABSTOP, 143, 62, 50, 14},
    {IDOK, NX_CTL_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 33, 168, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "&Cancel", BS_PUSHBUTTON | WS_TABSTOP, 88, 168, 50, 14},
    {ID_HELP, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 143, 168, 50, 14},
};

// The Options dialog: six rows of old state, arrow, new state and action,
// top to bottom.
constexpr DWORD kActionCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Expands to four items: old state, arrow, new state and the action's combo box. Rows are 20 units
// apart, so row 3 puts its texts at 82, its arrow at 81 and its combo at 80, the small offsets
// lining up controls of different heights. The arrow ids count up from IDC_OPT_ARROW_FIRST, so
// that id and the five after it must stay free for the six rows. The combo's height of 80 includes
// its dropped list, which is why it may reach past the rows below.
#define NB_OPTION_ROW(row, from, to, combo)                                                        \
  {IDC_STATIC, NX_CTL_STATIC, from, SS_RIGHT, 12, short(22 + 20 * (row)), 52, 10},                  \
      {UINT(IDC_OPT_ARROW_FIRST + (row)), NX_CTL_STATIC, "", SS_BITMAP, 68, short(21 + 20 * (row)), 20, 10}, \
      {IDC_STATIC, NX_CTL_STATIC, to, 0, 92, short(22 + 20 * (row)), 52, 10},                        \
  {                                                                                                \
    combo, NX_CTL_COMBOBOX, "", kActionCombo, 150, short(20 + 20 * (row)), 70, 80                  \
  }
// Three states give 3 x 2 = 6 changes from one to another, one row for each. The last row's texts
// end at 122 + 10 = 132, inside the group box, which ends at 140. A seventh row would start at
// 142, so the box, the buttons at 148 and the dialog's height in kDialogs would all have to move.
const NxDlgItem kOptionItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Transition Notification:  ", BS_GROUPBOX, 6, 6, 222, 134},
    NB_OPTION_ROW(0, "Not Installed", "Installed", IDC_OPT_NOTINST_INST),
    NB_OPTION_ROW(1, "Not Installed", "Disconnected", IDC_OPT_NOTINST_DISC),
    NB_OPTION_ROW(2, "Installed", "Not Installed", IDC_OPT_INST_NOTINST),
    NB_OPTION_ROW(3, "Installed", "Disconnected", IDC_OPT_INST_DISC),
    NB_OPTION_ROW(4, "Disconnected", "Installed", IDC_OPT_DISC_INST),
    NB_OPTION_ROW(5, "Disconnected", "Not Installed", IDC_OPT_DISC_NOTINST),
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 62, 148, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 118, 148, 50, 14},
    {ID_HELP, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 174, 148, 50, 14},
};
#undef NB_OPTION_ROW

// The Alerts window.
const NxDlgItem kAlertItems[] = {
    {IDC_ALERT_LIST, NX_CTL_LISTVIEW, "",
     LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 6, 6,
     288, 98},
    {IDC_ALERT_NOTE, NX_CTL_STATIC, "The newest 10,000 alerts are kept; a long message is shortened.", 0, 6, 107,
     288, 10},
    {IDC_STATIC, NX_CTL_STATIC, "On new alert:", 0, 6, 122, 80, 10},
    {IDC_ALERT_BEEP, NX_CTL_BUTTON,
     "&Play system Default beep sound (may be found in Start->Control Panel->Sounds)", BS_AUTOCHECKBOX | WS_TABSTOP,
     12, 134, 282, 10},
    {IDC_ALERT_SHOW, NX_CTL_BUTTON, "&Show this window", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 148, 200, 10},
    {IDC_ALERT_CLOSE, NX_CTL_BUTTON, "Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 132, 166, 50, 14},
    {IDC_ALERT_CLEAR, NX_CTL_BUTTON, "Clear", BS_PUSHBUTTON | WS_TABSTOP, 188, 166, 50, 14},
    {ID_HELP, NX_CTL_BUTTON, "Help", BS_PUSHBUTTON | WS_TABSTOP, 244, 166, 50, 14},
};

// Fills two neighbouring fields of a template, the items and their count, and so must not be put
// in parentheses. It needs a real array: a pointer would compile and give a wrong count.
#define NB_ITEMS(a) a, sizeof a / sizeof a[0]
// A size of zero goes with items that have no rectangles, and the layout then decides both. The
// three dialogs placed by hand need real sizes that follow their lowest controls: in the update
// options the buttons end at 168 + 14 = 182 and the height of 189 leaves a margin of 7. The five
// pages are WS_CHILD because they live inside another window; their titles double the ampersand
// like the menu texts.
const NxDlgTemplate kDialogs[] = {
    {IDD_PP_GENERAL, "General", WS_CHILD, 0, 0, 0, 0, nullptr, 0, NB_ITEMS(kGeneralItems)},
    {IDD_PP_NX, "Tunvara && Nexora", WS_CHILD, 0, 0, 0, 0, nullptr, 0, NB_ITEMS(kNxItems)},
    {IDD_PP_QD, "Quaydam", WS_CHILD, 0, 0, 0, 0, nullptr, 0, NB_ITEMS(kQdItems)},
    {IDD_PP_COMPRESSION, "Compression", WS_CHILD, 0, 0, 0, 0, nullptr, 0, NB_ITEMS(kCompressionItems)},
    {IDD_PP_HA, "High Availability", WS_CHILD, 0, 0, 0, 0, nullptr, 0, NB_ITEMS(kHaItems)},
    {IDD_NB_SELECT_MODULES, "Select Objects", DS_MODALFRAME, 0, 0, 0, 0, nullptr, 0, NB_ITEMS(kSelectItems)},
    {IDD_NB_AUTO_UPDATE, "Update Options", DS_MODALFRAME, 0, 0, 200, 189, nullptr, 0, NB_ITEMS(kAutoUpdateItems)},
    {IDD_NB_OPTIONS, "Options", DS_MODALFRAME, 0, 0, 234, 168, nullptr, 0, NB_ITEMS(kOptionItems)},
    {IDD_NB_ALERTS, "Alerts", 0, 0, 0, 300, 186, nullptr, 0, NB_ITEMS(kAlertItems)},
};

// A navy field with a lighter band: the login banner and the About picture.
// The About picture's build label is navy: it stands on a white plate
// (the label's rectangle and a margin) so that it can be read.
std::string FieldPixels(int w, int h, int band, const RECT *plate = nullptr)
{
  // One character stands for one pixel, row after row with no separator, so pixel (x, y) is at y *
  // w + x. The About picture takes 452 x 395 = 178,540 characters. Starting from the navy
  // background, the loops below change only the pixels that differ.
  std::string px(size_t(w * h), '4');
  // The first rule that fits a pixel wins: plate, then band, then specks. The band is six rows
  // high, so a band of 46 covers rows 46 to 51. The specks form slanting lines: row 0 has them at
  // x = 0, 41 and 82, and row 3 at 40 and 81, since 3 x 40 + 3 = 123 is a multiple of 41.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Tested first so that neither the band nor a speck can run through the label. The right and
      // bottom edges of a RECT lie outside it, hence the strict comparisons: a label 100 pixels
      // wide gets a plate of 112. Without a plate, as for the login banner, the test is skipped.
      if (plate && x >= plate->left - 6 && x < plate->right + 6 && y >= plate->top - 3 && y < plate->bottom + 3)
        px[size_t(y * w + x)] = 'f';
      else if (y >= band && y < band + 6)
        px[size_t(y * w + x)] = 'e';
      else if ((x * 3 + y) % 41 == 0)
        px[size_t(y * w + x)] = '6';
    }
  return px;
}

// A black arrow pointing right on the dialog's grey.
const char kArrow[] =
    "777777777777777777077777"
    "777777777777777777007777"
    "777777777777777777000777"
    "777777777777777777000077"
    "700000000000000000000007"
    "700000000000000000000000"
    "700000000000000000000007"
    "777777777777777777000077"
    "777777777777777777000777"
    "777777777777777777007777"
    "777777777777777777077777";

}  // namespace

// The size is part of the name, so one icon id can have a separate picture for each size: icon 7
// at 16 pixels is "NB_ICON_7_16".
std::string NbIconName(UINT iconId, int size)
{
  // Enough for the longest result with 32-bit integers: 8 characters of prefix, 10 digits, an
  // underscore, 11 characters for a signed size and the closing zero make 31.
  char name[32];
  snprintf(name, sizeof name, "NB_ICON_%u_%d", iconId, size);
  return name;
}

void NbInstallResources()
{
  // The shared pictures first (the module list's check boxes among them); the program's own come after.
  NxAddCommonBitmaps();
  NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The data exchange's messages, the refusal of a double quote among them.
  NxAddValidationStrings(NX_PROGRAM_STATUS_VIEWER);
  // The status bar's word while a notice or a late answer waits for the windows.
  NxAddLateWorkResources();
  NxAddMenuResources(kMenus, int(sizeof kMenus / sizeof kMenus[0]));
  // The count is written out here and for the tool bars below, unlike the other tables. A second
  // entry in kAccelTables or kToolBars is not registered until its number is raised too.
  NxAddAccelResources(kAccelTables, 1);
  NxAddToolBarResources(kToolBars, 1);
  NxAddDialogTemplates(kDialogs, sizeof kDialogs / sizeof kDialogs[0]);
  // OnAppAbout gives the same label id to CViewerAboutDlg. The two must agree, or the dialog would
  // look for its build label under an id the template does not have.
  NxAddViewerDialogTemplates(IDC_NB_ABOUT_LABEL);
  // Static because the picture table below keeps the c_str() pointers, which have to stay valid
  // after this function returns. The strings are computed once, on the first call, and must be
  // defined before the table and never changed afterwards. The About picture takes its plate from
  // the dialog's own label rectangle, so the two move together.
  static const std::string login = FieldPixels(280, 60, 46), about = FieldPixels(452, 395, 160, &CViewerAboutDlg::kLabelRect);
  static const NxBitmapResource pictures[] = {
      {NB_LOGIN_PICTURE, 280, 60, 4, login.c_str(), nullptr},
      {NB_ABOUT_PICTURE, 452, 395, 4, about.c_str(), nullptr},
      {NB_ARROW_PICTURE, 24, 11, 4, kArrow, nullptr},
  };
  // Width and height in the table must match the pixel strings, which carry no size themselves:
  // kArrow is 11 rows of 24 characters, and the other two repeat the sizes given to FieldPixels.
  // Changing one side alone would skew the picture or read past its end.
  NxAddBitmapTable(pictures, sizeof pictures / sizeof pictures[0]);
  NbInstallIcons();
  // The texts the shared code shows (object editing, transfers), where the program has none of its own.
  NxAddObjectStrings();
  NxAddServerOperationResources();
}
