// Every vector path of the session cipher gives the same bytes as the portable
// one. The known-answer and pair tests of test_nxz1.cpp run on whichever path
// the process uses; CTest runs them once more on each path below the best.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "nxcrypto/nxz1.h"
#include "nxz1_reference.h"

#include "crypto_test_util.h"

namespace {

// Restores the path cap when a test ends.
class PathGuard {
public:
    explicit PathGuard(int highest) : old_(nxz1_limit_path(highest)) {}
    ~PathGuard() { nxz1_limit_path(old_); }

private:
    int old_;
};

TEST(Nxz1Paths, EnvironmentAndCapChooseThePath) {
    const char *p = std::getenv("NX_NXZ1_PORTABLE");
    const char *e = std::getenv("NX_NXZ1_PATH");
    int cap = NXZ1_PATH_AVX512;
    if (p && *p && std::strcmp(p, "0") != 0)
        cap = NXZ1_PATH_PORTABLE;
    else if (e && std::strcmp(e, "portable") == 0)
        cap = NXZ1_PATH_PORTABLE;
    else if (e && std::strcmp(e, "ssse3") == 0)
        cap = NXZ1_PATH_SSSE3;
    else if (e && std::strcmp(e, "avx2") == 0)
        cap = NXZ1_PATH_AVX2;
    EXPECT_EQ(nxz1_path_in_use(), std::min(cap, nxz1_path_best()));
    for (int path = NXZ1_PATH_PORTABLE; path <= NXZ1_PATH_AVX512; ++path) {
        PathGuard guard(path);
        EXPECT_EQ(nxz1_path_in_use(), std::min(path, nxz1_path_best())) << path;
    }
    {
        PathGuard guard(NXZ1_PATH_PORTABLE);
        EXPECT_EQ(nxz1_limit_path(99), NXZ1_PATH_PORTABLE);
        EXPECT_EQ(nxz1_path_in_use(), nxz1_path_best());
    }
    EXPECT_EQ(nxz1_path_in_use(), std::min(cap, nxz1_path_best()));
}

// Random keys, lengths and buffer offsets (so loads and stores of every
// alignment are met), through the block runner, the one-shot cipher and a
// keyed state cut into random pieces, on every path the CPU has, all against
// the portable path on the same input. Lengths run past several rounds of the
// four-block path and end at every offset in a block and in a round.
TEST(Nxz1Paths, EveryPathMatchesPortable) {
    if (nxz1_path_best() == NXZ1_PATH_PORTABLE)
        GTEST_SKIP() << "no vector path on this CPU";
    std::mt19937 rng(36);
    for (int round = 0; round < 400; ++round) {
        size_t len = round < 120 ? size_t(round) : rng() % (round < 300 ? 400 : 5000);
        size_t offset = rng() % 16;
        Bytes key = random_bytes(16, unsigned(round) * 3 + 1);
        Bytes plain = random_bytes(len + offset + 16, unsigned(round) * 3 + 2);
        Bytes out[NXZ1_PATH_AVX512 + 1];
        Bytes crypted[NXZ1_PATH_AVX512 + 1];
        Bytes streamed[NXZ1_PATH_AVX512 + 1];
        Nxz1Registers regs[NXZ1_PATH_AVX512 + 1];
        unsigned char S[NXZ1_PATH_AVX512 + 1][16];
        for (int path = NXZ1_PATH_PORTABLE; path <= nxz1_path_best(); ++path) {
            PathGuard guard(path);
            ASSERT_EQ(nxz1_path_in_use(), path);
            out[path] = plain;
            nxz1_setup(key.data(), key.data() + 6, &regs[path], S[path]);
            EXPECT_EQ(nxz1_run(&regs[path], S[path], out[path].data() + offset, int(len)),
                      int(len < 12 ? len : len % 12));

            crypted[path] = plain;
            ASSERT_EQ(nxz1_crypt(0, 0, key.data(), 6, key.data() + 6, 6, crypted[path].data() + offset, int(len)),
                      0);

            streamed[path] = plain;
            Nxz1State st;
            nxz1_state_init(&st, key.data());
            std::mt19937 cuts{unsigned(round)};
            for (size_t pos = 0; pos < len;) {
                size_t n = std::min<size_t>(cuts() % 100, len - pos);
                nxz1_state_run(&st, streamed[path].data() + offset + pos, int(n));
                pos += n;
            }
        }
        for (int path = NXZ1_PATH_PORTABLE + 1; path <= nxz1_path_best(); ++path) {
            ASSERT_EQ(out[path], out[0]) << "run, path " << path << " round " << round << " length " << len;
            ASSERT_EQ(0, std::memcmp(&regs[path], &regs[0], sizeof regs[0])) << path << " " << round;
            ASSERT_EQ(0, std::memcmp(S[path], S[0], 16)) << path << " " << round;
            ASSERT_EQ(crypted[path], crypted[0]) << "crypt, path " << path << " round " << round << " length " << len;
            ASSERT_EQ(streamed[path], streamed[0]) << "stream, path " << path << " round " << round << " length " << len;
        }
        // Nothing outside the data was touched.
        for (int path = NXZ1_PATH_PORTABLE; path <= nxz1_path_best(); ++path)
            for (const Bytes *b : {&out[path], &crypted[path], &streamed[path]}) {
                ASSERT_TRUE(std::equal(plain.begin(), plain.begin() + long(offset), b->begin())) << round;
                ASSERT_TRUE(
                    std::equal(plain.begin() + long(offset + len), plain.end(), b->begin() + long(offset + len)))
                    << path << " " << round;
            }
    }
}

// Each path against the model on its own, over streams long enough for every
// table row to be met many times and ending one to three blocks past a round
// of four, with and without a tail: a fault both the portable and a vector
// path made the same way would pass the comparison above.
TEST(Nxz1Paths, EveryPathMatchesModel) {
    const unsigned char key[6] = {0x5a, 0x01, 0xc3, 0x77, 0x10, 0xee};
    const unsigned char iv[6] = {0x02, 0x9b, 0x44, 0xd0, 0x31, 0x68};
    const size_t rounds = 12 * 4 * 700;
    nxz1ref::Gen model(key, iv);
    const Bytes want = model.keystream(rounds + 48);
    for (size_t len : {rounds, rounds + 7, rounds + 12, rounds + 29, rounds + 36, rounds + 47}) {
        for (int path = NXZ1_PATH_PORTABLE; path <= nxz1_path_best(); ++path) {
            PathGuard guard(path);
            Bytes data(len, 0);
            ASSERT_EQ(nxz1_crypt(0, 0, key, 6, iv, 6, data.data(), int(len)), 0);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), want.begin())) << "path " << path << " length " << len;
        }
    }
}

}  // namespace
