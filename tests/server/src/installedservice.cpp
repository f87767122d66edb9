#include "tests/server/src/installedservice.h"

#include <strings.h>

#include <cstring>

#include "nxset/nxset.h"

namespace nxtest {

namespace {

// A target name is one plain file name.
bool PlainName(const char *name) {
  return name && *name && !strchr(name, '/') && strcmp(name, ".") && strcmp(name, "..") && strlen(name) < 200;
}

}  // namespace

bool HandleInstalledRequest(const std::string &dir, const std::string &subject, NxSet *body, FolderAnswer &out) {
  const char *s = subject.c_str();
  if (!strcasecmp(s, "unload-target-objects")) return true;
  if (!strcasecmp(s, "get-installed-candidates")) {
    bool missing = false;
    NxSet *list = ReadFolderSet(dir + "/installed.nxs", missing);
    if (!list && !missing) return FolderFail(out, "500", "unreadable installed.nxs");
    out.body = ObjectsBody(list ? list : new NxSet(NxAtom("")));
    nxset_release(list);
    return true;
  }
  if (!strcasecmp(s, "load-installed-rulebase")) {
    const char *target = BodyText(body, "target");
    if (!PlainName(target)) return FolderFail(out, "400", "bad target name");
    bool missing = false;
    NxSet *ruleBase = ReadFolderSet(dir + "/installed/" + target + ".nxs", missing);
    if (!ruleBase) return missing ? FolderFail(out, "404", "no policy installed on the target")
                                  : FolderFail(out, "500", "unreadable installed policy");
    out.body = ObjectsBody(ruleBase);
    nxset_release(ruleBase);
    return true;
  }
  return false;
}

}  // namespace nxtest
