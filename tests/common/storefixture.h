// A store working on local set files in a temporary folder: the program's
// store (GetObjectStore), scripted message boxes (an unscripted one fails the
// test unless allowed), the shared messages' string table, and a small
// realistic policy written into the folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjstore.h"
#include "common/statushandler.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"

namespace storetest {

// NxMessageIdFromTable gets this table and an index but no length, so the -1 has to stay last and
// the ids have to keep their order.
inline const int kStoreMessageIds[] = {131, 132, 133, 259, 243, 244, 245, 246, 247, 248, 256, 257, 258, -1};

// The table is static, so its address stays good after the function returns. Tests that compare
// message texts need these strings added first.
inline void AddStoreStrings() {
  static const NxStringResource strings[] = {
      {245, "The setup file is not appropriate with current software version. (setup_version is not defined.)"},
      {246, "The setup file is not appropriate with current software version. The setup_version is smaller than "
            "the software version."},
      {247, "The setup file is not appropriate with current software version. A definition of <queries2> is "
            "missing."},
      {248, "Unknown error."},
      {256, "Unable to open file: %1"},
      {257, "Error while reading set file: %1"},
      {258, "Error while saving set file: %1"},
      {684, "&View"}};
  NxAddStringTable(strings, sizeof strings / sizeof strings[0]);
}

// ObjectsWithUnresolvedMember looks for the "servers" line in this text character by character, so
// a change to that line, even to its spacing, has to be made there too.
inline const char kObjects[] = R"((objects
	:netobj (
		: (web :type (host) :ipaddr (10.0.0.1))
		: (mail :type (host) :ipaddr (10.0.0.2))
		: (lan :type (network) :ipaddr (10.0.0.0) :netmask (255.255.255.0))
		: (servers :type (group) : (web) : (mail))
	)
	:servobj (
		: (http :type (tcp) :port (80))
		: (smtp :type (tcp) :port (25))
		: (mailsrv :type (group) : (smtp))
	)
	:resourcesobj (
		: (ftp-res :type (ftp))
	)
	:timeobj (
		: (office :type (time))
	)
	:servers (
		: (radius :type (radius))
	)
	:anyobj (Any :color (black))
	:props (
		:firewall_policy (yes)
		:log_level (3)
	)
)
)";

// RefusedSetups makes its variants by replacing the first ":setup_version (300)", "(300)" and
// ":queries2" found here. Keep those spellings, and put no other "(300)" before the version.
inline const char kSetup[] = R"((setup
	:setup_version (300)
	:actobj (
		: (accept :type (accept))
		: (Encrypt :type (encrypt))
		: (Client
			:nested_menu (true)
			:menu_inactive (true)
			: (ClientAuth :type (auth))
			: (SessionAuth :type (auth))
		)
		: (Drop :type (drop)
			: (Default :default (
:color (red) :log (yes)))
			: (Props...)
		)
	)
	:trackobj (
: (Long) : (Short) : (Account) )
	:targobj (
: (Targets : (All :type (target)) : (gw1 :type (target))) )
	:queries2 (
		:netobj (
: (q-net :type (query) :query ("type = 'x'")) : (not-a-query :type (other)) )
		:services_nx (
: (q-srv-nx :type (query)) )
		:services (
: (q-srv :type (query)) )
		:services_etm (
: (q-srv-etm :type (query)) )
		:not_allowed_in_group (
: (q-nag :type (query)) )
		:not_allowed_in_group_nx (
: (q-nag-nx :type (query)) )
		:not_allowed_in_group_etm (
: (q-nag-etm :type (query)) )
		:netobj_etm (
: (q-net-etm :type (query)) )
		:resources (
: (q-res :type (query)) )
		:resources_nx (
: (q-res-nx :type (query)) )
		:resources_etm (
: (q-res-etm :type (query)) )
		:users (
: (q-users :type (query)) )
	)
)
)";

inline const char kEncrypt[] = R"((methods
	:encryption_defined (true)
	:default_method (FWZ)
	:vlan (yes)
	:isakmp_encryption (
:encryption_algorithm (
: (3DES) : (DES) ) )
)
)";

// Records the store's status steps.
struct RecordingStatus : CStatusHandler {
  // Borrowed, not owned: the vector has to outlive the handler.
  std::vector<std::string> *log;
  explicit RecordingStatus(std::vector<std::string> *l) : log(l) {}
  // The prefix keeps a free status text apart from the fixed step names in the same log.
  void ShowStatus(const char *text) override { log->push_back(std::string("text:") + text); }
  void BeginLoadObjects() override { log->push_back("BeginLoadObjects"); }
  void EndLoadObjects() override { log->push_back("EndLoadObjects"); }
  void BeginLoadSetup() override { log->push_back("BeginLoadSetup"); }
  void EndLoadSetup() override { log->push_back("EndLoadSetup"); }
  void BeginSaveObjects() override { log->push_back("BeginSaveObjects"); }
  void EndSaveObjects() override { log->push_back("EndSaveObjects"); }
  void BeginLoadUsers() override { log->push_back("BeginLoadUsers"); }
  void EndLoadUsers() override { log->push_back("EndLoadUsers"); }
  void BeginLoadKeys() override { log->push_back("BeginLoadKeys"); }
  void EndLoadKeys() override { log->push_back("EndLoadKeys"); }
  void BeginLoadEncryptionMethods() override { log->push_back("BeginLoadEncryptionMethods"); }
  void EndLoadEncryptionMethods() override { log->push_back("EndLoadEncryptionMethods"); }
};

// The hooks installed by SetUp capture nothing and read this pointer at each call, so a test that
// assigns another store redirects the program's store at once. It does not own the store.
inline CNxObjectStore *g_store = nullptr;
// The session hook returns this as it stands; the fixture never assigns it, so it is null unless a
// test sets it.
inline CNxSession *g_session = nullptr;

// Owns a fresh folder for its own lifetime: the constructor creates it and the destructor removes
// it with all it holds.
class TempFolder {
public:
  TempFolder() {
    // A writable array, because mkdtemp replaces the X characters in place. On failure it returns
    // null and dir_ stays empty, which SetUp checks before it writes anything.
    char tmpl[] = "/tmp/nxstore-XXXXXX";
    const char *d = mkdtemp(tmpl);
    if (d) dir_ = d;
  }
  ~TempFolder() {
    std::error_code ec;
    // The overload with an error code does not throw on a file system error; an exception leaving
    // a destructor would end the whole test run.
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string &dir() const { return dir_; }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  // Replaces what the file held. Binary mode writes the text byte for byte, with no newline
  // translation.
  void write(const std::string &name, const std::string &text) const {
    std::ofstream f(path(name), std::ios::binary);
    f << text;
  }
  // A file that can't be opened reads as an empty string; use exists() to tell a missing file from
  // an empty one.
  std::string read(const std::string &name) const {
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool exists(const std::string &name) const { return std::filesystem::exists(path(name)); }

private:
  std::string dir_;
};

class LocalStoreFixture : public ::testing::Test {
protected:
  TempFolder folder;
  NxScriptedMessageBoxes boxes;
  std::unique_ptr<CNxObjectStore> store;
  std::vector<std::string> steps;

  // Strings, hooks and set files are in place before the store is created. Nothing is loaded here:
  // a test calls Load itself, and so can first change the files or install the status recorder.
  void SetUp() override {
    AddStoreStrings();
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxSetAppHooks({[] { return g_store; }, [] { return g_session; }, nullptr,
                   [](int i) { return NxMessageIdFromTable(kStoreMessageIds, i); }});
    // A failure here leaves SetUp at once and the test body is skipped, but TearDown still runs;
    // it copes because resetting an empty store does nothing.
    ASSERT_FALSE(folder.dir().empty());
    folder.write("objects.nxs", kObjects);
    folder.write("setup.nxs", kSetup);
    folder.write("encrypt.nxs", kEncrypt);
    store = std::make_unique<CNxObjectStore>();
    store->SetLocalFolder(folder.dir().c_str());
    g_store = store.get();
  }
  void TearDown() override {
    // The store goes first, while the hooks are still installed, so code run by its destructor can
    // still call them. It also goes before the steps vector that a recorder points to.
    store.reset();
    g_store = nullptr;
    NxSetAppHooks({});
  }
  // Call this before the operation whose steps are wanted; they then collect in steps, in the
  // order the store reports them.
  void record() { store->SetStatusHandler(new RecordingStatus(&steps)); }
  CNxObjectCategory *cat(int index) { return store->GetCategory(index); }
  // The cast is unchecked, so the list may hold only CNxObject pointers or nulls.
  std::vector<std::string> names(CObList &list) {
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
      // GetNext returns the current element and moves pos on, so pos is null after the last one
      // and the loop ends.
      CObject *o = list.GetNext(pos);
      out.push_back(o ? static_cast<CNxObject *>(o)->GetName() : "<null>");
    }
    return out;
  }
  // The names come in the category's own iteration order, which need not be that of the set file.
  std::vector<std::string> names(CNxObjectCategory *category) {
    std::vector<std::string> out;
    CNxObject *object = nullptr;
    for (POSITION pos = category->GetStartPosition(); pos;) {
      category->GetNextObject(pos, object);
      out.push_back(object->GetName());
    }
    return out;
  }
};

// Groups that name a member no object stands for: "servers" lists "ghost",
// the user group "admins" lists "nobody".
inline std::string ObjectsWithUnresolvedMember() {
  std::string objects = kObjects;
  const std::string group = ": (servers :type (group) : (web) : (mail))";
  // "ghost" goes between the two real members, so a test can see what becomes of its place. If the
  // searched text were not in kObjects, find would give npos and replace would throw
  // std::out_of_range.
  objects.replace(objects.find(group), group.size(),
                  ": (servers :type (group) : (web) : (ghost) : (mail))");
  return objects;
}
// "admins" stands before the users it names, so its members are not yet defined when the file is
// read from the top.
inline const char kUsersWithGroup[] =
    "(users\n: (admins :type (usrgroup)\n: (joe)\n: (nobody)\n: (sue)\n)\n"
    ": (joe :type (user))\n: (ann :type (user))\n: (sue :type (user))\n)\n";

// A null group gives an empty list. Names are read from the member objects themselves, so a
// renamed member shows its new name.
inline std::vector<std::string> MemberNames(CNxGroupObj *group) {
  std::vector<std::string> out;
  for (POSITION pos = group ? group->GetMembers().GetHeadPosition() : nullptr; pos;)
    out.push_back(static_cast<CNxObject *>(group->GetMembers().GetNext(pos))->GetName());
  return out;
}

// Lookup goes by name, so the object is taken out under the old name and put back under the new
// one. It stays the same object, and groups that point to it keep their member. A failed assertion
// leaves only this helper, not its caller.
inline void RenameInCategory(CNxObjectCategory *category, const char *from, const char *to) {
  CNxObject *object = category->Lookup(from);
  ASSERT_NE(nullptr, object) << from;
  category->Remove(object, nullptr);
  object->SetName(to);
  ASSERT_TRUE(category->Add(object, nullptr)) << to;
}

// What a user does to the groups of ObjectsWithUnresolvedMember and
// kUsersWithGroup: takes "mail" out of "servers", renames "web" to "web2" and
// adds "lan"; takes "joe" out of "admins", renames "sue" to "sue2" and adds
// "ann". Each changed object is saved as the editors save it.
inline void EditGroupMembers(CNxObjectStore *store) {
  CNxObjectCategory *net = store->GetCategory(NXCAT_NETOBJ);
  auto *servers = DYNAMIC_DOWNCAST(CNxGroupObj, net->Lookup("servers"));
  ASSERT_NE(nullptr, servers);
  // "ghost" has no object and so is not among the members. The check also guarantees that the Find
  // below has a "mail" to remove.
  ASSERT_EQ((std::vector<std::string>{"web", "mail"}), MemberNames(servers));
  servers->GetMembers().RemoveAt(servers->GetMembers().Find(net->Lookup("mail")));
  RenameInCategory(net, "web", "web2");
  // Appended at the end, so the members go from web, mail to web, then web2, then web2, lan.
  servers->GetMembers().AddTail(net->Lookup("lan"));
  servers->MarkModified();

  CNxObjectCategory *users = store->GetUsers(3);
  auto *admins = DYNAMIC_DOWNCAST(CNxUserGroupObj, users->Lookup("admins"));
  ASSERT_NE(nullptr, admins);
  // The member list of a user group is read only after Fetch, here and in ExpectEditedGroups.
  ASSERT_EQ(1, admins->Fetch());
  ASSERT_EQ((std::vector<std::string>{"joe", "sue"}), MemberNames(admins));
  admins->GetMembers().RemoveAt(admins->GetMembers().Find(users->Lookup("joe")));
  RenameInCategory(users, "sue", "sue2");
  // The renamed user is saved by itself, before the group that now lists it under the new name.
  ASSERT_EQ(1, users->Lookup("sue2")->SaveToServer());
  admins->GetMembers().AddTail(users->Lookup("ann"));
  ASSERT_EQ(1, admins->SaveToServer());
  admins->MarkModified();
  // "servers" was only marked as modified, so this call is what writes its change; the user
  // objects were already saved one by one above.
  ASSERT_EQ(1, store->SaveAll());
}

// The member lists of "servers" and "admins" as a store that loads afresh reads them.
inline void ExpectEditedGroups(CNxObjectStore *fresh) {
  // Pass a store other than the edited one, since the point is to see what was saved and not what
  // is still in memory.
  ASSERT_EQ(1, fresh->Load(0x1, 0, 1));
  auto *servers = DYNAMIC_DOWNCAST(CNxGroupObj, fresh->GetCategory(NXCAT_NETOBJ)->Lookup("servers"));
  ASSERT_NE(nullptr, servers);
  EXPECT_EQ((std::vector<std::string>{"web2", "lan"}), MemberNames(servers));
  std::vector<std::string> listed;
  // The object's set is searched as well because MemberNames shows only members that have an
  // object; a name without one can be seen only here.
  for (int i = 0; i < servers->GetSet()->Count(); ++i)
    if (servers->GetSet()->KeyAt(i) == NxAtom("")) listed.push_back(servers->GetSet()->ValueAt(i)->Name().Text());
  // The unresolved name survives the save but moves: it stood between "web" and "mail" and now
  // follows the resolved members.
  EXPECT_EQ((std::vector<std::string>{"web2", "lan", "ghost"}), listed);

  auto *admins = DYNAMIC_DOWNCAST(CNxUserGroupObj, fresh->GetUsers(3)->Lookup("admins"));
  ASSERT_NE(nullptr, admins);
  ASSERT_EQ(1, admins->Fetch());
  EXPECT_EQ((std::vector<std::string>{"sue2", "ann"}), MemberNames(admins));
  listed.clear();
  for (int i = 0; i < admins->GetSet()->Count(); ++i)
    if (admins->GetSet()->KeyAt(i) == NxAtom("")) listed.push_back(admins->GetSet()->ValueAt(i)->Name().Text());
  // As with "ghost", "nobody" is kept and moves from between "joe" and "sue" to the end.
  EXPECT_EQ((std::vector<std::string>{"sue2", "ann", "nobody"}), listed);
}

// The run-time class name of what a category holds under name ("<none>" when nothing).
inline std::string ClassOf(CNxObjectCategory *category, const char *name) {
  CNxObject *object = category ? category->Lookup(name) : nullptr;
  return object ? object->GetRuntimeClass()->m_lpszClassName : "<none>";
}

// Setups the software refuses, each with the message it shows: a version
// below 300 or not a number (246), none (245), the queries missing (247).
struct RefusedSetup {
  std::string setup;
  int messageId;
};
inline std::vector<RefusedSetup> RefusedSetups() {
  std::string withoutVersion = kSetup;
  // 20 is the length of ":setup_version (300)", so the whole entry goes and the rest of the set
  // stays well formed.
  withoutVersion.replace(withoutVersion.find(":setup_version (300)"), 20, "");
  std::string withoutQueries = kSetup;
  // The key is renamed, not cut out, so the brackets still match and only the name the software
  // looks for is gone.
  withoutQueries.replace(withoutQueries.find(":queries2"), 8, ":queries9");
  std::string v299 = kSetup, vAbc = kSetup;
  // 299 is the highest whole number below the limit, so this case tests the boundary itself. The
  // setup is otherwise unchanged, so the version alone causes the refusal.
  v299.replace(v299.find("(300)"), 5, "(299)");
  vAbc.replace(vAbc.find("(300)"), 5, "(abc)");
  return {{v299, 246}, {vAbc, 246}, {withoutVersion, 245}, {withoutQueries, 247}};
}

// After a refused setup: its message the one box shown, and no menu or
// query objects.
inline void ExpectSetupRefused(const NxScriptedMessageBoxes &boxes, int messageId, CNxObjectStore *store) {
  // An assertion rather than an expectation, because Shown()[0] is read below and must exist.
  ASSERT_EQ(1u, boxes.Shown().size());
  CString expected;
  // The expected words come from the string table, not from a literal, so the check follows the id
  // even if the text is reworded.
  AfxLoadString(UINT(messageId), expected);
  EXPECT_EQ(expected.str(), boxes.Shown()[0].text);
  // kSetup does define actions, queries and targets, so the empty results from here on show that
  // none of them were kept.
  EXPECT_EQ(0, store->GetActions().GetCount());
  EXPECT_EQ(0, store->GetCategory(NXCAT_ACTIONS)->GetCount());
  EXPECT_EQ(0, store->GetCategory(NXCAT_NET_COLUMN_RULES)->GetCount());
  EXPECT_EQ(nullptr, store->GetAllTarget());
}

}  // namespace storetest
