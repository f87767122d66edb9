// Counting the copies of a secret in this process's own memory, as a person
// reading a core file or /proc/PID/mem would find them. The test never holds
// the secret in the clear: it is made at random, handed out once through a
// buffer that the caller wipes, and kept masked (each byte xor a mask), so
// the needle itself is not among what is counted.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

class MaskedSecret {
public:
  // A secret of length printable characters ("pw" and random letters and
  // digits), written into out (length + 1 bytes, NUL-terminated).
  // With `chars`, every character is drawn from them instead (a key of hex
  // digits: "0123456789abcdef").
  MaskedSecret(size_t length, char *out, const char *chars = nullptr)
  {
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device rd;
    m_mask = static_cast<unsigned char>(0x80 | (rd() & 0x7f));
    for (size_t i = 0; i < length; ++i) {
      char c = chars ? chars[rd() % strlen(chars)]
                     : i == 0 ? 'p' : i == 1 ? 'w' : kChars[rd() % (sizeof kChars - 1)];
      out[i] = c;
      m_masked.push_back(static_cast<unsigned char>(c) ^ m_mask);
    }
    out[length] = '\0';
  }
  size_t size() const { return m_masked.size(); }

  // How many times the secret is found in the readable memory of this
  // process. Regions larger than maxRegion (a sanitizer's shadow, reserved
  // address space) are passed over.
  int CountInMemory(size_t maxRegion = size_t(1) << 30) const { return Count(m_masked, maxRegion); }

  // The same for the secret's UTF-16 form (each character followed by a
  // zero byte), as a toolkit keeps the text of its fields.
  int CountWideInMemory(size_t maxRegion = size_t(1) << 30) const
  {
    std::vector<unsigned char> wide;
    for (unsigned char c : m_masked) {
      wide.push_back(c);
      wide.push_back(m_mask);
    }
    return Count(wide, maxRegion);
  }

private:
  int Count(const std::vector<unsigned char> &masked, size_t maxRegion) const
  {
    const size_t chunk = size_t(1) << 20, n = masked.size();
    if (n == 0)
      return 0;
    // The reading buffer is a mapping of its own, left out of the scan; it
    // is wiped after each piece so that it never holds a copy for long.
    void *map = mmap(nullptr, chunk + n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
      return -1;
    auto *buf = static_cast<unsigned char *>(map);
    uintptr_t bufLo = reinterpret_cast<uintptr_t>(buf), bufHi = bufLo + chunk + n;
    int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    int found = 0;
    std::ifstream maps("/proc/self/maps");
    std::vector<std::pair<uintptr_t, uintptr_t>> regions;
    for (std::string line; std::getline(maps, line);) {
      unsigned long lo = 0, hi = 0;
      char perms[8] = {};
      if (sscanf(line.c_str(), "%lx-%lx %7s", &lo, &hi, perms) != 3 || perms[0] != 'r')
        continue;
      if (line.find("[vvar") != std::string::npos || line.find("[vsyscall]") != std::string::npos)
        continue;
      if (hi - lo > maxRegion || (lo < bufHi && hi > bufLo))
        continue;
      regions.emplace_back(lo, hi);
    }
    for (auto [lo, hi] : regions) {
      // Pieces overlap by n - 1 bytes so that a copy across two is seen.
      for (uintptr_t at = lo; at < hi;) {
        size_t want = std::min<uintptr_t>(chunk + n - 1, hi - at);
        ssize_t got = pread(mem, buf, want, off_t(at));
        if (got <= 0) {
          at += 4096;
          continue;
        }
        // The scan reads every readable byte of the process, hundreds of
        // megabytes in a Qt program: the library's memchr finds the first
        // character (one character is no copy of the secret), the rest is
        // compared through the mask.
        const unsigned char first = static_cast<unsigned char>(masked[0] ^ m_mask);
        const unsigned char *want0 = masked.data(), *end = buf + size_t(got);
        for (const unsigned char *p = buf; size_t(end - p) >= n;) {
          p = static_cast<const unsigned char *>(memchr(p, first, size_t(end - p) - (n - 1)));
          if (!p)
            break;
          size_t k = 1;
          while (k < n && (p[k] ^ m_mask) == want0[k])
            ++k;
          if (k == n && size_t(p - buf) < chunk)
            ++found;
          ++p;
        }
        memset(buf, 0, size_t(got));
        at += std::min<size_t>(chunk, size_t(got));
      }
    }
    if (mem >= 0)
      close(mem);
    munmap(map, chunk + n);
    return found;
  }

  unsigned char m_mask = 0;
  std::vector<unsigned char> m_masked;
};

// Writes a test server's user list with one user of every client kind whose
// password is password, through a fixed buffer that is wiped after, so that
// the test leaves no copy of its own. True when the file was written.
inline bool WriteOneUserFile(const std::string &path, const char *user, const char *password,
                             const char *permissions = "1f")
{
  char text[1024];
  int n = snprintf(text, sizeof text,
                   "(users\n\t:%s (\n\t\t:password (%s)\n\t\t:permissions (%s)\n\t\t:kinds (\n"
                   "\t\t\t: (rule-editor)\n\t\t\t: (log-viewer)\n\t\t\t: (system-status)\n"
                   "\t\t\t: (real-time-monitor)\n\t\t)\n\t)\n)\n",
                   user, password, permissions);
  bool ok = false;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0 && n > 0 && size_t(n) < sizeof text)
    ok = write(fd, text, size_t(n)) == n;
  if (fd >= 0)
    close(fd);
  volatile char *v = text;
  for (size_t i = 0; i < sizeof text; ++i)
    v[i] = 0;
  return ok;
}

// Hands password to a program's start-up as the sibling launcher does: in a
// pipe named by NX_PASSWORD_FD. False when the pipe could not be made.
inline bool PipePasswordToStartUp(const char *password)
{
  int fds[2];
  if (pipe(fds) != 0)
    return false;
  size_t n = strlen(password);
  bool ok = write(fds[1], password, n) == ssize_t(n);
  close(fds[1]);
  setenv("NX_PASSWORD_FD", std::to_string(fds[0]).c_str(), 1);
  return ok;
}


// Hands password to a program's start-up on its standard input, as a shell's
// pipe does ("... | program connect SERVER USER -"): the line is waiting in
// a pipe that is standard input for the object's scope; the old standard
// input comes back after. No copy of the password is made on the way.
class PasswordOnStandardInput {
public:
  explicit PasswordOnStandardInput(const char *password)
  {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    size_t n = strlen(password);
    m_ok = write(fds[1], password, n) == ssize_t(n) && write(fds[1], "\n", 1) == 1;
    close(fds[1]);
    m_saved = dup(STDIN_FILENO);
    m_ok = m_ok && m_saved >= 0 && dup2(fds[0], STDIN_FILENO) == STDIN_FILENO;
    close(fds[0]);
  }
  ~PasswordOnStandardInput()
  {
    if (m_saved >= 0) {
      dup2(m_saved, STDIN_FILENO);
      close(m_saved);
    }
  }
  PasswordOnStandardInput(const PasswordOnStandardInput &) = delete;
  PasswordOnStandardInput &operator=(const PasswordOnStandardInput &) = delete;
  bool ok() const { return m_ok; }

private:
  int m_saved = -1;
  bool m_ok = false;
};
