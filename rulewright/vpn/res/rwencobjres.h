// The resources of the encryption objects' sheets: the pages of a user's NXZ
// and IKE client encryption and the captions of the host scheme and key
// sheets (the host scheme pages' own resources come with them).
#pragma once

enum : unsigned {
  // Sheet captions (197 "IKE Properties", 61609 "NXZ Properties", 61610
  // "SKIP Properties" and 61635 "Manual IPSEC" are the action resources').
  IDS_CLIENT_NXZ_PROPERTIES = 198,
  IDS_MANUAL_IPSEC = 61635,
  IDS_EXPORTABLE_DH_KEY = 61748,
  IDS_DH_KEY = 61749,
  // Messages.
  IDS_IKE_PASSWORD_REQUIRED = 61561,

  // NXZ client encryption.
  IDD_CLIENT_NXZ = 413,
  IDC_CLIENT_NXZ_KEY_METHOD = 1176,
  IDC_CLIENT_NXZ_DATA_METHOD = 1177,
  IDC_CLIENT_NXZ_MD_NONE = 1206,
  IDC_CLIENT_NXZ_MD_MD5 = 1207,
  IDC_CLIENT_NXZ_EXPIRE = 187,
  IDC_CLIENT_NXZ_EXPIRE_SPIN = 186,
  // IKE client authentication.
  IDD_CLIENT_IKE_AUTH = 415,
  IDC_CLIENT_IKE_PASSWORD_CHECK = 298,
  IDC_CLIENT_IKE_PASSWORD = 217,
  IDC_CLIENT_IKE_PUBLIC_KEY = 1102,
  // IKE client encryption.
  IDD_CLIENT_IKE_ENC = 414,
  IDC_CLIENT_IKE_ESP = 218,
  IDC_CLIENT_IKE_AH = 219,
  IDC_CLIENT_IKE_SHA1 = 220,
  IDC_CLIENT_IKE_MD5 = 221,
  IDC_CLIENT_IKE_ENCRYPTION = 253,

  // The host scheme pages and the SPI page (see hostschemepages.h).
  IDD_HOST_NXZ_KEY_MANAGER = 338,
  IDD_HOST_NXZ_DH_KEY = 339,
  IDD_HOST_NXZ_ENCAPSULATION = 421,
  IDD_HOST_SKIP_KEY_MANAGER = 370,
  IDD_HOST_SKIP_DH_KEY = 369,
  IDD_HOST_IKE_GENERAL = 390,
  IDD_SPI_OPTIONS = 342,
};

// Adds them unless a table already has them; a page template another table
// already installed is kept. Once or more per process.
void RwAddEncryptionObjectResources();
