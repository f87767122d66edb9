/*
 * Holds the policy editor's texts, menus, accelerators, tool bars and its login and About dialogs
 * as constant tables, and registers them with the platform layer. RwInstallResources passes on
 * these tables together with those of the shared code and the other editor modules, and must run
 * before anything is looked up by id. The tables are tied together by numbers: a command number
 * links a menu row, a key, a button and its prompt, while a menu id such as IDR_MENU_STANDARD also
 * names the matching accelerators and tool bar. RwToolBarButtons reads the tool-bar table directly
 * to give callers a bar's command list.
 */
#include "shell/res/rwres.h"
#include "netobj/res/rwhostres.h"
#include "objdlg/res/rwsrvres.h"
#include "objdlg/res/rwuserres.h"
#include "props/res/rwpropsres.h"
#include "rules/res/rwgridres.h"
#include "rules/res/rwanswerres.h"

#include "common/res/nxbitmaps.h"
#include "common/res/nxobjres.h"
#include "common/res/nxxstrings.h"
#include "common/res/statusres.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"
#include "platform/qt/window.h"
#include "shell/res/rwpictures.h"

namespace {

// In a command's row the part before the line break is the prompt and the part after it the
// button's tool tip: 57603 gives "Save the policy" and "Save". The rows for 32926 to 32937 have no
// second part and so no tip. Rows are not in numeric order (259 stands before 243), so nothing may
// rely on sorting. Most placeholders are %1 and %2, and %1 can occur twice, as in IDS_LOCKED_BY,
// but IDS_BUILD takes a printf-style %s and needs a different formatting call.
const NxStringResource kStrings[] = {
    {628, "Install..."},
    {IDR_MAINFRAME, "Policy Editor\nUnknown"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    // The shared code's messages, by the program's message table.
    {131, "Error in read."},
    {132, "Error: Bad packet header."},
    {133, "Warning: You are working in backward compatible mode. Only partial functionality will be available."},
    {259, "No response from server!"},
    {243, "Incorrect reply from server (seq or subject mismatch)."},
    {244, "Server version is incompatible. "},
    {245, "The setup file is not appropriate with current software version. (setup_version is not defined.)"},
    {246, "The setup file is not appropriate with current software version. The setup_version is smaller than the "
          "software version."},
    {247, "The setup file is not appropriate with current software version. A definition of <queries2> is "
          "missing."},
    {248, "Unknown error."},
    {256, "Unable to open file: %1"},
    {257, "Error while reading set file: %1"},
    {258, "Error while saving set file: %1"},
    // Start-up and login.
    {IDS_SOCKETS_FAILED, "Windows Sockets initialization failed."},
    {IDS_AUTH_FAILED, "Authentication failed "},
    {IDS_AUDIT_LOG, "Server could not write to log file nvmgmt.aud"},
    {IDS_OLD_PERMISSIONS, "Old permissions are being used.\nPlease convert nxmusers file using $NXDIR/bin/userconv."},
    {IDS_USER_EMPTY, "User Name may not be empty!"},
    {IDS_PASSWORD_EMPTY, "Password may not be empty!"},
    {IDS_SERVER_EMPTY, "Server name may not be empty!"},
    {IDS_UNLOAD_TARGET_FAILED, "Failed to unload target objects from server"},
    {IDS_CONNECTING, "Connecting to server..."},
    {IDS_WINSOCK_FAILED, "Error initializing WSOCK32.DLL!"},
    {IDS_CANNOT_CONNECT, "Cannot connect to server!"},
    {IDS_LOCKED_BY, "Someone else (%1) is using Policy Editor - Information is locked. You can either retry "
                    "connecting when %1 logs out, or login again in read-only mode."},
    {IDS_ABOUT_VLAN, "About VLAN Authentication"},
    {IDS_ABOUT_ROUTERS, "About Palisor"},
    {IDS_BACKUP_FAILED, "Failed to create backup files. Verify you have free disk space on the management server."},
    {IDS_BUILD, "Build: %s"},
    {IDS_ABOUT_PRODUCT, "Norvane Policy Editor"},
    {IDS_ABOUT_PRODUCT_ROUTERS, "Palisor Security Policy"},
    {IDS_ABOUT_PRODUCT_VLAN, "VLAN Authentication"},
    {IDS_NO_POLICY_RIGHTS, "No policy is shown.\nThis user has no permission to read or edit the Security, "
                           "Bandwidth or Compression policy.\nAsk the administrator of the management server for "
                           "policy permissions."},
    {IDS_NO_POLICY_HELD, "No policy is shown.\nThe management server holds no Security, Bandwidth or Compression "
                         "policy."},
    {IDS_NO_POLICY_IN_FOLDER, "No policy is shown.\nThe policy folder holds no Security, Bandwidth or Compression "
                              "policy."},
    {IDS_PERMISSIONS_REDUCED, "Server's database is being used. Permissions temporarily reduced to read only."},
    {IDS_NOT_AUTHORIZED, "User's not authorized to access Policy Editor"},
    {IDS_ABOUT_GLOBAL, " &About Global  Policy Editor..."},
    {IDS_NO_DISPLAY, "No display to show the Policy Editor on: set DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM."},
    {IDS_NO_POLICY, "No policy in %1: objects.nxs is missing."},
    {IDS_POLICY_UNREADABLE, "No policy in %1: objects.nxs cannot be read: %2"},
    {IDS_FOLDER_LOCKED, "Someone else (%1) is using Policy Editor on %2 - Information is locked. The policy opens "
                        "read-only."},
    // The main frame and its tabs.
    {59142, "999.999.999.999.999"},
    {59143, "TEN_CHARS_"},
    {IDS_GLOBAL_EDITOR_TITLE, "Norvane Global Policy Editor"},
    {IDS_NO_LOG_VIEWER, "Error: Unable to run Log Viewer"},
    {IDS_NO_SYSTEM_STATUS, "Error: Unable to run system status monitor (NODEBOARD.EXE)"},
    {IDS_NO_MONITOR, "Error: Unable to run Real-Time Monitor"},
    {IDS_CANNOT_RUN_APPLICATION, "Can't run the requested Application"},
    {IDS_NO_ACCOUNT_MANAGEMENT,
     "Can't find account-management configuration in registry.\nPlease re-install account-management software."},
    {IDS_USERS, "Users"},
    {IDS_SECURITY_POLICY, "Security Policy"},
    {IDS_ADDRESS_TRANSLATION, "Address Translation"},
    {IDS_BANDWIDTH_POLICY, "Bandwidth Policy"},
    {IDS_COMPRESSION_POLICY, "Compression Policy"},
    // The prompts of the menu commands (and the tool tips of the buttons).
    {57600, "Make a new policy\nNew"},
    {57601, "Open a policy of the database\nOpen"},
    {32951, "Show the policies installed on the modules\nInstalled Policies"},
    {57604, "Save the policy under another name\nSave As"},
    {32950, "Delete a policy from the database\nDelete"},
    {57606, "Choose the printer and how it prints\nPrint Setup"},
    {57665, "Quit the Policy Editor, asking to save the changes\nExit"},
    {32800, "Paste at the bottom\nPaste at Bottom"},
    {32801, "Paste at the top\nPaste at Top"},
    {32803, "Paste before the selection\nPaste Before"},
    {32905, "Hide the selected rule\nHide Rule"},
    {32913, "Disable the selected rule, or enable it again\nDisable Rule"},
    {59392, "Show or hide the tool bar\nToolbar"},
    {59393, "Show or hide the status bar\nStatus Bar"},
    {32912, "Show every rule the mask hides\nClear Mask"},
    {32908, "Show the hidden rules\nShow Hidden"},
    {32910, "Keep, apply and delete masks of hidden rules\nManage Masks"},
    {32914, "Show only the rules that match a query\nQueries"},
    {32892, "Show or hide the rules the policy properties imply\nImplied Rules"},
    {32882, "Manage time objects\nTime"},
    {32879, "Manage keys\nKeys"},
    {32904, "Properties of the policy\nProperties"},
    {32830, "Start the Log Viewer on this server\nLog Viewer"},
    {32831, "Start the System Status viewer on this server\nSystem Status"},
    {32961, "Start the Real-Time Monitor on this server\nReal-Time Monitor"},
    {32832, "Close the viewers of this server and the Policy Editor\nExit All"},
    // The applications the Window menu lists from the registry.
    {32926, "Start this application with the login of the Policy Editor"},
    {32927, "Start this application with the login of the Policy Editor"},
    {32928, "Start this application with the login of the Policy Editor"},
    {32929, "Start this application with the login of the Policy Editor"},
    {32930, "Start this application with the login of the Policy Editor"},
    {32931, "Start this application with the login of the Policy Editor"},
    {32932, "Start this application with the login of the Policy Editor"},
    {32933, "Start this application with the login of the Policy Editor"},
    {32934, "Start this application with the login of the Policy Editor"},
    {32935, "Start this application with the login of the Policy Editor"},
    {32936, "Start this application with the login of the Policy Editor"},
    {32937, "Start this application with the login of the Policy Editor"},
    {57667, "List the help topics\nHelp Topics"},
    {57664, "Show the program's version\nAbout"},
    {57603, "Save the policy\nSave"},
    {57607, "Print the rule base\nPrint"},
    {57609, "Show the printed rule base\nPrint Preview"},
    {32877, "Load the policy again\nRefresh"},
    {57635, "Cut the selection\nCut"},
    {57634, "Copy the selection\nCopy"},
    {32802, "Paste after the selection\nPaste After"},
    {32816, "Manage network objects\nNetwork Objects"},
    {32817, "Manage services\nServices"},
    {32840, "Manage resources\nResources"},
    {32893, "Manage servers\nServers"},
    {32818, "Manage users\nUsers"},
    {32903, "Manage users on account units\nUsers on account unit"},
    {32819, "Policy properties\nProperties"},
    {32787, "Add a rule at the bottom\nAdd Rule at Bottom"},
    {32788, "Add a rule at the top\nAdd Rule at Top"},
    {32785, "Add a rule before the selected one\nAdd Rule Before"},
    {32789, "Add a rule after the selected one\nAdd Rule After"},
    {32943, "Add a sub-rule\nAdd Sub-Rule"},
    {32786, "Delete the selected rule\nDelete Rule"},
    {32829, "Router access lists\nAccess Lists"},
    {32771, "Verify the policy\nVerify"},
    {32815, "View the policy\nView"},
    {32772, "Install the policy\nInstall"},
    {32773, "Uninstall the policy\nUninstall"},
    {32833, "Install the user database\nInstall Database"},
    {57669, "Help on what is clicked next\nHelp"},
};

// Closes the innermost open pop-up. Each MF_POPUP row needs exactly one, even when the pop-up is
// empty; a missing one would make the pop-ups after it children of the one left open. The
// indentation of the rows shows the nesting but has no effect on it.
#define END_POPUP {NX_MENU_END, 0, nullptr}
// A row with neither command nor text. It still takes up a position in its pop-up, so adding or
// removing one shifts the items below it for code that counts by position.
#define SEPARATOR {MF_SEPARATOR, 0, nullptr}

// The smallest menu, registered under IDR_MAINFRAME: it offers only Exit and help, and no command
// that needs an open policy. Its eight rows include one separator and two closing rows, and all of
// them count in the length that Menu() stores.
const NxMenuRow kMenu128[] = {
    {MF_POPUP, 0, "&File"},
      {0, 57665, "&Exit"},
    END_POPUP,
    {MF_POPUP, 0, "&Help"},
      {0, 57667, "&Help Topics"},
      SEPARATOR,
      {0, 57664, "&About Policy Editor..."},
    END_POPUP,
};

// The fullest menu. Its top-level positions are File 0, Edit 1, View 2, Manage 3, Policy 4,
// Topology 5, Window 6 and Help 7; once Topology is taken out, Window is 5 and Help 6. The text
// after a tab only displays a key, and the key itself works through the accelerator table. Hide
// Rule (32905) stands under both Edit and View, so enabling or checking it by command number must
// reach both rows.
const NxMenuRow kMenu401[] = {
    {MF_POPUP, 0, "&File"},
      {0, 57600, "&New...\tCtrl+N"},
      {0, 57601, "&Open...\tCtrl+O"},
      {0, 32951, "&Installed Policies..."},
      {0, 32877, "Re&fresh...\tCtrl+R"},
      {0, 57603, "&Save\tCtrl+S"},
      {0, 57604, "Save &As ...\t"},
      {0, 32950, "&Delete..."},
      SEPARATOR,
      {0, 57607, "&Print...\tCtrl+P"},
      {0, 57609, "Print Pre&view..."},
      {0, 57606, "P&rint Setup..."},
      SEPARATOR,
      {0, 57665, "&Exit"},
    END_POPUP,
    {MF_POPUP, 0, "&Edit"},
      {MF_POPUP, 0, "&Add Rule"},
        {0, 32787, "&Bottom"},
        {0, 32788, "&Top"},
        {0, 32789, "&After"},
        {0, 32785, "B&efore"},
      END_POPUP,
      {0, 32786, "&Delete Rule\tDel"},
      SEPARATOR,
      {0, 57635, "Cu&t\tCtrl+X"},
      {0, 57634, "&Copy\tCtrl+C"},
      {MF_POPUP, 0, "&Paste"},
        {0, 32800, "&Bottom"},
        {0, 32801, "&Top"},
        {0, 32802, "&After"},
        {0, 32803, "B&efore"},
      END_POPUP,
      SEPARATOR,
      {0, 32905, "&Hide Rule"},
      {0, 32913, "Di&sable Rule"},
    END_POPUP,
    {MF_POPUP, 0, "&View"},
      {0, 59392, "&Toolbar"},
      {0, 59393, "&Status Bar"},
      {MF_POPUP, 0, "&Mask (hiding rules)"},
        {0, 32905, "&Hide Rule\tCtrl+H"},
        {0, 32912, "&Clear Mask\tCtrl+Shift+H"},
        {0, 32908, "&Show Hidden\tCtrl+Alt+H"},
        {0, 32910, "&Manage Masks\tCtrl+M"},
      END_POPUP,
      {0, 32914, "&Queries...\tCtrl+Q"},
      {0, 32892, "Implied &Rules"},
    END_POPUP,
    {MF_POPUP, 0, "&Manage"},
      {0, 32816, "&Network Objects..."},
      {0, 32817, "&Services..."},
      {0, 32840, "&Resources..."},
      {0, 32893, "S&ervers..."},
      {0, 32818, "&Users..."},
      {0, 32903, "Users on &account unit..."},
      {0, 32882, "&Time..."},
      {0, 32879, "&Keys..."},
    END_POPUP,
    {MF_POPUP, 0, "&Policy"},
      {0, 32771, "V&erify"},
      {0, 32815, "&View"},
      {0, 32772, "&Install..."},
      {0, 32773, "&Uninstall..."},
      {0, 32829, "&Access Lists..."},
      {0, 32819, "Properties..."},
      {0, 32833, "Install &Database..."},
    END_POPUP,
    // Removed when the menu is loaded; kept so that the menu's positions are
    // those every mode-independent caller counts with.
    {MF_POPUP, 0, "&Topology"},
    END_POPUP,
    {MF_POPUP, 0, "&Window"},
      {0, 32830, "&Log Viewer\tCtrl+L"},
      {0, 32831, "&System Status\tCtrl+T"},
      {0, 32961, "&Real-Time Monitor\tCtrl+G"},
    END_POPUP,
    {MF_POPUP, 0, "&Help"},
      {0, 57667, "&Help Topics"},
      SEPARATOR,
      {0, 57664, "&About Policy Editor..."},
    END_POPUP,
};

// Repeats much of the standard menu with the same command numbers, so one handler serves both, but
// leaves out such rows as Installed Policies, Resources, Users, Verify and Install Database. It
// has no Topology pop-up, so Window is 5 and Help 6 from the start, the same positions the
// standard menu has after its removal. A row changed in one of the two menus usually has to be
// changed in the other.
const NxMenuRow kMenu402[] = {
    {MF_POPUP, 0, "&File"},
      {0, 57600, "&New\tCtrl+N"},
      {0, 57601, "&Open...\tCtrl+O"},
      {0, 32877, "Re&fresh..\tCtrl+R"},
      {0, 57603, "&Save\tCtrl+S"},
      {0, 57604, "Save &As ...\t"},
      SEPARATOR,
      {0, 57607, "&Print...\tCtrl+P"},
      {0, 57609, "Print Pre&view"},
      {0, 57606, "P&rint Setup..."},
      SEPARATOR,
      {0, 57665, "&Exit"},
    END_POPUP,
    {MF_POPUP, 0, "&Edit"},
      {MF_POPUP, 0, "Add Rule"},
        {0, 32787, "&Bottom"},
        {0, 32788, "&Top"},
        {0, 32789, "&After"},
        {0, 32785, "B&efore"},
      END_POPUP,
      {0, 32786, "&Delete Rule\tDel"},
      SEPARATOR,
      {0, 57635, "Cu&t\tCtrl+X"},
      {0, 57634, "&Copy\tCtrl+C"},
      {MF_POPUP, 0, "Paste"},
        {0, 32800, "&Bottom"},
        {0, 32801, "&Top"},
        {0, 32802, "&After"},
        {0, 32803, "B&efore"},
      END_POPUP,
      SEPARATOR,
      {0, 32905, "&Hide Rule"},
      {0, 32913, "Di&sable Rule"},
    END_POPUP,
    {MF_POPUP, 0, "&View"},
      {0, 59392, "&Toolbar"},
      {0, 59393, "&Status Bar"},
      {MF_POPUP, 0, "&Mask (hiding rules)"},
        {0, 32905, "&Hide Rule\tCtrl+H"},
        {0, 32912, "&Clear Mask\tCtrl+Shift+H"},
        {0, 32908, "&Show Hidden\tCtrl+Alt+H"},
        {0, 32910, "&Manage Masks\tCtrl+M"},
      END_POPUP,
      {0, 32914, "&Queries...\tCtrl+Q"},
      {0, 32892, "Implied &Pseudo-Rules"},
    END_POPUP,
    {MF_POPUP, 0, "&Manage"},
      {0, 32816, "&Network Objects..."},
      {0, 32817, "&Services..."},
      {0, 32893, "S&ervers..."},
      {0, 32879, "&Keys..."},
    END_POPUP,
    {MF_POPUP, 0, "&Policy"},
      {0, 32772, "&Install..."},
      {0, 32773, "&Uninstall..."},
      {0, 32829, "&Access Lists..."},
      {0, 32819, "Properties..."},
    END_POPUP,
    {MF_POPUP, 0, "&Window"},
      {0, 32830, "&Log Viewer\tCtrl+L"},
    END_POPUP,
    {MF_POPUP, 0, "&Help"},
      {0, 57667, "&Help Topics"},
      SEPARATOR,
      {0, 57664, "&About Palisor Security Policy"},
    END_POPUP,
};

// Has no Edit or Policy pop-up and no rule commands, so its positions differ from the other menus:
// View is 1, Manage 2, Install 3, Window 4 and Help 5. Properties sends 32904 here, not the 32819
// of the other two menus, so the two commands need handling of their own.
const NxMenuRow kMenu403[] = {
    {MF_POPUP, 0, "&File"},
      {0, 57603, "&Save\tCtrl+S"},
      SEPARATOR,
      {0, 57665, "&Exit"},
    END_POPUP,
    {MF_POPUP, 0, "&View"},
      {0, 59392, "&Toolbar"},
      {0, 59393, "&Status Bar"},
    END_POPUP,
    {MF_POPUP, 0, "&Manage"},
      {0, 32816, "&Network Objects..."},
      {0, 32893, "S&ervers..."},
      {0, 32818, "&Users..."},
      {0, 32904, "&Properties..."},
    END_POPUP,
    {MF_POPUP, 0, "&Install"},
      {0, 32833, "&Install Database..."},
    END_POPUP,
    {MF_POPUP, 0, "&Window"},
      {0, 32830, "&Log Viewer\tCtrl+L"},
      {0, 32831, "&System Status\tCtrl+T"},
    END_POPUP,
    {MF_POPUP, 0, "&Help"},
      {0, 57667, "&Help Topics"},
      SEPARATOR,
      {0, 57664, "&About Vlan Authentication..."},
    END_POPUP,
};

// The in-place menus of the rule grids and the New sub-menus of the object
// managers, chosen by position. Pop-ups without items stand here empty, so
// that every index keeps its place: the Action and Track cells show menus of
// their own objects, and the address translation's New sub-menus offer no
// kind of object (its pickers grey New).
#define CELL_EDIT_TAIL                                                                     \
  {0, 32796, "&Delete"}, SEPARATOR, {0, 32813, "&Negate"}, SEPARATOR, {0, 32799, "C&ut"}, \
      {0, 32797, "&Copy"}, {0, 32798, "&Paste"}
// Begins with a separator and leaves out Delete and Negate, so a menu that uses it lists its own
// Delete first; CELL_EDIT_TAIL brings both along. Neither tail ends in a comma, which the user of
// the macro must write. Cut, Copy and Paste act on cell contents through 32799, 32797 and 32798,
// while the Edit menu's cut and copy use 57635 and 57634.
#define CELL_CLIP_TAIL SEPARATOR, {0, 32799, "C&ut"}, {0, 32797, "&Copy"}, {0, 32798, "&Paste"}
// From here on, one macro holds the row for one kind of object, so that its number and wording
// stay the same in every menu that offers it. A menu picks the kinds it allows and their order;
// changing a number here changes it in all of those menus at once.
#define NEW_WORKSTATION {0, 32805, "&Workstation..."}
#define NEW_NETWORK {0, 32806, "&Network..."}
#define NEW_DOMAIN {0, 32807, "&Domain..."}
#define NEW_ROUTER {0, 32828, "&Router..."}
#define NEW_SWITCH {0, 32898, "&Switch..."}
#define NEW_FIREWALL {0, 32899, "&Integrated Firewall..."}
// Three macros show the same text "&Group..." but send different commands: 32808 for network
// objects, 32812 for services and 32862 for resources. Swapping them would look right on screen
// and create the wrong kind of group.
#define NEW_NET_GROUP {0, 32808, "&Group..."}
#define NEW_LOGICAL {0, 32876, "&Logical Server ..."}
#define NEW_RANGE {0, 32838, "&Address Range..."}
#define NEW_CLUSTER {0, 32939, "Gateway &Cluster..."}
#define NEW_TCP {0, 32809, "&TCP..."}
#define NEW_COMPOUND {0, 32942, "Compound TCP..."}
#define NEW_UDP {0, 32810, "&UDP..."}
#define NEW_RPC {0, 32811, "&RPC..."}
#define NEW_ICMP {0, 32824, "&ICMP..."}
#define NEW_OTHER {0, 32825, "&Other..."}
#define NEW_SRV_GROUP {0, 32812, "&Group..."}
#define NEW_PORTS {0, 32839, "&Port Range..."}
// A separate command from NEW_URI (32949, not 32841), so the two kinds of URI can stand side by
// side, as they do in pop-up 38, while pop-up 39 offers this one alone.
#define NEW_ETM_URI {0, 32949, "URI for &Traffic Control..."}
#define NEW_URI {0, 32841, "&URI..."}
#define NEW_RES_GROUP {0, 32862, "&Group..."}
#define NEW_SMTP {0, 32873, "&SMTP..."}
#define NEW_FTP {0, 32880, "&FTP..."}
#define NEW_UFP {0, 32894, "&UFP..."}
#define NEW_CVP {0, 32897, "&CVP..."}
#define NEW_RADIUS {0, 32896, "&RADIUS..."}
#define NEW_RADIUS_GROUP {0, 32895, "RADIUS &Group..."}
#define NEW_TACACS {0, 32900, "&TACACS..."}
#define NEW_DEFENDER {0, 32906, "&DEFENDER..."}
#define NEW_LDAP {0, 32924, "&LDAP Account Unit..."}
#define NEW_CA {0, 32938, "C&A..."}
#define NEW_LMS {0, 32940, "Policy Server..."}

// Callers pick a pop-up by its top-level index, 0 to 41, so new ones belong at the end: one
// inserted in the middle would make every later index open the wrong menu. Nested pop-ups such as
// "Paste rule" inside 3 do not count. The titles are no key, since 8 and 21 are both
// "NetObjAllType" yet only 8 offers address ranges and clusters. Similar menus can differ in one
// command: Add With Resource sends 32863 in 20 and 32962 in 40, and Add sends 32826 in 5 but 32774
// in 36.
const NxMenuRow kMenu135[] = {
    {MF_POPUP, 0, "Dest"},  // 0
      {0, 32774, "&Add..."}, {0, 32775, "&Edit..."}, CELL_EDIT_TAIL,
    END_POPUP,
    {MF_POPUP, 0, "Action"}, END_POPUP,  // 1
    {MF_POPUP, 0, "Track"}, END_POPUP,   // 2
    {MF_POPUP, 0, "RuleNo"},             // 3
      {0, 32785, "&Insert rule above"}, {0, 32789, "&Add rule below"}, {0, 32786, "&Delete rule"},
      {0, 57634, "&Copy rule"}, {0, 57635, "C&ut rule"},
      {MF_POPUP, 0, "&Paste rule"},
        {0, 32803, "&Above"}, {0, 32802, "&Below"},
      END_POPUP,
      SEPARATOR, {0, 32905, "&Hide Rule"}, {0, 32913, "Di&sable rule"},
    END_POPUP,
    {MF_POPUP, 0, "Source"},  // 4
      {0, 32774, "&Add..."}, {0, 32823, "Add &Users Access..."}, {0, 32775, "&Edit..."}, CELL_EDIT_TAIL,
    END_POPUP,
    {MF_POPUP, 0, "Target"},  // 5
      {0, 32826, "&Add"}, {0, 32796, "&Delete"},
    END_POPUP,
    {MF_POPUP, 0, "CellWithoutNegate"},  // 6
      {0, 32774, "&Add..."}, {0, 32775, "&Edit..."}, {0, 32796, "&Delete"}, CELL_CLIP_TAIL,
    END_POPUP,
    {MF_POPUP, 0, "CellAdtrStaticHide"},  // 7
      {0, 32774, "&Add (Static)..."}, {0, 32865, "Add (Hide)..."}, {0, 32775, "&Edit..."}, {0, 32796, "&Delete"},
      CELL_CLIP_TAIL,
    END_POPUP,
    {MF_POPUP, 0, "NetObjAllType"},  // 8
      NEW_WORKSTATION, NEW_NETWORK, NEW_DOMAIN, NEW_ROUTER, NEW_SWITCH, NEW_FIREWALL, NEW_NET_GROUP, NEW_LOGICAL,
      NEW_RANGE, NEW_CLUSTER,
    END_POPUP,
    {MF_POPUP, 0, "ServiceAllTypeNoETM"},  // 9
      NEW_TCP, NEW_UDP, NEW_RPC, NEW_ICMP, NEW_OTHER, NEW_SRV_GROUP, NEW_PORTS,
    END_POPUP,
    {MF_POPUP, 0, "UsersType"},  // 10
      {0, 32821, "&Group..."}, {0, 32902, "&External group..."}, {0, 32822, "&Template..."},
    END_POPUP,
    {MF_POPUP, 0, "NetObjType"},            // 11
      NEW_WORKSTATION, NEW_NETWORK, NEW_DOMAIN, NEW_ROUTER, NEW_SWITCH, NEW_FIREWALL, NEW_NET_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "ServiceType"},  // 12
      NEW_TCP, NEW_UDP, NEW_RPC, NEW_ICMP, NEW_OTHER, NEW_SRV_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "NetObjAdTrType"}, END_POPUP,     // 13
    {MF_POPUP, 0, "ServiceAdTrType"}, END_POPUP,    // 14
    {MF_POPUP, 0, "NetObjSrcAdtrType"}, END_POPUP,  // 15
    {MF_POPUP, 0, "ServiceAdTrOrgType"}, END_POPUP, // 16
    {MF_POPUP, 0, "CellAdtrStatic"},                // 17
      {0, 32774, "&Add (Static)..."}, {0, 32775, "&Edit..."}, {0, 32796, "&Delete"}, CELL_CLIP_TAIL,
    END_POPUP,
    {MF_POPUP, 0, "NetObjAfTrHideType"}, END_POPUP,  // 18
    {MF_POPUP, 0, "Protocol Type"},                  // 19
      NEW_URI, NEW_SMTP, NEW_FTP, NEW_RES_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "Service"},  // 20
      {0, 32774, "&Add..."}, {0, 32863, "Add With &Resource..."}, {0, 32775, "&Edit..."}, CELL_EDIT_TAIL,
    END_POPUP,
    {MF_POPUP, 0, "NetObjAllType"},  // 21
      NEW_WORKSTATION, NEW_NETWORK, NEW_DOMAIN, NEW_ROUTER, NEW_SWITCH, NEW_NET_GROUP, NEW_FIREWALL, NEW_LOGICAL,
    END_POPUP,
    {MF_POPUP, 0, "KeysType"},             // 22
      {0, 32881, "&Spi"},
    END_POPUP,
    {MF_POPUP, 0, "TimeType"},             // 23
      {0, 32883, "&Time..."}, {0, 32884, "&Group..."},
    END_POPUP,
    {MF_POPUP, 0, "Time"},                 // 24
      {0, 32774, "&Add..."}, {0, 32775, "&Edit..."}, {0, 32796, "&Delete"},
    END_POPUP,
    {MF_POPUP, 0, "AdtrRuleType"}, END_POPUP,  // 25
    {MF_POPUP, 0, "Server"},                   // 26
      NEW_UFP, NEW_CVP, NEW_RADIUS, NEW_RADIUS_GROUP, NEW_TACACS, NEW_DEFENDER, NEW_LDAP, NEW_CA, NEW_LMS,
    END_POPUP,
    {MF_POPUP, 0, "RouterMgrServiceType"},  // 27
      NEW_TCP, NEW_UDP, NEW_ICMP, NEW_SRV_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "RouterMgrServerType"},  // 28
      NEW_RADIUS, NEW_TACACS, NEW_RADIUS_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "RouterNetObjType"},  // 29
      NEW_WORKSTATION, NEW_NETWORK, NEW_ROUTER, NEW_FIREWALL, NEW_RANGE, NEW_NET_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "VlanNetObjType"},  // 30
      NEW_WORKSTATION, NEW_SWITCH,
    END_POPUP,
    {MF_POPUP, 0, "VlanServer"},  // 31
      NEW_RADIUS, NEW_DEFENDER, NEW_RADIUS_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "NetObjETMAllType"},  // 32
      NEW_WORKSTATION, NEW_NETWORK, NEW_DOMAIN, NEW_NET_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "ServiceAllType"},  // 33
      NEW_TCP, NEW_COMPOUND, NEW_UDP, NEW_RPC, NEW_ICMP, NEW_OTHER, NEW_SRV_GROUP, NEW_PORTS,
    END_POPUP,
    {MF_POPUP, 0, "ServiceAllTypeNoFW"},  // 34
      NEW_TCP, NEW_COMPOUND, NEW_UDP, NEW_SRV_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "RuleName"},  // 35
      {0, 32785, "&Insert rule above"}, {0, 32789, "&Add rule below"}, {0, 32943, "&Add Su&b-Rule"},
      {0, 32786, "&Delete rule"}, {0, 57634, "&Copy rule"}, {0, 57635, "C&ut rule"},
      {MF_POPUP, 0, "&Paste rule"},
        {0, 32803, "&Above"}, {0, 32802, "&Below"},
      END_POPUP,
      SEPARATOR, {0, 32905, "&Hide rule"}, {0, 32913, "Di&sable rule"},
      SEPARATOR, {0, 32944, "&Rename Rule"}, {0, 32948, "&Matching Method"},
    END_POPUP,
    {MF_POPUP, 0, "InterfaceTarget"},  // 36
      {0, 32774, "&Add..."}, {0, 32796, "&Delete"},
    END_POPUP,
    {MF_POPUP, 0, "BandwidthRuleProps"},  // 37
      {0, 32945, "&Edit Properties..."}, {0, 32946, "&Reset to Default"},
    END_POPUP,
    {MF_POPUP, 0, "ResourcesAllType"},               // 38
      NEW_URI, NEW_ETM_URI, NEW_SMTP, NEW_FTP, NEW_RES_GROUP,
    END_POPUP,
    {MF_POPUP, 0, "ResourcesNoFwType"},  // 39
      NEW_ETM_URI,
    END_POPUP,
    {MF_POPUP, 0, "Service_ETM"},  // 40
      {0, 32774, "&Add..."}, {0, 32962, "Add With &Resource..."}, {0, 32775, "&Edit..."}, CELL_EDIT_TAIL,
    END_POPUP,
    {MF_POPUP, 0, "Graph"}, END_POPUP,  // 41
};

// Takes the array by reference, so the compiler works out its length and a row added to a menu
// needs no count changed elsewhere. A pointer would not compile here, which rules out a wrong
// length.
template <size_t N>
constexpr NxMenuResource Menu(UINT id, const NxMenuRow (&rows)[N])
{
  // Stores the address of the rows and does not copy them, so the array must live as long as the
  // resource; the namespace-level tables do. The count covers separators and closing rows too,
  // which is 8 for kMenu128.
  return {id, rows, int(N)};
}

// Ties each row array to the id it is loaded by. The first four are menu bars, while
// IDR_CELL_MENUS is never a bar of its own here but the store of pop-ups chosen by index.
const NxMenuResource kMenus[] = {
    Menu(IDR_MAINFRAME, kMenu128),     Menu(IDR_MENU_STANDARD, kMenu401), Menu(IDR_MENU_ROUTERS, kMenu402),
    Menu(IDR_MENU_VLAN, kMenu403),     Menu(IDR_CELL_MENUS, kMenu135),
};

// The 24 keys that both accelerator tables share. FVIRTKEY makes the key a virtual key code, so
// letters must be capitals and match whatever the state of Caps Lock. The modifiers must match
// exactly, which is how H serves three commands: Ctrl hides a rule (32905), Ctrl+Alt shows the
// hidden ones (32908) and Ctrl+Shift clears the mask (32912). VK_F1 + 5 is F6. Ctrl+V sends 32802,
// the Paste After command, so a paste from the keyboard goes after the selection.
#define ACCEL_COMMON                                                                                          \
  {FVIRTKEY | FCONTROL, 'C', 57634}, {FVIRTKEY | FCONTROL, 'H', 32905},                                       \
      {FVIRTKEY | FCONTROL | FALT, 'H', 32908}, {FVIRTKEY | FCONTROL | FSHIFT, 'H', 32912},                   \
      {FVIRTKEY | FCONTROL, 'L', 32830}, {FVIRTKEY | FCONTROL, 'M', 32910}, {FVIRTKEY | FCONTROL, 'N', 57600}, \
      {FVIRTKEY | FCONTROL, 'O', 57601}, {FVIRTKEY | FCONTROL, 'P', 57607}, {FVIRTKEY | FCONTROL, 'Q', 32914}, \
      {FVIRTKEY | FCONTROL, 'R', 32877}, {FVIRTKEY | FCONTROL, 'S', 57603}, {FVIRTKEY | FCONTROL, 'T', 32831}, \
      {FVIRTKEY | FCONTROL, 'V', 32802}, {FVIRTKEY | FALT, VK_BACK, 57643},                                    \
      {FVIRTKEY | FSHIFT, VK_DELETE, 57635}, {FVIRTKEY, VK_F1, 57670}, {FVIRTKEY | FSHIFT, VK_F1, 57669},      \
      {FVIRTKEY, VK_F1 + 5, 57680}, {FVIRTKEY | FSHIFT, VK_F1 + 5, 57681},                                    \
      {FVIRTKEY | FCONTROL, VK_INSERT, 57634}, {FVIRTKEY | FSHIFT, VK_INSERT, 57637},                         \
      {FVIRTKEY | FCONTROL, 'X', 57635}, {FVIRTKEY | FCONTROL, 'Z', 57643}

// Adds Ctrl+G for the Real-Time Monitor to the shared keys, 25 in all, because only the standard
// menu has that command.
const ACCEL kAccel401[] = {ACCEL_COMMON, {FVIRTKEY | FCONTROL, 'G', 32961}};
const ACCEL kAccel402[] = {ACCEL_COMMON};
// The ids are those of the menus, so a frame can load its menu and its keys with one number. The
// lengths are taken from the arrays and follow any key added to them.
const NxAccelResource kAccels[] = {
    {IDR_MENU_STANDARD, kAccel401, int(sizeof kAccel401 / sizeof kAccel401[0])},
    {IDR_MENU_ROUTERS, kAccel402, int(sizeof kAccel402 / sizeof kAccel402[0])},
};

// In these lists each number is a command and 0 is the gap between two groups of buttons. This bar
// has just the context help button, 57669, which stands in none of the menus and is otherwise
// reached by Shift+F1.
const UINT kButtons128[] = {57669};
// 34 entries: 26 buttons and 8 gaps. The order here is the order on the bar, so it has to agree
// with the faces in the picture RW_TOOLBAR_401; moving a button means moving its face as well. Add
// Sub-Rule (32943) has a button although the menu bar has no row for it.
const UINT kButtons401[] = {57603, 57607, 57609, 32877, 0,     57635, 57634, 32802, 0,     32816, 32817, 32840,
                            32893, 0,     32818, 32903, 0,     32819, 0,     32787, 32788, 32785, 32789, 32943,
                            32786, 0,     32829, 0,     32771, 32815, 32772, 32773, 0,     57669};
// 26 entries: 19 buttons and 7 gaps. It drops those standard buttons whose commands do not belong
// to this mode, such as Users, Resources, Add Sub-Rule and Verify, but keeps the order of the
// rest.
const UINT kButtons402[] = {57603, 57607, 57609, 32877, 0,     57635, 57634, 32802, 0,     32816, 32817, 0,     32819,
                            0,     32787, 32788, 32785, 32789, 32786, 0,     32829, 0,     32772, 32773, 0,     57669};
// Nine entries: six buttons and three gaps. Apart from context help, each of them is also a row of
// kMenu403.
const UINT kButtons403[] = {57603, 0, 32816, 32893, 32818, 0, 32833, 0, 57669};

// Deduces the length from the array as Menu() does, and the result counts the gaps as well as the
// buttons, so a caller that wants only buttons must skip the zeros.
template <size_t N>
constexpr NxToolBarResource Bar(UINT id, const char *bitmap, const UINT (&ids)[N])
{
  // Every bar uses button faces 16 pixels wide and 15 high, so the pictures must be drawn to that
  // size. A bar with another size would need its own value here.
  return {id, bitmap, 16, 15, ids, int(N)};
}
// The picture is given by name and nothing checks the spelling at compile time: each name must be
// one that RwAddPictures registers. The ids are again the menu ids, which lets RwToolBarButtons
// find a bar from the menu in use.
const NxToolBarResource kToolBars[] = {
    Bar(IDR_MAINFRAME, "RW_TOOLBAR_128", kButtons128),
    Bar(IDR_MENU_STANDARD, "RW_TOOLBAR_401", kButtons401),
    Bar(IDR_MENU_ROUTERS, "RW_TOOLBAR_402", kButtons402),
    Bar(IDR_MENU_VLAN, "RW_TOOLBAR_403", kButtons403),
};

// The login dialog: the product picture on the left (all five pictures in
// one place, one shown), the fields on the right. No caption bar.
const NxDlgItem kLoginItems[] = {
    {IDC_PICTURE_STANDARD, NX_CTL_STATIC, "", SS_BITMAP | NXS_HIDDEN, 0, 0, 107, 147},
    {IDC_PICTURE_OEM, NX_CTL_STATIC, "", SS_BITMAP | NXS_HIDDEN, 0, 0, 107, 147},
    {IDC_PICTURE_ROUTERS, NX_CTL_STATIC, "", SS_BITMAP | NXS_HIDDEN, 0, 0, 107, 147},
    {IDC_PICTURE_VLAN, NX_CTL_STATIC, "", SS_BITMAP | NXS_HIDDEN, 0, 0, 107, 147},
    {IDC_PICTURE_UNUSED, NX_CTL_STATIC, "", SS_BITMAP | NXS_HIDDEN, 0, 0, 107, 147},
    {IDC_STATIC, NX_CTL_STATIC, "User Name:", SS_LEFT, 116, 14, 90, 9},
    {IDC_LOGIN_USER, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 116, 24, 120, 13},
    {IDC_STATIC, NX_CTL_STATIC, "Password:", SS_LEFT, 116, 42, 90, 9},
    {IDC_LOGIN_PASSWORD, NX_CTL_EDIT, "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 116, 52, 120, 13},
    {IDC_STATIC, NX_CTL_STATIC, "Management Server:", SS_LEFT, 116, 70, 90, 9},
    {IDC_LOGIN_SERVER, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 116, 80, 120, 13},
    {IDC_LOGIN_READ_LABEL, NX_CTL_STATIC, "Read", SS_LEFT, 116, 101, 20, 9},
    // The box after its word, so that the two read "Read Only" before it.
    {IDC_LOGIN_READONLY, NX_CTL_BUTTON, "&Only", BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_TABSTOP, 136, 100, 28, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 128, 124, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "&Quit", BS_PUSHBUTTON | WS_TABSTOP, 186, 124, 50, 14},
};

// The About box takes the picture's size when it opens; OK is placed then.
const NxDlgItem kAboutItems[] = {
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 252, 244, 32, 14},
};

// Neither dialog has a title, hence the null captions, and DS_CENTER places them, so the zero
// position has no effect. In the login dialog the pictures fill x 0 to 107 and the full height of
// 147, while the fields run from 116 to 236 and leave a margin of 10 in the width of 246. A wider
// picture would run under the fields.
const NxDlgTemplate kTemplates[] = {
    {IDD_LOGIN, nullptr, WS_POPUP | DS_MODALFRAME | DS_CENTER, 0, 0, 246, 147, nullptr, 0, kLoginItems,
     sizeof kLoginItems / sizeof kLoginItems[0]},
    {IDD_ABOUT, nullptr, WS_POPUP | DS_MODALFRAME | DS_CENTER, 0, 0, 288, 264, nullptr, 0, kAboutItems,
     sizeof kAboutItems / sizeof kAboutItems[0]},
};

}  // namespace

// Gives the command list of the bar that belongs to a menu, gaps included: IDR_MENU_VLAN yields
// kButtons403 and a count of 9. The count is written on every path, so it must point to a real
// int, and a caller can loop on it without testing the result for null first.
const UINT *RwToolBarButtons(UINT menuId, int *count)
{
  for (const NxToolBarResource &bar : kToolBars)
    if (bar.id == menuId) {
      *count = bar.count;
      // The address is that of a static table, not of the loop variable, so it stays valid after
      // the return and the caller must not free it.
      return bar.ids;
    }
  *count = 0;
  // Reached for an id without a bar, such as IDR_CELL_MENUS; the count is then already 0.
  return nullptr;
}

// Hands every table to the layer in one go. Nothing here tests for an earlier run, as
// RwAddPolicyResources does, so a second call would pass all of the tables again. The lengths are
// worked out from the arrays, which works only in this file, where their full types are known.
void RwInstallResources()
{
  // The shared status and validation resources are told which program is asking; a different
  // constant here would request another program's set.
  NxAddStatusResources(NX_PROGRAM_EDITOR);
  NxAddValidationStrings(NX_PROGRAM_EDITOR);
  NxAddCommonBitmaps();
  // The object classes' own messages (583: an object without an editor).
  NxAddObjectStrings();
  // The editor's own texts, including the prompts for the commands in the menus and bars
  // registered below.
  NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  RwAddDocumentResources();
  RwAddAnswerResources();
  NxAddObjectStrings();
  NxAddMenuResources(kMenus, int(sizeof kMenus / sizeof kMenus[0]));
  NxAddAccelResources(kAccels, int(sizeof kAccels / sizeof kAccels[0]));
  // At this point the bars carry only the names of their pictures. The pictures themselves arrive
  // with RwAddPictures, so no tool bar should be created between the two calls.
  NxAddToolBarResources(kToolBars, int(sizeof kToolBars / sizeof kToolBars[0]));
  NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
  RwAddPictures();
  // From here on each module registers its own resources. A new module with tables of its own
  // needs a call in this list, or lookups of its ids will not find them.
  RwAddGridResources();
  RwAddHostResources();
  RwAddServiceResources();
  RwAddUserResources();
  RwAddPropertiesResources();
}
