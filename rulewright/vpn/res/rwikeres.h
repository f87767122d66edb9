// The resources of the IKE page of a host's IKE sheet.
#pragma once

enum : unsigned {
  IDD_IKE_PAGE = 390,
  IDC_IKE_METHODS = 1361,
  IDC_IKE_MD5 = 1280,
  IDC_IKE_SHA1 = 1281,
  IDC_IKE_PRESHARED = 1191,
  IDC_IKE_SECRETS = 189,
  IDC_IKE_SIGNATURES = 1277,
  IDC_IKE_CONFIGURE = 283,
  IDC_IKE_HYBRID = 519,
  IDC_IKE_AGGRESSIVE = 1284,
  IDC_IKE_SUBNETS = 780,

  IDS_IKE_VERSION = 775,
  IDS_IKE_NEED_AUTH = 61693,
  IDS_IKE_NEED_MATCHING = 769,
  IDS_IKE_NEED_METHOD = 61193,
  IDS_IKE_DROP_SECRETS = 61819,
  IDS_IKE_NO_CERTIFICATE = 5542,

  // Public-key matching (430, external gateways) and certificate matching
  // (1472, internal ones).
  IDD_PUBLIC_KEY_MATCH = 430,
  IDC_MATCH_CA = 366,
  IDC_MATCH_DN = 256,
  IDC_MATCH_DNS_IP = 257,
  IDC_MATCH_EMAIL = 258,
  IDC_MATCH_DN_TEXT = 285,
  IDC_MATCH_EMAIL_TEXT = 259,
  IDD_CERTIFICATE_MATCH = 1472,
  IDC_MATCH_CERTIFICATE = 370,
  IDS_MATCH_NEED_CA = 757,
  IDS_MATCH_NEED_DN = 61752,
  IDS_MATCH_BAD_DN = 61683,
  IDS_MATCH_NOTHING = 61724,
  IDS_MATCH_NEED_EMAIL = 61753,
};

// No string of its own: the page's text for a missing hash method.
inline constexpr const char kRwIkeNeedIntegrity[] = "Please select a data integrity method.";

// Adds them unless a table already has them. Once or more per process.
void RwAddIkePageResources();
