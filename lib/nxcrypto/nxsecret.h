// Secrets a program must keep for a while (the login password the viewers
// reconnect with and the launcher hands to siblings): one copy, in pages of
// their own that are locked against swapping and left out of core files,
// wiped when replaced, cleared or destroyed. Everything that carried the
// secret on its way in (an argument, a pipe buffer, a dialog's text) is
// wiped by its owner once the secret holds it.
//
// nxsecret_harden_process turns core files off for the whole process: a
// crash must not write the password (or a session key) to disk.
#pragma once

#include <cstddef>

// Sets RLIMIT_CORE to 0 (soft and hard) and makes the process not dumpable,
// so that no core file is written and no other process of the user can read
// its memory through ptrace or /proc/PID/mem. 1 when both took.
int nxsecret_harden_process();

class NxSecret {
public:
  // The longest secret kept; a longer one is refused (left empty).
  static constexpr size_t kMax = 4096;

  NxSecret() = default;
  explicit NxSecret(const char *text) { Set(text); }
  ~NxSecret();
  NxSecret(const NxSecret &) = delete;
  NxSecret &operator=(const NxSecret &) = delete;
  // Moving hands the locked page over: no copy is made.
  NxSecret(NxSecret &&other) noexcept : m_page(other.m_page), m_length(other.m_length)
  {
    other.m_page = nullptr;
    other.m_length = 0;
  }
  NxSecret &operator=(NxSecret &&other) noexcept;

  // Replaces the secret by text (null: empty); the old one is wiped. 0 when
  // text is longer than kMax or no locked page could be had (then empty).
  int Set(const char *text);
  int Set(const char *text, size_t length);
  NxSecret &operator=(const char *text)
  {
    Set(text);
    return *this;
  }
  // Wipes the secret; the locked page stays for the next one.
  void Clear();

  const char *Get() const { return m_page ? m_page : ""; }
  operator const char *() const { return Get(); }
  size_t GetLength() const { return m_length; }
  bool IsEmpty() const { return m_length == 0; }
  bool operator==(const char *text) const;

private:
  void release();
  char *m_page = nullptr;
  size_t m_length = 0;
};
