// A policy the Rule Base Wizard made, let go at "Save changes?": what the
// run brought into the store (the gateway and the network its object
// wizards described) goes with it, from the store and from every later
// save; the policy's own objects stay as they were. The policy is the one
// with every kind of reference (tests/fixtures/everyref).
#include <gtest/gtest.h>

#include <string>

#include "common/nxobjstore.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/everyref.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "tests/support/filetext.h"

namespace {

class DeclinedWizardRun : public AppFixture {
protected:
  void SetUp() override
  {
    AppFixture::SetUp();
    CopyEveryRefPolicy(policy);
  }
  std::string Stored(const char *file) { return nxtest::FileText(policy + "/" + file); }
  // File > New, the guided wizard answered with a gateway and a network the
  // Machine Wizard describes, no services, no hosts.
  void RunGuidedWizard(NxUiDriver &ui)
  {
    NxDialogScript script;
    ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
    script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
    ExpectGuidedGatewayAndNetworkOnly(script);
    ASSERT_TRUE(ui.PickMenu(ID_FILE_NEW));
    NxUiDriver::Settle();
    EXPECT_EQ(script.Remaining(), 0u);
  }
};

TEST_F(DeclinedWizardRun, NoTakesBackTheGatewayAndTheNetworkTheRunMade)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  ShowMainFrame();
  NxUiDriver ui(app->GetMainFrame());
  ASSERT_NO_FATAL_FAILURE(RunGuidedWizard(ui));
  ASSERT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
  ASSERT_NE(app->GetStore()->FindObject("site-gw"), nullptr);
  ASSERT_NE(app->GetStore()->FindObject("site-lan"), nullptr);

  // Ctrl+N: "Save changes?" No, then the New dialog is cancelled.
  NxDialogScript script;
  script.Expect(IDD_NEW_POLICY, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDCANCEL); });
  boxes.Clear();
  boxes.Answer(IDNO);
  ui.Key('N', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Save changes?");
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(app->GetStore()->FindObject("site-gw"), nullptr);
  EXPECT_EQ(app->GetStore()->FindObject("site-lan"), nullptr);
  // What the policy had before the run stays, the objects its rules name too.
  for (const char *kept : {"corp-gw", "corp-lan", "ike-peer", "peer-host"})
    EXPECT_NE(app->GetStore()->FindObject(kept), nullptr) << kept;

  // The next save writes the policy without them.
  boxes.Clear();
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  const std::string objects = Stored("objects.nxs");
  EXPECT_EQ(objects.find("site-gw"), std::string::npos);
  EXPECT_EQ(objects.find("site-lan"), std::string::npos);
  EXPECT_NE(objects.find("(ike-peer"), std::string::npos);
  EXPECT_EQ(Stored("rules.nxs").find("Branch"), std::string::npos);
}

}  // namespace
