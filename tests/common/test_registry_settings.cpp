/*
 * Exercises the registry helpers by writing values through one set of calls and reading them back
 * through another, from plain strings and DWORDs up to the external application list and the
 * install directory. Each test runs in a fresh fixture with its own registry directory, so a test
 * that reads defaults depends on nothing having been written before. The readers report a missing
 * value by the caller's default, a false result or a null pointer, and the tests pin down which.
 * The install directory test also changes the working directory of the whole process and puts it
 * back at its end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/registry.h"
#include "common/registryfuncs.h"
#include "tests/support/regtestdir.h"

namespace {

// The registry directory is a member, so it is in place before the test body makes its first call
// and goes away with the fixture.
class RegistrySettings : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
};

TEST_F(RegistrySettings, DefaultsWithoutTheEditorKey) {
  EXPECT_STREQ("Norvane", RegGetVendorName());
  // AUDITRA_ALIVE_TO is listed with 120 and with 180: the default comes from the caller and is not
  // tied to the name.
  struct Case { const char *name; DWORD def; } cases[] = {
      {"ServerTimeout", 15}, {"UI_ALIVE_TO", 60}, {"AUDITRA_ALIVE_TO", 120}, {"AUDITRA_ALIVE_TO", 180}, {"SS_ALIVE_TO", 180},
  };
  for (const Case &c : cases) EXPECT_EQ(c.def, RegGetEditorDword(c.name, c.def)) << c.name;
  EXPECT_EQ(15u, RegGetServerTimeout(15));
  EXPECT_EQ(258u, RegGetServerPort(258));
  EXPECT_FALSE(RegHasNx1Value("VLAN"));
  EXPECT_EQ(nullptr, RegGetAccountManagementValue("AppPath"));
}

TEST_F(RegistrySettings, ValuesOfTheEditorKeyWin) {
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "ServerTimeout", 30));
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", 40123));
  ASSERT_TRUE(RegWriteStringHKLM(NX_EDITOR_KEY, "Vendor", "Vantrel"));
  // The value is empty on purpose: RegHasNx1Value asks whether the value exists, not what it
  // holds. The lookup below spells it in lower case, so names match without regard to case.
  ASSERT_TRUE(RegWriteStringHKLM(NX_NX1_KEY, "VLAN", ""));
  EXPECT_EQ(30u, RegGetServerTimeout(15));
  EXPECT_EQ(40123u, RegGetServerPort(258));
  EXPECT_STREQ("Vantrel", RegGetVendorName());
  EXPECT_TRUE(RegHasNx1Value("vlan"));
  // A text where a DWORD belongs does not count as one.
  ASSERT_TRUE(RegWriteStringHKLM(NX_EDITOR_KEY, "UI_ALIVE_TO", "90"));
  EXPECT_EQ(60u, RegGetEditorDword("UI_ALIVE_TO", 60));
}

TEST_F(RegistrySettings, AccountManagementValuesShareOneBuffer) {
  ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "AppPath", "/opt/am"));
  ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "JavaProg", "java"));
  const char *a = RegGetAccountManagementValue("AppPath");
  const char *b = RegGetAccountManagementValue("JavaProg");
  // Both calls return the same address, so the second overwrites what the first one returned. A
  // caller that needs two values at once has to copy the first before asking again.
  EXPECT_EQ(a, b);
  EXPECT_STREQ("java", b);
  EXPECT_EQ(nullptr, RegGetAccountManagementValue("JavaArgs"));
  // A value longer than the 1024-byte buffer counts as absent rather than cut.
  std::string longText(2000, 'x');
  ASSERT_TRUE(RegWriteStringHKLM(NX_ACCOUNT_KEY, "JavaArgs", longText.c_str()));
  EXPECT_EQ(nullptr, RegGetAccountManagementValue("JavaArgs"));
}

// The number in the name counts from 1 and the rows from 0, so nxapp_3 fills rows[2]. "Two##cmd ##
// arg##x" gives the text "Two" and the command "cmd ## arg##x", as later separators belong to the
// command. Without a separator the row stays null, while a leading one gives an empty text, not a
// null one.
TEST_F(RegistrySettings, ExternalApplicationsSplitAtTheFirstSeparator) {
  ASSERT_TRUE(RegWriteStringHKLM(NX_APPLICATIONS_KEY, "nxapp_3", "Trace route##traceroute -n"));
  ASSERT_TRUE(RegWriteStringHKLM(NX_APPLICATIONS_KEY, "nxapp_4", "no separator here"));
  ASSERT_TRUE(RegWriteStringHKLM(NX_APPLICATIONS_KEY, "nxapp_5", "Two##cmd ## arg##x"));
  ASSERT_TRUE(RegWriteStringHKLM(NX_APPLICATIONS_KEY, "nxapp_10", "##only command"));
  ASSERT_TRUE(RegWriteStringHKLM(NX_APPLICATIONS_KEY, "nxapp_11", "Eleven##ignored"));
  NxExternalApp rows[NX_EXTERNAL_APPS];
  LoadExternalApps(rows);
  EXPECT_STREQ("Trace route", rows[2].text);
  EXPECT_STREQ("traceroute -n", rows[2].command);
  EXPECT_EQ(nullptr, rows[3].text);
  EXPECT_EQ(nullptr, rows[3].command);
  EXPECT_STREQ("Two", rows[4].text);
  EXPECT_STREQ("cmd ## arg##x", rows[4].command);
  EXPECT_STREQ("", rows[9].text);
  EXPECT_STREQ("only command", rows[9].command);
  for (int i : {0, 1, 5, 6, 7, 8}) EXPECT_EQ(nullptr, rows[i].text) << i;
  FreeExternalApps(rows);
  // Freeing also resets the pointers, so a released row looks like one that was never filled.
  EXPECT_EQ(nullptr, rows[2].text);
}

TEST_F(RegistrySettings, GenericReadersReportMissingValuesAndDefaults) {
  // The odd starting value shows that the default is really written to the output although the
  // function returns false.
  DWORD out = 7;
  EXPECT_FALSE(RegReadDwordDefaultHKCU("Software\\Norvane\\Policy Editor\\4.1\\Window Position and Sizes\\Interfaces Tab",
                                       "Name Column", &out, 95));
  EXPECT_EQ(95u, out);
  ASSERT_TRUE(RegWriteDwordHKCU("Software\\Norvane\\X", "Address Column", 120));
  EXPECT_TRUE(RegReadDwordDefaultHKCU("Software\\Norvane\\X", "Address Column", &out, 95));
  EXPECT_EQ(120u, out);
  // The value was written under HKEY_CURRENT_USER, so the same path and name under
  // HKEY_LOCAL_MACHINE finds nothing.
  EXPECT_FALSE(RegReadDwordHKLM("Software\\Norvane\\X", "Address Column", &out));

  CString s;
  EXPECT_FALSE(RegReadStringHKLM("Software\\Norvane\\Connection\\4.1\\Known Servers", "mgmt", &s, "none"));
  EXPECT_EQ("none", s);
  ASSERT_TRUE(RegWriteStringHKLM("Software\\Norvane\\Connection\\4.1\\Known Servers", "mgmt", "a1b2"));
  EXPECT_TRUE(RegReadStringHKLM("Software\\Norvane\\Connection\\4.1\\Known Servers", "mgmt", &s, nullptr));
  EXPECT_EQ("a1b2", s);
  // Stored without a terminating NUL, as the writer promises.
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Norvane\\Connection\\4.1\\Known Servers", 0,
                                        KEY_READ, &k));
  DWORD size = 0;
  // A null data pointer asks for the size alone: 4 bytes for "a1b2", where a stored terminator
  // would make it 5. Code that reads the raw value has to add the terminator itself.
  RegQueryValueEx(k, "mgmt", nullptr, nullptr, nullptr, &size);
  EXPECT_EQ(4u, size);
  RegCloseKey(k);
}

TEST_F(RegistrySettings, InstallDirectoryFromAppPaths) {
  char saved[PATH_MAX];
  // The working directory belongs to the process, so it is saved here and restored on the last
  // line for the tests that follow.
  ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
  std::string work = reg.dir() + "/work", install = reg.dir() + "/install";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(install);
  ASSERT_EQ(0, chdir(work.c_str()));

  EXPECT_FALSE(ChangeToInstallDir());  // nothing registered
  // The lookup left an empty key behind.
  HKEY k = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE,
                                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\nx.exe", 0,
                                        KEY_READ, &k));
  RegCloseKey(k);
  HKEY app = RegOpenAppPathsKey("nx.exe");
  ASSERT_NE(nullptr, app);
  // The length is size(), without the terminator, yet RegGetAppPath has to return a terminated
  // string for the comparison below.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(app, "Path", 0, REG_SZ, (const BYTE *)install.c_str(), DWORD(install.size())));
  RegCloseKey(app);
  EXPECT_EQ(install, std::string(RegGetAppPath("nx.exe")));
  EXPECT_TRUE(ChangeToInstallDir());
  char now[PATH_MAX];
  ASSERT_NE(nullptr, getcwd(now, sizeof now));
  // Both sides are made canonical, since getcwd can return a path with symbolic links resolved
  // that the test directory's name still contains.
  EXPECT_EQ(std::filesystem::canonical(install), std::filesystem::canonical(now));

  // A directory holding the objects file is kept, whatever the registry says.
  ASSERT_EQ(0, chdir(work.c_str()));
  // An empty file is enough: its presence decides, not its content.
  std::ofstream(work + "/objects.nxs") << "";
  EXPECT_TRUE(ChangeToInstallDir());
  ASSERT_NE(nullptr, getcwd(now, sizeof now));
  EXPECT_EQ(std::filesystem::canonical(work), std::filesystem::canonical(now));
  ASSERT_EQ(0, chdir(saved));
}

}  // namespace
