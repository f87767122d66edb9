// The log viewer's records request refused by the server: the box says what
// was refused, with the server's reason, not the reason alone.
#include "auditrafixture.h"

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

}  // namespace
