// The server sheets' fields as a person meets them in the running editor
// on the bundled policy: Manage > Servers, a server, Edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objdlg/res/rwsvrres.h"
#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

enum : UINT { kManageServers = 32893 };

class ServerFieldsTest : public AppFixture {};

// A comment longer than its field opens showing its start, the caret
// before its first letter; the person's End and typing still add to its end.
TEST_F(ServerFieldsTest, ALongCommentOpensAtItsStart)
{
  ASSERT_TRUE(StartLocal());
  const std::string comment = "Content vectoring server scanning mail and downloads.";
  int start = -1, end = -1;
  std::string typed;
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    std::vector<std::string> names = AddObjectListed(d);
    auto at = std::find(names.begin(), names.end(), "virus-scan");
    ASSERT_NE(at, names.end());
    NxUiDriver hands(d.Dialog());
    hands.ClickRow(IDC_ADDOBJ_LIST, int(at - names.begin()));
    hands.Click(IDC_ADDOBJ_EDIT);
    d.Click(IDOK);
  });
  script.Expect("CVP Server Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(std::string(d.Text(IDC_UFP_COMMENT).GetString()), comment);
    auto *edit = dynamic_cast<CEdit *>(d.Item(IDC_UFP_COMMENT));
    ASSERT_NE(edit, nullptr);
    edit->GetSel(start, end);
    NxUiDriver hands(d.Sheet()->GetActivePage());
    hands.Click(IDC_UFP_COMMENT);
    hands.Key(VK_END);
    hands.Type(" Daily");
    typed = d.Text(IDC_UFP_COMMENT).GetString();
    d.Click(IDCANCEL);
  });
  NxUiDriver frame(app->GetMainFrame());
  ASSERT_TRUE(frame.PickMenu(kManageServers));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(typed, comment + " Daily");
}

}  // namespace
