#include "netobj/res/rwhostres.h"

#include "netobj/res/rwnetobjres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

const NxStringResource kHostStrings[] = {
    {574, "Workstation Properties"},
    {756, "Gateway Cluster Properties"},
    {590, "Network Properties"},
    {669, "Address Range Properties"},
    {517, "Cannot edit this type of object"},
    {775, "4.1"},
    {101, "You are removing the Tunvara && Nexora from a machine with encryption. This will remove the defined "
          "encryption key. Are you sure?"},
    {103, "Get failed because no name was specified "},
    {233, "You have changed the name of this object, however it is referenced by at least one other object under "
          "the old name.\nPlease reselect this object (with its new name) in any other object that references it."},
    {661, "You have defined the gateway's encryption domain using its valid addresses, but you have not defined "
          "these addresses.\nYou can define valid addresses by editing the interfaces in the interfaces tab.  Note "
          "that \"Any\", \"Others\" , \"No Security Policy\" are not valid addresses for encryption."},
    {771, "Value is required: Gateway Cluster name.          "},
    {776, "Before you create a Gateway Cluster member you must define\na Gateway Cluster Network Object."},
    {5549, "Rename is not allowed, as the object has encryption data. \nTo rename the object, please disable the "
           "encryption first."},
    {61557, "WARNING: You have changed the IP address.\nCertificates that contain the old IP (you can view it in the "
            "certificate tab),\nneed to be regenerated.\n\t\tOK to continue?"},
    {61629, "The Encryption Method must be selected for its attributes to be edited or viewed."},
    {61637, "Are you sure you want to remove the encryption defined ?"},
    {61641, "The encryption method can not be defined without its specific parameters determined.  Either edit or "
            "remove the encryption method."},
    {61694, "NOTE: Encryption is not available on this system"},
    {61735, "WARNING: This operation will cause the Certificates and the IKE matching criteria to be removed.\nAre "
            "you sure you want to remove the Certificates and the IKE matching criteria defined for this "
            "workstation?"},
    {61800, "WARNING: Changing location to internal will cause the IKE matching criteria to be removed.\nAre you "
            "sure you want to remove the IKE matching criteria defined for this workstation?"},
    {61811, "There is another network object [%1] with the same IP address.\nAre you sure you want to continue?"},
    {61812, "There is another network [%1] with the same IP address and netmask.\nAre you sure you want to "
            "continue?"},
    {61848, "No interfaces defined."},
    {61850, "When working with Global Policies internal VPN & Nexora installed objects cannot be defined."},
    {61866, "Can not change network name while it is in use in a gateway's encryption domain, or in a logical "
            "server. All modifications will be aborted."},
    {61868, "All current gateway clusters have Quaydam installed.\nIn order to become a member, gateway %1 must "
            "install Quaydam,\nor else you need to define a gateway cluster which does not have Quaydam installed."},
};

const NxDlgItem kGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 0, 0, 0, 0},
    {IDC_HOST_NAME, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_ADDRESS_LABEL, NX_CTL_STATIC, "IP &Address:", 0, 0, 0, 0, 0},
    {IDC_HOST_ADDRESS, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_GET_ADDRESS, NX_CTL_BUTTON, "&Get address", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 0, 0, 0, 0},
    {IDC_HOST_COMMENT, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_COLOR_LABEL, NX_CTL_STATIC, "Co&lor:", 0, 0, 0, 0, 0},
    {IDC_HOST_COLOR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_MANAGEMENT, NX_CTL_BUTTON, " &Management Station", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_MEMBER, NX_CTL_BUTTON, "Mem&ber of Gateway Cluster: ", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_CLUSTER, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_THIRD_PARTY, NX_CTL_BUTTON, "Thi&rd Party Encryption Device", BS_AUTOCHECKBOX | NXS_HIDDEN, 0, 0, 0,
     0},
    {IDC_HOST_LOCATION_GROUP, NX_CTL_BUTTON, "Location: ", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_HOST_INTERNAL, NX_CTL_BUTTON, "&Internal", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_EXTERNAL, NX_CTL_BUTTON, "&External", BS_AUTORADIOBUTTON, 0, 0, 0, 0},
    {IDC_HOST_TYPE_GROUP, NX_CTL_BUTTON, "Type: ", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_HOST_HOST, NX_CTL_BUTTON, "&Host", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_GATEWAY, NX_CTL_BUTTON, "Gate&way", BS_AUTORADIOBUTTON, 0, 0, 0, 0},
    {IDC_HOST_MODULES_GROUP, NX_CTL_BUTTON, "Modules Installed", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_HOST_FIREWALL, NX_CTL_BUTTON, "Tunvara && &Nexora", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_VERSION_LABEL, NX_CTL_STATIC, "Version:", 0, 0, 0, 0, 0},
    {IDC_HOST_VERSION, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_GET_VERSION, NX_CTL_BUTTON, "Ge&t", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_BANDWIDTH, NX_CTL_BUTTON, "Quaydam", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_HOST_QDVER_LABEL, NX_CTL_STATIC, "Version:", 0, 0, 0, 0, 0},
    {IDC_HOST_QDVER, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_TABSTOP, 0, 0, 0, 0},
};

// The tabs of the workstation sheet whose pages come with their own dialogs:
// each shows its title here.
const NxDlgItem kInterfacesItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Interfaces", 0, 0, 0, 0, 0}};
const NxDlgItem kSnmpItems[] = {{IDC_STATIC, NX_CTL_STATIC, "SNMP", 0, 0, 0, 0, 0}};
const NxDlgItem kNatItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Address Translation", 0, 0, 0, 0, 0}};
const NxDlgItem kCertificatesItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Certificates", 0, 0, 0, 0, 0}};
// The VPN tab as far as this editor has it: the encryption domain's
// controls, the two notes and the list of schemes with their check boxes.
const NxDlgItem kVpnItems[] = {
    {IDC_VPN_DOMAIN_GROUP, NX_CTL_BUTTON, "Domain: ", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_VPN_DOMAIN_DISABLED, NX_CTL_BUTTON, "&Disabled", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_VPN_DOMAIN_VALID, NX_CTL_BUTTON, "&Valid Addresses(of Interfaces)", BS_AUTORADIOBUTTON, 0, 0, 0, 0},
    {IDC_VPN_DOMAIN_OTHER, NX_CTL_BUTTON, "&Other:", BS_AUTORADIOBUTTON, 0, 0, 0, 0},
    {IDC_VPN_DOMAIN_COMBO, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_VPN_MODULE_NOTE, NX_CTL_STATIC,
     "NOTE: Encryption settings are valid only if\n\"Tunvara && Nexora Installed\" is checked\nin the \"General\" "
     "section!",
     NXS_HIDDEN, 0, 0, 0, 0},
    {IDC_VPN_EMBEDDED_NOTE, NX_CTL_STATIC, "Not Supported for Embedded Machines", NXS_HIDDEN, 0, 0, 0, 0},
    {IDC_VPN_SCHEMES_GROUP, NX_CTL_BUTTON, "Encryption &schemes defined: ", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_VPN_SCHEMES, NX_CTL_LISTBOX, "", LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_VPN_EDIT, NX_CTL_BUTTON, "&Edit...", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
};
const NxDlgItem kAuthenticationItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Authentication", 0, 0, 0, 0, 0}};
const NxDlgItem kAccountUnitsItems[] = {{IDC_STATIC, NX_CTL_STATIC, "Account Units", 0, 0, 0, 0, 0}};

#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 0, 0, nullptr, 8, items, sizeof items / sizeof items[0]}
const NxDlgTemplate kHostTemplates[] = {
    NX_PAGE(IDD_HOST_GENERAL, "General", kGeneralItems),
    NX_PAGE(167, "Interfaces", kInterfacesItems),
    NX_PAGE(233, "SNMP", kSnmpItems),
    NX_PAGE(371, "NAT", kNatItems),
    NX_PAGE(521, "Certificates", kCertificatesItems),
    NX_PAGE(IDD_HOST_VPN, "VPN", kVpnItems),
    NX_PAGE(251, "Authentication", kAuthenticationItems),
    NX_PAGE(409, "Account Units", kAccountUnitsItems),
};
#undef NX_PAGE

}  // namespace

void RwAddHostResources()
{
  if (!NxFindString(61735))
    NxAddStringTable(kHostStrings, sizeof kHostStrings / sizeof kHostStrings[0]);
  if (!NxFindDialogTemplate(IDD_HOST_GENERAL))
    NxAddDialogTemplates(kHostTemplates, sizeof kHostTemplates / sizeof kHostTemplates[0]);
  RwAddNetObjResources();
}
