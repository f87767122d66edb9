/*
 * Queues the telling of a refused late reply under its owner, with a reference of its own on the
 * set that is released when the queued closure is destroyed, whether run or dropped.
 */
#include "common/laterefusal.h"

#include <memory>
#include <utility>

#include "common/latework.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"

bool NxTellLateRefusal(CNxSession *session, const void *owner, NxSet *late, std::function<void(NxSet *refusal)> tell)
{
  if (!session || !late || session->CheckReplyStatus(late, 0) == 0)
    return false;
  // The session drops its own reference once its follower returns.
  std::shared_ptr<NxSet> held(nxset_addref(late), [](NxSet *set) { nxset_release(set); });
  NxRunLaterInWindow(owner, [held, tell = std::move(tell)] { tell(held.get()); });
  return true;
}
