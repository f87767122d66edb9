// The main window's tabs name the policy File > New made from the moment
// its rules are shown, also while its wizard still has something to say.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/test/uidriver.h"
#include "shell/maintabview.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/tabtitles.h"
#include "tests/rulewright/wizards/rbnewscript.h"

namespace newpolicytabs {

class NewPolicyTabsTest : public AppFixture {
protected:
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  CMainFrame *Shown()
  {
    CMainFrame *frame = app->GetMainFrame();
    frame->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    return frame;
  }
  std::vector<std::string> Titles() { return MainTabTitles(); }
  static std::vector<std::string> Named(const std::string &security)
  {
    return {"Security Policy - " + security, "Address Translation - " + security, "Bandwidth Policy - Standard",
            "Compression Policy - Standard"};
  }
};

// A message box that notes the tab titles shown when it comes up.
class TitlesAtBoxes : public NxScriptedMessageBoxes {
public:
  std::function<std::vector<std::string>()> titles;
  std::vector<std::vector<std::string>> seen;
  int Show(const char *text, const char *caption, UINT type) override
  {
    seen.push_back(titles());
    return NxScriptedMessageBoxes::Show(text, caption, type);
  }
};

// File > New "Lab", Security, Wizard; the guided wizard answered: no
// gateway, the services as offered, no host. Its closing note (a rule left
// out for the gateway it names) comes up over the new policy's rules: the
// tabs already name Lab then, and after it.
TEST_F(NewPolicyTabsTest, TheTabsNameANewWizardPolicyAtOnce)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(Shown());
  ASSERT_EQ(Titles(), Named("Standard"));
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "Lab", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
  script.Expect("Your gateway", AnswerNo);
  script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
  script.Expect("Your hosts", AnswerNo);
  TitlesAtBoxes notes;
  notes.titles = [this] { return Titles(); };
  notes.onUnscripted = [](const std::string &p) { ADD_FAILURE() << p; };
  notes.Answer(IDOK);
  ui.Key('N', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(notes.Shown().size(), 1u);
  EXPECT_NE(notes.Shown()[0].text.find("wizard-gw"), std::string::npos) << notes.Shown()[0].text;
  EXPECT_EQ(notes.seen[0], Named("Lab")) << "while the note is up";
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "Lab");
  EXPECT_EQ(Titles(), Named("Lab"));
}

}  // namespace newpolicytabs
