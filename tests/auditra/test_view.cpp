// The log view against the test server: the column menus and commands, the
// width dialog, printing to PDF and the preview's page, Active-mode scale,
// the online poll, the file and find events, the server's messages and the
// keep-alive as the server receives it.
#include "auditrafixture.h"

#include <algorithm>

#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/qt/afxids.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/menu.h"
#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"

namespace {

class AuditraViewTest : public AuditraFixture {
protected:
  // The reader wants a line break between "(" and a set's first key.
  static NxSet *Parse(const std::string &written)
  {
    std::string text;
    for (size_t i = 0; i < written.size(); ++i) {
      text += written[i];
      size_t next = written.find_first_not_of(' ', i + 1);
      if (written[i] == '(' && next != std::string::npos && written[next] == ':')
        text += '\n';
    }
    NxSet *s = nxset_from_string(text.c_str());
    if (s)
      nxset_addref(s);
    return s;
  }
  NxSet *Field(const char *name)
  {
    NxSet *props = app->m_pDoc->GetLogProps();
    NxSet *fields = props ? props->Find(NxAtom("fields")) : nullptr;
    return fields ? fields->Find(NxAtom(name)) : nullptr;
  }
  std::string Attr(NxSet *set, const char *key)
  {
    NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
    return v ? v->Name().Text() : "<absent>";
  }
  // The items of a sub-menu of the frame's menu, by positions.
  std::vector<NxMenuItemInfo> SubItems(int top, int item)
  {
    CMenu *menu = Frame()->GetMenu();
    CMenu *sub = menu->GetSubMenu(top)->GetSubMenu(item);
    return NxMenuItems(sub->GetSafeHmenu());
  }
  std::vector<std::string> LastBodies(size_t from)
  {
    std::vector<std::string> all = MoveBodies(), out;
    for (size_t i = from; i < all.size(); ++i)
      out.push_back(Shape(all[i]));
    return out;
  }
  void Pump()
  {
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
  }
};

TEST_F(AuditraViewTest, ColumnMenusListEveryColumnAndHideUnhideMarksTheDocument)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  CAuditraColumnLayout *layout = View()->Layout();
  ASSERT_NE(nullptr, layout);
  int columns = layout->GetColumnCount();
  ASSERT_GE(columns, 10);
  struct Sub {
    int top, item;
    UINT first;
    const char *fixed;
  } subs[] = {{3, 0, ID_SEL_FIRST, "&Current"},
              {2, 7, ID_VISIBLE_FIRST, "Unhide &All"},
              {2, 5, ID_WIDTH_FIRST, "Default &All"},
              {1, 0, ID_FIND_FIRST, "&All columns"}};
  for (const Sub &s : subs) {
    std::vector<NxMenuItemInfo> items = SubItems(s.top, s.item);
    ASSERT_EQ(size_t(columns + 2), items.size()) << s.fixed;
    EXPECT_EQ(s.fixed, std::string(items[0].text));
    EXPECT_EQ(0u, items[1].id);  // the separator stays
    for (int i = 0; i < columns; ++i) {
      EXPECT_EQ(s.first + UINT(i), items[size_t(i) + 2].id);
      EXPECT_EQ(std::string(layout->GetLongTitleAt(i)), std::string(items[size_t(i) + 2].text));
    }
  }
  EXPECT_EQ("Number", std::string(SubItems(2, 7)[2].text));

  NxFrameDriver d(Frame());
  auto checked = [&](int i) { return (SubItems(2, 7)[size_t(i) + 2].flags & MF_CHECKED) != 0; };
  EXPECT_TRUE(checked(1));
  EXPECT_FALSE(app->m_pDoc->IsModified());
  int total = layout->TotalWidth(), width1 = layout->GetColumnWidthAt(1);
  ASSERT_TRUE(d.Command(ID_VISIBLE_FIRST + 1));
  EXPECT_EQ("0", Attr(Field("date"), "active"));
  EXPECT_FALSE(checked(1));
  EXPECT_EQ(total - width1, layout->TotalWidth());
  EXPECT_TRUE(app->m_pDoc->IsModified());
  // The hidden column is left out of the drawn page and its border of the hit test.
  CRecordingDC dc(1200, 300);
  View()->NxDrawInto(&dc);
  for (const NxDcOp &op : dc.Texts())
    EXPECT_NE("Date", std::string(op.text));
  ASSERT_TRUE(d.Command(ID_UNHIDE_ALL));
  EXPECT_EQ("1", Attr(Field("date"), "active"));
  EXPECT_TRUE(checked(1));
  EXPECT_EQ(total, layout->TotalWidth());
  // Default All puts every width back and marks the document.
  app->m_pDoc->SetModifiedFlag(FALSE);
  layout->SetColumnWidth(View(), 0, 333);
  ASSERT_TRUE(d.Command(ID_WIDTH_DEFAULT_ALL));
  EXPECT_EQ(Attr(Field("num"), "screen_width_default"), Attr(Field("num"), "screen_width"));
  EXPECT_TRUE(app->m_pDoc->IsModified());
}

TEST_F(AuditraViewTest, WidthDialogRefusesMoreThan5000AndSetsTheWidthWithoutMarking)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver d(Frame());
  NxDialogScript script;
  script.Expect(IDD_COLUMN_WIDTH, [&](NxDialogDriver &dlg) {
    CString caption, text;
    dlg.Window()->GetWindowText(caption);
    EXPECT_EQ("Number Width", std::string(caption));
    dlg.Window()->GetDlgItemText(IDC_WIDTH_EDIT, text);
    EXPECT_EQ("70", std::string(text));
    dlg.Type(IDC_WIDTH_EDIT, "6000");
    boxes.Answer(IDOK);
    dlg.Click(IDOK);
    ASSERT_FALSE(dlg.Dialog()->IsEnded());  // stays open
    dlg.Window()->GetDlgItemText(IDC_WIDTH_EDIT, text);
    EXPECT_EQ("5000", std::string(text));
    dlg.Type(IDC_WIDTH_EDIT, "12");
    dlg.Click(IDC_WIDTH_DEFAULT);
    dlg.Window()->GetDlgItemText(IDC_WIDTH_EDIT, text);
    EXPECT_EQ("70", std::string(text));
    dlg.Type(IDC_WIDTH_EDIT, "150");
    dlg.Click(IDOK);
  });
  ASSERT_TRUE(d.Command(ID_WIDTH_FIRST + 0));
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ("The width of a column is limited to 5000", boxes.Shown().back().text);
  EXPECT_EQ("150", Attr(Field("num"), "screen_width"));
  EXPECT_EQ(150, View()->Layout()->GetColumnWidthAt(0));
  EXPECT_FALSE(app->m_pDoc->IsModified());
  // Cancel changes nothing.
  script.Expect(IDD_COLUMN_WIDTH, [&](NxDialogDriver &dlg) {
    dlg.Type(IDC_WIDTH_EDIT, "99");
    dlg.Click(IDCANCEL);
  });
  ASSERT_TRUE(d.Command(ID_WIDTH_FIRST + 0));
  EXPECT_EQ("150", Attr(Field("num"), "screen_width"));
}

// What is not a width is refused with a message that says what is wrong
// with the text typed; the dialog stays open, and the column keeps its width.
TEST_F(AuditraViewTest, WidthDialogRefusesTextThatIsNoWidth)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver d(Frame());
  const std::string before = Attr(Field("num"), "screen_width");
  const int shownBefore = View()->Layout()->GetColumnWidthAt(0);
  const std::string rule = " Type the width of the column in pixels, a whole number from 0 to 5000.";
  struct Case {
    const char *typed;
    std::string says;
  } cases[] = {
      {"abc", "\"abc\" is not a width." + rule},
      {"", "No width was typed." + rule},
      {" ", "No width was typed." + rule},
      {"-5", "\"-5\" is not a width." + rule},
      {"12x", "\"12x\" is not a width." + rule},
      {"1e3", "\"1e3\" is not a width." + rule},
      // A long paste is quoted by its start.
      {"abcdefghijklmnopqrstuvwxyz0123", "\"abcdefghijklmnopqrstuvwx...\" is not a width." + rule},
  };
  NxDialogScript script;
  script.Expect(IDD_COLUMN_WIDTH, [&](NxDialogDriver &dlg) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.typed);
      size_t shown = boxes.Shown().size();
      boxes.Answer(IDOK);
      dlg.Type(IDC_WIDTH_EDIT, c.typed);
      dlg.Click(IDOK);
      EXPECT_FALSE(dlg.Dialog()->IsEnded());
      ASSERT_EQ(shown + 1, boxes.Shown().size());
      EXPECT_EQ(c.says, boxes.Shown().back().text);
      // The edit shows the width in force again.
      EXPECT_EQ(before, std::string(dlg.Text(IDC_WIDTH_EDIT)));
    }
    dlg.Click(IDCANCEL);
  });
  ASSERT_TRUE(d.Command(ID_WIDTH_FIRST + 0));
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(before, Attr(Field("num"), "screen_width"));
  EXPECT_EQ(shownBefore, View()->Layout()->GetColumnWidthAt(0));
}

TEST_F(AuditraViewTest, DraggingAHeaderBorderResizesTheColumn)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver d(Frame());
  int right = View()->Layout()->GetColumnWidthAt(0);  // the first border
  View()->OnMouseMove(0, CPoint(right - 3, 10));
  EXPECT_EQ(1, View()->Layout()->DragState());
  View()->OnLButtonDown(0, CPoint(right - 3, 10));
  View()->OnMouseMove(0, CPoint(right + 40, 200));
  View()->OnLButtonUp(0, CPoint(right + 40, 200));
  EXPECT_EQ(std::to_string(right + 40), Attr(Field("num"), "screen_width"));
  EXPECT_EQ(0, View()->Layout()->DragState());
  EXPECT_FALSE(app->m_pDoc->IsModified());
  // A click on a row selects its record and keeps a copy of it.
  View()->OnLButtonDown(0, CPoint(30, CNxColumnLayout::RowTop(2) + 5));
  EXPECT_TRUE(Client().GetRecord(2).IsSelected());
  EXPECT_FALSE(Client().GetRecord(0).IsSelected());
  EXPECT_STREQ(Client().GetRecord(2).GetField("num"), View()->ClickedRecord().GetField("num"));
}

TEST_F(AuditraViewTest, PrintsThreePagesToPdfAndPutsTheScreenPageBack)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  // Rows per printed page as the view will count them on the printer's DC.
  // Each page of records prints as the grid's strips of columns.
  const int rows = RowsPerPrintedPage(), strips = int(PrintedStripCount());
  ASSERT_GT(rows, 5);
  ASSERT_GE(strips, 1);
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(2 * rows + rows / 2)));
  Client().GotoBottom();
  Settle();
  std::string screenFirst = Num(0);
  int screenCapacity = Client().Capacity();
  size_t before = MoveBodies().size();

  std::string pdf = reg.dir() + "/log.pdf";
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) { dlg.PrintTo(pdf.c_str()); });
  NxFrameDriver d(Frame());
  ASSERT_TRUE(d.Command(ID_FILE_PRINT));
  EXPECT_EQ(3 * strips, NxPdfPageCount(pdf.c_str()));
  std::vector<std::string> bodies = LastBodies(before);
  ASSERT_EQ(3u, bodies.size());
  std::string r = std::to_string(rows);
  EXPECT_EQ(Move("By-Records", "0", "sync_page_forward", rows, "true"), bodies[0]);
  EXPECT_EQ(Move("By-Records", std::to_string(rows - 1), "sync_page_forward", rows, "false"), bodies[1]);
  EXPECT_EQ(Move("By-Records", std::to_string(2 * rows - 1), "sync_page_forward", rows, "false"), bodies[2]);
  // The screen's page is back as it was.
  EXPECT_FALSE(View()->IsPrinting());
  EXPECT_EQ(screenCapacity, Client().Capacity());
  EXPECT_EQ(screenFirst, Num(0));
  EXPECT_TRUE(Client().IsEndOfFile());
}

// The preview of a log of a million records opens at once on its first
// page, worth looking at, and offers the next one: only the pages shown
// are fetched.
TEST_F(AuditraViewTest, PreviewOpensOnAFirstPageWorthLookingAt)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  const size_t before = MoveBodies().size();
  NxFrameDriver d(Frame());
  ASSERT_TRUE(d.Command(ID_FILE_PRINT_PREVIEW));
  CPreviewView *preview = CPreviewView::NxActive(View());
  ASSERT_NE(nullptr, preview);
  EXPECT_EQ(1u, preview->NxCurrentPage());
  EXPECT_TRUE(preview->GetDlgItem(NX_ID_PREVIEW_NEXT)->IsWindowEnabled());
  EXPECT_LE(MoveBodies().size(), before + 2) << "the first page of records, and at most the next";
  EXPECT_GT(preview->NxInkCount(), 1000);
  if (!getenv("NX_TEST_BINARY_DIR"))
    setenv("NX_TEST_BINARY_DIR", NX_BINARY_DIR, 0);
  std::string png = std::string(getenv("NX_TEST_BINARY_DIR")) + "/auditra_print_page.png";
  EXPECT_TRUE(preview->NxSavePagePng(png.c_str()));
  preview->NxClose();
  EXPECT_FALSE(View()->IsPrinting());
  // Printing is not offered in Active mode.
  View()->SetActiveMode(true);
  EXPECT_FALSE(d.Command(ID_FILE_PRINT));
  View()->SetActiveMode(false);
}

TEST_F(AuditraViewTest, ActiveModeScalesTheFileSize)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  struct Case {
    const char *filesize;
    bool active;
    int64_t stored;
  } cases[] = {{"5", true, 4000}, {"0", true, 0}, {"-3", true, 1000}, {"1", true, 0},
               {"5", false, 5},    {"-3", false, -3}};
  for (const Case &c : cases) {
    View()->SetActiveMode(c.active);
    NxSet *n = Parse(std::string("(n :status (done) :body (:user_event (options) :number_of_results (0)") +
                     " :filesize (" + c.filesize + ")))");
    ASSERT_NE(nullptr, n);
    boxes.Answer(IDOK);  // "No records ... match this options"
    Client().OnNotification(n);
    nxset_release(n);
    EXPECT_EQ(c.stored, Client().FileSize()) << c.filesize << " " << c.active;
  }
  View()->SetActiveMode(false);
}

TEST_F(AuditraViewTest, OnlinePollRunsOnlyWhenItsConditionsHold)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  struct Case {
    bool active, atEnd, online;
    const char *log;
    bool runs;
  } cases[] = {
      {false, true, true, "nx.log", true},   {false, true, true, "nx.alog", true},
      {false, false, true, "nx.log", false}, {false, true, false, "nx.log", false},
      {false, true, true, "old.log", false}, {true, false, true, "nx.vlog", true},
      {true, false, false, "nx.vlog", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.log) + (c.active ? " active" : "") + (c.atEnd ? " end" : "") +
                 (c.online ? " online" : ""));
    Client().SetOnline(false);
    View()->SetActiveMode(false);
    c.atEnd ? Client().GotoBottom() : Client().GotoTop();
    Settle();
    ASSERT_EQ(c.atEnd, Client().IsEndOfFile());
    app->m_pDoc->SetCurrentLogFile(c.log);
    View()->SetActiveMode(c.active);
    nxobj_set(View()->GetOptions(), "online", c.online ? "true" : "false");
    Client().SetOnline(c.online);
    Client().Refresh();  // the change to idle starts the poll when it is due
    Settle();
    EXPECT_EQ(c.runs, Client().IsOnlineTimerRunning());
  }
  // The poll itself: at the end of the live log it asks for what follows the last record.
  View()->SetActiveMode(false);
  app->m_pDoc->SetCurrentLogFile("nx.log");
  nxobj_set(View()->GetOptions(), "online", "true");
  Client().GotoBottom();
  Settle();
  ASSERT_TRUE(Client().IsOnlineTimerRunning());
  size_t before = MoveBodies().size();
  clock.Advance(5000);
  while (NxPumpMessage(NX_MSG_TIMER)) {
  }
  Settle();
  std::vector<std::string> bodies = LastBodies(before);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_EQ("not_before=999999 " + Move("To-End", "last", "goto_bottom_online", -Client().Capacity(), "true"),
            bodies[0]);
}

TEST_F(AuditraViewTest, FileFindAndIntruderEventsSendTheirBodies)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver d(Frame());
  int cap = Client().Capacity();
  size_t before = MoveBodies().size();
  // New and Purge ask first; Cancel sends nothing.
  boxes.Answer(IDCANCEL);
  ASSERT_TRUE(d.Command(ID_LOGFILE_PURGE));
  Settle();
  EXPECT_EQ(before, MoveBodies().size());
  boxes.Answer(IDOK);
  boxes.Answer(IDOK);  // where the old log was kept
  ASSERT_TRUE(d.Command(ID_LOGFILE_NEW));
  Settle();
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ("The Log File was saved as nx-saved-1.log", boxes.Shown().back().text);
  Client().SaveLogFileAs("kept.log");
  Settle();
  Client().SelectSlot(3);
  NxSet *find = Parse("(by-pattern :field (src) :pattern (10.0.*))");
  Client().Search(find);
  nxset_release(find);
  Settle();
  // No connection 77 is logged: the server answers src -1.
  boxes.Answer(IDOK);
  Client().GetIntruder("77");
  Settle();
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ("The intruder wasn't found.\n", boxes.Shown().back().text);
  std::vector<std::string> bodies = LastBodies(before);
  ASSERT_GE(bodies.size(), 5u);
  EXPECT_EQ("parameter_type=file_records_new active_file=true user_event=file_records_new", bodies[0]);
  // After the new file the page fills again from its start.
  EXPECT_EQ(Move("By-Records", "0", "resize", cap, "true"), bodies[1]);
  EXPECT_EQ("parameter_type=file_records_save file_records_save=kept.log " +
                Move("By-Records", "0", "setup_without_get_records", 0, "true"),
            bodies[2]);
  EXPECT_EQ("parameter_type=by-pattern by-pattern{} " + Move("By-Records", "3", "search", cap, "false"), bodies[3]);
  EXPECT_EQ("parameter_type=get_intruder get_intruder{} " +
                Move("By-Records", "0", "get_intruder", 0, "true"),
            bodies[4]);
  // The find set goes unnamed under its kind.
  std::string search = MoveBodies()[before + 3];
  EXPECT_NE(std::string::npos, search.find("pattern")) << search;
  // Open names the file; Active mode follows the name.
  ASSERT_EQ("ok", server.Command("log nx.vlog=40"));
  before = MoveBodies().size();
  Client().OpenLogFile("nx.vlog");
  Settle();
  bodies = LastBodies(before);
  ASSERT_GE(bodies.size(), 1u);
  EXPECT_EQ("parameter_type=file_records_open file_records_open=nx.vlog user_event=file_records_open", bodies[0]);
  EXPECT_TRUE(View()->IsActiveMode());
  EXPECT_EQ("nx.vlog", std::string(app->m_pDoc->GetCurrentLogFile()));
}

TEST_F(AuditraViewTest, ServerMessagesAndErrorsAreShownAndTheQueueGoesOn)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_EQ("ok", server.Command("logfault print=Log_switched"));
  boxes.Answer(IDOK);
  Client().PageForward();
  Settle();
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ("Log_switched", boxes.Shown().back().text);
  EXPECT_EQ(MB_ICONINFORMATION, boxes.Shown().back().icon());
  ASSERT_EQ("ok", server.Command("logfault error=No_such_log"));
  std::string first = Num(0);
  boxes.Answer(IDOK).Answer(IDOK);
  size_t shown = boxes.Shown().size();
  Client().PageForward();
  Client().GotoTop();  // queued behind the failing request, and failing too
  Settle();
  ASSERT_EQ(shown + 2, boxes.Shown().size());
  // The refusal says what was refused, before the server's reason.
  EXPECT_EQ("The server refused to send the log records:\nNo_such_log", boxes.Shown()[shown].text);
  EXPECT_EQ("The server refused to send the log records:\nNo_such_log", boxes.Shown().back().text);
  EXPECT_EQ(MB_ICONWARNING, boxes.Shown().back().icon());
  EXPECT_FALSE(Client().IsBusy());
  EXPECT_EQ(0u, Client().QueueLength());
  EXPECT_EQ(first, Num(0));  // the error placed nothing
  ASSERT_EQ("ok", server.Command("logfault"));
}

// The reload's steps show in the status bar while they run; once it is
// done the bar is back at the viewer's idle word, as before the notice.
TEST_F(AuditraViewTest, UpdateNoticeReloadsTheStoreAfterTheRequest)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  const std::string idle(NxFrameDriver(Frame()).PaneText(0));
  std::vector<std::string> subjects = Subjects();
  EXPECT_EQ(1, std::count(subjects.begin(), subjects.end(), "register-service"));
  size_t before = server.Requests().size();
  ASSERT_EQ("ok", server.Command("notify subject=nxm-update-data"));
  PumpUntil([&] { return server.Requests().size() > before; });
  Settle();
  subjects = Subjects();
  std::vector<std::string> after(subjects.begin() + long(before), subjects.end());
  EXPECT_NE(after.end(), std::find_if(after.begin(), after.end(), [](const std::string &s) {
              return s.rfind("load-", 0) == 0;
            })) << "the store reloads its objects";
  NxUiDriver::Settle();
  EXPECT_EQ(idle, std::string(NxFrameDriver(Frame()).PaneText(0))) << "a step of the reload stayed in the status bar";
}

TEST_F(AuditraViewTest, KeepAliveGoesAsOneNumberedRequestWithoutReplyPerPeriod)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  GetSession()->SetServerRelease(3, 0);
  size_t before = server.Requests().size();
  for (int period = 0; period < 2; ++period) {
    clock.Advance(180000);
    while (NxPumpMessage(NX_MSG_TIMER)) {
    }
  }
  server.WaitRequests(before + 2);
  std::vector<std::string> seqs;
  for (auto &r : server.Requests()) {
    NxSet *s = nxset_from_string(r.second.c_str());
    if (!s)
      continue;
    nxset_addref(s);
    if (std::string(nxobj_get(s, "subject")) == "keep-alive") {
      EXPECT_EQ("command", std::string(nxobj_get(s, "type")));
      EXPECT_EQ("true", std::string(nxobj_get(s, "no-reply")));
      EXPECT_EQ(nullptr, s->Find(NxAtom("body")));
      seqs.push_back(nxobj_get(s, "seq"));
    }
    nxset_release(s);
  }
  ASSERT_EQ(2u, seqs.size());
  EXPECT_NE("", seqs[0]);
  EXPECT_NE(seqs[0], seqs[1]);
}

}  // namespace

namespace {

TEST_F(AuditraViewTest, ThePageShowsActionSymbolsAndTheColumnMenuHidesItsColumn)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  CRecordingDC dc(1400, 400);
  View()->NxDrawInto(&dc);
  std::vector<CString> pictures = dc.PictureNames();
  auto has = [&](const char *name) {
    return std::any_of(pictures.begin(), pictures.end(),
                       [&](const CString &p) { return strcasecmp(p.GetString(), name) == 0; });
  };
  EXPECT_TRUE(has("symbol_accept"));
  EXPECT_TRUE(has("symbol_log"));

  // A right click on a column's header band opens the column menu; Hide hides it.
  CAuditraColumnLayout *layout = View()->Layout();
  int index = layout->FindColumn("time");
  ASSERT_GE(index, 0);
  int left = 0;
  for (int i = 0; i < index; ++i)
    left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
  NxPopupMenuScript menus;
  menus.Pick(ID_COLUMN_HIDE, [](const std::vector<NxMenuItemInfo> &items) {
    ASSERT_EQ(4u, items.size());
    EXPECT_EQ("&Hide", std::string(items[0].text));
    EXPECT_EQ("&Width...", std::string(items[3].text));
  });
  View()->OnRButtonDown(0, CPoint(left + 5, 200));
  Pump();
  EXPECT_EQ(index, View()->RightClickedColumn());
  EXPECT_FALSE(layout->IsColumnShown(index));
  EXPECT_TRUE(app->m_pDoc->IsModified());
  // On a border pixel there is no column, so no menu (an answer left would fail).
  View()->OnRButtonDown(0, CPoint(layout->GetColumnWidthAt(0), 200));
}

TEST_F(AuditraViewTest, ColumnMenusStopAtIndex30)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxSet *fields = app->m_pDoc->GetLogProps()->Find(NxAtom("fields"));
  ASSERT_NE(nullptr, fields);
  while (fields->Count() < 33) {
    std::string name = "extra" + std::to_string(fields->Count());
    NxSet *entry = new NxSet(NxAtom(""));
    fields->Add(NxAtom(name.c_str()), entry);
  }
  View()->OnUpdate(nullptr, 2, nullptr);
  Settle();
  EXPECT_EQ(33, View()->Layout()->GetColumnCount());
  std::vector<NxMenuItemInfo> items = SubItems(2, 7);
  ASSERT_EQ(31u + 2u, items.size());
  EXPECT_EQ(UINT(ID_VISIBLE_FIRST + 30), items.back().id);
  // The last columns still have their right-click menu.
  EXPECT_NE(nullptr, View()->Layout()->GetColumn(32));
}

}  // namespace

namespace {

TEST_F(AuditraViewTest, OnlineOnInActiveModeReloadsAtOnce)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver d(Frame());
  View()->SetActiveMode(true);
  nxobj_set(View()->GetOptions(), "online", "false");
  View()->OnLButtonDown(0, CPoint(30, CNxColumnLayout::RowTop(1) + 5));
  ASSERT_NE(nullptr, View()->ClickedRecord().Set());
  size_t before = MoveBodies().size();
  ASSERT_TRUE(d.Command(ID_ONLINE));
  Settle();
  std::vector<std::string> bodies = LastBodies(before);
  ASSERT_EQ(1u, bodies.size());
  EXPECT_NE(std::string::npos, bodies[0].find("user_event=refresh")) << bodies[0];
  EXPECT_EQ(nullptr, View()->ClickedRecord().Set());
  EXPECT_TRUE(View()->IsOnline());
  EXPECT_TRUE(app->m_pDoc->IsModified());
  // A row click in Active mode switches it off again.
  View()->OnLButtonDown(0, CPoint(30, CNxColumnLayout::RowTop(0) + 5));
  EXPECT_FALSE(View()->IsOnline());
  View()->SetActiveMode(false);
}

}  // namespace

namespace {

// A right click on a column's header opens its menu; while the menu is open
// the screen shows that header cell highlighted, and normal again after.
TEST_F(AuditraViewTest, TheRightClickedHeaderIsHighlightedWhileItsMenuIsOpen)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  CAuditraColumnLayout *layout = View()->Layout();
  int index = layout->FindColumn("time");
  ASSERT_GE(index, 0);
  int left = 0;
  for (int i = 0; i < index; ++i)
    left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
  CRect header(left + 2, 2, left + layout->GetColumnWidthAt(index) - 3, CNxColumnLayout::kHeaderHeight - 3);
  CRect other(2, 2, layout->GetColumnWidthAt(0) - 3, CNxColumnLayout::kHeaderHeight - 3);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  auto share = [&](const CRect &r) {
    std::vector<COLORREF> px = NxUiDriver::ShownPixels(View(), r);
    return px.empty() ? 0.0 : double(std::count(px.begin(), px.end(), highlight)) / double(px.size());
  };
  EXPECT_LT(share(header), 0.1);
  double whileOpen = 0, otherWhileOpen = 1;
  NxPopupMenuPicks menus;
  menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &) {
    whileOpen = share(header);
    otherWhileOpen = share(other);
  });
  NxUiDriver person(Frame());
  person.RightClick(View(), CPoint(left + 10, CNxColumnLayout::kHeaderHeight / 2));
  NxUiDriver::Settle();
  EXPECT_GT(whileOpen, 0.6) << "the clicked header cell is highlighted while its menu is open";
  EXPECT_LT(otherWhileOpen, 0.1) << "only that one";
  EXPECT_LT(share(header), 0.1) << "normal again once the menu is closed";
  EXPECT_EQ(index, View()->RightClickedColumn());
}

}  // namespace

namespace {

// Resting on a menu item shows its prompt in the status bar; the idle text
// comes back when the menu closes.
TEST_F(AuditraViewTest, MenuItemsShowTheirPromptInTheStatusBar)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver person(Frame());
  EXPECT_EQ("Print the records", std::string(person.MenuPrompt(ID_FILE_PRINT)));
  EXPECT_EQ("Go to the first record", std::string(person.MenuPrompt(ID_GOTO_TOP)));
  CString idle;
  idle.LoadString(AFX_IDS_IDLEMESSAGE);
  auto *bar = DYNAMIC_DOWNCAST(CStatusBar, Frame()->GetMessageBar());
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(std::string(idle), std::string(bar->GetPaneText(0)));
}

}  // namespace
