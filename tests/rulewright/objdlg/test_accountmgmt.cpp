// Starting the account-management program on an account unit: the argument
// vector (no shell, one element per option and value, no cap), the password
// only in the inherited pipe, and the messages that start nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxedaccount.h"
#include "common/ausecret.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nxobj/nxobj.h"
#include "platform/core/process.h"
#include "tests/rulewright/objdlg/svrfixture.h"
#include "tests/support/regtestdir.h"

namespace {

using Args = std::vector<std::string>;

// Builds LDAP account units from set text, starts the account-management program on them and
// inspects what a recording launcher was asked to run. SetUp writes the three registry values a
// start needs, so a test that wants a failure takes away one input at a time. A successful start
// is judged by its arguments, environment and inherited data, a refused one by its single message
// box and an unchanged launch count. Units share one name, so the looping tests remove and delete
// each unit before making the next.
class AccountManagementTest : public ServerSheetFixture {
protected:
  ScopedRegistryDir reg;
  // The tests do not hand it to the unit, so merely constructing it has to put it in the path of a
  // start. Its list grows over a whole test.
  NxRecordingLauncher launcher;

  void SetUp() override
  {
    ServerSheetFixture::SetUp();
    ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "AppPath", "/opt/accounts"));
    ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "JavaProg", "java"));
    // The quotes keep the blank inside one argument: this splits into -cp, /opt/accounts/my
    // lib.jar and Manager.
    ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "JavaArgs", "-cp \"/opt/accounts/my lib.jar\" Manager"));
  }
  CNxLdapAuObj *Unit(const std::string &body)
  {
    return dynamic_cast<CNxLdapAuObj *>(
        Server("(corp-au :type (ldap_au) :server (:type (refobj) :refname (\"#_web\")) " + body + ")"));
  }
  // The arguments after the program and its JavaArgs.
  static Args Options(const NxRecordingLauncher::Launched &launched)
  {
    const Args &all = launched.request.args;
    // The six skipped elements are java, the three from JavaArgs, then -h and the host, so the
    // result starts at -p for a unit without SSL. A shorter vector gives an empty result rather
    // than iterators past its end.
    return all.size() > 6 ? Args(all.begin() + 6, all.end()) : Args();
  }
};

TEST_F(AccountManagementTest, OptionsAreOneElementEachInTheirOrder)
{
  std::string branches30 = ":branches (";
  // Without a login DN, -D and -w are still passed, each with an empty string. These 8 elements
  // and 30 pairs of -b and branch make 68, enough to show a cap on the vector.
  Args expected30 = {"-h", "10.0.0.1", "-p", "389", "-D", "", "-w", ""};
  for (int i = 0; i < 30; ++i) {
    branches30 += " : (\"ou=b" + std::to_string(i) + ",o=x\")";
    expected30.insert(expected30.end(), {"-b", "ou=b" + std::to_string(i) + ",o=x"});
  }
  branches30 += ")";
  // With SSL, -s appears and -p takes ldap_ssl_port, so 636 wins even where port 389 is also set.
  // Strengths turn into numbers: auth gives 1, export 2 and strong 4, for -m (minimum) and -x
  // (maximum). The -f pair appears just where fingerprints are set.
  struct Case {
    const char *what;
    std::string body;
    Args expected;
  } cases[] = {
      {"no login DN", ":port (389) :branches (: (\"o=x\"))",
       {"-h", "10.0.0.1", "-p", "389", "-D", "", "-w", "", "-b", "o=x"}},
      {"SSL, max export, fingerprints",
       ":ldap_use_ssl (true) :ldap_ssl_port (636) :ldap_ssl_strength_min (auth) :ldap_ssl_strength_max (export) "
       ":ldap_ssl_fingerprints (\"ab:cd\") :port (389) :branches (: (\"o=x\"))",
       {"-h", "10.0.0.1", "-s", "-p", "636", "-m", "1", "-x", "2", "-f", "ab:cd", "-D", "", "-w", "", "-b", "o=x"}},
      {"SSL strong", ":ldap_use_ssl (true) :ldap_ssl_port (636) :ldap_ssl_strength_min (strong) "
                     ":ldap_ssl_strength_max (strong) :branches (: (\"o=x\"))",
       {"-h", "10.0.0.1", "-s", "-p", "636", "-m", "4", "-x", "4", "-D", "", "-w", "", "-b", "o=x"}},
      {"30 branches", ":port (389) " + branches30, expected30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier rounds stay in the launcher's list, so a start shows as one more than before.
    size_t before = launcher.Launches().size();
    CNxLdapAuObj *unit = Unit(c.body);
    ASSERT_NE(unit, nullptr);
    unit->StartAccountManagementProgram(nullptr, 1);
    ASSERT_EQ(launcher.Launches().size(), before + 1);
    const NxRecordingLauncher::Launched &l = launcher.Launches().back();
    EXPECT_EQ(l.request.program, "java");
    EXPECT_EQ(l.request.workingDir, "/opt/accounts");
    // The two comparisons overlap at index 4, the -h, so together they cover the whole vector
    // without a gap.
    EXPECT_EQ(Args(l.request.args.begin(), l.request.args.begin() + 5),
              (Args{"java", "-cp", "/opt/accounts/my lib.jar", "Manager", "-h"}));
    EXPECT_EQ(Args(l.request.args.begin() + 4, l.request.args.end()), c.expected);
    // With no password there is nothing to hand over, so no inherited data may appear.
    EXPECT_TRUE(l.inherited.empty());
    // Remove does not destroy the unit, so it is deleted here; the next round files another
    // corp-au.
    store.GetCategory(NXCAT_SERVERS)->Remove(unit, nullptr);
    delete unit;
  }
}

TEST_F(AccountManagementTest, ThePasswordTravelsOnlyThroughTheInheritedPipe)
{
  // The blank, quotes and semicolon would be split or interpreted if the command line passed
  // through a shell.
  const std::string password = "pa ss \"q\" ;rm -rf /";
  const std::string dn = "cn=a \"b\",o=x";
  // The flag given to the start has to match how the password was stored: 1 for the form
  // StoreAuSecret writes, 0 for plain text. Both must deliver the same bytes.
  for (int scrambled : {1, 0}) {
    SCOPED_TRACE(scrambled ? "stored form" : "plain text");
    CNxLdapAuObj *unit = Unit(":port (389) :branches (: (\"o=x\"))");
    nxobj_set(unit->GetSet(), "login_dn", dn.c_str());
    if (scrambled)
      StoreAuSecret(unit->GetSet(), "login_password", password);
    else
      nxobj_set(unit->GetSet(), "login_password", password.c_str());
    unit->StartAccountManagementProgram(nullptr, scrambled);
    ASSERT_FALSE(launcher.Launches().empty());
    const NxRecordingLauncher::Launched &l = launcher.Launches().back();
    // A lone "-" stands where the password would be, and the DN arrives as one element with its
    // blank and quotes intact.
    EXPECT_EQ(Options(l), (Args{"-p", "389", "-D", dn, "-w", "-", "-b", "o=x"}));
    // Searching for a fragment also catches a password that is embedded in a longer argument or
    // cut at a quote.
    for (const std::string &arg : l.request.args)
      EXPECT_EQ(arg.find("pa ss"), std::string::npos) << arg;
    for (const std::string &var : l.request.env)
      EXPECT_EQ(var.find("pa ss"), std::string::npos) << var;
    ASSERT_EQ(l.inherited.size(), 1u);
    EXPECT_EQ(l.inherited[0], password);
    // The environment names the descriptor to read, 3, and holds no other entry.
    EXPECT_EQ(l.request.env, (Args{"NX_PASSWORD_FD=3"}));
    store.GetCategory(NXCAT_SERVERS)->Remove(unit, nullptr);
    delete unit;
  }
}

TEST_F(AccountManagementTest, AnIncompleteUnitOrSetupStartsNothingAndSaysWhy)
{
  const char *incomplete =
      "Can't connect to LDAP server. Missing information in the account unit's definition.";
  // Each row lacks one thing. A login DN needs a password, though a unit with neither is accepted
  // in the first test. An absent branch list and an empty one give the same message, which differs
  // from that for other gaps.
  struct Case {
    const char *what;
    std::string body;
    const char *message;
  } cases[] = {
      {"unknown strength",
       ":ldap_use_ssl (true) :ldap_ssl_port (636) :ldap_ssl_strength_min (auth) :ldap_ssl_strength_max (medium) "
       ":branches (: (\"o=x\"))",
       incomplete},
      {"SSL without its port",
       ":ldap_use_ssl (true) :ldap_ssl_strength_min (auth) :ldap_ssl_strength_max (auth) :branches (: (\"o=x\"))",
       incomplete},
      {"no port", ":branches (: (\"o=x\"))", incomplete},
      {"login DN without a password", ":port (389) :login_dn (\"cn=a\") :branches (: (\"o=x\"))", incomplete},
      {"no branches", ":port (389)",
       "No branches defined for account unit.\nYou won't be able to manage users on this account unit until you "
       "define branches for it."},
      {"an empty branch list", ":port (389) :branches ()",
       "No branches defined for account unit.\nYou won't be able to manage users on this account unit until you "
       "define branches for it."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxLdapAuObj *unit = Unit(c.body);
    ASSERT_NE(unit, nullptr);
    // Forgets the previous round's box, so that the count of one below belongs to this start.
    boxes.Clear();
    boxes.Answer(IDOK);
    unit->StartAccountManagementProgram(nullptr, 1);
    EXPECT_TRUE(launcher.Launches().empty());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.message);
    store.GetCategory(NXCAT_SERVERS)->Remove(unit, nullptr);
    delete unit;
  }
  // A server without an address.
  CNxObject *bare = File(NXCAT_NETOBJ, g_nxNetworkClasses, "(bare :type (host))");
  ASSERT_NE(bare, nullptr);
  // Port and branch are both given, which leaves the missing address of the referenced host as the
  // one reason to refuse.
  CNxLdapAuObj *unit = dynamic_cast<CNxLdapAuObj *>(
      Server("(far-au :type (ldap_au) :server (:type (refobj) :refname (\"#_bare\")) :port (1) :branches (: (b)))"));
  boxes.Clear();
  boxes.Answer(IDOK);
  unit->StartAccountManagementProgram(nullptr, 1);
  EXPECT_TRUE(launcher.Launches().empty());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, incomplete);
}

TEST_F(AccountManagementTest, MissingRegistryValuesOrAFailedStartAreReported)
{
  CNxLdapAuObj *unit = Unit(":port (389) :branches (: (\"o=x\"))");
  // The configuration is complete here, so the message must come from the launcher's result of 0.
  launcher.result = 0;
  boxes.Answer(IDOK);
  unit->StartAccountManagementProgram(nullptr, 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("could not be started"), std::string::npos) << boxes.Shown()[0].text;
  for (const char *value : {"AppPath", "JavaProg", "JavaArgs"}) {
    SCOPED_TRACE(value);
    // Covers the fixture's registry with an empty one for this round. With value "JavaProg", for
    // instance, just AppPath and JavaArgs are then written.
    ScopedRegistryDir fresh;
    for (const char *other : {"AppPath", "JavaProg", "JavaArgs"}) {
      if (strcmp(other, value) != 0) {
        ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, other, "x"));
      }
    }
    // Compared as a count because the failed start above went through the same launcher.
    size_t launches = launcher.Launches().size();
    boxes.Clear();
    boxes.Answer(IDOK);
    unit->StartAccountManagementProgram(nullptr, 1);
    EXPECT_EQ(launcher.Launches().size(), launches);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Can't find account-management configuration in registry.\nPlease re-install "
                                     "account-management software.");
  }
}

TEST_F(AccountManagementTest, TheScrambleKeyComesFromTheMachineRegistryWhenSet)
{
  EXPECT_EQ(AuScrambleKey(), kNxAuDefaultScrambleKey);
  EXPECT_EQ(std::string(kNxAuDefaultScrambleKey).size(), 76u);
  ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, NX_AU_SCRAMBLE_KEY_VALUE, "K"));
  // The second call sees the new value, so the key must be read again and not kept from the first
  // call.
  EXPECT_EQ(AuScrambleKey(), "K");
  NxSet *set = nxset_addref(ParseSet("(u)"));
  StoreAuSecret(set, "login_password", "AA");
  char expected[8];
  // 'A' is 0x41 and 'K' is 0x4b, so each character becomes 0x0a and the stored text is "0a0a". The
  // one-character key is used again for the second character.
  snprintf(expected, sizeof expected, "%02x%02x", 'A' ^ 'K', 'A' ^ 'K');
  EXPECT_EQ(Attr(set, "login_password"), expected);
  nxset_release(set);
}

}  // namespace
