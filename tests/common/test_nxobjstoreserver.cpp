// The store against the test server's objects database over loopback: load,
// save, reload, and following another client's changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/nxkeyobj.h"
#include "common/nxupdatedata.h"
#include "common/nxusrobj.h"
#include "platform/qt/window.h"
#include "sessionfixture.h"
#include "tests/common/storefixture.h"

using namespace storetest;

namespace {

struct ReloadWindow : CWnd {
  CNxObjectStore *store = nullptr;
  std::vector<WPARAM> commands;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(wParam);
    if (wParam == 32878) NxReloadAfterUpdate(store, nullptr, nullptr);
    return TRUE;
  }
};

class StoreDatabase : public SessionFixture {
protected:
  TempFolder source;
  std::string privateDir;
  std::unique_ptr<CNxObjectStore> store;

  void SetUp() override {
    SessionFixture::SetUp();
    AddStoreStrings();
    source.write("objects.nxs", kObjects);
    source.write("setup.nxs", kSetup);
    source.write("encrypt.nxs", kEncrypt);
    source.write("users.nxs", "(users\n: (admins :type (usrgroup))\n: (joe :type (user))\n)\n");
    source.write("keys.nxs", "(keys\n: (k1 :type (spi))\n)\n");
    source.write("global-names.nxs", "(names :web (x) :corp-net (x))\n");
    std::string answer = server.Command("database " + source.dir());
    ASSERT_EQ(0u, answer.find("ok ")) << answer;
    privateDir = answer.substr(3);
    g_session = session.get();
    NxSetAppHooks({[] { return g_store; }, [] { return g_session; }, nullptr,
                   [](int i) { return NxMessageIdFromTable(kStoreMessageIds, i); }});
    store = std::make_unique<CNxObjectStore>();
    store->SetSession(session.get());
    g_store = store.get();
  }
  void TearDown() override {
    store.reset();
    g_store = nullptr;
    g_session = nullptr;
    SessionFixture::TearDown();
  }
};

TEST_F(StoreDatabase, LoadsSavesAndReloads) {
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  ASSERT_EQ(1, store->LoadEncryptionMethods());
  EXPECT_EQ(4, store->GetCategory(NXCAT_NETOBJ)->GetCount());
  EXPECT_EQ(5, store->GetActions().GetCount());
  EXPECT_EQ(1, store->IsGlobalObjectName("corp-net"));
  EXPECT_EQ(0, store->IsGlobalObjectName("lan"));
  // Connected, the session encodes with the store's definitions, which hold the tables only.
  EXPECT_EQ(store->GetDefinitions(), session->GetDefinitions());
  EXPECT_EQ(nullptr, store->GetDefinitions()->Find(NxAtom("actobj")));
  NxSet *encrypt = store->GetCategory(NXCAT_ACTIONS)->Lookup("Encrypt")->GetSet();
  EXPECT_STREQ("3DES", GetAttrString(encrypt->Find(NxAtom("isakmp")), NxAtom("encryption")));

  CNxObject *web = store->GetCategory(NXCAT_NETOBJ)->Lookup("web");
  SetAttrString(web->GetSet(), NxAtom("ipaddr"), "10.1.1.1");
  web->MarkModified();
  store->SetPermissions(0x40000);
  ASSERT_EQ(1, store->SaveAll());
  EXPECT_EQ(kObjects, source.read("objects.nxs"));  // the server works on its own copy

  ASSERT_EQ(1, store->Reload(0, 0));
  web = store->GetCategory(NXCAT_NETOBJ)->Lookup("web");
  ASSERT_NE(nullptr, web);
  EXPECT_STREQ("10.1.1.1", GetAttrString(web->GetSet(), NxAtom("ipaddr")));
  EXPECT_EQ(5, store->GetActions().GetCount());

  CNxObjectCategory *users = store->GetUsers(1);
  EXPECT_EQ("CNxUserGroupObj", ClassOf(users, "admins"));
  EXPECT_EQ(nullptr, users->Lookup("joe"));
  store->GetUsers(3);
  EXPECT_EQ(3, store->GetUsersLevel());
  EXPECT_EQ("CNxUserObj", ClassOf(users, "joe"));
  CNxObjectCategory *keys = store->GetKeys();
  EXPECT_EQ(1, store->GetKeysLoaded());
  EXPECT_EQ("CNxSpiKeyObj", ClassOf(keys, "k1"));
}

// A reload the server refuses or leaves unanswered at any of its requests
// lets nothing go: the objects, the setup and the methods stay the ones
// loaded before, and it tells which of the two it was. The late answer of
// the request that gave up waiting goes to the follower with its subject.
TEST_F(StoreDatabase, AReloadThatDoesNotGoThroughKeepsEveryObject) {
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  ASSERT_EQ(1, store->LoadEncryptionMethods());
  std::vector<std::string> late;
  int owner = 0;
  store->FollowLateLoads(&owner, [&late](const char *subject, NxSet *reply) {
    late.push_back(std::string(subject) + ":" + GetAttrString(reply, NxAtom("status")));
  });
  struct Case {
    const char *rule;
    int unanswered;  // the request that gets no answer (1: the first), or 0 when refused
  } cases[] = {
      {"subject=unload-scope mode=hold", 1},
      {"subject=load-conf-objects status=error code=5 errtext=gone", 0},
      {"subject=load-conf-objects mode=hold", 2},
      {"subject=get-global-object-names mode=hold", 3},
      {"subject=load-setup-objects status=error code=5 errtext=locked", 0},
      {"subject=load-setup-objects body=(body :objects (setup :setup_version (100)))", 0},
      {"subject=load-encryption-methods status=error code=5", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    CNxObject *web = store->GetCategory(NXCAT_NETOBJ)->Lookup("web");
    NxSet *setup = store->GetSetupSet(), *methods = store->GetEncryptionMethods();
    CNxObject *action = store->GetActions().GetCount() ? (CNxObject *)store->GetActions().GetHead() : nullptr;
    ASSERT_TRUE(server.Rule(c.rule));
    const int sent = session->GetSequence();
    const size_t recorded = server.Requests().size();
    bool moved = false;
    if (c.unanswered)
      NxSetIdleHandler([&, c](LONG) {
        if (!moved && session->GetSequence() >= sent + c.unanswered) {
          server.WaitRequests(recorded + size_t(c.unanswered));
          clock.Advance(15001);
          moved = true;
        }
        return FALSE;
      });
    // "No response from server!", or the old setup's warning.
    if (c.unanswered || strstr(c.rule, "body=")) boxes.Answer(IDOK);
    // The reload as a program runs it: in a run of the session, which
    // says whether the work was answered.
    session->BeginRun(this, nullptr, false);
    EXPECT_EQ(0, store->Reload(0, 0, 1));
    const CNxSession::RunEnd end = session->EndRun();
    EXPECT_EQ(c.unanswered || strstr(c.rule, "body=") ? 1u : 0u, boxes.Shown().size());
    NxSetIdleHandler(nullptr);
    EXPECT_EQ(c.unanswered != 0, !end.Known());
    CString subject, reason;
    EXPECT_EQ(c.unanswered || strstr(c.rule, "body=") ? 0 : 1, store->GetLoadRefusal(subject, reason));
    EXPECT_EQ(web, store->GetCategory(NXCAT_NETOBJ)->Lookup("web")) << "the same object, alive";
    EXPECT_STREQ("web", web->GetName());
    EXPECT_EQ(setup, store->GetSetupSet());
    EXPECT_EQ(methods, store->GetEncryptionMethods());
    EXPECT_EQ(action, store->GetActions().GetCount() ? (CNxObject *)store->GetActions().GetHead() : nullptr);
    if (c.unanswered) {
      ASSERT_EQ("ok", server.Command("release"));
      pumpUntil([&] { return !late.empty(); });
      ASSERT_EQ(1u, late.size());
      late.clear();
    }
    boxes.Clear();
  }
  // Answered: everything is read again.
  session->BeginRun(this, nullptr, false);
  ASSERT_EQ(1, store->Reload(0, 0, 1));
  ASSERT_EQ(1, store->LoadEncryptionMethods());
  const CNxSession::RunEnd end = session->EndRun();
  EXPECT_NE(nullptr, store->GetCategory(NXCAT_NETOBJ)->Lookup("web"));
  EXPECT_NE(nullptr, store->GetEncryptionMethods());
  EXPECT_TRUE(end.Known());
  EXPECT_FALSE(end.refused);
  store->FollowLateLoads(nullptr, nullptr);
  EXPECT_TRUE(late.empty());
}

// A member taken out of a group or renamed leaves it on the server too; only
// a name that could not be resolved when the group was read stays listed.
TEST_F(StoreDatabase, GroupEditsReadBackFromTheServer) {
  source.write("objects.nxs", ObjectsWithUnresolvedMember());
  source.write("users.nxs", kUsersWithGroup);
  ASSERT_EQ(0u, server.Command("database " + source.dir()).find("ok "));
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  store->SetPermissions(0x40000);
  EditGroupMembers(store.get());
  store = std::make_unique<CNxObjectStore>();
  store->SetSession(session.get());
  g_store = store.get();
  ExpectEditedGroups(store.get());
}

// A saved wizard object whose removal the server refuses stays, registered
// and listed in its table, as a refused removal leaves any object.
TEST_F(StoreDatabase, RefusedRemovalKeepsADiscardedWizardObject) {
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  CNxObjectCategory *net = store->GetCategory(NXCAT_NETOBJ);
  CNxObject *web = net->Lookup("web");
  ASSERT_NE(nullptr, web);
  web->AddFlags(NXOBJ_WIZARD_SAVED);
  auto listed = [&] { return FindAttrIndex(net->GetTable(), "", "web") != -1; };
  ASSERT_TRUE(listed());
  ASSERT_TRUE(server.Rule("subject=remove-net-obj status=error code=5 errtext=locked"));
  boxes.Answer(IDOK);
  store->DiscardWizardObjects(1, nullptr);
  EXPECT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(web, net->Lookup("web"));
  EXPECT_TRUE(listed());
  EXPECT_TRUE(web->GetFlags() & NXOBJ_WIZARD_SAVED);

  // Taken, the removal lets both go.
  store->DiscardWizardObjects(1, nullptr);
  EXPECT_EQ(nullptr, net->Lookup("web"));
  EXPECT_FALSE(listed());
}

// Users, templates, groups and SPI keys fetch, save and delete themselves
// against the database's user and key files.
TEST_F(StoreDatabase, UserDatabaseAndKeyObjectsLiveInTheirFiles) {
  auto fileHas = [&](const char *file, const char *name, const char *note) {
    std::ifstream in(privateDir + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    NxSet *list = nxset_from_string(text.str().c_str());
    if (!list) return std::string("<unreadable>");
    nxset_addref(list);
    NxSet *entry = FindAttrValue(list, "", name);
    std::string found = entry ? GetAttrString(entry, NxAtom(note)) : "<absent>";
    nxset_release(list);
    return found;
  };
  struct Kind {
    const CRuntimeClass *cls;
    const char *name, *type, *file;
  } kinds[] = {
      {RUNTIME_CLASS(CNxUserTemplateObj), "night", "template", "users.nxs"},
      {RUNTIME_CLASS(CNxUserObj), "ann", "user", "users.nxs"},
      {RUNTIME_CLASS(CNxUserGroupObj), "ops", "usrgroup", "users.nxs"},
      {RUNTIME_CLASS(CNxExternalUserGroupObj), "staff", "extgroup", "users.nxs"},
      {RUNTIME_CLASS(CNxSpiKeyObj), "k9", "spi", "keys.nxs"},
  };
  auto make = [](const Kind &k, const std::string &text) {
    std::unique_ptr<CNxObject> object(DYNAMIC_DOWNCAST(CNxObject, k.cls->CreateObject()));
    object->AttachSet(nxset_from_string(text.c_str()));
    return object;
  };
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.name);
    // Not there yet: the get- is refused with the server's text.
    std::unique_ptr<CNxObject> reader = make(k, std::string("(") + k.name + ")");
    boxes.Answer(IDOK);
    EXPECT_EQ(0, reader->Fetch());
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("no such entry", boxes.Shown()[0].text);
    boxes.Clear();

    std::unique_ptr<CNxObject> writer = make(k, std::string("(") + k.name + " :type (" + k.type + ") :comments (one))");
    EXPECT_EQ(1, writer->SaveToServer());
    EXPECT_EQ("one", fileHas(k.file, k.name, "comments"));
    SetAttrString(writer->GetSet(), NxAtom("comments"), "two");
    EXPECT_EQ(1, writer->SaveToServer());
    EXPECT_EQ("two", fileHas(k.file, k.name, "comments"));

    EXPECT_EQ(1, reader->Fetch());
    EXPECT_STREQ("two", GetAttrString(reader->GetSet(), NxAtom("comments")));
    EXPECT_STREQ(k.type, GetAttrString(reader->GetSet(), NxAtom("type")));

    EXPECT_EQ(1, writer->RemoveFromServer());
    EXPECT_EQ("<absent>", fileHas(k.file, k.name, "comments"));
    boxes.Answer(IDOK);
    EXPECT_EQ(0, writer->RemoveFromServer());
    EXPECT_EQ(1u, boxes.Shown().size());
    boxes.Clear();
  }
  // What the files held from the start is served too, and the others stay.
  std::unique_ptr<CNxObject> joe = make(kinds[1], "(joe)");
  EXPECT_EQ(1, joe->Fetch());
  EXPECT_STREQ("user", GetAttrString(joe->GetSet(), NxAtom("type")));
  EXPECT_EQ("", fileHas("users.nxs", "admins", "comments"));
  EXPECT_EQ("", fileHas("keys.nxs", "k1", "comments"));
  EXPECT_EQ(kObjects, source.read("objects.nxs"));
}

// Setups the software refuses, served by the database: the message, a failed
// load, no menu or query objects; the objects came first.
TEST_F(StoreDatabase, RefusedSetupsFromTheServer) {
  for (const RefusedSetup &c : RefusedSetups()) {
    SCOPED_TRACE(c.messageId);
    source.write("setup.nxs", c.setup);
    ASSERT_EQ(0u, server.Command("database " + source.dir()).find("ok "));
    store = std::make_unique<CNxObjectStore>();
    store->SetSession(session.get());
    g_store = store.get();
    boxes.Clear();
    boxes.Answer(IDOK);
    EXPECT_EQ(0, store->Load(0x1, 0, 1));
    ExpectSetupRefused(boxes, c.messageId, store.get());
    EXPECT_EQ(4, store->GetCategory(NXCAT_NETOBJ)->GetCount());
  }
}

// The checksum and the duplicate count that the server computes over its
// copy agree with the client's tables exactly when they hold the same names.
TEST_F(StoreDatabase, ChecksumAndDuplicatesFollowWhatTheServerHolds) {
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  EXPECT_EQ(1, store->VerifyChecksum(nullptr));
  EXPECT_EQ(0, store->CheckDuplicates(nullptr));
  EXPECT_EQ(0, store->CountLocalDuplicates(nullptr));

  // A service named as a host, not yet saved.
  NxSet *twin = new NxSet(NxAtom("web"));
  SetAttrString(twin, NxAtom("type"), "tcp");
  store->m_servobj->Add(NxAtom(""), twin);
  EXPECT_EQ(1, store->CountLocalDuplicates(nullptr));
  EXPECT_EQ(0, store->CheckDuplicates(nullptr));
  EXPECT_EQ(0, store->VerifyChecksum(nullptr));

  store->GetCategory(NXCAT_SERVOBJ)->Lookup("http")->MarkModified();
  store->SetPermissions(0x40000);
  ASSERT_EQ(1, store->SaveAll());
  EXPECT_EQ(1, store->CheckDuplicates(nullptr));
  EXPECT_EQ(1, store->VerifyChecksum(nullptr));

  // A refused request: 0 for the checksum, -2 for the count; without a session -1.
  ASSERT_TRUE(server.Rule("subject=chksum-conf-objects status=error code=5 errtext=Busy"));
  ASSERT_TRUE(server.Rule("subject=chkdup-conf-objects status=error code=5 errtext=Busy"));
  boxes.Answer(IDOK).Answer(IDOK);
  EXPECT_EQ(0, store->VerifyChecksum(nullptr));
  EXPECT_EQ(-2, store->CheckDuplicates(nullptr));
  store->SetSession(nullptr);
  g_session = nullptr;
  EXPECT_EQ(-1, store->CheckDuplicates(nullptr));
  EXPECT_EQ(0, store->VerifyChecksum(nullptr));
  EXPECT_EQ(1, store->CountLocalDuplicates(nullptr));
}

// A target's store: the target's objects; the setup and the encryption
// methods asked of the server as for the main store (the setup then names the
// target's own object tables); its own definitions lent to the session and
// given back.
TEST_F(StoreDatabase, TargetObjectsLoadBesideTheMainStore) {
  std::filesystem::create_directories(source.path("targets"));
  source.write("targets/fw1.nxs", "(objects :netobj (\n: (dmz :type (network))) :servobj (\n))\n");
  ASSERT_EQ(0u, server.Command("database " + source.dir()).find("ok "));
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  ASSERT_EQ(1, store->LoadEncryptionMethods());
  NxSet *mainDefinitions = store->GetDefinitions();
  {
    CNxObjectStore target;
    target.SetSession(session.get());
    size_t asked = server.Requests().size();
    ASSERT_EQ(1, target.LoadTargetObjects(0, "fw1", store.get()));
    std::vector<NxSet *> sent = requests();
    std::vector<std::string> subjects;
    for (size_t i = asked; i < sent.size(); ++i) subjects.push_back(get(sent[i], "subject") ? get(sent[i], "subject") : "");
    ASSERT_FALSE(subjects.empty());
    EXPECT_EQ("load-target-objects", subjects[0]);
    EXPECT_STREQ("fw1", get(sent[asked]->Find(NxAtom("body")), "target"));
    EXPECT_NE(subjects.end(), std::find(subjects.begin(), subjects.end(), "load-setup-objects"));
    EXPECT_NE(subjects.end(), std::find(subjects.begin(), subjects.end(), "load-encryption-methods"));
    Release(sent);
    EXPECT_EQ(1, target.GetCategory(NXCAT_NETOBJ)->GetCount());
    EXPECT_NE(nullptr, target.GetCategory(NXCAT_NETOBJ)->Lookup("dmz"));
    EXPECT_STREQ("fw1", target.GetTargetName());
    EXPECT_EQ(5, target.GetActions().GetCount());
    EXPECT_NE(nullptr, target.GetEncryptionMethods());
    EXPECT_EQ(target.GetDefinitions(), session->GetDefinitions());
    EXPECT_NE(mainDefinitions, session->GetDefinitions());
    // The main store is untouched.
    EXPECT_EQ(4, store->GetCategory(NXCAT_NETOBJ)->GetCount());
  }
  EXPECT_EQ(mainDefinitions, session->GetDefinitions());

  // Unknown and unsafe target names are refused by the server; nothing is made.
  for (const char *name : {"fw2", "../objects"}) {
    SCOPED_TRACE(name);
    CNxObjectStore target;
    target.SetSession(session.get());
    boxes.Clear();
    boxes.Answer(IDOK);
    EXPECT_EQ(0, target.LoadTargetObjects(0, name, store.get()));
    EXPECT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ(0, target.GetCategory(NXCAT_NETOBJ)->GetCount());
  }
}

TEST_F(StoreDatabase, LockGoesToTheFirstClient) {
  CNxSession other;
  ASSERT_EQ(1, other.ConnectSocket("127.0.0.1", "rule-editor"));
  auto lock = [](CNxSession &s, std::string *granted, std::string *params) {
    NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
    SetAttrString(body, NxAtom("requested-permissions"), "40080");
    NxSet *reply = nullptr;
    int result = s.SendCommand("lock-database", body, &reply, 0, 1, 0, 1);
    nxset_release(body);
    *granted = GetAttrString(reply ? reply->Find(NxAtom("body")) : nullptr, NxAtom("granted-permissions"));
    *params = GetAttrString(reply, NxAtom("error-params"));
    nxset_release(reply);
    return result;
  };
  std::string granted, params;
  EXPECT_EQ(0, lock(*session, &granted, &params));
  EXPECT_EQ("40080", granted);
  EXPECT_EQ(0, lock(other, &granted, &params));
  EXPECT_EQ("1240", granted);
  ASSERT_EQ("ok", server.Command("lockmode error"));
  EXPECT_EQ(600, lock(other, &granted, &params));
  EXPECT_FALSE(params.empty());
  EXPECT_EQ(0, lock(*session, &granted, &params));  // the holder may ask again
}

TEST_F(StoreDatabase, OtherClientFollowsChangesFromItsMainLoop) {
  // Client B: its own session, store, reload window and update handler.
  CNxSession sessionB;
  ASSERT_EQ(1, sessionB.ConnectSocket("127.0.0.1", "rule-editor"));
  CNxObjectStore storeB;
  storeB.SetSession(&sessionB);
  ASSERT_EQ(1, storeB.Load(0x1, 0, 1));
  std::vector<std::string> steps;
  storeB.SetStatusHandler(new RecordingStatus(&steps));
  ReloadWindow window;
  window.store = &storeB;
  g_session = &sessionB;
  auto handler = std::make_unique<CNxUpdateDataHandler>(32878, &window);
  g_session = session.get();
  storeB.SetCopyBufferA(storeB.GetCategory(NXCAT_NETOBJ)->Lookup("web"));

  // Client A saves a change.
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  CNxObject *mail = store->GetCategory(NXCAT_NETOBJ)->Lookup("mail");
  SetAttrString(mail->GetSet(), NxAtom("ipaddr"), "10.2.2.2");
  mail->MarkModified();
  ASSERT_EQ(1, store->SaveAll());

  // A request of B's that is waiting for its reply lets the notice in but not the reload.
  ASSERT_TRUE(server.Rule("subject=get-keys-list body=(body :SPIlist (l))"));
  storeB.GetKeys();
  pumpUntil([&] { return !window.commands.empty(); });
  EXPECT_EQ((std::vector<WPARAM>{32878}), window.commands);
  CNxObject *mailB = storeB.GetCategory(NXCAT_NETOBJ)->Lookup("mail");
  ASSERT_NE(nullptr, mailB);
  EXPECT_STREQ("10.2.2.2", GetAttrString(mailB->GetSet(), NxAtom("ipaddr")));
  EXPECT_EQ(5, storeB.GetActions().GetCount());
  EXPECT_EQ(DWORD(0x1), storeB.GetProductMask());
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ("text:Reload successful", steps.back());
  EXPECT_EQ(sessionB.GetDefinitions(), storeB.GetDefinitions());
  // The held object went with the old tables: the slot is empty, not dangling.
  EXPECT_EQ(nullptr, storeB.m_copyBufferA);
  storeB.SetCopyBufferA(mailB);
  EXPECT_EQ(mailB, storeB.m_copyBufferA);

  // Destroying the handler stops the posting.
  handler.reset();
  EXPECT_EQ(nullptr, sessionB.FindHandler("nxm-update-data"));
}

TEST_F(StoreDatabase, NoticeDuringAWaitingRequestIsDeferred) {
  ReloadWindow window;
  window.store = store.get();
  ASSERT_EQ(1, store->Load(0x1, 0, 1));
  CNxUpdateDataHandler handler(32878, &window);
  // The notice comes while a request waits for its reply.
  ASSERT_TRUE(server.Rule("subject=get-keys-list notify=nxm-update-data body=(body :SPIlist (l))"));
  store->GetKeys();
  EXPECT_TRUE(window.commands.empty());
  EXPECT_TRUE(NxHasMessage(NX_MSG_ALL));
  pumpUntil([&] { return window.commands.size() == 1; });
  EXPECT_EQ(4, store->GetCategory(NXCAT_NETOBJ)->GetCount());
}

}  // namespace
