/*
 * Checks when the debug log opens, which files it refuses, where long lines are cut and how bytes
 * are dumped. The fixture gives each test its own folder and points XDG_STATE_HOME at it, so the
 * log's place is nexora/rulewright.log below that folder. Opening does not create the log, so a
 * test that wants one makes the file first. Contents closes the log before reading it, so printing
 * more afterwards needs a new open.
 */
#include "nxu/error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DebugLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and the test name keep runs at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("nxlog-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "nexora");
        path_ = dir_ / "nexora" / "rulewright.log";
        setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        // Closed before the folder is removed, and the variable is cleared so that the next test
        // decides for itself whether to ask for a log.
        error_log_close();
        unsetenv("DEBUG_RULEWRIGHT");
        fs::remove_all(dir_);
    }
    std::string Contents()
    {
        error_log_close();
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Splits at CR LF. A text that ends with the pair gives no empty last line, and a last piece
    // without it is still returned: "a\r\nb" gives two lines.
    static std::vector<std::string> Lines(const std::string &text)
    {
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find("\r\n", pos);
            if (end == std::string::npos) {
                out.push_back(text.substr(pos));
                break;
            }
            out.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        return out;
    }
    fs::path dir_, path_;
};

TEST_F(DebugLog, OpensOnlyWhenAskedAndTheFileExists)
{
    unsetenv("DEBUG_RULEWRIGHT");
    EXPECT_EQ(error_log_open_from_env(), 0);
    EXPECT_FALSE(fs::exists(path_));
    const unsigned char bytes[3] = {1, 2, 3};
    error_log_hexdump(bytes, 3); // no log: nothing happens

    setenv("DEBUG_RULEWRIGHT", "1", 1);
    EXPECT_EQ(error_log_open_from_env(), 0) << "the log is never created";
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(error_log_verbose, 0);

    // The exact comparison below also proves that opening empties the file, since this text must
    // be gone.
    std::ofstream(path_) << "old contents\n";
    ASSERT_EQ(error_log_open_from_env(), 1);
    EXPECT_EQ(error_log_verbose, 1);
    error_log_print(0, 0, "hello %d", 42);
    error_log_print(0, -1, "%s", "second");
    EXPECT_EQ(Contents(), "hello 42\r\nsecond\r\n");
    // Contents closed the log, and closing resets the flag.
    EXPECT_EQ(error_log_verbose, 0);
}

TEST_F(DebugLog, RefusesASymbolicLink)
{
    fs::path target = dir_ / "elsewhere";
    std::ofstream(target) << "keep me";
    fs::create_symlink(target, path_);
    setenv("DEBUG_RULEWRIGHT", "", 1);
    EXPECT_EQ(error_log_open_from_env(), 0);
    // Reads the link's target, not the log's place: had the open followed the link, the text would
    // have been truncated.
    std::ifstream in(target);
    std::string s;
    std::getline(in, s);
    EXPECT_EQ(s, "keep me");
}

// A hard link, a FIFO or a folder at the log's place is refused as a symbolic
// link is: the log is truncated and written only when it is a plain file of
// the user's own with no other name, and opening never blocks.
TEST_F(DebugLog, RefusesAHardLinkAFifoAndAFolder)
{
    setenv("DEBUG_RULEWRIGHT", "1", 1);
    fs::path target = dir_ / "elsewhere";
    std::ofstream(target) << "keep me";
    fs::create_hard_link(target, path_);
    EXPECT_EQ(error_log_open_from_env(), 0);
    EXPECT_EQ(error_log_verbose, 0);
    // A hard link is a second name for the same file, so truncating the log would have emptied
    // this one.
    std::ifstream in(target);
    std::string s;
    std::getline(in, s);
    EXPECT_EQ(s, "keep me");
    fs::remove(path_);

    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(error_log_open_from_env(), 0);  // would block for ever without a reader
    fs::remove(path_);

    fs::create_directory(path_);
    EXPECT_EQ(error_log_open_from_env(), 0);
    fs::remove(path_);

    // A plain file at the same path opens, so the refusals above came from the kind of file and
    // not from the setup.
    std::ofstream(path_) << "old";
    EXPECT_EQ(error_log_open_from_env(), 1);
}

TEST_F(DebugLog, CutsLongLinesAt420Characters)
{
    std::ofstream(path_).flush();
    ASSERT_EQ(error_log_open_path(path_.c_str()), 1);
    std::string long_text(1000, 'x');
    // Index 419 is the 420th character, so a kept line must end in y; a cut one place too early or
    // too late shows.
    long_text[419] = 'y';
    error_log_print(0, 0, "%s", long_text.c_str());
    std::string big(9000, 'z'); // past the 8192-byte buffer too
    error_log_print(0, 0, "%s", big.c_str());
    auto lines = Lines(Contents());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 420u);
    EXPECT_EQ(lines[0].back(), 'y');
    EXPECT_EQ(lines[1], std::string(420, 'z'));
}

TEST_F(DebugLog, HexDumpLayout)
{
    struct Case {
        int length;
        std::vector<size_t> groups_per_line;
    };
    // A line holds 20 bytes, so 45 bytes make lines of 20, 20 and 5. The dump stops after 20
    // lines: of 1000 bytes, 400 are written.
    const Case cases[] = {
        {0, {}}, {21, {20, 1}}, {45, {20, 20, 5}}, {1000, std::vector<size_t>(20, 20)}};
    std::vector<unsigned char> data(1000);
    // Steps of 7 make the lines start with different bytes, so a wrong offset shows. Line three
    // starts at byte 40: 280 modulo 256 is 24, printed as 18.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    for (const auto &c : cases) {
        std::ofstream(path_).flush();
        ASSERT_EQ(error_log_open_path(path_.c_str()), 1);
        error_log_hexdump(data.data(), c.length);
        auto lines = Lines(Contents());
        ASSERT_EQ(lines.size(), c.groups_per_line.size()) << "length " << c.length;
        size_t byte = 0;
        for (size_t l = 0; l < lines.size(); ++l) {
            // Each byte takes three characters, two digits and a blank, and the blank after the
            // last one stays.
            EXPECT_EQ(lines[l].size(), 3 * c.groups_per_line[l]);
            char expect[4];
            snprintf(expect, sizeof expect, "%02x ", data[byte]);
            EXPECT_EQ(lines[l].substr(0, 3), expect);
            byte += c.groups_per_line[l];
        }
    }
}

} // namespace
