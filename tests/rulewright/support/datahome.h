// The person's data folder (XDG_DATA_HOME), where the editor keeps a
// recovery copy, moved into a test's own folder for as long as it lives.
#pragma once

#include <cstdlib>
#include <string>

// XDG_DATA_HOME is dir while this lives; then it is what it was, or unset.
class ScopedDataHome {
public:
  explicit ScopedDataHome(const std::string &dir)
  {
    const char *had = getenv("XDG_DATA_HOME");
    m_had = had != nullptr;
    m_before = had ? had : "";
    m_set = setenv("XDG_DATA_HOME", dir.c_str(), 1) == 0;
  }
  ~ScopedDataHome()
  {
    if (m_had)
      setenv("XDG_DATA_HOME", m_before.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  ScopedDataHome(const ScopedDataHome &) = delete;
  ScopedDataHome &operator=(const ScopedDataHome &) = delete;
  bool Set() const { return m_set; }

private:
  bool m_had = false;
  bool m_set = false;
  std::string m_before;
};
