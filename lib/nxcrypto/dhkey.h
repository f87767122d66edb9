// Diffie-Hellman keys of the login's key exchange, carried as attribute sets.
//
// A number attribute is a child set {value = hex text, most significant digit
// first}. A key set holds `private` (when present), `public`, `dhparams_id`
// and, when dated, `date` / `after_date`. Every parameter id resolves to the
// built-in group (see dhkey.cpp); parameter records are cached per id.
#pragma once

#include <openssl/types.h>

class NxSet;

// Numbers above this many bytes are neither read from nor written to sets.
constexpr int DH_MAX_NUMBER_BYTES = 1024;

struct DhParams {
    BIGNUM *mod;   // prime modulus p
    BIGNUM *root;  // generator g
    char *name;    // the parameter set's own name
};

// The parameter set for an id: the built-in group for every id (parsed once,
// owned by the library).
NxSet *dh_params_for_id(const char *id);
// The cached parameter record of an id ("nx" and null mean the empty id); null
// when the parameter set lacks a number.
DhParams *DhParams_lookup(const char *id);
int DhParams_equal(const DhParams *a, const DhParams *b);
// Copies of the id's numbers (the caller frees them), or both null: 0 / -1.
int get_dhparams_2BN(const char *id, BIGNUM **mod, BIGNUM **root);
// Prints a parameter record to the standard output.
void DhParams_print(const char *id, const DhParams *params);
// Destroys the parameter cache.
void DhParams_cleanup();

// Number attributes. BnFromSet: the number under set.key.value, or null when
// missing, not hex or longer than DH_MAX_NUMBER_BYTES. BnToSet: puts key =
// {value} into set (replacing); 0 or -1. BnPutSet: a new unnamed {value} set.
BIGNUM *BnFromSet(NxSet *set, const char *key);
int BnToSet(NxSet *set, const char *key, const BIGNUM *bn);
NxSet *BnPutSet(const BIGNUM *bn);
// Debug-log printer for public numbers only (never give it a secret).
void BnDebugPrint(const char *label, const BIGNUM *bn);

class DhKey {
public:
    // Generates a key: a private exponent of (bits + 7) / 8 random bytes (the
    // modulus length when that is below 16 or above it).
    DhKey(DhParams *params, int bits);
    // Imports a key set; an unknown parameter id or bad numbers give an empty key.
    explicit DhKey(NxSet *keySet);
    // A public-only key from big-endian bytes; kind = id.
    DhKey(const char *id, const unsigned char *bytes, int length);
    virtual ~DhKey();
    DhKey(const DhKey &) = delete;
    DhKey &operator=(const DhKey &) = delete;

    // 12 lower-case hex digits naming the public value (static text), or "Error".
    virtual const char *GetHash();
    virtual int IsEmpty();
    virtual int HasPrivate();
    // A new key set (private part included when present); null on failure.
    virtual NxSet *ToSet();

    // otherPublic ^ private mod p, or null (results 0, 1 and p - 1 are refused).
    // params: the key's own when null. The caller frees the result (BN_clear_free).
    BIGNUM *MakeShared(const BIGNUM *otherPublic, DhParams *params = nullptr);
    BIGNUM *MakeSharedWith(DhKey *other);

    const char *TypeName() const { return "dhkey"; }
    const char *ParamsId() const { return id_; }
    const char *Kind() const { return kind_; }
    const BIGNUM *Public() const { return public_; }
    // Length of the private exponent in bytes (0 without one).
    int PrivateBytes() const;
    DhParams *Params() const;

private:
    void Clear();
    void SetKindFromId(bool withIsakmp);

    BIGNUM *private_ = nullptr;
    BIGNUM *public_ = nullptr;
    char *id_ = nullptr;
    char *kind_ = nullptr;
};

// The shared value of two keys (the one with a private exponent works it out),
// least significant byte first, modulus-length bytes; the first outSize of them
// go to out. Bytes written, or -1.
int DhKey_genkey(DhKey *k1, DhKey *k2, unsigned char *out, int outSize);

// C-style wrappers.
const char *DhKey_GetHash(DhKey *k);
int DhKey_IsEmpty(DhKey *k);
int DhKey_HasPrivate(DhKey *k);
NxSet *DhKey_ToSet(DhKey *k);

// A new dated key set of the id's parameters (kind "skip..." adds after_date).
NxSet *DhKeySetNew(const char *id, int bits, const char *kind);
// The hash text of a key set (static, overwritten by the next call), or null.
const char *DhKeySetHash(NxSet *keySet);
// The public value right-aligned big-endian in modulus-length bytes; -1 when it does not fit.
int DhKeySetPublicBytes(NxSet *keySet, unsigned char *out, int outSize);
