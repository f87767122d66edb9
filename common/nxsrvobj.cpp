/*
 * Defines the protocol service classes from one macro and implements the compound service, which
 * keeps pointers to a service and a resource beside its own set. Fetch looks both up in the store
 * by the names in the set; SaveToServer goes the other way and refreshes the set from the bound
 * objects. Drawing and comparison use the parts once they are bound, so their results depend on
 * Fetch or the setters having run.
 */
#include "common/nxsrvobj.h"

#include "common/nxclassdefs.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"

IMPLEMENT_DYNCREATE(CNxSrvObj, CNxObject)

int CNxSrvObj::Edit() { return NxShowNotEditable(); }

// A new protocol needs a line below and a matching one in the header's NX_SRV_CLASS list.
#define NX_SRV_IMPL(cls, typeName, bitmapName) NX_SYMBOL_CLASS_IMPL(cls, CNxSrvObj, typeName, bitmapName)

NX_SRV_IMPL(CNxTCPsrvObj, "Tcp", "symbol_service_TCP")
NX_SRV_IMPL(CNxCompTCPsrvObj, "Tcp_subservice", "symbol_service_COMPOUND_TCP")
NX_SRV_IMPL(CNxUDPsrvObj, "Udp", "symbol_service_UDP")
NX_SRV_IMPL(CNxRPCsrvObj, "Rpc", "symbol_service_RPC")
NX_SRV_IMPL(CNxICMPsrvObj, "icmp", "symbol_service_ICMP")
NX_SRV_IMPL(CNxOtherSrvObj, "Other", "symbol_service_other")
NX_SRV_IMPL(CNxPortsRangeSrvObj, "ports_range", "symbol_ports_range")

// ------------------------------------------------------------ service with resource

IMPLEMENT_DYNCREATE(CNxCompoundSrvObj, CNxCompoundObject)

static CNxSymbolInfo g_compoundSrvSymbol("compound_srv");

// The copy shares the service and resource pointers; the parts themselves are not cloned. They are
// set before OnLoaded runs.
CNxObject *CNxCompoundSrvObj::Clone(int runOnLoaded, int context) {
  CNxCompoundSrvObj *copy = static_cast<CNxCompoundSrvObj *>(NewCopy());
  if (!copy) return nullptr;
  copy->m_service = m_service;
  copy->m_resource = m_resource;
  copy->m_context = context;
  if (runOnLoaded) copy->OnLoaded();
  return copy;
}

// With a part unresolved the set is drawn as loaded, in the colour it names
// itself (not colour index 0).
int CNxCompoundSrvObj::GetColorIndex() {
  return m_service && m_resource ? m_resource->GetColorIndex() : CNxObject::GetColorIndex();
}

void CNxCompoundSrvObj::OnLoaded() { m_flags |= NXOBJ_COPY_ON_CLONE; }

// Unlike the colour, this needs the resource alone: an unresolved service does not change the
// bitmap.
CBitmap *CNxCompoundSrvObj::GetBitmap(int printing) { return m_resource ? m_resource->GetBitmap(printing) : nullptr; }

int CNxCompoundSrvObj::Edit() { return NxRunObjectEditor(this); }

CNxSymbolInfo *CNxCompoundSrvObj::GetSymbolInfo() { return &g_compoundSrvSymbol; }

// Returns 1 even when a lookup finds nothing, so callers must test the parts. Without a store or
// set the earlier pointers stay.
int CNxCompoundSrvObj::Fetch() {
  CNxObjectStore *store = GetObjectStore();
  if (!store || !m_set) return 1;
  m_service = store->GetCategory(NXCAT_SERVOBJ)->Lookup(GetAttrString(m_set, "service"));
  m_resource = store->GetCategory(NXCAT_RESOURCES)->Lookup(GetAttrString(m_set, "resource"));
  return 1;
}

int CNxCompoundSrvObj::SaveToServer() {
  // With a part missing there is nothing to rebuild from: the set stays as loaded.
  if (!m_service || !m_resource || !m_set) return 1;
  NxSet *service = m_service->GetSet();
  NxSet *resource = m_resource->GetSet();
  bool changed = false;
  CString name = CString(m_service->GetName()) + "->" + m_resource->GetName();
  // Service "http" with resource "r1" gives "http->r1". The text extent was measured for the old
  // name, so it goes with it.
  if (strcmp(name, GetName()) != 0) {
    m_set->Rename(NxAtom(name.GetString()));
    ClearTextExtent();
    changed = true;
  }
  // The |= runs each call even after a change; a short-circuiting || would leave later values
  // stale.
  changed |= NxSetSharedValue(m_set, "resource", resource);
  changed |= NxSetSharedValue(m_set, "service", service);
  changed |= NxSetLeafIfDifferent(m_set, "color", GetAttrString(resource, "color"));
  changed |= NxSetLeafIfDifferent(m_set, "icon", GetAttrString(resource, "type"));
  changed |= NxSetLeafIfDifferent(m_set, "type", GetAttrString(service, "type"));
  if (changed) MarkModified();
  return 1;
}

// Matching either part is enough, so a search for the plain service also finds this pair.
int CNxCompoundSrvObj::IsSameObject(CNxObject *other) {
  return (m_service && m_service->IsSameObject(other)) || (m_resource && m_resource->IsSameObject(other));
}

int CNxCompoundSrvObj::Contains(CNxObject *other) {
  CNxCompoundSrvObj *compound = DYNAMIC_DOWNCAST(CNxCompoundSrvObj, other);
  // Two unresolved objects may name different services: only bound parts compare.
  return compound && m_service && m_resource && compound->m_service == m_service &&
         compound->m_resource == m_resource;
}
