/*
 * Turns map keys into the 32-bit hashes that pick their bucket.
 */
#include "platform/core/collections.h"

UINT NxHashKey(const char *key)
{
  uint32_t h = 2166136261u;
  if (key)
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; ++p)
      h = (h ^ *p) * 16777619u;
  return h;
}

UINT NxHashKey(uintptr_t key)
{
  uint64_t x = uint64_t(key);
  // Folds high bits into the low 32 that are kept.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return UINT(x);
}
