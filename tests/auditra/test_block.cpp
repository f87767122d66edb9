// Blocking intruders in Active mode against the test server's
// active-connections log: the first dialog's defaults, the choices kept for
// the next record, another connection ID asked for instead of a block, an
// unknown connection, Clear Blocking refused by the user, and the record a
// person clicked as the one the command and a double click act on.
#include "auditrafixture.h"

#include "auditra/blockdlgs.h"
#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"

namespace {

class BlockTest : public AuditraFixture {
protected:
  void SetUp() override
  {
    AuditraFixture::SetUp();
    ASSERT_EQ("ok", server.Command("log nx.vlog=60"));
  }
  void TearDown() override
  {
    AuditraFixture::TearDown();
    AuditraReleaseBlockSettings();  // the settings live for one run
  }
  void StartActive()
  {
    ASSERT_TRUE(StartAlice());
    Settle();
    Client().OpenLogFile("nx.vlog");
    Settle();
    ASSERT_TRUE(View()->IsActiveMode());
    nxobj_set(View()->GetOptions(), "resolve", "true");
    ASSERT_GT(Client().FilledCount(), 5);
    ASSERT_NE(nullptr, Client().GetRecord(0).GetField("conn_id"));
  }
  // As a person gets there: Active mode picked in the tool bar's box and
  // Resolve Addresses turned on in the Options.
  void StartActiveAsAPerson()
  {
    ASSERT_TRUE(StartAlice());
    Settle();
    NxUiDriver ui(Frame());
    ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 2));
    Settle();
    ASSERT_TRUE(View()->IsActiveMode());
    int ticked = -1;
    ASSERT_NO_FATAL_FAILURE(ResolveAddressesThroughOptions(ui, ticked));
    NxUiDriver::Settle();
  }
  std::string Field(int slot, const char *key)
  {
    const char *f = Client().GetRecord(slot).GetField(key);
    return f ? f : "-";
  }
  void DoubleClickRow(int row)
  {
    CPoint p(30, CNxColumnLayout::RowTop(row) + 5);
    View()->OnLButtonDown(0, p);
    ASSERT_NE(nullptr, View()->ClickedRecord().Set());
    View()->OnLButtonDblClk(0, p);
  }
  std::vector<std::string> Shapes(size_t from)
  {
    std::vector<std::string> all = MoveBodies(), out;
    for (size_t i = from; i < all.size(); ++i)
      out.push_back(all[i]);
    return out;
  }
  static bool Has(const std::string &body, const std::string &what) { return body.find(what) != std::string::npos; }
};

TEST_F(BlockTest, FirstDialogDefaultsThenTheConfirmedChoicesOnTheNextRecord)
{
  StartActive();
  std::string connId = Field(1, "conn_id");
  std::string orig = Field(1, "orig");
  size_t before = MoveBodies().size();
  NxDialogScript script;
  script.Expect(235, [&](NxDialogDriver &dlg) {
    EXPECT_EQ(connId, std::string(dlg.Text(1074)));
    EXPECT_EQ("From " + Field(1, "src") + " to " + Field(1, "dst") + " through " + orig + ", for service " +
                  Field(1, "service") + ".",
              std::string(dlg.Text(1062)));
    EXPECT_EQ("hours.", std::string(dlg.Text(1069)));
    // Source scope, indefinite, on the module that logged it.
    EXPECT_EQ(0, dlg.Check(1064));
    EXPECT_EQ(1, dlg.Check(1065));
    EXPECT_EQ(0, dlg.Check(1071));
    EXPECT_EQ(1, dlg.Check(1015));
    EXPECT_EQ(0, dlg.Check(1016));
    EXPECT_FALSE(dlg.Enabled(1066));
    EXPECT_EQ(1, dlg.Check(1072));
    EXPECT_EQ("&Only on " + orig + ".", std::string(dlg.Text(1072)));
    // For with no hours stays open with the integer message.
    dlg.Click(1064);
    dlg.Click(1016);
    EXPECT_TRUE(dlg.Enabled(1066));
    EXPECT_EQ(1066, dlg.FocusId());
    boxes.Answer(IDOK);
    dlg.Click(IDOK);
    EXPECT_FALSE(dlg.Dialog()->IsEnded());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ("Please enter an integer.", boxes.Shown().back().text);
    EXPECT_EQ(1066, dlg.FocusId());
    dlg.Type(1066, "0");
    boxes.Answer(IDOK);
    dlg.Click(IDOK);
    EXPECT_FALSE(dlg.Dialog()->IsEnded());
    dlg.Type(1066, "5");
    boxes.Answer(IDOK);  // "Block connection request succeeded."
    dlg.Click(IDOK);
  });
  DoubleClickRow(1);
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ("Block connection request succeeded.", boxes.Shown().back().text);
  std::vector<std::string> bodies = Shapes(before);
  ASSERT_GE(bodies.size(), 2u);
  EXPECT_TRUE(Has(bodies[0], "user_event (block_intruder)")) << bodies[0];
  EXPECT_TRUE(Has(bodies[0], "conn_id (" + connId + ")")) << bodies[0];
  EXPECT_TRUE(Has(bodies[0], "scope (current)")) << bodies[0];
  EXPECT_TRUE(Has(bodies[0], "timeout (num_hours)")) << bodies[0];
  EXPECT_TRUE(Has(bodies[0], "num_hours (5)")) << bodies[0];
  EXPECT_TRUE(Has(bodies[0], "force (specific)")) << bodies[0];
  EXPECT_TRUE(Has(bodies[1], "user_event (refresh)")) << bodies[1];
  // The answer switched online mode on.
  EXPECT_TRUE(View()->IsOnline());

  // Another record: the choices just confirmed, not the defaults.
  std::string other = Field(3, "conn_id");
  ASSERT_NE(connId, other);
  script.Expect(235, [&](NxDialogDriver &dlg) {
    EXPECT_EQ(other, std::string(dlg.Text(1074)));
    EXPECT_EQ(1, dlg.Check(1064));
    EXPECT_EQ(0, dlg.Check(1065));
    EXPECT_EQ(1, dlg.Check(1016));
    EXPECT_TRUE(dlg.Enabled(1066));
    EXPECT_EQ("5", std::string(dlg.Text(1066)));
    EXPECT_EQ(1, dlg.Check(1072));
    dlg.Click(IDCANCEL);
  });
  before = MoveBodies().size();
  DoubleClickRow(3);
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(before, MoveBodies().size());  // Cancel sends nothing
  ASSERT_NE(nullptr, AuditraBlockSettings());
  EXPECT_STREQ("current", nxobj_get(AuditraBlockSettings(), "scope"));
}

TEST_F(BlockTest, AnotherIdAsksForThatRecordAndAnUnknownOneIsReported)
{
  StartActive();
  std::string connId = Field(2, "conn_id");
  std::string wanted = "1040";  // record 40 of the active log
  size_t before = MoveBodies().size();
  NxDialogScript script;
  script.Expect(235, [&](NxDialogDriver &dlg) {
    EXPECT_EQ(connId, std::string(dlg.Text(1074)));
    dlg.Type(1074, wanted.c_str());
    dlg.Click(IDOK);
  });
  // The server's answer opens the dialog again, on its record.
  script.Expect(235, [&](NxDialogDriver &dlg) {
    EXPECT_EQ(wanted, std::string(dlg.Text(1074)));
    EXPECT_EQ(1, dlg.Check(1065));
    dlg.Click(IDCANCEL);
  });
  Client().SelectSlot(2);
  DoubleClickRow(2);
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  std::vector<std::string> bodies = Shapes(before);
  ASSERT_EQ(2u, bodies.size());
  EXPECT_TRUE(Has(bodies[0], "user_event (refresh)")) << bodies[0];
  EXPECT_TRUE(Has(bodies[1], "user_event (get_intruder)")) << bodies[1];
  EXPECT_TRUE(Has(bodies[1], "conn_id (" + wanted + ")")) << bodies[1];
  EXPECT_FALSE(Has(bodies[1], "block_intruder")) << bodies[1];

  // Without a clicked record the command asks for an ID; the server knows none 99999.
  script.Expect(238, [&](NxDialogDriver &dlg) {
    EXPECT_EQ(1070, dlg.FocusId());
    dlg.Type(1070, "x");
    boxes.Answer(IDOK);
    dlg.Click(IDOK);
    EXPECT_FALSE(dlg.Dialog()->IsEnded());
    dlg.Type(1070, "99999");
    dlg.Click(IDOK);
  });
  View()->ForgetClickedRecord();
  boxes.Answer(IDOK);
  NxFrameDriver d(Frame());
  ASSERT_TRUE(d.Command(ID_BLOCK_INTRUDER));
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ("The intruder wasn't found.\n", boxes.Shown().back().text);
}

TEST_F(BlockTest, ClearBlockingAnsweredNoSendsNothingAndYesIsConfirmed)
{
  StartActive();
  NxFrameDriver d(Frame());
  size_t before = server.Requests().size();
  boxes.Answer(IDNO);
  ASSERT_TRUE(d.Command(ID_CLEAR_BLOCKING));
  Settle();
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ("This will clear the blocking of all connections that were previously blocked.\n Are you sure ?",
            boxes.Shown().back().text);
  EXPECT_EQ(before, server.Requests().size());
  boxes.Answer(IDYES);
  boxes.Answer(IDOK);
  ASSERT_TRUE(d.Command(ID_CLEAR_BLOCKING));
  Settle();
  std::vector<std::string> bodies = MoveBodies();
  ASSERT_FALSE(bodies.empty());
  EXPECT_TRUE(Has(bodies.back(), "user_event (clear_block_intruder)")) << bodies.back();
  EXPECT_EQ(0u, boxes.Shown().back().text.find("Clear blocking succeeded.")) << boxes.Shown().back().text;
}

// As a person does it: Active mode picked in the tool bar's box, Resolve
// Addresses turned on in the Options, a record clicked and shown highlighted
// on screen (the window painted again). Block Intruder then opens on that record,
// and so does a double click on another one; the mark of the selected row
// stays in the viewer and is not sent with the block.
TEST_F(BlockTest, TheClickedRecordIsTheOneTheCommandAndADoubleClickBlock)
{
  ASSERT_NO_FATAL_FAILURE(StartActiveAsAPerson());
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.ToolButtonEnabled(ID_BLOCK_INTRUDER));
  auto rowOf = [&](const char *connId) {
    for (int i = 0; i < Client().FilledCount(); ++i)
      if (Field(i, "conn_id") == connId)
        return i;
    return -1;
  };
  auto rowPoint = [](int row) { return CPoint(30, CNxColumnLayout::RowTop(row) + CNxColumnLayout::kRowHeight / 2); };

  int row = rowOf("1001");
  ASSERT_GE(row, 0);
  ui.Click(View(), rowPoint(row));
  ASSERT_TRUE(Client().GetRecord(row).IsSelected());
  EXPECT_TRUE(NxUiDriver::ShowsLatest(View())) << "the screen shows the row highlighted";
  NxDialogScript script;
  script.Expect(235, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("1001", std::string(dlg.Text(1074)));
    EXPECT_NE(std::string::npos, std::string(dlg.Text(1062)).find("From " + Field(row, "src") + " to "));
    dlg.Click(IDCANCEL);
  });
  ASSERT_TRUE(ui.PressToolButton(ID_BLOCK_INTRUDER));
  Settle();
  EXPECT_EQ(0u, script.Remaining());

  // A double click on another record blocks that one: its first click
  // selects it, and the screen shows that before the second.
  int other = rowOf("1003");
  ASSERT_GE(other, 0);
  ui.Click(View(), rowPoint(other));
  EXPECT_TRUE(NxUiDriver::ShowsLatest(View()));
  size_t before = MoveBodies().size();
  script.Expect(235, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("1003", std::string(dlg.Text(1074)));
    boxes.Answer(IDOK);  // "Block connection request succeeded."
    dlg.Click(IDOK);
  });
  ui.DoubleClick(View(), rowPoint(other));
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  std::vector<std::string> bodies = Shapes(before);
  ASSERT_FALSE(bodies.empty());
  EXPECT_TRUE(Has(bodies[0], "user_event (block_intruder)")) << bodies[0];
  EXPECT_TRUE(Has(bodies[0], "conn_id (1003)")) << bodies[0];
  EXPECT_FALSE(Has(bodies[0], "selected")) << bodies[0];
}

// Each value the blocking dialogs propose comes selected in the field they
// open in, so what a person types replaces it: the "0" of the connection ID
// asked for when no row is clicked, the ID of the record shown, the hours
// kept from the last block.
TEST_F(BlockTest, TheProposedValuesAreSelectedSoWhatIsTypedReplacesThem)
{
  ASSERT_NO_FATAL_FAILURE(StartActiveAsAPerson());
  NxUiDriver ui(Frame());
  size_t before = MoveBodies().size();
  NxDialogScript script;
  script.Expect(238, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("0", std::string(dlg.Text(1070)));
    EXPECT_EQ(1070, dlg.FocusId());
    NxUiDriver person(dlg.Window());
    person.Type("1007");
    EXPECT_EQ("1007", std::string(dlg.Text(1070)));
    person.Key(VK_RETURN);
  });
  // The server's record of that connection, whose ID another one replaces.
  script.Expect(235, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("1007", std::string(dlg.Text(1074)));
    EXPECT_EQ(1074, dlg.FocusId());
    NxUiDriver person(dlg.Window());
    person.Type("1003");
    EXPECT_EQ("1003", std::string(dlg.Text(1074)));
    person.Key(VK_RETURN);
  });
  script.Expect(235, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("1003", std::string(dlg.Text(1074)));
    NxUiDriver person(dlg.Window());
    person.Click(1016);  // For: the hours take the focus
    EXPECT_EQ(1066, dlg.FocusId());
    person.Type("5");
    boxes.Answer(IDOK);  // "Block connection request succeeded."
    person.Key(VK_RETURN);
  });
  ASSERT_TRUE(ui.PressToolButton(ID_BLOCK_INTRUDER));
  Settle();
  NxUiDriver::Settle();
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  std::vector<std::string> bodies = Shapes(before);
  std::vector<std::string> asked, blocked;
  for (const std::string &b : bodies) {
    if (Has(b, "user_event (get_intruder)"))
      asked.push_back(b);
    if (Has(b, "user_event (block_intruder)"))
      blocked.push_back(b);
  }
  ASSERT_EQ(2u, asked.size());
  EXPECT_TRUE(Has(asked[0], "conn_id (1007)")) << asked[0];
  EXPECT_TRUE(Has(asked[1], "conn_id (1003)")) << asked[1];
  ASSERT_EQ(1u, blocked.size());
  EXPECT_TRUE(Has(blocked[0], "conn_id (1003)")) << blocked[0];
  EXPECT_TRUE(Has(blocked[0], "num_hours (5)")) << blocked[0];

  // The next dialog opens in the hours kept: 12 typed replaces the 5.
  script.Expect(235, [&](NxDialogDriver &dlg) {
    EXPECT_EQ("5", std::string(dlg.Text(1066)));
    EXPECT_EQ(1066, dlg.FocusId());
    NxUiDriver person(dlg.Window());
    person.Type("12");
    EXPECT_EQ("12", std::string(dlg.Text(1066)));
    boxes.Answer(IDOK);
    person.Key(VK_RETURN);
  });
  before = MoveBodies().size();
  ui.Click(View(), CPoint(30, CNxColumnLayout::RowTop(0) + CNxColumnLayout::kRowHeight / 2));
  ASSERT_TRUE(ui.PressToolButton(ID_BLOCK_INTRUDER));
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  bodies = Shapes(before);
  ASSERT_FALSE(bodies.empty());
  EXPECT_TRUE(Has(bodies[0], "user_event (block_intruder)")) << bodies[0];
  EXPECT_TRUE(Has(bodies[0], "num_hours (12)")) << bodies[0];
}

TEST_F(BlockTest, CommandsNeedResolveAndActiveMode)
{
  StartActive();
  NxFrameDriver d(Frame());
  EXPECT_TRUE(d.UpdateState(ID_BLOCK_INTRUDER).enabled);
  EXPECT_TRUE(d.UpdateState(ID_CLEAR_BLOCKING).enabled);
  nxobj_set(View()->GetOptions(), "resolve", "false");
  EXPECT_FALSE(d.UpdateState(ID_BLOCK_INTRUDER).enabled);
  EXPECT_FALSE(d.UpdateState(ID_CLEAR_BLOCKING).enabled);
  nxobj_set(View()->GetOptions(), "resolve", "true");
  View()->SetActiveMode(false);
  EXPECT_FALSE(d.UpdateState(ID_BLOCK_INTRUDER).enabled);
  View()->SetActiveMode(true);
}

// A block whose wait the person ends, by Stop or by Yes to "Slow response
// from server. Abort?", while the server holds its answer (and then does the
// block): the viewer no longer waits for it, so Block Intruder and Clear
// Blocking send their requests again instead of "Please wait until the
// previous block connection operation ends.", for the rest of the run.
TEST_F(BlockTest, ABlockWhoseWaitWasEndedCanBeSentAgain)
{
  ASSERT_NO_FATAL_FAILURE(StartActiveAsAPerson());
  NxUiDriver ui(Frame());
  const CPoint row(30, CNxColumnLayout::RowTop(0) + CNxColumnLayout::kRowHeight / 2);
  for (const char *end : {"Stop", "Yes"}) {
    SCOPED_TRACE(end);
    ui.Click(View(), row);
    ASSERT_NE(nullptr, View()->ClickedRecord().Set());
    ASSERT_EQ("ok", server.Command("holdall on"));
    const size_t sent = server.Requests().size();
    NxDialogScript script;
    script.Expect(235, [](NxDialogDriver &dlg) { dlg.Click(IDOK); });
    ASSERT_TRUE(ui.PressToolButton(ID_BLOCK_INTRUDER));
    server.WaitRequests(sent + 1);
    ASSERT_TRUE(Client().IsBlocking());
    if (std::string(end) == "Stop") {
      ASSERT_TRUE(ui.PressToolButton(ID_STOP));
    } else {
      boxes.Answer(IDYES);
      clock.Advance(View()->GetSendTimeout());
      ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return Subjects().back() == "abort-log"; })) << "Yes sent no abort";
      EXPECT_EQ("Slow response from server. Abort?", boxes.Shown().back().text);
    }
    EXPECT_FALSE(Client().IsBlocking()) << "the stopped block is still waited for";
    // The server did the block; its answer is discarded.
    ASSERT_EQ("ok", server.Command("holdall off"));
    ASSERT_EQ("ok", server.Command("release"));
    Settle();
    const size_t shown = boxes.Shown().size();
    // Reload, then block again: the request goes.
    ASSERT_TRUE(ui.PressToolButton(ID_RELOAD));
    Settle();
    ui.Click(View(), row);
    const size_t before = MoveBodies().size();
    script.Expect(235, [&](NxDialogDriver &dlg) {
      boxes.Answer(IDOK);  // "Block connection request succeeded."
      dlg.Click(IDOK);
    });
    ASSERT_TRUE(ui.PressToolButton(ID_BLOCK_INTRUDER));
    Settle();
    EXPECT_EQ(0u, script.Remaining());
    std::vector<std::string> bodies = Shapes(before);
    ASSERT_FALSE(bodies.empty()) << "the block was not sent";
    EXPECT_TRUE(Has(bodies[0], "user_event (block_intruder)")) << bodies[0];
    ASSERT_GT(boxes.Shown().size(), shown);
    EXPECT_EQ("Block connection request succeeded.", boxes.Shown().back().text);
    // And Clear Blocking asks and goes.
    boxes.Answer(IDYES).Answer(IDOK);
    const size_t cleared = MoveBodies().size();
    ASSERT_TRUE(ui.PressToolButton(ID_CLEAR_BLOCKING));
    Settle();
    bodies = Shapes(cleared);
    ASSERT_FALSE(bodies.empty()) << boxes.Shown().back().text;
    EXPECT_TRUE(Has(bodies[0], "user_event (clear_block_intruder)")) << bodies[0];
  }
}

// Block Intruder, Clear Blocking and the look-up of another connection
// refused by the server: the box says what was refused, with the reason.
TEST_F(BlockTest, ARefusedBlockingRequestSaysWhatWasRefused)
{
  StartActive();
  NxFrameDriver frame(Frame());
  struct Case {
    const char *event;
    std::function<void()> ask;
    const char *said;
  } cases[] = {
      {"block_intruder",
       [&] {
         boxes.Answer(IDOK);
         NxDialogScript script;
         script.Expect(235, [](NxDialogDriver &dlg) { dlg.Click(IDOK); });
         DoubleClickRow(1);
       },
       "The server refused to block the connection:\nnot allowed"},
      {"get_intruder",
       [&] {
         boxes.Answer(IDOK);
         NxDialogScript script;
         script.Expect(235, [](NxDialogDriver &dlg) {
           dlg.Type(1074, "4242");
           dlg.Click(IDOK);
         });
         DoubleClickRow(1);
       },
       "The server refused to look up the connection to block:\nnot allowed"},
      {"clear_block_intruder",
       [&] {
         boxes.Answer(IDYES).Answer(IDOK);
         ASSERT_TRUE(frame.Command(ID_CLEAR_BLOCKING));
       },
       "The server refused to clear the blocking of the blocked connections:\nnot allowed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.event);
    ASSERT_EQ("ok", server.Command(std::string("logfault error=not%20allowed event=") + c.event));
    c.ask();
    Settle();
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(c.said, boxes.Shown().back().text);
    EXPECT_EQ(UINT(MB_ICONWARNING), boxes.Shown().back().icon());
    ASSERT_EQ("ok", server.Command("logfault"));
  }
}

}  // namespace
