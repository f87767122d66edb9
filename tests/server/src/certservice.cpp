/*
 * Looks for the key file before judging the request, so without it even a malformed query is left
 * unanswered.
 */
#include "tests/server/src/certservice.h"

#include "nxset/nxset.h"

namespace nxtest {

bool CertQueryFromFolder(const std::string &dir, NxSet *body, FolderAnswer &out) {
  bool missing = false;
  NxSet *key = ReadFolderSet(dir + "/cert-query.nxs", missing);
  if (missing) return false;
  out = FolderAnswer();
  // Checked before key, so a bad body gets 400 even when the file is unreadable.
  if (!body || !body->Find(NxAtom("object"))) {
    nxset_release(key);
    return FolderFail(out, "400", "object expected");
  }
  if (!key) return FolderFail(out, "500", "unreadable cert-query.nxs");
  out.body = key;
  return true;
}

}  // namespace nxtest
