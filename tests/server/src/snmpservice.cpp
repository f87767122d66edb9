/*
 * Answers the SNMP fetch and set subjects from the table snmp.nxs, building the finished
 * "operation-done" notification in one pass. SnmpFromFolder sorts the subject, loads the table,
 * picks the device's entry and fills the reply; the helpers above it find entries, gather system
 * values and write changes back. No state is kept here between calls: a set reaches later fetches
 * through the file.
 */
#include "tests/server/src/snmpservice.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/folderanswer.h"

namespace nxtest {

namespace {

void addLeaf(NxSet *set, const char *key, const std::string &value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

// Returns the first match in table order, so "Corp-GW" finds an entry written "corp-gw". A null
// set or key ends the loop at once and gives null.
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

// The system values a device reports: its entry's "system." keys, or for a
// device the table does not name, its name and a fixed description.
NxSet *systemValues(NxSet *entries, const std::string &device) {
  NxSet *result = new NxSet(NxAtom("result"));
  if (!entries) {
    addLeaf(result, "system.sysName.0", device);
    addLeaf(result, "system.sysDescr.0", "Test SNMP agent");
    return result;
  }
  // The seven characters compared are the whole of "system.", and case counts, unlike in the "if-"
  // and "vlan-" match below. Values are copied because the table is released before the answer is
  // sent.
  for (int i = 0; i < entries->Count(); ++i)
    if (!strncmp(entries->KeyAt(i).Text(), "system.", 7))
      result->Add(entries->KeyAt(i), nxset_copy(entries->ValueAt(i), -1));
  return result;
}

// Stores the object's name, location and contact under the device's entry
// (made when missing) and writes the table back; false when it cannot.
bool storeSystemValues(const std::string &path, NxSet *table, NxSet *body, const std::string &device) {
  NxSet *object = body ? body->Find(NxAtom("object")) : nullptr;
  NxSet *entry = findIgnoringCase(table, device.c_str());
  if (!entry) {
    table->Add(NxAtom(device.c_str()), new NxSet(NxAtom("")));
    entry = table->Find(NxAtom(device.c_str()));
  }
  static const char *const kKeys[][2] = {
      {"sysName", "system.sysName.0"}, {"sysLocation", "system.sysLocation.0"}, {"sysContact", "system.sysContact.0"}};
  for (const auto &k : kKeys) {
    // A field the object lacks is skipped, so a request with only sysName leaves the stored
    // location and contact alone.
    NxSet *value = object ? object->Find(NxAtom(k[0])) : nullptr;
    if (value) entry->Set(NxAtom(k[1]), new NxSet(NxAtom(value->Name().Text())));
  }
  // The new text goes to a file beside the old one and is renamed over it only once complete, so a
  // failed write leaves the old table in place.
  std::string temp = path + ".new";
  FILE *f = fopen(temp.c_str(), "w");
  if (!f) return false;
  bool ok = nxset_write(f, table, nullptr) >= 0;
  // fclose stands first so that it runs even after a failed write; its result counts because
  // buffered bytes may fail only then.
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool SnmpFromFolder(const std::string &dir, const std::string &subject, int seq, NxSet *body, NxSet **done) {
  const char *prefix = nullptr;
  if (!strcasecmp(subject.c_str(), "snmp-fetch-ifs")) prefix = "if-";
  if (!strcasecmp(subject.c_str(), "snmp-fetch-vlans")) prefix = "vlan-";
  bool info = !strcasecmp(subject.c_str(), "snmp-fetch-info");
  bool store = !strcasecmp(subject.c_str(), "snmp-set-info");
  if (!prefix && !info && !store) return false;
  bool missing = false;
  std::string path = dir + "/snmp.nxs";
  NxSet *table = ReadFolderSet(path, missing);
  // A fetch without the file leaves *done alone and lets the caller try its other answers; a set
  // goes on with an empty table.
  if (missing && !store) return false;
  if (missing) table = nxset_addref(new NxSet(NxAtom("snmp")));
  std::string device = deviceName(body);
  NxSet *entries = device.empty() ? nullptr : findIgnoringCase(table, device.c_str());
  NxSet *n = nxset_addref(new NxSet(NxAtom("notification")));
  addLeaf(n, "type", "notification");
  addLeaf(n, "subject", "operation-done");
  addLeaf(n, "seq", std::to_string(seq < 0 ? 0 : seq));
  NxSet *reply = new NxSet(NxAtom("body"));
  // Info and store need only a table and a name, as both cope with a device that has no entry. The
  // last two branches serve the interface and VLAN fetches, where a missing entry is an error.
  if ((info || store) && (!table || device.empty())) {
    addLeaf(reply, "operation-ok", "false");
    addLeaf(reply, "error", table ? std::string("SNMP: no device named") : std::string("unreadable snmp.nxs"));
  } else if (info) {
    addLeaf(reply, "operation-ok", "true");
    reply->Add(NxAtom("result"), systemValues(entries, device));
  } else if (store) {
    bool stored = storeSystemValues(path, table, body, device);
    addLeaf(reply, "operation-ok", stored ? "true" : "false");
    if (!stored) addLeaf(reply, "error", "cannot write snmp.nxs");
  } else if (!entries) {
    addLeaf(reply, "operation-ok", "false");
    addLeaf(reply, "error", table ? "SNMP: no answer from " + device : std::string("unreadable snmp.nxs"));
  } else {
    NxSet *result = nxset_addref(new NxSet(NxAtom("result")));
    size_t length = strlen(prefix);
    for (int i = 0; i < entries->Count(); ++i)
      if (!strncasecmp(entries->KeyAt(i).Text(), prefix, length))
        result->Add(entries->KeyAt(i), nxset_copy(entries->ValueAt(i), -1));
    // A device that reports none of them says so: an empty result would
    // read back as the bare word "result".
    if (result->Count() == 0) {
      addLeaf(reply, "operation-ok", "false");
      addLeaf(reply, "error", "SNMP: " + device + " reports no " + (strcmp(prefix, "if-") ? "VLANs" : "interfaces"));
    } else {
      addLeaf(reply, "operation-ok", "true");
      reply->Add(NxAtom("result"), nxset_copy(result, -1));
    }
    nxset_release(result);
  }
  n->Add(NxAtom("body"), reply);
  nxset_release(table);
  *done = n;
  // True says the subject was handled, even when the notification carries operation-ok "false".
  return true;
}

}  // namespace nxtest
