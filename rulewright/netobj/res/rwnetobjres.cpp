#include "netobj/res/rwnetobjres.h"

#include "common/res/serveropres.h"
#include "common/serveroperationdlg.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

const NxStringResource kStrings[] = {
    {589, "Domain Properties"},
    {618, "Router Properties"},
    {691, "Logical Server Properties"},
    {744, "Interface Properties"},
    {61668, "Switch Properties"},
    {61718, "Integrated FireWall Properties"},
    {61634, "Invalid address range!"},
    {61858, "The defined address range is already defined in %1.\n  Please change \"First IP address\" or \"Last IP "
            "address\" in General tab."},
};

const NxDlgItem kDomainItems[] = {
    {IDC_DOMAIN_NAME_LABEL, NX_CTL_STATIC, "&Name:", 0, 0, 0, 0, 0},
    {IDC_DOMAIN_NAME, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 0, 0, 0, 0},
    {IDC_DOMAIN_COMMENT, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 0, 0, 0, 0},
    {IDC_DOMAIN_COLOR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP, 0, 0, 0, 0},
};

const NxDlgItem kRangeItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 0, 0, 0, 0},
    {IDC_RANGE_NAME, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_RANGE_FIRST_LABEL, NX_CTL_STATIC, "&First IP address:", 0, 0, 0, 0, 0},
    {IDC_RANGE_FIRST, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_RANGE_LAST_LABEL, NX_CTL_STATIC, "&Last IP address:", 0, 0, 0, 0, 0},
    {IDC_RANGE_LAST, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 0, 0, 0, 0},
    {IDC_RANGE_COMMENT, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 0, 0, 0, 0},
    {IDC_RANGE_COLOR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP, 0, 0, 0, 0},
};

const NxDlgItem kVlanItems[] = {
    {IDC_VLAN_NAME_LABEL, NX_CTL_STATIC, "&Name:", 0, 10, 10, 50, 10},
    {IDC_VLAN_NAME, NX_CTL_EDIT, "", WS_TABSTOP, 65, 8, 110, 14},
    {IDC_VLAN_NUMBER_LABEL, NX_CTL_STATIC, "N&umber:", 0, 10, 28, 50, 10},
    {IDC_VLAN_NUMBER, NX_CTL_EDIT, "", WS_TABSTOP, 65, 26, 110, 14},
    {IDC_VLAN_PROTOCOL_LABEL, NX_CTL_STATIC, "&Protocol:", 0, 10, 46, 50, 10},
    {IDC_VLAN_PROTOCOL, NX_CTL_EDIT, "", WS_TABSTOP, 65, 44, 110, 14},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 185, 8, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 185, 26, 50, 14},
};

// The certificate dialog as far as this editor has it: the entry's name,
// and OK or Cancel.
const NxDlgItem kCertificateItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Nickname:", 0, 10, 10, 50, 10},
    {IDC_CERTIFICATE_NAME, NX_CTL_STATIC, "", 0, 65, 10, 110, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 185, 8, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 185, 26, 50, 14},
};

// Tabs whose pages come with their own dialogs: each shows its title here.
const NxDlgItem kClusterGeneralItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Gateway Cluster", 0, 0, 0, 0, 0}};
const NxDlgItem kClusterMembersItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Cluster Members", 0, 0, 0, 0, 0}};
const NxDlgItem kDeviceGeneralItems[] = {{IDC_STATIC, NX_CTL_STATIC, "General", 0, 0, 0, 0, 0}};
const NxDlgItem kVlansItems[] = {{IDC_STATIC, NX_CTL_STATIC, "VLANs", 0, 0, 0, 0, 0}};
const NxDlgItem kLogicalItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Logical Server", 0, 0, 0, 0, 0}};
const NxDlgItem kInterfaceGeneralItems[] = {{IDC_STATIC, NX_CTL_STATIC, "General", 0, 0, 0, 0, 0}};
const NxDlgItem kInterfaceSecurityItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Security", 0, 0, 0, 0, 0}};
const NxDlgItem kInterfaceTrafficItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Traffic Control", 0, 0, 0, 0, 0}};

#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 0, 0, nullptr, 8, NX_ITEMS(items)}
const NxDlgTemplate kTemplates[] = {
    NX_PAGE(IDD_DOMAIN_GENERAL, "General", kDomainItems),
    NX_PAGE(IDD_RANGE_GENERAL, "General", kRangeItems),
    {IDD_VLAN_PROPERTIES, "VLAN Properties", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 245, 66, nullptr, 0,
     NX_ITEMS(kVlanItems)},
    {IDD_CERTIFICATE_PROPERTIES, "Certificate Properties", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 245, 48,
     nullptr, 0, NX_ITEMS(kCertificateItems)},
    NX_PAGE(IDD_CLUSTER_GENERAL, "General", kClusterGeneralItems),
    NX_PAGE(IDD_CLUSTER_MEMBERS, "Cluster Members", kClusterMembersItems),
    NX_PAGE(IDD_DEVICE_GENERAL, "General", kDeviceGeneralItems),
    NX_PAGE(IDD_SWITCH_VLANS, "VLANs", kVlansItems),
    NX_PAGE(IDD_LOGICAL_GENERAL, "General", kLogicalItems),
    NX_PAGE(IDD_INTERFACE_GENERAL, "General", kInterfaceGeneralItems),
    NX_PAGE(IDD_INTERFACE_SECURITY, "Security", kInterfaceSecurityItems),
    NX_PAGE(IDD_INTERFACE_TRAFFIC, "Traffic Control", kInterfaceTrafficItems),
};
#undef NX_PAGE

}  // namespace

void RwAddNetObjResources()
{
  // Get address and Get version of the General tabs wait in the server operation window.
  NxAddServerOperationResources();
  if (!NxFindString(61718))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  if (!NxFindDialogTemplate(IDD_RANGE_GENERAL))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
