// The MAC method table (MD5, SHA1, CBC-DES) and the two keyed constructions
// over it: HMAC, and the envelope MAC digest(key, pad, data, key).
#pragma once

#include <cstdint>

extern "C" {

enum { NXMAC_MD5 = 0, NXMAC_SHA1 = 1, NXMAC_CBCDES = 2, NXMAC_NMETHODS = 3 };
enum { NXMAC_MAX_DIGEST = 20, NXMAC_MAX_BLOCK = 64 };

int nxmac_by_name(const char *name);  // exact name; -1 for null, empty or unknown
const char *nxmac_name(int index);
int nxmac_valid(int index);
int nxmac_digest_length(int index);  // -1 for invalid
int nxmac_block_size(int index);
int nxmac_short_length(int index);
int nxmac_max_length(int index);
int nxmac_code(int index);      // a negative index comes back unchanged
int nxmac_id(int index);        // 0xff for invalid
int nxmac_has_number(int index);
int nxmac_number(int index, int selector);
int nxmac_by_number(int number, int selector);
int nxmac_by_id(int id);
int nxmac_strongest();

// The row's own functions (one static context per row).
void *nxmac_init(int index, const unsigned char *key);
void nxmac_update(int index, void *ctx, const unsigned char *data, int length);
void nxmac_final(int index, unsigned char *out, void *ctx);

// A keyed computation in progress (one static context per construction).
struct NxMacCtx {
    unsigned char block[NXMAC_MAX_BLOCK];
    uint16_t count;  // buffered bytes
    void *digest;    // the row's context
    int index;
    const unsigned char *key;  // borrowed until final (envelope)
    int keyLength;
    unsigned char pad[NXMAC_MAX_BLOCK];  // the outer key pad (HMAC)
};

NxMacCtx *nxmac_keyed_init(int index, const unsigned char *key, int keyLength);
void nxmac_update_buffered(NxMacCtx *ctx, const unsigned char *data, int length);
// Writes the MAC (the row's digest length) and returns that length.
int nxmac_keyed_final(NxMacCtx *ctx, unsigned char *out);

NxMacCtx *nxmac_hmac_init(int index, const unsigned char *key, int keyLength);
int nxmac_hmac_final(NxMacCtx *ctx, unsigned char *out);

// MAC of data by method name: "HMAC-" (any case) and a table name gives HMAC,
// a table name alone the envelope MAC. A static buffer (overwritten by the next
// call), with the MAC length in *outLength; null for a null or unknown name.
unsigned char *nxmd_keyed_digest(const unsigned char *data, int length, const unsigned char *key,
                                 int keyLength, const char *name, int *outLength);
}
