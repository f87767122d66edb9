// The network-object editors' resources: the workstation sheet's General tab
// and the other tabs' templates, and the editors' messages.
#pragma once

// Control ids of the General tab.
enum : unsigned {
  IDD_HOST_GENERAL = 1483,
  IDC_HOST_NAME = 1029,
  IDC_HOST_ADDRESS = 1030,
  IDC_HOST_ADDRESS_LABEL = 1031,
  IDC_HOST_COMMENT = 1015,
  IDC_HOST_COLOR_LABEL = 1405,
  IDC_HOST_COLOR = 1406,
  IDC_HOST_INTERNAL = 788,
  IDC_HOST_EXTERNAL = 790,
  IDC_HOST_LOCATION_GROUP = 787,
  IDC_HOST_TYPE_GROUP = 786,
  IDC_HOST_HOST = 1102,
  IDC_HOST_GATEWAY = 1103,
  IDC_HOST_MODULES_GROUP = 410,
  IDC_HOST_FIREWALL = 1104,
  IDC_HOST_VERSION_LABEL = 296,
  IDC_HOST_VERSION = 297,
  IDC_HOST_BANDWIDTH = 1105,
  IDC_HOST_QDVER_LABEL = 403,
  IDC_HOST_QDVER = 417,
  IDC_HOST_MANAGEMENT = 335,
  IDC_HOST_MEMBER = 334,
  IDC_HOST_CLUSTER = 1002,
  IDC_HOST_THIRD_PARTY = 492,
  IDC_HOST_GET_ADDRESS = 1027,
  IDC_HOST_GET_VERSION = 1028,
};

// Adds them unless a table already has them. Once or more per process.
void RwAddHostResources();
