// A bandwidth rule copied in one policy and pasted into another keeps its
// name and its sub-rules' names there, where no rule holds them; pasted
// again into the same policy it is numbered apart. Taken as a person takes
// it: the grid's rows clicked, the Edit menu, File > New, Ctrl+S.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "shell/maintabview.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/support/filetext.h"

namespace qdpaste {

using Names = std::vector<std::string>;

Names LevelNames(CQDRuleTab *level)
{
  Names names;
  for (int i = 0; level && i < level->GetRuleCount(); ++i)
    names.push_back(level->GetQDRule(i)->GetName().GetString());
  return names;
}

// The rule-base entries of a bandwidth rules file as written, each with
// the names of its rules in the order written (a rule, then its sub-rules;
// a level's Default rule is written unnamed, marked `others`).
std::vector<std::pair<std::string, Names>> StoredRuleNames(const std::string &text)
{
  std::vector<std::pair<std::string, Names>> bases;
  auto value = [](const std::string &line) {
    size_t open = line.find('('), close = line.rfind(')');
    std::string v = open == std::string::npos || close <= open ? "" : line.substr(open + 1, close - open - 1);
    return v.size() >= 2 && v.front() == '"' && v.back() == '"' ? v.substr(1, v.size() - 2) : v;
  };
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.find(":qd-rule-base (") != std::string::npos)
      bases.emplace_back(value(line), Names{});
    else if (!bases.empty() && line.find(":rule_name (") != std::string::npos)
      bases.back().second.push_back(value(line));
    else if (!bases.empty() && line.find(":others (true)") != std::string::npos)
      bases.back().second.push_back("Default");
  }
  return bases;
}

class QDPasteTest : public AppFixture {
protected:
  CQDRuleBase *Base() { return dynamic_cast<CQDRuleBase *>(app->GetRulesDoc()->GetSelected(1)); }
  // The bandwidth tab brought forward with a click on it.
  CQDView *ClickBandwidthTab(NxUiDriver &ui)
  {
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
      if (auto *view = dynamic_cast<CQDView *>(tabs->GetViewAt(i))) {
        ui.ClickTab(tabs->GetTabCtrl().GetDlgCtrlID(), i);
        NxUiDriver::Settle();
        return view;
      }
    return nullptr;
  }
  // The row's name cell clicked in the grid, then the Edit menu's command.
  void OnRow(NxUiDriver &ui, CQDRulesView *grid, int row, UINT command)
  {
    ui.Click(grid, grid->GetCellRect(row, 0).CenterPoint());
    ASSERT_EQ(grid->GetCurrentRow(), row);
    ASSERT_TRUE(ui.PickMenu(command)) << command;
    NxUiDriver::Settle();
  }
};

// Standard's Office (with Mail) copied; File > New "Branch", Bandwidth,
// Empty; its Default row, Edit > Paste > Before: Office with Mail, as named
// in Standard. Pasted again before the Default: Office(1) with Mail(1).
// Ctrl+S keeps Branch so, and Standard as it was.
TEST_F(QDPasteTest, ARulePastedIntoAnotherPolicyKeepsItsNamesThere)
{
  ASSERT_TRUE(StartLocal());
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  CQDView *tab = ClickBandwidthTab(ui);
  ASSERT_NE(tab, nullptr);
  CQDRulesView *grid = tab->GetRulesView();
  ASSERT_EQ(LevelNames(Base()->GetRootLevel()), (Names{"Office", "Default"}));
  ASSERT_NO_FATAL_FAILURE(OnRow(ui, grid, 0, ID_RULE_COPY));

  NxDialogScript script;
  script.Expect(IDD_NEW_POLICY, [](NxDialogDriver &d) {
    NxUiDriver dialog(d.Window());
    dialog.Click(IDC_NEW_POLICY_NAME);
    dialog.Type("Branch");
    dialog.Click(IDC_POLICY_KIND_BANDWIDTH);
    dialog.Click(IDC_HELPER_EMPTY);
    dialog.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_TRUE(ui.PickMenu(ID_FILE_NEW));
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  CQDRuleBase *branch = Base();
  ASSERT_NE(branch, nullptr);
  ASSERT_STREQ(branch->GetName(), "Branch");
  ASSERT_EQ(LevelNames(branch->GetRootLevel()), (Names{"Default"}));

  ASSERT_NO_FATAL_FAILURE(OnRow(ui, grid, 0, ID_RULE_PASTE_BEFORE));
  CQDRuleTab *root = branch->GetRootLevel();
  ASSERT_EQ(LevelNames(root), (Names{"Office", "Default"})) << "no rule of Branch is named Office";
  EXPECT_EQ(LevelNames(root->GetQDRule(0)->GetSubRules()), (Names{"Mail", "Default"}));

  ASSERT_NO_FATAL_FAILURE(OnRow(ui, grid, 1, ID_RULE_PASTE_BEFORE));
  ASSERT_EQ(LevelNames(root), (Names{"Office", "Office(1)", "Default"})) << "Branch now has an Office";
  EXPECT_EQ(LevelNames(root->GetQDRule(1)->GetSubRules()), (Names{"Mail(1)", "Default"}));

  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  const auto bases = StoredRuleNames(nxtest::FileText(policy + "/qdrules.nxs"));
  EXPECT_EQ(bases, (std::vector<std::pair<std::string, Names>>{
                       {"##Standard", {"Office", "Mail", "Default", "Default"}},
                       {"##Branch", {"Office", "Mail", "Default", "Office(1)", "Mail(1)", "Default", "Default"}}}));
}

}  // namespace qdpaste
