/*
 * Runs the whole sample program in-process and checks what a command, key, click or drag leads to.
 * The fixture starts a new application for each test, so a test begins with an empty document and
 * an empty log. Actions go in mainly through the frame driver; results are read back from the
 * handler log, the document's lines, the state of menus, buttons and panes, and recorded drawing.
 * Message boxes and pop-up menus block until answered, so their answers are queued before the
 * action that opens them.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/msgqueue.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/windowshot.h"
#include "sampleapp.h"

namespace {

class SampleTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Comes before InitInstance, which loads the menu, tool bar and strings by id.
    SampleInstallResources();
    // The log is shared by the whole process and may still hold the previous test's entries.
    SampleLog().clear();
    app = std::make_unique<CSampleApp>();
    ASSERT_TRUE(app->InitInstance());
    frame = DYNAMIC_DOWNCAST(CMainFrame, app->m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    // A fixed size keeps the layout repeatable; the picture test relies on the width of 640.
    frame->MoveWindow(20, 20, 640, 400);
    driver = std::make_unique<NxFrameDriver>(frame);
    doc = DYNAMIC_DOWNCAST(CSampleDoc, frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    // Drops the "doc new" that start-up logged, so tests see only what they caused.
    SampleLog().clear();
  }
  void TearDown() override
  {
    // The driver works on the frame, so it goes before the application that takes the frame down.
    driver.reset();
    app.reset();  // closes the document, which takes its frame and views
    // Messages left in the queue would otherwise reach the next test.
    NxResetQueue();
    SampleRemoveResources();
  }
  CSampleView *Lines() { return frame->LinesView(); }

  std::unique_ptr<CSampleApp> app;
  // The frame and document pointers are not owned here. Once a test closes the frame, neither may
  // be used.
  CMainFrame *frame = nullptr;
  CSampleDoc *doc = nullptr;
  std::unique_ptr<NxFrameDriver> driver;
};

TEST_F(SampleTest, TheTemplateMakesTheDocumentFrameAndViewsByTheirClasses)
{
  EXPECT_EQ(AfxGetMainWnd(), frame);
  // The lines view, not the summary, is active, which makes it the first target for commands.
  EXPECT_EQ(frame->GetActiveView(), Lines());
  ASSERT_NE(frame->SummaryView(), nullptr);
  // The template makes one view and the frame's OnCreateClient adds the other.
  EXPECT_EQ(doc->GetViewCount(), 2);
  EXPECT_EQ(frame->SummaryView()->GetDocument(), doc);
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(title, "Notes - Sample Notes") << "the document's name before the program's";
  EXPECT_EQ(driver->PaneText(0), "Ready");
  // The program's classes are found and made by name, as the template made them.
  for (const char *name : {"CSampleDoc", "CSampleView", "CSummaryView", "CMainFrame"}) {
    // The caller owns the object made by name, so the pointer deletes it at the end of each pass.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject(name));
    ASSERT_NE(made, nullptr) << name;
    EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, name);
  }
  EXPECT_TRUE(RUNTIME_CLASS(CSampleView)->IsDerivedFrom(RUNTIME_CLASS(CScrollView)));
  EXPECT_TRUE(RUNTIME_CLASS(CScrollView)->IsDerivedFrom(RUNTIME_CLASS(CView)));
}

TEST_F(SampleTest, CommandsGoToTheFirstTargetAlongTheRoute)
{
  // The order matters. New comes first, while the document is unmodified and there is nothing to
  // ask about, and Add Line precedes Clear, which is disabled without lines.
  struct Case {
    UINT id;
    const char *handledBy;  // null: nobody, the command is refused
  } cases[] = {
      {ID_FILE_NEW, "doc new"},          // the application (which renews the unmodified document)
      {ID_EDIT_ADD_LINE, "view add"},    // the active view first, before the frame's own handler
      {ID_EDIT_CLEAR_ALL, "doc clear"},  // then the view's document
      {ID_VIEW_SMALL, "frame small"},    // then the frame
      {ID_TOOLS_UNHANDLED, nullptr},     // nobody: disabled, not silently dropped
  };
  for (const Case &c : cases) {
    // Cleared for each case, so comparing with a list of one entry also shows that no second
    // target handled the command.
    SampleLog().clear();
    EXPECT_EQ(driver->Command(c.id), c.handledBy != nullptr) << c.id;
    if (c.handledBy)
      EXPECT_EQ(SampleLog(), std::vector<std::string>{c.handledBy}) << c.id;
    else
      EXPECT_TRUE(SampleLog().empty()) << c.id;
  }
  // With no active view the frame's own handler of Add Line is reached.
  frame->SetActiveView(nullptr);
  SampleLog().clear();
  EXPECT_TRUE(driver->Command(ID_EDIT_ADD_LINE));
  EXPECT_EQ(SampleLog(), std::vector<std::string>{"frame add"});
  // The application's About shows its box.
  NxTestMessageBoxes boxes;
  // Queued first, because the command does not return until the box is answered.
  boxes.Answer(IDOK);
  EXPECT_TRUE(driver->Command(ID_APP_ABOUT));
  ASSERT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(SampleTest, UpdateHandlersEnableCheckAndRenameMenuItemsAndButtons)
{
  // Clear is disabled while there is nothing to clear, in the menu and on the bar.
  auto edit = driver->MenuItems(1);
  // Menu 1 is the second on the bar. Its entries are Add Line, Clear, a separator and the command
  // without a handler.
  ASSERT_EQ(edit.size(), 4u);
  EXPECT_EQ(edit[0].text, "&Add Line 1\tCtrl+L") << "renamed by its update handler";
  EXPECT_TRUE(edit[1].flags & MF_GRAYED);
  EXPECT_TRUE(edit[2].flags & MF_SEPARATOR);
  EXPECT_EQ(edit[3].id, UINT(ID_TOOLS_UNHANDLED));
  EXPECT_TRUE(edit[3].flags & MF_GRAYED) << "no handler anywhere";
  EXPECT_FALSE(driver->ButtonEnabled(ID_EDIT_CLEAR_ALL));
  EXPECT_FALSE(driver->ButtonEnabled(ID_TOOLS_UNHANDLED));
  EXPECT_FALSE(driver->ClickButton(ID_EDIT_CLEAR_ALL));

  ASSERT_TRUE(driver->ClickButton(ID_EDIT_ADD_LINE));
  // The items are a snapshot, so they are fetched again after the line count has changed.
  edit = driver->MenuItems(1);
  EXPECT_EQ(edit[0].text, "&Add Line 2\tCtrl+L");
  EXPECT_FALSE(edit[1].flags & MF_GRAYED);
  EXPECT_TRUE(driver->ButtonEnabled(ID_EDIT_CLEAR_ALL));
  EXPECT_EQ(driver->UpdateState(ID_EDIT_ADD_LINE).text, "&Add Line 2\tCtrl+L");

  // Check marks: the view's Wrap, and the frame's radio pair in a sub-sub-menu.
  EXPECT_FALSE(driver->ButtonChecked(ID_VIEW_WRAP));
  ASSERT_TRUE(driver->Command(ID_VIEW_WRAP));
  EXPECT_TRUE(driver->ButtonChecked(ID_VIEW_WRAP));
  auto view = driver->MenuItems(2);
  ASSERT_EQ(view.size(), 5u);
  EXPECT_TRUE(view[0].flags & MF_CHECKED) << "the tool bar is shown";
  EXPECT_TRUE(view[3].flags & MF_CHECKED) << "wrap is on";
  EXPECT_TRUE(view[4].flags & MF_POPUP);
  ASSERT_TRUE(driver->Command(ID_VIEW_SMALL));
  // Small has set m_big to false, so the shared update handler turns Small on and Big off.
  NxFrameDriver::State big = driver->UpdateState(ID_VIEW_BIG), small = driver->UpdateState(ID_VIEW_SMALL);
  EXPECT_EQ(big.check, 0);
  EXPECT_EQ(small.check, 1);
  EXPECT_TRUE(small.radio);
  // Positions, not ids: the third menu on the bar, then its fifth entry, the pop-up checked above.
  CMenu *sizes = frame->GetMenu()->GetSubMenu(2)->GetSubMenu(4);
  ASSERT_NE(sizes, nullptr);
  // Called by hand to run the update handlers of this nested menu, as opening it would.
  frame->OnInitMenuPopup(sizes, 4, FALSE);
  // Both bits are compared, since a plain check mark would lack the radio bit.
  EXPECT_EQ(sizes->GetMenuState(ID_VIEW_SMALL, MF_BYCOMMAND) & (MF_CHECKED | MF_RADIOCHECK),
            MF_CHECKED | MF_RADIOCHECK);
  EXPECT_EQ(sizes->GetMenuState(ID_VIEW_BIG, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // The frame's own bar command hides the tool bar and its check goes.
  ASSERT_TRUE(driver->Command(ID_VIEW_TOOLBAR));
  EXPECT_FALSE(frame->m_wndToolBar.IsWindowVisible());
  EXPECT_EQ(driver->UpdateState(ID_VIEW_TOOLBAR).check, 0);
  ASSERT_TRUE(driver->Command(ID_VIEW_TOOLBAR));
  EXPECT_TRUE(frame->m_wndToolBar.IsWindowVisible());
}

TEST_F(SampleTest, StatusPanesFollowTheirUpdateHandlersAndTheLockKeys)
{
  // Pane numbers follow the frame's indicators array: 1 is the line count, 2 Caps Lock and 3 Num
  // Lock.
  EXPECT_EQ(driver->PaneText(1), "Lines: 0");
  driver->Command(ID_EDIT_ADD_LINE);
  driver->Command(ID_EDIT_ADD_LINE);
  EXPECT_EQ(driver->PaneText(1), "Lines: 2");
  EXPECT_EQ(driver->PaneText(2), "") << "Caps Lock is off";
  driver->Key(Lines(), VK_CAPITAL);
  EXPECT_EQ(driver->PaneText(2), "CAP");
  // A second press switches the lock off again.
  driver->Key(Lines(), VK_CAPITAL);
  EXPECT_EQ(driver->PaneText(2), "");
  EXPECT_EQ(driver->PaneText(3), "");
}

TEST_F(SampleTest, AcceleratorsFireTheirCommandsUnlessDisabled)
{
  driver->Key(Lines(), 'L', MK_CONTROL);
  EXPECT_EQ(SampleLog(), std::vector<std::string>{"view add"});
  ASSERT_EQ(doc->m_lines.size(), 1u);
  driver->Key(Lines(), 'L', MK_CONTROL | MK_SHIFT);
  // The log was not cleared in between, so it holds both commands in order.
  EXPECT_EQ(SampleLog(), (std::vector<std::string>{"view add", "doc clear"}));
  EXPECT_TRUE(doc->m_lines.empty());
  driver->Key(Lines(), 'L', MK_CONTROL | MK_SHIFT);  // Clear is disabled now
  driver->Key(Lines(), 'U', MK_CONTROL);             // nobody handles it
  driver->Key(Lines(), 'L');                         // no Control: not an accelerator
  // The three keys above must add nothing, so the count stays at two.
  EXPECT_EQ(SampleLog().size(), 2u);
}

TEST_F(SampleTest, AContextMenuIsAnsweredFromTheScript)
{
  for (int i = 0; i < 3; ++i)
    driver->Command(ID_EDIT_ADD_LINE);
  SampleLog().clear();
  {
    NxPopupMenuScript popups;
    // The check runs on the items as the menu shows them, before the pick is made.
    popups.Pick(ID_LINE_DELETE, [](const std::vector<NxMenuItemInfo> &items) {
      ASSERT_EQ(items.size(), 2u);
      EXPECT_EQ(items[0].text, "&Delete Line");
      EXPECT_TRUE(items[1].flags & MF_GRAYED);
    });
    // The y is 16 + 3 = 19, and 19 / 16 = 1, so the log below names index 1.
    driver->RightClick(Lines(), CPoint(10, CSampleView::kLineHeight + 3));  // on the second line
    // Nothing left over shows that the menu really opened and used the pick.
    EXPECT_EQ(popups.Remaining(), 0u);
  }
  EXPECT_EQ(SampleLog(), std::vector<std::string>{"view delete 1"});
  ASSERT_EQ(doc->m_lines.size(), 2u);
  EXPECT_EQ(doc->m_lines[1], "Line 3");
  {
    NxPopupMenuScript popups;
    popups.Pick(0);  // dismissed
    driver->Key(Lines(), VK_APPS);
  }
  EXPECT_EQ(doc->m_lines.size(), 2u);
  {
    NxPopupMenuScript popups;
    // The failure is the expected result: picking a greyed item must be reported, with "disabled"
    // in the message. Copy is greyed because no class handles it.
    EXPECT_NONFATAL_FAILURE(popups.Pick(ID_LINE_COPY); driver->RightClick(Lines(), CPoint(5, 5)), "disabled");
  }
  // No script is alive here, so the menu that opens has to be reported as well.
  EXPECT_NONFATAL_FAILURE(driver->RightClick(Lines(), CPoint(5, 5)), "unscripted pop-up menu");
  EXPECT_EQ(doc->m_lines.size(), 2u) << "nothing picked from menus nobody answered";
}

TEST_F(SampleTest, AModifiedDocumentAsksBeforeTheFrameCloses)
{
  driver->Command(ID_EDIT_ADD_LINE);
  ASSERT_TRUE(doc->IsModified());
  {
    NxTestMessageBoxes boxes;
    boxes.Answer(IDCANCEL);
    // The command counts as handled even though Cancel stops the close.
    EXPECT_TRUE(driver->Command(ID_APP_EXIT));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Save changes to Notes?");
    EXPECT_TRUE(driver->IsOpen()) << "Cancel keeps the window";
    EXPECT_FALSE(NxQuitPosted());
  }
  {
    NxTestMessageBoxes boxes;
    boxes.Answer(IDYES);
    EXPECT_TRUE(driver->Command(ID_APP_EXIT));
    EXPECT_EQ(boxes.Shown().size(), 1u);
  }
  EXPECT_EQ(SampleLog().back(), "doc save");
  // From here only the application is examined, since the frame and document are gone.
  EXPECT_EQ(app->m_pMainWnd, nullptr) << "the frame went, and took the document";
  EXPECT_TRUE(NxQuitPosted()) << "the program ends with its main window";
}

TEST_F(SampleTest, UpdateAllViewsReachesTheOtherViewsWithTheHint)
{
  CSummaryView *summary = frame->SummaryView();
  // Start-up has already updated the summary, so the checks count from this value.
  int before = summary->m_updates;
  doc->AddLine("one");
  EXPECT_EQ(summary->m_updates, before + 1);
  EXPECT_EQ(summary->m_lastHint, 1);
  // Naming the summary as sender skips it, so its count stays where AddLine left it.
  doc->UpdateAllViews(summary, 9);
  EXPECT_EQ(summary->m_updates, before + 1) << "the sender is left out";
}

TEST_F(SampleTest, AScrollViewPaintsOnlyWhatIsShown)
{
  // Lines are added straight to the document, so their texts can be matched with their indexes.
  for (int i = 0; i < 100; ++i)
    doc->AddLine(CString("Row ") + CString(std::to_string(i).c_str()));
  CSampleView *view = Lines();
  CRect client;
  view->GetClientRect(&client);
  ASSERT_GT(client.Height(), 3 * CSampleView::kLineHeight);
  // Rounded up, because a line cut off at the bottom is still drawn. A height of 100 would give
  // 115 / 16 = 7 rows.
  int shown = (client.Height() + CSampleView::kLineHeight - 1) / CSampleView::kLineHeight;

  // A whole multiple of the line height puts Row 50 exactly at the top, which the rounded count
  // depends on.
  view->ScrollToPosition(CPoint(0, 50 * CSampleView::kLineHeight));
  CRecordingDC dc(client.Width(), client.Height());
  view->NxDrawInto(&dc);
  auto texts = dc.Texts();
  ASSERT_EQ(int(texts.size()), shown);
  EXPECT_EQ(texts.front().text, "Row 50");
  // With 7 rows shown, the last would be Row 56.
  EXPECT_EQ(texts.back().text, CString("Row ") + CString(std::to_string(50 + shown - 1).c_str()));

  // Line and page scrolling, and the end of the document.
  view->SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(view->GetScrollPosition().y, 51 * CSampleView::kLineHeight);
  view->SendMessage(WM_VSCROLL, SB_PAGEUP);
  EXPECT_EQ(view->GetScrollPosition().y, 41 * CSampleView::kLineHeight);
  view->SendMessage(WM_VSCROLL, SB_BOTTOM);
  // The end is where the last line meets the bottom edge: 1600 less the client height.
  EXPECT_EQ(view->GetScrollPosition().y, 100 * CSampleView::kLineHeight - client.Height());
  driver->Key(view, VK_HOME);
  EXPECT_EQ(view->GetScrollPosition().y, 0);
  // The recorder keeps earlier texts, so without this the first drawing would be counted too.
  dc.Clear();
  view->NxDrawInto(&dc);
  ASSERT_EQ(int(dc.Texts().size()), shown);
  EXPECT_EQ(dc.Texts().front().text, "Row 0");
}

TEST_F(SampleTest, DraggingTheThumbTracksThenTellsWhereItWasLetGo)
{
  for (int i = 0; i < 100; ++i)
    doc->AddLine(CString("Row ") + CString(std::to_string(i).c_str()));
  CSampleView *view = Lines();
  SampleLog().clear();
  driver->DragScrollThumb(view, SB_VERT, 40 * CSampleView::kLineHeight);
  const std::vector<std::string> &log = SampleLog();
  ASSERT_GE(log.size(), 3u);
  // Tracking while held, then the position where it was let go, then the end.
  for (size_t i = 0; i + 2 < log.size(); ++i)
    EXPECT_EQ(log[i].rfind("vscroll 5 ", 0), 0u) << log[i];
  int released = view->GetScrollPosition().y;
  EXPECT_EQ(log[log.size() - 2], "vscroll 4 " + std::to_string(released));
  EXPECT_EQ(log.back(), "vscroll 8 0");
  // The thumb moves in whole pixels over a much longer range, so an exact hit is not expected; two
  // lines, 32, are allowed.
  EXPECT_NEAR(released, 40 * CSampleView::kLineHeight, 2 * CSampleView::kLineHeight) << "the thumb went where dragged";
}

TEST_F(SampleTest, TheViewSetsItsCursor)
{
  driver->MouseMove(Lines(), CPoint(30, 30));
  EXPECT_EQ(NxCursorId(GetCursor()), IDC_IBEAM);
}

TEST_F(SampleTest, ThePictureOfTheFrame)
{
  for (int i = 0; i < 5; ++i)
    driver->Command(ID_EDIT_ADD_LINE);
  driver->Command(ID_VIEW_WRAP);
  // Idle time runs the update handlers, so the bars are current in the picture.
  driver->Idle();
  frame->ShowWindow(SW_SHOW);
  CSize size;
  CString path = NxSaveWindowPng(frame, "sample_frame.png", &size);
  EXPECT_FALSE(path.IsEmpty());
  EXPECT_EQ(size.cx, 640);
  // The summary beside the lines paints its own background.
  CRect summary;
  frame->SummaryView()->GetWindowRect(&summary);
  frame->ScreenToClient(&summary);
  // Half way across and 4 pixels above the bottom, well away from the text near the top left, so
  // the pixel is plain background.
  EXPECT_EQ(NxWindowPixel(frame, summary.left + summary.Width() / 2, summary.bottom - 4), RGB(255, 255, 224));
}

}  // namespace
