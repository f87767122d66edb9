/*
 * Moves RSA keys in and out of DER and certificates, and makes and checks RSA signatures over MD5
 * or SHA-1 digests. Signing and verifying build the same DigestInfo from the data, so both sides
 * must name the same digest. Certificate and certificate-request checks pick the digest from the
 * signature algorithm, refuse algorithms they do not know, and then use the common verify
 * function. Keys handed out through a pointer or return value belong to the caller, who deletes
 * them.
 */
#include "nxcert/pkcs.h"

#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "nxcert/der.h"
#include "nxu/error.h"

namespace {

Bstream to_stream(const RsaDer &der)
{
    return Bstream(static_cast<int>(der.size()), der.data());
}

// Stands for failure in nxPKCS1_digest_info and nxPKCS1_sign: their callers get an encoded NULL,
// not an empty stream.
const Bstream &null_element()
{
    static const Bstream element = asn1_der_encode_null();
    return element;
}

// Logs the error text and passes the code through, so a decode step can report and return in one
// statement. The format must hold exactly one %s.
int trace(const char *format, int rc)
{
    if (error_log_verbose)
        error_log_print(0, 0, format, asn1_der_error_text(rc));
    return rc;
}

void put_error(char *error, int size, const String &text)
{
    if (!error || size <= 0)
        return;
    // snprintf cuts long text to the buffer and always terminates it.
    snprintf(error, static_cast<size_t>(size), "%s", text.Data() ? text.Data() : "");
}

// The digest an identifier names, or null for any other identifier.
const EVP_MD *digest_of(const ObjId &id)
{
    if (id == KnownOid(Oid::Md5) || id == KnownOid(Oid::RsaWithMd5))
        return EVP_md5();
    if (id == KnownOid(Oid::Sha1) || id == KnownOid(Oid::RsaWithSha1) || id == KnownOid(Oid::RsaWithSha1Oiw))
        return EVP_sha1();
    return nullptr;
}

} // namespace

Bstream RsaKeyPrivateDer(const RsaKey &key)
{
    return to_stream(key.PrivateKeyToDer());
}

Bstream RsaKeyPublicDer(const RsaKey &key)
{
    return to_stream(key.PublicKeyToDer());
}

Bstream RsaKeyPublicInfoDer(const RsaKey &key)
{
    return to_stream(key.PublicKeyInfoDer());
}

Bstream RsaKeyPkcs8Der(const RsaKey &key)
{
    return to_stream(key.PrivateKeyToPkcs8());
}

int RsaKeyFromPublicDer(const Bstream &der, RsaKey **key)
{
    if (!key)
        return -1;
    *key = nullptr;
    RsaKey *k = new RsaKey(der.Data(), der.Length(), 0);
    // The constructor has no return value, so an empty key is how unreadable octets show up here.
    if (k->IsEmpty()) {
        delete k;
        return -1;
    }
    *key = k;
    return 0;
}

// Unwraps the algorithm identifier and the bit string, then reads the RSA key inside the bits.
// Decoding failures return the decoder's own code; another algorithm or an unreadable key returns
// -1. The output pointer is null after each of these failures.
int asn1_der_decode_pubkeyinfo(Bstream &in, RsaKey **key)
{
    if (!key)
        return -1;
    *key = nullptr;
    int length = 0, rc;
    if ((rc = asn1_der_decode_sequence(in, length)) < 0)
        return trace("SEQUENCE decode: %s", rc);
    AlgorithmIdentifier alg;
    Bstream bits;
    if ((rc = alg.Decode(in)) < 0)
        return trace("AlgID decode: %s", rc);
    if ((rc = asn1_der_decode_bitstring(in, bits)) < 0)
        return trace("BitString decode: %s", rc);
    // The meaning of the bit string depends on the algorithm, so the bits are read as an RSA key
    // only under this identifier.
    if (alg.Algorithm() != KnownOid(Oid::RsaEncryption)) {
        error_debug_hook(0, 0, "asn1_der_decode_pubkeyinfo: only RSA is supported");
        return -1;
    }
    return RsaKeyFromPublicDer(bits, key);
}

// Returns a new key that the caller deletes, or null with a message in error. The message buffer
// may be null when the text is not wanted.
RsaKey *RsaKeyFromCert(const X509Cert &cert, char *error, int errorSize)
{
    const AlgorithmIdentifier &alg = cert.PublicKeyRef().Algorithm();
    if (alg.Algorithm() != KnownOid(Oid::RsaEncryption)) {
        put_error(error, errorSize, String("Unsupprted algorithm - ") + alg.Algorithm().ToName());
        return nullptr;
    }
    RsaKey *key = nullptr;
    if (RsaKeyFromPublicDer(cert.PublicKeyRef().Key(), &key) < 0) {
        put_error(error, errorSize, String("Failed in ASN1-parsing of the key"));
        return nullptr;
    }
    return key;
}

RsaKey *RsaKeyFromCertDer(const unsigned char *der, int length, char *error, int errorSize)
{
    Bstream in(length, der);
    X509Cert cert;
    // The pointer and length tests come first, so the decoder does not run on null or empty input;
    // the caller gets the same message as for a malformed certificate.
    if (!der || length <= 0 || X509Cert::Decode(in, cert) < 0) {
        put_error(error, errorSize, String("Failed in ASN1-parsing of the certificate"));
        return nullptr;
    }
    return RsaKeyFromCert(cert, error, errorSize);
}

// Gives a SEQUENCE of the digest's algorithm identifier and an OCTET STRING with the hash, 16
// octets for MD5 and 20 for SHA-1. The identifier is written as passed, so callers give Md5 and
// not RsaWithMd5: the hash would be the same but the encoding would differ.
Bstream nxPKCS1_digest_info(const Bstream &data, const ObjId &digest)
{
    const EVP_MD *md = digest_of(digest);
    if (!md)
        return null_element();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // An empty message may have no data pointer; the literal gives the hash function a valid
    // address for zero octets.
    if (EVP_Digest(data.Data() ? data.Data() : reinterpret_cast<const unsigned char *>(""),
                   static_cast<size_t>(data.Length()), out, &n, md, nullptr) != 1)
        return null_element();
    return asn1_der_encode_sequence(AlgorithmIdentifier(digest).Encode() +
                                    asn1_der_encode_octetstring(Bstream(static_cast<int>(n), out)));
}

// Returns the signature already wrapped as a BIT STRING element, ready to be appended to a signed
// structure.
Bstream nxPKCS1_sign(RsaKey *key, const Bstream &data, const ObjId &digest)
{
    // A signature over the bare NULL element would verify for every
    // unsupported algorithm; such a request is refused, not signed.
    if (!digest_of(digest)) {
        error_debug_hook(0, 0, "nxPKCS1_sign: only md5 or sha1 supported");
        return null_element();
    }
    if (!key)
        return null_element();
    Bstream info = nxPKCS1_digest_info(data, digest);
    // The vector has at least one element, so there is real storage behind the pointer passed on.
    // sigLength goes in as the capacity and comes back as the length used below.
    std::vector<unsigned char> sig(static_cast<size_t>(key->Size() > 0 ? key->Size() : 1));
    int sigLength = static_cast<int>(sig.size());
    char error[64];
    if (key->SignStr(info.Data(), info.Length(), sig.data(), &sigLength, error) < 0) {
        error_debug_hook(0, 0, "nxPKCS1_sign: %s", error);
        return null_element();
    }
    return asn1_der_encode_bitstring(Bstream(sigLength, sig.data()));
}

// Takes the octets from inside the BIT STRING, not the wrapped element that nxPKCS1_sign returns.
// Gives 0 when the signature matches and -1 for everything else, a null key or an unsupported
// digest included.
int nxPKCS1_verify(RsaKey *key, const Bstream &data, const ObjId &digest, const Bstream &signature)
{
    if (!key)
        return -1;
    if (!digest_of(digest)) {
        if (error_log_verbose)
            error_log_print(0, 0, "nxPKCS1_verify: unsupported digest %s", digest.ToName().Data());
        return -1;
    }
    Bstream info = nxPKCS1_digest_info(data, digest);
    char error[64];
    if (key->VerifyStr(info.Data(), info.Length(), signature.Data(), signature.Length(), error) < 0) {
        if (error_log_verbose)
            error_log_print(0, 0, "nxPKCS1_verify: %s", error);
        return -1;
    }
    return 0;
}

// The data must already be a complete DER element, since it is placed unchanged as the first
// member. The algorithm written beside it and the digest used for signing have to change together,
// because a verifier picks the digest from the former.
Bstream nxPKCS1_make_signed(RsaKey *key, const Bstream &data)
{
    const ObjId &md5 = KnownOid(Oid::Md5);
    return asn1_der_encode_sequence(data + AlgorithmIdentifier(KnownOid(Oid::RsaWithMd5)).Encode() +
                                    nxPKCS1_sign(key, data, md5));
}

int X509Cert_VerifyWithCa(const X509Cert *ca, const X509Cert *cert)
{
    if (!ca || !cert)
        return -1;
    char error[256];
    RsaKey *key = RsaKeyFromCert(*ca, error, sizeof error);
    if (!key) {
        if (error_log_verbose)
            error_log_print(0, 0, "Failed parsing CA public key: %s", error);
        return -1;
    }
    // Only the signature is checked; validity dates, the issuer name and the
    // extensions (basic constraints among them) are the caller's concern.
    const AlgorithmIdentifier signature = cert->Signature();
    const ObjId &alg = signature.Algorithm();
    // Stays null until the algorithm is recognised. It points at a built-in identifier, so there
    // is nothing to free.
    const ObjId *digest = nullptr;
    if (alg == KnownOid(Oid::RsaWithMd5))
        digest = &KnownOid(Oid::Md5);
    else if (alg == KnownOid(Oid::RsaWithSha1) || alg == KnownOid(Oid::RsaWithSha1Oiw))
        digest = &KnownOid(Oid::Sha1);
    // Any other algorithm fails: it is not checked against a fixed DigestInfo.
    if (!digest && error_log_verbose)
        error_log_print(0, 0, "X509Cert_VerifyWithCa: unsupported signature algorithm %s", alg.ToName().Data());
    // An unknown algorithm becomes -1 here instead of returning early, so the delete below runs in
    // both cases.
    int rc = digest ? nxPKCS1_verify(key, cert->TbsBytes(), *digest, cert->SignatureBits()) : -1;
    delete key;
    if (rc < 0) {
        if (error_log_verbose)
            error_log_print(0, 0, "Failed verifing certificate");
        return -1;
    }
    return 0;
}

// The request info holds version 0, the subject, the public key and an empty attribute set. The
// signature covers its whole encoding, header included, and the algorithm written after it has to
// match the digest used to sign.
Bstream nxPKCS10_create(RsaKey *key, const Name &subject)
{
    if (!key)
        return Bstream();
    Bstream info = asn1_der_encode_sequence(asn1_der_encode_integer(Bigint(0u)) + subject.Encode() +
                                            RsaKeyPublicInfoDer(*key) + asn1_der_encode_context(0, 1, Bstream()));
    return asn1_der_encode_sequence(info + AlgorithmIdentifier(KnownOid(Oid::RsaWithSha1)).Encode() +
                                    nxPKCS1_sign(key, info, KnownOid(Oid::Sha1)));
}

int parse_pkcs10(Bstream &in, Bstream &info, Bstream &keyInfo, Name &subject, AlgorithmIdentifier &signatureAlg,
                 Bstream &signatureBits)
{
    int length = 0, rc;
    if ((rc = asn1_der_decode_sequence(in, length)) < 0)
        return trace("SEQUENCE decode: %s", rc);
    // Remembers the position in front of the header, because the signature covers the header as
    // well as the content.
    const unsigned char *infoStart = in.Data();
    int infoStartLength = in.Length();
    int infoLength = 0;
    if ((rc = asn1_der_decode_sequence(in, infoLength)) < 0)
        return trace("SEQUENCE decode: %s", rc);
    int infoContent = in.Length();
    // The difference of the two stream lengths is the size of the header. A header of 4 octets and
    // a content of 300 give 304 signed octets.
    Bstream infoBytes(infoStartLength - infoContent + infoLength, infoStart);

    Bigint version;
    if ((rc = asn1_der_decode_integer(in, version)) < 0)
        return trace("INTEGER decode: %s", rc);
    if (version != Bigint(0u)) {
        if (error_log_verbose)
            error_log_print(0, 0, "parse_pkcs10: Wrong version %s", version.ToHexString().Data());
        return -1;
    }
    Name name;
    if ((rc = name.Decode(in)) < 0)
        return trace("NAME decode: %s", rc);
    const unsigned char *keyStart = in.Data();
    int keyStartLength = in.Length();
    if ((rc = asn1_der_decode_sequence(in, length)) < 0)
        return trace("SEQUENCE decode: %s", rc);
    // Keeps the key info with its own header, the form asn1_der_decode_pubkeyinfo expects, and
    // moves on without interpreting it.
    Bstream keyBytes(keyStartLength - in.Length() + length, keyStart);
    in.Skip(length);
    int present = 0;
    // Attributes are looked for only while info content remains. With infoLength 300 and 298
    // octets consumed, 2 are left, enough for an empty set; with none left, the next element is
    // already the signature algorithm.
    if (infoContent - in.Length() < infoLength) {
        if ((rc = asn1_der_decode_context(in, 0, 1, present, length)) < 0)
            return trace("CONTEXT_SPECIFIC_TAG: %s", rc);
        if (present) {
            if (error_log_verbose)
                error_log_print(0, 0, "parse_pkcs10: skiping attributes");
            in.Skip(length);
        }
    }
    // The signed bytes must be exactly what was read as the request info.
    if (infoContent - in.Length() != infoLength)
        return trace("SEQUENCE decode: %s", ASN1_DER_BAD_LENGTH);
    AlgorithmIdentifier alg;
    Bstream bits;
    if ((rc = alg.Decode(in)) < 0)
        return trace("AlgID decode: %s", rc);
    if ((rc = asn1_der_decode_bitstring(in, bits)) < 0)
        return trace("BitString decode: %s", rc);
    // The outputs are assigned only after every step has succeeded, so a failed parse leaves the
    // caller's objects untouched.
    info = infoBytes;
    keyInfo = keyBytes;
    subject = name;
    signatureAlg = alg;
    signatureBits = bits;
    return 0;
}

// Checks a request against the public key it carries, which shows that the requester holds the
// matching private key. Returns -1 for a parse or key failure, -2 for an unsupported signature
// algorithm and -3 for a signature that does not match. On success the caller owns the key;
// subject is written only then.
int nxPKCS10_ParseAndVeirfy(Bstream &in, RsaKey **key, Name &subject)
{
    if (!key)
        return -1;
    *key = nullptr;
    Bstream info, keyInfo, bits;
    Name name;
    AlgorithmIdentifier alg;
    if (parse_pkcs10(in, info, keyInfo, name, alg, bits) < 0) {
        if (error_log_verbose)
            error_log_print(0, 0, "nxPKCS10_ParseAndVeirfy: error parsing pkcs10");
        return -1;
    }
    const ObjId *digest = nullptr;
    // Two identifiers are accepted here. RsaWithSha1Oiw, which X509Cert_VerifyWithCa also takes,
    // ends in -2.
    if (alg.Algorithm() == KnownOid(Oid::RsaWithMd5))
        digest = &KnownOid(Oid::Md5);
    else if (alg.Algorithm() == KnownOid(Oid::RsaWithSha1))
        digest = &KnownOid(Oid::Sha1);
    else {
        if (error_log_verbose)
            error_log_print(0, 0, "nxPKCS10_ParseAndVeirfy: Usupported algorithm: %s",
                            alg.Algorithm().ToName().Data());
        return -2;
    }
    RsaKey *k = nullptr;
    if (asn1_der_decode_pubkeyinfo(keyInfo, &k) < 0 || !k)
        return -1;
    // Until this check passes the key belongs to this function, so it is deleted here and the
    // caller's pointer stays null.
    if (nxPKCS1_verify(k, info, *digest, bits) < 0) {
        delete k;
        return -3;
    }
    subject = name;
    *key = k;
    return 0;
}
