// The resources of the key pages of a host's NXZ and SKIP sheets (Key
// Manager, DH Key, Encapsulation) and of the SPI key sheet.
#pragma once

enum : unsigned {
  // Pages.
  IDD_KEY_NXZ_MANAGER = 338,
  IDD_KEY_NXZ_DH = 339,
  IDD_KEY_SPI_OPTIONS = 342,
  IDD_KEY_SPI_GENERAL = 343,
  IDD_KEY_SKIP_DH = 369,
  IDD_KEY_SKIP_MANAGER = 370,
  IDD_KEY_NXZ_ENCAPS = 421,

  // Key Manager pages.
  IDC_KEYMGR_LOCAL = 1183,
  IDC_KEYMGR_REMOTE = 1184,
  IDC_KEYMGR_NONE = 1418,
  IDC_KEYMGR_STATIONS = 2000,
  IDC_KEY_BUTTON = 1182,  // Generate, Get or Read (the SPI page's Generate too)
  IDC_KEYMGR_ID = 1189,
  IDC_KEYMGR_DATE = 1188,
  IDC_KEYMGR_EXPONENT = 1205,
  IDC_KEYMGR_MODULUS = 1206,
  // DH Key pages.
  IDC_DHKEY_ID = 1208,
  IDC_DHKEY_DATE = 1204,
  IDC_DHKEY_PUBLIC = 1210,
  IDC_DHKEY_EXPIRY_LABEL = 1365,
  IDC_DHKEY_EXPIRY = 1205,
  IDC_DHKEY_WRITE = 1429,
  // Encapsulation page.
  IDC_ENCAPS_CHECK = 235,
  // SPI pages.
  IDC_SPI_VALUE = 1371,
  IDC_SPI_COMMENT = 1372,
  IDC_SPI_COLOR = 1373,
  IDC_SPI_ESP = 1191,
  IDC_SPI_AH = 1277,
  IDC_SPI_CRYPT_ALG = 1374,
  IDC_SPI_AUTH_ALG = 1375,
  IDC_SPI_BY_SEED = 1368,
  IDC_SPI_MANUALLY = 1369,
  IDC_SPI_SEED = 1276,
  IDC_SPI_CRYPT_KEY = 1283,
  IDC_SPI_AUTH_KEY = 1284,

  // Strings.
  IDS_KEY_GENERATE = 633,
  IDS_KEY_GET = 634,
  IDS_KEY_GENERATING_CA = 635,
  IDS_KEY_GENERATE_CA = 636,
  IDS_KEY_GETTING_CA = 637,
  IDS_KEY_GET_CA = 638,
  IDS_KEY_GENERATE_DH = 639,
  IDS_KEY_GET_DH = 640,
  IDS_KEY_GENERATING_DH = 641,
  IDS_KEY_GETTING_DH = 642,
  IDS_KEY_ASK_NEW_DH = 643,
  IDS_KEY_ASK_NEW_CA = 644,
  IDS_KEY_NEED_CA_GET = 667,
  IDS_KEY_READ = 714,
  IDS_KEY_A_MOMENT = 719,
  IDS_KEY_NEED_ANY_KEY = 61558,
  IDS_KEY_NEED_DH = 61559,
  IDS_KEY_NEED_EXPORTABLE_DH = 61560,
  IDS_KEY_ASK_REMOTE = 61599,
  IDS_KEY_NEED_CA_GENERATE = 61600,
  IDS_KEY_GENERATING_SKIP_CA = 61644,
  IDS_KEY_SAVE_SKIP = 61646,
  IDS_KEY_CANNOT_OPEN = 61647,
  IDS_KEY_READ_SKIP = 61648,
  IDS_KEY_NO_SKIP_KEY = 61651,
  IDS_KEY_REMOTE_FETCH = 61769,
  IDS_SPI_BAD_SEED = 127,
  IDS_SPI_BAD_VALUE = 202,
  IDS_SPI_ASK_NO_ENCRYPTION = 61638,
  IDS_SPI_ASK_NO_AUTHENTICATION = 61639,
  IDS_SPI_NEED_ONE = 61640,
};

// The messages of the unsigned key files, which have no string of their own.
inline constexpr const char kRwUdhReadFailed[] = "ReadKey Failed. UDH file might be corrupt.";
inline constexpr const char kRwUdhTranslationFailed[] = "DH key translation failed (WriteKey)";
inline constexpr const char kRwUdhWriteDone[] = "Write Successful";
inline constexpr const char kRwUdhWriteFailed[] = "Write Failed";

// Adds them unless a table already has them. Once or more per process.
void RwAddKeyPageResources();
