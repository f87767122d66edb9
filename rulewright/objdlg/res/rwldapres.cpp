/*
 * Holds the texts and dialog layouts of the LDAP account unit's pages, its branch dialog and the
 * account unit chooser as constant tables, and registers them on request. Controls are tied to the
 * dialog code only by their ids, so a layout can change here while its ids stay. Registration may
 * be repeated, since each table is looked up before it is added; the dialogs need it done before
 * they are created from their templates.
 */
#include "objdlg/res/rwldapres.h"

#include "common/nxedaccount.h"
#include "common/res/serveropres.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// The numbered placeholders are filled by position: %1 of the branch-in-use text takes the group's
// name, while the fingerprint question needs the kept prints as %1 and the presented ones as %2.
// Swapping those two would make the user confirm the wrong replacement.
const NxStringResource kStrings[] = {
    {IDS_LDAP_NO_BRANCH_SELECTED, "No branch is selected."},
    {IDS_LDAP_BRANCH_OVERLAP, "Branch should not be a parent or a child of another branch"},
    {IDS_LDAP_LOGIN_DN_BAD, "Login DN: Bad syntax"},
    {IDS_LDAP_BRANCH_IN_USE, "Branch is in use by external user group '%1'"},
    {IDS_LDAP_NO_SCHEME, "At least one Authentication scheme should be allowed"},
    {IDS_LDAP_DEFAULT_NOT_ALLOWED,
     "Default authentication scheme is not allowed.\nEither enable this scheme, or select a default scheme that is "
     "allowed."},
    {IDS_LDAP_NO_DEFAULT_SERVER, "Can't select this default authentication method. No default server."},
    {IDS_LDAP_USAGE_REQUIRED, "Must specify Account Unit Usage."},
    {IDS_LDAP_FETCHING_BRANCHES, "Fetching branches..."},
    {IDS_LDAP_FETCH_BRANCHES_FAILED, "Error fetching branches"},
    {IDS_LDAP_FETCHING_FINGERPRINTS, "Fetching fingerprints..."},
    {IDS_LDAP_FETCH_FINGERPRINTS_FAILED, "Error fetching fingerprints"},
    {IDS_LDAP_MIN_ABOVE_MAX, "Minimum value can't be greater than maximum value"},
    {IDS_LDAP_REPLACE_FINGERPRINTS,
     "The server presents other fingerprints than the ones kept for this account unit.\n\nKept:\n%1\n\nPresented "
     "now:\n%2\n\nReplace the kept fingerprints?"},
};
// Shared with other areas' tables, added only where missing.
const NxStringResource kShared[] = {
    {IDS_LDAP_VIEW, "&View"},
    {IDS_LDAP_NOTHING_SELECTED, "Nothing was selected!"},
    {IDS_LDAP_BAD_BRANCH, "Bad LDAP DN syntax"},
};

constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
// Masks what is typed; used for both the login password and the IKE key.
constexpr DWORD kSecret = WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD;
constexpr DWORD kColorCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP;
// Owner-drawn like the colour combo, because its rows are objects and not plain text; the default
// scheme's combo, which lists names, uses kListCombo instead.
constexpr DWORD kObjectCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kListCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Carries no group or tab stop itself: the first button of each set adds WS_GROUP and WS_TABSTOP,
// so that choosing one button clears only those of its own set.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
// UDS_AUTOBUDDY attaches the spin to the control just before it, and UDS_SETBUDDYINT writes the
// number there, so the spin's entry must directly follow its edit.
constexpr DWORD kSpin = UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

// Array order is also the tab order, and a label's access letter moves to the next control that
// takes input, so each label stands right before its field. The access letters are all different
// on this page; a new control needs an unused one. A combo's height includes its dropped list: the
// host combo at 62 with height 100 reaches 162 when open, over the fields below.
const NxDlgItem kGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 60, 10},
    {IDC_LDAP_NAME, NX_CTL_EDIT, "", kEdit, 75, 8, 120, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 28, 60, 10},
    {IDC_LDAP_COMMENT, NX_CTL_EDIT, "", kEdit, 75, 26, 195, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 46, 60, 10},
    {IDC_LDAP_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 75, 44, 80, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Host:", 0, 10, 64, 60, 10},
    {IDC_LDAP_HOST, NX_CTL_COMBOBOX, "", kObjectCombo, 75, 62, 110, 100},
    {IDC_STATIC, NX_CTL_STATIC, "P&ort:", 0, 195, 64, 30, 10},
    {IDC_LDAP_PORT, NX_CTL_EDIT, "", kEdit, 228, 62, 42, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Login &DN:", 0, 10, 82, 60, 10},
    {IDC_LDAP_LOGIN_DN, NX_CTL_EDIT, "", kEdit, 75, 80, 195, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Password:", 0, 10, 100, 60, 10},
    {IDC_LDAP_PASSWORD, NX_CTL_EDIT, "", kSecret, 75, 98, 110, 14},
    {IDC_LDAP_READ, NX_CTL_BUTTON, "&R", kCheck, 195, 100, 30, 10},
    {IDC_LDAP_WRITE, NX_CTL_BUTTON, "&W", kCheck, 230, 100, 30, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "Account Unit Usage", BS_GROUPBOX, 10, 116, 130, 40},
    {IDC_LDAP_USER_MANAGEMENT, NX_CTL_BUTTON, "&User Management", kCheck, 18, 128, 115, 10},
    {IDC_LDAP_CRL, NX_CTL_BUTTON, "CRL Retrie&val", kCheck, 18, 141, 115, 10},
    {IDC_LDAP_PRIORITY_LABEL, NX_CTL_STATIC, "Pr&iority:", 0, 148, 128, 40, 10},
    {IDC_LDAP_PRIORITY, NX_CTL_EDIT, "", kEdit, 190, 126, 32, 14},
    {IDC_LDAP_PRIORITY_SPIN, NX_CTL_SPIN, "", kSpin, 222, 126, 10, 14},
    {IDC_LDAP_PRIORITY_NOTE, NX_CTL_STATIC, "(1 = highest)", 0, 148, 143, 100, 10},
    {IDC_STATIC, NX_CTL_STATIC, "&Branches:", 0, 10, 162, 60, 10},
    {IDC_LDAP_BRANCHES, NX_CTL_LISTBOX, "", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 10, 174, 200, 58},
    {IDC_LDAP_BRANCH_ADD, NX_CTL_BUTTON, "&Add...", kButton, 218, 174, 52, 13},
    {IDC_LDAP_BRANCH_EDIT, NX_CTL_BUTTON, "&Edit...", kButton, 218, 189, 52, 13},
    {IDC_LDAP_BRANCH_DELETE, NX_CTL_BUTTON, "Dele&te", kButton, 218, 204, 52, 13},
    {IDC_LDAP_FETCH_BRANCHES, NX_CTL_BUTTON, "&Fetch", kButton, 218, 219, 52, 13},
};

// The two strength sets offer the same three levels in the same order, weakest first, so a
// position in one can be compared with a position in the other.
const NxDlgItem kEncryptionItems[] = {
    {IDC_LDAP_USE_SSL, NX_CTL_BUTTON, "Use &SSL", kCheck, 10, 10, 100, 10},
    {IDC_STATIC, NX_CTL_STATIC, "SSL &Port:", 0, 20, 28, 60, 10},
    {IDC_LDAP_SSL_PORT, NX_CTL_EDIT, "", kEdit, 85, 26, 42, 14},
    {IDC_STATIC, NX_CTL_STATIC, "F&ingerprints:", 0, 20, 46, 60, 10},
    {IDC_LDAP_FINGERPRINTS, NX_CTL_EDIT, "", kEdit, 85, 44, 145, 14},
    {IDC_LDAP_FETCH_FINGERPRINTS, NX_CTL_BUTTON, "Fe&tch", kButton, 234, 44, 36, 14},
    {IDC_STATIC, NX_CTL_BUTTON, "Min Encryption Strength", BS_GROUPBOX, 20, 64, 120, 54},
    {IDC_LDAP_MIN_AUTH, NX_CTL_BUTTON, "&Authentication", kRadio | WS_GROUP | WS_TABSTOP, 28, 76, 100, 10},
    {IDC_LDAP_MIN_EXPORT, NX_CTL_BUTTON, "&Export", kRadio, 28, 89, 100, 10},
    {IDC_LDAP_MIN_STRONG, NX_CTL_BUTTON, "&Strong", kRadio, 28, 102, 100, 10},
    {IDC_STATIC, NX_CTL_BUTTON, "Max Encryption Strength", BS_GROUPBOX, 150, 64, 120, 54},
    {IDC_LDAP_MAX_AUTH, NX_CTL_BUTTON, "A&uthentication", kRadio | WS_GROUP | WS_TABSTOP, 158, 76, 100, 10},
    {IDC_LDAP_MAX_EXPORT, NX_CTL_BUTTON, "E&xport", kRadio, 158, 89, 100, 10},
    {IDC_LDAP_MAX_STRONG, NX_CTL_BUTTON, "St&rong", kRadio, 158, 102, 100, 10},
    {IDC_LDAP_IKE_KEY_LABEL, NX_CTL_STATIC, "IKE &Key:", 0, 10, 130, 70, 10},
    {IDC_LDAP_IKE_KEY, NX_CTL_EDIT, "", kSecret, 85, 128, 120, 14},
};

// The TACACS and RADIUS server combos share one rectangle and one label. RADIUS starts hidden, and
// whichever is shown needs the other hidden, or they would cover each other.
const NxDlgItem kUsersItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Allowed Authentication Schemes", BS_GROUPBOX, 10, 8, 260, 62},
    {IDC_LDAP_SKEY, NX_CTL_BUTTON, "S/&Key", kCheck, 18, 21, 75, 10},
    {IDC_LDAP_SECURID, NX_CTL_BUTTON, "Secur&ID", kCheck, 100, 21, 75, 10},
    {IDC_LDAP_OS_PASSWORD, NX_CTL_BUTTON, "&OS Password", kCheck, 182, 21, 80, 10},
    {IDC_LDAP_NX_PASSWORD, NX_CTL_BUTTON, "&Nexora Password", kCheck, 18, 37, 78, 10},
    {IDC_LDAP_RADIUS, NX_CTL_BUTTON, "&RADIUS", kCheck, 100, 37, 75, 10},
    {IDC_LDAP_DEFENDER, NX_CTL_BUTTON, "&Defender", kCheck, 182, 37, 80, 10},
    {IDC_LDAP_TACACS, NX_CTL_BUTTON, "&TACACS", kCheck, 18, 53, 75, 10},
    {IDC_LDAP_USE_TEMPLATE, NX_CTL_BUTTON, "Default te&mplate:", kCheck, 10, 80, 100, 10},
    {IDC_LDAP_TEMPLATE, NX_CTL_COMBOBOX, "", kObjectCombo, 115, 78, 155, 100},
    {IDC_LDAP_COMMON_PATH, NX_CTL_BUTTON, "&Use common group path", kCheck, 10, 98, 150, 10},
    {IDC_LDAP_USE_DEFAULT_AUTH, NX_CTL_BUTTON, "Default &scheme:", kCheck, 10, 116, 100, 10},
    {IDC_LDAP_DEFAULT_AUTH, NX_CTL_COMBOBOX, "", kListCombo, 115, 114, 155, 100},
    {IDC_LDAP_SERVER_LABEL, NX_CTL_STATIC, "Default S&erver:", 0, 20, 134, 90, 10},
    {IDC_LDAP_TACACS_SERVER, NX_CTL_COMBOBOX, "", kObjectCombo, 115, 132, 155, 100},
    {IDC_LDAP_RADIUS_SERVER, NX_CTL_COMBOBOX, "", kObjectCombo | NXS_HIDDEN, 115, 132, 155, 100},
};

// The standard IDOK and IDCANCEL ids let the dialog base class close the box without handlers of
// its own.
const NxDlgItem kBranchItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Branch path:", 0, 10, 12, 60, 10},
    {IDC_LDAP_BRANCH_PATH, NX_CTL_EDIT, "", kEdit, 72, 10, 200, 14},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 92, 34, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", kButton, 150, 34, 50, 14},
};

// Manage is the default button, so Enter starts it. The Edit caption is only the initial one: the
// dialog changes it to the view text for users who may not change servers. The list is owner-drawn
// because it shows objects.
const NxDlgItem kOpenAuItems[] = {
    {IDC_OPEN_AU_LIST, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP, 10, 10, 150,
     100},
    {IDC_OPEN_AU_MANAGE, NX_CTL_BUTTON, "&Manage", BS_DEFPUSHBUTTON | WS_TABSTOP, 170, 10, 50, 14},
    {IDC_OPEN_AU_EDIT, NX_CTL_BUTTON, "&Edit", kButton, 170, 28, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "&Close", kButton, 170, 96, 50, 14},
    {IDC_OPEN_AU_NOTE, NX_CTL_STATIC, "", 0, 10, 114, 210, 10},
};

// Gives a table and its length as two initialisers; it works only on a true array, as sizeof on a
// pointer would give a wrong count.
#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
// Pages are child windows of one common size, 280 by 238, so a control must end within it: the
// branch list at 174 with height 58 ends at 232.
#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 280, 238, nullptr, 8, NX_ITEMS(items)}
const NxDlgTemplate kTemplates[] = {
    NX_PAGE(IDD_LDAP_GENERAL, "General", kGeneralItems),
    NX_PAGE(IDD_LDAP_ENCRYPTION, "Encryption", kEncryptionItems),
    NX_PAGE(IDD_LDAP_USERS, "Users Preferences", kUsersItems),
    {IDD_LDAP_BRANCH, "LDAP Branch Definition", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 282, 56, nullptr, 8,
     NX_ITEMS(kBranchItems)},
    {IDD_OPEN_AU, "Manage users on account units", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 230, 130, nullptr, 8,
     NX_ITEMS(kOpenAuItems)},
};
#undef NX_PAGE
#undef NX_ITEMS

}  // namespace

void RwAddLdapResources()
{
  // The fetches wait in the server operation window; the unit's own
  // messages (registry, branches) come with the program start.
  NxAddServerOperationResources();
  NxAddAccountManagementResources();
  // Checked entry by entry, since another area may have added some of these already.
  NxAddMissingStrings(kShared, sizeof kShared / sizeof kShared[0]);
  // One id answers for the whole table, so the table goes in complete or not at all. An id that
  // another area also adds belongs in kShared.
  if (!NxFindString(IDS_LDAP_BRANCH_OVERLAP))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The chooser's template likewise stands for all the templates here, which are added together.
  if (!NxFindDialogTemplate(IDD_OPEN_AU))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
