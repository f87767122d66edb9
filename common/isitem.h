// Field validators: whether a text typed into a dialog field is a valid time,
// date, IPv4 address, hexadecimal text or SPI number; splitting and joining
// time texts; comparing what they parse. None shows a message: each returns
// 1 (valid) or 0 and fills its optional output.
#pragma once

#include "platform/core/cstring.h"

// The C library's broken-down time layout. The time parsers fill seconds,
// minutes and hours; the date parsers fill the day (1-31), the month (1-12,
// not 0-11) and the year as typed (two or four digits). The last three are
// never touched.
struct NxxDateTime {
  int tm_sec;
  int tm_min;
  int tm_hour;
  int tm_mday;
  int tm_mon;
  int tm_year;
  int tm_wday;
  int tm_yday;
  int tm_isdst;
};

// Every character a decimal digit; the value in out. The empty text is 0.
// A value past the int range is refused rather than wrapped.
int ParseDecimal(const char *text, int *out);
// The month 1-12 for "Jan" .. "Dec", letter case ignored.
int MonthFromName(const char *text, int *out);
// 1 <= day <= 31, 1 <= month <= 12, and the day exists in the month of that
// year (February 29 in leap years, the year taken as given).
int IsValidDayOfMonth(int day, int month, int year);
// 90-99 and 1990-2038.
int IsValidYear(int year);

// "h" -> h, 00, 00; "h:m" -> h, m, 00; "h:m:s..." -> h, m, and the rest after
// the second ':'. An empty text leaves the outputs as they are.
void SplitTimeText(const char *text, CString &hours, CString &minutes, CString &seconds);
// Appends h, or h:m, or h:m:s to out. An empty minutes text is set to "00"
// when a minutes part is written.
void JoinTimeText(const char *hours, CString &minutes, const char *seconds, CString &out);
// h[:m[:s]] with empty parts read as 0; hours 0-23 unless allowHoursAbove23.
int ParseTime(const char *text, NxxDateTime *out, int allowHoursAbove23);
// ParseTime with the seconds set to 0.
int ParseTimeNoSeconds(const char *text, NxxDateTime *out, int allowHoursAbove23);
// a's time of day strictly before b's.
int TimeLess(const NxxDateTime &a, const NxxDateTime &b);
// DD-Mon-YYYY.
int ParseDateDMonY(const char *text, NxxDateTime *out);
// MM/DD/YYYY.
int ParseDateMDY(const char *text, NxxDateTime *out);
// a's date on or before b's.
int DateNotAfter(const NxxDateTime &a, const NxxDateTime &b);

// Four dot-separated groups of decimal digits, each 0-255, and nothing more.
int ParseIPv4(const char *text, int *parts);
// a <= b, part by part from the first.
int AddressNotAfter(const int *a, const int *b);

// 0x100 <= value <= 0xFFFF, and with the store range also within the store's
// IPSEC_SPI_alloc_min .. IPSEC_SPI_alloc_max.
int IsValidSpi(unsigned long value, int useStoreRange);
// "0x" or "0X" and hex digits; the text is rewritten as "0x" + the digits
// without leading zeros, and its value checked by IsValidSpi.
int ParseHexSpi(CString &text, int useStoreRange);
// Hex digits after an optional "0x"; on success the text loses the prefix.
int IsHexText(CString &text);
// DD-MM-19YY -> DD-MM-YY and DD-MM-YY below 40 -> DD-MM-20YY; 1 for texts of
// 8 or 10 characters.
int NormalizeDateYear(CString &text);
