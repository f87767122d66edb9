// Where the status viewer keeps its settings: in the user's folder, whether
// a person starts it by hand or a sibling program starts it in the
// program's own folder.
#include "appfixture.h"

#include <fstream>

#include "platform/qt/filedlg.h"
#include "platform/test/dialogscript.h"

namespace {

class UserFolderTest : public AppTest {
protected:
  void writeSettings(const std::string &path, int minutes)
  {
    std::ofstream out(path);
    out << "(\n\t: (automatic-update\n\t\t:timer-value (" << minutes << ")\n\t\t:enable (true)\n\t)\n)\n";
  }
  void endProgram()
  {
    app->m_pMainWnd->DestroyWindow();
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    app->ExitInstance();
    app.reset();
  }
};

TEST_F(UserFolderTest, StartedInTheProgramsFolderTheViewerKeepsItsSettingsInTheUsersFolder)
{
  namespace fs = std::filesystem;
  // The program's own folder, where a sibling starts it, with a settings
  // file of its own that is not the user's.
  const fs::path programDir = fs::path(dbDir) / "program";
  fs::create_directory(programDir);
  writeSettings((programDir / "monitor.nxs").string(), 3);
  writeSettings(dbDir + "/monitor.nxs", 7);
  fs::current_path(programDir);

  ASSERT_TRUE(app->InitInstance());
  settle();
  EXPECT_EQ(7, app->m_doc->m_autoInterval);
  EXPECT_EQ(1, app->m_doc->m_autoEnabled);

  // Ctrl+S with no file yet: Save As, which opens in the user's folder.
  NxFrameDriver d(frame());
  const std::string chosen = dbDir + "/mine.nxs";
  {
    NxDialogScript script;
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &dd) {
      auto *files = dynamic_cast<CFileDialog *>(dd.Window());
      ASSERT_NE(nullptr, files);
      ASSERT_NE(nullptr, files->m_ofn.lpstrInitialDir);
      EXPECT_EQ(dbDir, std::string(files->m_ofn.lpstrInitialDir));
      dd.ChooseFile(chosen.c_str());
    });
    d.Key(app->m_view, 'S', MK_CONTROL);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
  }
  EXPECT_TRUE(fs::exists(chosen));

  // At the end the default file is written in the user's folder; the
  // program's folder keeps what it had.
  fs::remove(dbDir + "/monitor.nxs");
  const auto before = fs::last_write_time(programDir / "monitor.nxs");
  endProgram();
  EXPECT_TRUE(fs::exists(dbDir + "/monitor.nxs"));
  EXPECT_EQ(before, fs::last_write_time(programDir / "monitor.nxs"));

  // A start by hand in the user's folder reads the same settings.
  fs::current_path(dbDir);
  writeSettings(dbDir + "/monitor.nxs", 9);
  app = std::make_unique<CNodeboardApp>();
  app->m_args = {"connect", "127.0.0.1", "alice", "s3cret-pw"};
  ASSERT_TRUE(app->InitInstance());
  settle();
  EXPECT_EQ(9, app->m_doc->m_autoInterval);
}

}  // namespace
