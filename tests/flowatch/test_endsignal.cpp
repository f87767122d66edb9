// The built monitor ended by SIGTERM, SIGINT or SIGHUP, as a desktop session or a
// terminal ends it: it ends as File Exit does, with exit status 0 and its
// session setup file written, never killed by the signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/registryfuncs.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/childproc.h"
#include "tests/support/filetext.h"
#include "tests/support/regtestdir.h"

namespace {

namespace fs = std::filesystem;
using nxtest::FileText;

TEST(MonitorEndSignal, TheSignalEndsItAsFileExitDoes)
{
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    ScopedRegistryDir reg;
    nxtest::ServerProcess server;
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    ASSERT_EQ("ok", server.Command("login users=" NX_SOURCE_DIR "/tests/fixtures/login/users.nxs key=" + reg.dir() +
                                   "/server.key"));
    ASSERT_EQ(0u, server.Command("database " NX_SOURCE_DIR "/tests/fixtures/flowatch").find("ok "));
    const fs::path work = fs::path(reg.dir()) / "work";
    fs::create_directories(work);
    const fs::path setup = work / "alice_127.0.0.1_rtm_setup.C";

    std::vector<std::string> args = {NX_FLOWATCH, "connect", "127.0.0.1", "alice", "s3cret-pw"};
    std::vector<std::string> env = EnvironmentWith({"QT_QPA_PLATFORM=offscreen"});
    std::vector<char *> argv = NullEnded(args), envp = NullEnded(env);
    const std::string out = (work / "output").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, work.c_str());  // the setup file lives in the current folder
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    ASSERT_EQ(0, posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()));
    posix_spawn_file_actions_destroy(&fa);

    // Logged in with its session asked for: the Session Setup sheet comes up.
    bool asked = false;
    for (int guard = 0; guard < 600 && !asked; ++guard) {
      std::vector<std::pair<int, std::string>> seen = server.Requests();
      for (auto &r : seen)
        asked = asked || r.second.find("RTM-start-session-request") != std::string::npos;
      if (!asked)
        server.WaitRequests(seen.size() + 1);
    }
    ASSERT_TRUE(asked) << FileText(out);
    kill(pid, sig);
    const int status = EndStatusOf(pid);
    if (status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << FileText(out);
    EXPECT_EQ(0, WEXITSTATUS(status)) << FileText(out);
    EXPECT_EQ(0u, FileText(setup.string()).find("(")) << "the setup file written at the end";
  }
}

}  // namespace
