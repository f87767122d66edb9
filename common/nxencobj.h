// The objects that stand for an encryption scheme (NXZ, SKIP, manual IPsec,
// IKE) in the editor: as an entry of the Encrypt action (menu objects), as the
// scheme of a host or gateway (machine objects), as the scheme of a user
// (client objects), and the encryption-method items of an IKE configuration.
// The editor's dialogs make them through their run-time classes; no table does.
#pragma once

#include <functional>
#include <memory>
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
  // A peer whose own update the server refuses is left as it was here, and
  // a pair this made for it taken back on the server (so no half pair
  // stands): it is not among those returned but in *changes, refused, with
  // the server's reason, which nothing else tells. changes (when given)
  // gets what became of each change the server took.
  struct SharedKeyChange {
    std::string peer;
    bool setting = false;       // a secret set (else one removed)
    bool madePair = false;      // the set made a pair that did not stand before
    bool peerRefused = false;   // the peer's update was refused (the pair taken back)
    bool tellRefusal = false;   // ... and nothing around it told so: the caller does
    std::string reason;         // the server's reason
    std::shared_ptr<NxSet> peerBefore;  // the peer's set before its update
    std::shared_ptr<NxSet> queued;      // the change as it was queued (to queue again)
    // The secret's request went unanswered: whether the server took it is
    // not known until its late answer (request number `number`). The peer is
    // not updated, and this gateway keeps it as given (madePair: the pair
    // did not stand before).
    bool notKnown = false;
    int number = 0;
  };
  // How the sends are followed. heldBack (when given) names the peers to
  // which nothing may be sent now (their removal awaits its answer: an
  // update would make the server hold them again): their changes are left
  // unchanged, as refused ones are. onLate (when given) gets the late reply
  // of a secret's request that went unanswered, for lateOwner.
  struct SharedKeySends {
    std::function<bool(const char *)> heldBack;
    const void *lateOwner = nullptr;
    std::function<void(NxSet *reply)> onLate;
  };
  std::vector<std::string> SendSharedKeyChanges(std::vector<SharedKeyChange> *changes, const SharedKeySends &sends);
  std::vector<std::string> SendSharedKeyChanges(std::vector<SharedKeyChange> *changes = nullptr);
  // Takes back on the server the pair of gateway and peer ("delete-isakmp-key"):
  // whether the server took it.
  static bool DeletePair(NxSet *gateway, NxSet *peer);
  // The pair's secret as the server holds it ("get-isakmp-key"): whether the
  // server answered; *held whether it holds one, *value the secret.
  static bool ReadPair(NxSet *gateway, NxSet *peer, bool *held, std::string *value);
  // Gives the pair its secret on the server ("set-isakmp-key"): whether the
  // server took it.
  static bool SetPair(NxSet *gateway, NxSet *peer, const char *value);
  // The network objects whose `isakmpsharedkey` names gateway: the peers
  // that share a secret with it, in the store's order (the gateway itself
  // too, should its own list name it).
  static std::vector<CNxObject *> PeersSharingWith(const char *gateway);
  // Drops gateway from a peer's set's `isakmpsharedkey`: whether it was there.
  static bool LeaveSharedKey(NxSet *peer, const char *gateway);
  // Adds gateway to a peer's set's `isakmpsharedkey`: whether it was not there.
  static bool JoinSharedKey(NxSet *peer, const char *gateway);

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
