/*
 * Answers requests for shared secrets straight from a file, keeping nothing in memory between
 * calls. Each accepted request loads the file into a map keyed by an ordered pair of names; a
 * change edits the map and writes the whole file back. Pairs go through pairOf() both on loading
 * and on lookup, so the order of the two hosts does not matter.
 */
#include "tests/server/src/ikeservice.h"

#include <strings.h>

#include <cstdio>
#include <map>
#include <utility>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/folderanswer.h"

namespace nxtest {

namespace {

using Pair = std::pair<std::string, std::string>;

// Puts the smaller name first, so ("gw-b", "gw-a") and ("gw-a", "gw-b") give the same key. The
// comparison is by bytes, so names differing in case are different hosts.
Pair pairOf(const std::string &a, const std::string &b) { return a < b ? Pair(a, b) : Pair(b, a); }

const char *leaf(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

std::map<Pair, std::string> load(const std::string &path) {
  std::map<Pair, std::string> secrets;
  bool missing = false;
  NxSet *file = ReadFolderSet(path, missing);
  NxSet *pairs = file ? file->Find(NxAtom("pairs")) : nullptr;
  for (int i = 0; pairs && i < pairs->Count(); ++i) {
    NxSet *entry = pairs->ValueAt(i);
    const char *a = leaf(entry, "a"), *b = leaf(entry, "b"), *value = leaf(entry, "value");
    // An entry lacking one of the three fields is skipped. If a pair occurs twice, in either
    // order, the later entry wins.
    if (a && b && value) secrets[pairOf(a, b)] = value;
  }
  if (file) nxset_release(file);
  return secrets;
}

// Replaces the file's contents with the map, written in key order, so secrets must hold every pair
// to be kept and not just the changed one.
void save(const std::string &path, const std::map<Pair, std::string> &secrets) {
  NxSet *file = nxset_addref(new NxSet(NxAtom("ikesecrets")));
  NxSet *pairs = new NxSet(NxAtom("pairs"));
  file->Add(NxAtom("pairs"), pairs);
  for (const auto &[pair, value] : secrets) {
    NxSet *entry = new NxSet(NxAtom("pair"));
    entry->Add(NxAtom("a"), new NxSet(NxAtom(pair.first.c_str())));
    entry->Add(NxAtom("b"), new NxSet(NxAtom(pair.second.c_str())));
    entry->Add(NxAtom("value"), new NxSet(NxAtom(value.c_str())));
    pairs->Add(NxAtom(""), entry);
  }
  const char *text = nxset_to_string(nullptr, 0, file);
  if (FILE *f = fopen(path.c_str(), "w")) {
    fputs(text ? text : "", f);
    fclose(f);
  }
  nxset_release(file);
}

}  // namespace

bool IkeSecretsFromFolder(const std::string &dir, const std::string &subject, NxSet *body, IkeAnswer &out) {
  const char *s = subject.c_str();
  bool get = !strcasecmp(s, "get-isakmp-key"), set = !strcasecmp(s, "set-isakmp-key"),
       remove = !strcasecmp(s, "delete-isakmp-key");
  if (!get && !set && !remove) return false;
  // Cleared only once the subject is known to be ours; for other subjects the caller's answer
  // stays as it was.
  out = IkeAnswer();
  NxSet *host1 = body ? body->Find(NxAtom("host1")) : nullptr;
  NxSet *host2 = body ? body->Find(NxAtom("host2")) : nullptr;
  if (!host1 || !host2) {
    out.status = "error";
    out.errorCode = "400";
    out.errorText = "host1 and host2 expected";
    return true;
  }
  std::string path = dir + "/ikesecrets.nxs";
  std::map<Pair, std::string> secrets = load(path);
  Pair pair = pairOf(host1->Name().Text(), host2->Name().Text());
  if (get) {
    auto found = secrets.find(pair);
    if (found != secrets.end()) {
      out.body = nxset_addref(new NxSet(NxAtom("body")));
      out.body->Add(NxAtom("value"), new NxSet(NxAtom(found->second.c_str())));
    }
    // Reading returns before save(), so a lookup never rewrites the file.
    return true;
  }
  if (set) {
    // The body cannot be null here, since both hosts were found in it. A missing value is stored
    // as an empty secret, which a later get returns with a body, unlike a pair that has none.
    const char *value = leaf(body->Find(NxAtom("key")), "value");
    secrets[pair] = value ? value : "";
  } else {
    secrets.erase(pair);
  }
  save(path, secrets);
  return true;
}

}  // namespace nxtest
