/*
 * Converts between DER bytes and a list of tagged names. Reading goes from the outside in: the
 * extensions reader walks a SEQUENCE, hands the OCTET STRING of a matching extension to
 * AltNames::Decode, and that turns context-specific elements into entries. Both readers consume
 * the caller's stream as they go, even when they then fail, but store their result only once the
 * whole sequence has passed. Writing joins the encoded entries into one SEQUENCE.
 */
#include "nxcert/altname.h"

#include <cstdio>
#include <cstring>

#include "nxcert/der.h"
#include "nxcert/objid.h"
#include "nxu/error.h"

AltName::AltName(int type, const char *text, int length) : type_(type)
{
    if (text) {
        // A negative length also falls back to strlen, so octets after an embedded NUL are kept
        // only when a positive length is given.
        size_t n = length > 0 ? static_cast<size_t>(length) : strlen(text);
        value_.assign(text, n);
    }
}

AltName::AltName(uint32_t address) : type_(Ip)
{
    // There is no byte swap: an address in network order gives the octets in the order that Print
    // shows them.
    value_.assign(reinterpret_cast<const char *>(&address), 4);
}

int64_t AltName::IpAddress() const
{
    if (type_ != Ip || value_.size() != 4)
        return -1;
    uint32_t a;
    memcpy(&a, value_.data(), 4);
    return a;
}

Bstream AltName::Encode() const
{
    return asn1_der_encode_context(type_, 0,
                                   Bstream(Length(), reinterpret_cast<const unsigned char *>(value_.data())));
}

void AltName::Print() const
{
    const unsigned char *v = reinterpret_cast<const unsigned char *>(value_.data());
    if (type_ == Email)
        printf("\tEmail: %s\n", value_.c_str());
    else if (type_ == Dns)
        printf("\tDNS: %s\n", value_.c_str());
    else if (type_ == Ip && value_.size() == 4)
        printf("\tIP: %d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
    else
        printf("\tType %d Length %d\n", type_, Length());
}

Bstream AltNames::Encode() const
{
    if (entries_.empty())
        return Bstream();
    Bstream content;
    for (const AltName &a : entries_)
        content += a.Encode();
    return asn1_der_encode_sequence(content);
}

void AltNames::Print() const
{
    if (entries_.empty()) {
        printf("Empty\n");
        return;
    }
    for (const AltName &a : entries_)
        a.Print();
}

int AltNames::Decode(Bstream &in)
{
    int length = 0;
    int rc = asn1_der_decode_sequence(in, length);
    if (rc < 0)
        return rc;
    std::vector<AltName> out;
    int start = in.Length();
    // Progress is how far the stream has shrunk: with start 20 and length 12, the loop ends once 8
    // bytes or fewer remain.
    while (start - in.Length() < length) {
        if (in.Length() < 2)
            return ASN1_DER_EOS;
        unsigned char id = in.Data()[0];
        int n = 0;
        // Context-specific, low tag numbers only; a high-tag-number form is refused.
        if ((id & 0xC0) != 0x80 || (id & 0x1F) == 0x1F)
            rc = ASN1_DER_BAD_ID;
        else
            rc = asn1_der_decode_header(in, id, n);
        if (rc < 0) {
            if (error_log_verbose)
                error_log_print(0, 0, "CONTEXT_SPECIFIC_TAG: %s", asn1_der_error_text(rc));
            return rc;
        }
        // Bit 0x20 marks constructed form: 0x82 is kept as type 2, 0xA4 is passed over. An empty
        // element hands over "", because length 0 makes the constructor measure the text with
        // strlen.
        if (!(id & 0x20))
            out.emplace_back(id & 0x1F, n ? reinterpret_cast<const char *>(in.Data()) : "", n);
        in.Skip(n);
    }
    // An element that runs across the end of the sequence leaves the loop with too much consumed.
    if (start - in.Length() > length)
        return ASN1_DER_EOS;
    entries_ = std::move(out);
    return 0;
}

int asn1_der_decode_extensions(Bstream &in, AltNames &names)
{
    int length = 0;
    int rc = asn1_der_decode_sequence(in, length);
    if (rc < 0)
        return rc;
    // Starting from the caller's names leaves them as they were when no extension matches.
    AltNames found = names;
    int start = in.Length();
    while (start - in.Length() < length) {
        int extLength = 0;
        rc = asn1_der_decode_sequence(in, extLength);
        if (rc < 0)
            return rc;
        int extStart = in.Length();
        ObjId id;
        rc = asn1_der_decode_objid(in, id);
        if (rc < 0) {
            printf("OBJECT-ID decode:\n");
            return rc;
        }
        if (id == KnownOid(Oid::SubjectAltName)) {
            // The value must follow the identifier at once: a critical flag
            // before it makes this fail rather than be read past.
            Bstream value;
            rc = asn1_der_decode_octetstring(in, value);
            if (rc < 0) {
                if (error_log_verbose)
                    error_log_print(0, 0, "OCTET STRING decode: %s", asn1_der_error_text(rc));
                return rc;
            }
            AltNames list;
            rc = list.Decode(value);
            if (rc < 0)
                return rc;
            found = list;
        }
        int used = extStart - in.Length();
        if (used > extLength)
            return ASN1_DER_EOS;
        // Passes whatever the identifier and value did not use: with extLength 14 and 5 bytes
        // read, 9 are skipped.
        in.Skip(extLength - used);
    }
    if (start - in.Length() > length)
        return ASN1_DER_EOS;
    names = found;
    return 0;
}
