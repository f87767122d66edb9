#include "rules/newinterface.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/cstring.h"
#include "rules/editorhost.h"
#include "rules/model/rateunits.h"
#include "nxobj/objtype.h"

NxSet *RwNewInterfaceEntry(NxSet *owner)
{
  NxSet *entry = new NxSet(NxAtom(""));
  CString guid;
  RwFormatNewGuid(guid);
  SetAttrString(entry, NxAtom("uid"), guid);
  SetAttrString(entry, NxAtom("qd_inbound_active"), "false");
  SetAttrString(entry, NxAtom("qd_outbound_active"), "false");
  const char *slc = owner && objtype_word_is(owner, "compression", "installed") ? "true" : "false";
  SetAttrString(entry, NxAtom("slc_inbound_active"), slc);
  SetAttrString(entry, NxAtom("slc_outbound_active"), slc);
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  // The setup's menus are shared: the entry takes copies, never the lists' own sets.
  if (NxSet *logs = setup ? setup->Find(NxAtom("iflogmenu")) : nullptr)
    if (NxSet *none = FindAttrValue(logs, "", ""))
      entry->Set(NxAtom("netaccesslog"), nxset_copy(none, -1));
  NxSet *menu = setup ? setup->Find(NxAtom("ifmenu")) : nullptr;
  if (NxSet *any = menu ? FindAttrValue(menu, "", "Any") : nullptr) {
    NxSet *copy = nxset_copy(any, -1);
    RemoveAttr(copy, NxAtom("include"));
    RemoveAttr(copy, NxAtom("menu"));
    entry->Set(NxAtom("netaccess"), copy);
  } else {
    // A setup without the choice: the plain value the anti-spoofing page
    // writes for it, so that its OK finds the interface as it was made.
    entry->Set(NxAtom("netaccess"), new NxSet(NxAtom("Any")));
  }
  CEditorHost *host = RwGetEditorHost();
  CString rate;
  FormatDoubleTrimmed(host ? host->GetRateUnits().m_defaults[2] : 192000, rate);
  SetAttrString(entry, NxAtom("qd_inbound_rate"), rate);
  SetAttrString(entry, NxAtom("qd_outbound_rate"), rate);
  return entry;
}
