/*
 * Loads and stores whole rule-base collections as files in the database folder. The subject picks
 * the direction and, together with the body's filename, the file; a load then puts the parsed set
 * in out.body, while a store writes the body's objects set over the file.
 */
#include "tests/server/src/rulebasestore.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace nxtest {

namespace {

// The server's own collection names and the files of the folder that hold them.
const char *FileOf(const char *serverName) {
  // A command request without a filename ends here as null, which the caller answers with 400.
  if (!serverName) return nullptr;
  if (!strcmp(serverName, "qdrulebases.nxs")) return "qdrules.nxs";
  if (!strcmp(serverName, "cmprulebases.nxs")) return "cmprules.nxs";
  return nullptr;
}

}  // namespace

bool HandleRuleBaseRequest(const std::string &dir, const std::string &subject, NxSet *body, FolderAnswer &out) {
  const char *s = subject.c_str();
  bool load = !strcasecmp(s, "load-rules") || !strcasecmp(s, "load-command");
  bool store = !strcasecmp(s, "store-rules") || !strcasecmp(s, "store-command");
  if (!load && !store) return false;
  // The rules subjects ignore any filename in the body. The command subjects map it through
  // FileOf, so the client's text never becomes part of the path.
  const char *file = !strcasecmp(s, "load-rules") || !strcasecmp(s, "store-rules") ? "rules.nxs"
                                                                                    : FileOf(BodyText(body, "filename"));
  if (!file) return FolderFail(out, "400", "no such collection");
  std::string path = dir + "/" + file;
  if (load) {
    bool missing = false;
    NxSet *set = ReadRuleFolderSet(dir, path, missing);
    if (!set) return missing ? FolderFail(out, "404", "no such collection")
                             : FolderFail(out, "500", "unreadable collection");
    out.body = ObjectsBody(set);
    nxset_release(set);
    return true;
  }
  NxSet *objects = body ? body->Find(NxAtom("objects")) : nullptr;
  if (!objects) return FolderFail(out, "400", "no objects");
  // Written beside the target and renamed over it, so a failed write leaves the stored collection
  // as it was.
  std::string temp = path + ".new";
  FILE *f = fopen(temp.c_str(), "w");
  if (!f) return FolderFail(out, "500", "cannot write the collection");
  bool ok = nxset_write(f, objects, nullptr) >= 0;
  // fclose stands first so that the file is closed even after a failed write; it can also report
  // buffered data that did not reach the disk.
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    remove(temp.c_str());
    return FolderFail(out, "500", "cannot write the collection");
  }
  return true;
}

}  // namespace nxtest
