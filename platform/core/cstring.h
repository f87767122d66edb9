// CString: the byte string of the MFC-shaped API. Bytes, not characters: the
// wire, the set files and the registry carry bytes, and no code page is applied.
// It converts to const char* so program code passes it where a C string is wanted.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/basetypes.h"

class CString {
public:
  CString() = default;
  CString(const char *s) : m_s(s ? s : "") {}
  CString(const char *s, int length) : m_s(s && length > 0 ? std::string(s, size_t(length)) : std::string()) {}
  CString(char c, int repeat = 1) : m_s(repeat > 0 ? size_t(repeat) : 0, c) {}
  CString(std::string_view s) : m_s(s) {}
  CString(const CString &) = default;
  CString(CString &&) noexcept = default;
  CString &operator=(const CString &) = default;
  CString &operator=(CString &&) noexcept = default;
  CString &operator=(const char *s)
  {
    m_s = s ? s : "";
    return *this;
  }
  CString &operator=(char c)
  {
    m_s.assign(1, c);
    return *this;
  }

  operator const char *() const { return m_s.c_str(); }
  const char *GetString() const { return m_s.c_str(); }
  const std::string &str() const { return m_s; }

  int GetLength() const { return int(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  char GetAt(int i) const { return m_s[size_t(i)]; }
  void SetAt(int i, char c) { m_s[size_t(i)] = c; }
  char operator[](int i) const { return m_s[size_t(i)]; }

  CString &operator+=(const CString &o)
  {
    m_s += o.m_s;
    return *this;
  }
  CString &operator+=(const char *s)
  {
    if (s)
      m_s += s;
    return *this;
  }
  CString &operator+=(char c)
  {
    m_s += c;
    return *this;
  }
  friend CString operator+(const CString &a, const CString &b)
  {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const CString &a, const char *b)
  {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const char *a, const CString &b)
  {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const CString &a, char b)
  {
    CString r(a);
    r += b;
    return r;
  }

  friend bool operator==(const CString &a, const CString &b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString &a, const char *b) { return a.m_s == (b ? b : ""); }
  friend bool operator!=(const CString &a, const CString &b) { return !(a == b); }
  friend bool operator!=(const CString &a, const char *b) { return !(a == b); }
  friend bool operator<(const CString &a, const CString &b) { return a.m_s < b.m_s; }

  // <0, 0, >0 as strcmp; the NoCase form folds ASCII letters only.
  int Compare(const char *s) const;
  int CompareNoCase(const char *s) const;

  void Format(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char *format, ...) __attribute__((format(printf, 2, 3)));

  // Positions from 0; -1 when not found.
  int Find(char c, int start = 0) const;
  int Find(const char *s, int start = 0) const;
  int ReverseFind(char c) const;
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  CString &MakeUpper();
  CString &MakeLower();
  CString &TrimLeft();
  CString &TrimRight();
  CString &Trim()
  {
    TrimRight();
    return TrimLeft();
  }
  int Replace(const char *from, const char *to);

  // Room for at least minLength characters to be written in place; ReleaseBuffer
  // then cuts the string at the first NUL (or at length when it is not -1).
  char *GetBuffer(int minLength);
  void ReleaseBuffer(int length = -1);

  // Loads string id of the program's string table; false (and empty) when absent.
  BOOL LoadString(UINT id);

private:
  std::string m_s;
};
