// The resources of the service-with-resource dialog: its template and its
// messages.
#pragma once

enum : unsigned {
  IDD_SERVICE_WITH_RESOURCE = 309,
  IDC_SWR_SERVICES = 1303,
  IDC_SWR_EDIT_SERVICE = 1302,
  IDC_SWR_RESOURCE_GROUP = 1306,
  IDC_SWR_RESOURCES = 1304,
  IDC_SWR_EDIT_RESOURCE = 1305,

  IDS_SWR_SERVICE_MISSING = 680,
  IDS_SWR_RESOURCE_MISSING = 681,
  IDS_SWR_ALREADY_USED = 569,
  IDS_SWR_VIEW = 684,
};

// Adds them unless a table already has them. Once or more per process.
void RwAddServiceWithResourceResources();
