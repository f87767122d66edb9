#include "common/nxstoredrenames.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/nxrefwalk.h"
#include "common/nxsetsource.h"
#include "nxset/nxset.h"
#include "nxset/nxsetfile.h"

namespace {

const NxAtom &EmptyKey()
{
  static const NxAtom key("");
  return key;
}

// Sets nest a few levels deep; a bound keeps a hostile file from running a
// walk off the stack.
constexpr int kMaxDepth = 64;

bool Named(NxSet *set, const char *name) { return set && strcmp(set->Name().Text(), name) == 0; }

// The file's set (one reference), read quietly: the follow of a rename
// says nothing of a file it cannot read and leaves it as it is.
NxSet *ReadQuietly(const char *path, NxSet *definitions)
{
  std::string why;
  bool missing = false;
  NxSet *set = nxset_read_file(path, definitions, &why, &missing);
  return set ? nxset_addref(set) : nullptr;
}

// The definitions a stored file is read against, as the store makes them at
// a load: the objects file's tables and the setup's entries (the setup read
// against the objects). Null when the objects file cannot be read.
NxSet *StoredDefinitions(const char *objectsPath, const char *setupPath, NxSet *&objects, NxSet *&setup)
{
  objects = ReadQuietly(objectsPath, nullptr);
  if (!objects)
    return nullptr;
  NxSet *definitions = nxset_addref(new NxSet(EmptyKey()));
  for (int i = 0; i < objects->Count(); ++i)
    definitions->Set(objects->KeyAt(i), objects->ValueAt(i));
  setup = ReadQuietly(setupPath, definitions);
  for (int i = 0; setup && i < setup->Count(); ++i)
    definitions->Set(setup->KeyAt(i), setup->ValueAt(i));
  return definitions;
}

// The objects named oldName in the tables take newName; the renamed sets
// are added to renamed. Every file read against these tables holds the very
// same sets where it names them, so each of its references follows.
void RenameDefined(NxSet *objects, const char *oldName, const NxAtom &newName, std::unordered_set<NxSet *> &renamed)
{
  for (int t = 0; t < objects->Count(); ++t) {
    NxSet *table = objects->ValueAt(t);
    for (int i = 0; table && i < table->Count(); ++i)
      if (table->KeyAt(i) == EmptyKey() && Named(table->ValueAt(i), oldName)) {
        table->ValueAt(i)->Rename(newName);
        renamed.insert(table->ValueAt(i));
      }
  }
}

// Whether set holds, at any depth, one of the renamed definitions.
bool HoldsAny(NxSet *set, const std::unordered_set<NxSet *> &renamed, int depth)
{
  if (!set || depth > kMaxDepth)
    return false;
  for (int i = 0; i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    if (renamed.count(value) || HoldsAny(value, renamed, depth + 1))
      return true;
  }
  return false;
}

// In a rule-base file, what names a renamed object in place rather than by
// reference: the elements of its cells (user groups, keys) and the interface
// targets. (The user access entries "GROUP@WHERE" and the services with a
// resource are named again by the walk over what the file names.)
// Definitions are left alone: they are renamed where they are defined.
int RenameInRules(NxSet *set, const char *oldName, const NxAtom &newName, const std::unordered_set<NxSet *> &defined,
                  int depth)
{
  if (!set || depth > kMaxDepth)
    return 0;
  static const NxAtom target("target");
  int changed = 0;
  for (int i = 0; i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    if (defined.count(value))
      continue;
    const char *name = value->Name().Text();
    if (set->KeyAt(i) == EmptyKey()) {
      if (!strcmp(name, oldName)) {
        value->Rename(newName);
        ++changed;
      }
    } else if (set->KeyAt(i) == target && value->Count() == 0 && !strcmp(name, oldName)) {
      value->Rename(newName);
      ++changed;
      continue;
    }
    changed += RenameInRules(value, oldName, newName, defined, depth + 1);
  }
  return changed;
}

// The definitions are renamed where they are defined: a walk over a file
// read against them does not enter them.
class DefinedSkip : public NxRefWalkSkip {
public:
  explicit DefinedSkip(const std::unordered_set<NxSet *> &defined) : m_defined(defined) {}
  bool Skip(NxSet *set) const override { return m_defined.count(set) != 0; }

private:
  const std::unordered_set<NxSet *> &m_defined;
};

// Every set the definitions hold as a named element of their lists.
std::unordered_set<NxSet *> DefinedSets(NxSet *definitions)
{
  std::unordered_set<NxSet *> sets;
  for (int i = 0; definitions && i < definitions->Count(); ++i) {
    NxSet *list = definitions->ValueAt(i);
    for (int j = 0; list && j < list->Count(); ++j)
      if (list->KeyAt(j) == EmptyKey())
        sets.insert(list->ValueAt(j));
  }
  return sets;
}

// The definitions of the tables named by one of names (as they stand once
// renamed), by the index of the name.
std::unordered_map<NxSet *, size_t> DefinedByName(NxSet *objects, const std::vector<CString> &names)
{
  std::unordered_map<std::string, size_t> wanted;
  for (size_t n = 0; n < names.size(); ++n)
    wanted.emplace(names[n].GetString(), n);
  std::unordered_map<NxSet *, size_t> found;
  for (int t = 0; t < objects->Count(); ++t) {
    NxSet *table = objects->ValueAt(t);
    for (int i = 0; table && i < table->Count(); ++i) {
      if (!(table->KeyAt(i) == EmptyKey()))
        continue;
      auto name = wanted.find(table->ValueAt(i)->Name().Text());
      if (name != wanted.end())
        found.emplace(table->ValueAt(i), name->second);
    }
  }
  return found;
}

// Marks in named each of the sets that set holds at any depth.
void MarkHeld(NxSet *set, const std::unordered_map<NxSet *, size_t> &sets, std::vector<int> &named, int depth)
{
  if (!set || depth > kMaxDepth)
    return;
  for (int i = 0; i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    auto held = sets.find(value);
    if (held != sets.end())
      named[held->second] = 1;
    else
      MarkHeld(value, sets, named, depth + 1);
  }
}

}  // namespace

int NxFollowRenamesInStoredFiles(const char *objectsPath, const char *setupPath,
                                 const std::vector<NxStoredNamingFile> &files,
                                 const std::vector<NxStoredRename> &renames, int definedNames,
                                 const std::vector<CString> *removed, std::vector<int> *stillNamed)
{
  if (stillNamed)
    stillNamed->assign(removed ? removed->size() : 0, 0);
  if (renames.empty() && (!removed || removed->empty() || !stillNamed))
    return 1;
  NxSet *objects = nullptr, *setup = nullptr;
  NxSet *definitions = StoredDefinitions(objectsPath, setupPath, objects, setup);
  if (!definitions) {
    // Without the objects file no stored file can be read: none is touched.
    nxset_release(objects);
    return 1;
  }
  // Every file is read against the names as they stand on the disk before
  // any is renamed.
  std::vector<NxSet *> read;
  for (const NxStoredNamingFile &file : files)
    read.push_back(CNxSetFileSource::Exists(file.path) ? ReadQuietly(file.path, definitions) : nullptr);
  std::unordered_set<NxSet *> renamed;
  const std::unordered_set<NxSet *> defined = DefinedSets(definitions);
  std::vector<int> changed(files.size(), 0);
  const DefinedSkip skipDefined(defined);
  for (const NxStoredRename &rename : renames) {
    NxAtom to(rename.newName.GetString());
    if (definedNames)
      RenameDefined(objects, rename.oldName, to, renamed);
    for (size_t f = 0; f < files.size(); ++f) {
      if (!read[f])
        continue;
      if (files[f].ruleFile)
        changed[f] += RenameInRules(read[f], rename.oldName, to, defined, 0);
      // A reference a stored entry holds (a user's RADIUS server, an
      // external group's account unit) names the object by its text.
      changed[f] += NxRetargetReferences(read[f], rename.oldName, rename.newName, &skipDefined);
    }
  }
  // The removed objects the stored files go on naming once they follow the
  // renames: the stored definitions of those names, and what holds them.
  if (removed && stillNamed && !removed->empty()) {
    const std::unordered_map<NxSet *, size_t> sets = DefinedByName(objects, *removed);
    if (!sets.empty()) {
      MarkHeld(setup, sets, *stillNamed, 0);
      for (size_t f = 0; f < files.size(); ++f)
        if (!files[f].rewrittenFromMemory)
          MarkHeld(read[f], sets, *stillNamed, 0);
    }
  }
  int ok = 1;
  for (size_t f = 0; f < files.size(); ++f) {
    if (!read[f] || !(changed[f] || HoldsAny(read[f], renamed, 0)))
      continue;
    CNxSetFileSource source(files[f].path, 1);
    if (!source.IsOpen() || !source.Write(read[f], definitions))
      ok = 0;
  }
  for (NxSet *set : read)
    nxset_release(set);
  nxset_release(setup);
  nxset_release(definitions);
  nxset_release(objects);
  return ok;
}
