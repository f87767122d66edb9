/*
 * Registers the texts and property pages of the server editors: RADIUS, TACACS, Defender, UFP,
 * CVP, policy server and certificate authority among the titles. Most pages open with the same
 * name, comment and color rows, which one macro writes out, followed by the fields of that server
 * type. Page macros then pair each row array with its size and caption. The registering function
 * brings in the server operation resources first, adds the shared string where missing, and then
 * adds its own strings and templates once, using one id of each as the sign that they are present.
 */
#include "objdlg/res/rwsvrres.h"

#include "common/res/serveropres.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// Several CA texts contain %1, which has to be replaced before display; in "from the %1 tab" it
// takes the tab's name, so the sentence works for more than one page. IDS_CA_SERVER_ERROR is
// nothing but %1, so its whole text comes from the caller. The rename warnings differ by who still
// holds the old name: a resource object, a user or an external user group. The Defender key text
// asks for 16 hexadecimal characters, which is 8 bytes, and allows an empty key.
const NxStringResource kStrings[] = {
    {IDS_UFP_SERVER_PROPERTIES, "UFP Server Properties"},
    {IDS_CVP_SERVER_PROPERTIES, "CVP Server Properties"},
    {IDS_POLICY_SERVER_PROPERTIES, "Policy Server Properties"},
    {IDS_RADIUS_SERVER_PROPERTIES, "RADIUS Server Properties"},
    {IDS_TACACS_SERVER_PROPERTIES, "TACACS Server Properties"},
    {IDS_LDAP_AU_PROPERTIES, "LDAP Account Unit Properties"},
    {IDS_DEFENDER_SERVER_PROPERTIES, "Defender Server Properties"},
    {IDS_CA_PROPERTIES, "CA Properties"},
    {IDS_RENAMED_UFP_REFERENCED,
     "You have changed the name of this UFP server, however it is referenced by at least one resource object under "
     "the old name.\nPlease reselect this object (with its new name) in any resource object that references it."},
    {IDS_RENAMED_CVP_REFERENCED,
     "You have changed the name of this CVP server, however it is referenced by at least one resource object under "
     "the old name.\nPlease reselect this object (with its new name) in any resource object that references it."},
    {IDS_RENAMED_LMS_REFERENCED,
     " \nYou have changed the name of this LMS server, however it is referenced by at least one resource object "
     "under the old name.\nPlease reselect this object (with its new name) in any resource object that references "
     "it."},
    {IDS_RENAMED_SERVER_USED_BY_USER,
     "You have changed the name of this server, however it is referenced by at least one user under the old "
     "name.\nPlease reselect this object (with its new name) in any user that references it, or change back to the "
     "servers's old name."},
    {IDS_RENAMED_AU_USED_BY_GROUP,
     "You have changed the name of this server, however it is referenced by at least one external user group, under "
     "the old name.\nPlease reselect this object (with its new name) in any user gruop that references it, or change "
     "back to the servers's old name."},
    {IDS_HOST_MISSING, "Host Field is Missing"},
    {IDS_SERVICE_MISSING, "Service Field is Missing"},
    {IDS_RADIUS_VERSION_1, "RADIUS Ver. 1.0 Compatible"},
    {IDS_RADIUS_VERSION_2, "RADIUS Ver. 2.0 Compatible"},
    {IDS_DEFENDER_BAD_KEY,
     "Illegal Defender Agent Key: please enter 16 hexadecimal characters, or leave the key empty"},
    {IDS_INAPPROPRIATE_HOST, "Inappropriate Host"},
    {IDS_HOST_USED_BY_POLICY_SERVER, "This Host is Already Used by Another Policy Server"},
    {IDS_RECEIVING_DICTIONARY, "Receiving Category Dictionary"},
    {IDS_CA_TUNVARA_CM, "Tunvara Certificate Manager"},
    {IDS_CA_DORAZOR, "Dorazor PKI"},
    {IDS_CA_ZENTRA, "Zentra PKI"},
    {IDS_CA_TAB_TUNVARA, "Tunvara CM"},
    {IDS_CA_TAB_DORAZOR, "Dorazor PKI"},
    {IDS_CA_TAB_ZENTRA, "Zentra PKI"},
    {IDS_CA_NEEDS_INI, "In order to accept certificates issued by this CA,\nyou must get the dorazor.ini file (from "
                       "the %1 tab)."},
    {IDS_CA_NO_CERT_WARNING,
     "WARNING: You did not get the CA certificate.\nWhen you generate a certificate on this CA, the CA's own "
     "certificate will be automatically fetched.\nOtherwise you must get the CA's certificate (from the %1 tab) "
     "before continuing."},
    {IDS_CA_NEEDS_CERT,
     "In order to accept certificates issued by this CA\nyou must get the CA certificate (from the %1 tab)."},
    {IDS_CA_VERSION_1X, "1.x"},
    {IDS_CA_VERSION_30, "3.0"},
    {IDS_CA_VERSION_40, "4.0"},
    {IDS_CA_VERSION_50, "5.0"},
    {IDS_CA_TUNVARA_VERSION_LABEL, "Tunvara CM Version:"},
    {IDS_CA_DORAZOR_VERSION_LABEL, "Dorazor PKI Version:"},
    {IDS_CA_NOT_INI, "You must select an ini file."},
    {IDS_CA_INI_TRANSFER_FAILED, "Transferring Dorazor ini file failed."},
    {IDS_CA_INI_OPEN_FAILED, "Failed opening dorazor ini file."},
    {IDS_CA_GET_CERT_NOTE,
     "Note: If you will be generating certificates with this CA,\n this action is not required.\n\nThe CA's own "
     "certificate will be fetched the first time\nyou create a certificate for a network object.\n\n\n\t    OK to "
     "continue?"},
    {IDS_CA_SERVER_ERROR, "%1"},
    {IDS_CA_CRL_DISABLED, "WARNING: You have disabled CRL retrieval.\nRevoked certificates will be treated as valid "
                          "certificates.\n\n\t        Are you sure?"},
    {IDS_CA_NO_LDAP_CRL,
     "WARNING: You've checked the LDAP CRL, but no LDAP CRL object is defined.\nFor Proper Revocation operation, you "
     "must define a LDAP CRL Server object."},
};
// Shared with other areas' tables, added only where missing.
const NxStringResource kShared[] = {
    {IDS_NOT_IN_LOCAL_MODE, "\"Not supported in local mode\""},
};

// For plain text fields that the user can edit and reach with Tab.
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
// ES_PASSWORD hides only the display; the program still reads the real characters from the
// control.
constexpr DWORD kSecret = WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD;
// Color entries have to be painted by the dialog code, since the style stores no strings.
constexpr DWORD kColorCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP;
// The color style with a scroll bar, used for picking hosts and services.
constexpr DWORD kObjectCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP;
// A plain text list for fixed choices, such as the RADIUS version or the CA type.
constexpr DWORD kListCombo = CBS_DROPDOWNLIST | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
// Ticks and clears itself on a click, with no help from the dialog.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// Expands to six rows, label and control for each of three fields, and takes only the ids that
// differ. There is no comma after the last row, so the use must supply one. It fills the page down
// to y 62, and the rows after it start at about y 70. It also uses up the access letters N, C and
// L, which the rest of such a page should avoid.
#define NX_IDENTITY(name, comment, color)                                  \
  {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 66, 10},                \
      {name, NX_CTL_EDIT, "", kEdit, 80, 8, 120, 14},                      \
      {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 30, 66, 10},         \
      {comment, NX_CTL_EDIT, "", kEdit, 80, 28, 170, 14},                  \
      {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 50, 66, 10},           \
      {color, NX_CTL_COMBOBOX, "", kColorCombo, 80, 48, 80, 100}

// The spin control must come straight after the priority edit: UDS_AUTOBUDDY attaches it to the
// control before it, and UDS_SETBUDDYINT writes the number there. A row put between them would
// become the target instead. UDS_NOTHOUSANDS keeps 1000 from showing as 1,000, which would be
// harder to read back as a number.
const NxDlgItem kRadiusItems[] = {
    NX_IDENTITY(IDC_RADIUS_NAME, IDC_RADIUS_COMMENT, IDC_RADIUS_COLOR),
    {IDC_STATIC, NX_CTL_STATIC, "&Host:", 0, 10, 70, 66, 10},
    {IDC_RADIUS_HOST, NX_CTL_COMBOBOX, "", kObjectCombo, 80, 68, 120, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Service:", 0, 10, 90, 66, 10},
    {IDC_RADIUS_SERVICE, NX_CTL_COMBOBOX, "", kObjectCombo, 80, 88, 120, 100},
    {IDC_RADIUS_SECRET_LABEL, NX_CTL_STATIC, "Sh&ared Secret:", 0, 10, 110, 66, 10},
    {IDC_RADIUS_SECRET, NX_CTL_EDIT, "", kSecret, 80, 108, 120, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Version:", 0, 10, 130, 66, 10},
    {IDC_RADIUS_VERSION, NX_CTL_COMBOBOX, "", kListCombo, 80, 128, 120, 60},
    {IDC_STATIC, NX_CTL_STATIC, "&Priority:", 0, 10, 150, 66, 10},
    {IDC_RADIUS_PRIORITY, NX_CTL_EDIT, "", kEdit, 80, 148, 40, 14},
    {IDC_RADIUS_PRIORITY_SPIN, NX_CTL_SPIN, "",
     UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 120, 148, 10, 14},
};

// The secret key's check box also serves as its label, so the edit has no separate one. Service
// uses V as its access letter because S belongs to the key. The service label has its own id, so
// code can change it along with the combo.
const NxDlgItem kTacacsItems[] = {
    NX_IDENTITY(IDC_TACACS_NAME, IDC_TACACS_COMMENT, IDC_TACACS_COLOR),
    {IDC_STATIC, NX_CTL_STATIC, "&Host:", 0, 10, 70, 66, 10},
    {IDC_TACACS_HOST, NX_CTL_COMBOBOX, "", kObjectCombo, 80, 68, 120, 100},
    {IDC_STATIC, NX_CTL_BUTTON, "Type:", BS_GROUPBOX, 10, 86, 190, 26},
    {IDC_TACACS_CLASSIC, NX_CTL_BUTTON, "TACACS", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 97, 60, 10},
    {IDC_TACACS_PLUS, NX_CTL_BUTTON, "TACACS +", BS_AUTORADIOBUTTON, 100, 97, 60, 10},
    {IDC_TACACS_ENCRYPT, NX_CTL_BUTTON, "&Secret Key:", kCheck, 10, 120, 66, 10},
    {IDC_TACACS_SECRET, NX_CTL_EDIT, "", kSecret, 80, 118, 120, 14},
    {IDC_TACACS_SERVICE_LABEL, NX_CTL_STATIC, "Ser&vice:", 0, 10, 140, 66, 10},
    {IDC_TACACS_SERVICE, NX_CTL_COMBOBOX, "", kObjectCombo, 80, 138, 120, 100},
};

// The key edit's style comes to the same bits as kSecret, so the key is masked while the agent ID
// stays readable. Host and backup host are two separate combos, each with its own selection.
const NxDlgItem kDefenderItems[] = {
    NX_IDENTITY(IDC_DEFENDER_NAME, IDC_DEFENDER_COMMENT, IDC_DEFENDER_COLOR),
    {IDC_STATIC, NX_CTL_STATIC, "&Host:", 0, 10, 70, 66, 10},
    {IDC_DEFENDER_HOST, NX_CTL_COMBOBOX, "", kObjectCombo, 80, 68, 120, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Backup Host:", 0, 10, 90, 66, 10},
    {IDC_DEFENDER_BACKUP, NX_CTL_COMBOBOX, "", kObjectCombo, 80, 88, 120, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Agent ID:", 0, 10, 110, 66, 10},
    {IDC_DEFENDER_ID, NX_CTL_EDIT, "", kEdit, 80, 108, 120, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Agent &Key:", 0, 10, 130, 66, 10},
    {IDC_DEFENDER_KEY, NX_CTL_EDIT, "", kEdit | ES_PASSWORD, 80, 128, 120, 14},
};

// The second combo and its label have neutral ids and the label can be reached by code, so the
// pair is not tied to the text "Service" given here.
const NxDlgItem kUfpItems[] = {
    NX_IDENTITY(IDC_UFP_NAME, IDC_UFP_COMMENT, IDC_UFP_COLOR),
    {IDC_STATIC, NX_CTL_STATIC, "&Host:", 0, 10, 70, 66, 10},
    {IDC_UFP_HOST, NX_CTL_COMBOBOX, "", kObjectCombo, 80, 68, 120, 100},
    {IDC_UFP_CHOICE_LABEL, NX_CTL_STATIC, "&Service:", 0, 10, 90, 66, 10},
    {IDC_UFP_CHOICE, NX_CTL_COMBOBOX, "", kObjectCombo, 80, 88, 120, 100},
};

// The ID and description are read-only and have no WS_TABSTOP, so Tab goes from the list to the
// Get button and skips them. Their text can still be selected and copied, which a static label
// would not allow.
const NxDlgItem kDictionaryItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "Dictionary ID:", 0, 10, 10, 66, 10},
    {IDC_UFP_DICT_ID, NX_CTL_EDIT, "", ES_AUTOHSCROLL | ES_READONLY, 80, 8, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Description:", 0, 10, 30, 66, 10},
    {IDC_UFP_DICT_DESCRIPTION, NX_CTL_EDIT, "", ES_AUTOHSCROLL | ES_READONLY, 80, 28, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Categories in Dictionary", 0, 10, 50, 120, 10},
    {IDC_UFP_DICT_LIST, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 10, 62, 170, 80},
    {IDC_UFP_DICT_GET, NX_CTL_BUTTON, "&Get Dictionary", kButton, 186, 62, 64, 14},
};

// The macro's six rows count as separate elements, so this array has 8 rows, not 3.
const NxDlgItem kCaGeneralItems[] = {
    NX_IDENTITY(IDC_CA_NAME, IDC_CA_COMMENT, IDC_CA_COLOR),
    {IDC_STATIC, NX_CTL_STATIC, "Certificate Authority:", 0, 10, 70, 66, 10},
    {IDC_CA_TYPE, NX_CTL_COMBOBOX, "", kListCombo, 80, 68, 130, 60},
};

// The version label has an id because the string table holds two wordings for it; the text here is
// just the starting one. The certificate buttons use the same ids as on the Other page, so a
// lookup must go through the right page window. The two Get buttons need different access letters,
// G and E.
const NxDlgItem kCaDorazorItems[] = {
    {IDC_CA_VERSION_LABEL, NX_CTL_STATIC, "Dorazor PKI Version:", 0, 10, 10, 80, 10},
    {IDC_CA_VERSION, NX_CTL_COMBOBOX, "", kListCombo, 96, 8, 60, 60},
    {IDC_STATIC, NX_CTL_BUTTON, "Configuration File (dorazor.ini):", BS_GROUPBOX, 10, 30, 240, 34},
    {IDC_CA_INI_GET, NX_CTL_BUTTON, "&Get...", kButton, 20, 44, 50, 14},
    {IDC_CA_INI_VIEW, NX_CTL_BUTTON, "&View...", kButton, 80, 44, 50, 14},
    {IDC_STATIC, NX_CTL_BUTTON, "CA Certificate:", BS_GROUPBOX, 10, 72, 240, 34},
    {IDC_CA_CERT_GET, NX_CTL_BUTTON, "G&et...", kButton, 20, 86, 50, 14},
    {IDC_CA_CERT_VIEW, NX_CTL_BUTTON, "Vie&w...", kButton, 80, 86, 50, 14},
    {IDC_CA_CERT_SAVE, NX_CTL_BUTTON, "&Save As...", kButton, 140, 86, 50, 14},
};

// LDAP and HTTP are check boxes, so both sources can be on at once, or neither. The certificate
// block is the one from the page above moved up by 16 units, from y 72 to 56, and keeps the same
// access letters.
const NxDlgItem kCaOtherItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Retrieve CRL From:", BS_GROUPBOX, 10, 8, 240, 40},
    {IDC_CA_CRL_LDAP, NX_CTL_BUTTON, "&LDAP Server(s) (Requires an LDAP Account Unit)", kCheck, 20, 20, 220, 10},
    {IDC_CA_CRL_HTTP, NX_CTL_BUTTON, "&HTTP Server(s)", kCheck, 20, 33, 220, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "CA Certificate:", BS_GROUPBOX, 10, 56, 240, 34},
    {IDC_CA_CERT_GET, NX_CTL_BUTTON, "G&et...", kButton, 20, 70, 50, 14},
    {IDC_CA_CERT_VIEW, NX_CTL_BUTTON, "Vie&w...", kButton, 80, 70, 50, 14},
    {IDC_CA_CERT_SAVE, NX_CTL_BUTTON, "&Save As...", kButton, 140, 70, 50, 14},
};

#undef NX_IDENTITY
// Counts rows after macro expansion, so pages that use the identity macro get the right number
// too.
#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
// Pages are 170 high because the RADIUS page needs it: its priority row ends at 148 + 14 = 162.
#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 260, 170, nullptr, 8, NX_ITEMS(items)}
// The three CA pages are separate templates, so the dialog code can choose which ones to show for
// a given CA type. A new page must be listed here as well as given a row array, or it is never
// registered.
const NxDlgTemplate kTemplates[] = {
    NX_PAGE(IDD_RADIUS_GENERAL, "General", kRadiusItems),
    NX_PAGE(IDD_TACACS_GENERAL, "General", kTacacsItems),
    NX_PAGE(IDD_DEFENDER_GENERAL, "General", kDefenderItems),
    NX_PAGE(IDD_UFP_GENERAL, "General", kUfpItems),
    NX_PAGE(IDD_UFP_DICTIONARY, "Dictionary", kDictionaryItems),
    NX_PAGE(IDD_CA_GENERAL, "General", kCaGeneralItems),
    NX_PAGE(IDD_CA_DORAZOR, "Dorazor PKI", kCaDorazorItems),
    NX_PAGE(IDD_CA_OTHER, "Other", kCaOtherItems),
};
#undef NX_PAGE
#undef NX_ITEMS

}  // namespace

// May be called again: the shared string and the two checks below keep these tables from going in
// twice.
void RwAddServerResources()
{
  // The dictionary fetch waits in the server operation window.
  NxAddServerOperationResources();
  // Kept out of kStrings because the main table is added whole, without looking at its ids one by
  // one.
  NxAddMissingStrings(kShared, sizeof kShared / sizeof kShared[0]);
  // IDS_CA_PROPERTIES answers for the full table, including the texts that have nothing to do with
  // CAs.
  if (!NxFindString(IDS_CA_PROPERTIES))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // Checked apart from the strings, so either table can be missing without affecting the other.
  // IDD_CA_GENERAL must stay in kTemplates for this to work.
  if (!NxFindDialogTemplate(IDD_CA_GENERAL))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
