// Byte streams, texts, hex and Base64 armour.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "nxcert/base64.h"
#include "nxcert/bstream.h"

namespace {

// Checks the byte stream, its string companion, the hex and file readers and the Base64 coder
// against literal results. Input enters through B and results come back through S as std::string,
// both with an explicit length, so zero bytes survive in either direction. The Base64 coder works
// on FILE streams, so encode and decode wrap it in memory streams and the tests handle plain text.
// In most tests one stream is changed step by step, so an expectation depends on the calls before
// it.
Bstream B(const std::string &s)
{
    return Bstream(static_cast<int>(s.size()), reinterpret_cast<const unsigned char *>(s.data()));
}

// An empty stream has a null Data() and length 0, which still makes an empty string here.
std::string S(const Bstream &b)
{
    return std::string(reinterpret_cast<const char *>(b.Data()), static_cast<size_t>(b.Length()));
}

// Runs the encoder into a memory stream and returns its text.
std::string encode(const Bstream &in, const char *label)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    Bstream_B64encode(in, f, label);
    // The stream sets buf and len when it is flushed or closed, so they may be read only after
    // this.
    fclose(f);
    std::string out(buf, len);
    // open_memstream allocates the buffer with malloc and leaves it to the caller; the copy above
    // must be taken first.
    free(buf);
    return out;
}

int decode(const std::string &text, Bstream &out, const char *label)
{
    // Mode "r" means nothing is written through the pointer, which is what makes casting away
    // const acceptable.
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    int rc = Bstream_B64decode(out, f, label);
    fclose(f);
    return rc;
}

// The process id keeps test processes that run at the same time from sharing a file.
std::string temp_path(const char *name)
{
    return ::testing::TempDir() + "/" + name + std::to_string(getpid());
}

} // namespace

TEST(CertBstream, FrontConsumptionPeekAndEdits)
{
    Bstream s = B("abcdef");
    unsigned char c = 0;
    // Peeking has a position of its own: three peeks walk over a, b and c while the front of the
    // stream stays at a.
    ASSERT_EQ(0, s.PeekByte(c));
    ASSERT_EQ(0, s.PeekByte(c));
    ASSERT_EQ(0, s.PeekByte(c));
    EXPECT_EQ('c', c);
    ASSERT_EQ(0, s.ReadByte(c));
    EXPECT_EQ('a', c);  // peeking did not consume
    ASSERT_EQ(0, s.PeekByte(c));
    EXPECT_EQ('b', c);  // the read reset the peek position
    // Five bytes are left after the read, so skipping six is refused as a whole and takes none of
    // them.
    EXPECT_EQ(-1, s.Skip(6));
    EXPECT_EQ("bcdef", S(s));
    EXPECT_EQ(0, s.Skip(2));
    // The argument is the number of bytes to drop from the end, not the length to keep: of "def",
    // dropping 4 fails and dropping 1 leaves "de".
    EXPECT_EQ(-1, s.Truncate(4));
    EXPECT_EQ(0, s.Truncate(1));
    EXPECT_EQ("de", S(s));
    EXPECT_EQ('e', s.LastByte());
    s.PopByte();
    s += B("xyz");  // appending after skip and truncate keeps only the live bytes
    EXPECT_EQ("dxyz", S(s));
    // Source and target are the same object, so the append must still read the old bytes while the
    // buffer grows.
    s += s;
    EXPECT_EQ("dxyzdxyz", S(s));

    Bstream empty;
    EXPECT_EQ(-1, empty.ReadByte(c));
    EXPECT_EQ(-1, empty.PeekByte(c));
    // The result 0 also stands for a real zero byte, so a caller has to check the length to tell
    // them apart.
    EXPECT_EQ(0, empty.LastByte());
    EXPECT_EQ(nullptr, empty.Data());
    EXPECT_EQ(0, empty.ToHexString().Length());
}

TEST(CertBstream, OrderingIsUnsignedAndShorterPrefixFirst)
{
    EXPECT_TRUE(B("ab") < B("abc"));
    EXPECT_FALSE(B("abc") < B("ab"));
    EXPECT_TRUE(B("abc") < B("abd"));
    // As signed characters 0x80 would be -128 and sort before 0x7f; DER sorting needs the unsigned
    // order.
    EXPECT_TRUE(B("\x7f") < B("\x80"));
    EXPECT_FALSE(B("abc") < B("abc"));
    EXPECT_TRUE(B("abc") == B("abc"));
    EXPECT_TRUE(B("abc") != B("abC"));
}

TEST(CertBstream, ReplaceDnSafeAndHex)
{
    EXPECT_EQ("x-y-z", S(B("x, y, z").Replace(B(", "), B("-"))));
    EXPECT_EQ("bba", S(B("aaaaa").Replace(B("aa"), B("b"))));  // left to right, never overlapping
    // An empty pattern matches nowhere and leaves the text as it is.
    EXPECT_EQ("abc", S(B("abc").Replace(B(""), B("q"))));
    EXPECT_TRUE(Bstream().IsDnSafe());
    EXPECT_TRUE(B("Joe Smith").IsDnSafe());
    for (const char *bad : {"a#", "a+b", "a,b", "a;b", "<", "a=b", ">"})
        EXPECT_FALSE(B(bad).IsDnSafe()) << bad;
    // The length 3 is given because the literal starts with a zero byte and would otherwise be an
    // empty string.
    EXPECT_STREQ("00ff7f", B(std::string("\x00\xff\x7f", 3)).ToHexString().Data());
    EXPECT_EQ(std::string("\x01\xab\xcd", 3), S(Hex_to_Bstr("01aBCd")));
    // An odd number of digits gives an empty stream, not the one whole byte "ab".
    EXPECT_EQ(0, Hex_to_Bstr("abc").Length());
}

TEST(CertBstream, FilesAreReadWholeWithZeroBytes)
{
    std::string path = temp_path("bstream");
    // The 14 counts the three inner zeros: 3 + 1 + 3 + 2 + 5. With the 70000 bytes added next the
    // file is longer than a 16-bit length can express.
    std::string data("one\0two\0\0three", 14);
    data += std::string(70000, 'z');
    ASSERT_EQ(static_cast<int>(data.size()), B(data).WriteToPath(path.c_str()));
    EXPECT_EQ(data, S(File_to_Bstr(path.c_str(), 0)));
    String text = File_to_String(path.c_str());
    EXPECT_EQ(static_cast<int>(data.size()), text.Length());
    EXPECT_EQ(0, memcmp(text.Data(), data.data(), data.size()));

    ASSERT_EQ(6, B("0aFf10").WriteToPath(path.c_str()));
    // With the second argument 1 the file holds hex digits, so six characters become three bytes.
    EXPECT_EQ(std::string("\x0a\xff\x10", 3), S(File_to_Bstr(path.c_str(), 1)));

    ASSERT_EQ(5, B("0aFf1").WriteToPath(path.c_str()));
    // The odd-length message goes to standard output, while the failed open further down reports
    // on standard error.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, File_to_Bstr(path.c_str(), 1).Length());
    EXPECT_EQ("File_to_Bstr: illegal length for HEXA file 5\n", testing::internal::GetCapturedStdout());

    unlink(path.c_str());
    EXPECT_EQ(0, File_to_Bstr(path.c_str(), 0).Length());
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, File_to_String(path.c_str()).Data());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("unable to open"));
}

TEST(CertString, ValueSemantics)
{
    String a("abc");
    String b(a);
    // The append must not reach a, from which b was copied.
    b += String("de");
    EXPECT_STREQ("abc", a.Data());
    EXPECT_STREQ("abcde", b.Data());
    EXPECT_EQ(5, b.Length());
    EXPECT_TRUE(a + String("de") == b);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(nullptr, String().Data());
    String z("a\0b", 3);
    EXPECT_EQ(3, z.Length());
    // Comparison goes by the full length of 3; stopping at the inner zero would make the two
    // equal.
    EXPECT_TRUE(z != String("a"));
}

TEST(CertBase64, EncodeLayout)
{
    EXPECT_EQ("\n", encode(Bstream(), nullptr));
    EXPECT_EQ("-----BEGIN X-----\n\n-----END X-----\n", encode(Bstream(), "X"));
    EXPECT_EQ("TWE=\n", encode(B("Ma"), nullptr));
    EXPECT_EQ("TQ==\n", encode(B("M"), nullptr));
    EXPECT_EQ("TWFu\n", encode(B("Man"), nullptr));
    // 48 bytes are 16 groups of three, so 64 characters and a full line. The 49th byte starts a
    // second line with its own padding.
    std::string s48 = encode(B(std::string(48, 'a')), nullptr);
    EXPECT_EQ(65u, s48.size());
    EXPECT_EQ(64u, s48.find('\n'));
    std::string s49 = encode(B(std::string(49, 'a')), nullptr);
    EXPECT_EQ(s48.substr(0, 64) + "\nYQ==\n", s49);
}

TEST(CertBase64, RoundTripsAllByteValuesAndLengths)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // Long enough to pass the 1024-byte gathering block several times.
    std::string big;
    // The i / 13 term shifts the pattern from one 1024-byte block to the next, so swapped blocks
    // would show.
    for (int i = 0; i < 5000; ++i)
        big += static_cast<char>(i * 7 + i / 13);
    for (const std::string &data : {std::string(), std::string("a"), std::string("ab"), all, big}) {
        // The cast gives both list elements the type const char *, without which the loop's list
        // has no single type.
        for (const char *label : {static_cast<const char *>(nullptr), "CERTIFICATE"}) {
            Bstream out;
            ASSERT_EQ(0, decode(encode(B(data), label), out, label)) << data.size();
            EXPECT_EQ(data, S(out)) << data.size();
        }
    }
}

TEST(CertBase64, ArmourAndBadInput)
{
    // Reused by all decodes below. "ManMan" following "Man" shows that a successful decode
    // replaces the old content.
    Bstream out;
    // Any BEGIN line, in any letter case, for the label "-----"; text before it is skipped.
    ASSERT_EQ(0, decode("junk\n-----begin Whatever-----\nTWFu\n-----END Whatever-----\n", out, "-----"));
    EXPECT_EQ("Man", S(out));
    ASSERT_EQ(0, decode("-----BEGIN CERTIFICATE-----\r\nTWFu\r\nTWFu\r\n-----END CERTIFICATE-----\r\n", out,
                        "CERTIFICATE"));
    EXPECT_EQ("ManMan", S(out));
    EXPECT_EQ(-1, decode("-----BEGIN OTHER-----\nTWFu\n", out, "CERTIFICATE"));
    EXPECT_EQ(-1, decode("", out, "X"));
    // A minus inside a quartet breaks it; at a quartet boundary it ends the data.
    EXPECT_EQ(-1, decode("TW-u\n", out, nullptr));
    ASSERT_EQ(0, decode("TWFu-TWFu\n", out, nullptr));
    EXPECT_EQ("Man", S(out));
    // An incomplete last quartet is dropped.
    ASSERT_EQ(0, decode("TWFuTW\n", out, nullptr));
    EXPECT_EQ("Man", S(out));
    // Lines longer than one piece are read in pieces.
    std::string data(300, 'q');
    std::string text = encode(B(data), nullptr);
    std::string oneLine;
    for (char c : text)
        if (c != '\n')
            oneLine += c;
    // 300 bytes make 400 characters, here on a single line.
    ASSERT_EQ(0, decode(oneLine + "\n", out, nullptr));
    EXPECT_EQ(data, S(out));
    for (int v = 0; v < 64; ++v)
        EXPECT_EQ(v, B64toInt(Int2B64(v)));
    // 64 is one past the alphabet and gives the letter for 0.
    EXPECT_EQ('A', Int2B64(64));
}
