// The random generator's seed kept in the registry between runs:
// HKEY_LOCAL_MACHINE SOFTWARE\Norvane\PRNG, binary value "seed". Read up to
// 1024 bytes, only when the value is of binary type; every write is flushed.
// The registry keeps its files owner-only, so the seed is readable by its
// owner alone. Every program installs it first thing at start-up.
#pragma once

#define NX_PRNG_KEY "SOFTWARE\\Norvane\\PRNG"

// Hands the registry seed store to the random generator (before its first use).
void NxInstallRegistrySeedStore();
// The store's two operations, as the generator calls them.
int NxRegistrySeedRead(void *user, unsigned char *buf, int cap);
int NxRegistrySeedWrite(void *user, const unsigned char *buf, int length);
