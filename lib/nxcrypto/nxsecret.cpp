/*
 * Holds a secret in an anonymous memory mapping of its own and can turn off core files for the
 * process. Set clears the old text, maps the memory on first use and copies the new text in with a
 * closing zero. Clear keeps the mapping for reuse, while release wipes all of it and gives it
 * back.
 */
#include "nxcrypto/nxsecret.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "nxcrypto/nxwipe.h"

namespace {

size_t pageBytes()
{
  long page = sysconf(_SC_PAGESIZE);
  size_t unit = page > 0 ? size_t(page) : 4096;
  // Rounds up to whole pages: with 4096-byte pages, the 4097 bytes for text and closing zero take
  // 8192.
  return (NxSecret::kMax + 1 + unit - 1) / unit * unit;
}

}  // namespace

int nxsecret_harden_process()
{
  struct rlimit none = {0, 0};
  int limited = setrlimit(RLIMIT_CORE, &none) == 0;
  int undumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return limited && undumpable;
}

NxSecret::~NxSecret() { release(); }

void NxSecret::release()
{
  if (!m_page)
    return;
  // The wipe has to come first, since the memory cannot be touched once unmapped.
  nxwipe(m_page, pageBytes());
  munlock(m_page, pageBytes());
  munmap(m_page, pageBytes());
  m_page = nullptr;
  m_length = 0;
}

NxSecret &NxSecret::operator=(NxSecret &&other) noexcept
{
  if (this != &other) {
    release();
    m_page = other.m_page;
    m_length = other.m_length;
    other.m_page = nullptr;
    other.m_length = 0;
  }
  return *this;
}

int NxSecret::Set(const char *text) { return Set(text, text ? strlen(text) : 0); }

int NxSecret::Set(const char *text, size_t length)
{
  Clear();
  if (!text || length == 0)
    return 1;
  if (length > kMax)
    return 0;
  if (!m_page) {
    void *p = mmap(nullptr, pageBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
      return 0;
    m_page = static_cast<char *>(p);
    // Locking can be refused by the memory-lock limit; the secret is still
    // kept out of core files and wiped, so it is kept all the same.
    mlock(m_page, pageBytes());
    madvise(m_page, pageBytes(), MADV_DONTDUMP);
  }
  memcpy(m_page, text, length);
  m_page[length] = '\0';
  m_length = length;
  return 1;
}

void NxSecret::Clear()
{
  if (m_page)
    nxwipe(m_page, m_length + 1);
  m_length = 0;
}

bool NxSecret::operator==(const char *text) const
{
  size_t n = text ? strlen(text) : 0;
  return n == m_length && (n == 0 || memcmp(Get(), text, n) == 0);
}
