#include "tests/server/src/installedservice.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace nxtest {

namespace {

// A target name is one plain file name.
bool PlainName(const char *name) {
  return name && *name && !strchr(name, '/') && strcmp(name, ".") && strcmp(name, "..") && strlen(name) < 200;
}

// Writes a set to path through a temporary file renamed over it, so that a
// reader never sees half a file.
bool WriteFolderSet(const std::string &path, NxSet *set) {
  std::string temp = path + ".new";
  FILE *f = fopen(temp.c_str(), "w");
  if (!f) return false;
  bool ok = nxset_write(f, set, nullptr) >= 0;
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    remove(temp.c_str());
    return false;
  }
  return true;
}

NxSet *Leaf(const std::string &text) { return new NxSet(NxAtom(text.c_str())); }

// Index of the list's element named name, or -1.
int ElementOf(NxSet *list, const char *name) {
  static const NxAtom empty("");
  for (int i = 0; i < list->Count(); ++i)
    if (list->KeyAt(i) == empty && !strcasecmp(list->ValueAt(i)->Name().Text(), name)) return i;
  return -1;
}

}  // namespace

bool RecordInstallation(const std::string &dir, const std::string &subject, NxSet *body, NxSet *objects,
                        const std::string &who, const std::string &when) {
  const bool install = !strcasecmp(subject.c_str(), "install-filter");
  if (!install && strcasecmp(subject.c_str(), "uninstall-filter")) return false;
  NxSet *targets = body ? body->Find(NxAtom("targets")) : nullptr;
  NxSet *ruleBase = body ? body->Find(NxAtom("rule-base")) : nullptr;
  // The policy's name goes beside the rule base or inside it.
  const char *policy = BodyText(body, "rulename");
  if (!policy || !*policy) policy = BodyText(ruleBase, "rulename");
  if (install && (!ruleBase || !policy || !*policy)) return false;
  std::vector<std::string> names;
  static const NxAtom empty("");
  for (int i = 0; targets && i < targets->Count(); ++i)
    if (targets->KeyAt(i) == empty && PlainName(targets->ValueAt(i)->Name().Text()))
      names.push_back(targets->ValueAt(i)->Name().Text());
  if (names.empty()) return true;

  bool missing = false;
  NxSet *list = ReadFolderSet(dir + "/installed.nxs", missing);
  if (!list && !missing) return false;  // an unreadable list is not overwritten
  if (!list) list = nxset_addref(new NxSet(NxAtom("")));
  std::error_code ec;
  if (install) {
    std::filesystem::create_directories(dir + "/installed", ec);
    std::filesystem::create_directories(dir + "/targets", ec);
  }
  bool ok = true;
  for (const std::string &name : names) {
    int at = ElementOf(list, name.c_str());
    if (!install) {
      if (at >= 0) list->RemoveAt(at);
      continue;
    }
    NxSet *entry = new NxSet(NxAtom(name.c_str()));
    entry->Add(NxAtom("target"), Leaf(name));
    entry->Add(NxAtom("policy"), Leaf(policy));
    entry->Add(NxAtom("time"), Leaf(when));
    entry->Add(NxAtom("status"), Leaf("Installed"));
    entry->Add(NxAtom("installed-by"), Leaf(who));
    if (at >= 0) list->RemoveAt(at);
    list->Add(empty, entry);
    // The rule base as the target got it, under the name the document reads.
    NxSet *installed = nxset_addref(nxset_copy_named(ruleBase, -1, NxAtom(("##" + std::string(policy)).c_str())));
    installed->Remove(NxAtom("rulename"));
    ok = WriteFolderSet(dir + "/installed/" + name + ".nxs", installed) && ok;
    nxset_release(installed);
    if (objects) ok = WriteFolderSet(dir + "/targets/" + name + ".nxs", objects) && ok;
  }
  ok = WriteFolderSet(dir + "/installed.nxs", list) && ok;
  nxset_release(list);
  return ok;
}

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
