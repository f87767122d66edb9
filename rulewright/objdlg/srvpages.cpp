/*
 * Moves the attributes of a service between its set and the controls of its page, and checks them
 * on the way back. Each page's DoDataExchange serves both directions: loading fills the controls,
 * while saving writes the set and may stop through Fail, which leaves the function by an
 * exception. The shared base binds name, colour and comment and supplies the source port check,
 * the permission guard and the port lookup. The set has to be given to the page before its window
 * opens. Since that set is the sheet's copy, a save that fails halfway leaves the service itself
 * untouched.
 */
#include "objdlg/srvpages.h"

#include <strings.h>

#include <cstdlib>

#include "common/nxbaseobj.h"
#include "common/nxedserver.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "common/policywarning.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwsrvres.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "rules/objrefs.h"
#include "rules/rulesview.h"

namespace {

// Row 0 stores a reference to "None", which the page then removes.
const NxxValueChoice kProtocolTypes[] = {{"None", IDS_PROTOCOL_NONE},
                                         {"URI spec", IDS_PROTOCOL_URI},
                                         {"SMTP spec", IDS_PROTOCOL_SMTP},
                                         {"FTP spec", IDS_PROTOCOL_FTP},
                                         {nullptr, 0}};

// The first member is the text kept in the set, the second the string shown for it, and the null
// row ends the table. Changing a first member would make stored services unrecognised.
const NxxValueChoice kCompoundKinds[] = {{"PointCast", IDS_COMPOUND_POINTCAST},
                                         {"CDF", IDS_COMPOUND_CDF},
                                         {"Backweb", IDS_COMPOUND_BACKWEB},
                                         {"NetCaster", IDS_COMPOUND_NETCASTER},
                                         {nullptr, 0}};

// The order follows the radio buttons starting at IDC_RANGE_SRV_TCP, and index 0 is also the
// default, so "tcp" has to stay first.
const char *const kRangeProtocols[] = {"tcp", "udp"};

// Ports run from 1 to 65535.
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;

// Trimming makes an edit that holds only blanks count as empty in the range check.
CString TrimmedText(CWnd *page, int id)
{
  CString text;
  page->GetDlgItemText(id, text);
  text.Trim();
  return text;
}

}  // namespace

// ------------------------------------------------------------ shared

IMPLEMENT_DYNAMIC(CSrvGeneralPage, CNxPropertyPage)

CSrvGeneralPage::CSrvGeneralPage(UINT templateId, CNxObjectCategory *category)
    : CNxPropertyPage(templateId), m_category(category), m_policy(RW_SERVICE_PERMISSION, 0)
{
}

// The direction travels inside x, so the same three calls load and save; a page only supplies its
// own control ids.
void CSrvGeneralPage::ExchangeIdentity(CNxDataExchange &x, int name, int color, int comment)
{
  x.DDX_ObjectName(name, 1, nullptr, 0);
  x.DDX_Color(color, m_colorCombo);
  x.DDX_Comments(comment);
}

// Reads the edits rather than the set, and is called only while saving. Both source ports are
// optional for the exchange, so this is the one place where they are checked as a pair.
void CSrvGeneralPage::CheckSourceRange(CDataExchange *dx, int fromEdit, int toEdit)
{
  CString from = TrimmedText(this, fromEdit);
  CString to = TrimmedText(this, toEdit);
  // True when exactly one side is filled: 1024 with an empty end is incomplete, while two empty
  // edits pass.
  bool incomplete = from.IsEmpty() != to.IsEmpty();
  // Compared as numbers, because as text "900" would sort after "1024". From 2000 to 1000 is
  // reversed; 1024 to 1024 is a valid range of one port.
  bool reversed = !from.IsEmpty() && !to.IsEmpty() && atol(to) < atol(from);
  if (!incomplete && !reversed)
    return;
  // Naming the edit before Fail lets the focus return to the field that has to be corrected.
  dx->PrepareEditCtrl(fromEdit);
  AfxMessageBox(NxxMessageText(NXX_MSG_VALUE_INVALID) + " : Source Port", MB_OK | MB_ICONWARNING);
  dx->Fail();
}

// The policy is constructed without a window, so it gets the page here. Pages call this when
// loading, once their controls exist.
void CSrvGeneralPage::ApplyPolicy()
{
  m_policy.dialog = this;
  m_policy.Apply();
}

void CSrvGeneralPage::ShowControl(int id, bool show)
{
  // An id that the template does not contain is passed over silently.
  if (CWnd *control = GetDlgItem(id))
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Takes the name as it now stands in the edit, saved or not, and writes only to the port edit. The
// set receives the number with the next save, after the usual checks.
void CSrvGeneralPage::ResolvePort(int nameEdit, int portEdit, int kind)
{
  CString name;
  GetDlgItemText(nameEdit, name);
  CString port;
  // On failure the resolver has said why; the edit keeps its text.
  if (ResolveAddressOrPort(name, port, kind))
    SetDlgItemText(portEdit, port);
}

// ------------------------------------------------------------ TCP

IMPLEMENT_DYNAMIC(CTcpSrvGeneralPage, CSrvGeneralPage)

BEGIN_MESSAGE_MAP(CTcpSrvGeneralPage, CSrvGeneralPage)
  ON_BN_CLICKED(IDC_TCP_GET, OnGet)
END_MESSAGE_MAP()

CTcpSrvGeneralPage::CTcpSrvGeneralPage(CNxObjectCategory *category, CNxObject *service)
    : CSrvGeneralPage(IDD_TCP_GENERAL, category), m_service(service)
{
}

// Searches for the edited object itself, not for the sheet's copy, and tests one bit of the
// combined reference kinds. Without a service the answer is false.
bool CTcpSrvGeneralPage::UsedWithResource() const
{
  return m_service &&
         (FindObjectReferences(RwGetRuleBaseSource(), m_service, m_category, 0, nullptr, 0) & NXREF_COMPOUND);
}

// The order matters when saving: fields are stored first, then "None" is turned into a missing
// attribute, then the checks that depend on the stored result run.
void CTcpSrvGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  ExchangeIdentity(x, IDC_TCP_NAME, IDC_TCP_COLOR, IDC_TCP_COMMENT);
  // The limits apply to the numeric fields up to ClearRange, here the port and both source ports.
  x.SetRange(kLowestPort, kHighestPort);
  // Only the destination port is required and may carry operators; the source ports are plain
  // numbers and may be left empty.
  x.DDX_Text(IDC_TCP_PORT, "port", NXX_NUMBER | NXX_OPERATORS | NXX_REQUIRED, IDC_TCP_PORT_LABEL);
  x.DDX_Text(IDC_TCP_SOURCE_FROM, "src_port_from", NXX_NUMBER);
  x.DDX_Text(IDC_TCP_SOURCE_TO, "src_port_to", NXX_NUMBER);
  x.ClearRange();
  // A protocol type this editor does not know stays as it is stored.
  x.DDX_ComboChoice(IDC_TCP_PROTOCOL, "res_type", kProtocolTypes, NXX_REFERENCE | NXX_KEEP_UNKNOWN, nullptr);
  x.DDX_CheckBool(IDC_TCP_FASTMODE, "fastmode");
  if (saving) {
    CheckSourceRange(dx, IDC_TCP_SOURCE_FROM, IDC_TCP_SOURCE_TO);
    // Choosing "None" has just stored a reference with that name. It must be removed before the
    // HasAttr test below, which would otherwise take it for a real protocol type.
    if (!strcasecmp(GetRefName(set, "res_type"), "None"))
      set->Remove(NxAtom("res_type"));
  }
  // A service that carries a resource in a rule needs its protocol type.
  // Loading still goes on to the permission guard after the message.
  if (!HasAttr(set, "res_type") && UsedWithResource()) {
    dx->PrepareCtrl(IDC_TCP_PROTOCOL);
    AfxMessageBox(IDS_PROTOCOL_NOT_NONE, MB_OK | MB_ICONWARNING);
    // Failing makes sense only for a save; during loading the message is a warning and the page
    // still opens, so that a type can be chosen.
    if (saving)
      dx->Fail();
  }
  // Asked last, so the user is not questioned about fast mode while another field is still
  // refused. Cancel keeps the page open, and any other answer lets the save go on.
  if (saving && AttrEquals(set, "fastmode", "true")) {
    CPolicyWarning warning("tcp_fastmode_warning", IDS_TCP_FASTMODE_WARNING, 0, nullptr, "false", nullptr);
    if (warning.DoModal() == IDCANCEL)
      dx->Fail();
  }
  if (!saving)
    ApplyPolicy();
}

BOOL CTcpSrvGeneralPage::OnInitDialog()
{
  // The base call runs the loading exchange, so the controls are filled before some are hidden.
  // Hidden controls still take part in a save, which keeps the stored protocol type and fast mode.
  BOOL result = CSrvGeneralPage::OnInitDialog();
  // The router management and VLAN modes have no protocol types.
  if (!RwGridHasFeature(RW_FEATURE_PROTOCOL_TYPE)) {
    ShowControl(IDC_TCP_PROTOCOL_LABEL, false);
    ShowControl(IDC_TCP_PROTOCOL, false);
  }
  // Router management has no fast mode.
  if (RwGridMode() == RW_MODE_ROUTERS)
    ShowControl(IDC_TCP_FASTMODE, false);
  return result;
}

void CTcpSrvGeneralPage::OnGet() { ResolvePort(IDC_TCP_NAME, IDC_TCP_PORT, NX_RESOLVE_TCP_PORT); }

// ------------------------------------------------------------ UDP

IMPLEMENT_DYNAMIC(CUdpSrvGeneralPage, CSrvGeneralPage)

BEGIN_MESSAGE_MAP(CUdpSrvGeneralPage, CSrvGeneralPage)
  ON_BN_CLICKED(IDC_UDP_GET, OnGet)
END_MESSAGE_MAP()

CUdpSrvGeneralPage::CUdpSrvGeneralPage(CNxObjectCategory *category) : CSrvGeneralPage(IDD_UDP_GENERAL, category) {}

void CUdpSrvGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  ExchangeIdentity(x, IDC_UDP_NAME, IDC_UDP_COLOR, IDC_UDP_COMMENT);
  x.SetRange(kLowestPort, kHighestPort);
  x.DDX_Text(IDC_UDP_PORT, "port", NXX_NUMBER | NXX_OPERATORS | NXX_REQUIRED, IDC_UDP_PORT_LABEL);
  x.DDX_Text(IDC_UDP_SOURCE_FROM, "src_port_from", NXX_NUMBER);
  x.DDX_Text(IDC_UDP_SOURCE_TO, "src_port_to", NXX_NUMBER);
  x.ClearRange();
  // The range check belongs to saving and the guard to loading, so one pass never does both.
  if (dx->m_bSaveAndValidate)
    CheckSourceRange(dx, IDC_UDP_SOURCE_FROM, IDC_UDP_SOURCE_TO);
  else
    ApplyPolicy();
}

void CUdpSrvGeneralPage::OnGet() { ResolvePort(IDC_UDP_NAME, IDC_UDP_PORT, NX_RESOLVE_UDP_PORT); }

// ------------------------------------------------------------ RPC

IMPLEMENT_DYNAMIC(CRpcSrvGeneralPage, CSrvGeneralPage)

BEGIN_MESSAGE_MAP(CRpcSrvGeneralPage, CSrvGeneralPage)
  ON_BN_CLICKED(IDC_RPC_GET, OnGet)
END_MESSAGE_MAP()

CRpcSrvGeneralPage::CRpcSrvGeneralPage(CNxObjectCategory *category) : CSrvGeneralPage(IDD_RPC_GENERAL, category) {}

void CRpcSrvGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  ExchangeIdentity(x, IDC_RPC_NAME, IDC_RPC_COLOR, IDC_RPC_COMMENT);
  // RPC program numbers are kept under "port" but are not ports: NFS, for example, is 100003,
  // above 65535. Hence no range is set here, and the field may stay empty.
  x.DDX_Text(IDC_RPC_PROGRAM, "port", NXX_NUMBER);
}

BOOL CRpcSrvGeneralPage::OnInitDialog()
{
  BOOL result = CSrvGeneralPage::OnInitDialog();
  // A server that does not say otherwise resolves RPC names; local files cannot.
  CNxSession *session = GetSession();
  ShowControl(IDC_RPC_GET, session && session->GetServerFlag("can-resolve-RPC", 1));
  return result;
}

void CRpcSrvGeneralPage::OnGet() { ResolvePort(IDC_RPC_NAME, IDC_RPC_PROGRAM, NX_RESOLVE_RPC); }

// ------------------------------------------------------------ port ranges

IMPLEMENT_DYNAMIC(CPortsRangeSrvGeneralPage, CSrvGeneralPage)

CPortsRangeSrvGeneralPage::CPortsRangeSrvGeneralPage(CNxObjectCategory *category)
    : CSrvGeneralPage(IDD_PORT_RANGE_GENERAL, category)
{
}

void CPortsRangeSrvGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  ExchangeIdentity(x, IDC_RANGE_SRV_NAME, IDC_RANGE_SRV_COLOR, IDC_RANGE_SRV_COMMENT);
  x.SetRange(kLowestPort, kHighestPort);
  // Both ends are required and take no operators, since each is a single bound.
  x.DDX_Text(IDC_RANGE_SRV_FIRST, "port_first", NXX_NUMBER | NXX_REQUIRED, IDC_RANGE_SRV_FIRST_LABEL);
  x.DDX_Text(IDC_RANGE_SRV_LAST, "port_last", NXX_NUMBER | NXX_REQUIRED, IDC_RANGE_SRV_LAST_LABEL);
  x.ClearRange();
  // A range without a protocol is a TCP range.
  x.DDX_RadioChoice(IDC_RANGE_SRV_TCP, "ports_range_type", kRangeProtocols, 2, nullptr, 0);
  if (!dx->m_bSaveAndValidate) {
    ApplyPolicy();
    return;
  }
  // The exchange above has just written both values, so the set can be compared directly. 8000 to
  // 8000 passes and 8000 to 7999 is refused; the refused values stay in the copy only until the
  // next save overwrites them.
  if (atol(GetAttrString(set, "port_last")) < atol(GetAttrString(set, "port_first"))) {
    dx->PrepareEditCtrl(IDC_RANGE_SRV_LAST);
    AfxMessageBox(IDS_INVALID_PORT_RANGE, MB_OK);
    dx->Fail();
  }
}

// ------------------------------------------------------------ compound TCP

IMPLEMENT_DYNCREATE(CCompoundServiceGeneralTab, CSrvGeneralPage)

CCompoundServiceGeneralTab::CCompoundServiceGeneralTab() : CCompoundServiceGeneralTab(nullptr, nullptr) {}

CCompoundServiceGeneralTab::CCompoundServiceGeneralTab(CNxObjectCategory *category, CNxObject *service)
    : CSrvGeneralPage(IDD_COMPOUND_GENERAL, category), m_service(service)
{
}

void CCompoundServiceGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  ExchangeIdentity(x, IDC_COMPOUND_NAME, IDC_COMPOUND_COLOR, IDC_COMPOUND_COMMENT);
  x.SetRange(kLowestPort, kHighestPort);
  // Saving stores whatever the edit shows, which is how the text written in OnInitDialog ends up
  // in the set.
  x.DDX_Text(IDC_COMPOUND_PORT, "port", NXX_NUMBER | NXX_REQUIRED, IDC_COMPOUND_PORT_LABEL);
  x.ClearRange();
  // A compound kind this editor does not know stays as it is stored.
  x.DDX_ComboChoice(IDC_COMPOUND_KIND, "svc_type", kCompoundKinds, NXX_KEEP_UNKNOWN, nullptr);
  if (!dx->m_bSaveAndValidate)
    ApplyPolicy();
}

BOOL CCompoundServiceGeneralTab::OnInitDialog()
{
  // This has to come before the port is written, because it loads the stored one. A stored 8080
  // appears in the edit first and is then replaced by 80; cancelling the sheet leaves 8080 in the
  // service.
  BOOL result = CSrvGeneralPage::OnInitDialog();
  ShowControl(IDC_COMPOUND_NOTE, g_bSecurityPolicy != 0);
  // Compound services always run on port 80: that is what every save stores.
  SetDlgItemText(IDC_COMPOUND_PORT, "80");
  return result;
}

// ------------------------------------------------------------ ICMP and user-defined

IMPLEMENT_DYNAMIC(COtherSrvGeneralPage, CSrvGeneralPage)

COtherSrvGeneralPage::COtherSrvGeneralPage(CNxObjectCategory *category) : CSrvGeneralPage(IDD_OTHER_GENERAL, category)
{
}

void COtherSrvGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  ExchangeIdentity(x, IDC_OTHER_NAME, IDC_OTHER_COLOR, IDC_OTHER_COMMENT);
  // No flags on the three texts: they are neither required nor limited to numbers.
  x.DDX_Text(IDC_OTHER_MATCH, "exp", 0);
  x.DDX_Text(IDC_OTHER_PROLOG, "prolog", 0);
  x.DDX_Text(IDC_OTHER_PREMATCH, "prematch", 0);
  if (!dx->m_bSaveAndValidate)
    ApplyPolicy();
}

// The type comes from the set and not from a control, so the ICMP test works before the base call
// has loaded anything.
BOOL COtherSrvGeneralPage::OnInitDialog()
{
  // ICMP has no prologue or pre-match code; the hidden edits still carry
  // the stored texts through the exchange.
  if (set && !strcasecmp(GetAttrString(set, "type"), "icmp"))
    for (int id : {IDC_OTHER_PREMATCH, IDC_OTHER_PREMATCH_LABEL, IDC_OTHER_PROLOG, IDC_OTHER_PROLOG_LABEL})
      ShowControl(id, false);
  return CSrvGeneralPage::OnInitDialog();
}
