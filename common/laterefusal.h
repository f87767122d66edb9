// A refusal that comes after its request's time-out, to work that follows
// the late answer only to take in what the server did (a viewer's
// scheduling, its setup, its status update). The server's words are not
// lost with the request's wait: they are told once, in the words the
// program gives the same refusal in time. A refusal changes nothing a
// window shows, so it does not wait for the windows to close: it is told
// from the program's own loop, over the window in front, once the read of
// the connection that brought it has ended.
#pragma once

#include <functional>

class CNxSession;
class NxSet;

// Whether late (a late answer the session hands its follower) is a
// refusal; when it is, tell(late) is queued for owner (NxForgetLater(owner)
// drops it, for an owner that goes first), holding the set until it runs.
bool NxTellLateRefusal(CNxSession *session, const void *owner, NxSet *late, std::function<void(NxSet *refusal)> tell);
