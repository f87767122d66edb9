// Manual IPsec keys in the running editor: the keys manager of the Manage
// menu and the SPI page, against the test server on the bundled policy and
// in local mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/nxkeyobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxprop.h"
#include "common/nxsession.h"
#include "common/registryfuncs.h"
#include "nxcrypto/nxwipe.h"
#include "nxset/nxset.h"
#include "nxu/error.h"
#include "platform/core/apphooks.h"
#include "platform/qt/afxids.h"
#include "platform/qt/menu.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/rulesdoc.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/rulefixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/keyservice.h"
#include "tests/support/filetext.h"
#include "tests/support/memscan.h"
#include "vpn/res/rwkeyres.h"

namespace {

enum : UINT { kManageKeys = 32879, kNewSpi = 32881 };

class SpiKeys : public EditorServerFixture<AppFixture> {
protected:
  std::string database;  // the server's own copy of the policy

  // Serves the policy and connects (after the control lines in `first`).
  void Serve(const std::vector<std::string> &first = {})
  {
    for (const std::string &line : first)
      ASSERT_EQ("ok", server->Command(line));
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  std::vector<std::string> TakeBoxes()
  {
    std::vector<std::string> texts;
    for (const auto &box : boxes.Shown())
      texts.push_back(box.text);
    boxes.Clear();
    return texts;
  }
  static std::string Text(NxDialogDriver &d, int id) { return d.Text(id).GetString(); }
  static NxSet *SheetSet(NxDialogDriver &d) { return static_cast<CNxPropertySheet *>(d.Sheet())->set; }
  std::vector<std::string> Subjects()
  {
    std::vector<std::string> out;
    for (auto &r : server->Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      NxSet *subject = s ? s->Find(NxAtom("subject")) : nullptr;
      if (subject)
        out.push_back(subject->Name().Text());
      if (s)
        nxset_release(s);
    }
    return out;
  }
  // Runs the keys manager with `step` on its dialog and `more` for what it opens.
  void Manager(std::function<void(NxDialogDriver &)> step, std::function<void(NxDialogScript &)> more = nullptr)
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, step);
    if (more)
      more(script);
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(kManageKeys));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  CNxObject *Key(const char *name) { return GetObjectStore()->GetKeys()->Lookup(name); }
  // Manage > Keys, New > Spi, OK: runs `step` on the new key's sheet.
  void NewSpiKey(std::function<void(NxDialogDriver &)> step)
  {
    NxPopupMenuScript menus;
    menus.Pick(kNewSpi);
    Manager(
        [&](NxDialogDriver &d) {
          d.Click(IDC_ADDOBJ_NEW);
          d.Click(IDOK);
        },
        [&](NxDialogScript &s) { s.Expect("Manual IPSEC", step); });
  }
  // The server's requests about SPI keys, in their order.
  std::vector<std::string> SpiKeyRequests()
  {
    std::vector<std::string> out;
    for (const std::string &s : Subjects())
      if (s.find("spi-key") != std::string::npos)
        out.push_back(s);
    return out;
  }
  // Edits a stored key in its sheet.
  int EditKey(const char *name, std::function<void(NxDialogDriver &)> step)
  {
    NxDialogScript script;
    script.Expect("Manual IPSEC", step);
    int result = Key(name)->Edit();
    EXPECT_EQ(script.Remaining(), 0u);
    return result;
  }
};

// Manage > Keys > New > Spi: 01f4 becomes 0x1f4 with the keys the server
// derives from its seed, kept in the server's keys.nxs.
TEST_F(SpiKeys, ANewSpiKeyGetsItsKeysFromItsSeed)
{
  Serve();
  std::string encryptKey, authKey;
  nxtest::KeyService::SpiKeys("tunnel-seed-9", "0x1f4", "DES", "MD5", encryptKey, authKey);
  std::vector<std::string> before, after;
  NxPopupMenuScript menus;
  menus.Pick(kNewSpi);
  Manager(
      [&](NxDialogDriver &d) {
        before = AddObjectListed(d);
        d.Click(IDC_ADDOBJ_NEW);
        after = AddObjectListed(d);
        d.Click(IDOK);
      },
      [&](NxDialogScript &s) {
        s.Expect("Manual IPSEC", [&](NxDialogDriver &d) {
          EXPECT_EQ(d.Check(IDC_SPI_ESP), BST_CHECKED);
          EXPECT_EQ(d.Check(IDC_SPI_AH), BST_CHECKED);
          EXPECT_EQ(d.Check(IDC_SPI_MANUALLY), BST_CHECKED);
          EXPECT_FALSE(d.Enabled(IDC_KEY_BUTTON));
          EXPECT_EQ(Text(d, IDC_SPI_CRYPT_ALG), "DES");
          d.Type(IDC_SPI_VALUE, "01f4");
          d.Click(IDC_SPI_BY_SEED);
          EXPECT_TRUE(d.Enabled(IDC_KEY_BUTTON));
          EXPECT_FALSE(d.Enabled(IDC_SPI_CRYPT_KEY));
          d.Type(IDC_SPI_SEED, "tunnel-seed-9");
          d.Click(IDC_KEY_BUTTON);
          EXPECT_EQ(Text(d, IDC_SPI_VALUE), "0x01f4");
          EXPECT_EQ(Text(d, IDC_SPI_CRYPT_KEY), encryptKey);
          EXPECT_EQ(Text(d, IDC_SPI_AUTH_KEY), authKey);
          EXPECT_EQ(SheetSet(d)->Find(NxAtom("_partial_update")), nullptr);
          d.Click(IDOK);
        });
      });
  EXPECT_EQ(before, std::vector<std::string>{"0x1000"});
  EXPECT_EQ(after, (std::vector<std::string>{"0x1000", "0x1f4"}));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  // Generate asks for the keys without a check; OK checks, then the key is stored.
  EXPECT_EQ(SpiKeyRequests(), (std::vector<std::string>{"process-spi-key", "check-spi-key", "set-spi-key"}));
  CNxObject *key = Key("0x1f4");
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(GetAttrString(key->GetSet(), NxAtom("cryptkey")), encryptKey.c_str());
  std::ifstream in(database + "/keys.nxs");
  std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(stored.find("0x1f4"), std::string::npos) << stored;
  EXPECT_NE(stored.find(encryptKey), std::string::npos) << stored;
  EXPECT_NE(stored.find(authKey), std::string::npos) << stored;
}

// Manage > Keys > New > Spi with an SPI that names the stored 0x1000 once
// its leading zeros go: refused as 0x1000 typed plainly is, the sheet stays
// with what was typed, and nothing reaches the server.
TEST_F(SpiKeys, AnSpiWithLeadingZerosOfAStoredKeyIsRefused)
{
  Serve();
  for (const char *typed : {"0x1000", "0x01000", "0X0001000", "01000"}) {
    SCOPED_TRACE(typed);
    ASSERT_EQ("ok", server->Command("clear-requests"));
    bool open = false;
    std::string kept;
    NewSpiKey([&](NxDialogDriver &d) {
      NxUiDriver hands(d.Sheet()->GetActivePage());
      d.Type(IDC_SPI_VALUE, "");
      hands.Click(IDC_SPI_VALUE);
      hands.Type(typed);
      hands.Click(IDC_SPI_CRYPT_KEY);
      hands.Type("fedcba9876543210");
      hands.Click(IDC_SPI_AUTH_KEY);
      hands.Type("ffeeddccbbaa99887766554433221100");
      boxes.Answer(IDOK);
      NxUiDriver(d.Sheet()).Click(IDOK);
      open = d.IsOpen();
      kept = Text(d, IDC_SPI_CRYPT_KEY);
      if (open)
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Name already used!"});
    EXPECT_TRUE(open);
    EXPECT_EQ(kept, "fedcba9876543210");
    EXPECT_EQ(RequestCount("set-spi-key"), 0u);
    EXPECT_EQ(RequestCount("check-spi-key"), 0u);
    // The stored key keeps its own keys.
    ASSERT_NE(Key("0x1000"), nullptr);
    EXPECT_STREQ(GetAttrString(Key("0x1000")->GetSet(), NxAtom("cryptkey")), "0123456789abcdef");
  }
  // The key itself may be given its name with leading zeros.
  EXPECT_EQ(EditKey("0x1000",
                    [&](NxDialogDriver &d) {
                      d.Item(IDC_SPI_VALUE)->EnableWindow(TRUE);
                      d.Type(IDC_SPI_VALUE, "0x01000");
                      d.Click(IDOK);
                      EXPECT_FALSE(d.IsOpen());
                    }),
            0);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  EXPECT_NE(Key("0x1000"), nullptr);
}

// By Seed, each algorithm's keys come as long as its key, and OK stores
// them; a server that answers keys of another length is refused as a typed
// key of that length is.
TEST_F(SpiKeys, KeysMadeBySeedAreAsLongAsTheirAlgorithmsKeys)
{
  Serve();
  struct Case {
    const char *crypt, *auth;
    size_t cryptDigits, authDigits;
  } cases[] = {{"DES", "MD5", 16, 32}, {"3DES", "SHA1", 48, 40}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.crypt) + " " + c.auth);
    std::string encryptKey, authKey;
    nxtest::KeyService::SpiKeys("branch-seed-5", "0x1000", c.crypt, c.auth, encryptKey, authKey);
    ASSERT_EQ(encryptKey.size(), c.cryptDigits);
    ASSERT_EQ(authKey.size(), c.authDigits);
    EXPECT_EQ(EditKey("0x1000",
                      [&](NxDialogDriver &d) {
                        NxUiDriver hands(d.Sheet()->GetActivePage());
                        EXPECT_TRUE(hands.PickComboItem(IDC_SPI_CRYPT_ALG, c.crypt));
                        EXPECT_TRUE(hands.PickComboItem(IDC_SPI_AUTH_ALG, c.auth));
                        hands.Click(IDC_SPI_BY_SEED);
                        d.Type(IDC_SPI_SEED, "");
                        hands.Click(IDC_SPI_SEED);
                        hands.Type("branch-seed-5");
                        hands.Click(IDC_KEY_BUTTON);
                        EXPECT_EQ(Text(d, IDC_SPI_CRYPT_KEY), encryptKey);
                        EXPECT_EQ(Text(d, IDC_SPI_AUTH_KEY), authKey);
                        NxUiDriver(d.Sheet()).Click(IDOK);
                        EXPECT_FALSE(d.IsOpen());
                      }),
              0);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
    EXPECT_STREQ(GetAttrString(Key("0x1000")->GetSet(), NxAtom("cryptkey")), encryptKey.c_str());
    EXPECT_STREQ(GetAttrString(Key("0x1000")->GetSet(), NxAtom("authkey")), authKey.c_str());
  }
  // A server whose DES key has 48 digits: OK says so and the sheet stays.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_EQ("ok", server->Command("rule subject=process-spi-key body=(body :encryptkey (" + std::string(48, 'a') +
                                  ") :authkey (" + std::string(32, 'b') + "))"));
  bool open = false;
  EditKey("0x1000", [&](NxDialogDriver &d) {
    NxUiDriver hands(d.Sheet()->GetActivePage());
    EXPECT_TRUE(hands.PickComboItem(IDC_SPI_CRYPT_ALG, "DES"));
    EXPECT_TRUE(hands.PickComboItem(IDC_SPI_AUTH_ALG, "MD5"));
    hands.Click(IDC_SPI_BY_SEED);
    d.Type(IDC_SPI_SEED, "");
    hands.Click(IDC_SPI_SEED);
    hands.Type("branch-seed-5");
    hands.Click(IDC_KEY_BUTTON);
    boxes.Answer(IDOK);
    NxUiDriver(d.Sheet()).Click(IDOK);
    open = d.IsOpen();
    if (open)
      d.Click(IDCANCEL);
  });
  EXPECT_TRUE(open);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"The DES key must be 16 hexadecimal digits long; this one has 48."});
  EXPECT_EQ(RequestCount("set-spi-key"), 0u);
}

// Generate's checks, in order: the seed, then the SPI; none sends anything.
TEST_F(SpiKeys, GenerateChecksTheSeedAndTheSpiFirst)
{
  Serve();
  struct Case {
    const char *spi, *seed;
    const char *message;  // null: the keys come
    const char *shown;    // the SPI afterwards
  } cases[] = {
      {"200", "abc", "The seed must be at least six characters long, and contain four different characters.", "200"},
      {"200", "aaabbb", "The seed must be at least six characters long, and contain four different characters.",
       "200"},
      {"20", "good-seed", "The SPI Value is incorrect", "0x20"},
      {"0X200", "good-seed", nullptr, "0x200"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.spi) + " " + c.seed);
    ASSERT_EQ("ok", server->Command("clear-requests"));
    EXPECT_EQ(EditKey("0x1000",
                      [&](NxDialogDriver &d) {
                        d.Click(IDC_SPI_BY_SEED);
                        d.Item(IDC_SPI_VALUE)->EnableWindow(TRUE);
                        d.Type(IDC_SPI_VALUE, c.spi);
                        d.Type(IDC_SPI_SEED, c.seed);
                        if (c.message)
                          boxes.Answer(IDOK);
                        d.Click(IDC_KEY_BUTTON);
                        EXPECT_EQ(Text(d, IDC_SPI_VALUE), c.shown);
                        EXPECT_EQ(Text(d, IDC_SPI_CRYPT_KEY).empty(), c.message != nullptr);
                        d.Click(IDCANCEL);
                      }),
              2);
    EXPECT_EQ(TakeBoxes(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(RequestCount("process-spi-key"), c.message ? 0u : 1u);
    EXPECT_EQ(RequestCount("check-spi-key"), 0u);
  }
}

// OK: ESP and AH are judged before anything else; the server's check of
// the key can keep the sheet open.
TEST_F(SpiKeys, OkJudgesTheOptionsThenTheServerChecks)
{
  Serve();
  struct Case {
    const char *what;
    bool esp, ah;
    int answer;  // to the first box
    const char *message;
    bool keyBox;  // the keys' own check speaks next
  } cases[] = {
      {"neither", false, false, IDOK, "You must define encryption or authentication !!!", false},
      {"ESP only, No", true, false, IDNO, "You defined encryption, you should define authentication too.  Are you sure ?",
       false},
      {"AH only, Yes", false, true, IDYES, "You defined authentication, you should define encryption too. Are you sure ?",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ("ok", server->Command("clear-requests"));
    bool open = false;
    EditKey("0x1000", [&](NxDialogDriver &d) {
      // Keys that are no hex fail too, but the options are judged first.
      d.Type(IDC_SPI_AUTH_KEY, "not hex");
      d.Type(IDC_SPI_CRYPT_KEY, "not hex");
      if (!c.esp)
        d.Click(IDC_SPI_ESP);
      if (!c.ah)
        d.Click(IDC_SPI_AH);
      boxes.Answer(c.answer);
      if (c.keyBox)
        boxes.Answer(IDOK);
      d.Click(IDOK);
      open = d.IsOpen();
      if (open)
        d.Click(IDCANCEL);
    });
    std::vector<std::string> shown = TakeBoxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], c.message);
    EXPECT_TRUE(open);
    EXPECT_EQ(RequestCount("check-spi-key"), 0u);
  }
  // The server refuses the key: the sheet stays.
  ASSERT_EQ("ok", server->Command("rule subject=check-spi-key status=error code=5 errtext=SPI%20in%20use"));
  bool open = false;
  EditKey("0x1000", [&](NxDialogDriver &d) {
    boxes.Answer(IDOK);
    d.Click(IDOK);
    open = d.IsOpen();
    d.Click(IDOK);
  });
  EXPECT_TRUE(open);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Checking the key was refused by the server:\n\nSPI in use"});
  EXPECT_EQ(RequestCount("check-spi-key"), 2u);
}

// A key with an authentication key keeps its SPI; Manually drops the seed
// from the sheet's copy only; AH off empties its key.
TEST_F(SpiKeys, KeyModeAndOptionsOfAStoredKey)
{
  Serve();
  CNxObject *key = Key("0x1000");
  ASSERT_NE(key, nullptr);
  SetAttrString(key->GetSet(), NxAtom("seed"), "old-seed-77");
  EXPECT_EQ(EditKey("0x1000",
                    [&](NxDialogDriver &d) {
                      EXPECT_FALSE(d.Enabled(IDC_SPI_VALUE));
                      EXPECT_EQ(d.Check(IDC_SPI_BY_SEED), BST_CHECKED);
                      EXPECT_EQ(Text(d, IDC_SPI_SEED), "old-seed-77");
                      d.Click(IDC_SPI_MANUALLY);
                      EXPECT_EQ(SheetSet(d)->Find(NxAtom("seed")), nullptr);
                      EXPECT_EQ(Text(d, IDC_SPI_SEED), "");
                      EXPECT_EQ(Text(d, IDC_SPI_CRYPT_KEY), "");
                      EXPECT_TRUE(d.Enabled(IDC_SPI_AUTH_KEY));
                      d.Type(IDC_SPI_AUTH_KEY, "abcd");
                      d.Click(IDC_SPI_AH);
                      EXPECT_EQ(Text(d, IDC_SPI_AUTH_KEY), "");
                      EXPECT_FALSE(d.Enabled(IDC_SPI_AUTH_KEY));
                      d.Click(IDCANCEL);
                    }),
            2);
  EXPECT_STREQ(GetAttrString(key->GetSet(), NxAtom("seed")), "old-seed-77");
  EXPECT_STREQ(GetAttrString(key->GetSet(), NxAtom("authkey")), "00112233445566778899aabbccddeeff");
}

// Servers before release 3 have no SPI keys.
TEST_F(SpiKeys, AnOldServerOffersNoNewKey)
{
  Serve();
  // This client logs in to release 3 and later only; a session that says
  // release 2 stands for the older server.
  GetSession()->SetServerRelease(2, 0);
  Manager([&](NxDialogDriver &d) {
    NxPopupMenuScript menus;
    menus.Pick(kNewSpi);
    boxes.Answer(IDOK);
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Working in backward compatible mode. Feature is not available."});
  EXPECT_EQ(RequestCount("set-spi-key"), 0u);
}

// With the debug log open, the requests are logged but no seed or key is.
TEST_F(SpiKeys, NoSecretReachesTheDebugLog)
{
  Serve();
  std::string log = reg.dir() + "/debug.log";
  std::ofstream(log) << "";
  ASSERT_EQ(1, error_log_open_path(log.c_str()));
  EditKey("0x1000", [&](NxDialogDriver &d) {
    d.Click(IDC_SPI_BY_SEED);
    d.Type(IDC_SPI_SEED, "secret-seed-42");
    d.Click(IDC_KEY_BUTTON);
    d.Click(IDOK);
  });
  error_log_close();
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("process-spi-key"), std::string::npos) << text;
  std::string encryptKey, authKey;
  nxtest::KeyService::SpiKeys("secret-seed-42", "0x1000", "DES", "MD5", encryptKey, authKey);
  for (const std::string &secret : {std::string("secret-seed-42"), encryptKey, authKey})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_STREQ(GetAttrString(Key("0x1000")->GetSet(), NxAtom("cryptkey")), encryptKey.c_str());
}

// Keys typed key by key into the SPI page, OK: once the server has checked
// them and the key is stored, each key lies once in the editor's memory, in the stored
// key object that the keys manager and the next edit read, and nowhere in
// the form the fields kept.
TEST_F(SpiKeys, TypedKeysLeaveOneCopyOnceStored)
{
  Serve();
  char crypt[17], auth[33];
  MaskedSecret cryptKey(16, crypt, "0123456789abcdef"), authKey(32, auth, "0123456789abcdef");
  EXPECT_EQ(EditKey("0x1000",
                    [&](NxDialogDriver &d) {
                      ASSERT_EQ(d.Check(IDC_SPI_MANUALLY), BST_CHECKED);
                      ASSERT_EQ(Text(d, IDC_SPI_CRYPT_ALG), "DES");
                      NxUiDriver hands(d.Sheet()->GetActivePage());
                      for (auto [id, typed, size] : {std::tuple{IDC_SPI_CRYPT_KEY, crypt, sizeof crypt},
                                                     std::tuple{IDC_SPI_AUTH_KEY, auth, sizeof auth}}) {
                        d.Type(id, "");
                        hands.Click(id);
                        hands.Type(typed);
                        nxwipe(typed, size);
                      }
                      d.Click(IDOK);
                      EXPECT_FALSE(d.IsOpen());
                    }),
            0);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  EXPECT_EQ(cryptKey.CountInMemory(), 1);
  EXPECT_EQ(authKey.CountInMemory(), 1);
  EXPECT_EQ(cryptKey.CountWideInMemory(), 0);
  EXPECT_EQ(authKey.CountWideInMemory(), 0);
  EXPECT_EQ(strlen(GetAttrString(Key("0x1000")->GetSet(), NxAtom("cryptkey"))), 16u);
  EXPECT_EQ(strlen(GetAttrString(Key("0x1000")->GetSet(), NxAtom("authkey"))), 32u);
  EXPECT_EQ(RequestCount("check-spi-key"), 1u);
}

// With ESP or AH on, OK wants the key it needs. By Seed: the DES key
// Generate made goes when 3DES is picked, and OK asks for Generate again
// instead of storing 0x5000 without a key; Generate then makes the 3DES key
// and OK stores it. Manually: 0x6000 with no key typed is refused key by
// key, and nothing of it reaches the server.
TEST_F(SpiKeys, AKeyIsNotStoredWithoutTheKeysItsOptionsNeed)
{
  Serve();
  std::string desKey, tripleKey, authKey, unused;
  nxtest::KeyService::SpiKeys("abcseed", "0x5000", "DES", "MD5", desKey, authKey);
  nxtest::KeyService::SpiKeys("abcseed", "0x5000", "3DES", "MD5", tripleKey, unused);
  std::string shownAfterPick, shownAfterOk;
  bool stayed = false;
  int focus = 0;
  {
    NewSpiKey([&](NxDialogDriver &d) {
      NxUiDriver hands(d.Sheet()->GetActivePage());
      d.Type(IDC_SPI_VALUE, "0x5000");
      hands.Click(IDC_SPI_BY_SEED);
      d.Type(IDC_SPI_SEED, "abcseed");
      hands.Click(IDC_KEY_BUTTON);
      EXPECT_EQ(Text(d, IDC_SPI_CRYPT_KEY), desKey);
      EXPECT_TRUE(hands.PickComboItem(IDC_SPI_CRYPT_ALG, "3DES"));
      shownAfterPick = Text(d, IDC_SPI_CRYPT_KEY);
      boxes.Answer(IDOK);
      NxUiDriver(d.Sheet()).Click(IDOK);
      stayed = d.IsOpen();
      focus = d.FocusId();
      shownAfterOk = Text(d, IDC_SPI_CRYPT_KEY);
      hands.Click(IDC_KEY_BUTTON);
      EXPECT_EQ(Text(d, IDC_SPI_CRYPT_KEY), tripleKey);
      NxUiDriver(d.Sheet()).Click(IDOK);
      EXPECT_FALSE(d.IsOpen());
    });
  }
  EXPECT_EQ(shownAfterPick, "");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(focus, IDC_KEY_BUTTON);
  EXPECT_EQ(shownAfterOk, "");
  EXPECT_EQ(TakeBoxes(),
            std::vector<std::string>{"The 3DES encryption key is missing: press Generate to make it from the seed."});
  // The refused OK asked nothing; only the second one was checked and stored.
  EXPECT_EQ(SpiKeyRequests(),
            (std::vector<std::string>{"process-spi-key", "process-spi-key", "check-spi-key", "set-spi-key"}));
  ASSERT_EQ(tripleKey.size(), 48u);
  EXPECT_STREQ(GetAttrString(Key("0x5000")->GetSet(), NxAtom("cryptkey")), tripleKey.c_str());
  NxSet *stored = nullptr;
  if (FILE *f = fopen((database + "/keys.nxs").c_str(), "r")) {
    stored = nxset_addref(nxset_read_nodefs(f));
    fclose(f);
  }
  ASSERT_NE(stored, nullptr);
  NxSet *entry = FindAttrValue(stored, "", "0x5000");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(GetAttrString(entry, NxAtom("cryptalg")), "3DES");
  EXPECT_STREQ(GetAttrString(entry, NxAtom("cryptkey")), tripleKey.c_str());
  EXPECT_STREQ(GetAttrString(entry, NxAtom("authkey")), authKey.c_str());

  // Manually, no key typed: each missing key is asked for in its field.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  std::vector<bool> open;
  std::vector<int> focused;
  {
    NewSpiKey([&](NxDialogDriver &d) {
      d.Type(IDC_SPI_VALUE, "0x6000");
      ASSERT_EQ(d.Check(IDC_SPI_MANUALLY), BST_CHECKED);
      ASSERT_EQ(d.Check(IDC_SPI_ESP), BST_CHECKED);
      ASSERT_EQ(d.Check(IDC_SPI_AH), BST_CHECKED);
      boxes.Answer(IDOK);
      NxUiDriver(d.Sheet()).Click(IDOK);
      open.push_back(d.IsOpen());
      focused.push_back(d.FocusId());
      d.Type(IDC_SPI_CRYPT_KEY, "fedcba9876543210");
      boxes.Answer(IDOK);
      NxUiDriver(d.Sheet()).Click(IDOK);
      open.push_back(d.IsOpen());
      focused.push_back(d.FocusId());
      d.Click(IDCANCEL);
    });
  }
  EXPECT_EQ(open, (std::vector<bool>{true, true}));
  EXPECT_EQ(focused, (std::vector<int>{IDC_SPI_CRYPT_KEY, IDC_SPI_AUTH_KEY}));
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"The DES encryption key is missing: type its 16 hexadecimal digits.",
                                                   "The MD5 authentication key is missing: type its 32 hexadecimal "
                                                   "digits."}));
  EXPECT_EQ(RequestCount("check-spi-key"), 0u);
  EXPECT_EQ(RequestCount("set-spi-key"), 0u);
  EXPECT_EQ(Key("0x6000"), nullptr);
  std::ifstream in(database + "/keys.nxs");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("0x6000"), std::string::npos) << text;
  nxset_release(stored);
}

// The first rule of the bundled policy's rule base, and the same rule made a
// manual IPsec rule over the key 0x6000, as the editor writes it.
const char kFirstRuleAccepts[] = "\t\t\t:action (\n\t\t\t\t: accept\n\t\t\t)";
const char kFirstRuleEncryptsWith6000[] =
    "\t\t\t:action (\n\t\t\t\t: (Encrypt\n\t\t\t\t\t:type (encrypt)\n\t\t\t\t\t:icon-name (icon_encr)\n"
    "\t\t\t\t\t:color (blue)\n\t\t\t\t\t:datam (ISAKMP)\n\t\t\t\t\t:keym (ISAKMP)\n"
    "\t\t\t\t\t:scheme (MANUAL)\n\t\t\t\t\t:manual.SPI (0x6000)\n\t\t\t\t)\n\t\t\t)";

// The person's steps in the keys manager: New > Spi 0x6000, Manually, the
// DES key typed, AH off, OK (Yes to the question about authentication).
void MakeKey6000(NxFrameDriver &frame, NxTestMessageBoxes &boxes)
{
  NxPopupMenuScript menus;
  menus.Pick(kNewSpi);
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  script.Expect("Manual IPSEC", [&](NxDialogDriver &d) {
    d.Type(IDC_SPI_VALUE, "0x6000");
    ASSERT_EQ(d.Check(IDC_SPI_MANUALLY), BST_CHECKED);
    d.Type(IDC_SPI_CRYPT_KEY, "fedcba9876543210");
    d.Click(IDC_SPI_AH);
    boxes.Answer(IDYES);
    d.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_TRUE(frame.Command(kManageKeys));
  ASSERT_EQ(script.Remaining(), 0u);
}

// Then 0x6000 picked, Edit, SPI value 0x7000, OK (Yes again), Close.
void RenameKey6000(NxFrameDriver &frame, NxTestMessageBoxes &boxes)
{
  ASSERT_TRUE(EditThroughManager(frame, kManageKeys, "0x6000", "Manual IPSEC", [&](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDC_SPI_VALUE));
    d.Type(IDC_SPI_VALUE, "0x7000");
    boxes.Answer(IDYES);
    d.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  }));
}

void MakeKeyThenRenameIt(NxFrameDriver &frame, NxTestMessageBoxes &boxes)
{
  ASSERT_NO_FATAL_FAILURE(MakeKey6000(frame, boxes));
  ASSERT_NO_FATAL_FAILURE(RenameKey6000(frame, boxes));
}

// The keys a new login's keys manager lists.
std::vector<std::string> ListedKeys(NxFrameDriver &frame)
{
  std::vector<std::string> listed;
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
    listed = AddObjectListed(d);
    d.Click(IDOK);
  });
  EXPECT_TRUE(frame.Command(kManageKeys));
  EXPECT_EQ(script.Remaining(), 0u);
  return listed;
}

// A key renamed in the keys manager is stored under its new name and
// deleted under its old one, after the new one was stored: the server's
// keys.nxs holds no 0x6000, and a new login lists only 0x7000, so the
// retired SPI cannot be picked again for a manual IPsec rule.
TEST_F(SpiKeys, ARenamedKeyLeavesNoKeyUnderItsOldName)
{
  Serve();
  {
    NxFrameDriver frame(app->GetMainFrame());
    ASSERT_NO_FATAL_FAILURE(MakeKeyThenRenameIt(frame, boxes));
  }
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{
                             "You defined encryption, you should define authentication too.  Are you sure ?",
                             "You defined encryption, you should define authentication too.  Are you sure ?"}));
  EXPECT_EQ(SpiKeyRequests(), (std::vector<std::string>{"check-spi-key", "set-spi-key", "get-spi-key", "check-spi-key",
                                                        "set-spi-key", "delete-spi-key"}));
  std::vector<NxSet *> deletes = Requests("delete-spi-key");
  ASSERT_EQ(deletes.size(), 1u);
  NxSet *body = deletes[0]->Find(NxAtom("body"));
  NxSet *named = body ? body->Find(NxAtom("spi")) : nullptr;
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->Name().Text(), "0x6000");
  EXPECT_EQ(named->Find(NxAtom("cryptkey")), nullptr) << "the delete names the key, no more";
  for (NxSet *s : deletes)
    nxset_release(s);
  std::string stored = nxtest::FileText(database + "/keys.nxs");
  EXPECT_EQ(stored.find("0x6000"), std::string::npos) << stored;
  EXPECT_NE(stored.find("0x7000"), std::string::npos) << stored;
  EXPECT_NE(stored.find("fedcba9876543210"), std::string::npos) << stored;
  EXPECT_EQ(Key("0x6000"), nullptr);
  ASSERT_NE(Key("0x7000"), nullptr);

  app.reset();
  ASSERT_TRUE(StartConnected());
  NxFrameDriver frame(app->GetMainFrame());
  EXPECT_EQ(ListedKeys(frame), (std::vector<std::string>{"0x1000", "0x7000"}));
}

// A manual IPsec rule names its key by its SPI: when the key is renamed the
// rule names it anew, so that the saved policy names the key the server
// keeps, and a new login's rule still finds it.
TEST_F(SpiKeys, ARuleNamingARenamedKeyFollowsIt)
{
  Edit("rules.nxs", kFirstRuleAccepts, kFirstRuleEncryptsWith6000);
  Serve();
  {
    NxFrameDriver frame(app->GetMainFrame());
    ASSERT_NO_FATAL_FAILURE(MakeKeyThenRenameIt(frame, boxes));
    TakeBoxes();
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
    NxUiDriver::Settle();
  }
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  std::string rules = nxtest::FileText(database + "/rules.nxs");
  EXPECT_EQ(rules.find("0x6000"), std::string::npos) << rules;
  EXPECT_NE(rules.find(":manual.SPI (0x7000)"), std::string::npos) << rules;

  app.reset();
  ASSERT_TRUE(StartConnected());
  CNxRulesDoc *doc = app->GetRulesDoc();
  ASSERT_NE(doc, nullptr);
  CNxObject *key = Key("0x7000");
  ASSERT_NE(key, nullptr);
  auto *rule = dynamic_cast<CNxRule *>(doc->GetSelected(0)->GetRule(0, 0));
  ASSERT_NE(rule, nullptr);
  EXPECT_TRUE(rule->Contains(key, nullptr)) << "the rule uses the key by its new name";
}

// A manual IPsec rule over the key 0x6000, made and saved through the
// server; then the key renamed 0x7000 in the keys manager and File > Exit
// answered No: the server's stored rules still name 0x6000, and the server
// keeps that key for them, so that a new login reads the rules without a
// word and the rule finds its key. Yes instead: the stored rules name
// 0x7000 and no 0x6000 is left.
TEST_F(SpiKeys, AKeyRenamedAfterItsRuleWasSavedStaysForTheStoredRules)
{
  Edit("rules.nxs", kFirstRuleAccepts, kFirstRuleEncryptsWith6000);
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
    Serve();
    {
      NxFrameDriver frame(app->GetMainFrame());
      ASSERT_NO_FATAL_FAILURE(MakeKey6000(frame, boxes));
      ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
      NxUiDriver::Settle();
      ASSERT_NE(nxtest::FileText(database + "/rules.nxs").find(":manual.SPI (0x6000)"), std::string::npos);
      ASSERT_NO_FATAL_FAILURE(RenameKey6000(frame, boxes));
      ASSERT_NE(Key("0x7000"), nullptr);
      TakeBoxes();
    }
    ASSERT_NO_FATAL_FAILURE(ExitAnswering(answer, true));
    const std::string keys = nxtest::FileText(database + "/keys.nxs");
    const std::string rules = nxtest::FileText(database + "/rules.nxs");
    const char *named = answer == IDNO ? "0x6000" : "0x7000";
    EXPECT_NE(rules.find(std::string(":manual.SPI (") + named + ")"), std::string::npos) << rules;
    EXPECT_EQ(keys.find("0x6000") != std::string::npos, answer == IDNO) << keys;
    EXPECT_NE(keys.find("0x7000"), std::string::npos) << keys;

    std::vector<std::string> shown = StartAgain(true);
    EXPECT_EQ(shown, std::vector<std::string>{});
    ASSERT_NE(app, nullptr);
    CNxObject *key = Key(named);
    ASSERT_NE(key, nullptr);
    auto *rule = dynamic_cast<CNxRule *>(app->GetRulesDoc()->GetSelected(0)->GetRule(0, 0));
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(rule->Contains(key, nullptr)) << "the rule finds the key it names";
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
}

class LocalSpiKeys : public AppFixture {};

// Without a server Generate does nothing and OK checks nothing remotely: a
// seed makes no key here, so OK says the key is missing and where to type
// it, and the stored key keeps its keys.
TEST_F(LocalSpiKeys, GenerateSendsNothing)
{
  ASSERT_TRUE(StartLocal());
  CNxObject *key = GetObjectStore()->GetKeys()->Lookup("0x1000");
  ASSERT_NE(key, nullptr);
  bool open = false;
  int focus = 0;
  NxDialogScript script;
  script.Expect("Manual IPSEC", [&](NxDialogDriver &d) {
    d.Click(IDC_SPI_BY_SEED);
    d.Type(IDC_SPI_SEED, "local-seed-1");
    d.Click(IDC_KEY_BUTTON);
    EXPECT_EQ(std::string(d.Text(IDC_SPI_CRYPT_KEY).GetString()), "");
    boxes.Answer(IDOK);
    d.Click(IDOK);
    open = d.IsOpen();
    focus = d.FocusId();
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(key->Edit(), 2);
  EXPECT_TRUE(open);
  EXPECT_EQ(focus, IDC_SPI_MANUALLY);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "The DES encryption key is missing, and without a management server none is made "
                                   "from the seed: type it under Manually.");
  EXPECT_STREQ(GetAttrString(key->GetSet(), NxAtom("seed")), "");
  EXPECT_STREQ(GetAttrString(key->GetSet(), NxAtom("cryptkey")), "0123456789abcdef");
}

// Manage > Keys > New > Spi 0x6000, Manually, no key typed: OK asks for
// each key the options need, in its field; with ESP alone only the
// encryption key is asked for. The key is saved once it has its key, and a
// new start reads it back so.
TEST_F(LocalSpiKeys, ANewKeyIsNotSavedWithoutItsKeys)
{
  ASSERT_TRUE(StartLocal());
  GetObjectStore()->SetPermissions(0x7fffffff);
  std::vector<bool> open;
  std::vector<int> focus;
  NxDialogScript script;
  NxPopupMenuScript menus;
  menus.Pick(32881);
  script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  script.Expect("Manual IPSEC", [&](NxDialogDriver &d) {
    d.Type(IDC_SPI_VALUE, "0x6000");
    ASSERT_EQ(d.Check(IDC_SPI_MANUALLY), BST_CHECKED);
    boxes.Answer(IDOK);
    d.Click(IDOK);
    open.push_back(d.IsOpen());
    focus.push_back(d.FocusId());
    // ESP alone: AH's key is not wanted (the question about it is answered Yes).
    d.Click(IDC_SPI_AH);
    boxes.Answer(IDYES);
    boxes.Answer(IDOK);
    d.Click(IDOK);
    open.push_back(d.IsOpen());
    focus.push_back(d.FocusId());
    d.Type(IDC_SPI_CRYPT_KEY, "fedcba9876543210");
    boxes.Answer(IDYES);
    d.Click(IDOK);
    open.push_back(d.IsOpen());
  });
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(32879));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(open, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(focus, (std::vector<int>{IDC_SPI_CRYPT_KEY, IDC_SPI_CRYPT_KEY}));
  std::vector<std::string> shown;
  for (const auto &box : boxes.Shown())
    shown.push_back(box.text);
  const std::string missing = "The DES encryption key is missing: type its 16 hexadecimal digits.";
  const std::string noAuth = "You defined encryption, you should define authentication too.  Are you sure ?";
  EXPECT_EQ(shown, (std::vector<std::string>{missing, noAuth, missing, noAuth}));
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  CNxObject *key = GetObjectStore()->GetKeys()->Lookup("0x6000");
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(GetAttrString(key->GetSet(), NxAtom("cryptkey")), "fedcba9876543210");
  EXPECT_STREQ(GetAttrString(key->GetSet(), NxAtom("authkey")), "");
}

// Local keys are kept in clear in keys.nxs: a save leaves it the owner's
// alone, whatever it was before.
TEST_F(LocalSpiKeys, TheSavedKeysFileIsOwnerOnly)
{
  std::string file = policy + "/keys.nxs";
  ASSERT_EQ(0, chmod(file.c_str(), 0644));
  ASSERT_TRUE(StartLocal());
  CNxObject *key = GetObjectStore()->GetKeys()->Lookup("0x1000");
  ASSERT_NE(key, nullptr);
  NxDialogScript script;
  script.Expect("Manual IPSEC", [&](NxDialogDriver &d) {
    d.Type(IDC_SPI_COMMENT, "renewed");
    d.Click(IDOK);
  });
  EXPECT_EQ(key->Edit(), 0);
  GetObjectStore()->GetKeys()->SetModified(1);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  struct stat st;
  ASSERT_EQ(0, stat(file.c_str(), &st));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("renewed"), std::string::npos) << text;
}

// Locally the same steps and a Save write the key under its new name only,
// and the manual IPsec rule that named it names it anew.
TEST_F(LocalSpiKeys, ARenamedKeyIsSavedUnderItsNewNameOnly)
{
  Edit("rules.nxs", kFirstRuleAccepts, kFirstRuleEncryptsWith6000);
  ASSERT_TRUE(StartLocal());
  GetObjectStore()->SetPermissions(0x7fffffff);
  NxFrameDriver frame(app->GetMainFrame());
  ASSERT_NO_FATAL_FAILURE(MakeKeyThenRenameIt(frame, boxes));
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  std::string keys = nxtest::FileText(policy + "/keys.nxs");
  EXPECT_EQ(keys.find("0x6000"), std::string::npos) << keys;
  EXPECT_NE(keys.find("0x7000"), std::string::npos) << keys;
  std::string rules = nxtest::FileText(policy + "/rules.nxs");
  EXPECT_EQ(rules.find("0x6000"), std::string::npos) << rules;
  EXPECT_NE(rules.find(":manual.SPI (0x7000)"), std::string::npos) << rules;
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  NxFrameDriver again(app->GetMainFrame());
  EXPECT_EQ(ListedKeys(again), (std::vector<std::string>{"0x1000", "0x7000"}));
}

// The General page is made by its class name alone; it edits the SPI, the
// comment and the colour.
TEST_F(LocalSpiKeys, TheGeneralPageIsMadeByName)
{
  ASSERT_TRUE(StartLocal());
  std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CNxEncManualIPSECGeneralDlg"));
  auto *page = dynamic_cast<CNxPropertyPage *>(made.get());
  ASSERT_NE(page, nullptr);
  NxSet *copy = nxset_addref(ParseSet("(0x300 :type (spi) :color (red))"));
  CNxPropertySheet sheet("General", nullptr, 0, 0x40000);
  sheet.set = copy;
  page->set = copy;
  sheet.AddPage(page);
  NxDialogScript script;
  script.Expect("General", [&](NxDialogDriver &d) {
    EXPECT_EQ(std::string(d.Text(IDC_SPI_VALUE).GetString()), "0x300");
    d.Type(IDC_SPI_VALUE, "0x301");
    d.Type(IDC_SPI_COMMENT, "spare");
    d.Click(IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_STREQ(copy->Name().Text(), "0x301");
  EXPECT_STREQ(GetAttrString(copy, NxAtom("comments")), "spare");
  nxset_release(copy);
}

// A key typed shorter (or longer) than its algorithm's key is refused with
// its field in focus, in local mode too, where no server checks it; the key
// then typed in full is saved and read back by a new start.
TEST_F(LocalSpiKeys, ATypedKeyIsAsLongAsItsAlgorithmsKey)
{
  ASSERT_TRUE(StartLocal());
  GetObjectStore()->SetPermissions(0x7fffffff);
  struct Step {
    int edit;
    const char *typed;
    bool refused;
  } steps[] = {
      {IDC_SPI_CRYPT_KEY, "abcd", true},                               // 4 digits for DES
      {IDC_SPI_CRYPT_KEY, "0123456789abcdef01", true},                 // 18
      {IDC_SPI_CRYPT_KEY, "fedcba9876543210", false},                  // DES: 16
      {IDC_SPI_AUTH_KEY, "0011223344", true},                          // MD5: 32
      {IDC_SPI_AUTH_KEY, "ffeeddccbbaa99887766554433221100", false},
  };
  std::vector<std::string> shown;
  std::vector<bool> stayed;
  std::vector<int> focus;
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(EditThroughManager(driver, kManageKeys, "0x1000", "Manual IPSEC", [&](NxDialogDriver &d) {
    ASSERT_EQ(d.Check(IDC_SPI_MANUALLY), BST_CHECKED);
    for (const Step &step : steps) {
      d.Type(step.edit, step.typed);
      if (step.refused) {
        boxes.Answer(IDOK);
        d.Click(IDOK);
        stayed.push_back(d.IsOpen());
        focus.push_back(d.FocusId());
      }
    }
    d.Click(IDOK);
    stayed.push_back(d.IsOpen());
  }));
  EXPECT_EQ(stayed, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(focus, (std::vector<int>{IDC_SPI_CRYPT_KEY, IDC_SPI_CRYPT_KEY, IDC_SPI_AUTH_KEY}));
  for (const auto &box : boxes.Shown())
    shown.push_back(box.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"The DES key must be 16 hexadecimal digits long; this one has 4.",
                                             "The DES key must be 16 hexadecimal digits long; this one has 18.",
                                             "The MD5 key must be 32 hexadecimal digits long; this one has 10."}));
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  CNxObject *key = GetObjectStore()->GetKeys()->Lookup("0x1000");
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(GetAttrString(key->GetSet(), NxAtom("cryptkey")), "fedcba9876543210");
  EXPECT_STREQ(GetAttrString(key->GetSet(), NxAtom("authkey")), "ffeeddccbbaa99887766554433221100");
}

// A rename whose old entry the server will not delete: the rename is one
// change whose save under the new SPI went through, so the key stored there
// goes again and one box says so, leaving the server as the editor: the key
// under its old SPI alone, which a new login lists.
TEST_F(SpiKeys, ARenameWhoseOldEntryIsKeptTakesTheNewOneBack)
{
  Serve();
  NxFrameDriver frame(app->GetMainFrame());
  ASSERT_NO_FATAL_FAILURE(MakeKey6000(frame, boxes));
  TakeBoxes();
  ASSERT_EQ("ok", server->Command("rule subject=delete-spi-key status=error code=7 errtext=key%20in%20use"));
  ASSERT_EQ("ok", server->Command("clear-requests"));
  int sheets = 0;
  EditThroughManager(
      frame, kManageKeys, "0x6000", "Manual IPSEC",
      [&](NxDialogDriver &d) {
        ++sheets;
        d.Type(IDC_SPI_VALUE, "0x7000");
        boxes.Answer(IDYES).Answer(IDOK);
        d.Click(IDOK);
      });
  EXPECT_EQ(sheets, 1) << "the change was taken back whole: nothing is left to give again";
  const std::vector<std::string> said = TakeBoxes();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[1].find("key in use"), std::string::npos) << said[1];
  EXPECT_NE(said[1].find("Taken back, here and on the server: the save of 0x7000"), std::string::npos) << said[1];
  EXPECT_NE(Key("0x6000"), nullptr);
  EXPECT_EQ(Key("0x7000"), nullptr);
  std::string stored = nxtest::FileText(database + "/keys.nxs");
  EXPECT_NE(stored.find("0x6000"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("0x7000"), std::string::npos) << stored;
  app.reset();
  ASSERT_TRUE(StartConnected());
  NxFrameDriver again(app->GetMainFrame());
  EXPECT_EQ(ListedKeys(again), (std::vector<std::string>{"0x1000", "0x6000"}));
}

// The old entry's delete never answered: whether the server deleted it is
// not known, so the entry stored under the new SPI is not taken back on a
// guess (which, had the delete gone through, would leave the server with
// neither): one delete goes, and the edit is kept as not known.
TEST_F(SpiKeys, ARenameWhoseOldEntryGoesUnansweredTakesNothingBack)
{
  Serve();
  NxFrameDriver frame(app->GetMainFrame());
  ASSERT_NO_FATAL_FAILURE(MakeKey6000(frame, boxes));
  TakeBoxes();
  ASSERT_EQ("ok", server->Command("rule subject=delete-spi-key mode=hold"));
  ASSERT_EQ("ok", server->Command("clear-requests"));
  // Time runs on only once the server holds the delete: no earlier answer
  // is outrun by the clock.
  NxSetIdleHandler([this](LONG) -> BOOL {
    if (RequestCount("delete-spi-key") == 0)
      return FALSE;
    clock.Advance(int64_t(app->GetStore()->GetSessionPtr()->GetReplyTimeout()) * 1000 + 1);
    return FALSE;
  });
  boxes.AllowUnscriptedOk(true);
  ASSERT_NO_FATAL_FAILURE(RenameKey6000(frame, boxes));
  NxSetIdleHandler(nullptr);
  EXPECT_EQ(RequestCount("delete-spi-key"), 1u) << "nothing is taken back on a guess";
  EXPECT_NE(Key("0x7000"), nullptr) << "the edit is kept";
  ASSERT_EQ("ok", server->Command("release"));
  NxUiDriver::Settle();
}

}  // namespace

namespace {

// A key's rename that the server refuses, at the store under the new SPI or
// at the delete of the old one: the box names what was refused besides
// giving the server's reason. Refused at the store, the sheet comes again
// and is cancelled; at the delete, the store that went through is taken
// back, which the box names, and the sheet does not come again.
TEST_F(SpiKeys, ARefusedRenameNamesWhatWasRefused)
{
  Serve();
  NxFrameDriver frame(app->GetMainFrame());
  ASSERT_NO_FATAL_FAILURE(MakeKey6000(frame, boxes));
  TakeBoxes();
  struct Case {
    const char *rule;
    const char *box;
    bool reopens;
  } cases[] = {
      {"rule subject=set-spi-key status=error code=7 errtext=key%20locked count=1",
       "Renaming 0x6000 to 0x7000 was refused by the server:\n\nkey locked", true},
      {"rule subject=delete-spi-key status=error code=7 errtext=key%20in%20use count=1",
       "Renaming 0x6000 to 0x7000 was refused by the server:\n\nkey in use\n\n"
       "The server refused the removal of 0x6000.\n\n"
       "Taken back, here and on the server: the save of 0x7000.",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    ASSERT_EQ("ok", server->Command(c.rule));
    EditThroughManager(
        frame, kManageKeys, "0x6000", "Manual IPSEC",
        [&](NxDialogDriver &d) {
          d.Type(IDC_SPI_VALUE, "0x7000");
          boxes.Answer(IDYES).Answer(IDOK);
          d.Click(IDOK);
        },
        [&](NxDialogScript &s) {
          if (c.reopens)
            s.Expect("Manual IPSEC", [&](NxDialogDriver &d) { d.Click(IDCANCEL); });
        });
    const std::vector<std::string> said = TakeBoxes();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], c.box);
    EXPECT_NE(Key("0x6000"), nullptr);
    EXPECT_EQ(Key("0x7000"), nullptr);
  }
}

}  // namespace
