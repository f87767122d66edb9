/*
 * Answers a status viewer's requests from a list of module sets and a table of overrides, and can
 * generate a folder of test data to run on. Load replaces the list and its name index; Control
 * changes the overrides and the ok flag; Answer reads both when a request comes, so a control line
 * affects only later answers. The index points into the list without references of its own, so the
 * two must be replaced together. GenerateModules uses none of this state, but its candidates file
 * is in the form Load reads.
 */
#include "tests/server/src/statusservice.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <strings.h>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/testserver.h"

namespace nxtest {

namespace {

// A null set and an absent key both give null, which Is below turns into false, so callers need no
// test of their own.
const char *Text(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

void AddLeaf(NxSet *set, const char *key, const std::string &value)
{
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

bool Is(const char *text, const char *value) { return text && !strcmp(text, value); }

// The products a module set says it carries: product_name -> installed.
struct ProductAttr {
  const char *productName, *attr, *value;
};
// Each row gives the name sent in the answer, then the attribute and exact value that mark the
// product as carried: a module with :cluster_member (true) reports "high-availability". Products
// are sent in row order.
const ProductAttr kProducts[] = {{"nexora", "firewall", "installed"},
                                 {"quaydam", "quaydam", "installed"},
                                 {"compression", "compression", "installed"},
                                 {"high-availability", "cluster_member", "true"}};

}  // namespace

StatusService::StatusService() = default;

StatusService::~StatusService()
{
  if (candidates_)
    nxset_release(candidates_);
}

// Counts distinct names: two sets with the same name count once.
size_t StatusService::ModuleCount() const { return byName_.size(); }

// Both failures return before any member changes, so a bad file leaves the earlier list in use.
bool StatusService::Load(const std::string &file, std::string &error)
{
  FILE *f = fopen(file.c_str(), "r");
  if (!f) {
    error = "cannot read " + file;
    return false;
  }
  NxSet *set = nxset_read_nodefs(f);
  fclose(f);
  if (!set) {
    error = "not a set: " + file;
    return false;
  }
  nxset_addref(set);
  NxSet *list = set->Find(NxAtom("candidates"));
  if (list) {
    // The inner list gets its own reference before the outer set is released; the other way round
    // it could go with its parent. In the else branch the reference already taken on the set
    // serves for the list.
    nxset_addref(list);
    nxset_release(set);
  } else {
    list = set;
  }
  if (candidates_)
    nxset_release(candidates_);
  candidates_ = list;
  // The old pointers led into the list just released, so none may stay. When a name occurs twice,
  // emplace keeps the first set.
  byName_.clear();
  for (int i = 0; i < list->Count(); ++i)
    byName_.emplace(list->ValueAt(i)->Name().Text(), list->ValueAt(i));
  return true;
}

// Builds one module's "product-info", with one reference for the caller. For each product an
// override from Control wins; otherwise the module's own attribute decides whether the product
// appears, and default fields are made up for it.
NxSet *StatusService::productInfo(NxSet *module)
{
  const char *name = module->Name().Text();
  NxSet *n = new NxSet(NxAtom("notification"));
  AddLeaf(n, "type", "notification");
  AddLeaf(n, "subject", "product-info");
  NxSet *body = new NxSet(NxAtom("body"));
  AddLeaf(body, "operation-ok", ok_ ? "true" : "false");
  NxSet *result = new NxSet(NxAtom("result"));
  AddLeaf(result, "object", name);
  auto entries = table_.find(name);
  for (const ProductAttr &p : kProducts) {
    const std::vector<std::pair<std::string, std::string>> *fields = nullptr;
    if (entries != table_.end()) {
      auto it = entries->second.find(p.productName);
      if (it != entries->second.end())
        fields = &it->second;
    }
    // An override is enough by itself: a product set by a control line is reported even if the
    // module's set does not carry it.
    if (!fields && !Is(Text(module, p.attr), p.value))
      continue;
    NxSet *entry = new NxSet(NxAtom("product"));
    AddLeaf(entry, "product_name", p.productName);
    if (fields) {
      // The override's fields replace the defaults entirely: after "gw1 nexora installed" the
      // entry has a state but no policy_name or counters.
      for (const auto &kv : *fields)
        AddLeaf(entry, kv.first.c_str(), kv.second);
    } else if (!strcmp(p.productName, "high-availability")) {
      AddLeaf(entry, "started", "true");
      AddLeaf(entry, "state", "active");
      AddLeaf(entry, "identifier", "1");
    } else {
      // A steady mix of states, the same for a module on every answer.
      size_t h = std::hash<std::string>{}(std::string(name) + p.productName);
      // The first test wins: h = 22 gives "disconnected", 26 gives "not installed", 143, divisible
      // by both, gives "disconnected", and 27 gives "installed".
      const char *state = h % 11 == 0 ? "disconnected" : h % 13 == 0 ? "not installed" : "installed";
      AddLeaf(entry, "state", state);
      // Each product sends the fields it has when installed: the firewall
      // its policy, time and counters, the bandwidth product its policy and
      // queues, compression its state alone.
      if (!strcmp(state, "installed") && !strcmp(p.productName, "nexora")) {
        AddLeaf(entry, "policy_name", "Standard");
        AddLeaf(entry, "date", "12Mar2005 10:00:01");
        AddLeaf(entry, "accepted", std::to_string(h % 100000));
        AddLeaf(entry, "rejected", std::to_string(h % 997));
        AddLeaf(entry, "logged", std::to_string(h % 89));
      } else if (!strcmp(state, "installed") && !strcmp(p.productName, "quaydam")) {
        AddLeaf(entry, "policy_name", "Standard");
        AddLeaf(entry, "conversations", std::to_string(h % 500));
        AddLeaf(entry, "pending_packets", std::to_string(h % 9973));
        AddLeaf(entry, "pending_bytes", std::to_string(h % 1000003));
      }
    }
    result->Add(NxAtom("product"), entry);
  }
  body->Add(NxAtom("result"), result);
  n->Add(NxAtom("body"), body);
  return nxset_addref(n);
}

bool StatusService::Answer(const std::string &subject, NxSet *command, NxSet *&replyBody, std::vector<NxSet *> &after)
{
  replyBody = nullptr;
  const char *s = subject.c_str();
  if (!strcasecmp(s, "get-candidates")) {
    replyBody = nxset_addref(new NxSet(NxAtom("body")));
    // Before a successful Load the viewer still gets a list, only an empty one.
    replyBody->Add(NxAtom("candidates"), candidates_ ? candidates_ : new NxSet(NxAtom("candidates")));
    return true;
  }
  if (!strcasecmp(s, "fetch-product-statuses")) {
    NxSet *body = command ? command->Find(NxAtom("body")) : nullptr;
    static const NxAtom empty("");
    for (int i = 0; body && i < body->Count(); ++i) {
      // Only entries whose key equals `empty` are read as module names; the others are passed
      // over.
      if (!(body->KeyAt(i) == empty))
        continue;
      auto it = byName_.find(body->ValueAt(i)->Name().Text());
      if (it != byName_.end())
        after.push_back(productInfo(it->second));
    }
    NxSet *done = new NxSet(NxAtom("notification"));
    AddLeaf(done, "type", "notification");
    AddLeaf(done, "subject", "operation-done");
    AddLeaf(done, "operation", "fetch-product-statuses");
    NxSet *doneBody = new NxSet(NxAtom("body"));
    AddLeaf(doneBody, "operation-ok", "true");
    done->Add(NxAtom("body"), doneBody);
    // Pushed last because the caller sends `after` in order, and this ends the operation. It goes
    // out even when no name matched, and its operation-ok stays "true" whatever ok_ says.
    after.push_back(nxset_addref(done));
    return true;
  }
  return false;
}

bool StatusService::Control(const std::string &rest, std::string &error)
{
  std::vector<std::string> words;
  // Splits on spaces and skips runs of them. Decoding waits until after the split, so a value can
  // hold a space as %20: policy_name=My%20Policy stays one word.
  for (size_t pos = 0; pos < rest.size();) {
    size_t end = rest.find(' ', pos);
    if (end == std::string::npos)
      end = rest.size();
    if (end > pos)
      words.push_back(rest.substr(pos, end - pos));
    pos = end + 1;
  }
  if (words.size() == 1 && (words[0] == "ok=false" || words[0] == "ok=true")) {
    ok_ = words[0] == "ok=true";
    return true;
  }
  if (words.size() < 3) {
    error = "status MODULE PRODUCT STATE [key=value ...] | status ok=true|false";
    return false;
  }
  std::vector<std::pair<std::string, std::string>> fields;
  std::string product = PercentDecode(words[1]);
  std::string state = PercentDecode(words[2]);
  // For this product the STATE word is stored as "started", so "gw1 high-availability false"
  // answers started "false" and no state unless state= is given too.
  if (product == "high-availability") {
    fields.emplace_back("started", state);
  } else {
    fields.emplace_back("state", state);
  }
  for (size_t i = 3; i < words.size(); ++i) {
    // Only the first "=" splits, so a=b=c has the key a and the value b=c.
    size_t eq = words[i].find('=');
    if (eq == std::string::npos) {
      error = "not key=value: " + words[i];
      return false;
    }
    fields.emplace_back(PercentDecode(words[i].substr(0, eq)), PercentDecode(words[i].substr(eq + 1)));
  }
  // Reached only when every word parsed, so a bad line changes nothing. The earlier fields of this
  // module and product are replaced, not merged. The module name is not checked against the list.
  table_[PercentDecode(words[0])][product] = std::move(fields);
  return true;
}

namespace {
// The least setup a client's store loads.
const char kSetup[] =
    "(setup\n\t:setup_version (300)\n\t:actobj (\n: (accept :type (accept)) : (drop :type (drop)))\n"
    "\t:trackobj (\n: (Long) : (Short) : (Account))\n\t:targobj (\n: (Targets : (All :type (target))))\n"
    "\t:queries2 (\n:netobj (\n: (q-net :type (query))))\n)\n";
// The encryption methods every program that loads the database asks for
// (the policy editor ends without them).
const char kEncrypt[] =
    "(methods\n\t:encryption_defined (true)\n\t:default_method (FWZ)\n\t: (FWZ)\n\t: (ISAKMP)\n"
    "\t:isakmp_encryption (\n\t\t:encryption_algorithm (\n\t\t\t: (3DES)\n\t\t\t: (DES)\n\t\t)\n\t)\n)\n";
}  // namespace

// Builds all texts in memory from the index i alone, so the same count gives the same files. Each
// module's attributes go into both the objects and the candidates text, which keeps the two in
// agreement.
bool GenerateModules(int count, const std::string &dir, std::string &error)
{
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string objects = "(objects\n\t:netobj (\n";
  std::string candidates = "(candidates\n";
  for (int i = 0; i < count; ++i) {
    char name[32], addr[32];
    snprintf(name, sizeof name, "gw%05d", i + 1);
    snprintf(addr, sizeof addr, "10.%d.%d.1", (i / 250) % 250, i % 250);
    // Every tenth module starts a cluster of two.
    int clusterOf = i % 10 < 2 ? i / 10 : -1;
    std::string attrs = std::string(":ipaddr (") + addr + ") :comments (\"module " + std::to_string(i + 1) + "\")";
    // The differing divisors mix the products: i = 0 gets all three and a cluster, i = 3 only
    // quaydam, and i = 7 none.
    if (i % 4 != 3)
      attrs += " :firewall (installed)";
    if (i % 3 == 0)
      attrs += " :quaydam (installed)";
    if (i % 5 == 0)
      attrs += " :compression (installed)";
    // i = 20 and i = 21 both get #_cluster2, while 22 to 29 have -1 and stay outside any cluster.
    if (clusterOf >= 0)
      // The cluster is an object reference, as the editor writes it.
      attrs += " :cluster_member (true) :gateway_cluster (\n:type (refobj) :refname (\"#_cluster" +
               std::to_string(clusterOf) + "\"))";
    // The bandwidth monitor charts the interfaces of the modules that run
    // traffic control.
    std::string monitored;
    // Kept apart from attrs because only the objects text takes it; the candidates entry has no
    // interfaces.
    if (i % 3 == 0)
      monitored = " :location (internal) :if-0 (\n:officialname (eth0) :qd_inbound_active (true) :qd_inbound_rate "
                  "(8000) :qd_outbound_active (true) :qd_outbound_rate (3000))";
    objects += std::string("\t\t: (") + name + "\n\t\t\t:type (gateway)\n\t\t\t" + attrs + monitored + "\n\t\t)\n";
    candidates += std::string("\t: (") + name + " " + attrs + ")\n";
  }
  objects += "\t)\n\t:anyobj (Any :color (black))\n\t:props (props :alert (alertcmd) :alertcmd (\"alert admin\") :mailcmd (\"mail admin\"))\n)\n";
  candidates += ")\n";
  std::string setup = kSetup, encrypt = kEncrypt;
  for (auto [file, text] : {std::pair{"objects.nxs", &objects}, std::pair{"candidates.nxs", &candidates},
                            std::pair{"setup.nxs", &setup}, std::pair{"encrypt.nxs", &encrypt}}) {
    FILE *f = fopen((dir + "/" + file).c_str(), "w");
    // The first failure ends the run; files written before it stay in the folder.
    if (!f || fputs(text->c_str(), f) < 0) {
      if (f)
        fclose(f);
      error = std::string("cannot write ") + file;
      return false;
    }
    fclose(f);
  }
  return true;
}

}  // namespace nxtest
