// RSA keys, PKCS #1 and #8 forms, signatures, certificate checks and PKCS #10
// requests, each checked against OpenSSL.
#include <gtest/gtest.h>

#include <openssl/ec.h>

#include <cstring>
#include <string>

#include "cert_openssl.h"
#include "nxcert/der.h"
#include "nxcert/pkcs.h"
#include "nxcrypto/rsakey.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

using namespace certtest;

namespace {

// Hex text lets a failed EXPECT_EQ print both byte strings in readable form.
std::string XPkcs(const Bstream &b)
{
    String s = b.ToHexString();
    // Building a std::string from a null pointer is undefined, so a null Data() becomes the empty
    // string.
    return s.Data() ? s.Data() : "";
}

// Wraps one of OpenSSL's i2d functions, passed as a callable. With p starting out null, OpenSSL
// allocates the buffer itself and returns its length. That buffer is freed before the return, so
// this relies on the Bstream holding its own bytes.
template <typename F>
Bstream openssl_der(F encode)
{
    unsigned char *p = nullptr;
    int n = encode(&p);
    Bstream out(n, p);
    OPENSSL_free(p);
    return out;
}

// A key object of our own around a copy of an OpenSSL key.
RsaKey *our_key(EVP_PKEY *k)
{
    // Raises the reference count on the same EVP_PKEY, so the wrapper has a reference of its own
    // and the caller's pointer stays usable. The caller owns the returned object, which is why the
    // tests put it in a unique_ptr.
    EVP_PKEY_up_ref(k);
    return new RsaKey(k);
}

// OpenSSL checks a standard PKCS #1 v1.5 SHA-1 signature.
bool openssl_verifies(EVP_PKEY *k, const Bstream &data, const Bstream &sig)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // Both calls can also return 0 or a negative number on failure, so the results are compared
    // with 1 and not used as plain truth values.
    bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, k) == 1 &&
              EVP_DigestVerify(ctx, sig.Data(), static_cast<size_t>(sig.Length()), data.Data(),
                               static_cast<size_t>(data.Length())) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

// Takes the element by value because the decoder works on a non-const reference and moves it
// forward.
Bstream bitstring_content(Bstream element)
{
    Bstream out;
    // EXPECT and not ASSERT: gtest's fatal assertions can be used only in functions that return
    // void.
    EXPECT_EQ(0, asn1_der_decode_bitstring(element, out));
    return out;
}

} // namespace

// One private key is written as PKCS #1 private, PKCS #1 public, SubjectPublicKeyInfo and PKCS #8,
// and each result must equal OpenSSL's byte for byte. The bytes are then read back into keys.
TEST(CertRsaKey, DerFormsMatchOpenSsl)
{
    EVP_PKEY *k = rsa_key(1024);
    std::unique_ptr<RsaKey> key(our_key(k));
    EXPECT_EQ(0, key->IsEmpty());
    EXPECT_EQ(1, key->HasPrivate());
    EXPECT_EQ(1024, key->Bits());
    EXPECT_EQ(XPkcs(openssl_der([&](unsigned char **p) { return i2d_PrivateKey(k, p); })), XPkcs(RsaKeyPrivateDer(*key)));
    EXPECT_EQ(XPkcs(openssl_der([&](unsigned char **p) { return i2d_PublicKey(k, p); })), XPkcs(RsaKeyPublicDer(*key)));
    EXPECT_EQ(XPkcs(openssl_der([&](unsigned char **p) { return i2d_PUBKEY(k, p); })), XPkcs(RsaKeyPublicInfoDer(*key)));
    PKCS8_PRIV_KEY_INFO *p8 = EVP_PKEY2PKCS8(k);
    EXPECT_EQ(XPkcs(openssl_der([&](unsigned char **p) { return i2d_PKCS8_PRIV_KEY_INFO(p8, p); })),
              XPkcs(RsaKeyPkcs8Der(*key)));
    PKCS8_PRIV_KEY_INFO_free(p8);

    // PKCS #8 back to PKCS #1 in place.
    Bstream pkcs8 = RsaKeyPkcs8Der(*key);
    // The unwrap rewrites the buffer it is given, so it gets a writable copy. len goes in as the
    // PKCS #8 length and comes out as the length of the PKCS #1 key now at the start of the
    // buffer.
    std::vector<unsigned char> buf(pkcs8.Data(), pkcs8.Data() + pkcs8.Length());
    int len = static_cast<int>(buf.size());
    ASSERT_EQ(0, PKCS1fromPKCS8(buf.data(), &len));
    EXPECT_EQ(XPkcs(RsaKeyPrivateDer(*key)), XPkcs(Bstream(len, buf.data())));

    // Importing each form gives the same key back.
    Bstream priv = RsaKeyPrivateDer(*key), pub = RsaKeyPublicDer(*key);
    // The last argument tells which form the bytes have: 1 for a private key, 0 for a public one.
    RsaKey fromPriv(priv.Data(), priv.Length(), 1), fromPub(pub.Data(), pub.Length(), 0);
    EXPECT_EQ(1, fromPriv.HasPrivate());
    EXPECT_EQ(0, fromPub.HasPrivate());
    EXPECT_EQ(0, fromPub.IsEmpty());
    EXPECT_EQ(XPkcs(pub), XPkcs(RsaKeyPublicDer(fromPriv)));
    // The hash text lives in one static buffer: take copies before comparing.
    std::string keyHash = key->GetHash();
    // A key read from the public half alone must hash the same as the full key, so the hash cannot
    // depend on the private numbers.
    std::string pubHash = fromPub.GetHash();
    EXPECT_EQ(keyHash, pubHash);
    // Asking a public-only key for its private form gives an empty result, not a partial encoding.
    EXPECT_EQ(0, RsaKeyPrivateDer(fromPub).Length());
    EXPECT_EQ(32u, pubHash.size());
    EXPECT_EQ(std::string::npos, pubHash.find_first_not_of("0123456789abcdef"));
    std::unique_ptr<RsaKey> other(our_key(rsa_key(1024, 1)));
    std::string otherHash = other->GetHash();
    EXPECT_NE(keyHash, otherHash);

    // This is well-formed DER, a SEQUENCE of three bytes holding the INTEGER 1, but it has none of
    // the fields of a key. A constructor has no return code, so the failure shows through
    // IsEmpty().
    RsaKey garbage(reinterpret_cast<const unsigned char *>("\x30\x03\x02\x01\x01"), 5, 1);
    EXPECT_EQ(1, garbage.IsEmpty());
    EXPECT_EQ(0, RsaKeyPublicDer(garbage).Length());
}

// Hand-built PKCS #8 structures, each broken at a different place, pin the return code of
// PKCS1fromPKCS8 for that place.
TEST(CertRsaKey, Pkcs8UnwrapErrors)
{
    std::unique_ptr<RsaKey> key(our_key(rsa_key(1024)));
    Bstream inner = RsaKeyPrivateDer(*key);
    // Lays out a PKCS #8 PrivateKeyInfo: version, algorithm identifier, then the PKCS #1 key
    // inside an OCTET STRING. The version and algorithm are given as hex, so a case can spoil one
    // and keep the rest valid.
    auto wrap = [&](const char *version, const char *algorithm) {
        return asn1_der_encode_sequence(Hex_to_Bstr(version) + Hex_to_Bstr(algorithm) +
                                        asn1_der_encode_octetstring(inner));
    };
    const char *rsa = "300d06092a864886f70d0101010500";
    const char *dsa = "300b06072a8648ce3804010500";
    // The same identifier as rsa without the closing 0500, the NULL parameter. Two bytes fewer
    // turn the SEQUENCE length from 0d into 0b.
    const char *noNull = "300b06092a864886f70d010101";
    struct {
        const char *name;
        Bstream der;
        // The codes depend on the step that fails. In the "bad NULL" row the parameter is
        // 05020000, a NULL claiming two content bytes, and the SEQUENCE length is raised from 0d
        // to 0f to fit, so the NULL is the one fault.
        int rc;
    } cases[] = {
        {"version 1, wrong algorithm", wrap("020101", dsa), -1},
        {"wrong algorithm", wrap("020100", dsa), -1},
        {"no NULL parameter", wrap("020100", noNull), -3},
        {"not a SEQUENCE", Hex_to_Bstr("0400"), -3},
        {"cut short", Bstream(20, wrap("020100", rsa).Data()), -4},
        {"huge length", Hex_to_Bstr("3084ffffffff"), -2},
        {"bad NULL", wrap("020100", "30977b59de493341524bf2ca347755fe7a"), -9},
    };
    for (auto &c : cases) {
        std::vector<unsigned char> buf(c.der.Data(), c.der.Data() + c.der.Length());
        int len = static_cast<int>(buf.size());
        EXPECT_EQ(c.rc, PKCS1fromPKCS8(buf.data(), &len)) << c.name;
        // On failure the length must stay as the caller passed it, because a changed value would
        // look like an unwrapped key.
        EXPECT_EQ(static_cast<int>(buf.size()), len) << c.name;
    }
    // A null buffer, a null length pointer and a zero length share the code -1.
    int len = 0;
    unsigned char b[4] = {0};
    EXPECT_EQ(-1, PKCS1fromPKCS8(nullptr, &len));
    EXPECT_EQ(-1, PKCS1fromPKCS8(b, nullptr));
    EXPECT_EQ(-1, PKCS1fromPKCS8(b, &len));
}

// Signs with two generated keys, one with a fixed exponent and one with a random exponent, and has
// both OpenSSL and the library verify the results.
TEST(CertRsaKey, GeneratedKeysSignAndVerify)
{
    RsaKey fixed(1024, 65537);
    ASSERT_EQ(0, fixed.IsEmpty());
    EXPECT_EQ(1024, fixed.Bits());
    std::unique_ptr<RsaKey> random(RsaKeyNew("nx"));
    ASSERT_NE(nullptr, random);
    EXPECT_GE(random->Bits(), 512);
    // The random public exponent is about as long as the modulus.
    Bstream pub = RsaKeyPublicDer(*random);
    // Each decoder consumes what it reads from pub: first the SEQUENCE header, then the modulus,
    // then the exponent, so the order of the calls has to follow the order in RSAPublicKey.
    int seqLen = 0;
    Bigint n, e;
    ASSERT_EQ(0, asn1_der_decode_sequence(pub, seqLen));
    ASSERT_EQ(0, asn1_der_decode_integer(pub, n));
    ASSERT_EQ(0, asn1_der_decode_integer(pub, e));
    // The common exponent 65537 is just 17 bits long, so this bound shows that the exponent really
    // is a large one.
    EXPECT_GT(e.Bits(), 256);

    for (RsaKey *k : {&fixed, random.get()}) {
        Bstream data("message to sign");
        // nxPKCS1_sign returns a whole BIT STRING element, while the verifiers take the bare
        // signature, so it is unwrapped first.
        Bstream sig = bitstring_content(nxPKCS1_sign(k, data, KnownOid(Oid::Sha1)));
        // An RSA signature is as long as the modulus, for example 128 bytes for the 1024-bit key.
        ASSERT_EQ(k->Size(), sig.Length());
        EXPECT_TRUE(openssl_verifies(k->Key(), data, sig));
        EXPECT_EQ(0, nxPKCS1_verify(k, data, KnownOid(Oid::Sha1), sig));
        EXPECT_EQ(-1, nxPKCS1_verify(k, Bstream("message to sigN"), KnownOid(Oid::Sha1), sig));
        // The digest algorithm is part of the signed DigestInfo, so a SHA-1 signature must not
        // pass as an MD5 one even though the data is the same.
        EXPECT_EQ(-1, nxPKCS1_verify(k, data, KnownOid(Oid::Md5), sig));
    }
}

// SignStr without a digest pads and signs the given bytes themselves, with no hash and no
// DigestInfo around them.
TEST(CertRsaKey, RawStringSignatures)
{
    std::unique_ptr<RsaKey> key(our_key(rsa_key(1024)));
    const unsigned char data[] = "abc";
    unsigned char sig[256];
    // Passed in as the room available in sig and set to the signature length on return, 128 here.
    int sigLen = sizeof sig;
    // The old text shows that a successful call clears the error buffer.
    char error[64] = "stale";
    ASSERT_EQ(0, key->SignStr(data, 3, sig, &sigLen, error));
    EXPECT_STREQ("", error);
    ASSERT_EQ(128, sigLen);
    EXPECT_EQ(0, key->VerifyStr(data, 3, sig, error));
    // OpenSSL recovers the same bytes with the public key.
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(rsa_key(1024), nullptr);
    unsigned char rec[256];
    size_t recLen = sizeof rec;
    ASSERT_EQ(1, EVP_PKEY_verify_recover_init(ctx));
    ASSERT_EQ(1, EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING));
    // With no digest set on the context, OpenSSL returns the payload as it stood inside the
    // padding, which must be the three bytes of "abc".
    ASSERT_EQ(1, EVP_PKEY_verify_recover(ctx, rec, &recLen, sig, 128));
    EVP_PKEY_CTX_free(ctx);
    EXPECT_EQ(std::string("abc"), std::string(reinterpret_cast<char *>(rec), recLen));

    EXPECT_EQ(-1, key->VerifyStr(reinterpret_cast<const unsigned char *>("abd"), 3, sig, error));
    EXPECT_STREQ("String does not verify", error);
    // From here on sig no longer holds a valid signature. The remaining calls are expected to fail
    // for reasons of their own.
    sig[5] ^= 1;
    EXPECT_EQ(-1, key->VerifyStr(data, 3, sig, error));
    // 64 bytes cannot hold the 128-byte signature, so signing has to fail instead of writing past
    // the stated room.
    int small = 64;
    EXPECT_EQ(-1, key->SignStr(data, 3, sig, &small, error));
    EXPECT_STREQ("Error signing", error);

    Bstream pub = RsaKeyPublicDer(*key);
    RsaKey publicOnly(pub.Data(), pub.Length(), 0);
    EXPECT_EQ(-1, publicOnly.SignStr(data, 3, sig, &sigLen, error));
    EXPECT_STREQ("No private key", error);
    // A failed nxPKCS1_sign returns the two-byte NULL element 0500 and not an empty Bstream, so a
    // caller cannot detect failure by testing for zero length.
    EXPECT_EQ("0500", XPkcs(nxPKCS1_sign(&publicOnly, Bstream("x"), KnownOid(Oid::Sha1))));
    // No signature is made over the bare NULL element for an unknown digest.
    EXPECT_EQ("0500", XPkcs(nxPKCS1_sign(key.get(), Bstream("x"), ObjId("1.2.3"))));
    EXPECT_EQ("0500", XPkcs(nxPKCS1_digest_info(Bstream("x"), ObjId("1.2.3"))));

    // The cast selects the constructor, since a bare nullptr would fit the NxSet pointer overload
    // as well.
    RsaKey empty(static_cast<EVP_PKEY *>(nullptr));
    EXPECT_EQ(-1, empty.VerifyStr(data, 3, sig, error));
    EXPECT_STREQ("Error in key", error);
    EXPECT_EQ(-1, empty.VerifyStr(data, 3, sig, EVP_sha1(), error));
}

// The two expected strings differ in their lengths. For SHA-1 the content is 2+9 bytes of
// algorithm and 2+20 of digest, 33 or hex 21; for MD5 it is 2+12 and 2+16, 32 or hex 20.
TEST(CertRsaKey, DigestInfoShapes)
{
    // DigestInfo of "abc" with SHA-1 and MD5, as PKCS #1 lays them out.
    EXPECT_EQ("3021300906052b0e03021a05000414a9993e364706816aba3e25717850c26c9cd0d89d",
              XPkcs(nxPKCS1_digest_info(Bstream("abc"), KnownOid(Oid::Sha1))));
    EXPECT_EQ("3020300c06082a864886f70d020505000410900150983cd24fb0d6963f7d28e17f72",
              XPkcs(nxPKCS1_digest_info(Bstream("abc"), KnownOid(Oid::Md5))));
    std::unique_ptr<RsaKey> key(our_key(rsa_key(1024)));
    // The data is itself a DER element, since the signed structure carries it as its first member
    // without a further wrapper.
    Bstream data = asn1_der_encode_octetstring(Bstream("payload"));
    Bstream signedData = nxPKCS1_make_signed(key.get(), data);
    int len = 0;
    // The members are read off in order: data, algorithm, signature. Each call leaves signedData
    // at the next one, so none can be skipped or swapped.
    ASSERT_EQ(0, asn1_der_decode_sequence(signedData, len));
    Bstream inner;
    ASSERT_EQ(0, asn1_der_decode_octetstring(signedData, inner));
    AlgorithmIdentifier alg;
    ASSERT_EQ(0, alg.Decode(signedData));
    EXPECT_TRUE(alg.Algorithm() == KnownOid(Oid::RsaWithMd5));
    Bstream sig;
    ASSERT_EQ(0, asn1_der_decode_bitstring(signedData, sig));
    // The signature covers the whole encoded OCTET STRING with its tag and length, so data is
    // passed here and not the decoded inner bytes.
    EXPECT_EQ(0, nxPKCS1_verify(key.get(), data, KnownOid(Oid::Md5), sig));
}

// One set is cut down step by step, so the order matters: first the complete set, then without
// pkcs8, then without private, and last with a broken modulus.
TEST(CertRsaKey, KeySetsRoundTrip)
{
    std::unique_ptr<RsaKey> key(our_key(rsa_key(1024)));
    NxSet *set = key->ToSet();
    ASSERT_NE(nullptr, set);
    ASSERT_NE(nullptr, set->Find(NxAtom("private")));
    ASSERT_NE(nullptr, set->Find(NxAtom("private"))->Find(NxAtom("pkcs8")));
    // The modulus reads as OpenSSL's number in hex, most significant digit first.
    BIGNUM *n = nullptr;
    // A null BIGNUM pointer makes OpenSSL allocate the number, so it has to be freed below.
    EVP_PKEY_get_bn_param(rsa_key(1024), "n", &n);
    char *hex = BN_bn2hex(n);
    std::string expected(hex);
    // BN_bn2hex writes upper-case digits while the set holds lower-case ones.
    for (char &c : expected)
        c = static_cast<char>(tolower(c));
    OPENSSL_free(hex);
    BN_free(n);
    EXPECT_STREQ(expected.c_str(), set->Find(NxAtom("modulus"))->Find(NxAtom("value"))->Name().Text());

    RsaKey back(set);
    EXPECT_EQ(1, back.HasPrivate());
    EXPECT_EQ(XPkcs(RsaKeyPrivateDer(*key)), XPkcs(RsaKeyPrivateDer(back)));

    // Without pkcs8 the numbers are used; without private a public key.
    set->Find(NxAtom("private"))->Remove(NxAtom("pkcs8"));
    RsaKey numbers(set);
    EXPECT_EQ(1, numbers.HasPrivate());
    // This copy must be taken before numbers.GetHash() runs, because that call reuses the same
    // static buffer.
    std::string keyHash = key->GetHash();
    EXPECT_EQ(keyHash, std::string(numbers.GetHash()));
    unsigned char sig[256];
    int sigLen = sizeof sig;
    ASSERT_EQ(0, numbers.SignStr(reinterpret_cast<const unsigned char *>("x"), 1, sig, &sigLen, nullptr));
    // Signing with the rebuilt key and verifying with the original shows that the private numbers
    // were restored, which equal hashes alone would not prove. Both calls also accept a null error
    // buffer.
    EXPECT_EQ(0, key->VerifyStr(reinterpret_cast<const unsigned char *>("x"), 1, sig, nullptr));
    set->Remove(NxAtom("private"));
    RsaKey pub(set);
    EXPECT_EQ(0, pub.IsEmpty());
    EXPECT_EQ(0, pub.HasPrivate());
    NxSet *pubSet = pub.ToSet();
    EXPECT_EQ(nullptr, pubSet->Find(NxAtom("private")));
    nxset_release(pubSet);

    // Broken numbers give an empty key, never a crash.
    set->Find(NxAtom("modulus"))->Set(NxAtom("value"), new NxSet(NxAtom("zz")));
    // "zz" is not a hex number, so no modulus can be read from it.
    EXPECT_EQ(1, RsaKey(set).IsEmpty());
    nxset_release(set);
    EXPECT_EQ(1, RsaKey(static_cast<NxSet *>(nullptr)).IsEmpty());
}

// Certificates that differ in digest, signer or content are checked against one self-signed CA.
TEST(CertVerify, CaSignedCertificates)
{
    CertSpec caSpec;
    caSpec.key = rsa_key(1024);
    caSpec.subject = {{"C", V_ASN1_PRINTABLESTRING, "US"}, {"CN", V_ASN1_PRINTABLESTRING, "Test CA"}};
    X509Cert ca(Bstream(static_cast<int>(der_of(make_cert(caSpec).get()).size()),
                        der_of(make_cert(caSpec).get()).data()));
    // The constructor returns no code, so the version number serves as the check that parsing
    // worked. Without it, a failed parse could pass for a failed signature in the checks that
    // expect -1.
    ASSERT_EQ(3, ca.Version());
    // Builds a leaf that names the CA as issuer whoever signs it, so a refusal comes from the
    // signature or its algorithm and not from a mismatch of names.
    auto leaf = [&](const EVP_MD *md, EVP_PKEY *signer) {
        CertSpec s;
        s.key = rsa_key(1024, 1);
        s.signer = signer;
        s.md = md;
        s.subject = {{"CN", V_ASN1_PRINTABLESTRING, "leaf"}};
        s.issuer = caSpec.subject;
        std::vector<unsigned char> der = der_of(make_cert(s).get());
        return X509Cert(Bstream(static_cast<int>(der.size()), der.data()));
    };
    X509Cert sha1 = leaf(EVP_sha1(), rsa_key(1024));
    X509Cert md5 = leaf(EVP_md5(), rsa_key(1024));
    X509Cert sha256 = leaf(EVP_sha256(), rsa_key(1024));
    X509Cert wrongSigner = leaf(EVP_sha1(), rsa_key(1024, 2));
    ASSERT_EQ(3, sha1.Version());
    ASSERT_EQ(3, sha256.Version());
    EXPECT_EQ(0, X509Cert_VerifyWithCa(&ca, &sha1));
    EXPECT_EQ(0, X509Cert_VerifyWithCa(&ca, &md5));
    EXPECT_EQ(0, X509Cert_VerifyWithCa(&ca, &ca));
    EXPECT_EQ(-1, X509Cert_VerifyWithCa(&ca, &sha256));  // unsupported algorithm fails
    EXPECT_EQ(-1, X509Cert_VerifyWithCa(&ca, &wrongSigner));
    // The leaf was signed with the CA's key and not with its own, so it cannot vouch for itself.
    EXPECT_EQ(-1, X509Cert_VerifyWithCa(&sha1, &sha1));
    EXPECT_EQ(-1, X509Cert_VerifyWithCa(nullptr, &sha1));
    EXPECT_EQ(-1, X509Cert_VerifyWithCa(&ca, nullptr));

    // One changed octet of the subject breaks the signature.
    Bstream der = sha1.Der();
    std::vector<unsigned char> bytes(der.Data(), der.Data() + der.Length());
    auto at = std::search(bytes.begin(), bytes.end(), "leaf", "leaf" + 4);
    ASSERT_NE(bytes.end(), at);
    *at = 'L';
    // Changing one letter keeps all DER lengths intact, so the certificate still parses and the
    // signature check alone can refuse it.
    X509Cert tampered(Bstream(static_cast<int>(bytes.size()), bytes.data()));
    ASSERT_EQ(3, tampered.Version());
    EXPECT_EQ(-1, X509Cert_VerifyWithCa(&ca, &tampered));

    // The older SHA-1 with RSA identifier is accepted for certificates.
    std::unique_ptr<RsaKey> caKey(our_key(rsa_key(1024)));
    X509Cert fields(3, Bigint(7u), AlgorithmIdentifier(KnownOid(Oid::RsaWithSha1Oiw)), ca.Subject(),
                    Time(2020, 1, 1, 0, 0, 0), Time(2030, 1, 1, 0, 0, 0), Name("CN=oiw", Name::CommaSyntax),
                    ca.PublicKey());
    // The certificate is put together by hand: the to-be-signed part is encoded, signed with the
    // CA key, and joined with the same algorithm identifier that it holds inside.
    Bstream tbs = fields.EncodeTbs();
    Bstream built = asn1_der_encode_sequence(tbs + AlgorithmIdentifier(KnownOid(Oid::RsaWithSha1Oiw)).Encode() +
                                             nxPKCS1_sign(caKey.get(), tbs, KnownOid(Oid::Sha1)));
    X509Cert oiw(built);
    ASSERT_EQ(3, oiw.Version());
    EXPECT_EQ(0, X509Cert_VerifyWithCa(&ca, &oiw));
}

TEST(CertVerify, KeysFromCertificates)
{
    CertSpec s;
    s.key = rsa_key(1024);
    s.subject = {{"CN", V_ASN1_PRINTABLESTRING, "k"}};
    std::vector<unsigned char> der = der_of(make_cert(s).get());
    char error[64] = "";
    std::unique_ptr<RsaKey> k(RsaKeyFromCertDer(der.data(), static_cast<int>(der.size()), error, sizeof error));
    ASSERT_NE(nullptr, k);
    // A certificate carries just the public half, so the key taken from it must not claim a
    // private one.
    EXPECT_EQ(0, k->HasPrivate());
    std::unique_ptr<RsaKey> expected(our_key(rsa_key(1024)));
    EXPECT_EQ(XPkcs(RsaKeyPublicDer(*expected)), XPkcs(RsaKeyPublicDer(*k)));

    EXPECT_EQ(nullptr, RsaKeyFromCertDer(der.data(), 20, error, sizeof error));
    EXPECT_STREQ("Failed in ASN1-parsing of the certificate", error);
    // The error buffer is optional: null with size 0 still gives a plain failure.
    EXPECT_EQ(nullptr, RsaKeyFromCertDer(der.data(), 20, nullptr, 0));

    EVP_PKEY *ec = EVP_EC_gen("P-256");
    CertSpec es;
    es.key = ec;
    // An RSA key signs the certificate that holds the EC key, so the unsupported part is the
    // subject's public key and not the signature.
    es.signer = rsa_key(1024);
    es.subject = {{"CN", V_ASN1_PRINTABLESTRING, "ec"}};
    std::vector<unsigned char> ecDer = der_of(make_cert(es).get());
    EXPECT_EQ(nullptr, RsaKeyFromCertDer(ecDer.data(), static_cast<int>(ecDer.size()), error, sizeof error));
    EXPECT_STREQ("Unsupprted algorithm - 1.2.840.10045.2.1", error);
    // Eight bytes leave room for seven characters and the terminator, hence "Unsuppr".
    char tiny[8];
    EXPECT_EQ(nullptr, RsaKeyFromCertDer(ecDer.data(), static_cast<int>(ecDer.size()), tiny, sizeof tiny));
    EXPECT_STREQ("Unsuppr", tiny);  // cut, still terminated

    Bstream spki = openssl_der([&](unsigned char **p) { return i2d_PUBKEY(rsa_key(1024), p); });
    RsaKey *fromInfo = nullptr;
    ASSERT_EQ(0, asn1_der_decode_pubkeyinfo(spki, &fromInfo));
    ASSERT_NE(nullptr, fromInfo);
    EXPECT_EQ(1024, fromInfo->Bits());
    delete fromInfo;
    Bstream ecInfo = openssl_der([&](unsigned char **p) { return i2d_PUBKEY(ec, p); });
    EXPECT_EQ(-1, asn1_der_decode_pubkeyinfo(ecInfo, &fromInfo));
    // The pointer still held the address of the deleted key before the call, so a null here proves
    // that the failed decode resets it.
    EXPECT_EQ(nullptr, fromInfo);
    EVP_PKEY_free(ec);
}

TEST(CertPkcs10, RequestsReadBackByOpenSsl)
{
    std::unique_ptr<RsaKey> key(our_key(rsa_key(1024)));
    Name subject("CN=gateway,O=Acme,C=US", Name::CommaSyntax);
    Bstream req = nxPKCS10_create(key.get(), subject);
    ASSERT_GT(req.Length(), 0);

    // d2i_X509_REQ moves p past what it read. Comparing p with the end of the buffer afterwards
    // shows that no stray bytes follow the request.
    const unsigned char *p = req.Data();
    X509_REQ *oreq = d2i_X509_REQ(nullptr, &p, req.Length());
    ASSERT_NE(nullptr, oreq);
    EXPECT_EQ(p, req.Data() + req.Length());
    EXPECT_EQ(1, X509_REQ_verify(oreq, rsa_key(1024)));
    EXPECT_EQ("CN=gateway,O=Acme,C=US", openssl_name_text(X509_REQ_get_subject_name(oreq)));
    // The encoded version of a PKCS #10 request is 0, which stands for version 1.
    EXPECT_EQ(0, X509_REQ_get_version(oreq));
    EXPECT_EQ(NID_sha1WithRSAEncryption, X509_REQ_get_signature_nid(oreq));
    X509_REQ_free(oreq);

    // The parser takes its input by non-const reference, so it works on a copy and req stays whole
    // for the later cases.
    Bstream in = req;
    RsaKey *got = nullptr;
    Name back;
    ASSERT_EQ(0, nxPKCS10_ParseAndVeirfy(in, &got, back));
    ASSERT_NE(nullptr, got);
    EXPECT_TRUE(back == subject);
    EXPECT_EQ(XPkcs(RsaKeyPublicDer(*key)), XPkcs(RsaKeyPublicDer(*got)));
    delete got;

    // One changed subject octet: the signature no longer holds.
    std::vector<unsigned char> bytes(req.Data(), req.Data() + req.Length());
    auto at = std::search(bytes.begin(), bytes.end(), "gateway", "gateway" + 7);
    ASSERT_NE(bytes.end(), at);
    *at = 'G';
    Bstream changed(static_cast<int>(bytes.size()), bytes.data());
    // A value that is neither null nor a real key shows that the function stores null on failure.
    // It must not be dereferenced or deleted.
    got = reinterpret_cast<RsaKey *>(1);
    EXPECT_EQ(-3, nxPKCS10_ParseAndVeirfy(changed, &got, back));
    EXPECT_EQ(nullptr, got);

    // The older SHA-1 identifier is not accepted for requests.
    Bstream info = asn1_der_encode_sequence(asn1_der_encode_integer(Bigint(0u)) + subject.Encode() +
                                            RsaKeyPublicInfoDer(*key) + asn1_der_encode_context(0, 1, Bstream()));
    // The signature is a proper SHA-1 one over info, so the result -2 comes from the identifier
    // alone. A bad signature gives -3 and an unreadable request gives -1.
    Bstream oiw = asn1_der_encode_sequence(info + AlgorithmIdentifier(KnownOid(Oid::RsaWithSha1Oiw)).Encode() +
                                           nxPKCS1_sign(key.get(), info, KnownOid(Oid::Sha1)));
    EXPECT_EQ(-2, nxPKCS10_ParseAndVeirfy(oiw, &got, back));

    Bstream cut(req.Length() / 2, req.Data());
    EXPECT_EQ(-1, nxPKCS10_ParseAndVeirfy(cut, &got, back));
}

// The opposite direction: OpenSSL writes the request, and the library splits and verifies it.
TEST(CertPkcs10, OpenSslRequestsParse)
{
    X509_REQ *r = X509_REQ_new();
    X509_REQ_set_version(r, 0);
    X509_NAME *n = make_name({{"C", V_ASN1_PRINTABLESTRING, "DE"}, {"CN", V_ASN1_IA5STRING, "node"}});
    X509_REQ_set_subject_name(r, n);
    X509_NAME_free(n);
    X509_REQ_set_pubkey(r, rsa_key(1024, 1));
    // An attribute, which the reader skips.
    X509_REQ_add1_attr_by_txt(r, "challengePassword", MBSTRING_ASC,
                              reinterpret_cast<const unsigned char *>("secret"), -1);
    // Signing comes last because the signature covers the subject, key and attribute set above.
    // X509_REQ_sign returns the signature size, so success is any value above 0.
    ASSERT_GT(X509_REQ_sign(r, rsa_key(1024, 1), EVP_md5()), 0);
    Bstream der = openssl_der([&](unsigned char **p) { return i2d_X509_REQ(r, p); });
    X509_REQ_free(r);

    Bstream in = der, info, keyInfo, bits;
    Name subject;
    AlgorithmIdentifier alg;
    ASSERT_EQ(0, parse_pkcs10(in, info, keyInfo, subject, alg, bits));
    EXPECT_TRUE(alg.Algorithm() == KnownOid(Oid::RsaWithMd5));
    EXPECT_EQ("CN=node,C=DE", std::string(subject.ToText(Name::CommaSyntax).Data()));
    // Parsing has already consumed in, so verification starts from a fresh copy.
    Bstream whole = der;
    RsaKey *got = nullptr;
    ASSERT_EQ(0, nxPKCS10_ParseAndVeirfy(whole, &got, subject));
    delete got;

    // Version 1 is refused.
    std::string infoHex = XPkcs(info);
    // The version is the first member of the request info, so the first 020100 found is the
    // version INTEGER. The replacement has the same length, so the surrounding lengths stay right.
    Bstream verBad = Hex_to_Bstr(infoHex.replace(infoHex.find("020100"), 6, "020101").c_str());
    Bstream req = asn1_der_encode_sequence(verBad + alg.Encode() + asn1_der_encode_bitstring(bits));
    EXPECT_EQ(-1, parse_pkcs10(req, info, keyInfo, subject, alg, bits));
}
