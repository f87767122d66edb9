// The connection crypto table: per connection id, the NXZ1 crypt pair that
// enciphers what the connection sends and deciphers what it receives, and a few
// connection attributes. A record is made the first time an id is named.
#pragma once

#include <cstdint>

#include "nxcrypto/nxkeyrec.h"

struct nxd_env;

extern "C" {

enum { NXCOMM_ACONN_SIZE = 28 };
constexpr uint32_t NXCOMM_DEFAULT_VERSION = 0x41000000u;

// With a key (16 bytes): installs a crypt pair for side (the programs use 1,
// the server 0) made from the key. Without a key: removes the pair.
// 0, or -1 when memory runs out.
int nxcomm_setcrypto(int id, const unsigned char *key, int side);

// Enciphers the bytes in place when the connection has a pair; else leaves them.
void nxcomm_encrypt_inplace(int id, unsigned char *data, int length);

// Deciphers *length bytes in place when the connection has a pair. Returns 1.
int comm_decrypt_buf(int id, unsigned char *data, int *length);

// Enciphers a copy of the bytes in a process-wide buffer and returns it (the
// input itself when the connection has no pair); null when memory runs out.
unsigned char *nxcomm_encrypt_buf(int id, const unsigned char *data, int *length);

// The 16-byte connection key made from a key record: byte i = key byte
// (i mod klen). Static buffer, overwritten by the next call; null for a record
// without key bytes.
unsigned char *nxcomm_make_key(const NxKeyRecord *key);

// 1 when the connection currently has a crypt pair.
int nxcomm_has_crypto(int id);

// Connection attributes. peer is taken over (released with free).
int nxcomm_setpeer_env(nxd_env *env, int id, void *peer);
int nxcomm_setpeer(int id, void *peer);
void *nxcomm_getpeer(int id);
int nxcomm_setversion_env(nxd_env *env, int id, uint32_t version);
int nxcomm_setversion(int id, uint32_t version);
uint32_t nxcomm_getversion(int id);  // 0x41000000 while unset
// Copies a 28-byte record (null frees the copy held). 0, or -1.
int nxcomm_set_aconn(int id, const void *record);
const void *nxcomm_get_aconn(int id);

// Removes one connection's record (its pair wiped and freed).
void nxcomm_remove(int id);
// Frees every record and the table.
void nxcomm_cleanup();
}
