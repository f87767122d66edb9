// A sibling program for the launcher tests.
//
//   sibling_peer receive INDEX SERVER [USER]
//       answers as the main frame of program INDEX working with SERVER as
//       USER (admin when not given), in the session of its environment:
//       prints "ready" once registered, "activate" when brought forward,
//       "close" when asked to close (and ends), "bye" when its input closes.
//   sibling_peer connect ...   (started by the launcher, under a sibling's name)
//       takes the inherited password and writes "pid N", one "arg X" per
//       argument, "password P" and "variable V|<unset>" to the FIFO named by
//       NX_SIBLING_REPORT, then waits until the FIFO named by
//       NX_SIBLING_RELEASE is opened and closed, so that the test can look at
//       it from outside meanwhile.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "common/nxrun.h"
#include "nxcrypto/nxsecret.h"
#include "platform/core/msgqueue.h"

namespace {

void say(const std::string &line) {
  fputs((line + "\n").c_str(), stdout);
  fflush(stdout);
}

struct Quitter : NxMessageTarget {
  LRESULT DispatchQueuedMessage(UINT, WPARAM, LPARAM) override {
    PostQuitMessage(0);
    return 0;
  }
};

int receive(int index, const char *server, const char *user) {
  Quitter quitter;
  CNxSiblingReceiver receiver(
      index, [] { say("activate"); },
      [&] {
        say("close");
        PostMessage(&quitter, WM_USER, 0, 0);  // the normal exit, after the answer
      });
  receiver.SetSession(server, user);
  if (!receiver.Register()) return 1;
  say("ready");
  std::thread([&] {
    char b;
    while (read(0, &b, 1) > 0) {
    }
    say("bye");
    _exit(0);
  }).detach();
  NxRunMessageLoop();
  receiver.Unregister();
  return 0;
}

int probe(int argc, char **argv) {
  NxSecret password;
  int took = NxTakeInheritedPassword(&password);
  std::string out = "pid " + std::to_string(getpid()) + "\n";
  for (int i = 1; i < argc; ++i) out += "arg " + std::string(argv[i]) + "\n";
  out += "password " + std::string(took ? password.Get() : "<none>") + "\n";
  const char *v = getenv(NX_PASSWORD_FD_VARIABLE);
  out += "variable " + std::string(v ? v : "<unset>") + "\nend\n";
  const char *report = getenv("NX_SIBLING_REPORT"), *release = getenv("NX_SIBLING_RELEASE");
  if (!report || !release) return 2;
  int fd = open(report, O_WRONLY);
  if (fd < 0 || write(fd, out.data(), out.size()) != ssize_t(out.size())) return 3;
  close(fd);
  fd = open(release, O_RDONLY);
  char b;
  while (fd >= 0 && read(fd, &b, 1) > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if ((argc == 4 || argc == 5) && !strcmp(argv[1], "receive"))
    return receive(atoi(argv[2]), argv[3], argc == 5 ? argv[4] : "admin");
  if (argc >= 2 && !strcmp(argv[1], "connect")) return probe(argc, argv);
  return 2;
}
