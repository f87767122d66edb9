#include "tests/server/src/database.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <strings.h>
#include <utility>
#include <vector>

#include "nxcrypto/nxskip_md5.h"
#include "nxobj/namingkeys.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/folderanswer.h"
#include "tests/server/src/installedservice.h"
#include "tests/server/src/renames.h"
#include "tests/server/src/rulebasestore.h"
#include "tests/server/src/rulenames.h"

namespace nxtest {

namespace {

NxSet *Leaf(const char *text) { return new NxSet(NxAtom(text)); }

const char *Text(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// The object an entry "#name" names: a reference {type refobj, refname
// "#_NAME"} as the clients send it, or a plain name.
const char *NamedObject(NxSet *set) {
  NxSet *v = set ? set->Find(NxAtom("#name")) : nullptr;
  if (!v) return nullptr;
  if (const char *ref = Text(v, "refname")) return strncmp(ref, "#_", 2) == 0 ? ref + 2 : ref;
  return v->Name().Text();
}

// A new body set {key: value}; value may be null.
NxSet *Body(const char *key, NxSet *value) {
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  if (value) body->Add(NxAtom(key), value);
  return body;
}

// The modify and remove subjects and the table each changes.
struct TableSubject {
  const char *modify, *remove, *table;
};
const TableSubject kTableSubjects[] = {
    {"modify-net-obj", "remove-net-obj", "netobj"},
    {"modify-srv-obj", "remove-srv-obj", "servobj"},
    {"modify-res-obj", "remove-res-obj", "resourcesobj"},
    {"modify-net-obj-adtr", "remove-net-obj-adtr", "netobjadtr"},
    {"modify-srv-obj-adtr", "remove-srv-obj-adtr", "servobjadtr"},
    {"modify-time-obj", "remove-time-obj", "timeobj"},
    {"modify-server-obj", "remove-server-obj", "servers"},
    {"modify-graph-obj", "remove-graph-obj", "netobjgraph"},
};

int ElementIndex(NxSet *list, const char *name) {
  NxAtom n(name);
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->KeyAt(i) == EmptyKey() && list->ValueAt(i)->Name() == n) return i;
  return -1;
}

// Puts value (a reference the list takes) at index of the list's
// attributes, or at the end when index is out of its range.
void InsertElement(NxSet *list, NxSet *value, int index) {
  int count = list->Count();
  if (index < 0 || index >= count) {
    list->Add(EmptyKey(), value);
    return;
  }
  std::vector<std::pair<NxAtom, NxSet *>> after;
  for (int i = index; i < count; ++i) after.emplace_back(list->KeyAt(i), nxset_addref(list->ValueAt(i)));
  while (list->Count() > index) list->RemoveAt(index);
  list->Add(EmptyKey(), value);
  for (auto &[key, kept] : after) {
    list->Add(key, kept);
    nxset_release(kept);
  }
}

// The per-object requests of the user database and of the SPI keys: each
// names its element in the file's list by the body's entry under key. Rules
// name groups and keys (namedByRules), never users or templates.
struct ElementSubject {
  const char *get, *set, *remove, *key, *file;
  bool namedByRules;
};
const ElementSubject kElementSubjects[] = {
    {"get-template", "set-template", "delete-template", "template", "users", false},
    {"get-user", "set-user", "delete-user", "user", "users", false},
    {"get-user-group", "set-user-group", "delete-user-group", "group", "users", true},
    {"get-ext-usr-group", "set-ext-usr-group", "delete-ext-usr-group", "extusrgroup", "users", true},
    {"get-spi-key", "set-spi-key", "delete-spi-key", "spi", "keys", true},
};

// The MD5 of one buffer, as the collector digests each selected name.
const unsigned char *Md5Digest(const char *text, int length, int) {
  static unsigned char out[16];
  NxMd5Ctx ctx;
  nxskip_md5_init(&ctx);
  nxskip_md5_update(&ctx, reinterpret_cast<const unsigned char *>(text), length > 0 ? unsigned(length) : 0u);
  nxskip_md5_final(out, &ctx);
  return out;
}

// A target name is one plain file name.
bool PlainName(const char *name) {
  return name && *name && !strchr(name, '/') && strcmp(name, ".") && strcmp(name, "..") && strlen(name) < 200;
}

}  // namespace

Database::~Database() {
  for (KeptObject &k : kept_) nxset_release(k.set);
  for (auto &f : files_) nxset_release(f.second);
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

bool Database::Open(const std::string &source, std::string &error) {
  char tmpl[] = "/tmp/nx-db-XXXXXX";
  if (!mkdtemp(tmpl)) {
    error = "cannot make a private folder";
    return false;
  }
  dir_ = tmpl;
  std::error_code ec;
  std::filesystem::copy(source, dir_, std::filesystem::copy_options::recursive, ec);
  if (ec) {
    error = "cannot copy " + source + ": " + ec.message();
    return false;
  }
  for (const char *name : {"objects", "setup", "encrypt", "users", "keys", "global-names"}) {
    std::string path = dir_ + "/" + name + ".nxs";
    FILE *f = fopen(path.c_str(), "r");
    if (!f) continue;
    nxset_io_set_filename(path.c_str());
    NxSet *set = nxset_read_nodefs(f);
    nxset_io_set_filename(nullptr);
    fclose(f);
    if (!set) {
      char **errors = nxset_io_errors();
      error = errors && errors[0] ? errors[0] : path + ": unreadable";
      return false;
    }
    replace(name, set);
  }
  return true;
}

NxSet *Database::file(const std::string &name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : it->second;
}

void Database::replace(const std::string &name, NxSet *set) {
  nxset_addref(set);
  auto it = files_.find(name);
  if (it != files_.end()) {
    nxset_release(it->second);
    it->second = set;
  } else {
    files_[name] = set;
  }
}

bool Database::save(const std::string &name) {
  std::string path = dir_ + "/" + name + ".nxs";
  std::string temp = path + ".new";
  FILE *f = fopen(temp.c_str(), "w");
  if (!f) return false;
  bool ok = nxset_write(f, file(name), nullptr) >= 0;
  ok = fclose(f) == 0 && ok;
  return ok && rename(temp.c_str(), path.c_str()) == 0;
}

bool Database::followRename(const std::string &former, const char *name, std::string &error) {
  // The rule files first: their bare names are read against the objects file
  // as written, which still defines the former name.
  if (!FollowRenameInRuleFiles(dir_, former.c_str(), name, error)) return false;
  if (FollowRenameInUsers(file("users"), former.c_str(), name) > 0 && !save("users")) {
    error = "cannot write users.nxs";
    return false;
  }
  if (FollowRenameInObjects(file("objects"), former.c_str(), name) > 0 && !save("objects")) {
    error = "cannot write objects.nxs";
    return false;
  }
  // Whatever the other files refer to by reference follows too.
  for (const char *other : {"setup", "encrypt", "keys"})
    if (FollowRenameInReferences(file(other), former.c_str(), name) > 0 && !save(other)) {
      error = std::string("cannot write ") + other + ".nxs";
      return false;
    }
  return true;
}

NxSet *Database::keptList(const KeptObject &k) const {
  NxSet *set = file(k.file);
  return set && !k.table.empty() ? set->Find(NxAtom(k.table.c_str())) : set;
}

std::unordered_set<std::string> Database::storedRuleNames() const {
  // A kept object's bare name in a stored file reads even while the tables
  // the file is read against lack it.
  std::vector<std::string> kept;
  for (const KeptObject &k : kept_) kept.push_back(k.set->Name().Text());
  // The users' Locations name network objects too: those stay while named.
  std::unordered_set<std::string> names = StoredRuleNames(dir_, kept);
  CollectLocationNames(file("users"), names);
  return names;
}

bool Database::keepOrRemove(const std::string &fileName, const std::string &table, NxSet *list, int at) {
  NxSet *element = list->ValueAt(at);
  if (storedRuleNames().count(element->Name().Text())) {
    forgetKept(fileName, table, element->Name().Text());
    kept_.push_back(KeptObject{fileName, table, nxset_addref(element)});
    return true;
  }
  list->RemoveAt(at);
  return false;
}

void Database::forgetKept(const std::string &fileName, const std::string &table, const char *name) {
  size_t at = 0;
  for (size_t i = 0; i < kept_.size(); ++i) {
    KeptObject &k = kept_[i];
    if (k.file == fileName && k.table == table && !strcmp(k.set->Name().Text(), name))
      nxset_release(k.set);
    else
      kept_[at++] = k;
  }
  kept_.resize(at);
}

bool Database::keepWhatRulesName() {
  if (kept_.empty()) return false;
  const std::unordered_set<std::string> named = storedRuleNames();
  bool changed = false;
  size_t at = 0;
  for (size_t i = 0; i < kept_.size(); ++i) {
    KeptObject &k = kept_[i];
    NxSet *list = keptList(k);
    const char *name = k.set->Name().Text();
    int held = ElementIndex(list, name);
    bool keep = list && (held >= 0 ? list->ValueAt(held) == k.set : named.count(name) > 0);
    if (keep && held < 0) {
      list->Add(EmptyKey(), k.set);
      changed = true;
    }
    if (keep)
      kept_[at++] = k;
    else
      nxset_release(k.set);
  }
  kept_.resize(at);
  return changed;
}

namespace {

// Whether list holds an element (empty key) named name.
bool ListsName(NxSet *list, const NxAtom &name) {
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->KeyAt(i) == EmptyKey() && list->ValueAt(i)->Name() == name) return true;
  return false;
}

// Removes list's elements (empty key) named name; whether one went.
bool DropFromList(NxSet *list, const NxAtom &name) {
  bool dropped = false;
  for (int i = list ? list->Count() - 1 : -1; i >= 0; --i)
    if (list->KeyAt(i) == EmptyKey() && list->ValueAt(i)->Name() == name) {
      list->RemoveAt(i);
      dropped = true;
    }
  return dropped;
}

}  // namespace

void Database::keepKeptMemberships(const std::string &fileName, NxSet *previous, NxSet *saved) const {
  if (!previous || !saved) return;
  for (const KeptObject &k : kept_) {
    if (k.file != fileName) continue;
    const NxAtom &group = k.set->Name();
    // A group's member list: the kept group stays among its members.
    if (NxIsMemberList(previous) && ListsName(previous, group) && !ListsName(saved, group))
      saved->Add(EmptyKey(), new NxSet(group));
    // A user's groups (the table of naming keys' membership lists).
    for (int i = 0; i < previous->Count(); ++i) {
      const NxAtom &key = previous->KeyAt(i);
      if (NxNamingOf(previous, key) != NxNaming::Membership) continue;
      NxSet *was = previous->ValueAt(i);
      for (int j = 0; j < was->Count(); ++j) {
        if (!(was->KeyAt(j) == EmptyKey()) || !(was->ValueAt(j)->Name() == group)) continue;
        NxSet *now = saved->Find(key);
        if (!now) {
          saved->Set(key, new NxSet(NxAtom("")));
          now = saved->Find(key);
        }
        if (!ListsName(now, group)) now->Add(EmptyKey(), nxset_copy(was->ValueAt(j), -1));
      }
    }
  }
}

bool Database::dropMemberships(const std::string &fileName, const NxAtom &group) {
  NxSet *list = file(fileName);
  bool changed = false;
  for (int i = 0; list && i < list->Count(); ++i) {
    if (!(list->KeyAt(i) == EmptyKey())) continue;
    NxSet *entry = list->ValueAt(i);
    if (NxIsMemberList(entry)) changed = DropFromList(entry, group) || changed;
    for (int k = 0; k < entry->Count(); ++k)
      if (NxNamingOf(entry, entry->KeyAt(k)) == NxNaming::Membership)
        changed = DropFromList(entry->ValueAt(k), group) || changed;
  }
  return changed;
}

bool Database::letGoOfUnnamed() {
  if (kept_.empty()) return true;
  const std::unordered_set<std::string> named = storedRuleNames();
  std::set<std::string> changed;
  size_t at = 0;
  for (size_t i = 0; i < kept_.size(); ++i) {
    KeptObject &k = kept_[i];
    if (named.count(k.set->Name().Text())) {
      kept_[at++] = k;
      continue;
    }
    NxSet *list = keptList(k);
    for (int e = 0; list && e < list->Count(); ++e)
      if (list->ValueAt(e) == k.set && list->KeyAt(e) == EmptyKey()) {
        list->RemoveAt(e);
        changed.insert(k.file);
        break;
      }
    // A group gone for good leaves the groups and users it was kept in.
    if (k.table.empty() && dropMemberships(k.file, k.set->Name())) changed.insert(k.file);
    nxset_release(k.set);
  }
  kept_.resize(at);
  bool ok = true;
  for (const std::string &name : changed) ok = save(name) && ok;
  return ok;
}

std::string Database::CompileRefusal(const std::string &subject, NxSet *command) const {
  NxSet *body = command ? command->Find(NxAtom("body")) : nullptr;
  const char *s = subject.c_str();
  NxSet *ruleBase = nullptr;
  NxSet *stored = nullptr;
  std::string policy;
  if (!strcasecmp(s, "verify-filter") || !strcasecmp(s, "view-filter") || !strcasecmp(s, "install-filter")) {
    ruleBase = body ? body->Find(NxAtom("rule-base")) : nullptr;
    const char *name = Text(body, "rulename");
    policy = name ? name : "";
  } else if (!strcasecmp(s, "do-command")) {
    // "quaydam" verify | load [-comp] FILE [target]: FILE is NAME.F (the
    // bandwidth rule base NAME) or NAME.A (the compression one).
    bool compiles = false;
    std::string fileWord;
    for (int i = 0; body && i < body->Count(); ++i) {
      if (!(body->KeyAt(i) == EmptyKey())) continue;
      std::string word = body->ValueAt(i)->Name().Text();
      compiles = compiles || word == "verify" || word == "load";
      if (word.size() > 2 && (word.ends_with(".F") || word.ends_with(".A")) && fileWord.empty()) fileWord = word;
    }
    if (!compiles || fileWord.empty()) return std::string();
    // The refusal names the file, so that a bandwidth and a compression
    // rule base of one name are told apart.
    policy = fileWord;
    const bool compression = fileWord.ends_with(".A");
    std::vector<std::string> kept;
    for (const KeptObject &k : kept_) kept.push_back(k.set->Name().Text());
    bool missing = false;
    stored = ReadRuleFolderSet(dir_, dir_ + (compression ? "/cmprules.nxs" : "/qdrules.nxs"), missing, kept);
    const NxAtom key(compression ? "cmp-rule-base" : "qd-rule-base"),
        wanted(("##" + fileWord.substr(0, fileWord.size() - 2)).c_str());
    for (int i = 0; stored && i < stored->Count() && !ruleBase; ++i)
      if (stored->KeyAt(i) == key && stored->ValueAt(i)->Name() == wanted) ruleBase = stored->ValueAt(i);
  }
  std::string refusal;
  if (ruleBase) {
    refusal = UndefinedInRuleBase(ruleBase, HeldNames(file("objects"), file("setup"), file("users"), file("keys")));
    if (!refusal.empty() && !policy.empty()) refusal = policy + ": " + refusal;
  }
  nxset_release(stored);
  return refusal;
}

bool Database::Registered(int client, const std::string &service) const {
  auto it = services_.find(client);
  return it != services_.end() && it->second.count(service);
}

void Database::Forget(int client) {
  services_.erase(client);
  users_.erase(client);
  if (lockHolder_ == client) lockHolder_ = -1;
}

void Database::EndSession(int client) {
  if (lockHolder_ == client) lockHolder_ = -1;
}

void Database::SetClient(int client, const std::string &user, const std::string &permissions) {
  users_[client] = ClientUser{user, permissions};
}

void Database::RecordInstallation(int client, const std::string &subject, NxSet *command) {
  auto user = users_.find(client);
  std::string who = user != users_.end() && !user->second.name.empty() ? user->second.name
                                                                         : "client-" + std::to_string(client);
  time_t now = time(nullptr);
  struct tm t {};
  char when[40] = "";
  localtime_r(&now, &t);
  strftime(when, sizeof when, "%d%b%Y %H:%M:%S", &t);
  NxSet *body = command ? command->Find(NxAtom("body")) : nullptr;
  nxtest::RecordInstallation(dir_, subject, body, file("objects"), who, when);
}

bool Database::Handle(int client, const std::string &subject, NxSet *command, Answer &out) {
  NxSet *body = command ? command->Find(NxAtom("body")) : nullptr;
  const char *s = subject.c_str();
  auto fail = [&](const char *code, const char *text) {
    out.status = "error";
    out.errorCode = code;
    out.errorText = text;
    return true;
  };
  struct Load {
    const char *subject, *file;
  } loads[] = {{"load-conf-objects", "objects"},
               {"load-setup-objects", "setup"},
               {"load-encryption-methods", "encrypt"},
               {"get-global-object-names", "global-names"}};
  for (const Load &l : loads)
    if (!strcasecmp(s, l.subject)) {
      NxSet *set = file(l.file);
      if (!set && strcmp(l.file, "global-names") != 0) return fail("404", "no such file in the database");
      out.body = Body("objects", set ? set : new NxSet(NxAtom("")));
      return true;
    }
  if (!strcasecmp(s, "load-target-objects")) {
    const char *target = Text(body, "target");
    if (!PlainName(target)) return fail("400", "bad target name");
    std::string path = dir_ + "/targets/" + target + ".nxs";
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return fail("404", "no such target");
    NxSet *set = nxset_read_nodefs(f);
    fclose(f);
    if (!set) return fail("500", "unreadable target");
    out.body = Body("objects", set);
    return true;
  }
  if (!strcasecmp(s, "unload-scope") || !strcasecmp(s, "store-objects")) return true;
  if (!strcasecmp(s, "send-conf-objects")) {
    NxSet *objects = body ? body->Find(NxAtom("objects")) : nullptr;
    if (!objects) return fail("400", "no objects");
    // A rename's marker is no part of an object: the rename it tells of was
    // taken when its object was modified.
    for (int t = 0; t < objects->Count(); ++t) {
      NxSet *table = objects->ValueAt(t);
      for (int i = 0; i < table->Count(); ++i)
        if (table->KeyAt(i) == EmptyKey())
          while (table->ValueAt(i)->Remove(NxAtom("#oldname")) == 0) {
          }
    }
    replace("objects", objects);
    keepWhatRulesName();
    if (!save("objects")) return fail("500", "cannot write objects.nxs");
    out.changed = true;
    return true;
  }
  if (!strcasecmp(s, "send-properties")) {
    NxSet *props = body ? body->Find(NxAtom("objects")) : nullptr;
    NxSet *table = props ? props->Find(NxAtom("props")) : nullptr;
    NxSet *objects = file("objects");
    if (!table || !objects) return fail("400", "no properties");
    objects->Set(NxAtom("props"), table);
    save("objects");
    out.changed = true;
    return true;
  }
  for (const TableSubject &t : kTableSubjects) {
    bool modify = !strcasecmp(s, t.modify);
    if (!modify && strcasecmp(s, t.remove)) continue;
    NxSet *objects = file("objects");
    if (!objects) return fail("404", "no objects");
    NxSet *table = objects->Find(NxAtom(t.table));
    if (!table) {
      table = new NxSet(NxAtom(""));
      objects->Add(NxAtom(t.table), table);
    }
    NxSet *object = modify && body ? body->Find(NxAtom("object")) : nullptr;
    const char *name = NamedObject(modify ? object : body);
    if (!name || !*name) return fail("400", "no object name");
    int at = ElementIndex(table, name);
    if (modify) {
      // `#oldname` names the object as it was when its editing began: an
      // object modified under another name was renamed, and takes the place
      // of its former self instead of standing beside it.
      const char *former = FormerName(object);
      int was = former && *former && strcmp(former, name) != 0 ? ElementIndex(table, former) : -1;
      if (was >= 0 && at >= 0) return fail("409", "an object of that name exists");
      std::string formerName = was >= 0 ? former : "";
      NxSet *copy = nxset_copy_named(object, -1, NxAtom(name));
      // The markers name the request's object; the table holds the object alone.
      copy->Remove(NxAtom("#name"));
      while (copy->Remove(NxAtom("#oldname")) == 0) {
      }
      if (at >= 0) table->RemoveAt(at);
      if (was >= 0) table->RemoveAt(was);
      table->Add(EmptyKey(), copy);
      forgetKept("objects", t.table, name);
      std::string error;
      if (!formerName.empty() && !followRename(formerName, name, error)) return fail("500", error.c_str());
    } else {
      if (at < 0) return fail("404", "no such object");
      keepOrRemove("objects", t.table, table, at);
    }
    save("objects");
    out.changed = true;
    return true;
  }
  for (const ElementSubject &e : kElementSubjects) {
    bool get = !strcasecmp(s, e.get), set = !strcasecmp(s, e.set);
    if (!get && !set && strcasecmp(s, e.remove)) continue;
    NxSet *entry = body ? body->Find(NxAtom(e.key)) : nullptr;
    const char *name = entry ? entry->Name().Text() : nullptr;
    if (!name || !*name) return fail("400", "no name");
    NxSet *list = file(e.file);
    int at = ElementIndex(list, name);
    if (get) {
      if (at < 0) return fail("404", "no such entry");
      out.body = Body(e.key, list->ValueAt(at));
      return true;
    }
    if (!set) {
      if (at < 0) return fail("404", "no such entry");
      // A group or key a stored rule names stays until the rules stop naming it.
      bool kept = e.namedByRules && keepOrRemove(e.file, "", list, at);
      if (!kept && !e.namedByRules) list->RemoveAt(at);
      if (!kept && !save(e.file)) return fail("500", "cannot write the file");
      out.changed = true;
      return true;
    }
    if (!list) {
      replace(e.file, new NxSet(NxAtom(e.file)));
      list = file(e.file);
    }
    // What the entry was: a kept group it belonged to or held stays so.
    NxSet *previous = at >= 0 ? nxset_addref(list->ValueAt(at)) : nullptr;
    int place = at;
    if (at >= 0) list->RemoveAt(at);
    forgetKept(e.file, "", name);
    // A renamed entry names its former self in `old-name`: the new one takes
    // its place, and what named the former one names it, as for a renamed
    // object of the tables.
    const char *oldName = Text(entry, "old-name");
    std::string formerName;
    if (oldName && *oldName && strcmp(oldName, name) != 0) {
      int old = ElementIndex(list, oldName);
      if (old >= 0) {
        list->RemoveAt(old);
        formerName = oldName;
        if (place < 0) place = old;
        else if (old < place) --place;
      }
    }
    // A saved entry takes the place of the one it replaces (its own or, when
    // renamed, its former self's); a new one goes to the end of the list.
    NxSet *saved = nxset_copy_named(entry, -1, NxAtom(name));
    // A group keeps its members by name, whatever of them the request carries.
    if (NxIsMemberList(saved))
      for (int i = 0; i < saved->Count(); ++i)
        if (saved->KeyAt(i) == EmptyKey() && saved->ValueAt(i)->Count() > 0)
          saved->SetNamed(new NxSet(saved->ValueAt(i)->Name()), "");
    keepKeptMemberships(e.file, previous, saved);
    nxset_release(previous);
    InsertElement(list, saved, place);
    if (!save(e.file)) return fail("500", "cannot write the file");
    std::string error;
    if (!formerName.empty() && !followRename(formerName, name, error)) return fail("500", error.c_str());
    out.changed = true;
    return true;
  }
  // The checks over the objects that the body's selection specs pick: the
  // digest of their names (16 bytes, none zero) and the count of repeated names.
  bool checksum = !strcasecmp(s, "chksum-conf-objects");
  if (checksum || !strcasecmp(s, "chkdup-conf-objects")) {
    NxSet *specs = body ? body->Find(EmptyKey()) : nullptr;
    NxSet *objects = file("objects");
    if (!specs || !objects) return fail("400", "no selection");
    std::string result;
    if (checksum) {
      NxObjCollector collector;
      collector.SetDigest(Md5Digest);
      const unsigned char *digest = collector.Digest(objects, specs);
      if (!digest) return fail("500", "no digest");
      result.assign(reinterpret_cast<const char *>(digest), 16);
    } else {
      result = std::to_string(nxobj_count_duplicates(objects, specs));
    }
    out.body = Body("result", Leaf(result.c_str()));
    return true;
  }
  if (!strcasecmp(s, "get-users-list")) {
    const char *type = Text(body, "type");
    NxSet *users = file("users");
    NxSet *list = new NxSet(NxAtom("All Users"));
    // "groups": user groups; "Groups_And_Ext": external groups too; "all": everything.
    bool all = type && !strcasecmp(type, "all");
    bool external = type && !strcasecmp(type, "Groups_And_Ext");
    for (int i = 0; users && i < users->Count(); ++i) {
      if (!(users->KeyAt(i) == EmptyKey())) continue;
      NxSet *u = users->ValueAt(i);
      const char *utype = Text(u, "type");
      bool group = utype && !strcasecmp(utype, "usrgroup");
      bool extGroup = utype && !strcasecmp(utype, "extusrgroup");
      if (all || group || (external && extGroup)) list->Add(EmptyKey(), u);
    }
    out.body = Body("group", list);
    return true;
  }
  if (!strcasecmp(s, "get-keys-list")) {
    NxSet *keys = file("keys");
    out.body = Body("SPIlist", keys ? keys : new NxSet(NxAtom("")));
    return true;
  }
  if (!strcasecmp(s, "register-service")) {
    const char *service = Text(body, "service");
    if (!service) return fail("400", "no service");
    services_[client].insert(service);
    return true;
  }
  if (!strcasecmp(s, "lock-database")) {
    // No grant goes beyond the rights of the login (when the client logged in
    // with a word): a user without policy rights gets none while another
    // holds the lock either, nor by asking for them.
    auto user = users_.find(client);
    const bool bounded = user != users_.end() && !user->second.permissions.empty();
    const unsigned long own = bounded ? strtoul(user->second.permissions.c_str(), nullptr, 16) : 0;
    auto grant = [&](unsigned long word) {
      char text[16];
      snprintf(text, sizeof text, "%lx", bounded ? word & own : word);
      out.body = Body("granted-permissions", Leaf(text));
    };
    // An editor that asks only for the read bits works read-only: it
    // neither needs the lock nor takes it, so it is granted those bits
    // whoever holds the lock, and a writer that comes after it still gets
    // the whole database.
    constexpr unsigned long kReadOnlyPermissions = 0x1240;  // the three read bits
    const char *asked = Text(body, "requested-permissions");
    const unsigned long askedWord = asked ? strtoul(asked, nullptr, 16) : 0;
    if (asked && (askedWord & ~kReadOnlyPermissions) == 0) {
      grant(askedWord);
      return true;
    }
    if (lockHolder_ >= 0 && lockHolder_ != client) {
      if (lockRefusesWithError) {
        out.status = "error";
        out.errorCode = "600";
        out.errorText = "The database is locked";
        out.errorParams = lockHolderName_;
        return true;
      }
      grant(kReadOnlyPermissions);
      return true;
    }
    lockHolder_ = client;
    lockHolderName_ = user != users_.end() ? user->second.name : "client-" + std::to_string(client);
    unsigned long word = 0x7fffffff;
    if (asked) word = askedWord;
    else if (bounded) word = own;
    grant(word);
    return true;
  }
  if (!strcasecmp(s, "exit-client")) return true;
  FolderAnswer folder;
  if (HandleRuleBaseRequest(dir_, subject, body, folder) || HandleInstalledRequest(dir_, subject, body, folder)) {
    // Stored rules may have let go of a kept object.
    bool stored = !strcasecmp(s, "store-rules") || !strcasecmp(s, "store-command");
    if (stored && folder.status == "ok" && !letGoOfUnnamed()) {
      nxset_release(folder.body);
      return fail("500", "cannot write the files of the kept objects");
    }
    out.status = folder.status;
    out.errorCode = folder.errorCode;
    out.errorText = folder.errorText;
    out.body = folder.body;
    return true;
  }
  return false;
}

}  // namespace nxtest
