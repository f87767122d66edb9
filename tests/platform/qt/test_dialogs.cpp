/*
 * Exercises dialogs, their controls and the notifications they send by acting on them as a person
 * or a program would. Modal tests queue steps in an NxDialogScript and then call DoModal, which
 * runs one step per opened dialog; the other tests call Create and work on the live controls
 * directly. EditorDialog is the usual subject: DoDataExchange carries values between its members
 * and the controls, and OnCommand logs what the controls report. Scripts and message box answers
 * must be installed before the call they serve, since an unscripted modal window counts as a test
 * failure. Registered templates outlive a dialog, so setups clear them before adding their own.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/afxids.h"
#include "platform/qt/dialog.h"
#include "platform/qt/notify.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

namespace {

// IDC_ONE to IDC_THREE must stay consecutive, because the radio button calls name a group by its
// first and last id. IDC_LABEL, IDC_NAME and IDC_ENABLED occur in both templates, which lets
// EditorDialog run on either.
enum : UINT {
  IDD_EDITOR = 9001,
  IDD_AUTO = 9002,
  IDC_LABEL = 1000,
  IDC_NAME = 1001,
  IDC_PORT = 1002,
  IDC_ENABLED = 1003,
  IDC_ONE = 1004,
  IDC_TWO = 1005,
  IDC_THREE = 1006,
  IDC_LIST = 1007,
  IDC_PLAINLIST = 1008,
  IDC_COMBO = 1009,
  IDC_EDITCOMBO = 1010,
  IDC_SECRET = 1011,
  IDC_HIDDEN = 1012,
  IDC_OFF = 1013,
  IDC_PUSH = 1014,
  IDC_MANUALCHECK = 1015,
  IDC_MANUALRADIO = 1016,
  IDC_DRAWNDialogs = 1017,
};

// The order of the rows matters. WS_GROUP on IDC_ONE opens the radio group and WS_GROUP on
// IDC_LIST closes it, so a radio button inserted between them would shift the index DDX_Radio
// reports. IDC_NAME is the first field that can take the focus, which the opening focus test
// relies on. The various button styles give the notification test a control for each button type
// it looks up.
const NxDlgItem kEditorItems[] = {
    {IDC_LABEL, NX_CTL_STATIC, "&Name:", 0, 7, 7, 40, 8},
    {IDC_NAME, NX_CTL_EDIT, "", WS_TABSTOP, 50, 7, 100, 12},
    {IDC_STATIC, NX_CTL_STATIC, "&Port:", 0, 7, 22, 40, 8},
    {IDC_PORT, NX_CTL_EDIT, "", ES_NUMBER | WS_TABSTOP, 50, 22, 40, 12},
    {IDC_SECRET, NX_CTL_EDIT, "", ES_PASSWORD, 100, 22, 50, 12},
    {IDC_ENABLED, NX_CTL_BUTTON, "&Enabled", BS_AUTOCHECKBOX, 7, 37, 60, 10},
    {IDC_ONE, NX_CTL_BUTTON, "One", BS_AUTORADIOBUTTON | WS_GROUP, 7, 50, 40, 10},
    {IDC_TWO, NX_CTL_BUTTON, "Two", BS_AUTORADIOBUTTON, 50, 50, 40, 10},
    {IDC_THREE, NX_CTL_BUTTON, "Three", BS_AUTORADIOBUTTON, 93, 50, 40, 10},
    {IDC_LIST, NX_CTL_LISTBOX, "", LBS_NOTIFY | LBS_SORT | WS_GROUP, 7, 63, 70, 40},
    {IDC_PLAINLIST, NX_CTL_LISTBOX, "", 0, 80, 63, 70, 40},
    {IDC_COMBO, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST, 7, 106, 70, 60},
    {IDC_EDITCOMBO, NX_CTL_COMBOBOX, "", CBS_DROPDOWN, 80, 106, 70, 60},
    {IDC_HIDDEN, NX_CTL_STATIC, "hidden", NXS_HIDDEN, 7, 122, 40, 8},
    {IDC_OFF, NX_CTL_EDIT, "off", WS_DISABLED, 50, 122, 40, 12},
    {IDC_PUSH, NX_CTL_BUTTON, "Push", BS_PUSHBUTTON, 100, 122, 40, 14},
    {IDC_MANUALCHECK, NX_CTL_BUTTON, "Manual", BS_CHECKBOX | WS_GROUP, 7, 132, 40, 10},
    {IDC_MANUALRADIO, NX_CTL_BUTTON, "Manual", BS_RADIOBUTTON, 50, 132, 40, 10},
    {IDC_DRAWNDialogs, NX_CTL_BUTTON, "", BS_OWNERDRAW, 140, 132, 14, 8},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_GROUP, 50, 140, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON, 105, 140, 50, 14},
};

// With zero rectangles the layout has just the order and kind of the items to go by: the label
// comes right before its field, and the closing buttons come last.
const NxDlgItem kAutoItemsDialogs[] = {
    {IDC_LABEL, NX_CTL_STATIC, "&Name:", 0, 0, 0, 0, 0},
    {IDC_NAME, NX_CTL_EDIT, "", 0, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_BUTTON, "Options", BS_GROUPBOX, 0, 0, 0, 0},
    {IDC_ENABLED, NX_CTL_BUTTON, "&Enabled", BS_AUTOCHECKBOX, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 0, 0, 0, 0},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON, 0, 0, 0, 0},
};

// The item counts are computed from the arrays, so adding a control needs no change here. The
// second row gives neither a size nor a font name.
const NxDlgTemplate kTemplatesDialogs[] = {
    {IDD_EDITOR, "Editor", WS_CAPTION | DS_MODALFRAME, 0, 0, 160, 160, "MS Sans Serif", 8, kEditorItems,
     sizeof kEditorItems / sizeof kEditorItems[0]},
    {IDD_AUTO, "Laid out", WS_CAPTION, 0, 0, 0, 0, nullptr, 8, kAutoItemsDialogs, sizeof kAutoItemsDialogs / sizeof kAutoItemsDialogs[0]},
};

// The members start with values that differ from an empty control, so a test can tell a loaded
// field from one that was never filled.
class EditorDialog : public CDialog {
public:
  explicit EditorDialog(UINT id = IDD_EDITOR) : CDialog(id) {}
  CString name = "old";
  int port = 5;
  int enabled = 0;
  // A zero-based index into the radio group, not a control id: 1 stands for IDC_TWO.
  int radio = 1;
  int initCalls = 0;
  int afterName = 0;  // exchanges that got past the name check
  // Pairs of control id and notification code, in the order they arrived.
  std::vector<std::pair<UINT, UINT>> notes;

  // The base call loads the controls from the members through DoDataExchange. Without it the
  // fields would open empty, and the count would still go up.
  BOOL OnInitDialog() override
  {
    ++initCalls;
    return CDialog::OnInitDialog();
  }
  // Runs in both directions: m_bSaveAndValidate is true when controls are read into members and
  // false when they are filled from them. The name comes first, so a rejected name leaves port,
  // enabled and radio as they were.
  void DoDataExchange(CDataExchange *dx) override
  {
    DDX_Text(dx, IDC_NAME, name);
    // Checked on saving only; loading an empty name into the control is legitimate.
    if (dx->m_bSaveAndValidate && name.IsEmpty()) {
      AfxMessageBox("A name is required.", MB_OK | MB_ICONEXCLAMATION);
      // Fail does not return here: it abandons the exchange, so the lines below are not reached.
      // The focus goes to the control exchanged last, so this check has to stay directly behind
      // the DDX_Text for the name.
      dx->Fail();
    }
    ++afterName;
    // The laid-out template has no port field and no radio buttons, so the exchange stops at the
    // controls it does have.
    if (m_templateId != IDD_EDITOR) {
      DDX_Check(dx, IDC_ENABLED, enabled);
      return;
    }
    DDX_Text(dx, IDC_PORT, port);
    DDX_Check(dx, IDC_ENABLED, enabled);
    // Takes the first button of the group and finds the others from there.
    DDX_Radio(dx, IDC_ONE, radio);
  }
  // Logs before passing the command on, so a click that ends the dialog is recorded too. The low
  // word of w is the control id and the high word the notification code.
  BOOL OnCommand(WPARAM w, LPARAM l) override
  {
    notes.emplace_back(LOWORD(w), HIWORD(w));
    return CDialog::OnCommand(w, l);
  }
  // Keeps the order of arrival, so callers can compare whole sequences and not just whether a code
  // occurred.
  std::vector<UINT> CodesOf(UINT id) const
  {
    std::vector<UINT> codes;
    for (auto &n : notes)
      if (n.first == id)
        codes.push_back(n.second);
    return codes;
  }
};

class DialogTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearDialogTemplates();
    // The 2 is the number of rows in kTemplatesDialogs and must change with it.
    NxAddDialogTemplates(kTemplatesDialogs, 2);
  }
};

TEST_F(DialogTest, ModalOkSavesWhatTheUserEntered)
{
  NxDialogScript script;
  // The lambda runs inside DoModal, after OnInitDialog, so the first checks see the loaded values
  // before anything is typed.
  script.Expect(IDD_EDITOR, [](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_NAME), "old") << "OnInitDialog loaded the controls";
    EXPECT_EQ(d.Text(IDC_PORT), "5");
    EXPECT_EQ(d.Check(IDC_TWO), BST_CHECKED);
    d.Type(IDC_NAME, "gateway");
    d.Type(IDC_PORT, "258");
    d.Click(IDC_ENABLED);
    d.Click(IDC_THREE);
    EXPECT_EQ(d.Check(IDC_TWO), BST_UNCHECKED) << "radio buttons of one group exclude each other";
    // OK runs the saving exchange and closes the dialog, which is why the members are checked
    // after DoModal.
    d.Click(IDOK);
  });
  EditorDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.name, "gateway");
  EXPECT_EQ(dlg.port, 258);
  EXPECT_EQ(dlg.enabled, 1);
  // IDC_THREE is the third button of its group, so its zero-based index is 2.
  EXPECT_EQ(dlg.radio, 2);
  EXPECT_EQ(dlg.initCalls, 1);
  EXPECT_EQ(dlg.m_hWnd, nullptr) << "the window is gone after DoModal";
}

TEST_F(DialogTest, CancelAndCloseBoxLeaveTheData)
{
  NxDialogScript script;
  // One step is used up by each DoModal, in the order given: the first run ends with the Cancel
  // button, the second with the close box. Both change the field first, so a wrongly saved value
  // would show in dlg.name.
  script
      .Expect(IDD_EDITOR,
              [](NxDialogDriver &d) {
                d.Type(IDC_NAME, "changed");
                d.Click(IDCANCEL);
              })
      .Expect(IDD_EDITOR, [](NxDialogDriver &d) {
        d.Type(IDC_NAME, "changed");
        d.CloseBox();
      });
  EditorDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.name, "old");
  EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "a dialog object can run again";
  EXPECT_EQ(dlg.name, "old");
  EXPECT_EQ(dlg.initCalls, 2);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels)
{
  NxDialogScript script;
  script
      .Expect(IDD_EDITOR,
              [](NxDialogDriver &d) {
                d.Type(IDC_NAME, "by enter");
                // The key goes to the edit field, not to a button, so the dialog itself has to
                // turn it into a press of the default button.
                d.Key(IDC_NAME, VK_RETURN);
              })
      .Expect(IDD_EDITOR, [](NxDialogDriver &d) {
        d.Type(IDC_NAME, "by escape");
        d.Key(IDC_NAME, VK_ESCAPE);
      });
  EditorDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.name, "by enter");
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The value is left from the first run. Escape ended the second one without a save, so "by
  // escape" never reached the member.
  EXPECT_EQ(dlg.name, "by enter");
}

// A dialog that leaves the focus to the framework opens with its first field
// focused and that field's text selected: what the person types replaces it.
TEST_F(DialogTest, TheFirstFieldOpensWithItsTextSelected)
{
  NxDialogScript script;
  script.Expect(IDD_EDITOR, [](NxDialogDriver &d) {
    EXPECT_EQ(d.FocusId(), int(IDC_NAME));
    // This driver types into whatever has the focus and is given no control id. If the old text
    // were not selected, the new letters would join "old" instead of replacing it.
    NxUiDriver person(d.Window());
    person.Type("new");
    EXPECT_EQ(d.Text(IDC_NAME), "new");
    person.Key(VK_RETURN);
  });
  EditorDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.name, "new");
}

// Items added to a drop-down combo select none of them and leave its edit
// field as it was, empty or typed in.
TEST_F(DialogTest, ItemsAddedToADropDownProposeNone)
{
  EditorDialog dlg;
  // Create opens the dialog without a modal loop, so no script is needed and the test works on the
  // controls itself. It must then destroy the window itself.
  ASSERT_TRUE(dlg.Create(IDD_EDITOR));
  auto *combo = static_cast<CComboBox *>(dlg.GetDlgItem(IDC_EDITCOMBO));
  combo->AddString("red");
  combo->AddString("green");
  EXPECT_EQ(combo->GetCurSel(), CB_ERR);
  CString text;
  dlg.GetDlgItemText(IDC_EDITCOMBO, text);
  EXPECT_EQ(text, "");
  // Empties the list so that "blue" becomes item 0, the one selected further down.
  combo->ResetContent();
  dlg.SetDlgItemText(IDC_EDITCOMBO, "typed");
  combo->AddString("blue");
  EXPECT_EQ(combo->GetCurSel(), CB_ERR);
  dlg.GetDlgItemText(IDC_EDITCOMBO, text);
  EXPECT_EQ(text, "typed");
  combo->SetCurSel(0);
  dlg.GetDlgItemText(IDC_EDITCOMBO, text);
  EXPECT_EQ(text, "blue") << "a selection the program makes still shows";
  dlg.DestroyWindow();
}

TEST_F(DialogTest, FailedExchangeKeepsTheDialogOpenOnTheFailingControl)
{
  NxTestMessageBoxes boxes;
  // One answer for each expected box: the first for the missing name, the second for the port that
  // is not a number.
  boxes.Answer(IDOK).Answer(IDOK);
  NxDialogScript script;
  EditorDialog dlg;
  script.Expect(IDD_EDITOR, [&](NxDialogDriver &d) {
    // The port is changed along with the name, yet the save stops at the name and does not get as
    // far as the port.
    d.Type(IDC_NAME, "");
    d.Type(IDC_PORT, "77");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.FocusId(), int(IDC_NAME));
    EXPECT_EQ(dlg.afterName, 1) << "nothing after Fail ran (only the initial load got past it)";

    // A port that is not a number fails on the port, with its text selected.
    d.Type(IDC_NAME, "fw");
    auto *port = static_cast<CEdit *>(dlg.GetDlgItem(IDC_PORT));
    // Typing could not produce this text, because the field has ES_NUMBER; setting it from the
    // program goes round that filter.
    port->SetWindowText("x1");  // the program can put anything there
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.FocusId(), int(IDC_PORT));
    int start = -1, end = -1;
    port->GetSel(start, end);
    EXPECT_EQ(start, 0);
    // "x1" has two characters, so a selection from 0 to 2 covers the whole text.
    EXPECT_EQ(end, 2);

    d.Type(IDC_PORT, "77");
    // The third attempt saves without a message box, so the total below stays at two.
    d.Click(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.port, 77);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "A name is required.");
  EXPECT_EQ(boxes.Shown()[1].text, "Please enter an integer.");
}

TEST_F(DialogTest, UnscriptedModalFailsAtOnce)
{
  // EXPECT_NONFATAL_FAILURE passes only if its statement reports exactly one nonfatal failure
  // containing the given text. A second failure from the same call would therefore fail this test.
  EditorDialog dlg;
  INT_PTR result = 0;
  // With no script installed at all, too: a test cannot pass by forgetting one.
  EXPECT_NONFATAL_FAILURE(result = dlg.DoModal(), "unscripted modal window of template 9001");
  // After the report the call still returns a usable answer, Cancel for a dialog and OK for a
  // plain OK box, so the caller carries on instead of hanging.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_NONFATAL_FAILURE(result = AfxMessageBox("Delete it?", MB_YESNO), "unscripted message box \"Delete it?\"");
  EXPECT_NONFATAL_FAILURE(result = AfxMessageBox("Done.", MB_OK), "unscripted message box \"Done.\"");
  EXPECT_EQ(result, IDOK);
  {
    // A test's own script answers while it lives, and hands back afterwards.
    NxTestMessageBoxes boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(AfxMessageBox("Delete it?", MB_YESNO), IDNO);
  }
  EXPECT_NONFATAL_FAILURE(AfxMessageBox("Again?", MB_YESNO), "unscripted message box");

  // Here a script is installed but holds no step, which must be treated like having no script at
  // all.
  EXPECT_NONFATAL_FAILURE(
      {
        NxDialogScript script;
        result = dlg.DoModal();
      },
      "unscripted modal window of template 9001");
  EXPECT_EQ(result, IDCANCEL);

  // A script step that leaves the window open fails too, and the window ends as Cancel.
  EXPECT_NONFATAL_FAILURE(
      {
        NxDialogScript script;
        script.Expect(IDD_EDITOR, [](NxDialogDriver &) {});
        result = dlg.DoModal();
      },
      "still open after its script step");
  EXPECT_EQ(result, IDCANCEL);
  // Runs outside the failure macros: a missing template gives -1 from DoModal and must not be
  // reported as an unscripted window.
  EXPECT_EQ(EditorDialog(424242).DoModal(), -1) << "no such template";
}

TEST_F(DialogTest, ControlsSetAndReadById)
{
  EditorDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_EDITOR));
  dlg.SetDlgItemText(IDC_NAME, "host-1");
  CString text;
  dlg.GetDlgItemText(IDC_NAME, text);
  EXPECT_EQ(text, "host-1");
  dlg.GetDlgItemText(IDC_LABEL, text);
  EXPECT_EQ(text, "&Name:") << "the mnemonic mark stays in the text";
  dlg.SetDlgItemInt(IDC_PORT, 8998);
  BOOL ok = FALSE;
  // The separate flag distinguishes a real number from text that could not be read, since the
  // return value alone cannot.
  EXPECT_EQ(dlg.GetDlgItemInt(IDC_PORT, &ok), 8998u);
  EXPECT_TRUE(ok);
  dlg.SetDlgItemText(IDC_SECRET, "pw");
  dlg.GetDlgItemText(IDC_SECRET, text);
  EXPECT_EQ(text, "pw");
  EXPECT_TRUE(dlg.GetDlgItem(IDC_SECRET)->GetStyle() & ES_PASSWORD);

  dlg.CheckDlgButton(IDC_ENABLED, BST_CHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_ENABLED), UINT(BST_CHECKED));
  // The first two ids bound the group, the third is the button to check; the others in the range
  // are unchecked.
  dlg.CheckRadioButton(IDC_ONE, IDC_THREE, IDC_THREE);
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_ONE, IDC_THREE), int(IDC_THREE));

  auto *list = static_cast<CListBox *>(dlg.GetDlgItem(IDC_LIST));
  // Added as gamma, Alpha, beta, the items end up as Alpha 0, beta 1, gamma 2. The indices used
  // below rest on that order.
  list->AddString("gamma");
  list->AddString("Alpha");
  list->AddString("beta");
  ASSERT_EQ(list->GetCount(), 3);
  list->GetText(0, text);
  EXPECT_EQ(text, "Alpha") << "LBS_SORT keeps the items in order, case ignored";
  // A start of -1 searches from the first item. FindStringExact needs the whole text, while
  // FindString further down accepts a beginning, so "ga" finds gamma.
  EXPECT_EQ(list->FindStringExact(-1, "BETA"), 1);
  EXPECT_EQ(list->FindString(-1, "ga"), 2);
  EXPECT_EQ(list->FindStringExact(-1, "delta"), LB_ERR);
  list->SetItemData(1, 4242);
  EXPECT_EQ(list->GetItemData(1), 4242u);
  EXPECT_EQ(list->GetCurSel(), LB_ERR);
  list->SetCurSel(2);
  EXPECT_EQ(list->GetCurSel(), 2);
  // DeleteString returns how many items remain, here 2. The selected gamma moves from index 2 to
  // 1, and the selection moves with it.
  EXPECT_EQ(list->DeleteString(0), 2);
  EXPECT_EQ(list->GetCurSel(), 1);

  auto *combo = static_cast<CComboBox *>(dlg.GetDlgItem(IDC_COMBO));
  combo->AddString("red");
  combo->AddString("green");
  EXPECT_EQ(combo->GetCurSel(), CB_ERR) << "adding items selects none";
  // This combo box has no CBS_SORT, so red stays at 0 and green at 1. The text is matched by its
  // beginning with case ignored.
  EXPECT_EQ(combo->SelectString(-1, "GR"), 1);
  combo->GetLBText(0, text);
  EXPECT_EQ(text, "red");
  dlg.GetDlgItemText(IDC_COMBO, text);
  EXPECT_EQ(text, "green");
  combo->ResetContent();
  EXPECT_EQ(combo->GetCount(), 0);

  EXPECT_FALSE(dlg.GetDlgItem(IDC_HIDDEN)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_OFF)->IsWindowEnabled());
  dlg.GetDlgItem(IDC_OFF)->EnableWindow(TRUE);
  EXPECT_TRUE(dlg.GetDlgItem(IDC_OFF)->IsWindowEnabled());
  // No program ships help files: a Help button made with the framework's id
  // is greyed from the start.
  RECT helpRect{0, 0, 40, 14};
  ASSERT_NE(NxCreateControl(&dlg, NX_CTL_BUTTON, ID_HELP, "Help", BS_PUSHBUTTON, helpRect), nullptr);
  ASSERT_NE(dlg.GetDlgItem(ID_HELP), nullptr);
  EXPECT_FALSE(dlg.GetDlgItem(ID_HELP)->IsWindowEnabled());
  dlg.GetDlgItem(IDC_NAME)->ShowWindow(SW_HIDE);
  // The style bit shows the control's own state. IsWindowVisible would also depend on the parent,
  // which this test does not show.
  EXPECT_FALSE(dlg.GetDlgItem(IDC_NAME)->GetStyle() & WS_VISIBLE);
  EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);

  // The user cannot type letters into a digits-only edit, nor past a limit.
  NxDialogDriver user(&dlg);
  // Type replaces what is in the field, so the result is not appended to the number set earlier.
  user.Type(IDC_PORT, "8998");
  EXPECT_EQ(user.Text(IDC_PORT), "8998");
  user.Type(IDC_PORT, "12a");
  EXPECT_EQ(user.Text(IDC_PORT), "8998") << "typing with a letter in it changes nothing";
  // The limit cuts the typed text and does not refuse it: of "abcdef" the first three letters
  // stay.
  static_cast<CEdit *>(dlg.GetDlgItem(IDC_NAME))->LimitText(3);
  user.Type(IDC_NAME, "abcdef");
  EXPECT_EQ(user.Text(IDC_NAME), "abc");
  // Nor into a read-only or a disabled one.
  auto *name = static_cast<CEdit *>(dlg.GetDlgItem(IDC_NAME));
  name->SetReadOnly(TRUE);
  EXPECT_TRUE(name->GetStyle() & ES_READONLY);
  user.Type(IDC_NAME, "xyz");
  EXPECT_EQ(user.Text(IDC_NAME), "abc");
  // Lifted before the field is disabled, so that the disabled state alone has to block the next
  // typing.
  name->SetReadOnly(FALSE);
  name->EnableWindow(FALSE);
  user.Type(IDC_NAME, "xyz");
  EXPECT_EQ(user.Text(IDC_NAME), "abc");
  name->EnableWindow(TRUE);
  user.Type(IDC_NAME, "xyz");
  EXPECT_EQ(user.Text(IDC_NAME), "xyz");
  // A disabled list takes no double click either.
  list->EnableWindow(FALSE);
  dlg.notes.clear();
  user.DoubleClick(IDC_LIST, 0);
  EXPECT_TRUE(dlg.notes.empty());
  // Still the index left by the deletion above, so the double click did not move the selection to
  // item 0.
  EXPECT_EQ(list->GetCurSel(), 1);
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DialogTest, LaidOutTemplateHasItsControls)
{
  NxDialogScript script;
  script.Expect(IDD_AUTO, [](NxDialogDriver &d) {
    CRect label, field;
    d.Item(IDC_LABEL)->GetWindowRect(&label);
    d.Item(IDC_NAME)->GetWindowRect(&field);
    // The added 1 lets the two rectangles touch: the label may end exactly where the field begins.
    EXPECT_LT(label.right, field.left + 1) << "label and field share a row";
    // The tops need not be equal, since the label may be set lower within the row; less than one
    // field height apart still means the same row.
    EXPECT_LT(std::abs(int(label.top - field.top)), int(field.Height()));
    CRect ok, cancel;
    d.Item(IDOK)->GetWindowRect(&ok);
    d.Item(IDCANCEL)->GetWindowRect(&cancel);
    EXPECT_EQ(ok.top, cancel.top) << "the closing buttons make one row";
    EXPECT_GT(ok.top, field.bottom);
    d.Type(IDC_NAME, "n");
    d.Click(IDC_ENABLED);
    d.Click(IDOK);
  });
  EditorDialog dlg(IDD_AUTO);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.enabled, 1);
}

// Every rule of the notification table, carried out on a real control.
TEST_F(DialogTest, NotificationsFollowTheTable)
{
  // buttonType holds the button style plus one, as the rule table does. BS_PUSHBUTTON is 0, so
  // without the shift it could not be told from 0, which stands for any button type.
  struct Target {
    int kind;
    DWORD buttonType;
    DWORD requiredStyle;
    UINT id;
  } targets[] = {
      {NX_CTL_EDIT, 0, 0, IDC_NAME},
      {NX_CTL_BUTTON, BS_PUSHBUTTON + 1, 0, IDC_PUSH},
      {NX_CTL_BUTTON, BS_DEFPUSHBUTTON + 1, 0, IDOK},
      {NX_CTL_BUTTON, BS_AUTOCHECKBOX + 1, 0, IDC_ENABLED},
      {NX_CTL_BUTTON, BS_CHECKBOX + 1, 0, IDC_MANUALCHECK},
      {NX_CTL_BUTTON, BS_RADIOBUTTON + 1, 0, IDC_MANUALRADIO},
      {NX_CTL_BUTTON, BS_AUTORADIOBUTTON + 1, 0, IDC_THREE},
      {NX_CTL_BUTTON, BS_OWNERDRAW + 1, 0, IDC_DRAWNDialogs},
      {NX_CTL_BUTTON, 0, 0, IDC_ENABLED},
      {NX_CTL_LISTBOX, 0, LBS_NOTIFY, IDC_LIST},
      {NX_CTL_LISTBOX, 0, 0, IDC_LIST},
      {NX_CTL_COMBOBOX, 0, 0, IDC_EDITCOMBO},
      {NX_CTL_STATIC, 0, 0, IDC_LABEL},
  };
  int checked = 0;
  // The table ends with an entry whose kind is 0.
  for (const NxNotifyRule *rule = NxNotifyRules(); rule->kind; ++rule) {
    if (NxKindNotifiesByWmNotify(rule->kind))
      continue;  // the common controls' rules: test_commctrl.cpp and test_rangectrls.cpp carry them out
    if (rule->kind == NX_CTL_PROGRESS || NxKindNotifiesByScroll(rule->kind))
      continue;  // test_rangectrls.cpp
    UINT id = 0;
    // There is no early exit, so the last matching target wins. A rule without any target leaves
    // id at 0 and stops the test, which makes a newly added rule visible.
    for (const Target &t : targets)
      if (t.kind == rule->kind && int(t.buttonType) == rule->buttonType)
        id = t.id;
    ASSERT_NE(id, 0u) << "no control for a rule of kind " << rule->kind;
    if (rule->buttonType == 0 && rule->kind == NX_CTL_BUTTON)
      id = IDC_ENABLED;
    if (id == IDOK)
      continue;  // OK ends the dialog: covered by the modal tests

    // A new dialog for each rule keeps selections, check marks and focus from one trigger out of
    // the next.
    EditorDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_EDITOR));
    CWnd *c = dlg.GetDlgItem(int(id));
    auto *list = dynamic_cast<CListBox *>(c);
    auto *combo = dynamic_cast<CComboBox *>(c);
    // Two items are added so that index 1 exists for the select, double click and check triggers.
    // This happens before the log is cleared, because adding items could itself be a trigger.
    if (rule->kind == NX_CTL_LISTBOX) {
      list->AddString("a");
      list->AddString("b");
    }
    if (rule->kind == NX_CTL_COMBOBOX) {
      combo->AddString("a");
      combo->AddString("b");
    }
    CCheckListBox checks;
    bool checkList = rule->kind == NX_CTL_LISTBOX &&
                     (rule->trigger == NX_TRIG_USER_CHECK || rule->trigger == NX_TRIG_SET_CHECK);
    // The check triggers need a list box with check marks, so a CCheckListBox takes over the
    // template's control and list is pointed at it.
    if (checkList) {
      ASSERT_TRUE(checks.SubclassDlgItem(id, &dlg));
      list = &checks;
    }
    // Moves the focus away from the control under test, so that the focus triggers cause a real
    // change. The log is cleared afterwards to drop whatever the setup fired.
    dlg.GetDlgItem(IDC_PORT)->SetFocus();
    dlg.notes.clear();
    NxDialogDriver user(&dlg);
    switch (rule->trigger) {
    case NX_TRIG_USER_CLICK: user.Click(int(id)); break;
    case NX_TRIG_USER_DBLCLICK:
      list->SetCurSel(1);
      user.DoubleClick(int(id), 1);
      break;
    case NX_TRIG_USER_TYPE: user.Type(int(id), "typed"); break;
    case NX_TRIG_USER_SELECT: user.Select(int(id), 1); break;
    case NX_TRIG_USER_DROPDOWN: combo->ShowDropDown(TRUE); break;
    case NX_TRIG_USER_CLOSEUP:
      combo->ShowDropDown(TRUE);
      // Opening the list fires notifications of its own; clearing here leaves just those from
      // closing it. The focus-out case does the same after moving the focus in.
      dlg.notes.clear();
      combo->ShowDropDown(FALSE);
      break;
    case NX_TRIG_FOCUS_IN: c->SetFocus(); break;
    case NX_TRIG_FOCUS_OUT:
      c->SetFocus();
      dlg.notes.clear();
      dlg.GetDlgItem(IDC_PORT)->SetFocus();
      break;
    case NX_TRIG_SET_WINDOW_TEXT: c->SetWindowText("set"); break;
    case NX_TRIG_REPLACE_SEL: static_cast<CEdit *>(c)->ReplaceSel("x"); break;
    case NX_TRIG_SET_CHECK:
      if (checkList)
        checks.SetCheck(1, 1);
      else
        static_cast<CButton *>(c)->SetCheck(BST_CHECKED);
      break;
    case NX_TRIG_USER_CHECK:
      list->SetCurSel(1);  // already picked: the click changes only the check
      user.ClickItem(int(id), 1, 5);
      break;
    case NX_TRIG_CLICK_CALL: static_cast<CButton *>(c)->Click(); break;
    case NX_TRIG_SET_CUR_SEL:
      if (rule->kind == NX_CTL_LISTBOX)
        list->SetCurSel(1);
      else
        combo->SetCurSel(1);
      break;
    case NX_TRIG_SELECT_STRING:
      if (rule->kind == NX_CTL_LISTBOX)
        list->SelectString(-1, "b");
      else
        combo->SelectString(-1, "b");
      break;
    case NX_TRIG_CHANGE_ITEMS:
      if (rule->kind == NX_CTL_LISTBOX)
        list->AddString("c");
      else
        combo->AddString("c");
      break;
    // A trigger added to the table without a case here fails the test, where it would otherwise go
    // by without being carried out.
    default: FAIL() << "a trigger the test does not know: " << rule->trigger;
    }
    std::vector<UINT> codes = dlg.CodesOf(id);
    // What the call must fire: the codes of every rule of the table for this
    // control and trigger, in table order (several rules may share a trigger).
    std::vector<UINT> want;
    DWORD style = c->GetStyle();
    // Picks by the control's real style and not by the target row: the type bits plus one must
    // equal the rule's button type unless that is 0, and the required style bits must all be set.
    // For a BS_PUSHBUTTON, whose bits are 0, a rule with button type 1 or 0 applies.
    for (const NxNotifyRule *r = NxNotifyRules(); r->kind; ++r)
      if (r->kind == rule->kind && r->trigger == rule->trigger && r->code != NX_NO_NOTIFY &&
          (!r->buttonType || r->buttonType == int(style & BS_TYPEMASK) + 1) &&
          (style & r->requiredStyle) == r->requiredStyle)
        want.push_back(r->code);
    // Ties the expectation back to the rule being tested. If the chosen control lacked a required
    // style, want could be empty and equal to an empty log, and the rule would seem covered.
    if (rule->code == NX_NO_NOTIFY)
      EXPECT_TRUE(want.empty()) << "a silent rule shares its trigger with one that notifies";
    else
      EXPECT_NE(std::find(want.begin(), want.end(), rule->code), want.end());
    // Compares complete sequences, so a missing, extra, repeated or misplaced code fails.
    EXPECT_EQ(codes, want) << "kind " << rule->kind << " trigger " << rule->trigger;
    ++checked;
  }
  // Guards against the skips above leaving the loop with almost nothing to check.
  EXPECT_GT(checked, 20);

  // Without LBS_NOTIFY a list box keeps the user's picks to itself.
  EditorDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_EDITOR));

  // Calls that fire two codes fire them in the system's order: an edit's
  // text is updated, then changed; a combo box pick changes the selection,
  // then ends it as accepted.
  dlg.notes.clear();
  // Setting the text from the program notifies just as typing does.
  dlg.SetDlgItemText(IDC_NAME, "gw");
  EXPECT_EQ(dlg.CodesOf(IDC_NAME), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
  auto *pick = static_cast<CComboBox *>(dlg.GetDlgItem(IDC_COMBO));
  pick->AddString("a");
  pick->AddString("b");
  NxDialogDriver(&dlg).Select(IDC_COMBO, 1);
  EXPECT_EQ(dlg.CodesOf(IDC_COMBO), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK}));

  auto *plain = static_cast<CListBox *>(dlg.GetDlgItem(IDC_PLAINLIST));
  plain->AddString("a");
  plain->AddString("b");
  NxDialogDriver(&dlg).Select(IDC_PLAINLIST, 1);
  // The pick takes effect, as the selection below shows, but the control has no LBS_NOTIFY and so
  // tells the dialog nothing.
  EXPECT_TRUE(dlg.CodesOf(IDC_PLAINLIST).empty());
  EXPECT_EQ(plain->GetCurSel(), 1);

  // Buttons without the automatic style leave their state to the program.
  NxDialogDriver user(&dlg);
  user.Click(IDC_MANUALCHECK);
  user.Click(IDC_MANUALRADIO);
  EXPECT_EQ(user.Check(IDC_MANUALCHECK), BST_UNCHECKED);
  EXPECT_EQ(user.Check(IDC_MANUALRADIO), BST_UNCHECKED);
  // The click is still reported once, which gives the program its chance to change the state.
  EXPECT_EQ(dlg.CodesOf(IDC_MANUALCHECK), std::vector<UINT>{BN_CLICKED});
}

// Logs the ids of the timers that fire, so a test can see both which one ran and how often.
class TimerWindow : public CDialog {
public:
  TimerWindow() : CDialog(IDD_AUTO) {}
  std::vector<UINT_PTR> fired;
  void OnTimer(UINT_PTR id) override { fired.push_back(id); }
};

TEST_F(DialogTest, WindowTimersRunOnTheManualClockAndDieWithTheWindow)
{
  // The test expects the pump to find nothing at several points, so no message from an earlier
  // test may be waiting.
  NxResetQueue();
  NxScopedManualClock clock;
  TimerWindow w;
  ASSERT_TRUE(w.Create(IDD_AUTO));
  // SetTimer hands back the id it was given.
  EXPECT_EQ(w.SetTimer(1, 1000), 1u);
  EXPECT_FALSE(NxPumpMessage(NX_MSG_TIMER));
  // At 999 of 1000 milliseconds the timer is not yet due; the single millisecond added next brings
  // it to exactly 1000, and it fires once.
  clock.Advance(999);
  EXPECT_FALSE(NxPumpMessage(NX_MSG_TIMER));
  clock.Advance(1);
  EXPECT_TRUE(NxPumpMessage(NX_MSG_TIMER));
  EXPECT_EQ(w.fired, std::vector<UINT_PTR>{1});
  w.DestroyWindow();
  // Enough time for five more periods, so a timer that had survived its window would be due.
  clock.Advance(5000);
  EXPECT_FALSE(NxPumpMessage(NX_MSG_TIMER)) << "a destroyed window's timer is gone";
}

}  // namespace

namespace {

enum : UINT { IDD_SECTION = 9003, IDC_SECTION_EDIT = 1020 };
const NxDlgItem kSectionItems[] = {{IDC_SECTION_EDIT, NX_CTL_EDIT, "in section", 0, 2, 2, 60, 12}};
// WS_CHILD makes this template a part of another window instead of a window with its own caption,
// hence the null title.
const NxDlgTemplate kSection[] = {{IDD_SECTION, nullptr, WS_CHILD, 0, 0, 70, 20, nullptr, 8, kSectionItems, 1}};

TEST(DialogSections, ChildTemplateBecomesASectionOfItsParent)
{
  // This test has no fixture, so it registers the templates itself. The second call adds to the
  // first set and does not replace it.
  NxClearDialogTemplates();
  NxAddDialogTemplates(kTemplatesDialogs, 2);
  NxAddDialogTemplates(kSection, 1);
  CDialog host(IDD_AUTO);
  ASSERT_TRUE(host.Create(IDD_AUTO));
  CDialog section(IDD_SECTION);
  // The second argument makes host the parent; the section then lives inside it as a child window.
  ASSERT_TRUE(section.Create(IDD_SECTION, &host));
  EXPECT_EQ(section.GetParent(), &host);
  EXPECT_FALSE(section.IsWindowVisible()) << "shown when the program says so";
  section.ShowWindow(SW_SHOW);
  // Both windows have to be shown: a child counts as visible only while its parent is visible too.
  host.ShowWindow(SW_SHOW);
  EXPECT_TRUE(section.IsWindowVisible());
  CString text;
  host.GetDlgItemText(IDC_SECTION_EDIT, text);
  EXPECT_EQ(text, "in section") << "the host reaches the section's controls by id";
  section.DestroyWindow();
  // Destroying the section takes its controls out of the host's lookup, while the host itself
  // stays open.
  EXPECT_EQ(host.GetDlgItem(IDC_SECTION_EDIT), nullptr);
}

}  // namespace

// An owner-drawn button: its object paints the face and sees its own clicks
// before the dialog, which sees them only when the button lets them go.
TEST_F(DialogTest, OwnerDrawnButtonPaintsThroughItsObjectAndLooksAtItsClicksFirst)
{
  // Stands in for the template's owner-drawn button, recording the item state at each paint and
  // counting clicks. With keep set it holds the clicks back.
  struct Drawn : CButton {
    std::vector<UINT> states;
    int seen = 0;
    bool keep = false;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
      EXPECT_EQ(dis->CtlType, UINT(ODT_BUTTON));
      EXPECT_EQ(dis->CtlID, UINT(IDC_DRAWNDialogs));
      EXPECT_GT(dis->rcItem.right, 0);
      states.push_back(dis->itemState);
      CBrush red(RGB(255, 0, 0));
      // The device context comes as a raw handle, and FromHandle gives it the CDC interface for
      // the fill.
      CDC::FromHandle(dis->hDC)->FillRect(&dis->rcItem, &red);
    }
    BOOL OnChildNotify(UINT message, WPARAM w, LPARAM l, LRESULT *result) override
    {
      // Counts before deciding, so a click that is held back is counted too. Returning TRUE ends
      // the handling here; the base call lets the message go on to the dialog.
      if (message == WM_COMMAND && HIWORD(w) == BN_CLICKED)
        ++seen;
      return keep ? TRUE : CButton::OnChildNotify(message, w, l, result);
    }
  } drawn;
  EditorDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_EDITOR));
  dlg.ShowWindow(SW_SHOW);
  // Attaches the object to the button the template already created, so later paints and clicks
  // reach its overrides.
  ASSERT_TRUE(drawn.SubclassDlgItem(IDC_DRAWNDialogs, &dlg));
  ASSERT_TRUE(NxPaintWindowNow(&dlg));
  ASSERT_FALSE(drawn.states.empty());
  EXPECT_EQ(drawn.states.back() & (ODS_SELECTED | ODS_DISABLED), 0u);
  drawn.SetFocus();
  // Drops the earlier paints, so the state checked next comes from a paint made with the focus on
  // the button.
  drawn.states.clear();
  ASSERT_TRUE(NxPaintWindowNow(&dlg));
  ASSERT_FALSE(drawn.states.empty());
  EXPECT_NE(drawn.states.back() & ODS_FOCUS, 0u);

  dlg.notes.clear();
  drawn.Click();
  EXPECT_EQ(drawn.seen, 1);
  EXPECT_EQ(dlg.CodesOf(IDC_DRAWNDialogs), std::vector<UINT>{BN_CLICKED});
  drawn.keep = true;
  // The log is not cleared after the first click, so a size of 1 below means that this second
  // click added nothing.
  NxDialogDriver(&dlg).Click(IDC_DRAWNDialogs);
  EXPECT_EQ(drawn.seen, 2);
  EXPECT_EQ(dlg.CodesOf(IDC_DRAWNDialogs).size(), 1u);  // kept from the dialog
}

// Dialog units by the template's font, and exchanges run outside UpdateData.
TEST_F(DialogTest, MapDialogRectAndExchangesRunOnTheirOwn)
{
  EditorDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_EDITOR));
  CRect name;
  dlg.GetDlgItem(IDC_NAME)->GetWindowRect(&name);
  // GetWindowRect gives screen coordinates, while mapped dialog units are relative to the dialog,
  // so both must be in client coordinates to compare.
  dlg.ScreenToClient(&name);
  // The template places this field at 50, 7 with a size of 100 by 12; as edges that is right 50 +
  // 100 = 150 and bottom 7 + 12 = 19.
  CRect units(50, 7, 150, 19);
  dlg.MapDialogRect(&units);
  EXPECT_EQ(units, name);
  CRect free(50, 7, 150, 19);
  EXPECT_TRUE(MapDialogRect(dlg.m_hWnd, &free));
  EXPECT_EQ(free, name);
  // A null rectangle is answered with FALSE.
  EXPECT_FALSE(MapDialogRect(dlg.m_hWnd, nullptr));

  dlg.SetDlgItemText(IDC_NAME, "");
  // NxRunExchange takes a plain function and an untyped pointer, so this adapter turns the pointer
  // back into the dialog and calls its exchange.
  struct Run {
    static void Save(CDataExchange *dx, void *d) { static_cast<EditorDialog *>(d)->DoDataExchange(dx); }
  };
  NxScriptedMessageBoxes boxes;
  // One answer is enough: the empty name raises a box in the first run, and the second run has a
  // valid name.
  boxes.Answer(IDOK);
  int after = dlg.afterName;
  EXPECT_FALSE(NxRunExchange(&dlg, TRUE, Run::Save, &dlg));  // the empty name fails, and only the exchange ends
  EXPECT_EQ(dlg.afterName, after);
  dlg.SetDlgItemText(IDC_NAME, "n");
  EXPECT_TRUE(NxRunExchange(&dlg, TRUE, Run::Save, &dlg));
  EXPECT_EQ(dlg.name, "n");
  // Without a function to run, the exchange reports failure.
  EXPECT_FALSE(NxRunExchange(&dlg, TRUE, nullptr, nullptr));
}
