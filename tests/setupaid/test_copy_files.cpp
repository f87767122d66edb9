/*
 * Checks the installer's file copying against real temporary folders: the helpers wildcard_match
 * and join_path by themselves, then copy_matching_files through the SetupaidCopy fixture. The
 * fixture gives each test an empty source and destination and a reporter that records messages,
 * and the tests look at the return value, the messages and the files left behind. The return value
 * says only whether something matched: 1 also when copies failed, 0 when no name fitted. Failures
 * are seen in the reporter alone.
 */
#include "setupaid/copyfiles.h"

#include "setupaid_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace setupaid_test;
using setupaid::copy_matching_files;

namespace {

// The one message expected for each entry that cannot be copied; it does not name the file.
const Message kCopyFailed{"Installation", "Failed to copy file"};

TEST(SetupaidWildcard, MatchesLikeTheInstallersPatterns)
{
    // The pattern must cover the whole name, so exact.txt does not take exact.txt2. A final ".*"
    // also fits a name with no dot, which is why setup.* takes setup but not setupx, while *.dll
    // still needs its dot and refuses dll.
    struct Case {
        const char *pattern;
        const char *name;
        bool match;
    } cases[] = {
        {"*.dll", "nexora.dll", true},
        {"*.dll", "NEXORA.DLL", true},     // letters in either case
        {"*.DLL", "nexora.dll", true},
        {"*.dll", "nexora.dll.bak", false},
        {"*.dll", "dll", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"a*b*c", "aXXbYYbZc", true},       // needs back-tracking over the first '*'
        {"a*b*c", "aXXbYYcZ", false},
        {"*", "anything", true},
        {"*.*", "README", true},            // "*.*" is every name, with or without a dot
        {"*.*", "a.b", true},
        {"setup.*", "setup", true},
        {"setup.*", "setupx", false},
        {"exact.txt", "exact.txt", true},
        {"exact.txt", "exact.txt2", false},
        {"", "a", false},
        {"sub/*", "sub", false},            // file-name patterns only
    };
    for (const Case &c : cases)
        EXPECT_EQ(setupaid::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(SetupaidWildcard, JoinsFolderAndNameWithOneSeparator)
{
    EXPECT_EQ(setupaid::join_path("/a/b", "f"), "/a/b/f");
    EXPECT_EQ(setupaid::join_path("/a/b/", "f"), "/a/b/f");
    EXPECT_EQ(setupaid::join_path("/", "f"), "/f");
    // An empty folder adds no separator; "/f" would point at the root instead of the current
    // folder.
    EXPECT_EQ(setupaid::join_path("", "f"), "f");
}

class SetupaidCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(src());
        fs::create_directories(dst());
    }
    fs::path src() const { return tmp_ / "src"; }
    fs::path dst() const { return tmp_ / "dst"; }
    // An empty destName means that each file keeps its own name.
    int copy(const std::string &pattern, const std::string &destName = "")
    {
        return copy_matching_files(src().string(), pattern, dst().string(), destName, reporter_);
    }

    TempFolder tmp_;
    RecordingReporter reporter_;
};

TEST_F(SetupaidCopy, NothingMatchingReturnsZeroSilently)
{
    write_file(src() / "a.txt", "a");
    EXPECT_EQ(copy("*.dll"), 0);
    // A source folder that does not exist counts as no match: 0 and no message.
    EXPECT_EQ(copy_matching_files((tmp_ / "missing").string(), "*", dst().string(), "", reporter_), 0);
    EXPECT_TRUE(reporter_.shown.empty());
    EXPECT_TRUE(list_folder(dst()).empty());
}

TEST_F(SetupaidCopy, CopiesEveryMatchUnderItsOwnName)
{
    write_file(src() / "one.dll", "first");
    write_file(src() / "two.DLL", std::string(300000, 'x')); // more than one read's worth
    write_file(src() / "notes.txt", "skip me");
    // Mode 0740 is not one that a newly created file gets by default, so finding it on the copy
    // shows that the permissions were carried over.
    fs::permissions(src() / "one.dll", fs::perms::owner_all | fs::perms::group_read);
    // The old contents are longer than "first", so a copy that wrote over them without truncating
    // would leave a tail behind.
    write_file(dst() / "one.dll", "an older version that is longer");

    // Two files are copied and the result is still 1, as it is not a count.
    EXPECT_EQ(copy("*.dll"), 1);

    EXPECT_TRUE(reporter_.shown.empty());
    EXPECT_EQ(list_folder(dst()), (std::vector<std::string>{"one.dll", "two.DLL"})); // no temporary left over
    EXPECT_EQ(read_file(dst() / "one.dll"), "first");
    EXPECT_EQ(read_file(dst() / "two.DLL"), std::string(300000, 'x'));
    EXPECT_EQ(fs::status(dst() / "one.dll").permissions(), fs::perms::owner_all | fs::perms::group_read);
}

TEST_F(SetupaidCopy, AReaderOfTheOldFileNeverSeesAPartialCopy)
{
    write_file(src() / "app.cfg", "new contents, longer than the old ones");
    write_file(dst() / "app.cfg", "old contents");
    // This descriptor stays with the old file even after another is renamed over its name. Had the
    // copy written into the existing file, the read below would return the new contents.
    int reader = ::open((dst() / "app.cfg").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    EXPECT_EQ(copy("app.cfg"), 1);

    // The old file was replaced as a whole, not rewritten in place.
    char buf[64] = {};
    ssize_t n = ::pread(reader, buf, sizeof buf, 0);
    ::close(reader);
    // A failed read gives n = -1, which is turned into an empty string rather than a huge length.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "old contents");
    EXPECT_EQ(read_file(dst() / "app.cfg"), "new contents, longer than the old ones");
}

TEST_F(SetupaidCopy, OneDestinationNameKeepsTheLastMatchInFolderOrder)
{
    for (const char *name : {"a.ini", "b.ini", "c.ini", "d.ini"})
        write_file(src() / name, std::string("from ") + name);

    // All four matches go to the same name, each replacing the one before, so a single file is
    // left.
    EXPECT_EQ(copy("*.ini", "target.ini"), 1);

    // The folder's own listing order decides which copy comes last.
    std::string last;
    // Reads the folder unsorted, because sorted names could pick another file than the copy did.
    // The folder has not changed since, so the listing is expected to come in the same order.
    DIR *d = ::opendir(src().c_str());
    ASSERT_NE(d, nullptr);
    while (dirent *e = ::readdir(d))
        if (setupaid::wildcard_match("*.ini", e->d_name))
            last = e->d_name;
    ::closedir(d);
    EXPECT_TRUE(reporter_.shown.empty());
    EXPECT_EQ(list_folder(dst()), std::vector<std::string>{"target.ini"});
    EXPECT_EQ(read_file(dst() / "target.ini"), "from " + last);
}

TEST_F(SetupaidCopy, EntriesThatAreNotFilesFailOneByOneAndTheRestIsCopied)
{
    write_file(src() / "data.bin", "payload");
    fs::create_directory(src() / "data.dir");
    ASSERT_EQ(::mkfifo((src() / "data.fifo").c_str(), 0600), 0); // must not block the copy

    // One of three matches succeeds. The folder and the fifo each give a message, and neither
    // stops the others from being tried.
    EXPECT_EQ(copy("data.*"), 1);

    // Both messages are equal, so the order in which the entries were listed does not matter.
    EXPECT_EQ(reporter_.shown, (std::vector<Message>{kCopyFailed, kCopyFailed}));
    EXPECT_EQ(list_folder(dst()), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(read_file(dst() / "data.bin"), "payload");
}

TEST_F(SetupaidCopy, UnwritableDestinationShowsTheFailureForEachMatch)
{
    write_file(src() / "x.dll", "x");
    write_file(src() / "y.dll", "y");
    // The names matched, so the result is 1 though nothing could be written; y.dll is still tried
    // after x.dll fails, or the reverse.
    EXPECT_EQ(copy_matching_files(src().string(), "*.dll", (tmp_ / "no-such-folder").string(), "", reporter_), 1);
    EXPECT_EQ(reporter_.shown, (std::vector<Message>{kCopyFailed, kCopyFailed}));
}

TEST_F(SetupaidCopy, TrailingSeparatorsMakeNoDifference)
{
    write_file(src() / "f.dat", "data");
    for (const char *srcTail : {"", "/", "//"}) {
        for (const char *dstTail : {"", "/"}) {
            // Each of the 3 * 2 = 6 rounds must make the file anew; otherwise a copy left by an
            // earlier round would hide a failure. In the first round there is nothing to remove,
            // which is no error.
            fs::remove(dst() / "f.dat");
            EXPECT_EQ(copy_matching_files(src().string() + srcTail, "*.dat", dst().string() + dstTail, "", reporter_), 1);
            EXPECT_EQ(read_file(dst() / "f.dat"), "data") << "source tail '" << srcTail << "', destination tail '"
                                                          << dstTail << "'";
        }
    }
    EXPECT_TRUE(reporter_.shown.empty());
}

TEST_F(SetupaidCopy, PathsLongerThanTheOldLimitAreKeptWhole)
{
    fs::path deepSrc = src(), deepDst = dst();
    for (int i = 0; i < 4; ++i) {
        // Every component stays under the usual 255-byte limit for a name, so only the whole path
        // is long: four of 90 with their separators add 4 * 91 = 364 characters.
        deepSrc /= std::string(90, static_cast<char>('a' + i));
        deepDst /= std::string(90, static_cast<char>('a' + i));
    }
    fs::create_directories(deepSrc);
    fs::create_directories(deepDst);
    std::string name(200, 'n');
    write_file(deepSrc / name, "deep");
    // The file name and its separator add 201 more, 565 in all; the temporary folder's own path
    // must supply the rest. The check makes sure the path is really long enough for the test to
    // mean something.
    ASSERT_GT((deepDst / name).string().size(), 600u);

    EXPECT_EQ(copy_matching_files(deepSrc.string(), "n*", deepDst.string(), "", reporter_), 1);
    EXPECT_TRUE(reporter_.shown.empty());
    EXPECT_EQ(read_file(deepDst / name), "deep");
}

} // namespace
