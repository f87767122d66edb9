/*
 * Reads, writes and prints the algorithm identifier and public key structures used in
 * certificates. Decoding splits the algorithm from its raw parameters, and encoding wraps both
 * back into a SEQUENCE. Printing interprets parameters and key bits only for RSA algorithms and
 * dumps other kinds as hex.
 */
#include "nxcert/pubkeys.h"

#include "nxcert/der.h"
#include "nxu/error.h"

// Members are assigned only after the length check, so a failure leaves the object unchanged
// although the stream may have advanced.
int AlgorithmIdentifier::Decode(Bstream &in)
{
    int length = 0;
    int rc = asn1_der_decode_sequence(in, length);
    if (rc < 0) {
        if (error_log_verbose)
            error_log_print(0, 0, "SEQUENCE decode: %s", asn1_der_error_text(rc));
        return rc;
    }
    int before = in.Length();
    ObjId id;
    rc = asn1_der_decode_objid(in, id);
    if (rc < 0) {
        printf("OBJECT-ID decode:\n");
        return rc;
    }
    // With a SEQUENCE length of 13 and an 11-byte identifier element, 2 bytes remain: the NULL
    // parameters 05 00.
    int rest = length - (before - in.Length());
    if (rest < 0)
        return ASN1_DER_EOS;  // the identifier ran past the SEQUENCE
    Bstream params(rest, in.Data());
    in.Skip(rest);
    algorithm_ = id;
    parameters_ = params;
    return 0;
}

Bstream AlgorithmIdentifier::Encode() const
{
    Bstream content = asn1_der_encode_objid(algorithm_);
    // Absent parameters come out as NULL, so decoding and re-encoding can lengthen the element by
    // 2 bytes.
    content += parameters_.Length() ? parameters_ : asn1_der_encode_null();
    return asn1_der_encode_sequence(content);
}

void AlgorithmIdentifier::Print() const
{
    printf("%s", algorithm_.ToName().Data());
    // Under 3 bytes covers both absent parameters and NULL.
    if (parameters_.Length() < 3) {
        printf("\n");
        return;
    }
    if (IsRsaAlgorithm(algorithm_)) {
        Bstream p(parameters_);
        Bigint size;
        int rc = asn1_der_decode_integer(p, size);
        if (rc < 0) {
            printf("RSA parameters INTEGER decode error: %s\n", asn1_der_error_text(rc));
            parameters_.HexDump();
            printf("\n");
            return;
        }
        printf(", key size = ");
        size.PrintDec();
        printf(" bits\n");
        return;
    }
    printf("\nParameters:\n");
    parameters_.HexDump();
}

Bstream PublicKeyInfo::Encode() const
{
    return asn1_der_encode_sequence(algorithm_.Encode() + asn1_der_encode_bitstring(key_));
}

void PublicKeyInfo::Print() const
{
    printf("Algorithm is ");
    algorithm_.Print();
    printf("Key is:\n");
    if (!IsRsaAlgorithm(algorithm_.Algorithm())) {
        key_.HexDump();
        return;
    }
    // Decoding consumes its stream, so a copy is used.
    Bstream k(key_);
    int length = 0;
    Bigint modulus, exponent;
    if (asn1_der_decode_sequence(k, length) < 0 || asn1_der_decode_integer(k, modulus) < 0 ||
        asn1_der_decode_integer(k, exponent) < 0) {
        printf("Bad Key encoding\n");
        return;
    }
    printf("RSA modulus = ");
    modulus.PrintDec();
    printf("\nRSA exponent = ");
    exponent.PrintDec();
    printf("\n");
}
