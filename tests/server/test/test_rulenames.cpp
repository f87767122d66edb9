// What a rule names, as the compile of a policy and the keeping of removed
// objects read it: the elements that join objects ("GROUP@WHERE" of a user
// access entry, "SERVICE->RESOURCE" of a service with a resource) name each
// of their parts, whether what they carry names the parts by their names
// (a stored collection) or holds the parts' sets (a policy sent to compile).
#include <gtest/gtest.h>

#include <string>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/rulenames.h"
#include "tests/support/settext.h"

namespace {

// One rule whose Source and Service cells hold the given elements.
std::string OneRule(const char *source, const char *service)
{
  return std::string("(\"##Standard\" :rule (:src (") + source + ") :dst (: (Any)) :services (" + service +
         ") :action (: (accept)) :track (: (Short)) :install (: (Gateways)) :time (: (Any))))";
}

const char kAccess[] = ": (\"crew@crew-net\" :type (usrgroup) :at (crew-net))";
const char kAccessWithSet[] = ": (\"crew@crew-net\" :type (usrgroup) :at (crew-net :type (network)))";
const char kAnywhere[] = ": (\"crew@Any\" :type (usrgroup) :at (Any))";
const char kCompound[] = ": (\"http->intranet-uri\" :service (http) :resource (intranet-uri) :type (tcp))";
const char kCompoundWithSets[] =
    ": (\"http->intranet-uri\" :service (http :type (tcp)) :resource (intranet-uri :type (URI)) :type (tcp))";

nxtest::NameSet Held() { return {"Any", "crew", "crew-net", "http", "intranet-uri", "accept", "Short", "Gateways"}; }

std::string Refusal(const std::string &rule, const char *gone)
{
  NxSet *set = ReadOneLineSet(rule.c_str());
  EXPECT_NE(set, nullptr) << rule;
  nxtest::NameSet held = Held();
  if (gone)
    held.erase(gone);
  std::string refusal = set ? nxtest::UndefinedInRuleBase(set, held) : "unread";
  nxset_release(set);
  return refusal;
}

TEST(RuleNames, ACompileNeedsAUserAccessEntrysLocation)
{
  EXPECT_EQ(Refusal(OneRule(kAccess, ": (http)"), nullptr), "");
  EXPECT_EQ(Refusal(OneRule(kAccess, ": (http)"), "crew-net"), "Rule 1: unknown object crew-net");
  EXPECT_EQ(Refusal(OneRule(kAccessWithSet, ": (http)"), "crew-net"), "Rule 1: unknown object crew-net");
  EXPECT_EQ(Refusal(OneRule(kAccess, ": (http)"), "crew"), "Rule 1: unknown object crew");
  // Anywhere is no object.
  EXPECT_EQ(Refusal(OneRule(kAnywhere, ": (http)"), "crew-net"), "");
}

TEST(RuleNames, ACompileNeedsTheServiceAndResourceOfACompound)
{
  for (const char *compound : {kCompound, kCompoundWithSets}) {
    EXPECT_EQ(Refusal(OneRule(": (Any)", compound), nullptr), "") << compound;
    EXPECT_EQ(Refusal(OneRule(": (Any)", compound), "intranet-uri"), "Rule 1: unknown object intranet-uri")
        << compound;
    EXPECT_EQ(Refusal(OneRule(": (Any)", compound), "http"), "Rule 1: unknown object http") << compound;
  }
}

// What a stored collection names stays while removed: the location and the
// resource among them.
TEST(RuleNames, TheStoredRulesNameTheJoinedParts)
{
  NxSet *set = ReadOneLineSet(OneRule(kAccess, kCompound).c_str());
  ASSERT_NE(set, nullptr);
  nxtest::NameSet names;
  nxtest::CollectNamesInRules(set, names);
  for (const char *name : {"crew", "crew-net", "http", "intranet-uri"})
    EXPECT_EQ(names.count(name), 1u) << name;
  nxset_release(set);
}

}  // namespace
