/*
 * Drives two wizard pages: one turns a typed name into an address, the other gathers a gateway's
 * interfaces. Interfaces live in the working set under "if-0", "if-1" and so on, and the loops
 * that read them stop at the first missing number. A fetch runs a server operation and replaces
 * those entries as a whole, while adding by hand opens the interface's editor and appends one
 * entry. The list control is a view rebuilt from the working set, yet saving judges by its row
 * count, so a change to the entries has to be followed by a refill.
 */
#include "wizards/wizmachine.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/listctrlex.h"
#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxedserver.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/serveroperation.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/winutil.h"
#include "rules/newinterface.h"
#include "wizards/res/rwwizres.h"

namespace {

std::string IfKey(int i)
{
  char key[24];
  std::snprintf(key, sizeof key, "if-%d", i);
  return key;
}

CString Text(UINT id)
{
  CString s;
  AfxLoadString(id, s);
  return s;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWizMachineGenTab, CNxWizardPage)
IMPLEMENT_DYNAMIC(CWizGatewayGenTab, CNxWizardPage)

BEGIN_MESSAGE_MAP(CWizMachineGenTab, CNxWizardPage)
  ON_BN_CLICKED(IDC_WIZ_IP_GET, OnGet)
END_MESSAGE_MAP()

CWizMachineGenTab::CWizMachineGenTab() : CNxWizardPage(IDD_WIZ_MACHINE, "PICTURE_GWWIZ") {}

void CWizMachineGenTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, 1, NameEditable() && !WithHomePage());
  Explain(x, IDC_WIZ_IP_GET_EXP, "ip_get_exp");
  Explain(x, IDC_WIZ_IP_LABEL, "ip_add_exp");
  x.DDX_Text(IDC_WIZ_IP, "ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_WIZ_IP_LABEL);
}

void CWizMachineGenTab::OnGet()
{
  // The name comes from the control, not from the working set, so Get works on what has been typed
  // but not yet saved. When it cannot be resolved, the address field keeps its text.
  CString name;
  GetDlgItemText(IDC_WIZ_NAME, name);
  if (name.IsEmpty()) {
    AfxMessageBox(103, MB_OK);
    return;
  }
  CString address;
  if (ResolveAddressOrPort(name, address, NX_RESOLVE_HOST))
    SetDlgItemText(IDC_WIZ_IP, address);
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWizGatewayGenTab, CNxWizardPage)
  ON_BN_CLICKED(IDC_WIZ_IFS_GET, OnGet)
  ON_BN_CLICKED(IDC_WIZ_IFS_ADD, OnAdd)
END_MESSAGE_MAP()

CWizGatewayGenTab::CWizGatewayGenTab() : CNxWizardPage(IDD_WIZ_GATEWAY, "PICTURE_GWWIZ") {}

// Null when the control is absent or is no list, which the callers here test for.
CListCtrl *CWizGatewayGenTab::List() { return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_WIZ_IFS)); }

BOOL CWizGatewayGenTab::OnInitDialog()
{
  // The columns go in before the base class's OnInitDialog, which, as in MFC, loads the page's
  // data and so has FillList write rows into them.
  if (CListCtrl *list = List()) {
    ListCtrlInsertColumn(list, Text(61742), 0, -1, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT);
    ListCtrlInsertColumn(list, Text(61740), 1, -1, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT);
  }
  return CNxWizardPage::OnInitDialog();
}

void CWizGatewayGenTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, 1, NameEditable() && !WithHomePage());
  Explain(x, IDC_WIZ_IFS_GET_EXP, "gw_ifs_get_exp");
  CListCtrl *list = List();
  if (!list)
    return;
  if (!dx->m_bSaveAndValidate) {
    FillList();
    return;
  }
  // One row is enough to pass. The checks below concern an empty list only, and run only on
  // saving, as the showing direction has returned above.
  if (list->GetItemCount() > 0)
    return;
  // Its sheet would refuse the gateway without them; any other may go on
  // without, when the person says so.
  if (NxGatewayNeedsInterfaces(m_working)) {
    AfxMessageBox(61848, MB_OK | MB_ICONWARNING);
    dx->PrepareCtrl(IDC_WIZ_IFS);
    dx->Fail();
  } else if (AfxMessageBox(21, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
    // No is the default button, so a hasty Enter keeps the person on the page. PrepareCtrl comes
    // before Fail because it names the control that the failed exchange goes back to.
    dx->PrepareCtrl(IDC_WIZ_IFS);
    dx->Fail();
  }
}

void CWizGatewayGenTab::FillList()
{
  CListCtrl *list = List();
  if (!list || !m_working)
    return;
  list->DeleteAllItems();
  // Stops at the first gap: with "if-0", "if-1" and "if-3" only two rows would show. Whatever
  // writes these entries must therefore number them without holes.
  for (int i = 0;; ++i) {
    NxSet *face = m_working->Find(NxAtom(IfKey(i).c_str()));
    if (!face)
      break;
    // An interface defined by hand may have no description: its name shows.
    const char *name = GetAttrString(face, NxAtom("description"));
    // The address below goes to the row that this call returns, not to i, so both cells land on
    // the same line.
    int row = ListCtrlSetItemText(list, i, 0, *name ? name : GetAttrString(face, NxAtom("officialname")));
    ListCtrlSetItemText(list, row, 1, GetAttrString(face, NxAtom("ipaddr")));
  }
}

void CWizGatewayGenTab::OnAdd()
{
  if (!m_working)
    return;
  // Finds the first free number: with "if-0" and "if-1" present, count ends at 2, which serves as
  // the new entry's key and as its `ifindex`.
  int count = 0;
  while (m_working->Find(NxAtom(IfKey(count).c_str())))
    ++count;
  CNxInterface face;
  face.AttachSet(RwNewInterfaceEntry(m_working));
  CNxObjectStore *store = GetObjectStore();
  face.SetOwnerContext(m_working, count, store ? store->GetCategory(NXCAT_NETOBJ) : nullptr);
  // Leaving here drops the new entry: nothing has been added to the working set yet.
  if (face.Edit() == 2)  // Cancel
    return;
  char number[16];
  std::snprintf(number, sizeof number, "%d", count);
  SetAttrString(face.GetSet(), NxAtom("ifindex"), number);
  m_working->Add(NxAtom(IfKey(count).c_str()), face.GetSet());
  if (store)
    store->SetObjectsModified(1);
  FillList();
}

int CWizGatewayGenTab::TakeInterfaces(NxSet *working, NxSet *result)
{
  // Counts the fetched entries up to the first missing number. A result without "if-0" gives 0,
  // and the working set then ends up with no interfaces at all.
  int count = 0;
  while (result->Find(NxAtom(IfKey(count).c_str())))
    ++count;
  // From the last one down: of two with one official name the later stays.
  std::map<std::string, NxSet *> byName;
  for (int i = count - 1; i >= 0; --i) {
    NxSet *face = result->Find(NxAtom(IfKey(i).c_str()));
    // emplace ignores a name that is already there. With le0 at 0, le1 at 1 and le0 again at 2,
    // the walk enters 2 and 1 and drops 0. Entries with an empty official name likewise shrink to
    // one.
    byName.emplace(GetAttrString(face, NxAtom("officialname")), face);
  }
  // Runs backwards because RemoveAt shifts the entries behind it; going forwards would skip the
  // one after each removal.
  for (int i = working->Count() - 1; i >= 0; --i)
    if (!std::strncmp(working->KeyAt(i).Text(), "if-", 3))
      working->RemoveAt(i);
  int index = 0;
  // The map yields names in byte order, so "eth10" is numbered before "eth2".
  for (auto &entry : byName) {
    // The working set gets copies, which lets OnGet release the fetch result afterwards.
    NxSet *copy = nxset_copy(entry.second, -1);
    // What the device does not report starts as on an interface added by
    // hand (its own `uid` included), so that the gateway's sheet finds each
    // interface as it was made.
    NxSet *fresh = nxset_addref(RwNewInterfaceEntry(working));
    // Only keys that the fetched entry lacks are filled in; a value that was reported stays, even
    // an empty one.
    for (int i = 0; i < fresh->Count(); ++i)
      if (!copy->Find(fresh->KeyAt(i)))
        copy->Add(fresh->KeyAt(i), nxset_copy(fresh->ValueAt(i), -1));
    nxset_release(fresh);
    char number[16];
    std::snprintf(number, sizeof number, "%d", index);
    // Overwrites any index that was fetched, so that `ifindex` agrees with the new key: of the
    // three entries above, le0 from place 2 becomes 0 and le1 stays 1.
    SetAttrString(copy, NxAtom("ifindex"), number);
    working->Add(NxAtom(IfKey(index).c_str()), copy);
    ++index;
  }
  if (CNxObjectStore *store = GetObjectStore())
    store->SetObjectsModified(1);
  return index;
}

void CWizGatewayGenTab::OnGet()
{
  CNxSession *session = GetSession();
  if (!session) {
    AfxMessageBox(664, MB_OK);
    return;
  }
  if (!m_working)
    return;
  CServerOperationDlg dialog(279u, this, "abort-command");
  COperationResultHandler done(session, &dialog,
                               COperationResultHandler::END_ON_SUCCESS | COperationResultHandler::KEEP_RESULT);
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  // The request describes a renamed copy: for a gateway "gw1" the object is called "__SNMP__" and
  // its `name` is "___gw1", while the working set keeps its own name.
  NxSet *object = nxset_copy(m_working, -1);
  object->Rename(NxAtom("__SNMP__"));
  SetAttrString(object, NxAtom("name"), (std::string("___") + m_working->Name().Text()).c_str());
  body->Set(NxAtom("object"), object);
  NxOperationOutcome outcome = RunServerOperation(dialog, done, "snmp-fetch-ifs", body);
  nxset_release(body);
  // A refused request has had the session's error box; the interfaces stay.
  if (outcome == NX_OPERATION_NOT_STARTED)
    return;
  if (CWnd *main = AfxGetMainWnd())
    BringWindowToTop(main->m_hWnd);
  NxSet *result = done.TakeResult();
  if (outcome == NX_OPERATION_FAILED) {
    COperationReportDlg report(COperationReportDlg::MODE_CLOSE, this, "abort-command");
    report.m_caption = Text(518);
    report.m_reportText = done.m_resultText +
                          "\r\nNote that the antispoofing feature will be disabled without fetching the\r\n"
                          "gateway's interfaces. Press the HELP button for more details.";
    report.DoModal();
  }
  // Only an operation that ended with a result replaces the interfaces.
  if (outcome == NX_OPERATION_OK && result)
    TakeInterfaces(m_working, result);
  if (result)
    nxset_release(result);
  // Runs DoDataExchange in the showing direction, which rebuilds the list from the working set,
  // whether or not the fetch brought new entries.
  UpdateData(FALSE);
}
