// The random generator's seed kept in the registry: written owner-only at the
// first start of the generator, and read back by the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "common/nxseedstore.h"
#include "nxcrypto/prng.h"
#include "platform/core/registry.h"
#include "tests/support/regtestdir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Fixed system sources: the same seed gives the same output.
int FixedStrong(void *, unsigned char *buf, int n)
{
  std::memset(buf, 0x11, size_t(n));
  return n;
}
int FixedState(void *, unsigned char *buf, int cap)
{
  const char text[] = "a fixed snapshot of the system";
  int n = cap < int(sizeof text) ? cap : int(sizeof text);
  std::memcpy(buf, text, size_t(n));
  return n;
}
int NoProcesses(void *, unsigned char *, int) { return 0; }
int64_t FixedNow(void *) { return 1000000; }

class SeedStore : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  void SetUp() override
  {
    NxRandSystem system{FixedStrong, FixedState, NoProcesses, FixedNow, nullptr};
    nxrand_set_system(&system);
    NxInstallRegistrySeedStore();
    nxrand_reset();
  }
  void TearDown() override
  {
    nxrand_set_seed_store(nullptr);
    nxrand_set_system(nullptr);
    nxrand_reset();
  }
  // A new start of the generator: what a program's next run does.
  Bytes NextRun()
  {
    nxrand_reset();
    Bytes out(32);
    EXPECT_EQ(0, nxrand_bytes(out.data(), int(out.size())));
    return out;
  }
  Bytes Stored()
  {
    Bytes buf(NXRAND_SEED_MAX);
    int n = NxRegistrySeedRead(nullptr, buf.data(), int(buf.size()));
    buf.resize(n < 0 ? 0 : size_t(n));
    return buf;
  }
  void StoreRaw(DWORD type, const Bytes &data)
  {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, NX_PRNG_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_READ | KEY_WRITE, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "seed", 0, type, data.data(), DWORD(data.size())));
    RegCloseKey(key);
  }
};

TEST_F(SeedStore, FirstRunWritesAnOwnerOnlySeed)
{
  EXPECT_TRUE(Stored().empty());
  NextRun();
  Bytes seed = Stored();
  EXPECT_EQ(seed.size(), size_t(NXRAND_SEED_LENGTH));
  EXPECT_NE(seed, Bytes(seed.size(), 0));
  // Every file and folder of the registry that holds it is its owner's alone.
  int files = 0;
  for (auto &entry : std::filesystem::recursive_directory_iterator(reg.dir())) {
    struct stat st {};
    ASSERT_EQ(0, lstat(entry.path().c_str(), &st));
    EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
    EXPECT_EQ(st.st_uid, getuid());
    files += S_ISREG(st.st_mode) ? 1 : 0;
  }
  EXPECT_GT(files, 0);
}

// The next run mixes the stored seed in: the same seed gives the same output,
// another seed another one, and a seed of the wrong type counts as none.
TEST_F(SeedStore, NextRunReadsTheStoredSeed)
{
  Bytes none = NextRun();
  Bytes a(48, 0x5a), b(48, 0xa5);
  ASSERT_EQ(0, NxRegistrySeedWrite(nullptr, a.data(), int(a.size())));
  Bytes withA = NextRun();
  EXPECT_NE(withA, none);
  EXPECT_NE(Stored(), a) << "each run leaves a fresh seed";
  ASSERT_EQ(0, NxRegistrySeedWrite(nullptr, a.data(), int(a.size())));
  EXPECT_EQ(NextRun(), withA);
  ASSERT_EQ(0, NxRegistrySeedWrite(nullptr, b.data(), int(b.size())));
  EXPECT_NE(NextRun(), withA);
  StoreRaw(REG_SZ, Bytes{'t', 'e', 'x', 't', 0});
  EXPECT_EQ(NextRun(), none);
}

// At most 1024 bytes: a longer stored value is read cut, a longer write refused.
TEST_F(SeedStore, BoundedTo1024Bytes)
{
  Bytes big(2000);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = (unsigned char)(i * 7);
  StoreRaw(REG_BINARY, big);
  EXPECT_EQ(Stored(), Bytes(big.begin(), big.begin() + NXRAND_SEED_MAX));
  Bytes small(10);
  EXPECT_EQ(NxRegistrySeedRead(nullptr, small.data(), int(small.size())), 10);
  EXPECT_EQ(small, Bytes(big.begin(), big.begin() + 10));
  EXPECT_EQ(-1, NxRegistrySeedWrite(nullptr, big.data(), NXRAND_SEED_MAX + 1));
  EXPECT_EQ(-1, NxRegistrySeedWrite(nullptr, big.data(), 0));
  EXPECT_EQ(Stored().size(), size_t(NXRAND_SEED_MAX)) << "a refused write leaves the seed";
}

}  // namespace
