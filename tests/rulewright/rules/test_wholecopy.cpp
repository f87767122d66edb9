// The recovery copy of a lost connection is the whole policy: logged in,
// Edit > Add Rule > Bottom, then the server's connection closes. The folder
// the box names opens as a local policy holding every table of the policy
// the server holds (its users and keys, though neither manager was opened),
// with the added rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/test/uidriver.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/recoverycopy.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/wholepolicy.h"

namespace {

class WholeCopyTest : public RecoveryCopyFixture {};

TEST_F(WholeCopyTest, TheLostConnectionsCopyHoldsEveryTableOfThePolicy)
{
  const std::string data = reg.dir() + "/data";
  const ScopedDataHome dataHome(data);
  ASSERT_TRUE(dataHome.Set());
  std::string served;
  ASSERT_NO_FATAL_FAILURE(ConnectWithAnAddedRule(served));
  const int rules = app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount();
  boxes.AllowUnscriptedOk(true);
  ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->GetMainFrame() == nullptr; }));
  std::vector<std::string> said;
  for (const auto &box : boxes.Shown())
    said.push_back(box.text);
  app.reset();
  boxes.Clear();
  ASSERT_EQ(said.size(), 2u);
  const std::string kept = "The changes that were not saved are kept in ";
  ASSERT_EQ(said[1].rfind(kept + data + "/nexora/recovery/policy-", 0), 0u) << said[1];
  const std::string folder = said[1].substr(kept.size(), said[1].find('\n') - kept.size());

  // What the server holds, opened as a local policy.
  ASSERT_TRUE(Start({"connect", "*local", "", "", "--policy", served}));
  const std::vector<std::string> whole = EveryTableOfThePolicy(app.get());
  app.reset();
  boxes.Clear();
  ASSERT_TRUE(Start({"connect", "*local", "", "", "--policy", folder}))
      << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_EQ(app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount(), rules) << "the added rule";
  EXPECT_EQ(WholePolicyDifference(whole, EveryTableOfThePolicy(app.get())), "") << "every table the server holds";
}

}  // namespace
