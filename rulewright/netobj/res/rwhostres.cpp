/*
 * Holds the texts and dialog layouts of the workstation sheet as constant tables and registers
 * them with the platform layer. Each page is an array of controls, and a template ties that array
 * to a dialog id, a tab title and a size. RwAddHostResources hands over the strings and the
 * templates, each behind a test for one known id, and then asks for the general network-object
 * resources. It has to run before a page or message that uses these ids is brought up. The tables
 * are read-only and have static storage, so pointers into them stay valid while the program runs.
 */
#include "netobj/res/rwhostres.h"

#include "netobj/res/rwnetobjres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/spinctrl.h"
#include "platform/qt/window.h"

namespace {

// Pairs of id and text, in no numeric order. Code elsewhere names these texts by number alone: the
// network page's AfxMessageBox(103, ...) shows the entry 103 here, so an id must not be changed on
// its own. Trailing blanks belong to the text; 61191 and 61192 both read "Name" and differ in
// nothing but the blanks. A %1 marks the place for a name filled in at run time and has to survive
// rewording. Entry 61735 has a second use: RwAddHostResources looks it up to tell whether the
// table is already registered.
const NxStringResource kHostStrings[] = {
    {574, "Workstation Properties"},
    // The Certificates tab.
    {61581, "Nickname  "},
    {5594, "CA          "},
    {5543, "Status     "},
    {32952, "Cannot add certificate when no CA Server exists.\n You must first define CA Server object."},
    {61804, "WARNING: Multi Certificates are supported only in Nexora version 4.1 modules.\nIf you'll create more "
            "than one certificate, the installation on this module will fail!"},
    {61802, "This Certificate is in use for IKE matching criteria.\nPrior to deleting this certificate, please remove "
            "the IKE matching criteria or define an alternative."},
    {61809, "This certificate is used in IKE authentication. Prior to deleting this certificate,\n define an "
            "alternative certificate or disable the IKE support."},
    {61590, "Are you sure you want to remove this certificate ?"},
    // The VPN tab.
    {61672, "Must Specify Encryption Domain!"},
    {659, "You have enabled encryption, but encryption domain is disabled"},
    {777, "Value is required: Backup Gateways name.          "},
    {783, "Wrong value: Backup Gateways must be Nexora Installed.          "},
    {756, "Gateway Cluster Properties"},
    {136, "Static"},
    {137, "Hide"},
    {143, "Valid IP Address:"},
    {144, "Hiding IP Address:"},
    {145, "When 'Add Rule' is enabled, a value in the IP Address field is required."},
    {146, "First Valid IP Address:"},
    {61192, "Name"},
    {61582, "Address"},
    {61583, "Network Mask"},
    {61191, "Name                    "},
    {722, "Number          "},
    {196, "Protocol                "},
    {5001, "Valid Addresses"},
    {5537, "Spoof Tracking"},
    {5538, "Inbound Bandwidth"},
    {5539, "Outbound Bandwidth"},
    {772, "Others"},
    {773, "No Security Policy"},
    {5540, "Log"},
    {559, "Alert"},
    {624, "None"},
    {279, "Getting Interfaces Information..."},
    {518, "SNMP Errors "},
    {726, "You have defined spoofing protection of type 'Others' or 'Others+' for all (protected) interfaces.\n\nThis "
          "is forbidden."},
    {727, "You have defined spoofing protection of type 'Others' or 'Others+'\nfor one interface, and of type 'Any' "
          "for another interface.\n\nThis  is forbidden."},
    {739, "Note that Bay circuit names must be replaced with the \n\n interface names, e.g. 'lin101201' , for the "
          "'Valid Addresses' \n\n AntiSpoofing to work"},
    {61833, "No interface is activated for this host (Inbound or Outbound).\n Do you want to continue?"},
    {61861, "Get interfaces operation will delete your previous Anti-Spoofing information.\n\nDo you want to "
            "continue?"},
    {778, "Value is required: IP Pool addresses allocation name.          "},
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
    // The Remove Object dialog shows four lines at most.
    {IDS_SCHEME_PEER_IN_RULES, "This object is the Allowed Peer Gateway of this encryption method in at least "
                               "one rule.\nAre you sure you want to remove the encryption defined ?"},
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
    {IDS_NETWORK_RENAME_IN_USE, "Can not change network name while it is in use in %1. All modifications will be "
                                "aborted."},
    {61868, "All current gateway clusters have Quaydam installed.\nIn order to become a member, gateway %1 must "
            "install Quaydam,\nor else you need to define a gateway cluster which does not have Quaydam installed."},
};

// Each row gives id, control kind, text, style, then x, y, width and height; all zero here, which
// leaves placing to the layer. Row order therefore matters: a group box takes in what follows it,
// so the check boxes that belong to no group stand before "Location: ". WS_GROUP on
// IDC_HOST_INTERNAL and IDC_HOST_HOST starts a new radio group each time; without the second one,
// choosing Gateway would clear the location choice. In a caption & marks the access key and &&
// shows one ampersand, so "Tunvara && &Nexora" reads "Tunvara & Nexora" with N as its key.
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
const NxDlgItem kInterfacesItems[] = {
    {IDC_IFTAB_LIST, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 7,
     236, 120},
    {IDC_IFTAB_ADD, NX_CTL_BUTTON, "&Add...", BS_PUSHBUTTON | WS_TABSTOP, 7, 134, 50, 14},
    {IDC_IFTAB_EDIT, NX_CTL_BUTTON, "&Edit...", BS_PUSHBUTTON | WS_TABSTOP, 64, 134, 50, 14},
    {IDC_IFTAB_REMOVE, NX_CTL_BUTTON, "&Remove", BS_PUSHBUTTON | WS_TABSTOP, 121, 134, 50, 14},
    {IDC_IFTAB_GET, NX_CTL_BUTTON, "&Get", BS_PUSHBUTTON | WS_TABSTOP, 193, 134, 50, 14},
};
// Uses the same IDC_IFTAB_ ids and positions as the Interfaces page, so code that finds its
// controls by id works on either one; the sole difference is the caption of the Get button. An id
// changed in one array has to change in the other to keep that true. The rows fit a 250 by 155
// page with a margin of 7: the list ends at 7 + 236 = 243, as does the last button at 193 + 50,
// and the buttons end at 134 + 14 = 148.
const NxDlgItem kVlansItems[] = {
    {IDC_IFTAB_LIST, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 7,
     236, 120},
    {IDC_IFTAB_ADD, NX_CTL_BUTTON, "&Add...", BS_PUSHBUTTON | WS_TABSTOP, 7, 134, 50, 14},
    {IDC_IFTAB_EDIT, NX_CTL_BUTTON, "&Edit...", BS_PUSHBUTTON | WS_TABSTOP, 64, 134, 50, 14},
    {IDC_IFTAB_REMOVE, NX_CTL_BUTTON, "&Remove", BS_PUSHBUTTON | WS_TABSTOP, 121, 134, 50, 14},
    {IDC_IFTAB_GET, NX_CTL_BUTTON, "&SNMP Get", BS_PUSHBUTTON | WS_TABSTOP, 193, 134, 50, 14},
};
// Placed by hand, with each label that names a field 2 units below that field's top (30 against
// 28, 138 against 136) so that their texts line up. A combo box's height includes its open list,
// as in Win32 templates: the method combo at 28 with height 60 reaches 88 only while dropped down,
// which is why it may overlap the rows below. The spin control must directly follow
// IDC_NAT_RETURN, because UDS_AUTOBUDDY attaches it to the control before it; a row put between
// them would get the number instead. UDS_SETBUDDYINT then writes the value into that edit, and
// UDS_NOTHOUSANDS keeps separators out of it.
const NxDlgItem kNatItems[] = {
    {IDC_NAT_ADD_RULE, NX_CTL_BUTTON, "&Add Automatic Address Translation Rules", BS_AUTOCHECKBOX | WS_TABSTOP, 10,
     10, 200, 10},
    {IDC_NAT_METHOD_LABEL, NX_CTL_STATIC, "&Translation Method: ", 0, 20, 30, 80, 8},
    {IDC_NAT_METHOD, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 105, 28, 100, 60},
    {IDC_NAT_ADDRESS_LABEL, NX_CTL_STATIC, "Valid IP Address:", 0, 20, 48, 80, 8},
    {IDC_NAT_ADDRESS, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 105, 46, 100, 12},
    {IDC_NAT_INSTALL_ON_LABEL, NX_CTL_STATIC, "&Install On:", 0, 20, 66, 80, 8},
    {IDC_NAT_INSTALL_ON, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 105,
     64, 100, 90},
    {IDC_NAT_POOL_GROUP, NX_CTL_BUTTON, "IP Pools", BS_GROUPBOX, 7, 88, 236, 70},
    {IDC_NAT_USE_POOL, NX_CTL_BUTTON, "&Use IP Pool NAT for &Farlink Connections", BS_AUTOCHECKBOX | WS_TABSTOP, 14,
     100, 200, 10},
    {IDC_NAT_POOL_LABEL, NX_CTL_STATIC, "Allocated IP &Pool Addresses from:", 0, 14, 118, 120, 8},
    {IDC_NAT_POOL, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 136, 116,
     100, 90},
    {IDC_NAT_RETURN_LABEL, NX_CTL_STATIC, "&Return unused addresses to IP Pool after:", 0, 14, 138, 140, 8},
    {IDC_NAT_RETURN, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 156, 136, 40, 12},
    {IDC_NAT_RETURN_SPIN, NX_CTL_SPIN, "", UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS |
     UDS_NOTHOUSANDS, 196, 136, 10, 12},
    {IDC_NAT_RETURN_UNIT, NX_CTL_STATIC, "Min", 0, 210, 138, 20, 8},
};
// Has the Interfaces page's geometry without a Get button, but ids of its own. LVS_SINGLESEL
// limits the selection to one row, so Edit and Remove have at most one certificate to act on, and
// LVS_SHOWSELALWAYS keeps that row marked when the focus moves to a button. A report list starts
// without columns and the template cannot supply them; they have to be added at run time.
const NxDlgItem kCertificatesItems[] = {
    {IDC_CERTTAB_LIST, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7,
     7, 236, 120},
    {IDC_CERTTAB_ADD, NX_CTL_BUTTON, "&Add...", BS_PUSHBUTTON | WS_TABSTOP, 7, 134, 50, 14},
    {IDC_CERTTAB_EDIT, NX_CTL_BUTTON, "&Edit...", BS_PUSHBUTTON | WS_TABSTOP, 64, 134, 50, 14},
    {IDC_CERTTAB_REMOVE, NX_CTL_BUTTON, "&Remove", BS_PUSHBUTTON | WS_TABSTOP, 121, 134, 50, 14},
};
// The VPN tab as far as this editor has it: the encryption domain's
// controls, the two notes and the list of schemes with their check boxes.
// Laid out by the layer: a group box holds what follows it, so the boxes that
// belong to no group come first.
const NxDlgItem kVpnItems[] = {
    {IDC_VPN_EXPORTABLE, NX_CTL_BUTTON, "E&xportable for Farlink", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_VPN_BACKUP, NX_CTL_BUTTON, "&Use Backup Gateways for Farlink Connections:", BS_AUTOCHECKBOX | WS_TABSTOP, 0,
     0, 0, 0},
    {IDC_VPN_BACKUP_COMBO, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 0, 0,
     0, 0},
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
    {IDC_VPN_LOGGING_GROUP, NX_CTL_BUTTON, "Traffic Control Logging", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_VPN_LOGGING, NX_CTL_BUTTON, "&Turn on Traffic Control Logging", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0, 0, 0},
};

// For pages whose controls carry no positions: the page size is zero too, and the layer works out
// both. General and VPN are built this way, while the pages placed by hand spell out their size
// below. The items argument must be the array itself, since sizeof on a pointer would give a wrong
// count. Counting this way also means that a row added to an array needs no other change.
#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 0, 0, nullptr, 8, items, sizeof items / sizeof items[0]}
// One entry per tab, found by its dialog id; the caption becomes the tab's title, and WS_CHILD is
// there because the pages sit inside a sheet. Sizes follow the contents: NAT is 165 high, not 155,
// because its "IP Pools" box ends at 88 + 70 = 158 and needs the margin of 7 below it. A control
// placed further down in an array calls for a larger height here. IDD_HOST_GENERAL doubles as the
// id that RwAddHostResources tests for, so that entry must stay in this table.
const NxDlgTemplate kHostTemplates[] = {
    NX_PAGE(IDD_HOST_GENERAL, "General", kGeneralItems),
    {IDD_HOST_INTERFACES, "Interfaces", WS_CHILD, 0, 0, 250, 155, nullptr, 8, kInterfacesItems,
     sizeof kInterfacesItems / sizeof kInterfacesItems[0]},
    {IDD_SWITCH_VLANS, "VLANs", WS_CHILD, 0, 0, 250, 155, nullptr, 8, kVlansItems,
     sizeof kVlansItems / sizeof kVlansItems[0]},
    {IDD_HOST_NAT, "NAT", WS_CHILD, 0, 0, 250, 165, nullptr, 8, kNatItems, sizeof kNatItems / sizeof kNatItems[0]},
    {521, "Certificates", WS_CHILD, 0, 0, 250, 155, nullptr, 8, kCertificatesItems,
     sizeof kCertificatesItems / sizeof kCertificatesItems[0]},
    NX_PAGE(IDD_HOST_VPN, "VPN", kVpnItems),
};
#undef NX_PAGE

}  // namespace

// May be called repeatedly, for instance by each caller about to open a host page: the first call
// registers the tables and later ones find them present. Strings and templates are tested
// separately, so if just one of the two is already there, the other is still added.
void RwAddHostResources()
{
  // One id stands for the whole table. On the first call 61735 is not found and all the strings go
  // in; on the next it is found and the table is skipped. If the entry were dropped from
  // kHostStrings, the table would be added again on each call; if another table brought in the
  // same id first, none of these strings would be registered.
  if (!NxFindString(61735))
    NxAddStringTable(kHostStrings, sizeof kHostStrings / sizeof kHostStrings[0]);
  // The same kind of test with the General page standing for all the templates, so a new page
  // needs an entry in kHostTemplates but no test of its own.
  if (!NxFindDialogTemplate(IDD_HOST_GENERAL))
    NxAddDialogTemplates(kHostTemplates, sizeof kHostTemplates / sizeof kHostTemplates[0]);
  // Stands outside both tests and so runs on each call, even when the host tables were registered
  // earlier.
  RwAddNetObjResources();
}
