// The settings file cannot be written at the end (a folder stands at its
// place, as a read-only or full folder refuses it): File > Exit tells the
// person on the screen, with the file and the reason, before the viewer ends.
#include "appfixture.h"

#include <fstream>

#include "nxu/safefile.h"
#include "platform/qt/afxids.h"
#include "platform/test/uidriver.h"
#include "tests/support/filetext.h"
#include "tests/support/unwritablefolder.h"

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

// The settings file may be written, its folder may not (it takes no new
// file): the file is replaced through a new one beside it, so File > Exit
// cannot keep the settings, and the box says that the folder is why, not
// that the file cannot be written; the file stays as it was.
TEST_F(AppTest, FileExitSaysTheSettingsFoldersRefusalIsWhy)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  const std::string file = dbDir + "/monitor.nxs";
  std::ofstream(file) << "(\n)\n";
  const ScopedUnwritableFolder unwritable(dbDir);
  if (!unwritable.Set())
    GTEST_SKIP() << "this system makes no folder refuse a new file";
  boxes.Answer(IDOK);
  NxUiDriver ui(frame());
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; })) << "the viewer did not end";
  ASSERT_EQ(1u, boxes.Shown().size()) << "the lost settings were not told";
  EXPECT_EQ("The settings could not be written to " + file + ":\n" + nxfile_reason(NXFILE_FOLDER_NOT_WRITABLE) +
                "\n\nThe next start will not have them.",
            boxes.Shown()[0].text);
  EXPECT_EQ("(\n)\n", nxtest::FileText(file));
}

}  // namespace
