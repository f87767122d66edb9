// The object wizards' pages (each 274 x 125 dialog units with its picture at
// the left edge), their strings and messages.
#pragma once

enum : unsigned {
  // Machine address page.
  IDD_WIZ_MACHINE = 1417,
  IDC_WIZ_IP_GET_EXP = 322,
  IDC_WIZ_IP_GET = 221,
  IDC_WIZ_IP_LABEL = 203,
  IDC_WIZ_IP = 202,
  // Gateway interfaces page.
  IDD_WIZ_GATEWAY = 1420,
  IDC_WIZ_IFS_GET_EXP = 323,
  IDC_WIZ_IFS_GET = 228,
  IDC_WIZ_IFS = 230,
  IDC_WIZ_IFS_ADD = 229,
  // Gateway encryption page.
  IDD_WIZ_GATEWAY_ENC = 1421,
  IDC_WIZ_ENC_CREATE = 233,
  IDC_WIZ_ENC_CREATE_EXP = 330,
  IDC_WIZ_ENC_WARNING = 234,
  IDC_WIZ_ENC_CA_KEY = 231,
  IDC_WIZ_ENC_DH_KEY = 232,
  // Anti-spoofing page.
  IDD_WIZ_ANTISPOOF = 1461,
  IDC_WIZ_AS_STATE = 317,
  IDC_WIZ_AS_INTERFACE = 321,
  IDC_WIZ_AS_OTHERS = 318,
  IDC_WIZ_AS_THISNET = 319,
  IDC_WIZ_AS_SPECIFIC = 320,
  IDC_WIZ_AS_SPECIFIC_TEXT = 1429,  // the third radio's text
  // Network page.
  IDD_WIZ_NETWORK = 1416,
  IDC_WIZ_NET_ADDRESS_LABEL = 207,
  IDC_WIZ_NET_ADDRESS = 204,
  IDC_WIZ_NET_MASK_LABEL = 205,
  IDC_WIZ_NET_MASK = 206,
  // Network-group page.
  IDD_WIZ_NETGROUP = 1460,
  IDC_WIZ_NETGROUP_EXP = 305,
  IDC_WIZ_NETGROUP_LIST = 316,
  // Address-translation pages.
  IDD_WIZ_ADTR = 1408,
  IDD_WIZ_ADTR_HIDE = 1462,
  IDC_WIZ_ADTR_RULE = 1191,
  IDC_WIZ_ADTR_RULE_EXP = 236,
  IDC_WIZ_ADTR_GEN_EXP = 235,
  IDC_WIZ_ADTR_VALID_LABEL = 1455,
  IDC_WIZ_ADTR_VALID = 1453,
  IDC_WIZ_ADTRHIDE_EXP = 324,
  IDC_WIZ_ADTRHIDE_AUTO = 325,
  IDC_WIZ_ADTRHIDE_FIXED = 326,
  // Server pages.
  IDD_WIZ_SERVER_GEN = 1413,
  IDD_WIZ_RADIUS = 1415,
  IDD_WIZ_CVP = 1423,
  IDD_WIZ_UFP = 1409,
  IDC_WIZ_SERVER_GEN_EXP = 238,
  IDC_WIZ_EXISTS = 1417,
  IDC_WIZ_NOT_EXISTS = 1420,
  // The texts of the two radios (too long for a radio's one line).
  IDC_WIZ_EXISTS_TEXT = 1427,
  IDC_WIZ_NOT_EXISTS_TEXT = 1428,
  IDC_WIZ_HOST_CHOOSE_EXP = 239,
  IDC_WIZ_RADIUS_HOST = 170,
  IDC_WIZ_RADIUS_EXP = 219,
  IDC_WIZ_RADIUS_SECRET = 211,
  IDC_WIZ_RADIUS_SECRET_LABEL = 175,
  IDC_WIZ_SERVER_HOST = 240,
  IDC_WIZ_UFP_CATEGORIES_EXP = 242,
  IDC_WIZ_UFP_DICTIONARY = 163,
  IDC_WIZ_UFP_CATEGORIES = 164,
  // Time pages.
  IDD_WIZ_TIME_HOURS = 1411,
  // The time object sheet's own message (its table holds it too).
  IDS_WIZ_TIME_NAME_TOO_LONG = 61867,
  // The rule-base wizard stopped by the close of the connection.
  IDS_WIZ_STOPPED_BY_CLOSE = 61889,
  // The rule-base wizard stopped by an object's save the server did not
  // answer while the wizard waited.
  IDS_WIZ_STOPPED_UNANSWERED = 61893,
  IDD_WIZ_TIME_WEEKDAYS = 1410,
  IDC_WIZ_HOURS_FIRST_EXP = 212,
  IDC_WIZ_HOURS_FROM1 = 213,
  IDC_WIZ_HOURS_TO1 = 214,
  IDC_WIZ_HOURS_SECOND_EXP = 215,
  IDC_WIZ_HOURS_FROM2_LABEL = 216,
  IDC_WIZ_HOURS_TO2_LABEL = 217,
  IDC_WIZ_HOURS_FROM2 = 1115,
  IDC_WIZ_HOURS_TO2 = 1116,
  IDC_WIZ_DAYS_EXP = 218,
  IDC_WIZ_MONDAY = 1408,  // to 1414, Sunday
  // Service-group page.
  IDD_WIZ_SERVICE_GROUP = 1412,
  IDC_WIZ_SGROUP_EXP = 252,
  IDC_WIZ_SGROUP_ALL = 1196,
  // Anti-virus pages.
  IDD_WIZ_AV_GEN = 1419,
  IDD_WIZ_AV_FTP = 1422,
  IDD_WIZ_AV_SMTP = 1488,
  IDC_WIZ_AV_GEN_EXP = 253,
  IDC_WIZ_AV_NO_CVP = 254,  // the second radio of the general page
  IDC_WIZ_AV_CHOOSE_EXP = 252,
  IDC_WIZ_AV_SERVER = 257,
  IDC_WIZ_AV_FTP_EXP = 259,
  IDC_WIZ_AV_SMTP_EXP = 260,
  IDC_WIZ_AV_CHECK = 1417,
  IDC_WIZ_AV_CURE = 1420,
  IDC_WIZ_AV_GETPUT_EXP = 258,
  IDC_WIZ_AV_GET = 1383,
  IDC_WIZ_AV_PUT = 1294,
};

// The check boxes of the offered services, in order.
inline constexpr int kWizServiceChecks[10] = {1280, 1285, 1216, 1226, 1236, 1281, 1293, 1282, 1283, 1284};

// Adds them unless a table already has them. Once or more per process.
void RwAddWizardResources();
