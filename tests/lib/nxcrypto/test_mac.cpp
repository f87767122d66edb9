/*
 * Tests keyed digests by rebuilding each construction from OpenSSL primitives: HMAC, an envelope
 * form that hashes the key before and after the data, and a MAC built on CBC-DES. Most checks go
 * through the keyed helper, which selects the method by name and returns the MAC as hex text; one
 * feeds the same data in pieces through init, update and final. The table test covers the separate
 * numberings of the methods. The define must stand before the OpenSSL headers, because they read
 * it to silence warnings about the deprecated DES and HMAC calls.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nxcrypto/nxskipmac.h"

#include "crypto_test_util.h"

namespace {

Bytes bytes(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// Returns "(null)" when the method is refused; that text can equal no hex MAC, so a comparison
// fails instead of reading a null pointer. The reported length starts at -1, so a call that never
// sets it can be told from a real length.
std::string keyed(const char *name, const Bytes &key, const Bytes &data, int *len = nullptr) {
    int n = -1;
    const unsigned char *mac =
        nxmd_keyed_digest(data.data(), int(data.size()), key.data(), int(key.size()), name, &n);
    if (len)
        *len = n;
    return mac ? hex(mac, n) : "(null)";
}

// Key and data are byte vectors because the cases use values such as 0xaa that are not text. The
// expected MAC is hex, so half its length is the digest size.
struct HmacCase {
    const char *method;
    Bytes key;
    Bytes data;
    const char *mac;
};

// RFC 2104 and RFC 2202 test cases, including a key longer than the block.
TEST(Hmac, PublishedVectors) {
    const std::string big = "Test Using Larger Than Block-Size Key - Hash Key First";
    const HmacCase cases[] = {
        {"HMAC-MD5", Bytes(16, 0x0b), bytes("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
        {"HMAC-MD5", bytes("Jefe"), bytes("what do ya want for nothing?"),
         "750c783e6ab0b503eaa86e310a5db738"},
        {"HMAC-MD5", Bytes(16, 0xaa), Bytes(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6"},
        {"HMAC-MD5", Bytes(80, 0xaa), bytes(big), "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {"HMAC-SHA1", Bytes(20, 0x0b), bytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"hmac-SHA1", bytes("Jefe"), bytes("what do ya want for nothing?"),
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"HMAC-SHA1", Bytes(80, 0xaa), bytes(big), "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    };
    // One row spells the prefix as "hmac-", so the prefix is matched without regard to case.
    for (const auto &c : cases) {
        int len = 0;
        EXPECT_EQ(keyed(c.method, c.key, c.data, &len), c.mac) << c.method;
        EXPECT_EQ(len, std::strlen(c.mac) / 2);
    }
}

TEST(Hmac, AgreesWithOpenSslForManyLengths) {
    std::mt19937 rng(11);
    // The block has 64 bytes. HMAC uses a key of up to 64 bytes directly and hashes a longer one
    // first, so 64 and 65 take different paths.
    for (int klen : {0, 1, 20, 63, 64, 65, 200})
        for (int dlen : {0, 1, 63, 64, 65, 300}) {
            Bytes key(static_cast<size_t>(klen)), data(static_cast<size_t>(dlen));
            for (auto &b : key)
                b = uint8_t(rng());
            for (auto &b : data)
                b = uint8_t(rng());
            unsigned char out[EVP_MAX_MD_SIZE];
            unsigned int n = 0;
            // OpenSSL refuses a null key pointer even for an empty key.
            const unsigned char *kp = klen ? key.data() : reinterpret_cast<const unsigned char *>("");
            HMAC(EVP_md5(), kp, klen, data.data(), size_t(dlen), out, &n);
            EXPECT_EQ(keyed("HMAC-MD5", key, data), hex(out, int(n))) << klen << " " << dlen;
            HMAC(EVP_sha1(), kp, klen, data.data(), size_t(dlen), out, &n);
            EXPECT_EQ(keyed("HMAC-SHA1", key, data), hex(out, int(n))) << klen << " " << dlen;
        }
}

// The digest's own end padding, as it would follow a message of n bytes.
Bytes md_padding(size_t n, bool big_endian) {
    // The zeros stop 8 bytes before a block edge to leave room for the length. For n = 5 that is
    // 51 bytes and then 8, and 5 + 59 = 64. For n = 70 it is 50 and then 8, which ends at 128.
    Bytes p = {0x80};
    while ((n + p.size()) % 64 != 56)
        p.push_back(0);
    // The length is in bits, so 5 bytes give 40, or 0x28. SHA-1 puts that byte last of the eight,
    // MD5 puts it first.
    uint64_t bits = uint64_t(n) * 8;
    for (int i = 0; i < 8; ++i)
        p.push_back(uint8_t(bits >> (big_endian ? 56 - 8 * i : 8 * i)));
    return p;
}

// digest(key, padding of key, data, key), for data that does and does not end
// on a block boundary.
TEST(EnvelopeMac, IsKeyPadDataKey) {
    for (const char *method : {"MD5", "SHA1"}) {
        bool sha = std::strcmp(method, "SHA1") == 0;
        for (size_t klen : {5u, 16u, 70u})
            for (size_t dlen : {0u, 10u, 64u, 130u}) {
                // A 70-byte key is longer than a block but is not hashed down first as HMAC would
                // do; it is padded to two blocks.
                Bytes key(klen, 0x3c), data(dlen);
                for (size_t i = 0; i < dlen; ++i)
                    data[i] = uint8_t(i * 7);
                Bytes all = key;
                Bytes pad = md_padding(klen, sha);
                all.insert(all.end(), pad.begin(), pad.end());
                all.insert(all.end(), data.begin(), data.end());
                all.insert(all.end(), key.begin(), key.end());
                // The digest adds its own ordinary padding after the closing key, so only the
                // padding of the first key is written out by hand.
                Bytes want = evp_digest(method, all);
                EXPECT_EQ(keyed(method, key, data), hex(want.data(), int(want.size())))
                    << method << " " << klen << " " << dlen;
            }
    }
}

// CBC-DES: CBC-MAC with a zero IV over the data, a short last block
// zero-filled, and the last chaining value encrypted once more.
TEST(EnvelopeMac, CbcDesZeroFillsLastBlock) {
    Bytes key = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    for (size_t dlen : {8u, 13u, 16u, 1u}) {
        Bytes data(dlen);
        for (size_t i = 0; i < dlen; ++i)
            data[i] = uint8_t(0x30 + i);
        Bytes padded = data;
        // Rounds up to whole 8-byte blocks: 13 becomes 20 / 8 * 8 = 16, 1 becomes 8, and 8 stays
        // 8.
        padded.resize((dlen + 7) / 8 * 8, 0);
        DES_key_schedule ks;
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(key.data()), &ks);
        // DES_ncbc_encrypt writes the last cipher block back into the IV, so each length needs a
        // fresh zero IV.
        DES_cblock iv = {0};
        Bytes cbc(padded.size());
        DES_ncbc_encrypt(padded.data(), cbc.data(), long(padded.size()), &ks, &iv, DES_ENCRYPT);
        DES_cblock last, mac;
        std::memcpy(last, cbc.data() + cbc.size() - 8, 8);
        DES_ecb_encrypt(&last, &mac, &ks, DES_ENCRYPT);
        int len = 0;
        EXPECT_EQ(keyed("CBC-DES", key, data, &len), hex(mac, 8)) << dlen;
        EXPECT_EQ(len, 8);
    }
}

TEST(EnvelopeMac, FedInPiecesEqualsOneCall) {
    Bytes key = bytes("piece key"), data(200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    std::string once = keyed("SHA1", key, data);
    NxMacCtx *ctx = nxmac_keyed_init(NXMAC_SHA1, key.data(), int(key.size()));
    ASSERT_NE(ctx, nullptr);
    // The comma order matters: pos advances by the step just used, and only then does the step
    // grow. The pieces are 1, 3, 7, 15, 31, 63 and a last one cut from 127 to 80, which makes 200.
    for (size_t pos = 0, step = 1; pos < data.size(); pos += step, step = step * 2 + 1)
        nxmac_update_buffered(ctx, data.data() + pos, int(std::min(step, data.size() - pos)));
    unsigned char out[20];
    EXPECT_EQ(nxmac_keyed_final(ctx, out), 20);
    EXPECT_EQ(hex(out, 20), once);
}

TEST(MacTable, LookupsAndUnknownNames) {
    EXPECT_EQ(nxmac_by_name("MD5"), 0);
    EXPECT_EQ(nxmac_by_name("SHA1"), 1);
    EXPECT_EQ(nxmac_by_name("CBC-DES"), 2);
    EXPECT_EQ(nxmac_by_name("sha1"), -1);  // exact names only
    EXPECT_EQ(nxmac_by_name(""), -1);
    EXPECT_EQ(nxmac_by_name(nullptr), -1);
    EXPECT_EQ(nxmac_strongest(), NXMAC_SHA1);
    EXPECT_EQ(nxmac_digest_length(2), 8);
    EXPECT_EQ(nxmac_block_size(2), 8);
    EXPECT_EQ(nxmac_short_length(0), 12);
    EXPECT_EQ(nxmac_max_length(3), -1);
    EXPECT_EQ(nxmac_code(1), 0x103);
    // Failures do not look alike: nxmac_code hands an unknown index back, nxmac_id gives 0xff, and
    // the length lookup gives -1.
    EXPECT_EQ(nxmac_code(-5), -5);
    EXPECT_EQ(nxmac_id(2), 2);
    EXPECT_EQ(nxmac_id(7), 0xff);
    // Ids and numbers are not table indexes: SHA1 has index 1 but is found by id 3 and by number
    // 2.
    EXPECT_EQ(nxmac_by_id(3), NXMAC_SHA1);
    EXPECT_EQ(nxmac_has_number(2), 0);
    EXPECT_EQ(nxmac_number(1, 1), 2);
    EXPECT_EQ(nxmac_by_number(2, 2), NXMAC_SHA1);
    EXPECT_EQ(nxmac_by_number(-1, 1), -1);
    EXPECT_STREQ(nxmac_name(0), "MD5");
    EXPECT_EQ(nxmac_name(-1), nullptr);

    // The value 77 shows that a refused call leaves the caller's length untouched.
    int len = 77;
    const unsigned char k[1] = {1}, d[1] = {2};
    EXPECT_EQ(nxmd_keyed_digest(d, 1, k, 1, "HMAC-SHA256", &len), nullptr);
    EXPECT_EQ(nxmd_keyed_digest(d, 1, k, 1, nullptr, &len), nullptr);
    EXPECT_EQ(nxmd_keyed_digest(d, 1, k, 1, "HMAC-", &len), nullptr);
    EXPECT_EQ(len, 77);
}

}  // namespace
