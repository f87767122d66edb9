// Update Status (F5) refused by the server: the box says what was refused,
// with the server's reason, not the reason alone.
#include "appfixture.h"

#include "platform/test/uidriver.h"

namespace {

TEST_F(AppTest, ARefusedUpdateSaysWhatTheServerRefused)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxUiDriver ui(frame());
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses status=error code=7 errtext=busy"));
  boxes.Answer(IDOK);
  ui.Key(VK_F1 + 4);  // F5
  NxUiDriver::Settle();
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("The server refused to update the status of the modules:\nbusy", boxes.Shown()[0].text);
  NxFrameDriver d(frame());
  EXPECT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled) << "F5 stays offered after a refusal";
}


// The start's module list refused: the box says what was refused, with the
// server's reason; the viewer opens with no modules.
TEST_F(AppTest, ARefusedModuleListSaysWhatTheServerRefused)
{
  ASSERT_TRUE(server.Rule("subject=get-candidates status=error code=7 errtext=no%20licence"));
  boxes.Answer(IDOK);
  ASSERT_TRUE(app->InitInstance());
  settle();
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("The server refused to list the modules:\nno licence", boxes.Shown()[0].text);
  EXPECT_TRUE(app->m_doc->Modules().empty());
}

}  // namespace
