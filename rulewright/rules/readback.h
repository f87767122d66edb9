// What the server holds after a change refused late, read back and
// brought to what the editor shows. A take-back here knows only what the
// editor remembers of its change; the server may hold more: a part it
// took before the one it refused (a user group's rename, whose second
// save it refused), or what a later sheet's OK sent meanwhile under the
// refused name (a group naming the renamed member, an object made anew
// under the new name). So once the change is taken back here, the editor
// reads the server's objects (the object tables, or the users file) and,
// for the names the change gave and took, sends what differs from what it
// shows: the object renamed back, an object the editor does
// not list removed, and each object that names a name the server then
// lacks sent again as shown here. The server never keeps an object naming
// one it lacks.
#pragma once

#include <vector>

#include "platform/core/cstring.h"

class CNxObjectCategory;

// What was sent to bring the server to what is shown, in the words of the
// parts ("the rename of ops2 back to ops", "the update of dmz-servers"):
// those the server took, and those it would not take.
struct RwSentToServer {
  std::vector<CString> taken, refused;
  bool Empty() const { return taken.empty() && refused.empty(); }
};

// What a late refusal's take-back sends of itself while it puts the
// editor back (a group or user sent without an object that leaves the
// editor), noted for the refusal's box while one stands: the innermost
// that stands collects it; with none standing nothing is noted.
class CRwSentByTakeBack {
public:
  CRwSentByTakeBack();
  ~CRwSentByTakeBack();
  CRwSentByTakeBack(const CRwSentByTakeBack &) = delete;
  CRwSentByTakeBack &operator=(const CRwSentByTakeBack &) = delete;
  static void Note(bool taken, const CString &words);
  const RwSentToServer &Sent() const { return m_sent; }

private:
  RwSentToServer m_sent;
  CRwSentByTakeBack *m_outer;
};

// The change's object, in category, named now (the name it was sent
// under) and, of a rename, former (empty: none), is as shown here again:
// the server is brought to it.
RwSentToServer RwBringServerToShown(CNxObjectCategory *category, const CString &former, const CString &now);

// A name a change of several requests sent an object under (now) and, of
// a rename, the one it had before (former; empty: none).
struct RwNamedByChange {
  CString former, now;
};
// Each object such a change named, its take-back done here: the server is
// brought to what is shown of it, whatever its category, as for a single
// object's change.
RwSentToServer RwBringNamedToShown(const std::vector<RwNamedByChange> &named);

// The object named name removed on the server alone, by its name (the
// editor may not hold it): whether the server took that.
bool RwRemoveFromServerOnly(CNxObjectCategory *category, const CString &name);
