// What the status view shows a person after a real start against the test
// server: the colours of the tiles' product lines, the state pictures of the
// details rows, and where the Alerts window comes up.
#include "appfixture.h"
#include "nodeboard/ssalerts.h"
#include "nodeboard/sshandlers.h"
#include "platform/test/dialogscript.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"

namespace {

class ViewLookTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_TRUE(app->InitInstance());
    settle();
  }
  CSsView *view() { return app->m_view; }
};

// In icon mode every product line of a product in order is drawn in the
// window's text colour, the bandwidth and compression products as well as
// the firewall; a product out of order is drawn red.
TEST_F(ViewLookTest, TilesDrawEveryProductInOrderInTheTextColourAndTroubleRed)
{
  frame()->MoveWindow(0, 0, 9 * CSsView::kTileWidth + 40, 900);
  NxFrameDriver d(frame());
  ASSERT_TRUE(d.Command(ID_NB_ICONS_VIEW));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  CSsModuleTable &table = app->m_doc->Table();
  const int n = view()->TilesPerRow(), h = view()->TileHeight();
  CRect client;
  view()->GetClientRect(&client);
  CRecordingDC dc(client.Width(), client.Height());
  view()->NxDrawInto(&dc);

  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), trouble = RGB(255, 0, 0);
  const std::vector<NxDcOp> texts = dc.Texts();
  int inOrderOthers = 0, checked = 0;
  for (int i = 0; i < table.DisplayCount(); ++i) {
    int x = (i % n) * CSsView::kTileWidth, y = (i / n) * h;
    if (y + h > client.bottom)
      break;
    std::vector<CSsTileEntry> lines;
    table.TileData(i, lines);
    // The product lines drawn in this tile, top to bottom.
    std::vector<const NxDcOp *> drawn;
    for (const NxDcOp &op : texts)
      if (op.rect.left >= x && op.rect.right <= x + CSsView::kTileWidth && op.rect.top >= y + 63 &&
          op.rect.bottom <= y + h)
        drawn.push_back(&op);
    size_t at = 0;
    for (size_t p = 1; p < lines.size(); ++p) {
      if (lines[p].text.IsEmpty())
        continue;
      ASSERT_LT(at, drawn.size()) << "tile " << i;
      const NxDcOp &op = *drawn[at++];
      EXPECT_EQ(lines[p].text, op.text) << "tile " << i;
      bool inOrder = lines[p].text == "Installed" || lines[p].text == "Active" || lines[p].text == "Standby";
      EXPECT_EQ(inOrder ? text : trouble, op.textColour) << "tile " << i << " product " << p << " " << op.text.GetString();
      ++checked;
      if (inOrder && (p == 2 || p == 3))
        ++inOrderOthers;
    }
  }
  EXPECT_GT(checked, 10);
  EXPECT_GT(inOrderOthers, 0) << "no bandwidth or compression product in order among the tiles";
}

// Each details row begins with its module's state picture: rows of one state
// show the same picture, rows of different states different ones, and the
// name follows it.
TEST_F(ViewLookTest, DetailsRowsShowTheirStatePictureBeforeTheName)
{
  frame()->MoveWindow(0, 0, 1000, 900);
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  CSsStatusListCtrl &list = view()->List();
  CSsModuleTable &table = app->m_doc->Table();
  std::map<int, std::vector<COLORREF>> pictureOfState;
  int compared = 0;
  CRect client;
  list.GetClientRect(&client);
  const std::vector<COLORREF> shot = NxWindowPixels(&list, client);
  auto pixel = [&](int x, int y) { return shot[size_t(y - client.top) * size_t(client.Width()) + size_t(x - client.left)]; };
  for (int r = 1; r < list.GetItemCount(); ++r) {  // row 0 is drawn selected
    CRect row;
    ASSERT_TRUE(list.GetItemRect(r, &row, LVIR_BOUNDS));
    if (row.bottom > client.bottom)
      break;
    std::vector<COLORREF> square;
    int top = row.top + (row.Height() - 16) / 2;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        square.push_back(pixel(row.left + 2 + x, top + y));
    int state = table.DisplayRecord(r)->state;
    auto found = pictureOfState.find(state);
    if (found == pictureOfState.end())
      pictureOfState[state] = square;
    else {
      EXPECT_EQ(found->second, square) << "row " << r;
      ++compared;
    }
  }
  ASSERT_GE(pictureOfState.size(), 2u) << "the generated modules have rows read and rows with a problem";
  EXPECT_GT(compared, 0);
  for (auto a = pictureOfState.begin(); a != pictureOfState.end(); ++a)
    for (auto b = std::next(a); b != pictureOfState.end(); ++b)
      EXPECT_NE(a->second, b->second) << "states " << a->first << " and " << b->first;
  // None is the bare background.
  for (auto &entry : pictureOfState) {
    int differ = 0;
    for (COLORREF c : entry.second)
      differ += c != GetSysColor(COLOR_WINDOW);
    EXPECT_GT(differ, 20) << "state " << entry.first;
  }
}

// The Alerts window has no parent; it comes up over the main window, not at
// the screen's corner over the menu bar.
TEST_F(ViewLookTest, AlertsComeUpOverTheMainWindow)
{
  frame()->MoveWindow(200, 150, 900, 640);
  NxFrameDriver d(frame());
  ASSERT_TRUE(d.Command(ID_NB_ALERTS));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  CSsAlertsDlg *alerts = view()->Alerts();
  ASSERT_NE(nullptr, alerts);
  ASSERT_TRUE(alerts->IsWindowVisible());
  CRect main, own;
  frame()->GetWindowRect(&main);
  alerts->GetWindowRect(&own);
  EXPECT_NEAR(main.CenterPoint().x, own.CenterPoint().x, 2);
  EXPECT_NEAR(main.CenterPoint().y, own.CenterPoint().y, 2);
  // Moved by the user, it comes up again where it was left.
  alerts->MoveWindow(20, 30, own.Width(), own.Height());
  alerts->ShowWindow(SW_HIDE);
  ASSERT_TRUE(d.Command(ID_NB_ALERTS));
  alerts->GetWindowRect(&own);
  EXPECT_EQ(CPoint(20, 30), own.TopLeft());
}

// The bandwidth product's columns show the queues the server sends for each
// module where the product is installed, and the firewall's columns keep
// their own fields.
TEST_F(ViewLookTest, TheBandwidthColumnsShowTheQueuesTheServerSends)
{
  CSsStatusListCtrl &list = view()->List();
  CSsModuleTable &table = app->m_doc->Table();
  std::vector<CSsGroupDescriptor> groups;
  table.GroupDescriptors(groups);
  int qd = -1;
  for (size_t g = 0; g < groups.size(); ++g)
    if (groups[g].name == "Quaydam")
      qd = int(g);
  ASSERT_GE(qd, 0);
  const int first = groups[size_t(qd)].first;
  ASSERT_EQ(first + 5, groups[size_t(qd)].last) << "state, status, policy and three queues";
  auto isNumber = [](const CString &text) {
    return !text.IsEmpty() && std::all_of(text.GetString(), text.GetString() + text.GetLength(),
                                          [](char c) { return c >= '0' && c <= '9'; });
  };
  int installed = 0;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    if (list.GetItemText(r, first + 1) != "Installed")
      continue;
    ++installed;
    EXPECT_EQ("Standard", std::string(list.GetItemText(r, first + 2))) << r;
    for (int c = first + 3; c <= first + 5; ++c)
      EXPECT_TRUE(isNumber(list.GetItemText(r, c))) << "row " << r << " column " << c << ": \""
                                                   << list.GetItemText(r, c).GetString() << "\"";
  }
  EXPECT_GT(installed, 0);
}

// The About box names the program, and its build label can be read: navy
// letters on a light ground, not on the navy picture.
TEST_F(ViewLookTest, TheAboutBoxNamesTheProgramAndItsBuildCanBeRead)
{
  NxUiDriver ui(frame());
  NxDialogScript script;
  script.Expect(NX_IDD_VIEWER_ABOUT, [&](NxDialogDriver &d) {
    CString caption;
    d.Window()->GetWindowText(caption);
    EXPECT_EQ("About Norvane System Status", std::string(caption));
    d.Window()->ShowWindow(SW_SHOW);
    const std::vector<COLORREF> shot = NxWindowPixels(d.Window(), CRect(CViewerAboutDlg::kLabelRect));
    ASSERT_FALSE(shot.empty());
    int ink = 0, light = 0;
    for (COLORREF c : shot) {
      int brightness = GetRValue(c) + GetGValue(c) + GetBValue(c);
      ink += brightness < 200 ? 1 : 0;
      light += brightness > 600 ? 1 : 0;
    }
    EXPECT_GT(ink, 20) << "the build text is drawn";
    EXPECT_GT(light, int(shot.size()) / 2) << "the text stands on a light ground";
    NxSaveWindowPng(d.Window(), "nodeboard_about.png");
    d.Click(IDOK);
  });
  ASSERT_TRUE(ui.PickMenu(ID_APP_ABOUT));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ(0u, script.Remaining());
}

}  // namespace

namespace {

// Switching modes with the tool bar: the screen shows at once one pressed
// view button, the mode's, without the pointer passing over the other.
TEST_F(ViewLookTest, OneViewButtonLooksPressedRightAfterEachSwitch)
{
  NxUiDriver person(frame());
  CWnd *bar = frame()->GetDlgItem(AFX_IDW_TOOLBAR);
  ASSERT_NE(nullptr, bar);
  for (UINT mode : {ID_NB_ICONS_VIEW, ID_NB_DETAILS_VIEW, ID_NB_ICONS_VIEW}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(person.PressToolButton(mode));
    NxUiDriver::Settle();
    EXPECT_TRUE(person.ToolButtonChecked(mode));
    EXPECT_FALSE(person.ToolButtonChecked(mode == ID_NB_ICONS_VIEW ? ID_NB_DETAILS_VIEW : ID_NB_ICONS_VIEW));
    EXPECT_TRUE(NxUiDriver::ShowsLatest(bar)) << "the tool bar shows the buttons' new states";
  }
}

}  // namespace
