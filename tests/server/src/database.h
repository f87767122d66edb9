// The test server's objects database: a private copy of a folder of set
// files (objects.nxs, setup.nxs, encrypt.nxs, users.nxs, keys.nxs,
// global-names.nxs, targets/NAME.nxs; installed.nxs and installed/NAME.nxs,
// installedservice.h) that answers the store's load and save
// requests, the objects' modify and remove requests, the users and keys
// lists, the service registrations and the database lock. Rules still come
// first, so a test can inject faults in front of it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class NxSet;
class NxAtom;

namespace nxtest {

class Database {
public:
  Database() = default;
  ~Database();
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  // Copies dir's set files into a private folder and reads them. False with a reason.
  bool Open(const std::string &dir, std::string &error);
  const std::string &Dir() const { return dir_; }

  struct Answer {
    std::string status = "ok";
    std::string errorCode, errorText, errorParams;
    NxSet *body = nullptr;  // one reference, released by the caller
    bool changed = false;   // the database changed: other clients are told
  };
  // False when the subject is not one the database answers.
  bool Handle(int client, const std::string &subject, NxSet *command, Answer &out);
  bool Registered(int client, const std::string &service) const;
  // The object tables (objects.nxs as it stands now); null when there are none.
  NxSet *ObjectTables() const { return file("objects"); }
  // An install or uninstall that ended well, recorded for the installed-policy
  // requests (installedservice.h) under the client's user and the time now.
  void RecordInstallation(int client, const std::string &subject, NxSet *command);
  // The refusal of a compile whose rule base names what the database does
  // not hold ("verify-filter", "view-filter", "install-filter", and
  // "do-command" verify or load), as a real server's compiler refuses it;
  // empty when the request compiles or is none of these.
  std::string CompileRefusal(const std::string &subject, NxSet *command) const;
  // A connection ended: its lock, registrations and user are gone.
  void Forget(int client);
  // The client said it leaves ("exit-client"): the lock it holds is free.
  void EndSession(int client);
  // The user logged in on a connection: the lock grants the login's
  // permissions (when not empty) and names the user as its holder.
  void SetClient(int client, const std::string &user, const std::string &permissions);

  // While one client holds the lock, others get an error 600 naming the
  // holder (true) or only the read-only permission word 1240 (false).
  bool lockRefusesWithError = false;

private:
  std::string dir_;
  std::map<std::string, NxSet *> files_;  // name without .nxs -> set
  std::map<int, std::set<std::string>> services_;
  int lockHolder_ = -1;
  std::string lockHolderName_;
  struct ClientUser {
    std::string name, permissions;
  };
  std::map<int, ClientUser> users_;

  NxSet *file(const std::string &name) const;
  void replace(const std::string &name, NxSet *set);
  bool save(const std::string &name);
  // A rename the database took (renames.h): what named former names name in
  // every file. Called before the objects file is written with the renamed
  // object. False with a reason when a file could not be read or written.
  bool followRename(const std::string &former, const char *name, std::string &error);
  // What a stored rule collection names stays when its removal is asked: an
  // object of the tables, an entry of the user database or a key. The
  // request is answered as taken, and the element leaves its list once the
  // collections stored after it no longer name it; until then a client that
  // does not store its rules finds them, at the next load, as they were and
  // naming only what is there (rulenames.h).
  struct KeptObject {
    std::string file;   // "objects", "users" or "keys"
    std::string table;  // the table of the objects file; empty for the others
    NxSet *set;         // one reference
  };
  std::vector<KeptObject> kept_;
  // The list that holds a kept element (a table, or the users or keys file).
  NxSet *keptList(const KeptObject &k) const;
  // The names the stored collections use now.
  std::unordered_set<std::string> storedRuleNames() const;
  // A removal asked of the element at `at` of list: kept (and true) when a
  // stored collection names it, else taken out (false).
  bool keepOrRemove(const std::string &fileName, const std::string &table, NxSet *list, int at);
  // An element of that name takes the place of a kept one: it is no longer kept.
  void forgetKept(const std::string &fileName, const std::string &table, const char *name);
  // After the tables were replaced: a kept object a collection names, and
  // that its table no longer holds by its name, goes back there; the others
  // are let go. Whether the tables changed.
  bool keepWhatRulesName();
  // A kept group stays what it was while kept: a user's groups or a group's
  // members that named it before (previous) and are set without it
  // (saved, the entry to be stored) name it again. The editor takes a
  // removed group out of them itself; the group's removal is only taken
  // once the stored rules let it go.
  void keepKeptMemberships(const std::string &fileName, NxSet *previous, NxSet *saved) const;
  // The groups and users of fileName's list let group go: whether one did.
  bool dropMemberships(const std::string &fileName, const NxAtom &group);
  // After a collection was stored: the kept elements that no collection
  // names any more leave their lists. False when a file could not be written.
  bool letGoOfUnnamed();
};

}  // namespace nxtest
