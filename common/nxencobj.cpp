/*
 * Draws the encryption scheme objects, answers their Edit, and keeps an IKE gateway's shared
 * secrets in step between the management server, the peers' `isakmpsharedkey` lists and the
 * gateway's own list. Pending changes wait in m_objects as copies of peers' sets, marked `_key` or
 * `_removekey`: QueueSharedKeyRemovals fills it with removals, and SendSharedKeyChanges works it
 * off. For each copy the pair's request goes first, and the stored peer takes the copy over once
 * that has succeeded, so a refused request leaves the stored peer alone. The pair functions talk
 * to the server about one secret without touching the lists or the queue.
 */
#include "common/nxencobj.h"

#include "common/nxclassdefs.h"

#include <cstring>
#include <memory>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxrenamemark.h"
#include "common/nxsession.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

IMPLEMENT_DYNCREATE(CNxEncryptObj, CNxObject)

int CNxEncryptObj::Edit() { return NxShowNotEditable(); }

void CNxEncryptObj::Draw(CDC *dc, const RECT *rect, DWORD flags, int) {
  CNxSymbolInfo *scheme = GetSymbolInfo();
  if (!scheme) {
    NxDrawItem(dc, rect, GetColor(), nullptr, GetName(), flags | NXDRAW_NO_SYMBOL, &m_textExtent, 8, 0);
    return;
  }
  NxDrawItem(dc, rect, GetColor(), GetBitmap(NxDrawIsPrinting(dc)), scheme->GetTypeName(), flags, &m_textExtent, 8,
             0);
}

// Each class keeps its own symbol record (with the scheme's text) even where
// the bitmap is the same.
#define NX_ENC_IMPL(cls, base, text, bitmapName)                                                  \
  IMPLEMENT_DYNCREATE(cls, base)                                                                  \
  NX_CLASS_SYMBOL(cls, text, bitmapName)

// NX_ENC_IMPL leaves out Edit, so each class needs its own beside it: either NX_EDIT_OR_BASE or
// one written out, as for the manual IPSEC and IKE machine objects.
NX_ENC_IMPL(CNxEncryptNXZMenuObj, CNxEncryptObj, "NXZ", "symbol_encrypt_nxz")
NX_EDIT_OR_BASE(CNxEncryptNXZMenuObj, CNxEncryptObj)
NX_ENC_IMPL(CNxEncryptSKIPMenuObj, CNxEncryptObj, "SKIP", "symbol_encrypt_skip")
NX_EDIT_OR_BASE(CNxEncryptSKIPMenuObj, CNxEncryptObj)
NX_ENC_IMPL(CNxEncryptManualIPSECMenuObj, CNxEncryptObj, "Manual IPSEC", "symbol_encrypt_man_ipsec")
NX_EDIT_OR_BASE(CNxEncryptManualIPSECMenuObj, CNxEncryptObj)
NX_ENC_IMPL(CNxEncryptISAKMPMenuObj, CNxEncryptObj, "IKE", "symbol_encrypt_ike")
NX_EDIT_OR_BASE(CNxEncryptISAKMPMenuObj, CNxEncryptObj)

IMPLEMENT_DYNCREATE(CNxEncryptMachineObj, CNxEncryptObj)
CNxEncryptMachineObj::~CNxEncryptMachineObj() { m_objects.RemoveAll(); }

NX_ENC_IMPL(CNxEncryptNXZMachineObj, CNxEncryptMachineObj, "NXZ", "symbol_encrypt_nxz")
NX_EDIT_OR_BASE(CNxEncryptNXZMachineObj, CNxEncryptMachineObj)
NX_ENC_IMPL(CNxEncryptSKIPMachineObj, CNxEncryptMachineObj, "SKIP", "symbol_encrypt_skip")
NX_EDIT_OR_BASE(CNxEncryptSKIPMachineObj, CNxEncryptMachineObj)
NX_ENC_IMPL(CNxEncryptManualIPSECMachineObj, CNxEncryptMachineObj, "Manual IPSEC", "symbol_encrypt_man_ipsec")
int CNxEncryptManualIPSECMachineObj::Edit() {
  AfxMessageBox(121, MB_OK);
  return 2;
}

NX_ENC_IMPL(CNxEncryptISAKMPMachineObj, CNxEncryptMachineObj, "IKE", "symbol_encrypt_ike")
int CNxEncryptISAKMPMachineObj::Edit() { return 2; }
// The object is set just for the length of the editor call, so GetIkeObject() gives null again
// once it returns; the editor must not count on it later.
int CNxEncryptISAKMPMachineObj::EditIke(CNxObject *object) {
  m_ikeObject = object;
  int result = NxRunObjectEditor(this);
  m_ikeObject = nullptr;
  return result;
}
// Works like EditIke, but sets the certificates and leaves m_ikeObject null, which lets the editor
// tell the two ways of opening apart.
int CNxEncryptISAKMPMachineObj::EditForHost(CNxObjectCategory *certificates) {
  m_hostCertificates = certificates;
  int result = NxRunObjectEditor(this);
  m_hostCertificates = nullptr;
  return result;
}

IMPLEMENT_DYNCREATE(CNxEncryptClientObj, CNxEncryptObj)

NX_ENC_IMPL(CNxEncryptNXZClientObj, CNxEncryptClientObj, "NXZ", "symbol_encrypt_nxz")
NX_EDIT_OR_BASE(CNxEncryptNXZClientObj, CNxEncryptClientObj)
NX_ENC_IMPL(CNxEncryptISAKMPClientObj, CNxEncryptClientObj, "IKE", "symbol_encrypt_ike")
NX_EDIT_OR_BASE(CNxEncryptISAKMPClientObj, CNxEncryptClientObj)

NX_ENC_IMPL(CNxEncMethodObj, CNxNetObj, "NXZ", "symbol_enc_method")
int CNxEncMethodObj::Edit() { return 2; }

// ---- shared secrets of IKE gateways ---------------------------------------------------------------

namespace {

// An entry counts when its key is empty and its value's own name equals the given one; keyed
// entries are passed over. A null list holds nothing, so callers may hand over the result of Find
// unchecked.
bool ListHasName(NxSet *list, const char *name) {
  for (int i = 0; list && i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text() && !strcmp(list->ValueAt(i)->Name().Text(), name)) return true;
  return false;
}

// Goes from the end because RemoveAt moves later entries down. With A, B, A and the name A, index
// 2 goes, then 1 is kept, then 0 goes, leaving B: duplicates are removed too.
void RemoveListName(NxSet *list, const char *name) {
  for (int i = list ? list->Count() - 1 : -1; i >= 0; --i)
    if (!*list->KeyAt(i).Text() && !strcmp(list->ValueAt(i)->Name().Text(), name)) list->RemoveAt(i);
}

// Makes the list when the set has none, and adds no second entry for a name already there.
void AddListName(NxSet *set, const char *key, const char *name) {
  NxSet *list = set->Find(NxAtom(key));
  if (!list) {
    list = new NxSet(NxAtom(key));
    set->Set(NxAtom(key), list);
  }
  if (!ListHasName(list, name)) list->Add(NxAtom(""), new NxSet(NxAtom(name)));
}

// {host1, host2} of a secret request (one reference).
NxSet *PairBody(NxSet *gateway, NxSet *peer) {
  // Both hosts go in as copies, so the request's body can be released without touching the sets it
  // was made from. The caller releases the body.
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Set(NxAtom("host1"), nxset_copy(gateway, -1));
  body->Set(NxAtom("host2"), nxset_copy(peer, -1));
  return body;
}

void FreeCopies(CObList &list) {
  // GetNext moves pos on before the delete, so the walk does not depend on the freed object.
  for (POSITION pos = list.GetHeadPosition(); pos;) delete static_cast<CNxObject *>(list.GetNext(pos));
  list.RemoveAll();
}

}  // namespace

void CNxEncryptISAKMPMachineObj::QueueSharedKeyRemovals() {
  FreeCopies(m_objects);
  NxSet *own = GetSet();
  if (!own) return;
  const char *name = own->Name().Text();
  for (CNxObject *peer : PeersSharingWith(name)) {
    // The stored peer is not changed here. The copy already has this gateway dropped from its
    // list, which is the state the peer takes over once the server has accepted the removal.
    auto *copy = new CNxObject;
    copy->AttachSet(nxset_copy(peer->GetSet(), -1));
    LeaveSharedKey(copy->GetSet(), name);
    // The value is empty because the sending code looks just at whether the attribute is there.
    SetAttrString(copy->GetSet(), NxAtom("_removekey"), "");
    m_objects.AddTail(copy);
  }
}

bool CNxEncryptISAKMPMachineObj::DeletePair(NxSet *gateway, NxSet *peer) {
  CNxSession *session = GetSession();
  if (!session || !gateway || !peer) return false;
  NxSet *body = PairBody(gateway, peer);
  int rc = session->SendCommand("delete-isakmp-key", body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
  return rc == 0;
}

// False means the server gave no usable answer, which differs from true with *held false, where it
// answered that there is no secret. *value is written only when a secret was found, so it
// otherwise keeps what the caller had in it.
bool CNxEncryptISAKMPMachineObj::ReadPair(NxSet *gateway, NxSet *peer, bool *held, std::string *value) {
  if (held) *held = false;
  CNxSession *session = GetSession();
  if (!session || !gateway || !peer) return false;
  NxSet *body = PairBody(gateway, peer);
  NxSet *reply = nullptr;
  const int rc = session->SendCommand("get-isakmp-key", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  NxSet *answer = reply ? reply->Find(NxAtom("body")) : nullptr;
  NxSet *found = answer ? answer->Find(NxAtom("value")) : nullptr;
  if (rc == 0 && found && !found->Name().IsNull()) {
    if (held) *held = true;
    if (value) *value = found->Name().Text();
  }
  // Released last, since answer and found are looked up inside the reply; the secret has been
  // copied into *value by now.
  if (reply) nxset_release(reply);
  return rc == 0;
}

bool CNxEncryptISAKMPMachineObj::SetPair(NxSet *gateway, NxSet *peer, const char *value) {
  CNxSession *session = GetSession();
  if (!session || !gateway || !peer || !value) return false;
  NxSet *body = PairBody(gateway, peer);
  NxSet *key = new NxSet(NxAtom("key"));
  key->Set(NxAtom("value"), new NxSet(NxAtom(value)));
  body->Set(NxAtom("key"), key);
  const int rc = session->SendCommand("set-isakmp-key", body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
  return rc == 0;
}

// The pointers are the store's own objects, not copies: the caller must not free them.
std::vector<CNxObject *> CNxEncryptISAKMPMachineObj::PeersSharingWith(const char *gateway) {
  std::vector<CNxObject *> peers;
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *nets = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  if (!nets || !gateway) return peers;
  for (POSITION pos = nets->GetStartPosition(); pos;) {
    CNxObject *peer = nullptr;
    nets->GetNextObject(pos, peer);
    NxSet *list = peer && peer->GetSet() ? peer->GetSet()->Find(NxAtom("isakmpsharedkey")) : nullptr;
    if (ListHasName(list, gateway)) peers.push_back(peer);
  }
  return peers;
}

bool CNxEncryptISAKMPMachineObj::LeaveSharedKey(NxSet *peer, const char *gateway) {
  // A null gateway gives a null list, for which ListHasName answers false before any name is
  // compared.
  NxSet *list = peer && gateway ? peer->Find(NxAtom("isakmpsharedkey")) : nullptr;
  if (!ListHasName(list, gateway)) return false;
  RemoveListName(list, gateway);
  return true;
}

std::vector<std::string> CNxEncryptISAKMPMachineObj::SendSharedKeyChanges(std::vector<SharedKeyChange> *changes) {
  return SendSharedKeyChanges(changes, SharedKeySends());
}

bool CNxEncryptISAKMPMachineObj::JoinSharedKey(NxSet *peer, const char *gateway) {
  if (!peer || !gateway || ListHasName(peer->Find(NxAtom("isakmpsharedkey")), gateway)) return false;
  AddListName(peer, "isakmpsharedkey", gateway);
  return true;
}

std::vector<std::string> CNxEncryptISAKMPMachineObj::SendSharedKeyChanges(std::vector<SharedKeyChange> *changes,
                                                                          const SharedKeySends &sends) {
  std::vector<std::string> unchanged;
  CNxSession *session = GetSession();
  CNxObjectStore *store = GetObjectStore();
  NxSet *own = GetSet();
  // Leaving here keeps m_objects and `_secrets` as they are, so the queued changes can still be
  // sent later.
  if (!session || !store || !own) return unchanged;
  CNxObjectCategory *nets = store->GetCategory(NXCAT_NETOBJ);
  for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
    // Each way through the loop frees its copy, while the list goes on holding the old pointers
    // until RemoveAll after the loop.
    auto *copy = static_cast<CNxObject *>(m_objects.GetNext(pos));
    NxSet *peerSet = copy ? copy->GetSet() : nullptr;
    if (!peerSet) {
      delete copy;
      continue;
    }
    const char *peerName = peerSet->Name().Text();
    // Taken before `_key` or `_removekey` is stripped below, so that the change can be queued
    // again with its marker.
    std::shared_ptr<NxSet> queued(nxset_addref(nxset_copy(peerSet, -1)), nxset_release);
    int rc = 0;
    bool setting = false;
    if (sends.heldBack && sends.heldBack(peerName)) {
      // Nothing goes: the pair stays as the server has it.
      setting = peerSet->Find(NxAtom("_key")) != nullptr;
      RemoveAttr(peerSet, NxAtom("_key"));
      // Any result other than 0 leads to the refusal branch below, which puts this gateway's list
      // right and returns the peer as unchanged.
      rc = -1;
    } else if (NxSet *key = peerSet->Find(NxAtom("_key"))) {
      setting = true;
      NxSet *body = PairBody(own, peerSet);
      // The key is copied into the body before the attribute is removed from the set it was found
      // in. `_key` must be gone before the stored peer takes this set over, or the secret would be
      // saved with the peer.
      body->Set(NxAtom("key"), nxset_copy(key, -1));
      RemoveAttr(peerSet, NxAtom("_key"));
      if (sends.onLate) session->FollowLateReply(sends.lateOwner, sends.onLate);
      rc = session->SendCommand("set-isakmp-key", body, nullptr, 1, 1, 0, 1);
      nxset_release(body);
    } else if (peerSet->Find(NxAtom("_removekey"))) {
      RemoveAttr(peerSet, NxAtom("_removekey"));
      NxSet *body = PairBody(own, peerSet);
      rc = session->SendCommand("delete-isakmp-key", body, nullptr, 1, 1, 0, 1);
      nxset_release(body);
    }
    // A secret set whose answer did not come: the server may hold it. The
    // peer waits for the late answer; this gateway keeps it as given.
    if (setting && rc == NX_RESULT_NO_REPLY && !session->IsClosed() && changes) {
      SharedKeyChange change;
      change.peer = peerName;
      change.setting = true;
      change.queued = queued;
      change.notKnown = true;
      // Read before another command is sent, so that the number belongs to this request.
      change.number = session->GetSequence();
      NxSet *peerNow = nets->Lookup(peerName) ? nets->Lookup(peerName)->GetSet() : nullptr;
      // The stored peer is asked, not the copy, whose list may already name this gateway. A peer
      // no longer in the store counts as not paired before.
      change.madePair = !peerNow || !ListHasName(peerNow->Find(NxAtom("isakmpsharedkey")), own->Name().Text());
      if (!ListHasName(own->Find(NxAtom("isakmpsharedkey")), peerName))
        AddListName(own, "isakmpsharedkey", peerName);
      changes->push_back(std::move(change));
      delete copy;
      continue;
    }
    if (rc != 0) {
      // The server kept the pair as it was: so do the peer and this gateway.
      // The stored peer says whether a pair stands: a refused replacement
      // leaves the old secret on the server, and the peer in this list.
      NxSet *list = own->Find(NxAtom("isakmpsharedkey"));
      NxSet *peerNow = nets->Lookup(peerName) ? nets->Lookup(peerName)->GetSet() : nullptr;
      bool paired = peerNow && ListHasName(peerNow->Find(NxAtom("isakmpsharedkey")), own->Name().Text());
      // If the stored peer still names this gateway, its name is put back in our list when
      // missing, as after a refused removal. If it does not and a secret was being set, the name
      // is dropped. A refused removal with no pair standing changes nothing.
      if (paired) {
        if (!ListHasName(list, peerName)) AddListName(own, "isakmpsharedkey", peerName);
      } else if (setting) {
        RemoveListName(list, peerName);
      }
      unchanged.push_back(peerName);
      delete copy;
      continue;
    }
    // When the peer is no longer in the store, the pair's request has been sent but there is
    // nothing to update, and no entry is added to changes.
    if (CNxObject *peer = nets->Lookup(peerName)) {
      SharedKeyChange change;
      change.queued = queued;
      change.peer = peerName;
      change.setting = setting;
      change.peerBefore.reset(nxset_addref(nxset_copy(peer->GetSet(), -1)), nxset_release);
      // Must be read before AssignSet, after which the peer's list is the copy's. It decides
      // whether a refusal may delete the pair.
      const bool pairedBefore = ListHasName(peer->GetSet()->Find(NxAtom("isakmpsharedkey")), own->Name().Text());
      const int netsWere = nets->IsModified(), objectsWere = store->IsObjectsModified();
      nets->Remove(peer, nullptr);
      peerSet->Set(NxRenameMarkerKey(), nxobj_make_ref_to_name(peerName));
      peer->AssignSet(nxset_addref(nxset_copy(peerSet, -1)));
      nets->SetModified(1);
      store->SetObjectsModified(1);
      // The peer's update is a run of its own, whose refusal the
      // caller tells naming the peer (unless a command around it tells it).
      bool toTell = false;
      // The callback writes to toTell and change by reference, so the run has to end before change
      // is moved into the list below.
      session->BeginRun(this, nullptr, false, [&](const char *, const char *reason) {
        toTell = true;
        change.reason = reason ? reason : "";
      });
      const int saved = peer->SaveToServer();
      const CNxSession::RunEnd end = session->EndRun();
      // The marker is meant for the save alone; the peer kept here must not go on carrying it.
      RemoveAttr(peer->GetSet(), NxRenameMarkerKey());
      // Both conditions are needed: a save that failed without a refusal takes the other branch,
      // and the peer keeps its new set.
      if (!saved && end.refused) {
        // The server keeps the peer as it was: so does this gateway, and a
        // pair made for it goes again, so that none stands half made.
        peer->AssignSet(nxset_addref(nxset_copy(change.peerBefore.get(), -1)));
        nets->SetModified(netsWere);
        store->SetObjectsModified(objectsWere);
        // A pair that stood before is not deleted: only its secret was replaced, and deleting it
        // would leave both sides without one.
        if (setting && !pairedBefore) {
          DeletePair(own, peer->GetSet());
          RemoveListName(own->Find(NxAtom("isakmpsharedkey")), peerName);
        }
        change.peerRefused = true;
        change.tellRefusal = toTell;
      } else {
        change.madePair = setting && !pairedBefore;
      }
      nets->Add(peer, nullptr);
      if (changes) changes->push_back(std::move(change));
    }
    delete copy;
  }
  // Drops just the pointers, as the copies were freed in the loop; FreeCopies here would free them
  // twice.
  m_objects.RemoveAll();
  RemoveAttr(own, NxAtom("_secrets"));
  return unchanged;
}
