/*
 * Defines the captions, messages and page templates of the rule action sheets (client, user and
 * session authentication, encryption, and the NXZ, IKE, manual IPSEC and SKIP schemes) as constant
 * tables, and registers them on request. Style constants feed the control tables, the control
 * tables feed kTemplates through NX_PAGE, and RwAddActionResources hands strings and templates to
 * the platform's registries. Strings that other tables may also hold are kept apart, because they
 * are checked id by id while the rest is added in whole tables. Control ids are unique only within
 * one page: several pages use the same source, destination and gateway ids.
 */
#include "vpn/res/rwactres.h"

#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// Registered as one block, with the lookup of IDS_AGENT_REQUIRED deciding for all of it. An id
// that another table may already hold belongs in kSharedStrings instead, where it is checked by
// itself.
const NxStringResource kStrings[] = {
    {IDS_CLIENT_AUTH_PROPERTIES, "Client Authentication Action Properties"},
    {IDS_USER_AUTH_PROPERTIES, "User Authentication Action Properties"},
    {IDS_SESSION_AUTH_PROPERTIES, "Session Authentication Action Properties"},
    {IDS_USER_ENCRYPT_PROPERTIES, "User Encryption Action Properties"},
    {IDS_ENCRYPT_PROPERTIES, "Encryption Properties"},
    {IDS_NXZ_PROPERTIES, "NXZ Properties"},
    {IDS_SKIP_PROPERTIES, "SKIP Properties"},
    {IDS_MANUAL_IPSEC_PROPERTIES, "Manual IPSEC Properties"},
    {IDS_IKE_PROPERTIES, "IKE Properties"},
    {IDS_INTERSECT_USER_DB, "Intersect with User Database"},
    {IDS_IGNORE_USER_DB, "Ignore User Database"},
    {IDS_MD5, "MD5"},
    {IDS_SHA1, "SHA1"},
    {IDS_METHOD_ANY, "Any"},
    {61596, "NXZ1"},
    {61597, "Clear"},
    {61598, "DES"},
    {IDS_NETWORK_REQUIRED, "Network must be specified!"},
    {IDS_SPI_REQUIRED, "Must specify one of the spi's."},
    {IDS_NULL_ENCRYPTION,
     "NOTE: You have chosen NULL encryption algorithm.\nNo encryption will be provided for this rule."},
    {IDS_IPSEC_OPTION_REQUIRED, "Must check at least one IPSEC Option."},
    {IDS_POLICY_SERVER_REQUIRED, "Policy Server not specified."},
    {IDS_AGENT_REQUIRED, "Agent not specified."},
};

// Shared with other tables of the editor: added only where none has them.
const NxStringResource kSharedStrings[] = {
    {IDS_VIEW_BUTTON, "&View"},
    {195, "IKE"},
    {61611, "Skip"},
    {61612, "NXZ"},
    {61635, "Manual IPSEC"},
};

// For lists of plain text: a drop-down list allows no typing, so the page reads back a selection
// and not free text.
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Owner-drawn and without CBS_HASSTRINGS, so in Win32 terms the combo keeps item data rather than
// text, and code has to draw the rows.
constexpr DWORD kObjCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kGroup = BS_GROUPBOX;
// WS_GROUP opens a new set of exclusive buttons, which runs until the next control with WS_GROUP.
// The first button of a set must therefore use this style and the others kRadio; otherwise two
// neighbouring sets would merge and a choice in one would clear the other.
constexpr DWORD kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// UDS_AUTOBUDDY takes the control just before the spin as its buddy, so in an item table each spin
// has to follow its edit directly. UDS_SETBUDDYINT writes the position into that edit, and
// UDS_NOTHOUSANDS keeps it plain digits: 1000 shows as "1000" and not "1,000".
constexpr DWORD kSpin = UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

// Three exclusive sets follow one another here: two buttons for the required sign on, five for the
// method, three for tracking. The Destination label has an id of its own, unlike on the other
// pages, so code can reach it; labels with IDC_STATIC can't be told apart by id.
const NxDlgItem kClientGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Source:", 0, 0, 0, 0, 0},
    {IDC_AUTH_SOURCE, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_AUTH_DESTINATION_LABEL, NX_CTL_STATIC, "&Destination:", 0, 0, 0, 0, 0},
    {IDC_AUTH_DESTINATION, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "&Required Sign On", kGroup, 0, 0, 0, 0},
    {IDC_AUTH_STANDARD, NX_CTL_BUTTON, "Standard", kFirstRadio, 0, 0, 0, 0},
    {IDC_AUTH_SPECIFIC, NX_CTL_BUTTON, "Specific", kRadio, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Sign On &Method", kGroup, 0, 0, 0, 0},
    {IDC_AUTH_MANUAL, NX_CTL_BUTTON, "Manual", kFirstRadio, 0, 0, 0, 0},
    {IDC_AUTH_PARTIAL, NX_CTL_BUTTON, "Partially automatic", kRadio, 0, 0, 0, 0},
    {IDC_AUTH_FULL, NX_CTL_BUTTON, "Fully automatic", kRadio, 0, 0, 0, 0},
    {IDC_AUTH_AGENT, NX_CTL_BUTTON, "Agent automatic Sign On", kRadio, 0, 0, 0, 0},
    {IDC_AUTH_SSO, NX_CTL_BUTTON, "Single Sign On", kRadio, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "&Successful &Authentication Tracking", kGroup, 0, 0, 0, 0},
    {IDC_CLAUTH_TRACK_NONE, NX_CTL_BUTTON, "None", kFirstRadio, 0, 0, 0, 0},
    {IDC_CLAUTH_TRACK_LOG, NX_CTL_BUTTON, "Log", kRadio, 0, 0, 0, 0},
    {IDC_CLAUTH_TRACK_ALERT, NX_CTL_BUTTON, "Alert", kRadio, 0, 0, 0, 0},
};

// Hours and minutes each form an edit and spin pair, and the "Minutes: " label stands before its
// edit so that it doesn't come between edit and spin. The limited sessions button has an empty
// caption; the edit after it holds the number.
const NxDlgItem kClientLimitsItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Authorization Timeout:  ", kGroup, 0, 0, 0, 0},
    {IDC_AUTH_INDEFINITE, NX_CTL_BUTTON, "Indefinite", kFirstRadio, 0, 0, 0, 0},
    {IDC_AUTH_HOURS_RADIO, NX_CTL_BUTTON, "Hours: ", kRadio, 0, 0, 0, 0},
    {IDC_AUTH_HOURS, NX_CTL_EDIT, "", kEdit | ES_NUMBER, 0, 0, 0, 0},
    {IDC_AUTH_HOURS_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "Minutes: ", 0, 0, 0, 0, 0},
    {IDC_AUTH_MINUTES, NX_CTL_EDIT, "", kEdit | ES_NUMBER, 0, 0, 0, 0},
    {IDC_AUTH_MINUTES_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
    {IDC_AUTH_REFRESHABLE, NX_CTL_BUTTON, "Refreshable timeout", kCheck, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Number of Sessions Allowed:  ", kGroup, 0, 0, 0, 0},
    {IDC_AUTH_SESSIONS_INFINITE, NX_CTL_BUTTON, "  Infinite", kFirstRadio, 0, 0, 0, 0},
    {IDC_AUTH_SESSIONS_LIMITED, NX_CTL_BUTTON, "", kRadio, 0, 0, 0, 0},
    {IDC_AUTH_SESSIONS, NX_CTL_EDIT, "", kEdit | ES_NUMBER, 0, 0, 0, 0},
    {IDC_AUTH_SESSIONS_SPIN, NX_CTL_SPIN, "", kSpin, 0, 0, 0, 0},
};

// Source and destination reuse the ids of the client page, which works because each page is a
// window of its own.
const NxDlgItem kUserGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "S&ource:", 0, 0, 0, 0, 0},
    {IDC_AUTH_SOURCE, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Destination:", 0, 0, 0, 0, 0},
    {IDC_AUTH_DESTINATION, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "HTTP:  ", kGroup, 0, 0, 0, 0},
    {IDC_AUTH_HTTP_ALL, NX_CTL_BUTTON, "All &servers", kFirstRadio, 0, 0, 0, 0},
    {IDC_AUTH_HTTP_PREDEFINED, NX_CTL_BUTTON, "&Predefined Servers", kRadio, 0, 0, 0, 0},
};

// Agent and policy server are object combos while source and destination hold text, so the two
// kinds need different filling code. Both options are check boxes and can be set independently.
const NxDlgItem kSessionGeneralItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Source:", 0, 0, 0, 0, 0},
    {IDC_AUTH_SOURCE, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Destination:", 0, 0, 0, 0, 0},
    {IDC_AUTH_DESTINATION, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Contact Agent At:", 0, 0, 0, 0, 0},
    {IDC_AUTH_AGENT_COMBO, NX_CTL_COMBOBOX, "", kObjCombo, 0, 0, 0, 0},
    {IDC_AUTH_VERIFY, NX_CTL_BUTTON, "&Verify secure configuration with Policy Server:", kCheck, 0, 0, 0, 0},
    {IDC_AUTH_POLICY_SERVER, NX_CTL_COMBOBOX, "", kObjCombo, 0, 0, 0, 0},
    {IDC_AUTH_ENCRYPTED_ONLY, NX_CTL_BUTTON, "&Accept only if connection is encrypted", kCheck, 0, 0, 0, 0},
};

// LBS_NOTIFY makes the list tell its parent about selection changes and double clicks. The
// diagnostics box has its own id, unlike the plain group boxes, so that code can address it along
// with its three buttons.
const NxDlgItem kEncryptItems[] = {
    {IDC_STATIC, NX_CTL_BUTTON, "Encryption &schemes defined: ", kGroup, 0, 0, 0, 0},
    {IDC_ENC_SCHEMES, NX_CTL_LISTBOX, "", LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_ENC_EDIT, NX_CTL_BUTTON, "&Edit...", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
    {IDC_ENC_DIAG_GROUP, NX_CTL_BUTTON, "Protocol Diagnostics:  ", kGroup, 0, 0, 0, 0},
    {IDC_ENC_DIAG_NONE, NX_CTL_BUTTON, "None", kFirstRadio, 0, 0, 0, 0},
    {IDC_ENC_DIAG_LOG, NX_CTL_BUTTON, "Log", kRadio, 0, 0, 0, 0},
    {IDC_ENC_DIAG_ALERT, NX_CTL_BUTTON, "Alert", kRadio, 0, 0, 0, 0},
};

const NxDlgItem kUserEncryptItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Source:", 0, 0, 0, 0, 0},
    {IDC_AUTH_SOURCE, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Destination:", 0, 0, 0, 0, 0},
    {IDC_AUTH_DESTINATION, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_USERENC_DESKTOP, NX_CTL_BUTTON, "Apply &Rule Only if Desktop Configuration Options are Verified", kCheck, 0,
     0, 0, 0},
};

// The gateway combo and its label have the same ids on all four scheme pages. Changing them in one
// table would break any lookup by those ids on that page alone.
const NxDlgItem kNxzItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Session Key Encryption Method:", 0, 0, 0, 0, 0},
    {IDC_NXZ_KEY_METHOD, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Data Encryption Method: ", 0, 0, 0, 0, 0},
    {IDC_NXZ_DATA_METHOD, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_SCHEME_GATEWAY_LABEL, NX_CTL_STATIC, "&Allowed Peer Gateway:", 0, 0, 0, 0, 0},
    {IDC_SCHEME_GATEWAY, NX_CTL_COMBOBOX, "", kObjCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Data &Integrity Method:  ", kGroup, 0, 0, 0, 0},
    {IDC_NXZ_MD_NONE, NX_CTL_BUTTON, "&None", kFirstRadio, 0, 0, 0, 0},
    {IDC_NXZ_MD_MD5, NX_CTL_BUTTON, "&MD5", kRadio, 0, 0, 0, 0},
};

// ESP and AH are radio buttons here, so one transform excludes the other; on the SKIP page they
// are check boxes.
const NxDlgItem kIkeItems[] = {
    {IDC_IKE_TRANSFORM_GROUP, NX_CTL_BUTTON, "&Transform: ", kGroup, 0, 0, 0, 0},
    {IDC_IKE_ESP, NX_CTL_BUTTON, "Encryption + Data Integrity (ESP)", kFirstRadio, 0, 0, 0, 0},
    {IDC_IKE_AH, NX_CTL_BUTTON, "Data Integrity Only (AH)", kRadio, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Encryption Algorithm: ", 0, 0, 0, 0, 0},
    {IDC_IKE_ENCRYPTION, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Data Integrity Algorithm: ", 0, 0, 0, 0, 0},
    {IDC_IKE_INTEGRITY, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_SCHEME_GATEWAY_LABEL, NX_CTL_STATIC, "&Allowed Peer Gateway:", 0, 0, 0, 0, 0},
    {IDC_SCHEME_GATEWAY, NX_CTL_COMBOBOX, "", kObjCombo, 0, 0, 0, 0},
    {IDC_IKE_PFS, NX_CTL_BUTTON, "&Use Perfect Forward Secrecy", kCheck, 0, 0, 0, 0},
};

// Both combos are owner-drawn: the SPI list, like the gateway list, takes items and not typed
// numbers.
const NxDlgItem kManualItems[] = {
    {IDC_SCHEME_GATEWAY_LABEL, NX_CTL_STATIC, "Allowed Peer Gateway:", 0, 0, 0, 0, 0},
    {IDC_SCHEME_GATEWAY, NX_CTL_COMBOBOX, "", kObjCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "SPI:", 0, 0, 0, 0, 0},
    {IDC_MANUAL_SPI, NX_CTL_COMBOBOX, "", kObjCombo, 0, 0, 0, 0},
};

// ESP and AH can be checked together or both left clear, which radio buttons would not permit. The
// clear state is what the "Must check at least one IPSEC Option." message is about.
const NxDlgItem kSkipItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Kij Algorithm:", 0, 0, 0, 0, 0},
    {IDC_SKIP_KIJ, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Crypt Algorithm:", 0, 0, 0, 0, 0},
    {IDC_SKIP_CRYPT, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&MAC Algorithm:", 0, 0, 0, 0, 0},
    {IDC_SKIP_MAC, NX_CTL_COMBOBOX, "", kCombo, 0, 0, 0, 0},
    {IDC_SCHEME_GATEWAY_LABEL, NX_CTL_STATIC, "&Allowed Peer Gateway:", 0, 0, 0, 0, 0},
    {IDC_SCHEME_GATEWAY, NX_CTL_COMBOBOX, "", kObjCombo, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "NSID: ", kGroup, 0, 0, 0, 0},
    {IDC_SKIP_NSID_NONE, NX_CTL_BUTTON, "&None", kFirstRadio, 0, 0, 0, 0},
    {IDC_SKIP_NSID_MD5, NX_CTL_BUTTON, "&SKIP MD5", kRadio, 0, 0, 0, 0},
    {IDC_SKIP_NSID_IP, NX_CTL_BUTTON, "&IP Address", kRadio, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "IPSEC Options: ", kGroup, 0, 0, 0, 0},
    {IDC_SKIP_ESP, NX_CTL_BUTTON, "&ESP", kCheck, 0, 0, 0, 0},
    {IDC_SKIP_AH, NX_CTL_BUTTON, "A&H", kCheck, 0, 0, 0, 0},
};

// The count comes from sizeof, so rows can be added without touching a number: kManualItems gives
// 4, kClientGeneralItems 17. The argument must be the array itself, since a pointer would yield a
// wrong count. WS_CHILD fits pages that sit inside a sheet, and their position and size are left
// zero.
#define NX_PAGE(id, caption, items) {id, caption, WS_CHILD, 0, 0, 0, 0, nullptr, 8, items, sizeof items / sizeof items[0]}
// Each row points to an item table above. Those have static storage, so the pointers stay valid
// after registration. A new page must be added here, or its template can't be found.
const NxDlgTemplate kTemplates[] = {
    NX_PAGE(IDD_AUTH_CLIENT_GENERAL, "General", kClientGeneralItems),
    NX_PAGE(IDD_AUTH_CLIENT_LIMITS, "Limits", kClientLimitsItems),
    NX_PAGE(IDD_AUTH_USER_GENERAL, "General", kUserGeneralItems),
    NX_PAGE(IDD_AUTH_SESSION_GENERAL, "General", kSessionGeneralItems),
    NX_PAGE(IDD_ENCRYPT_GENERAL, "General", kEncryptItems),
    NX_PAGE(IDD_USER_ENCRYPT_GENERAL, "General", kUserEncryptItems),
    NX_PAGE(IDD_SCHEME_NXZ, "General", kNxzItems),
    NX_PAGE(IDD_SCHEME_IKE, "General", kIkeItems),
    NX_PAGE(IDD_SCHEME_MANUAL, "General", kManualItems),
    NX_PAGE(IDD_SCHEME_SKIP, "General", kSkipItems),
};
#undef NX_PAGE

}  // namespace

// Registers the tables above in three independent steps. Calling it again is harmless to the two
// block tables, as their probe ids are then found and the blocks are skipped.
void RwAddActionResources()
{
  NxAddMissingStrings(kSharedStrings, sizeof kSharedStrings / sizeof kSharedStrings[0]);
  // One id answers for the whole block: a foreign table holding IDS_AGENT_REQUIRED would keep all
  // of kStrings out, captions included.
  if (!NxFindString(IDS_AGENT_REQUIRED))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // The encryption page likewise decides for all ten templates, so they go in together or not at
  // all.
  if (!NxFindDialogTemplate(IDD_ENCRYPT_GENERAL))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
