// X.509 certificates made by OpenSSL, read field by field and compared with
// OpenSSL's own reading.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>

#include "cert_openssl.h"
#include "nxcert/der.h"
#include "nxcert/base64.h"
#include "nxcert/x509cert.h"

using namespace certtest;

namespace {

std::string XX509(const Bstream &b)
{
    String s = b.ToHexString();
    // A null Data() must not reach the std::string constructor, so it becomes the empty string.
    return s.Data() ? s.Data() : "";
}

Bstream B(const std::vector<unsigned char> &v)
{
    return Bstream(static_cast<int>(v.size()), v.data());
}

Bstream B(const unsigned char *p, int n)
{
    return Bstream(n, p);
}

// A self-issued certificate specification with many features: several string types in the subject,
// a two-part RDN and four kinds of alternative name. Tests copy it and change just the part they
// are about.
CertSpec rich_spec()
{
    CertSpec s;
    s.key = rsa_key(1024);
    s.subject = {{"C", V_ASN1_PRINTABLESTRING, "US"},
                 {"ST", V_ASN1_T61STRING, "Some State"},
                 {"O", V_ASN1_PRINTABLESTRING, "Acme Ltd"},
                 {"OU", V_ASN1_IA5STRING, "Dev"},
                 {"CN", V_ASN1_PRINTABLESTRING, "host.example.com"},
                 {"serialNumber", V_ASN1_PRINTABLESTRING, "42", -1}};
    // OpenSSL's own extension syntax. The order matters, because the tests read the names by
    // index.
    s.san = "email:admin@example.com,DNS:Host.Example.com,IP:10.0.0.1,URI:http://x/";
    return s;
}

// Turns a Name into the nested form that openssl_name_fields gives: one list per RDN, holding
// pairs of dotted type and value. RDNs stay in encoded order, while the comma syntax prints them
// in reverse.
NameFields fields_of(const Name &n)
{
    NameFields out;
    for (int i = 0; i < n.RdnCount(); ++i) {
        out.emplace_back();
        for (int j = 0; j < n.At(i).Count(); ++j) {
            const Ava &a = n.At(i).At(j);
            // The value is built from pointer and length, so embedded zero bytes would survive.
            out.back().emplace_back(a.type.ToDotted().Data(),
                                    std::string(reinterpret_cast<const char *>(a.value.Data()),
                                                static_cast<size_t>(a.value.Length())));
        }
    }
    return out;
}

Time time_of(const ASN1_TIME *t)
{
    struct tm tm;
    ASN1_TIME_to_tm(t, &tm);
    // struct tm counts years from 1900 and months from 0, so January 2020 arrives as 120 and 0 and
    // becomes 2020 and 1.
    return Time(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

} // namespace

// Reads one certificate with both libraries and compares field by field, then covers the summary,
// the printed form and equality.
TEST(CertX509, FieldsMatchOpenSslReading)
{
    Cert oc = make_cert(rich_spec());
    std::vector<unsigned char> der = der_of(oc.get());
    // The bytes after the certificate show that Decode takes exactly one certificate and leaves in
    // at the first byte behind it.
    Bstream in = B(der) + Bstream("tail");
    X509Cert c;
    ASSERT_EQ(0, X509Cert::Decode(in, c));
    EXPECT_EQ("tail", std::string(reinterpret_cast<const char *>(in.Data()), 4));

    EXPECT_EQ(3, c.Version());
    EXPECT_EQ(0x1234u, c.SerialNumber().Value());
    EXPECT_TRUE(c.Signature().Algorithm() == KnownOid(Oid::RsaWithSha1));
    EXPECT_EQ(openssl_name_fields(X509_get_subject_name(oc.get())), fields_of(c.Subject()));
    EXPECT_EQ(openssl_name_fields(X509_get_issuer_name(oc.get())), fields_of(c.Issuer()));
    // The comma syntax starts with the last RDN. The -1 given with serialNumber in the
    // specification put it in the same RDN as CN, hence the plus sign.
    EXPECT_EQ("serialNumber=42+CN=host.example.com,OU=Dev,O=Acme Ltd,ST=Some State,C=US",
              std::string(c.Subject().ToText(Name::CommaSyntax).Data()));
    EXPECT_TRUE(c.Issuer() == c.Subject());
    EXPECT_TRUE(c.NotBefore() == time_of(X509_get0_notBefore(oc.get())));
    EXPECT_TRUE(c.NotAfter() == time_of(X509_get0_notAfter(oc.get())));
    EXPECT_EQ(X509_get0_notAfter(oc.get()) ? c.NotAfter().ToTimeT() : 0, X509Cert_NotAfter(&c));

    // Raw runs: whole certificate, TBSCertificate, signature.
    EXPECT_EQ(XX509(B(der)), XX509(c.Der()));
    unsigned char *tbs = nullptr;
    // OpenSSL encodes the to-be-signed part afresh here and allocates the buffer. Equality with
    // TbsBytes() shows that the run kept from the input has the right start and end.
    int tbsLen = i2d_re_X509_tbs(oc.get(), &tbs);
    EXPECT_EQ(XX509(B(tbs, tbsLen)), XX509(c.TbsBytes()));
    OPENSSL_free(tbs);
    const ASN1_BIT_STRING *sig = nullptr;
    // The get0 call lends a pointer into the certificate, so sig must not be freed and is valid as
    // long as oc lives.
    X509_get0_signature(&sig, nullptr, oc.get());
    EXPECT_EQ(XX509(B(ASN1_STRING_get0_data(sig), ASN1_STRING_length(sig))), XX509(c.SignatureBits()));

    // Public key: the RSAPublicKey in the key bits holds OpenSSL's modulus and exponent.
    EXPECT_TRUE(c.PublicKey().Algorithm().Algorithm() == KnownOid(Oid::RsaEncryption));
    // The decoders consume their input, so they run on a local copy of the key bits.
    Bstream k = c.KeyBits();
    int len = 0;
    Bigint n, e;
    ASSERT_EQ(0, asn1_der_decode_sequence(k, len));
    ASSERT_EQ(0, asn1_der_decode_integer(k, n));
    ASSERT_EQ(0, asn1_der_decode_integer(k, e));
    BIGNUM *on = nullptr, *oe = nullptr;
    // Both numbers are allocated by OpenSSL because the pointers start out null, and are freed
    // after the comparison.
    EVP_PKEY_get_bn_param(rsa_key(1024), "n", &on);
    EVP_PKEY_get_bn_param(rsa_key(1024), "e", &oe);
    EXPECT_EQ(XX509(B(hex_bytes(on))), XX509(n.RawBytes()));
    EXPECT_EQ(BN_get_word(oe), e.Value());
    BN_free(on);
    BN_free(oe);

    // Alternative names in order; the URI is kept by its tag.
    AltNames alt = c.AlternativeNames();
    ASSERT_EQ(4, alt.Count());
    EXPECT_EQ(AltName::Email, alt.At(0).Type());
    EXPECT_STREQ("admin@example.com", alt.At(0).Value());
    EXPECT_EQ(AltName::Dns, alt.At(1).Type());
    EXPECT_EQ(AltName::Ip, alt.At(2).Type());
    // 6 is the context tag that X.509 gives a URI among the general names. This type has no named
    // constant here.
    EXPECT_EQ(6, alt.At(3).Type());

    char buf[256];
    // The summary gives the subject and the email, DNS and IP names but leaves out the URI. The
    // function returns the caller's buffer, or null when the certificate is null or the buffer has
    // no room.
    ASSERT_EQ(buf, X509Cert_Summary(&c, buf, sizeof buf));
    EXPECT_STREQ("DN = serialNumber=42+CN=host.example.com,OU=Dev,O=Acme Ltd,ST=Some State,C=US"
                 " , Email=admin@example.com , DNS=Host.Example.com , IP=10.0.0.1",
                 buf);
    EXPECT_EQ(nullptr, X509Cert_Summary(nullptr, buf, sizeof buf));
    EXPECT_EQ(nullptr, X509Cert_Summary(&c, buf, 0));

    // Print() writes to standard output, so gtest captures it for comparison.
    testing::internal::CaptureStdout();
    c.Print();
    std::string printed = testing::internal::GetCapturedStdout();
    // The serial number prints in hex without a prefix, so 0x1234 appears as 1234.
    EXPECT_NE(std::string::npos, printed.find("Version = 3\nSerial Number = 1234\n"));
    EXPECT_NE(std::string::npos, printed.find("Alternate Names:\n\tEmail: admin@example.com\n\tDNS: "
                                              "Host.Example.com\n\tIP: 10.0.0.1\n\tType 6 Length 9\n"));
    EXPECT_NE(std::string::npos, printed.find("RSA modulus = "));

    X509Cert again(B(der));
    EXPECT_TRUE(again == c);
}

// EncodeTbs() builds the signed part from the parsed fields, while TbsBytes() is the run from the
// input. They can be equal only if no field or string type is lost on the way.
TEST(CertX509, VersionOneAndTbsEncoding)
{
    CertSpec s;
    // The encoded version is one less than its name: 0 is version 1 and 2 is version 3.
    s.version = 0;
    s.key = rsa_key(1024);
    s.subject = {{"C", V_ASN1_PRINTABLESTRING, "US"}, {"CN", V_ASN1_PRINTABLESTRING, "v1"}};
    Cert oc = make_cert(s);
    X509Cert c(B(der_of(oc.get())));
    EXPECT_EQ(1, c.Version());
    EXPECT_EQ(0, c.AlternativeNames().Count());
    // Without extensions and with PrintableString names, the fields re-encode to the signed bytes.
    EXPECT_EQ(XX509(c.TbsBytes()), XX509(c.EncodeTbs()));
    EXPECT_EQ(0x30, c.EncodeTbs().Data()[0]);

    CertSpec s3 = s;
    s3.version = 2;
    // The encoder works from the fields, so the version 3 certificate is made without extra
    // extensions to keep the two encodings comparable.
    s3.extraExtensions = false;
    X509Cert c3(B(der_of(make_cert(s3).get())));
    EXPECT_EQ(3, c3.Version());
    Bstream tbs = c3.EncodeTbs();
    int len = 0, present = 0;
    ASSERT_EQ(0, asn1_der_decode_sequence(tbs, len));
    // Version 3 is written as an INTEGER 2 inside an explicit context tag 0. present tells whether
    // that optional wrapper was found.
    ASSERT_EQ(0, asn1_der_decode_context(tbs, 0, 1, present, len));
    EXPECT_EQ(1, present);
    Bigint v;
    ASSERT_EQ(0, asn1_der_decode_integer(tbs, v));
    EXPECT_EQ(2u, v.Value());
    EXPECT_EQ(XX509(c3.TbsBytes()), XX509(c3.EncodeTbs()));
}

TEST(CertX509, UniqueIdentifiersAreSkippedAndSigned)
{
    // Built with the library's encoders; OpenSSL confirms the shape.
    X509Cert base(B(der_of(make_cert([] {
        // The specification is filled in by a lambda called on the spot, so it can be passed
        // straight to make_cert.
        CertSpec s;
        s.key = rsa_key(1024);
        s.subject = {{"CN", V_ASN1_PRINTABLESTRING, "uid"}};
        s.extraExtensions = false;
        return s;
    }()).get())));
    ASSERT_EQ(3, base.Version());
    Bstream tbs = base.EncodeTbs();
    int len = 0;
    ASSERT_EQ(0, asn1_der_decode_sequence(tbs, len));
    // Decoding the SEQUENCE header left just the members in tbs. The two identifiers go after them
    // with implicit tags 1 and 2, issuer before subject, and wrapping the result again computes
    // the new length.
    Bstream content = tbs + asn1_der_encode_implicit(asn1_der_encode_bitstring(Bstream("I")), 1) +
                      asn1_der_encode_implicit(asn1_der_encode_bitstring(Bstream("S")), 2);
    Bstream newTbs = asn1_der_encode_sequence(content);
    // The signature is reused from the base certificate and does not match the new content. That
    // does not matter here, because the test parses and does not verify.
    Bstream der = asn1_der_encode_sequence(newTbs + base.Signature().Encode() +
                                           asn1_der_encode_bitstring(base.SignatureBits()));
    Cert oc = cert_from_der(der.Data(), der.Length());
    ASSERT_NE(nullptr, oc);
    const ASN1_BIT_STRING *iuid = nullptr, *suid = nullptr;
    X509_get0_uids(oc.get(), &iuid, &suid);
    ASSERT_NE(nullptr, iuid);
    ASSERT_NE(nullptr, suid);

    X509Cert c(der);
    ASSERT_EQ(3, c.Version());
    // The identifiers are skipped as fields but must stay in the signed bytes, or a signature
    // check over TbsBytes() would fail on such a certificate.
    EXPECT_EQ(XX509(newTbs), XX509(c.TbsBytes()));
}

// Certificates that are well-formed DER but use forms the reader refuses, both with -3.
TEST(CertX509, RefusedShapes)
{
    struct Case {
        const char *name;
        CertSpec spec;
        int rc;
    };
    CertSpec general = rich_spec();
    // X.509 writes dates through 2049 as UTCTime and later ones as GeneralizedTime, so moving the
    // end date about 60 years ahead switches the encoding. Sixty years of 365 days are 1892160000
    // seconds.
    general.notAfterOffset = 86400L * 365 * 60;  // past 2049: GeneralizedTime
    CertSpec critical = rich_spec();
    critical.sanCritical = true;
    Case cases[] = {{"GeneralizedTime", general, -3}, {"critical subjectAltName", critical, -3}};
    for (Case &c : cases) {
        std::vector<unsigned char> der = der_of(make_cert(c.spec).get());
        Bstream in = B(der);
        X509Cert out;
        EXPECT_EQ(c.rc, X509Cert::Decode(in, out)) << c.name;
        // A refused certificate leaves the output object empty, so no half-read fields can be used
        // by mistake.
        EXPECT_EQ(0, out.Der().Length()) << c.name;
        EXPECT_EQ(nullptr, X509Cert_New(der.data(), static_cast<int>(der.size()))) << c.name;
    }
}

// Names in every standard string type, as current tools write them (UTF8String
// by default), are read: the certificate's names match OpenSSL's reading, and
// written back they give the same bytes.
TEST(CertX509, NamesOfEveryStringTypeAreRead)
{
    struct Case {
        const char *name;
        int type;
        // The wide strings are built with an explicit length because their zero bytes would end a
        // C string. The BMPString row has 10 bytes for 5 characters, and its last one, 00e9,
        // becomes c3 a9 in UTF-8. The UniversalString row has 4 bytes per character.
        std::string value, expected;  // expected: the value as UTF-8
        // The encoded number, so 0 stands for version 1 and 2 for version 3.
        long version;
    } cases[] = {
        {"UTF8String v3", V_ASN1_UTF8STRING, "caf\xc3\xa9 Root CA", "caf\xc3\xa9 Root CA", 2},
        {"UTF8String v1", V_ASN1_UTF8STRING, "Plain Root CA", "Plain Root CA", 0},
        {"BMPString", V_ASN1_BMPSTRING, std::string("\0A\0c\0m\0e\0\xe9", 10), "Acme\xc3\xa9", 2},
        {"UniversalString", V_ASN1_UNIVERSALSTRING, std::string("\0\0\0O\0\0\0K", 8), "OK", 2},
        {"NumericString", V_ASN1_NUMERICSTRING, "0123", "0123", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CertSpec spec = rich_spec();
        spec.version = c.version;
        // Extensions exist only in version 3, and the table has a version 1 row, so the
        // alternative names are dropped for all rows.
        spec.san.clear();
        spec.subject = {{"O", V_ASN1_UTF8STRING, "Acme"}, {"CN", c.type, c.value}};
        std::vector<unsigned char> der = der_of(make_cert(spec).get());
        Bstream in = B(der);
        X509Cert out;
        ASSERT_EQ(0, X509Cert::Decode(in, out));
        EXPECT_EQ(XX509(B(der)), XX509(out.Der()));
        NameFields fields = fields_of(out.Subject());
        ASSERT_EQ(2u, fields.size());
        EXPECT_EQ("Acme", fields[0][0].second);
        EXPECT_EQ(c.expected, fields[1][0].second);
        EXPECT_TRUE(out.Subject() == out.Issuer());
        X509Cert *made = X509Cert_New(der.data(), static_cast<int>(der.size()));
        EXPECT_NE(nullptr, made);
        X509Cert_Free(made);
    }
    // A UTF8String name is written back as one.
    CertSpec spec = rich_spec();
    spec.subject = {{"CN", V_ASN1_UTF8STRING, "caf\xc3\xa9"}};
    std::vector<unsigned char> der = der_of(make_cert(spec).get());
    Bstream in = B(der);
    X509Cert out;
    ASSERT_EQ(0, X509Cert::Decode(in, out));
    Bstream name = out.Subject().Encode();
    const unsigned char *p = name.Data();
    X509_NAME *o = d2i_X509_NAME(nullptr, &p, name.Length());
    ASSERT_NE(nullptr, o);
    // Reading the entry back with OpenSSL shows that the original string type was kept, not just
    // the same text.
    EXPECT_EQ(V_ASN1_UTF8STRING, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(o, 0))->type);
    X509_NAME_free(o);
}

// A name string of a type no directory string has, or a broken wide string,
// is refused.
TEST(CertX509, BadNameStringsAreRefused)
{
    struct Case {
        const char *hex;
        // The code separates a string whose length cannot fit its type, -2, from a wrong type or
        // an impossible character, -3. In the second row the BMPString has 3 bytes, which is not a
        // whole number of two-byte characters.
        int rc;
    } cases[] = {
        {"300d310b3009060355040304024a6f", -3},      // OCTET STRING value
        {"300e310c300a06035504031e03004a6f", -2},    // BMPString of an odd length
        {"300f310d300b06035504031e04d800004a", -3},  // BMPString with a lone surrogate
        {"300f310d300b06035504031c0400110000", -3},  // UniversalString past U+10FFFF
    };
    for (const Case &c : cases) {
        Bstream in = Hex_to_Bstr(c.hex);
        // The name starts with a value of its own, so the check after the failed decode can show
        // that it was left unchanged.
        Name n("CN=keep", Name::CommaSyntax);
        EXPECT_EQ(c.rc, n.Decode(in)) << c.hex;
        EXPECT_TRUE(n == Name("CN=keep", Name::CommaSyntax)) << c.hex;
    }
}

// Runs through each shorter prefix of a valid certificate, from empty to one byte missing. Decode
// must report an error for all of them.
TEST(CertX509, EveryTruncationAndLengthChangeFailsCleanly)
{
    std::vector<unsigned char> der = der_of(make_cert(rich_spec()).get());
    for (size_t n = 0; n < der.size(); ++n) {
        Bstream in(static_cast<int>(n), der.data());
        X509Cert out;
        ASSERT_LT(X509Cert::Decode(in, out), 0) << n;
    }
    // Growing the outer or TBS length by one would shift bytes between elements.
    for (size_t at : {size_t(3), size_t(7)}) {
        std::vector<unsigned char> bad = der;
        // Offsets 3 and 7 are the low length bytes of the outer and inner SEQUENCE. Both headers
        // are four bytes long here, 30 82 and two length bytes, since both contents are longer
        // than 255 bytes.
        bad[at]++;
        // The extra byte gives the longer outer length something to cover, so the decoder has to
        // notice the misplaced byte and not merely the end of the input.
        bad.push_back(0);
        Bstream in = B(bad);
        X509Cert out;
        EXPECT_LT(X509Cert::Decode(in, out), 0) << at;
    }
}

// A certificate matches when at least one of the given expectations holds. Null names and address
// 0 mean that nothing is asked, and asking for nothing gives no match.
TEST(CertX509, MatchingExpectations)
{
    std::vector<unsigned char> der = der_of(make_cert(rich_spec()).get());
    X509Cert *c = X509Cert_New(der.data(), static_cast<int>(der.size()));
    ASSERT_NE(nullptr, c);
    const char *dn = "serialNumber=42+CN=host.example.com,OU=Dev,O=Acme Ltd,ST=Some State,C=US";
    uint32_t ip = ntohl(inet_addr("10.0.0.1"));
    struct {
        const char *dn, *email, *dns;
        uint32_t ip;
        // Rows to note: DN comparison ignores case and the order of the parts within one RDN, a
        // prefix of a DNS name is not enough, and a right DNS name wins even beside a wrong DN and
        // email.
        int expected;
    } cases[] = {
        {dn, nullptr, nullptr, 0, 1},
        {"cn=HOST.example.com+serialNumber=42,OU=dev,O=acme ltd,ST=some state,C=us", nullptr, nullptr, 0, 1},
        {"CN=other,C=US", nullptr, nullptr, 0, 0},
        {nullptr, "ADMIN@example.com", nullptr, 0, 1},
        {nullptr, "admin@example.co", nullptr, 0, 0},
        {nullptr, nullptr, "host.example.COM", 0, 1},
        {nullptr, nullptr, "host.example", 0, 0},
        {nullptr, nullptr, nullptr, ip, 1},
        {nullptr, nullptr, nullptr, ip + 1, 0},
        {"CN=other", "nobody@x", "host.example.com", 0, 1},
        {nullptr, nullptr, nullptr, 0, 0},
    };
    for (auto &t : cases) {
        EXPECT_EQ(t.expected, X509Cert_Match(c, t.dn, t.email, t.dns, t.ip))
            << (t.dn ? t.dn : "") << (t.email ? t.email : "") << (t.dns ? t.dns : "") << t.ip;
        // The preset text shows that the buffer is written on a mismatch and left alone on a
        // match.
        char buf[300] = "untouched";
        EXPECT_EQ(t.expected, X509Cert_MatchDer(der.data(), static_cast<int>(der.size()), t.dn, t.email, t.dns,
                                                t.ip, buf, sizeof buf));
        if (t.expected)
            EXPECT_STREQ("untouched", buf);
        else
            EXPECT_STREQ("Certificate contains: DN = serialNumber=42+CN=host.example.com,OU=Dev,O=Acme Ltd,"
                         "ST=Some State,C=US , Email=admin@example.com , DNS=Host.Example.com , IP=10.0.0.1",
                         buf);
    }
    EXPECT_EQ(0, X509Cert_Match(nullptr, dn, nullptr, nullptr, 0));
    char buf[64];
    // Ten bytes cannot hold the certificate. The result -1 keeps unreadable input apart from 0, a
    // readable certificate that does not match.
    EXPECT_EQ(-1, X509Cert_MatchDer(der.data(), 10, dn, nullptr, nullptr, 0, buf, sizeof buf));
    EXPECT_STREQ("Bad Certificate format", buf);

    // The returned Name belongs to the caller and is released with NameFree, apart from the
    // certificate itself.
    Name *subject = X509Cert_Subject(c);
    ASSERT_NE(nullptr, subject);
    EXPECT_TRUE(*subject == c->Subject());
    NameFree(subject);
    EXPECT_EQ(static_cast<int>(der.size()), X509Cert_DerLength(c));
    EXPECT_EQ(0, memcmp(der.data(), X509Cert_Der(c), der.size()));
    EXPECT_EQ(0, X509Cert_DerLength(nullptr));
    // For a null certificate the start is the largest 32-bit signed value and the end is 0, so no
    // moment can fall inside its validity period.
    EXPECT_EQ(0x7fffffff, X509Cert_NotBefore(nullptr));
    EXPECT_EQ(0, X509Cert_NotAfter(nullptr));
    X509Cert_Free(c);
}

TEST(CertX509, PemArmourBothWays)
{
    Cert oc = make_cert(rich_spec());
    std::vector<unsigned char> der = der_of(oc.get());

    // OpenSSL's PEM read by our decoder.
    BIO *mem = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(mem, oc.get());
    char *pem = nullptr;
    long pemLen = BIO_get_mem_data(mem, &pem);
    // The text is copied here because pem points into the BIO's own memory, which goes away with
    // BIO_free. The line in front shows that the decoder skips text before the armour.
    std::string text = "preamble line\n" + std::string(pem, static_cast<size_t>(pemLen));
    BIO_free(mem);
    FILE *f = fmemopen(text.data(), text.size(), "r");
    Bstream decoded;
    ASSERT_EQ(0, Bstream_B64decode(decoded, f, "CERTIFICATE"));
    fclose(f);
    EXPECT_EQ(XX509(B(der)), XX509(decoded));

    // Our armour read by OpenSSL.
    char *buf = nullptr;
    size_t len = 0;
    f = open_memstream(&buf, &len);
    Bstream_B64encode(B(der), f, "CERTIFICATE");
    // The memory stream sets buf and len for certain only once it is flushed or closed, so this
    // has to come before they are used.
    fclose(f);
    // This BIO reads buf in place without copying it, so buf may be freed only after the PEM has
    // been read.
    mem = BIO_new_mem_buf(buf, static_cast<int>(len));
    X509 *back = PEM_read_bio_X509(mem, nullptr, nullptr, nullptr);
    BIO_free(mem);
    free(buf);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(XX509(B(der)), XX509(B(der_of(back))));
    X509_free(back);
}

// The certificate has an empty subject. If text that fails to parse were taken as an empty name,
// it would equal that subject and match by accident.
TEST(CertX509, UnparsableDnNeverMatchesEmptySubject)
{
    CertSpec s;
    s.key = rsa_key(1024);
    s.issuer = {{"CN", V_ASN1_PRINTABLESTRING, "CA"}};
    s.san = "DNS:only.example";
    std::vector<unsigned char> der = der_of(make_cert(s).get());
    X509Cert c(B(der));
    ASSERT_EQ(3, c.Version());
    ASSERT_EQ(0, c.Subject().RdnCount());
    EXPECT_EQ(0, X509Cert_Match(&c, "not a name", nullptr, nullptr, 0));
    EXPECT_EQ(0, X509Cert_Match(&c, "", nullptr, nullptr, 0));
    // A DN that cannot be parsed counts as not matching but does not stop the DNS name from being
    // tried.
    EXPECT_EQ(1, X509Cert_Match(&c, "not a name", nullptr, "ONLY.example", 0));
}
