// The policy editor's entry point: checks that there is a screen to show it
// on, takes the password off the command line before anything copies it,
// and runs the application object.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nxcrypto/nxsecret.h"
#include "nxcrypto/nxwipe.h"
#include "nxu/safefile.h"
#include "platform/core/endsignals.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtmsgbox.h"
#include "shell/res/rwres.h"
#include "shell/rulewright.h"

namespace {

bool HasDisplay()
{
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char *v = std::getenv(name);
    if (v && *v)
      return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv)
{
  // No core file: it would carry the password and the session key.
  nxsecret_harden_process();
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "rulewright: no display to show the Policy Editor on; set DISPLAY or WAYLAND_DISPLAY, or "
                 "QT_QPA_PLATFORM (for example QT_QPA_PLATFORM=offscreen)\n");
    return 1;
  }
  // SIGTERM, SIGINT and SIGHUP end the program as the kill message does, asking
  // nothing, also while a box or dialog is open.
  NxWatchEndSignals([] {
    if (CRulewrightApp *running = RwGetApp())
      running->EndWithoutAsking();
    else
      PostQuitMessage(0);
  });
  CRulewrightApp app;
  RwInstallResources();
  NxQtInstallMessageBoxService();

  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i)
    words.emplace_back(argv[i]);
  RwCommandLine cmd = ParseCommandLine(words);
  app.TakeCommandLine(words);
  for (std::string &w : words)
    nxwipe(w.data(), w.size());
  if (cmd.passwordSource == RW_PASSWORD_WORD) {
    // Gone from ps and /proc/PID/cmdline from here on.
    char *word = argv[cmd.passwordIndex + 1];
    nxwipe(word, std::strlen(word));
    std::fprintf(stderr,
                 "rulewright: warning: a password on the command line can be seen by other users until the "
                 "program starts; pass \"-\" to read it from standard input instead\n");
  }
  cmd.password.Clear();
  // Said here, where a person reads it even when no box could be answered.
  if (cmd.hasPolicyDir) {
    int error = 0;
    int fd = nxfile_open_read_fd(cmd.policyDir + "/objects.nxs", &error);
    if (fd < 0) {
      const char *dir = cmd.policyDir;
      if (error == ENOENT)
        std::fprintf(stderr, "rulewright: no policy in %s: objects.nxs is missing\n", dir);
      else
        std::fprintf(stderr, "rulewright: no policy in %s: objects.nxs cannot be read: %s\n", dir,
                     nxfile_reason(error).c_str());
      return 1;
    }
    close(fd);
  }
  return NxWinMain(argc, argv);
}
