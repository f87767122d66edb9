/*
 * Lets the administrator choose a router and what to do with its access lists, then carries the
 * choice out. RunRouterAccessLists makes a request set, the dialog's data exchange fills it, and
 * after OK the command reads it back: verify and view send the selected rule base and the router
 * to a filter report, while import goes to such a report or to ImportRouterAccessLists. The button
 * handlers write the operation into the request before a reload, because a reload sets the buttons
 * from the request. Sets are reference counted, so the command releases what it holds on its way
 * out.
 */
#include "rules/routeracldlg.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "rules/editorhost.h"
#include "rules/model/rulebase.h"
#include "rules/res/rwaclres.h"
#include "rules/routerimport.h"
#include "rules/rulesdoc.h"

// A const array has internal linkage by default; the extern declaration in the header is what lets
// other sources use this one.
const char kAccessListRouterQuery[] =
    "(type = 'router' | type = 'blackbox') & firewall = 'not-installed' & location = 'internal'";

namespace {

// The position of a word in these three arrays ties it to a button of its radio group, so
// reordering an array changes what a button stores.
const char *const kOperations[] = {"verify", "view", "import"};
const char *const kDirections[] = {"inbound", "outbound", "eitherbound"};
const char *const kDisplays[] = {"ascii", "rulebase"};

// The controls that only the import uses.
const int kImportControls[] = {IDC_ACL_INTERFACE_LABEL, IDC_ACL_DIRECTION_GROUP, IDC_ACL_DISPLAY_GROUP,
                               IDC_ACL_INTERFACE,       IDC_ACL_INBOUND,         IDC_ACL_OUTBOUND,
                               IDC_ACL_EITHERBOUND,     IDC_ACL_ASCII,           IDC_ACL_RULEBASE};

// Wide enough for the longest interface description the list shows whole.
constexpr UINT kInterfaceExtent = 300;

CNxObjectCategory *NetObjects()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRouterAccessListDlg, CDialog)
  ON_BN_CLICKED(IDC_ACL_VERIFY, OnVerify)
  ON_BN_CLICKED(IDC_ACL_VIEW, OnView)
  ON_BN_CLICKED(IDC_ACL_IMPORT, OnImport)
  ON_CBN_SELCHANGE(IDC_ACL_ROUTER, OnRouterChanged)
END_MESSAGE_MAP()

CRouterAccessListDlg::CRouterAccessListDlg(CWnd *parent, NxSet *request)
    : CDialog(IDD_ROUTER_ACCESS_LIST, parent), m_request(request)
{
}

// Releases the interface table only. The request belongs to the caller, who may already have
// released it by the time the dialog is destroyed.
CRouterAccessListDlg::~CRouterAccessListDlg()
{
  if (m_interfaces)
    nxset_release(m_interfaces);
}

BOOL CRouterAccessListDlg::OnInitDialog()
{
  // The policy has to be complete before the base class runs: its OnInitDialog does the first
  // loading exchange, which ends by applying the policy.
  m_policy.dialog = this;
  CNxObjectStore *store = GetObjectStore();
  // Importing writes a rule base: who may not edit rules may not import.
  if (!store || !(store->GetPermissions() & RW_PERM_SECURITY_WRITE))
    if (CWnd *import = GetDlgItem(IDC_ACL_IMPORT))
      m_policy.controls.push_back(import->m_hWnd);
  BOOL result = CDialog::OnInitDialog();
  UpdateControls();
  m_routers.FitDroppedWidth();
  return result;
}

// Builds the new table in full before letting go of the old one. A null router, or one without a
// set, gives an empty table rather than a null one.
void CRouterAccessListDlg::RebuildInterfaceTable(CNxObject *router)
{
  NxSet *table = nxset_addref(new NxSet(NxAtom("")));
  NxSet *routerSet = router ? router->GetSet() : nullptr;
  int rows = 0;
  for (int i = 0; routerSet && i < routerSet->Count(); ++i) {
    const char *key = routerSet->KeyAt(i).Text();
    if (!key || strncmp(key, "if-", 3) != 0)
      continue;
    const char *description = GetAttrString(routerSet->ValueAt(i), NxAtom("description"));
    table->Add(NxAtom(""), new NxSet(NxAtom(description ? description : "")));
    ++rows;
  }
  // One interface needs no "All" row. With two, the table gets three rows and "All" is the last.
  if (rows >= 2)
    table->Add(NxAtom(""), new NxSet(NxAtom("All")));
  if (m_interfaces)
    nxset_release(m_interfaces);
  m_interfaces = table;
}

void CRouterAccessListDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ACL_ROUTER, m_routers);
  DDX_Control(dx, IDC_ACL_INTERFACE, m_interfaceBox);
  CNxDataExchange x(dx, m_request, this);
  const bool saving = dx->m_bSaveAndValidate;
  x.DDX_RadioChoice(IDC_ACL_VERIFY, "operation", kOperations, 3, nullptr, 0);
  x.DDX_RadioChoice(IDC_ACL_INBOUND, "direction", kDirections, 3, nullptr, 0);
  x.DDX_RadioChoice(IDC_ACL_ASCII, "display", kDisplays, 2, nullptr, 0);

  // OnImport and OnRouterChanged set this flag for a single load, so that the refill does not put
  // the request's older router over the user's pick. Clearing it here lets the saving exchange
  // store the router.
  if (m_skipRouterFill) {
    m_skipRouterFill = 0;
  } else {
    // Read before the combo is refilled: if the refill leaves nothing selected, this object is
    // looked up in the new list and selected again.
    CNxObject *kept = x.GetItemObject(IDC_ACL_ROUTER, -1);
    x.DDX_ObjectChoice(IDC_ACL_ROUTER, "router", NetObjects(), nullptr, kAccessListRouterQuery, 0, 0, nullptr, 0);
    if (!saving) {
      m_routers.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
      if (kept && m_routers.GetCurSel() < 0)
        m_routers.SetCurSel(m_routers.FindObject(kept));
    }
  }
  CNxObject *router = x.GetItemObject(IDC_ACL_ROUTER, -1);
  // Keeps a name stored by an earlier exchange from outliving the selection.
  if (saving && !router)
    m_request->Remove(NxAtom("router"));

  // Must precede the combo exchange below, which takes its rows from m_interfaces; otherwise the
  // list would show the previous router's interfaces.
  RebuildInterfaceTable(router);
  x.DDX_ComboChoice(IDC_ACL_INTERFACE, "interface", nullptr, 0, m_interfaces);
  m_interfaceBox.SetHorizontalExtent(kInterfaceExtent);

  if (saving) {
    if (!router) {
      AfxMessageBox(IDS_ACL_NO_ROUTER, MB_OK | MB_ICONEXCLAMATION);
      dx->PrepareCtrl(IDC_ACL_ROUTER);
      dx->Fail();
    }
    // Only an import needs an interface; verify and view pass with the field empty.
    if (strcmp(GetAttrString(m_request, NxAtom("operation")), "import") == 0 &&
        !*GetAttrString(m_request, NxAtom("interface"))) {
      AfxMessageBox(IDS_ACL_NO_INTERFACE, MB_OK | MB_ICONEXCLAMATION);
      dx->PrepareCtrl(IDC_ACL_INTERFACE);
      dx->Fail();
    }
    return;
  }
  m_policy.Apply();
}

void CRouterAccessListDlg::SetOperation(const char *operation)
{
  SetAttrString(m_request, NxAtom("operation"), operation);
}

void CRouterAccessListDlg::OnVerify()
{
  SetOperation("verify");
  UpdateControls();
}

void CRouterAccessListDlg::OnView()
{
  SetOperation("view");
  UpdateControls();
}

void CRouterAccessListDlg::OnImport()
{
  // The flag and the operation are both set before UpdateData, which would otherwise refill the
  // routers and switch the buttons back to the old operation.
  m_skipRouterFill = 1;
  SetOperation("import");
  UpdateControls();
  UpdateData(FALSE);
}

void CRouterAccessListDlg::OnRouterChanged()
{
  m_skipRouterFill = 1;
  UpdateData(FALSE);
  UpdateControls();
}

void CRouterAccessListDlg::UpdateControls()
{
  auto *import = static_cast<CButton *>(GetDlgItem(IDC_ACL_IMPORT));
  const bool importing = import && import->GetCheck() == BST_CHECKED;
  for (int id : kImportControls)
    if (CWnd *control = GetDlgItem(id))
      control->ShowWindow(importing ? SW_SHOW : SW_HIDE);
  if (!importing || !m_interfaceBox.m_hWnd)
    return;
  // The first pass records the original width and later ones restore it, so a fit never starts
  // from the result of an earlier one.
  if (m_interfaceDroppedWidth < 0)
    m_interfaceDroppedWidth = m_interfaceBox.GetDroppedWidth();
  else
    m_interfaceBox.SetDroppedWidth(UINT(m_interfaceDroppedWidth));
  m_interfaceBox.FitDroppedWidth();
}

// ------------------------------------------------------------ the command

namespace {

constexpr DWORD kRuleReadBits = RW_PERM_SECURITY_READ | RW_PERM_BANDWIDTH_READ | RW_PERM_COMPRESSION_READ;

}  // namespace

BOOL CanRunRouterAccessLists()
{
  CEditorHost *host = RwGetEditorHost();
  CNxObjectStore *store = host ? host->GetStore() : nullptr;
  return host && store && host->HasActiveTabView() && (store->GetPermissions() & kRuleReadBits) &&
         !host->IsTargetStoreActive() && RwServerSession() && !host->IsGlobalMode();
}

void RunRouterAccessLists(CNxRulesDoc *doc)
{
  RwAddAccessListResources();
  CEditorHost *host = RwGetEditorHost();
  if (host)
    host->AddReportResources();
  NxSet *request = nxset_addref(new NxSet(NxAtom("")));
  CRouterAccessListDlg dialog(nullptr, request);
  if (dialog.DoModal() != IDOK) {
    nxset_release(request);
    return;
  }
  // Copied into a CString because the attribute is removed next; the import's info then goes
  // without it, as the router travels separately as the target.
  CString routerName = GetAttrString(request, NxAtom("router"));
  request->Remove(NxAtom("router"));
  CNxObjectCategory *net = NetObjects();
  CNxObject *router = net && !routerName.IsEmpty() ? net->Lookup(routerName) : nullptr;
  NxSet *routerSet = router ? router->GetSet() : nullptr;
  if (!routerSet) {
    nxset_release(request);
    return;
  }
  // Holds the router's set while the report or the import runs, whatever happens to the object
  // meanwhile.
  nxset_addref(routerSet);
  CString operation = GetAttrString(request, NxAtom("operation"));
  if (operation == "view" || operation == "verify") {
    CRuleBase *ruleBase = doc && host ? doc->GetSelected(host->GetActiveRuleBaseIndex()) : nullptr;
    NxSet *ruleSet = ruleBase ? ruleBase->SaveToSet() : nullptr;
    if (ruleSet)
      nxset_addref(ruleSet);
    if (host)
      host->RunFilterReport(operation == "view" ? NX_FILTER_VIEW_ROUTERS : NX_FILTER_VERIFY_ROUTERS, ruleSet,
                            routerSet, nullptr);
    if (ruleSet)
      nxset_release(ruleSet);
  } else if (operation == "import") {
    if (CString(GetAttrString(request, NxAtom("display"))) == "rulebase")
      ImportRouterAccessLists(routerSet, request);
    else if (host)
      host->RunFilterReport(NX_FILTER_IMPORT_ROUTERS, nullptr, routerSet, request);
  }
  nxset_release(routerSet);
  nxset_release(request);
}

void CNxRulesDoc::OnAccessLists() { RunRouterAccessLists(this); }

void CNxRulesDoc::OnUpdateAccessLists(CCmdUI *cmdUI) { cmdUI->Enable(CanRunRouterAccessLists()); }
