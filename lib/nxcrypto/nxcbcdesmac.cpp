/*
 * Computes a CBC-DES MAC in a single static context. Calls must run init, any number of updates,
 * then final; a second init discards a MAC in progress, so two cannot be interleaved.
 */
#include "nxcrypto/nxcbcdesmac.h"

#include <cstring>

#include "nxcrypto/nxwipe.h"

namespace {
NxCbcDesMacCtx g_ctx;
}

extern "C" {

void *nxcbcdesmac_init(const unsigned char *key) {
    unsigned char k[8] = {};
    if (key)
        std::memcpy(k, key, 8);
    des_set_key(k, &g_ctx.ks);
    std::memset(g_ctx.chain, 0, sizeof g_ctx.chain);
    nxwipe(k, sizeof k);
    return &g_ctx;
}

int nxcbcdesmac_update(void *ctx, const unsigned char *data, int length) {
    if (length < 0)
        return -1;
    // A length of 20 returns 4 and absorbs nothing; callers must supply whole blocks.
    if (length % 8)
        return length % 8;
    auto *c = static_cast<NxCbcDesMacCtx *>(ctx);
    for (int i = 0; i < length; i += 8) {
        for (int j = 0; j < 8; ++j)
            c->chain[j] ^= data[i + j];
        des_encrypt_block(c->chain, &c->ks, c->chain);
    }
    return 0;
}

void nxcbcdesmac_final(unsigned char *out, void *ctx) {
    auto *c = static_cast<NxCbcDesMacCtx *>(ctx);
    des_encrypt_block(c->chain, &c->ks, c->chain);
    std::memcpy(out, c->chain, 8);
    // Wipes the schedule along with the chaining value, so a new MAC must begin with init.
    nxwipe(c, sizeof *c);
}

void nxcbcdesmac_noop(void *) {}
}
