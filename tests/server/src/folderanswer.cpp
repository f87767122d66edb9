/*
 * Gives the folder services their common error answer, body lookups and file reading. Sets are
 * handed back with a reference that the caller must release. Rule files take a longer path: the
 * names defined in the object files are collected first and passed to the reader as its
 * definitions.
 */
#include "tests/server/src/folderanswer.h"

#include <cstdio>
#include <cstring>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace nxtest {

// The constant true lets a handler fail and report the request as handled in one statement.
bool FolderFail(FolderAnswer &out, const char *code, const char *text) {
  out.status = "error";
  out.errorCode = code;
  out.errorText = text;
  return true;
}

const NxAtom &EmptyKey() {
  static const NxAtom key("");
  return key;
}

const char *BodyText(NxSet *body, const char *key) {
  NxSet *v = body ? body->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

NxSet *ReadFolderSet(const std::string &path, bool &missing) {
  FILE *f = fopen(path.c_str(), "r");
  // Any failure to open counts as missing. Null with missing false therefore means that the file
  // opened but gave no set.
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
  // Each table gives one inner list: elements "gw" and "net" become two sets holding only those
  // names. Elements with a non-empty key are passed over, and a file that cannot be read adds
  // nothing.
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

}  // namespace

NxSet *ReadRuleFolderSet(const std::string &dir, const std::string &path, bool &missing,
                         const std::vector<std::string> &alsoDefined) {
  FILE *f = fopen(path.c_str(), "r");
  missing = !f;
  if (!f) return nullptr;
  NxSet *names = DefinedNames(dir);
  if (!alsoDefined.empty()) {
    const NxAtom empty("");
    NxSet *also = new NxSet(empty);
    for (const std::string &name : alsoDefined) also->Add(empty, new NxSet(NxAtom(name.c_str())));
    names->Add(empty, also);
  }
  NxSet *set = nxset_read(f, names);
  fclose(f);
  // The result gets its own reference before the definitions are released.
  NxSet *held = set ? nxset_addref(set) : nullptr;
  nxset_release(names);
  return held;
}

// The caller keeps its own reference to objects and still has to release it after this call.
NxSet *ObjectsBody(NxSet *objects) {
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  body->Add(NxAtom("objects"), objects);
  return body;
}

}  // namespace nxtest
