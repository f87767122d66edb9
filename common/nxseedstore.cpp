/*
 * Hands the random generator a pair of callbacks that load and save its seed as one registry
 * value; each opens the key for itself and closes it before returning, so no state is shared
 * between calls.
 */
#include "common/nxseedstore.h"

#include <vector>

#include "nxcrypto/nxwipe.h"
#include "nxcrypto/prng.h"
#include "platform/core/registry.h"

namespace {

// Creates the key when it is absent; the caller must close the handle.
HKEY OpenSeedKey(DWORD access)
{
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, NX_PRNG_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

}  // namespace

int NxRegistrySeedRead(void *, unsigned char *buf, int cap)
{
  if (!buf || cap <= 0)
    return -1;
  if (cap > NXRAND_SEED_MAX)
    cap = NXRAND_SEED_MAX;
  HKEY key = OpenSeedKey(KEY_READ);
  if (!key)
    return -1;
  DWORD type = 0, size = 0;
  int result = -1;
  // The size first: a longer value is read whole and cut, not refused.
  if (RegQueryValueEx(key, "seed", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY &&
      size > 0 && size <= NX_REG_MAX_VALUE) {
    std::vector<unsigned char> data(size);
    // Passed in as the buffer's capacity, comes back as the bytes read: a value that grew since
    // the size query fails here and leaves -1.
    DWORD got = size;
    if (RegQueryValueEx(key, "seed", nullptr, &type, data.data(), &got) == ERROR_SUCCESS && type == REG_BINARY) {
      // With cap 64, a 100-byte value gives 64 and a 20-byte one 20.
      result = int(got < DWORD(cap) ? got : DWORD(cap));
      for (int i = 0; i < result; ++i)
        buf[i] = data[size_t(i)];
    }
    nxwipe(data.data(), data.size());
  }
  RegCloseKey(key);
  return result;
}

int NxRegistrySeedWrite(void *, const unsigned char *buf, int length)
{
  // An oversized seed is refused whole, never cut as in reading.
  if (!buf || length <= 0 || length > NXRAND_SEED_MAX)
    return -1;
  HKEY key = OpenSeedKey(KEY_WRITE | KEY_READ);
  if (!key)
    return -1;
  int result = RegSetValueEx(key, "seed", 0, REG_BINARY, buf, DWORD(length)) == ERROR_SUCCESS &&
                       RegFlushKey(key) == ERROR_SUCCESS
                   ? 0
                   : -1;
  RegCloseKey(key);
  return result;
}

void NxInstallRegistrySeedStore()
{
  NxRandSeedStore store{NxRegistrySeedRead, NxRegistrySeedWrite, nullptr};
  nxrand_set_seed_store(&store);
}
