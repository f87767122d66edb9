// The log shown is purged by another person's viewer: the next key the
// person presses tells them, and the page starts again from the first
// record of the log as it is now, instead of Page Down doing nothing.
#include "auditrafixture.h"

#include "common/nxsession.h"

namespace {

const char kPurgedText[] =
    "The log file on the server was purged or started anew since these records were read.\n"
    "The view starts again from its first record.";

class PurgedElsewhereTest : public AuditraFixture {
protected:
  // The viewer at the end of the log, as a person reading the newest records.
  void StartAtTheEnd()
  {
    ASSERT_TRUE(StartAlice());
    Settle();
    NxUiDriver ui(Frame());
    ui.Click(View(), CPoint(20, CNxColumnLayout::RowTop(2) + 5));  // into the grid
    ui.Key(VK_END);
    NxUiDriver::Settle();
    Settle();
    ASSERT_GT(Client().FilledCount(), 1);
    ASSERT_EQ("999999", Num(Client().FilledCount() - 1));
    ASSERT_TRUE(Client().IsEndOfFile());
  }
  // Another person's viewer (its own login) purges the active log, as its
  // File > Purge sends it.
  void PurgeFromAnotherViewer()
  {
    CNxSession other;
    unsigned error = 0;
    ASSERT_EQ(1, other.Connect("127.0.0.1", "alice", kAlicePw.c_str(), "log-viewer", &error)) << error;
    NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
    body->Add(NxAtom("parameter_type"), new NxSet(NxAtom("file_records_purge")));
    body->Add(NxAtom("user_event"), new NxSet(NxAtom("file_records_purge")));
    body->Add(NxAtom("active_file"), new NxSet(NxAtom("true")));
    const size_t before = server.Requests().size();
    EXPECT_EQ(0, other.SendCommand("move-and-get-records", body, nullptr, 0, 0, 0, 1));
    nxset_release(body);
    ASSERT_EQ("ok " + std::to_string(before + 1), server.Command("wait " + std::to_string(before + 1)));
  }
  void PageDown(NxUiDriver &ui)
  {
    ui.Key(VK_NEXT);
    NxUiDriver::Settle();
    Settle();
  }
};

TEST_F(PurgedElsewhereTest, PageDownOnAnEmptiedLogSaysSoAndShowsWhatIsLeft)
{
  StartAtTheEnd();
  NxUiDriver ui(Frame());
  PurgeFromAnotherViewer();
  boxes.Answer(IDOK);
  PageDown(ui);
  ASSERT_EQ(1u, boxes.Shown().size()) << "Page Down said nothing";
  EXPECT_EQ(kPurgedText, boxes.Shown()[0].text);
  EXPECT_EQ(0, Client().FilledCount()) << "the purged records are still shown, from " << Num(0);
  // Told once: the next Page Down finds nothing more to say.
  PageDown(ui);
  EXPECT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(0, Client().FilledCount());
}

TEST_F(PurgedElsewhereTest, PageDownAfterThePurgeAndNewRecordsStartsFromTheFirstOfThem)
{
  StartAtTheEnd();
  NxUiDriver ui(Frame());
  PurgeFromAnotherViewer();
  // The firewall goes on logging: the emptied log holds new records.
  ASSERT_EQ("ok", server.Command("log nx.log=50"));
  boxes.Answer(IDOK);
  PageDown(ui);
  ASSERT_EQ(1u, boxes.Shown().size()) << "Page Down said nothing";
  EXPECT_EQ(kPurgedText, boxes.Shown()[0].text);
  ASSERT_LT(Client().Capacity(), 50) << "the page holds the whole new log";
  const int rows = Client().Capacity();
  ASSERT_GT(rows, 1);
  EXPECT_EQ(rows, Client().FilledCount());
  EXPECT_EQ("0", Num(0));
  EXPECT_EQ(std::to_string(rows - 1), Num(rows - 1));
  // From there the log reads on as usual.
  PageDown(ui);
  EXPECT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(std::to_string(rows - 1), Num(0));
}

}  // namespace
