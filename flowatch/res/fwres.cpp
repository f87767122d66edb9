/*
 * Holds the monitor's resources as constant tables (texts, menu, shortcut keys, tool bar,
 * dialogs), draws its pictures in memory, and hands all of them to the shared resource registries.
 * FlowatchInstallResources fills the picture strings on its first call, points the bitmap table at
 * them, and then registers each table. Entries are tied together by id or by name:
 * IDR_FLOWATCHTYPE keys a text, the menu and the shortcut table, and "FW_TOOLBAR" joins the tool
 * bar to its strip. The bitmap table borrows the characters of the strings, so these must stay
 * unchanged while it is in use. FlowatchRemoveResources clears the string, menu, shortcut, bitmap
 * and tool bar registries.
 */
#include "flowatch/res/fwres.h"

#include <string>

#include "common/res/nxxstrings.h"
#include "common/res/nxbitmaps.h"
#include "common/res/nxobjres.h"
#include "common/res/nxpicturekit.h"
#include "common/res/serveropres.h"
#include "common/viewerdlgs.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/spinctrl.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"

namespace {

// A command's text has two parts split by a line break, as in MFC: the status bar's prompt, then
// the short tool tip, so "Show or hide the legend" and "Legend" for ID_LEGEND. In message texts a
// line break is only a line break. Placeholders belong to the code that fills them: %1 and %2 are
// for AfxFormatString2, %s is for a printf-style call, and the two kinds cannot be swapped.
// IDS_SETUP_UNREADABLE uses %1 twice, so for a path "a.C" it names both a.C and a.C.bad. The
// entries from 61446 to 61464 have no symbolic name here, so a search for them must use the
// number.
const NxStringResource kStrings[] = {
    {IDS_USER_EMPTY, "User Name may not be empty!"},
    {IDS_PASSWORD_EMPTY, "Password may not be empty!"},
    {IDS_SERVER_EMPTY, "Server name may not be empty!"},
    {IDR_FLOWATCHTYPE, "Real-Time Monitor"},
    {IDS_APP_TITLE, "Norvane Real-Time Monitor"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {IDS_WAITING_FOR_SERVER, "Waiting for the server's answer..."},
    {ID_APP_EXIT, "Quit the application\nExit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_SESSION_SETUP, "Change the module, interface and data of the session\nSession Setup"},
    {ID_SUSPEND_RESUME, "Suspend or resume the module's scheduling\nSuspend/Resume Module"},
    {ID_LEGEND, "Show or hide the legend\nLegend"},
    {ID_BYTES_PER_SECOND, "Chart bytes per second\nBytes per Second"},
    {ID_PACKETS_PER_SECOND, "Chart packets per second\nPackets per Second"},
    {ID_LINE_UTILIZATION, "Chart the line utilization\nLine Utilization"},
    {ID_LINE_GRAPH, "Show the samples over time\nLine Graph"},
    {ID_BAR_GRAPH, "Show the latest sample\nBar Graph"},
    {ID_POLICY_EDITOR, "Start the Policy Editor\nPolicy Editor"},
    {ID_GROUPED_BY_TYPE, "Chart the configured entities\nGrouped By Type"},
    {ID_INDIVIDUAL_CONNECTION, "Chart individual connections\nIndividual Connection"},
    {ID_TOOL_TIPS, "Show the value of a clicked point\nTool Tips"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {61446, "Loading setup..."},
    {61447, "Loading objects..."},
    {61448, "Saving objects..."},
    {61449, "Loading user list..."},
    {61450, "Loading Encryption Methods..."},
    {61451, "Loading authentication keys..."},
    {61452, "Error in read."},
    {61453, "Error: Bad packet header."},
    {61454, "Warning: You are working in backward compatible mode. Only partial functionality will be available."},
    {61455, "No response from server!"},
    {61456, "Incorrect reply from server (seq or subject mismatch)."},
    {61457, "Server version is incompatible. "},
    {61458, "The setup file is not appropriate with current software version. (setup_version is not defined.)"},
    {61459, "The setup file is not appropriate with current software version. The setup_version is smaller than the "
            "software version."},
    {61460, "The setup file is not appropriate with current software version. A definition of <queries2> is missing."},
    {61461, "Unknown error."},
    {61462, "Unable to open file: %1"},
    {61463, "Error while reading set file: %1"},
    {61464, "Error while saving set file: %1"},
    {IDS_CONNECTING, "Connecting to server..."},
    {IDS_CANNOT_CONNECT, "Cannot connect to server!"},
    {IDS_AUTH_FAILED, "Authentication failed "},
    // The monitor's own program, not the policy editor, is what the login refused.
    {IDS_NOT_AUTHORIZED, "User's not authorized to access Real-Time Monitor"},
    {IDS_AUDIT_FAILED, "Server could not write to log file nvmgmt.aud"},
    {IDS_SOCKETS_FAILED, "Windows Sockets initialization failed."},
    {IDS_SESSION_SETUP, "Session Setup"},
    {IDS_BUILD, "Build: %s"},
    {IDS_SETUP_FAILED, "Setup request failed"},
    {IDS_NO_SESSION, "Unable to establish monitoring session.\nPlease contact your Quaydam administrator.\nTerminating "
                     "Real-Time Monitor."},
    {IDS_DISCONNECTED, "Server is disconnected !"},
    {IDS_SAVE_SETUP_FAILED, "Failed to save session setup"},
    {IDS_SETUP_UNREADABLE, "The session setup file %1 cannot be read: %2\nIt was kept as %1.bad; the default setup "
                           "is used."},
    {IDS_SETUP_UNREADABLE_LEFT, "The session setup file %1 cannot be read: %2\nThe default setup is used and not saved."},
    {IDS_POLICY_EDITOR_FAILED, "Error: Unable to run Policy Editor"},
    {IDS_NO_DATA, "No data available"},
    {IDS_NO_INTERFACES, "There are no interfaces defined for the Quaydam modules.\n Use the Norvane Policy Editor to "
                        "define interfaces for Quaydamd objects."},
    {IDS_CHOOSE_SOURCE_DESTINATION, "Choose Source, Destination or both them. "},
    {IDS_SELECT_ONE, "At Least One Value Should Be Selected "},
    {IDS_QUERY_ERROR, "Error in query - Full list is shown"},
    {IDS_INTERFACE_NOT_SELECTED, "Interface should be selected"},
    {IDS_ALL, "All"},
    {IDS_SELECT_ENTITIES_FIRST, "At least one service / network object should be selected. Switch to Monitor Setup "
                                "tab and select one.    "},
    {IDS_TOO_MANY_SELECTED, "The number of items in the selected list is %1. \n It shouldn't exceed %2."},
    {IDS_UNIT_BYTES, "bytes per second."},
    {IDS_UNIT_PACKETS, "packets per second."},
    {IDS_UNIT_PERCENT, "percent."},
    {IDS_MAXIMUM_RANGE, "Maximum value should be between %1 to %2."},
    {IDS_NO_LOCAL_MODE, "The Real Time Monitor does not support local mode. You must log on to a specific Management "
                        "Server."},
};

// The tree is written as a flat list: an MF_POPUP row opens a menu, and the next unmatched
// NX_MENU_END closes it, so the two must balance. The indentation is only for the reader. Monitor,
// for example, stays open across three inner menus, each with its own end row, and is closed by
// the fourth. The letter after "&" should differ within one menu, which is why Connection Display
// uses "o" beside Chart Criteria's "C". "\tCtrl+P" is only text; the key itself is bound in
// kAccels.
const NxMenuRow kMenu[] = {
    {MF_POPUP, 0, "&File"},
      {0, ID_APP_EXIT, "E&xit"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Monitor"},
      {0, ID_SESSION_SETUP, "&Session Setup..."},
      {MF_POPUP, 0, "&Chart Criteria"},
        {0, ID_BYTES_PER_SECOND, "&Bytes per Second"},
        {0, ID_PACKETS_PER_SECOND, "&Packets per Second"},
        {0, ID_LINE_UTILIZATION, "&Line Utilization"},
      {NX_MENU_END, 0, nullptr},
      {MF_POPUP, 0, "C&onnection Display"},
        {0, ID_GROUPED_BY_TYPE, "&Grouped By Type"},
        {0, ID_INDIVIDUAL_CONNECTION, "&Individual Connection"},
      {NX_MENU_END, 0, nullptr},
      {MF_POPUP, 0, "&Display Type"},
        {0, ID_LINE_GRAPH, "&Line Graph"},
        {0, ID_BAR_GRAPH, "&Bar Graph"},
      {NX_MENU_END, 0, nullptr},
      {MF_SEPARATOR, 0, nullptr},
      {0, ID_SUSPEND_RESUME, "Suspend &Module"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&View"},
      {0, ID_VIEW_TOOLBAR, "&Toolbar"},
      {0, ID_VIEW_STATUS_BAR, "&Status Bar"},
      {0, ID_LEGEND, "&Legend"},
      {0, ID_TOOL_TIPS, "T&ool Tips"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Window"},
      {0, ID_POLICY_EDITOR, "&Policy Editor\tCtrl+P"},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Help"},
      {0, ID_HELP_FINDER, "&Help Topics"},
      {0, ID_APP_ABOUT, "&About Real-Time Monitor..."},
    {NX_MENU_END, 0, nullptr},
};
// The count takes in the end rows and the separator as well as the commands. The sizeof division
// works only because kMenu is a true array in this scope; through a pointer it would give a wrong
// count.
const NxMenuResource kMenus[] = {{IDR_FLOWATCHTYPE, kMenu, int(sizeof kMenu / sizeof kMenu[0])}};

// With FVIRTKEY the character is a virtual-key code and not a typed letter, so it must be the
// capital: 'P' is the P key whatever Caps Lock says, while 'p' has the value 0x70, which is the
// code of F1. A change to Ctrl+P must also be made in the menu text, which spells the shortcut
// out.
const ACCEL kAccels[] = {
    {FVIRTKEY | FCONTROL, 'P', ID_POLICY_EDITOR},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
};
// The table shares the menu's id, IDR_FLOWATCHTYPE. A second row here would also need the literal
// count in FlowatchInstallResources raised.
const NxAccelResource kAccelTables[] = {{IDR_FLOWATCHTYPE, kAccels, int(sizeof kAccels / sizeof kAccels[0])}};

// Three commands and a separator stand against a strip of four pictures. The order of the commands
// follows the strip drawn by DrawToolbar: line graph, bars, suspend. The fourth picture, resume,
// has no entry of its own, because one command serves both states.
const UINT kButtons[] = {ID_LINE_GRAPH, ID_BAR_GRAPH, ID_SEPARATOR, ID_SUSPEND_RESUME};
// The name must equal that of the strip in g_bitmaps, and 16 by 15 must equal the size DrawToolbar
// asks for.
const NxToolBarResource kToolBars[] = {
    {IDR_TOOLBAR, "FW_TOOLBAR", 16, 15, kButtons, int(sizeof kButtons / sizeof kButtons[0])}};

// Dialog 132: the login, without a caption bar; the four pictures lie on top of each other.
const NxDlgItem kLoginItems[] = {
    {IDC_PICTURE, NX_CTL_STATIC, "", SS_BITMAP, 8, 8, 110, 40},
    {IDC_PICTURE_OEM, NX_CTL_STATIC, "", SS_BITMAP | NXS_HIDDEN, 8, 8, 110, 40},
    {IDC_PICTURE_PALISOR, NX_CTL_STATIC, "", SS_BITMAP | NXS_HIDDEN, 8, 8, 110, 40},
    {IDC_PICTURE_VLAN, NX_CTL_STATIC, "", SS_BITMAP | NXS_HIDDEN, 8, 8, 110, 40},
    {IDC_STATIC, NX_CTL_STATIC, "User Name:", SS_LEFT, 8, 56, 70, 10},
    {IDC_USER, NX_CTL_EDIT, "", ES_AUTOHSCROLL, 84, 54, 110, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Password:", SS_LEFT, 8, 72, 70, 10},
    {IDC_PASSWORD, NX_CTL_EDIT, "", ES_PASSWORD | ES_AUTOHSCROLL, 84, 70, 110, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Management Server:", SS_LEFT, 8, 88, 74, 10},
    {IDC_SERVER, NX_CTL_EDIT, "", ES_AUTOHSCROLL, 84, 86, 110, 12},
    // The word ends where the box's text begins, and its line is the one the
    // box centres its text on (two units down in its twelve), so that the two
    // read "Read Only" on one line, the box after it.
    {IDC_READ_LABEL, NX_CTL_STATIC, "Read", SS_RIGHT, 84, 105, 20, 8},
    {IDC_READ_ONLY, NX_CTL_BUTTON, "&Only", BS_AUTOCHECKBOX | BS_LEFTTEXT, 104, 103, 28, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 84, 122, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "&Quit", 0, 144, 122, 50, 14},
};
// Dialog 137: the status window.
const NxDlgItem kStatusItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Status", BS_GROUPBOX, 6, 4, 188, 52},
    {IDC_STATUS_LINE, NX_CTL_STATIC, "", SS_LEFT, 14, 16, 172, 10},
    {IDC_STATUS_ANIM, NX_CTL_ANIMATE, "", 0, 14, 30, 172, 20},
};
// Dialog 139: the module page of the setup sheet.
const NxDlgItem kModuleSetupItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Interfaces:", SS_LEFT, 7, 7, 120, 10},
    {IDC_SETUP_INTERFACES, NX_CTL_LISTVIEW, "",
     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP,
     7, 19, 150, 144},
    {IDC_STATIC, NX_CTL_BUTTON, "Direction", BS_GROUPBOX, 166, 15, 88, 62},
    {IDC_SETUP_INBOUND, NX_CTL_BUTTON, "&Inbound", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 174, 28, 74, 10},
    {IDC_SETUP_OUTBOUND, NX_CTL_BUTTON, "&Outbound", BS_AUTORADIOBUTTON, 174, 43, 74, 10},
    {IDC_SETUP_EITHERBOUND, NX_CTL_BUTTON, "&Eitherbound", BS_AUTORADIOBUTTON, 174, 58, 74, 10},
    {IDC_STATIC, NX_CTL_STATIC, "Data update every:", SS_LEFT, 166, 90, 88, 10},
    {IDC_SETUP_INTERVAL, NX_CTL_EDIT, "", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 166, 103,
     44, 12},
    {IDC_SETUP_INTERVAL_SPIN, NX_CTL_SPIN, "", UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 210, 103, 10, 12},
    {IDC_STATIC, NX_CTL_STATIC, "seconds.", SS_LEFT, 214, 105, 40, 10},
};
// Dialog 140: the data page. The services pair and the network pair share
// one place; only the active mode's pair is shown.
const NxDlgItem kDataSetupItems[] = {
    {IDC_SETUP_SERVICES, NX_CTL_BUTTON, "&Services", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 7, 60, 10},
    {IDC_SETUP_NETWORK, NX_CTL_BUTTON, "&Network Objects", BS_AUTORADIOBUTTON, 70, 7, 74, 10},
    {IDC_SETUP_SOURCE, NX_CTL_BUTTON, "S&ource", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 150, 7, 46, 10},
    {IDC_SETUP_DESTINATION, NX_CTL_BUTTON, "&Destination", BS_AUTOCHECKBOX | WS_TABSTOP, 198, 7, 56, 10},
    {IDC_STATIC, NX_CTL_STATIC, "Available:", SS_LEFT, 7, 21, 90, 10},
    {IDC_STATIC, NX_CTL_STATIC, "Selected:", SS_LEFT, 164, 21, 90, 10},
    {IDC_SETUP_NET_AVAILABLE, NX_CTL_LISTBOX, "",
     LBS_NOTIFY | LBS_SORT | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL |
         WS_TABSTOP | NXS_HIDDEN,
     7, 32, 90, 70},
    {IDC_SETUP_NET_SELECTED, NX_CTL_LISTBOX, "",
     LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
         NXS_HIDDEN, 164,
     32, 90, 70},
    {IDC_SETUP_SRV_AVAILABLE, NX_CTL_LISTBOX, "",
     LBS_NOTIFY | LBS_SORT | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL |
         WS_TABSTOP,
     7, 32, 90, 70},
    {IDC_SETUP_SRV_SELECTED, NX_CTL_LISTBOX, "",
     LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 164,
     32, 90, 70},
    {IDC_SETUP_ADD, NX_CTL_BUTTON, "&Add ->", WS_TABSTOP, 104, 50, 54, 14},
    {IDC_SETUP_REMOVE, NX_CTL_BUTTON, "<- &Remove", WS_TABSTOP, 104, 70, 54, 14},
    {IDC_SETUP_GROUPED, NX_CTL_BUTTON, "&Group Connections of Same Type", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
     7, 108, 124, 10},
    {IDC_SETUP_INDIVIDUAL, NX_CTL_BUTTON, "Display &Individual Connections", BS_AUTORADIOBUTTON, 136, 108, 118, 10},
    {IDC_SETUP_BYTES, NX_CTL_BUTTON, "&Bytes per Second", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 122, 76, 10},
    {IDC_SETUP_PACKETS, NX_CTL_BUTTON, "&Packets per Second", BS_AUTORADIOBUTTON, 86, 122, 84, 10},
    {IDC_SETUP_LINE, NX_CTL_BUTTON, "&Line utilization ", BS_AUTORADIOBUTTON, 174, 122, 80, 10},
    {IDC_SETUP_DEFAULT_SCALING, NX_CTL_BUTTON, "&Use default scaling.", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7,
     138, 90, 10},
    {IDC_SETUP_SET_MAXIMUM, NX_CTL_BUTTON, "S&et maximum of: ", BS_AUTORADIOBUTTON, 7, 153, 72, 10},
    {IDC_SETUP_MAXIMUM, NX_CTL_EDIT, "", ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 82, 152, 60,
     12},
    {IDC_SETUP_UNIT, NX_CTL_EDIT, "", ES_READONLY | ES_AUTOHSCROLL, 146, 152, 108, 12},
};
// Each row pairs a dialog id with its items, and the item count is computed, so a control can be
// added to an item array without touching this table. The two setup pages are child windows of one
// size, 260 by 170, and their items end at 254 across and 164 down at the furthest; a control
// placed beyond the page's size would be cut off. The login and the status window are centred
// popups with no title.
const NxDlgTemplate kDialogs[] = {
    {IDD_MODULE_SETUP, "Module Selection", WS_CHILD, 0, 0, 260, 170, nullptr, 8, kModuleSetupItems,
     sizeof kModuleSetupItems / sizeof kModuleSetupItems[0]},
    {IDD_DATA_SETUP, "Monitor Setup", WS_CHILD, 0, 0, 260, 170, nullptr, 8, kDataSetupItems,
     sizeof kDataSetupItems / sizeof kDataSetupItems[0]},
    {IDD_LOGIN, nullptr, WS_POPUP | DS_CENTER, 0, 0, 204, 144, nullptr, 8, kLoginItems,
     sizeof kLoginItems / sizeof kLoginItems[0]},
    {IDD_STATUS, nullptr, WS_POPUP | DS_CENTER, 0, 0, 200, 60, nullptr, 8, kStatusItems,
     sizeof kStatusItems / sizeof kStatusItems[0]},
};

// Our own pictures, drawn at start-up into character rows.
std::string g_toolbar, g_suspend, g_resume, g_login[4], g_about;

// One character per pixel, row after row, with no line ends between rows: a login picture of 165
// by 60 is 9900 characters. The factors are widened before the multiplication so that it is not
// done in int.
std::string Canvas(int w, int h, char fill) { return std::string(size_t(w) * size_t(h), fill); }
// Both corners are included, so x0 equal to x1 still paints one column, and an end before its
// start paints nothing. Nothing is clipped: the caller must keep the rectangle inside the canvas,
// and w must be the width the canvas was made with, or the rows shift.
void Rect(std::string &c, int w, int x0, int y0, int x1, int y1, char colour)
{
  // The index is y * w + x: on a canvas 165 wide, column 17 of row 40 is character 6617.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      c[size_t(y) * size_t(w) + size_t(x)] = colour;
}

// Tool-bar strip of 16 x 15 pictures from the suite's kit: a line graph,
// bars, Suspend, Resume.
void DrawToolbar()
{
  // The order of the names fixes the place of each picture in the strip. Four pictures of 16 make
  // it 64 wide, the width given for "FW_TOOLBAR" in g_bitmaps; a fifth picture would need 80
  // there.
  g_toolbar = NxDrawKitStrip({"tool_line_chart", "tool_bar_chart", "tool_suspend", "tool_resume"}, 16, 15, '7');
}

// A login or About picture: a navy field with a rising bar chart and a band.
std::string Picture(int w, int h, char field, char bars, char band)
{
  std::string c = Canvas(w, h, field);
  // The band takes the lowest fifth, rounded down: rows 48 to 59 of 60, or rows 317 to 395 of 396.
  // With the same character for band and field it cannot be seen.
  Rect(c, w, 0, h - h / 5, w - 1, h - 1, band);
  // The width is split into ten slots for eight bars, which leaves one free slot at the left and
  // at least one at the right: 16 columns a slot at width 165, 43 at width 432. Below a width of
  // 30 a slot is under 3 columns and no bar is painted.
  const int n = 8, slot = w / (n + 2);
  for (int i = 0; i < n; ++i) {
    // The bars rise in ninths of half the height, from two ninths to the whole half. For a height
    // of 60 the first top is 46 - 2 * 30 / 9 = 40 and the last is 46 - 9 * 30 / 9 = 16.
    // Multiplying before dividing keeps the steps even; 30 / 9 taken first would be 3, and the
    // last bar would stop at row 19.
    const int top = h - h / 5 - 2 - (i + 2) * (h / 2) / (n + 1);
    // Each bar is two columns narrower than its slot, which parts it from the next: at width 165
    // the first covers columns 17 to 30 and the second starts at 33. The foot is row 46 for a
    // height of 60, so one row of the field shows above the band at 48.
    Rect(c, w, slot + i * slot + 1, top, slot + i * slot + slot - 2, h - h / 5 - 2, bars);
  }
  return c;
}

// Not constant, because the character pointers are known only once the pictures are drawn. Six of
// the eight entries are filled, and the registration passes that number; a new picture needs both
// an entry and a higher count.
NxBitmapResource g_bitmaps[8];

}  // namespace

// The pictures are drawn once, but the registrations below them run on every call, so an install
// after FlowatchRemoveResources registers the pictures already in memory.
void FlowatchInstallResources()
{
  // Drawing again would assign new text to the strings and could free the characters that a
  // registered bitmap table still points to. The flag has no lock, so calls must not overlap on
  // two threads.
  static bool drawn = false;
  if (!drawn) {
    // The strip must exist before it is copied and before its c_str() is taken below.
    DrawToolbar();
    g_suspend = g_toolbar;  // the faces come from the strip
    g_resume = g_toolbar;
    // The login pictures stand on the dialog's face: their field runs to the
    // bottom edge, with no grey band to show as a strip under the picture.
    g_login[0] = Picture(165, 60, '4', 'e', '4');
    // The login pictures differ only in their colours; they share one size because their four
    // controls cover the same place in the dialog.
    g_login[1] = Picture(165, 60, '1', 'b', '1');
    g_login[2] = Picture(165, 60, '0', 'a', '0');
    g_login[3] = Picture(165, 60, '6', 'f', '6');
    // Here the band has a colour of its own, so it shows as a strip along the bottom, unlike in
    // the login pictures.
    g_about = Picture(432, 396, '7', '4', 'c');
    // The entry keeps a bare pointer and no length, so width and height must match what was drawn:
    // 64 * 15 is 960 characters. Larger numbers here would describe rows past the end of the
    // string.
    g_bitmaps[0] = {"FW_TOOLBAR", 64, 15, 4, g_toolbar.c_str(), nullptr};
    g_bitmaps[1] = {"FW_LOGIN", 165, 60, 4, g_login[0].c_str(), nullptr};
    g_bitmaps[2] = {"FW_LOGIN_OEM", 165, 60, 4, g_login[1].c_str(), nullptr};
    g_bitmaps[3] = {"FW_LOGIN_PALISOR", 165, 60, 4, g_login[2].c_str(), nullptr};
    g_bitmaps[4] = {"FW_LOGIN_VLAN", 165, 60, 4, g_login[3].c_str(), nullptr};
    g_bitmaps[5] = {"FW_ABOUT", 432, 396, 4, g_about.c_str(), nullptr};
    // Set last, so that if an allocation throws while drawing, the next call starts the drawing
    // afresh.
    drawn = true;
  }
  // The program's own texts are registered ahead of the texts added for the shared code further
  // down.
  NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The data exchange's messages, the refusal of a double quote among them.
  NxAddValidationStrings(NX_PROGRAM_MONITOR);
  // The status bar's word while a notice or a late answer waits for the windows.
  NxAddLateWorkResources();
  NxAddMenuResources(kMenus, int(sizeof kMenus / sizeof kMenus[0]));
  NxAddAccelResources(kAccelTables, 1);
  // Only the filled entries are passed; the last two of the array have no name and no characters.
  NxAddBitmapTable(g_bitmaps, 6);
  // The object symbols: the setup sheet's module and interface rows draw them.
  NxAddCommonBitmaps();
  NxAddToolBarResources(kToolBars, 1);
  NxAddDialogTemplates(kDialogs, sizeof kDialogs / sizeof kDialogs[0]);
  // About (100) is the viewers' box with the monitor's picture and label.
  NxAddViewerDialogTemplates(IDC_ABOUT_BUILD);
  // The texts the shared code shows (object editing, transfers), where the program has none of its own.
  NxAddObjectStrings();
  NxAddServerOperationResources();
}

// Belongs before the end of the program's static objects: the picture strings are destroyed there,
// and a bitmap table still registered would then point to freed characters.
void FlowatchRemoveResources()
{
  NxClearStringTables();
  NxClearMenuResources();
  NxClearAccelResources();
  // This drops the registered tables only. The strings and g_bitmaps keep their contents, which is
  // what lets a later install skip the drawing.
  NxClearBitmapTables();
  NxClearToolBarResources();
}
