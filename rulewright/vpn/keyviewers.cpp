/*
 * Fills two display-only dialogs from attribute sets. The certificate authority viewer obtains its
 * key through Key(), which looks on the object first, sends cert-query only when nothing is kept
 * there, and then stores the answer on the object. The Diffie-Hellman viewer sends no request and
 * shows what its set already holds. Neither dialog owns its set, which must outlive it.
 */
#include "vpn/keyviewers.h"

#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

const char kRwCertAuthorityKeyAttr[] = "_certificate-authority-key";

namespace {

// The session of the current store; null when working without a server.
CNxSession *Session()
{
  CNxObjectStore *store = GetObjectStore();
  // A store held in memory counts as having no server, whatever its session pointer is.
  return store ? (store->IsHeldInMemory() ? nullptr : store->GetSessionPtr()) : nullptr;
}

}  // namespace

// ------------------------------------------------- certificate authority key

CCertAuthorityKeyDlg::CCertAuthorityKeyDlg(NxSet *object, CWnd *parent)
    : CDialog(IDD_CERT_AUTHORITY_KEY, parent), m_object(object)
{
  RwAddKeyViewerResources();
}

// The pointer returned is borrowed from m_object, so callers must not release it.
NxSet *CCertAuthorityKeyDlg::Key()
{
  if (!m_object)
    return nullptr;
  if (NxSet *kept = m_object->Find(NxAtom(kRwCertAuthorityKeyAttr)))
    return kept;
  CNxSession *session = Session();
  if (!session)
    return nullptr;
  // The name is blanked on a copy, because m_object must keep its own.
  NxSet *object = nxset_copy(m_object, -1);
  object->Rename(NxAtom(""));
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Add(NxAtom("object"), object);
  NxSet *reply = nullptr;
  int result = session->SendCommand("cert-query", body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  NxSet *key = nullptr;
  // A refusal keeps nothing, so that the next opening asks again.
  if (result == 0 && reply)
    if (NxSet *answer = reply->Find(NxAtom("body"))) {
      // Copied because the answer is part of the reply, which is released below. The copy is
      // renamed to match the attribute it is stored under.
      key = nxset_copy(answer, -1);
      key->Rename(NxAtom(kRwCertAuthorityKeyAttr));
      m_object->Set(NxAtom(kRwCertAuthorityKeyAttr), key);
    }
  nxset_release(reply);
  return key;
}

void CCertAuthorityKeyDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  // Tested before Key(), so even a key already kept on the object is not shown without a session.
  if (!Session())
    return;
  NxSet *key = Key();
  if (!key)
    return;
  // Bound to the key's set, not to m_object: the names below are entries of the server's answer.
  CNxDataExchange nx(dx, key, this);
  nx.DDX_Text(IDC_CA_KEY_ID, "key-id", NXX_DISPLAY_ONLY);
  nx.DDX_Text(IDC_CA_KEY_DATE, "date", NXX_DISPLAY_ONLY);
  nx.DDX_Text(IDC_CA_KEY_EXPONENT, "exponent", NXX_DISPLAY_ONLY | NxxGroup(10));
  nx.DDX_Text(IDC_CA_KEY_MODULUS, "modulus", NXX_DISPLAY_ONLY | NxxGroup(10));
}

// ------------------------------------------------ Diffie-Hellman public key

CDhPublicKeyDlg::CDhPublicKeyDlg(NxSet *object, CWnd *parent) : CDialog(IDD_DH_PUBLIC_KEY, parent), m_object(object)
{
  RwAddKeyViewerResources();
}

void CDhPublicKeyDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_object || !Session())
    return;
  CNxDataExchange nx(dx, m_object, this);
  nx.DDX_Text(IDC_DH_KEY_ID, "nxkey", NXX_DISPLAY_ONLY);
  // The name is the set's own and not an attribute, so it is written to the control directly.
  if (CWnd *name = GetDlgItem(IDC_DH_KEY_NAME))
    name->SetWindowText(m_object->Name().Text());
  if (m_object->Find(NxAtom("_public")))
    nx.DDX_Text(IDC_DH_KEY_PUBLIC, "_public", NXX_DISPLAY_ONLY | NxxGroup(4));
}
