// What a save writes after the object wizards ran: the rule files name the
// objects, as every other save does, and the objects file holds their one
// definition.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/rulesview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "tests/rulewright/wizards/rulecells.h"
#include "shell/res/rwopenpolicyres.h"
#include "wizards/rbchooser.h"
#include "wizards/res/rwwizres.h"
#include "common/nxwiz.h"

namespace {

class WizardSave : public AppFixture {
protected:
  std::string Read(const std::string &file)
  {
    std::ifstream in(policy + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The guided template answered with a gateway and a network the Machine
  // Wizard describes, no services, no hosts.
  void RunGuidedWizard()
  {
    NxFrameDriver driver(app->GetMainFrame());
    NxDialogScript script;
    ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
    script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
    ExpectGuidedGatewayAndNetworkOnly(script);
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  std::vector<std::string> Cells(const char *ruleBase) { return SecurityRuleCells(app->GetRulesDoc(), ruleBase); }
};

TEST_F(WizardSave, RuleFilesNameTheObjectsAfterAWizardRun)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  RunGuidedWizard();
  NxFrameDriver driver(app->GetMainFrame());
  boxes.Clear();
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  // A definition written into a rule cell brings its attributes along; a
  // name does not. The bundled rule files name objects only.
  for (const char *file : {"rules.nxs", "qdrules.nxs", "cmprules.nxs"}) {
    std::string text = Read(file);
    EXPECT_EQ(text.find(":type ("), std::string::npos) << file << "\n" << text.substr(0, 1500);
    EXPECT_EQ(text.find(":ipaddr ("), std::string::npos) << file;
    EXPECT_EQ(text.find(":netmask ("), std::string::npos) << file;
  }
  std::vector<std::string> before = Cells("Branch");
  EXPECT_EQ(before, (std::vector<std::string>{"The internal network browses the web: site-lan",
                                              "No mail from the Internet: site-gw", "Everything else is dropped:"}));
  // Read back by a new start: the same rules on the same objects.
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(Cells("Branch"), before);
  CNxObject *net = app->GetStore()->FindObject("site-lan");
  ASSERT_NE(net, nullptr);
  EXPECT_STREQ(GetAttrString(net->GetSet(), NxAtom("ipaddr")), "10.20.0.0");
}

// A policy the wizard made, declined at "Save changes?" before any save:
// the policy goes, and so do the objects its wizards made for it; the next
// save writes Standard alone, without them.
TEST_F(WizardSave, ADeclinedWizardPolicyTakesTheObjectsItsWizardsMadeAlong)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  RunGuidedWizard();
  ASSERT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
  NxFrameDriver driver(app->GetMainFrame());
  NxDialogScript script;
  script.Expect(IDD_OPEN_POLICY, [](NxDialogDriver &d) { d.Click(IDOK); });
  boxes.Clear();
  boxes.Answer(IDNO);
  ASSERT_TRUE(driver.Command(ID_FILE_OPEN));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  EXPECT_FALSE(app->GetStore()->HasWizardObjects());
  EXPECT_EQ(app->GetStore()->FindObject("site-gw"), nullptr);
  EXPECT_EQ(app->GetStore()->FindObject("site-lan"), nullptr);
  boxes.Clear();
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_EQ(Read("rules.nxs").find("Branch"), std::string::npos);
  EXPECT_EQ(Read("objects.nxs").find("site-lan"), std::string::npos);
  EXPECT_EQ(Read("objects.nxs").find("site-gw"), std::string::npos);
}

// A policy made from the plain template keeps the template's two objects
// still to be described. Save names them and offers their wizards: No saves
// nothing and loses nothing; Yes runs each wizard and then saves.
TEST_F(WizardSave, SaveNamesTheWizardObjectsAndRunsTheirWizardsOnYes)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(NewTemplateRuleBase(driver, "Branch"));
  std::string rulesBefore = Read("rules.nxs"), objectsBefore = Read("objects.nxs");
  // No: nothing written, the edits kept.
  boxes.Clear();
  boxes.Answer(IDNO);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string text = boxes.Shown()[0].text;
  EXPECT_EQ(text.rfind("Sorry! can't save because some of your objects are still wizard based.", 0), 0u) << text;
  EXPECT_NE(text.find("wizard-gw"), std::string::npos) << text;
  EXPECT_NE(text.find("wizard-net"), std::string::npos) << text;
  EXPECT_LT(text.find("wizard-gw"), text.find("wizard-net")) << text;
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(0));
  EXPECT_EQ(Read("rules.nxs"), rulesBefore);
  EXPECT_EQ(Read("objects.nxs"), objectsBefore);
  ASSERT_NE(app->GetStore()->FindObject("wizard-gw"), nullptr);

  // Yes: each object's wizard, from its home page; then the save.
  NxDialogScript script;
  std::vector<std::string> named;
  // The home page names the object.
  ExpectSiteGatewayAndNetwork(script, &named);
  boxes.Clear();
  boxes.Answer(IDYES);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(named, (std::vector<std::string>{"wizard-gw", "wizard-net"}));
  EXPECT_FALSE(app->GetStore()->HasWizardObjects());
  EXPECT_FALSE(app->GetRulesDoc()->GetModifiedFlag(0));
  EXPECT_NE(Read("rules.nxs").find("##Branch"), std::string::npos);
  // A new start finds the completed objects under their new names.
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  CNxObject *gw = app->GetStore()->FindObject("site-gw");
  ASSERT_NE(gw, nullptr);
  EXPECT_STREQ(GetAttrString(gw->GetSet(), NxAtom("ipaddr")), "198.51.100.10");
  EXPECT_NE(app->GetStore()->FindObject("site-lan"), nullptr);
  EXPECT_EQ(app->GetStore()->FindObject("wizard-gw"), nullptr);
}

// A host the guided wizard made is saved as itself: the marker of the name
// the wizard gave it goes to no file, neither at the Save after the run nor
// after a new start, when the host is OK'd again and saved.
TEST_F(WizardSave, AHostTheWizardMadeIsSavedWithoutARenameMarker)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  {
    NxDialogScript script;
    ExpectGuidedRunWithOneHost(script, "WizC", "wizard-host1", "10.1.1.5");
    boxes.AllowUnscriptedOk(true);  // the mail rule that names no gateway is left out, and said so
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
    boxes.AllowUnscriptedOk(false);
  }
  CNxObject *host = app->GetStore()->FindObject("wizard-host1");
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(GetAttrString(host->GetSet(), NxAtom("ipaddr")), "10.1.1.5");
  boxes.Clear();
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  std::string objects = Read("objects.nxs");
  ASSERT_NE(objects.find("wizard-host1"), std::string::npos);
  EXPECT_EQ(objects.find("#oldname"), std::string::npos) << objects;

  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  {
    OkedEdit edit = OkEveryWindowThroughManager(
        [&] { return NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ); }, "wizard-host1", true);
    ASSERT_TRUE(edit.opened);
    EXPECT_TRUE(edit.listed);
    EXPECT_EQ(edit.captions.size(), 1u);
  }
  app->GetStore()->SetObjectsModified(1);
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_FILE_SAVE));
  objects = Read("objects.nxs");
  ASSERT_NE(objects.find("wizard-host1"), std::string::npos);
  EXPECT_EQ(objects.find("#oldname"), std::string::npos) << objects;
}

// A wizard cancelled on the way keeps the save back and everything pending.
TEST_F(WizardSave, ACancelledWizardSavesNothing)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(NewTemplateRuleBase(driver, "Branch"));
  std::string rulesBefore = Read("rules.nxs");
  NxDialogScript script;
  script.Expect("Machine Wizard", [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  boxes.Clear();
  boxes.Answer(IDYES);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Read("rules.nxs"), rulesBefore);
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(0));
  CNxObject *gw = app->GetStore()->FindObject("wizard-gw");
  ASSERT_NE(gw, nullptr);
  EXPECT_TRUE(gw->GetFlags() & NXOBJ_WIZARD);
  EXPECT_TRUE(app->GetStore()->HasWizardObjects());
}

}  // namespace
