/*
 * Answers two directory look-ups from a table in the database folder, without contacting a
 * directory server. The subject picks the list and the server named in the request picks the table
 * entry. Success and failure both end in one operation-done notification, handed over through
 * *done.
 */
#include "tests/server/src/ldapservice.h"

#include <strings.h>

#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "tests/server/src/folderanswer.h"

namespace nxtest {

namespace {

void addLeaf(NxSet *set, const char *key, const std::string &value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

// A null set or key finds nothing, so a missing table looks like an unknown host.
NxSet *findIgnoringCase(NxSet *set, const char *key) {
  for (int i = 0; set && key && i < set->Count(); ++i)
    if (!strcasecmp(set->KeyAt(i).Text(), key)) return set->ValueAt(i);
  return nullptr;
}

}  // namespace

bool LdapFetchFromFolder(const std::string &dir, const std::string &subject, int seq, NxSet *body, NxSet **done) {
  const char *list = !strcasecmp(subject.c_str(), "ldap-fetch-branches")       ? "branches"
                     : !strcasecmp(subject.c_str(), "ldap-fetch-fingerprints") ? "fingerprints"
                                                                               : nullptr;
  if (!list) return false;
  bool missing = false;
  NxSet *table = ReadFolderSet(dir + "/ldap.nxs", missing);
  NxSet *server = body ? body->Find(NxAtom("server")) : nullptr;
  NxSet *refname = server ? server->Find(NxAtom("refname")) : nullptr;
  std::string host = refname ? refname->Name().Text() : server ? server->Name().Text() : "";
  // A reference may carry the prefix "#_": "#_dir-srv" is looked up as "dir-srv".
  if (host.rfind("#_", 0) == 0) host.erase(0, 2);
  NxSet *entry = host.empty() ? nullptr : findIgnoringCase(table, host.c_str());
  NxSet *result = entry ? entry->Find(NxAtom(list)) : nullptr;
  NxSet *n = nxset_addref(new NxSet(NxAtom("notification")));
  addLeaf(n, "type", "notification");
  addLeaf(n, "subject", "operation-done");
  addLeaf(n, "seq", std::to_string(seq < 0 ? 0 : seq));
  NxSet *reply = new NxSet(NxAtom("body"));
  if (!entry) {
    addLeaf(reply, "operation-ok", "false");
    addLeaf(reply, "error", "Can't connect to LDAP server");
  } else {
    addLeaf(reply, "operation-ok", "true");
    // A known host without this list still succeeds, only without a result. The list is copied
    // because the table is released below.
    if (result) reply->Add(NxAtom("result"), nxset_copy(result, -1));
  }
  n->Add(NxAtom("body"), reply);
  if (table) nxset_release(table);
  *done = n;
  return true;
}

}  // namespace nxtest
