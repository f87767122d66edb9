// The objects the wizards make are made as their own sheets keep them: after
// a wizard run and a save, each object it made is opened from the Network
// Objects manager, every page and interface visited and OK'd untouched, and
// saved again; the policy files stay as they were, byte for byte, and no
// sheet refuses its OK. Each way of making objects is taken as a person
// takes it: the guided template's answers, and the plain template's objects
// completed by the wizards a save offers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "rules/addobjdlg.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "tests/support/filetext.h"
#include "wizards/rbchooser.h"
#include "wizards/rbpages.h"
#include "wizards/res/rwwizres.h"

namespace {

// A file's text without the rename marker an object wizard leaves on the
// objects it saved (a matter of its own, not compared here).
std::string WithoutRenameMarker(std::string text)
{
  const std::string marker = ":\"#oldname\" (";
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
    size_t start = text.rfind('\n', at);
    // Its block ends with its own line's indent and the closing bracket.
    std::string close = text.substr(start, at - start) + ")";
    size_t end = text.find(close, at);
    if (start == std::string::npos || end == std::string::npos)
      break;
    text.erase(start, end + close.size() - start);
  }
  return text;
}

// The machine wizard of one object: its name on the home page, the address
// on the next, then on to the end (the gateway's interfaces page included).
void DescribeMachine(NxDialogDriver &d, const char *name, const char *address)
{
  if (name)
    d.Type(IDC_WIZ_NAME, name);
  d.Next();
  d.Type(IDC_WIZ_IP, address);
  for (int step = 0; step < 8 && d.Visible(ID_WIZNEXT); ++step)
    d.Next();
  d.Finish();
}

// The gateway wizard: name, address, and on the interfaces page one
// interface defined by hand (the script's next step names it).
void DescribeGateway(NxDialogDriver &d, const char *name, const char *address)
{
  d.Type(IDC_WIZ_NAME, name);
  d.Next();
  d.Type(IDC_WIZ_IP, address);
  d.Next();
  AddInterfaceByHand(d);
  d.Finish();
}

void DescribeNetwork(NxDialogDriver &d, const char *name, const char *address, const char *mask)
{
  d.Type(IDC_WIZ_NAME, name);
  d.Next();
  d.Type(IDC_WIZ_NET_ADDRESS, address);
  d.Type(IDC_WIZ_NET_MASK, mask);
  d.Finish();
}

// A question page answered Yes, then its advance button.
void AnswerYes(NxDialogDriver &d)
{
  d.Click(IDC_RBWIZ_YES);
  d.Visible(ID_WIZNEXT) ? d.Next() : d.Finish();
}

class WizardMadeObjects : public AppFixture {
protected:
  void SetUp() override
  {
    AppFixture::SetUp();
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
  }
  // Every set file of the policy folder.
  std::map<std::string, std::string> PolicyFiles()
  {
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(policy))
      if (entry.path().extension() == ".nxs")
        files[entry.path().filename().string()] = nxtest::FileText(entry.path().string());
    return files;
  }
  void Save()
  {
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
    EXPECT_FALSE(app->GetRulesDoc()->IsModified());
  }
  // File > New, a security rule base from the guided template; `answers`
  // scripts the pages that follow.
  void RunGuided(const char *name, const std::function<void(NxDialogScript &)> &answers)
  {
    NxFrameDriver driver(app->GetMainFrame());
    NxDialogScript script;
    ExpectNewSecurityRuleBase(script, name, IDC_HELPER_WIZARD);
    script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) {
      // The guided template is the chooser's only wizard.
      d.Click(IDOK);
    });
    answers(script);
    boxes.AllowUnscriptedOk(true);  // the empty-group check
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), CString(name));
  }
  // Each object opened from the Network Objects manager, every window it
  // opens visited and OK'd untouched, then saved: the files stay as the save
  // before wrote them, and no window refuses its OK.
  void OkEachUntouched(const std::vector<std::string> &names)
  {
    std::map<std::string, std::string> before = PolicyFiles();
    NxFrameDriver driver(app->GetMainFrame());
    for (const std::string &name : names) {
      SCOPED_TRACE(name);
      ASSERT_NE(app->GetStore()->FindObject(name.c_str()), nullptr);
      OkedEdit edit = OkEveryWindowThroughManager([&] { return driver.Command(kManageNetworkObjects); }, name, false);
      ASSERT_TRUE(edit.opened);
      EXPECT_TRUE(edit.listed) << name;
      EXPECT_GT(edit.captions.size(), 0u) << "no editor opened";
      EXPECT_EQ(edit.refused, std::vector<std::string>{});
      EXPECT_EQ(edit.asked, std::vector<std::string>{});
      app->GetStore()->SetObjectsModified(1);
      Save();
      std::map<std::string, std::string> now = PolicyFiles();
      for (const auto &[file, bytes] : before) {
        std::string was = WithoutRenameMarker(bytes), is = WithoutRenameMarker(now[file]);
        EXPECT_TRUE(is == was) << file << ": " << nxtest::FirstDifference(was, is);
      }
      before = now;
    }
  }
};

// The issue's own steps: no gateway, mail and web offered, mail accepted,
// one host described.
TEST_F(WizardMadeObjects, AHostOfTheGuidedWizardIsKeptAsMade)
{
  RunGuided("WizC", [](NxDialogScript &script) {
    script.Expect("Your gateway", AnswerNo);
    script.Expect("Your services", [](NxDialogDriver &d) {
      if (!d.Check(kRuleWizardOptionChecks[0]))
        d.Click(kRuleWizardOptionChecks[0]);
      if (!d.Check(kRuleWizardOptionChecks[1]))
        d.Click(kRuleWizardOptionChecks[1]);
      d.Finish();
    });
    script.Expect("Mail", AnswerYes);
    script.Expect("Your hosts", AnswerYes);
    script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeMachine(d, nullptr, "10.1.1.5"); });
    script.Expect("Your hosts", AnswerNo);
  });
  Save();
  CNxObject *host = app->GetStore()->FindObject("wizard-host1");
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(GetAttrString(host->GetSet(), NxAtom("ipaddr")), "10.1.1.5");
  OkEachUntouched({"wizard-host1"});
}

}  // namespace

TEST_F(WizardMadeObjects, GatewayNetworkAndHostsOfTheGuidedWizardAreKeptAsMade)
{
  RunGuided("Branch", [](NxDialogScript &script) {
    script.Expect("Your gateway", AnswerYes);
    script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeGateway(d, "site-gw", "198.51.100.1"); });
    ExpectInterfaceByHand(script);
    script.Expect("Machine Wizard", [](NxDialogDriver &d) {
      DescribeNetwork(d, "site-lan", "10.20.0.0", "255.255.0.0");
    });
    script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
    script.Expect("Your hosts", AnswerYes);
    script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeMachine(d, "pc-one", "10.20.0.5"); });
    script.Expect("Your hosts", AnswerYes);
    script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeMachine(d, "pc-two", "10.20.0.6"); });
    script.Expect("Your hosts", AnswerNo);
  });
  Save();
  OkEachUntouched({"site-gw", "site-lan", "pc-one", "pc-two"});
}

// The plain template keeps its gateway and network still to be described;
// the save offers their wizards, and what they make is kept as made.
TEST_F(WizardMadeObjects, ObjectsOfThePlainTemplateAreKeptAsTheirWizardsMadeThem)
{
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(NewTemplateRuleBase(driver, "Branch"));
  NxDialogScript script;
  script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeGateway(d, "site-gw", "198.51.100.1"); });
  ExpectInterfaceByHand(script);
  script.Expect("Machine Wizard", [](NxDialogDriver &d) {
    DescribeNetwork(d, "site-lan", "10.20.0.0", "255.255.0.0");
  });
  boxes.Answer(IDYES);  // the wizards of the objects still to be described
  Save();
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_FALSE(app->GetStore()->HasWizardObjects());
  OkEachUntouched({"site-gw", "site-lan"});
}

// The gateway's interfaces page does not let the gateway go without one, as
// its sheet would not: Next says so and stays; an interface added by hand
// lets it on.
TEST_F(WizardMadeObjects, TheGatewayPageKeepsAGatewayWithoutInterfaces)
{
  std::vector<std::string> said;
  bool stayed = false;
  RunGuided("Branch", [&](NxDialogScript &script) {
    script.Expect("Your gateway", AnswerYes);
    script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
      d.Type(IDC_WIZ_NAME, "site-gw");
      d.Next();
      d.Type(IDC_WIZ_IP, "198.51.100.1");
      d.Next();
      boxes.Clear();
      d.Finish();
      for (const auto &box : boxes.Shown())
        said.push_back(box.text);
      stayed = d.IsOpen() && d.Visible(IDC_WIZ_IFS);
      AddInterfaceByHand(d);
      d.Finish();
    });
    ExpectInterfaceByHand(script);
    script.Expect("Machine Wizard", [](NxDialogDriver &d) {
      DescribeNetwork(d, "site-lan", "10.20.0.0", "255.255.0.0");
    });
    script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
    script.Expect("Your hosts", AnswerNo);
  });
  EXPECT_EQ(said, std::vector<std::string>{"No interfaces defined."});
  EXPECT_TRUE(stayed);
  CNxObject *gw = app->GetStore()->FindObject("site-gw");
  ASSERT_NE(gw, nullptr);
  NxSet *face = gw->GetSet()->Find(NxAtom("if-0"));
  ASSERT_NE(face, nullptr);
  EXPECT_STREQ(GetAttrString(face, NxAtom("officialname")), "eth0");
  EXPECT_STREQ(GetAttrString(face, NxAtom("ifindex")), "0");
  EXPECT_EQ(gw->GetSet()->Find(NxAtom("if-1")), nullptr);
}
