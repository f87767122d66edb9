// Choosing the modules shown and updated, and the automatic update, through
// the view's commands and their dialogs, with the update timer on the
// manual clock.
#include "appfixture.h"

#include <fstream>
#include <sstream>

#include "nodeboard/ssseldlg.h"
#include "platform/test/dialogscript.h"
#include "platform/test/listwork.h"
#include "platform/test/uidriver.h"
#include "platform/test/windowshot.h"
#include "tests/support/filetext.h"

namespace {

class SelectionTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_TRUE(app->InitInstance());
    settle();
  }
  static std::string Caption(NxDialogDriver &d)
  {
    CString text;
    d.Window()->GetWindowText(text);
    return text.GetString();
  }
  static CCheckListBox &ListOf(NxDialogDriver &d) { return static_cast<CSsSelectModulesDlg *>(d.Dialog())->m_list; }
  static std::vector<std::string> Labels(CCheckListBox &list)
  {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
      CString text;
      list.GetText(i, text);
      out.push_back(text.GetString());
    }
    return out;
  }
  size_t fetches()
  {
    auto s = subjects();
    return size_t(std::count(s.begin(), s.end(), "fetch-product-statuses"));
  }
  void pumpAll()
  {
    while (NxPumpMessage(NX_MSG_ALL)) {}
  }
  int rowOf(const char *name)
  {
    for (int r = 0; r < app->m_view->List().GetItemCount(); ++r)
      if (app->m_view->List().GetItemText(r, 0) == name)
        return r;
    return -1;
  }
};

TEST_F(SelectionTest, ShowHideHidesUncheckedModulesAndShowingOneAgainIncludesItInTheUpdate)
{
  NxFrameDriver frameDriver(frame());
  CSsDoc *doc = app->m_doc;
  const std::string victim = doc->Modules()[3]->name.GetString();
  doc->SetModuleFlag(0, victim.c_str(), 0);  // left out of the automatic update too
  int builds = doc->Table().DisplayBuildCount();
  {
    NxDialogScript script;
    script.Expect(IDD_NB_SELECT_MODULES, [&](NxDialogDriver &d) {
      EXPECT_EQ("Show/Hide Objects", Caption(d));
      CCheckListBox &list = ListOf(d);
      ASSERT_EQ(24, list.GetCount());
      for (int i = 0; i < 24; ++i)
        EXPECT_EQ(1, list.GetCheck(i)) << i;
      d.Click(IDC_SEL_CLEAR);
      EXPECT_EQ(0, list.GetCheck(5));
      d.Click(IDC_SEL_ALL);
      EXPECT_EQ(1, list.GetCheck(5));
      d.ClickItem(IDC_SEL_LIST, 3, 4);  // the check column
      EXPECT_EQ(0, list.GetCheck(3));
      d.Click(IDOK);
    });
    EXPECT_TRUE(frameDriver.Command(ID_NB_SHOW_HIDE));
  }
  EXPECT_EQ(nullptr, doc->m_selectDlg);
  // The 24 checks rebuilt the display list once, not once per module.
  EXPECT_EQ(builds + 1, doc->Table().DisplayBuildCount());
  EXPECT_EQ(0, doc->FindEntry(victim.c_str())->shown);
  EXPECT_EQ(0, doc->Table().IsShown(victim.c_str()));
  EXPECT_EQ(23, app->m_view->List().GetItemCount());
  EXPECT_EQ(-1, rowOf(victim.c_str()));
  {
    NxDialogScript script;
    script.Expect(IDD_NB_SELECT_MODULES, [&](NxDialogDriver &d) {
      CCheckListBox &list = ListOf(d);
      ASSERT_EQ(24, list.GetCount());  // hidden ones are listed, unchecked
      EXPECT_EQ(0, list.GetCheck(3));
      d.ClickItem(IDC_SEL_LIST, 3, 4);
      d.Click(IDOK);
    });
    EXPECT_TRUE(frameDriver.Command(ID_NB_SHOW_HIDE));
  }
  EXPECT_EQ(1, doc->FindEntry(victim.c_str())->shown);
  EXPECT_EQ(1, doc->FindEntry(victim.c_str())->updated);
  EXPECT_EQ(24, app->m_view->List().GetItemCount());
  EXPECT_NE(-1, rowOf(victim.c_str()));
}

TEST_F(SelectionTest, CancelChangesNothingAndTheOpenListFollowsTheModuleList)
{
  NxFrameDriver frameDriver(frame());
  CSsDoc *doc = app->m_doc;
  // The server's database shrinks while the dialog is open.
  char tmpl[] = "/tmp/nb-sel-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  std::string smaller = tmpl, error;
  ASSERT_TRUE(nxtest::GenerateModules(20, smaller, error)) << error;
  NxDialogScript script;
  script.Expect(IDD_NB_SELECT_MODULES, [&](NxDialogDriver &d) {
    ASSERT_EQ(doc->m_selectDlg, d.Dialog());
    d.ClickItem(IDC_SEL_LIST, 0, 4);
    ASSERT_EQ(0u, server.Command("database " + smaller).find("ok "));
    ASSERT_EQ("ok", server.Command("statusfile " + smaller + "/candidates.nxs"));
    doc->ReloadModules();
    EXPECT_EQ(20, ListOf(d).GetCount());
    EXPECT_EQ(1, ListOf(d).GetCheck(0));  // filled anew
    d.ClickItem(IDC_SEL_LIST, 1, 4);
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(frameDriver.Command(ID_NB_SHOW_HIDE));
  settle();
  for (CSsModuleEntry *e : doc->Modules())
    EXPECT_EQ(1, e->shown) << e->name.GetString();
  std::error_code ec;
  std::filesystem::remove_all(smaller, ec);
}

// The server's module list leaves gw00005 out and then lists it again
// (another administrator's changes, told by notices): Show/Hide Objects
// lists it back in its place, in the grid's order, not at its end.
TEST_F(SelectionTest, AModuleListedAgainIsBackInItsPlaceInShowHide)
{
  NxUiDriver ui(frame());
  auto listed = [&] {
    std::vector<std::string> out;
    NxDialogScript script;
    script.Expect(IDD_NB_SELECT_MODULES, [&](NxDialogDriver &d) {
      out = Labels(ListOf(d));
      d.Click(IDCANCEL);
    });
    EXPECT_TRUE(ui.PickMenu(ID_NB_SHOW_HIDE));
    settle();
    return out;
  };
  auto rows = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < app->m_view->List().GetItemCount(); ++r)
      out.push_back(app->m_view->List().GetItemText(r, 0).GetString());
    return out;
  };
  const std::vector<std::string> before = listed(), grid = rows();
  ASSERT_EQ(24u, before.size());
  ASSERT_EQ("gw00005", before[4]);
  const std::string all = dbDir + "/candidates.nxs", fewer = dbDir + "/fewer.nxs";
  std::istringstream lines(nxtest::FileText(all));
  std::ofstream out(fewer);
  for (std::string line; std::getline(lines, line);)
    if (line.find("(gw00005 ") == std::string::npos)
      out << line << "\n";
  out.close();
  ASSERT_EQ("ok", server.Command("statusfile " + fewer));
  ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
  pumpUntil([&] { return !app->m_doc->FindEntry("gw00005"); });
  settle();
  EXPECT_EQ(23u, listed().size());
  ASSERT_EQ("ok", server.Command("statusfile " + all));
  ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
  pumpUntil([&] { return app->m_doc->FindEntry("gw00005") != nullptr; });
  settle();
  EXPECT_EQ(grid, rows());
  EXPECT_EQ(before, listed());
}

TEST_F(SelectionTest, UpdateModeListsShownModulesAndMatchesItemsByLabel)
{
  CSsDoc *doc = app->m_doc;
  const auto &modules = doc->Modules();
  const std::string hidden = modules[1]->name.GetString(), third = modules[2]->name.GetString(),
                    fifth = modules[4]->name.GetString();
  doc->SetModuleFlag(1, hidden.c_str(), 0);
  doc->SetModuleFlag(0, fifth.c_str(), 0);
  CSsSelectModulesDlg dlg(doc, 0);
  NxDialogScript script;
  script.Expect(IDD_NB_SELECT_MODULES, [&](NxDialogDriver &d) {
    EXPECT_EQ("Automatic Update", Caption(d));
    CCheckListBox &list = ListOf(d);
    auto labels = Labels(list);
    ASSERT_EQ(23u, labels.size());
    EXPECT_EQ(labels.end(), std::find(labels.begin(), labels.end(), hidden));
    // Item 1 is the third module: the hidden one is not listed.
    EXPECT_EQ(third, labels[1]);
    EXPECT_EQ(0, list.GetCheck(3));  // the fifth module, not updated
    d.ClickItem(IDC_SEL_LIST, 1, 4);
    d.ClickItem(IDC_SEL_LIST, 3, 4);
    d.Click(IDOK);
  });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(0, doc->FindEntry(third.c_str())->updated);
  EXPECT_EQ(1, doc->FindEntry(fifth.c_str())->updated);
  EXPECT_EQ(1, doc->FindEntry(hidden.c_str())->updated);  // not listed, not touched
  EXPECT_EQ(0, doc->FindEntry(hidden.c_str())->shown);
}

TEST_F(SelectionTest, AutomaticUpdateRefusesIntervalsOutOfRangeAndDrivesTimerOne)
{
  NxFrameDriver frameDriver(frame());
  CSsDoc *doc = app->m_doc;
  EXPECT_EQ(0u, app->m_view->AutoTimer());
  size_t before = fetches();
  {
    NxDialogScript script;
    script.Expect(IDD_NB_AUTO_UPDATE, [&](NxDialogDriver &d) {
      EXPECT_EQ("Automatic Update", Caption(d));
      EXPECT_EQ(0, d.Check(IDC_SEL_ENABLED));
      EXPECT_EQ("1", std::string(d.Text(IDC_SEL_INTERVAL)));
      for (int id : {IDC_SEL_INTERVAL, IDC_SEL_ALL, IDC_SEL_CLEAR, IDC_SEL_LIST})
        EXPECT_FALSE(d.Enabled(id)) << id;
      d.Click(IDC_SEL_ENABLED);
      for (int id : {IDC_SEL_INTERVAL, IDC_SEL_ALL, IDC_SEL_CLEAR, IDC_SEL_LIST})
        EXPECT_TRUE(d.Enabled(id)) << id;
      for (const char *refused : {"0", "61"}) {
        boxes.Answer(IDOK);
        d.Type(IDC_SEL_INTERVAL, refused);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen()) << refused;
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_EQ("Please enter an integer between 1 and 60.", boxes.Shown().back().text);
      }
      EXPECT_EQ(0, doc->m_autoEnabled);  // nothing taken yet
      d.Type(IDC_SEL_INTERVAL, "2");
      d.Click(IDOK);
    });
    EXPECT_TRUE(frameDriver.Command(ID_NB_AUTO_UPDATE));
  }
  settle();
  EXPECT_EQ(2, doc->m_autoInterval);
  EXPECT_EQ(1, doc->m_autoEnabled);
  EXPECT_EQ(before + 1, fetches());
  EXPECT_NE(0u, app->m_view->AutoTimer());

  // Nothing before two minutes; then the due modules are asked for.
  clock.Advance(119000);
  pumpAll();
  EXPECT_EQ(before + 1, fetches());
  clock.Advance(1000);
  pumpUntil([&] { return fetches() == before + 2; });
  settle();

  // Switched off: the timer stops.
  {
    NxDialogScript script;
    script.Expect(IDD_NB_AUTO_UPDATE, [&](NxDialogDriver &d) {
      EXPECT_EQ(1, d.Check(IDC_SEL_ENABLED));
      EXPECT_EQ("2", std::string(d.Text(IDC_SEL_INTERVAL)));
      d.Click(IDC_SEL_ENABLED);
      EXPECT_FALSE(d.Enabled(IDC_SEL_INTERVAL));
      d.Click(IDOK);
    });
    EXPECT_TRUE(frameDriver.Command(ID_NB_AUTO_UPDATE));
  }
  settle();
  EXPECT_EQ(0, doc->m_autoEnabled);
  EXPECT_EQ(0u, app->m_view->AutoTimer());
  size_t after = fetches();
  EXPECT_EQ(before + 3, after);  // the dialog's own request
  clock.Advance(600000);
  pumpAll();
  EXPECT_EQ(after, fetches());

  // On again every minute; a tick while an answer is outstanding sends nothing.
  {
    NxDialogScript script;
    script.Expect(IDD_NB_AUTO_UPDATE, [&](NxDialogDriver &d) {
      d.Click(IDC_SEL_ENABLED);
      d.Type(IDC_SEL_INTERVAL, "1");
      d.Click(IDOK);
    });
    EXPECT_TRUE(frameDriver.Command(ID_NB_AUTO_UPDATE));
  }
  settle();
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses status=ok"));  // no "operation-done" follows
  clock.Advance(60000);
  pumpUntil([&] { return fetches() == after + 2; });
  pumpAll();
  EXPECT_EQ(1, doc->OutstandingFetches());
  clock.Advance(60000);
  pumpAll();
  EXPECT_EQ(after + 2, fetches());
}

// The Automatic Update dialog as a person sees it: the module list stands
// in the dialog, open to clicks, "min." beside the interval, and the checks
// decide which modules the update asks for.
TEST_F(SelectionTest, AutomaticUpdateShowsItsModuleListAndItsChecksChooseTheUpdatedModules)
{
  NxFrameDriver frameDriver(frame());
  CSsDoc *doc = app->m_doc;
  std::vector<std::string> shownNames;
  for (CSsModuleEntry *e : doc->Modules())
    if (e->shown)
      shownNames.push_back(e->name.GetString());
  ASSERT_GE(shownNames.size(), 3u);
  const std::string left = shownNames[1];
  {
    NxDialogScript script;
    script.Expect(IDD_NB_AUTO_UPDATE, [&](NxDialogDriver &d) {
      d.Click(IDC_SEL_ENABLED);
      CCheckListBox &list = ListOf(d);
      EXPECT_TRUE(d.Visible(IDC_SEL_LIST));
      EXPECT_EQ(shownNames, Labels(list));
      CRect client, listRect, edit, minutes;
      d.Window()->GetClientRect(&client);
      list.GetWindowRect(&listRect);
      d.Window()->ScreenToClient(&listRect);
      // Room for several modules, inside the dialog.
      EXPECT_GE(listRect.Height(), 3 * list.GetItemHeight(0));
      EXPECT_GE(listRect.Width(), 80);
      EXPECT_TRUE(client.PtInRect(listRect.TopLeft()) && listRect.bottom <= client.bottom && listRect.right <= client.right);
      // "min." on the interval's line.
      d.Item(IDC_SEL_INTERVAL)->GetWindowRect(&edit);
      d.Item(IDC_SEL_MINUTES)->GetWindowRect(&minutes);
      EXPECT_LT(minutes.top, edit.bottom);
      EXPECT_GT(minutes.bottom, edit.top);
      EXPECT_GE(minutes.left, edit.right);

      d.Click(IDC_SEL_CLEAR);
      for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(0, list.GetCheck(i)) << i;
      d.Click(IDC_SEL_ALL);
      for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(1, list.GetCheck(i)) << i;
      d.ClickItem(IDC_SEL_LIST, 1, 6);  // the check box of the second module
      EXPECT_EQ(0, list.GetCheck(1));
      EXPECT_EQ(1, list.GetCheck(0));
      d.Click(IDOK);
    });
    EXPECT_TRUE(frameDriver.Command(ID_NB_AUTO_UPDATE));
  }
  settle();
  EXPECT_EQ(0, doc->FindEntry(left.c_str())->updated);
  EXPECT_EQ(1, doc->FindEntry(shownNames[0].c_str())->updated);
  EXPECT_EQ(1, doc->m_autoEnabled);
  // The next full request leaves the module out.
  server.Command("clear-requests");
  EXPECT_TRUE(frameDriver.Command(ID_NB_UPDATE_STATUS));
  settle();
  std::string fetch;
  for (auto &r : server.Requests())
    if (r.second.find("fetch-product-statuses") != std::string::npos)
      fetch = r.second;
  ASSERT_FALSE(fetch.empty());
  EXPECT_EQ(std::string::npos, fetch.find(left)) << fetch;
  EXPECT_NE(std::string::npos, fetch.find(shownNames[0])) << fetch;
}

}  // namespace

namespace {

// Both windows fill their list in one pass: one insertion for all the
// modules and their checks set without a change per item, however many
// modules there are. Item by item, each addition laid the list out again
// and 30,000 modules took a minute to open.
// The module list of Automatic Update is drawn greyed while its box is
// unticked, check boxes and names alike, and in black once it is ticked.
TEST_F(SelectionTest, AutomaticUpdatesModuleListIsDrawnGreyedWhileItsBoxIsUnticked)
{
  NxFrameDriver frameDriver(frame());
  // The darkest pixel of the list's first row as drawn now, in its check
  // box and in its name (the module's symbol between them keeps its colours).
  auto darkest = [](CCheckListBox &list) {
    CRect row;
    list.GetItemRect(0, &row);
    const std::vector<COLORREF> pixels = NxWindowPixels(&list, row);
    int box = 3 * 255, name = 3 * 255;
    for (int y = 0; y < row.Height(); ++y)
      for (int x = 0; x < row.Width(); ++x) {
        const COLORREF c = pixels[size_t(y * row.Width() + x)];
        if (c == 0xFFFFFFFF)
          continue;
        const int v = int(GetRValue(c)) + GetGValue(c) + GetBValue(c);
        if (x < CCheckListBox::kCheckWidth)
          box = std::min(box, v);
        else if (x >= CCheckListBox::kCheckWidth + 20)
          name = std::min(name, v);
      }
    return std::pair<int, int>(box, name);
  };
  NxDialogScript script;
  script.Expect(IDD_NB_AUTO_UPDATE, [&](NxDialogDriver &d) {
    ASSERT_EQ(0, d.Check(IDC_SEL_ENABLED));
    CCheckListBox &list = ListOf(d);
    ASSERT_GT(list.GetCount(), 0);
    const auto [box, name] = darkest(list);
    EXPECT_GT(box, 3 * 64) << "the unticked update's check boxes are drawn as if they could be ticked";
    EXPECT_GT(name, 3 * 64) << "the unticked update's modules are drawn as if they could be picked";
    d.Click(IDC_SEL_ENABLED);
    const auto [boxOn, nameOn] = darkest(list);
    EXPECT_LT(boxOn, 3 * 64) << "the ticked update's check boxes are drawn greyed";
    EXPECT_LT(nameOn, 3 * 64) << "the ticked update's modules are drawn greyed";
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(frameDriver.Command(ID_NB_AUTO_UPDATE));
}

TEST_F(SelectionTest, TheWindowsFillTheirListInOnePass)
{
  // A hidden module, so that each window's checks are not all alike.
  app->m_doc->SetEntryShown(app->m_doc->Modules()[3], 0);
  for (UINT command : {UINT(ID_NB_AUTO_UPDATE), UINT(ID_NB_SHOW_HIDE)}) {
    SCOPED_TRACE(command);
    NxDialogScript script;
    NxListWork work;
    int listed = 0;
    script.Expect(command == ID_NB_AUTO_UPDATE ? UINT(IDD_NB_AUTO_UPDATE) : UINT(IDD_NB_SELECT_MODULES),
                  [&](NxDialogDriver &d) {
                    listed = ListOf(d).GetCount();
                    work = NxListWorkOf(&ListOf(d));
                    d.Click(IDCANCEL);
                  });
    NxUiDriver ui(frame());
    ASSERT_TRUE(ui.PickMenu(command));
    EXPECT_GE(listed, 23);
    EXPECT_EQ(1, work.insertions) << "the list was told of its items one by one";
    EXPECT_EQ(0, work.itemChanges) << "the checks were set one by one";
  }
}

// The connection closes while Show/Hide Objects, then Automatic Update,
// stands with a module the person unticked; "Server is disconnected !"
// answered, the viewer logs in again under the dialog. The untick stays:
// OK hides the module (takes it out of the update), and the settings file
// Exit writes names it.
TEST_F(SelectionTest, ALoginAgainUnderTheDialogKeepsWhatThePersonUnticked)
{
  struct Row {
    UINT command, dialog;
    const char *module, *list;
  } const rows[] = {
      {ID_NB_SHOW_HIDE, IDD_NB_SELECT_MODULES, "gw00002", "dont-show"},
      {ID_NB_AUTO_UPDATE, IDD_NB_AUTO_UPDATE, "gw00003", "dont-update"},
  };
  NxUiDriver ui(frame());
  for (const Row &row : rows) {
    SCOPED_TRACE(row.module);
    const size_t before = boxes.Shown().size();
    boxes.Answer(IDOK);  // "Server is disconnected !"
    NxDialogScript script;
    script.Expect(row.dialog, [&](NxDialogDriver &d) {
      if (row.dialog == IDD_NB_AUTO_UPDATE)
        d.Click(IDC_SEL_ENABLED);  // the list takes ticks once the update is on
      const std::vector<std::string> labels = Labels(ListOf(d));
      const int at = int(std::find(labels.begin(), labels.end(), row.module) - labels.begin());
      ASSERT_LT(at, int(labels.size()));
      d.ClickItem(IDC_SEL_LIST, at, 4);
      ASSERT_EQ(0, ListOf(d).GetCheck(at));
      ASSERT_EQ("ok", server.Command("close"));
      pumpUntil([&] { return !app->m_connected && boxes.Shown().size() == before + 1; });
      for (int tick = 0; tick < 3 && !app->m_connected; ++tick) {
        clock.Advance(5000);
        pumpAll();
      }
      ASSERT_TRUE(app->m_connected) << "no login again under the dialog";
      pumpAll();
      EXPECT_EQ(0, ListOf(d).GetCheck(at)) << "the login again ticked " << row.module << " again";
      d.Click(IDOK);
    });
    ASSERT_TRUE(ui.PickMenu(row.command));
    ASSERT_EQ(0u, script.Remaining());
    settle();
    ASSERT_NE(nullptr, app->m_doc->FindEntry(row.module)) << "the module list after the login again lacks it";
    EXPECT_EQ(0, row.dialog == IDD_NB_AUTO_UPDATE ? app->m_doc->FindEntry(row.module)->updated
                                                  : app->m_doc->FindEntry(row.module)->shown);
  }
  EXPECT_EQ(-1, rowOf("gw00002")) << "the grid shows the module unticked in Show/Hide Objects";
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; })) << "the viewer did not end";
  const std::string text = nxtest::FileText(dbDir + "/monitor.nxs");
  NxSet *top = nxset_from_string(text.c_str());
  ASSERT_NE(nullptr, top) << text;
  nxset_addref(top);
  for (const Row &row : rows) {
    bool named = false;
    for (int k = 0; k < top->Count(); ++k)
      if (!strcmp(top->ValueAt(k)->Name().Text(), row.list))
        for (int m = 0; m < top->ValueAt(k)->Count(); ++m)
          named |= !strcmp(top->ValueAt(k)->ValueAt(m)->Name().Text(), row.module);
    EXPECT_TRUE(named) << row.list << " does not name " << row.module << ":\n" << text;
  }
  nxset_release(top);
}

}  // namespace
