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
  if (!serverName) return nullptr;
  if (!strcmp(serverName, "qdrulebases.nxs")) return "qdrules.nxs";
  if (!strcmp(serverName, "cmprulebases.nxs")) return "cmprules.nxs";
  return nullptr;
}

const char *Text(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

bool Fail(RuleBaseAnswer &out, const char *code, const char *text) {
  out.status = "error";
  out.errorCode = code;
  out.errorText = text;
  return true;
}

}  // namespace

bool HandleRuleBaseRequest(const std::string &dir, const std::string &subject, NxSet *body, RuleBaseAnswer &out) {
  const char *s = subject.c_str();
  bool load = !strcasecmp(s, "load-rules") || !strcasecmp(s, "load-command");
  bool store = !strcasecmp(s, "store-rules") || !strcasecmp(s, "store-command");
  if (!load && !store) return false;
  const char *file = !strcasecmp(s, "load-rules") || !strcasecmp(s, "store-rules") ? "rules.nxs"
                                                                                    : FileOf(Text(body, "filename"));
  if (!file) return Fail(out, "400", "no such collection");
  std::string path = dir + "/" + file;
  if (load) {
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return Fail(out, "404", "no such collection");
    NxSet *set = nxset_read_nodefs(f);
    fclose(f);
    if (!set) return Fail(out, "500", "unreadable collection");
    NxSet *reply = nxset_addref(new NxSet(NxAtom("body")));
    reply->Add(NxAtom("objects"), set);
    out.body = reply;
    return true;
  }
  NxSet *objects = body ? body->Find(NxAtom("objects")) : nullptr;
  if (!objects) return Fail(out, "400", "no objects");
  std::string temp = path + ".new";
  FILE *f = fopen(temp.c_str(), "w");
  if (!f) return Fail(out, "500", "cannot write the collection");
  bool ok = nxset_write(f, objects, nullptr) >= 0;
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    remove(temp.c_str());
    return Fail(out, "500", "cannot write the collection");
  }
  return true;
}

}  // namespace nxtest
