// The log viewer's records request refused by the server: the box says what
// was refused, with the server's reason, not the reason alone.
#include "auditrafixture.h"

#include <functional>

#include "auditra/logfiledlg.h"

namespace {

TEST_F(AuditraFixture, ARefusedRecordsRequestSaysWhatTheServerRefused)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ui.Click(View(), CPoint(20, CNxColumnLayout::RowTop(2) + 5));  // into the grid
  NxUiDriver::Settle();
  ASSERT_EQ("ok", server.Command("logfault error=no%20such%20page"));
  boxes.Answer(IDOK);
  ui.Key(VK_NEXT);
  NxUiDriver::Settle();
  Settle();
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("The server refused to send the log records:\nno such page", boxes.Shown()[0].text);
}

// File > New, Purge and Save As refused: the box names the request, not
// the server's reason alone (nor records that were never asked for).
TEST_F(AuditraFixture, ARefusedLogFileRequestSaysWhatWasRefused)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  struct Case {
    const char *event;
    UINT command;
    std::function<void()> answer;
    const char *said;
  } cases[] = {
      {"file_records_new", ID_LOGFILE_NEW, [&] { boxes.Answer(IDOK); },
       "The server refused to start a new log file:\ndisk full"},
      {"file_records_purge", ID_LOGFILE_PURGE, [&] { boxes.Answer(IDOK); },
       "The server refused to purge the log file nx.log:\ndisk full"},
      {"setup_without_get_records", ID_LOGFILE_SAVE_AS, [] {},
       "The server refused to save the log file as archive:\ndisk full"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.event);
    ASSERT_EQ("ok", server.Command(std::string("logfault error=disk%20full event=") + c.event));
    NxDialogScript script;
    if (c.command == ID_LOGFILE_SAVE_AS)
      script.Expect(CLogFileDlg::IDD_SAVE, [](NxDialogDriver &d) {
        d.Type(CLogFileDlg::IDC_FILE_COMBO, "archive");
        d.Click(IDOK);
      });
    c.answer();
    boxes.Answer(IDOK);
    ASSERT_TRUE(ui.PickMenu(c.command));
    Settle();
    NxUiDriver::Settle();
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(c.said, boxes.Shown().back().text);
    EXPECT_EQ(UINT(MB_ICONWARNING), boxes.Shown().back().icon());
    ASSERT_EQ("ok", server.Command("logfault"));
  }
}

// File > Open's list of logs refused, and a find that asks the server
// refused: each box names what was refused before the server's reason.
TEST_F(AuditraFixture, ARefusedListOfLogsOrFindSaysWhatWasRefused)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  {
    SCOPED_TRACE("the list of logs");
    ASSERT_TRUE(server.Rule("subject=get-auditra-records-files-list status=error errtext=no%20list"));
    NxDialogScript script;  // no list, no dialog: none may open
    boxes.Answer(IDOK);
    const size_t before = boxes.Shown().size();
    ASSERT_TRUE(ui.PickMenu(ID_LOGFILE_OPEN));
    Settle();
    ASSERT_EQ(before + 1, boxes.Shown().size());
    EXPECT_EQ("The server refused to list the log files:\nno list", boxes.Shown().back().text);
  }
  {
    SCOPED_TRACE("a find");
    ASSERT_EQ("ok", server.Command("logfault error=no%20index event=search"));
    NxDialogScript script;
    script.Expect(150, [](NxDialogDriver &d) {
      d.Type(1023, "10.0.0.1");
      d.Click(IDOK);
    });
    boxes.Answer(IDOK);
    const size_t before = boxes.Shown().size();
    ASSERT_TRUE(ui.PickMenu(ID_FIND_FIRST + UINT(View()->Layout()->FindColumn("src"))));
    Settle();
    NxUiDriver::Settle();
    ASSERT_EQ(before + 1, boxes.Shown().size());
    EXPECT_EQ("The server refused to search the log records:\nno index", boxes.Shown().back().text);
    ASSERT_EQ("ok", server.Command("logfault"));
  }
}

}  // namespace
