/*
 * Compares the MD5, MD4 and SHA-1 code with published digests and with OpenSSL. The same input
 * goes through one-call functions, incremental contexts that follow init, update and final, and a
 * block interface that counts in bits and has its own rule for ending a message. The last tests
 * cover argument checks, the table of digest methods, and the digest over prefix, check key and
 * data. Expected values are lowercase hex or byte vectors from the helpers in crypto_test_util.h.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "nxcrypto/nxmd.h"
#include "nxcrypto/nxmd5.h"
#include "nxcrypto/nxsha1.h"
#include "nxcrypto/nxskip_md5.h"

#include "crypto_test_util.h"

namespace {

// One message with its three digests as lowercase hex. The message length is taken from the
// terminator, so an input cannot contain a zero byte.
struct Vector {
    const char *input;
    const char *md5;
    const char *md4;
    const char *sha1;
};

// Published test suites of the three digests (RFC 1321, RFC 1320, FIPS 180-1).
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "31d6cfe0d16ae931b73c59d7e0c089c0",
     "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "bde52cb31de33e46245e05fbdbd6fb24",
     "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a448017aaf21d8525fc10ae87aa6729d",
     "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "d9130a8164549fe818874806e1c7014b",
     "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
     "d79e1c308aa5bbcdeea8ed63df412da9", "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a", "e33b4ddc9c38f2199c3e7b164fcc0536",
     "50abf5706a150990a08b2c5ea40fa0e585554732"},
};

TEST(Digests, PublishedVectors) {
    for (const auto &v : kVectors) {
        int n = int(std::string(v.input).size());
        // The last argument picks the digest: 0 for MD5 and 1 for MD4. The result is a pointer
        // that is turned into text before the next call, so nothing here relies on it staying
        // unchanged.
        EXPECT_EQ(hex(nxmd_buffer_digest(v.input, n, 0), 16), v.md5) << v.input;
        EXPECT_EQ(hex(nxmd_buffer_digest(v.input, n, 1), 16), v.md4) << v.input;
        // Sized for SHA-1; the MD5 result below uses only the first 16 bytes.
        unsigned char out[20];
        nxsha1_buffer_digest(v.input, n, out);
        EXPECT_EQ(hex(out, 20), v.sha1) << v.input;
        NxMd5Ctx ctx;
        nxskip_md5_init(&ctx);
        nxskip_md5_update(&ctx, reinterpret_cast<const unsigned char *>(v.input), unsigned(n));
        nxskip_md5_final(out, &ctx);
        EXPECT_EQ(hex(out, 16), v.md5) << v.input;
    }
    // SHA-1's two-block message of FIPS 180-1.
    const char *two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // The message has 56 bytes. With the 0x80 byte and the 8-byte length it needs 65, one more
    // than a block, so the padding spills into a second block.
    unsigned char out[20];
    nxsha1_buffer_digest(two, int(std::string(two).size()), out);
    EXPECT_EQ(hex(out, 20), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

// Every digest against OpenSSL on random input around the block boundaries,
// fed to the incremental interfaces in uneven pieces.
TEST(Digests, AgreeWithOpenSslAtBlockBoundaries) {
    // The fixed seed repeats the same data and piece sizes on each run. Lengths 55 and 56 lie on
    // either side of the padding limit: 55 + 9 = 64 fits one block, 56 + 9 = 65 needs two. Lengths
    // 119 and 120 do the same one block later.
    std::mt19937 rng(42);
    for (int len : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000}) {
        Bytes data(static_cast<size_t>(len));
        for (auto &c : data)
            c = uint8_t(rng());
        const unsigned char *d5 = nxmd_buffer_digest(data.data(), len, 0);
        EXPECT_EQ(Bytes(d5, d5 + 16), evp_digest("MD5", data)) << len;
        Bytes md4 = evp_digest("MD4", data);  // absent when the legacy provider is not there
        if (!md4.empty()) {
            const unsigned char *d4 = nxmd_buffer_digest(data.data(), len, 1);
            EXPECT_EQ(Bytes(d4, d4 + 16), md4) << len;
        }

        NxSha1Ctx sctx;
        NxMd5Ctx mctx;
        nxsha1_init(&sctx);
        nxskip_md5_init(&mctx);
        for (size_t pos = 0; pos < data.size();) {
            // Each piece has 1 to 70 bytes, cut to what is left, so a piece can stay inside a
            // block, end on its edge or cross it. The minimum of 1 makes the loop end. For length
            // 0 the loop is skipped and final follows init directly.
            size_t n = std::min<size_t>(1 + rng() % 70, data.size() - pos);
            nxsha1_update_ctx(&sctx, data.data() + pos, int(n));
            nxskip_md5_update(&mctx, data.data() + pos, unsigned(n));
            pos += n;
        }
        unsigned char out[20];
        nxsha1_final_ctx(out, &sctx);
        EXPECT_EQ(Bytes(out, out + 20), evp_digest("SHA1", data)) << len;
        nxskip_md5_final(out, &mctx);
        EXPECT_EQ(Bytes(out, out + 16), evp_digest("MD5", data)) << len;

        if (len == 0)
            continue;  // an empty vector has no data pointer, which nxmd_digest refuses
        unsigned char buf[32];
        // The return value is the digest length. A buffer of exactly that size is enough.
        ASSERT_EQ(nxmd_digest(data.data(), len, buf, 20, NXMD_KIND_SHA1), 20);
        EXPECT_EQ(Bytes(buf, buf + 20), evp_digest("SHA1", data));
        ASSERT_EQ(nxmd_digest(data.data(), len, buf, 16, NXMD_KIND_MD5), 16);
        EXPECT_EQ(Bytes(buf, buf + 16), evp_digest("MD5", data));
    }
}

// The bit-count interface: 512-bit blocks, then a shorter count ends the
// digest; a multiple of 64 bytes needs a final count-0 update.
TEST(Digests, BitCountUpdateRules) {
    Bytes data(128);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    NxMdBitCtx ctx;
    nxmd5_begin(&ctx);
    // Two full blocks cover the 128 bytes and leave done at 0, since a full block never says that
    // it is the last.
    nxmd5_update(&ctx, data.data(), 512);
    nxmd5_update(&ctx, data.data() + 64, 512);
    EXPECT_EQ(ctx.done, 0u);
    // A count of 0 reads no data, so null is accepted here. This call adds the padding and sets
    // done.
    nxmd5_update(&ctx, nullptr, 0);
    EXPECT_EQ(ctx.done, 1u);
    unsigned char out[16];
    nxmd_bit_digest(&ctx, out);
    EXPECT_EQ(Bytes(out, out + 16), evp_digest("MD5", data));

    // More updates on a done context change nothing.
    testing::internal::CaptureStdout();
    // Only the 512-bit call prints the message. The count-0 call on a finished context is silent,
    // which is why the captured text holds the line once.
    nxmd5_update(&ctx, data.data(), 512);
    nxmd5_update(&ctx, data.data(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nError: MDupdate MD already done.");
    // Reading the digest a second time gives the same bytes, so neither the refused updates nor
    // the first reading changed the state.
    unsigned char again[16];
    nxmd_bit_digest(&ctx, again);
    EXPECT_EQ(Bytes(again, again + 16), Bytes(out, out + 16));

    nxmd5_begin(&ctx);
    testing::internal::CaptureStdout();
    // One bit more than a block is rejected before the context is closed, so done stays 0.
    nxmd5_update(&ctx, data.data(), 513);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nError: MDupdate called with illegal count value 513.");
    EXPECT_EQ(ctx.done, 0u);

    // A count that is not a whole number of bytes takes the top bits of the last
    // byte: the unused low bits must not matter.
    unsigned char a = 0xa0, b = 0xbf;
    // In binary 0xa0 is 10100000 and 0xbf is 10111111. The top three bits are 101 in both, so a
    // 3-bit message must give one digest.
    NxMdBitCtx c1, c2;
    nxmd5_begin(&c1);
    nxmd5_begin(&c2);
    nxmd5_update(&c1, &a, 3);
    nxmd5_update(&c2, &b, 3);
    unsigned char d1[16], d2[16];
    nxmd_bit_digest(&c1, d1);
    nxmd_bit_digest(&c2, d2);
    EXPECT_EQ(Bytes(d1, d1 + 16), Bytes(d2, d2 + 16));
    // With 8 bits the whole byte counts and equals the byte's MD5.
    nxmd5_begin(&c1);
    nxmd5_update(&c1, &a, 8);
    nxmd_bit_digest(&c1, d1);
    EXPECT_EQ(Bytes(d1, d1 + 16), evp_digest("MD5", Bytes{a}));
}

TEST(Digests, DigestArgumentsChecked) {
    unsigned char out[20];
    const char *d = "x";
    EXPECT_EQ(nxmd_digest(nullptr, 1, out, 20, 1), -1);
    EXPECT_EQ(nxmd_digest(d, 1, nullptr, 20, 1), -1);
    EXPECT_EQ(nxmd_digest(d, 1, out, 0, 1), -1);
    // A buffer one byte short of the digest is refused instead of receiving a shortened result;
    // the last line shows that an exact fit passes.
    EXPECT_EQ(nxmd_digest(d, 1, out, 15, NXMD_KIND_MD4), -1);
    EXPECT_EQ(nxmd_digest(d, 1, out, 19, NXMD_KIND_SHA1), -1);
    EXPECT_EQ(nxmd_digest(d, 1, out, 20, 3), -1);
    EXPECT_EQ(nxmd_digest(d, 1, out, 20, -1), -1);
    EXPECT_EQ(nxmd_digest(d, 1, out, 16, NXMD_KIND_MD4), 16);
}

TEST(DigestMethods, Table) {
    // Names match without regard to case, and an unknown or null name gives -1. These indexes are
    // not the selector of nxmd_buffer_digest: MD5 is 1 here and 0 there.
    EXPECT_EQ(nxmd_method_by_name(""), 0);
    EXPECT_EQ(nxmd_method_by_name("md5"), 1);
    EXPECT_EQ(nxmd_method_by_name("Md5"), 1);
    EXPECT_EQ(nxmd_method_by_name("SHA1"), -1);
    EXPECT_EQ(nxmd_method_by_name(nullptr), -1);
    EXPECT_STREQ(nxmd_method_name(0), "");
    EXPECT_STREQ(nxmd_method_name(1), "MD5");
    EXPECT_EQ(nxmd_method_name(2), nullptr);
    EXPECT_EQ(nxmd_method_key_length(0), 0);
    EXPECT_EQ(nxmd_method_key_length(1), 32);
    EXPECT_EQ(nxmd_method_key_length(-1), -1);
    EXPECT_EQ(nxmd_method_digest_length(1), 16);
    EXPECT_EQ(nxmd_method_digest_length(0), -1);
    // Method 0 is in the table with a key length of 0 but has no digest, so validity must be
    // tested with nxmd_method_valid and not by index range alone.
    EXPECT_EQ(nxmd_method_valid(1), 1);
    EXPECT_EQ(nxmd_method_valid(0), 0);
}

TEST(DigestMethods, DigestOverPrefixCheckKeyAndData) {
    NxKeyRecord key{};
    key.k_mdmethod = 1;
    key.klen = 6;
    key.k_mdlen = 32;
    // The check key shares k_key with the cipher key and starts at offset 8, although the cipher
    // key has only 6 bytes. It fills offsets 8 to 39.
    for (int i = 0; i < 32; ++i)
        key.k_key[8 + i] = uint8_t(0x40 + i);
    const unsigned char prefix[3] = {1, 2, 3}, data[5] = {9, 9, 9, 9, 9};
    unsigned char out[16];
    ASSERT_EQ(nxmd_method_digest(&key, prefix, 3, data, 5, out), 16);
    // The expected input is the 3 prefix bytes, the 32 check key bytes and the 5 data bytes, 40 in
    // all. Bytes 0 to 7 of k_key take no part.
    Bytes all = {1, 2, 3};
    all.insert(all.end(), key.k_key + 8, key.k_key + 40);
    all.insert(all.end(), data, data + 5);
    EXPECT_EQ(Bytes(out, out + 16), evp_digest("MD5", all));
    // With method 0 there is nothing to compute, and the call reports -1.
    key.k_mdmethod = 0;
    EXPECT_EQ(nxmd_method_digest(&key, prefix, 3, data, 5, out), -1);
}

}  // namespace
