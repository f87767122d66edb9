/*
 * Turns typed text into checked numbers in stages: a splitter cuts the text at its separators,
 * ParseDecimal or the month lookup converts each piece, and range checks decide. The composite
 * parsers write their output only after all checks pass, so a refused text leaves the caller's
 * structure as it was. The SPI, hex and year helpers instead rewrite the text itself, ParseHexSpi
 * even when it then refuses the value. Only the SPI store range reads anything beyond the
 * arguments.
 */
#include "common/isitem.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/storeaccess.h"

namespace {

const char *const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The cast matters where char is signed: isxdigit is undefined for a negative value other than
// EOF.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The caller must have passed c through IsHexDigit; what is neither a digit nor a-f is taken for
// A-F.
int HexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

// Splits text at the first two occurrences of sep: before, between, after.
void SplitThree(const char *text, char sep, CString &a, CString &b, CString &c)
{
  const char *first = std::strchr(text, sep);
  if (!first) {
    a = text;
    b.Empty();
    c.Empty();
    return;
  }
  a = CString(text, int(first - text));
  const char *second = std::strchr(first + 1, sep);
  if (!second) {
    b = first + 1;
    c.Empty();
    return;
  }
  b = CString(first + 1, int(second - first - 1));
  // Further separators stay in c: "1:2:3:4" gives "1", "2" and "3:4", which ParseDecimal then
  // refuses.
  c = second + 1;
}

unsigned long SpiBound(const char *property, unsigned long fallback)
{
  const char *p = NxGetStoreAccess().property(property);
  if (!p || !*p)
    return fallback;
  // The stored bound is read as hexadecimal without a prefix of its own: "200" means 0x200, or
  // 512.
  CString text = CString("0x") + p;
  return std::strtoul(text, nullptr, 0);
}

}  // namespace

int ParseDecimal(const char *text, int *out)
{
  long long value = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9')
      return 0;
    value = value * 10 + (*p - '0');
    // Tested after each digit, so value is at most INT_MAX before the next multiplication and
    // cannot overflow 64 bits. "2147483648" is refused at its last digit.
    if (value > INT_MAX)
      return 0;
  }
  if (out)
    *out = int(value);
  return 1;
}

int MonthFromName(const char *text, int *out)
{
  for (int i = 0; i < 12; ++i)
    if (strcasecmp(text, kMonthNames[i]) == 0) {
      if (out)
        *out = i + 1;
      return 1;
    }
  return 0;
}

int IsValidDayOfMonth(int day, int month, int year)
{
  if (day < 1 || day > 31 || month < 1 || month > 12)
    return 0;
  // The table gives February 28 days, so the 29th is settled first: 2000 and 1996 have one, 1900
  // does not.
  if (month == 2 && day == 29)
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
  return day <= kDaysPerMonth[month - 1];
}

int IsValidYear(int year)
{
  // Dates travel to the server as 32-bit times, which end early in 2038.
  return (year >= 90 && year <= 99) || (year >= 1990 && year <= 2038);
}

void SplitTimeText(const char *text, CString &hours, CString &minutes, CString &seconds)
{
  if (!*text)
    return;
  SplitThree(text, ':', hours, minutes, seconds);
  // Tells an absent part from an empty one: "5" gets minutes "00", while "5:" keeps them empty and
  // gets only seconds "00".
  const char *first = std::strchr(text, ':');
  if (!first) {
    minutes = "00";
    seconds = "00";
  } else if (!std::strchr(first + 1, ':')) {
    seconds = "00";
  }
}

void JoinTimeText(const char *hours, CString &minutes, const char *seconds, CString &out)
{
  if (!*hours)
    return;
  out += hours;
  if (minutes.IsEmpty() && !*seconds)
    return;
  // Seconds need a minutes part before them: hours "9" with seconds "30" alone gives "9:00:30".
  if (minutes.IsEmpty())
    minutes = "00";
  out += ':';
  out += minutes;
  if (*seconds) {
    out += ':';
    out += seconds;
  }
}

int ParseTime(const char *text, NxxDateTime *out, int allowHoursAbove23)
{
  CString h, m, s;
  SplitTimeText(text, h, m, s);
  int hours, minutes, secs;
  // The empty text passes as 00:00:00, since the three pieces stay empty and ParseDecimal reads
  // each as 0.
  if (!ParseDecimal(h, &hours) || !ParseDecimal(m, &minutes) || !ParseDecimal(s, &secs))
    return 0;
  if (minutes > 59 || secs > 59 || (!allowHoursAbove23 && hours > 23))
    return 0;
  if (out) {
    out->tm_sec = secs;
    out->tm_min = minutes;
    out->tm_hour = hours;
  }
  return 1;
}

int ParseTimeNoSeconds(const char *text, NxxDateTime *out, int allowHoursAbove23)
{
  if (!ParseTime(text, out, allowHoursAbove23))
    return 0;
  if (out)
    out->tm_sec = 0;
  return 1;
}

int TimeLess(const NxxDateTime &a, const NxxDateTime &b)
{
  if (a.tm_hour != b.tm_hour)
    return a.tm_hour < b.tm_hour;
  if (a.tm_min != b.tm_min)
    return a.tm_min < b.tm_min;
  return a.tm_sec < b.tm_sec;
}

// Both date forms end alike: a real day of a year the server can hold, stored
// into out when given.
static int StoreCheckedDate(int day, int month, int year, NxxDateTime *out)
{
  if (!IsValidDayOfMonth(day, month, year) || !IsValidYear(year))
    return 0;
  if (out) {
    out->tm_mday = day;
    out->tm_mon = month;
    out->tm_year = year;
  }
  return 1;
}

int ParseDateDMonY(const char *text, NxxDateTime *out)
{
  CString d, mon, y;
  SplitThree(text, '-', d, mon, y);
  int day, month, year;
  // A missing day or year reads as 0 here and is refused by the range checks; a missing month name
  // matches no table entry.
  if (!ParseDecimal(y, &year) || !ParseDecimal(d, &day) || !MonthFromName(mon, &month))
    return 0;
  return StoreCheckedDate(day, month, year, out);
}

int ParseDateMDY(const char *text, NxxDateTime *out)
{
  CString m, d, y;
  SplitThree(text, '/', m, d, y);
  int day, month, year;
  if (!ParseDecimal(m, &month) || !ParseDecimal(d, &day) || !ParseDecimal(y, &year))
    return 0;
  // The day is checked against its month, as for the other date form: a
  // 31st of February is no date.
  return StoreCheckedDate(day, month, year, out);
}

// Both dates must write the year in the same form: years are compared as stored, so 99 sorts
// before 1990.
int DateNotAfter(const NxxDateTime &a, const NxxDateTime &b)
{
  if (a.tm_year != b.tm_year)
    return a.tm_year < b.tm_year;
  if (a.tm_mon != b.tm_mon)
    return a.tm_mon < b.tm_mon;
  return a.tm_mday <= b.tm_mday;
}

int ParseIPv4(const char *text, int *parts)
{
  int values[4];
  const char *p = text;
  for (int group = 0; group < 4; ++group) {
    if (*p < '0' || *p > '9')
      return 0;
    int value = 0;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p++ - '0');
      // Refusing inside the loop keeps a long run of digits from overflowing value. Leading zeros
      // do not mean octal: "010" is 10.
      if (value > 255)
        return 0;
    }
    values[group] = value;
    if (group < 3) {
      if (*p != '.')
        return 0;
      ++p;
    }
  }
  if (*p)
    return 0;
  if (parts)
    std::memcpy(parts, values, sizeof values);
  return 1;
}

int AddressNotAfter(const int *a, const int *b)
{
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i])
      return a[i] < b[i];
  return 1;
}

int IsValidSpi(unsigned long value, int useStoreRange)
{
  if (value < 0x100 || value > 0xFFFF)
    return 0;
  if (!useStoreRange)
    return 1;
  // The bounds are read from the store at each call; a property that is missing or empty falls
  // back to the fixed limit.
  unsigned long low = SpiBound("IPSEC_SPI_alloc_min", 0x100);
  unsigned long high = SpiBound("IPSEC_SPI_alloc_max", 0xFFFF);
  return value >= low && value <= high;
}

int ParseHexSpi(CString &text, int useStoreRange)
{
  if (text.GetLength() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return 0;
  int zeros = 0;
  bool leading = true;
  for (int i = 2; i < text.GetLength(); ++i) {
    if (!IsHexDigit(text[i]))
      return 0;
    if (leading && text[i] == '0')
      ++zeros;
    else
      leading = false;
  }
  // "0x00100" has two leading zeros, so digits is "100" and the text becomes "0x100", the lowest
  // value allowed. "0x000" shrinks to "0x", whose value 0 is refused.
  CString digits = text.Mid(2 + zeros);
  text = CString("0x") + digits;
  // More digits than a 32-bit number holds are far above any SPI: saturate.
  unsigned long value = 0;
  for (int i = 0; i < digits.GetLength(); ++i) {
    value = value * 16 + unsigned(HexValue(digits[i]));
    if (value > 0xFFFFFFFFul) {
      value = 0xFFFFFFFFul;
      break;
    }
  }
  return IsValidSpi(value, useStoreRange);
}

int IsHexText(CString &text)
{
  int start = text.GetLength() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
  // No digits at all also pass: an empty text returns 1, and a bare "0x" returns 1 and becomes
  // empty.
  for (int i = start; i < text.GetLength(); ++i)
    if (!IsHexDigit(text[i]))
      return 0;
  if (start)
    text = text.Mid(start);
  return 1;
}

int NormalizeDateYear(CString &text)
{
  int n = text.GetLength();
  if (n == 10) {
    // "05-03-1999" becomes "05-03-99", while "05-03-2005" stays as it is. Only the length decides
    // the result; whether the text is a date is left to the parsers.
    if (text[6] == '1' && text[7] == '9')
      text = text.Left(6) + text.Right(2);
    return 1;
  }
  if (n == 8) {
    int year;
    if (ParseDecimal(text.Right(2), &year) && year < 40)
      text = text.Left(6) + "20" + text.Right(2);
    return 1;
  }
  return 0;
}
