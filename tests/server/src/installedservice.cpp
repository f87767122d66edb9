/*
 * Keeps a record of installed policies in a folder and answers questions from it.
 * RecordInstallation() updates the list in installed.nxs and saves a rule base per target;
 * HandleInstalledRequest() and InstalledProductStatuses() read these files afresh on each request,
 * so the disk is the only state they share. Target names become file names, so they are checked
 * before a path is built from them.
 */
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
  // Null and empty names fail first, so the later string calls get real text. The length limit
  // leaves room for the endings added to the name, such as ".nxs.new".
  return name && *name && !strchr(name, '/') && strcmp(name, ".") && strcmp(name, "..") && strlen(name) < 200;
}

// Writes a set to path through a temporary file renamed over it, so that a
// reader never sees half a file.
bool WriteFolderSet(const std::string &path, NxSet *set) {
  std::string temp = path + ".new";
  FILE *f = fopen(temp.c_str(), "w");
  if (!f) return false;
  bool ok = nxset_write(f, set, nullptr) >= 0;
  // The file is closed even after a failed write, and a failing close counts as a failure because
  // buffered data may be lost there. In that case the rename is skipped and the old file stays.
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
  // Case is ignored, so installing on "GW1" replaces an element named "gw1". Only elements with an
  // empty key are looked at, and the list must not be null.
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
  // The body's own rulename wins; the one in the rule base is used only when the first is missing
  // or empty.
  if (!policy || !*policy) policy = BodyText(ruleBase, "rulename");
  // An uninstall needs neither a rule base nor a policy name, only its targets.
  if (install && (!ruleBase || !policy || !*policy)) return false;
  std::vector<std::string> names;
  static const NxAtom empty("");
  for (int i = 0; targets && i < targets->Count(); ++i)
    if (targets->KeyAt(i) == empty && PlainName(targets->ValueAt(i)->Name().Text()))
      names.push_back(targets->ValueAt(i)->Name().Text());
  // With no usable target there is nothing to record, which counts as success and leaves the files
  // untouched.
  if (names.empty()) return true;

  bool missing = false;
  NxSet *list = ReadFolderSet(dir + "/installed.nxs", missing);
  if (!list && !missing) return false;  // an unreadable list is not overwritten
  // Takes a reference as ReadFolderSet() does, so the release at the end fits both cases.
  if (!list) list = nxset_addref(new NxSet(NxAtom("")));
  std::error_code ec;
  if (install) {
    // The error code keeps these calls from throwing; a folder that could not be made shows up
    // when the files in it are written.
    std::filesystem::create_directories(dir + "/installed", ec);
    std::filesystem::create_directories(dir + "/targets", ec);
  }
  bool ok = true;
  for (const std::string &name : names) {
    // Looked up anew for each name, because earlier rounds remove and append elements and so shift
    // the indexes.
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
    // The old element is removed before the new one is appended, so a target keeps one entry and a
    // reinstalled one moves to the end of the list.
    if (at >= 0) list->RemoveAt(at);
    list->Add(empty, entry);
    // The rule base as the target got it, under the name the document reads.
    NxSet *installed = nxset_addref(nxset_copy_named(ruleBase, -1, NxAtom(("##" + std::string(policy)).c_str())));
    // Removed from the copy only: policy may point at the text of this very element in the
    // request's rule base, and later targets still need it.
    installed->Remove(NxAtom("rulename"));
    // The write stands before "&& ok", so it is tried even after an earlier failure; one bad
    // target does not stop the others, but the result stays false.
    ok = WriteFolderSet(dir + "/installed/" + name + ".nxs", installed) && ok;
    nxset_release(installed);
    if (objects) ok = WriteFolderSet(dir + "/targets/" + name + ".nxs", objects) && ok;
  }
  // Written last, after the rule bases, so a reader who finds a new entry in the list can already
  // load its policy.
  ok = WriteFolderSet(dir + "/installed.nxs", list) && ok;
  nxset_release(list);
  return ok;
}

// A true result means only that the subject was handled; success or failure is in out, whose
// default status serves as the ok answer.
bool HandleInstalledRequest(const std::string &dir, const std::string &subject, NxSet *body, FolderAnswer &out) {
  const char *s = subject.c_str();
  if (!strcasecmp(s, "unload-target-objects")) return true;
  if (!strcasecmp(s, "get-installed-candidates")) {
    bool missing = false;
    NxSet *list = ReadFolderSet(dir + "/installed.nxs", missing);
    if (!list && !missing) return FolderFail(out, "500", "unreadable installed.nxs");
    // No file yet means nothing was installed, which is answered with an empty list and not an
    // error.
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

namespace {

// The body becomes part of the notice, so callers finish filling it and then keep only the notice.
NxSet *Notice(const char *subject, NxSet *body) {
  NxSet *n = new NxSet(NxAtom("notification"));
  n->Add(NxAtom("type"), Leaf("notification"));
  n->Add(NxAtom("subject"), Leaf(subject));
  n->Add(NxAtom("body"), body);
  return n;
}

}  // namespace

void InstalledProductStatuses(const std::string &dir, NxSet *body, int seq, std::vector<NxSet *> &after) {
  bool missing = false;
  NxSet *list = ReadFolderSet(dir + "/installed.nxs", missing);
  static const NxAtom empty("");
  for (int i = 0; body && i < body->Count(); ++i) {
    if (!(body->KeyAt(i) == empty)) continue;
    const char *target = body->ValueAt(i)->Name().Text();
    int at = list ? ElementOf(list, target) : -1;
    // An element without a policy counts as not installed, as does a target absent from the list
    // or a list that could not be read. The text comes from the list, which is therefore released
    // only after the loop.
    const char *policy = at >= 0 ? BodyText(list->ValueAt(at), "policy") : nullptr;
    NxSet *product = new NxSet(NxAtom("product"));
    product->Add(NxAtom("product_name"), Leaf("nexora"));
    product->Add(NxAtom("state"), Leaf(policy ? "installed" : "not installed"));
    if (policy) product->Add(NxAtom("policy_name"), Leaf(policy));
    NxSet *result = new NxSet(NxAtom("result"));
    result->Add(NxAtom("object"), Leaf(target));
    result->Add(NxAtom("product"), product);
    NxSet *info = new NxSet(NxAtom("body"));
    info->Add(NxAtom("operation-ok"), Leaf("true"));
    info->Add(NxAtom("result"), result);
    // Notices are queued in the order of the body's elements, and the closing one follows them
    // even when the body is null or names no target.
    after.push_back(nxset_addref(Notice("product-info", info)));
  }
  if (list) nxset_release(list);
  NxSet *done = new NxSet(NxAtom("body"));
  done->Add(NxAtom("operation-ok"), Leaf("true"));
  NxSet *notice = Notice("operation-done", done);
  notice->Add(NxAtom("operation"), Leaf("fetch-product-statuses"));
  // A negative seq is sent as 0, so -1 gives "0" while 7 gives "7".
  notice->Add(NxAtom("seq"), Leaf(std::to_string(seq < 0 ? 0 : seq)));
  after.push_back(nxset_addref(notice));
}

}  // namespace nxtest
