// Words the library reads without regard to case, stored in another case
// than the editor writes them: the editor shows what the library reads and
// keeps the stored word while the person leaves its control as it showed
// it. A rule cell stored negated as "Not in" shows negated and is saved so;
// a gateway stored with its modules "Installed" shows them ticked, and an
// edit of its comment writes the comment and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "netobj/res/rwhostres.h"
#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/everyreffixture.h"
#include "tests/support/filetext.h"

namespace storedwords {

// The first occurrence of `from` in a policy file replaced by `to`.
void Replace(const std::string &path, const std::string &from, const std::string &to)
{
  std::string text = nxtest::FileText(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(path, std::ios::trunc | std::ios::binary) << text;
}

class StoredWordsTest : public EveryRefFixture<bool> {
protected:
  void Start()
  {
    ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam()));
    ShowMainFrame();
  }
};

// Rule 2's Destination, dmz-servers, stored negated with "Not in": shown
// negated, and a save (no window opened) keeps the word.
TEST_P(StoredWordsTest, ACellNegatedInAnotherCaseShowsNegatedAndKeepsItsWord)
{
  const std::string rule2Dst = "\t\t\t:dst (\n\t\t\t\t: dmz-servers\n\t\t\t)\n\t\t\t:services (\n\t\t\t\t: http\n";
  ASSERT_NO_FATAL_FAILURE(Replace(policy + "/rules.nxs", rule2Dst,
                                  "\t\t\t:dst (\n\t\t\t\t: dmz-servers\n\t\t\t\t:op (\"Not in\")\n\t\t\t)\n"
                                  "\t\t\t:services (\n\t\t\t\t: http\n"));
  ASSERT_NO_FATAL_FAILURE(Start());
  CNxRulesView *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindSecurityGrid(grid));
  CObjectListColumn *destination = nullptr;
  for (int c = 0; c < grid->GetColumnCount() && !destination; ++c)
    if (auto *column = dynamic_cast<CDestinationColumn *>(grid->GetColumn(c)))
      destination = column;
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(destination->IsCellNegated(1), 1) << "rule 2's Destination shows negated";
  EXPECT_EQ(destination->IsCellNegated(3), 0) << "rule 4's does not";
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string rules = nxtest::FileText(stored + "/rules.nxs");
  const size_t second = rules.find("\t\t:rule (", rules.find("\t\t:rule (") + 1);
  const size_t third = rules.find("\t\t:rule (", second + 1);
  const std::string rule2 = rules.substr(second, third - second);
  EXPECT_NE(rule2.find(":op (\"Not in\")"), std::string::npos) << rule2;
  EXPECT_EQ(rules.find(":op (", third), std::string::npos) << "no other cell is negated";
}

// corp-gw stored with firewall and quaydam "Installed": its General page
// shows both ticked; a comment typed there and OK write the comment, and
// the modules stay as stored.
TEST_P(StoredWordsTest, AModuleStoredInAnotherCaseStaysThroughACommentEdit)
{
  ASSERT_NO_FATAL_FAILURE(Replace(policy + "/objects.nxs", "\t\t\t:firewall (installed)\n",
                                  "\t\t\t:firewall (Installed)\n"));
  ASSERT_NO_FATAL_FAILURE(Replace(policy + "/objects.nxs", "\t\t\t:quaydam (installed)\n",
                                  "\t\t\t:quaydam (Installed)\n"));
  ASSERT_NO_FATAL_FAILURE(Start());
  int firewall = -1, bandwidth = -1;
  NxDialogScript script;
  PickInManager("corp-gw", IDC_ADDOBJ_EDIT, script);
  script.Expect(std::string("Workstation Properties"), [&](NxDialogDriver &d) {
    firewall = d.Check(IDC_HOST_FIREWALL);
    bandwidth = d.Check(IDC_HOST_BANDWIDTH);
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_HOST_COMMENT, 'A', MK_CONTROL);
    ui.Type("Perimeter gateway, night shift");
    ui.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(firewall, BST_CHECKED);
  EXPECT_EQ(bandwidth, BST_CHECKED);
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string objects = nxtest::FileText(stored + "/objects.nxs");
  const size_t from = objects.find("\t\t: (corp-gw\n");
  ASSERT_NE(from, std::string::npos);
  const std::string gateway = objects.substr(from, objects.find("\n\t\t)\n", from) - from);
  EXPECT_NE(gateway.find(":comments (\"Perimeter gateway, night shift\")"), std::string::npos) << gateway;
  EXPECT_NE(gateway.find("\t\t\t:firewall (Installed)\n"), std::string::npos) << gateway;
  EXPECT_NE(gateway.find("\t\t\t:quaydam (Installed)\n"), std::string::npos) << gateway;
}

INSTANTIATE_TEST_SUITE_P(Modes, StoredWordsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "AgainstTheServer" : "OnTheLocalFiles");
                         });

}  // namespace storedwords
