/*
 * Describes the Properties sheet's texts and dialogs as constant tables and hands them to the
 * resource layer through one function. Each dialog is an array of control rows; kTemplates joins
 * such an array to a template id, a caption and a size, and the page classes then ask for the
 * template by that id. Control ids are the link to the rest: binding tables and click handlers
 * find a control by its id, so a row may move but its id has to stay. Row order matters as well,
 * because it sets the tab order, pairs spin buttons with their edit fields and bounds the radio
 * groups. RwAddPropertiesResources has to run before a sheet is built.
 */
#include "props/res/rwpropsres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/spinctrl.h"
#include "platform/qt/window.h"

namespace {

// Line breaks and trailing spaces are part of the texts. IDS_VALUE_AT_LEAST takes one integer and
// IDS_VALUE_BETWEEN two, the lower bound first, so a reworded text must keep the same %d places in
// the same order. The name limits of 40 and 127 characters are written out in the words
// themselves: a change to a limit in the code has to be repeated here.
const NxStringResource kStrings[] = {
    {IDS_PROPERTIES_SETUP, "Properties Setup"},
    {IDS_PROPERTIES_SAVED, "System properties have been saved!"},
    {IDS_PROP_VIEW, "&View"},
    {IDS_POSITION_FIRST, "First"},
    {IDS_POSITION_LAST, "Last"},
    {IDS_POSITION_BEFORE_LAST, "Before Last"},
    {IDS_DIRECTION_INBOUND, "Inbound"},
    {IDS_DIRECTION_OUTBOUND, "Outbound"},
    {IDS_DIRECTION_EITHER, "Eitherbound"},
    {IDS_NULL_SERVER, "Null Server"},
    {IDS_COLUMN_LOGICAL_NAME, "Logical Name"},
    {IDS_COLUMN_HOST, "Host          "},
    {IDS_COLUMN_PORT, "Port  "},
    {IDS_COLUMN_REAUTH, "Reauthentication"},
    {IDS_HTTP_NAME_MISSING, "Must specify a name for the HTTP server"},
    {IDS_HTTP_NO_SUCH_SERVER, "You cannot delete an HTTP server which does not exist."},
    {IDS_HTTP_NAME_USED, "Http Server name already exists"},
    {IDS_HTTP_NAME_LONG_NULL,
     "Name with more than 40 characters might not be shown \nas the Null Server in the Security Server Tab."},
    {IDS_HTTP_NAME_TOO_LONG, "HTTP Server logical name may not exceed 127 characters."},
    {IDS_VALUE_AT_LEAST, "Error: Value Should be at least %d."},
    {IDS_VALUE_BETWEEN, "Error: Value Should be between %d and %d."},
    {IDS_LDAP_TIMEOUT, "LDAP Timeout can't be greater than TCP session timeout."},
    {IDS_CLUSTERS_IN_USE, "Before you disable this option you have to remove all Gateway          \nClusters and "
                          "Gateway Cluster member Workstations."},
    {IDS_BACKUP_IN_USE, "Before you disable this option you have to disable all Backup Gateways."},
    {IDS_IP_POOL_IN_USE, "Before you disable the IP Pool NAT you have to remove all\n IP Pool NAT from all Gateways "
                         "and Gateway Cluster members."},
    {IDS_DESKTOP_SETUP_MISSING,
     "Fatal error:\n Your setup.C file is wrong.\n Desktop Security policies data is missing."},
};

// ES_AUTOHSCROLL lets a command or path run on past the visible width; without it typing stops at
// the edge of the field.
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
// Takes typed digits but no sign, point or letter, so a negative number cannot be typed. It sets
// no range: a minimum or maximum has to be checked where the value is read.
constexpr DWORD kNumber = kEdit | ES_NUMBER;
// A choice from the list only, with no free text. The rows carry no entries, so the lists are
// filled at run time.
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_TABSTOP;
// The box changes its own state before the click is reported, so a handler such as
// OnImpliedRuleClicked already reads the new state.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Has no tab stop or group flag of its own: it belongs to the group opened by the nearest
// kFirstRadio row above, and the arrow keys reach it from there.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
// WS_GROUP opens a new group, which runs to the next row with WS_GROUP or to the end of the
// dialog. Checking one button clears the others of its group only, so each independent choice must
// start with this style.
constexpr DWORD kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
// Draws a frame and nothing more. Without WS_GROUP it neither opens nor closes a radio group, even
// when its caption seems to head one.
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
// UDS_AUTOBUDDY attaches the spin button to the control created just before it, so a spin row must
// directly follow its edit row; a label put between them would become the buddy instead.
// UDS_SETBUDDYINT writes the position into that field, and UDS_NOTHOUSANDS keeps it plain digits:
// 3600 appears as 3600, not 3,600.
constexpr DWORD kSpin = UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// A page is a child window inside the sheet, so it has no frame or title bar of its own.
constexpr DWORD kPage = WS_CHILD;
// For a dialog that opens in a window of its own, as the HTTP server definition does.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | DS_MODALFRAME;

// The pages of check boxes with a rule position beside each are placed; the
// others are laid out by the layer from their rows.
const NxDlgItem kSecurityItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&TCP Session Timeout:", 0, 8, 10, 150, 8},
    {IDC_SEC_TCP_TIMEOUT, NX_CTL_EDIT, "", kNumber, 170, 8, 60, 12},
    {IDC_SEC_TCP_SPIN, NX_CTL_SPIN, "", kSpin, 230, 8, 10, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Seconds", 0, 246, 10, 50, 8},
    {IDC_STATIC, NX_CTL_STATIC, "UD&P Virtual Session Timeout:", 0, 8, 26, 150, 8},
    {IDC_SEC_UDP_TIMEOUT, NX_CTL_EDIT, "", kNumber, 170, 24, 60, 12},
    {IDC_SEC_UDP_SPIN, NX_CTL_SPIN, "", kSpin, 230, 24, 10, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Seconds", 0, 246, 26, 50, 8},
    {IDC_STATIC, NX_CTL_STATIC, "&Apply Gateway Rules to Interface Direction:", 0, 8, 42, 160, 8},
    {IDC_SEC_DIRECTION, NX_CTL_COMBOBOX, "", kList, 170, 40, 80, 60},
    {IDC_STATIC, NX_CTL_BUTTON, "Implied Rules", kGroup, 6, 58, 318, 124},
    {IDC_SEC_NX1ENABLE, NX_CTL_BUTTON, "Accept Tunvara && &Nexora Control Connections:", kCheck, 12, 70, 224, 10},
    {IDC_SEC_NX1ENABLE_P, NX_CTL_COMBOBOX, "", kList | WS_DISABLED, 244, 68, 74, 60},
    {IDC_SEC_UDPREPLY, NX_CTL_BUTTON, "Accept &UDP Replies:", kCheck, 12, 84, 224, 10},
    {IDC_SEC_OUTGOING, NX_CTL_BUTTON, "Accept &Outgoing Packets Originating From Gateway:", kCheck, 12, 98, 224, 10},
    {IDC_SEC_OUTGOING_P, NX_CTL_COMBOBOX, "", kList, 244, 96, 74, 60},
    {IDC_SEC_ACCEPTDECRYPT, NX_CTL_BUTTON, "Enable &Decryption on Accept", kCheck, 12, 112, 224, 10},
    {IDC_SEC_RIP, NX_CTL_BUTTON, "Accept &RIP:", kCheck, 12, 126, 224, 10},
    {IDC_SEC_RIP_P, NX_CTL_COMBOBOX, "", kList, 244, 124, 74, 60},
    {IDC_SEC_DOMAIN_UDP, NX_CTL_BUTTON, "Accept Domain Name O&ver UDP (Queries):", kCheck, 12, 140, 224, 10},
    {IDC_SEC_DOMAIN_UDP_P, NX_CTL_COMBOBOX, "", kList, 244, 138, 74, 60},
    {IDC_SEC_DOMAIN_TCP, NX_CTL_BUTTON, "Accept Domain Name Over T&CP (Zone Transfer):", kCheck, 12, 154, 224, 10},
    {IDC_SEC_DOMAIN_TCP_P, NX_CTL_COMBOBOX, "", kList, 244, 152, 74, 60},
    {IDC_SEC_ICMP, NX_CTL_BUTTON, "Accept IC&MP:", kCheck, 12, 168, 224, 10},
    {IDC_SEC_ICMP_P, NX_CTL_COMBOBOX, "", kList, 244, 166, 74, 60},
    {IDC_SEC_LOG_IMPLIED, NX_CTL_BUTTON, "&Log Implied Rules", kCheck, 8, 188, 150, 10},
    {IDC_SEC_INSTALL_ALL, NX_CTL_BUTTON, "&Install Security Policy only if it can be successfully installed on ALL",
     kCheck, 8, 202, 316, 10},
    {IDC_SEC_INSTALL_ALL_NOTE, NX_CTL_STATIC, "selected targets.", 0, 20, 214, 120, 8},
};

// Placed by hand on a 14-unit step, each list 2 units above its check box: the box at 20 has its
// list at 18. The last box ends at 86, inside the frame that ends at 92 (6 + 86) on a page 100
// high. One more row would start at 90 and needs 14 more units in both the frame (86 to 100) and
// the page (100 to 114). The 60 given for a list is its height when dropped down, as usual in
// Windows templates, so the rows do not really overlap.
const NxDlgItem kRoutersItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Implied Rules", kGroup, 6, 6, 318, 86},
    {IDC_RT_ESTABLISHED, NX_CTL_BUTTON, " Accept &Established TCP Connections:", kCheck, 12, 20, 224, 10},
    {IDC_RT_ESTABLISHED_P, NX_CTL_COMBOBOX, "", kList, 244, 18, 74, 60},
    {IDC_RT_RIP, NX_CTL_BUTTON, " Accept &RIP:", kCheck, 12, 34, 224, 10},
    {IDC_RT_RIP_P, NX_CTL_COMBOBOX, "", kList, 244, 32, 74, 60},
    {IDC_RT_DOMAIN_UDP, NX_CTL_BUTTON, " Accept Domain Name Over &UDP (Queries):", kCheck, 12, 48, 224, 10},
    {IDC_RT_DOMAIN_UDP_P, NX_CTL_COMBOBOX, "", kList, 244, 46, 74, 60},
    {IDC_RT_DOMAIN_TCP, NX_CTL_BUTTON, "Accept Domain Name Over &TCP (Zone Transfer):", kCheck, 12, 62, 224, 10},
    {IDC_RT_DOMAIN_TCP_P, NX_CTL_COMBOBOX, "", kList, 244, 60, 74, 60},
    {IDC_RT_ICMP, NX_CTL_BUTTON, " Accept &ICMP:", kCheck, 12, 76, 224, 10},
    {IDC_RT_ICMP_P, NX_CTL_COMBOBOX, "", kList, 244, 74, 74, 60},
};

// All-zero rectangles leave the placing to the layer, which works from the rows, so their order
// here is what shapes the page. The space that opens each caption is part of the text.
const NxDlgItem kServicesItems[] = {
    {IDC_SRV_RPC, NX_CTL_BUTTON, " Enable RP&C Control", kCheck, 0, 0, 0, 0},
    {IDC_SRV_FTPDATA, NX_CTL_BUTTON, " Enable FTP &PORT Data Connections", kCheck, 0, 0, 0, 0},
    {IDC_SRV_FTPPASV, NX_CTL_BUTTON, " Enable FTP P&ASV Data Connections", kCheck, 0, 0, 0, 0},
    {IDC_SRV_RSHSTDERR, NX_CTL_BUTTON, " Enable &RSH/REXEC Reverse stderr Connections", kCheck, 0, 0, 0, 0},
};

// Each label comes right before its field, because the shortcut letter of a label moves the focus
// to the next control that can take it: the one in "&Mail Alert Command:" leads to
// IDC_LOG_MAILCMD. A row put between the two would take the shortcut away. IDC_LOG_IKE and
// IDC_LOG_KERNEL are the boxes that CPropLogging hides when there are no encryption methods. The
// three track buttons come last, so the end of the dialog closes their group.
const NxDlgItem kLoggingItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Excessive Log Grace Period (Seconds):", 0, 0, 0, 0, 0},
    {IDC_LOG_GRACE, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_LOG_GRACE_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Popup Alert Command:", 0, 0, 0, 0, 0},
    {IDC_LOG_ALERTCMD, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Mail Alert Command:", 0, 0, 0, 0, 0},
    {IDC_LOG_MAILCMD, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&SNMP Trap Alert Command:", 0, 0, 0, 0, 0},
    {IDC_LOG_SNMPCMD, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "User &Defined Alert Command:", 0, 0, 0, 0, 0},
    {IDC_LOG_USERCMD, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Anti Spoof Alert Command:", 0, 0, 0, 0, 0},
    {IDC_LOG_SPOOFCMD, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "User Authentication Alert &Command:", 0, 0, 0, 0, 0},
    {IDC_LOG_USERAUTHCMD, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_LOG_ESTABLISHED, NX_CTL_BUTTON, "Log Established &TCP Packets", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Log Viewer Resolver Page Timeout (Seconds):", 0, 0, 0, 0, 0},
    {IDC_LOG_PAGETIMEOUT, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_LOG_PAGETIMEOUT_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
    {IDC_LOG_IKE, NX_CTL_BUTTON, "Log I&KE negotiations", kCheck, 0, 0, 0, 0},
    {IDC_LOG_KERNEL, NX_CTL_BUTTON, "Log encryption kernel e&vents", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Track: ", kGroup, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "IP &Options Drop ", 0, 0, 0, 0, 0},
    {IDC_LOG_IPOPTS_NONE, NX_CTL_BUTTON, "None", kFirstRadio, 0, 0, 0, 0},
    {IDC_LOG_IPOPTS_LOG, NX_CTL_BUTTON, "Log", kRadio, 0, 0, 0, 0},
    {IDC_LOG_IPOPTS_ALERT, NX_CTL_BUTTON, "Alert", kRadio, 0, 0, 0, 0},
};

// LVS_SINGLESEL limits the list to one selected server at a time, and LVS_SHOWSELALWAYS keeps that
// selection visible once the focus has moved on to a button such as Edit or Remove. The null
// server label starts empty and the remark starts hidden; both have ids of their own so that code
// can reach them, unlike the IDC_STATIC rows, which share one id. The three buttons follow the
// proxy fields, so Tab reaches them after those.
const NxDlgItem kSecServersItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Telnet Welcome Message File:", 0, 0, 0, 0, 0},
    {IDC_SS_TELNET_MSG, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&FTP Welcome Message File:", 0, 0, 0, 0, 0},
    {IDC_SS_FTP_MSG, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Client Authentication Welcome File:", 0, 0, 0, 0, 0},
    {IDC_SS_CLIENT_MSG, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Rlogin &Welcome Message File:", 0, 0, 0, 0, 0},
    {IDC_SS_RLOGIN_MSG, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&SMTP Welcome Message:", 0, 0, 0, 0, 0},
    {IDC_SS_SMTP_MSG, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    // The servers' list stays out of the group boxes: a reader may use it
    // while the boxes are greyed with their contents.
    {IDC_STATIC, NX_CTL_STATIC, "&HTTP Servers: ", 0, 0, 0, 0, 0},
    {IDC_SS_SERVERS, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0,
     0, 0, 0},
    {IDC_SS_NULL_LABEL, NX_CTL_STATIC, "", 0, 0, 0, 0, 0},
    {IDC_SS_REMARK, NX_CTL_STATIC,
     "Remark: You have specified only one HTTP server.  This allows the user to omit the server name from the URL "
     "in HTTP requests.",
     NXS_HIDDEN, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "HTTP Next Proxy:", kGroup, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "H&ost:", 0, 0, 0, 0, 0},
    {IDC_SS_PROXY_HOST, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Port:", 0, 0, 0, 0, 0},
    {IDC_SS_PROXY_PORT, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_SS_NEW, NX_CTL_BUTTON, "&New...", kButton, 0, 0, 0, 0},
    {IDC_SS_EDIT, NX_CTL_BUTTON, "&Edit", kButton, 0, 0, 0, 0},
    {IDC_SS_REMOVE, NX_CTL_BUTTON, "&Remove", kButton, 0, 0, 0, 0},
};

// The three reauthentication buttons form one group, which the WS_GROUP on OK closes; without that
// flag the arrow keys would run on from the radio buttons to OK and Cancel. The standard ids IDOK
// and IDCANCEL let Enter and Escape work as usual, with OK as the default button. The host and
// port labels have their own ids, so they can be changed along with their fields.
const NxDlgItem kHttpServerItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Logical Name:", 0, 0, 0, 0, 0},
    {IDC_HTTP_NAME, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_HTTP_HOST_LABEL, NX_CTL_STATIC, "&Host:", 0, 0, 0, 0, 0},
    {IDC_HTTP_HOST, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_HTTP_PORT_LABEL, NX_CTL_STATIC, "&Port:", 0, 0, 0, 0, 0},
    {IDC_HTTP_PORT, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_HTTP_NULL, NX_CTL_BUTTON, "Server For &Null Requests", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Reauthentication:  ", kGroup, 0, 0, 0, 0},
    {IDC_HTTP_REAUTH_STANDARD, NX_CTL_BUTTON, "&Standard", kFirstRadio, 0, 0, 0, 0},
    {IDC_HTTP_REAUTH_POST, NX_CTL_BUTTON, "POST &Request", kRadio, 0, 0, 0, 0},
    {IDC_HTTP_REAUTH_EVERY, NX_CTL_BUTTON, "&Every Request", kRadio, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", kButton, 0, 0, 0, 0},
};

// The session timeout is in minutes, while the timeouts on the Security Policy page are in
// seconds. The unit stands only in the captions, so a value must not be carried from one page to
// the other unconverted.
const NxDlgItem kAuthFilesItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "User Authentication:", kGroup, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Session Timeout (Minutes):", 0, 0, 0, 0, 0},
    {IDC_AUTH_TIMEOUT, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_AUTH_TIMEOUT_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Client Authentication:", kGroup, 0, 0, 0, 0},
    {IDC_AUTH_WAIT_MODE, NX_CTL_BUTTON, "&Enable Wait Mode", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Authentication Failure Track: ", kGroup, 0, 0, 0, 0},
    {IDC_AUTH_TRACK_NONE, NX_CTL_BUTTON, "&None", kFirstRadio, 0, 0, 0, 0},
    {IDC_AUTH_TRACK_LOG, NX_CTL_BUTTON, "&Log", kRadio, 0, 0, 0, 0},
    {IDC_AUTH_TRACK_ALERT, NX_CTL_BUTTON, "&Alert", kRadio, 0, 0, 0, 0},
};

// The eight rows above the Method frame are the ones that CPropOpenshield::ApplyMethodRule
// switches, which is why even the labels and the unit have ids. A new limit needs its controls
// added to the kControls list there too, or it stays enabled while None is chosen.
// IDC_SYN_TIMEOUT_LABEL must stay on the page in any case: the rule reads the current state from
// it and does nothing without it.
const NxDlgItem kOpenshieldItems[] = {
    {IDC_SYN_TIMEOUT_LABEL, NX_CTL_STATIC, "&Timeout:", 0, 0, 0, 0, 0},
    {IDC_SYN_TIMEOUT, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_SYN_TIMEOUT_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
    {IDC_SYN_TIMEOUT_UNIT, NX_CTL_STATIC, "Seconds", 0, 0, 0, 0, 0},
    {IDC_SYN_MAX_LABEL, NX_CTL_STATIC, "&Maximum Sessions: ", 0, 0, 0, 0, 0},
    {IDC_SYN_MAX, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_SYN_MAX_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
    {IDC_SYN_WARNING, NX_CTL_BUTTON, "&Display warning messages", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Method", kGroup, 0, 0, 0, 0},
    {IDC_SYN_NONE, NX_CTL_BUTTON, "&None", kFirstRadio, 0, 0, 0, 0},
    {IDC_SYN_GATEWAY, NX_CTL_BUTTON, "&SYN Gateway", kRadio, 0, 0, 0, 0},
    {IDC_SYN_PASSIVE, NX_CTL_BUTTON, "&Passive SYN Gateway", kRadio, 0, 0, 0, 0},
};

// The fields hold whole numbers in different units: seconds for the two time-outs, users for the
// cache, days for the password and entries for the size limit. The expiration check box serves as
// the caption of the days field, so "Days:" has no shortcut letter of its own.
const NxDlgItem kLdapItems[] = {
    {IDC_LDAP_USE, NX_CTL_BUTTON, "&Use LDAP Account Management", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Time-out on LDAP &Requests (Seconds):", 0, 0, 0, 0, 0},
    {IDC_LDAP_REQUEST_TIMEOUT, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Time-out on &Cached Users (Seconds):", 0, 0, 0, 0, 0},
    {IDC_LDAP_CACHE_TIMEOUT, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Cache &Size (Users):", 0, 0, 0, 0, 0},
    {IDC_LDAP_CACHE_SIZE, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_LDAP_IS_EXPIRATION, NX_CTL_BUTTON, "&Password Expires After:", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Days:", 0, 0, 0, 0, 0},
    {IDC_LDAP_EXPIRATION, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Allow Account Unit to Return (Entries):", 0, 0, 0, 0, 0},
    {IDC_LDAP_SIZE_LIMIT, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_LDAP_DISPLAY_DN, NX_CTL_BUTTON, "Display User's &DN at Login", kCheck, 0, 0, 0, 0},
};

// The two SPI limits use kEdit because they are hexadecimal: a value such as 1a0 could not be
// typed into a kNumber field. The two renegotiation periods differ in unit, so one hour is 3600 in
// the IPSEC field but 60 in the IKE field. In the SKIP fields 0 is a valid entry and means no
// limit by time or by bytes, so it must not be treated as a missing value.
const NxDlgItem kEncryptionItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Renegotiate I&PSEC Security Associations every", 0, 0, 0, 0, 0},
    {IDC_ENC_IPSEC_RENEG, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_ENC_IPSEC_UNIT, NX_CTL_STATIC, "seconds", 0, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Renegotiate I&KE Security Associations every", 0, 0, 0, 0, 0},
    {IDC_ENC_IKE_RENEG, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_ENC_IKE_UNIT, NX_CTL_STATIC, "minutes", 0, 0, 0, 0, 0},
    {IDC_ENC_SPI_GROUP, NX_CTL_BUTTON, "Manual IPSEC", kGroup, 0, 0, 0, 0},
    {IDC_ENC_SPI_LABEL, NX_CTL_STATIC, "SPI allocation range (hex):", 0, 0, 0, 0, 0},
    {IDC_ENC_SPI_FROM_LABEL, NX_CTL_STATIC, "&From", 0, 0, 0, 0, 0},
    {IDC_ENC_SPI_FROM, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_ENC_SPI_TO_LABEL, NX_CTL_STATIC, "&To", 0, 0, 0, 0, 0},
    {IDC_ENC_SPI_TO, NX_CTL_EDIT, "", kEdit, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "SKIP", kGroup, 0, 0, 0, 0},
    {IDC_ENC_EXPORTABLE, NX_CTL_BUTTON, " Enable E&xportable SKIP", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Change SKIP Session Key :", 0, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Every", 0, 0, 0, 0, 0},
    {IDC_ENC_SKIP_TIME, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Seconds (0 for infinity)", 0, 0, 0, 0, 0},
    {IDC_ENC_SKIP_BYTES_OR, NX_CTL_STATIC, "or", 0, 0, 0, 0, 0},
    {IDC_ENC_SKIP_BYTES_LABEL, NX_CTL_STATIC, "E&very", 0, 0, 0, 0, 0},
    {IDC_ENC_SKIP_BYTES, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_ENC_SKIP_BYTES_UNIT, NX_CTL_STATIC, "Bytes (0 for infinity)", 0, 0, 0, 0, 0},
};

// The spin button belongs to the interval and has to stay directly under its row. The port field
// has none, and is typed in.
const NxDlgItem kLoadsteerItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Servers Load Balancing ", kGroup, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Load Measurement Interval (Seconds):", 0, 0, 0, 0, 0},
    {IDC_LB_PERIOD, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
    {IDC_LB_PERIOD_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Load &Agents Port:", 0, 0, 0, 0, 0},
    {IDC_LB_PORT, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
};

// The explanatory lines are static texts with their own ids, so code can grey or hide each one
// with the option it describes.
const NxDlgItem kHaItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "High Availability Options", kGroup, 0, 0, 0, 0},
    {IDC_HA_CLUSTERS, NX_CTL_BUTTON, "&Enable Gateway Clusters", kCheck, 0, 0, 0, 0},
    {IDC_HA_CLUSTERS_TEXT, NX_CTL_STATIC, "Gateways may be grouped into clusters that share one policy.", 0, 0, 0, 0,
     0},
    {IDC_HA_INSTALL_ALL, NX_CTL_BUTTON, "&Install on Gateway Clusters only if it can be installed on ALL members",
     kCheck, 0, 0, 0, 0},
    {IDC_HA_INSTALL_NOTE, NX_CTL_STATIC, "Note: otherwise the policy is installed on the members that accept it.", 0,
     0, 0, 0, 0},
    {IDC_HA_BACKUP, NX_CTL_BUTTON, "Enable &Backup Gateway for Farlink connections", kCheck, 0, 0, 0, 0},
    {IDC_HA_BACKUP_TEXT, NX_CTL_STATIC, "A backup gateway takes over the Farlink connections of a gateway that fails.",
     0, 0, 0, 0, 0},
};

// Two independent choices with the same words: allocation has None and Log, exhaustion has None,
// Log and Alert. Each begins with kFirstRadio. If IDC_POOL_EXHAUST_NONE lost its group flag, and
// the label before it too, all five buttons would form one group, and choosing Log for exhaustion
// would clear the choice made for allocation.
const NxDlgItem kIpPoolItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "IP Pool NAT", kGroup, 0, 0, 0, 0},
    {IDC_POOL_ENABLE, NX_CTL_BUTTON, "Enable IP &Pool NAT for Farlink connections.", kCheck, 0, 0, 0, 0},
    {IDC_POOL_TRACK_LABEL, NX_CTL_STATIC, "IP Pool NAT track:", 0, 0, 0, 0, 0},
    {IDC_POOL_ALLOC_LABEL, NX_CTL_STATIC, "Address allocation and release", 0, 0, 0, 0, 0},
    {IDC_POOL_ALLOC_NONE, NX_CTL_BUTTON, "Non&e", kFirstRadio, 0, 0, 0, 0},
    {IDC_POOL_ALLOC_LOG, NX_CTL_BUTTON, "L&og", kRadio, 0, 0, 0, 0},
    {IDC_POOL_EXHAUST_LABEL, NX_CTL_STATIC, "Address exhaustion", WS_GROUP, 0, 0, 0, 0},
    {IDC_POOL_EXHAUST_NONE, NX_CTL_BUTTON, "&None", kFirstRadio, 0, 0, 0, 0},
    {IDC_POOL_EXHAUST_LOG, NX_CTL_BUTTON, "&Log", kRadio, 0, 0, 0, 0},
    {IDC_POOL_EXHAUST_ALERT, NX_CTL_BUTTON, "&Alert", kRadio, 0, 0, 0, 0},
};

// The WS_GROUP on "Minutes:" closes the group of the two expiry buttons, so the arrow keys stay
// between them and do not run on into the field. That field gives the period for the second
// button, IDC_DT_EXPIRES. The check boxes above stay outside the group because the first radio
// button opens it.
const NxDlgItem kDesktopItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Required Policy for &All Desktops:", 0, 0, 0, 0, 0},
    {IDC_DT_POLICY, NX_CTL_COMBOBOX, "", kList, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Verify that:", kGroup, 0, 0, 0, 0},
    {IDC_DT_INSTALLED, NX_CTL_BUTTON, "Desktop is Enforcing &Required Policy", kCheck, 0, 0, 0, 0},
    {IDC_DT_ALL_IFC, NX_CTL_BUTTON, "&Policy is Installed on All Interfaces", kCheck, 0, 0, 0, 0},
    {IDC_DT_NON_IP, NX_CTL_BUTTON, "&Only TCP/IP Protocols are Used", kCheck, 0, 0, 0, 0},
    {IDC_DT_SEND_LOG, NX_CTL_BUTTON, "&Generate Log", kCheck, 0, 0, 0, 0},
    {IDC_DT_SEND_WARNING, NX_CTL_BUTTON, "&Notify Desktop User", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Farlink:", kGroup, 0, 0, 0, 0},
    {IDC_DT_GETTOPO, NX_CTL_BUTTON, "Respond to &Unauthenticated Topology Requests (IKE and NXZ)", kCheck, 0, 0, 0, 0},
    {IDC_DT_CACHE_PASSWORDS, NX_CTL_BUTTON, "&Cache Static Passwords On Desktop", kCheck, 0, 0, 0, 0},
    {IDC_DT_NO_EXPIRY, NX_CTL_BUTTON, "&Desktop Does Not Invalidate", kFirstRadio, 0, 0, 0, 0},
    {IDC_DT_EXPIRES, NX_CTL_BUTTON, "Desktop &Invalidates Every", kRadio, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Minutes:", WS_GROUP, 0, 0, 0, 0},
    {IDC_DT_EXPIRY, NX_CTL_EDIT, "", kNumber, 0, 0, 0, 0},
};

// Gives two initializers, the array and its row count, so a row added to an array needs no other
// edit: kServicesItems becomes kServicesItems, 4. It needs the array itself; with a pointer sizeof
// would give a wrong count.
#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
// For arrays whose rows carry real rectangles. The width and height are in the same dialog units
// as the rows, and must be large enough to hold them.
#define NX_PLACED(id, caption, cx, cy, items) {id, caption, kPage, 0, 0, cx, cy, nullptr, 8, NX_ITEMS(items)}
// For arrays with all-zero rectangles: the page size is zero as well, and the layer works out
// both.
#define NX_LAID(id, caption, items) {id, caption, kPage, 0, 0, 0, 0, nullptr, 8, NX_ITEMS(items)}
// The order here has no effect on the sheet, whose page order comes from kPages in propsheet.cpp;
// a new page needs an entry in both tables. Traffic Control has no row because its installed maker
// builds that page. The HTTP server dialog is written out in full since both macros set the kPage
// style and it needs kDialog.
const NxDlgTemplate kTemplates[] = {
    NX_PLACED(IDD_PROP_SECURITY, "Security Policy", 330, 226, kSecurityItems),
    NX_LAID(IDD_PROP_SERVICES, "Services", kServicesItems),
    NX_LAID(IDD_PROP_LOGGING, "Log and Alert", kLoggingItems),
    NX_LAID(IDD_PROP_SECSERVERS, "Security Servers", kSecServersItems),
    NX_LAID(IDD_PROP_AUTHFILES, "Authentication", kAuthFilesItems),
    NX_LAID(IDD_PROP_OPENSHIELD, "Openshield", kOpenshieldItems),
    NX_LAID(IDD_PROP_LDAP, "LDAP", kLdapItems),
    NX_LAID(IDD_PROP_ENCRYPTION, "Encryption", kEncryptionItems),
    NX_LAID(IDD_PROP_LOADSTEER, "Loadsteer", kLoadsteerItems),
    NX_LAID(IDD_PROP_HA, "High Availability", kHaItems),
    NX_LAID(IDD_PROP_IPPOOL, "IP Pool NAT", kIpPoolItems),
    NX_PLACED(IDD_PROP_ROUTERS, "Access Lists", 330, 100, kRoutersItems),
    NX_LAID(IDD_PROP_DESKTOP, "Desktop Security", kDesktopItems),
    {IDD_HTTP_SERVER, "HTTP Server Definition", kDialog, 0, 0, 0, 0, nullptr, 8, NX_ITEMS(kHttpServerItems)},
};
#undef NX_LAID
#undef NX_PLACED
#undef NX_ITEMS

}  // namespace

// RwRunPolicyProperties calls this each time the command runs, before it makes the sheet and its
// pages, so it has to bear repeated calls.
void RwAddPropertiesResources()
{
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The templates are added in a single call, so finding one of them means that all are there; the
  // Desktop Security page stands for the whole table. If its template were ever registered
  // separately beforehand, the other dialogs would not be added.
  if (!NxFindDialogTemplate(IDD_PROP_DESKTOP))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
