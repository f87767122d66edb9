// The cipher scheme table: the schemes a key record can name, and the one-shot
// cipher through which the key exchange enciphers passwords and session keys.
#pragma once

#include "nxcrypto/nxkeyrec.h"

extern "C" {

enum { NXCRYPTO_NXZ1 = 0, NXCRYPTO_CLEAR = 1, NXCRYPTO_NSCHEMES = 2 };

int nxcrypto_available(int index);
int nxcrypto_scheme_index(const char *name);  // ignoring case; -1 when unknown
const char *nxcrypto_scheme_name(int index);  // null when unknown
int nxcrypto_keylen(int index);               // -1 when unknown
int nxcrypto_ivlen(int index);                // -1 when unknown
int nxcrypto_longest_key_index();

// Copies in into the working record out (scheme kind 4 and 5 kept, others 0).
int nxcrypto_process_key(const NxKeyRecord *in, NxKeyRecord *out);

// Runs the cipher of key's method over data in place. 0, or -1 for an
// unavailable method, or the cipher's own error (-2 for a short key or IV).
int nxcrypto_crypt(NxKeyRecord *key, int decipher, const unsigned char *iv, int ivLength,
                   unsigned char *data, int length);
int nxcrypto_crypt_key(NxKeyRecord *key, int decipher, const unsigned char *iv, int ivLength,
                       unsigned char *data, int length);

// New zero-filled record (malloc; free with free) for cipher and digest method,
// the bytes copied as key then check key; null for an unknown cipher.
NxKeyRecord *nxcrypto_newkey(int value, int cipher, int mdMethod, const unsigned char *bytes);

// Writes the record's cipher key bytes as "%02x" pairs into out (size bytes,
// NUL-terminated, cut when short). Returns out.
char *nxcrypto_key_to_hex(const NxKeyRecord *key, char *out, int size);

// The null scheme's trivial callbacks.
int nxcrypto_clear_init();
int nxcrypto_clear_valid();
int nxcrypto_clear_final();
}
