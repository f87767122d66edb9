/*
 * Runs triple DES in place over whole 8-byte blocks, singly or chained. des3_set_key fills the
 * three schedules first; ede and ded then take each block through one initial permutation, three
 * sets of rounds and one final permutation. The ECB and CBC functions only walk the data and, for
 * CBC, carry the chaining value.
 */
#include "nxcrypto/nx3des.h"

#include <cstring>

#include "nxcrypto/nxwipe.h"

namespace {

// The three stages share one initial and one final permutation: the inner
// permutations cancel out.
void ede(unsigned char *block, const Des3Schedule *ks) {
    // The last argument of des_rounds selects the direction, 0 to encrypt and 1 to decrypt. With
    // three equal keys the first two stages cancel and single DES remains.
    uint32_t l, r;
    des_ip(block, &l, &r);
    des_rounds(&l, &r, &ks->k[0], 0);
    des_rounds(&l, &r, &ks->k[1], 1);
    des_rounds(&l, &r, &ks->k[2], 0);
    des_fp(l, r, block);
}

// Undoes ede by taking the schedules in reverse order, each in the opposite direction.
void ded(unsigned char *block, const Des3Schedule *ks) {
    uint32_t l, r;
    des_ip(block, &l, &r);
    des_rounds(&l, &r, &ks->k[2], 1);
    des_rounds(&l, &r, &ks->k[1], 0);
    des_rounds(&l, &r, &ks->k[0], 1);
    des_fp(l, r, block);
}

}  // namespace

extern "C" {

void des3_set_key(const unsigned char key[24], Des3Schedule *ks) {
    for (int i = 0; i < 3; ++i)
        des_set_key(key + 8 * i, &ks->k[i]);
}

int des3_is_weak_key(const unsigned char key[24]) {
    for (int i = 0; i < 3; ++i)
        if (des_is_weak_key(key + 8 * i))
            return 1;
    return 0;
}

void des3_ecb_encrypt(unsigned char *data, int length, const Des3Schedule *ks) {
    if (!data)
        return;
    // A length of 20 handles the blocks at 0 and 8 and leaves bytes 16 to 19 alone.
    for (int i = 0; i + 8 <= length; i += 8)
        ede(data + i, ks);
}

void des3_ecb_decrypt(unsigned char *data, int length, const Des3Schedule *ks) {
    if (!data)
        return;
    for (int i = 0; i + 8 <= length; i += 8)
        ded(data + i, ks);
}

int des3_cbc(int decipher, const Des3Schedule *ks, unsigned char iv[8], unsigned char *data,
             int length) {
    if (!data)
        return 1;
    unsigned char saved[8];
    for (int i = 0; i + 8 <= length; i += 8) {
        unsigned char *b = data + i;
        if (decipher) {
            // Decryption overwrites the ciphertext block, which is the next chaining value, so it
            // is saved first.
            std::memcpy(saved, b, 8);
            ded(b, ks);
            for (int j = 0; j < 8; ++j)
                b[j] ^= iv[j];
            std::memcpy(iv, saved, 8);
        } else {
            for (int j = 0; j < 8; ++j)
                b[j] ^= iv[j];
            ede(b, ks);
            std::memcpy(iv, b, 8);
        }
    }
    nxwipe(saved, sizeof saved);
    return 1;
}
}
