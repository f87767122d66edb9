// The guided template's host loop as a person meets it through the editor's
// New: Enter through the defaults reaches the end, a No to the host question
// ends the loop without asking for another host, and Yes to "another host"
// leads to the next host's wizard; the advance button reads "Finish" exactly
// on the answers that end the run.
#include <gtest/gtest.h>

#include <filesystem>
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
#include "wizards/res/rwwizres.h"

namespace {

class HostLoop : public AppFixture {};

// More pages than any sane walk of the guided template shows.
constexpr int kPageBound = 60;

std::string Caption(NxDialogDriver &d)
{
  CString caption;
  d.Window()->GetWindowText(caption);
  return std::string(caption);
}

std::string AdvanceText(NxDialogDriver &d)
{
  if (d.Visible(ID_WIZNEXT))
    return std::string(d.Text(ID_WIZNEXT));
  if (d.Visible(ID_WIZFINISH))
    return std::string(d.Text(ID_WIZFINISH));
  return "(none)";
}

void Advance(NxDialogDriver &d) { d.Visible(ID_WIZNEXT) ? d.Next() : d.Finish(); }

TEST_F(HostLoop, EnterThroughTheDefaultsEndsTheRun)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  NxDialogScript script;
  std::vector<std::string> seen;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", [](NxDialogDriver &d) {
    d.Click(IDC_RBWIZ_NO);
    d.Key(IDC_RBWIZ_NO, VK_RETURN);
  });
  // Every later page: Enter on whatever has the focus, as the page opened.
  int pages = 0;
  for (int i = 0; i < kPageBound; ++i)
    script.Expect(0u, [&](NxDialogDriver &d) {
      ++pages;
      std::string question = d.Visible(IDC_RBWIZ_QUESTION) ? std::string(d.Text(IDC_RBWIZ_QUESTION)) : "";
      seen.push_back(Caption(d) + ": " + question + " [" + AdvanceText(d) + "]");
      d.Key(d.FocusId(), VK_RETURN);
      if (d.IsOpen()) {
        ADD_FAILURE() << "Enter did not leave " << seen.back();
        d.CloseBox();
      }
    });
  boxes.AllowUnscriptedOk(true);  // the empty-group check
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.DropRemaining(), size_t(kPageBound - pages));
  ASSERT_LT(pages, kPageBound) << "the run did not end; last page: " << (seen.empty() ? "" : seen.back());
  EXPECT_EQ(seen, (std::vector<std::string>{"Your services: Which services do you offer to the Internet? [&Next >]",
                                            "Your hosts: Do you want to define an internal host? [Finish]"}));
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
}

// The answers given on the host pages in turn (the host question and the
// question of another host alike); each Yes to the host question makes a
// host through its machine wizard.
TEST_F(HostLoop, HostPagesAndHostsFollowTheAnswers)
{
  struct Case {
    const char *name;
    std::vector<int> answers;  // 0 Yes, 1 No
    std::vector<std::string> pages;
    std::vector<std::string> hosts;
  };
  const std::string q = "Do you want to define an internal host?";
  const std::string more = "Do you want to define another host?";
  const std::vector<Case> cases = {
      {"no host", {1}, {q + " No [Finish]"}, {}},
      {"one host", {0, 1}, {q + " Yes [&Next >]", "wizard host1", more + " No [Finish]"}, {"host1"}},
      // The Yes to "another" asked for the next host: its wizard follows.
      {"two hosts",
       {0, 0, 1},
       {q + " Yes [&Next >]", "wizard host1", more + " Yes [&Next >]", "wizard host2", more + " No [Finish]"},
       {"host1", "host2"}},
      {"three hosts",
       {0, 0, 0, 1},
       {q + " Yes [&Next >]", "wizard host1", more + " Yes [&Next >]", "wizard host2", more + " Yes [&Next >]",
        "wizard host3", more + " No [Finish]"},
       {"host1", "host2", "host3"}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    const Case &k = cases[c];
    SCOPED_TRACE(k.name);
    // Each case on the editor as it starts on the bundled policy, without
    // the answers an earlier case left to remember.
    app.reset();
    for (const char *file : {"/guided.order", "/guided.order.sav"})
      std::filesystem::remove(policy + file);
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
    NxFrameDriver driver(app->GetMainFrame());
    std::string name = "Branch" + std::to_string(c);
    NxDialogScript script;
    std::vector<std::string> pages;
    size_t next = 0;
    int hosts = 0;
    ExpectNewSecurityRuleBase(script, name.c_str(), IDC_HELPER_WIZARD);
    script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
    script.Expect("Your gateway", AnswerNo);
    script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
    for (int i = 0; i < kPageBound; ++i)
      script.Expect(0u, [&](NxDialogDriver &d) {
        if (Caption(d) == "Machine Wizard") {
          std::string host = "host" + std::to_string(++hosts);
          std::string object = "c" + std::to_string(c) + host;
          pages.push_back("wizard " + host);
          d.Type(IDC_WIZ_NAME, object.c_str());
          d.Next();
          d.Type(IDC_WIZ_IP, ("10.1.0." + std::to_string(hosts)).c_str());
          for (int step = 0; step < 8 && d.Visible(ID_WIZNEXT); ++step)
            d.Next();
          d.Finish();
          return;
        }
        if (next >= k.answers.size()) {
          ADD_FAILURE() << "a page after the last answer: " << Caption(d) << " " << d.Text(IDC_RBWIZ_QUESTION);
          d.CloseBox();
          return;
        }
        int answer = k.answers[next++];
        d.Click(answer == 0 ? IDC_RBWIZ_YES : IDC_RBWIZ_NO);
        pages.push_back(std::string(d.Text(IDC_RBWIZ_QUESTION)) + (answer == 0 ? " Yes [" : " No [") +
                        AdvanceText(d) + "]");
        Advance(d);
      });
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    script.DropRemaining();
    EXPECT_EQ(pages, k.pages);
    EXPECT_EQ(next, k.answers.size());
    EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), CString(name.c_str()));
    for (const std::string &host : k.hosts)
      EXPECT_NE(app->GetStore()->FindObject(("c" + std::to_string(c) + host).c_str()), nullptr) << host;
    std::string none = "c" + std::to_string(c) + "host" + std::to_string(k.hosts.size() + 1);
    EXPECT_EQ(app->GetStore()->FindObject(none.c_str()), nullptr);
  }
}

// Yes to "another host" and Enter: the next page describes the next host
// (not the host question again, offered as No with Finish, where Enter would
// end the run without it). Back from that host's wizard asks "another host"
// again, and No there ends the run with the first host only.
TEST_F(HostLoop, AnotherHostLeadsToItsWizardAndBackAsksAgain)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  NxDialogScript script;
  std::vector<std::string> seen;
  auto note = [&](NxDialogDriver &d) {
    std::string question = d.Visible(IDC_RBWIZ_QUESTION) ? std::string(d.Text(IDC_RBWIZ_QUESTION)) : "";
    std::string chosen = d.Visible(IDC_RBWIZ_YES) ? (d.Check(IDC_RBWIZ_YES) ? " Yes" : " No") : "";
    seen.push_back(Caption(d) + ": " + question + chosen + " [" + AdvanceText(d) + "]");
  };
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", AnswerNo);
  script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
  script.Expect("Your hosts", [&](NxDialogDriver &d) {
    d.Click(IDC_RBWIZ_YES);
    note(d);
    d.Key(d.FocusId(), VK_RETURN);
  });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    note(d);
    d.Type(IDC_WIZ_NAME, "pc-one");
    d.Next();
    d.Type(IDC_WIZ_IP, "10.1.0.1");
    for (int step = 0; step < 8 && d.Visible(ID_WIZNEXT); ++step)
      d.Next();
    d.Finish();
  });
  script.Expect("Your hosts", [&](NxDialogDriver &d) {
    d.Click(IDC_RBWIZ_YES);
    note(d);
    d.Key(d.FocusId(), VK_RETURN);
  });
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    note(d);
    d.Back();
  });
  script.Expect("Your hosts", [&](NxDialogDriver &d) {
    note(d);
    d.Click(IDC_RBWIZ_NO);
    note(d);
    d.Key(d.FocusId(), VK_RETURN);
  });
  boxes.AllowUnscriptedOk(true);  // the empty-group check
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Your hosts: Do you want to define an internal host? Yes [&Next >]",
                      "Machine Wizard:  [&Next >]",
                      "Your hosts: Do you want to define another host? Yes [&Next >]",
                      "Machine Wizard:  [&Next >]",
                      "Your hosts: Do you want to define another host? Yes [&Next >]",
                      "Your hosts: Do you want to define another host? No [Finish]",
                  }));
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
  EXPECT_NE(app->GetStore()->FindObject("pc-one"), nullptr);
  EXPECT_EQ(app->GetStore()->FindObject("wizard-host2"), nullptr);
  EXPECT_FALSE(app->GetStore()->HasWizardObjects());
}

}  // namespace
