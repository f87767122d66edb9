// CBC-DES MAC: the last chaining value of DES in CBC mode with a zero IV,
// encrypted once more. The MAC table's functions on one static context.
#pragma once

#include "nxcrypto/nxdes.h"

extern "C" {

struct NxCbcDesMacCtx {
    unsigned char chain[8];
    DesSchedule ks;  // right behind the chaining value
};

// Schedules the 8-byte key (null: all zero) and clears the chaining value.
void *nxcbcdesmac_init(const unsigned char *key);
// Whole 8-byte blocks only: returns length % 8 and does nothing when that is
// not zero, else 0.
int nxcbcdesmac_update(void *ctx, const unsigned char *data, int length);
// Encrypts the chaining value in place and copies it to out.
void nxcbcdesmac_final(unsigned char *out, void *ctx);
void nxcbcdesmac_noop(void *ctx);
}
