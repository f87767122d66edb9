// Shared keys of two Diffie-Hellman key sets, with the last results cached.
#pragma once

class NxSet;

// Shared key material of key1 and key2 (one of them with its private part).
// Scheme "nx": *size is a cipher method and the result a key record
// (NxKeyRecord) of that method whose key is the first bytes of the shared
// secret, least significant first. Schemes beginning "skip": the result is
// *size bytes of the secret (*size 0 takes the length that the keys'
// parameter ids name). Any other scheme: *size bytes. The result belongs to
// the cache and stays valid only until two newer keys are made: use it at once,
// never free it. Null on failure.
void *get_shared_key(NxSet *key1, NxSet *key2, const char *scheme, int *size);

// What the cache holds for the pair, scheme and size, without computing it
// (it counts as a use of the entry); or null.
void *shared_key_cached(NxSet *key1, NxSet *key2, const char *scheme, int size);

// Destroys the cache.
void shared_key_cache_cleanup();

// 1 while key diagnostics go to the standard output (never in the programs).
extern int nxkey_debug_switch;
