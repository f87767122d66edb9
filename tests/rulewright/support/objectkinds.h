// One stored object of every kind the editor opens a sheet for, as the
// sweeps over the sheets take them: the managers that list the objects, the
// tables of the set files that hold them, and what makes a kind (the type;
// for a machine its location and membership of a cluster, as its sheet shows
// other tabs for them). The first object of each kind in a file is taken.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "nxset/nxset.h"
#include "rules/rulesview.h"

namespace objectkinds {

struct Manager {
  UINT command;
  const char *name;
};
// The users manager comes last: an OK of a user or a user group marks it
// with the name it had when editing began ("old-name", and "name" for the
// name after it), for a rename the server makes. The stored users carry
// those marks as an untouched OK leaves them.
inline const Manager kManagers[] = {
    {ID_MANAGE_NETOBJ, "Network Objects"}, {ID_MANAGE_SERVICES, "Services"}, {ID_MANAGE_RESOURCES, "Resources"},
    {ID_MANAGE_SERVERS, "Servers"},        {ID_MANAGE_TIME, "Time"},         {ID_MANAGE_KEYS, "Keys"},
    {ID_MANAGE_USERS, "Users"},
};

// The set files whose objects have sheets, each with its manager per table.
struct VariedFile {
  const char *file;
  const char *table;  // "" where the file's root is the table
  UINT manager;
};
inline const VariedFile kVariedFiles[] = {
    {"objects.nxs", "netobj", ID_MANAGE_NETOBJ},    {"objects.nxs", "servobj", ID_MANAGE_SERVICES},
    {"objects.nxs", "resourcesobj", ID_MANAGE_RESOURCES}, {"objects.nxs", "servers", ID_MANAGE_SERVERS},
    {"objects.nxs", "timeobj", ID_MANAGE_TIME},     {"keys.nxs", "", ID_MANAGE_KEYS},
    {"users.nxs", "", ID_MANAGE_USERS},
};

// What makes a kind: the object's type; a machine's location and
// membership of a cluster besides, as the sheets show other tabs for them.
inline std::string KindOf(const VariedFile &file, NxSet *object)
{
  std::string kind = std::string(file.file) + " " + file.table + " " + GetAttrString(object, NxAtom("type"));
  if (!strcmp(file.table, "netobj"))
    kind += std::string(" ") + GetAttrString(object, NxAtom("location")) + " " +
            GetAttrString(object, NxAtom("cluster_member"));
  return kind;
}

inline NxSet *TableOf(NxSet *root, const VariedFile &file)
{
  return *file.table ? (root ? root->Find(NxAtom(file.table)) : nullptr) : root;
}

inline const Manager *ManagerOf(const VariedFile &file)
{
  for (const Manager &m : kManagers)
    if (m.command == file.manager)
      return &m;
  return nullptr;
}

// One object of a kind: its file and table, its place in the table and its
// set as read.
struct KindSample {
  const VariedFile *file;
  int index;
  NxSet *object;
  std::string kind;
};

// The first object of each kind in the files read (`roots`, by file name),
// in the order of kVariedFiles and of the tables.
inline std::vector<KindSample> OneOfEachKind(const std::map<std::string, NxSet *> &roots)
{
  std::vector<KindSample> samples;
  std::set<std::string> kinds;
  for (const VariedFile &file : kVariedFiles) {
    auto root = roots.find(file.file);
    NxSet *table = root == roots.end() ? nullptr : TableOf(root->second, file);
    for (int i = 0; table && i < table->Count(); ++i) {
      NxSet *object = table->ValueAt(i);
      std::string kind = KindOf(file, object);
      if (kinds.insert(kind).second)
        samples.push_back(KindSample{&file, i, object, kind});
    }
  }
  return samples;
}

}  // namespace objectkinds
