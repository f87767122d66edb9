/*
 * Checks the DES and triple DES code against published answers and against OpenSSL. Single blocks
 * are tested first; the later CBC tests partly rely on them, using the block function to work out
 * expected bytes. Other tests cover refused lengths, the weak-key table, the key derived from five
 * bytes and the padding trailer. Wherever data is encrypted, a key is first expanded into a
 * schedule, and as most calls work in place, the original is kept for comparison. The define has
 * to precede the OpenSSL headers, since it silences the deprecation warnings for the low-level DES
 * calls.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nxcrypto/nx3des.h"
#include "nxcrypto/nxdes.h"

#include "crypto_test_util.h"

namespace {

// Each string is 16 hex digits, which from_hex turns into one 8-byte key or block.
struct EcbCase {
    const char *key, *plain, *cipher;
};

// Published single-block answers: the classic worked example, the "Now is t"
// block of FIPS 81 and entries of the NBS validation tables.
const EcbCase kEcb[] = {
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
    {"0101010101010101", "95f8a5e5dd31d900", "8000000000000000"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
};

TEST(Des, PublishedBlockVectors) {
    for (const auto &c : kEcb) {
        DesSchedule ks;
        // The temporary from from_hex lives only until the end of this statement, so the schedule
        // must hold the expanded key and not a pointer to it.
        EXPECT_EQ(des_set_key(from_hex(c.key).data(), &ks), 128);
        Bytes block = from_hex(c.plain);
        // Input and output are the same buffer, so the block functions must have read the whole
        // block before they overwrite it.
        des_encrypt_block(block.data(), &ks, block.data());
        EXPECT_EQ(block, from_hex(c.cipher)) << c.key;
        des_decrypt_block(block.data(), &ks, block.data());
        EXPECT_EQ(block, from_hex(c.plain)) << c.key;
    }
}

// The CBC example of FIPS 81.
TEST(Des, Fips81CbcVector) {
    DesSchedule ks;
    des_set_key(from_hex("0123456789abcdef").data(), &ks);
    Bytes iv = from_hex("1234567890abcdef");
    const std::string text = "Now is the time for all ";
    Bytes data(text.begin(), text.end());
    // The text is 24 bytes, three whole blocks, so the residual-block rule does not come into
    // play.
    des_cbc_encrypt(data.data(), int(data.size()), &ks, iv.data(), DES_IV8);
    EXPECT_EQ(data, from_hex("e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"));
    des_cbc_decrypt(data.data(), int(data.size()), &ks, iv.data(), DES_IV8);
    EXPECT_EQ(std::string(data.begin(), data.end()), text);
    EXPECT_EQ(iv, from_hex("1234567890abcdef"));  // the caller's IV is only read

    // nxskip_des gives the same and leaves the last ciphertext block in iv, so
    // two calls chain as one.
    Bytes first(text.begin(), text.begin() + 16), second(text.begin() + 16, text.end());
    // nxskip_des writes to its IV argument, so it gets a copy; the original is needed again for
    // decryption.
    Bytes chain = iv;
    EXPECT_EQ(nxskip_des(0, &ks, chain.data(), first.data(), 16), 1);
    EXPECT_EQ(nxskip_des(0, &ks, chain.data(), second.data(), 8), 1);
    EXPECT_EQ(first, from_hex("e5c7cdde872bf27c43e934008c389c0f"));
    EXPECT_EQ(second, from_hex("683788499a7c05f6"));
    EXPECT_EQ(chain, from_hex("683788499a7c05f6"));
    // When decrypting, the chaining value is still the last ciphertext block, which has to be
    // saved before the plaintext replaces it in the buffer.
    Bytes dchain = iv;
    nxskip_des(1, &ks, dchain.data(), first.data(), 16);
    nxskip_des(1, &ks, dchain.data(), second.data(), 8);
    EXPECT_EQ(std::string(first.begin(), first.end()) + std::string(second.begin(), second.end()), text);
}

TEST(Des, AgreesWithOpenSslOnRandomKeys) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        // The declarators are evaluated from left to right, so the key's seed is drawn first and
        // each round is the same on every run.
        Bytes key = random_bytes(8, rng()), block = random_bytes(8, rng());
        DesSchedule ks;
        des_set_key(key.data(), &ks);
        unsigned char ours[8];
        des_encrypt_block(block.data(), &ks, ours);
        DES_key_schedule oks;
        // The unchecked call skips the parity and weak-key tests, which random keys would mostly
        // fail. DES ignores the parity bits, so both schedules still have to agree.
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(key.data()), &oks);
        DES_cblock theirs;
        DES_ecb_encrypt(reinterpret_cast<const_DES_cblock *>(block.data()), &theirs, &oks, DES_ENCRYPT);
        ASSERT_EQ(0, std::memcmp(ours, theirs, 8)) << round;
    }
}

// 13 bytes: one CBC block, then 5 bytes XORed with E(first ciphertext block).
TEST(Des, CbcResidualBlockKeepsLengthAndRoundTrips) {
    DesSchedule ks;
    des_set_key(from_hex("0123456789abcdef").data(), &ks);
    const unsigned char iv6[6] = {1, 2, 3, 4, 5, 6};
    Bytes plain = random_bytes(13, 1), data = plain;
    des_cbc_encrypt(data.data(), 13, &ks, iv6, DES_IV6);

    unsigned char c0[8] = {1, 2, 3, 4, 5, 6, 0, 0};  // the 6-byte IV, two zero bytes behind
    // The expected bytes are built with the block function alone, so a mistake in the chaining
    // code cannot appear on both sides of the comparison.
    for (int i = 0; i < 8; ++i)
        c0[i] ^= plain[size_t(i)];
    des_encrypt_block(c0, &ks, c0);
    EXPECT_EQ(0, std::memcmp(data.data(), c0, 8));
    unsigned char e[8];
    des_encrypt_block(c0, &ks, e);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(data[size_t(8 + i)], plain[size_t(8 + i)] ^ e[i]);

    // The tail needs the cipher run forwards even when decrypting, on the first ciphertext block,
    // which in-place decryption overwrites.
    des_cbc_decrypt(data.data(), 13, &ks, iv6, DES_IV6);
    EXPECT_EQ(data, plain);

    // Shorter than a block: XOR with E(IV) alone.
    Bytes tiny = {7, 7, 7}, tplain = tiny;
    des_cbc_encrypt(tiny.data(), 3, &ks, iv6, DES_IV6);
    EXPECT_NE(tiny, tplain);
    des_cbc_decrypt(tiny.data(), 3, &ks, iv6, DES_IV6);
    EXPECT_EQ(tiny, tplain);

    // The scheme form is the same cipher with a 6-byte IV.
    Bytes s = plain;
    EXPECT_EQ(des_scheme_crypt(0, 0, &ks, 128, iv6, 6, s.data(), 13), 0);
    des_cbc_decrypt(s.data(), 13, &ks, iv6, DES_IV6);
    EXPECT_EQ(s, plain);
    // A 5-byte IV is refused with its own return code, while the 6-byte one above returns 0.
    EXPECT_EQ(des_scheme_crypt(0, 0, &ks, 128, iv6, 5, s.data(), 13), -2);
}

TEST(Des, NxskipDesRefusesPartialBlocks) {
    DesSchedule ks;
    des_set_key(from_hex("0123456789abcdef").data(), &ks);
    Bytes data = random_bytes(12, 2), before = data, iv(8, 0);
    // The refusal is reported on stdout, so capturing must start before the call. Twelve bytes are
    // one block and 4 left over, and neither the data nor the IV may change.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nxskip_des(0, &ks, iv.data(), data.data(), 12), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "nxskip_des: error in nxskip_des; len is 12\n");
    EXPECT_EQ(data, before);
    EXPECT_EQ(iv, Bytes(8, 0));
}

TEST(Des, WeakKeys) {
    // Weak and semi-weak keys as published, with and without parity bits.
    const char *known[] = {"0101010101010101", "0000000000000000", "fefefefefefefefe",
                           "1f1f1f1f0e0e0e0e", "e0e0e0e0f1f1f1f1", "01fe01fe01fe01fe",
                           "fe01fe01fe01fe01", "1fe01fe00ef10ef1", "e01fe01ff10ef10e",
                           "01e001e001f101f1", "e001e001f101f101", "1ffe1ffe0efe0efe",
                           "fe1ffe1ffe0efe0e", "011f011f010e010e", "1f011f010e010e01",
                           "e0fee0fef1fef1fe", "fee0fee0fef1fef1",
                           // possibly weak
                           "01011f1f01010e0e", "1f1f01010e0e0101", "e0e01f1ff1f10e0e"};
    for (const char *k : known)
        EXPECT_EQ(des_is_weak_key(from_hex(k).data()), 1) << k;
    // The last key differs from the weak 0101010101010101 only in its final byte, 03 against 01.
    // That is bit 1, a real key bit, whereas the lowest bit of each byte is parity and is ignored.
    for (const char *k : {"0123456789abcdef", "133457799bbcdff1", "0101010101010103"})
        EXPECT_EQ(des_is_weak_key(from_hex(k).data()), 0) << k;

    // Every entry is distinct and really weak in the sense of the table: its
    // schedule holds at most four different subkeys.
    for (int i = 0; i < DES_NWEAK; ++i) {
        const unsigned char *k = des_weak_key(i);
        ASSERT_NE(k, nullptr);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(0, std::memcmp(k, des_weak_key(j), 8)) << i << " " << j;
        DesSchedule ks;
        des_set_key(k, &ks);
        // Each pair is one round's subkey. Weak keys give one distinct subkey, semi-weak keys two
        // and possibly weak keys four, so a limit of four covers all three groups.
        std::vector<std::pair<uint32_t, uint32_t>> distinct;
        for (int r = 0; r < 16; ++r) {
            auto sub = std::make_pair(ks.k[r][0], ks.k[r][1]);
            if (std::find(distinct.begin(), distinct.end(), sub) == distinct.end())
                distinct.push_back(sub);
        }
        EXPECT_LE(distinct.size(), 4u) << i;
    }
    // The index one past the end gives null, which lets a caller detect the end of the table.
    EXPECT_EQ(des_weak_key(DES_NWEAK), nullptr);

    // The adjacent literals join into 48 digits, three 8-byte keys. Only the third is weak, and
    // that is enough for the whole key to count as weak.
    Bytes k3 = from_hex("0123456789abcdef" "fedcba9876543210" "0101010101010101");
    EXPECT_EQ(des3_is_weak_key(k3.data()), 1);
    // Byte 16 is the first byte of the third key; changing it from 01 to 23 takes that key off the
    // list.
    k3[16] = 0x23;
    EXPECT_EQ(des3_is_weak_key(k3.data()), 0);
}

// OpenSSL's result for the same key and data. An empty iv is passed as null, as ECB takes none,
// and the input must be a multiple of 8 bytes because padding is off.
Bytes evp_3des(const char *name, const Bytes &key, const Bytes &iv, const Bytes &in, int enc) {
    EVP_CIPHER *c = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, c, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), enc);
    // With padding left on, encrypting 64 bytes would give 72, and the comparison with the
    // in-place result would fail.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(in.size() + 16);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), int(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    out.resize(size_t(n + m));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(c);
    return out;
}

TEST(TripleDes, PublishedVectorAndOpenSsl) {
    // Three independent keys (NIST SP 800-67 example).
    Bytes key = from_hex("0123456789abcdef23456789abcdef01456789abcdef0123");
    Des3Schedule ks;
    des3_set_key(key.data(), &ks);
    // The odd spelling belongs to the test vector; correcting it would change the ciphertext
    // expected below.
    const std::string text = "The qufck brown fox jump";
    Bytes data(text.begin(), text.end());
    des3_ecb_encrypt(data.data(), 24, &ks);
    EXPECT_EQ(data, from_hex("a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900"));
    des3_ecb_decrypt(data.data(), 24, &ks);
    EXPECT_EQ(std::string(data.begin(), data.end()), text);

    std::mt19937 rng(8);
    for (int round = 0; round < 20; ++round) {
        Bytes k = random_bytes(24, rng()), plain = random_bytes(64, rng()), iv = random_bytes(8, rng());
        des3_set_key(k.data(), &ks);
        Bytes ecb = plain;
        des3_ecb_encrypt(ecb.data(), 64, &ks);
        EXPECT_EQ(ecb, evp_3des("DES-EDE3-ECB", k, {}, plain, 1));

        Bytes cbc = plain, chain = iv;
        // Five blocks, then three, must equal one 64-byte run, which works only if chain carries
        // the last ciphertext block from one call to the next.
        des3_cbc(0, &ks, chain.data(), cbc.data(), 40);
        des3_cbc(0, &ks, chain.data(), cbc.data() + 40, 24);  // chains across calls
        EXPECT_EQ(cbc, evp_3des("DES-EDE3-CBC", k, iv, plain, 1));
        EXPECT_EQ(chain, Bytes(cbc.end() - 8, cbc.end()));
        Bytes back = cbc;
        // chain now holds the last ciphertext block, so decryption has to start again from the
        // original IV.
        chain = iv;
        EXPECT_EQ(des3_cbc(1, &ks, chain.data(), back.data(), 64), 1);
        EXPECT_EQ(back, plain);
    }
    // A trailing partial block is left alone.
    Bytes odd = random_bytes(13, 3), before = odd;
    // Of the 13 bytes only the first 8 form a block; the last 5 must stay as they were. The
    // schedule is the one left by the final round, since any key will do here.
    des3_ecb_encrypt(odd.data(), 13, &ks);
    EXPECT_EQ(Bytes(odd.begin() + 8, odd.end()), Bytes(before.begin() + 8, before.end()));
}

TEST(Des, FortyBitKeyIsSha1Prefix) {
    const unsigned char k5[5] = {1, 2, 3, 4, 5};
    DesSchedule a, b;
    des_set_key_40(k5, &a);
    // SHA-1 of 01 02 03 04 05 begins 11966ab9c099f8fa.
    des_set_key(from_hex("11966ab9c099f8fa").data(), &b);
    // The whole structure is compared, so both calls must fill every byte of it.
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}

TEST(Des, PaddingHelpers) {
    for (int len = 0; len < 40; ++len) {
        int pad = pad_length(len);
        // Two trailer bytes follow the padding, hence the 2: length 0 needs 6 bytes of padding,
        // length 6 needs none and length 7 needs 7. With the range check below, only one value
        // fits each length.
        EXPECT_EQ((len + pad + 2) % 8, 0) << len;
        EXPECT_GE(pad, 0);
        EXPECT_LE(pad, 7);
    }
    unsigned char buf[10];
    std::memset(buf, 0xaa, sizeof buf);
    // Three zero bytes and the two-byte trailer take up buf[0] to buf[4]. The 0xaa fill makes a
    // missing zero visible, and buf[5] shows that nothing is written past the trailer.
    write_pad_trailer(buf, 3, 0x42);
    EXPECT_EQ(buf[0] | buf[1] | buf[2], 0);
    unsigned char tag = 0;
    // The reader is given the address of the trailer itself, after the padding, and returns the
    // padding length.
    EXPECT_EQ(read_pad_trailer(buf + 3, &tag), 3);
    EXPECT_EQ(tag, 0x42);
    EXPECT_EQ(buf[5], 0xaa);
}

}  // namespace
