// The one walk over what a stored set names: references at any depth, the
// plain names the table of naming keys gives (an action's peer gateway, a
// session agent, a cluster's gateway, an interface target's gateway), the
// users' Locations and groups, and a group's members, which it never
// enters. Each case is found, renamed and dropped as its form asks.
#include <gtest/gtest.h>

#include <string>

#include "common/nxrefwalk.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/support/settext.h"

namespace {

std::string Text(NxSet *set)
{
  // The thread's own buffer: copied, never freed.
  const char *text = nxset_to_string(nullptr, 0, set);
  std::string out = text ? text : "";
  std::string compact;
  for (char c : out)
    if (c != '\n' && c != '\t' && c != ' ')
      compact += c;
  return compact;
}

struct Case {
  const char *what, *set;
  bool holds;          // names "gw"
  const char *renamed; // the set once "gw" is "gw2" (compact text); null: unchanged
};

const Case kCases[] = {
    {"a reference", "(o :server (:type (refobj) :refname (\"#_gw\")))", true,
     "(o:server(:type(refobj):refname(\"#_gw2\")))"},
    {"an IKE action's peer gateway", "(Encrypt :scheme (ISAKMP) :isakmp.gateway (gw))", true,
     "(Encrypt:scheme(ISAKMP):isakmp.gateway(gw2))"},
    {"a manual IPsec and a SKIP peer gateway", "(Encrypt :manual.gateway (x) :skip.gateway (gw))", true,
     "(Encrypt:manual.gateway(x):skip.gateway(gw2))"},
    {"an NXZ action's peer gateway", "(Encrypt :scheme (NXZ) :gateway (gw))", true,
     "(Encrypt:scheme(NXZ):gateway(gw2))"},
    {"a gateway that is no action's", "(route :gateway (gw))", false, nullptr},
    {"a session agent and policy server", "(\"Session Auth\" :snauth.agent (gw) :snauth.verifier_ps (ps))", true,
     "(\"SessionAuth\":snauth.agent(gw2):snauth.verifier_ps(ps))"},
    {"a cluster member's plain cluster", "(node :type (host) :gateway_cluster (gw))", true,
     "(node:type(host):gateway_cluster(gw2))"},
    // Whether it is a use is the scan's own check's to say; a rename follows it.
    {"a firewalling object by its plain name", "(h :add_adtr_rule (false) :the_firewalling_obj (gw))", false,
     "(h:add_adtr_rule(false):the_firewalling_obj(gw2))"},
    {"an interface target's gateway", "(: (:target (gw) :interface (eth0) :direction (inbound)))", true,
     "(:(:target(gw2):interface(eth0):direction(inbound)))"},
    {"a user's Location", "(carl :type (user) :sources (: (lan) : (gw)) :destinations ())", true,
     "(carl:type(user):sources(:(lan):(gw2)):destinations())"},
    {"a name only beginning alike", "(carl :sources (: (gw-b)) :isakmp.gateway (gw-b))", false, nullptr},
    // A user's groups are the membership the groups count: followed, not
    // counted here.
    {"a user's groups", "(carl :type (user) :groups (: (gw :type (usrgroup))))", false,
     "(carl:type(user):groups(:(gw2:type(usrgroup))))"},
    // A group's members: counted by the group's own check, left to the
    // group, and never entered.
    {"a group's member", "(nets :type (group) : (gw))", false, nullptr},
    {"what a group's member names", "(nets :type (group) : (m :type (host) :server (:type (refobj) :refname (\"#_gw\"))))",
     false, nullptr},
    {"an unnamed table under a naming key", "(objects :servers (: (s :server (:type (refobj) :refname (\"#_gw\")))))",
     true, "(objects:servers(:(s:server(:type(refobj):refname(\"#_gw2\")))))"},
    // An interface's valid addresses, "Others" plus a network: the text
    // follows as the reference inside does.
    {"Others plus a network", "(eth0 :netaccess (\" + gw\" :allowed (:type (refobj) :refname (\"#_gw\"))))", true,
     "(eth0:netaccess(\"+gw2\":allowed(:type(refobj):refname(\"#_gw2\"))))"},
    {"Others plus a network by its text alone", "(eth0 :netaccess (\" + gw\"))", true, "(eth0:netaccess(\"+gw2\"))"},
    {"Others plus a network of a name only beginning alike", "(eth0 :netaccess (\" + gw-b\"))", false, nullptr},
    // A firewalling object held by a reference is no use either while the
    // translation is off; a rename follows it all the same.
    {"a firewalling object by a reference",
     "(h :add_adtr_rule (false) :the_firewalling_obj (:type (refobj) :refname (\"#_gw\")))", false,
     "(h:add_adtr_rule(false):the_firewalling_obj(:type(refobj):refname(\"#_gw2\")))"},
    // A saved query's clause looks for objects by their names.
    {"a query clause's objects", "(q :operation (and) : (:column (src) :contain (: (lan) : (gw))))", true,
     "(q:operation(and):(:column(src):contain(:(lan):(gw2))))"},
    // Elements named after the objects they join take the new name too.
    {"a user access entry's location", "(: (\"ops@gw\" :type (usrgroup) :at (gw)))", true,
     "(:(ops@gw2:type(usrgroup):at(gw2)))"},
    {"a user access entry's group", "(: (\"gw@Any\" :type (usrgroup) :at (Any)))", false,
     "(:(gw2@Any:type(usrgroup):at(Any)))"},
    {"a service with a resource", "(: (\"http->gw\" :service (http) :resource (gw) :type (tcp)))", true,
     "(:(\"http->gw2\":service(http):resource(gw2):type(tcp)))"},
    {"a marker", "(o :\"#oldname\" (:type (refobj) :refname (\"#_gw\")))", false, nullptr},
    {"the word Any", "(Encrypt :isakmp.gateway (Any))", false, nullptr},
};

class RefWalkTest : public ::testing::TestWithParam<Case> {};

TEST_P(RefWalkTest, FindsRenamesAsItsFormAsks)
{
  const Case &c = GetParam();
  NxSet *set = ReadOneLineSet(c.set);
  ASSERT_NE(set, nullptr) << c.set;
  const std::string before = Text(set);
  EXPECT_EQ(NxHoldsReferenceTo(set, "gw"), c.holds);
  int changed = NxRetargetReferences(set, "gw", "gw2");
  if (c.renamed) {
    EXPECT_GT(changed, 0);
    EXPECT_EQ(Text(set), c.renamed);
    EXPECT_FALSE(NxHoldsReferenceTo(set, "gw"));
  } else {
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(Text(set), before);
  }
  nxset_release(set);
}

INSTANTIATE_TEST_SUITE_P(Forms, RefWalkTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           std::string name = info.param.what;
                           for (char &ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name;
                         });

// A list a removal takes an object out of is replaced, not changed where it
// stands: another set that shares the old list keeps it.
TEST(RefWalkDrop, ANamingListLosesTheRemovedNameInACopy)
{
  NxSet *shared = ReadOneLineSet("(: (ops :type (usrgroup)) : (\"All Users\" :type (usrgroup)))");
  NxSet *user = ReadOneLineSet("(carl :type (user) :sources (: (lan)))");
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(user, nullptr);
  user->Set(NxAtom("groups"), shared);
  EXPECT_EQ(NxDropFromNamingLists(user, "ops"), 1);
  EXPECT_EQ(Text(user), "(carl:type(user):sources(:(lan)):groups(:(\"AllUsers\":type(usrgroup))))");
  EXPECT_NE(Text(shared).find("ops"), std::string::npos) << "the shared list stays";
  EXPECT_EQ(NxDropFromNamingLists(user, "lan"), 1);
  EXPECT_EQ(NxDropFromNamingLists(user, "nobody"), 0);
  EXPECT_EQ(NxDropFromNamingLists(user, ""), 0);
  nxset_release(user);
  nxset_release(shared);
}

}  // namespace
