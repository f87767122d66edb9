// The policy editor's resources: ids of its menus, tool bars, dialogs,
// pictures and strings, and the call that hands the tables to the layer.
#pragma once

#include "platform/core/basetypes.h"
#include "rules/res/rwdocres.h"

enum : UINT {
  // Menus (with their accelerator and tool-bar tables where they have them).
  IDR_MAINFRAME = 128,
  IDR_MENU_STANDARD = 401,
  IDR_MENU_ROUTERS = 402,
  IDR_MENU_VLAN = 403,
  IDR_CELL_MENUS = 135,

  // Dialogs and their controls.
  IDD_LOGIN = 219,
  IDC_LOGIN_SERVER = 1098,
  IDC_LOGIN_USER = 1099,
  IDC_LOGIN_PASSWORD = 1100,
  IDC_LOGIN_READONLY = 1191,
  IDC_LOGIN_READ_LABEL = 1347,
  IDC_PICTURE_STANDARD = 1308,
  IDC_PICTURE_OEM = 1309,
  IDC_PICTURE_ROUTERS = 1311,
  IDC_PICTURE_VLAN = 295,
  IDC_PICTURE_UNUSED = 534,
  IDD_ABOUT = 1479,

  // Strings.
  IDS_SOCKETS_FAILED = 104,
  IDS_AUTH_FAILED = 102,
  IDS_AUDIT_LOG = 236,
  IDS_OLD_PERMISSIONS = 276,
  IDS_USER_EMPTY = 282,
  IDS_PASSWORD_EMPTY = 283,
  IDS_SERVER_EMPTY = 284,
  IDS_UNLOAD_TARGET_FAILED = 215,
  IDS_CONNECTING = 529,
  IDS_WINSOCK_FAILED = 576,
  IDS_CANNOT_CONNECT = 588,
  IDS_LOCKED_BY = 600,
  IDS_ABOUT_VLAN = 729,
  IDS_ABOUT_ROUTERS = 731,
  IDS_BACKUP_FAILED = 755,
  IDS_BUILD = 764,
  IDS_PERMISSIONS_REDUCED = 61633,
  IDS_NOT_AUTHORIZED = 61654,
  IDS_ABOUT_GLOBAL = 61843,
  IDS_NO_DISPLAY = 61900,
  IDS_NO_POLICY = 61901,
  IDS_POLICY_UNREADABLE = 61902,
  IDS_FOLDER_LOCKED = 61903,
  IDS_ABOUT_PRODUCT = 61904,
  IDS_ABOUT_PRODUCT_ROUTERS = 61905,
  IDS_ABOUT_PRODUCT_VLAN = 61906,
  IDS_NO_POLICY_RIGHTS = 61907,
  IDS_NO_POLICY_HELD = 61908,
  IDS_NO_POLICY_IN_FOLDER = 61909,
  IDS_SECURITY_POLICY = 122,
  IDS_ADDRESS_TRANSLATION = 123,
  IDS_BANDWIDTH_POLICY = 238,
  IDS_COMPRESSION_POLICY = 5000,
  IDS_CANNOT_RUN_APPLICATION = 234,
  IDS_USERS = 596,
  IDS_NO_LOG_VIEWER = 662,
  IDS_NO_SYSTEM_STATUS = 663,
  IDS_NO_ACCOUNT_MANAGEMENT = 61717,
  IDS_NO_MONITOR = 61814,
  IDS_GLOBAL_EDITOR_TITLE = 61838,

  // Tab icons of the main view.
  IDI_TAB_SECURITY = 479,
  IDI_TAB_COMPRESSION = 480,
  IDI_TAB_BANDWIDTH = 481,
  IDI_TAB_ADDRESS_TRANSLATION = 487,
};

// Command ids the shell itself refers to.
enum : UINT {
  ID_POLICY_DELETE = 32950,
  ID_USER_APP_FIRST = 32926,
  ID_APP_ABOUT_CMD = 57664,
  ID_APP_EXIT_CMD = 57665,
  // The Exit that follows a lost connection (CloseAllAndExit): it runs only
  // from a loop no modal window, box or wait stands over.
  ID_EXIT_WHEN_UNWOUND = 32999,
};

// Names of the pictures (bitmap resources by their numbers).
#define RW_BITMAP_LOGIN_STANDARD "294"
#define RW_BITMAP_LOGIN_OEM "302"
#define RW_BITMAP_LOGIN_ROUTERS "450"
#define RW_BITMAP_LOGIN_VLAN "416"
#define RW_BITMAP_LOGIN_UNUSED "510"
#define RW_BITMAP_ABOUT "482"
#define RW_BITMAP_ABOUT_GLOBAL "523"

// Hands strings, menus, accelerators, tool bars, pictures and dialog
// templates to the layer (and the shared ones of common/res). Once per process.
void RwInstallResources();
// The tool-bar buttons of a menu id, for the mode tables (count through *count).
const UINT *RwToolBarButtons(UINT menuId, int *count);
