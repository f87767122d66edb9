/*
 * Checks that RegDataCarrier takes a registry value's bytes, holds them and writes them back as
 * REG_BINARY, if wanted under another key or name. save and restore are the two halves, and
 * upgrade picks one by its number. The carrier holds one value at a time, so the order of calls
 * matters: a restore spends the bytes, even when its write fails, and the next one returns -1 with
 * kNoData. A failed save leads to a different state, in which restores return 0 but write and show
 * nothing. Each fixture test starts with its own carrier, registry root and reporter.
 */
#include "setupaid/regdata.h"

#include "platform/core/registry.h"

#include "setupaid_test_support.h"

#include <optional>
#include <thread>

using namespace setupaid_test;
using setupaid::RegDataCarrier;

namespace {

using Bytes = std::string;

const Message kNoData{" ", "No data is available"};

// An ASSERT in a helper leaves only the helper, so after a failure here the calling test still
// runs on.
void create_key(const std::string &key)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, "", 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

// Creates the key when it is missing and replaces both type and data of an existing value. The
// bytes go in exactly as given: a REG_SZ gets no NUL unless data holds one.
void set_value(const std::string &key, const std::string &name, DWORD type, const Bytes &data)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, "", 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(h, name.c_str(), 0, type, reinterpret_cast<const BYTE *>(data.data()),
                            static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

struct Stored {
    DWORD type = REG_NONE;
    Bytes data;
    bool operator==(const Stored &) const = default;
};

// Used in failure messages. It prints the length instead of the bytes, which may be binary and
// thousands long.
std::ostream &operator<<(std::ostream &os, const Stored &s)
{
    return os << "type " << s.type << ", " << s.data.size() << " bytes";
}

// Gives nullopt for a missing key, a missing value and a failed read alike, so a test comparing
// with nullopt cannot tell these apart.
std::optional<Stored> get_value(const std::string &key, const std::string &name)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return std::nullopt;
    Stored s;
    DWORD size = 0;
    // The first query has no buffer and only asks for the length; the second fetches the bytes
    // into a string of that size.
    LONG err = RegQueryValueEx(h, name.c_str(), nullptr, &s.type, nullptr, &size);
    if (err == ERROR_SUCCESS) {
        s.data.resize(size);
        err = RegQueryValueEx(h, name.c_str(), nullptr, &s.type, reinterpret_cast<BYTE *>(s.data.data()), &size);
    }
    RegCloseKey(h);
    if (err != ERROR_SUCCESS)
        return std::nullopt;
    return s;
}

class SetupaidRegData : public ::testing::Test {
protected:
    RegistryRoot root_;
    RegDataCarrier carrier_;
    RecordingReporter reporter_;
};

TEST_F(SetupaidRegData, ValuesComeBackAsBinaryWithTheSameBytes)
{
    const char kKey[] = "SOFTWARE\\Nexora\\Setup";
    struct Case {
        const char *what;
        DWORD type;
        // Built with explicit lengths so that NULs count: C:\Nexora is 9 characters, and its NUL
        // makes 10 bytes.
        Bytes data;
    } cases[] = {
        {"string with its NUL", REG_SZ, Bytes("C:\\Nexora\0", 10)},
        {"number", REG_DWORD, Bytes("\x2a\x00\x00\x00", 4)},
        {"binary", REG_BINARY, Bytes("\x00\xff\x10", 3)},
        {"empty", REG_BINARY, Bytes()},
        {"exactly the capacity", REG_BINARY, Bytes(RegDataCarrier::kCapacity, '\x5a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_value(kKey, "InstallDir", c.type, c.data);
        EXPECT_EQ(carrier_.upgrade(kKey, "InstallDir", 0, reporter_), 0);
        set_value(kKey, "InstallDir", REG_SZ, "replaced by the upgrade"); // the upgrade overwrote it
        // The number 0 saves, while 1 here and 7 below both restore.
        EXPECT_EQ(carrier_.upgrade(kKey, "InstallDir", 1, reporter_), 0);
        EXPECT_EQ(get_value(kKey, "InstallDir"), (Stored{REG_BINARY, c.data}));
        EXPECT_TRUE(reporter_.shown.empty());

        // Written back once only: the next restore has nothing left.
        EXPECT_EQ(carrier_.upgrade(kKey, "InstallDir", 7, reporter_), -1);
        EXPECT_EQ(reporter_.shown, std::vector<Message>{kNoData});
        // The next case expects silence, so this message must not linger.
        reporter_.shown.clear();
    }
}

TEST_F(SetupaidRegData, RestoreBeforeAnySaveHasNoData)
{
    // The key exists, so the -1 below comes from having nothing saved and not from a failed open.
    create_key("SOFTWARE\\Nexora");
    EXPECT_EQ(carrier_.restore("SOFTWARE\\Nexora", "Value", reporter_), -1);
    EXPECT_EQ(reporter_.shown, std::vector<Message>{kNoData});
    EXPECT_EQ(get_value("SOFTWARE\\Nexora", "Value"), std::nullopt);
}

TEST_F(SetupaidRegData, AFailedSaveMakesRestoresSilentUntilASaveSucceeds)
{
    const char kKey[] = "SOFTWARE\\Nexora";
    set_value(kKey, "Small", REG_BINARY, "keep");
    set_value(kKey, "Big", REG_BINARY, Bytes(RegDataCarrier::kCapacity + 1, 'b'));
    set_value(kKey, "Target", REG_SZ, "untouched");

    struct Case {
        const char *what;
        const char *key;
        const char *value;
    } failures[] = {
        {"one byte over the capacity", kKey, "Big"},
        {"missing value", kKey, "Nothing"},
        {"missing key", "SOFTWARE\\Absent", "Small"},
        {"key path climbing out", "SOFTWARE\\..\\..\\etc", "Small"},
        {"file-system path as key", "/etc/passwd", "Small"},
        {"value name climbing out", kKey, ".."},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.what);
        // Puts good bytes in the carrier first. If the failing save kept them, the restores below
        // would write "keep" over Target.
        ASSERT_EQ(carrier_.save("SOFTWARE\\Nexora", "Small"), 0); // something saved before
        EXPECT_EQ(carrier_.save(c.key, c.value), -1);
        EXPECT_EQ(carrier_.restore(kKey, "Target", reporter_), 0);
        // The second restore shows that this silent state is not used up by the first, unlike
        // saved bytes.
        EXPECT_EQ(carrier_.restore(kKey, "Target", reporter_), 0);
        EXPECT_TRUE(reporter_.shown.empty());
        EXPECT_EQ(get_value(kKey, "Target"), (Stored{REG_SZ, "untouched"}));
    }

    EXPECT_EQ(carrier_.save(kKey, "Small"), 0);
    EXPECT_EQ(carrier_.restore(kKey, "Target", reporter_), 0);
    EXPECT_EQ(get_value(kKey, "Target"), (Stored{REG_BINARY, "keep"}));
    EXPECT_TRUE(reporter_.shown.empty());
}

TEST_F(SetupaidRegData, SavedBytesGoWhereTheRestoreSays)
{
    set_value("SOFTWARE\\Old Vendor\\Product", "Licence", REG_SZ, Bytes("ABC-123\0", 8));
    // The target key has to exist beforehand, because restore does not create it.
    create_key("SOFTWARE\\Nexora\\Product");
    ASSERT_EQ(carrier_.save("SOFTWARE\\Old Vendor\\Product", "Licence"), 0);
    EXPECT_EQ(carrier_.restore("SOFTWARE\\Nexora\\Product", "LicenceKey", reporter_), 0);
    EXPECT_TRUE(reporter_.shown.empty());
    EXPECT_EQ(get_value("SOFTWARE\\Nexora\\Product", "LicenceKey"), (Stored{REG_BINARY, Bytes("ABC-123\0", 8)}));
    // Saving only reads: the source keeps its type and its 8 bytes, seven characters and a NUL.
    EXPECT_EQ(get_value("SOFTWARE\\Old Vendor\\Product", "Licence"), (Stored{REG_SZ, Bytes("ABC-123\0", 8)}));
}

// The number in brackets is the error of the failed registry call: 2 for a key that is not there,
// 87 for a path or name that is refused.
TEST_F(SetupaidRegData, AFailedWriteIsShownAndStillSpendsTheSavedBytes)
{
    set_value("SOFTWARE\\Nexora", "Value", REG_BINARY, "v");
    struct Case {
        const char *what;
        const char *key;
        const char *value;
        Message shown;
    } cases[] = {
        {"key that does not exist (it is not created)", "SOFTWARE\\Missing", "Value",
         {" ", "Failed to open key SOFTWARE\\Missing (2)"}},
        {"key path climbing out", "SOFTWARE\\..\\..", "Value", {" ", "Failed to open key SOFTWARE\\..\\.. (87)"}},
        {"value name that is a file-system path", "SOFTWARE\\Nexora", "/tmp/x",
         {" ", "Failed to set value /tmp/x (87)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reporter_.shown.clear();
        ASSERT_EQ(carrier_.save("SOFTWARE\\Nexora", "Value"), 0);
        // The failed write still returns 0 and is known only by its message. The next restore, to
        // a valid target, gets -1 because the bytes are already spent.
        EXPECT_EQ(carrier_.restore(c.key, c.value, reporter_), 0);
        EXPECT_EQ(carrier_.restore("SOFTWARE\\Nexora", "Copy", reporter_), -1);
        EXPECT_EQ(reporter_.shown, (std::vector<Message>{c.shown, kNoData}));
    }
    EXPECT_EQ(get_value("SOFTWARE\\Missing", "Value"), std::nullopt);
    EXPECT_EQ(get_value("SOFTWARE\\Nexora", "Copy"), std::nullopt);
}

TEST_F(SetupaidRegData, ConcurrentCallersNeverMixTwoSavedValues)
{
    // Each thread saves its own value (own length, own fill) and restores into
    // its own target. Whatever a restore writes must be one whole saved value,
    // never one value's bytes with another's length.
    constexpr int kThreads = 4;
    // The values are 100, 800, 1500 and 2200 bytes long, filled with a, b, c and d, so the first
    // byte alone tells which length belongs to it.
    for (int t = 0; t < kThreads; ++t)
        set_value("SOFTWARE\\Nexora", "Source" + std::to_string(t), REG_BINARY,
                  Bytes(100 + 700 * t, static_cast<char>('a' + t)));
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread appends only to its own slot, so no lock is
    // needed.
    std::vector<std::vector<Bytes>> written(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while threads run; what is captured by reference
        // lives until the joins below.
        threads.emplace_back([&, t] {
            // A reporter for each thread, so that messages are not recorded into one list from
            // several threads at once.
            RecordingReporter quiet;
            std::string target = "Target" + std::to_string(t);
            for (int i = 0; i < 20; ++i) {
                carrier_.save("SOFTWARE\\Nexora", "Source" + std::to_string(t));
                // Another thread may restore between this save and this restore. The bytes are
                // then spent and -1 is a normal outcome, so only results of 0 are collected.
                if (carrier_.restore("SOFTWARE\\Nexora", target, quiet) == 0)
                    if (auto v = get_value("SOFTWARE\\Nexora", target))
                        written[t].push_back(v->data);
            }
        });
    }
    // The results may be read only once all writers have ended.
    for (std::thread &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        for (const Bytes &b : written[t]) {
            ASSERT_FALSE(b.empty());
            int from = b[0] - 'a';
            ASSERT_TRUE(from >= 0 && from < kThreads);
            // A value starting with c gives from = 2 and must be exactly 1500 times c, whichever
            // thread wrote it.
            EXPECT_EQ(b, Bytes(100 + 700 * from, b[0]));
        }
    }
}

} // namespace
