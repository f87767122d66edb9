// Template and texts of the router access-list operations (dialog 249).
#pragma once

#include "platform/core/basetypes.h"

// Has to match the template's row in the .cpp, which is looked up by this number.
constexpr UINT IDD_ROUTER_ACCESS_LIST = 249;
constexpr int IDC_ACL_ROUTER = 1176;
constexpr int IDC_ACL_VERIFY = 1180;
constexpr int IDC_ACL_VIEW = 1181;
constexpr int IDC_ACL_IMPORT = 1182;
constexpr int IDC_ACL_INTERFACE = 191;
constexpr int IDC_ACL_INTERFACE_LABEL = 193;
constexpr int IDC_ACL_DIRECTION_GROUP = 194;
constexpr int IDC_ACL_DISPLAY_GROUP = 195;
constexpr int IDC_ACL_INBOUND = 1183;
constexpr int IDC_ACL_OUTBOUND = 1184;
// Does not follow Outbound's 1184, and 1185 is a display button, so a direction cannot be reckoned
// as IDC_ACL_INBOUND plus an index.
constexpr int IDC_ACL_EITHERBOUND = 1376;
constexpr int IDC_ACL_ASCII = 1185;
constexpr int IDC_ACL_RULEBASE = 1186;

constexpr UINT IDS_ACL_NO_ROUTER = 717;
constexpr UINT IDS_ACL_NO_INTERFACE = 718;

void RwAddAccessListResources();
