/*
 * Feeds hand-built big-endian blocks to the update decoder and its two readers.
 * rtmp_get_dataupdate checks a whole block against its length and fills an RtmpUpdate, from which
 * the aggregate or individual reader then takes one entry per call until it returns 0. The state
 * points into the block's bytes, so a builder must stay alive and unchanged while its update is
 * being read. The tests cover accepted and refused lengths, signed values, both item forms and
 * reading after a refusal.
 */
#include "blockbuilder.h"
#include "flowatch/model/rtmp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct BlockCase {
    const char *what;
    BlockBuilder block;
    bool valid;
};

// count is what the header claims and values is how many words really follow, so a caller can make
// the two disagree.
BlockBuilder Agg(uint32_t count, int values)
{
    BlockBuilder b;
    b.Header(1, 2, 3, 0, count);
    for (int i = 0; i < values; ++i)
        b.Word(uint32_t(i));
    return b;
}

// A block must be filled exactly. The header takes 20 bytes, each aggregate value 4, an address
// item 16 and a named item 16 + L, so "http" with L = 5 gives 20 + 21 = 41.
TEST(RtmpDecode, LengthRulesOfWholeBlocks)
{
    // The count 0x40000001 shows why the size needs more than 32 bits: times 4 it wraps to 4, and
    // 20 + 4 would match the 24 bytes present.
    std::vector<BlockCase> cases = {
        {"header only, no values", Agg(0, 0), true},
        {"19 bytes", BlockBuilder().Word(1).Word(2).Word(3).Word(0).Raw({0, 0, 0}), false},
        {"three values in 32 bytes", Agg(3, 3), true},
        {"three values in 31 bytes", BlockBuilder(Agg(3, 2)).Raw({1, 2, 3}), false},
        {"three values in 33 bytes", BlockBuilder(Agg(3, 3)).Raw({9}), false},
        {"one address item in 36 bytes", BlockBuilder().Header(1, 2, 3, 1, 1).Address(4, 1, 5, 6), true},
        {"one address item in 35 bytes", BlockBuilder().Header(1, 2, 3, 1, 1).Word(4).Word(1).Word(5).Raw({0, 0, 6}), false},
        {"one address item in 37 bytes", BlockBuilder().Header(1, 2, 3, 1, 1).Address(4, 1, 5, 6).Raw({0}), false},
        {"named item with L 5 in 41 bytes", BlockBuilder().Header(1, 2, 3, 1, 1).Named(4, "http", 6), true},
        {"name runs past the end", BlockBuilder().Header(1, 2, 3, 1, 1).Word(4).Word(0).Word(40).Raw({'a', 'b', 0, 0, 0, 0, 0}), false},
        {"name without NUL in its bytes", BlockBuilder().Header(1, 2, 3, 1, 1).Word(4).Word(0).Word(4).Raw({'a', 'b', 'c', 'd'}).Word(6), false},
        {"name length 0", BlockBuilder().Header(1, 2, 3, 1, 1).Word(4).Word(0).Word(0).Word(6), false},
        {"item count larger than the items", BlockBuilder().Header(1, 2, 3, 1, 2).Address(4, 1, 5, 6), false},
        {"item count smaller than the items", BlockBuilder().Header(1, 2, 3, 1, 1).Address(4, 1, 5, 6).Address(7, 1, 8, 9), false},
        {"data type 2", BlockBuilder().Header(1, 2, 3, 2, 0), false},
        {"data type 2 with bytes", BlockBuilder().Header(1, 2, 3, 2, 1).Address(4, 1, 5, 6), false},
        {"data type -1", BlockBuilder().Header(1, 2, 3, 0xffffffffu, 0), false},
        // Counts and lengths whose 32-bit sums wrap around to a plausible size.
        {"value count 0x40000001 in 24 bytes", BlockBuilder().Header(1, 2, 3, 0, 0x40000001u).Word(5), false},
        {"value count -1", BlockBuilder().Header(1, 2, 3, 0, 0xffffffffu), false},
        {"item count -1 with no items", BlockBuilder().Header(1, 2, 3, 1, 0xffffffffu), false},
        {"item count 0x7fffffff", BlockBuilder().Header(1, 2, 3, 1, 0x7fffffffu).Address(4, 1, 5, 6), false},
        {"name length 0xfffffffc", BlockBuilder().Header(1, 2, 3, 1, 1).Word(4).Word(0).Word(0xfffffffcu).Raw({'a', 0, 0, 0}).Word(6), false},
        {"name length 0xffffffff", BlockBuilder().Header(1, 2, 3, 1, 1).Word(4).Word(0).Word(0xffffffffu).Raw({'a', 0, 0, 0}).Word(6), false},
    };
    for (const BlockCase &c : cases) {
        RtmpUpdate u;
        EXPECT_EQ(rtmp_get_dataupdate(c.block.data(), c.block.size(), &u), c.valid ? 1 : 0) << c.what;
    }
}

TEST(RtmpDecode, HeaderWordsAreBigEndian)
{
    BlockBuilder b;
    // The first word is given as single bytes, so the byte order is checked without relying on
    // Word. The total 0xfffffffe has to come back as the signed value -2.
    b.Raw({0, 0, 0, 7}).Word(0x5f000000u).Word(0xfffffffeu).Word(0).Word(0);
    RtmpUpdate u;
    ASSERT_EQ(rtmp_get_dataupdate(b.data(), b.size(), &u), 1);
    EXPECT_EQ(u.sessionId, 7u);
    EXPECT_EQ(u.sampleTime, 0x5f000000u);
    EXPECT_EQ(u.total, -2);
    EXPECT_EQ(u.dataType, 0);
    EXPECT_EQ(u.itemCount, 0);
    int32_t v = 0;
    EXPECT_EQ(rtmp_getnext_data_agg(&u, &v), 0);  // only the total
}

TEST(RtmpDecode, AggregateReaderWalksEveryValueThenStops)
{
    BlockBuilder b;
    b.Header(3, 100, 60, 0, 3).Word(10).Word(0xffffffffu).Word(0x7fffffffu);
    RtmpUpdate u;
    ASSERT_EQ(rtmp_get_dataupdate(b.data(), b.size(), &u), 1);
    int32_t v = 0;
    ASSERT_EQ(rtmp_getnext_data_agg(&u, &v), 1);
    EXPECT_EQ(v, 10);
    ASSERT_EQ(rtmp_getnext_data_agg(&u, &v), 1);
    EXPECT_EQ(v, -1);
    ASSERT_EQ(rtmp_getnext_data_agg(&u, &v), 1);
    EXPECT_EQ(v, 0x7fffffff);
    EXPECT_EQ(rtmp_getnext_data_agg(&u, &v), 0);
    // After the last value the cursor has used up the block: 20 + 3 * 4 = 32 bytes.
    EXPECT_EQ(u.cursor, u.dataEnd);
}

TEST(RtmpDecode, IndividualReaderReadsNamedAndAddressItems)
{
    BlockBuilder b;
    b.Header(4, 100, 60, 1, 3).Named(11, "telnet", 500).Address(12, 1, 0x0a000001u, 600).Address(13, 2, 0xc0a80102u, 700);
    // "telnet" and its NUL make L = 7. The name starts at byte 32, after the 20-byte header and
    // the words for id, kind and length.
    ASSERT_EQ(b.size(), 20 + (16 + 7) + 16 + 16);
    RtmpUpdate u;
    ASSERT_EQ(rtmp_get_dataupdate(b.data(), b.size(), &u), 1);
    EXPECT_EQ(u.itemCount, 3);

    RtmpItem it;
    ASSERT_EQ(rtmp_getnext_data_ind(&u, &it), 1);
    EXPECT_EQ(it.id, 11u);
    EXPECT_EQ(it.kind, 0);
    ASSERT_NE(it.name, nullptr);
    EXPECT_STREQ(it.name, "telnet");
    // The name is not copied: it points into the block.
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(it.name), b.data() + 32);
    EXPECT_EQ(it.value, 500);

    ASSERT_EQ(rtmp_getnext_data_ind(&u, &it), 1);
    EXPECT_EQ(it.id, 12u);
    // The same RtmpItem is reused, so the reader must clear the name left by the item before.
    EXPECT_EQ(it.name, nullptr);
    EXPECT_EQ(it.key, 0x0a000001u);
    EXPECT_EQ(it.value, 600);

    // Any kind other than 0 is an address item, in the check and the reader alike.
    ASSERT_EQ(rtmp_getnext_data_ind(&u, &it), 1);
    EXPECT_EQ(it.kind, 2);
    EXPECT_EQ(it.key, 0xc0a80102u);
    EXPECT_EQ(it.value, 700);

    EXPECT_EQ(rtmp_getnext_data_ind(&u, &it), 0);
}

TEST(RtmpDecode, ReadersRefuseAStateThatWasNotValidated)
{
    BlockBuilder b;
    // The header claims three values, which needs 32 bytes, but the block has 24.
    b.Header(1, 2, 3, 0, 3).Word(1);  // too short
    RtmpUpdate u;
    ASSERT_EQ(rtmp_get_dataupdate(b.data(), b.size(), &u), 0);
    int32_t v;
    RtmpItem it;
    // The refused update must leave both readers with nothing to read; v and it are uninitialised
    // and are not looked at.
    EXPECT_EQ(rtmp_getnext_data_agg(&u, &v), 0);
    EXPECT_EQ(rtmp_getnext_data_ind(&u, &it), 0);
    EXPECT_EQ(rtmp_get_dataupdate(nullptr, 20, &u), 0);
}

TEST(RtmpDecode, EveryTruncationOfAValidBlockIsRejected)
{
    BlockBuilder b;
    b.Header(9, 1, 2, 1, 4).Named(1, "ftp", 1).Address(2, 1, 3, 4).Named(5, "a-long-service-name", 6).Address(7, 3, 8, 9);
    RtmpUpdate u;
    // The whole block has to pass first, so that each refusal below is due to the cut alone.
    ASSERT_EQ(rtmp_get_dataupdate(b.data(), b.size(), &u), 1);
    // Some cuts fall between items: 40 bytes end right after "ftp" (20 + 16 + 4), and only the
    // item count of 4 shows that more should follow.
    for (long long n = 0; n < b.size(); ++n)
        EXPECT_EQ(rtmp_get_dataupdate(b.data(), n, &u), 0) << n;
}

}  // namespace
