// A stand-in for a program the editor starts: it writes its arguments, one a
// line, then a line "== inherited ==" and the bytes of the descriptor that
// NX_PASSWORD_FD names (nothing when unset), to the file NX_ARGS_RECORD names,
// else to "args-record.txt" in its working folder. The file appears whole
// (written aside, then renamed), so a reader never sees half of it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
  std::string out;
  for (int i = 0; i < argc; ++i)
    out += std::string(argv[i]) + "\n";
  out += "== inherited ==\n";
  if (const char *fdText = getenv("NX_PASSWORD_FD")) {
    int fd = atoi(fdText);
    char buffer[4096];
    ssize_t n;
    // At most 64 KiB: a password, not a stream.
    while (fd > 2 && out.size() < 65536 && (n = read(fd, buffer, sizeof buffer)) > 0)
      out.append(buffer, size_t(n));
  }
  const char *target = getenv("NX_ARGS_RECORD");
  std::string path = target && *target ? target : "args-record.txt";
  std::string temp = path + ".part";
  FILE *f = fopen(temp.c_str(), "wb");
  if (!f)
    return 1;
  bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = fclose(f) == 0 && ok;
  return ok && rename(temp.c_str(), path.c_str()) == 0 ? 0 : 1;
}
