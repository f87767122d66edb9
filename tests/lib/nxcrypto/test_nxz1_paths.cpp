// The vector and the portable paths of the session cipher give the same bytes.
// The known-answer and pair tests of test_nxz1.cpp run on whichever path the
// process uses; CTest runs them once more with NX_NXZ1_PORTABLE set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "nxcrypto/nxz1.h"

#include "crypto_test_util.h"

namespace {

// Restores the path setting when a test ends.
class PathGuard {
public:
    explicit PathGuard(int portable) : old_(nxz1_force_portable(portable)) {}
    ~PathGuard() { nxz1_force_portable(old_); }

private:
    int old_;
};

TEST(Nxz1Paths, EnvironmentChoosesThePath) {
    const char *e = std::getenv("NX_NXZ1_PORTABLE");
    bool forced = e && *e && std::strcmp(e, "0") != 0;
    EXPECT_EQ(nxz1_vector_in_use(), forced ? 0 : nxz1_vector_available());
    PathGuard portable(1);
    EXPECT_EQ(nxz1_vector_in_use(), 0);
    nxz1_force_portable(0);
    EXPECT_EQ(nxz1_vector_in_use(), nxz1_vector_available());
}

// Random keys, lengths and buffer offsets (so loads and stores of every
// alignment are met), through the block runner, the one-shot cipher and a
// keyed state cut into random pieces.
TEST(Nxz1Paths, VectorMatchesPortable) {
    if (!nxz1_vector_available())
        GTEST_SKIP() << "no vector path on this CPU";
    std::mt19937 rng(36);
    for (int round = 0; round < 300; ++round) {
        size_t len = rng() % (round < 200 ? 200 : 5000);
        size_t offset = rng() % 16;
        Bytes key = random_bytes(16, unsigned(round) * 3 + 1);
        Bytes plain = random_bytes(len + offset + 16, unsigned(round) * 3 + 2);
        Bytes out[2];
        Bytes crypted[2];
        Bytes streamed[2];
        Nxz1Registers regs[2];
        unsigned char S[2][16];
        for (int portable = 0; portable < 2; ++portable) {
            PathGuard path(portable);
            ASSERT_EQ(nxz1_vector_in_use(), portable ? 0 : 1);
            out[portable] = plain;
            nxz1_setup(key.data(), key.data() + 6, &regs[portable], S[portable]);
            EXPECT_EQ(nxz1_run(&regs[portable], S[portable], out[portable].data() + offset, int(len)),
                      int(len < 12 ? len : len % 12));

            crypted[portable] = plain;
            ASSERT_EQ(nxz1_crypt(0, 0, key.data(), 6, key.data() + 6, 6, crypted[portable].data() + offset,
                                 int(len)),
                      0);

            streamed[portable] = plain;
            Nxz1State st;
            nxz1_state_init(&st, key.data());
            std::mt19937 cuts{unsigned(round)};
            for (size_t pos = 0; pos < len;) {
                size_t n = std::min<size_t>(cuts() % 100, len - pos);
                nxz1_state_run(&st, streamed[portable].data() + offset + pos, int(n));
                pos += n;
            }
        }
        ASSERT_EQ(out[0], out[1]) << "run, round " << round << " length " << len;
        ASSERT_EQ(0, std::memcmp(&regs[0], &regs[1], sizeof regs[0])) << round;
        ASSERT_EQ(0, std::memcmp(S[0], S[1], 16)) << round;
        ASSERT_EQ(crypted[0], crypted[1]) << "crypt, round " << round << " length " << len;
        ASSERT_EQ(streamed[0], streamed[1]) << "stream, round " << round << " length " << len;
        // Nothing outside the data was touched.
        for (const Bytes *b : {&out[0], &crypted[0], &streamed[0]}) {
            ASSERT_TRUE(std::equal(plain.begin(), plain.begin() + long(offset), b->begin())) << round;
            ASSERT_TRUE(std::equal(plain.begin() + long(offset + len), plain.end(), b->begin() + long(offset + len)))
                << round;
        }
    }
}

}  // namespace
