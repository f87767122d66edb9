// Saving the object store: local set files replaced safely, and the requests
// of a save over loopback to the test server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/nxsession.h"
#include "nxset/nxsetio.h"
#include "sessionfixture.h"
#include "tests/common/storefixture.h"

using namespace storetest;

namespace {

// Saves an object store in its two modes and checks what comes out. The local tests edit objects,
// save to a folder and read the files back, often through a second store; the server tests compare
// the subjects of the requests that arrive over loopback. Shared code finds the current store
// through g_store, so a test that loads another store points g_store at it first and restores it
// before that store is destroyed. Throughout, a save does work only when something is marked
// modified, a successful save clears the marks and a failed one keeps them for the next try.
int FileMode(const std::string &path) {
  struct stat st;
  // A file that cannot be examined gives -1, which equals no permission value, so a missing file
  // fails the comparison.
  return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class StoreSaveLocal : public LocalStoreFixture {
protected:
  // A fatal failure here keeps gtest from running the test body, so the tests can rely on a loaded
  // store.
  void SetUp() override {
    LocalStoreFixture::SetUp();
    ASSERT_EQ(1, store->Load(0x1, 0, 1));
  }
  void changeWeb(const char *address) {
    // The new address goes straight into the object's set, so the object is then marked by hand
    // for the save to pick it up.
    CNxObject *web = cat(NXCAT_NETOBJ)->Lookup("web");
    SetAttrString(web->GetSet(), NxAtom("ipaddr"), address);
    web->MarkModified();
  }
  // Names in the folder other than the files the test made.
  std::vector<std::string> strayFiles(std::initializer_list<std::string> known) {
    std::vector<std::string> stray;
    // Reports only names outside the list. A listed file that is absent goes unnoticed, so the
    // tests check the files they expect separately.
    for (auto &e : std::filesystem::directory_iterator(folder.dir())) {
      std::string name = e.path().filename();
      if (std::find(known.begin(), known.end(), name) == known.end()) stray.push_back(name);
    }
    return stray;
  }
};

TEST_F(StoreSaveLocal, NothingChangedWritesNothing) {
  record();
  // Having nothing to save counts as success.
  EXPECT_EQ(1, store->SaveAll());
  EXPECT_EQ(kObjects, folder.read("objects.nxs"));
  EXPECT_FALSE(folder.exists("objects.old"));
  EXPECT_EQ(std::vector<std::string>{}, steps) << "no save step is shown when nothing is saved";
}

TEST_F(StoreSaveLocal, ChangeReplacesFileKeepingBackupAndMode) {
  // With the common umask of 022 a new file would get 0644, so finding 0640 afterwards shows that
  // the mode was carried over to the replacement.
  ASSERT_EQ(0, chmod(folder.path("objects.nxs").c_str(), 0640));
  changeWeb("10.0.0.9");
  EXPECT_EQ(1, store->IsPolicyModified());
  EXPECT_EQ(1, store->SaveAll());
  // The old copy is the previous file byte for byte.
  EXPECT_EQ(kObjects, folder.read("objects.old"));
  EXPECT_EQ(0640, FileMode(folder.path("objects.nxs")));
  EXPECT_EQ(0, store->IsObjectsModified());
  EXPECT_EQ(0, store->IsPolicyModified());
  EXPECT_EQ(0, cat(NXCAT_NETOBJ)->IsModified());

  // The file reads back with the change and every other table.
  CNxObjectStore again;
  g_store = &again;
  again.SetLocalFolder(folder.dir().c_str());
  ASSERT_EQ(1, again.Load(0x1, 0, 1));
  EXPECT_STREQ("10.0.0.9", GetAttrString(again.GetCategory(NXCAT_NETOBJ)->Lookup("web")->GetSet(), NxAtom("ipaddr")));
  EXPECT_NE(nullptr, again.GetCategory(NXCAT_NETOBJ)->Lookup("servers"));
  // The properties were not edited; they have to survive because the whole file is rewritten.
  EXPECT_STREQ("3", again.GetProperty("log_level"));
  // Restored while again still exists, or the global would be left pointing at a destroyed store.
  g_store = store.get();
  EXPECT_TRUE(strayFiles({"objects.nxs", "objects.old", "setup.nxs", "encrypt.nxs"}).empty());
}

// The write fails after the new file was complete: the ".old" name is taken
// by a folder that cannot be replaced (this works whoever runs the test).
TEST_F(StoreSaveLocal, FailedWriteLeavesFileWholeAndKeepsFlags) {
  std::filesystem::create_directory(folder.path("objects.old"));
  // Content keeps the folder from being removed as an empty one, and shows later that the save did
  // not clear it away.
  folder.write("objects.old/keep", "x");
  changeWeb("10.0.0.9");
  boxes.Answer(IDOK);
  EXPECT_EQ(0, store->SaveAll());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Error while saving set file: " + folder.path("objects.nxs"), boxes.Shown()[0].text);
  EXPECT_EQ(kObjects, folder.read("objects.nxs"));
  EXPECT_EQ("x", folder.read("objects.old/keep"));
  // The completed new file must not be left behind under a temporary name either.
  EXPECT_TRUE(strayFiles({"objects.nxs", "objects.old", "setup.nxs", "encrypt.nxs"}).empty());
  // All three marks stay, so the retry below needs no new edit.
  EXPECT_EQ(1, store->IsObjectsModified());
  EXPECT_EQ(1, store->IsPolicyModified());
  EXPECT_EQ(1, cat(NXCAT_NETOBJ)->IsModified());

  // Once the way is clear the next save writes the change.
  std::filesystem::remove_all(folder.path("objects.old"));
  EXPECT_EQ(1, store->SaveAll());
  // The backup is the original text, because the failed attempt never replaced the file.
  EXPECT_EQ(kObjects, folder.read("objects.old"));
  EXPECT_NE(std::string::npos, folder.read("objects.nxs").find("10.0.0.9"));
  EXPECT_EQ(0, store->IsPolicyModified());
}

TEST_F(StoreSaveLocal, UsersFileThatDidNotParseSurvivesSave) {
  // Two brackets are left open, so the text ends in the middle of the list.
  const std::string broken = "(users\n: (admins :type (usrgroup)\n";
  folder.write("users.nxs", broken);
  folder.write("keys.nxs", "(keys\n: (k1 :type (spi))\n)\n");
  boxes.Answer(IDOK);
  store->GetUsers(3);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(0u, boxes.Shown()[0].text.find("Error while reading set file: "));
  // The level stays below the one asked for, which records that the users were not read whole.
  // Writing them back would replace the file with an incomplete list.
  EXPECT_LT(store->GetUsersLevel(), 3);
  // Gives the save real work; with nothing modified it would write no file and the checks below
  // would prove nothing.
  changeWeb("10.0.0.9");
  EXPECT_EQ(1, store->SaveAll());
  EXPECT_EQ(broken, folder.read("users.nxs"));
  // Keys never loaded: the file is left alone.
  EXPECT_EQ("(keys\n: (k1 :type (spi))\n)\n", folder.read("keys.nxs"));
}

TEST_F(StoreSaveLocal, UserDatabaseReadWholeIsWrittenBack) {
  const std::string before = "(users\n: (admins :type (usrgroup))\n: (ops :type (usrgroup))\n)\n";
  folder.write("users.nxs", before);
  ASSERT_EQ(0, chmod(folder.path("users.nxs").c_str(), 0644));
  CNxObjectCategory *users = store->GetUsers(3);
  EXPECT_EQ(3, store->GetUsersLevel());
  EXPECT_EQ("CNxUserGroupObj", ClassOf(users, "admins"));
  // One marked user is enough to have the whole list written, so the unmarked admins must come
  // back too.
  users->Lookup("ops")->MarkModified();
  EXPECT_EQ(1, store->SaveAll());
  NxSet *back = nxset_from_string(folder.read("users.nxs").c_str());
  ASSERT_NE(nullptr, back);
  nxset_addref(back);
  EXPECT_NE(-1, FindAttrIndex(back, "", "admins"));
  EXPECT_NE(-1, FindAttrIndex(back, "", "ops"));
  nxset_release(back);
  // Unlike the keys file, the users file keeps the mode it had.
  EXPECT_EQ(0644, FileMode(folder.path("users.nxs")));
  // Named as it was read, and the file it replaced kept as the old copy.
  EXPECT_EQ(0u, folder.read("users.nxs").rfind("(users\n", 0)) << folder.read("users.nxs");
  EXPECT_EQ(before, folder.read("users.old"));

  // Keys loaded from no file at all: a new keys file, owner-only.
  store->GetKeys();
  // A missing file still counts as loaded, and that lets the save create one.
  EXPECT_EQ(1, store->GetKeysLoaded());
  EXPECT_EQ(1, store->SaveAll());
  EXPECT_EQ(0600, FileMode(folder.path("keys.nxs")));
  EXPECT_EQ(0u, folder.read("keys.nxs").rfind("(keys", 0)) << folder.read("keys.nxs");
  EXPECT_FALSE(folder.exists("keys.old")) << "there was none to keep";
}

// A keys file that others could read is kept as the old copy when the keys
// are saved, and made the owner's alone: it holds the same keys in clear.
TEST_F(StoreSaveLocal, TheKeysFileKeepsItsNameAndAnOwnerOnlyOldCopy) {
  const std::string before = "(keys\n: (0x1000 :type (spi) :cryptkey (0123456789abcdef))\n)\n";
  folder.write("keys.nxs", before);
  ASSERT_EQ(0, chmod(folder.path("keys.nxs").c_str(), 0644));
  CNxObjectCategory *keys = store->GetKeys();
  ASSERT_NE(nullptr, keys->Lookup("0x1000"));
  // Marked without an edit, so the save rewrites the file and the same key must appear in the new
  // file and in the old copy.
  keys->Lookup("0x1000")->MarkModified();
  EXPECT_EQ(1, store->SaveAll());
  std::string text = folder.read("keys.nxs");
  EXPECT_EQ(0u, text.rfind("(keys\n", 0)) << text;
  EXPECT_NE(std::string::npos, text.find("0123456789abcdef"));
  EXPECT_EQ(0600, FileMode(folder.path("keys.nxs")));
  EXPECT_EQ(before, folder.read("keys.old"));
  EXPECT_EQ(0600, FileMode(folder.path("keys.old")));
}

// A member taken out of a group or renamed leaves it; only a name that could
// not be resolved when the group was read stays listed.
TEST_F(StoreSaveLocal, GroupEditsReadBackFromTheFiles) {
  // The fixture's store was loaded before these files were written, so a second store has to read
  // them.
  folder.write("objects.nxs", ObjectsWithUnresolvedMember());
  folder.write("users.nxs", kUsersWithGroup);
  CNxObjectStore edited;
  g_store = &edited;
  edited.SetLocalFolder(folder.dir().c_str());
  ASSERT_EQ(1, edited.Load(0x1, 0, 1));
  EditGroupMembers(&edited);
  // Shares nothing with the edited store but the folder, so what it finds there came from the
  // files.
  CNxObjectStore fresh;
  g_store = &fresh;
  fresh.SetLocalFolder(folder.dir().c_str());
  ExpectEditedGroups(&fresh);
  g_store = store.get();
}

// A user renamed while no one opened its group is still its member after a
// save: the users file names the member as it is called now.
TEST_F(StoreSaveLocal, AUserRenamedStaysInTheGroupsItWasIn) {
  folder.write("users.nxs", kUsersWithGroup);
  CNxObjectStore edited;
  g_store = &edited;
  edited.SetLocalFolder(folder.dir().c_str());
  ASSERT_EQ(1, edited.Load(0x1, 0, 1));
  RenameInCategory(edited.GetUsers(3), "sue", "sue2");
  // Sets the store's mark directly and does not depend on the rename to raise it.
  edited.SetObjectsModified(1);
  ASSERT_EQ(1, edited.SaveAll());
  CNxObjectStore fresh;
  g_store = &fresh;
  fresh.SetLocalFolder(folder.dir().c_str());
  ASSERT_EQ(1, fresh.Load(0x1, 0, 1));
  auto *admins = DYNAMIC_DOWNCAST(CNxUserGroupObj, fresh.GetUsers(3)->Lookup("admins"));
  ASSERT_NE(nullptr, admins);
  ASSERT_EQ(1, admins->Fetch());
  EXPECT_EQ((std::vector<std::string>{"joe", "sue2"}), MemberNames(admins));
  // Collects the member names as stored, under the empty key. MemberNames gives the two members
  // that resolved to users; this list has a third, "nobody", which matches no user and lives on
  // only as a name.
  std::vector<std::string> listed;
  for (int i = 0; i < admins->GetSet()->Count(); ++i)
    if (admins->GetSet()->KeyAt(i) == NxAtom("")) listed.push_back(admins->GetSet()->ValueAt(i)->Name().Text());
  EXPECT_EQ((std::vector<std::string>{"joe", "sue2", "nobody"}), listed) << "the name nobody has stays";
  g_store = store.get();
}

// The same tables give the same file whatever was edited before the save:
// a group whose category was not changed names its members as a changed
// one does, not as bare references to the sets written before it.
TEST_F(StoreSaveLocal, GroupsAreWrittenInOneFormWhateverWasEdited) {
  // The first save, made with the network objects changed, is the reference for the second, made
  // with only a service changed.
  changeWeb("10.0.0.9");
  ASSERT_EQ(1, store->SaveAll());
  std::string first = folder.read("objects.nxs");
  ASSERT_NE(std::string::npos, first.find("(servers")) << first;
  CNxObject *http = cat(NXCAT_SERVOBJ)->Lookup("http");
  ASSERT_NE(nullptr, http);
  SetAttrString(http->GetSet(), NxAtom("port"), "8080");
  http->MarkModified();
  // The point of the test hangs on this: the group must now be written from a category that nobody
  // has touched.
  ASSERT_EQ(0, cat(NXCAT_NETOBJ)->IsModified());
  ASSERT_EQ(1, store->SaveAll());
  std::string expected = first;
  size_t port = expected.find(":port (80)");
  ASSERT_NE(std::string::npos, port);
  // The pattern ":port (80)" is ten characters long. It is replaced at its first occurrence and
  // the whole files are compared, so any other difference, such as a group written another way,
  // fails the test.
  expected.replace(port, 10, ":port (8080)");
  EXPECT_EQ(expected, folder.read("objects.nxs"));
}

TEST_F(StoreSaveLocal, PropertiesByName) {
  struct Case {
    const char *name, *value;
  } cases[] = {{"log_level", "3"}, {"firewall_policy", "yes"}, {"  ", ""}, {"", ""}, {"missing", ""},
               {" log_level", ""}};
  // Names are matched as given, without trimming, so " log_level" finds nothing. The answer is
  // then an empty string and not null, which EXPECT_STREQ tells apart. The quotes in the message
  // make blank names visible.
  for (const Case &c : cases) EXPECT_STREQ(c.value, store->GetProperty(c.name)) << '"' << c.name << '"';
  CNxObjectStore empty;
  EXPECT_STREQ("", empty.GetProperty("log_level"));
}

TEST_F(StoreSaveLocal, NoTablesLoadedNothingWritten) {
  CNxObjectStore empty;
  empty.SetLocalFolder(folder.dir().c_str());
  // Marked so that the save does not end early as having nothing to do. It must then fail, since
  // going on would replace a good file with an empty one.
  empty.SetObjectsModified(1);
  EXPECT_EQ(0, empty.SaveAll());
  EXPECT_EQ(kObjects, folder.read("objects.nxs"));
}

// ------------------------------------------------------------ over loopback

class StoreSaveServer : public SessionFixture {
protected:
  std::unique_ptr<CNxObjectStore> store;
  // Index of the first recorded request that newSubjects() has not yet reported.
  size_t seen = 0;

  // Fills the store from text and not by asking the server, so no request is on record when a test
  // begins.
  void SetUp() override {
    SessionFixture::SetUp();
    AddStoreStrings();
    g_session = session.get();
    store = std::make_unique<CNxObjectStore>();
    g_store = store.get();
    // The hooks read the globals at each call, so they follow later changes to g_store and
    // g_session.
    NxSetAppHooks({[] { return g_store; }, [] { return g_session; }, nullptr,
                   [](int i) { return NxMessageIdFromTable(kStoreMessageIds, i); }});
    NxSet *objects = nxset_from_string(kObjects);
    ASSERT_NE(nullptr, objects);
    // These steps build on each other: the set supplies the tables, binding ties them to the
    // categories, and the objects are then made from the bound tables.
    store->SetObjectsSet(objects);
    store->BindServerTables();
    store->CreateAllObjects();
  }
  void TearDown() override {
    // The store goes first, while the session and the globals it may reach through the hooks are
    // still there.
    store.reset();
    g_store = nullptr;
    g_session = nullptr;
    SessionFixture::TearDown();
  }
  std::vector<std::string> newSubjects() {
    auto all = server.Requests();
    std::vector<std::string> out;
    for (size_t i = seen; i < all.size(); ++i) {
      NxSet *s = nxset_from_string(all[i].second.c_str());
      // The subject is copied into a string before its set is released; a request without one
      // shows as "?".
      out.push_back(get(s, "subject") ? get(s, "subject") : "?");
      nxset_release(s);
    }
    seen = all.size();
    return out;
  }
  // Marks the object without altering it, which is enough to start a save.
  void change() { store->GetCategory(NXCAT_NETOBJ)->Lookup("web")->MarkModified(); }
};

TEST_F(StoreSaveServer, SaveSendsAllTablesThenStoresWithPermission) {
  struct Case {
    DWORD permissions;
    std::vector<std::string> subjects;
  } cases[] = {
      {0x40000, {"unload-scope", "send-conf-objects", "store-objects"}},
      {0x80000000, {"unload-scope", "send-conf-objects"}},
  };
  // Without the permission the save ends after the send, yet it still returns 1 and clears the
  // marks.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.permissions);
    store->SetPermissions(c.permissions);
    EXPECT_EQ(1, store->SaveAll());
    EXPECT_EQ(std::vector<std::string>{}, newSubjects());  // nothing changed
    change();
    EXPECT_EQ(1, store->SaveAll());
    EXPECT_EQ(c.subjects, newSubjects());
    EXPECT_EQ(0, store->IsObjectsModified());
    EXPECT_EQ(0, store->IsPolicyModified());
  }
  // The send carries every table of the objects set, not only the changed one.
  auto all = server.Requests();
  // Index 1 is the send of the first case: unload-scope came before it, and the fixture sent
  // nothing earlier.
  NxSet *send = nxset_from_string(all[1].second.c_str());
  ASSERT_NE(nullptr, send);
  nxset_addref(send);
  NxSet *objects = send->Find(NxAtom("body"))->Find(NxAtom("objects"));
  ASSERT_NE(nullptr, objects);
  for (const char *table : {"netobj", "servobj", "resourcesobj", "timeobj", "servers", "props", "anyobj"})
    EXPECT_NE(nullptr, objects->Find(NxAtom(table))) << table;
  EXPECT_NE(-1, FindAttrIndex(objects->Find(NxAtom("netobj")), "", "web"));
  nxset_release(send);
}

TEST_F(StoreSaveServer, RefusedSendKeepsFlagsAndNextSaveResends) {
  store->SetPermissions(0x40000);
  ASSERT_TRUE(server.Rule("subject=send-conf-objects status=error code=77 errtext=Refused"));
  change();
  boxes.Answer(IDOK);
  EXPECT_EQ(0, store->SaveAll());
  // The sequence stops at the refusal, so the server is not asked to store what it did not accept.
  EXPECT_EQ((std::vector<std::string>{"unload-scope", "send-conf-objects"}), newSubjects());
  EXPECT_EQ(1, store->IsObjectsModified());
  EXPECT_EQ(1, store->IsPolicyModified());
  EXPECT_EQ(1, store->GetCategory(NXCAT_NETOBJ)->IsModified());
  // No new change is made: the kept marks alone start the save, and it begins again from
  // unload-scope. The rule was used up by the first attempt.
  EXPECT_EQ(1, store->SaveAll());
  EXPECT_EQ((std::vector<std::string>{"unload-scope", "send-conf-objects", "store-objects"}), newSubjects());
  EXPECT_EQ(0, store->IsPolicyModified());

  // A refused store-objects leaves the policy modified.
  ASSERT_TRUE(server.Rule("subject=store-objects status=error code=78 errtext=Locked"));
  change();
  boxes.Answer(IDOK);
  // Here the send itself went through and only the last step was refused, which is still a failed
  // save.
  EXPECT_EQ(0, store->SaveAll());
  EXPECT_EQ(1, store->IsPolicyModified());
}

TEST_F(StoreSaveServer, UsersByLevelAndKeysUntilLoaded) {
  ASSERT_TRUE(server.Rule("subject=get-users-list count=2 body=(body :group (g : (admins :type (usrgroup))))"));
  // Level 1 asks for the groups and level 3 for everything. The second call for 3 and the later
  // one for 2 are covered by what is already loaded, so four calls make two requests.
  store->GetUsers(1);
  store->GetUsers(3);
  store->GetUsers(3);
  store->GetUsers(2);
  auto all = server.Requests();
  ASSERT_EQ(2u, all.size());
  std::vector<std::string> types;
  for (auto &r : all) {
    NxSet *s = nxset_from_string(r.second.c_str());
    NxSet *body = s->Find(NxAtom("body"));
    types.push_back(GetAttrString(body, NxAtom("type")));
    EXPECT_STREQ("All Users", GetAttrString(body, NxAtom("group")));
    nxset_release(s);
  }
  EXPECT_EQ((std::vector<std::string>{"groups", "all"}), types);
  // Both replies carry admins, yet it is listed once.
  EXPECT_EQ(1, store->GetCategory(NXCAT_USERS)->GetCount());
  EXPECT_EQ("CNxUserGroupObj", ClassOf(store->GetCategory(NXCAT_USERS), "admins"));
  // The requests were read directly above, so the mark is moved past them and newSubjects()
  // reports only those for keys.
  seen = all.size();

  // Two rules for one subject are used in turn: the first call for keys meets the error, the
  // second gets the list.
  ASSERT_TRUE(server.Rule("subject=get-keys-list status=error code=9 errtext=Busy"));
  ASSERT_TRUE(server.Rule("subject=get-keys-list body=(body :SPIlist (l : (k1 :type (spi))))"));
  boxes.Answer(IDOK);
  store->GetKeys();
  // A failed fetch does not count as loaded, so the next call asks again. After the success the
  // third call sends nothing, which leaves two requests for three calls.
  EXPECT_EQ(0, store->GetKeysLoaded());
  store->GetKeys();
  EXPECT_EQ(1, store->GetKeysLoaded());
  EXPECT_EQ("CNxSpiKeyObj", ClassOf(store->GetCategory(NXCAT_KEYS), "k1"));
  store->GetKeys();
  EXPECT_EQ((std::vector<std::string>{"get-keys-list", "get-keys-list"}), newSubjects());
}

}  // namespace
