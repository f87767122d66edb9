// DES over bit arrays, the form crypt(3) has always used: simple, and fast
// enough for a hash computed once per password change.
#include "nxu/crypt.h"

#include <cstring>

namespace {

// Initial permutation.
const unsigned char IP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

// Final permutation, the inverse of IP.
const unsigned char FP[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};

// Permuted choice 1: the key bits of the C and D halves.
const unsigned char PC1_C[28] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
};
// Entries count key bits from 1. The multiples of 8 occur in neither half, so the parity bits of
// the key have no effect.
const unsigned char PC1_D[28] = {
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

// Left rotations of C and D before each round.
const unsigned char kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Permuted choice 2: round-key bits from C (1..28) and D (29..56).
const unsigned char PC2_C[24] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
};
// These entries run from 29 to 56, so the key setup subtracts 28 as well as 1 to index the D half.
const unsigned char PC2_D[24] = {
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

// Expansion of the 32-bit half to 48 bits.
const unsigned char kExpansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,
    8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

// Substitution boxes, four rows of sixteen each.
const unsigned char S[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Permutation of the S-box outputs.
const unsigned char P[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// Working state: the round keys and the expansion in use, which the salt
// perturbs after each key setting.
char g_ks[16][48];
// The key setup resets this to kExpansion, nx_crypt then swaps entries in it, and each encryption
// reads it. Like the round keys it is shared by all callers, so two calls must not overlap.
unsigned char g_e[48];
// Holds 2 salt characters, 11 hash characters and the NUL; each nx_crypt call that gets past its
// argument check overwrites it.
char g_result[16];

} // namespace

extern "C" {

// Takes the key as 64 chars, each holding one bit as 0 or 1, and derives the sixteen round keys
// from it. It must run before nx_crypt_encrypt, and before any salt swaps, since it also restores
// the plain expansion.
void nx_crypt_setkey(const char *key)
{
    char c[28], d[28];
    for (int i = 0; i < 28; ++i) {
        c[i] = key[PC1_C[i] - 1];
        d[i] = key[PC1_D[i] - 1];
    }
    for (int round = 0; round < 16; ++round) {
        // The rotations add up from round to round rather than starting afresh; over all sixteen
        // rounds they total 28, a full turn of each half.
        for (int k = 0; k < kShifts[round]; ++k) {
            char tc = c[0], td = d[0];
            std::memmove(c, c + 1, 27);
            std::memmove(d, d + 1, 27);
            c[27] = tc;
            d[27] = td;
        }
        for (int j = 0; j < 24; ++j) {
            g_ks[round][j] = c[PC2_C[j] - 1];
            // The first entry, 41, selects d[12].
            g_ks[round][j + 24] = d[PC2_D[j] - 28 - 1];
        }
    }
    std::memcpy(g_e, kExpansion, sizeof g_e);
}

// Transforms 64 chars of one bit each, 0 or 1, in place, using the round keys and expansion left
// by the last setup. Other values in the block would lead to indexes outside the S-boxes.
void nx_crypt_encrypt(char *block, int decrypt)
{
    char lr[64];
    for (int j = 0; j < 64; ++j)
        lr[j] = block[IP[j] - 1];
    char *l = lr, *r = lr + 32;
    char pre_s[48], f[32], temp_l[32];
    for (int ii = 0; ii < 16; ++ii) {
        // Decryption is the same loop with the round keys taken last to first; the swap after the
        // loop is what lets it undo an encryption.
        int round = decrypt ? 15 - ii : ii;
        // The right half is kept because it becomes the next left half, and the loop below
        // overwrites it before the left half is replaced.
        std::memcpy(temp_l, r, 32);
        for (int j = 0; j < 48; ++j)
            pre_s[j] = static_cast<char>(r[g_e[j] - 1] ^ g_ks[round][j]);
        for (int j = 0; j < 8; ++j) {
            // For the bits 101101 the outer pair 11 selects row 3 and the inner 0110 column 6, so
            // the index is 3 * 16 + 6 = 54. In the first box that entry is 1, which gives the
            // output bits 0001.
            const char *b = pre_s + 6 * j;
            // Outer bits choose the row, inner four the column.
            int k = S[j][(b[0] << 5) + (b[5] << 4) + (b[1] << 3) + (b[2] << 2) + (b[3] << 1) + b[4]];
            f[4 * j] = static_cast<char>((k >> 3) & 1);
            f[4 * j + 1] = static_cast<char>((k >> 2) & 1);
            f[4 * j + 2] = static_cast<char>((k >> 1) & 1);
            f[4 * j + 3] = static_cast<char>(k & 1);
        }
        for (int j = 0; j < 32; ++j)
            r[j] = static_cast<char>(l[j] ^ f[P[j] - 1]);
        std::memcpy(l, temp_l, 32);
    }
    // Undo the last round's swap.
    for (int j = 0; j < 32; ++j) {
        char t = l[j];
        l[j] = r[j];
        r[j] = t;
    }
    for (int j = 0; j < 64; ++j)
        block[j] = lr[FP[j] - 1];
}

// Uses the password as a DES key to encrypt a block of zero bits 25 times, with an expansion
// altered by the salt. The result is the two salt characters followed by 11 characters of hash, in
// a static buffer, or null when an argument is null or the salt is empty.
const char *nx_crypt(const char *password, const char *salt)
{
    if (password == nullptr || salt == nullptr || salt[0] == '\0')
        return nullptr;

    // 66 bits: the result's 11 characters take 6 bits each, past the block's 64.
    char block[66];
    std::memset(block, 0, sizeof block);
    // Each character supplies its low 7 bits, highest first, and moves i on by 8, so only the
    // first eight characters count. A shorter password leaves the remaining key bits 0.
    for (int i = 0; *password != '\0' && i < 64; ++password) {
        int ch = static_cast<unsigned char>(*password);
        for (int j = 0; j < 7; ++j, ++i)
            block[i] = static_cast<char>((ch >> (6 - j)) & 1);
        ++i;   // parity bit
    }
    nx_crypt_setkey(block);
    // The key now lives in the round keys, so the same array can serve as the zero block to
    // encrypt.
    std::memset(block, 0, sizeof block);

    // The salt swaps pairs of expansion entries. A one-character salt hashes
    // with its terminating NUL as the second character.
    const char salt_chars[2] = {salt[0], salt[1]};
    for (int i = 0; i < 2; ++i) {
        int ch = salt_chars[i];
        g_result[i] = static_cast<char>(ch);
        // Maps the salt alphabet to 0..63: '.' to '9' give 0 to 11, 'A' to 'Z' give 12 to 37 and
        // 'a' to 'z' give 38 to 63. Lower-case letters need both subtractions, so the test against
        // 'Z' comes first.
        if (ch > 'Z')
            ch -= 6;
        if (ch > '9')
            ch -= 7;
        ch -= '.';
        // Brings characters outside that alphabet into range too; a NUL gives -46, which becomes
        // 18.
        ch &= 077;
        for (int j = 0; j < 6; ++j) {
            // Each set bit swaps two entries 24 places apart. The first salt character covers
            // entries 0 to 5 and the second 6 to 11; 'A' in first place is 12, bits 2 and 3, so
            // entry 2 trades with 26 and 3 with 27.
            if ((ch >> j) & 1) {
                unsigned char t = g_e[6 * i + j];
                g_e[6 * i + j] = g_e[6 * i + j + 24];
                g_e[6 * i + j + 24] = t;
            }
        }
    }

    // Each pass encrypts the output of the one before, and the salted expansion stays in place for
    // all of them.
    for (int i = 0; i < 25; ++i)
        nx_crypt_encrypt(block, 0);

    // The last group reads block[60] to block[65]; the final two are still 0, because the
    // encryption touches only the first 64.
    for (int i = 0; i < 11; ++i) {
        int c = 0;
        for (int j = 0; j < 6; ++j)
            c = (c << 1) | block[6 * i + j];
        // Reverses the salt mapping: 12 becomes 58, above '9', and so 65, 'A'; 38 passes through
        // 84 and 91 to reach 97, 'a'.
        c += '.';
        if (c > '9')
            c += 7;
        if (c > 'Z')
            c += 6;
        g_result[i + 2] = static_cast<char>(c);
    }
    g_result[13] = '\0';
    // A one-character salt left a NUL here that would end the text early, so the first character
    // is repeated. The hash itself was still computed with the NUL.
    if (g_result[1] == '\0')
        g_result[1] = g_result[0];
    return g_result;
}
}
