// DER primitives, integers and object identifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nxcert/der.h"
#include "nxcert/objid.h"
#include "nxcert/pubkeys.h"

namespace {

// Checks the DER encoders and decoders, object identifiers and algorithm identifiers against
// encodings written out in hex. H turns such text into a stream and X turns a stream back, so
// expected and actual values are compared as readable hex. Decoders take what they read off the
// front of the stream, and the remaining length is checked along with the value. They report
// failure by a negative code, and several tests preset the output to see whether a decoder touched
// it. Registered identifier names are shared by the whole program, so names added in one test stay
// visible afterwards.
Bstream H(const char *hex)
{
    return Hex_to_Bstr(hex);
}

// The hex text of an empty stream has a null Data(), from which a std::string must not be built.
std::string X(const Bstream &b)
{
    String s = b.ToHexString();
    return s.Data() ? s.Data() : "";
}

// Registered during start-up, as a program's own table of identifiers would be.
const ObjId kEmailAddress("Email Address", 7, 1, 2, 840, 113549, 1, 9, 1);

} // namespace

TEST(CertDer, LengthAndIntegerEncodings)
{
    // Lengths up to 127 take one octet. Above that the first octet is 0x80 plus the number of
    // octets that follow, as few as possible: 256 is 82 01 00.
    struct {
        int n;
        const char *hex;
    } lengths[] = {{0, "00"}, {127, "7f"}, {128, "8180"}, {255, "81ff"}, {256, "820100"},
                   {65536, "83010000"}, {16777216, "8401000000"}, {0x7fffffff, "847fffffff"}};
    for (auto &c : lengths) {
        EXPECT_EQ(c.hex, X(asn1_der_encode_length(c.n))) << c.n;
        Bstream in = H(c.hex);
        EXPECT_EQ(c.n, asn1_der_decode_length(in)) << c.n;
        EXPECT_EQ(0, in.Length());
    }
    // A magnitude whose top bit is set gets a zero octet in front to stay positive: 128 is 02 02
    // 00 80, while 127 fits in one content octet.
    struct {
        unsigned v;
        const char *hex;
    } ints[] = {{0, "020100"}, {1, "020101"}, {127, "02017f"}, {128, "02020080"},
                {255, "020200ff"}, {256, "02020100"}, {0xffffffffu, "020500ffffffff"}};
    for (auto &c : ints) {
        EXPECT_EQ(c.hex, X(asn1_der_encode_integer(Bigint(c.v)))) << c.v;
        Bstream in = H(c.hex);
        // The preset 12345 is in none of the rows, so a decoder that returned 0 without storing a
        // value would be noticed.
        Bigint out(12345u);
        ASSERT_EQ(0, asn1_der_decode_integer(in, out));
        // The sign octet does not count towards the size: 00ffffffff has five content octets but
        // four of magnitude, and stays a plain value.
        EXPECT_FALSE(out.IsBig());
        EXPECT_EQ(c.v, out.Value());
    }
    // Five magnitude bytes make a large value that round-trips.
    Bstream in = H("02050100000000");
    Bigint big;
    ASSERT_EQ(0, asn1_der_decode_integer(in, big));
    EXPECT_TRUE(big.IsBig());
    // Bits counts whole bytes: five bytes give 40, although the value 2^32 needs just 33 bits.
    EXPECT_EQ(40, big.Bits());
    EXPECT_EQ("02050100000000", X(asn1_der_encode_integer(big)));
    // The leading 80 has its top bit set, so the five bytes are written as six, with a sign zero
    // in front.
    EXPECT_EQ("0206008000000000", X(asn1_der_encode_integer(Bigint(H("8000000000").Data(), 5))));
    EXPECT_TRUE(big == Bigint("0100000000"));
    // Leading zero bytes in the text are dropped before the size is judged, so this equals a small
    // value.
    EXPECT_TRUE(Bigint("00000000ff") == Bigint(255u));
}

TEST(CertDer, LengthErrors)
{
    // Length and error code share one return value. A length that does not fit a positive int must
    // therefore be refused: ffffffff would come out as -1 and look like an error code.
    struct {
        const char *hex;
        int rc;
    } cases[] = {
        {"80", 0},             // taken as 0
        {"85", -2},            // more than four length octets
        {"82ff", -4},          // too few octets left
        {"84ffffffff", -2},    // would read as negative
        {"", -4},
    };
    for (auto &c : cases) {
        Bstream in = H(c.hex);
        EXPECT_EQ(c.rc, asn1_der_decode_length(in)) << c.hex;
    }
    int len = 0;
    Bstream seq = H("3084ffffffff00");
    EXPECT_LT(asn1_der_decode_sequence(seq, len), 0);
    // The header promises five content bytes and three follow.
    Bstream longer = H("3005000000");
    EXPECT_EQ(-4, asn1_der_decode_sequence(longer, len));
}

TEST(CertDer, DecoderResultsTable)
{
    // In a BIT STRING the first content octet counts the unused bits at the end. 0 is accepted, 3
    // gives -6 because the result must be whole bytes, and 8, or 1 with no data after it, gives
    // -5.
    struct {
        const char *name;
        const char *hex;
        int rc;
        const char *content;  // expected output bytes when rc is 0
    } cases[] = {
        {"bitstring empty", "030100", 0, ""},
        {"bitstring bytes", "030300abcd", 0, "abcd"},
        {"bitstring unaligned", "030203ff", -6, nullptr},
        {"bitstring no octet", "0300", -5, nullptr},
        {"bitstring unused 8", "030208ff", -5, nullptr},
        {"bitstring lone unused", "030101", -5, nullptr},
        {"octetstring", "0402beef", 0, "beef"},
        {"octetstring wrong id", "0302beef", -3, nullptr},
        {"octetstring short", "0405beef", -4, nullptr},
        {"one octet", "04", -4, nullptr},
    };
    for (auto &c : cases) {
        Bstream in = H(c.hex);
        Bstream out = H("99");
        // rfind with start 0 can match only at the beginning, so the row's name selects the
        // decoder. A new row must keep the "bitstring" prefix to reach the right one.
        bool bit = std::string(c.name).rfind("bitstring", 0) == 0;
        int rc = bit ? asn1_der_decode_bitstring(in, out) : asn1_der_decode_octetstring(in, out);
        EXPECT_EQ(c.rc, rc) << c.name;
        if (c.rc == 0) {
            EXPECT_EQ(c.content, X(out)) << c.name;
            EXPECT_EQ(0, in.Length()) << c.name;
        } else {
            EXPECT_EQ("99", X(out)) << c.name << ": output touched on failure";
        }
    }
    // A wrong identifier consumes nothing.
    Bstream in = H("0402beef");
    Bigint v;
    EXPECT_EQ(-3, asn1_der_decode_integer(in, v));
    // All four bytes are still there, so a caller can try another type on the same stream.
    EXPECT_EQ(4, in.Length());

    Bstream nul = H("0500"), badnul = H("050100");
    EXPECT_EQ(0, asn1_der_decode_null(nul));
    EXPECT_EQ(-9, asn1_der_decode_null(badnul));

    // Starts at -1, which is neither of the two results, so both stores can be seen.
    int flag = -1;
    Bstream t = H("0101ff"), f = H("010100"), wide = H("01020000"), shortb = H("0101");
    EXPECT_EQ(0, asn1_der_decode_boolean(t, flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(0, asn1_der_decode_boolean(f, flag));
    EXPECT_EQ(0, flag);
    // A boolean has exactly one content octet: two give -2, and one that is announced but not
    // there gives -4.
    EXPECT_EQ(-2, asn1_der_decode_boolean(wide, flag));
    EXPECT_EQ(-4, asn1_der_decode_boolean(shortb, flag));

    Bstream s;
    // Every directory string type; the wide ones come back as UTF-8.
    for (const char *ok : {"130141", "140141", "160141", "0c0141", "120141", "1a0141", "1e020041", "1c0400000041"}) {
        // 1e020041 has two bytes per character and 1c0400000041 has four; both shrink to the
        // single byte 41.
        Bstream in2 = H(ok);
        EXPECT_EQ(0, asn1_der_decode_string(in2, s)) << ok;
        EXPECT_EQ("41", X(s)) << ok;
    }
    Bstream octets = H("040141");
    EXPECT_EQ(-3, asn1_der_decode_string(octets, s));
}

TEST(CertDer, ContextAndStructure)
{
    int present = -1, len = -1;
    Bstream in = H("a003020102");
    // a0 is 80 for the context class plus 20 for constructed plus tag number 0. Only this octet
    // and the length 03 are taken off.
    ASSERT_EQ(0, asn1_der_decode_context(in, 0, 1, present, len));
    EXPECT_EQ(1, present);
    EXPECT_EQ(3, len);
    EXPECT_EQ(3, in.Length());  // content left on the stream
    // The stream now starts with 02. A tag that is not there is no error: the call returns 0,
    // clears present and leaves the stream alone, which suits optional fields.
    ASSERT_EQ(0, asn1_der_decode_context(in, 0, 1, present, len));
    EXPECT_EQ(0, present);
    EXPECT_EQ(3, in.Length());

    EXPECT_EQ("a003020105", X(asn1_der_encode_context(0, 1, asn1_der_encode_integer(Bigint(5u)))));
    // Implicit tagging replaces the identifier octet, 02 by 82, where the explicit form above
    // wraps the whole element. The constructed bit is carried over, so a SEQUENCE 30 with tag 1
    // becomes a1.
    EXPECT_EQ("820105", X(asn1_der_encode_implicit(asn1_der_encode_integer(Bigint(5u)), 2)));
    EXPECT_EQ("a100", X(asn1_der_encode_implicit(asn1_der_encode_sequence(Bstream()), 1)));
    EXPECT_EQ("0101ff", X(asn1_der_encode_boolean(1)));
    EXPECT_EQ("0500", X(asn1_der_encode_null()));
    EXPECT_EQ("030200ff", X(asn1_der_encode_bitstring(H("ff"))));
    // 43 is 40 for the application class plus tag number 3, in place of the INTEGER identifier.
    EXPECT_EQ("430101", X(asn1_der_encode_application3(Bigint(1u))));

    // The answer is a code, not a truth value: 0 means a SEQUENCE, -1 another identifier and -4
    // too few bytes to tell.
    EXPECT_EQ(0, asn1_der_decode_is_sequence(H("3000")));
    EXPECT_EQ(-1, asn1_der_decode_is_sequence(H("3100")));
    EXPECT_EQ(-4, asn1_der_decode_is_sequence(H("30")));

    // SET OF members sorted as unsigned bytes, a shorter prefix first.
    DerSetOf set;
    for (const char *m : {"0402ffff", "040180", "0401ff", "04017f", "0402ff"})
        set.Add(H(m));
    // The length 10 is hex for 16: four members of three bytes and one of four. 0402ff is no whole
    // element; it is there as an exact prefix of 0402ffff.
    EXPECT_EQ("311004017f0401800401ff0402ff0402ffff", X(set.Encode()));

    EXPECT_STREQ("ASN.1 decoding error: bad UTCTime string", asn1_der_error_text(-8));
    // A code outside the table still gives a text, with the number in it.
    EXPECT_STREQ("ASN.1 decoding error: unknown error code -10", asn1_der_error_text(-10));
}

TEST(CertObjId, CallersRegisterNamesOfTheirOwn)
{
    // A name registered before the program's own code runs.
    EXPECT_STREQ("1.2.840.113549.1.9.1", kEmailAddress.ToDotted().Data());
    EXPECT_STREQ("Email Address", ObjId("1.2.840.113549.1.9.1").ToName().Data());

    // One registered later, with a component of 32 bits; the registering
    // object is an ordinary identifier.
    ObjId dnQualifier("DN Qualifier", 4, 2, 5, 4, 46);
    // The second argument is the number of components that follow, here 3; it has to match the
    // list.
    ObjId large("Private Arc", 3, 1, 3, 4294967295u);
    EXPECT_TRUE(dnQualifier == ObjId("2.5.4.46"));
    EXPECT_STREQ("DN Qualifier", ObjId("2.5.4.46").ToName().Data());
    EXPECT_STREQ("Private Arc", ObjId("1.3.4294967295").ToName().Data());
    // The first two components share one octet: 2 * 40 + 5 = 85, which is hex 55. Then come 4 and
    // 46, hex 2e.
    EXPECT_EQ("060355042e", X(asn1_der_encode_objid(dnQualifier)));
    Bstream in = H("060355042e");
    ObjId decoded;
    ASSERT_EQ(0, asn1_der_decode_objid(in, decoded));
    // The name is found by value, so an identifier that came from DER has it too.
    EXPECT_STREQ("DN Qualifier", decoded.ToName().Data());

    // A value that already has a name keeps it, and the built-in identifiers
    // are the ones that registered themselves.
    ObjId again("Another Common Name", 4, 2, 5, 4, 3);
    EXPECT_STREQ("Common Name", ObjId("2.5.4.3").ToName().Data());
    EXPECT_TRUE(KnownOid(Oid::CommonName) == again);
    EXPECT_STREQ("Bad OID", KnownOid(Oid::BadOid).ToName().Data());
    // The bad identifier has a name but no components, so Count() == 0 is the test for a failed
    // parse.
    EXPECT_EQ(0, KnownOid(Oid::BadOid).Count());
    EXPECT_STREQ("1.2.840.113549.1.1.5", KnownOid(Oid::RsaWithSha1).ToDotted().Data());
    EXPECT_STREQ("1.3.14.3.2.29", KnownOid(Oid::RsaWithSha1Oiw).ToDotted().Data());
    EXPECT_STREQ("2.16.840.1.101.2.1.1.20", KnownOid(Oid::FortezzaKeaAndDsa).ToDotted().Data());
    EXPECT_STREQ("Fortezza KEA and DSA", ObjId("2.16.840.1.101.2.1.1.20").ToName().Data());

    // Unregistered values still print in the dotted form.
    EXPECT_STREQ("2.5.4.47", ObjId("2.5.4.47").ToName().Data());
}

TEST(CertObjId, DottedTextNamesAndEncoding)
{
    EXPECT_STREQ("Common Name", ObjId("2.5.4.3").ToName().Data());
    EXPECT_STREQ("1.2.3", ObjId("1.2.3").ToName().Data());
    EXPECT_STREQ("Bad OID", ObjId("").ToName().Data());
    // One bad component empties the whole identifier instead of keeping the part before it; a
    // single trailing dot is tolerated.
    EXPECT_EQ(0, ObjId("1..2").Count());
    EXPECT_EQ(0, ObjId("1.x").Count());
    EXPECT_TRUE(ObjId("1.2.") == ObjId("1.2"));
    EXPECT_STREQ("RSA with SHA1", ObjId("1.3.14.3.2.29").ToName().Data());
    EXPECT_STREQ("4294967295.1", ObjId("4294967295.1").ToDotted().Data());
    // Dotted text takes components up to 32 bits, and this one is just above.
    EXPECT_EQ(0, ObjId("4294967296.1").Count());

    // The first octets hold 40 * first + second: 1.0 gives 40, hex 28. For 2.999 that is 1079 = 8
    // * 128 + 55, written in groups of seven bits as 88 37, with the top bit set on each octet but
    // the last.
    struct {
        const char *dotted;
        const char *hex;
    } cases[] = {
        {"1.2.840.113549.1.1.1", "06092a864886f70d010101"},
        {"2.5.4.0", "0603550400"},
        {"2.5.4.3", "0603550403"},
        {"0.39", "060127"},
        {"1.0", "060128"},
        {"2.1", "060151"},
        {"2.999.3", "0603883703"},
        {"1.2.4294967295", "06062a8fffffff7f"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(c.hex, X(asn1_der_encode_objid(ObjId(c.dotted)))) << c.dotted;
        Bstream in = H(c.hex);
        ObjId out;
        ASSERT_EQ(0, asn1_der_decode_objid(in, out)) << c.dotted;
        EXPECT_STREQ(c.dotted, out.ToDotted().Data());
        EXPECT_EQ(0, in.Length());
    }
    // The first starts a sub-identifier with 80, a padding zero; the other two end on an octet
    // whose top bit says that more follows.
    for (const char *bad : {"06028001", "060181", "0603550483"}) {
        Bstream in = H(bad);
        ObjId out;
        EXPECT_EQ(-7, asn1_der_decode_objid(in, out)) << bad;
        EXPECT_EQ(0, out.Count());
    }
    // A sub-identifier above 32 bits becomes a large component.
    Bstream in = H("06062a9080808000");
    ObjId out;
    ASSERT_EQ(0, asn1_der_decode_objid(in, out));
    ASSERT_EQ(3, out.Count());
    // 90 80 80 80 00 is 16 followed by four zero groups of seven bits, so 2^32, the first value
    // beyond 32 bits.
    EXPECT_TRUE(out.Component(2).IsBig());
    EXPECT_EQ("06062a9080808000", X(asn1_der_encode_objid(out)));

    EXPECT_TRUE(IsRsaAlgorithm(KnownOid(Oid::RsaWithSha1Oiw)));
    EXPECT_TRUE(IsRsaAlgorithm(ObjId("1.2.840.113549.1.1.1")));
    // It shares the prefix 1.2.840.113549.1.1 with the two above, so the check goes by the whole
    // identifier.
    EXPECT_FALSE(IsRsaAlgorithm(ObjId("1.2.840.113549.1.1.11")));
    EXPECT_TRUE(IsDsaAlgorithm(ObjId("1.3.14.3.2.13")));
    EXPECT_TRUE(IsDhAlgorithm(ObjId("1.2.840.113549.1.3")));
    EXPECT_TRUE(IsFortezzaAlgorithm(ObjId("2.16.840.1.101.2.1.1.20")));
}

TEST(CertAlgorithmIdentifier, ParametersKeptRaw)
{
    AlgorithmIdentifier none(KnownOid(Oid::RsaEncryption));
    // Without parameters given, the encoder writes a NULL, 05 00. The identifier takes 11 bytes
    // and the NULL 2, hence the length 0d.
    EXPECT_EQ("300d06092a864886f70d0101010500", X(none.Encode()));
    Bstream in = H("300d06092a864886f70d0101010500" "ff");
    AlgorithmIdentifier a;
    ASSERT_EQ(0, a.Decode(in));
    EXPECT_TRUE(a.Algorithm() == KnownOid(Oid::RsaEncryption));
    EXPECT_EQ("0500", X(a.Parameters()));
    // The byte after the SEQUENCE stays for the caller.
    EXPECT_EQ("ff", X(in));
    // Parameters of any shape are kept as they stood.
    Bstream odd = H("300a06032a0304" "0403010203");
    ASSERT_EQ(0, a.Decode(odd));
    EXPECT_EQ("0403010203", X(a.Parameters()));
    // An identifier running past its SEQUENCE is refused.
    Bstream over = H("3003060355040300");
    // The SEQUENCE holds three bytes but the identifier inside needs five. The bytes do exist on
    // the stream, so the decoder has to check against the SEQUENCE and not just the stream's end.
    EXPECT_LT(a.Decode(over), 0);

    testing::internal::CaptureStdout();
    // The parameter is the INTEGER 255, and for this algorithm it is printed as a key size.
    AlgorithmIdentifier(KnownOid(Oid::RsaEncryption), H("020200ff")).Print();
    EXPECT_EQ("RSA Encryption, key size = 255 bits\n", testing::internal::GetCapturedStdout());
}
