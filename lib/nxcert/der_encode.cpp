/*
 * Builds DER elements by putting an identifier and length octets before finished content. Nested
 * structures are therefore made from the inside out: members are encoded and joined, then wrapped
 * as a SEQUENCE, SET or context tag. DerSetOf sorts its members as they are added, so its Encode
 * only has to join and wrap them.
 */
#include <algorithm>

#include "nxcert/der.h"

namespace {

// Content AB CD under identifier 0x04 gives 04 02 AB CD; empty content gives the identifier and a
// zero length.
Bstream element(unsigned char id, const Bstream &content)
{
    Bstream out;
    Bstream len = asn1_der_encode_length(content.Length());
    out.AppendByte(id);
    out.Append(len.Data(), len.Length());
    out.Append(content.Data(), content.Length());
    return out;
}

} // namespace

Bstream asn1_der_encode_length(int length)
{
    unsigned char b[5];
    if (length < 0)
        length = 0;
    if (length < 128) {
        b[0] = static_cast<unsigned char>(length);
        return Bstream(1, b);
    }
    // Counts the octets the length needs, without leading zeros: 300 needs two and becomes 82 01
    // 2C. A 32-bit int needs at most four, so b has room.
    int n = 0;
    for (unsigned v = static_cast<unsigned>(length); v; v >>= 8)
        ++n;
    b[0] = static_cast<unsigned char>(0x80 | n);
    for (int i = 0; i < n; ++i)
        b[1 + i] = static_cast<unsigned char>(static_cast<unsigned>(length) >> (8 * (n - 1 - i)));
    return Bstream(n + 1, b);
}

Bstream asn1_der_encode_integer(const Bigint &value)
{
    Bstream bytes = value.ToBytes();
    Bstream content;
    // INTEGER is signed, so a set top bit would read as negative: 0x80 is written as 02 02 00 80.
    // A value without bytes gets one zero octet, since the content may not be empty.
    if (bytes.Length() == 0 || (bytes.Data()[0] & 0x80))
        content.AppendByte(0);
    content += bytes;
    return element(0x02, content);
}

Bstream asn1_der_encode_sequence(const Bstream &content)
{
    return element(0x30, content);
}

Bstream asn1_der_encode_set(const Bstream &content)
{
    return element(0x31, content);
}

Bstream asn1_der_encode_null()
{
    return element(0x05, Bstream());
}

Bstream asn1_der_encode_bitstring(const Bstream &bytes)
{
    Bstream content;
    // States that no bits of the last octet are unused; asn1_der_decode_bitstring expects this
    // octet and removes it.
    content.AppendByte(0);
    content += bytes;
    return element(0x03, content);
}

Bstream asn1_der_encode_octetstring(const Bstream &bytes)
{
    return element(0x04, bytes);
}

Bstream asn1_der_encode_printablestring(const Bstream &bytes)
{
    return element(0x13, bytes);
}

Bstream asn1_der_encode_string(unsigned char tag, const Bstream &bytes)
{
    return element(tag, bytes);
}

Bstream asn1_der_encode_t61string(const Bstream &bytes)
{
    return element(0x14, bytes);
}

Bstream asn1_der_encode_boolean(int flag)
{
    unsigned char v = flag ? 0xFF : 0x00;
    return element(0x01, Bstream(1, &v));
}

Bstream asn1_der_encode_context(int tag, int constructed, const Bstream &content)
{
    // tag must be 0 to 30: the mask cuts larger numbers, and 31 in these bits announces a
    // multi-octet identifier.
    return element(static_cast<unsigned char>((constructed ? 0xA0 : 0x80) | (tag & 0x1F)), content);
}

Bstream asn1_der_encode_implicit(const Bstream &element, int tag)
{
    if (element.Length() == 0)
        return element;
    Bstream out;
    // Bit 0x20 is the constructed flag: with tag 0, a SEQUENCE (30) becomes A0 and an OCTET STRING
    // (04) becomes 80. The length octets stay valid because the content does not change.
    out.AppendByte(static_cast<unsigned char>(0x80 | (element.Data()[0] & 0x20) | (tag & 0x1F)));
    out.Append(element.Data() + 1, element.Length() - 1);
    return out;
}

Bstream asn1_der_encode_application0(uint32_t value)
{
    unsigned char b[4];
    std::copy_n(reinterpret_cast<const unsigned char *>(&value), 4, b);
    return element(0x40, Bstream(4, b));
}

Bstream asn1_der_encode_application3(const Bigint &value)
{
    // The magnitude is written as it comes, without the leading zero that asn1_der_encode_integer
    // adds.
    return element(0x43, value.ToBytes());
}

void DerSetOf::Add(const Bstream &encoding)
{
    // Binary search keeps adding n members at n log n comparisons.
    auto at = std::lower_bound(members_.begin(), members_.end(), encoding);
    // Inserting at the found place keeps the vector sorted, which the next search relies on. Equal
    // encodings are all kept.
    members_.insert(at, encoding);
}

Bstream DerSetOf::Encode() const
{
    Bstream content;
    for (const Bstream &m : members_)
        content += m;
    return asn1_der_encode_set(content);
}
