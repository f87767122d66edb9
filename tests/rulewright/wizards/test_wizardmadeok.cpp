// The objects the wizards make are made as their own sheets keep them: after
// a wizard run and a save, each object it made is opened from the Network
// Objects manager, every page and interface visited and OK'd untouched, and
// saved again; the policy files stay as they were, byte for byte, and no
// sheet refuses its OK. Each way of making objects is taken as a person
// takes it: the guided template's answers, and the plain template's objects
// completed by the wizards a save offers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjstore.h"
#include "netobj/res/rwnetobjres.h"
#include "nxobj/nxmisc.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "rules/rulecolumns.h"
#include "shell/maintabview.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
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
    std::vector<std::pair<UINT, std::string>> managed;
    for (const std::string &name : names)
      managed.emplace_back(kManageNetworkObjects, name);
    OkEachUntouchedFrom(managed);
  }
  // The same, each object opened from the manager of its kind.
  void OkEachUntouchedFrom(const std::vector<std::pair<UINT, std::string>> &managed)
  {
    std::map<std::string, std::string> before = PolicyFiles();
    NxFrameDriver driver(app->GetMainFrame());
    for (const auto &[manager, name] : managed) {
      SCOPED_TRACE(name);
      ASSERT_NE(app->GetStore()->FindObject(name.c_str()), nullptr);
      OkedEdit edit = OkEveryWindowThroughManager([&, manager = manager] { return driver.Command(manager); }, name,
                                                  false);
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
  // The texts the template gave the wizard's pages are no data of the host.
  for (const char *prompt : {"general_gen_exp", "ip_get_exp"})
    EXPECT_FALSE(HasAttr(host->GetSet(), NxAtom(prompt))) << prompt;
  EXPECT_EQ(nxtest::FileText(policy + "/objects.nxs").find("_exp ("), std::string::npos);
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

namespace {

// A person's own template: the bundled template objects the plain and the
// guided templates leave aside, and one rule naming the network group, the
// service group and the time object.
const char kOwnTemplate[] = "\t:file (Own\n"
                            "\t\t:type (template)\n"
                            "\t\t:encryption (none)\n"
                            "\t\t:description (\"Office hours\")\n"
                            "\t\t:full-description (\"The office's networks reach the services in office hours.\")\n"
                            "\t\t:template_objects (\n"
                            "\t\t\t: (wizard-host)\n"
                            "\t\t\t: (wizard-nets)\n"
                            "\t\t\t: (wizard-services)\n"
                            "\t\t\t: (wizard-hours)\n"
                            "\t\t\t: (wizard-radius)\n"
                            "\t\t)\n"
                            "\t\t:rule-base (##Own\n"
                            "\t\t\t:default (1)\n"
                            "\t\t:rule (\n"
                            "\t\t\t:src (\n\t\t\t\t: wizard-nets\n\t\t\t)\n"
                            "\t\t\t:dst (\n\t\t\t\t: wizard-host\n\t\t\t)\n"
                            "\t\t\t:services (\n\t\t\t\t: wizard-services\n\t\t\t)\n"
                            "\t\t\t:action (\n\t\t\t\t: (accept)\n\t\t\t)\n"
                            "\t\t\t:track (\n\t\t\t\t: (Short)\n\t\t\t)\n"
                            "\t\t\t:install (\n\t\t\t\t: (Gateways)\n\t\t\t)\n"
                            "\t\t\t:time (\n\t\t\t\t: wizard-hours\n\t\t\t)\n"
                            "\t\t\t:comments (\"Office hours\")\n"
                            "\t\t\t:id (1)\n"
                            "\t\t)\n"
                            "\t\t)\n"
                            "\t)\n";

// The cells of a template rule that accepts anything to the template's host.
#define OWN_TEMPLATE_HOST_RULE_CELLS                                                                                   \
  "\t\t\t:src (\n\t\t\t\t: (Any)\n\t\t\t)\n"                                                                           \
  "\t\t\t:dst (\n\t\t\t\t: wizard-host\n\t\t\t)\n"                                                                     \
  "\t\t\t:services (\n\t\t\t\t: (Any)\n\t\t\t)\n"                                                                      \
  "\t\t\t:action (\n\t\t\t\t: (accept)\n\t\t\t)\n"                                                                     \
  "\t\t\t:track (\n\t\t\t\t: (Short)\n\t\t\t)\n"                                                                       \
  "\t\t\t:install (\n\t\t\t\t: (Gateways)\n\t\t\t)\n"                                                                  \
  "\t\t\t:time (\n\t\t\t\t: (Any)\n\t\t\t)\n"

// A second template of the person's: two servers on the template's host.
const char kOwnServersTemplate[] = "\t:file (OwnServers\n"
                                   "\t\t:type (template)\n"
                                   "\t\t:encryption (none)\n"
                                   "\t\t:description (\"Servers\")\n"
                                   "\t\t:template_objects (\n"
                                   "\t\t\t: (wizard-host)\n"
                                   "\t\t\t: (wizard-radius)\n"
                                   "\t\t\t: (wizard-cvp)\n"
                                   "\t\t)\n"
                                   "\t\t:rule-base (##OwnServers\n"
                                   "\t\t\t:default (1)\n"
                                   "\t\t:rule (\n" OWN_TEMPLATE_HOST_RULE_CELLS "\t\t\t:id (1)\n"
                                   "\t\t)\n"
                                   "\t\t)\n"
                                   "\t)\n";

// A wizard template of the person's: one question whose Yes describes the
// template's host and then its RADIUS server.
const char kOwnGuidedTemplate[] = "\t:file (OwnGuided\n"
                                  "\t\t:type (wizard)\n"
                                  "\t\t:encryption (none)\n"
                                  "\t\t:description (\"A RADIUS server\")\n"
                                  "\t\t:wizardorder (\n"
                                  "\t\t\t: (radius\n"
                                  "\t\t\t\t:caption (\"Your RADIUS server\")\n"
                                  "\t\t\t\t:question (\"Do your dial-up users log in through RADIUS?\")\n"
                                  "\t\t\t\t:final (true)\n"
                                  "\t\t\t\t:yesvalue (y\n"
                                  "\t\t\t\t\t:objects (o\n"
                                  "\t\t\t\t\t\t: (e :object (wizard-host) :wizard (default))\n"
                                  "\t\t\t\t\t\t: (e :object (wizard-radius) :wizard (default))\n"
                                  "\t\t\t\t\t)\n"
                                  "\t\t\t\t\t:rules (r : (x :rule_type (rule) :rule_wiznum (1)))\n"
                                  "\t\t\t\t)\n"
                                  "\t\t\t)\n"
                                  "\t\t)\n"
                                  "\t\t:rule-base (##OwnGuided\n"
                                  "\t\t\t:default (1)\n"
                                  "\t\t:rule (\n" OWN_TEMPLATE_HOST_RULE_CELLS "\t\t\t:rule_wiznum (1)\n"
                                  "\t\t\t:id (1)\n"
                                  "\t\t)\n"
                                  "\t\t)\n"
                                  "\t)\n";

// The prompt the person's own template objects give the RADIUS server.
const char kRadiusPrompt[] = "Our RADIUS server checks the dial-up users' passwords.";

// In an object combo, the row of the object named `name`.
int ComboRow(NxDialogDriver &d, int id, const char *name)
{
  auto *combo = dynamic_cast<CComboBox *>(d.Item(id));
  return combo ? combo->FindStringExact(-1, name) : -1;
}

// The texts each cell of a grid's row draws, column by column.
std::vector<std::string> RowTexts(CNxRulesView *grid, int row)
{
  std::vector<std::string> texts;
  for (int i = 0; i < grid->GetColumnCount(); ++i) {
    CRuleColumn *column = grid->GetColumn(i);
    if (!column || grid->GetRuleCount() <= row)
      continue;
    CRecordingDC dc(400, 200);
    CSize size = column->GetCellSize(&dc, row);
    column->DrawCell(&dc, row, CRect(0, 0, size.cx, size.cy));
    for (const NxDcOp &op : dc.Texts())
      texts.push_back(op.text.GetString());
  }
  return texts;
}

bool HasText(const std::vector<std::string> &texts, const char *text)
{
  for (const std::string &t : texts)
    if (t == text)
      return true;
  return false;
}

class OwnTemplateWizards : public WizardMadeObjects {
protected:
  void SetUp() override
  {
    AppFixture::SetUp();
    std::string wiz = nxtest::FileText(policy + "/rulebase.wiz");
    size_t end = wiz.rfind(')');
    ASSERT_NE(end, std::string::npos);
    wiz.insert(end, std::string(kOwnTemplate) + kOwnServersTemplate + kOwnGuidedTemplate);
    std::ofstream(policy + "/rulebase.wiz", std::ios::trunc) << wiz;
    std::string objects = nxtest::FileText(policy + "/objects.nxt");
    size_t radius = objects.find("\t\t\t:type (wizard_radius)\n");
    ASSERT_NE(radius, std::string::npos);
    objects.insert(radius + std::strlen("\t\t\t:type (wizard_radius)\n"),
                   std::string("\t\t\t:general_gen_exp (\"") + kRadiusPrompt + "\")\n");
    std::ofstream(policy + "/objects.nxt", std::ios::trunc) << objects;
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
  }
  // File > New: the security rule base "Office" from one of the person's
  // templates; a wizard template's pages are answered by `more`.
  void NewFromOwnTemplate(const char *name = "Own", int helper = IDC_HELPER_TEMPLATE,
                          const std::function<void(NxDialogScript &)> &more = nullptr)
  {
    NxFrameDriver driver(app->GetMainFrame());
    NxDialogScript script;
    ExpectNewSecurityRuleBase(script, "Office", helper);
    script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) {
      auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_RBWIZ_TEMPLATES));
      int row = list ? list->GetItemCount() - 1 : -1;
      while (row >= 0 && list->GetItemText(row, 0) != CString(name))
        --row;
      ASSERT_GE(row, 0) << name;
      d.ClickListItem(IDC_RBWIZ_TEMPLATES, row);
      d.Click(IDOK);
    });
    if (more)
      more(script);
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    ASSERT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), CString("Office"));
  }
  // What the wizards were seen to do, beyond what they made.
  std::vector<std::string> said;           // the messages the wizards showed
  std::vector<std::string> servicesOffered;  // the service group page's boxes
  std::vector<std::string> notFinished;    // the wizards that stayed open at Finish
  // Finish; a wizard that stays open is noted and cancelled (which cancels
  // the save's remaining wizards too).
  void FinishOrNote(NxDialogDriver &d, const char *which)
  {
    d.Finish();
    if (d.IsOpen()) {
      notFinished.push_back(which);
      d.Click(IDCANCEL);
    }
  }
  // The time object's wizard: named office-hrs, open from 8:00 to 17:30.
  void DescribeOfficeHours(NxDialogDriver &d)
  {
    d.Type(IDC_WIZ_NAME, "office-hrs");
    d.Next();
    d.Type(IDC_WIZ_HOURS_FROM1, "8:00");
    d.Type(IDC_WIZ_HOURS_TO1, "17:30");
    FinishOrNote(d, "time");
  }
  std::vector<std::string> Said()
  {
    std::vector<std::string> out;
    for (const auto &box : boxes.Shown())
      out.push_back(box.text);
    return out;
  }
};

// File > New from the person's template, then Save: Yes to the wizards of
// its objects, each walked through with the values typed into its controls.
// Every wizard finishes, keeps what was typed, and makes an object its own
// sheet OKs untouched; a new start reads the same objects back.
TEST_F(OwnTemplateWizards, EachWizardKeepsWhatWasTypedAndItsSheetAcceptsTheObject)
{
  ASSERT_NO_FATAL_FAILURE(NewFromOwnTemplate());

  // The wizards come category by category: the host and the network group,
  // the service group, the time object, the RADIUS server.
  NxDialogScript script;
  script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeMachine(d, "srv-pc", "10.1.1.7"); });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Type(IDC_WIZ_NAME, "office-lans");
    d.Next();
    // The networks of the policy are offered; the first is ticked in its
    // check column.
    auto *list = dynamic_cast<CCheckListBox *>(d.Item(IDC_WIZ_NETGROUP_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(d.Visible(IDC_WIZ_NETGROUP_LIST));
    ASSERT_GT(list->GetCount(), 0);
    d.ClickItem(IDC_WIZ_NETGROUP_LIST, 0, 4);
    EXPECT_EQ(list->GetCheck(0), 1);
    FinishOrNote(d, "network group");
  });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Type(IDC_WIZ_NAME, "web-mail");
    d.Next();
    for (int id : kWizServiceChecks)
      if (d.Visible(id))
        servicesOffered.push_back(d.Text(id).GetString());
    d.Click(IDC_WIZ_SGROUP_ALL);
    FinishOrNote(d, "service group");
  });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    // The template's name is one letter too long for a time object: the
    // wizard says so where the name is typed and keeps the page.
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    d.Next();
    said = Said();
    EXPECT_TRUE(d.Visible(IDC_WIZ_NAME) && d.Enabled(IDC_WIZ_NAME));
    DescribeOfficeHours(d);
  });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Type(IDC_WIZ_NAME, "office-rad");
    d.Next();
    d.Next();  // the host is defined already
    d.Select(IDC_WIZ_RADIUS_HOST, ComboRow(d, IDC_WIZ_RADIUS_HOST, "srv-pc"));
    d.Type(IDC_WIZ_RADIUS_SECRET, "s3cret-key");
    FinishOrNote(d, "RADIUS");
  });
  CMainTabView *tabs = nullptr;
  CNxRulesView *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  ASSERT_TRUE(HasText(RowTexts(grid, 0), "wizard-hours"));
  CRect area;
  grid->GetClientRect(&area);
  boxes.Answer(IDYES);  // the wizards of the objects still to be described
  Save();
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(notFinished, std::vector<std::string>{});
  // Right after the save the grid shows the rule as the wizards left it (the
  // time object under its new name, no object marked for its wizard), as a
  // fresh layout (another tab, then this one again) shows it.
  NxUiDriver::Settle();
  const std::vector<std::string> texts = RowTexts(grid, 0);
  EXPECT_TRUE(HasText(texts, "office-hrs"));
  EXPECT_FALSE(HasText(texts, "wizard-hours"));
  EXPECT_TRUE(NxUiDriver::ShowsLatest(grid));
  const std::vector<COLORREF> afterSave = NxUiDriver::ShownPixels(grid, area);
  ASSERT_NO_FATAL_FAILURE(ExpectFreshLayoutShows(tabs, grid, area, afterSave));
  EXPECT_EQ(said, std::vector<std::string>{"Time Object name can not be over 11 characters."});
  EXPECT_EQ(servicesOffered, (std::vector<std::string>{"http", "smtp", "ssh"}));
  ASSERT_FALSE(app->GetStore()->HasWizardObjects());

  OkEachUntouchedFrom({{kManageNetworkObjects, "srv-pc"},
                   {kManageNetworkObjects, "office-lans"},
                   {kManageServices, "web-mail"},
                   {ID_MANAGE_TIME, "office-hrs"},
                   {ID_MANAGE_SERVERS, "office-rad"}});

  // A new start reads back what was typed.
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  CNxObjectStore *store = app->GetStore();
  CNxObject *server = store->FindObject("office-rad");
  ASSERT_NE(server, nullptr);
  unsigned char secret[64] = {};
  EXPECT_EQ(nxobj_get_hidden(server->GetSet(), "new shared secret", secret, sizeof secret - 1), 10);
  EXPECT_STREQ(reinterpret_cast<char *>(secret), "s3cret-key");
  EXPECT_STREQ(GetRefName(server->GetSet(), NxAtom("server")), "srv-pc");
  auto *services = dynamic_cast<CNxGroupObj *>(store->FindObject("web-mail"));
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services->GetMembers().GetCount(), 3);
  auto *nets = dynamic_cast<CNxGroupObj *>(store->FindObject("office-lans"));
  ASSERT_NE(nets, nullptr);
  EXPECT_EQ(nets->GetMembers().GetCount(), 1);
  CNxObject *hours = store->FindObject("office-hrs");
  ASSERT_NE(hours, nullptr);
  EXPECT_STREQ(GetAttrString(hours->GetSet(), NxAtom("from_hour1")), "8");
  EXPECT_STREQ(GetAttrString(hours->GetSet(), NxAtom("to_minute1")), "30");
  // No page text of the templates came along into the objects.
  std::string objects = nxtest::FileText(policy + "/objects.nxs");
  for (const char *prompt : {"_exp (", "server_host_exists", "server_no_host"})
    EXPECT_EQ(objects.find(prompt), std::string::npos) << prompt;
}

}  // namespace

namespace {

// Where the host was named: a server's host, the first rule's Destination
// and the policy's group of DMZ servers.
struct HostNames {
  std::string serverHost;
  std::vector<std::string> destination;
  std::vector<std::string> dmzServers;
};

HostNames ReadBackHostNames(CNxObjectStore *store, CNxRulesDoc *doc, const char *server)
{
  HostNames names;
  if (CNxObject *radius = store->FindObject(server))
    names.serverHost = GetRefName(radius->GetSet(), NxAtom("server"));
  CRuleBase *base = doc->GetSelected(0);
  CRuleBaseTab *tab = base ? base->GetTab(0) : nullptr;
  CNxRuleGeneral *rule = tab && tab->GetRuleCount() > 0 ? tab->GetRule(0) : nullptr;
  CRuleCell *cell = rule ? rule->GetCell(NXRULE_DST) : nullptr;
  for (int i = 0; cell && i < cell->GetCount(); ++i)
    names.destination.push_back(cell->GetAt(i)->GetName());
  if (auto *group = dynamic_cast<CNxGroupObj *>(store->FindObject("dmz-servers")))
    for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
      names.dmzServers.push_back(static_cast<CNxObject *>(group->GetMembers().GetNext(pos))->GetName());
  return names;
}

}  // namespace

// The host's wizard renames the template's host; the RADIUS server's wizard
// that Save runs later offers that host already chosen, its page shows the
// template's prompt, and the server, the rule and a group of the policy that
// named the host name it by its new name, in memory and after a new start.
TEST_F(OwnTemplateWizards, AHostRenamedByItsWizardIsFollowedWhereverItIsNamed)
{
  app->GetMainFrame()->ShowWindow(SW_SHOW);
  NxUiDriver::Settle();
  ASSERT_NO_FATAL_FAILURE(NewFromOwnTemplate());
  auto *grid = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  ASSERT_NE(grid, nullptr);
  NxUiDriver::Settle();
  CRect area;
  grid->GetClientRect(&area);
  const std::vector<COLORREF> before = NxUiDriver::ShownPixels(grid, area);
  ASSERT_FALSE(before.empty());
  // The person puts the template's host into a group of the policy.
  NxFrameDriver frame(app->GetMainFrame());
  ASSERT_TRUE(EditThroughManager(frame, kManageNetworkObjects, "dmz-servers", "Group Properties",
                                 [](NxDialogDriver &d) {
                                   auto *out = static_cast<CListBox *>(d.Item(IDC_GROUP_OUT));
                                   int at = out->FindStringExact(-1, "wizard-host");
                                   ASSERT_GE(at, 0);
                                   d.Select(IDC_GROUP_OUT, at);
                                   d.Click(IDC_GROUP_ADD);
                                   d.Click(IDOK);
                                 }));
  boxes.Clear();
  std::string chosenHost, radiusPrompt;
  NxDialogScript script;
  script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeMachine(d, "srv-pc", "10.1.1.7"); });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Type(IDC_WIZ_NAME, "office-lans");
    d.Next();
    FinishOrNote(d, "network group");
  });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Type(IDC_WIZ_NAME, "web-mail");
    d.Next();
    d.Click(IDC_WIZ_SGROUP_ALL);
    FinishOrNote(d, "service group");
  });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) { DescribeOfficeHours(d); });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Type(IDC_WIZ_NAME, "office-rad");
    d.Next();
    d.Next();  // the host is defined already
    chosenHost = d.Text(IDC_WIZ_RADIUS_HOST).GetString();
    radiusPrompt = d.Text(IDC_WIZ_RADIUS_EXP).GetString();
    d.Type(IDC_WIZ_RADIUS_SECRET, "s3cret-key");
    FinishOrNote(d, "RADIUS");
  });
  boxes.Answer(IDYES);  // the wizards of the objects still to be described
  boxes.AllowUnscriptedOk(true);
  Save();
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(chosenHost, "srv-pc");
  EXPECT_EQ(radiusPrompt, kRadiusPrompt);
  EXPECT_EQ(notFinished, std::vector<std::string>{});
  // Only the save's question was asked; no wizard refused its Finish.
  EXPECT_EQ(Said().size(), 1u);
  ASSERT_FALSE(app->GetStore()->HasWizardObjects());
  // The grid shows the rule with the names the wizards gave, once the save
  // is done, without waiting for a new layout.
  NxUiDriver::Settle();
  EXPECT_TRUE(NxUiDriver::ShowsLatest(grid));
  EXPECT_NE(NxUiDriver::ShownPixels(grid, area), before) << "the grid still shows the template's names";
  const HostNames expected{"srv-pc", {"srv-pc"}, {"web-srv", "mail-srv", "srv-pc"}};
  HostNames now = ReadBackHostNames(app->GetStore(), app->GetRulesDoc(), "office-rad");
  EXPECT_EQ(now.serverHost, expected.serverHost);
  EXPECT_EQ(now.destination, expected.destination);
  EXPECT_EQ(now.dmzServers, expected.dmzServers);

  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  HostNames read = ReadBackHostNames(app->GetStore(), app->GetRulesDoc(), "office-rad");
  EXPECT_EQ(read.serverHost, expected.serverHost);
  EXPECT_EQ(read.destination, expected.destination);
  EXPECT_EQ(read.dmzServers, expected.dmzServers);
  for (const char *file : {"/objects.nxs", "/rules.nxs"})
    EXPECT_EQ(nxtest::FileText(policy + file).find("wizard-host"), std::string::npos) << file;
}

// The RADIUS server's wizard, opened from the servers manager, defines its
// host first: the host's own wizard runs inside it and renames the host.
// The CVP server of the same template, whose wizard Save runs later, offers
// the host under its new name, already chosen; the rule names it so too.
TEST_F(OwnTemplateWizards, AHostRenamedInsideTheServerWizardIsFollowedByTheOtherServer)
{
  ASSERT_NO_FATAL_FAILURE(NewFromOwnTemplate("OwnServers"));
  NxFrameDriver driver(app->GetMainFrame());
  EXPECT_TRUE(EditThroughManager(
      driver, ID_MANAGE_SERVERS, "wizard-radius", "Machine Wizard",
      [&](NxDialogDriver &d) {
        d.Type(IDC_WIZ_NAME, "office-rad");
        d.Next();
        d.Click(IDC_WIZ_NOT_EXISTS);
        d.Next();  // the host's wizard, whose Finish leads on here
        d.Type(IDC_WIZ_RADIUS_SECRET, "s3cret-key");
        FinishOrNote(d, "RADIUS");
      },
      [](NxDialogScript &script) {
        script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeMachine(d, "srv-pc", "10.1.1.7"); });
      }));
  CNxObject *cvp = app->GetStore()->FindObject("wizard-cvp");
  ASSERT_NE(cvp, nullptr);
  EXPECT_STREQ(GetRefName(cvp->GetSet(), NxAtom("server")), "srv-pc");

  std::string chosenHost;
  NxDialogScript script;
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Type(IDC_WIZ_NAME, "office-cvp");
    d.Next();
    d.Next();  // the host is defined already
    chosenHost = d.Text(IDC_WIZ_SERVER_HOST).GetString();
    FinishOrNote(d, "CVP");
  });
  boxes.Answer(IDYES);  // the wizard of the object still to be described
  boxes.AllowUnscriptedOk(true);
  Save();
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(chosenHost, "srv-pc");
  EXPECT_EQ(notFinished, std::vector<std::string>{});
  ASSERT_FALSE(app->GetStore()->HasWizardObjects());

  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  for (const char *server : {"office-rad", "office-cvp"}) {
    HostNames read = ReadBackHostNames(app->GetStore(), app->GetRulesDoc(), server);
    EXPECT_EQ(read.serverHost, "srv-pc") << server;
    EXPECT_EQ(read.destination, std::vector<std::string>{"srv-pc"});
  }
  for (const char *file : {"/objects.nxs", "/rules.nxs"})
    EXPECT_EQ(nxtest::FileText(policy + file).find("wizard-host"), std::string::npos) << file;
}

// The rule-base wizard describes the host and then the RADIUS server on it:
// the server's page offers the host under the name its wizard just gave,
// already chosen, and the rule names it so.
TEST_F(OwnTemplateWizards, AHostRenamedInTheGuidedRunIsFollowedByTheServerAfterIt)
{
  std::string chosenHost;
  ASSERT_NO_FATAL_FAILURE(NewFromOwnTemplate("OwnGuided", IDC_HELPER_WIZARD, [&](NxDialogScript &script) {
    script.Expect("Your RADIUS server", AnswerYes);
    script.Expect("Machine Wizard", [](NxDialogDriver &d) { DescribeMachine(d, "srv-pc", "10.1.1.7"); });
    script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
      d.Type(IDC_WIZ_NAME, "office-rad");
      d.Next();
      d.Next();  // the host is defined already
      chosenHost = d.Text(IDC_WIZ_RADIUS_HOST).GetString();
      d.Type(IDC_WIZ_RADIUS_SECRET, "s3cret-key");
      FinishOrNote(d, "RADIUS");
    });
  }));
  EXPECT_EQ(chosenHost, "srv-pc");
  EXPECT_EQ(notFinished, std::vector<std::string>{});
  ASSERT_FALSE(app->GetStore()->HasWizardObjects());
  Save();

  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  HostNames read = ReadBackHostNames(app->GetStore(), app->GetRulesDoc(), "office-rad");
  EXPECT_EQ(read.serverHost, "srv-pc");
  EXPECT_EQ(read.destination, std::vector<std::string>{"srv-pc"});
  for (const char *file : {"/objects.nxs", "/rules.nxs"})
    EXPECT_EQ(nxtest::FileText(policy + file).find("wizard-host"), std::string::npos) << file;
}
