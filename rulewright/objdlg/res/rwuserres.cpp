/*
 * Holds the texts and dialog templates for editing users, user templates and external LDAP groups,
 * along with the User Access dialog and the panels for the authentication schemes. Control lists
 * are written first and then gathered by three macros into one template table: full-size pages,
 * small scheme panels and a single popup dialog. The one function adds strings where they are
 * missing, but the templates as a block. It must have run before a sheet, panel or dialog is
 * created from these ids.
 */
#include "objdlg/res/rwuserres.h"

#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// Some texts end in a colon and a space, such as the track title and the VLAN protocol message.
// Keep that space, or text joined on behind them would run into the colon. Limits quoted in
// messages, like the 10 characters of the S/Key secret, are plain text and don't follow a change
// in the code that checks them.
const NxStringResource kStrings[] = {
    {IDS_USER_TEMPLATE_PROPERTIES, "User Definition Template"},
    {IDS_USER_PROPERTIES, "User Properties"},
    {IDS_AUTH_UNDEFINED, "Undefined"},
    {IDS_AUTH_SKEY, "S/Key"},
    {IDS_AUTH_SECURID, "SecurID"},
    {IDS_AUTH_OS_PASSWORD, "OS Password"},
    {IDS_AUTH_INTERNAL_PASSWORD, "Tunvara & Nexora Password"},
    {IDS_AUTH_RADIUS, "RADIUS"},
    {IDS_AUTH_DEFENDER, "AXENT Pathways Defender"},
    {IDS_AUTH_TACACS, "TACACS"},
    {IDS_CLUSTER_NOT_SUPPORTED,
     "The Object you selected is not supported because it's include Cluster Gateway or Cluster Gateway "
     "Member.\nPlease change your selection to Object that don't include such Objects."},
    {IDS_TIME_VALUES_INCORRECT, "To/From time values are incorrect. (Use hh:mm format)"},
    {IDS_USER_PASSWORD_EMPTY, "Password may not be empty!"},
    {IDS_SKEY_INSTALL_ON_REQUIRED, "\"Install on\" value is required !"},
    {IDS_USER_VIEW, "&View"},
    {IDS_NXZ_NEEDS_AUTH_METHOD, "Error: Authentication method can not be undefined if NXZ encryption is selected."},
    {IDS_AUTH_TRACK_TITLE, "Successful Authentication Track: "},
    {IDS_ENC_METHOD_NOT_SELECTED, "The Encryption Method must be selected for its attributes to be edited or viewed."},
    {IDS_SERVER_MISSING, "Server is Missing."},
    {IDS_VLAN_ALL_PROTOCOLS,
     "You have selected a VLAN using All Protocols. you can't select any other VLAN in this case."},
    {IDS_VLAN_SAME_PROTOCOL, "You can't select multiple vlans using the same protocol  description: "},
    {IDS_SKEY_NO_SECRET,
     " You have not defined any secret key.  You will have no way to recover the whole chain. It is recommended "
     "that you select the Print command to print the chain.\n\nWould you like to generate the chain anyway?"},
    {IDS_SKEY_SECRET_SHORT, "S/Key secret key must contain at least 10 characters."},
    {IDS_SKEY_CONFIDENTIAL, "- CONFIDENTIAL -"},
    {IDS_SKEY_FILE_FAILED, "Writing Skey File Failed"},
    {IDS_EXT_GROUP_PROPERTIES, "External User Group (LDAP)"},
    {IDS_LDAP_BAD_DN, "Bad LDAP DN syntax"},
    {IDS_LDAP_UNIT_MISSING, "Missing LDAP Account Unit"},
    {IDS_VALUE_REQUIRED, "Value is required!"},
    {IDS_ITEM_ALREADY_USED, "Selected item is already used!"},
};

// The base for edit fields. Single fields add to it: ES_PASSWORD to mask typing, ES_READONLY for
// text that is only shown, WS_GROUP to end a radio group before them.
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kColorCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP;
// Owner-drawn and without CBS_HASSTRINGS, so the control stores a value for each item and the
// owner paints it. CB_GETLBTEXT would give back that value, not a name.
constexpr DWORD kObjectCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
// The automatic style flips the check mark on a click by itself; a handler is needed only for what
// follows from the change.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Object lists: several objects move at once.
constexpr DWORD kObjectList = LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// The fields start at 135 because the longest label, the expiration date, runs from 10 to 132. The
// date format is stated only in that label; the field itself takes any text.
const NxDlgItem kGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 12, 80, 10},
    {IDC_USRGEN_NAME, NX_CTL_EDIT, "", kEdit, 135, 10, 160, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 32, 80, 10},
    {IDC_USRGEN_COMMENT, NX_CTL_EDIT, "", kEdit, 135, 30, 160, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 52, 80, 10},
    {IDC_USRGEN_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 135, 50, 90, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Expiration Date (dd-mmm-yyyy):", 0, 10, 72, 122, 10},
    {IDC_USRGEN_EXPIRATION, NX_CTL_EDIT, "", kEdit, 135, 70, 80, 14},
};

// Only the left list is sorted, so the groups a user belongs to stay in the order in which they
// are inserted. As the lists hold no strings, Windows asks the owner to compare two items when it
// sorts.
const NxDlgItem kGroupsItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Available Groups", 0, 10, 8, 110, 10},
    {IDC_USRGRP_AVAILABLE, NX_CTL_LISTBOX, "", kObjectList | LBS_SORT, 10, 20, 110, 160},
    {IDC_USRGRP_ADD, NX_CTL_BUTTON, "&Add >", kButton, 130, 70, 50, 14},
    {IDC_USRGRP_DELETE, NX_CTL_BUTTON, "< &Delete", kButton, 130, 92, 50, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Belongs to Groups", 0, 190, 8, 110, 10},
    {IDC_USRGRP_MEMBER, NX_CTL_LISTBOX, "", kObjectList, 190, 20, 110, 160},
};

// One source list feeds two targets, each with its own pair of buttons beside it: 35 and 55 for
// Source, which spans 20 to 90, and 125 and 145 for Destination, which spans 110 to 180. The
// repeated Add and Delete captions underline different letters so that each button has its own
// key.
const NxDlgItem kLocationItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Network Objects:", 0, 10, 8, 110, 10},
    {IDC_USRLOC_OBJECTS, NX_CTL_LISTBOX, "", kObjectList | LBS_SORT, 10, 20, 110, 160},
    {IDC_USRLOC_SRC_ADD, NX_CTL_BUTTON, "&Add >", kButton, 130, 35, 50, 14},
    {IDC_USRLOC_SRC_DELETE, NX_CTL_BUTTON, "< De&lete", kButton, 130, 55, 50, 14},
    {IDC_USRLOC_DST_ADD, NX_CTL_BUTTON, "A&dd >", kButton, 130, 125, 50, 14},
    {IDC_USRLOC_DST_DELETE, NX_CTL_BUTTON, "< D&elete", kButton, 130, 145, 50, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Source:", 0, 190, 8, 110, 10},
    {IDC_USRLOC_SOURCE, NX_CTL_LISTBOX, "", kObjectList, 190, 20, 110, 70},
    {IDC_STATIC, NX_CTL_STATIC, "Des&tination:", 0, 190, 98, 110, 10},
    {IDC_USRLOC_DEST, NX_CTL_LISTBOX, "", kObjectList, 190, 110, 110, 70},
};

// The Settings box has an id of its own, unlike plain labels and frames, because code has to find
// it to place the scheme's controls. Its 290 by 150 units must hold the largest panel, S/Key with
// 255 by 90.
const NxDlgItem kAuthenticationItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Authentication Scheme:", 0, 10, 12, 90, 10},
    {IDC_USRAUTH_SCHEME, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 105, 10, 150, 120},
    {IDC_USRAUTH_SETTINGS, NX_CTL_BUTTON, "Settings: ", BS_GROUPBOX, 10, 32, 290, 150},
};

// The scheme settings: their controls are made inside the Authentication
// page, centred on its Settings box.
const NxDlgItem kSKeyItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Seed:", 0, 0, 2, 50, 10},
    {IDC_SKEY_SEED, NX_CTL_EDIT, "", kEdit, 55, 0, 80, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Secret &Key:", 0, 0, 20, 50, 10},
    {IDC_SKEY_SECRET, NX_CTL_EDIT, "", kEdit | ES_PASSWORD, 55, 18, 80, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Length:", 0, 0, 38, 50, 10},
    {IDC_SKEY_LENGTH, NX_CTL_EDIT, "", kEdit, 55, 36, 40, 14},
    {IDC_SKEY_MD4, NX_CTL_BUTTON, "MD4", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 150, 2, 40, 10},
    {IDC_SKEY_MD5, NX_CTL_BUTTON, "MD5", BS_AUTORADIOBUTTON, 150, 16, 40, 10},
    {IDC_STATIC, NX_CTL_STATIC, "&Password:", 0, 0, 56, 50, 10},
    {IDC_SKEY_PASSWORD, NX_CTL_EDIT, "", kEdit, 55, 54, 80, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Installed on:", 0, 0, 74, 50, 10},
    {IDC_SKEY_INSTALLED_ON, NX_CTL_COMBOBOX, "", kObjectCombo, 55, 72, 120, 100},
    {IDC_SKEY_GENERATE, NX_CTL_BUTTON, "&Generate", kButton, 190, 36, 60, 14},
    {IDC_SKEY_PRINT_CHAIN, NX_CTL_BUTTON, "P&rint chain", kButton | WS_DISABLED, 190, 54, 60, 14},
};

// Gives a scheme without settings something to show, so the box is not left blank.
const NxDlgItem kNoneItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "No Specific Settings", 0, 0, 0, 100, 10},
};

// Positions count from the panel's own corner, without the margin of 10 that the pages have,
// because the panel is moved as a whole. The limit of 8 stands in the label alone; the edit style
// sets none.
const NxDlgItem kPasswordItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Password (up to 8 characters):", 0, 0, 2, 112, 10},
    {IDC_INTERNAL_PASSWORD, NX_CTL_EDIT, "", kEdit | ES_PASSWORD, 115, 0, 70, 14},
};

// The list drops down from a combo box whose height of 100 includes the open list, which is why it
// may exceed the panel's height of 30.
const NxDlgItem kRadiusItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Select a RADIUS Server or Group of Servers:", 0, 0, 0, 170, 10},
    {IDC_RADIUS_SERVER, NX_CTL_COMBOBOX, "", kObjectCombo, 0, 14, 150, 100},
};

const NxDlgItem kTacacsItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Select a TACACS Server:", 0, 0, 0, 120, 10},
    {IDC_TACACS_SERVER, NX_CTL_COMBOBOX, "", kObjectCombo, 0, 14, 150, 100},
};

// The nine underlined letters, M, E, W, H, R, S and U for the days and F and T for the times, are
// all different; a new control here needs another one. The From and To labels have ids so that
// code can reach them along with their fields.
const NxDlgItem kTimeItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Days", BS_GROUPBOX, 10, 8, 130, 122},
    {IDC_USRTIME_MONDAY, NX_CTL_BUTTON, "&Monday", kCheck | WS_GROUP, 20, 22, 80, 10},
    {IDC_USRTIME_TUESDAY, NX_CTL_BUTTON, "Tu&esday", kCheck, 20, 36, 80, 10},
    {IDC_USRTIME_WEDNESDAY, NX_CTL_BUTTON, "&Wednesday", kCheck, 20, 50, 80, 10},
    {IDC_USRTIME_THURSDAY, NX_CTL_BUTTON, "T&hursday", kCheck, 20, 64, 80, 10},
    {IDC_USRTIME_FRIDAY, NX_CTL_BUTTON, "F&riday", kCheck, 20, 78, 80, 10},
    {IDC_USRTIME_SATURDAY, NX_CTL_BUTTON, "&Saturday", kCheck, 20, 92, 80, 10},
    {IDC_USRTIME_SUNDAY, NX_CTL_BUTTON, "S&unday", kCheck, 20, 106, 80, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "Time of Day", BS_GROUPBOX, 150, 8, 140, 62},
    {IDC_USRTIME_FROM_LABEL, NX_CTL_STATIC, "&From:", 0, 160, 24, 30, 10},
    {IDC_USRTIME_FROM, NX_CTL_EDIT, "", kEdit, 195, 22, 50, 14},
    {IDC_USRTIME_TO_LABEL, NX_CTL_STATIC, "&To:", 0, 160, 46, 30, 10},
    {IDC_USRTIME_TO, NX_CTL_EDIT, "", kEdit, 195, 44, 50, 14},
};

// The method list allows one highlighted row, which gives Edit a single method to work on.
// WS_GROUP on None ties the three track buttons together, so exactly one of them can be chosen by
// clicking.
const NxDlgItem kEncryptionItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Client Encryption Methods", BS_GROUPBOX, 10, 8, 180, 100},
    {IDC_USRENC_METHODS, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
     20, 22, 160, 60},
    {IDC_USRENC_EDIT, NX_CTL_BUTTON, "Edit...", kButton, 20, 88, 50, 14},
    {IDC_USRENC_TRACK_GROUP, NX_CTL_BUTTON, "Successful Authentication Track:", BS_GROUPBOX, 10, 115, 180, 32},
    {IDC_USRENC_TRACK_NONE, NX_CTL_BUTTON, "None", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 130, 45, 10},
    {IDC_USRENC_TRACK_LOG, NX_CTL_BUTTON, "Log", BS_AUTORADIOBUTTON, 75, 130, 45, 10},
    {IDC_USRENC_TRACK_ALERT, NX_CTL_BUTTON, "Alert", BS_AUTORADIOBUTTON, 130, 130, 45, 10},
};

// With no multiple-selection style the highlight marks one row at most, so it can't tell which
// VLANs are allowed; that has to be kept apart from the selection.
const NxDlgItem kVlanItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Select allowed VLANs for this user:", 0, 10, 8, 200, 10},
    {IDC_USRVLAN_LIST, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 10,
     20, 200, 160},
};

// The three scope buttons must follow each other in the list. Their group starts at the first and
// ends at the prefix field, which carries WS_GROUP. The two fields therefore come after the
// buttons although they are drawn beside the second and third: those end at 180, the fields start
// at 185.
const NxDlgItem kLdapGroupItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 12, 75, 10},
    {IDC_LDAPGRP_GROUP_NAME, NX_CTL_EDIT, "", kEdit, 90, 10, 150, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 32, 75, 10},
    {IDC_LDAPGRP_COMMENT, NX_CTL_EDIT, "", kEdit, 90, 30, 200, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 52, 75, 10},
    {IDC_LDAPGRP_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 90, 50, 90, 100},
    {IDC_STATIC, NX_CTL_STATIC, "Acct &Unit:", 0, 10, 72, 75, 10},
    {IDC_LDAPGRP_UNIT, NX_CTL_COMBOBOX, "", kObjectCombo, 90, 70, 150, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Branch:", 0, 10, 92, 75, 10},
    {IDC_LDAPGRP_BRANCH, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 90, 90, 150, 100},
    {IDC_STATIC, NX_CTL_BUTTON, "Group Scope", BS_GROUPBOX, 10, 108, 290, 78},
    {IDC_LDAPGRP_ALL, NX_CTL_BUTTON, "&All Account-Unit's Users", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20,
     120, 200, 10},
    {IDC_LDAPGRP_SUBTREE, NX_CTL_BUTTON, "Only SubTree ( [optional prefix] , branch ):", BS_AUTORADIOBUTTON, 20,
     136, 160, 10},
    {IDC_LDAPGRP_GROUP, NX_CTL_BUTTON, "Only &Group in branch (DN prefix):", BS_AUTORADIOBUTTON, 20, 152, 160, 10},
    {IDC_LDAPGRP_PREFIX, NX_CTL_EDIT, "", kEdit | WS_GROUP, 185, 134, 105, 14},
    {IDC_LDAPGRP_NAME_IN_BRANCH, NX_CTL_EDIT, "", kEdit, 185, 150, 105, 14},
    {IDC_LDAPGRP_SUFFIX, NX_CTL_EDIT, "", kEdit | ES_READONLY, 20, 168, 270, 14},
};

// WS_GROUP on the location list ends the pair of radio buttons, and on OK it starts the button
// row. IDOK and IDCANCEL are the standard ids that Enter and Escape trigger in a dialog. The two
// Edit buttons look alike and are told apart by id only.
const NxDlgItem kUserAccessItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&User Group: ", 0, 10, 8, 150, 10},
    {IDC_USRACC_GROUPS, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 10,
     20, 150, 84},
    {IDC_USRACC_EDIT_GROUP, NX_CTL_BUTTON, "&Edit", kButton, 170, 20, 50, 14},
    {IDC_STATIC, NX_CTL_BUTTON, "Location", BS_GROUPBOX, 10, 110, 210, 64},
    {IDC_USRACC_NO_RESTRICTION, NX_CTL_BUTTON, "&No restriction", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 122,
     120, 10},
    {IDC_USRACC_RESTRICT, NX_CTL_BUTTON, "&Restrict to: ", BS_AUTORADIOBUTTON, 20, 138, 120, 10},
    {IDC_USRACC_LOCATIONS, NX_CTL_COMBOBOX, "", kObjectCombo | CBS_SORT | WS_GROUP, 20, 152, 140, 100},
    {IDC_USRACC_EDIT_LOCATION, NX_CTL_BUTTON, "&Edit", kButton, 166, 152, 48, 14},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 25, 182, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", kButton, 90, 182, 50, 14},
    {ID_HELP, NX_CTL_BUTTON, "&Help", kButton, 155, 182, 50, 14},
};

// Yields two initializers, the array and its length, so the count follows when a control is added.
// It needs a real array: for a pointer, sizeof would give a wrong count.
#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
// All pages share 310 by 190 units, so controls have to end inside that: the right-hand group list
// reaches 190 + 110 = 300 across and 20 + 160 = 180 down.
#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 310, 190, nullptr, 8, NX_ITEMS(items)}
// The size is given for each panel because centring depends on it. The width is the rightmost edge
// plus 5: Generate ends at 190 + 60 = 250, hence 255 for S/Key. Adjust it when a control is moved
// or widened. A panel has no caption, as it never shows a title.
#define NX_SCHEME(id, cx, cy, items) {id, nullptr, WS_CHILD, 0, 0, cx, cy, nullptr, 8, NX_ITEMS(items)}
// Everything is in one array because a single lookup decides about all of it; a template put in a
// table of its own would need its own check. User Access is the only entry with a popup style and
// title bar, the rest are children of another window.
const NxDlgTemplate kTemplates[] = {
    NX_PAGE(IDD_USER_GENERAL, "General", kGeneralItems),
    NX_PAGE(IDD_USER_GROUPS, "Groups", kGroupsItems),
    NX_PAGE(IDD_USER_AUTHENTICATION, "Authentication", kAuthenticationItems),
    NX_PAGE(IDD_USER_LOCATION, "Location", kLocationItems),
    NX_PAGE(IDD_USER_TIME, "Time", kTimeItems),
    NX_PAGE(IDD_USER_ENCRYPTION, "Encryption", kEncryptionItems),
    NX_PAGE(IDD_USER_VLANS, "VLANs", kVlanItems),
    NX_PAGE(IDD_LDAP_GROUP_GENERAL, "General", kLdapGroupItems),
    {IDD_USER_ACCESS, "User Access", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 230, 204, nullptr, 8,
     NX_ITEMS(kUserAccessItems)},
    NX_SCHEME(IDD_USER_AUTH_SKEY, 255, 90, kSKeyItems),
    NX_SCHEME(IDD_USER_AUTH_NONE, 105, 12, kNoneItems),
    NX_SCHEME(IDD_USER_AUTH_PASSWORD, 190, 16, kPasswordItems),
    NX_SCHEME(IDD_USER_AUTH_RADIUS, 175, 30, kRadiusItems),
    NX_SCHEME(IDD_USER_AUTH_TACACS, 155, 30, kTacacsItems),
};
#undef NX_SCHEME
#undef NX_PAGE
#undef NX_ITEMS

}  // namespace

void RwAddUserResources()
{
  // The editor's other tables word a few of these alike (27, 684, 61629).
  NxAddMissingStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The user's General page answers for the whole array, LDAP group, scheme panels and User Access
  // included. Once it is found, later calls add no templates.
  if (!NxFindDialogTemplate(IDD_USER_GENERAL))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
