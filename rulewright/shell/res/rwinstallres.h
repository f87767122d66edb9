// Templates and texts of installing and uninstalling the policy and the
// user database: the target grid (483), the target list (226) and their strings.
#pragma once

#include "platform/core/basetypes.h"

constexpr UINT IDD_INSTALL_TARGET_LIST = 226;
constexpr UINT IDD_INSTALL_TARGETS = 483;
constexpr int IDC_TARGET_GRID = 407;
constexpr int IDC_SELECT_ALL = 418;
constexpr int IDC_CLEAR_ALL = 419;
constexpr int IDC_TARGET_GROUP = 1109;
constexpr int IDC_TARGET_LIST = 1108;
constexpr int IDC_TARGET_CLEAR = 1042;
constexpr int IDC_TARGET_ALL = 1057;
constexpr int IDC_TARGET_HOSTS = 1058;
constexpr int IDC_TARGET_ROUTERS = 1059;
constexpr int IDC_HELP_BUTTON = 57670;

void RwAddInstallResources();
