// Resources of the status viewer: ids, and the tables it hands over at start-up.
#pragma once

#include <string>

#include "platform/core/basetypes.h"

enum : UINT {
  // menus, tool bar, accelerators, document template
  IDR_MAINFRAME = 128,
  IDR_MODULE_POPUP = 175,
  // dialogs
  IDD_NB_ABOUT = 100,
  IDD_PP_GENERAL = 156,
  IDD_PP_NX = 222,
  IDD_PP_QD = 223,
  IDD_PP_COMPRESSION = 224,
  IDD_PP_HA = 225,
  IDD_NB_SELECT_MODULES = 163,
  IDD_NB_OPTIONS = 176,
  IDD_NB_ALERTS = 178,
  IDD_NB_AUTO_UPDATE = 221,
  // the module-selection dialogs' controls
  IDC_SEL_CLEAR = 1042,
  IDC_SEL_SPIN = 1045,
  IDC_SEL_ENABLED = 1047,
  IDC_SEL_INTERVAL_LABEL = 1048,
  IDC_SEL_INTERVAL = 1049,
  IDC_SEL_MINUTES = 1051,
  IDC_SEL_ALL = 1057,
  IDC_SEL_LIST = 1108,
  IDC_SEL_GROUP = 1109,
  // the Options dialog's combos, one per transition
  IDC_OPT_NOTINST_DISC = 1048,
  IDC_OPT_INST_NOTINST = 1049,
  IDC_OPT_INST_DISC = 1050,
  IDC_OPT_DISC_INST = 1051,
  IDC_OPT_DISC_NOTINST = 1052,
  IDC_OPT_NOTINST_INST = 1053,
  // the Alerts window's controls
  IDC_ALERT_CLOSE = 1000,
  IDC_ALERT_BEEP = 1003,
  IDC_ALERT_SHOW = 1004,
  IDC_ALERT_LIST = 1006,
  IDC_ALERT_CLEAR = 1054,
  IDC_ALERT_NOTE = 1055,
  // the arrow pictures of the Options dialog, one per row
  IDC_OPT_ARROW_FIRST = 1060,
  // pictures
  IDC_NB_ABOUT_LABEL = 1043,
  // strings
  IDS_OLE_INIT_FAILED = 100,
  IDS_GETTING_DATA = 101,
  IDS_DISCONNECTED_SUFFIX = 102,
  IDS_SOCKETS_INIT_FAILED = 104,
  IDS_SETTINGS_FILE = 105,
  IDS_ACTIONS_FAILED = 106,
  IDS_SERVER_DISCONNECTED = 110,
  IDS_STATUS_LINE_SIZE = 130,
  IDS_SHOW_HIDE_OBJECTS = 261,
  IDS_AUTOMATIC_UPDATE = 262,
  IDS_CONNECTING = 277,
  IDS_HELP_PROMPT = 57345,
  IDS_CANNOT_CONNECT = 61502,
  IDS_AUTH_FAILED = 61503,
  IDS_RUN_EDITOR_FAILED = 61504,
  IDS_RUN_LOGVIEWER_FAILED = 61505,
  IDS_LOCAL_MODE = 61508,
  IDS_KILL_QUESTION = 61509,
  IDS_NOT_AUTHORIZED = 61513,
  IDS_AUDIT_LOG = 61514,
  IDS_RUN_MONITOR_FAILED = 61515,
  // commands
  ID_NB_UPDATE_STATUS = 32776,
  ID_NB_RELOAD_MODULES = 32777,
  // Posted by the document: the refused status answers are told from the main loop.
  ID_NB_TELL_DAMAGED = 32781,
  ID_NB_LOG_VIEWER = 32778,
  ID_NB_POLICY_EDITOR = 32779,
  ID_NB_QUIT_ALL = 32780,
  ID_NB_ICONS_VIEW = 32784,
  ID_NB_DETAILS_VIEW = 32786,
  ID_NB_SHOW_HIDE = 32788,
  ID_NB_AUTO_UPDATE = 32789,
  ID_NB_QD_DETAILS = 32791,
  ID_NB_COMPRESSION_DETAILS = 32792,
  ID_NB_NX_DETAILS = 32796,
  ID_NB_MODULE_UPDATE = 32801,
  ID_NB_MODULE_HIDE = 32802,
  ID_NB_HA_DETAILS = 32803,
  ID_NB_OPTIONS = 32805,
  ID_NB_ALERTS = 32806,
  ID_NB_REALTIME_MONITOR = 32807,
  ID_NB_EXTERNAL_FIRST = 32926,
  ID_NB_EXTERNAL_LAST = 32935,
  // status bar panes
  ID_INDICATOR_SERVER = 59142,
  ID_INDICATOR_CLOCK = 59143,
  // the detail pages' controls
  IDC_PP_NAME = 1027,
  IDC_PP_COMMENT = 1028,
  IDC_PP_UPDATED = 1030,
  IDC_PP_CLUSTER = 1034,
  IDC_PP_IPADDR = 1035,
  IDC_PP_CLUSTER_LABEL = 1044,
  IDC_PP_FW_INSTALLED = 1049,
  IDC_PP_QD_INSTALLED = 1050,
  IDC_PP_COMPRESSION_INSTALLED = 1052,
  IDC_PP_HA_INSTALLED = 1037,
  IDC_PP_STATUS = 1099,
  IDC_PP_POLICY = 1034,
  IDC_PP_INSTALL_TIME = 1038,
  IDC_PP_ACCEPTED = 1035,
  IDC_PP_DROPPED = 1036,
  IDC_PP_LOGGED = 1037,
  IDC_PP_CONVERSATIONS = 1101,
  IDC_PP_PENDING_PACKETS = 1102,
  IDC_PP_PENDING_BYTES = 1103,
  IDC_PP_STARTED = 1045,
  IDC_PP_PRIORITY = 1046,
};

// The pictures of the login dialog (resource 172) and the About box (179).
#define NB_LOGIN_PICTURE "NB_LOGIN_172"
#define NB_ABOUT_PICTURE "NB_ABOUT_179"
#define NB_VERSION "4.1"
// The arrow between the old and the new state in the Options dialog (bitmap 135).
#define NB_ARROW_PICTURE "NB_ARROW_135"
// A product installed, and a refused one: their sizes and string 130's give
// the size of a status line.
#define NB_INSTALLED_PICTURE "icon_ss_installed"
#define NB_REJECT_PICTURE "bitmap_reject"
enum : UINT { IDS_USER_EMPTY = 282, IDS_PASSWORD_EMPTY = 283, IDS_SERVER_EMPTY = 284 };

// The shared code's message index -> this program's string id, ended by -1.
extern const int kNbMessageIds[];

// Strings, menus, accelerators, tool bar, dialog templates and pictures.
void NbInstallResources();
void NbInstallIcons();
// The bitmap name of icon id at size 16 or 32 ("NB_ICON_170_32").
std::string NbIconName(UINT iconId, int size);
