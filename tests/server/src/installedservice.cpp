#include "tests/server/src/installedservice.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace nxtest {

namespace {

const char *Text(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

bool Fail(InstalledAnswer &out, const char *code, const char *text) {
  out.status = "error";
  out.errorCode = code;
  out.errorText = text;
  return true;
}

// A target name is one plain file name.
bool PlainName(const char *name) {
  return name && *name && !strchr(name, '/') && strcmp(name, ".") && strcmp(name, "..") && strlen(name) < 200;
}

// The set of a file, one reference; null when it is missing (missing true) or unreadable.
NxSet *ReadFile(const std::string &path, bool &missing) {
  FILE *f = fopen(path.c_str(), "r");
  missing = !f;
  if (!f) return nullptr;
  NxSet *set = nxset_read_nodefs(f);
  fclose(f);
  return set ? nxset_addref(set) : nullptr;
}

NxSet *ObjectsBody(NxSet *objects) {
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Add(NxAtom("objects"), objects);
  return body;
}

}  // namespace

bool HandleInstalledRequest(const std::string &dir, const std::string &subject, NxSet *body, InstalledAnswer &out) {
  const char *s = subject.c_str();
  if (!strcasecmp(s, "unload-target-objects")) return true;
  if (!strcasecmp(s, "get-installed-candidates")) {
    bool missing = false;
    NxSet *list = ReadFile(dir + "/installed.nxs", missing);
    if (!list && !missing) return Fail(out, "500", "unreadable installed.nxs");
    out.body = ObjectsBody(list ? list : new NxSet(NxAtom("")));
    nxset_release(list);
    return true;
  }
  if (!strcasecmp(s, "load-installed-rulebase")) {
    const char *target = Text(body, "target");
    if (!PlainName(target)) return Fail(out, "400", "bad target name");
    bool missing = false;
    NxSet *ruleBase = ReadFile(dir + "/installed/" + target + ".nxs", missing);
    if (!ruleBase) return missing ? Fail(out, "404", "no policy installed on the target")
                                  : Fail(out, "500", "unreadable installed policy");
    out.body = ObjectsBody(ruleBase);
    nxset_release(ruleBase);
    return true;
  }
  return false;
}

}  // namespace nxtest
