// The rule-base wizard's pages as a person meets them on the bundled guided
// template, started through the editor's New: the template's default answer
// is the one selected, Enter presses the advance button, and that button
// reads "Finish" only where the page leads nowhere further.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "platform/core/cstring.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "wizards/rbchooser.h"
#include "wizards/rbpages.h"

namespace {

class WizardPageKeys : public AppFixture {};

// The advance button the page shows: Next, or Finish in its place.
std::string AdvanceTextKeys(NxDialogDriver &d)
{
  if (d.Visible(ID_WIZNEXT))
    return std::string(d.Text(ID_WIZNEXT));
  if (d.Visible(ID_WIZFINISH))
    return std::string(d.Text(ID_WIZFINISH));
  return "(none)";
}

// Notes whether Enter left the page; if not, the advance button is clicked
// so that the run goes on to the pages after it.
void Left(NxDialogDriver &d, const char *page, std::vector<std::string> &seen)
{
  seen.push_back(std::string(page) + (d.IsOpen() ? " stayed" : " left"));
  if (d.IsOpen())
    d.Visible(ID_WIZNEXT) ? d.Next() : d.Finish();
}

TEST_F(WizardPageKeys, DefaultsAreSelectedEnterAdvancesAndFinishEndsTheRun)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  NxDialogScript script;
  std::vector<std::string> seen;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", [&](NxDialogDriver &d) {
    // No final_control here, and Yes brings in the gateway's wizards.
    EXPECT_EQ(d.Check(IDC_RBWIZ_YES), 1);
    EXPECT_EQ(AdvanceTextKeys(d), "&Next >");
    d.Click(IDC_RBWIZ_NO);
    EXPECT_EQ(AdvanceTextKeys(d), "&Next >");
    d.Key(IDC_RBWIZ_NO, VK_RETURN);
    Left(d, "gateway page", seen);
  });
  script.Expect("Your services", [&](NxDialogDriver &d) {
    d.Key(kRuleWizardOptionChecks[1], VK_RETURN);
    Left(d, "services page", seen);
  });
  script.Expect("Your hosts", [&](NxDialogDriver &d) {
    // The template says "no" for this question.
    EXPECT_EQ(d.Check(IDC_RBWIZ_NO), 1);
    EXPECT_EQ(d.Check(IDC_RBWIZ_YES), 0);
    // No host ends the run; a host leads on to its wizard.
    EXPECT_EQ(AdvanceTextKeys(d), "Finish");
    d.Click(IDC_RBWIZ_YES);
    EXPECT_EQ(AdvanceTextKeys(d), "&Next >");
    d.Click(IDC_RBWIZ_NO);
    EXPECT_EQ(AdvanceTextKeys(d), "Finish");
    d.Key(IDC_RBWIZ_NO, VK_RETURN);
    Left(d, "hosts page", seen);
  });
  boxes.AllowUnscriptedOk(true);  // the empty-group check
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(seen, (std::vector<std::string>{"gateway page left", "services page left", "hosts page left"}));
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
}

}  // namespace
