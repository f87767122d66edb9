// The Authentication page of the user sheet: the scheme combo, the scheme
// settings below it (only the chosen one stores), and the internal password
// stored as its crypt(3) hash.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "nxu/crypt.h"
#include "tests/rulewright/objdlg/userfixture.h"

namespace {

// Row numbers of the scheme combo, used for both selecting and checking. Their order must match
// the list of texts in the first test; kRadiusRow is 5, the row reading RADIUS.
enum { kUndefinedRow, kSKeyRow, kSecurIdRow, kPasswordRow, kOsPasswordRow, kRadiusRow, kDefenderRow, kTacacsRow };

// These keys are stored and dropped together, so the tests loop over them to catch one that is
// left behind or lost.
const char *const kSKeyAttributes[] = {"SKEY_number", "SKEY_seed", "SKEY_passwd", "SKEY_method", "SKEY_gateway"};

class UserAuthTest : public UserSheetFixture {
protected:
  // A user with a complete S/Key chain where only the spelling of the method varies, so
  // differences between results come from the scheme alone.
  static std::string SKeyUser(const char *method)
  {
    return std::string("(carol :type (user) :color (black) :auth_method (") + method +
           ") :SKEY_seed (sd1) :SKEY_number (50) :SKEY_passwd (\"HUNG RUT\") :SKEY_method (MD5)"
           " :SKEY_gateway (gw :type (gateway)))";
  }
  // Opens the Authentication page, runs the step and presses OK.
  int OnAuthentication(CNxObject *user, std::function<void(NxDialogDriver &)> step)
  {
    // OK is pressed after the step, so a step normally leaves the sheet open. One that expects a
    // refusal clicks OK itself, corrects the input, and lets this final click succeed.
    return EditUser(user, [&](NxDialogDriver &d) {
      Tab(d, "Authentication");
      step(d);
      d.Click(IDOK);
    });
  }
  // Tells only whether the key is present, whatever its value.
  static bool Has(CNxObject *object, const char *key) { return object->GetSet()->Find(NxAtom(key)) != nullptr; }
};

TEST_F(UserAuthTest, TheComboOffersTheSchemesAndShowsTheirSettings)
{
  CNxObject *carol = User(SKeyUser("s/key"));
  Row texts;
  // Each flag starts opposite to its expected value, so a step that never ran cannot pass.
  bool seedShown = false, passwordShown = true, radiusShown = false;
  OnAuthentication(carol, [&](NxDialogDriver &d) {
    auto *combo = static_cast<CComboBox *>(d.Item(IDC_USRAUTH_SCHEME));
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString t;
      combo->GetLBText(i, t);
      texts.push_back(t.GetString());
    }
    EXPECT_EQ(d.CurSel(IDC_USRAUTH_SCHEME), kSKeyRow);
    seedShown = d.Visible(IDC_SKEY_SEED);
    EXPECT_EQ(d.Text(IDC_SKEY_SEED), "sd1");
    EXPECT_EQ(d.Text(IDC_SKEY_LENGTH), "50");
    EXPECT_EQ(d.Check(IDC_SKEY_MD5), 1);
    EXPECT_EQ(d.Text(IDC_SKEY_PASSWORD), "HUNG RUT");
    EXPECT_EQ(Names(d, IDC_SKEY_INSTALLED_ON), Row{"gw"});
    EXPECT_EQ(d.CurSel(IDC_SKEY_INSTALLED_ON), 0);
    // Stays disabled even though seed, length and password are all filled in from the stored user.
    EXPECT_FALSE(d.Enabled(IDC_SKEY_PRINT_CHAIN));
    d.Select(IDC_USRAUTH_SCHEME, kRadiusRow);
    passwordShown = d.Visible(IDC_SKEY_SEED);
    radiusShown = d.Visible(IDC_RADIUS_SERVER);
    // Returns to S/Key before OK. Left on RADIUS, the sheet would store that scheme and drop the
    // chain, as the next test shows.
    d.Select(IDC_USRAUTH_SCHEME, kSKeyRow);
  });
  EXPECT_EQ(texts, (Row{"Undefined", "S/Key", "SecurID", "Tunvara & Nexora Password", "OS Password", "RADIUS",
                        "AXENT Pathways Defender", "TACACS"}));
  EXPECT_TRUE(seedShown);
  EXPECT_FALSE(passwordShown);
  EXPECT_TRUE(radiusShown);
  // The stored value is the lower-case keyword, not the "S/Key" text of the combo.
  EXPECT_STREQ(GetAttrString(carol->GetSet(), NxAtom("auth_method")), "s/key");
}

TEST_F(UserAuthTest, SKeyToRadiusDropsTheChainAndStoresAnAnyReference)
{
  CNxObject *carol = User(SKeyUser("s/key"));
  // No RADIUS server is picked. This scheme accepts that and stores a reference to Any, whereas
  // TACACS refuses to go on without a server.
  EXPECT_EQ(OnAuthentication(carol, [&](NxDialogDriver &d) { d.Select(IDC_USRAUTH_SCHEME, kRadiusRow); }), 1);
  EXPECT_EQ(Attr(carol, "auth_method"), "radius");
  for (const char *key : kSKeyAttributes)
    EXPECT_FALSE(Has(carol, key)) << key;
  NxSet *server = carol->GetSet()->Find(NxAtom("radius_server"));
  ASSERT_NE(server, nullptr);
  EXPECT_STREQ(GetAttrString(server, NxAtom("type")), "refobj");
  EXPECT_STREQ(GetAttrString(server, NxAtom("refname")), "#_Any");
}

TEST_F(UserAuthTest, AStoredSKeyInOtherLetterCaseKeepsItsChain)
{
  // Were the spelling compared exactly, one of these would not be taken as S/Key, and a plain OK
  // would drop its chain.
  for (const char *method : {"S/KEY", "S/Key", "s/key"}) {
    SCOPED_TRACE(method);
    CNxObject *carol = User(SKeyUser(method));
    EXPECT_EQ(OnAuthentication(carol, [](NxDialogDriver &) {}), 1);
    for (const char *key : kSKeyAttributes)
      EXPECT_TRUE(Has(carol, key)) << key;
    EXPECT_EQ(Attr(carol, "SKEY_number"), "50");
    EXPECT_EQ(Attr(carol, "SKEY_method"), "MD5");
    // The next pass makes another carol, so this one is taken out of the category first and
    // deleted after, leaving no pointer to a deleted object there.
    store.GetCategory(NXCAT_USERS)->Remove(carol, nullptr);
    delete carol;
  }
}

TEST_F(UserAuthTest, SKeyDefaultsAndTheModuleItIsInstalledOn)
{
  CNxObject *dave = User("(dave :type (user) :color (black) :auth_method (Undefined))");
  boxes.Answer(IDOK);
  std::string seed;
  int result = EditUser(dave, [&](NxDialogDriver &d) {
    Tab(d, "Authentication");
    d.Select(IDC_USRAUTH_SCHEME, kSKeyRow);
    // For a user without a seed the page proposes the user's own name.
    seed = d.Text(IDC_SKEY_SEED).GetString();
    EXPECT_EQ(d.Check(IDC_SKEY_MD4), 1);
    // The length is emptied on purpose: OK then stores 100, as checked below.
    d.Type(IDC_SKEY_LENGTH, "");
    d.Click(IDOK);
    // Installed on is required of a user.
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.FocusId(), int(IDC_SKEY_INSTALLED_ON));
    // Row 0 is the gateway gw. With it chosen the second OK goes through, so only one box is
    // expected.
    d.Select(IDC_SKEY_INSTALLED_ON, 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "\"Install on\" value is required !");
  EXPECT_EQ(boxes.Shown()[0].icon(), 0u);
  EXPECT_EQ(seed, "dave");
  EXPECT_EQ(Attr(dave, "SKEY_seed"), "dave");
  EXPECT_EQ(Attr(dave, "SKEY_number"), "100");
  EXPECT_EQ(Attr(dave, "SKEY_method"), "MD4");
  // Compares pointers: the user holds the gateway's own set, not a reference by name as the RADIUS
  // and TACACS servers are stored.
  EXPECT_EQ(dave->GetSet()->Find(NxAtom("SKEY_gateway")), Net("gw")->GetSet());
}

TEST_F(UserAuthTest, ATemplateHasNoChainOrPasswordOfItsOwn)
{
  CNxObject *tmpl = Template("(staff :type (template) :color (black) :auth_method (s/key))");
  std::vector<bool> enabled;
  int result = EditUser(tmpl, [&](NxDialogDriver &d) {
    Tab(d, "Authentication");
    // These five controls and the internal password field below make up the six disabled entries
    // expected after the sheet closes.
    for (int id : {IDC_SKEY_SECRET, IDC_SKEY_PASSWORD, IDC_SKEY_GENERATE, IDC_SKEY_SEED, IDC_SKEY_PRINT_CHAIN})
      enabled.push_back(d.Enabled(id));
    // The length is not tied to one user's chain, so it stays open for a template.
    EXPECT_TRUE(d.Enabled(IDC_SKEY_LENGTH));
    d.Select(IDC_USRAUTH_SCHEME, kPasswordRow);
    enabled.push_back(d.Enabled(IDC_INTERNAL_PASSWORD));
    // Back to S/Key, so that OK is tested on the scheme that demands a gateway from a user.
    d.Select(IDC_USRAUTH_SCHEME, kSKeyRow);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);  // no module chosen, no password: a template needs neither
  EXPECT_EQ(enabled, std::vector<bool>(6, false));
  EXPECT_FALSE(Has(tmpl, "SKEY_gateway"));
  EXPECT_FALSE(Has(tmpl, "internal_password"));
}

TEST_F(UserAuthTest, TacacsNeedsAServerAndOnlyTheChosenSchemeStores)
{
  CNxObject *erin = User("(erin :type (user) :color (black) :auth_method (Undefined))");
  boxes.Answer(IDOK);
  Row offered;
  int result = OnAuthentication(erin, [&](NxDialogDriver &d) {
    d.Select(IDC_USRAUTH_SCHEME, kRadiusRow);
    EXPECT_EQ(Names(d, IDC_RADIUS_SERVER), (Row{"radius-main", "Any"}));
    // A RADIUS server is really chosen before the switch to TACACS, so the check for a missing
    // radius_server below proves that the choice was discarded.
    d.Select(IDC_RADIUS_SERVER, 0);
    d.Select(IDC_USRAUTH_SCHEME, kTacacsRow);
    offered = Names(d, IDC_TACACS_SERVER);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.FocusId(), int(IDC_TACACS_SERVER));
    // The helper's own OK follows this selection and closes the sheet.
    d.Select(IDC_TACACS_SERVER, 0);
  });
  EXPECT_EQ(result, 1);
  // Unlike the RADIUS list there is no Any row here, so a server has to be picked.
  EXPECT_EQ(offered, Row{"tacacs-main"});
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Server is Missing.");
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
  EXPECT_EQ(Attr(erin, "auth_method"), "tacacs");
  EXPECT_FALSE(Has(erin, "radius_server"));
  EXPECT_STREQ(GetAttrString(erin->GetSet()->Find(NxAtom("tacacs_server")), NxAtom("refname")), "#_tacacs-main");
}

// ------------------------------------------------------------ internal password

class UserPasswordTest : public UserAuthTest {
protected:
  // A fixed 13-character value, so that a test can tell a hash left alone from one that was
  // written again.
  static constexpr const char *kHash = "abQ9vUH4m2y6.";
  CNxObject *Frank()
  {
    return User(std::string("(frank :type (user) :color (black) :auth_method (\"Internal Password\")"
                            " :internal_password (") + kHash + "))");
  }
  // Types the text into the password field and presses OK; the result. A
  // refused text keeps the sheet open, and it is cancelled.
  int TypePassword(CNxObject *user, const char *text, bool refused = false)
  {
    // An accepted password closes the sheet with 1. For a refused one the focus must be back in
    // the field, and Cancel then ends the sheet with 2.
    return EditUser(user, [&](NxDialogDriver &d) {
      Tab(d, "Authentication");
      EXPECT_EQ(d.CurSel(IDC_USRAUTH_SCHEME), kPasswordRow);
      d.Type(IDC_INTERNAL_PASSWORD, text);
      d.Click(IDOK);
      if (refused) {
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusId(), int(IDC_INTERNAL_PASSWORD));
        d.Click(IDCANCEL);
      }
    });
  }
};

TEST_F(UserPasswordTest, TheStoredHashIsShownMaskedAndKeptWhenUntouched)
{
  CNxObject *frank = Frank();
  std::string shown;
  DWORD style = 0;
  EXPECT_EQ(OnAuthentication(frank, [&](NxDialogDriver &d) {
    shown = d.Text(IDC_INTERNAL_PASSWORD).GetString();
    style = d.Item(IDC_INTERNAL_PASSWORD)->GetStyle();
  }), 1);
  // The field is filled with the hash, as the password itself is not stored. OK must therefore
  // notice that the text is unchanged, or it would hash the hash and lock the user out.
  EXPECT_EQ(shown, kHash);
  EXPECT_NE(style & ES_PASSWORD, 0u);
  EXPECT_EQ(Attr(frank, "internal_password"), kHash);
}

TEST_F(UserPasswordTest, ANewPasswordIsStoredAsItsHashWithAFreshSalt)
{
  CNxObject *frank = Frank();
  std::set<std::string> hashes;
  // The same user and password are used each time, so only the salt can make the results differ.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(TypePassword(frank, "Secr3t!x"), 1);
    std::string hash = Attr(frank, "internal_password");
    // A traditional crypt(3) result is two salt characters followed by eleven of hash.
    ASSERT_EQ(hash.size(), 13u) << hash;
    // Salts use lower-case letters and digits only: 36 signs in two places give 36 * 36 = 1296
    // values.
    for (char c : hash.substr(0, 2))
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << hash;
    // The salt is read back from the stored hash, which lets the test repeat the calculation
    // without knowing what was drawn.
    EXPECT_EQ(hash, nx_crypt("Secr3t!x", hash.substr(0, 2).c_str()));
    EXPECT_EQ(SetText(frank->GetSet()).find("Secr3t"), std::string::npos);
    // The set keeps each distinct hash once, so its size counts the different salts among the ten
    // rounds.
    hashes.insert(hash);
  }
  // Salts drawn from the clock would repeat within the second; random ones
  // hardly ever do (1,296 of them).
  EXPECT_GE(hashes.size(), 5u);
}

TEST_F(UserPasswordTest, OnlyEightCharactersCanBeTyped)
{
  CNxObject *frank = Frank();
  std::string shown;
  EXPECT_EQ(OnAuthentication(frank, [&](NxDialogDriver &d) {
    // Eleven characters are typed and eight remain. Traditional crypt(3) ignores what follows the
    // eighth, so the hash alone would not reveal a missing limit; the field's text does.
    d.Type(IDC_INTERNAL_PASSWORD, "abcdefghijk");
    shown = d.Text(IDC_INTERNAL_PASSWORD).GetString();
  }), 1);
  EXPECT_EQ(shown, "abcdefgh");
  std::string hash = Attr(frank, "internal_password");
  EXPECT_EQ(hash, nx_crypt("abcdefgh", hash.substr(0, 2).c_str()));
}

TEST_F(UserPasswordTest, AnEmptyOrBlankPasswordIsRefused)
{
  // Three blanks count as empty too, so testing only the length would let the second case through.
  for (const char *text : {"", "   "}) {
    SCOPED_TRACE(std::string("'") + text + "'");
    CNxObject *frank = Frank();
    boxes.Clear();
    boxes.Answer(IDOK);
    EXPECT_EQ(TypePassword(frank, text, true), 2);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Password may not be empty!");
    EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
    // The refused text did not replace the old hash.
    EXPECT_EQ(Attr(frank, "internal_password"), kHash);
    // Removed before it is deleted, so the next pass can add a new frank to a category that no
    // longer holds this one.
    store.GetCategory(NXCAT_USERS)->Remove(frank, nullptr);
    delete frank;
  }
}

}  // namespace
