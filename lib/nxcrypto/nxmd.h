// Digests of a buffer and the digest-method table (the check-key digests that
// encryption methods name).
#pragma once

#include "nxcrypto/nxkeyrec.h"

extern "C" {

// MD5 (or MD4 when md4 is set) of the bytes: a static 16-byte buffer that the
// next call overwrites.
unsigned char *nxmd_buffer_digest(const void *data, int length, int md4);

enum { NXMD_KIND_MD4 = 0, NXMD_KIND_MD5 = 1, NXMD_KIND_SHA1 = 2 };
// Digest of kind into output: 16 (MD4, MD5) or 20 (SHA-1), or -1 for bad arguments.
int nxmd_digest(const void *data, int length, unsigned char *output, int outputSize, int kind);

// Prints 16 digest bytes as hex to the standard output.
void nxmd_print(const unsigned char *digest);

// Digest methods, numbered from 1 (0 = none).
int nxmd_method_by_name(const char *name);  // 0 for "", -1 unknown
const char *nxmd_method_name(int number);   // "" for 0, null unknown
int nxmd_method_key_length(int number);     // 0 for 0, -1 unknown
int nxmd_method_digest_length(int number);  // -1 unknown
int nxmd_method_valid(int number);

// The method's digest over prefix, the key record's check key and data into
// output (16 bytes for MD5); -1 for an invalid method.
int nxmd_method_digest(const NxKeyRecord *key, const unsigned char *prefix, int prefixLength,
                       const unsigned char *data, int dataLength, unsigned char *output);
}
