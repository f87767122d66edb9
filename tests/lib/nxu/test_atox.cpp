/*
 * Exercises small text and network helpers: byte-to-hex conversion in reversed byte order, number
 * text, bounded printf, class-based netmasks, %NAME% expansion and a pluggable parameter reader.
 * The buffers are sized exactly for the expected text or for the cut being checked, so changing a
 * length changes what is proved. The expansion test sets process-wide environment variables, and
 * the parameter test installs a reader that stays in force between calls until it is replaced by
 * null.
 */
#include "nxu/atox.h"
#include "nxu/netmask.h"
#include "nxu/pure_stubs.h"
#include "nxu/vsnprintf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

TEST(Atox, BytesRoundTripLastByteFirst)
{
    const unsigned char bytes[] = {0x01, 0x02, 0x0A};
    // Three bytes need six digits and the terminator. The last byte, 0x0A, is written first,
    // giving 0a 02 01.
    char text[7];
    atox_from_bytes(bytes, text, 3);
    EXPECT_STREQ(text, "0a0201");
    // Filled with 0xEE so that a byte left unwritten fails the comparison below.
    unsigned char back[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(atox_to_bytes(text, back, 3), 3);
    EXPECT_EQ(0, memcmp(back, bytes, 3));

    const unsigned char all[] = {0x00, 0xff, 0x7f, 0x80, 0xAB};
    char t2[11];
    atox_from_bytes(all, t2, 5);
    EXPECT_STREQ(t2, "ab807fff00");
    unsigned char b2[5];
    atox_to_bytes("AB807FFF00", b2, 5);  // upper case reads the same
    EXPECT_EQ(0, memcmp(b2, all, 5));

    // With no bytes to convert, the terminator must still be written over the 'x'.
    char empty[1] = {'x'};
    atox_from_bytes(bytes, empty, 0);
    EXPECT_STREQ(empty, "");
}

TEST(Atox, ToBytesNeverReadsPastTheText)
{
    // A short or odd text fills the missing bytes with 0 and reports how many
    // pairs it had.
    unsigned char out[4] = {9, 9, 9, 9};
    // The pair "0a" goes to the last byte, out[3]; the lone "0" counts as a second pair and gives
    // out[2]. The other two 9s must be overwritten with 0.
    EXPECT_EQ(atox_to_bytes("0a0", out, 4), 2);
    EXPECT_EQ(out[3], 0x0a);
    EXPECT_EQ(out[2], 0x00);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(atox_to_bytes(nullptr, out, 4), 0);
    // Pairs that are not hex stop at their first bad character and stay aligned.
    EXPECT_EQ(atox_to_bytes("g01z10", out, 3), 3);
    // "g0" stops at once and gives 0; "1z" keeps the digit already read and gives 1, not 0x10;
    // "10" still lands in out[0].
    EXPECT_EQ(out[2], 0x00);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(out[0], 0x10);
}

TEST(Atox, HexValueAndTexts)
{
    // Reading stops at the first character that is not hex and keeps what came before: "12zz"
    // gives 0x12, while "zz" and a bare "0x" give 0.
    struct {
        const char *text;
        unsigned value;
    } cases[] = {{"ff", 0xff}, {"0x1A2b", 0x1a2b}, {"0X10", 0x10}, {"12zz", 0x12},
                 {"", 0}, {"zz", 0}, {"ffffffff", 0xffffffffu}, {"0x", 0}};
    for (auto &c : cases)
        EXPECT_EQ(atox_hex_value(c.text), c.value) << c.text;
    EXPECT_EQ(atox_hex_value(nullptr), 0u);

    char *t = atox_hex_text(0xbeef);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "beef");
    free(t);
    EXPECT_STREQ(atox_decimal_text(-42), "-42");
}

static int fmt(char *buf, size_t size, const char *f, ...)
{
    va_list ap;
    va_start(ap, f);
    int n = nx_vsnprintf(buf, size, f, ap);
    va_end(ap);
    return n;
}

TEST(NxVsnprintf, AlwaysTerminatesAndFlagsCutText)
{
    char buf[4];
    // Leaves no zero byte in the buffer, so the terminator can come from the call alone.
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(fmt(buf, sizeof buf, "%s", "0123456789"), -1);
    EXPECT_STREQ(buf, "012");
    // Exactly filling the buffer loses the last character: also reported as cut.
    EXPECT_EQ(fmt(buf, sizeof buf, "%s", "abcd"), -1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(fmt(buf, sizeof buf, "%d", 7), 1);
    EXPECT_STREQ(buf, "7");
    EXPECT_EQ(nx_snprintf(buf, sizeof buf, "%s", "ab"), 2);
}

TEST(Netmask, NaturalMasks)
{
    // The first octet picks the mask: 10 is below 128 and gets 8 bits, 172 is in 128 to 191 and
    // gets 16, 192 is in 192 to 223 and gets 24.
    EXPECT_EQ(nx_natural_netmask(0x0a000001u), 0xff000000u);  // 10.0.0.1
    EXPECT_EQ(nx_natural_netmask(0xac100001u), 0xffff0000u);  // 172.16.0.1
    EXPECT_EQ(nx_natural_netmask(0xc0a80101u), 0xffffff00u);  // 192.168.1.1
    EXPECT_EQ(nx_natural_netmask(0xe0000001u), 0xe0000001u);  // multicast: no class mask
}

TEST(Netmask, ExpandEnvironment)
{
    setenv("NX_TEST_A", "alpha", 1);
    unsetenv("NX_TEST_UNSET");
    int open = -1;
    EXPECT_STREQ(nx_expand_env("x%NX_TEST_A%y%NX_TEST_UNSET%z", &open), "xalphayz");
    EXPECT_EQ(open, 0);
    EXPECT_STREQ(nx_expand_env("a%NX_TEST_A", &open), "a%NX_TEST_A");
    EXPECT_EQ(open, 1);
    // A long name is looked up whole, never as its first characters.
    const std::string long_name = "NX_TEST_" + std::string(300, 'L');
    // A decoy: the full name has 308 characters, so a lookup cut to 255 would find this variable
    // and give "[cut]".
    setenv(long_name.substr(0, 255).c_str(), "cut", 1);
    EXPECT_STREQ(nx_expand_env(("[%" + long_name + "%]").c_str(), nullptr), "[]");
    setenv(long_name.c_str(), "whole", 1);
    EXPECT_STREQ(nx_expand_env(("[%" + long_name + "%]").c_str(), nullptr), "[whole]");

    // A long value is cut to 511 characters and never overruns the output.
    std::string big(2000, 'v');
    setenv("NX_TEST_BIG", big.c_str(), 1);
    char out[512];
    char *end = nx_copy_env("NX_TEST_BIG", out);
    EXPECT_EQ(end - out, 511);
    EXPECT_EQ(out[511], '\0');
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "%NX_TEST_BIG%";
    // Twenty values of 511 characters would make 10220; the result stops at 4095.
    EXPECT_EQ(strlen(nx_expand_env(many.c_str(), nullptr)), 4095u);
}

static int fake_reader(const char *name, char *buffer, int *size)
{
    // The size is the room on entry and the length on return. No terminator is written, so the
    // caller builds its string from both buffer and size.
    if (strcmp(name, "Domain") != 0 || *size < 8)
        return -1;
    memcpy(buffer, "lan.test", 8);
    *size = 8;
    return 0;
}

TEST(Netmask, TcpipParameterNeedsAReader)
{
    char buf[32];
    int size = sizeof buf;
    nx_set_tcpip_parameter_reader(nullptr);
    EXPECT_EQ(nx_tcpip_parameter("Domain", buf, &size), -1);
    nx_set_tcpip_parameter_reader(fake_reader);
    EXPECT_EQ(nx_tcpip_parameter("Domain", buf, &size), 0);
    EXPECT_EQ(std::string(buf, size), "lan.test");
    // The successful call left the length 8 here, so the full room is put back before the next
    // request.
    size = sizeof buf;
    EXPECT_EQ(nx_tcpip_parameter("Hostname", buf, &size), -1);
    nx_set_tcpip_parameter_reader(nullptr);
    EXPECT_EQ(pure_stub_active(), 0);
}
