// Reading a set file by name: regular files only, never blocking, and a
// reason that names the file for every way a read fails.
#include "nxset/nxsetfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "nxset/nxset.h"

namespace fs = std::filesystem;

namespace {

// Puts each kind of content in turn at one path, reads it by name, and compares the result, the
// missing flag and the start of the reason.
TEST(SetFile, EachFailureHasAReasonThatNamesTheFile)
{
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/nxsetfile-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const fs::path dir = tmpl;
  const std::string file = (dir / "objects.nxs").string();
  struct Case {
    const char *what;
    std::string content;  // "<fifo>", "<folder>", "<missing>" or the bytes
    bool read;
    std::string reason;  // the start of the reason
    bool missing;
  } cases[] = {
      {"whole", "(objects\n\t:a (1)\n)\n", true, "", false},
      {"missing", "<missing>", false, "No such file or directory", true},
      {"folder", "<folder>", false, "Is a directory", false},
      {"fifo", "<fifo>", false, "not a regular file", false},
      {"empty", "", false, "the file is empty", false},
      {"truncated", "(objects\n\t:a (1)\n", false, "\"" + file + "\", line 3: ", false},
      {"a NUL byte", std::string("(objects\n\t:a (1", 15) + std::string(1, '\0') + ")\n)\n", false,
       "\"" + file + "\", line 2: the file holds a NUL byte", false},
      {"cut after a key", "(objects\n\t:a (1)\n\t:g", false,
       "\"" + file + "\", line 3: the file ends before its set is complete", false},
      {"blank", "\n\n", false, "the file holds no set", false},
      {"only a comment", "# nothing here\n", false, "the file holds no set", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left a file, a fifo or a folder here, and "missing" needs the
    // path empty.
    fs::remove_all(file);
    // Nothing ever writes to this fifo, so a plain blocking open for reading would hang the test.
    if (c.content == "<fifo>")
      ASSERT_EQ(0, mkfifo(file.c_str(), 0600));
    else if (c.content == "<folder>")
      fs::create_directory(file);
    else if (c.content != "<missing>")
      std::ofstream(file, std::ios::binary) << c.content;
    // Both outputs start out wrong, so a call that leaves either one unset fails the checks.
    std::string reason = "stale";
    bool missing = !c.missing;
    NxSet *set = nxset_read_file(file.c_str(), nullptr, &reason, &missing);
    EXPECT_EQ(c.read, set != nullptr);
    EXPECT_EQ(c.missing, missing);
    // An empty expected reason matches at 0 whatever the text, hence the exact check for
    // successful reads.
    EXPECT_EQ(0u, reason.find(c.reason)) << reason;
    if (c.read) {
      EXPECT_EQ("", reason);
    }
    if (set)
      nxset_release(nxset_addref(set));
  }
  fs::remove_all(dir);
}

}  // namespace
