// Every DER reader of the certificate library on outside bytes: each must
// return a code, never read outside the input or loop.
#include <cstdint>
#include <cstring>
#include <vector>

#include "nxcert/altname.h"
#include "nxcert/certtime.h"
#include "nxcert/der.h"
#include "nxcert/name.h"
#include "nxcert/objid.h"
#include "nxcert/pkcs.h"
#include "nxcert/pubkeys.h"

// Runs the input through the readers in two stages. First the primitive readers take turns on one
// shared stream, so each meets whatever the one before it left; then each composite reader starts
// again from the untouched input. Last, the same bytes are read as text. Results are mostly
// dropped: a failed decode is an ordinary outcome, and the run goes on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // 65536 bytes still pass, 65537 do not; the bound also keeps the casts of size to int in
    // range.
    if (size > 1 << 16)
        return 0;
    const Bstream input(static_cast<int>(size), data);
    {
        Bstream s = input;
        while (s.Length() > 0) {
            int before = s.Length();
            Bigint i;
            Bstream bytes;
            int len = 0, flag = 0, present = 0;
            asn1_der_decode_integer(s, i);
            asn1_der_decode_bitstring(s, bytes);
            asn1_der_decode_octetstring(s, bytes);
            asn1_der_decode_string(s, bytes);
            asn1_der_decode_boolean(s, flag);
            asn1_der_decode_null(s);
            asn1_der_decode_context(s, 3, 1, present, len);
            asn1_der_decode_set(s, len);
            asn1_der_decode_sequence(s, len);
            ObjId id;
            if (asn1_der_decode_objid(s, id) == 0 && id.Count() >= 2)
                asn1_der_encode_objid(id);
            id.ToName();
            Time t;
            asn1_der_decode_utctime(s, t);
            // A pass that leaves the length unchanged drops one byte; without this, bytes that no
            // reader takes would be retried forever.
            if (s.Length() == before)
                s.Skip(1);
        }
    }
    Bstream s = input;
    Name name;
    if (name.Decode(s) == 0) {
        name.ToText(Name::CommaSyntax);
        name.ToText(Name::SlashSyntax);
        name.Encode();
    }
    s = input;
    AltNames alt;
    alt.Decode(s);
    s = input;
    asn1_der_decode_extensions(s, alt);
    s = input;
    AlgorithmIdentifier alg;
    alg.Decode(s);
    s = input;
    Bigint a, b;
    asn1_der_decode_pure_integers(s, a, b);
    s = input;
    Bstream first, second;
    int present = 0;
    asn1_der_decode_context1_octets(s, first, second, present);
    {
        s = input;
        Bstream info, keyInfo, bits;
        // name and alg still hold what the earlier decodes left, so this also covers decoding into
        // used objects.
        parse_pkcs10(s, info, keyInfo, name, alg, bits);
    }
    {
        std::vector<unsigned char> buf(data, data + size);
        int len = static_cast<int>(size);
        PKCS1fromPKCS8(buf.empty() ? nullptr : buf.data(), &len);
    }
    // Also read the input as text in both name syntaxes.
    std::vector<char> text(data, data + size);
    // The raw input has no terminator, and the text constructors get no length.
    text.push_back('\0');
    Name(text.data(), Name::CommaSyntax);
    Name(text.data(), Name::SlashSyntax);
    ObjId(text.data());
    return 0;
}
