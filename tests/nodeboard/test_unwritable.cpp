// The settings file cannot be written at the end (a folder stands at its
// place, as a read-only or full folder refuses it): File > Exit tells the
// person on the screen, with the file and the reason, before the viewer ends.
#include "appfixture.h"

#include "platform/qt/afxids.h"
#include "platform/test/uidriver.h"

namespace {

TEST_F(AppTest, FileExitSaysTheSettingsCouldNotBeWritten)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  const std::string file = dbDir + "/monitor.nxs";
  std::filesystem::remove(file);
  ASSERT_TRUE(std::filesystem::create_directory(file));
  boxes.Answer(IDOK);
  NxUiDriver ui(frame());
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; })) << "the viewer did not end";
  ASSERT_EQ(1u, boxes.Shown().size()) << "the lost settings were not told";
  EXPECT_EQ("The settings could not be written to " + file + ":\nIs a directory\n\nThe next start will not have them.",
            boxes.Shown()[0].text);
}

}  // namespace
