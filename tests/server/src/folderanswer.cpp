#include "tests/server/src/folderanswer.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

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

namespace {

// The names the folder's objects and setup define, each as an element of
// that name alone, in lists as the reader takes its definitions.
NxSet *DefinedNames(const std::string &dir) {
  NxSet *names = nxset_addref(new NxSet(NxAtom("")));
  const NxAtom empty("");
  for (const char *file : {"objects.nxs", "setup.nxs"}) {
    bool missing = false;
    NxSet *set = ReadFolderSet(dir + "/" + file, missing);
    for (int i = 0; set && i < set->Count(); ++i) {
      NxSet *table = set->ValueAt(i);
      NxSet *list = new NxSet(empty);
      for (int j = 0; table && j < table->Count(); ++j)
        if (table->KeyAt(j) == empty) list->Add(empty, new NxSet(table->ValueAt(j)->Name()));
      names->Add(empty, list);
    }
    nxset_release(set);
  }
  return names;
}

// Whether set holds one of sets at any depth; a bound keeps a hostile file
// from running the walk off the stack.
bool Holds(NxSet *set, const std::unordered_set<NxSet *> &sets, int depth) {
  if (!set || depth > 64) return false;
  for (int i = 0; i < set->Count(); ++i)
    if (sets.count(set->ValueAt(i)) || Holds(set->ValueAt(i), sets, depth + 1)) return true;
  return false;
}

}  // namespace

bool RuleFolderFileNames(const std::string &dir, const std::string &path, const char *name) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f || !name || !*name) {
    if (f) fclose(f);
    return false;
  }
  NxSet *names = DefinedNames(dir);
  const NxAtom empty(""), wanted(name);
  NxSet *also = new NxSet(empty);
  also->Add(empty, new NxSet(wanted));
  names->Add(empty, also);
  // Whichever definition of the name the reader takes, the file holds it.
  std::unordered_set<NxSet *> defined;
  for (int i = 0; i < names->Count(); ++i)
    for (int j = 0; j < names->ValueAt(i)->Count(); ++j)
      if (names->ValueAt(i)->ValueAt(j)->Name() == wanted) defined.insert(names->ValueAt(i)->ValueAt(j));
  NxSet *set = nxset_read(f, names);
  fclose(f);
  NxSet *held = set ? nxset_addref(set) : nullptr;
  bool named = held && Holds(held, defined, 0);
  nxset_release(held);
  nxset_release(names);
  return named;
}

NxSet *ReadRuleFolderSet(const std::string &dir, const std::string &path, bool &missing) {
  FILE *f = fopen(path.c_str(), "r");
  missing = !f;
  if (!f) return nullptr;
  NxSet *names = DefinedNames(dir);
  NxSet *set = nxset_read(f, names);
  fclose(f);
  NxSet *held = set ? nxset_addref(set) : nullptr;
  nxset_release(names);
  return held;
}

NxSet *ObjectsBody(NxSet *objects) {
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Add(NxAtom("objects"), objects);
  return body;
}

}  // namespace nxtest
