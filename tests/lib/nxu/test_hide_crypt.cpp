/*
 * Checks a byte scrambler, a password scrambler that writes hex digits, and DES crypt(3). The
 * scramblers are tested mainly by round trips, the password one through helpers that size their
 * buffers from the limit passed. Crypt results are held against known hashes and, where
 * NX_HAVE_LIBCRYPT is set, against the system's crypt. The DES block functions share a key, so
 * nx_crypt_setkey has to run before nx_crypt_encrypt.
 */
#include "nxu/crypt.h"
#include "nxu/nxhide.h"
#include "nxu/passwd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef NX_HAVE_LIBCRYPT
#include <crypt.h>
#endif

namespace {

// ---- hidden attributes scrambler ----

TEST(Nxhide, RoundTripInPlaceAndRestartsEachCall)
{
    // sizeof counts the closing NUL, so n is 23. The embedded zero byte calls for memcmp, as a
    // string comparison would stop there.
    const unsigned char plain[] = "shared secret \x00\xff bytes";
    const int n = sizeof plain;
    unsigned char once[sizeof plain], again[sizeof plain];
    nxhide_buffer(once, plain, n);
    nxhide_buffer(again, plain, n);
    EXPECT_EQ(std::memcmp(once, again, n), 0);      // same keystream every call
    EXPECT_NE(std::memcmp(once, plain, n), 0);
    nxunhide_buffer(once, once, n);                 // in place, back again
    EXPECT_EQ(std::memcmp(once, plain, n), 0);

    // The keystream does not fall into a short cycle: scrambled zeros differ.
    std::vector<unsigned char> zeros(64, 0), ks(64);
    nxhide_buffer(ks.data(), zeros.data(), 64);
    int distinct = 0;
    for (int i = 1; i < 64; ++i)
        distinct += ks[i] != ks[i - 1];
    EXPECT_GT(distinct, 32);
}

// ---- password scrambler ----

std::string hide(const char *pw, int max)
{
    // Each password character becomes two digits, plus one NUL at the end: 255 bytes for a limit
    // of 127. The '#' filling makes an empty result proof that a terminator was written.
    std::vector<char> out(2 * static_cast<size_t>(max) + 1, '#');
    passwd_hide(out.data(), pw, max);
    return out.data();
}

std::string unhide(const std::string &stored, const char *version, int max = 255)
{
    std::vector<char> out(static_cast<size_t>(max) + 1, '#');
    passwd_unhide(out.data(), stored.c_str(), version, max);
    return out.data();
}

TEST(Passwd, RoundTripAndVersions)
{
    std::string h1 = hide("Secr3t!", 127);
    EXPECT_EQ(h1, hide("Secr3t!", 127));
    EXPECT_EQ(h1.size(), 14u);
    EXPECT_EQ(h1.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(unhide(h1, "1"), "Secr3t!");
    EXPECT_EQ(unhide(h1, ""), h1);        // stored in clear: unchanged
    EXPECT_EQ(unhide(h1, "2"), h1);
    EXPECT_EQ(unhide(h1, nullptr), h1);
    EXPECT_EQ(unhide(h1 + "7", "1"), "Secr3t!");   // a lone last digit is ignored

    char out[8] = "xxxxxxx";
    EXPECT_EQ(passwd_unhide(out, nullptr, "1", 7), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(hide(nullptr, 10), "");
    EXPECT_EQ(hide("", 10), "");
}

TEST(Passwd, LowNibbleIsWrittenFirst)
{
    // "A" and "@" differ only in bit 0 and meet the same keystream byte, so
    // only the first digit of the pair may differ.
    std::string a = hide("A", 1), b = hide("@", 1);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    // And bit 4 lives in the second digit.
    std::string q = hide("Q", 1);
    EXPECT_EQ(q[0], a[0]);
    EXPECT_NE(q[1], a[1]);
}

TEST(Passwd, LimitsAreHonouredWithoutFixedBuffers)
{
    std::string longpw(2000, 'k');
    EXPECT_EQ(hide(longpw.c_str(), 4).size(), 8u);
    EXPECT_EQ(hide(longpw.c_str(), 4), hide("kkkk", 4));

    // Longer than any buffer the stored form used to be gathered in.
    std::string h = hide(longpw.c_str(), 2000);
    ASSERT_EQ(h.size(), 4000u);
    EXPECT_EQ(unhide(h, "1", 2000), longpw);

    // The output limit cuts decoded and copied texts alike, and writes no further.
    std::vector<char> out(6, '#');
    // A limit of 5 allows five characters and the NUL, at indexes 0 to 5. The '!' at index 6 would
    // change if either path wrote one byte too far.
    out.push_back('!');
    EXPECT_EQ(passwd_unhide(out.data(), h.c_str(), "1", 5), 5);
    EXPECT_STREQ(out.data(), "kkkkk");
    EXPECT_EQ(out[6], '!');
    EXPECT_EQ(passwd_unhide(out.data(), "plaintext", "0", 5), 5);
    EXPECT_STREQ(out.data(), "plain");
    EXPECT_EQ(out[6], '!');
}

// ---- crypt(3) ----

TEST(Crypt, PublishedVectors)
{
    struct Case {
        const char *pw, *salt, *hash;
    } cases[] = {
        {"test", "ab", "abgOeLfPimXQo"},
        {"password", "aa", "aajfMKNH1hTm2"},
        {"", "ab", "abmF1QH4PEr.E"},
        {"12345678901", "zZ", "zZYQyo/kK5WTQ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pw);
        const char *r = nx_crypt(c.pw, c.salt);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, c.hash);
    }
}

TEST(Crypt, DesBlockKnownAnswerAndInverse)
{
    // Key 133457799BBCDFF1, plaintext 0123456789ABCDEF -> 85E813540F0AB405.
    auto bits = [](uint64_t v, char *out) {
        // The most significant bit goes first, one per char, as the numbers 0 and 1 and not as
        // digits: the leading key byte 0x13 becomes 0 0 0 1 0 0 1 1.
        for (int i = 0; i < 64; ++i)
            out[i] = static_cast<char>((v >> (63 - i)) & 1);
    };
    auto value = [](const char *in) {
        uint64_t v = 0;
        for (int i = 0; i < 64; ++i)
            v = (v << 1) | static_cast<uint64_t>(in[i]);
        return v;
    };
    char key[64], block[64];
    bits(0x133457799BBCDFF1ull, key);
    bits(0x0123456789ABCDEFull, block);
    // This key serves both calls that follow. They work on block in place, and a second argument
    // of 1 decrypts.
    nx_crypt_setkey(key);
    nx_crypt_encrypt(block, 0);
    EXPECT_EQ(value(block), 0x85E813540F0AB405ull);
    nx_crypt_encrypt(block, 1);
    EXPECT_EQ(value(block), 0x0123456789ABCDEFull);
}

TEST(Crypt, KeyIsFirstEightCharactersOfSevenBits)
{
    // Copying the result into a string at once keeps the comparison valid even if a later call
    // reuses the storage.
    std::string a = nx_crypt("12345678", "Xy");
    EXPECT_EQ(a, nx_crypt("12345678and more", "Xy"));
    EXPECT_NE(a, nx_crypt("1234567", "Xy"));
    std::string lower = nx_crypt("abc", "..");
    EXPECT_EQ(lower, nx_crypt("\xe1\xe2\xe3", ".."));   // the eighth bit is dropped
}

TEST(Crypt, OneCharacterSaltAndBadSalts)
{
    std::string one = nx_crypt("secret", "q");
    ASSERT_EQ(one.size(), 13u);
    EXPECT_EQ(one[0], 'q');
    EXPECT_EQ(one[1], 'q');
    // The NUL counts as the salt value 18, the value of "G".
    std::string g = nx_crypt("secret", "qG");
    // With '.' as 0 in the salt alphabet, 'G' is 18; NUL minus the code of '.' is -46, whose low
    // six bits are also 18. The echoed salts differ, "qq" and "qG", so they are cut off.
    EXPECT_EQ(one.substr(2), g.substr(2));

    EXPECT_EQ(nx_crypt("secret", ""), nullptr);
    EXPECT_EQ(nx_crypt("secret", nullptr), nullptr);
    EXPECT_EQ(nx_crypt(nullptr, "ab"), nullptr);
}

#ifdef NX_HAVE_LIBCRYPT
TEST(Crypt, AgreesWithSystemDesCrypt)
{
    // A known vector decides whether the system's crypt can serve as a reference, since a C
    // library may lack DES.
    const char *probe = crypt("test", "ab");
    if (probe == nullptr || std::strcmp(probe, "abgOeLfPimXQo") != 0)
        GTEST_SKIP() << "the C library has no DES crypt";
    static const char kAlphabet[] =
        "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The fixed seed repeats the same passwords and salts in each run. Lengths run from 0 to 11,
    // covering the empty password and those beyond eight characters.
    std::mt19937 rng(12345);
    for (int n = 0; n < 300; ++n) {
        std::string pw;
        int len = static_cast<int>(rng() % 12);
        for (int i = 0; i < len; ++i)
            pw += static_cast<char>(' ' + rng() % 95);
        char salt[3] = {kAlphabet[rng() % 64], kAlphabet[rng() % 64], 0};
        std::string ours = nx_crypt(pw.c_str(), salt);
        const char *theirs = crypt(pw.c_str(), salt);
        ASSERT_NE(theirs, nullptr);
        ASSERT_EQ(ours, theirs) << "password '" << pw << "' salt " << salt;
    }
}
#endif

} // namespace
