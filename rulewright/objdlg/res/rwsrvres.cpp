/*
 * Supplies the texts and property pages for the service editors: TCP, UDP, RPC, port range,
 * compound TCP and user defined services. Control rows built from a few shared styles are wrapped
 * into page templates of one size, and one function registers them with the string table. That
 * function first brings in the server operation resources, then uses one string id and one
 * template id to tell whether its own tables are already in place.
 */
#include "objdlg/res/rwsrvres.h"

#include "common/res/serveropres.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/window.h"

namespace {

// Besides window titles and warnings, the table holds list entries: the None, URI, SMTP and FTP
// protocol names and the compound service kinds. The fast mode text names OK and Cancel, so the
// box showing it must offer those two buttons.
const NxStringResource kStrings[] = {
    {IDS_RPC_SERVICE_PROPERTIES, "RPC Service Properties"},
    {IDS_TCP_SERVICE_PROPERTIES, "TCP Service Properties"},
    {IDS_UDP_SERVICE_PROPERTIES, "UDP Service Properties"},
    {IDS_ICMP_SERVICE_PROPERTIES, "ICMP Service Properties"},
    {IDS_OTHER_SERVICE_PROPERTIES, "User Defined Service Properties"},
    {IDS_PORT_RANGE_PROPERTIES, "Port range properties"},
    {IDS_COMPOUND_TCP_PROPERTIES, "Compound TCP Service Properties"},
    {IDS_TCP_FASTMODE_WARNING,
     "You have selected TCP fastmode for this service. This will increase performance, however you will not be "
     "able to perform Encryption, Address Translation or Accounting for this service.\nChoose 'CANCEL\" to return "
     "back to the service dialog, or 'OK' to accept your current settings."},
    {IDS_PROTOCOL_NOT_NONE, "The Protocol entry can't be None"},
    {IDS_INVALID_PORT_RANGE, "Invalid port range!"},
    {IDS_PROTOCOL_NONE, "None"},
    {IDS_PROTOCOL_URI, "URI"},
    {IDS_PROTOCOL_SMTP, "SMTP"},
    {IDS_PROTOCOL_FTP, "FTP"},
    {IDS_COMPOUND_POINTCAST, "PointCast"},
    {IDS_COMPOUND_CDF, "CDF"},
    {IDS_COMPOUND_BACKWEB, "Backweb"},
    {IDS_COMPOUND_NETCASTER, "NetCaster"},
};

// No upper length is set by the style; the edit scrolls sideways when the text outgrows it.
constexpr DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;
// Color entries are drawn by the dialog code and can only be picked, not typed.
constexpr DWORD kColorCombo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP;
// Without owner drawing the control shows its entries as plain text, which suits short lists of
// names such as the protocol types.
constexpr DWORD kListCombo = CBS_DROPDOWNLIST | WS_TABSTOP;
// An ordinary button: unlike BS_DEFPUSHBUTTON it does not claim the Enter key.
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;

// Labels that use IDC_STATIC share one id and cannot be told apart, while the port and protocol
// labels have ids of their own, so code can hide or change them with their fields. The source
// range is two edits with "to" between them; that label has access letter T and must stay directly
// before the second edit. Type uses Y because P and T are taken.
const NxDlgItem kTcpItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 60, 10},
    {IDC_TCP_NAME, NX_CTL_EDIT, "", kEdit, 80, 8, 120, 14},
    {IDC_TCP_GET, NX_CTL_BUTTON, "&Get", kButton, 210, 8, 40, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 30, 60, 10},
    {IDC_TCP_COMMENT, NX_CTL_EDIT, "", kEdit, 80, 28, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 50, 60, 10},
    {IDC_TCP_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 80, 48, 80, 100},
    {IDC_TCP_PORT_LABEL, NX_CTL_STATIC, "&Port:", 0, 10, 70, 60, 10},
    {IDC_TCP_PORT, NX_CTL_EDIT, "", kEdit, 80, 68, 80, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Source port range:", 0, 10, 90, 68, 10},
    {IDC_TCP_SOURCE_FROM, NX_CTL_EDIT, "", kEdit, 80, 88, 50, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&to", 0, 136, 90, 14, 10},
    {IDC_TCP_SOURCE_TO, NX_CTL_EDIT, "", kEdit, 152, 88, 50, 14},
    {IDC_TCP_PROTOCOL_LABEL, NX_CTL_STATIC, "Protocol T&ype:", 0, 10, 110, 60, 10},
    {IDC_TCP_PROTOCOL, NX_CTL_COMBOBOX, "", kListCombo, 80, 108, 80, 80},
    {IDC_TCP_FASTMODE, NX_CTL_BUTTON, "&Fast Mode", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 130, 80, 10},
};

// The first six rows of fields keep the TCP positions, and the page ends after the source range at
// y 102. Shared rows should be moved in both arrays to keep the pages aligned.
const NxDlgItem kUdpItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 60, 10},
    {IDC_UDP_NAME, NX_CTL_EDIT, "", kEdit, 80, 8, 120, 14},
    {IDC_UDP_GET, NX_CTL_BUTTON, "&Get", kButton, 210, 8, 40, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 30, 60, 10},
    {IDC_UDP_COMMENT, NX_CTL_EDIT, "", kEdit, 80, 28, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 50, 60, 10},
    {IDC_UDP_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 80, 48, 80, 100},
    {IDC_UDP_PORT_LABEL, NX_CTL_STATIC, "&Port:", 0, 10, 70, 60, 10},
    {IDC_UDP_PORT, NX_CTL_EDIT, "", kEdit, 80, 68, 80, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Source port range:", 0, 10, 90, 68, 10},
    {IDC_UDP_SOURCE_FROM, NX_CTL_EDIT, "", kEdit, 80, 88, 50, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&to", 0, 136, 90, 14, 10},
    {IDC_UDP_SOURCE_TO, NX_CTL_EDIT, "", kEdit, 152, 88, 50, 14},
};

// The program number takes the place of the port at y 68, and P is free as its access letter
// because this page has no port field.
const NxDlgItem kRpcItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 60, 10},
    {IDC_RPC_NAME, NX_CTL_EDIT, "", kEdit, 80, 8, 120, 14},
    {IDC_RPC_GET, NX_CTL_BUTTON, "&Get", kButton, 210, 8, 40, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 30, 60, 10},
    {IDC_RPC_COMMENT, NX_CTL_EDIT, "", kEdit, 80, 28, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 50, 60, 10},
    {IDC_RPC_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 80, 48, 80, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Program Number:", 0, 10, 70, 68, 10},
    {IDC_RPC_PROGRAM, NX_CTL_EDIT, "", kEdit, 80, 68, 80, 14},
};

// Color takes O as its access letter here, as L belongs to Last Port. WS_GROUP on TCP opens the
// radio set and UDP follows it directly, so exactly these two exclude each other. There is no Get
// button, unlike on the TCP, UDP and RPC pages.
const NxDlgItem kPortRangeItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 60, 10},
    {IDC_RANGE_SRV_NAME, NX_CTL_EDIT, "", kEdit, 80, 8, 120, 14},
    {IDC_RANGE_SRV_FIRST_LABEL, NX_CTL_STATIC, "&First Port:", 0, 10, 30, 60, 10},
    {IDC_RANGE_SRV_FIRST, NX_CTL_EDIT, "", kEdit, 80, 28, 60, 14},
    {IDC_RANGE_SRV_LAST_LABEL, NX_CTL_STATIC, "&Last Port:", 0, 10, 50, 60, 10},
    {IDC_RANGE_SRV_LAST, NX_CTL_EDIT, "", kEdit, 80, 48, 60, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 70, 60, 10},
    {IDC_RANGE_SRV_COMMENT, NX_CTL_EDIT, "", kEdit, 80, 68, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "C&olor:", 0, 10, 90, 60, 10},
    {IDC_RANGE_SRV_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 80, 88, 80, 100},
    {IDC_STATIC, NX_CTL_BUTTON, "Protocol:", BS_GROUPBOX, 10, 108, 160, 28},
    {IDC_RANGE_SRV_TCP, NX_CTL_BUTTON, "&TCP", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 120, 50, 10},
    {IDC_RANGE_SRV_UDP, NX_CTL_BUTTON, "&UDP", BS_AUTORADIOBUTTON, 90, 120, 50, 10},
};

// The port edit starts with WS_DISABLED, so users see a value but cannot type one; it has to be
// filled in by code. Its label has no access letter, since a disabled field cannot take the focus.
// The note starts hidden and is 20 units high, enough for its text to wrap onto a second line.
const NxDlgItem kCompoundItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 68, 10},
    {IDC_COMPOUND_NAME, NX_CTL_EDIT, "", kEdit, 80, 8, 120, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&mment:", 0, 10, 30, 68, 10},
    {IDC_COMPOUND_COMMENT, NX_CTL_EDIT, "", kEdit, 80, 28, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "Co&lor:", 0, 10, 50, 68, 10},
    {IDC_COMPOUND_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 80, 48, 80, 100},
    {IDC_COMPOUND_PORT_LABEL, NX_CTL_STATIC, "Port:", 0, 10, 70, 68, 10},
    {IDC_COMPOUND_PORT, NX_CTL_EDIT, "", kEdit | WS_DISABLED, 80, 68, 60, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Compound Service:", 0, 10, 90, 68, 10},
    {IDC_COMPOUND_KIND, NX_CTL_COMBOBOX, "", kListCombo, 80, 88, 80, 80},
    {IDC_COMPOUND_NOTE, NX_CTL_STATIC, "NOTE: Compound Services are not available in Security or Address Translation "
     "policies.", NXS_HIDDEN, 10, 110, 240, 20},
};

// Prologue and Pre-Match have labels with their own ids, so code can treat label and edit as a
// pair. Pre-Match uses R because P belongs to Prologue, and Color uses O.
const NxDlgItem kOtherItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 10, 10, 60, 10},
    {IDC_OTHER_NAME, NX_CTL_EDIT, "", kEdit, 80, 8, 120, 14},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 10, 30, 60, 10},
    {IDC_OTHER_COMMENT, NX_CTL_EDIT, "", kEdit, 80, 28, 170, 14},
    {IDC_STATIC, NX_CTL_STATIC, "C&olor:", 0, 10, 50, 60, 10},
    {IDC_OTHER_COLOR, NX_CTL_COMBOBOX, "", kColorCombo, 80, 48, 80, 100},
    {IDC_STATIC, NX_CTL_STATIC, "&Match:", 0, 10, 70, 60, 10},
    {IDC_OTHER_MATCH, NX_CTL_EDIT, "", kEdit, 80, 68, 170, 14},
    {IDC_OTHER_PROLOG_LABEL, NX_CTL_STATIC, " &Prologue:", 0, 10, 90, 60, 10},
    {IDC_OTHER_PROLOG, NX_CTL_EDIT, "", kEdit, 80, 88, 170, 14},
    {IDC_OTHER_PREMATCH_LABEL, NX_CTL_STATIC, "P&re-Match:", 0, 10, 110, 60, 10},
    {IDC_OTHER_PREMATCH, NX_CTL_EDIT, "", kEdit, 80, 108, 170, 14},
};

// Works on arrays only, where the division yields the number of rows; kRpcItems gives 9.
#define NX_ITEMS(a) a, sizeof a / sizeof a[0]
// The caption is fixed because the six pages are all called General. The height of 145 fits the
// tallest one, TCP, whose last row ends at 130 + 10 = 140.
#define NX_PAGE(id, items) {id, "General", WS_CHILD, 0, 0, 260, 145, nullptr, 8, NX_ITEMS(items)}
// Because the captions are the same, the id is the only thing that tells these pages apart.
const NxDlgTemplate kTemplates[] = {
    NX_PAGE(IDD_TCP_GENERAL, kTcpItems),          NX_PAGE(IDD_UDP_GENERAL, kUdpItems),
    NX_PAGE(IDD_RPC_GENERAL, kRpcItems),          NX_PAGE(IDD_PORT_RANGE_GENERAL, kPortRangeItems),
    NX_PAGE(IDD_COMPOUND_GENERAL, kCompoundItems), NX_PAGE(IDD_OTHER_GENERAL, kOtherItems),
};
#undef NX_PAGE
#undef NX_ITEMS

}  // namespace

// Later calls are harmless to these tables: once both ids below are found, nothing more is added
// from here. The server operation call has no check around it and runs on every call.
void RwAddServiceResources()
{
  // The Get buttons wait in the server operation window.
  NxAddServerOperationResources();
  // The whole table is added or skipped on the strength of this one id, so it must stay in
  // kStrings.
  if (!NxFindString(IDS_COMPOUND_TCP_PROPERTIES))
    NxAddStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
  // IDD_COMPOUND_GENERAL likewise answers for the six pages, whichever service type is about to be
  // edited.
  if (!NxFindDialogTemplate(IDD_COMPOUND_GENERAL))
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
}
