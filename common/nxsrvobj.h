// Service objects: the protocol services of the services table (TCP, compound
// TCP, UDP, RPC, ICMP, user-defined, port ranges) and the compound service
// with a resource. The protocol classes hold nothing beyond their set; they
// fix the symbol, the type word and the editor.
#pragma once

#include "common/nxbaseobj.h"

class CNxSrvObj : public CNxObject {
  DECLARE_DYNCREATE(CNxSrvObj)
public:
  // Message 583 (not editable by this version), then 2.
  int Edit() override;
};

#define NX_SRV_CLASS(cls) NX_SYMBOL_CLASS(cls, CNxSrvObj)
NX_SRV_CLASS(CNxTCPsrvObj)
NX_SRV_CLASS(CNxCompTCPsrvObj)
NX_SRV_CLASS(CNxUDPsrvObj)
NX_SRV_CLASS(CNxRPCsrvObj)
NX_SRV_CLASS(CNxICMPsrvObj)
NX_SRV_CLASS(CNxOtherSrvObj)
NX_SRV_CLASS(CNxPortsRangeSrvObj)
#undef NX_SRV_CLASS

// A service paired with a resource ({service, resource} in a rule cell). Fetch
// binds it to the two objects of the store; every drawing then rebuilds its
// name ("service->resource") and set from them. With a part unresolved the set
// stays as loaded and is drawn as such.
class CNxCompoundSrvObj : public CNxCompoundObject {
  DECLARE_DYNCREATE(CNxCompoundSrvObj)
public:
  CNxObject *Clone(int runOnLoaded, int context) override;
  int GetColorIndex() override;
  void OnLoaded() override;
  CBitmap *GetBitmap(int printing) override;
  int Edit() override;
  CNxSymbolInfo *GetSymbolInfo() override;
  int Fetch() override;
  int SaveToServer() override;
  int IsSameObject(CNxObject *other) override;
  int Contains(CNxObject *other) override;

  CNxObject *GetService() const { return m_service; }
  CNxObject *GetResource() const { return m_resource; }
  void SetService(CNxObject *service) { m_service = service; }
  void SetResource(CNxObject *resource) { m_resource = resource; }
  // Made by the bandwidth grid: only URI services with resources for
  // traffic control go together.
  int IsTrafficControl() const { return m_trafficControl; }
  void SetTrafficControl(int on) { m_trafficControl = on ? 1 : 0; }

private:
  CNxObject *m_service = nullptr;   // not owned
  CNxObject *m_resource = nullptr;  // not owned
  int m_trafficControl = 0;
};

