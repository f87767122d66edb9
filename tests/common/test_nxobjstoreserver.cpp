// The store against the test server's objects database over loopback: load,
// save, reload, and following another client's changes.
#include <gtest/gtest.h>

#include "common/nxupdatedata.h"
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
  EXPECT_NE(nullptr, users->Lookup("admins"));
  EXPECT_EQ(nullptr, users->Lookup("joe"));
  store->GetUsers(3);
  EXPECT_EQ(3, store->GetUsersLevel());
  store->GetKeys();
  EXPECT_EQ(1, store->GetKeysLoaded());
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
