/*
 * Runs command lines through execute_command and checks what the started program received and what
 * the reporter was told. Tests that need the child's view start SETUPAID_PROBE with the path of a
 * record file as its first argument, then parse that file with read_record. Each checked result is
 * 0, whether the command ran, failed to start, was killed or outlived the wait, so reporter_.shown
 * is what tells these outcomes apart. split_command_line is tested separately, without starting a
 * process.
 */
#include "setupaid/execute.h"

#include "setupaid_test_support.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <cerrno>
#include <thread>
#include <unistd.h>

using namespace setupaid_test;
using setupaid::execute_command;
using setupaid::split_command_line;

namespace {

using Args = std::vector<std::string>;

// Backslashes count only in front of a quote: each pair becomes one backslash and an odd one left
// over makes the quote literal. Quotes inside a word do not end it, so a"b c"d is the single word
// ab cd. An empty pair of quotes gives an empty argument, while a line of blanks gives no
// arguments at all.
TEST(SetupaidCommandLine, SplitsByBlanksAndQuotes)
{
    struct Case {
        const char *line;
        Args args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog \t a   b  ", {"prog", "a", "b"}},
        {"prog ", {"prog"}},
        {"", {}},
        {" \t ", {}},
        {"\"/opt/my tools/prog\" x", {"/opt/my tools/prog", "x"}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog \"open to the end", {"prog", "open to the end"}},
        {"prog a\\\"b", {"prog", "a\"b"}},           // \"  -> literal quote
        {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},   // \\" -> backslash, quote opens
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},     // \\\" -> backslash and literal quote
        {"prog C:\\dir\\ a\\\\b", {"prog", "C:\\dir\\", "a\\\\b"}}, // backslashes elsewhere stay
        {"prog x;y ; rm -rf $HOME | cat `id` > out &", {"prog", "x;y", ";", "rm", "-rf", "$HOME", "|", "cat", "`id`", ">", "out", "&"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split_command_line(c.line), c.args) << "line: " << c.line;
}

// The probe records its process id, its open descriptors and its arguments.
struct ProbeRecord {
    // Stays -1 until read_record has parsed both header lines, so a test can tell whether it holds
    // a real process id.
    pid_t pid = -1;
    std::string fds;
    Args args;
};

// Expects the pid on one line, the descriptors on the next, then each argument ended by a NUL, so
// arguments may hold blanks and line ends. Returns false when a header line or the last argument
// has no end; out may be partly filled by then.
bool read_record(const fs::path &path, ProbeRecord &out)
{
    std::string s = read_file(path);
    size_t a = s.find('\n');
    // Without a first line end, b takes npos from a, so the single test below covers both missing
    // line ends.
    size_t b = a == std::string::npos ? a : s.find('\n', a + 1);
    if (b == std::string::npos)
        return false;
    out.pid = static_cast<pid_t>(std::stol(s.substr(0, a)));
    out.fds = s.substr(a + 1, b - a - 1);
    out.args.clear();
    for (size_t p = b + 1; p < s.size();) {
        size_t z = s.find('\0', p);
        if (z == std::string::npos)
            return false;
        out.args.push_back(s.substr(p, z - p));
        p = z + 1;
    }
    return true;
}

class SetupaidExecute : public ::testing::Test {
protected:
    // Most tests put this path on the command line unquoted, which relies on the temporary
    // folder's path having no blanks.
    std::string record() const { return (tmp_ / "record").string(); }

    TempFolder tmp_;
    RecordingReporter reporter_;
};

TEST_F(SetupaidExecute, ExitCodesAreNotPassedOnAndNotShown)
{
    for (const char *code : {"0", "3"}) {
        // Without this, the second pass could read the first pass's record as its own.
        fs::remove(record());
        EXPECT_EQ(execute_command(SETUPAID_PROBE, record() + " " + code, reporter_), 0);
        ProbeRecord r;
        ASSERT_TRUE(read_record(record(), r)) << "exit code " << code;
        EXPECT_EQ(r.args, (Args{SETUPAID_PROBE, record(), code}));
    }
    EXPECT_TRUE(reporter_.shown.empty());
}

TEST_F(SetupaidExecute, ProgramsAreFoundOnThePath)
{
    // A name without a slash has to be looked up along PATH. A failed lookup would also return 0,
    // so the empty message list is the real check.
    EXPECT_EQ(execute_command("true", "", reporter_), 0);
    EXPECT_TRUE(reporter_.shown.empty());
}

TEST_F(SetupaidExecute, ACommandThatCannotStartIsShownWithItsCommandLine)
{
    fs::path plain = tmp_ / "not-a-program";
    write_file(plain, "just text\n");
    // With no execute bit the file exists but cannot be started, unlike the missing paths in the
    // table.
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        std::string program, arguments, commandLine;
    } cases[] = {
        {"/no/such/program", "a b", "/no/such/program a b"},
        {"/no/such/program", "", "/no/such/program "}, // one blank even without arguments
        {"no-such-program-on-the-path", "x", "no-such-program-on-the-path x"},
        {plain.string(), "", plain.string() + " "},
        {"", "", " "},
    };
    for (const Case &c : cases) {
        reporter_.shown.clear();
        EXPECT_EQ(execute_command(c.program, c.arguments, reporter_), 0);
        // The text is program, one blank, arguments, so two empty strings leave two blanks after
        // "execute".
        EXPECT_EQ(reporter_.shown, (std::vector<Message>{{" ", "Failed to execute " + c.commandLine}}));
    }
}

TEST_F(SetupaidExecute, QuotedArgumentsArriveWholeAndNothingElseRuns)
{
    // A program path with a blank, which therefore comes quoted.
    fs::path folder = tmp_ / "my tools";
    fs::create_directories(folder);
    fs::copy_file(SETUPAID_PROBE, folder / "probe");
    std::string marker = (tmp_ / "marker").string();
    // A shell given this line would run touch on the marker; split as plain words, it all reaches
    // the probe as arguments.
    std::string arguments = "\"" + record() + "\" 0 \"two words\" say\\\"hi x;touch ; touch " + marker + " && touch " +
                            marker + " $(touch " + marker + ")";

    EXPECT_EQ(execute_command("\"" + (folder / "probe").string() + "\"", arguments, reporter_), 0);

    EXPECT_TRUE(reporter_.shown.empty());
    ProbeRecord r;
    ASSERT_TRUE(read_record(record(), r));
    EXPECT_EQ(r.args, (Args{(folder / "probe").string(), record(), "0", "two words", "say\"hi", "x;touch", ";",
                            "touch", marker, "&&", "touch", marker, "$(touch", marker + ")"}));
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(SetupaidExecute, TheCommandGetsNoneOfTheCallersDescriptors)
{
    int leaked = ::open(tmp_.path().c_str(), O_RDONLY); // no close-on-exec on purpose
    // A descriptor below 3 would be a standard stream, which the child is expected to have, and
    // the check on fds would prove nothing.
    ASSERT_GE(leaked, 3);
    EXPECT_EQ(execute_command(SETUPAID_PROBE, record() + " 0", reporter_), 0);
    ::close(leaked);
    ProbeRecord r;
    ASSERT_TRUE(read_record(record(), r));
    EXPECT_EQ(r.fds, "0 1 2 ");
}

TEST_F(SetupaidExecute, LongCommandLinesAreNotCut)
{
    std::string longArg(5000, 'q');
    EXPECT_EQ(execute_command(SETUPAID_PROBE, record() + " 0 " + longArg, reporter_), 0);
    ProbeRecord r;
    ASSERT_TRUE(read_record(record(), r));
    ASSERT_EQ(r.args.size(), 4u);
    EXPECT_EQ(r.args[3], longArg);

    std::string missing = "/no/such/" + std::string(400, 'p');
    execute_command(missing, longArg, reporter_);
    // Exactly one message also means that the first, successful call showed none.
    EXPECT_EQ(reporter_.shown, (std::vector<Message>{{" ", "Failed to execute " + missing + " " + longArg}}));
}

TEST_F(SetupaidExecute, ACommandOutlivingTheWaitIsShownAndLeftRunning)
{
    std::string arguments = record() + " 0 hold";
    EXPECT_EQ(execute_command(SETUPAID_PROBE, arguments, reporter_, std::chrono::milliseconds(200)), 0);
    EXPECT_EQ(reporter_.shown,
              (std::vector<Message>{{" ", std::string("Improper termination for ") + SETUPAID_PROBE + " " + arguments}}));

    // The probe writes its record as it starts; give a slow machine time for that.
    ProbeRecord r;
    for (int i = 0; i < 500 && !read_record(record(), r); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Guards the kill below: signalling pid -1 would reach every process this user may signal.
    ASSERT_GT(r.pid, 0);
    int status = 0;
    // With WNOHANG, 0 means a child that is still running; an ended one would give its pid, and
    // one already reaped would give -1.
    EXPECT_EQ(::waitpid(r.pid, &status, WNOHANG), 0) << "the command should still be running";
    ASSERT_EQ(::kill(r.pid, SIGKILL), 0);
    // Once it ends it is reaped without the caller: no zombie stays behind
    // until the installer exits. A zombie still answers signal 0; a reaped
    // process is gone.
    bool gone = false;
    // Reaping happens some time after the kill, so this polls for up to about five seconds.
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ::kill(r.pid, 0) != 0 && errno == ESRCH;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the ended command was left a zombie";
    if (!gone)
        ::waitpid(r.pid, &status, 0);
}

TEST_F(SetupaidExecute, ACommandEndedBySignalHasNoExitCodeAndIsShown)
{
    std::string arguments = record() + " 0 die";
    EXPECT_EQ(execute_command(SETUPAID_PROBE, arguments, reporter_), 0);
    // Death by signal is shown with the same text as a command that outlives its wait.
    EXPECT_EQ(reporter_.shown,
              (std::vector<Message>{{" ", std::string("Improper termination for ") + SETUPAID_PROBE + " " + arguments}}));
    ProbeRecord r;
    EXPECT_TRUE(read_record(record(), r)); // it did run
}

} // namespace
