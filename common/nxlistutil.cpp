/*
 * Cleans and tests text for labels and paths, formats values and shows message boxes.
 * NormaliseText walks its input byte by byte, hands bytes above ASCII to Utf8Sequence and
 * IsUnicodeLetter, and collects what it keeps in the one string behind NormaliseBuffer. The four
 * box functions turn their arguments into a string with VFormat and pass it to ShowBox, which puts
 * the focus back afterwards. The label buffer and the handle-text buffer are static and unlocked,
 * so a result must be copied before the next call to the same function, and calls must not overlap
 * between threads.
 */
#include "common/nxlistutil.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <wctype.h>

#include "platform/core/msgbox.h"
#include "platform/qt/window.h"
#include "platform/qt/winutil.h"

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }
bool IsKeptPunctuation(unsigned char c) { return c && strchr(".,;:!?@#$%&*_-+=/\\'\"|(){}[]<>^", c) != nullptr; }

// The length of the well-formed UTF-8 sequence at s (2 to 4 bytes) and its
// code point, or 0 when s does not start one.
int Utf8Sequence(const unsigned char *s, uint32_t &cp)
{
  unsigned char c = s[0];
  int n;
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, cp = c & 0x07;
  else
    return 0;
  for (int i = 1; i < n; ++i) {
    // The terminating NUL fails this test too, so a sequence cut short at the end of the string is
    // never read past it.
    if ((s[i] & 0xC0) != 0x80)
      return 0;
    // Each following byte adds six bits: for C3 BC, 0x03 shifted gives 0xC0, and 0x3C makes it
    // 0xFC, the letter ü.
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;  // overlong forms and surrogates are not characters
  return n;
}

// Whether a code point above ASCII is a letter, by the C library's Unicode
// classification (independent of the program's own locale).
bool IsUnicodeLetter(uint32_t cp)
{
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (utf8)
    return iswalpha_l(wint_t(cp), utf8);
  // Without that locale: the Latin, Greek and Cyrillic letter blocks.
  return (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x370 && cp <= 0x52F);
}

std::string &NormaliseBuffer()
{
  static std::string buffer;
  return buffer;
}

std::string VFormat(const char *format, va_list args)
{
  if (!format)
    return std::string();
  va_list copy;
  // The first vsnprintf uses up the list it is given; the copy leaves args intact for the second
  // pass.
  va_copy(copy, args);
  char small[1024];
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0)
    return std::string();
  // n leaves out the NUL: 1023 characters fit, while 1024 would have lost the last one and take
  // the second pass.
  if (size_t(n) < sizeof small)
    return std::string(small, size_t(n));
  std::string big(size_t(n) + 1, '\0');
  vsnprintf(big.data(), big.size(), format, args);
  big.resize(size_t(n));
  return big;
}

int ShowBox(const std::string &text, UINT type)
{
  CWnd *focus = CWnd::GetFocus();
  HWND had = focus ? focus->GetSafeHwnd() : nullptr;
  int answer = AfxMessageBox(text.c_str(), type);
  // The box may have run code that destroyed the window: give the focus back
  // only to a window that still exists.
  if (had && IsWindow(had))
    CWnd::FromHandle(had)->SetFocus();
  return answer;
}

}  // namespace

const char *NormaliseText(const char *text, int identifierMode)
{
  std::string &out = NormaliseBuffer();
  // Clearing comes before reading, so text must not be the pointer an earlier call returned.
  out.clear();
  if (!text)
    return out.c_str();
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  if (!identifierMode) {
    while (IsBlank(*s))
      ++s;
    while (*s) {
      unsigned char c = *s;
      uint32_t cp;
      if (IsBlank(c)) {
        out += char(c);
        while (IsBlank(*s))
          ++s;
        continue;
      }
      if (c < 0x80) {
        if (IsAsciiLetter(c) || IsDigit(c) || IsKeptPunctuation(c))
          out += char(c);
        ++s;
      } else if (int n = Utf8Sequence(s, cp)) {
        if (IsUnicodeLetter(cp))
          out.append(reinterpret_cast<const char *>(s), size_t(n));
        s += n;
      } else {
        ++s;
      }
    }
  } else {
    while (*s) {
      unsigned char c = *s;
      uint32_t cp;
      if (c < 0x80) {
        // Testing out and not the input position means that digits go until something has been
        // kept: "12-3ab4" becomes "ab4".
        if (IsAsciiLetter(c) || c == '_' || (IsDigit(c) && !out.empty()))
          out += char(c);
        ++s;
      } else if (int n = Utf8Sequence(s, cp)) {
        if (IsUnicodeLetter(cp))
          out.append(reinterpret_cast<const char *>(s), size_t(n));
        s += n;
      } else {
        ++s;
      }
    }
  }
  return out.c_str();
}

int NameChecksum(const char *text)
{
  int sum = 0;
  // Bytes from 0x80 up count as negative whatever the platform's plain char is: C3 BC adds -61 and
  // -68. Order does not matter, so "ab" and "ba" both give 195.
  for (const char *p = text; p && *p; ++p)
    sum += static_cast<signed char>(*p);
  return sum;
}

bool FileExists(const char *path, bool)
{
  struct stat st;
  return path && *path && stat(path, &st) == 0;
}

bool IsDriverExtension(const char *fileName)
{
  if (!fileName)
    return false;
  const char *dot = strrchr(fileName, '.');
  const char *ext = dot ? dot + 1 : fileName;
  return strcasecmp(ext, "drv") == 0 || strcasecmp(ext, "ocx") == 0 || strcasecmp(ext, "dll") == 0;
}

const char *FileNameOfPath(const char *path)
{
  if (!path)
    return nullptr;
  // A backslash anywhere wins over a later slash: "a\b/c" gives "b/c". The result points into path
  // and lives no longer than it.
  if (const char *b = strrchr(path, '\\'))
    return b + 1;
  if (const char *s = strrchr(path, '/'))
    return s + 1;
  return path;
}

HICON GetAssociatedIcon(const char *path) { return NxFileTypeIcon(path, GetSystemMetrics(SM_CXICON)); }

const char *FormatHandleText(uintptr_t value)
{
  // Two hex digits for each byte and the NUL, so 17 bytes where uintptr_t has 8.
  static char buffer[2 * sizeof(uintptr_t) + 1];
  snprintf(buffer, sizeof buffer, "%jx", uintmax_t(value));
  return buffer;
}

void ErrorBox(const char *format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  ShowBox(text, MB_OK | MB_ICONERROR);
}

void WarningBox(const char *format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  ShowBox(text, MB_OK | MB_ICONWARNING);
}

void InfoBox(const char *format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  ShowBox(text, MB_OK);
}

bool ConfirmBox(const char *format, ...)
{
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  return ShowBox(text, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}
