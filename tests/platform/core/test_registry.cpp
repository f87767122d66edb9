/*
 * Exercises the registry calls on top of a folder of files: keys and typed values are created,
 * written, reopened, enumerated and deleted. Results are read back through the calls and in places
 * straight from disk. The fixture's ScopedRegistryDir supplies the folder, with machine, user and
 * system parts below it. A handle carries the access it was opened with, and machine reads lay the
 * user's own values over those of the system part.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/registry.h"
#include "tests/support/regtestdir.h"

namespace {

class Registry : public ::testing::Test {
protected:
  // The test framework builds a new fixture object for each test, so this scope covers one test.
  ScopedRegistryDir reg;

  // Returns an open handle that the caller must close, or null after noting a failure. It uses
  // EXPECT because ASSERT is allowed only in functions that return void.
  HKEY create(HKEY root, const char *path, DWORD access = KEY_ALL_ACCESS) {
    HKEY k = nullptr;
    DWORD disp = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyEx(root, path, 0, "NXClass", REG_OPTION_NON_VOLATILE, access,
                                            nullptr, &k, &disp));
    return k;
  }

  // Asks for the size with a null buffer first, then reads into a string of exactly that size. The
  // tests write strings without a terminating zero, so the result compares equal to the text as
  // written. Any failure of the first query gives "<absent>".
  static std::string readSz(HKEY k, const char *name) {
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(k, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return "<absent>";
    std::string s(size, '\0');
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, name, nullptr, &type, (BYTE *)s.data(), &size));
    EXPECT_EQ(REG_SZ, type);
    return s;
  }

  // Goes around the registry calls to plant a file directly. The temporary stream is closed at the
  // end of its statement, so the text is in the file before a test opens the key.
  void writeSystemFile(const std::string &file, const std::string &text) {
    std::filesystem::create_directories(reg.dir() + "/system");
    std::ofstream(reg.dir() + "/system/" + file) << text;
  }
};

TEST_F(Registry, TypedValuesRoundTripAndKeepTheirTypes) {
  HKEY k = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvane\\Policy Editor\\4.1");
  ASSERT_NE(nullptr, k);
  DWORD timeout = 42;
  // A zero byte, a line feed and a backslash, like the tab and line feed in the text below, would
  // break a file of tab-separated lines if stored as they are.
  const BYTE seed[5] = {0, 1, '\n', 0xff, '\\'};
  const char *text = "tab\there\nnewline \\ back";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(k, "ServerTimeout", 0, REG_DWORD, (const BYTE *)&timeout, 4));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(k, "seed", 0, REG_BINARY, seed, sizeof seed));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(k, "Vendor", 0, REG_SZ, (const BYTE *)text, DWORD(strlen(text))));
  ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(k));

  // A fresh handle reads what the files hold, not what an earlier handle cached.
  HKEY r = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvane\\Policy Editor\\4.1", 0,
                                        KEY_QUERY_VALUE, &r));
  DWORD got = 0, type = 0, size = 4;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(r, "ServerTimeout", nullptr, &type, (BYTE *)&got, &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(42u, got);
  BYTE buf[16];
  // The size goes in as the room in the buffer, 16, and comes out as the length of the value, 5.
  size = sizeof buf;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(r, "seed", nullptr, &type, buf, &size));
  EXPECT_EQ(REG_BINARY, type);
  ASSERT_EQ(5u, size);
  EXPECT_EQ(0, memcmp(seed, buf, 5));
  EXPECT_EQ(text, readSz(r, "Vendor"));
  RegCloseKey(r);
}

TEST_F(Registry, KeyAndValueNamesIgnoreCase) {
  HKEY k = create(HKEY_LOCAL_MACHINE, "Software\\Norvane\\Connection\\4.1\\Known Servers");
  const char *v = "abc";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(k, "MgmtHost", 0, REG_SZ, (const BYTE *)v, 3));
  RegCloseKey(k);
  HKEY r = nullptr;
  // Each part of the path differs in case from the one created, apart from the version number.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\NORVANE\\connection\\4.1\\known servers",
                                        0, KEY_READ, &r));
  EXPECT_EQ("abc", readSz(r, "mgmthost"));
  RegCloseKey(r);
}

TEST_F(Registry, MissingKeysAndValuesAndShortBuffers) {
  HKEY r = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, KEY_READ, &r));
  // A failed open leaves the handle null.
  EXPECT_EQ(nullptr, r);

  HKEY k = create(HKEY_CURRENT_USER, "Software\\Norvane");
  // With null for every output the query is a plain test for existence.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(k, "none", nullptr, nullptr, nullptr, nullptr));
  const char *v = "0123456789";
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(k, "ten", 0, REG_SZ, (const BYTE *)v, 10));
  char small[4];
  DWORD size = sizeof small;
  // Four bytes are offered for a value of ten. The call fails, but size comes back as the ten
  // needed, so a caller can retry with a large enough buffer.
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(k, "ten", nullptr, nullptr, (BYTE *)small, &size));
  EXPECT_EQ(10u, size);
  RegCloseKey(k);
  // The user root is separate from the machine root.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Norvane", 0, KEY_READ, &r));
}

TEST_F(Registry, CreatingAKeyCreatesItsParentsAndReportsDisposition) {
  HKEY k = nullptr;
  DWORD disp = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\App Paths\\x.EXE",
                                          0, "NXClass", 0, KEY_ALL_ACCESS, nullptr, &k, &disp));
  EXPECT_EQ(DWORD(REG_CREATED_NEW_KEY), disp);
  RegCloseKey(k);
  // The same path in another case must find the key just made, not create a second one.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\app paths\\X.exe",
                                          0, "NXClass", 0, KEY_ALL_ACCESS, nullptr, &k, &disp));
  EXPECT_EQ(DWORD(REG_OPENED_EXISTING_KEY), disp);
  RegCloseKey(k);

  HKEY parent = nullptr;
  // This key was never created by name; it exists because a deeper one was.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Microsoft", 0, KEY_READ, &parent));
  // Opening relative to an open key, and creating below a read-only handle.
  HKEY child = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyEx(parent, "Windows\\App Paths", 0, KEY_READ, &child));
  RegCloseKey(child);
  // The access asked for the new key does not help: the right to create comes from the parent
  // handle, which is read-only.
  EXPECT_EQ(ERROR_ACCESS_DENIED,
            RegCreateKeyEx(parent, "NewOne", 0, "NXClass", 0, KEY_ALL_ACCESS, nullptr, &child, &disp));
  RegCloseKey(parent);
}

TEST_F(Registry, WritesThroughAReadOnlyHandleAreRefused) {
  // The key only has to exist, so its writable handle is closed at once.
  RegCloseKey(create(HKEY_LOCAL_MACHINE, "A"));
  HKEY r = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &r));
  DWORD one = 1;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueEx(r, "v", 0, REG_DWORD, (const BYTE *)&one, 4));
  // The refused write must leave nothing behind, not even in what this handle reads.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(r, "v", nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(r);
}

TEST_F(Registry, MachineValuesOverlayTheSystemFolder) {
  // The system folder as an administrator would install it, by hand.
  writeSystemFile("software%5cnorvane%5cnx1.key",
                  "NXREG 1\nkey\tSOFTWARE\\\\Norvane\\\\NX1\nclass\t\nsz\tVLAN\tyes\ndword\tLevel\t7\n"
                  "bogus line without tabs\nbinary\tBad\tzz\nsz\tNexora\tsystem\n");
  HKEY k = nullptr;
  // The key is found in the planted file, whose name is the key path in lower case with each
  // backslash written as %5c.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvane\\NX1", 0, KEY_ALL_ACCESS, &k));
  EXPECT_EQ("yes", readSz(k, "VLAN"));
  // Damaged lines cost their own value only.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(k, "Bad", nullptr, nullptr, nullptr, nullptr));
  DWORD level = 0, size = 4;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, "Level", nullptr, nullptr, (BYTE *)&level, &size));
  EXPECT_EQ(7u, level);

  // A write lands in the user's overlay and hides the system value; the system file is untouched.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(k, "Nexora", 0, REG_SZ, (const BYTE *)"mine", 4));
  EXPECT_EQ("mine", readSz(k, "Nexora"));
  // Deleting a system value hides it; enumeration agrees with reads.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValue(k, "vlan"));
  EXPECT_EQ("<absent>", readSz(k, "VLAN"));
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[64];
    // Reset in each round, because the call takes the buffer size in and gives the name length
    // out.
    DWORD n = sizeof name;
    LONG rc = RegEnumValue(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(ERROR_SUCCESS, rc);
    names.push_back(name);
  }
  // Nexora exists in both layers but is listed once, and first, as overlay values come before
  // system ones. VLAN is hidden and the damaged Bad was never a value.
  EXPECT_EQ((std::vector<std::string>{"Nexora", "Level"}), names);
  RegCloseKey(k);
  std::ifstream sys(reg.dir() + "/system/software%5cnorvane%5cnx1.key");
  std::string all((std::istreambuf_iterator<char>(sys)), {});
  // Read from disk, since the registry calls would show the merged view in which VLAN is gone.
  EXPECT_NE(std::string::npos, all.find("sz\tVLAN\tyes"));
}

TEST_F(Registry, HostileNamesStayInsideTheFolderAndLongPathsWork) {
  std::string longSeg(250, 'x');
  // Adds up to 513 characters, more than the 255 bytes a single Linux file name usually allows, so
  // the path cannot serve as one file name in full. The dots and the slash would climb out of the
  // folder if used as a file path.
  std::string path = "a\\..\\..\\etc/" + longSeg + "\\" + longSeg;
  HKEY k = create(HKEY_CURRENT_USER, path.c_str());
  ASSERT_NE(nullptr, k);
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(k, "n", 0, REG_SZ, (const BYTE *)"v", 1));
  RegCloseKey(k);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  for (auto &e : std::filesystem::recursive_directory_iterator(reg.dir()))
    EXPECT_EQ(0u, e.path().string().rfind(reg.dir(), 0));
  // A neighbouring long path that shares the cut-off prefix is a different key.
  std::string other = "a\\..\\..\\etc/" + longSeg + "\\" + longSeg.substr(1) + "y";
  HKEY r = nullptr;
  // Both paths have 513 characters and differ only in the last, x against y. Telling keys apart by
  // a shortened name alone would open the wrong one.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CURRENT_USER, other.c_str(), 0, KEY_READ, &r));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &r));
  EXPECT_EQ("v", readSz(r, "n"));
  RegCloseKey(r);
  // Over-long segments are refused rather than truncated.
  std::string tooLong(300, 'z');
  // Segments with 250 characters were accepted above; one of 300 is an error, so two long names
  // cannot end up as the same key.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegOpenKeyEx(HKEY_CURRENT_USER, tooLong.c_str(), 0, KEY_READ, &r));
}

TEST_F(Registry, TheEnvironmentVariableMovesBothRoots) {
  // The argument picks the layer: 0 is system, 1 machine and 2 user.
  EXPECT_EQ(reg.dir() + "/machine", std::string(NxRegistryFolder(1)));
  EXPECT_EQ(reg.dir() + "/user", std::string(NxRegistryFolder(2)));
  EXPECT_EQ(reg.dir() + "/system", std::string(NxRegistryFolder(0)));
  RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Norvane"));
  // The whole key path becomes one flat file name, not nested folders.
  EXPECT_TRUE(std::filesystem::exists(reg.dir() + "/user/software%5cnorvane.key"));
}

}  // namespace
