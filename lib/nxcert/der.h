// DER codec of the certificate library: one encoder per universal type it
// writes, one decoder per type it reads. Encoders return one complete element.
// Decoders take one element off the front of a stream and return 0 or a
// negative error code (see asn1_der_error_text); their outputs are only
// written on success. Definite lengths only; lengths above 2^31-1 are refused.
#pragma once

#include <cstdint>
#include <vector>

#include "nxcert/bigint.h"
#include "nxcert/bstream.h"

enum {
    ASN1_DER_BAD_LENGTH = -2,      // "length octets exceed length of buffer"
    ASN1_DER_BAD_ID = -3,          // "unexpected ID octet"
    ASN1_DER_EOS = -4,             // "unexpected end-of-stream"
    ASN1_DER_BAD_BITSTRING = -5,   // "bad bitstring"
    ASN1_DER_UNALIGNED = -6,       // "bitsring not octet aligned"
    ASN1_DER_BAD_SUBID = -7,       // "bad sub-identifier of OBJECT-IDENTIFIER"
    ASN1_DER_BAD_UTCTIME = -8,     // "bad UTCTime string"
    ASN1_DER_BAD_NULL = -9,        // "bad null value, length not equal to zero"
};

// "ASN.1 decoding error: ..." in a static buffer that the next call overwrites.
const char *asn1_der_error_text(int code);
// The same text to the debug log while verbose tracing is on.
void asn1_der_print_error(int code);

Bstream asn1_der_encode_length(int length);
Bstream asn1_der_encode_integer(const Bigint &value);
Bstream asn1_der_encode_sequence(const Bstream &content);
Bstream asn1_der_encode_set(const Bstream &content);
Bstream asn1_der_encode_null();
Bstream asn1_der_encode_bitstring(const Bstream &bytes);
Bstream asn1_der_encode_octetstring(const Bstream &bytes);
Bstream asn1_der_encode_printablestring(const Bstream &bytes);
// The bytes as a string element of the given type (0x0C, 0x13, ...).
Bstream asn1_der_encode_string(unsigned char tag, const Bstream &bytes);
Bstream asn1_der_encode_t61string(const Bstream &bytes);
Bstream asn1_der_encode_boolean(int flag);
// Context-specific [tag]; constructed wraps a complete element (explicit tag).
Bstream asn1_der_encode_context(int tag, int constructed, const Bstream &content);
// The element with its identifier replaced by [tag], constructed bit kept.
Bstream asn1_der_encode_implicit(const Bstream &element, int tag);
Bstream asn1_der_encode_application0(uint32_t value);
Bstream asn1_der_encode_application3(const Bigint &value);

// The length octets alone: the length (>= 0) or an error code.
int asn1_der_decode_length(Bstream &in);
int asn1_der_decode_integer(Bstream &in, Bigint &out);
// Header only: the content stays on the stream.
int asn1_der_decode_sequence(Bstream &in, int &length);
int asn1_der_decode_set(Bstream &in, int &length);
// 0 when the next identifier is SEQUENCE, -1 otherwise, -4 when too short.
int asn1_der_decode_is_sequence(const Bstream &in);
// Optional [tag] header: present is 0 (and nothing consumed) when the next
// identifier is another one; when present the content stays on the stream.
int asn1_der_decode_context(Bstream &in, int tag, int constructed, int &present, int &length);
int asn1_der_decode_null(Bstream &in);
int asn1_der_decode_bitstring(Bstream &in, Bstream &out);
int asn1_der_decode_octetstring(Bstream &in, Bstream &out);
int asn1_der_decode_printablestring(Bstream &in, Bstream &out);
int asn1_der_decode_t61string(Bstream &in, Bstream &out);
// PrintableString, T61String or IA5String.
// A directory string of any of the standard types (UTF8String, Printable,
// T61, IA5, Numeric, Visible, BMP, Universal); BMP and Universal come back
// as UTF-8. *tag, when given, is the type to write the value back with.
int asn1_der_decode_string(Bstream &in, Bstream &out, unsigned char *tag = nullptr);
int asn1_der_decode_boolean(Bstream &in, int &value);
// count raw octets, no identifier.
int asn1_der_decode_pure_integer(Bstream &in, int count, Bigint &out);
int asn1_der_decode_pure_integers(Bstream &in, Bigint &first, Bigint &second);
int asn1_der_decode_context1_octets(Bstream &in, Bstream &first, Bstream &second, int &present);

// Shared start of the element decoders: identifier check, length, and the
// length against what is left. Exposed for the other decoders of the library.
int asn1_der_decode_header(Bstream &in, unsigned char id, int &length);

// Members of a SET OF, kept in DER order.
class DerSetOf {
public:
    void Add(const Bstream &encoding);
    Bstream Encode() const;
    int Count() const { return static_cast<int>(members_.size()); }

private:
    std::vector<Bstream> members_;
};
