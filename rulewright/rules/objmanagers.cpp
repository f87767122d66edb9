// The object managers of the Manage menu, run from the rule grid: each opens
// the Add Object dialog of its kind in manager mode over one store category,
// so that objects are listed, created, edited and removed there.
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/statushandler.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rules/accountunits.h"
#include "rules/addobjdlg.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "rules/keysmanager.h"
#include "rules/rulesview.h"

namespace {

// The mode's menu indices; a grid on its own works in the standard mode.
const CEditorMode &Conf()
{
  static CEditorMode standard;
  CEditorMode *conf = RwGridAppConf();
  return conf ? *conf : standard;
}

int TargetStoreActive()
{
  CEditorHost *host = RwGetEditorHost();
  return host && host->IsTargetStoreActive();
}

CNxObjectCategory *Category(CNxObjectStore *store, int index) { return store->GetCategory(index); }

// Sends the objects to the server before the users or keys are managed; a
// window shows the progress while the store has something to send or to
// load. 0 when sending failed. Locally nothing is written: the files are
// the person's stored policy, which Save alone writes.
int SendObjectsFirst(CNxObjectStore *store, bool pendingLoad)
{
  if (!GetSession())
    return 1;
  // A progress window stands in for the store's handler while it works and
  // gives the handler back afterwards.
  if (!store->IsObjectsModified() && !pendingLoad)
    return store->SendConfObjects();
  CStatusWindowStandIn window(store);
  return store->SendConfObjects();
}

}  // namespace

void CNxRulesView::AfterObjectManager()
{
  // Names, colours and removed objects show in the cells.
  MarkAllRowsChanged();
  InvalidateAllViews();
}

void CNxRulesView::OnManageNetObjects()
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  int queries = RwGridMode() == RW_MODE_VLAN ? NXCAT_VLAN_NET_RULES : NXCAT_NET_COLUMN_RULES;
  CAddNetObjDialog dialog(this, nullptr, Category(store, NXCAT_NETOBJ), Category(store, queries), nullptr,
                          Conf().GetNetObjManagerMenuIndex(), 567, 594, nullptr, Category(store, NXCAT_NETOBJ_ADTR), 1,
                          this, 1);
  dialog.DoModal();
  AfterObjectManager();
}

void CNxRulesView::OnManageServices()
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  CAddSrvObjDialog dialog(this, nullptr, Category(store, NXCAT_SERVOBJ), Category(store, NXCAT_SERVICE_COLUMN_RULES),
                          nullptr, Conf().GetServiceManagerMenuIndex(), 568, 595, nullptr,
                          Category(store, NXCAT_SERVOBJ_ADTR), 1, this, 1);
  dialog.DoModal();
  AfterObjectManager();
}

void CNxRulesView::OnManageResources()
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  CAddResObjDialog dialog(this, nullptr, Category(store, NXCAT_RESOURCES),
                          Category(store, NXCAT_RESOURCE_COLUMN_RULES), nullptr, Conf().GetResourceManagerMenuIndex(),
                          678, 679, nullptr, nullptr, 1, this, 1);
  dialog.DoModal();
  AfterObjectManager();
}

void CNxRulesView::OnManageServers()
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  int queries = RwGridMode() == RW_MODE_VLAN ? NXCAT_VLAN_SERVER_RULES : NXCAT_SERVER_RULES;
  CAddServerObjDialog dialog(this, nullptr, Category(store, NXCAT_SERVERS), Category(store, queries), nullptr,
                             Conf().GetServerManagerMenuIndex(), 567, 713, nullptr, nullptr, 1, this, 1);
  dialog.DoModal();
  AfterObjectManager();
}

void CNxRulesView::OnManageTime()
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  // Time objects have no named queries: the store's "All" is the one entry.
  CAddTimeObjDialog dialog(this, nullptr, Category(store, NXCAT_TIMEOBJ), nullptr, nullptr, 23, 567, 696, nullptr,
                           nullptr, 1, this, 1);
  dialog.DoModal();
  AfterObjectManager();
}

void CNxRulesView::OnManageKeys()
{
  CNxObjectStore *store = GetObjectStore();
  if (!store || !SendObjectsFirst(store, !store->GetKeysLoaded()))
    return;
  CNxObjectCategory *keys = store->GetKeys();
  if (!keys)
    return;
  CKeysManagerDlg dialog(this, keys, Category(store, NXCAT_KEY_RULES), this);
  dialog.DoModal();
  AfterObjectManager();
}

void CNxRulesView::OnUpdateManageResources(CCmdUI *ui)
{
  CNxRulesDoc *doc = GetRulesDoc();
  int loaded = doc ? doc->IsLoaded() : IsLoaded();
  int major = 4, minor = 1;
  GetServerVersion(&major, &minor);
  ui->Enable(!(loaded && major < 3));
}

void CNxRulesView::OnUpdateManageKeys(CCmdUI *ui)
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *objects = store ? store->GetObjectsSet() : nullptr;
  NxSet *props = objects ? objects->Find(NxAtom("props")) : nullptr;
  NxSet *manual = props ? props->Find(NxAtom("manual_ipsec_encryption")) : nullptr;
  const char *defined = manual ? GetAttrString(manual, NxAtom("encryption_defined")) : nullptr;
  ui->Enable(manual && !(defined && strcasecmp(defined, "false") == 0) && !TargetStoreActive());
}

void CNxRulesView::OnManageAccountUnitUsers() { RwRunAccountUnitUsers(this); }

void CNxRulesView::OnUpdateManageAccountUnitUsers(CCmdUI *ui) { ui->Enable(RwAccountUnitUsersEnabled()); }
