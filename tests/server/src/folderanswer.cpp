#include "tests/server/src/folderanswer.h"

#include <cstdio>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace nxtest {

bool FolderFail(FolderAnswer &out, const char *code, const char *text) {
  out.status = "error";
  out.errorCode = code;
  out.errorText = text;
  return true;
}

const char *BodyText(NxSet *body, const char *key) {
  NxSet *v = body ? body->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

NxSet *ReadFolderSet(const std::string &path, bool &missing) {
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

}  // namespace nxtest
