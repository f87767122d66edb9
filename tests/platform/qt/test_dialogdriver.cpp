/*
 * Runs property sheets under a script that acts as the user. Expectations are queued by caption
 * before DoModal, and the matching handler works the controls while the sheet is open. Text typed
 * into the pages reaches their members through DoDataExchange, where the test reads it after the
 * sheet closes.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"

namespace {

// Two wizard-like pages whose fields share one control id, as the setup pages do.
enum : UINT { IDD_STEP_ONE = 9301, IDD_STEP_TWO = 9302, IDC_SHARED = 1209 };

const NxDlgItem kStepOne[] = {{IDC_SHARED, NX_CTL_EDIT, "", 0, 7, 7, 100, 12}};
const NxDlgItem kStepTwo[] = {{IDC_SHARED, NX_CTL_EDIT, "", 0, 7, 7, 100, 12}};
const NxDlgTemplate kSteps[] = {
    {IDD_STEP_ONE, "Step One", WS_CHILD, 0, 0, 150, 60, nullptr, 8, kStepOne, 1},
    {IDD_STEP_TWO, "Step Two", WS_CHILD, 0, 0, 150, 60, nullptr, 8, kStepTwo, 1},
};

class StepPage : public CPropertyPage {
public:
  explicit StepPage(UINT id) : CPropertyPage(id) {}
  CString text;
  void DoDataExchange(CDataExchange *dx) override { DDX_Text(dx, IDC_SHARED, text); }
};

TEST(DialogDriver, PagesSharingAnIdReachTheShownOneAndSheetsGoByCaption)
{
  NxAddDialogTemplates(kSteps, 2);
  StepPage one(IDD_STEP_ONE), two(IDD_STEP_TWO);
  CPropertySheet sheet("Connection Steps");
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  // Has to be filled before DoModal, which returns only once the sheet is closed.
  NxDialogScript script;
  script.Expect(std::string("Connection Steps"), [](NxDialogDriver &d) {
    d.Type(IDC_SHARED, "first");
    d.SelectTab(1);
    // Both pages have a window now; the second one is shown.
    EXPECT_TRUE(d.Visible(IDC_SHARED));
    EXPECT_EQ(d.Text(IDC_SHARED), "") << "the shown page's field, not the hidden one's";
    d.Type(IDC_SHARED, "second");
    d.SelectTab(0);
    EXPECT_EQ(d.Text(IDC_SHARED), "first");
    // OK is pressed with the first page shown, yet the hidden second page must hand over its text
    // too.
    d.Click(IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(one.text, "first");
  EXPECT_EQ(two.text, "second");
}

TEST(DialogDriver, AWindowOfAnotherCaptionFailsTheScript)
{
  NxAddDialogTemplates(kSteps, 2);
  StepPage one(IDD_STEP_ONE);
  CPropertySheet sheet("Other Steps");
  sheet.AddPage(&one);
  NxDialogScript script;
  script.Expect(std::string("Connection Steps"), [](NxDialogDriver &) {});
  // Starts at a value other than IDCANCEL, so the last check proves that DoModal returned and gave
  // that answer.
  INT_PTR result = 0;
  // Passes only if the statement raises exactly one non-fatal failure containing this text; the
  // failure is then not counted against the test.
  EXPECT_NONFATAL_FAILURE(result = sheet.DoModal(), "where the script expects \"Connection Steps\"");
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
