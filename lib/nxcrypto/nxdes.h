// DES with a table-driven round function, CBC with a length-keeping rule for a
// final partial block, a six-byte IV form, the weak-key table, a 40-bit key
// derivation and block-padding helpers.
#pragma once

#include <cstdint>

extern "C" {

// 16 round subkeys, each pre-split into its eight 6-bit groups (one per byte,
// four to a word) as the round function consumes them.
struct DesSchedule {
    uint32_t k[16][2];
};

enum { DES_IV6 = 0, DES_IV8 = 1 };

// Builds the schedule of an 8-byte key (parity bits ignored). Returns 128, the
// bytes of schedule written.
int des_set_key(const unsigned char key[8], DesSchedule *ks);

// One block; in and out may be the same buffer.
void des_encrypt_block(const unsigned char in[8], const DesSchedule *ks, unsigned char out[8]);
void des_decrypt_block(const unsigned char in[8], const DesSchedule *ks, unsigned char out[8]);

// CBC in place. A final partial block of n < 8 bytes is XORed with the
// encryption of the current chaining value in both directions, so the length is
// kept. The IV is 8 bytes (DES_IV8) or 6 bytes padded with two zeros (DES_IV6);
// it is read, not updated.
void des_cbc_encrypt(unsigned char *data, int length, const DesSchedule *ks,
                     const unsigned char *iv, int ivFormat);
void des_cbc_decrypt(unsigned char *data, int length, const DesSchedule *ks,
                     const unsigned char *iv, int ivFormat);

// The cipher-scheme form: CBC with a 6-byte IV. 0, or -2 for a short IV.
int des_scheme_crypt(int method, int decipher, const DesSchedule *ks, int ksLength,
                     const unsigned char *iv, int ivLength, unsigned char *data, int length);

// CBC over whole blocks with an 8-byte IV that is updated so that consecutive
// calls chain. 1, or -1 (and a message on standard output, data unchanged) when
// length is not a multiple of 8.
int nxskip_des(int decipher, const DesSchedule *ks, unsigned char iv[8], unsigned char *data,
               int length);

// The DES key of a 40-bit key: the first 8 bytes of its SHA-1 digest.
void des_set_key_40(const unsigned char key[5], DesSchedule *ks);

// 1 when the key is weak, semi-weak or possibly weak (parity bits ignored).
int des_is_weak_key(const unsigned char key[8]);

// The 64 keys of the weak-key table (parity bits clear), 8 bytes each.
const unsigned char *des_weak_key(int index);
enum { DES_NWEAK = 64 };

// Padding: bytes that make length + padding + 2 a multiple of 8; the trailer
// is the padding bytes (zero) then the pad length and a tag byte.
int pad_length(int length);
void write_pad_trailer(unsigned char *at, int padLength, int tag);
int read_pad_trailer(const unsigned char trailer[2], unsigned char *tag);

// Internal pieces shared with triple DES: the permutations and the 16 rounds on
// the two halves, without the permutations.
void des_ip(const unsigned char in[8], uint32_t *l, uint32_t *r);
void des_fp(uint32_t l, uint32_t r, unsigned char out[8]);
void des_rounds(uint32_t *l, uint32_t *r, const DesSchedule *ks, int decrypt);
}
