/*
 * Checks the NXZ1 stream cipher from the bottom up: its table, the one-shot call, the register
 * setup and block run, the resumable state, and the pair of states that two sides use to talk.
 * Most results are compared with the separate model in nxz1ref, while frozen bytes catch a change
 * that the model would share. The last tests cover the scheme layer, which picks a cipher by index
 * and lays out key records. Keys are fixed and random data is seeded, so a failure repeats on the
 * next run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "nxcrypto/nxcrypto_scheme.h"
#include "nxcrypto/nxz1.h"
#include "nxz1_reference.h"

#include "crypto_test_util.h"

namespace {

// The result has the length of a, so b must be at least as long.
Bytes xor_of(const Bytes &a, const Bytes &b) {
    Bytes r(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        r[i] = a[i] ^ b[i];
    return r;
}

const unsigned char kKey6[6] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab};
const unsigned char kIv6[6] = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54};
// The stream state splits these 16 bytes in three: 0 to 5 are the key, 6 to 11 the IV, and 12 to
// 15 are XORed into the last four bytes of S.
const unsigned char kKey16[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                                  0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78};

TEST(Nxz1Table, MatchesBitwiseModelAndIsLinear) {
    for (int x = 0; x < 256; ++x) {
        uint32_t want[3];
        nxz1ref::entry(x, want);
        const uint32_t *got = nxz1_table_entry(x);
        ASSERT_EQ(got[0], want[0]) << x;
        ASSERT_EQ(got[1], want[1]) << x;
        ASSERT_EQ(got[2], want[2]) << x;
    }
    // These checks do not use the model: input 0 must contribute nothing, and input 1 must give
    // the feedback words themselves. The OR is zero only if all three words are.
    const uint32_t *zero = nxz1_table_entry(0);
    EXPECT_EQ(zero[0] | zero[1] | zero[2], 0u);
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(nxz1_table_entry(1)[w], nxz1_feedback[w]);
}

// One-shot cipher against the model, for lengths around the 12-byte block.
TEST(Nxz1Crypt, MatchesModelForManyLengths) {
    // Covers no data, less than a block, exact blocks, and one byte either side of them. 100 is 8
    // blocks and 4 bytes, 1000 is 83 blocks and 4 bytes, so both end in a partial block.
    for (int len : {0, 1, 11, 12, 13, 23, 24, 25, 100, 1000}) {
        Bytes plain = random_bytes(size_t(len), unsigned(len) + 7);
        Bytes data = plain;
        ASSERT_EQ(nxz1_crypt(0, 0, kKey6, 6, kIv6, 6, data.data(), len), 0);
        // A new model for each length, because every one-shot call starts its keystream again from
        // the key and IV.
        nxz1ref::Gen g(kKey6, kIv6);
        EXPECT_EQ(data, xor_of(plain, g.keystream(size_t(len)))) << len;
        ASSERT_EQ(nxz1_crypt(0, 1, kKey6, 6, kIv6, 6, data.data(), len), 0);
        EXPECT_EQ(data, plain) << len;
    }
}

// Frozen values of our own: any change to the constants, the table build, the
// setup or the output function breaks these.
TEST(Nxz1Crypt, FrozenKnownAnswer) {
    const uint32_t *t2 = nxz1_table_entry(2), *t255 = nxz1_table_entry(255);
    EXPECT_EQ(t2[0], 0x487ed410u);
    EXPECT_EQ(t2[1], 0x0b4711a6u);
    EXPECT_EQ(t2[2], 0x2732145du);
    EXPECT_EQ(t255[0], 0x583dab13u);
    EXPECT_EQ(t255[1], 0x0a9a5ecdu);
    EXPECT_EQ(t255[2], 0x0fb9f5d1u);

    // Enciphering zeros leaves the bare keystream in the buffer, here two full blocks.
    unsigned char ks[24] = {};
    ASSERT_EQ(nxz1_crypt(0, 0, kKey6, 6, kIv6, 6, ks, 24), 0);
    const unsigned char want[24] = {0xb8, 0x16, 0xf8, 0xd3, 0xec, 0xe5, 0xa0, 0xec,
                                    0xcc, 0xe2, 0xc8, 0x9c, 0x97, 0x2d, 0x73, 0xb3,
                                    0x26, 0x3f, 0xcf, 0x24, 0x0c, 0x9b, 0x97, 0xbf};
    EXPECT_EQ(0, std::memcmp(ks, want, 24));

    Nxz1Pair pair;
    nxz1_pair_init(&pair, kKey16, 1);
    unsigned char send[12] = {}, recv[12] = {};
    // For either side, state[1] enciphers what it sends and state[0] deciphers what it receives.
    nxz1_state_run(&pair.state[1], send, 12);
    nxz1_state_run(&pair.state[0], recv, 12);
    const unsigned char want_send[12] = {0x65, 0x19, 0xe9, 0xf5, 0x99, 0xaa,
                                         0x36, 0x4a, 0xca, 0xb3, 0x78, 0x07};
    const unsigned char want_recv[12] = {0xc4, 0xe1, 0xeb, 0x04, 0x14, 0x51,
                                         0x21, 0xfb, 0x30, 0xc0, 0x00, 0x21};
    EXPECT_EQ(0, std::memcmp(send, want_send, 12));
    EXPECT_EQ(0, std::memcmp(recv, want_recv, 12));
}

// Five bytes is one short of what the cipher needs for either input. The refusal must come before
// any byte is changed, since the caller still holds the plain data in that buffer.
TEST(Nxz1Crypt, ShortKeyOrIvRefusedAndDataKept) {
    Bytes data = random_bytes(30, 1), before = data;
    EXPECT_EQ(nxz1_crypt(0, 0, kKey6, 5, kIv6, 6, data.data(), 30), -2);
    EXPECT_EQ(nxz1_crypt(0, 0, kKey6, 6, kIv6, 5, data.data(), 30), -2);
    EXPECT_EQ(data, before);
}

TEST(Nxz1Setup, ZeroIvTailTakesTheSubstituteForC) {
    // Bytes 2 to 5 are the part of the IV that C starts from, and all four are zero here.
    const unsigned char iv[6] = {0x11, 0x22, 0, 0, 0, 0};
    Nxz1Registers r;
    unsigned char S[16];
    nxz1_setup(kKey6, iv, &r, S);
    nxz1ref::Gen g(kKey6, iv);  // the model starts C at the substitute
    EXPECT_EQ(r.A, g.word(0));
    EXPECT_EQ(r.B, g.word(1));
    EXPECT_EQ(r.C, g.word(2));
    EXPECT_EQ(0, std::memcmp(S, g.S, 16));
    // Without the substitute, C would start at zero: a different state.
    const unsigned char iv_one[6] = {0x11, 0x22, 0, 0, 0, 1};
    Nxz1Registers r1;
    unsigned char S1[16];
    nxz1_setup(kKey6, iv_one, &r1, S1);
    EXPECT_NE(0, std::memcmp(S, S1, 16));
}

TEST(Nxz1Run, WholeBlocksOnlyAndTailUntouched) {
    Bytes data(29, 0);
    Nxz1Registers r;
    unsigned char S[16];
    nxz1_setup(kKey6, kIv6, &r, S);
    // 29 bytes are two blocks of 12 and 5 left over. The return value is that remainder, and bytes
    // 24 to 28 must keep their zeros.
    EXPECT_EQ(nxz1_run(&r, S, data.data(), 29), 5);
    nxz1ref::Gen g(kKey6, kIv6);
    Bytes ks = g.keystream(24);
    EXPECT_TRUE(std::equal(ks.begin(), ks.end(), data.begin()));
    EXPECT_EQ(Bytes(data.begin() + 24, data.end()), Bytes(5, 0));
    Bytes small(7, 0xaa);
    // Less than one block: all 7 bytes are reported as left over and none is enciphered.
    EXPECT_EQ(nxz1_run(&r, S, small.data(), 7), 7);
    EXPECT_EQ(small, Bytes(7, 0xaa));
}

// A stream cut into any pieces enciphers as in one piece.
TEST(Nxz1Stream, AnySplitEqualsOnePiece) {
    Bytes plain = random_bytes(300, 3);
    Nxz1State whole;
    nxz1_state_init(&whole, kKey16);
    Bytes once = plain;
    nxz1_state_run(&whole, once.data(), int(once.size()));

    // Each list adds up to 300. In the first, 5 bytes leave 7 of a block unused; the next 20 take
    // those 7, one whole block, and 1 byte of a third. The others end pieces exactly on a block,
    // or include an empty piece.
    const std::vector<std::vector<int>> splits = {
        {5, 20, 275}, {1, 1, 10, 1, 11, 12, 264}, {12, 12, 276}, {11, 13, 0, 276}, {299, 1}};
    for (const auto &split : splits) {
        Nxz1State st;
        nxz1_state_init(&st, kKey16);
        Bytes data = plain;
        size_t pos = 0;
        for (int n : split) {
            nxz1_state_run(&st, data.data() + pos, n);
            pos += size_t(n);
        }
        // Guards the list itself: a split that did not add up to 300 would leave part of the data
        // plain and look like a cipher error.
        ASSERT_EQ(pos, data.size());
        EXPECT_EQ(data, once);
    }
    std::mt19937 rng(9);
    for (int round = 0; round < 50; ++round) {
        Nxz1State st;
        nxz1_state_init(&st, kKey16);
        Bytes data = plain;
        size_t pos = 0;
        while (pos < data.size()) {
            // Pieces run from 0 to 29 bytes, so empty calls and pieces longer than two blocks both
            // occur; the minimum stops the last one at the end of the data. The generator is
            // shared by all rounds, so each cuts the data differently.
            size_t n = std::min<size_t>(rng() % 30, data.size() - pos);
            nxz1_state_run(&st, data.data() + pos, int(n));
            pos += n;
        }
        ASSERT_EQ(data, once) << round;
    }
}

TEST(Nxz1Stream, MatchesModelKeystream) {
    Nxz1State st;
    nxz1_state_init(&st, kKey16);
    Bytes data(50, 0);
    nxz1_state_run(&st, data.data(), 50);
    nxz1ref::Gen g(kKey16, kKey16 + 6);
    // The XOR into S has to come before any keystream is drawn, because S takes part in the
    // output. The 50 bytes compared are four blocks and 2 bytes, so a partial block is checked
    // too.
    for (int i = 12; i < 16; ++i)
        g.S[i] ^= kKey16[i];
    EXPECT_EQ(data, g.keystream(50));
}

// The client (side 1) and the server (side 0) made from one key talk to each
// other in both directions, over many messages of odd lengths.
TEST(Nxz1Pair, SidesTalkBothWays) {
    Nxz1Pair client, server;
    nxz1_pair_init(&client, kKey16, 1);
    nxz1_pair_init(&server, kKey16, 0);
    for (int msg = 0; msg < 20; ++msg) {
        // Messages grow from 1 to 134 bytes this way and from 3 to 98 the other. The states are
        // never reset, so each message starts wherever the last one stopped, often inside a block.
        Bytes up = random_bytes(size_t(msg * 7 + 1), unsigned(msg)), wire = up;
        nxz1_state_run(&client.state[1], wire.data(), int(wire.size()));
        // A zero keystream byte would leave a one-byte message unchanged. That cannot happen to
        // the first message, whose keystream byte is 0x65, as the frozen send bytes show.
        EXPECT_NE(wire, up);
        nxz1_state_run(&server.state[0], wire.data(), int(wire.size()));
        EXPECT_EQ(wire, up);

        Bytes down = random_bytes(size_t(msg * 5 + 3), unsigned(msg) + 100), w2 = down;
        nxz1_state_run(&server.state[1], w2.data(), int(w2.size()));
        nxz1_state_run(&client.state[0], w2.data(), int(w2.size()));
        EXPECT_EQ(w2, down);
    }
    // The two directions use different keystreams.
    Nxz1Pair p;
    nxz1_pair_init(&p, kKey16, 1);
    Bytes a(24, 0), b(24, 0);
    nxz1_state_run(&p.state[0], a.data(), 24);
    nxz1_state_run(&p.state[1], b.data(), 24);
    EXPECT_NE(a, b);
}

// Each side's pair against the model: that side's state is the one made from
// the key, already 16 bytes into its keystream; the other is made from the key
// enciphered by those 16 bytes. Talking to each other alone would not show a
// rule both sides get wrong the same way.
TEST(Nxz1Pair, EachSideFollowsTheKeyRule) {
    auto model = [](const unsigned char *key) {
        nxz1ref::Gen g(key, key + 6);
        for (int i = 12; i < 16; ++i)
            g.S[i] ^= key[i];
        return g;
    };
    nxz1ref::Gen first = model(kKey16);
    // The first 16 bytes serve only to make the second key, and the 30 after them are what the
    // side's own state must produce.
    Bytes ks = first.keystream(16 + 30);
    unsigned char k2[16];
    for (int i = 0; i < 16; ++i)
        k2[i] = kKey16[i] ^ ks[size_t(i)];
    Bytes own(ks.begin() + 16, ks.end());
    Bytes other = model(k2).keystream(30);
    // The client's state[1] and the server's state[0] both follow "own", and the remaining two
    // both follow "other". That crossing is what lets one side's sending match the other's
    // receiving.
    for (int side : {0, 1}) {
        Nxz1Pair pair;
        nxz1_pair_init(&pair, kKey16, side);
        Bytes a(30, 0), b(30, 0);
        nxz1_state_run(&pair.state[side], a.data(), 30);
        nxz1_state_run(&pair.state[1 - side], b.data(), 30);
        EXPECT_EQ(a, own) << side;
        EXPECT_EQ(b, other) << side;
    }
}

TEST(CryptoScheme, TableLookups) {
    // Names match whatever their case: "nxz1" finds the entry that is spelled "NXZ1". Unknown and
    // null names give -1, and the length lookup accepts that -1 and returns -1 in turn, so a
    // failed name lookup can be passed straight on.
    EXPECT_EQ(nxcrypto_scheme_index("nxz1"), 0);
    EXPECT_EQ(nxcrypto_scheme_index("Clear"), 1);
    EXPECT_EQ(nxcrypto_scheme_index("DES"), -1);
    EXPECT_EQ(nxcrypto_scheme_index(nullptr), -1);
    EXPECT_STREQ(nxcrypto_scheme_name(0), "NXZ1");
    EXPECT_EQ(nxcrypto_scheme_name(2), nullptr);
    EXPECT_EQ(nxcrypto_keylen(1), 6);
    EXPECT_EQ(nxcrypto_ivlen(-1), -1);
    EXPECT_EQ(nxcrypto_available(1), 1);
    EXPECT_EQ(nxcrypto_available(2), 0);
    EXPECT_EQ(nxcrypto_longest_key_index(), 0);
}

TEST(CryptoScheme, ClearIsIdentityAndNxz1RoundTrips) {
    NxKeyRecord key{};
    key.klen = 6;
    std::memcpy(key.k_key, kKey6, 6);
    Bytes plain = random_bytes(40, 5);

    // The clear method leaves the data plain, so the NXZ1 step below can start from the same
    // buffer.
    key.k_method = NXCRYPTO_CLEAR;
    Bytes data = plain;
    EXPECT_EQ(nxcrypto_crypt_key(&key, 0, kIv6, 6, data.data(), 40), 0);
    EXPECT_EQ(data, plain);

    key.k_method = NXCRYPTO_NXZ1;
    EXPECT_EQ(nxcrypto_crypt_key(&key, 0, kIv6, 6, data.data(), 40), 0);
    Bytes direct = plain;
    nxz1_crypt(0, 0, kKey6, 6, kIv6, 6, direct.data(), 40);
    EXPECT_EQ(data, direct);
    EXPECT_EQ(nxcrypto_crypt_key(&key, 1, kIv6, 6, data.data(), 40), 0);
    EXPECT_EQ(data, plain);

    // No scheme has this index, so the call must fail and leave the buffer as it was.
    key.k_method = 7;
    EXPECT_EQ(nxcrypto_crypt(&key, 0, kIv6, 6, data.data(), 40), -1);
    EXPECT_EQ(data, plain);
}

TEST(CryptoScheme, ProcessKeyKeepsCheckKeyAndScheme) {
    NxKeyRecord in{};
    in.k_scheme = 5;
    in.k_method = 0;
    in.k_mdmethod = 1;
    in.k_value = 77;
    in.klen = 6;
    in.k_mdlen = 32;
    for (int i = 0; i < 6; ++i)
        in.k_key[i] = uint8_t(i + 1);
    // The check key starts at offset 8, not right after the 6 key bytes. The record thus holds the
    // key in 0 to 5, a gap in 6 and 7, and the check key in 8 to 39, which is why 40 bytes are
    // compared below.
    for (int i = 0; i < 32; ++i)
        in.k_key[8 + i] = uint8_t(0x80 + i);
    NxKeyRecord out;
    // Filled with a non-zero pattern, so a field or gap byte that the call forgets to write shows
    // up as 0xee.
    std::memset(&out, 0xee, sizeof out);
    ASSERT_EQ(nxcrypto_process_key(&in, &out), 0);
    EXPECT_EQ(out.k_scheme, 5);
    EXPECT_EQ(out.k_mdmethod, 1);
    EXPECT_EQ(out.k_value, 77u);
    EXPECT_EQ(out.klen, 6);
    EXPECT_EQ(out.k_mdlen, 32);
    EXPECT_EQ(0, std::memcmp(out.k_key, in.k_key, 40));
    EXPECT_EQ(out.k_key[6], 0);  // the gap before the check key is cleared

    // Scheme 5 was carried over above, but 2 comes out as 0, so the scheme is not simply copied.
    in.k_scheme = 2;
    ASSERT_EQ(nxcrypto_process_key(&in, &out), 0);
    EXPECT_EQ(out.k_scheme, 0);

    // Lengths that point outside the key area are refused.
    in.k_mdlen = 200;
    EXPECT_EQ(nxcrypto_process_key(&in, &out), -1);
}

TEST(CryptoScheme, NewKeyCopiesKeyAndCheckKey) {
    // The input is packed, 6 key bytes followed at once by 32 check key bytes. The new record
    // moves the second part from offset 6 to offset 8.
    unsigned char bytes[38];
    for (int i = 0; i < 38; ++i)
        bytes[i] = uint8_t(i + 1);
    NxKeyRecord *k = nxcrypto_newkey(3, 0, 1, bytes);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->klen, 6);
    EXPECT_EQ(k->k_mdlen, 32);
    EXPECT_EQ(0, std::memcmp(k->k_key, bytes, 6));
    EXPECT_EQ(0, std::memcmp(k->k_key + 8, bytes + 6, 32));
    // Only the key is written, not the check key: 6 bytes give 12 digits and a terminator, which
    // fit easily in 40.
    char hex[40];
    EXPECT_STREQ(nxcrypto_key_to_hex(k, hex, sizeof hex), "010203040506");
    // The caller owns the record and releases it with free, not delete.
    std::free(k);
    EXPECT_EQ(nxcrypto_newkey(0, 9, 0, bytes), nullptr);
}

}  // namespace
