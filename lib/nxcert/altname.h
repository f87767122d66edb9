// Subject alternative names: GeneralName entries kept with their tag number
// (1 mail address, 2 DNS name, 7 IP address) and their content octets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nxcert/bstream.h"

class AltName {
public:
    enum { Email = 1, Dns = 2, Ip = 7 };

    // length 0 takes the text's own length.
    AltName(int type, const char *text, int length);
    // An IPv4 address; its four octets in memory order.
    explicit AltName(uint32_t address);

    int Type() const { return type_; }
    int Length() const { return static_cast<int>(value_.size()); }
    // The content octets followed by a NUL.
    const char *Value() const { return value_.c_str(); }
    // The four octets as a 32-bit value in memory order; -1 unless a 4-octet IP entry.
    int64_t IpAddress() const;
    Bstream Encode() const;
    void Print() const;

private:
    int32_t type_;
    std::string value_;
};

class AltNames {
public:
    void Append(const AltName *entry)
    {
        if (entry)
            entries_.push_back(*entry);
    }
    void Append(const AltName &entry) { entries_.push_back(entry); }
    int Count() const { return static_cast<int>(entries_.size()); }
    const AltName &At(int i) const { return entries_[static_cast<size_t>(i)]; }
    // SEQUENCE of the entries; nothing at all for an empty list.
    Bstream Encode() const;
    void Print() const;
    // GeneralNames. Entries in constructed form (otherName, directoryName,
    // ediPartyName) are skipped: nothing here matches against them.
    int Decode(Bstream &in);

private:
    std::vector<AltName> entries_;
};

// Extensions: fills names from the last subjectAltName extension; every
// other extension is skipped unread.
int asn1_der_decode_extensions(Bstream &in, AltNames &names);
