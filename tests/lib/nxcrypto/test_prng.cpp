#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nxcrypto/prng.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Injected system sources: fixed bytes, a manual clock, counters of polls.
struct FakeSystem {
    Bytes strong = Bytes(100, 0);
    Bytes state = {'s', 't', 'a', 't', 'e'};
    Bytes procs = {'p', 'r', 'o', 'c', 's', '!'};
    bool strong_fails = false;
    int64_t now = 1000000;
    int polls = 0;

    FakeSystem() {
        for (size_t i = 0; i < strong.size(); ++i)
            strong[i] = uint8_t(i * 13 + 1);
    }

    static int do_strong(void *u, unsigned char *buf, int n) {
        auto *f = static_cast<FakeSystem *>(u);
        ++f->polls;
        if (f->strong_fails || n != int(f->strong.size()))
            return -1;
        std::memcpy(buf, f->strong.data(), f->strong.size());
        return n;
    }
    static int copy(const Bytes &b, unsigned char *buf, int cap) {
        int n = std::min(cap, int(b.size()));
        std::memcpy(buf, b.data(), size_t(n));
        return n;
    }
    static int do_state(void *u, unsigned char *buf, int cap) { return copy(static_cast<FakeSystem *>(u)->state, buf, cap); }
    static int do_procs(void *u, unsigned char *buf, int cap) { return copy(static_cast<FakeSystem *>(u)->procs, buf, cap); }
    static int64_t do_now(void *u) { return static_cast<FakeSystem *>(u)->now; }

    NxRandSystem hooks() { return {do_strong, do_state, do_procs, do_now, this}; }
};

// A seed store in memory; "binary" false stands for a value of another type,
// which the store reports as missing.
struct MemStore {
    Bytes seed;
    bool present = false;
    bool binary = true;
    int writes = 0;

    static int do_read(void *u, unsigned char *buf, int cap) {
        auto *m = static_cast<MemStore *>(u);
        if (!m->present || !m->binary)
            return -1;
        return FakeSystem::copy(m->seed, buf, cap);
    }
    static int do_write(void *u, const unsigned char *buf, int n) {
        auto *m = static_cast<MemStore *>(u);
        m->seed.assign(buf, buf + n);
        m->present = m->binary = true;
        ++m->writes;
        return 0;
    }
    NxRandSeedStore hooks() { return {do_read, do_write, this}; }
};

Bytes sha1(const Bytes &data) {
    unsigned char out[20];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out, &n, EVP_sha1(), nullptr);
    return Bytes(out, out + 20);
}

void put_number(Bytes &b, uint32_t v) {
    Bytes digits;
    while (v) {
        digits.push_back(uint8_t(v));
        v >>= 8;
    }
    b.push_back(uint8_t(digits.size()));
    b.insert(b.end(), digits.begin(), digits.end());
}

void put_sample(Bytes &pool, int source, const Bytes &data) {
    put_number(pool, uint32_t(source));
    put_number(pool, uint32_t(data.size()));
    pool.insert(pool.end(), data.begin(), data.end());
}

Bytes ede3(const Bytes &key, Bytes block) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_des_ede3_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Bytes out(16);
    int n = 0;
    EVP_EncryptUpdate(ctx, out.data(), &n, block.data(), 8);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(8);
    return out;
}

// The generator written out with OpenSSL's SHA-1 and triple DES, from a
// pool's input bytes and the previous key.
struct Model {
    Bytes key;
    Bytes counter;

    Model(const Bytes &pool, const Bytes &oldkey) {
        Bytes h0 = sha1(pool), h = h0;
        for (uint32_t i = 0; i < 8192; ++i) {
            Bytes in = h;
            in.insert(in.end(), h0.begin(), h0.end());
            put_number(in, i);
            h = sha1(in);
        }
        Bytes in = h;
        in.insert(in.end(), oldkey.begin(), oldkey.end());
        h = sha1(in);
        key = h;
        Bytes h2 = sha1(h);
        key.insert(key.end(), h2.begin(), h2.begin() + 4);
        counter = ede3(key, Bytes(8, 0));
    }

    Bytes next() {
        for (int i = 0; i < 8 && ++counter[size_t(i)] == 0; ++i) {
        }
        return ede3(key, counter);
    }

    Bytes take(int blocks) {
        Bytes out;
        for (int i = 0; i < blocks; ++i) {
            Bytes b = next();
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }
};

class Prng : public ::testing::Test {
protected:
    FakeSystem sys;
    MemStore store;

    void SetUp() override {
        nxrand_reset();
        NxRandSystem h = sys.hooks();
        nxrand_set_system(&h);
        NxRandSeedStore s = store.hooks();
        nxrand_set_seed_store(&s);
    }
    void TearDown() override {
        nxrand_reset();
        nxrand_set_system(nullptr);
        nxrand_set_seed_store(nullptr);
    }

    Bytes start_pool() const {
        Bytes pool;
        put_sample(pool, 4, sys.state);
        put_sample(pool, 4, sys.procs);
        put_sample(pool, 7, sys.strong);
        return pool;
    }

    Bytes bytes(int n) {
        Bytes out(static_cast<size_t>(n));
        EXPECT_EQ(nxrand_bytes(out.data(), n), 0);
        return out;
    }
};

// Without a stored seed: the pool holds the poll alone; the reseed's first six
// blocks become the stored seed; output continues with the seventh block and
// keeps its place inside a block across requests.
TEST_F(Prng, StartsFromPollAndWritesSeed) {
    Model m(start_pool(), Bytes(24, 0));
    Bytes seed = m.take(6);

    Bytes a = bytes(3), b = bytes(6);
    Bytes b7 = m.next(), b8 = m.next();
    EXPECT_EQ(a, Bytes(b7.begin(), b7.begin() + 3));
    Bytes want_b(b7.begin() + 3, b7.end());
    want_b.push_back(b8[0]);
    EXPECT_EQ(b, want_b);

    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(store.seed, seed);
    EXPECT_EQ(sys.polls, 1);
    EXPECT_EQ(nxrand_state()->reseeds, 1u);
    EXPECT_EQ(nxrand_state()->forced, 1);
}

// After 256 blocks since the last gate, three blocks become the new key.
TEST_F(Prng, RekeysFromItsOwnOutputEvery256Blocks) {
    Model m(start_pool(), Bytes(24, 0));
    m.take(6);  // the seed
    Bytes first = bytes(250 * 8);
    EXPECT_EQ(first, m.take(250));
    Bytes newkey = m.take(3);
    Bytes after = bytes(16);
    m.key = newkey;
    EXPECT_EQ(after, m.take(2));
    EXPECT_EQ(nxrand_state()->reseeds, 1u);  // a rekey is no reseed
}

// Enough entropy from two sources makes the next check reseed, with the old
// key folded in; the new seed is mixed with the stored one and written back.
TEST_F(Prng, ReseedsWhenEntropyIsEnough) {
    bytes(8);
    NxYarrow *s = nxrand_state();
    Bytes old_key(s->key, s->key + 24);
    Bytes old_seed = store.seed;
    Bytes e1(100, 0x11), e6(100, 0x66);
    ASSERT_EQ(nxyarrow_add_sample(s, 1, e1.data(), 100, 400000), 0);
    ASSERT_EQ(nxrand_add_entropy(e6.data(), 100), 0);
    EXPECT_EQ(s->estimate[1], 400000u);
    EXPECT_EQ(s->estimate[6], 10000u);
    // One source alone never counts: the check reseeds only when the others
    // bring more than 160 bits on average.
    ASSERT_EQ(nxyarrow_add_sample(s, 2, e1.data(), 100, 400000), 0);

    Bytes pool;
    put_sample(pool, 1, e1);
    put_sample(pool, 6, e6);
    put_sample(pool, 2, e1);
    Model m(pool, old_key);

    // Seven blocks so far; the check runs as the 257th is made, which then
    // already comes from the new key.
    Bytes run = bytes(250 * 8);
    EXPECT_EQ(s->reseeds, 2u);
    EXPECT_EQ(s->forced, 0);
    Bytes seed = m.take(6);
    // The stored seed was mixed and XORed into the fresh bytes.
    Bytes mixed = old_seed;
    nxrand_seed_mix(mixed.data(), int(mixed.size()));
    for (size_t i = 0; i < seed.size(); ++i)
        seed[i] ^= mixed[i];
    EXPECT_EQ(store.seed, seed);
    EXPECT_EQ(store.writes, 2);
    EXPECT_EQ(Bytes(run.end() - 8, run.end()), m.take(1));
    EXPECT_EQ(bytes(8), m.take(1));
}

TEST_F(Prng, OneSourceOrForcedClearNeverReseeds) {
    bytes(8);
    NxYarrow *s = nxrand_state();
    Bytes e(100, 0x42);
    ASSERT_EQ(nxyarrow_add_sample(s, 6, e.data(), 100, 400000), 0);
    bytes(300 * 8);
    EXPECT_EQ(s->reseeds, 1u);  // a single source is never enough

    s->forced = 0;
    ASSERT_EQ(nxyarrow_add_sample(s, 1, e.data(), 100, 400000), 0);
    ASSERT_EQ(nxyarrow_add_sample(s, 2, e.data(), 100, 400000), 0);
    bytes(300 * 8);
    EXPECT_EQ(s->reseeds, 1u);  // after an unforced reseed, only 65536 outputs allow one
}

TEST_F(Prng, EstimateIsCappedAndUnknownSourceRefused) {
    bytes(1);
    NxYarrow *s = nxrand_state();
    Bytes e(2, 1);
    ASSERT_EQ(nxyarrow_add_sample(s, 3, e.data(), 2, 1000000), 0);
    EXPECT_EQ(s->estimate[3], 8000u);  // at most 4000 per byte
    uint32_t before[NXRAND_NSOURCES];
    std::memcpy(before, s->estimate, sizeof before);
    EXPECT_EQ(nxyarrow_add_sample(s, 8, e.data(), 2, 100), -1);
    EXPECT_EQ(nxyarrow_add_sample(s, -1, e.data(), 2, 100), -1);
    EXPECT_EQ(0, std::memcmp(before, s->estimate, sizeof before));
}

TEST_F(Prng, PollsAgainAfterAnHour) {
    bytes(4);
    EXPECT_EQ(sys.polls, 1);
    sys.now += 3600;
    bytes(4);
    EXPECT_EQ(sys.polls, 1);
    sys.now += 1;
    bytes(4);
    EXPECT_EQ(sys.polls, 2);
    EXPECT_EQ(nxrand_state()->last_poll, sys.now);
    EXPECT_EQ(nxrand_state()->estimate[7], 50000u);  // the new poll's strong bytes
}

// Without the kernel's entropy nothing is handed out.
TEST_F(Prng, FailsWithoutStrongEntropy) {
    sys.strong_fails = true;
    Bytes out(16, 0xee);
    EXPECT_EQ(nxrand_bytes(out.data(), 16), -1);
    EXPECT_EQ(out, Bytes(16, 0));
    EXPECT_EQ(nxrand_state()->initialised, 0);
    EXPECT_EQ(nxrand_add_entropy(out.data(), 4), -1);

    sys.strong_fails = false;
    EXPECT_EQ(nxrand_bytes(out.data(), 16), 0);
    sys.strong_fails = true;
    sys.now += 4000;
    EXPECT_EQ(nxrand_bytes(out.data(), 16), -1);  // the hourly poll fails too
    EXPECT_EQ(out, Bytes(16, 0));
}

// A stored seed is used; one of the wrong type counts as missing.
TEST_F(Prng, StoredSeedMattersAndWrongTypeIsIgnored) {
    Bytes none = bytes(16);

    nxrand_reset();
    store = MemStore{};
    store.seed = Bytes(48, 0x5a);
    store.present = true;
    store.binary = false;
    EXPECT_EQ(bytes(16), none);

    nxrand_reset();
    store = MemStore{};
    store.seed = Bytes(48, 0x5a);
    store.present = true;
    Bytes with_seed = bytes(16);
    EXPECT_NE(with_seed, none);
    EXPECT_EQ(store.writes, 2);  // mixed at start, then the reseed's fresh seed
    EXPECT_EQ(store.seed.size(), 48u);

    nxrand_reset();
    store = MemStore{};
    store.seed = Bytes(48, 0x5a);
    store.present = true;
    EXPECT_EQ(bytes(16), with_seed);  // same seed and sources, same output
}

TEST(SeedMix, PiecesOfTwentyEachHashed) {
    Bytes buf(45);
    for (size_t i = 0; i < buf.size(); ++i)
        buf[i] = uint8_t(i);
    Bytes want;
    for (size_t off = 0; off < buf.size(); off += 20) {
        Bytes piece(buf.begin() + long(off), buf.begin() + long(std::min(off + 20, buf.size())));
        Bytes d = sha1(piece);
        want.insert(want.end(), d.begin(), d.begin() + long(piece.size()));
    }
    nxrand_seed_mix(buf.data(), 45);
    EXPECT_EQ(buf, want);
}

// The file store: owner-only, replaced whole, read back bounded.
TEST(SeedFile, OwnerOnlyAndRoundTrip) {
    char dir[] = "/tmp/nxseedXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/seed";
    NxRandSeedFile file;
    NxRandSeedStore st;
    ASSERT_EQ(nxrand_seed_file(&file, path.c_str(), &st), 0);
    unsigned char buf[NXRAND_SEED_MAX];
    EXPECT_EQ(st.read(st.user, buf, sizeof buf), -1);  // none yet

    mode_t old = umask(0);  // even a permissive umask must not widen the file
    Bytes seed(48);
    for (size_t i = 0; i < seed.size(); ++i)
        seed[i] = uint8_t(i + 100);
    ASSERT_EQ(st.write(st.user, seed.data(), 48), 0);
    umask(old);
    struct stat sb;
    ASSERT_EQ(stat(path.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    ASSERT_EQ(st.read(st.user, buf, sizeof buf), 48);
    EXPECT_EQ(Bytes(buf, buf + 48), seed);

    ASSERT_EQ(st.write(st.user, seed.data(), 10), 0);  // replaced, not overwritten in place
    EXPECT_EQ(st.read(st.user, buf, sizeof buf), 10);

    // A long file is read only up to the buffer.
    {
        std::ofstream big(path, std::ios::binary | std::ios::trunc);
        big << std::string(5000, 'x');
    }
    EXPECT_EQ(st.read(st.user, buf, 1024), 1024);

    unlink(path.c_str());
    rmdir(dir);
    std::string long_path(5000, 'a');
    EXPECT_EQ(nxrand_seed_file(&file, long_path.c_str(), &st), -1);
}

// The generator over the real system sources and a real seed file.
TEST(PrngLinux, RealSourcesAndSeedFile) {
    char dir[] = "/tmp/nxseedXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/seed";
    NxRandSeedFile file;
    NxRandSeedStore st;
    ASSERT_EQ(nxrand_seed_file(&file, path.c_str(), &st), 0);
    nxrand_reset();
    nxrand_set_system(nullptr);
    nxrand_set_seed_store(&st);

    Bytes a(32), b(32);
    ASSERT_EQ(nxrand_bytes(a.data(), 32), 0);
    ASSERT_EQ(nxrand_bytes(b.data(), 32), 0);
    EXPECT_NE(a, b);
    EXPECT_NE(a, Bytes(32, 0));
    struct stat sb;
    ASSERT_EQ(stat(path.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_size, 48);
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    // The snapshots bring system state as source 4 besides the strong source.
    const NxRandSystem *sys = nxrand_default_system();
    static unsigned char snap[NXRAND_SNAPSHOT_MAX];
    EXPECT_GT(sys->system_state(nullptr, snap, sizeof snap), 100);
    EXPECT_GT(sys->processes(nullptr, snap, sizeof snap), 10);

    nxrand_reset();
    nxrand_set_seed_store(nullptr);
    unlink(path.c_str());
    rmdir(dir);
}

}  // namespace
