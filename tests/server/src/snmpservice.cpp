#include "tests/server/src/snmpservice.h"

#include <strings.h>

#include <cstring>

#include "nxset/nxset.h"
#include "tests/server/src/folderanswer.h"

namespace nxtest {

namespace {

void addLeaf(NxSet *set, const char *key, const std::string &value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

NxSet *findIgnoringCase(NxSet *set, const char *key) {
  for (int i = 0; set && key && i < set->Count(); ++i)
    if (!strcasecmp(set->KeyAt(i).Text(), key)) return set->ValueAt(i);
  return nullptr;
}

// The device name of the request: the object's `name` less its "___".
std::string deviceName(NxSet *body) {
  NxSet *object = body ? body->Find(NxAtom("object")) : nullptr;
  NxSet *name = object ? object->Find(NxAtom("name")) : nullptr;
  std::string text = name ? name->Name().Text() : "";
  if (text.rfind("___", 0) == 0) text.erase(0, 3);
  return text;
}

}  // namespace

bool SnmpFromFolder(const std::string &dir, const std::string &subject, int seq, NxSet *body, NxSet **done) {
  const char *prefix = nullptr;
  if (!strcasecmp(subject.c_str(), "snmp-fetch-ifs")) prefix = "if-";
  if (!strcasecmp(subject.c_str(), "snmp-fetch-vlans")) prefix = "vlan-";
  if (!prefix) return false;
  bool missing = false;
  NxSet *table = ReadFolderSet(dir + "/snmp.nxs", missing);
  if (missing) return false;
  std::string device = deviceName(body);
  NxSet *entries = device.empty() ? nullptr : findIgnoringCase(table, device.c_str());
  NxSet *n = nxset_addref(new NxSet(NxAtom("notification")));
  addLeaf(n, "type", "notification");
  addLeaf(n, "subject", "operation-done");
  addLeaf(n, "seq", std::to_string(seq < 0 ? 0 : seq));
  NxSet *reply = new NxSet(NxAtom("body"));
  if (!entries) {
    addLeaf(reply, "operation-ok", "false");
    addLeaf(reply, "error", table ? "SNMP: no answer from " + device : std::string("unreadable snmp.nxs"));
  } else {
    addLeaf(reply, "operation-ok", "true");
    NxSet *result = new NxSet(NxAtom("result"));
    size_t length = strlen(prefix);
    for (int i = 0; i < entries->Count(); ++i)
      if (!strncasecmp(entries->KeyAt(i).Text(), prefix, length))
        result->Add(entries->KeyAt(i), nxset_copy(entries->ValueAt(i), -1));
    reply->Add(NxAtom("result"), result);
  }
  n->Add(NxAtom("body"), reply);
  nxset_release(table);
  *done = n;
  return true;
}

}  // namespace nxtest
