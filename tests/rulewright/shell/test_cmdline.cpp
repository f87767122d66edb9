// The command line as argv gives it: groups in any order, the title mark,
// missing words, and where the password comes from.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "shell/cmdline.h"

namespace {

// One row: the words handed to the parser and what it must make of them. An expected text that
// stays unset is written as "", not null.
struct Case {
  std::vector<std::string> words;
  // Without a mark that splits the word, title repeats server: "mgmt" gives "mgmt" for both.
  const char *server, *title, *user, *password;
  // A "-" in the password's place gives RW_PASSWORD_STDIN and an empty word RW_PASSWORD_INHERITED;
  // password is still empty after the parse in both cases.
  RwPasswordSource source;
  int readOnly, global;
  const char *account, *ruleBase;
  // Only the number of unknown words is compared: "bogus" and "extra" in one row make 2.
  size_t unknown;
};

TEST(CommandLine, WordsTable)
{
  const Case cases[] = {
      {{"connect", "mgmt$###$$Head Office", "alice", "pw"}, "mgmt", "Head Office", "alice", "pw", RW_PASSWORD_WORD, 0, 0, "", "", 0},
      // The mark at position 0 does not split the word.
      {{"connect", "$###$$x", "alice", "pw"}, "$###$$x", "$###$$x", "alice", "pw", RW_PASSWORD_WORD, 0, 0, "", "", 0},
      // No password: the parse ends; the dialog will ask.
      {{"connect", "mgmt", "alice"}, "mgmt", "mgmt", "alice", "", RW_PASSWORD_NONE, 0, 0, "", "", 0},
      {{"connect", "mgmt", "alice", "pw", "readonly"}, "mgmt", "mgmt", "alice", "pw", RW_PASSWORD_WORD, 1, 0, "", "", 0},
      {{"global", "/RuleBaseName:", "my*base*2", "connect", "m", "u", "-", "/CLM:", "acct"}, "m", "m", "u", "", RW_PASSWORD_STDIN, 0, 1, "acct", "my base 2", 0},
      {{"/CLM:", "acct", "connect", "m", "u", ""}, "m", "m", "u", "", RW_PASSWORD_INHERITED, 0, 0, "acct", "", 0},
      // An empty word is a word: an empty user, then the password.
      {{"connect", "m", "", "pw"}, "m", "m", "", "pw", RW_PASSWORD_WORD, 0, 0, "", "", 0},
      {{"bogus", "connect", "m", "u", "pw", "extra"}, "m", "m", "u", "pw", RW_PASSWORD_WORD, 0, 0, "", "", 2},
      {{"/RuleBaseName:"}, "", "", "", "", RW_PASSWORD_NONE, 0, 0, "", "", 0},
  };
  for (const Case &c : cases) {
    // A failure is traced to its row by the first word and the word count; the check for an empty
    // row keeps words[0] valid.
    SCOPED_TRACE(c.words.empty() ? std::string() : c.words[0] + " ... (" + std::to_string(c.words.size()) + ")");
    RwCommandLine cmd = ParseCommandLine(c.words);
    EXPECT_EQ(cmd.server, c.server);
    EXPECT_EQ(cmd.displayTitle, c.title);
    EXPECT_EQ(cmd.user, c.user);
    EXPECT_EQ(cmd.password, c.password);
    EXPECT_EQ(cmd.passwordSource, c.source);
    EXPECT_EQ(cmd.readOnly, c.readOnly);
    EXPECT_EQ(cmd.globalMode, c.global);
    EXPECT_EQ(cmd.accountName, c.account);
    EXPECT_EQ(cmd.ruleBaseName, c.ruleBase);
    EXPECT_EQ(cmd.unknownWords.size(), c.unknown);
  }
}

TEST(CommandLine, PolicyFolderAndPasswordIndex)
{
  RwCommandLine cmd = ParseCommandLine({"connect", "*local", "", "", "--policy", "/p"});
  EXPECT_TRUE(cmd.hasPolicyDir);
  EXPECT_EQ(cmd.policyDir, "/p");
  // The index counts from "connect" as 0: "*local" is 1, the empty user 2, the empty password 3.
  EXPECT_EQ(cmd.passwordIndex, 3);
  EXPECT_EQ(cmd.user, "");
}

TEST(CommandLine, PasswordFromStandardInputIsOneLine)
{
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const char text[] = "s3cret pw\r\nnext line\n";
  // The size less 1 leaves the literal's closing NUL out of the pipe.
  ASSERT_EQ(ssize_t(sizeof text - 1), write(fds[1], text, sizeof text - 1));
  close(fds[1]);
  RwCommandLine cmd = ParseCommandLine({"connect", "m", "u", "-"});
  EXPECT_TRUE(RwTakePassword(cmd, fds[0]));
  // The line ending goes, the carriage return with it, but the space inside the password stays.
  EXPECT_EQ(cmd.password, "s3cret pw");
  close(fds[0]);
}

TEST(CommandLine, InheritedPasswordComesThroughThePipe)
{
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  ASSERT_EQ(6, write(fds[1], "pipepw", 6));
  // The six bytes carry no newline, so only closing the write end marks where the password stops.
  close(fds[1]);
  setenv("NX_PASSWORD_FD", std::to_string(fds[0]).c_str(), 1);
  RwCommandLine cmd = ParseCommandLine({"connect", "m", "u", ""});
  EXPECT_TRUE(RwTakePassword(cmd));
  EXPECT_EQ(cmd.password, "pipepw");
  // The variable must be gone once the password is taken, which is also what leaves the second
  // command line below without a pipe.
  EXPECT_EQ(nullptr, getenv("NX_PASSWORD_FD"));
  // Without a pipe there is nothing to take: the dialog asks.
  RwCommandLine again = ParseCommandLine({"connect", "m", "u", ""});
  EXPECT_FALSE(RwTakePassword(again));
  EXPECT_EQ(again.password, "");
}

}  // namespace
