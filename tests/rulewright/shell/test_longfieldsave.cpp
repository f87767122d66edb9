// A network object's stored comment longer than its field takes, with a
// Latin-1 letter in it, is written back as it was read when its sheet is
// OK'd untouched and the policy saved: the field shows the comment's start
// and gives back the whole of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "netobj/res/rwhostres.h"
#include "platform/qt/controls.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/support/filetext.h"

namespace {

using LongFieldSaveTest = AppFixture;

TEST_F(LongFieldSaveTest, ANetworkObjectsLongCommentOkdUntouchedIsSavedByteForByte)
{
  // Forty thousand characters, past what a single-line edit takes, with a
  // Latin-1 byte that is no UTF-8.
  std::string comment = "Serveur web de la soci\xE9t\xE9:";
  while (comment.size() < 40000)
    comment += " public web server in the DMZ";
  comment.resize(40000);
  Edit("objects.nxs", "(\"Public web server in the DMZ\")", "(\"" + comment + "\")");
  const std::string stored = nxtest::FileText(policy + "/objects.nxs");
  ASSERT_NE(stored.find(comment), std::string::npos);

  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(ShowMainFrame());
  std::string shown, readBack;
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
    NxUiDriver manager(d.Window());
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    int row = list ? list->FindStringExact(-1, "web-srv") : -1;
    ASSERT_GE(row, 0);
    manager.ClickRow(IDC_ADDOBJ_LIST, row);
    manager.Click(IDC_ADDOBJ_EDIT);
    manager.Click(IDOK);
  });
  // The host's sheet: its comment as the field gives it, then OK.
  script.Expect(0, [&](NxDialogDriver &d) {
    CPropertySheet *sheet = d.Sheet();
    ASSERT_NE(sheet, nullptr);
    CWnd *field = sheet->GetActivePage()->GetDlgItem(IDC_HOST_COMMENT);
    ASSERT_NE(field, nullptr);
    CString text;
    field->GetWindowText(text);
    readBack.assign(text.GetString(), size_t(text.GetLength()));
    NxUiDriver(sheet).Click(IDOK);
  });
  ASSERT_TRUE(ui.PickMenu(ID_MANAGE_NETOBJ));
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(readBack == comment) << "the field gives back " << readBack.size() << " bytes of " << comment.size();

  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  // The objects file was written (a save keeps the file it replaces), and
  // as it was.
  EXPECT_TRUE(std::filesystem::exists(policy + "/objects.old"));
  const std::string saved = nxtest::FileText(policy + "/objects.nxs");
  EXPECT_TRUE(saved == stored) << nxtest::FirstDifference(stored, saved);
}

}  // namespace
