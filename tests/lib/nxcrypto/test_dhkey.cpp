/*
 * Checks the Diffie-Hellman layer from the group upwards: parameter lookup, numbers stored as hex
 * in sets, key objects made from a group or a set, and the secret two keys derive. Keys move
 * between DhKey objects and NxSet trees, and removing the "private" attribute from a deep copy
 * turns a full key into a public one. The later tests go through get_shared_key, which turns two
 * key sets into a key record or raw bytes and keeps recent results in a cache. That cache outlives
 * a single test, so its fixture clears it on both sides.
 */
#include <gtest/gtest.h>

#include <openssl/bn.h>

#include <cstring>
#include <string>

#include "nxcrypto/dhkey.h"
#include "tests/support/setholder.h"
#include "nxcrypto/keycache.h"
#include "nxcrypto/nxcrypto_scheme.h"
#include "nxcrypto/nxkeyrec.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"

namespace {

using Owned = SetHolder;

// Owns one BIGNUM and wipes it on release. Copying is deleted because two owners would free the
// same number twice. A null pointer may be held, since BN_clear_free ignores null, so results that
// can fail are wrapped first and checked through p.
struct Bn {
    BIGNUM *p;
    explicit Bn(BIGNUM *b = BN_new()) : p(b) {}
    ~Bn() { BN_clear_free(p); }
    Bn(const Bn &) = delete;
    Bn &operator=(const Bn &) = delete;
    operator BIGNUM *() const { return p; }
};

DhParams *group() { return DhParams_lookup(""); }

// A public-only key set carrying the number.
NxSet *public_set(const BIGNUM *value)
{
    // The caller owns the returned set; the tests here wrap it in Owned at once.
    NxSet *set = nxobj_new_unnamed();
    BnToSet(set, "public", value);
    nxobj_set(set, "dhparams_id", "");
    return set;
}

TEST(DhGroup, BuiltInGroupIsASafePrimeWithASubgroupGenerator)
{
    DhParams *p = group();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "");
    EXPECT_EQ(BN_num_bits(p->mod), 512);
    EXPECT_EQ(BN_num_bytes(p->root), 64);  // 128 hex digits
    BN_CTX *ctx = BN_CTX_new();
    EXPECT_EQ(BN_check_prime(p->mod, ctx, nullptr), 1);
    // For an odd p the right shift drops the low bit and gives q = (p - 1) / 2. With p = 23 it
    // gives q = 11, and both are prime, which is what makes p a safe prime.
    Bn q(BN_dup(p->mod));
    BN_rshift1(q, q);
    EXPECT_EQ(BN_check_prime(q, ctx, nullptr), 1);
    // The generator lies in the subgroup of order q.
    Bn r;
    // A result of 1 means that the order of root divides the prime q. In the small case p = 23,
    // root = 2: 2^11 = 2048 = 89 * 23 + 1, so the result is 1.
    BN_mod_exp(r, p->root, q, p->mod, ctx);
    EXPECT_TRUE(BN_is_one(r));
    BN_CTX_free(ctx);
    // Every id names the same group, cached per id.
    EXPECT_EQ(DhParams_lookup("nx"), p);
    EXPECT_EQ(DhParams_lookup(nullptr), p);
    DhParams *other = DhParams_lookup("skip512");
    ASSERT_NE(other, nullptr);
    // Two ids can give separate objects with equal numbers, so groups must be compared with
    // DhParams_equal and not by pointer.
    EXPECT_NE(other, p);
    EXPECT_EQ(DhParams_equal(p, other), 1);
    // Zero means success, and both numbers are then the caller's to free.
    BIGNUM *mod = nullptr, *root = nullptr;
    ASSERT_EQ(get_dhparams_2BN("", &mod, &root), 0);
    EXPECT_EQ(BN_cmp(mod, p->mod), 0);
    EXPECT_EQ(BN_cmp(root, p->root), 0);
    BN_free(mod);
    BN_free(root);
}

TEST(DhGroup, NumberAttributesReadAsHex)
{
    Owned set(nxobj_new_unnamed());
    Bn n;
    // BN_hex2bn fills the number that n already owns, because the pointer passed in is not null.
    // Writing it to the set gives lowercase digits and keeps the leading zero, two digits for each
    // byte.
    BN_hex2bn(&n.p, "0102A0FF");
    ASSERT_EQ(BnToSet(set, "x", n), 0);
    EXPECT_STREQ(nxobj_get(nxobj_child(set, "x", 0), "value"), "0102a0ff");
    Bn back(BnFromSet(set, "x"));
    ASSERT_NE(back.p, nullptr);
    EXPECT_EQ(BN_cmp(back, n), 0);

    // Not hex, empty, or over 1024 bytes: not read.
    for (std::string bad : {std::string("12g4"), std::string(""), std::string(2050, 'a')}) {
        // The 2050 digits stand for 1025 bytes, one more than the limit. "12g4" has an even
        // length, so only the letter g can make it fail.
        NxSet *v = nxobj_new_unnamed();
        nxobj_set(v, "value", bad.c_str());
        nxobj_put(set, "y", v);
        EXPECT_EQ(BnFromSet(set, "y"), nullptr) << bad.size();
    }
    EXPECT_EQ(BnFromSet(set, "missing"), nullptr);
}

TEST(DhKeys, PrivateExponentSizes)
{
    // For 128 and 256 bits the expected size is bits / 8. The 64 and 1024 rows both expect 64
    // bytes, the full size of the 512-bit modulus.
    struct Case {
        int bits, bytes;
    } cases[] = {{128, 16}, {64, 64}, {1024, 64}, {256, 32}};
    for (const Case &c : cases) {
        DhKey key(group(), c.bits);
        ASSERT_EQ(key.IsEmpty(), 0);
        // A random exponent may start with zero bytes.
        EXPECT_LE(key.PrivateBytes(), c.bytes) << c.bits;
        // Falling below this bound takes three leading zero bytes, about one key in 16.7 million
        // if the bytes are uniform.
        EXPECT_GE(key.PrivateBytes(), c.bytes - 2) << c.bits;
        EXPECT_STREQ(key.Kind(), "nx");
    }
}

TEST(DhKeys, SetRoundTripAndHash)
{
    Owned full(DhKeySetNew("", 128, nullptr));
    ASSERT_NE(full.p, nullptr);
    EXPECT_NE(nxobj_child(full, "private", 0), nullptr);
    EXPECT_NE(nxobj_get(full, "date")[0], '\0');
    EXPECT_EQ(nxobj_child(full, "after_date", 0), nullptr);

    DhKey imported(full.p);
    EXPECT_EQ(imported.HasPrivate(), 1);
    std::string hash = imported.GetHash();
    EXPECT_EQ(hash.size(), 12u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);

    // The deep copy keeps the private part in full while it is removed from pub.
    Owned pub(nxobj_copy_deep(full));
    nxobj_remove(pub, "private");
    DhKey publicOnly(pub.p);
    EXPECT_EQ(publicOnly.HasPrivate(), 0);
    EXPECT_EQ(hash, publicOnly.GetHash());
    EXPECT_EQ(hash, DhKeySetHash(pub));

    // The hash folds the public value, least significant byte first, into 6 bytes.
    unsigned char be[64];
    // The bytes come out most significant first and fill all 64 places, so the fold below reads
    // from index 63 down. A 63-byte buffer is refused with -1 rather than given a cut number.
    ASSERT_EQ(DhKeySetPublicBytes(pub, be, sizeof be), 64);
    unsigned char fold[6] = {};
    // Byte be[63] goes to fold[0], be[62] to fold[1], and be[57] to fold[0] again. The last one,
    // be[0], lands in fold[3] because 63 % 6 = 3.
    for (int i = 0; i < 64; ++i)
        fold[i % 6] ^= be[63 - i];
    // Twelve digits and a terminator. Each pair overwrites the terminator left by the pair before
    // it.
    char want[13];
    for (int i = 0; i < 6; ++i)
        snprintf(want + 2 * i, 3, "%02x", fold[i]);
    EXPECT_EQ(hash, want);
    EXPECT_EQ(DhKeySetPublicBytes(pub, be, 63), -1);

    Owned skip(DhKeySetNew("skip512", 128, "skip"));
    ASSERT_NE(skip.p, nullptr);
    EXPECT_NE(nxobj_child(skip, "after_date", 0), nullptr);
    // The key carries the group's own (empty) name; an imported id gives the kind.
    EXPECT_STREQ(nxobj_get(skip, "dhparams_id"), "");
    nxobj_set(skip, "dhparams_id", "skip512");
    EXPECT_STREQ(DhKey(skip.p).Kind(), "skip");
    nxobj_set(skip, "dhparams_id", "isakmp-1");
    EXPECT_STREQ(DhKey(skip.p).Kind(), "isakmp");
}

TEST(DhKeys, PublicLongerThanModulusImportsEmpty)
{
    Bn big;
    BN_set_bit(big, 64 * 8);  // 65 bytes
    Owned set(public_set(big));
    // An oversized number does not stop the constructor; it leaves an empty key. The two hash
    // calls then differ: GetHash returns the text "Error", DhKeySetHash returns null.
    DhKey key(set.p);
    EXPECT_EQ(key.IsEmpty(), 1);
    EXPECT_STREQ(key.GetHash(), "Error");
    EXPECT_EQ(DhKeySetHash(set), nullptr);
}

TEST(DhKeys, BothSidesDeriveTheSameSecret)
{
    DhKey a(group(), 128), b(group(), 128);
    unsigned char sa[64], sb[64];
    ASSERT_EQ(DhKey_genkey(&a, &b, sa, sizeof sa), 64);
    ASSERT_EQ(DhKey_genkey(&b, &a, sb, sizeof sb), 64);
    EXPECT_EQ(memcmp(sa, sb, 64), 0);
    // Written least significant byte first.
    Bn shared(a.MakeSharedWith(&b));
    ASSERT_NE(shared.p, nullptr);
    unsigned char be[64];
    // The padded form keeps leading zero bytes, so the mirrored index below holds for a short
    // secret too.
    BN_bn2binpad(shared, be, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(sa[i], be[63 - i]);
    // A smaller buffer receives the low-order bytes of the secret, and the return value is the
    // count written.
    unsigned char six[6];
    EXPECT_EQ(DhKey_genkey(&a, &b, six, 6), 6);
    EXPECT_EQ(memcmp(six, sa, 6), 0);

    // Keys naming different parameter ids share a secret when the groups are
    // equal, also while the ids push each other out of the parameter cache.
    Owned setB(b.ToSet());
    for (int i = 0; i < 7; ++i) {
        std::string id = "group-" + std::to_string(i);
        nxobj_set(setB, "dhparams_id", id.c_str());
        DhKey renamed(setB.p);
        Bn again(a.MakeSharedWith(&renamed));
        ASSERT_NE(again.p, nullptr) << id;
        EXPECT_EQ(BN_cmp(again, shared), 0);
    }

    DhKey pubA("nx", nullptr, 0);
    EXPECT_EQ(DhKey_genkey(&pubA, &b, six, 6), -1);  // empty first key
}

TEST(DhKeys, DegeneratePeerValuesAreRefused)
{
    DhParams *p = group();
    DhKey mine(p, 128);
    // Powers of these values do not depend on the exponent in a useful way: 0 stays 0, 1 stays 1,
    // and p - 1 gives only 1 or p - 1. For p = 23, 22^2 gives 1 and 22^3 gives 22.
    Bn pMinus1(BN_dup(p->mod));
    BN_sub_word(pMinus1, 1);
    Bn zero, one;
    BN_zero(zero);
    BN_one(one);
    for (BIGNUM *bad : {zero.p, one.p, pMinus1.p}) {
        BIGNUM *s = mine.MakeShared(bad);
        EXPECT_EQ(s, nullptr);
        BN_clear_free(s);
        // The same value must also be refused when it arrives inside a key set.
        Owned peer(public_set(bad));
        int size = NXCRYPTO_NXZ1;
        Owned me(mine.ToSet());
        EXPECT_EQ(get_shared_key(me, peer, "nx", &size), nullptr);
    }
    // A key without its private part cannot make a secret.
    DhKey other(p, 128);
    Owned otherPub(other.ToSet());
    nxobj_remove(otherPub, "private");
    DhKey publicOnly(otherPub.p);
    EXPECT_EQ(publicOnly.MakeShared(mine.Public()), nullptr);
}

// Results stay in a cache shared by all callers, so it is emptied before each test and again
// afterwards; otherwise earlier pairs would change what counts as recent.
class SharedKeyCache : public ::testing::Test {
protected:
    void SetUp() override { shared_key_cache_cleanup(); }
    void TearDown() override { shared_key_cache_cleanup(); }
};

TEST_F(SharedKeyCache, NxSchemeGivesSixByteRecordAndCachesIt)
{
    Owned a(DhKeySetNew("", 128, nullptr)), b(DhKeySetNew("", 128, nullptr));
    Owned bPub(nxobj_copy_deep(b));
    nxobj_remove(bPub, "private");
    // The meaning of size depends on the scheme: a method number for "nx", a byte count for
    // "other" below, and a length that may be filled in for "skip".
    int size = NXCRYPTO_NXZ1;
    // The record is borrowed from the cache and not freed here; the same request returns the same
    // pointer.
    auto *rec = static_cast<NxKeyRecord *>(get_shared_key(a, bPub, "nx", &size));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->k_method, NXCRYPTO_NXZ1);
    EXPECT_EQ(rec->klen, 6);
    EXPECT_EQ(rec->k_mdlen, 0);
    DhKey ka(a.p), kb(b.p);
    unsigned char secret[64];
    ASSERT_EQ(DhKey_genkey(&ka, &kb, secret, 64), 64);
    EXPECT_EQ(memcmp(rec->k_key, secret, 6), 0);
    for (int i = 6; i < NXKEY_BYTES; ++i)
        ASSERT_EQ(rec->k_key[i], 0);
    // Asked again: the same cached result.
    EXPECT_EQ(get_shared_key(a, bPub, "nx", &size), rec);

    // Raw bytes for another scheme.
    int raw = 20;
    auto *bytes = static_cast<unsigned char *>(get_shared_key(a, bPub, "other", &raw));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(memcmp(bytes, secret, 20), 0);

    int unknown = 9;
    EXPECT_EQ(get_shared_key(a, bPub, "nx", &unknown), nullptr);
    EXPECT_EQ(get_shared_key(bPub, bPub, "nx", &size), nullptr);  // nobody holds a private part
}

TEST_F(SharedKeyCache, HoldsTheTwoMostRecentResults)
{
    Owned a(DhKeySetNew("", 128, nullptr)), b(DhKeySetNew("", 128, nullptr)), c(DhKeySetNew("", 128, nullptr)),
        d(DhKeySetNew("", 128, nullptr));
    int size = NXCRYPTO_NXZ1;
    ASSERT_NE(get_shared_key(a, b, "nx", &size), nullptr);
    ASSERT_NE(get_shared_key(a, c, "nx", &size), nullptr);
    // shared_key_cached only looks up. Asking for (a, b) before (a, c) leaves (a, b) the oldest
    // entry whether or not a lookup counts as a use.
    EXPECT_NE(shared_key_cached(a, b, "nx", size), nullptr);
    EXPECT_NE(shared_key_cached(a, c, "nx", size), nullptr);
    ASSERT_NE(get_shared_key(a, d, "nx", &size), nullptr);  // evicts (a, b), the least recent
    EXPECT_EQ(shared_key_cached(a, b, "nx", size), nullptr);
    EXPECT_NE(shared_key_cached(a, c, "nx", size), nullptr);
    EXPECT_NE(shared_key_cached(a, d, "nx", size), nullptr);
    // The scheme and size are part of the entry's name.
    EXPECT_EQ(shared_key_cached(a, d, "nx", NXCRYPTO_CLEAR), nullptr);
    EXPECT_EQ(shared_key_cached(a, d, "skip", size), nullptr);
}

TEST_F(SharedKeyCache, SkipSchemeTakesLengthFromParameterIds)
{
    Owned a(DhKeySetNew("", 128, "skip")), b(DhKeySetNew("", 128, "skip"));
    Owned c(DhKeySetNew("", 128, "skip")), plain(DhKeySetNew("", 128, nullptr));
    nxobj_set(a, "dhparams_id", "skip256");
    nxobj_set(b, "dhparams_id", "skip256");
    nxobj_set(c, "dhparams_id", "skip512");
    // Zero asks for the length named by the ids, and the call writes it back: skip256 gives 256 /
    // 8 = 32. A nonzero size that disagrees, such as 16, is refused.
    int size = 0;
    ASSERT_NE(get_shared_key(a, b, "skip", &size), nullptr);
    EXPECT_EQ(size, 32);
    int wrong = 16;
    EXPECT_EQ(get_shared_key(a, b, "skip", &wrong), nullptr);
    // The earlier call left 32 here, so it is reset to ask for the length again.
    size = 0;
    EXPECT_EQ(get_shared_key(a, c, "skip", &size), nullptr);      // lengths differ
    EXPECT_EQ(get_shared_key(a, plain, "skip", &size), nullptr);  // no length named
}

} // namespace
