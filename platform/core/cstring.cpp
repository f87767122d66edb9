/*
 * Implements the out-of-line operations of a byte string held in one std::string: comparing,
 * printf-style formatting, searching, slicing, case changes, trimming and replacing. Searches and
 * slices take int positions and check them before converting to size_t. Slices return new strings,
 * while the case and trim calls edit in place and return the object for chaining. Direct writing
 * goes through GetBuffer, then ReleaseBuffer to set the final length.
 */
#include "platform/core/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

void appendv(std::string &out, const char *format, va_list ap)
{
  if (!format)
    return;
  char small[256];
  va_list ap2;
  // The first vsnprintf uses up ap, so a second pass needs its own copy.
  va_copy(ap2, ap);
  int n = vsnprintf(small, sizeof small, format, ap);
  if (n < 0) {
    va_end(ap2);
    return;
  }
  // n excludes the terminator: 255 bytes still fit in small, 256 take the second pass.
  if (size_t(n) < sizeof small) {
    out.append(small, size_t(n));
  } else {
    size_t old = out.size();
    // The extra byte holds vsnprintf's NUL and is cut off again below.
    out.resize(old + size_t(n) + 1);
    vsnprintf(&out[old], size_t(n) + 1, format, ap2);
    out.resize(old + size_t(n));
  }
  va_end(ap2);
}

}  // namespace

int CString::Compare(const char *s) const { return strcmp(m_s.c_str(), s ? s : ""); }

int CString::CompareNoCase(const char *s) const
{
  const char *a = m_s.c_str();
  const char *b = s ? s : "";
  for (;; ++a, ++b) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII.
    unsigned char x = (unsigned char)fold(*a), y = (unsigned char)fold(*b);
    if (x != y)
      return x < y ? -1 : 1;
    if (!x)
      return 0;
  }
}

void CString::Format(const char *format, ...)
{
  // Built aside, so arguments may point into this string's old text.
  std::string out;
  va_list ap;
  va_start(ap, format);
  appendv(out, format, ap);
  va_end(ap);
  m_s.swap(out);
}

void CString::AppendFormat(const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  appendv(m_s, format, ap);
  va_end(ap);
}

int CString::Find(char c, int start) const
{
  if (start < 0 || size_t(start) > m_s.size())
    return -1;
  size_t p = m_s.find(c, size_t(start));
  return p == std::string::npos ? -1 : int(p);
}

int CString::Find(const char *s, int start) const
{
  // start may equal the length: an empty s is then found there.
  if (!s || start < 0 || size_t(start) > m_s.size())
    return -1;
  size_t p = m_s.find(s, size_t(start));
  return p == std::string::npos ? -1 : int(p);
}

int CString::ReverseFind(char c) const
{
  size_t p = m_s.rfind(c);
  return p == std::string::npos ? -1 : int(p);
}

CString CString::Left(int count) const
{
  if (count <= 0)
    return CString();
  return CString(std::string_view(m_s).substr(0, size_t(count)));
}

CString CString::Mid(int first) const
{
  if (first < 0)
    first = 0;
  if (size_t(first) >= m_s.size())
    return CString();
  return CString(std::string_view(m_s).substr(size_t(first)));
}

CString CString::Mid(int first, int count) const
{
  // A negative first moves to 0 without shortening count: Mid(-2, 3) gives the first three bytes.
  if (first < 0)
    first = 0;
  if (count <= 0 || size_t(first) >= m_s.size())
    return CString();
  return CString(std::string_view(m_s).substr(size_t(first), size_t(count)));
}

CString CString::Right(int count) const
{
  if (count <= 0)
    return CString();
  if (size_t(count) >= m_s.size())
    return *this;
  return CString(std::string_view(m_s).substr(m_s.size() - size_t(count)));
}

CString &CString::MakeUpper()
{
  for (char &c : m_s)
    if (c >= 'a' && c <= 'z')
      c = char(c - 'a' + 'A');
  return *this;
}

CString &CString::MakeLower()
{
  for (char &c : m_s)
    c = fold(c);
  return *this;
}

static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

CString &CString::TrimLeft()
{
  size_t i = 0;
  while (i < m_s.size() && isBlank(m_s[i]))
    ++i;
  m_s.erase(0, i);
  return *this;
}

CString &CString::TrimRight()
{
  size_t n = m_s.size();
  while (n > 0 && isBlank(m_s[n - 1]))
    --n;
  m_s.resize(n);
  return *this;
}

int CString::Replace(const char *from, const char *to)
{
  // An empty from would match at pos without ever advancing it.
  if (!from || !*from)
    return 0;
  if (!to)
    to = "";
  size_t fl = strlen(from), tl = strlen(to);
  std::string out;
  int count = 0;
  size_t pos = 0;
  // The search resumes after the match and never rescans inserted text: "aaa" with "aa" to "b"
  // gives "ba", count 1.
  for (size_t hit; (hit = m_s.find(from, pos)) != std::string::npos; pos = hit + fl) {
    out.append(m_s, pos, hit - pos);
    out.append(to, tl);
    ++count;
  }
  if (!count)
    return 0;
  out.append(m_s, pos, std::string::npos);
  m_s.swap(out);
  return count;
}

char *CString::GetBuffer(int minLength)
{
  // Only grows the string; the added bytes are NUL, so ReleaseBuffer(-1) can find where the
  // written text ends.
  if (minLength > 0 && size_t(minLength) > m_s.size())
    m_s.resize(size_t(minLength));
  return m_s.data();
}

void CString::ReleaseBuffer(int length)
{
  if (length < 0) {
    m_s.resize(strnlen(m_s.data(), m_s.size()));
  } else if (size_t(length) <= m_s.size()) {
    // A length beyond the current size is ignored.
    m_s.resize(size_t(length));
  }
}
