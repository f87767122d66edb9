// The requests of the objects kept outside the objects database (SPI keys,
// users, templates, user groups), over loopback to the test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/nxkeyobj.h"
#include "familiesfixture.h"
#include "sessionfixture.h"

namespace {

class FamilyRequestsTest : public SessionFixture {
protected:
  void SetUp() override {
    SessionFixture::SetUp();
    g_testSession = session.get();
    InstallStoreHooks([](int i) { return NxMessageIdFromTable(kMessageIds, i); });
  }
  void TearDown() override {
    g_testSession = nullptr;
    SessionFixture::TearDown();
  }

  // The requests recorded since the last call, parsed (released by the caller).
  std::vector<NxSet *> newRequests() {
    std::vector<NxSet *> all = requests();
    std::vector<NxSet *> fresh(all.begin() + std::min(all.size(), seen), all.end());
    for (size_t i = 0; i < std::min(all.size(), seen); ++i) nxset_release(all[i]);
    seen = all.size();
    return fresh;
  }
  // The single new request's subject and its body's entry under key.
  void expectOne(const char *subject, const char *key, std::string *entryText) {
    std::vector<NxSet *> r = newRequests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_STREQ(get(r[0], "subject"), subject);
    NxSet *body = r[0]->Find(NxAtom("body"));
    NxSet *entry = body ? body->Find(NxAtom(key)) : nullptr;
    ASSERT_NE(entry, nullptr);
    const char *text = nxset_to_string(nullptr, 0, entry);
    *entryText = text ? text : "";
    Release(r);
  }

  CNxObject *add(const CRuntimeClass *cls, int category, const char *text) {
    CNxObject *object = DYNAMIC_DOWNCAST(CNxObject, cls->CreateObject());
    object->AttachSet(nxset_from_string(text));
    EXPECT_TRUE(loaded.store.GetCategory(category)->Add(object, nullptr));
    return object;
  }

  FamiliesStore loaded;
  size_t seen = 0;
};

}  // namespace

TEST_F(FamilyRequestsTest, SpiKeyFetchSaveAndDelete) {
  CNxObject *key = add(RUNTIME_CLASS(CNxSpiKeyObj), NXCAT_KEYS, "(k1 :type (spi) :spi (100))");
  NxSet *before = key->GetSet();

  // A reply that lacks the key's entry leaves the set alone.
  ASSERT_TRUE(server.Rule("subject=get-spi-key body=(body :other (x))"));
  EXPECT_EQ(key->Fetch(), 0);
  EXPECT_EQ(key->GetSet(), before);
  std::string sent;
  expectOne("get-spi-key", "spi", &sent);
  EXPECT_NE(sent.find("k1"), std::string::npos) << sent;

  // An error: shown with the server's text; the set stays.
  ASSERT_TRUE(server.Rule("subject=get-spi-key status=error code=7 errtext=No%20such%20key"));
  boxes.Answer(IDOK);
  EXPECT_EQ(key->Fetch(), 0);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "No such key");
  EXPECT_STREQ(GetAttrString(key->GetSet(), "spi"), "100");
  newRequests();

  // The reply's entry becomes the set; the fetched flag is not this class's business.
  ASSERT_TRUE(server.Rule("subject=get-spi-key body=(body :spi (k1 :type (spi) :spi (200) :auth (md5)))"));
  EXPECT_EQ(key->Fetch(), 1);
  EXPECT_STREQ(key->GetName(), "k1");
  EXPECT_STREQ(GetAttrString(key->GetSet(), "spi"), "200");
  EXPECT_STREQ(GetAttrString(key->GetSet(), "auth"), "md5");
  EXPECT_FALSE(key->GetFlags() & NXOBJ_FETCHED);
  newRequests();

  // Save sends the set itself.
  ASSERT_TRUE(server.Rule("subject=set-spi-key"));
  EXPECT_EQ(key->SaveToServer(), 1);
  expectOne("set-spi-key", "spi", &sent);
  EXPECT_NE(sent.find("md5"), std::string::npos) << sent;
  ASSERT_TRUE(server.Rule("subject=set-spi-key status=error code=3 errtext=Refused"));
  boxes.Answer(IDOK);
  EXPECT_EQ(key->SaveToServer(), 0);
  newRequests();

  // A refused delete reports it, so the caller keeps the key; the object stays registered either way.
  ASSERT_TRUE(server.Rule("subject=delete-spi-key status=error code=3 errtext=In%20use"));
  boxes.Answer(IDOK);
  EXPECT_EQ(key->RemoveFromServer(), 0);
  expectOne("delete-spi-key", "spi", &sent);
  EXPECT_NE(sent.find("200"), std::string::npos) << "the whole set is sent: " << sent;
  ASSERT_TRUE(server.Rule("subject=delete-spi-key"));
  EXPECT_EQ(key->RemoveFromServer(), 1);
  EXPECT_EQ(loaded.store.GetCategory(NXCAT_KEYS)->Lookup("k1"), key);
  newRequests();
}
