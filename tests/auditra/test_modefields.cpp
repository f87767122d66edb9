// What each log mode's shipped selection file shows: Account mode the
// accounting fields, Active mode the connection ID, every mode a record's
// info text; the Type and Action columns name every value they know and are
// wide enough to show it whole.
#include "auditrafixture.h"

#include <filesystem>
#include <fstream>

#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "common/nxbaseobj.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"

namespace {

class ModeFieldsTest : public AuditraFixture {
protected:
  void SetUp() override
  {
    AuditraFixture::SetUp();
    ASSERT_EQ("ok", server.Command("log nx.alog=50"));
    ASSERT_EQ("ok", server.Command("log nx.vlog=40"));
  }
  // The texts the grid draws now, with the program's own font, in a main
  // window wide enough for every column.
  std::vector<std::string> DrawnTexts()
  {
    CRect r;
    app->m_pMainWnd->GetWindowRect(&r);
    if (r.Width() < 2000) {
      app->m_pMainWnd->MoveWindow(r.left, r.top, 2000, r.Height());
      Settle();
    }
    CRecordingDC dc(2400, 900, RGB(255, 255, 255), true);
    View()->NxDrawInto(&dc);
    std::vector<std::string> out;
    for (const NxDcOp &op : dc.Texts())
      out.push_back(std::string(op.text));
    return out;
  }
  static bool Has(const std::vector<std::string> &texts, const std::string &t)
  {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
  // The first page row whose record has field (-1: none on the page).
  int RowWith(const char *field)
  {
    for (int i = 0; i < Client().FilledCount(); ++i)
      if (const char *v = Client().GetRecord(i).GetField(field); v && *v)
        return i;
    return -1;
  }
  std::string Field(int row, const char *field)
  {
    const char *v = Client().GetRecord(row).GetField(field);
    return v ? v : "";
  }
};

// The column of field in the current layout: shown, with its titles.
void ExpectShownColumn(CAuditraColumnLayout *layout, const char *field, const char *title, const char *longTitle)
{
  SCOPED_TRACE(field);
  int index = layout->FindColumn(field);
  ASSERT_GE(index, 0) << "no column for the field";
  EXPECT_TRUE(layout->IsColumnShown(index));
  EXPECT_STREQ(title, layout->GetColumn(index)->GetName());
  EXPECT_STREQ(longTitle, layout->GetLongTitleAt(index));
}

TEST_F(ModeFieldsTest, AccountModeShowsElapsedAndBytesAndActiveModeTheConnectionId)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());

  // Account: the server's accounting records carry elapsed and bytes.
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 1));
  Settle();
  ASSERT_EQ(app->GetLogMode(), 1);
  ASSERT_GT(Client().FilledCount(), 0);
  CAuditraColumnLayout *layout = View()->Layout();
  ExpectShownColumn(layout, "elapsed", "Elapsed", "Elapsed");
  ExpectShownColumn(layout, "bytes", "Bytes", "Bytes");
  std::vector<std::string> texts = DrawnTexts();
  EXPECT_TRUE(Has(texts, "Elapsed"));
  EXPECT_TRUE(Has(texts, "Bytes"));
  for (int row : {0, Client().FilledCount() - 1}) {
    SCOPED_TRACE(row);
    ASSERT_NE("", Field(row, "elapsed")) << "the server sends the accounting values";
    ASSERT_NE("", Field(row, "bytes"));
    EXPECT_TRUE(Has(texts, Field(row, "elapsed"))) << Field(row, "elapsed");
    EXPECT_TRUE(Has(texts, Field(row, "bytes"))) << Field(row, "bytes");
  }

  // Active: the connection ID that Block Intruder works on.
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 2));
  Settle();
  ASSERT_EQ(app->GetLogMode(), 2);
  ASSERT_GT(Client().FilledCount(), 0);
  layout = View()->Layout();
  ExpectShownColumn(layout, "conn_id", "Conn. ID", "Connection ID");
  texts = DrawnTexts();
  EXPECT_TRUE(Has(texts, "Conn. ID"));
  for (int row : {0, Client().FilledCount() - 1}) {
    SCOPED_TRACE(row);
    ASSERT_NE("", Field(row, "conn_id"));
    EXPECT_TRUE(Has(texts, Field(row, "conn_id"))) << Field(row, "conn_id");
  }
  // The accounting fields are Account mode's.
  EXPECT_LT(layout->FindColumn("elapsed"), 0);
}

// In every mode the info text of a control record is drawn, and View > Hide
// / Unhide lists the Info. column, hides it and shows it again.
TEST_F(ModeFieldsTest, EveryModeShowsTheInfoTextAndHideUnhideListsIt)
{
  // Control records carry an info text in the standard and active logs (the
  // account log holds accounting records only).
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    if (mode) {
      ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, mode));
      Settle();
    }
    ASSERT_EQ(app->GetLogMode(), mode);
    CAuditraColumnLayout *layout = View()->Layout();
    int index = layout->FindColumn("info");
    ASSERT_GE(index, 0) << "no Info. column";
    EXPECT_TRUE(layout->IsColumnShown(index));
    EXPECT_STREQ("Info.", layout->GetColumn(index)->GetName());
    NxUiDriver::MenuState item = ui.MenuShows(ID_VISIBLE_FIRST + UINT(index));
    ASSERT_TRUE(item.found);
    EXPECT_EQ("Info.", std::string(item.text));
    EXPECT_TRUE(item.checked);
    // Hidden and shown again through the menu.
    ASSERT_TRUE(ui.PickMenu(ID_VISIBLE_FIRST + UINT(index)));
    EXPECT_FALSE(layout->IsColumnShown(index));
    EXPECT_FALSE(ui.MenuShows(ID_VISIBLE_FIRST + UINT(index)).checked);
    ASSERT_TRUE(ui.PickMenu(ID_VISIBLE_FIRST + UINT(index)));
    EXPECT_TRUE(layout->IsColumnShown(index));
    if (mode < 2)
      boxes.Answer(IDNO);  // at the next mode's pick: the hide and unhide are not saved
    if (mode == 1)
      continue;  // no control records in the account log
    // Page down (a click below the scroll bar's thumb) until a control
    // record is on the page.
    int row = RowWith("info");
    for (int pages = 0; row < 0 && pages < 40; ++pages) {
      ASSERT_TRUE(ui.ClickScrollBar(View(), true, SB_PAGEDOWN));
      Settle();
      row = RowWith("info");
    }
    ASSERT_GE(row, 0) << "no control record came";
    EXPECT_EQ("system", Field(row, "type"));
    EXPECT_TRUE(Has(DrawnTexts(), Field(row, "info"))) << Field(row, "info");
  }
}

// The Type column's Select Values dialog names every type it offers, account
// included.
TEST_F(ModeFieldsTest, TheTypeSelectionNamesEveryValue)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    if (mode) {
      ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, mode));
      Settle();
    }
    CAuditraColumnLayout *layout = View()->Layout();
    int index = layout->FindColumn("type");
    ASSERT_GE(index, 0);
    std::vector<std::string> offered;
    NxDialogScript script;
    script.Expect(226, [&](NxDialogDriver &dlg) {
      auto *list = static_cast<CListBox *>(dlg.Item(1108));
      for (int i = 0; i < list->GetCount(); ++i)
        if (auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i)))
          offered.push_back(o->GetName());
      dlg.Click(IDCANCEL);
    });
    ASSERT_TRUE(ui.PickMenu(ID_SEL_FIRST + UINT(index)));
    EXPECT_EQ(0u, script.Remaining());
    EXPECT_EQ(offered, (std::vector<std::string>{"alert", "log", "account", "control"}));
  }
}

// Records of every type and action, shown in each shipped selection: the
// Type and Action cells draw their names whole.
TEST_F(ModeFieldsTest, TypeAndActionCellsShowTheirValuesWhole)
{
  const std::vector<std::string> types = {"alert", "log", "account", "system"};
  const std::vector<std::string> actions = {"accept",    "drop",        "reject",   "encrypt",  "decrypt",
                                            "keyinst",   "authorize",   "deauthorize", "authcrypt"};
  {
    std::ofstream f(work + "/auditra_recs.nxs");
    f << "(records\n";
    for (size_t i = 0; i < actions.size(); ++i)
      f << "\t: (r\n\t\t:num (" << i << ")\n\t\t:type (" << types[i % types.size()] << ")\n\t\t:action ("
        << actions[i] << ")\n\t)\n";
    f << ")\n";
  }
  const std::vector<std::string> names = {"alert",   "log",         "account",     "control",  "accept",
                                          "drop",    "reject",      "encrypt",     "decrypt",  "key install",
                                          "authorize", "deauthorize", "authcrypt"};
  std::filesystem::copy_file(work + "/logview.nx", work + "/shipped-logview.nx");
  for (const char *file : {"shipped-logview.nx", "logaccount.nx", "logactive.nx"}) {
    SCOPED_TRACE(file);
    // The viewer in local mode opens "logview.nx": the file looked at is put there.
    std::filesystem::copy_file(work + "/" + file, work + "/logview.nx",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(Start({"connect", "*local", "me", "pw"}));
    NxUiDriver::Settle();
    ASSERT_EQ(int(actions.size()), Client().FilledCount());
    std::vector<std::string> texts = DrawnTexts();
    for (const std::string &n : names)
      EXPECT_TRUE(Has(texts, n)) << n << " is not drawn whole";
    for (const std::string &t : texts)
      EXPECT_TRUE(t.size() < 2 || t.compare(t.size() - 2, 2, "..") != 0) << t << " is cut";
    app->m_pMainWnd->DestroyWindow();
    NxResetQueue();
    app->ExitInstance();
    app.reset();
  }
}

}  // namespace
