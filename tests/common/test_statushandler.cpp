/*
 * Checks how load and save steps are reported to the person: by a handler that shows nothing, one
 * that writes to the frame's status bar and one that opens a small window. A Begin call picks its
 * text from the set chosen with NxSetStatusTexts and the strings added by NxAddStatusResources, so
 * a test has to set up both for the same program. Texts, string tables and dialog templates are
 * shared by the whole process, which is why the fixture resets them around the tests. The last
 * tests swap a window in for a store's handler and measure the window's layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "common/res/statusres.h"
#include "common/statushandler.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/frame.h"

namespace {

// Records what a handler would show.
class RecordingHandler : public CUIStatusHandler {
public:
  using CUIStatusHandler::ShowStatus;
  std::vector<std::string> shown;
  // Overriding this overload alone would hide the UINT one, hence the using-declaration above. A
  // null text is recorded as a word, since a std::string must not be built from a null pointer.
  void ShowStatus(const char *text) override { shown.push_back(text ? text : "(null)"); }
};

// The order of the Begin calls here is the order of the texts in the wanted lists below. The End
// calls add nothing to a RecordingHandler, so a full run records at most six texts.
void AllSteps(CStatusHandler &h)
{
  h.BeginLoadObjects();
  h.EndLoadObjects();
  h.BeginLoadSetup();
  h.EndLoadSetup();
  h.BeginSaveObjects();
  h.EndSaveObjects();
  h.BeginLoadUsers();
  h.EndLoadUsers();
  h.BeginLoadKeys();
  h.EndLoadKeys();
  h.BeginLoadEncryptionMethods();
  h.EndLoadEncryptionMethods();
}

class StatusTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearStringTables();
    NxClearDialogTemplates();
  }
  void TearDown() override
  {
    // Several tests add only the editor's resources and choose no texts, so the editor's set has
    // to be back in place after a test that chose another.
    NxSetStatusTexts(kNxStatusTextsEditor);
    NxClearStringTables();
  }
};

// A step for which a program has no text is left out altogether, not shown as an empty string. The
// log viewer has none for encryption methods, so its six Begin calls record five texts; the status
// viewer also lacks the keys and records four.
TEST_F(StatusTest, BeginStepsShowEachProgramsTexts)
{
  struct Case {
    NxProgramKind program;
    const NxStatusTexts *texts;
    std::vector<std::string> want;
  } cases[] = {
      {NX_PROGRAM_EDITOR, &kNxStatusTextsEditor,
       {"Loading objects...", "Loading setup...", "Saving objects...", "Loading user list...",
        "Loading authentication keys...", "Loading Encryption Methods..."}},
      {NX_PROGRAM_LOG_VIEWER, &kNxStatusTextsLogViewer,
       {"Loading objects...", "Loading setup...", "Saving objects...", "Loading user list...",
        "Loading authentication keys..."}},
      {NX_PROGRAM_STATUS_VIEWER, &kNxStatusTextsStatusViewer,
       {"Loading objects...", "Loading setup...", "Saving objects...", "Loading user list..."}},
      {NX_PROGRAM_MONITOR, &kNxStatusTextsMonitor,
       {"Loading objects...", "Loading setup...", "Saving objects...", "Loading user list...",
        "Loading authentication keys...", "Loading Encryption Methods..."}},
  };
  for (const Case &c : cases) {
    // Without this, a string left by the previous program could hide one that the next program
    // fails to bring.
    NxClearStringTables();
    NxAddStatusResources(c.program);
    NxSetStatusTexts(*c.texts);
    RecordingHandler h;
    AllSteps(h);
    EXPECT_EQ(h.shown, c.want) << "program " << c.program;
  }
  // The id form loads the text; a missing string shows an empty text.
  RecordingHandler h;
  // The string tables still hold the last case's resources, those of the monitor.
  h.ShowStatus(UINT(61447));
  h.ShowStatus(UINT(4711));
  EXPECT_EQ(h.shown, (std::vector<std::string>{"Loading objects...", ""}));
}

TEST_F(StatusTest, DefaultHandlerShowsNothing)
{
  // The strings are present, so the silence checked below comes from the handlers and not from
  // missing texts.
  NxAddStatusResources(NX_PROGRAM_EDITOR);
  {
    // Without a main window the status bar handler has nowhere to write and does not fail.
    ASSERT_EQ(AfxGetMainWnd(), nullptr);
    CStatusBarHandler bar;
    AllSteps(bar);
  }
  // Created only now because the check above needs a process without a main window.
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Editor"));
  CStatusBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  const UINT ids[] = {ID_SEPARATOR};
  bar.SetIndicators(ids, 1);
  // A marker text: anything the quiet handler wrote to the bar would replace it.
  frame.SetMessageText("Ready");
  CStatusHandler quiet;
  AllSteps(quiet);
  quiet.ShowStatus(UINT(524));
  quiet.ShowStatus("text");
  EXPECT_EQ(bar.GetPaneText(0), "Ready");
  frame.DestroyWindow();
}

// The handler is never told about the frame or the bar, yet its text arrives in pane 0, the one
// made from ID_SEPARATOR.
TEST_F(StatusTest, StatusBarHandlerWritesTheMessagePane)
{
  NxAddStatusResources(NX_PROGRAM_EDITOR);
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Editor"));
  CStatusBar bar;
  ASSERT_TRUE(bar.Create(&frame));
  const UINT ids[] = {ID_SEPARATOR};
  bar.SetIndicators(ids, 1);
  CStatusBarHandler h;
  h.BeginLoadUsers();
  EXPECT_EQ(bar.GetPaneText(0), "Loading user list...");
  h.EndLoadUsers();
  // The end of a step brings back the frame's own idle message, which is asked of the frame so
  // that the test does not depend on its wording.
  CString idle;
  frame.GetMessageString(AFX_IDS_IDLEMESSAGE, idle);
  EXPECT_EQ(bar.GetPaneText(0), idle) << "the step's text stayed after it";
  h.ShowStatus("Reload successful");
  EXPECT_EQ(bar.GetPaneText(0), "Reload successful");
  h.BeginLoadEncryptionMethods();
  EXPECT_EQ(bar.GetPaneText(0), "Loading Encryption Methods...");
  frame.DestroyWindow();
}

TEST_F(StatusTest, StatusWindowIsCentredOnTheMainWindowAndShowsSteps)
{
  NxAddStatusResources(NX_PROGRAM_EDITOR);
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(500, 300, 1100, 700)));
  // The position is worked out from the frame's real rectangle. If the frame is 600 wide at 500, a
  // window 250 wide starts at 500 + (600 - 250) / 2 = 675.
  CRect main;
  frame.GetWindowRect(&main);
  {
    CStatusMessageHandler h;
    CStatusAnimationDlg &w = h.Window();
    ASSERT_NE(w.m_hWnd, nullptr);
    EXPECT_TRUE(w.IsWindowVisible()) << "the window shows at once";
    CRect own;
    w.GetWindowRect(&own);
    EXPECT_EQ(own.left, main.left + (main.Width() - own.Width()) / 2);
    EXPECT_EQ(own.top, main.top + (main.Height() - own.Height()) / 2);
    EXPECT_GT(own.Width(), own.Height()) << "167 x 75 dialog units";
    CString text;
    w.GetDlgItemText(IDC_STATUS_TEXT, text);
    // Until the first step the control keeps the text from its template.
    EXPECT_EQ(text, "Static");
    EXPECT_EQ(w.m_animate.m_hWnd, w.GetDlgItem(IDC_STATUS_ANIMATION)->m_hWnd) << "bound by the exchange";
    h.BeginLoadSetup();
    w.GetDlgItemText(IDC_STATUS_TEXT, text);
    EXPECT_EQ(text, "Loading setup...");
    // Unlike the status bar, the window keeps the step's text after its end.
    h.EndLoadSetup();
    w.GetDlgItemText(IDC_STATUS_TEXT, text);
    EXPECT_EQ(text, "Loading setup...");
  }
  frame.DestroyWindow();

  // The viewers' window has no animation and works all the same.
  NxAddStatusResources(NX_PROGRAM_STATUS_VIEWER);
  // The editor's template was not cleared, so the missing animation below also shows that the
  // template added last is the one used.
  NxSetStatusTexts(kNxStatusTextsStatusViewer);
  CStatusMessageHandler viewer;
  ASSERT_NE(viewer.Window().m_hWnd, nullptr);
  EXPECT_EQ(viewer.Window().GetDlgItem(IDC_STATUS_ANIMATION), nullptr);
  viewer.BeginLoadObjects();
  // The status viewer has no text for this step, so the previous one stays in the window.
  viewer.BeginLoadKeys();
  CString text;
  viewer.Window().GetDlgItemText(IDC_STATUS_TEXT, text);
  EXPECT_EQ(text, "Loading objects...");
}

TEST_F(StatusTest, AStatusWindowStandsInForTheStoresHandlerAndGivesItBack)
{
  NxAddStatusResources(NX_PROGRAM_EDITOR);
  CNxObjectStore store;
  // Kept so that the same object, not just an equal one, can be expected back.
  CStatusHandler *builtIn = store.GetStatusHandler();
  {
    // Over the built-in handler: the built-in one is back afterwards.
    CStatusWindowStandIn standIn(&store);
    auto *window = dynamic_cast<CStatusMessageHandler *>(store.GetStatusHandler());
    ASSERT_NE(nullptr, window);
    // Called through the store, the way a save would reach the handler.
    store.GetStatusHandler()->BeginSaveObjects();
    CString text;
    window->Window().GetDlgItemText(IDC_STATUS_TEXT, text);
    EXPECT_EQ(text, "Saving objects...");
  }
  EXPECT_EQ(builtIn, store.GetStatusHandler());

  // Over a handler of the program's: it hears nothing meanwhile, is neither
  // replaced nor deleted, and the store owns it as before.
  auto *own = new RecordingHandler;
  store.SetStatusHandler(own);
  {
    CStatusWindowStandIn standIn(&store);
    EXPECT_NE(own, store.GetStatusHandler());
    store.GetStatusHandler()->BeginSaveObjects();
  }
  EXPECT_EQ(own, store.GetStatusHandler());
  EXPECT_TRUE(own->shown.empty());
  own->BeginSaveObjects();
  EXPECT_EQ(own->shown, std::vector<std::string>{"Saving objects..."});

  // Without a store nothing is shown and nothing breaks.
  CStatusWindowStandIn none(nullptr);
}

// Each program's window 220 puts its controls where its template says, in
// dialog units of the window's own size (167 units wide). The animation sits
// under the text's two lines, not on them.
TEST_F(StatusTest, StatusWindowGeometryOfEachProgram)
{
  // Position and size are in dialog units, relative to the window's client area.
  struct Box {
    UINT id;
    int x, y, cx, cy;
  };
  struct Case {
    NxProgramKind program;
    int heightUnits;
    std::vector<Box> boxes;
    bool animation;
  } cases[] = {
      {NX_PROGRAM_EDITOR, 75,
       {{IDC_STATIC, 16, 11, 142, 53}, {IDC_STATUS_TEXT, 25, 23, 113, 17}, {IDC_STATUS_ANIMATION, 20, 41, 123, 20}},
       true},
      {NX_PROGRAM_MONITOR, 75,
       {{IDC_STATIC, 16, 11, 142, 53}, {IDC_STATUS_TEXT, 25, 23, 113, 17}, {IDC_STATUS_ANIMATION, 20, 41, 123, 20}},
       true},
      {NX_PROGRAM_LOG_VIEWER, 63, {{IDC_STATIC, 16, 11, 135, 38}, {IDC_STATUS_TEXT, 25, 23, 113, 17}}, false},
      {NX_PROGRAM_STATUS_VIEWER, 63, {{IDC_STATIC, 16, 12, 135, 38}, {IDC_STATUS_TEXT, 25, 25, 113, 17}}, false},
  };
  for (const Case &c : cases) {
    // The programs register their windows under the same id, so the previous template is removed
    // first.
    NxClearDialogTemplates();
    NxAddStatusResources(c.program);
    CStatusAnimationDlg w;
    ASSERT_TRUE(w.Create(IDD_STATUS_WINDOW, nullptr)) << c.program;
    EXPECT_TRUE(w.IsWindowVisible()) << c.program;
    EXPECT_EQ(w.GetDlgItem(IDC_STATUS_ANIMATION) != nullptr, c.animation) << c.program;
    CRect client;
    w.GetClientRect(&client);
    // Pixels per dialog unit, taken from the real client size. With a client 334 wide, ux is 2,
    // and the text at x 25 with width 113 should span 50 to 276; one pixel of tolerance absorbs
    // rounding.
    double ux = client.Width() / 167.0, uy = client.Height() / double(c.heightUnits);
    EXPECT_GT(client.Width(), client.Height()) << c.program;
    CWnd *group = w.GetDlgItem(int(IDC_STATIC));  // the first control nobody reaches: the group box
    ASSERT_NE(group, nullptr) << c.program;
    CString caption;
    group->GetWindowText(caption);
    EXPECT_EQ(caption, "Status: ");
    for (const Box &b : c.boxes) {
      // IDC_STATIC is no unique id, so the group box already found and checked by its caption is
      // used.
      CWnd *control = b.id == IDC_STATIC ? group : w.GetDlgItem(int(b.id));
      ASSERT_NE(control, nullptr) << b.id;
      CRect r;
      control->GetWindowRect(&r);
      w.ScreenToClient(&r);
      EXPECT_NEAR(r.left, b.x * ux, 1.0) << c.program << " control " << b.id;
      EXPECT_NEAR(r.top, b.y * uy, 1.0) << c.program << " control " << b.id;
      EXPECT_NEAR(r.right, (b.x + b.cx) * ux, 1.0) << c.program << " control " << b.id;
      EXPECT_NEAR(r.bottom, (b.y + b.cy) * uy, 1.0) << c.program << " control " << b.id;
    }
    w.DestroyWindow();
  }
}

}  // namespace
