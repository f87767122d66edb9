/*
 * Takes DER elements off the front of a Bstream. Decoders of tagged elements go through
 * asn1_der_decode_header, which matches the identifier and makes sure the announced content is
 * present. They then copy the content out and skip it or, for SEQUENCE, SET and context tags,
 * leave it for the next call. A failing decoder may already have consumed part of the stream, so a
 * caller that wants to try something else must work on a copy.
 */
#include <cstdio>

#include "nxcert/der.h"
#include "nxu/error.h"

namespace {

char error_text[96];

// Takes length bytes of content off the front of the stream into out.
void take(Bstream &in, int length, Bstream &out)
{
    out = Bstream(length, in.Data());
    in.Skip(length);
}

// Shared body of the string decoders: one header, then the content copied unchanged. out is not
// touched when the header fails.
int decode_content(Bstream &in, unsigned char id, Bstream &out)
{
    int length = 0;
    int rc = asn1_der_decode_header(in, id, length);
    if (rc < 0)
        return rc;
    take(in, length, out);
    return 0;
}

} // namespace

const char *asn1_der_error_text(int code)
{
    static const char *const texts[] = {
        "length octets exceed length of buffer",
        "unexpected ID octet",
        "unexpected end-of-stream",
        "bad bitstring",
        "bitsring not octet aligned",
        "bad sub-identifier of OBJECT-IDENTIFIER",
        "bad UTCTime string",
        "bad null value, length not equal to zero",
    };
    // Codes run downwards from -2, so -4 picks index 2, "unexpected end-of-stream". The order of
    // texts must follow the enum; a new code needs a new text and a wider range here.
    if (code <= -2 && code >= -9)
        snprintf(error_text, sizeof error_text, "ASN.1 decoding error: %s", texts[-code - 2]);
    else
        snprintf(error_text, sizeof error_text, "ASN.1 decoding error: unknown error code %d", code);
    return error_text;
}

void asn1_der_print_error(int code)
{
    if (error_log_verbose)
        error_log_print(0, 0, "%s", asn1_der_error_text(code));
}

int asn1_der_decode_length(Bstream &in)
{
    unsigned char first;
    if (in.ReadByte(first) < 0)
        return ASN1_DER_EOS;
    if (first < 0x80)
        return first;
    if (first == 0x80)
        return 0;
    // In the long form the low seven bits count the length octets that follow: 82 01 2C has two,
    // giving 0x012C, or 300.
    int n = first & 0x7F;
    // More than four octets would shift the leading ones out of the 32-bit accumulator.
    if (n > 4)
        return ASN1_DER_BAD_LENGTH;
    if (in.Length() < n)
        return ASN1_DER_EOS;
    uint32_t length = 0;
    const unsigned char *p = in.Data();
    for (int i = 0; i < n; ++i)
        length = length << 8 | p[i];
    in.Skip(n);
    // No input of ours comes near 2 GB; a length that would read as negative is refused.
    if (length > 0x7FFFFFFF)
        return ASN1_DER_BAD_LENGTH;
    return static_cast<int>(length);
}

int asn1_der_decode_header(Bstream &in, unsigned char id, int &length)
{
    if (in.Length() < 2)
        return ASN1_DER_EOS;
    // The identifier is compared before it is consumed, so a mismatch leaves the stream untouched.
    // A failure after this point leaves it past the identifier.
    if (in.Data()[0] != id)
        return ASN1_DER_BAD_ID;
    in.Skip(1);
    int n = asn1_der_decode_length(in);
    if (n < 0)
        return n;
    // This check lets the callers read length bytes from in.Data() without testing again: 04 05 AA
    // announces five octets but has one, and is refused.
    if (n > in.Length())
        return ASN1_DER_EOS;
    length = n;
    return 0;
}

int asn1_der_decode_integer(Bstream &in, Bigint &out)
{
    int length = 0;
    int rc = asn1_der_decode_header(in, 0x02, length);
    if (rc < 0)
        return rc;
    out = Bigint(in.Data(), length);
    in.Skip(length);
    return 0;
}

int asn1_der_decode_sequence(Bstream &in, int &length)
{
    return asn1_der_decode_header(in, 0x30, length);
}

int asn1_der_decode_set(Bstream &in, int &length)
{
    return asn1_der_decode_header(in, 0x31, length);
}

int asn1_der_decode_is_sequence(const Bstream &in)
{
    if (in.Length() < 2)
        return ASN1_DER_EOS;
    return in.Data()[0] == 0x30 ? 0 : -1;
}

int asn1_der_decode_context(Bstream &in, int tag, int constructed, int &present, int &length)
{
    // Bits 0xA0 mark a constructed context tag and 0x80 a primitive one; the number sits in the
    // low five bits, so constructed [1] is 0xA1.
    unsigned char id = static_cast<unsigned char>((constructed ? 0xA0 : 0x80) | (tag & 0x1F));
    // An empty stream does not count as an absent tag: it goes on to the header decoder and
    // returns ASN1_DER_EOS. Callers for which the end is acceptable must test for it first.
    if (in.Length() >= 1 && in.Data()[0] != id) {
        present = 0;
        return 0;
    }
    int n = 0;
    int rc = asn1_der_decode_header(in, id, n);
    if (rc < 0)
        return rc;
    present = 1;
    length = n;
    return 0;
}

int asn1_der_decode_null(Bstream &in)
{
    int length = 0;
    int rc = asn1_der_decode_header(in, 0x05, length);
    if (rc < 0)
        return rc;
    if (length != 0) {
        // Skipping the unexpected content leaves the stream at the next element even though an
        // error is returned.
        in.Skip(length);
        return ASN1_DER_BAD_NULL;
    }
    return 0;
}

int asn1_der_decode_bitstring(Bstream &in, Bstream &out)
{
    int length = 0;
    int rc = asn1_der_decode_header(in, 0x03, length);
    if (rc < 0)
        return rc;
    // The first content octet gives the number of unused bits at the end, so even an empty bit
    // string has one.
    if (length == 0)
        return ASN1_DER_BAD_BITSTRING;
    unsigned char unused = in.Data()[0];
    // The count is at most 7, and with no data octets it must be 0: 03 01 00 is a valid empty
    // string, 03 01 04 is not.
    if (unused >= 8 || (length == 1 && unused != 0))
        return ASN1_DER_BAD_BITSTRING;
    // The output holds whole octets only, so a string ending inside an octet is refused.
    if (unused != 0)
        return ASN1_DER_UNALIGNED;
    in.Skip(1);
    take(in, length - 1, out);
    return 0;
}

int asn1_der_decode_octetstring(Bstream &in, Bstream &out)
{
    return decode_content(in, 0x04, out);
}

int asn1_der_decode_printablestring(Bstream &in, Bstream &out)
{
    return decode_content(in, 0x13, out);
}

int asn1_der_decode_t61string(Bstream &in, Bstream &out)
{
    return decode_content(in, 0x14, out);
}

namespace {

// Writes one to four octets by the size of c; U+20AC becomes E2 82 AC. The caller has already
// ruled out surrogates and values above 0x10FFFF.
void append_utf8(Bstream &out, unsigned long c)
{
    if (c < 0x80) {
        out.AppendByte(static_cast<unsigned char>(c));
    } else if (c < 0x800) {
        out.AppendByte(static_cast<unsigned char>(0xC0 | (c >> 6)));
        out.AppendByte(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.AppendByte(static_cast<unsigned char>(0xE0 | (c >> 12)));
        out.AppendByte(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        out.AppendByte(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    } else {
        out.AppendByte(static_cast<unsigned char>(0xF0 | (c >> 18)));
        out.AppendByte(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
        out.AppendByte(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        out.AppendByte(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    }
}

// The big-endian characters of a BMPString (2 octets each, surrogate pairs
// joined) or a UniversalString (4 octets each) as UTF-8. A broken
// sequence is refused rather than passed on.
int wide_to_utf8(const Bstream &wide, int width, Bstream &out)
{
    int n = wide.Length();
    if (n % width)
        return ASN1_DER_BAD_LENGTH;
    const unsigned char *p = wide.Data();
    // Collected locally so that out keeps its old value when a later character is refused.
    Bstream text;
    for (int i = 0; i < n; i += width) {
        unsigned long c = 0;
        for (int k = 0; k < width; ++k)
            c = (c << 8) | p[i + k];
        if (width == 2 && c >= 0xD800 && c < 0xDC00) {
            if (i + 4 > n)
                return ASN1_DER_BAD_LENGTH;
            unsigned long low = (static_cast<unsigned long>(p[i + 2]) << 8) | p[i + 3];
            if (low < 0xDC00 || low >= 0xE000)
                return ASN1_DER_BAD_ID;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // The loop's own step passes the first half; this one passes the second.
            i += 2;
        } else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            // Reached by a low surrogate without its high half, by any surrogate in a
            // UniversalString, and by values beyond the Unicode range.
            return ASN1_DER_BAD_ID;
        }
        append_utf8(text, c);
    }
    out = text;
    return 0;
}

} // namespace

int asn1_der_decode_string(Bstream &in, Bstream &out, unsigned char *tag)
{
    if (in.Length() < 2)
        return ASN1_DER_EOS;
    // Only looked at here: the decoder called below matches and consumes it, and an unsupported
    // type leaves the stream as it was.
    unsigned char id = in.Data()[0];
    switch (id) {
    case 0x0C: // UTF8String: what current tools and authorities write
    case 0x12: // NumericString
    case 0x13: // PrintableString
    case 0x14: // T61String
    case 0x16: // IA5String
    case 0x1A: // VisibleString
        break;
    case 0x1C: // UniversalString
    case 0x1E: { // BMPString
        // Read in place: the callers keep pointers into the stream's bytes.
        Bstream wide;
        int rc = decode_content(in, id, wide);
        if (rc < 0)
            return rc;
        if ((rc = wide_to_utf8(wide, id == 0x1C ? 4 : 2, out)) < 0)
            return rc;
        // The value is no longer in its wide form, so writing it back under the original type
        // would mislabel the bytes.
        if (tag)
            *tag = 0x0C; // kept as UTF-8 from here on
        return 0;
    }
    default:
        return ASN1_DER_BAD_ID;
    }
    if (tag)
        *tag = id;
    return decode_content(in, id, out);
}

int asn1_der_decode_boolean(Bstream &in, int &value)
{
    // The smallest BOOLEAN has an identifier, a length and one content octet.
    if (in.Length() < 3)
        return ASN1_DER_EOS;
    int length = 0;
    int rc = asn1_der_decode_header(in, 0x01, length);
    if (rc < 0)
        return rc;
    // A BOOLEAN is one octet; anything else would read past the element.
    if (length != 1)
        return ASN1_DER_BAD_LENGTH;
    unsigned char v;
    in.ReadByte(v);
    // Any non-zero octet reads as 1, not just the 0xFF that the encoder writes.
    value = v != 0;
    return 0;
}

int asn1_der_decode_pure_integer(Bstream &in, int count, Bigint &out)
{
    if (count < 0 || in.Length() < count)
        return ASN1_DER_EOS;
    out = Bigint(in.Data(), count);
    in.Skip(count);
    return 0;
}

int asn1_der_decode_pure_integers(Bstream &in, Bigint &first, Bigint &second)
{
    unsigned char count;
    Bigint a, b;
    // Preset so that a failing Skip or ReadByte is reported as end of stream; it is set again
    // before the second number for the same reason.
    int rc = ASN1_DER_EOS;
    // The layout is fixed: 13 octets passed over, a count octet and that many bytes, then 4 octets
    // passed over and a second count with its bytes. A count is one octet, so a number has at most
    // 255 bytes.
    if (in.Skip(13) == 0 && in.ReadByte(count) == 0) {
        rc = asn1_der_decode_pure_integer(in, count, a);
        if (rc == 0) {
            rc = ASN1_DER_EOS;
            if (in.Skip(4) == 0 && in.ReadByte(count) == 0)
                rc = asn1_der_decode_pure_integer(in, count, b);
        }
    }
    if (rc < 0) {
        if (error_log_verbose)
            error_log_print(0, 0, "PURE_INTEGER decode: %s", asn1_der_error_text(rc));
        return rc;
    }
    // Both outputs are assigned together, so a failure in the second number leaves first unchanged
    // too.
    first = a;
    second = b;
    return 0;
}

int asn1_der_decode_context1_octets(Bstream &in, Bstream &first, Bstream &second, int &present)
{
    present = 0;
    // The element is optional at the end of the data; without this test asn1_der_decode_context
    // would report an error.
    if (in.Length() == 0)
        return 0;
    int here = 0, length = 0;
    int rc = asn1_der_decode_context(in, 1, 1, here, length);
    if (rc < 0) {
        if (error_log_verbose)
            error_log_print(0, 0, "CONTEXT_SPECIFIC_TAG: %s", asn1_der_error_text(rc));
        return rc;
    }
    if (!here)
        return 0;
    rc = asn1_der_decode_sequence(in, length);
    if (rc < 0) {
        if (error_log_verbose)
            error_log_print(0, 0, "SEQUENCE decode: %s", asn1_der_error_text(rc));
        return rc;
    }
    // The SEQUENCE holds three OCTET STRINGs. The middle one has to be decoded to reach the third,
    // but its value is not returned.
    Bstream a, dropped, c;
    rc = asn1_der_decode_octetstring(in, a);
    if (rc == 0)
        rc = asn1_der_decode_octetstring(in, dropped);
    if (rc == 0)
        rc = asn1_der_decode_octetstring(in, c);
    if (rc < 0) {
        if (error_log_verbose)
            error_log_print(0, 0, "OCTET STRING decode: %s", asn1_der_error_text(rc));
        return rc;
    }
    first = a;
    second = c;
    // Set last, so present stays 0 on the error paths and tells the caller whether first and
    // second were written.
    present = 1;
    return 0;
}
