// NXZ1: the session's additive stream cipher. A 96-bit shift register stepped a
// byte at a time through a 256-entry feedback table, and a 16-byte mixing table S
// that turns register bytes into keystream and is stirred by every step.
#pragma once

#include <cstdint>

extern "C" {

struct Nxz1Registers {
    uint32_t A, B, C;
};

// One direction of a connection: the generator and its position in the
// current 12-byte keystream block.
struct Nxz1State {
    Nxz1Registers r;
    unsigned char S[16];
    unsigned char block[12];
    uint32_t used;  // bytes of block already handed out (0..12; 0 and 12 both mean "none left")
};

// The two directions of one connection, receive (0) then send (1).
struct Nxz1Pair {
    Nxz1State state[2];
};

// Loads the registers and S from a 6-byte key and a 6-byte IV.
void nxz1_setup(const unsigned char key[6], const unsigned char iv[6], Nxz1Registers *r,
                unsigned char S[16]);

// XORs keystream into the whole 12-byte blocks of data; returns length % 12
// (the tail is left alone). Lengths below 12 return at once.
int nxz1_run(Nxz1Registers *r, unsigned char S[16], unsigned char *data, int length);

// One-shot cipher of the scheme table: setup from key and IV, then the whole
// data as one stream. Enciphering and deciphering are the same operation.
// Returns 0, or -2 (data untouched) when key or IV is shorter than 6 bytes.
int nxz1_crypt(int method, int decipher, const unsigned char *key, int keyLength,
               const unsigned char *iv, int ivLength, unsigned char *data, int length);

// Initialises a state from a 16-byte key: bytes 0..5 key, 6..11 IV, 12..15
// folded into S[12..15]; the keystream block starts empty.
void nxz1_state_init(Nxz1State *st, const unsigned char key[16]);

// Runs a state over data in place, keeping its keystream position across calls,
// so that any split of a stream gives the same bytes as one call.
void nxz1_state_run(Nxz1State *st, unsigned char *data, int length);

// Initialises both states of a pair from a 16-byte key for one side of a
// connection: the state of that side from the key, the other from the key
// enciphered by the first. The client uses side 1, the server side 0.
void nxz1_pair_init(Nxz1Pair *pair, const unsigned char key[16], int side);

// Whole blocks run on the fastest path the CPU has: four blocks at a time on
// 512-bit vectors (AVX-512 F/BW/VL) or on 256-bit ones (AVX2), else byte
// shuffles one block at a time (SSSE3), else portable code; all give the same
// bytes. NX_NXZ1_PATH ("portable", "ssse3", "avx2", "avx512") before first
// use, or nxz1_limit_path, caps the path taken; NX_NXZ1_PORTABLE (anything but
// "0") is the same as "portable". nxz1_limit_path returns the previous cap.
enum { NXZ1_PATH_PORTABLE = 0, NXZ1_PATH_SSSE3 = 1, NXZ1_PATH_AVX2 = 2, NXZ1_PATH_AVX512 = 3 };
int nxz1_path_best(void);
int nxz1_path_in_use(void);
int nxz1_limit_path(int highest);

// The feedback table (built on first use); entry i as words w0, w1, w2.
const uint32_t *nxz1_table_entry(int i);

// The fixed values the generator is built on (see nxz1.cpp).
extern const uint32_t nxz1_feedback[3];
extern const uint32_t nxz1_c_substitute;
}
