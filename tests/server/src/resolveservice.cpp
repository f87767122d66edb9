/*
 * Answers name and version lookups in two steps: a lookup fills a ResolveAnswer with a result or
 * an error, then a notification builder turns it into the operation-done set for the request's
 * seq. Names come from resolve.nxs, read again on each call, and versions from object sets the
 * caller passes in. Both builders share DoneNotification and differ only in the key that carries
 * the result.
 */
#include "tests/server/src/resolveservice.h"

#include <strings.h>

#include <cstring>

#include "nxset/nxset.h"
#include "tests/server/src/folderanswer.h"

namespace nxtest {

namespace {

void addLeaf(NxSet *set, const char *key, const std::string &value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

// The value under key, the key compared ignoring case; null when none.
NxSet *findIgnoringCase(NxSet *set, const char *key) {
  // The first match wins among duplicates. A null set or key gives null, so callers can chain
  // lookups without checking each step.
  for (int i = 0; set && key && i < set->Count(); ++i)
    if (!strcasecmp(set->KeyAt(i).Text(), key)) return set->ValueAt(i);
  return nullptr;
}

}  // namespace

bool ResolveFromFolder(const std::string &dir, NxSet *body, ResolveAnswer &out) {
  bool missing = false;
  NxSet *table = ReadFolderSet(dir + "/resolve.nxs", missing);
  if (missing) return false;
  out = ResolveAnswer();
  const char *type = BodyText(body, "type");
  const char *name = BodyText(body, "name");
  NxSet *names = findIgnoringCase(table, type);
  NxSet *value = name && *name ? findIgnoringCase(names, name) : nullptr;
  // Tested from the outside in, so the error names the first level that failed. With the header's
  // sample table, type "TCP-PORT" and name "Http" give "80".
  if (!table) {
    out.error = "unreadable resolve.nxs";
  } else if (!names) {
    out.error = std::string("cannot resolve names of type ") + (type ? type : "(none)");
  } else if (!value) {
    out.error = std::string("unknown name ") + (name ? name : "(none)");
  } else {
    out.ok = true;
    out.result = value->Name().Text();
  }
  // The result was copied into out as a string above, so the table can go now.
  nxset_release(table);
  return true;
}

// The operation-done notification of an answer; the answer's value goes
// under resultKey.
static NxSet *DoneNotification(int seq, const ResolveAnswer &answer, const char *resultKey) {
  NxSet *n = nxset_addref(new NxSet(NxAtom("notification")));
  addLeaf(n, "type", "notification");
  addLeaf(n, "subject", "operation-done");
  addLeaf(n, "seq", std::to_string(seq));
  NxSet *body = new NxSet(NxAtom("body"));
  addLeaf(body, "operation-ok", answer.ok ? "true" : "false");
  if (answer.ok)
    addLeaf(body, resultKey, answer.result);
  else
    addLeaf(body, "error", answer.error);
  n->Add(NxAtom("body"), body);
  return n;
}

NxSet *ResolveDoneNotification(int seq, const ResolveAnswer &answer) {
  return DoneNotification(seq, answer, "result");
}

void VersionFromObjects(NxSet *objects, NxSet *body, ResolveAnswer &out) {
  out = ResolveAnswer();
  const char *target = BodyText(body, "target");
  NxSet *netobj = objects ? objects->Find(NxAtom("netobj")) : nullptr;
  NxSet *object = nullptr;
  // Only unkeyed elements count, and unlike resolve.nxs names the target must match in case.
  for (int i = 0; netobj && target && *target && i < netobj->Count() && !object; ++i)
    if (!*netobj->KeyAt(i).Text() && !strcmp(netobj->ValueAt(i)->Name().Text(), target)) object = netobj->ValueAt(i);
  NxSet *version = object ? object->Find(NxAtom("nxver")) : nullptr;
  // An empty nxver ends in the same error as an unknown target.
  if (version && *version->Name().Text()) {
    out.ok = true;
    out.result = version->Name().Text();
  } else {
    out.error = std::string("No module answers on ") + (target && *target ? target : "(none)");
  }
}

NxSet *VersionDoneNotification(int seq, const ResolveAnswer &answer) {
  return DoneNotification(seq, answer, "version");
}

}  // namespace nxtest
