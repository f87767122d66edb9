// Network objects (hosts, gateways, networks, ranges, routers, switches, ...),
// the symbolic objects beside them (Any, Pseudo, Src, Dst), the compound
// install target, and the entries of a network object's interface, VLAN and
// certificate lists. Each class only decides its symbol, its editor and the
// defaults of a new object; the data is the object's set.
#pragma once

#include "common/nxbaseobj.h"

class CNxNetObj : public CNxObject {
  DECLARE_DYNCREATE(CNxNetObj)
public:
  // "Cannot edit this type of object" (517), then 2.
  int Edit() override;
  void InitDefaults() override;
};

// A network class with a symbol record and the program's editor.
#define NX_NETOBJ_CLASS(cls)                                                                      \
  class cls : public CNxNetObj {                                                                  \
    DECLARE_DYNCREATE(cls)                                                                        \
  public:                                                                                         \
    CBitmap *GetBitmap(int printing) override;                                                   \
    CNxSymbolInfo *GetSymbolInfo() override;                                                     \
    int Edit() override;                                                                         \
    int EditPage(int startPage, int flags) override;                                             \
    void InitDefaults() override;                                                                \
  };

NX_NETOBJ_CLASS(CNxDomainNetObj)
NX_NETOBJ_CLASS(CNxGatewayClusterNetObj)
NX_NETOBJ_CLASS(CNxNetworkNetObj)
NX_NETOBJ_CLASS(CNxNetworkWithoutIpNetObj)
NX_NETOBJ_CLASS(CNxMachinesRangeNetObj)
NX_NETOBJ_CLASS(CNxLogicalServerObj)
NX_NETOBJ_CLASS(CNxSwitchNetObj)
NX_NETOBJ_CLASS(CNxBlackboxNetObj)
NX_NETOBJ_CLASS(CNxGatewayNetObj)
NX_NETOBJ_CLASS(CNxCatagoryObj)
NX_NETOBJ_CLASS(CNxInternetCloudNetObj)
NX_NETOBJ_CLASS(CNxNetworkCloudObj)
#undef NX_NETOBJ_CLASS

// Hosts and gateways (type "gateway" draws the gateway symbol).
class CNxHostNetObj : public CNxNetObj {
  DECLARE_DYNCREATE(CNxHostNetObj)
public:
  CBitmap *GetBitmap(int printing) override;
  CBitmap *GetAltBitmap(int printing) override;
  CNxSymbolInfo *GetSymbolInfo() override;
  int Edit() override;
  int EditPage(int startPage, int flags) override;
};

class CNxRouterNetObj : public CNxNetObj {
  DECLARE_DYNCREATE(CNxRouterNetObj)
public:
  CBitmap *GetBitmap(int printing) override;
  CNxSymbolInfo *GetSymbolInfo() override;
  int Edit() override;
  int EditPage(int startPage, int flags) override;
  // vendor matches (case ignored) and one of the four login choices is "prompt".
  int NeedsLoginPrompt(const char *vendor);
};

// The symbolic objects: no editor.
#define NX_SYMBOLIC_CLASS(cls)                                                                    \
  class cls : public CNxObject {                                                                  \
    DECLARE_DYNCREATE(cls)                                                                        \
  public:                                                                                         \
    CBitmap *GetBitmap(int printing) override;                                                   \
    CNxSymbolInfo *GetSymbolInfo() override;                                                     \
  };
NX_SYMBOLIC_CLASS(CNxAnyObj)
NX_SYMBOLIC_CLASS(CNxPseudoObj)
NX_SYMBOLIC_CLASS(CNxSrcObj)
NX_SYMBOLIC_CLASS(CNxDstObj)
#undef NX_SYMBOLIC_CLASS

// An install target on one interface of a host: {type interface, host,
// interface, direction}. Fetch binds it to its host in the store's network
// objects; unbound, it draws its set as loaded, without a symbol, and
// compares unequal to everything.
class CNxCompoundInstallObj : public CNxCompoundObject {
  DECLARE_DYNCREATE(CNxCompoundInstallObj)
public:
  int Fetch() override;
  // Rebuilds name ("direction.interface@host"), colour and type from the
  // parts; marks modified only when the name or colour changed. Sends nothing.
  int SaveToServer() override;
  int GetColorIndex() override;
  CBitmap *GetBitmap(int printing) override;
  int IsSameObject(CNxObject *other) override;
  int Contains(CNxObject *other) override;
  void OnLoaded() override;
  CNxObject *Clone(int runOnLoaded, int context) override;
  int Edit() override;

  CNxObject *GetHost() const { return m_host; }
  void SetHost(CNxObject *host) { m_host = host; }

private:
  CNxObject *m_host = nullptr;
};

// Set builders.
NxSet *NxMakeNetworkSet(const char *name, const char *ipaddr, const char *netmask, const char *comments);
NxSet *NxMakeNetworkWithoutIpSet(const char *name, const char *comments, NxSet *source);
// Both ends of a range present and equal.
int NxIsSingleAddressRange(CNxObject *range);
// A gateway that is kept only with interfaces: internal, with the firewall
// module. Its sheet refuses it without any, so a wizard must not make it so.
bool NxGatewayNeedsInterfaces(NxSet *set);

// One interface of a network object's interface list, with the context its
// editor needs (filled by the owner's list before Edit).
class CNxInterface : public CNxObject {
  DECLARE_DYNCREATE(CNxInterface)
public:
  int Edit() override;
  // Fills the context from the owner's set.
  void SetOwnerContext(NxSet *owner, int number, CNxObjectCategory *networkObjects);

  int m_ownerIsHost = 0;
  int m_othersAllowed = 0;
  int m_specificAllowed = 0;
  int m_deviceKind = 0;
  int m_firewallInstalled = 0;
  int m_bandwidthInstalled = 0;
  int m_compressionInstalled = 0;
  int m_number = 0;
  // An entry as its owner's set held it, not one added in the owner's sheet.
  int m_fromOwner = 0;
  CNxObjectCategory *m_networkObjects = nullptr;
};

// A VLAN of a switch: named by its number, `vlan-name` beside it.
class CNxVlan : public CNxInterface {
  DECLARE_DYNCREATE(CNxVlan)
public:
  CBitmap *GetBitmap(int printing) override;
  CNxSymbolInfo *GetSymbolInfo() override;
  int Edit() override;
  // "%2d.   %s": the number and the VLAN's name, shortened by the drawing.
  void Draw(CDC *dc, const RECT *rect, DWORD flags, int ignored) override;
  CString GetDisplayText();
};

// One certificate entry of a gateway.
class CNxCertificates : public CNxObject {
  DECLARE_DYNCREATE(CNxCertificates)
public:
  // The certificate dialog of the program (NxSetCertificateEditor) for the
  // host's set and the host's certificates: IDOK when the entry took the
  // edited copy, else IDCANCEL (also without a dialog).
  virtual int EditCertificate(NxSet *host, CNxObjectCategory *hostCertificates);

  CNxObjectCategory *m_servers = nullptr;
};

typedef int (*NxCertificateEditor)(CNxCertificates *certificate, NxSet *host, CNxObjectCategory *hostCertificates);
// Installs (null: removes) the program's certificate dialog; start-up.
void NxSetCertificateEditor(NxCertificateEditor editor);
