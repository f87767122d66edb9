// RSA keys held in an OpenSSL key object: generation, DER import and export
// (PKCS #1, PKCS #8, SubjectPublicKeyInfo), attribute-set import and export,
// and PKCS #1 v1.5 signatures over byte strings. Raw unpadded RSA (and the
// set signatures built on it, an MD5 digest put through the bare private
// operation) is not offered: nothing in the system signs or checks a set with
// an RSA key, and an unpadded signature is too easily forged to keep unused.
#pragma once

#include <openssl/types.h>

#include <cstdio>

#include <vector>

class NxSet;

using RsaDer = std::vector<unsigned char>;

class RsaKey {
public:
    // Generates a key of `bits`: with e not 0 the usual way with that public
    // exponent; with e 0, a random public exponent (see rsakey.cpp).
    RsaKey(int bits, int e);
    // A DER PKCS #1 RSAPrivateKey (isPrivate not 0) or RSAPublicKey.
    RsaKey(const unsigned char *der, int length, int isPrivate);
    // A key set: `private`.`pkcs8` when it holds a PKCS #8 key, otherwise the
    // numbers `modulus`, `public` and (when there) `private`.
    explicit RsaKey(NxSet *keySet);
    // Takes ownership of an OpenSSL key (which must be RSA, or null).
    explicit RsaKey(EVP_PKEY *key);
    virtual ~RsaKey();
    RsaKey(const RsaKey &) = delete;
    RsaKey &operator=(const RsaKey &) = delete;

    // 32 lower-case hex digits naming the public key, in a static buffer.
    virtual const char *GetHash();
    virtual int IsEmpty() const;
    virtual int HasPrivate() const;
    // New key set (see the constructor); null for an empty key.
    virtual NxSet *ToSet() const;

    int Bits() const;
    // Signature size in bytes (the modulus length).
    int Size() const;
    const char *TypeName() const { return "rsakey"; }
    EVP_PKEY *Key() const { return key_; }

    // PKCS #1 v1.5 block type 1 over the bytes (no digest added). On entry
    // *signatureLength is the room in signature (0 or less: at least Size()
    // bytes); on success it is the signature's length. Errors "No private key",
    // "Error signing" go to error when given.
    int SignStr(const unsigned char *data, int length, unsigned char *signature, int *signatureLength,
                char *error);
    // 0 when the Size() bytes of signature recover exactly data; errors
    // "Error in key" and "String does not verify".
    int VerifyStr(const unsigned char *data, int length, const unsigned char *signature, char *error);
    // The same with the signature's length, which must be Size().
    int VerifyStr(const unsigned char *data, int length, const unsigned char *signature, int signatureLength,
                  char *error);
    // Not offered: writes why to the debug log and returns -1.
    int VerifyStr(const unsigned char *data, int length, const unsigned char *signature, const EVP_MD *md,
                  char *error);

    // DER forms; empty when there is no key (or no private part).
    RsaDer PrivateKeyToDer() const;
    RsaDer PublicKeyToDer() const;
    RsaDer PublicKeyInfoDer() const;
    RsaDer PrivateKeyToPkcs8() const;

    // "RSA private key (1024 bit)" indented by tabs, or "No RSA key".
    void Print(FILE *f, int indent) const;
    void PrintDebug() const;
    void PrintOpenSsl() const;

private:
    void FromNumbers(const BIGNUM *n, const BIGNUM *e, const BIGNUM *d);
    EVP_PKEY *key_ = nullptr;
};

// Replaces the PKCS #8 PrivateKeyInfo at the start of buffer by the PKCS #1
// RSAPrivateKey it carries and sets *length to its size. 0, -1 for a null
// buffer, null or zero length, a wrong version or algorithm, or a negative
// DER error code (-2 bad length, -3 unexpected identifier, -4 end of data,
// -9 bad NULL).
int PKCS1fromPKCS8(unsigned char *buffer, int *length);

// 512 bits for "nx", 1024 otherwise, random public exponent. Null on failure.
RsaKey *RsaKeyNew(const char *scheme);
void RsaKeyFree(RsaKey *key);
const char *RsaKeyGetHash(RsaKey *key);
int RsaKeyIsEmpty(const RsaKey *key);
int RsaKeyHasPrivate(const RsaKey *key);
NxSet *RsaKeyToSet(const RsaKey *key);
