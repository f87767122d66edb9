// The rule-base wizard's question and option pages in their own sheets,
// offscreen: texts and labels, report pages, the answer kept on advance and
// Back, options from the variable set or the default mask, and what saving
// writes back.
#include <gtest/gtest.h>

#include <string>

#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/rbpages.h"

namespace {

// Shows one page at a time in its own sheet: a test builds the page, scripts the dialog, calls
// ShowRuleWizardPage and then reads back the result, the page's fields and the sets. Option pages
// share two sets, vars for the variables and values for the parsed option list. The fixture holds
// one reference to each and gives them back before the base class tears down.
class RuleWizardPages : public WizardFixture {
protected:
  void TearDown() override
  {
    nxset_release(vars);
    nxset_release(values);
    WizardFixture::TearDown();
  }
  void Values(const std::string &text)
  {
    // Call this at most once per test, because the pointer is overwritten without releasing an
    // earlier set.
    values = nxset_addref(ParseSet(text));
    ASSERT_NE(values, nullptr);
  }
  NxSet *vars = nxset_addref(new NxSet(NxAtom("globalset")));
  NxSet *values = nullptr;
};

TEST_F(RuleWizardPages, QuestionPageTextsLabelsAndAnswer)
{
  // The empty last label falls back to "&No", while "Certainly" replaces the Yes text.
  CWizardQueryReportPage page("Use mail?", "Mail goes through the gateway.", "", "Certainly", "");
  // Answer 0 is Yes and 1 is No, so this preset selects the No button until the script clicks Yes.
  page.m_answer = 1;
  NxDialogScript script;
  script.Expect("Mail", [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_RBWIZ_QUESTION), "Use mail?");
    EXPECT_TRUE(d.Visible(IDC_RBWIZ_QUESTION));
    EXPECT_TRUE(d.Visible(IDC_RBWIZ_MESSAGE));
    EXPECT_EQ(d.Text(IDC_RBWIZ_YES), "Certainly");
    EXPECT_EQ(d.Text(IDC_RBWIZ_NO), "&No");
    EXPECT_EQ(d.Check(IDC_RBWIZ_NO), 1);  // preset
    EXPECT_FALSE(d.Visible(ID_WIZBACK) && d.Enabled(ID_WIZBACK));
    // The advance button is the sheet's Finish button with another label, so the script presses it
    // with Finish() although the call returns RBWIZ_NEXT.
    EXPECT_EQ(d.Text(ID_WIZFINISH), "&Next >");
    d.Click(IDC_RBWIZ_YES);
    d.Finish();
  });
  // The first flag chooses the "Finish" label over "&Next >", and the second decides whether Back
  // is offered.
  EXPECT_EQ(RBWIZ_NEXT, ShowRuleWizardPage(&page, page.m_back, "Mail", false, false, nullptr));
  EXPECT_EQ(page.m_answer, 0);
  EXPECT_EQ(page.m_back, 0);
}

TEST_F(RuleWizardPages, ReportPageHasNoAnswerButtonsAndBackLeaves)
{
  // An empty question turns the page into a report: the question line and both answer buttons are
  // hidden.
  CWizardQueryReportPage page("", "Read this first.", "", "", "");
  NxDialogScript script;
  script.Expect("Report", [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Visible(IDC_RBWIZ_QUESTION));
    EXPECT_EQ(d.Text(IDC_RBWIZ_MESSAGE), "Read this first.");
    EXPECT_FALSE(d.Visible(IDC_RBWIZ_YES));
    EXPECT_FALSE(d.Visible(IDC_RBWIZ_NO));
    EXPECT_EQ(d.Text(ID_WIZFINISH), "Finish");
    d.Back();
  });
  EXPECT_EQ(RBWIZ_BACK, ShowRuleWizardPage(&page, page.m_back, "Report", true, true, nullptr));
  EXPECT_EQ(page.m_answer, 0);
  EXPECT_EQ(page.m_back, 1);
}

TEST_F(RuleWizardPages, CancelEndsTheRun)
{
  CWizardQueryReportPage page("Q?", "", "", "", "");
  NxDialogScript script;
  script.Expect("Q", [&](NxDialogDriver &d) { d.CloseBox(); });
  // Back is offered here, yet closing the box still gives RBWIZ_CANCEL and not RBWIZ_BACK.
  EXPECT_EQ(RBWIZ_CANCEL, ShowRuleWizardPage(&page, page.m_back, "Q", false, true, nullptr));
}

TEST_F(RuleWizardPages, OptionsFromVariablesOrTheDefaultMaskWithSuffix)
{
  // The default is a bit mask by option position: 5 is 1 + 4, so mail (bit 0) and ftp (bit 2)
  // start on. The suffix makes the variable for web "web__in".
  Values("(v : (mail) : (web) : (ftp) : (dns) :suffix (in) :default (5) :true_val (yes) :false_val (no))");
  // The values are matched without regard to case, so "YES" counts as yes. The "no" for ftp beats
  // its set default bit, and "maybe" matches neither value, which leaves dns to the mask.
  SetAttrString(vars, NxAtom("web__in"), "YES");
  SetAttrString(vars, NxAtom("ftp__in"), "no");
  SetAttrString(vars, NxAtom("dns__in"), "maybe");
  CWizardFlowControlPage page("Which services?", "", "", vars);
  // Zero selects check boxes; the next test leaves the field alone and gets radio buttons.
  page.m_radio = 0;
  NxDialogScript script;
  script.Expect("Services", [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_RBWIZ_QUESTION), "Which services?");
    EXPECT_FALSE(d.Visible(IDC_RBWIZ_MESSAGE));
    EXPECT_EQ(d.Text(kRuleWizardOptionChecks[0]), "mail");
    std::vector<int> checks;
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(d.Visible(kRuleWizardOptionChecks[i]));
      EXPECT_FALSE(d.Visible(kRuleWizardOptionRadios[i]));
      checks.push_back(d.Check(kRuleWizardOptionChecks[i]));
    }
    // mail: default bit 0; web: variable; ftp: variable; dns: neither, bit 3 clear.
    EXPECT_EQ(checks, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_FALSE(d.Visible(kRuleWizardOptionChecks[4]));
    d.Click(kRuleWizardOptionChecks[3]);
    d.Click(kRuleWizardOptionChecks[0]);
    d.Finish();
  });
  EXPECT_EQ(RBWIZ_NEXT, ShowRuleWizardPage(&page, page.m_back, "Services", false, false, values));
  EXPECT_STREQ(GetAttrString(vars, NxAtom("mail__in")), "no");
  EXPECT_STREQ(GetAttrString(vars, NxAtom("web__in")), "yes");
  EXPECT_STREQ(GetAttrString(vars, NxAtom("ftp__in")), "no");
  EXPECT_STREQ(GetAttrString(vars, NxAtom("dns__in")), "yes");
  // With mail switched off and dns switched on, web (2) and dns (8) remain, so the mask written
  // back to the option list is 10.
  EXPECT_STREQ(GetAttrString(values, NxAtom("default")), "10");
  EXPECT_EQ(vars->Find(NxAtom("mail")), nullptr);
}

TEST_F(RuleWizardPages, TwelveOptionsShowTenAndRadioModeSavesOneTrue)
{
  std::string entries;
  for (int i = 0; i < 12; ++i)
    entries += " : (o" + std::to_string(i) + ")";
  // Bit 2 of the mask 4 preselects o2. There is no suffix and no true_val or false_val, so
  // variables carry the plain option names and the values "true" and "false".
  Values("(v" + entries + " :default (4))");
  // Set beforehand to show that saving leaves an option past the tenth alone.
  SetAttrString(vars, NxAtom("o11"), "untouched");
  CWizardFlowControlPage page("", "Pick one", "", vars);
  NxDialogScript script;
  script.Expect("Pick", [&](NxDialogDriver &d) {
    for (int i = 0; i < kRuleWizardMaxOptions; ++i) {
      EXPECT_TRUE(d.Visible(kRuleWizardOptionRadios[i])) << i;
      EXPECT_FALSE(d.Visible(kRuleWizardOptionChecks[i])) << i;
    }
    EXPECT_EQ(d.Text(kRuleWizardOptionRadios[9]), "o9");
    EXPECT_EQ(d.Check(kRuleWizardOptionRadios[2]), 1);
    d.Click(kRuleWizardOptionRadios[7]);
    // Leaving by Back saves the choice too: the variables and the mask below are written although
    // the result is RBWIZ_BACK.
    d.Back();
  });
  EXPECT_EQ(RBWIZ_BACK, ShowRuleWizardPage(&page, page.m_back, "Pick", false, true, values));
  for (int i = 0; i < 10; ++i)
    EXPECT_STREQ(GetAttrString(vars, NxAtom(("o" + std::to_string(i)).c_str())), i == 7 ? "true" : "false") << i;
  EXPECT_EQ(vars->Find(NxAtom("o10")), nullptr);
  EXPECT_STREQ(GetAttrString(vars, NxAtom("o11")), "untouched");
  // Only o7 is on, and 1 shifted left by 7 is 128, which replaces the earlier 4.
  EXPECT_STREQ(GetAttrString(values, NxAtom("default")), "128");
}

}  // namespace
