// The key record: the one form in which every cipher and keyed digest of the
// library takes its key. The cipher key comes first; the check key (for the
// digest method) follows from the next multiple of 4.
#pragma once

#include <cstdint>

extern "C" {

constexpr int NXKEY_BYTES = 196;

struct NxKeyRecord {
    uint8_t k_scheme;    // 0 ordinary, 4 random key with its flag, 5 encapsulation
    uint8_t k_method;    // cipher scheme index (0 NXZ1, 1 CLEAR)
    uint8_t k_mdmethod;  // digest method number of the check key, 0 none
    uint8_t k_pad;
    uint32_t k_value;    // a caller's number
    uint16_t klen;       // cipher key length in bytes
    uint16_t k_mdlen;    // check key length in bytes
    unsigned char k_key[NXKEY_BYTES];
};

// Offset of the check key behind a cipher key of klen bytes.
inline int nxkey_md_offset(int klen) {
    return (klen + 3) & ~3;
}
}
