// The time object's ranges as a person meets them in the running editor on
// the bundled policy: Manage > Time, work-hours, Edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objdlg/res/rwtimeres.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

enum : UINT { kManageTime = 32882 };

class TimeFieldsTest : public AppFixture {};

// A time that does not read names its column, From or To; a range whose end
// comes before its start names its row; each keeps the sheet open with the
// faulty field in focus.
TEST_F(TimeFieldsTest, ABadTimeNamesItsField)
{
  ASSERT_TRUE(StartLocal());
  struct Case {
    int fromEdit;
    const char *from, *to;
    const char *message;
    int focus;
  } cases[] = {
      {IDC_TIME_FROM2, "25:00", "", "Value is not valid! : From", IDC_TIME_FROM2},
      {IDC_TIME_FROM3, "9:00", "9:61", "Value is not valid! : To", IDC_TIME_TO3},
      {IDC_TIME_FROM2, "17:00", "9:30", "Range is not valid! : 2", IDC_TIME_FROM2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    boxes.Clear();
    bool stayed = false;
    int focus = 0;
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      std::vector<std::string> names = AddObjectListed(d);
      auto at = std::find(names.begin(), names.end(), "work-hours");
      ASSERT_NE(at, names.end());
      NxUiDriver hands(d.Dialog());
      hands.ClickRow(IDC_ADDOBJ_LIST, int(at - names.begin()));
      hands.Click(IDC_ADDOBJ_EDIT);
      d.Click(IDOK);
    });
    script.Expect("Time object Properties", [&](NxDialogDriver &d) {
      NxUiDriver hands(d.Sheet()->GetActivePage());
      int toEdit = c.fromEdit == IDC_TIME_FROM2 ? IDC_TIME_TO2 : IDC_TIME_TO3;
      for (auto [id, text] : {std::pair{c.fromEdit, c.from}, std::pair{toEdit, c.to}}) {
        d.Type(id, "");
        hands.Click(id);
        hands.Type(text);
      }
      boxes.Answer(IDOK);
      NxUiDriver(d.Sheet()).Click(IDOK);
      stayed = d.IsOpen();
      focus = hands.FocusId();
      if (stayed)
        d.Click(IDCANCEL);
    });
    NxUiDriver frame(app->GetMainFrame());
    ASSERT_TRUE(frame.PickMenu(kManageTime));
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.message);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(focus, c.focus);
  }
}

}  // namespace
