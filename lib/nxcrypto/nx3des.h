// Triple DES, encrypt-decrypt-encrypt with three independent keys, in ECB and
// CBC form. Both work on whole 8-byte blocks only; a trailing partial block is
// left as it is.
#pragma once

#include "nxcrypto/nxdes.h"

extern "C" {

struct Des3Schedule {
    DesSchedule k[3];
};

// Three schedules from key bytes 0..7, 8..15 and 16..23.
void des3_set_key(const unsigned char key[24], Des3Schedule *ks);
// 1 when any of the three keys is weak.
int des3_is_weak_key(const unsigned char key[24]);
// E(K1) D(K2) E(K3) over each whole block, in place.
void des3_ecb_encrypt(unsigned char *data, int length, const Des3Schedule *ks);
void des3_ecb_decrypt(unsigned char *data, int length, const Des3Schedule *ks);
// CBC with triple DES; iv is updated so that consecutive calls chain. Returns 1.
int des3_cbc(int decipher, const Des3Schedule *ks, unsigned char iv[8], unsigned char *data,
             int length);
}
