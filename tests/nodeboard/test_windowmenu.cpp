// The Window menu of the status viewer as a person uses it: each item, picked
// from the menu or run by the key that the item shows, starts the program it
// names, and no item shows a key that runs something else.
#include "appfixture.h"

#include <sys/stat.h>

#include <fstream>

#include "common/nxrun.h"
#include "platform/core/process.h"
#include "platform/test/uidriver.h"

namespace {

// The one program a launcher was asked to start ("" when none or several).
std::string LaunchedProgram(const NxRecordingLauncher &launcher)
{
  if (launcher.Launches().size() != 1)
    return "";
  const std::string &path = launcher.Launches()[0].request.program;
  return path.substr(path.rfind('/') + 1);
}

// The other programs installed in a folder of the test's registry folder,
// which the installation's path names; gives the folder.
std::string InstallSiblings(const std::string &registryDir)
{
  const std::string install = registryDir + "/install";
  std::filesystem::create_directories(install);
  for (const char *name : {"rulewright", "auditra", "flowatch"}) {
    const std::string path = install + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), 0755);
  }
  HKEY key = RegOpenAppPathsKey(NX_APP_PATHS_EXECUTABLE);
  EXPECT_NE(nullptr, key);
  if (key) {
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(install.c_str()),
                                           DWORD(install.size() + 1)));
    RegCloseKey(key);
  }
  return install;
}

TEST_F(AppTest, EachWindowItemAndTheKeyItShowsStartTheProgramItNames)
{
  // The other programs installed where the installation's path names them.
  ASSERT_NO_FATAL_FAILURE(InstallSiblings(reg.dir()));
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxUiDriver user(frame());
  const struct {
    UINT id;
    const char *program;
  } items[] = {{ID_NB_POLICY_EDITOR, "rulewright"}, {ID_NB_LOG_VIEWER, "auditra"}, {ID_NB_REALTIME_MONITOR, "flowatch"}};
  for (const auto &item : items) {
    SCOPED_TRACE(item.program);
    const NxUiDriver::MenuState shown = user.MenuShows(item.id);
    ASSERT_TRUE(shown.found);
    {
      NxRecordingLauncher launcher;
      EXPECT_TRUE(user.PickMenu(item.id));
      while (NxPumpMessage(NX_MSG_ALL)) {
      }
      EXPECT_EQ(item.program, LaunchedProgram(launcher)) << "picked from the menu";
    }
    const std::string text = shown.text.GetString();
    const size_t tab = text.find('\t');
    if (tab == std::string::npos)
      continue;
    const std::string key = text.substr(tab + 1);
    ASSERT_EQ(0u, key.rfind("Ctrl+", 0)) << key;
    ASSERT_EQ(6u, key.size()) << key;
    NxRecordingLauncher launcher;
    user.Key(UINT(key[5]), MK_CONTROL);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(item.program, LaunchedProgram(launcher)) << "by " << key;
  }
}

// The status viewer changes into the installation's folder at start; the
// programs its Window menu starts work in the folder the person started it
// from, or in the person's home folder when that was the installation's
// folder itself: never beside the programs, where their shipped files lie.
TEST_F(AppTest, ProgramsStartedFromTheWindowMenuWorkInThePersonsFolder)
{
  namespace fs = std::filesystem;
  const std::string install = InstallSiblings(reg.dir());
  ASSERT_FALSE(HasFailure());
  const std::string person = reg.dir() + "/person";
  fs::create_directories(person);
  const struct {
    const char *startedIn;
    std::string folder;  // where the started programs work
  } cases[] = {{"the person's folder", person}, {"the installation's folder", dbDir}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.startedIn);
    fs::current_path(c.folder == person ? person : install);
    app = std::make_unique<CNodeboardApp>();
    app->m_args = {"connect", "127.0.0.1", "alice", "s3cret-pw"};
    ASSERT_TRUE(app->InitInstance());
    settle();
    ASSERT_EQ(fs::canonical(install), fs::current_path()) << "the viewer works in the installation's folder";
    NxUiDriver user(frame());
    const struct {
      UINT key;
      UINT menu;
      const char *program;
    } starts[] = {{'L', 0, "auditra"}, {0, ID_NB_POLICY_EDITOR, "rulewright"}, {0, ID_NB_REALTIME_MONITOR, "flowatch"}};
    for (const auto &start : starts) {
      SCOPED_TRACE(start.program);
      NxRecordingLauncher launcher;
      if (start.key)
        user.Key(start.key, MK_CONTROL);
      else
        EXPECT_TRUE(user.PickMenu(start.menu));
      while (NxPumpMessage(NX_MSG_ALL)) {
      }
      ASSERT_EQ(start.program, LaunchedProgram(launcher));
      const std::string &workingDir = launcher.Launches()[0].request.workingDir;
      ASSERT_FALSE(workingDir.empty());
      EXPECT_EQ(fs::canonical(c.folder), fs::canonical(workingDir));
    }
    app->m_pMainWnd->DestroyWindow();
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
}

}  // namespace
