// A new security rule base from the bundled plain template, through the
// editor as it starts on the bundled policy: New with the template choice
// and a typed name, and the command without a menu item.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <memory>

#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/wizardaction.h"
#include "nxset/nxset.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "wizards/rbquestion.h"
#include "wizards/rbrun.h"
#include "common/nxobjstore.h"
#include "platform/qt/listctrl.h"
#include "rules/model/rulemodelhost.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "wizards/rbchooser.h"
#include "wizards/rbpages.h"
#include "wizards/rbtemplate.h"
#include "common/nxwiz.h"
#include "rules/model/rulecell.h"
#include "wizards/res/rwwizres.h"
#include "objdlg/res/rwtimeres.h"
#include "rules/addobjdlg.h"
#include "objdlg/res/rwsrvres.h"
#include "tests/rulewright/support/managerpick.h"

namespace {

class TemplateApp : public AppFixture {
protected:
  CNxObjectStore *Store() { return app->GetStore(); }
  // The comments of a security tab's rules, in order.
  static std::vector<std::string> RuleComments(CNxRuleTab *tab)
  {
    std::vector<std::string> comments;
    for (int i = 0; i < tab->GetRuleCount(); ++i)
      comments.push_back(std::string(static_cast<CNxRule *>(tab->GetRule(i))->GetComment()));
    return comments;
  }
  // The chooser's rows as "name|description", then OK on the first.
  static void ChooseFirst(NxDialogDriver &d, std::vector<std::string> &rows)
  {
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_RBWIZ_TEMPLATES));
    for (int i = 0; list && i < list->GetItemCount(); ++i)
      rows.push_back(std::string(list->GetItemText(i, 0)) + "|" + std::string(list->GetItemText(i, 1)));
    d.Click(IDOK);
  }
};

TEST_F(TemplateApp, NewFromThePlainTemplateTakesTheTypedNameAndKeepsItsObjects)
{
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  std::vector<std::string> rows;
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_TEMPLATE);
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(rows, (std::vector<std::string>{"Standard|Web out, nothing in"}));
  std::vector<std::string> names = RuleBaseNames(0);
  EXPECT_NE(std::find(names.begin(), names.end(), "Branch"), names.end());
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
  // The template's two objects stay, still to be completed; the others go.
  for (const char *kept : {"wizard-gw", "wizard-net"}) {
    CNxObject *object = Store()->FindObject(kept);
    ASSERT_NE(object, nullptr) << kept;
    EXPECT_TRUE(object->GetFlags() & NXOBJ_WIZARD) << kept;
  }
  EXPECT_EQ(Store()->FindObject("wizard-host"), nullptr);
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(0));
  // Until they are completed, the policy is not saved: the message names
  // them (and offers their wizards).
  boxes.Clear();
  boxes.Answer(IDNO);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "Sorry! can't save because some of your objects are still wizard based.\n\nStill to be completed:\n"
            "    wizard-gw\n    wizard-net\n\nRun their wizards now?");
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(0));
}

TEST_F(TemplateApp, TheTemplateCommandNumbersTheTemplatesName)
{
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.UpdateState(32901).enabled);
  std::vector<std::string> rows;
  {
    NxDialogScript script;
    script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
    ASSERT_TRUE(driver.Command(32901));
  }
  // The bundled policy has a Standard already.
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Standard1");
  // Changes not saved: No to the save question ends the command.
  boxes.Answer(IDNO);
  ASSERT_TRUE(driver.Command(32901));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind("Importing a rule base from template", 0), 0u) << boxes.Shown()[0].text;
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Standard1");
  // Without the template permission the command is off.
  Store()->SetPermissions(0x7fffffff & ~0x40000);
  EXPECT_FALSE(driver.UpdateState(32901).enabled);
}

// The command without a menu item is on exactly when the rule-base wizard
// may run: the template permission, no global rules, and both template files
// readable plain names in the policy folder.
TEST_F(TemplateApp, TheTemplateCommandIsOnExactlyWhenTheWizardMayRun)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  NxSet *setup = Store()->GetSetupSet();
  std::filesystem::copy_file(policy + "/objects.nxt", policy + "/objects.keep");
  struct Case {
    const char *name;
    DWORD word;
    int global;
    const char *wizfile;  // null: no attribute
    bool objects;
    bool on;
  } cases[] = {
      {"everything there", 0x7fffffff, 0, "rulebase.wiz", true, true},
      {"no template permission", 0x7fffffff & ~0x40000u, 0, "rulebase.wiz", true, false},
      {"global rules", 0x7fffffff, 1, "rulebase.wiz", true, false},
      {"objects.nxt missing", 0x7fffffff, 0, "rulebase.wiz", false, false},
      {"no template file named", 0x7fffffff, 0, nullptr, true, false},
      {"template file outside the folder", 0x7fffffff, 0, "../policy/rulebase.wiz", true, false},
      // The chooser refuses such a name: the command is not offered for it.
      {"a backslash in the template's name", 0x7fffffff, 0, "rule\\base.wiz", true, false},
      {"a name with two dots", 0x7fffffff, 0, "rule..base.wiz", true, false},
  };
  for (const char *copy : {"rule\\base.wiz", "rule..base.wiz"})
    std::filesystem::copy_file(policy + "/rulebase.wiz", policy + "/" + copy);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Store()->SetPermissions(c.word);
    app->m_globalRulesPresent = c.global;
    if (c.wizfile)
      SetAttrString(setup, NxAtom("default_wizfile"), c.wizfile);
    else
      RemoveAttr(setup, NxAtom("default_wizfile"));
    if (c.objects)
      std::filesystem::copy_file(policy + "/objects.keep", policy + "/objects.nxt",
                                 std::filesystem::copy_options::overwrite_existing);
    else
      std::filesystem::remove(policy + "/objects.nxt");
    EXPECT_EQ(c.on, CanRunRuleBaseWizard() != FALSE);
    EXPECT_EQ(c.on, driver.UpdateState(32901).enabled);
  }
  app->m_globalRulesPresent = 0;
}


// Answers the bundled wizard template: a gateway (its two object wizards
// finish), no service checked, no host.
class BundledAnswers : public CRuleWizardRunner {
public:
  std::vector<std::string> shown;
  int ShowPage(CNxWizardPage *page, const int &, const char *title, bool, bool, NxSet *) override
  {
    shown.push_back(title ? title : "");
    if (auto *options = dynamic_cast<CWizardFlowControlPage *>(page)) {
      SetAttrString(options->m_variables, NxAtom("mail__srv"), "false");
      SetAttrString(options->m_variables, NxAtom("web__srv"), "false");
      return RBWIZ_NEXT;
    }
    auto *q = dynamic_cast<CWizardQueryReportPage *>(page);
    q->m_answer = std::string(title) == "Your gateway" ? 0 : 1;
    return RBWIZ_NEXT;
  }
  int ObjectWizard(CNxObject *object, const char *, const char *, int *back, CNxAutoRuleBases *, int, int) override
  {
    shown.push_back(object->GetName());
    if (back)
      *back = 0;
    return 0;
  }
};

void BuildAndCheckKinds(NxSet *order)
{
  CRuleWizardNode *tree = BuildQuestionTree(order);
  int checked = 0;
  std::vector<CRuleWizardNode *> stack{tree};
  while (!stack.empty()) {
    CRuleWizardNode *n = stack.back();
    stack.pop_back();
    for (; n; n = n->m_next) {
      for (int a = 0; a < 2; ++a) {
        CRuleWizardAnswer &answer = n->Answer(a);
        for (size_t i = 0; i < answer.objects.size(); ++i, ++checked) {
          // As the run finds it: by the object's own type, the mark taken off.
          CNxObject *object = answer.objects[i];
          object->UnmarkWizard();
          std::unique_ptr<CNxWizardActionGen> action(CreateWizardAction(object->GetSet(), object, answer.wizards[i]));
          EXPECT_NE(action, nullptr) << object->GetName() << " " << answer.wizards[i].GetString();
          object->MarkAsWizard();
        }
      }
      stack.push_back(n->m_yesList);
      stack.push_back(n->m_noList);
    }
  }
  EXPECT_EQ(checked, 3);
  FreeQuestionTree(tree);
}

TEST_F(TemplateApp, TheBundledWizardTemplateKeepsTheRulesOfTheAnswersGiven)
{
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  CRuleBaseTemplateDlg chooser("rulebase.wiz", RBCHOOSE_WIZARDS);
  std::vector<std::string> rows;
  {
    NxDialogScript script;
    script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
    ASSERT_EQ(IDOK, chooser.DoModal());
  }
  ASSERT_NE(chooser.GetChosen(), nullptr);
  ASSERT_TRUE(Store()->ImportWizardObjects(chooser.GetTemplateObjects(), 1));
  // Every object the answers name has a wizard of the kind given.
  BuildAndCheckKinds(chooser.GetChosen()->Find(NxAtom("wizardorder")));
  CNxRulesDoc *doc = app->GetRulesDoc();
  BundledAnswers runner;
  CRuleBase *made = RunRuleBaseWizard(doc, chooser.GetChosen(), 0, runner);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(runner.shown, (std::vector<std::string>{"Your gateway", "wizard-gw", "wizard-net", "Your services",
                                                     "Your hosts"}));
  CNxRuleTab *tab = static_cast<CNxRuleBase *>(made)->GetSecurityTab();
  std::vector<std::string> comments = RuleComments(tab);
  EXPECT_EQ(comments, (std::vector<std::string>{"The internal network browses the web", "No mail from the Internet",
                                                "Everything else is dropped"}));
  // The answers wait for the policy's save in the current (policy) folder.
  EXPECT_TRUE(std::filesystem::exists(policy + "/guided.order.sav"));
  ASSERT_EQ(doc->GetOrderFiles().GetCount(), 1);
  EXPECT_EQ(doc->GetOrderFiles().GetAt(0), "guided.order");
}


TEST_F(TemplateApp, CancelledWizardDiscardsTheTemplateObjectsAndChecksEmptyGroups)
{
  // The group ops, which the bundled Standard uses, without its member.
  Edit("users.nxs", "\t: (ops\n\t\t:type (usrgroup)\n\t\t:old-name (ops)\n\t\t: (alice)\n", "\t: (ops\n\t\t:type (usrgroup)\n\t\t:old-name (ops)\n");
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  std::vector<std::string> rows;
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
  script.Expect("Your gateway", [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_RBWIZ_QUESTION), "Does a gateway protect your network?");
    EXPECT_NE(Store()->FindObject("wizard-gw"), nullptr) << "imported for the run";
    d.CloseBox();
  });
  boxes.Answer(IDOK);
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(rows, (std::vector<std::string>{"Guided|Asks about your network"}));
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  for (const char *gone : {"wizard-gw", "wizard-net", "wizard-host"})
    EXPECT_EQ(Store()->FindObject(gone), nullptr) << gone;
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(0));
  // The Standard rule base uses the group ops, which has no members.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind("The user group \"ops\" is empty,\nso no users", 0), 0u) << boxes.Shown()[0].text;
}

// The users list names each group's members; the check reads them there (the
// members are resolved only when a group is fetched for editing).
TEST_F(TemplateApp, AUsedGroupWithAMemberIsNotCalledEmpty)
{
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  NxDialogScript script;
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", [&](NxDialogDriver &d) { d.CloseBox(); });
  app->GetRulesDoc()->SetModifiedFlag(0, 0);
  EXPECT_EQ(CreateRuleBaseFromTemplate(app->GetRulesDoc(), 0), nullptr);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}


// No gateway: its template objects go, and so do the rules that named one of
// them alone in a cell (read as Any, they would say more than the template
// meant); the rule base made from the answers saves.
TEST_F(TemplateApp, AnswersWithoutAGatewayLeaveNoRuleOnItsDiscardedObjects)
{
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  std::vector<std::string> rows;
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
  script.Expect("Your gateway", AnswerNo);
  script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
  script.Expect("Your hosts", AnswerNo);
  boxes.AllowUnscriptedOk(true);    // the empty-group check
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  CNxRulesDoc *doc = app->GetRulesDoc();
  ASSERT_EQ(doc->GetSelectedRuleBaseName(0), "Branch");
  for (const char *gone : {"wizard-gw", "wizard-net", "wizard-host"})
    EXPECT_EQ(Store()->FindObject(gone), nullptr) << gone;
  // The web rule went with the gateway's answer; the mail rule named the
  // discarded gateway alone as its destination.
  CNxRuleTab *tab = static_cast<CNxRuleBase *>(doc->GetSelected(0))->GetSecurityTab();
  std::vector<std::string> comments = RuleComments(tab);
  EXPECT_EQ(comments, (std::vector<std::string>{"Everything else is dropped"}));
  boxes.Clear();
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_FALSE(doc->GetModifiedFlag(0));
}


// A policy without time objects: the template run brings the template's own,
// and a time object made afterwards belongs to the policy's objects: saved,
// and there after a restart.
TEST_F(TemplateApp, ATimeObjectMadeAfterATemplateRunIsSavedWithThePolicy)
{
  {
    std::ifstream in(policy + "/objects.nxs");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t from = text.find("\t:timeobj (\n");
    ASSERT_NE(from, std::string::npos);
    size_t to = text.find("\n\t)\n", from);
    ASSERT_NE(to, std::string::npos);
    text.erase(from, to + 4 - from);
    std::ofstream(policy + "/objects.nxs", std::ios::trunc) << text;
  }
  Edit("cmprules.nxs", ": work-hours", ": (Any)");
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  ASSERT_EQ(Store()->GetCategory(NXCAT_TIMEOBJ)->GetTable(), nullptr) << "the policy has no time objects";
  NxFrameDriver driver(app->GetMainFrame());
  {
    std::vector<std::string> rows;
    NxDialogScript script;
    ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
    script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
    script.Expect("Your gateway", AnswerNo);
    script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
    script.Expect("Your hosts", AnswerNo);
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");

  // Manage > Time, New > Time: "lunch".
  {
    NxPopupMenuScript menus;
    menus.Pick(32883);
    NxDialogScript script;
    script.Expect(130, [](NxDialogDriver &d) {
      d.Click(IDC_ADDOBJ_NEW);
      d.Click(IDOK);
    });
    script.Expect("Time object Properties", [](NxDialogDriver &d) {
      d.Type(IDC_TIME_NAME, "lunch");
      d.Click(IDOK);
    });
    ASSERT_TRUE(driver.Command(32882));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_NE(Store()->FindObject("lunch"), nullptr);
  boxes.Clear();
  boxes.AllowUnscriptedOk(false);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  {
    std::ifstream in(policy + "/objects.nxs");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("(lunch"), std::string::npos) << "objects.nxs lacks the new time object";
    EXPECT_EQ(text.find("wizard-hours"), std::string::npos) << "the template's own time objects are not the policy's";
  }
  app.reset();
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  CNxObject *lunch = app->GetStore()->FindObject("lunch");
  ASSERT_NE(lunch, nullptr);
  EXPECT_EQ(lunch->GetCategory(), app->GetStore()->GetCategory(NXCAT_TIMEOBJ));
}

// The names the object wizards give the template objects are the names the
// new rule base's rules use.
TEST_F(TemplateApp, TheRulesNameTheObjectsAsTheirWizardsNamedThem)
{
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  std::vector<std::string> rows;
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
  ExpectGuidedGatewayAndNetworkOnly(script);
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  CNxRulesDoc *doc = app->GetRulesDoc();
  ASSERT_EQ(doc->GetSelectedRuleBaseName(0), "Branch");
  CNxRuleTab *tab = static_cast<CNxRuleBase *>(doc->GetSelected(0))->GetSecurityTab();
  std::vector<std::string> cells;
  for (int i = 0; i < tab->GetRuleCount(); ++i) {
    auto *rule = static_cast<CNxRule *>(tab->GetRule(i));
    std::string text = std::string(rule->GetComment()) + ":";
    for (int c : {NXRULE_SRC, NXRULE_DST})
      for (int at = 0; at < rule->GetCell(c)->GetCount(); ++at)
        text += std::string(" ") + rule->GetCell(c)->GetAt(at)->GetName() +
                (rule->GetCell(c)->IsMissingAt(at) ? "(missing)" : "");
    cells.push_back(text);
  }
  EXPECT_EQ(cells, (std::vector<std::string>{"The internal network browses the web: site-lan",
                                             "No mail from the Internet: site-gw", "Everything else is dropped:"}));
  CNxObject *gw = Store()->FindObject("site-gw");
  ASSERT_NE(gw, nullptr);
  EXPECT_EQ(gw, tab->GetRule(1)->GetCell(NXRULE_DST)->GetAt(0)) << "the object itself";
  boxes.Clear();
  boxes.AllowUnscriptedOk(false);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_FALSE(doc->GetModifiedFlag(0));
}


// Remembered answers that put stored objects in the places of template
// objects: the rules name the stored objects, and what the template brought
// goes.
TEST_F(TemplateApp, RememberedAnswersGiveTheRulesTheStoredObjects)
{
  std::ofstream(policy + "/guided.order") << "0\n2\ncorp-gw\ncorp-lan\n";
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  auto toTheEnd = [](const char *name) {
    return [name](NxDialogDriver &d) {
      EXPECT_EQ(d.Text(IDC_WIZ_NAME), name);
      d.Next();
      d.Next();
      d.Finish();
    };
  };
  NxDialogScript script;
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", [](NxDialogDriver &d) { d.Finish(); });
  script.Expect("Machine Wizard", toTheEnd("corp-gw"));
  script.Expect("Machine Wizard", [](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_WIZ_NAME), "corp-lan");
    d.Type(IDC_WIZ_NAME, "head-lan");  // renamed on the way
    d.Next();
    d.Finish();
  });
  script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
  script.Expect("Your hosts", AnswerNo);
  boxes.Answer(IDYES);  // remember
  CNxRulesDoc *doc = app->GetRulesDoc();
  CRuleBase *made = CreateRuleBaseFromTemplate(doc, 0);
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_NE(made, nullptr);
  CNxRuleTab *tab = static_cast<CNxRuleBase *>(made)->GetSecurityTab();
  std::vector<std::string> cells;
  for (int i = 0; i < tab->GetRuleCount(); ++i) {
    auto *rule = static_cast<CNxRule *>(tab->GetRule(i));
    std::string text = std::string(rule->GetComment()) + ":";
    for (int c : {NXRULE_SRC, NXRULE_DST})
      for (int at = 0; at < rule->GetCell(c)->GetCount(); ++at)
        text += std::string(" ") + rule->GetCell(c)->GetAt(at)->GetName();
    cells.push_back(text);
  }
  EXPECT_EQ(cells, (std::vector<std::string>{"The internal network browses the web: head-lan",
                                             "No mail from the Internet: corp-gw", "Everything else is dropped:"}));
  EXPECT_EQ(tab->GetRule(0)->GetCell(NXRULE_SRC)->GetAt(0), Store()->FindObject("head-lan"));
  for (const char *gone : {"wizard-gw", "wizard-net", "wizard-host"})
    EXPECT_EQ(Store()->FindObject(gone), nullptr) << gone;
  EXPECT_FALSE(Store()->HasWizardObjects());
}

// Services the policy renamed after the template was written: every way a
// template's rules reach a new rule base warns about each name left in its
// rules, as a load does, numbering the rule as the grid does.
TEST_F(TemplateApp, ARenamedServiceInTheTemplatesRulesIsWarnedAbout)
{
  struct Case {
    const char *name;
    int helper;
    const char *order;  // remembered answers, or null
  } cases[] = {
      {"plain template", IDC_HELPER_TEMPLATE, nullptr},
      {"wizard", IDC_HELPER_WIZARD, nullptr},
      {"wizard with remembered answers", IDC_HELPER_WIZARD, "0\n2\ncorp-gw\ncorp-lan\n"},
  };
  // Manage > Services: http becomes web-http and smtp mail-smtp, saved.
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  {
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(EditThroughManager(driver, kManageServices, "http", "TCP Service Properties", [](NxDialogDriver &d) {
      d.Type(IDC_TCP_NAME, "web-http");
      d.Click(IDOK);
    }));
    ASSERT_TRUE(EditThroughManager(driver, kManageServices, "smtp", "TCP Service Properties", [](NxDialogDriver &d) {
      d.Type(IDC_TCP_NAME, "mail-smtp");
      d.Click(IDOK);
    }));
    ASSERT_NE(Store()->FindObject("web-http"), nullptr);
    ASSERT_NE(Store()->FindObject("mail-smtp"), nullptr);
    ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    app.reset();
    std::filesystem::remove(policy + "/guided.order");
    if (c.order)
      std::ofstream(policy + "/guided.order") << c.order;
    ASSERT_TRUE(StartLocal());
    Store()->SetPermissions(0x7fffffff);
    ASSERT_EQ(Store()->FindObject("http"), nullptr);
    NxFrameDriver driver(app->GetMainFrame());
    boxes.Clear();
    std::vector<std::string> rows;
    NxDialogScript script;
    ExpectNewSecurityRuleBase(script, "Branch", c.helper);
    script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
    if (c.helper == IDC_HELPER_WIZARD) {
      if (c.order)
        boxes.Answer(IDYES);  // the answers remembered
      script.Expect("Your gateway", [](NxDialogDriver &d) { d.Finish(); });
      if (c.order) {
        // The stored gateway and network stand in for the template's.
        script.Expect("Machine Wizard", [](NxDialogDriver &d) {
          EXPECT_EQ(d.Text(IDC_WIZ_NAME), "corp-gw");
          d.Next();
          d.Next();
          d.Finish();
        });
        script.Expect("Machine Wizard", [](NxDialogDriver &d) {
          EXPECT_EQ(d.Text(IDC_WIZ_NAME), "corp-lan");
          d.Next();
          d.Finish();
        });
      } else {
        ExpectSiteGatewayAndNetwork(script);
      }
      script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
      script.Expect("Your hosts", AnswerNo);
    }
    boxes.Answer(IDOK);  // http
    if (c.helper == IDC_HELPER_WIZARD)
      boxes.Answer(IDOK);  // smtp
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
    std::vector<std::string> warnings;
    for (const auto &box : boxes.Shown())
      if (box.text.find("cannot locate") != std::string::npos)
        warnings.push_back(box.text);
    // The wizard's rules of answers not given (the mail rule kept without
    // mail service) go without a word; what stays is numbered as shown.
    std::vector<std::string> expected{"Inconsistent information found.\nVerify that your database is "
                                      "intact.\n\nRule 1, cannot locate object http."};
    if (c.helper == IDC_HELPER_WIZARD)
      expected.push_back("Inconsistent information found.\nVerify that your database is "
                         "intact.\n\nRule 2, cannot locate object smtp.");
    EXPECT_EQ(warnings, expected);
    // The rule keeps the name: a save writes it back as it came.
    CNxRuleTab *tab = static_cast<CNxRuleBase *>(app->GetRulesDoc()->GetSelected(0))->GetSecurityTab();
    ASSERT_GE(tab->GetRuleCount(), 1);
    CRuleCell *services = tab->GetRule(0)->GetCell(NXRULE_SERVICES);
    ASSERT_GE(services->GetCount(), 1);
    EXPECT_STREQ(services->GetAt(0)->GetName(), "http");
    EXPECT_TRUE(services->IsMissingAt(0));
    boxes.Clear();
  }
}

}  // namespace
