/*
 * Keeps calendar times as six GMT fields and converts them to text, to time_t and to and from the
 * UTCTime element of a certificate. The comparison operators rest on Compare, and both numeric
 * conversions rest on ToTimeT. The decoder checks the text before it builds a Time, while the
 * encoder writes the fields as they stand.
 */
#include "nxcert/certtime.h"

#include <cstdio>

#include "nxcert/der.h"

void Time::Get(int &year, int &month, int &day, int &hour, int &minute, int &second) const
{
    year = year_;
    month = month_;
    day = day_;
    hour = hour_;
    minute = minute_;
    second = second_;
}

int Time::Compare(const Time &o) const
{
    const int32_t a[] = {year_, month_, day_, hour_, minute_, second_};
    const int32_t b[] = {o.year_, o.month_, o.day_, o.hour_, o.minute_, o.second_};
    // The arrays run from year down to second, so the first difference decides: 2002-12-31 sorts
    // before 2003-01-01 whatever the later fields hold.
    for (int i = 0; i < 6; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

String Time::ToString() const
{
    char text[96];
    int n = snprintf(text, sizeof text, "%.2d:%.2d:%.2d, %.2d/%.2d/%.4d GMT", hour_, minute_, second_, month_, day_,
                     year_);
    return String(text, n);
}

void Time::Print() const
{
    printf("%s", ToString().Data());
}

Time Time::Now()
{
    time_t now = time(nullptr);
    struct tm tm;
    gmtime_r(&now, &tm);
    // struct tm counts years from 1900 and months from 0; ToTimeT reverses both shifts.
    return Time(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

time_t Time::ToTimeT() const
{
    // The fields are GMT: timegm, not mktime, so the host's zone does not shift them.
    struct tm tm = {};
    tm.tm_year = year_ - 1900;
    tm.tm_mon = month_ - 1;
    tm.tm_mday = day_;
    tm.tm_hour = hour_;
    tm.tm_min = minute_;
    tm.tm_sec = second_;
    return timegm(&tm);
}

uint32_t Time::SecondsSince1900() const
{
    // The sum is modulo 2^32: 1970-01-01 00:00:00 gives 2208988800, and the count restarts at 0 on
    // 2036-02-07 06:28:16.
    return static_cast<uint32_t>(ToTimeT()) + 2208988800u;
}

Bstream asn1_der_encode_utctime(const Time &t)
{
    int y, mo, d, h, mi, s;
    t.Get(y, mo, d, h, mi, s);
    char text[64];
    // The second modulo keeps the year's two digits non-negative. 15:30:00 on 3 December 2002
    // becomes "021203153000Z", 13 octets.
    int n = snprintf(text, sizeof text, "%.2d%.2d%.2d%.2d%.2d%.2dZ", ((y % 100) + 100) % 100, mo, d, h, mi, s);
    Bstream content(n, reinterpret_cast<const unsigned char *>(text));
    Bstream out;
    out.AppendByte(0x17);
    out += asn1_der_encode_length(content.Length());
    out += content;
    return out;
}

namespace {

// Two decimal digits; -1 when they are not digits.
int two_digits(const unsigned char *p)
{
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9')
        return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

} // namespace

int asn1_der_decode_utctime(Bstream &in, Time &out)
{
    int length = 0;
    int rc = asn1_der_decode_header(in, 0x17, length);
    if (rc < 0)
        return rc;
    Bstream content(length, in.Data());
    // The content leaves the stream before it is checked, so a malformed text still leaves the
    // stream at the next element.
    in.Skip(length);
    if (length < 11 || length > 17)
        return ASN1_DER_BAD_UTCTIME;
    const unsigned char *p = content.Data();
    int f[6] = {0, 0, 0, 0, 0, 0};
    // Seconds are optional: 11 or 13 octets end in Z, 15 or 17 in a signed four-digit
    // differential. Other lengths take the five-field path and fail the zone check.
    int fields = (length == 13 || length == 17) ? 6 : 5;
    for (int i = 0; i < fields; ++i) {
        f[i] = two_digits(p + 2 * i);
        if (f[i] < 0)
            return ASN1_DER_BAD_UTCTIME;
    }
    int pos = 2 * fields;
    unsigned char zone = p[pos];
    if (zone == '+' || zone == '-') {
        // A time differential is accepted as written; the fields are not moved by it.
        if (pos + 5 != length || two_digits(p + pos + 1) < 0 || two_digits(p + pos + 3) < 0)
            return ASN1_DER_BAD_UTCTIME;
    } else if (zone != 'Z' || pos + 1 != length) {
        return ASN1_DER_BAD_UTCTIME;
    }
    // Two-digit years split at 80: 80 reads as 1980 and 79 as 2079.
    int year = f[0] >= 80 ? 1900 + f[0] : 2000 + f[0];
    if (f[1] > 12 || f[2] > 31 || f[3] > 23 || f[4] > 59 || f[5] > 59)
        return ASN1_DER_BAD_UTCTIME;
    out = Time(year, f[1], f[2], f[3], f[4], f[5]);
    return 0;
}
