// Distinguished names, UTCTime and alternative names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cert_openssl.h"
#include "nxcert/altname.h"
#include "nxcert/certtime.h"
#include "nxcert/der.h"
#include "nxcert/name.h"

namespace {

// Checks distinguished names, UTCTime values and alternative names, in text and in DER. Names are
// built from either text syntax, compared, encoded and decoded, and OpenSSL reads the same bytes
// as an independent check. T and XNames turn results into std::string for comparison. Failure is
// part of what is tested: bad text gives an empty name, while a failed DER decode leaves the
// target object as it was.
std::string T(const String &s)
{
    return s.Data() ? s.Data() : "";
}

std::string XNames(const Bstream &b)
{
    return T(b.ToHexString());
}

} // namespace

TEST(CertName, SlashAndCommaSyntaxes)
{
    Name slash("/C=US/O=Acme/CN=Joe", Name::SlashSyntax);
    ASSERT_EQ(3, slash.RdnCount());
    // The parts are kept in DER order, country first. The slash form prints them in that order and
    // the comma form in reverse, so At(0) is the last part of a comma text.
    EXPECT_EQ("CN=Joe,O=Acme,C=US", T(slash.ToText(Name::CommaSyntax)));
    EXPECT_EQ("/C=US/O=Acme/CN=Joe", T(slash.ToText(Name::SlashSyntax)));
    EXPECT_EQ("Joe", T(slash.CommonName()));

    Name comma("CN=Joe+OU=Dev,O=Acme,C=US", Name::CommaSyntax);
    ASSERT_EQ(3, comma.RdnCount());
    EXPECT_EQ("US", T(comma.At(0).Find(KnownOid(Oid::CountryName)).ToString()));
    ASSERT_EQ(2, comma.At(2).Count());
    EXPECT_EQ("Dev", T(comma.At(2).Find(KnownOid(Oid::OrganizationUnit)).ToString()));
    EXPECT_EQ("CN=Joe+OU=Dev,O=Acme,C=US", T(comma.ToText(Name::CommaSyntax)));

    // Quoting, escapes, blanks, ";" and case-blind keywords, dotted types.
    Name q(" cn = \"Doe, John\" ; ou=a\\,b , 2.5.4.4=Smith,c=US", Name::CommaSyntax);
    ASSERT_EQ(3, q.RdnCount());
    EXPECT_EQ("Doe, John", T(q.CommonName()));
    EXPECT_EQ("a,b", T(q.Find(KnownOid(Oid::OrganizationUnit)).ToString()));
    EXPECT_EQ("2.5.4.4=Smith", T(q.At(1).ToText("+")));

    // A slash at the very end starts no new part and stays in the value.
    EXPECT_EQ("a/", T(Name("/CN=a/", Name::SlashSyntax).CommonName()));
    EXPECT_EQ(2, Name("/OU=x/TI=boss", Name::SlashSyntax).RdnCount());
}

TEST(CertName, BadTextGivesEmptyName)
{
    // An unknown keyword, or a text without its leading slash, empties the whole name: in the last
    // one the valid C=US is lost as well.
    for (const char *slash : {"/X=1", "C=US", "/C=US/Q=1"})
        EXPECT_EQ(0, Name(slash, Name::SlashSyntax).RdnCount()) << slash;
    for (const char *comma : {"", "CN", ",CN=a", "C N=x", "1.x=y", "CN=\"open",
                              "CN=1+O=2+OU=3+L=4+C=5+ST=6"})
        EXPECT_EQ(0, Name(comma, Name::CommaSyntax).RdnCount()) << comma;
    // Five values in one relative name are accepted; the sixth in the list above empties the name.
    EXPECT_EQ(1, Name("CN=1+O=2+OU=3+L=4+C=5", Name::CommaSyntax).RdnCount());
    // 7 is neither of the two syntaxes, which also gives an empty name.
    EXPECT_EQ(0, Name("CN=x", 7).RdnCount());
    // The pointer helper turns an empty result into null, so its callers test the pointer and not
    // the count.
    EXPECT_EQ(nullptr, NameFromText("/X=1", Name::SlashSyntax));
}

TEST(CertName, EqualityAndCStyleHelpers)
{
    EXPECT_TRUE(Name("CN=Joe,O=ACME", Name::CommaSyntax) == Name("cn=joe,o=acme", Name::CommaSyntax));
    // Letter case is ignored but the order of relative names counts. Inside one relative name the
    // order does not count, as the a+b case below shows.
    EXPECT_FALSE(Name("CN=Joe,O=ACME", Name::CommaSyntax) == Name("O=ACME,CN=Joe", Name::CommaSyntax));
    EXPECT_FALSE(Name("CN=Joe", Name::CommaSyntax) == Name("CN=Jo", Name::CommaSyntax));
    EXPECT_TRUE(Name("CN=a+O=b", Name::CommaSyntax) == Name("O=b+CN=a", Name::CommaSyntax));
    // Each text may be in its own syntax; both are brought to the same stored order before they
    // are compared.
    EXPECT_EQ(1, NameTextsEqual("CN=Joe,O=Acme,C=US", "/C=us/O=acme/CN=JOE"));
    EXPECT_EQ(0, NameTextsEqual("CN=Joe,O=Acme,C=US", "/C=US/O=Acme"));

    // The caller owns the returned name and hands it back with NameFree.
    Name *n = NameFromText("CN=Joe,O=Acme", Name::CommaSyntax);
    ASSERT_NE(nullptr, n);
    char buf[64];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(buf, NameToText(n, buf, sizeof buf));
    EXPECT_STREQ("CN=Joe,O=Acme", buf);
    memset(buf, 'x', sizeof buf);
    // With size 4, "CN=J" fills the space and the fifth byte stays x, so cut text must not be used
    // as a C string.
    NameToText(n, buf, 4);
    EXPECT_EQ(0, memcmp(buf, "CN=Jx", 5));  // cut copy without its NUL
    EXPECT_EQ(nullptr, NameToText(nullptr, buf, 4));
    EXPECT_EQ(nullptr, NameToText(n, buf, 0));
    EXPECT_EQ(1, NameEqual(n, n));
    EXPECT_EQ(0, NameEqual(n, nullptr));
    NameFree(n);

    EXPECT_EQ(0, NameCommonNameFromText("CN=Joe,O=Acme", buf, 4));
    EXPECT_STREQ("Joe", buf);
    // "Joe" needs four bytes with its NUL. Unlike NameToText, this helper refuses a buffer that is
    // too small instead of cutting the text.
    EXPECT_EQ(-1, NameCommonNameFromText("CN=Joe,O=Acme", buf, 3));
    EXPECT_EQ(-1, NameCommonNameFromText("O=Acme", buf, sizeof buf));
    EXPECT_EQ(-1, NameCommonNameFromText("bad", buf, sizeof buf));
}

TEST(CertName, DerRoundTripAndOpenSslReading)
{
    Name n("CN=Joe+OU=Dev,O=Acme Ltd,L=Springfield,ST=Somewhere,C=US", Name::CommaSyntax);
    Bstream der = n.Encode();
    // d2i_X509_NAME moves the pointer it is given, so it gets a copy and der keeps its own.
    const unsigned char *p = der.Data();
    X509_NAME *o = d2i_X509_NAME(nullptr, &p, der.Length());
    ASSERT_NE(nullptr, o);
    // OpenSSL reads the same text (its reversed form also reverses inside the
    // two-value relative name) and writes the same sorted SET back.
    EXPECT_EQ("OU=Dev+CN=Joe,O=Acme Ltd,L=Springfield,ST=Somewhere,C=US", certtest::openssl_name_text(o));
    unsigned char *re = nullptr;
    int relen = i2d_X509_NAME(o, &re);
    EXPECT_EQ(XNames(der), XNames(Bstream(relen, re)));
    // With a null pointer passed in, OpenSSL allocated the output itself, so it must be released
    // with OpenSSL's own function.
    OPENSSL_free(re);
    X509_NAME_free(o);

    Bstream in = der + Hex_to_Bstr("abcd");
    Name back;
    ASSERT_EQ(0, back.Decode(in));
    EXPECT_TRUE(back == n);
    // Decode takes just the name and leaves the two bytes behind it on the stream.
    EXPECT_EQ("abcd", XNames(in));
    Name *fromDer = NameFromDer(der.Data(), der.Length());
    ASSERT_NE(nullptr, fromDer);
    EXPECT_TRUE(*fromDer == n);
    NameFree(fromDer);
    // An empty SEQUENCE holds no relative names, and the pointer helper returns null for it.
    EXPECT_EQ(nullptr, NameFromDer(Hex_to_Bstr("3000").Data(), 2));
}

TEST(CertName, BadDerLeavesNameUnchanged)
{
    struct {
        const char *hex;
        int rc;
    } cases[] = {
        {"310b300906035504030c024a6f", -3},           // not a SEQUENCE
        {"300d310b3009060355040304024a6f", -3},       // OCTET STRING value
        {"300d310b300906035504031302", -4},           // value runs off the end
        {"3006310a30080603550403", -4},               // SET longer than the name
        {"300e310c300906035504031302414243", -4},     // attribute longer than its SET
    };
    // One name serves all rows. It must still read "keep" after each of them, so a decoder may not
    // store parts before the whole name has proved good.
    Name n("CN=keep", Name::CommaSyntax);
    for (auto &c : cases) {
        Bstream in = Hex_to_Bstr(c.hex);
        EXPECT_EQ(c.rc, n.Decode(in)) << c.hex;
        EXPECT_EQ("keep", T(n.CommonName())) << c.hex;
    }
}

TEST(CertTime, UtcTimeCodec)
{
    Time t(2002, 3, 12, 15, 30, 7);
    EXPECT_EQ("15:30:07, 03/12/2002 GMT", T(t.ToString()));
    EXPECT_EQ("170d" + XNames(Bstream("020312153007Z")), XNames(asn1_der_encode_utctime(t)));
    // Two-digit years from 80 on belong to the 1900s and those below to the 2000s: 80 is 1980 and
    // 79 is 2079. Seconds may be left out and count as 0. A zone is required, but an offset is not
    // applied: 0203121530+0130 stays 15:30.
    struct {
        const char *text;
        int rc;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    } cases[] = {
        {"0203121530Z", 0, 2002, 3, 12, 15, 30, 0},
        {"020312153007Z", 0, 2002, 3, 12, 15, 30, 7},
        {"800101000000Z", 0, 1980, 1, 1, 0, 0, 0},
        {"791231235959Z", 0, 2079, 12, 31, 23, 59, 59},
        {"0203121530+0130", 0, 2002, 3, 12, 15, 30, 0},
        {"020312153007-0800", 0, 2002, 3, 12, 15, 30, 7},
        {"021312153007Z", -8},
        {"020332153007Z", -8},
        {"020312243007Z", -8},
        {"020312156007Z", -8},
        {"020312153060Z", -8},
        {"020312153007X", -8},
        {"0203121530", -8},
        {"02031215300Z", -8},
        {"0a0312153007Z", -8},
        {"020312153007Z00000", -8},
    };
    for (auto &c : cases) {
        Bstream in = Bstream("\x17") + asn1_der_encode_length(static_cast<int>(strlen(c.text))) + Bstream(c.text);
        // A date found in none of the rows, so that a failed decode can be seen to leave it alone.
        Time out(1, 1, 1, 1, 1, 1);
        EXPECT_EQ(c.rc, asn1_der_decode_utctime(in, out)) << c.text;
        if (c.rc == 0)
            EXPECT_TRUE(out == Time(c.year, c.month, c.day, c.hour, c.minute, c.second)) << c.text;
        else
            EXPECT_TRUE(out == Time(1, 1, 1, 1, 1, 1)) << c.text;
    }
    // Tag 18 is GeneralizedTime, with 15 characters for its four-digit year. It is refused by its
    // identifier alone, even though the date is valid.
    Bstream general = Hex_to_Bstr("180f") + Bstream("20500101000000Z");
    Time out;
    EXPECT_EQ(-3, asn1_der_decode_utctime(general, out));

    EXPECT_TRUE(Time(2002, 3, 12, 15, 30, 7) < Time(2002, 3, 12, 15, 31, 0));
    EXPECT_TRUE(Time(2003, 1, 1, 0, 0, 0) > Time(2002, 12, 31, 23, 59, 59));
    EXPECT_TRUE(Time(2002, 3, 12, 15, 30, 7) <= t);
    EXPECT_EQ(1015947007, t.ToTimeT());  // independent of the host's time zone
    // 2208988800 is the number of seconds from 1900 to 1970. The sum, 3224935807, is beyond a
    // signed 32-bit value, hence the unsigned constants.
    EXPECT_EQ(1015947007u + 2208988800u, t.SecondsSince1900());
    Time now = Time::Now();
    // The clock is read twice, so a small difference is allowed.
    EXPECT_LE(std::abs(static_cast<long>(now.ToTimeT() - time(nullptr))), 2L);
}

TEST(CertAltNames, EntriesEncodingAndPrinting)
{
    AltNames list;
    // An empty list encodes to no bytes at all, not to an empty SEQUENCE 30 00.
    EXPECT_EQ(0, list.Encode().Length());
    testing::internal::CaptureStdout();
    list.Print();
    EXPECT_EQ("Empty\n", testing::internal::GetCapturedStdout());

    const unsigned char ip[4] = {10, 0, 0, 1};
    uint32_t addr;
    // Copying the bytes keeps them in network order in memory whatever the host's byte order, so
    // addr has a different numeric value on different hosts.
    memcpy(&addr, ip, 4);
    list.Append(AltName(AltName::Email, "a@b.c", 0));
    list.Append(AltName(addr));
    // A type given by its number alone is stored and encoded like the others, but is printed as
    // type and length, 8 for this text.
    list.Append(AltName(6, "http://x", 0));
    // Appending null adds nothing, so the count stays 3.
    list.Append(nullptr);
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ(addr, list.At(1).IpAddress());
    EXPECT_EQ(-1, list.At(0).IpAddress());
    testing::internal::CaptureStdout();
    list.Print();
    EXPECT_EQ("\tEmail: a@b.c\n\tIP: 10.0.0.1\n\tType 6 Length 8\n", testing::internal::GetCapturedStdout());

    Bstream der = list.Encode();
    // OpenSSL reads the same three GeneralNames.
    const unsigned char *p = der.Data();
    GENERAL_NAMES *g = d2i_GENERAL_NAMES(nullptr, &p, der.Length());
    ASSERT_NE(nullptr, g);
    ASSERT_EQ(3, sk_GENERAL_NAME_num(g));
    EXPECT_EQ(GEN_EMAIL, sk_GENERAL_NAME_value(g, 0)->type);
    EXPECT_EQ(GEN_IPADD, sk_GENERAL_NAME_value(g, 1)->type);
    EXPECT_EQ(GEN_URI, sk_GENERAL_NAME_value(g, 2)->type);
    GENERAL_NAMES_free(g);

    AltNames back;
    ASSERT_EQ(0, back.Decode(der));
    ASSERT_EQ(3, back.Count());
    EXPECT_STREQ("a@b.c", back.At(0).Value());
    EXPECT_EQ(addr, back.At(1).IpAddress());
}

TEST(CertAltNames, DecodeSkipsConstructedAndRefusesOthers)
{
    // directoryName [4] (constructed) between two DNS names is skipped.
    Bstream in = Hex_to_Bstr("300f" "820161" "a4053003310100" "820162" "8000");
    AltNames out;
    ASSERT_EQ(0, out.Decode(in));
    // The four elements take 3 + 7 + 3 + 2 = 15 bytes, the length 0f. The constructed one is
    // stepped over, and the last, 80 00, is kept as an entry with an empty value.
    ASSERT_EQ(3, out.Count());
    EXPECT_STREQ("a", out.At(0).Value());
    EXPECT_STREQ("b", out.At(1).Value());
    EXPECT_EQ(0, out.At(2).Length());
    // In order: an identifier outside the context class, the multi-octet tag form, a value longer
    // than the list, a list ending inside its entry, and a list longer than the stream.
    for (const char *bad : {"3003040161", "30039f0161", "3003820561", "3002820161", "30038201"}) {
        Bstream b = Hex_to_Bstr(bad);
        // Each row starts from a fresh copy with three entries, and a failed decode must leave all
        // three.
        AltNames keep = out;
        EXPECT_LT(keep.Decode(b), 0) << bad;
        EXPECT_EQ(3, keep.Count()) << bad;
    }
}
