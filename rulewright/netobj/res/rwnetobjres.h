// The resources of the network-object sheets other than the workstation's:
// the domain and address-range General pages, the VLAN and certificate
// dialogs, the tabs whose pages come with later parts of the editor, the
// sheets' captions and the messages of these pages.
#pragma once

enum : unsigned {
  // Domain General page.
  IDD_DOMAIN_GENERAL = 131,
  IDC_DOMAIN_NAME = 1018,
  IDC_DOMAIN_NAME_LABEL = 1431,
  IDC_DOMAIN_COMMENT = 1022,
  IDC_DOMAIN_COLOR = 1023,
  // Address-range General page.
  IDD_RANGE_GENERAL = 266,
  IDC_RANGE_NAME = 1018,
  IDC_RANGE_FIRST = 1019,
  IDC_RANGE_FIRST_LABEL = 1431,
  IDC_RANGE_LAST = 1270,
  IDC_RANGE_LAST_LABEL = 1432,
  IDC_RANGE_COMMENT = 1022,
  IDC_RANGE_COLOR = 1023,
  // VLAN Properties.
  IDD_VLAN_PROPERTIES = 1403,
  IDC_VLAN_NAME = 189,
  IDC_VLAN_NUMBER = 190,
  IDC_VLAN_PROTOCOL = 192,
  IDC_VLAN_NAME_LABEL = 1189,
  IDC_VLAN_NUMBER_LABEL = 1190,
  IDC_VLAN_PROTOCOL_LABEL = 1192,
  // Certificate Properties.
  IDD_CERTIFICATE_PROPERTIES = 1467,
  IDC_CERTIFICATE_NAME = 1468,
  // Tabs whose own pages are not part of this editor yet.
  IDD_CLUSTER_GENERAL = 1484,
  IDD_CLUSTER_MEMBERS = 435,
  IDD_DEVICE_GENERAL = 245,
  IDD_SWITCH_VLANS = 717,
  IDD_LOGICAL_GENERAL = 326,
  IDD_INTERFACE_GENERAL = 441,
  IDD_INTERFACE_SECURITY = 442,
  IDD_INTERFACE_TRAFFIC = 443,
};

// Adds them unless a table already has them. Once or more per process.
void RwAddNetObjResources();
