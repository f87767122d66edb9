// The sample program driven by a person's hands: the menu bar, the tool bar
// and the combo on it, keys, a pop-up menu, and a modal dialog's controls.
// Each handler the program has notes what reached it, so every check shows
// that the notification came from the control a person used.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <memory>

#include "platform/core/msgqueue.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "platform/test/windowshot.h"
#include "sampleapp.h"

namespace {

class UiDriverTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    SampleInstallResources();
    SampleLog().clear();
    app = std::make_unique<CSampleApp>();
    ASSERT_TRUE(app->InitInstance());
    frame = DYNAMIC_DOWNCAST(CMainFrame, app->m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    frame->MoveWindow(20, 20, 640, 400);
    doc = DYNAMIC_DOWNCAST(CSampleDoc, frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    ui = std::make_unique<NxUiDriver>(frame);
    NxUiDriver::Settle();
    SampleLog().clear();
  }
  void TearDown() override
  {
    ui.reset();
    app.reset();
    NxResetQueue();
    SampleRemoveResources();
  }
  using Log = std::vector<std::string>;

  std::unique_ptr<CSampleApp> app;
  CMainFrame *frame = nullptr;
  CSampleDoc *doc = nullptr;
  std::unique_ptr<NxUiDriver> ui;
};

TEST_F(UiDriverTest, MenuBarPicksRunTheCommandOnlyWhenTheItemIsEnabled)
{
  ASSERT_TRUE(ui->PickMenu(ID_EDIT_ADD_LINE));
  EXPECT_EQ(SampleLog(), Log{"view add"});
  ASSERT_EQ(doc->m_lines.size(), 1u);
  // The update handler renamed the item as the menu opened.
  NxUiDriver::MenuState add = ui->MenuShows(ID_EDIT_ADD_LINE);
  EXPECT_TRUE(add.found);
  EXPECT_TRUE(add.enabled);
  EXPECT_EQ(add.text, "&Add Line 2\tCtrl+L");
  // Nobody handles it: greyed, and a click on it does nothing.
  EXPECT_FALSE(ui->MenuShows(ID_TOOLS_UNHANDLED).enabled);
  EXPECT_FALSE(ui->PickMenu(ID_TOOLS_UNHANDLED));
  // A sub-menu's item: View > Font Size > Small.
  ASSERT_TRUE(ui->PickMenu(ID_VIEW_SMALL));
  EXPECT_FALSE(frame->m_big);
  // The check mark shows as the menu opens.
  EXPECT_FALSE(ui->MenuShows(ID_VIEW_WRAP).checked);
  ASSERT_TRUE(ui->PickMenu(ID_VIEW_WRAP));
  EXPECT_TRUE(ui->MenuShows(ID_VIEW_WRAP).checked);
  EXPECT_EQ(SampleLog(), (Log{"view add", "frame small", "view wrap"}));
  // Clear through the menu empties the document; then it is greyed again.
  ASSERT_TRUE(ui->PickMenu(ID_EDIT_CLEAR_ALL));
  EXPECT_TRUE(doc->m_lines.empty());
  EXPECT_FALSE(ui->PickMenu(ID_EDIT_CLEAR_ALL));
  EXPECT_EQ(SampleLog().back(), "doc clear");
  // Every menu is closed again: no pop-up is left open.
  EXPECT_EQ(NxUiDriver::OpenWindows(), std::vector<CWnd *>{frame});
  // The commands of the menu bar, sub-menus included.
  std::vector<UINT> all = ui->MenuCommands();
  EXPECT_NE(std::find(all.begin(), all.end(), UINT(ID_VIEW_SMALL)), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), UINT(ID_TOOLS_OPTIONS)), all.end());
  EXPECT_NONFATAL_FAILURE(ui->PickMenu(4711), "no menu");
}

TEST_F(UiDriverTest, ToolButtonsArePressedWithTheMouseAndFollowTheirUpdateHandlers)
{
  EXPECT_TRUE(ui->ToolButtonEnabled(ID_EDIT_ADD_LINE));
  EXPECT_FALSE(ui->ToolButtonEnabled(ID_EDIT_CLEAR_ALL));
  EXPECT_FALSE(ui->PressToolButton(ID_EDIT_CLEAR_ALL));
  EXPECT_FALSE(ui->PressToolButton(ID_TOOLS_UNHANDLED));
  EXPECT_TRUE(SampleLog().empty());
  ASSERT_TRUE(ui->PressToolButton(ID_EDIT_ADD_LINE));
  ASSERT_TRUE(ui->PressToolButton(ID_EDIT_ADD_LINE));
  EXPECT_EQ(doc->m_lines.size(), 2u);
  // The idle update enabled Clear: the button and the menu item agree.
  EXPECT_TRUE(ui->ToolButtonEnabled(ID_EDIT_CLEAR_ALL));
  EXPECT_TRUE(ui->MenuShows(ID_EDIT_CLEAR_ALL).enabled);
  EXPECT_FALSE(ui->ToolButtonChecked(ID_VIEW_WRAP));
  ASSERT_TRUE(ui->PressToolButton(ID_VIEW_WRAP));
  EXPECT_TRUE(ui->ToolButtonChecked(ID_VIEW_WRAP));
  ASSERT_TRUE(ui->PressToolButton(ID_EDIT_CLEAR_ALL));
  EXPECT_EQ(SampleLog(), (Log{"view add", "view add", "view wrap", "doc clear"}));
  std::vector<UINT> buttons = ui->ToolButtonCommands();
  EXPECT_EQ(buttons, (std::vector<UINT>{ID_FILE_NEW, ID_FILE_SAVE, ID_EDIT_ADD_LINE, ID_EDIT_CLEAR_ALL, ID_VIEW_WRAP,
                                        ID_TOOLS_UNHANDLED}));
}

// A control on the tool bar notifies the bar it sits on; the frame that
// owns the bar is where its notifications are handled.
TEST_F(UiDriverTest, AComboOnTheToolBarNotifiesTheFrameWhenPickedByMouseOrKeys)
{
  ASSERT_NE(ui->Item(IDC_FILTER_COMBO), nullptr);
  ASSERT_TRUE(ui->PickComboItem(IDC_FILTER_COMBO, 1));
  EXPECT_EQ(frame->m_filter.GetCurSel(), 1);
  EXPECT_FALSE(ui->ComboListOpen(IDC_FILTER_COMBO));
  ASSERT_TRUE(ui->PickComboItemByKeys(IDC_FILTER_COMBO, 0));
  EXPECT_EQ(frame->m_filter.GetCurSel(), 0);
  ASSERT_TRUE(ui->PickComboItem(IDC_FILTER_COMBO, "Long lines"));
  EXPECT_EQ(SampleLog(), (Log{"frame filter 1", "frame filter 0", "frame filter 1"}));
  // A disabled combo cannot be opened.
  frame->m_filter.EnableWindow(FALSE);
  EXPECT_FALSE(ui->PickComboItem(IDC_FILTER_COMBO, 0));
  EXPECT_FALSE(ui->PickComboItemByKeys(IDC_FILTER_COMBO, 0));
  EXPECT_EQ(SampleLog().size(), 3u);
  EXPECT_EQ(frame->m_filter.GetCurSel(), 1);
}

TEST_F(UiDriverTest, KeysGoToTheFocusedWindowAndAcceleratorsToTheFrame)
{
  ui->Click(frame->LinesView(), CPoint(30, 30));  // the view takes the focus
  ui->Key('L', MK_CONTROL);
  ui->Key('L', MK_CONTROL);
  EXPECT_EQ(doc->m_lines.size(), 2u);
  ui->Key('L', MK_CONTROL | MK_SHIFT);
  EXPECT_TRUE(doc->m_lines.empty());
  ui->Key('U', MK_CONTROL);  // nobody handles it
  EXPECT_EQ(SampleLog(), (Log{"view add", "view add", "doc clear"}));
}

TEST_F(UiDriverTest, APopUpMenuIsPickedInTheRealMenu)
{
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(ui->PressToolButton(ID_EDIT_ADD_LINE));
  SampleLog().clear();
  {
    NxPopupMenuPicks popups;
    popups.Pick(ID_LINE_DELETE, [](const std::vector<NxMenuItemInfo> &items) { ASSERT_EQ(items.size(), 2u); });
    ui->RightClick(frame->LinesView(), CPoint(10, CSampleView::kLineHeight + 3));  // the second line
    EXPECT_EQ(popups.Remaining(), 0u);
  }
  NxUiDriver::Settle();
  EXPECT_EQ(SampleLog(), Log{"view delete 1"});
  ASSERT_EQ(doc->m_lines.size(), 2u);
  {
    NxPopupMenuPicks popups;
    popups.Pick(0);  // Esc
    ui->RightClick(frame->LinesView(), CPoint(10, 3));
  }
  {
    NxPopupMenuPicks popups;
    EXPECT_NONFATAL_FAILURE(popups.Pick(ID_LINE_COPY); ui->RightClick(frame->LinesView(), CPoint(10, 3)), "disabled");
  }
  NxUiDriver::Settle();
  EXPECT_EQ(doc->m_lines.size(), 2u);
  EXPECT_EQ(NxUiDriver::OpenWindows(), std::vector<CWnd *>{frame}) << "no menu left open";
}

TEST_F(UiDriverTest, ADialogsControlsNotifyItWhenUsedInsideItsScriptStep)
{
  NxDialogScript script;
  script.Expect(IDD_OPTIONS, [&](NxDialogDriver &d) {
    NxUiDriver dlg(d.Window());
    // What is on screen: the frame and the dialog, known by its template.
    std::vector<CWnd *> open = NxUiDriver::OpenWindows();
    EXPECT_NE(std::find(open.begin(), open.end(), frame), open.end());
    EXPECT_EQ(NxUiDriver::FindWindow(IDD_OPTIONS), d.Window());
    EXPECT_EQ(NxUiDriver::FindWindow("Options"), d.Window());
    EXPECT_EQ(NxUiDriver::CaptionOf(d.Window()), "Options");
    EXPECT_TRUE(dlg.PickComboItem(IDC_COLOUR, 2));
    EXPECT_TRUE(dlg.PickComboItemByKeys(IDC_COLOUR, 1));
    dlg.Click(IDC_BOLD);
    EXPECT_EQ(dlg.Check(IDC_BOLD), 1);
    dlg.KeyIn(IDC_BOLD, VK_SPACE);
    EXPECT_EQ(dlg.Check(IDC_BOLD), 0);
    dlg.ClickRow(IDC_WORDS, 2);
    dlg.DoubleClickRow(IDC_WORDS, 1);
    EXPECT_EQ(dlg.CurSel(IDC_COLOUR), 1);
    NxSaveWindowPng(d.Window(), "uidriver-options.png");
    dlg.Click(IDOK);
  });
  ASSERT_TRUE(ui->PickMenu(ID_TOOLS_OPTIONS));
  EXPECT_EQ(SampleLog(), (Log{"dialog colour 2", "dialog colour 1", "dialog bold 1", "dialog bold 0", "dialog word 2",
                              "dialog word 1", "dialog open 1", "options ok 1"}));
}

TEST_F(UiDriverTest, EscCancelsADialogAndTheLoopSettlesWithinItsBound)
{
  NxDialogScript script;
  script.Expect(IDD_OPTIONS, [&](NxDialogDriver &d) {
    NxUiDriver dlg(d.Window());
    dlg.Click(IDC_BOLD);
    dlg.Key(VK_ESCAPE);
  });
  ASSERT_TRUE(ui->PickMenu(ID_TOOLS_OPTIONS));
  EXPECT_EQ(SampleLog(), (Log{"dialog bold 1", "options cancel"}));
  // Settles within its bound when nothing is left to do.
  EXPECT_TRUE(NxUiDriver::Settle(10));
  int calls = 0;
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return ++calls == 3; }, 5000));
  EXPECT_FALSE(NxUiDriver::SettleUntil([] { return false; }, 30));
}

}  // namespace

namespace {

// A sub-menu runs its items' update handlers as it opens, as the menu
// holding it did: View > Font Size shows the size in force.
TEST_F(UiDriverTest, ASubMenusItemsFollowTheirUpdateHandlersAsItOpens)
{
  EXPECT_TRUE(ui->MenuShows(ID_VIEW_BIG).checked);
  EXPECT_FALSE(ui->MenuShows(ID_VIEW_SMALL).checked);
  ASSERT_TRUE(ui->PickMenu(ID_VIEW_SMALL));
  EXPECT_FALSE(ui->MenuShows(ID_VIEW_BIG).checked);
  EXPECT_TRUE(ui->MenuShows(ID_VIEW_SMALL).checked);
  ASSERT_TRUE(ui->PickMenu(ID_VIEW_BIG));
  EXPECT_TRUE(ui->MenuShows(ID_VIEW_BIG).checked);
  EXPECT_FALSE(ui->MenuShows(ID_VIEW_SMALL).checked);
}

// The screen shows a change once the window asked for its paint.
TEST_F(UiDriverTest, TheScreenShowsWhatTheViewsPaint)
{
  EXPECT_TRUE(NxUiDriver::ShowsLatest(frame->LinesView()));
  ASSERT_TRUE(ui->PressToolButton(ID_EDIT_ADD_LINE));
  EXPECT_TRUE(NxUiDriver::ShowsLatest(frame->LinesView()));
  EXPECT_TRUE(NxUiDriver::ShowsLatest(frame->SummaryView()));
  std::vector<COLORREF> pixels = NxUiDriver::ShownPixels(frame->SummaryView(), CRect(0, 0, 4, 4));
  ASSERT_EQ(pixels.size(), 16u);
  EXPECT_EQ(pixels[5], RGB(255, 255, 224)) << "the summary's own background";
}

// The wheel and the parts of a view's own scroll bar scroll it by its lines
// and pages, as the view's scroll handlers take them from the real bar.
TEST_F(UiDriverTest, TheWheelAndTheScrollBarsPartsScrollAView)
{
  CSampleView *view = frame->LinesView();
  for (int i = 0; i < 80; ++i)
    doc->m_lines.push_back(CString(("line " + std::to_string(i)).c_str()));
  doc->UpdateAllViews(nullptr);
  NxUiDriver::Settle();
  const int line = CSampleView::kLineHeight, page = line * 10;
  CRect client;
  view->GetClientRect(&client);
  ASSERT_EQ(view->GetScrollPosition().y, 0);
  struct Step {
    const char *what;
    std::function<void()> act;
    int moved;
  } steps[] = {
      {"wheel towards the person", [&] { ui->Wheel(view, client.CenterPoint(), -1); }, 3 * line},
      {"trough after the thumb", [&] { EXPECT_TRUE(ui->ClickScrollBar(view, true, SB_PAGEDOWN)); }, page},
      {"lower arrow", [&] { EXPECT_TRUE(ui->ClickScrollBar(view, true, SB_LINEDOWN)); }, line},
      {"trough before the thumb", [&] { EXPECT_TRUE(ui->ClickScrollBar(view, true, SB_PAGEUP)); }, -page},
      {"upper arrow", [&] { EXPECT_TRUE(ui->ClickScrollBar(view, true, SB_LINEUP)); }, -line},
      {"wheel away", [&] { ui->Wheel(view, client.CenterPoint(), 1); }, -3 * line},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    int before = view->GetScrollPosition().y;
    step.act();
    NxUiDriver::Settle();
    EXPECT_EQ(view->GetScrollPosition().y - before, step.moved);
  }
  // No bar where the view is wide enough.
  if (client.Width() >= view->GetTotalSize().cx) {
    EXPECT_FALSE(ui->ClickScrollBar(view, false, SB_LINEDOWN));
  }
}

}  // namespace

namespace {

// A plain window that notes the mouse it gets and holds the capture while
// its button is down, as the programs' drag sources do.
class DragPad : public CWnd {
public:
  std::vector<std::string> log;
  void OnLButtonDown(UINT, CPoint p) override
  {
    log.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y));
    ::SetCapture(this);
  }
  void OnMouseMove(UINT flags, CPoint) override
  {
    if (flags & MK_LBUTTON)
      log.push_back("move");
  }
  void OnLButtonUp(UINT, CPoint p) override
  {
    log.push_back("up " + std::to_string(p.x) + "," + std::to_string(p.y));
    ReleaseCapture();
  }
};

// A drag goes to the window that took the capture, wherever the pointer is;
// without a capture a move over another window goes to that one.
TEST_F(UiDriverTest, ADragFollowsTheCaptureAndPressMoveReleaseAreSeparateSteps)
{
  DragPad from, to;
  ASSERT_TRUE(from.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 100, 110, 200), frame->LinesView(), 501));
  ASSERT_TRUE(to.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(200, 100, 300, 200), frame->LinesView(), 502));
  ui->Drag(&from, CPoint(10, 10), &to, CPoint(20, 30));
  ASSERT_GE(from.log.size(), 3u);
  EXPECT_EQ(from.log.front(), "down 10,10");
  EXPECT_EQ(from.log[1], "move");
  // The release, where the pointer is over the other pad, in the capturing
  // pad's own coordinates.
  EXPECT_EQ(from.log.back(), "up 210,30");
  EXPECT_TRUE(to.log.empty());
  from.log.clear();
  ui->Press(&to, CPoint(5, 5));
  ui->MoveTo(&to, CPoint(50, 50));
  ui->Release(&to, CPoint(50, 50));
  EXPECT_TRUE(from.log.empty());
  EXPECT_EQ(to.log, (std::vector<std::string>{"down 5,5", "move", "up 50,50"}));
  from.DestroyWindow();
  to.DestroyWindow();
}

// Tab moves the focus to the next control, Enter presses the default button.
TEST_F(UiDriverTest, TabMovesTheFocusAndEnterPressesTheDefaultButton)
{
  NxDialogScript script;
  script.Expect(IDD_OPTIONS, [&](NxDialogDriver &d) {
    NxUiDriver dlg(d.Window());
    dlg.KeyIn(IDC_COLOUR, VK_TAB);
    EXPECT_EQ(dlg.FocusId(), IDC_BOLD);
    dlg.Key(VK_SPACE);
    EXPECT_EQ(dlg.Check(IDC_BOLD), 1);
    dlg.Key(VK_RETURN);
  });
  ASSERT_TRUE(ui->PickMenu(ID_TOOLS_OPTIONS));
  EXPECT_EQ(SampleLog(), (Log{"dialog bold 1", "options ok 0"}));
}

}  // namespace
