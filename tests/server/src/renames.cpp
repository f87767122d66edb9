#include "tests/server/src/renames.h"

#include <cstdio>
#include <cstring>

#include "nxset/nxset.h"
#include "nxobj/namingkeys.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/folderanswer.h"

namespace nxtest {

namespace {

// Sets nest a few levels deep; a bound keeps a hostile file from running the
// walk off the stack.
constexpr int kMaxDepth = 64;

bool Named(NxSet *set, const char *name) { return set && strcmp(set->Name().Text(), name) == 0; }

const char *Text(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// The list elements of set named oldName take newName. The sets of a file
// the server read are its own, so they are renamed where they stand.
int RenameElements(NxSet *set, const char *oldName, const NxAtom &newName) {
  int changed = 0;
  for (int i = 0; set && i < set->Count(); ++i)
    if (set->KeyAt(i) == EmptyKey() && Named(set->ValueAt(i), oldName)) {
      set->ValueAt(i)->Rename(newName);
      ++changed;
    }
  return changed;
}

// Every reference {type refobj, refname "#_OLD"} under set names "#_NEW".
int RetargetReferences(NxSet *set, const std::string &oldRef, const std::string &newRef, int depth) {
  if (!set || depth > kMaxDepth) return 0;
  static const NxAtom refname("refname");
  int changed = 0;
  const char *type = Text(set, "type");
  const char *target = Text(set, "refname");
  if (type && target && !strcmp(type, "refobj") && oldRef == target) {
    set->Set(refname, new NxSet(NxAtom(newRef.c_str())));
    ++changed;
  }
  for (int i = 0; i < set->Count(); ++i) changed += RetargetReferences(set->ValueAt(i), oldRef, newRef, depth + 1);
  return changed;
}

// Every value that names an object by its plain name (a rule action's peer
// gateway, a cluster's gateway, ...: the table of naming keys) and names
// oldName names newName.
int RenamePlainValues(NxSet *set, const char *oldName, const NxAtom &newName, int depth) {
  if (!set || depth > kMaxDepth) return 0;
  int changed = 0;
  for (int i = 0; i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    const NxNaming naming = NxNamingOf(set, set->KeyAt(i));
    if ((naming == NxNaming::Value || naming == NxNaming::CheckedValue) && value->Count() == 0 &&
        Named(value, oldName)) {
      value->Rename(newName);
      ++changed;
      continue;
    }
    // "Others" plus a network: its text names the network too.
    const char *plus = naming == NxNaming::OthersPlus ? NxOthersPlusName(value->Name().Text()) : nullptr;
    if (plus && !strcmp(plus, oldName)) {
      value->Rename(NxAtom(NxOthersPlusText(newName.Text()).c_str()));
      ++changed;
    }
    changed += RenamePlainValues(value, oldName, newName, depth + 1);
  }
  return changed;
}

// The elements of a rule cell named after the objects they join (the table
// of naming keys: a user access entry "GROUP@WHERE", a service with a
// resource "SERVICE->RESOURCE") whose part was renamed.
int RenameJoined(NxSet *set, const char *oldName, const char *newName) {
  int changed = 0;
  for (int i = 0; set && i < set->Count(); ++i) {
    if (!(set->KeyAt(i) == EmptyKey())) continue;
    const std::string joined = NxRenamedCompoundName(set->ValueAt(i), oldName, newName);
    if (joined.empty()) continue;
    set->ValueAt(i)->Rename(NxAtom(joined.c_str()));
    ++changed;
  }
  return changed;
}

// A rule-base collection: the list elements of every set under it (the
// objects of the rule cells, the elements named after the objects they
// join too) and the `target` values (interface targets).
int RenameInRules(NxSet *set, const char *oldName, const NxAtom &newName, int depth) {
  if (!set || depth > kMaxDepth) return 0;
  static const NxAtom target("target");
  int changed = RenameElements(set, oldName, newName) + RenameJoined(set, oldName, newName.Text());
  for (int i = 0; i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    if (set->KeyAt(i) == target && value->Count() == 0 && Named(value, oldName)) {
      value->Rename(newName);
      ++changed;
      continue;
    }
    changed += RenameInRules(value, oldName, newName, depth + 1);
  }
  return changed;
}

}  // namespace

const char *FormerName(NxSet *object) {
  NxSet *v = object ? object->Find(NxAtom("#oldname")) : nullptr;
  if (!v) return nullptr;
  if (const char *ref = Text(v, "refname")) return strncmp(ref, "#_", 2) == 0 ? ref + 2 : ref;
  return v->Name().Text();
}

int FollowRenameInObjects(NxSet *objects, const char *oldName, const char *newName) {
  if (!objects || !oldName || !newName) return 0;
  NxAtom to(newName);
  int changed = 0;
  // A group's members are its list elements, named after them.
  for (int t = 0; t < objects->Count(); ++t) {
    NxSet *table = objects->ValueAt(t);
    for (int i = 0; i < table->Count(); ++i)
      if (table->KeyAt(i) == EmptyKey()) changed += RenameElements(table->ValueAt(i), oldName, to);
  }
  changed += RetargetReferences(objects, std::string("#_") + oldName, std::string("#_") + newName, 0);
  return changed + RenamePlainValues(objects, oldName, to, 0);
}

int FollowRenameInUsers(NxSet *users, const char *oldName, const char *newName) {
  if (!users || !oldName || !newName) return 0;
  NxAtom to(newName);
  int changed = 0;
  for (int i = 0; i < users->Count(); ++i) {
    if (!(users->KeyAt(i) == EmptyKey())) continue;
    NxSet *entry = users->ValueAt(i);
    // A group's members are its list elements.
    changed += RenameElements(entry, oldName, to);
    for (const char *key : {"sources", "destinations", "groups"})
      changed += RenameElements(entry->Find(NxAtom(key)), oldName, to);
  }
  // The servers, account units and templates the entries refer to.
  return changed + FollowRenameInReferences(users, oldName, newName);
}

int FollowRenameInReferences(NxSet *set, const char *oldName, const char *newName) {
  if (!set || !oldName || !newName || !*oldName || !*newName) return 0;
  return RetargetReferences(set, std::string("#_") + oldName, std::string("#_") + newName, 0) +
         RenamePlainValues(set, oldName, NxAtom(newName), 0);
}

bool FollowRenameInRuleFiles(const std::string &dir, const char *oldName, const char *newName, std::string &error) {
  if (!oldName || !newName) return true;
  NxAtom to(newName);
  for (const char *file : {"rules.nxs", "qdrules.nxs", "cmprules.nxs"}) {
    std::string path = dir + "/" + file;
    bool missing = false;
    NxSet *set = ReadRuleFolderSet(dir, path, missing);
    if (!set) {
      if (missing) continue;
      error = path + ": unreadable";
      return false;
    }
    bool ok = true;
    int renamed = RenameInRules(set, oldName, to, 0);
    renamed += FollowRenameInReferences(set, oldName, newName);
    if (renamed > 0) {
      std::string temp = path + ".new";
      FILE *f = fopen(temp.c_str(), "w");
      ok = f && nxset_write(f, set, nullptr) >= 0;
      ok = (f && fclose(f) == 0) && ok;
      ok = ok && rename(temp.c_str(), path.c_str()) == 0;
      if (!ok) {
        remove(temp.c_str());
        error = path + ": cannot write";
      }
    }
    nxset_release(set);
    if (!ok) return false;
  }
  return true;
}

}  // namespace nxtest
