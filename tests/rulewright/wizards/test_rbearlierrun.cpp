// A wizard run on a policy that an earlier template run left objects in:
// the template's objects whose names the policy holds come in under new
// names, the run completes those, and the earlier policy's objects and
// rules stay as they were. Rules that the answers chose but whose objects
// were never described are named, not dropped silently.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxwiz.h"
#include "nxset/nxset.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "tests/rulewright/wizards/rulecells.h"
#include "wizards/rbchooser.h"
#include "wizards/rbpages.h"
#include "wizards/res/rwwizres.h"

namespace {

class EarlierRun : public AppFixture {
protected:
  std::string Read(const std::string &file)
  {
    std::ifstream in(policy + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> Cells(const char *ruleBase) { return SecurityRuleCells(app->GetRulesDoc(), ruleBase); }
  std::string Attr(const char *object, const char *key)
  {
    CNxObject *found = app->GetStore()->FindObject(object);
    const char *text = found ? GetAttrString(found->GetSet(), NxAtom(key)) : nullptr;
    return found ? (text ? text : "") : "(no object)";
  }
  // A machine wizard page by page: name, address, then to its end.
  static void DescribeHost(NxDialogDriver &d, const char *name, const char *ip)
  {
    d.Type(IDC_WIZ_NAME, name);
    d.Next();
    d.Type(IDC_WIZ_IP, ip);
    for (int step = 0; step < 8 && d.Visible(ID_WIZNEXT); ++step)
      d.Next();
    d.Finish();
  }
  static void DescribeNetwork(NxDialogDriver &d, const char *name, const char *address, const char *mask)
  {
    d.Type(IDC_WIZ_NAME, name);
    d.Next();
    d.Type(IDC_WIZ_NET_ADDRESS, address);
    if (mask)
      d.Type(IDC_WIZ_NET_MASK, mask);
    d.Finish();
  }
  // File > New "TplB" from the plain template, then Save, whose offer to
  // run the objects' wizards is taken: wizard-gw and wizard-net keep their
  // names and get their addresses.
  void SaveAPolicyFromThePlainTemplate()
  {
    NxFrameDriver driver(app->GetMainFrame());
    {
      NxDialogScript script;
      ExpectNewSecurityRuleBase(script, "TplB", IDC_HELPER_TEMPLATE);
      script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
      ASSERT_TRUE(driver.Command(ID_FILE_NEW));
      ASSERT_EQ(script.Remaining(), 0u);
    }
    NxDialogScript script;
    ExpectWizardGwCompleted(script);
    script.Expect("Machine Wizard", [](NxDialogDriver &d) {
      EXPECT_EQ(d.Text(IDC_WIZ_NAME), "wizard-net");
      d.Next();
      d.Type(IDC_WIZ_NET_ADDRESS, "10.77.0.0");
      d.Type(IDC_WIZ_NET_MASK, "255.255.0.0");
      d.Finish();
    });
    boxes.Clear();
    boxes.Answer(IDYES);  // "Run their wizards now?"
    ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
    ASSERT_EQ(script.Remaining(), 0u);
    ASSERT_FALSE(app->GetRulesDoc()->GetModifiedFlag(0));
    ASSERT_EQ(Cells("TplB"), (std::vector<std::string>{"The internal network browses the web: wizard-net",
                                                       "Everything else is dropped:"}));
    ASSERT_EQ(Attr("wizard-gw", "ipaddr"), "192.0.2.77");
  }
};

TEST_F(EarlierRun, AWizardRunAfterATemplateRunLeavesTheEarlierPolicysObjectsAlone)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  SaveAPolicyFromThePlainTemplate();
  std::string tplRules = Read("rules.nxs");
  ASSERT_NE(tplRules.find("##TplB"), std::string::npos);

  // File > New "WizB" with the wizard: a gateway and a network, web only,
  // no host.
  NxFrameDriver driver(app->GetMainFrame());
  std::vector<std::string> offered;
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "WizB", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", [](NxDialogDriver &d) {
    d.Click(IDC_RBWIZ_YES);
    d.Finish();
  });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    offered.push_back(std::string(d.Text(IDC_WIZ_NAME)));
    d.Type(IDC_WIZ_NAME, "b-gw");
    d.Next();
    offered.push_back(std::string(d.Text(IDC_WIZ_IP)));
    d.Type(IDC_WIZ_IP, "192.0.2.99");
    d.Next();
    AddInterfaceByHand(d);
    d.Finish();
  });
  ExpectInterfaceByHand(script);
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    offered.push_back(std::string(d.Text(IDC_WIZ_NAME)));
    d.Type(IDC_WIZ_NAME, "b-net");
    d.Next();
    offered.push_back(std::string(d.Text(IDC_WIZ_NET_ADDRESS)));
    d.Type(IDC_WIZ_NET_ADDRESS, "10.99.0.0");
    d.Type(IDC_WIZ_NET_MASK, "255.255.0.0");
    d.Finish();
  });
  script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });  // web, as offered
  script.Expect("Your hosts", AnswerNo);
  boxes.Clear();
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  // The template's objects, under the names the import gave them; nothing of
  // the earlier policy's objects shows in their wizards.
  ASSERT_EQ(offered.size(), 4u);
  EXPECT_EQ(offered[0], "wizard-gw1");
  EXPECT_NE(offered[1], "192.0.2.77");
  EXPECT_EQ(offered[2], "wizard-net1");
  EXPECT_NE(offered[3], "10.77.0.0");
  ASSERT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "WizB");
  std::vector<std::string> wizRules = {"The internal network browses the web: b-net",
                                       "No mail from the Internet: b-gw", "Everything else is dropped:"};
  EXPECT_EQ(Cells("WizB"), wizRules);
  std::vector<std::string> tplCells = {"The internal network browses the web: wizard-net",
                                       "Everything else is dropped:"};
  EXPECT_EQ(Cells("TplB"), tplCells);

  boxes.Clear();
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_FALSE(app->GetRulesDoc()->GetModifiedFlag(0));
  std::string objects = Read("objects.nxs");
  EXPECT_EQ(objects.find("wizard-gw1"), std::string::npos);
  EXPECT_EQ(objects.find("wizard-net1"), std::string::npos);

  // Read back by a new start: both policies on their own objects.
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(Attr("wizard-gw", "ipaddr"), "192.0.2.77");
  EXPECT_EQ(Attr("wizard-net", "ipaddr"), "10.77.0.0");
  EXPECT_EQ(Attr("b-gw", "ipaddr"), "192.0.2.99");
  EXPECT_EQ(Attr("b-net", "ipaddr"), "10.99.0.0");
  EXPECT_EQ(Cells("TplB"), tplCells);
  EXPECT_EQ(Cells("WizB"), wizRules);
}

// No gateway, yet mail from the Internet accepted: the mail rule's
// destination is the gateway nobody described. The rule cannot stand, and
// one message names it and the object it lacks.
TEST_F(EarlierRun, ARuleTheAnswersChoseIsNamedWhenItsObjectWasNotDescribed)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "WizC", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", AnswerNo);
  script.Expect("Your services", [](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(kRuleWizardOptionChecks[0]), "mail");
    EXPECT_EQ(d.Check(kRuleWizardOptionChecks[0]), 0);
    d.Click(kRuleWizardOptionChecks[0]);
    EXPECT_EQ(d.Check(kRuleWizardOptionChecks[1]), 1);  // web
    d.Finish();
  });
  script.Expect("Mail", [](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_RBWIZ_QUESTION), "Do you accept mail from the Internet?");
    d.Click(IDC_RBWIZ_YES);
    d.Finish();
  });
  script.Expect("Your hosts", [](NxDialogDriver &d) {
    d.Click(IDC_RBWIZ_YES);
    d.Finish();
  });
  script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeHost(d, "wizard-host1", "10.1.0.5"); });
  script.Expect("Your hosts", AnswerNo);  // another host: no
  boxes.Clear();
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "WizC");
  EXPECT_EQ(Cells("WizC"), (std::vector<std::string>{"Everything else is dropped:"}));
  std::vector<std::string> told;
  for (const auto &box : boxes.Shown())
    if (box.text.find("Mail from the Internet") != std::string::npos)
      told.push_back(box.text);
  ASSERT_EQ(told.size(), 1u) << "the chosen mail rule went without a word";
  EXPECT_EQ(told[0].rfind("These rules were left out, because an object they name was not defined:", 0), 0u)
      << told[0];
  EXPECT_NE(told[0].find("\nRule 1 (Mail from the Internet): \"wizard-gw\""), std::string::npos) << told[0];
  // The host the answers made is there; the rule base saves.
  EXPECT_EQ(Attr("wizard-host1", "ipaddr"), "10.1.0.5");
  boxes.Clear();
  boxes.AllowUnscriptedOk(false);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}

// A host an earlier wizard run made kept the name of its round's copy: the
// next run's first round is a copy of its own, and the earlier host stays.
TEST_F(EarlierRun, ALoopRoundDoesNotTakeOverAHostOfAnEarlierRun)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  std::vector<std::string> offered;
  auto run = [&](const char *ruleBase, const char *ip, bool asked) {
    NxDialogScript script;
    ExpectNewSecurityRuleBase(script, ruleBase, IDC_HELPER_WIZARD);
    script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
    script.Expect("Your gateway", AnswerNo);
    script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
    script.Expect("Your hosts", [](NxDialogDriver &d) {
      d.Click(IDC_RBWIZ_YES);
      d.Finish();
    });
    script.Expect("Machine Wizard", [&, ip](NxDialogDriver &d) {
      // The offered name is kept.
      offered.push_back(std::string(d.Text(IDC_WIZ_NAME)));
      d.Next();
      offered.push_back(std::string(d.Text(IDC_WIZ_IP)));
      d.Type(IDC_WIZ_IP, ip);
      for (int step = 0; step < 8 && d.Visible(ID_WIZNEXT); ++step)
        d.Next();
      d.Finish();
    });
    script.Expect("Your hosts", AnswerNo);  // another host: no
    boxes.Clear();
    if (asked)
      boxes.Answer(IDNO);  // the previous choices are not remembered
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
    boxes.AllowUnscriptedOk(false);
    boxes.Clear();
    ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  };
  run("WizA", "10.1.0.5", false);
  ASSERT_EQ(offered.size(), 2u);
  ASSERT_EQ(offered[0], "wizard-host1");
  ASSERT_EQ(Attr("wizard-host1", "ipaddr"), "10.1.0.5");
  offered.clear();
  run("WizD", "10.1.0.6", true);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_NE(offered[0], "wizard-host1");
  EXPECT_NE(offered[1], "10.1.0.5");
  EXPECT_EQ(Attr("wizard-host1", "ipaddr"), "10.1.0.5");
  EXPECT_EQ(Attr(offered[0].c_str(), "ipaddr"), "10.1.0.6");
}

}  // namespace
