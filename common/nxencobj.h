// The objects that stand for an encryption scheme (NXZ, SKIP, manual IPsec,
// IKE) in the editor: as an entry of the Encrypt action (menu objects), as the
// scheme of a host or gateway (machine objects), as the scheme of a user
// (client objects), and the encryption-method items of an IKE configuration.
// The editor's dialogs make them through their run-time classes; no table does.
#pragma once

#include <string>
#include <vector>

#include "common/nxnetobj.h"

// A scheme draws its scheme's text ("NXZ", "IKE", ...) beside its symbol, with
// no overlay marks. The base classes have no scheme: they draw their name
// without a symbol.
class CNxEncryptObj : public CNxObject {
  DECLARE_DYNCREATE(CNxEncryptObj)
public:
  // Message 583 (not editable by this version), then 2.
  int Edit() override;
  void Draw(CDC *dc, const RECT *rect, DWORD flags, int ignored) override;
};

#define NX_ENC_SCHEME(cls, base)                                                                  \
  class cls : public base {                                                                       \
    DECLARE_DYNCREATE(cls)                                                                        \
  public:                                                                                         \
    CBitmap *GetBitmap(int printing) override;                                                   \
    int Edit() override;                                                                         \
    CNxSymbolInfo *GetSymbolInfo() override;                                                     \
  };

NX_ENC_SCHEME(CNxEncryptNXZMenuObj, CNxEncryptObj)
NX_ENC_SCHEME(CNxEncryptSKIPMenuObj, CNxEncryptObj)
NX_ENC_SCHEME(CNxEncryptManualIPSECMenuObj, CNxEncryptObj)
NX_ENC_SCHEME(CNxEncryptISAKMPMenuObj, CNxEncryptObj)

// The scheme of a host or gateway; the dialog that makes it sets the owners.
class CNxEncryptMachineObj : public CNxEncryptObj {
  DECLARE_DYNCREATE(CNxEncryptMachineObj)
public:
  ~CNxEncryptMachineObj() override;

  CNxObjectCategory *m_ownerCategory = nullptr;
  CNxObject *m_owner = nullptr;
  CObList m_objects{10};  // not owned
};

NX_ENC_SCHEME(CNxEncryptNXZMachineObj, CNxEncryptMachineObj)
NX_ENC_SCHEME(CNxEncryptSKIPMachineObj, CNxEncryptMachineObj)
// Edit: message 121 (the keys are edited in the key management window), then 2.
NX_ENC_SCHEME(CNxEncryptManualIPSECMachineObj, CNxEncryptMachineObj)

class CNxEncryptISAKMPMachineObj : public CNxEncryptMachineObj {
  DECLARE_DYNCREATE(CNxEncryptISAKMPMachineObj)
public:
  CBitmap *GetBitmap(int printing) override;
  // 2 without a dialog: IKE is edited for a given object.
  int Edit() override;
  CNxSymbolInfo *GetSymbolInfo() override;
  // The "IKE Properties" of object (the program's editor of this class, with
  // GetIkeObject() telling it which object).
  virtual int EditIke(CNxObject *object);
  CNxObject *GetIkeObject() const { return m_ikeObject; }
  // The IKE properties of the host this scheme belongs to, as its VPN tab
  // opens them: the program's editor of this class, with
  // GetHostCertificates() telling it the host's certificates.
  virtual int EditForHost(CNxObjectCategory *certificates);
  CNxObjectCategory *GetHostCertificates() const { return m_hostCertificates; }

  // The shared secrets of this gateway (the set's name) with its peers live
  // on the management server. m_objects is the list of pending changes: one
  // copy of a peer's set per change, carrying `_key` {value} to set a secret
  // or `_removekey` to drop it.
  // Empties the list (the copies are freed), then queues for every network
  // object that shares a secret with this gateway the removal of that secret.
  void QueueSharedKeyRemovals();
  // Sends the queued changes in order, each peer then taking its copy over
  // (marked modified and saved); the list ends empty and `_secrets` goes.
  // A refused change leaves its peer as it was and this gateway's
  // `isakmpsharedkey` as it was for that peer. Without a session nothing is
  // sent or changed. Returns the names of the peers left unchanged.
  std::vector<std::string> SendSharedKeyChanges();

private:
  CNxObject *m_ikeObject = nullptr;
  CNxObjectCategory *m_hostCertificates = nullptr;
};

// The scheme of a user; the dialog that makes it sets the user and whether
// the user is a template (whose methods have no keys of their own).
class CNxEncryptClientObj : public CNxEncryptObj {
  DECLARE_DYNCREATE(CNxEncryptClientObj)
public:
  CNxObject *m_user = nullptr;
  int m_isTemplate = 0;
};

NX_ENC_SCHEME(CNxEncryptNXZClientObj, CNxEncryptClientObj)
NX_ENC_SCHEME(CNxEncryptISAKMPClientObj, CNxEncryptClientObj)
#undef NX_ENC_SCHEME

// One encryption method of an IKE configuration, listed with a check box (bit
// 0 of its flags); drawn with its name.
class CNxEncMethodObj : public CNxNetObj {
  DECLARE_DYNCREATE(CNxEncMethodObj)
public:
  CBitmap *GetBitmap(int printing) override;
  // 2 without a dialog.
  int Edit() override;
  CNxSymbolInfo *GetSymbolInfo() override;
};
