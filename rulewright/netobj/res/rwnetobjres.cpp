/*
 * Holds the strings and dialog templates of the network-object editors as constant tables and
 * hands them to the platform's resource lookup. Each item table lists the controls of one page or
 * dialog, and kTemplates ties these tables to dialog ids, captions and sizes. RwAddNetObjResources
 * registers both kinds after the device and server-operation resources, and it has to run before a
 * page or message from these tables is looked up by id.
 */
#include "netobj/res/rwnetobjres.h"

#include "netobj/res/rwdeviceres.h"

#include "common/res/serveropres.h"
#include "common/serveroperationdlg.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// Rows are in no numeric order. Code elsewhere names some of them by bare number, as
// CResGroupObjDlg does with 263, so renumbering a row breaks its users silently. Keep %1 when
// rewording a text, since it marks the place of an inserted one. Long texts are adjacent literals
// joined by the compiler, so the space that ends a piece is what keeps "will be " and "aborted."
// apart.
const NxStringResource kStrings[] = {
    {589, "Domain Properties"},
    {263, "All Protocols in group must be of same type"},
    {226, "Interface name must be unique"},
    {582, "Network must be specified!"},
    {647, "Attention: You have left this interface open!\n No security will be enforced on this interface!\n\n If  "
          "any of the other interfaces of this object is defined with  'others'\n or 'others+' as Valid Addresses then "
          "your internal adresses might be spoofed!\n\n Are you sure ?"},
    {5556, "Invalid Bandwidth value."},
    {5564, "T3 (45 Mbps)"},
    {5573, "T1(1.536 Mbps)"},
    {5574, "512 Kbps"},
    {5576, "256 Kbps"},
    {5577, "128 Kbps"},
    {5578, "64 Kbps"},
    {5579, "56 Kbps"},
    {5597, "10 Mb"},
    {5598, "E1 (2.048 Mbps)"},
    {5599, "1 Mb"},
    {61571, "You may not select a group that contains domains"},
    {618, "Router Properties"},
    {691, "Logical Server Properties"},
    {744, "Interface Properties"},
    {61668, "Switch Properties"},
    {61718, "Integrated FireWall Properties"},
    {61634, "Invalid address range!"},
    {27, "The Object you selected is not supported because it's include Cluster Gateway or Cluster Gateway "
         "Member.\nPlease change your selection to Object that don't include such Objects."},
    {135, "Tunvara & Nexora expects you to use a different IP address for this network\nbased on the Net Mask you "
          "have defined.\n\nsuggested IP address: "},
    {61564, "Can not change group name while it is in use in a gateway's encryption domain, or in a logical server. "
            "All modifications will be aborted."},
    {IDS_GROUP_RENAME_IN_USE, "Can not change group name while it is in use in %1. All modifications will be "
                              "aborted."},
    {61643, "Server must be specified!"},
    {61858, "The defined address range is already defined in %1.\n  Please change \"First IP address\" or \"Last IP "
            "address\" in General tab."},
};

// Rows follow keyboard order: Tab walks them from top to bottom, and a label's Alt letter moves to
// the next control that takes focus, so each label must stay directly above its field. Positions
// and sizes are all zero here, unlike in the tables placed by hand.
const NxDlgItem kDomainItems[] = {
    {IDC_DOMAIN_NAME_LABEL, NX_CTL_STATIC, "&Name:", 0, 0, 0, 0, 0},
    {IDC_DOMAIN_NAME, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 0, 0, 0, 0},
    {IDC_DOMAIN_COMMENT, NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 0, 0, 0, 0},
    {IDC_DOMAIN_COLOR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP, 0, 0, 0, 0},
};

// Control ids need to be unique only within one page, as lookups go through the page's own window.
// This page shares 1018, 1022 and 1023 with the domain page, but 1431 is the name label there and
// the label of the first address here.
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

// The network and logical-server pages are placed by hand: their radio
// groups stand side by side.
const NxDlgItem kNetworkItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 7, 9, 48, 8},
    {IDC_NETWORK_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 58, 7, 110, 12},
    {IDC_NETWORK_ADDRESS_LABEL, NX_CTL_STATIC, "&IP Address:", 0, 7, 27, 48, 8},
    {IDC_NETWORK_ADDRESS, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 58, 25, 80, 12},
    {IDC_NETWORK_GET_ADDRESS, NX_CTL_BUTTON, "&Get address", BS_PUSHBUTTON | WS_TABSTOP, 146, 24, 60, 14},
    {IDC_NETWORK_NETMASK_LABEL, NX_CTL_STATIC, "Net &Mask:", 0, 7, 45, 48, 8},
    {IDC_NETWORK_NETMASK, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 58, 43, 80, 12},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 7, 63, 48, 8},
    {IDC_NETWORK_COMMENT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 58, 61, 170, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 7, 81, 48, 8},
    {IDC_NETWORK_COLOR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 58, 79,
     80, 100},
    {IDC_NETWORK_LOCATION_GROUP, NX_CTL_BUTTON, "Location: ", BS_GROUPBOX, 7, 100, 106, 44},
    {IDC_NETWORK_INTERNAL, NX_CTL_BUTTON, "&Internal", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 113, 80, 10},
    {IDC_NETWORK_EXTERNAL, NX_CTL_BUTTON, "&External", BS_AUTORADIOBUTTON, 15, 127, 80, 10},
    {IDC_NETWORK_BROADCAST_GROUP, NX_CTL_BUTTON, "Broadcast: ", BS_GROUPBOX, 122, 100, 106, 44},
    {IDC_NETWORK_BROADCAST_ALLOW, NX_CTL_BUTTON, "&Allowed", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 130, 113,
     80, 10},
    {IDC_NETWORK_BROADCAST_DENY, NX_CTL_BUTTON, "&Disallowed", BS_AUTORADIOBUTTON, 130, 127, 80, 10},
};

// WS_GROUP on HTTP and on Server Load starts a radio group each; without the second one, picking
// Random would clear HTTP. Alt letters are kept distinct: Server Load uses V because S belongs to
// Servers, and Round Robin uses U because R belongs to Random. A combo's height includes its open
// list, so the colour combo at y 61 with height 100 does not cover the servers row at y 79 while
// closed.
const NxDlgItem kLogicalGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 7, 9, 48, 8},
    {IDC_LOGICAL_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 58, 7, 110, 12},
    {IDC_LOGICAL_ADDRESS_LABEL, NX_CTL_STATIC, "IP &Address:", 0, 7, 27, 48, 8},
    {IDC_LOGICAL_ADDRESS, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 58, 25, 80, 12},
    {IDC_LOGICAL_GET_ADDRESS, NX_CTL_BUTTON, "&Get address", BS_PUSHBUTTON | WS_TABSTOP, 146, 24, 60, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 7, 45, 48, 8},
    {IDC_LOGICAL_COMMENT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 58, 43, 170, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 7, 63, 48, 8},
    {IDC_LOGICAL_COLOR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 58, 61,
     80, 100},
    {IDC_LOGICAL_SERVERS_LABEL, NX_CTL_STATIC, "&Servers:", 0, 7, 81, 48, 8},
    {IDC_LOGICAL_SERVERS, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 58,
     79, 120, 100},
    {IDC_LOGICAL_PERSISTENT, NX_CTL_BUTTON, "Persistent Server Mode", BS_AUTOCHECKBOX | WS_TABSTOP, 58, 97, 120,
     10},
    {IDC_LOGICAL_TYPE_GROUP, NX_CTL_BUTTON, "Server's Type:", BS_GROUPBOX, 7, 113, 80, 44},
    {IDC_LOGICAL_HTTP, NX_CTL_BUTTON, "&HTTP", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 15, 126, 60, 10},
    {IDC_LOGICAL_OTHER, NX_CTL_BUTTON, "&Other", BS_AUTORADIOBUTTON, 15, 140, 60, 10},
    {IDC_LOGICAL_METHOD_GROUP, NX_CTL_BUTTON, "Balance Method: ", BS_GROUPBOX, 96, 113, 132, 80},
    {IDC_LOGICAL_SERVER_LOAD, NX_CTL_BUTTON, "Ser&ver Load", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 104, 126,
     110, 10},
    {IDC_LOGICAL_ROUND_TRIP, NX_CTL_BUTTON, "Round &Trip", BS_AUTORADIOBUTTON, 104, 139, 110, 10},
    {IDC_LOGICAL_ROUND_ROBIN, NX_CTL_BUTTON, "Ro&und Robin", BS_AUTORADIOBUTTON, 104, 152, 110, 10},
    {IDC_LOGICAL_RANDOM, NX_CTL_BUTTON, "&Random", BS_AUTORADIOBUTTON, 104, 165, 110, 10},
    {IDC_LOGICAL_DOMAIN, NX_CTL_BUTTON, "&Domain", BS_AUTORADIOBUTTON, 104, 178, 110, 10},
};

// Two lists side by side with the move buttons between them.
const NxDlgItem kGroupItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 7, 9, 40, 8},
    {IDC_GROUP_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 7, 120, 12},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 180, 9, 25, 8},
    {IDC_GROUP_COLOR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 207, 7,
     106, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 7, 26, 40, 8},
    {IDC_GROUP_COMMENT, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 24, 263, 12},
    {IDC_GROUP_OUT_LABEL, NX_CTL_STATIC, "No&t in Group:", 0, 7, 44, 120, 8},
    {IDC_GROUP_OUT, NX_CTL_LISTBOX, "",
     LBS_NOTIFY | LBS_SORT | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 7, 54, 125, 120},
    {IDC_GROUP_ADD, NX_CTL_BUTTON, "&Add   >", BS_PUSHBUTTON | WS_TABSTOP, 137, 92, 46, 14},
    {IDC_GROUP_REMOVE, NX_CTL_BUTTON, "<  &Remove", BS_PUSHBUTTON | WS_TABSTOP, 137, 112, 46, 14},
    {IDC_GROUP_IN_LABEL, NX_CTL_STATIC, "&In Group:", 0, 188, 44, 120, 8},
    {IDC_GROUP_IN, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP,
     188, 54, 125, 120},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 78, 182, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 135, 182, 50, 14},
    {IDC_GROUP_HELP, NX_CTL_BUTTON, "&Help", BS_PUSHBUTTON | WS_TABSTOP, 192, 182, 50, 14},
};

// Labels sit 2 units lower than their fields to line up with the text: fields at y 8, 26 and 44,
// labels at 10, 28 and 46. BS_DEFPUSHBUTTON makes Enter press OK.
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


// The description is a static text with an id, so code can replace its wording at run time while
// the user cannot type into it.
const NxDlgItem kInterfaceGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 12, 50, 8},
    {IDC_IFGEN_NAME, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 65, 10, 120, 12},
    {IDC_IFGEN_ADDRESS_LABEL, NX_CTL_STATIC, "Net &Address:", 0, 10, 30, 50, 8},
    {IDC_IFGEN_ADDRESS, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 65, 28, 120, 12},
    {IDC_IFGEN_NETMASK_LABEL, NX_CTL_STATIC, "Net &Mask:", 0, 10, 48, 50, 8},
    {IDC_IFGEN_NETMASK, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 65, 46, 120, 12},
    {IDC_IFGEN_DESCRIPTION, NX_CTL_STATIC, "Interface Description", 0, 10, 70, 220, 8},
    {IDC_IFGEN_NOTE, NX_CTL_STATIC, "Note: See Help for Interface name restrictions", 0, 10, 90, 220, 8},
};
// The six Valid Addresses radios are consecutive rows; the two combos come after them although
// they are drawn beside Others + and Specific. The None radio carries the next WS_GROUP, so spoof
// tracking is chosen separately, and a further address choice belongs above the combos. None uses
// the Alt letter E since N is taken by No security policy, and Alert uses R since A is Any.
const NxDlgItem kInterfaceSecurityItems[] = {
    {IDC_IFSEC_VALID_GROUP, NX_CTL_BUTTON, "Valid Addresses: ", BS_GROUPBOX, 7, 7, 226, 100},
    {IDC_IFSEC_ANY, NX_CTL_BUTTON, "&Any", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 20, 100, 10},
    {IDC_IFSEC_THIS_NET, NX_CTL_BUTTON, "&This net", BS_AUTORADIOBUTTON, 14, 33, 100, 10},
    {IDC_IFSEC_OPEN, NX_CTL_BUTTON, "&No security policy!", BS_AUTORADIOBUTTON, 14, 46, 100, 10},
    {IDC_IFSEC_OTHERS, NX_CTL_BUTTON, "&Others", BS_AUTORADIOBUTTON, 14, 59, 100, 10},
    {IDC_IFSEC_OTHERS_PLUS, NX_CTL_BUTTON, "Ot&hers +", BS_AUTORADIOBUTTON, 14, 72, 60, 10},
    {IDC_IFSEC_SPECIFIC, NX_CTL_BUTTON, "&Specific:", BS_AUTORADIOBUTTON, 14, 88, 60, 10},
    {IDC_IFSEC_OTHERS_COMBO, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP,
     80, 70, 140, 90},
    {IDC_IFSEC_SPECIFIC_COMBO, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP,
     80, 86, 140, 90},
    {IDC_IFSEC_TRACK_GROUP, NX_CTL_BUTTON, "Spoof Tracking: ", BS_GROUPBOX, 7, 112, 226, 28},
    {IDC_IFSEC_LOG_NONE, NX_CTL_BUTTON, "Non&e", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 124, 60, 10},
    {IDC_IFSEC_LOG, NX_CTL_BUTTON, "&Log", BS_AUTORADIOBUTTON, 80, 124, 60, 10},
    {IDC_IFSEC_ALERT, NX_CTL_BUTTON, "Ale&rt", BS_AUTORADIOBUTTON, 146, 124, 60, 10},
};
// The rate combos are CBS_DROPDOWN, so a rate can be typed as well as picked, and the text read
// from them may be anything. The unit labels start out empty and have ids through which code can
// fill them.
const NxDlgItem kInterfaceTrafficItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Bandwidth", BS_GROUPBOX, 7, 7, 226, 80},
    {IDC_IFQD_INBOUND, NX_CTL_BUTTON, "I&nbound Active", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 20, 100, 10},
    {IDC_IFQD_INBOUND_LABEL, NX_CTL_STATIC, "&Rate:", 0, 24, 36, 30, 8},
    {IDC_IFQD_INBOUND_RATE, NX_CTL_COMBOBOX, "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 56, 34, 130, 100},
    {IDC_IFQD_INBOUND_UNIT, NX_CTL_STATIC, "", 0, 190, 36, 40, 8},
    {IDC_IFQD_OUTBOUND, NX_CTL_BUTTON, "O&utbound Active", BS_AUTOCHECKBOX | WS_TABSTOP, 14, 52, 100, 10},
    {IDC_IFQD_OUTBOUND_LABEL, NX_CTL_STATIC, "Rat&e:", 0, 24, 68, 30, 8},
    {IDC_IFQD_OUTBOUND_RATE, NX_CTL_COMBOBOX, "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 56, 66, 130, 100},
    {IDC_IFQD_OUTBOUND_UNIT, NX_CTL_STATIC, "", 0, 190, 68, 40, 8},
};

// Expands to two initializers, the table's address and its row count, so kDomainItems gives its
// address and 6. It needs the array itself: with a pointer, sizeof would measure the pointer and
// the count would be wrong.
#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
// For pages whose controls have no hand-set places: the page's own position and size are zero too.
// A page with placed controls needs a row written out with its size.
#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 0, 0, nullptr, 8, NX_ITEMS(items)}
// WS_CHILD rows are pages for a property sheet, and the two WS_POPUP rows are dialogs of their
// own. A size has to hold the placed controls plus a margin. In the group dialog the lists cover x
// 7 to 132 and 188 to 313, which leaves 7 of 320 on each side, and the buttons end at y 196 of
// 203. Moving a control outward means enlarging its row here.
const NxDlgTemplate kTemplates[] = {
    NX_PAGE(IDD_DOMAIN_GENERAL, "General", kDomainItems),
    NX_PAGE(IDD_RANGE_GENERAL, "General", kRangeItems),
    {IDD_NETWORK_GENERAL, "General", WS_CHILD, 0, 0, 236, 152, nullptr, 8, NX_ITEMS(kNetworkItems)},
    {IDD_LOGICAL_GENERAL, "General", WS_CHILD, 0, 0, 236, 200, nullptr, 8, NX_ITEMS(kLogicalGeneralItems)},
    {IDD_GROUP_PROPERTIES, "Group Properties", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 320, 203, nullptr, 0,
     NX_ITEMS(kGroupItems)},
    {IDD_VLAN_PROPERTIES, "VLAN Properties", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 245, 66, nullptr, 0,
     NX_ITEMS(kVlanItems)},
    {IDD_INTERFACE_GENERAL, "General", WS_CHILD, 0, 0, 240, 110, nullptr, 8, NX_ITEMS(kInterfaceGeneralItems)},
    {IDD_INTERFACE_SECURITY, "Security", WS_CHILD, 0, 0, 240, 148, nullptr, 8, NX_ITEMS(kInterfaceSecurityItems)},
    {IDD_INTERFACE_TRAFFIC, "Traffic Control", WS_CHILD, 0, 0, 240, 95, nullptr, 8, NX_ITEMS(kInterfaceTrafficItems)},
};
#undef NX_PAGE

}  // namespace

// Strings and templates are tested separately, so if only one of the two tables is registered, the
// other is still added.
void RwAddNetObjResources()
{
  // Runs on every call, outside the checks below, which cover only the two tables of this file. It
  // therefore has to cope with repetition itself.
  RwAddDeviceResources();
  // Get address and Get version of the General tabs wait in the server operation window.
  NxAddServerOperationResources();
  // 61718 stands for all of kStrings. If that row were dropped, the lookup would no longer find
  // this table and each call would add it again; if another table defined the id first, none of
  // these strings would be added.
  if (!NxFindString(61718))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The address-range page stands for all nine templates in the same way, so its row must stay in
  // kTemplates.
  if (!NxFindDialogTemplate(IDD_RANGE_GENERAL))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
