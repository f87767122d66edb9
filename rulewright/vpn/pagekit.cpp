#include "vpn/pagekit.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjlist.h"
#include "common/nxnetobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/dialog.h"
#include "vpn/res/rwactres.h"

const NxxValueChoice kRwUserDbOptions[] = {
    {"intersect with user database", IDS_INTERSECT_USER_DB},
    {"ignore user database", IDS_IGNORE_USER_DB},
    {nullptr, 0},
};

NxSet *RwSetupList(const char *name)
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  return setup ? setup->Find(NxAtom(name)) : nullptr;
}

void RwFailWith(CDataExchange *dx, int control, UINT stringId, UINT icon)
{
  AfxMessageBox(stringId, MB_OK | icon);
  dx->PrepareCtrl(control);
  dx->Fail();
}

void RwExchangePeerGateway(CNxDataExchange &x, CNxObjCombobox &combo, const char *attr, const char *query,
                           int anyWhenAbsent)
{
  CNxObjectStore *store = GetObjectStore();
  int id = combo.GetDlgCtrlID();
  if (!x.dx->m_bSaveAndValidate) {
    x.FillObjects(id, store ? store->GetCategory(NXCAT_NETOBJ) : nullptr, nullptr, query, 1);
    combo.SetItemHeightFromObjects(20);
    CNxObject *chosen = nullptr;
    NxSet *value = x.set->Find(NxAtom(attr));
    if (!value) {
      chosen = anyWhenAbsent && store ? store->GetAnyObject() : nullptr;
    } else {
      const char *name = value->Name().Text();
      chosen = store ? store->GetCategory(NXCAT_NETOBJ)->Lookup(name) : nullptr;
      if (!chosen && strcasecmp(name, "Any") == 0 && store)
        chosen = store->GetAnyObject();
    }
    // The stored peer is shown even when it no longer matches the query (a
    // gateway that stopped running the scheme): the rule names it, and OK
    // keeps it unless another is picked.
    if (chosen && combo.FindObject(chosen) < 0)
      x.AddObject(id, chosen);
    combo.SetCurSel(chosen ? combo.FindObject(chosen) : -1);
    return;
  }
  CNxObject *selected = x.GetItemObject(id, -1);
  if (!selected)
    RwFailWith(x.dx, id, IDS_NETWORK_REQUIRED, MB_ICONWARNING);
  // No peer named means any peer: Any kept there leaves it unnamed, as stored.
  if (anyWhenAbsent && !x.set->Find(NxAtom(attr)) && store && selected == store->GetAnyObject())
    return;
  SetAttrString(x.set, NxAtom(attr), selected->GetName());
}
