// A disk that takes no more, for as long as a ScopedFullDisk lives: the
// process's file-size limit is set to nothing, so that each write fails as
// it fails on a full disk (EFBIG), and the signal that limit raises is
// ignored. Both are put back as they were however the test ends.
#pragma once

#include <sys/resource.h>

#include <csignal>

class ScopedFullDisk {
public:
  ScopedFullDisk()
  {
    if (getrlimit(RLIMIT_FSIZE, &m_before) != 0)
      return;
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    m_ignoring = true;
    struct rlimit none = m_before;
    none.rlim_cur = 0;
    m_set = setrlimit(RLIMIT_FSIZE, &none) == 0;
  }
  ~ScopedFullDisk()
  {
    if (m_set)
      setrlimit(RLIMIT_FSIZE, &m_before);
    if (m_ignoring)
      signal(SIGXFSZ, m_oldHandler);
  }
  ScopedFullDisk(const ScopedFullDisk &) = delete;
  ScopedFullDisk &operator=(const ScopedFullDisk &) = delete;
  // Whether the limit was read and set: false, nothing is full.
  bool Set() const { return m_set; }

private:
  struct rlimit m_before {};
  void (*m_oldHandler)(int) = SIG_DFL;
  bool m_ignoring = false;
  bool m_set = false;
};
