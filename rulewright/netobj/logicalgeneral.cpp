/*
 * Moves a logical server's attributes between its set and the page in one exchange that runs both
 * ways. Loading fills the servers combo from the category and then applies the write permissions;
 * saving turns the combo's choice into the `servers` reference and stops when nothing or a cluster
 * is chosen. Without a set the exchange ends early. The address button works outside it and
 * changes just the address field.
 */
#include "netobj/logicalgeneral.h"

#include "common/nxbaseobj.h"
#include "common/nxedserver.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxquery.h"
#include "common/nxx.h"
#include "netobj/netobjeditors.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "rules/editorhost.h"

IMPLEMENT_DYNCREATE(CLogicalServerObjDlgGeneralTab, CNetObjGeneralPage)

BEGIN_MESSAGE_MAP(CLogicalServerObjDlgGeneralTab, CNetObjGeneralPage)
  ON_BN_CLICKED(IDC_LOGICAL_GET_ADDRESS, OnGetAddress)
END_MESSAGE_MAP()

namespace {

const char *const kMethods[] = {"server load", "round trip", "round robin", "random", "domain"};
const char *const kServerTypes[] = {"http", "other"};
// What may stand behind a logical server: single machines and groups of them.
const char kServersQuery[] =
    "type = 'host' | type = 'gateway' | type = 'router' | type = 'embedded' | type = 'group'";
const char kClusterQuery[] = "(type = 'gateway_cluster') | (cluster_member = 'true')";

// A group is judged by its members, nested groups included, and a single object by its own set.
// Without a set, or when the query cannot be parsed or evaluated, a single object counts as no
// cluster.
bool IsCluster(CNxObject *object)
{
  if (object->IsKindOf(RUNTIME_CLASS(CNxGroupObj)))
    return GroupHasMemberMatching(object, kClusterQuery) != 0;
  CNxQuery query(kClusterQuery);
  int truth = 0;
  return query.Parse() && object->GetSet() && query.Evaluate(object->GetSet(), truth) && truth;
}

}  // namespace

CLogicalServerObjDlgGeneralTab::CLogicalServerObjDlgGeneralTab()
    : CNetObjGeneralPage(IDD_LOGICAL_GENERAL), m_policy(RW_PERM_EVERYTHING, 0)
{
}

CLogicalServerObjDlgGeneralTab::CLogicalServerObjDlgGeneralTab(CNxObjectCategory *category)
    : CNetObjGeneralPage(IDD_LOGICAL_GENERAL), m_policy(RW_PERM_EVERYTHING, 0), m_category(category)
{
}

void CLogicalServerObjDlgGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  DDX_Control(dx, IDC_LOGICAL_SERVERS, m_serversCombo);
  CNxDataExchange x(dx, set, this);
  x.DDX_ObjectName(IDC_LOGICAL_NAME, 1, m_category, 0);
  x.DDX_Color(IDC_LOGICAL_COLOR, m_colorCombo);
  x.DDX_Comments(IDC_LOGICAL_COMMENT);
  // The counts 5 and 2 are the lengths of kMethods and kServerTypes: a word added to an array
  // needs its count raised here too.
  x.DDX_RadioChoice(IDC_LOGICAL_SERVER_LOAD, "method", kMethods, 5, nullptr, 0);
  x.DDX_RadioChoice(IDC_LOGICAL_HTTP, "servers_type", kServerTypes, 2, nullptr, 1);
  x.DDX_Text(IDC_LOGICAL_ADDRESS, "ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_LOGICAL_ADDRESS_LABEL);
  x.DDX_CheckBool(IDC_LOGICAL_PERSISTENT, "use_cache", "true", "false", 1);
  if (dx->m_bSaveAndValidate) {
    SaveServers(dx);
  } else {
    LoadServers(x);
    m_policy.dialog = this;
    m_policy.Apply();
  }
  CheckAddressChange(dx, set);
}

void CLogicalServerObjDlgGeneralTab::LoadServers(CNxDataExchange &x)
{
  x.ResetList(IDC_LOGICAL_SERVERS);
  x.FillObjectsIf(IDC_LOGICAL_SERVERS, m_category, kServersQuery, nullptr, nullptr);
  m_serversCombo.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  // The list has to be filled before the stored reference is looked up in it. A reference that
  // resolves to no object gives -1, which clears the selection.
  CNxObject *chosen = FindRefObject(m_category, set, "servers");
  int at = chosen ? m_serversCombo.FindObject(chosen) : -1;
  m_serversCombo.SetCurSel(at);
}

void CLogicalServerObjDlgGeneralTab::SaveServers(CDataExchange *dx)
{
  dx->PrepareCtrl(IDC_LOGICAL_SERVERS);
  int sel = m_serversCombo.GetCurSel();
  CNxObject *chosen = sel >= 0 ? static_cast<CNxObject *>(m_serversCombo.GetItemDataPtr(sel)) : nullptr;
  // Fail throws, as in MFC, so the lines after this block run only with a chosen object.
  if (!chosen) {
    AfxMessageBox(61643, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  set->Set(NxAtom("servers"), MakeRefToObject(chosen));
  if (IsCluster(chosen)) {
    AfxMessageBox(27, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
}

void CLogicalServerObjDlgGeneralTab::OnGetAddress()
{
  CString name;
  // The name comes from the control, not the set, so a name just typed can be resolved before it
  // is saved.
  GetDlgItemText(IDC_LOGICAL_NAME, name);
  if (name.IsEmpty()) {
    AfxMessageBox(103, MB_OK);
    return;
  }
  CString address;
  if (ResolveAddressOrPort(name, address, NX_RESOLVE_HOST))
    SetDlgItemText(IDC_LOGICAL_ADDRESS, address);
}
