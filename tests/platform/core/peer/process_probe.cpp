// Reports how it was started, one line each, on its descriptor 3: its
// arguments, working folder, standard input, descriptor 4's bytes, the
// descriptors open beyond 4, blocked and ignored signals, and NX_PROBE_VALUE.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Builds the whole report in one string and writes it last, so nothing reaches descriptor 3 until
// descriptor 4 gives end of file or an error. Returns 1 if the report cannot be written in full.
int main(int argc, char **argv) {
  std::string out;
  for (int i = 0; i < argc; ++i) out += "arg " + std::string(argv[i]) + "\n";
  char cwd[4096];
  out += "cwd " + std::string(getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  struct stat in, null;
  // Compares device numbers, so any path to the null device counts.
  bool isNull = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 && in.st_rdev == null.st_rdev &&
                S_ISCHR(in.st_mode);
  out += std::string("stdin ") + (isNull ? "null" : "other") + "\n";
  std::string four;
  char buf[256];
  for (ssize_t n; (n = read(4, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      // Replaces bytes already read; a closed descriptor 4 ends here too, with EBADF.
      four = "<unreadable>";
      break;
    }
    four.append(buf, size_t(n));
  }
  out += "fd4 " + four + "\n";
  std::string extra;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (dirent *e = readdir(d)) {
      int fd = atoi(e->d_name);
      // Leaves out the descriptor that opendir itself holds for this listing.
      if (e->d_name[0] != '.' && fd > 4 && fd != dirfd(d)) extra += " " + std::to_string(fd);
    }
    closedir(d);
  }
  out += "extra" + extra + "\n";
  sigset_t mask;
  // With a null new set the call only reads the mask.
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  out += std::string("usr2 ") + (sigismember(&mask, SIGUSR2) ? "blocked" : "open") + "\n";
  struct sigaction sa;
  sigaction(SIGUSR1, nullptr, &sa);
  // Exec resets caught signals to default, so only these two outcomes can be inherited.
  out += std::string("usr1 ") + (sa.sa_handler == SIG_IGN ? "ignored" : "default") + "\n";
  const char *v = getenv("NX_PROBE_VALUE");
  out += std::string("value ") + (v ? v : "<unset>") + "\n";
  const char *gone = getenv("NX_PROBE_GONE");
  out += std::string("gone ") + (gone ? gone : "<unset>") + "\n";
  // A pipe may take only part of the report, so each pass continues after the bytes already
  // written.
  for (size_t done = 0; done < out.size();) {
    ssize_t n = write(3, out.data() + done, out.size() - done);
    if (n <= 0) return 1;
    done += size_t(n);
  }
  return 0;
}
