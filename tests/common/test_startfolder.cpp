// The person's folder: where a program started from another one works and
// where the files it writes for the person go, never beside the programs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/registry.h"
#include "common/startfolder.h"
#include "tests/support/regtestdir.h"

namespace fs = std::filesystem;

namespace {

class StartFolderTest : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  std::string install, home, person, elsewhere, savedHome, savedCwd;
  bool hadHome = false;

  void SetUp() override
  {
    const std::string root = fs::canonical(reg.dir()).string();
    install = root + "/install";
    home = root + "/home";
    person = root + "/person";
    elsewhere = root + "/elsewhere";
    for (const std::string &dir : {install, home, person, elsewhere})
      fs::create_directories(dir);
    HKEY key = RegOpenAppPathsKey("Rulewright41.EXE");
    ASSERT_NE(nullptr, key);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(install.c_str()),
                                           DWORD(install.size() + 1)));
    RegCloseKey(key);
    if (const char *h = getenv("HOME")) {
      hadHome = true;
      savedHome = h;
    }
    savedCwd = fs::current_path().string();
  }
  void TearDown() override
  {
    if (hadHome)
      setenv("HOME", savedHome.c_str(), 1);
    else
      unsetenv("HOME");
    fs::current_path(savedCwd);
    NxRememberStartFolder();
  }
  // A program started in folder by a person whose HOME is homeDir (unset
  // when empty), that then changes into the installation's folder.
  void StartIn(const std::string &folder, const std::string &homeDir)
  {
    if (homeDir.empty())
      unsetenv("HOME");
    else
      setenv("HOME", homeDir.c_str(), 1);
    fs::current_path(folder);
    NxRememberStartFolder();
    fs::current_path(install);
  }
};

TEST_F(StartFolderTest, ThePersonsFilesGoToTheStartFolderOrHomeNeverBesideThePrograms)
{
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string ownFolder = fs::path(std::string(self, size_t(n))).parent_path().string();
  EXPECT_TRUE(NxIsProgramFolder(ownFolder.c_str()));
  EXPECT_TRUE(NxIsProgramFolder(install.c_str()));
  EXPECT_TRUE(NxIsProgramFolder((install + "/.").c_str()));
  EXPECT_FALSE(NxIsProgramFolder(person.c_str()));
  EXPECT_FALSE(NxIsProgramFolder((reg.dir() + "/missing").c_str()));

  const struct {
    const char *what;
    std::string startedIn, homeDir;
    std::string folder;  // the person's folder
  } cases[] = {
      {"started in the person's folder", person, home, person},
      {"started in the installation's folder", install, home, home},
      {"started in the program's own folder", ownFolder, home, home},
      {"started in the installation's folder, no home", install, "", ""},
      {"started in the installation's folder, home there too", install, install, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    StartIn(c.startedIn, c.homeDir);
    EXPECT_EQ(c.startedIn, std::string(NxStartFolder()));
    EXPECT_EQ(c.folder, std::string(NxPersonFolder()));
    // A bare name and a file beside the programs go to the person's folder;
    // a file elsewhere stays where it is named.
    const std::string expected = c.folder.empty() ? "" : c.folder + "/logview.nx";
    EXPECT_EQ(expected, std::string(NxPersonFilePath("logview.nx")));
    EXPECT_EQ(expected, std::string(NxPersonFilePath((install + "/logview.nx").c_str())));
    EXPECT_EQ(expected, std::string(NxPersonFilePath((ownFolder + "/logview.nx").c_str())));
    EXPECT_EQ(elsewhere + "/mine.nx", std::string(NxPersonFilePath((elsewhere + "/mine.nx").c_str())));
    EXPECT_EQ("", std::string(NxPersonFilePath("")));
  }

  // In the person's folder a bare name stays bare.
  StartIn(person, home);
  fs::current_path(person);
  EXPECT_EQ("logview.nx", std::string(NxPersonFilePath("logview.nx")));
  EXPECT_EQ("logview.nx", std::string(NxPersonFilePath((install + "/logview.nx").c_str())));

  // A start folder gone since: the current folder.
  StartIn(elsewhere, home);
  fs::current_path(person);
  fs::remove(elsewhere);
  EXPECT_EQ(person, std::string(NxStartFolder()));
}

}  // namespace
