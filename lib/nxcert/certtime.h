// Calendar times in GMT as certificates carry them, with the UTCTime codec.
#pragma once

#include <cstdint>
#include <ctime>

#include "nxcert/bstream.h"

class Time {
public:
    // All fields are zero, which is no calendar date; it sorts before a time with a positive year.
    Time() = default;
    // Stores the fields without a range check or normalisation, so callers pass values already in
    // range.
    Time(int year, int month, int day, int hour, int minute, int second)
        : year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second) {}

    void Get(int &year, int &month, int &day, int &hour, int &minute, int &second) const;
    int Year() const { return year_; }

    bool operator<(const Time &o) const { return Compare(o) < 0; }
    bool operator>(const Time &o) const { return Compare(o) > 0; }
    bool operator==(const Time &o) const { return Compare(o) == 0; }
    bool operator!=(const Time &o) const { return Compare(o) != 0; }
    bool operator<=(const Time &o) const { return Compare(o) <= 0; }
    bool operator>=(const Time &o) const { return Compare(o) >= 0; }

    // "15:30:00, 03/12/2002 GMT"
    String ToString() const;
    void Print() const;
    static Time Now();
    // Seconds since 1970 of the fields read as GMT.
    time_t ToTimeT() const;
    uint32_t SecondsSince1900() const;

private:
    // Returns -1, 0 or 1; all six operators use it and so agree with each other.
    int Compare(const Time &o) const;
    int32_t year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0;
};

Bstream asn1_der_encode_utctime(const Time &t);
// Returns 0 or a negative ASN1_DER code; out is assigned only after the whole text has passed.
int asn1_der_decode_utctime(Bstream &in, Time &out);
