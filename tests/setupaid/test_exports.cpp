// The shared library as the installer sees it: its export list and its
// messages on standard error.
#include "setupaid/setupaid.h"

#include "platform/core/registry.h"

#include "setupaid_test_support.h"

#include <cstdio>
#include <dlfcn.h>
#include <set>

using namespace setupaid_test;

namespace {

// Lists the library's defined dynamic symbols by running nm through the shell. The path stands in
// single quotes, so blanks in it are fine but a single quote would end it early. If the pipe
// cannot be opened the set is empty, which fails the caller's comparison.
std::set<std::string> exported_symbols(const std::string &library)
{
    std::set<std::string> names;
    std::string command = "nm -D --defined-only --format=posix '" + library + "'";
    FILE *p = ::popen(command.c_str(), "r");
    if (!p)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        // The posix format puts the name first, so a line such as "NexoraCopyFile T 1a20 5c"
        // yields NexoraCopyFile.
        names.insert(s.substr(0, s.find(' ')));
    }
    // This is nm's wait status: 0 means that it ended normally and succeeded.
    EXPECT_EQ(::pclose(p), 0) << command;
    return names;
}

TEST(SetupaidLibrary, ExportsTheEntryPointsAndNothingElse)
{
    EXPECT_EQ(exported_symbols(SETUPAID_LIBRARY),
              (std::set<std::string>{"NexoraCopyFile", "NexoraExecuteCommand", "NexoraUpgradeRegData"}));

    void *lib = ::dlopen(SETUPAID_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using CopyFn = int32_t (*)(const char *, const char *, const char *, const char *);
    using ExecFn = int32_t (*)(const char *, const char *);
    // dlsym gives an untyped pointer, so these function types must be kept in step with the
    // exported signatures by hand.
    auto copy = reinterpret_cast<CopyFn>(::dlsym(lib, "NexoraCopyFile"));
    auto exec = reinterpret_cast<ExecFn>(::dlsym(lib, "NexoraExecuteCommand"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(exec, nullptr);
    TempFolder tmp;
    EXPECT_EQ(copy(tmp.path().c_str(), "*", tmp.path().c_str(), ""), 0);
    EXPECT_EQ(exec("true", ""), 0);
    ::dlclose(lib);
}

TEST(SetupaidLibrary, MessagesGoToStandardErrorWithTheirCaption)
{
    TempFolder tmp;
    write_file(tmp / "a.dll", "a");
    std::string missing = (tmp / "missing").string();

    ::testing::internal::CaptureStderr();
    // The result is 1 although the copy failed, the same as for the successful copy in
    // NullStringsAreTakenAsEmpty; the message is what differs.
    EXPECT_EQ(NexoraCopyFile(tmp.path().c_str(), "*.dll", missing.c_str(), ""), 1);
    EXPECT_EQ(NexoraExecuteCommand("/no/such/program", "-x"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Installation: Failed to copy file\n"
              " : Failed to execute /no/such/program -x\n");
}

TEST(SetupaidLibrary, CarriesARegistryValueInTheProgramsStore)
{
    RegistryRoot root;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nexora", 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The number 258 in little-endian order: 2 + 1 * 256.
    const BYTE port[4] = {0x02, 0x01, 0, 0};
    ASSERT_EQ(RegSetValueEx(key, "Port", 0, REG_DWORD, port, sizeof port), ERROR_SUCCESS);

    EXPECT_EQ(NexoraUpgradeRegData("SOFTWARE\\Nexora", "Port", 0), 0);
    // With the value gone from the store, the next call can only write back bytes the library
    // itself kept.
    ASSERT_EQ(RegDeleteValue(key, "Port"), ERROR_SUCCESS);
    EXPECT_EQ(NexoraUpgradeRegData("SOFTWARE\\Nexora", "Port", 1), 0);
    // size goes in as the buffer's capacity and comes back as the value's length, here 4.
    DWORD type = 0, size = 16;
    BYTE data[16] = {};
    EXPECT_EQ(RegQueryValueEx(key, "Port", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    // The explicit length keeps the two trailing NULs in the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size), std::string("\x02\x01\0\0", 4));

    ::testing::internal::CaptureStderr();
    // The restore above used up the saved bytes, so a second one has nothing to write.
    EXPECT_EQ(NexoraUpgradeRegData("SOFTWARE\\Nexora", "Port", 1), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), " : No data is available\n");
}

TEST(SetupaidLibrary, NullStringsAreTakenAsEmpty)
{
    TempFolder tmp;
    write_file(tmp / "a.dll", "a");
    fs::create_directory(tmp / "out");
    EXPECT_EQ(NexoraCopyFile(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(NexoraCopyFile(tmp.path().c_str(), "a.dll", (tmp / "out").c_str(), nullptr), 1);
    EXPECT_EQ(read_file(tmp / "out" / "a.dll"), "a");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(NexoraExecuteCommand(nullptr, nullptr), 0);
    // Of the two blanks at the end, one belongs to the message and one joins the empty program to
    // the empty arguments.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), " : Failed to execute  \n");
}

} // namespace
