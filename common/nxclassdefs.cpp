#include "common/nxclassdefs.h"

#include "common/nxrenamemark.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"

int NxFetchOwnSet(CNxObject *object, const char *subject, const char *key) {
  CNxSession *session = GetSession();
  if (!session) return 1;
  NxAtom k(key);
  NxSet *body = new NxSet(NxAtom("body"));
  body->Set(k, new NxSet(NxAtom(object->GetSet() ? object->GetSet()->Name().Text() : "")));
  NxSet *reply = nullptr;
  int result = session->SendCommand(subject, body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  NxSet *replyBody = result == 0 && reply ? reply->Find(NxAtom("body")) : nullptr;
  NxSet *entry = replyBody ? replyBody->Find(k) : nullptr;
  // A reply without the entry would leave the object with nothing: keep its set.
  if (entry) object->AttachSet(entry);
  nxset_release(reply);
  return entry ? 1 : 0;
}

int NxSendOwnSet(CNxObject *object, const char *subject, const char *key) {
  CNxSession *session = GetSession();
  if (!session) return 1;
  // The server keeps the entry as sent: a user names its former self in
  // `old-name`, and a rename marker would be stored with it.
  NxRenameMarkersAside markers;
  markers.TakeFrom(object->GetSet());
  NxSet *body = new NxSet(NxAtom("body"));
  if (object->GetSet()) body->Set(NxAtom(key), object->GetSet());
  int result = session->SendCommand(subject, body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
  return result == 0 ? 1 : 0;
}
