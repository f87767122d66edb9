/*
 * Holds one RSA key in an OpenSSL EVP_PKEY and moves it between number, DER and attribute-set
 * form, besides signing and verifying with it. The constructors report no error themselves: after
 * a failure IsEmpty() is true, so callers ask that first. Later calls read the key through get_bn,
 * which hands out fresh copies of its numbers, or pass key_ to OpenSSL. ToSet stores a private key
 * through PrivateKeyToDer and PrivateKeyToPkcs8, and the set constructor reverses this with
 * stored_bytes and PKCS1fromPKCS8, falling back to the plain numbers. The functions at the end
 * wrap the class for callers that may hold a null pointer.
 */
#include "nxcrypto/rsakey.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <string>

#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxu/error.h"

namespace {

// Wipes the number before freeing it, because the same handle type also carries d, the primes and
// the CRT values.
struct BnFree {
    void operator()(BIGNUM *b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Numbers in key sets are limited to this many bytes, as for the other key kinds.
constexpr int kMaxNumberBytes = 1024;
// A PKCS #8 key in a key set is read only up to this size.
constexpr int kMaxPkcs8Bytes = 8095;

// Written whole, as 15 bytes, into both wrappers. PKCS1fromPKCS8 compares only the 9 bytes from
// offset 4, so that position has to stay right if the table is edited.
const unsigned char kRsaEncryptionAlgId[] = {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                                             0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00};

// A null b makes OpenSSL allocate the number, which the returned handle then owns. A null key or
// an absent parameter gives an empty handle, so callers also use this to test whether a key has a
// given part.
Bn get_bn(EVP_PKEY *key, const char *name)
{
    BIGNUM *b = nullptr;
    if (!key || EVP_PKEY_get_bn_param(key, name, &b) != 1)
        return Bn();
    return Bn(b);
}

// The buffer comes without a size: it must hold the longest text passed here, "String does not
// verify", which takes 23 bytes with its terminator.
void set_error(char *error, const char *text)
{
    if (error)
        strcpy(error, text);
}

// DER element writer for the two wrappers built here.
void put_length(RsaDer &out, size_t n)
{
    // Lengths below 128 take one octet. Longer ones take 0x80 plus the count of length octets,
    // then the length with its most significant octet first: 300 becomes 82 01 2c.
    if (n < 128) {
        out.push_back(static_cast<unsigned char>(n));
        return;
    }
    int bytes = 0;
    for (size_t v = n; v; v >>= 8)
        ++bytes;
    out.push_back(static_cast<unsigned char>(0x80 | bytes));
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(n >> (8 * i)));
}

RsaDer element(unsigned char id, const RsaDer &content)
{
    RsaDer out;
    // Six spare bytes cover the identifier, the length prefix and up to four length octets, so the
    // appends below don't reallocate for content of that size.
    out.reserve(content.size() + 6);
    out.push_back(id);
    put_length(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// Minimal checked DER reader for unwrapping PKCS #8; codes as the
// certificate library's decoder gives them.
struct Reader {
    // Cursor over the caller's bytes: p is the next unread octet and left counts what remains from
    // there. The two must move together.
    const unsigned char *p;
    size_t left;

    // Reads an identifier and length and stops at the first content octet. Success guarantees that
    // length octets are available at p, which is what lets callers read or Skip them unchecked.
    // length is set only on success, and a failure may come after the cursor has moved, so parsing
    // can't resume after one.
    int Header(unsigned char id, size_t &length)
    {
        if (left < 2)
            return -4;
        if (p[0] != id)
            return -3;
        unsigned char first = p[1];
        p += 2;
        left -= 2;
        size_t n = first;
        if (first == 0x80) {
            n = 0;
        } else if (first > 0x80) {
            // Long form: the low seven bits count the octets that follow, so 82 01 2c gives count
            // 2 and n = 0x012c = 300. More than four octets, or a value above 0x7fffffff, returns
            // -2; later casts to int rely on that bound.
            int count = first & 0x7f;
            if (count > 4)
                return -2;
            if (left < static_cast<size_t>(count))
                return -4;
            n = 0;
            for (int i = 0; i < count; ++i)
                n = n << 8 | p[i];
            p += count;
            left -= static_cast<size_t>(count);
            if (n > 0x7fffffff)
                return -2;
        }
        if (n > left)
            return -4;
        length = n;
        return 0;
    }
    // Has no check of its own: n must be a length that Header has just accepted, or left would
    // wrap around.
    void Skip(size_t n)
    {
        p += n;
        left -= n;
    }
};

// The same trace line as the certificate library's decoders write, whose
// error texts this library cannot reach (it sits below them).
void trace_error(const char *what, int rc)
{
    // Ordered by error code, with index -rc - 2: -2 picks the first text, -4 the third and -9 the
    // last. Codes outside -9 to -2 are printed as numbers.
    static const char *const texts[] = {
        "length octets exceed length of buffer", "unexpected ID octet", "unexpected end-of-stream",
        "bad bitstring", "bitsring not octet aligned", "bad sub-identifier of OBJECT-IDENTIFIER",
        "bad UTCTime string", "bad null value, length not equal to zero",
    };
    if (!error_log_verbose)
        return;
    if (rc <= -2 && rc >= -9)
        error_log_print(0, 0, "%s decode: ASN.1 decoding error: %s", what, texts[-rc - 2]);
    else
        error_log_print(0, 0, "%s decode: ASN.1 decoding error: unknown error code %d", what, rc);
}

// Number attributes: {value = the number's bytes, least significant first,
// stored by the byte setter (so the text reads as the number in hex)}.
NxSet *number_set(const BIGNUM *bn)
{
    // A null number or one above kMaxNumberBytes gives null, which ToSet treats as a member to
    // leave out. Zero has no bytes and is stored with length 0.
    int len = bn ? BN_num_bytes(bn) : -1;
    if (len < 0 || len > kMaxNumberBytes)
        return nullptr;
    std::vector<unsigned char> bytes(static_cast<size_t>(len));
    if (len && BN_bn2lebinpad(bn, bytes.data(), len) != len)
        return nullptr;
    NxSet *s = new NxSet();
    nxobj_set_bin(s, "value", bytes.data(), len);
    // The private exponent passes through here too, so the temporary copy is wiped.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return s;
}

// Bytes stored by the byte setter under key, in their original order; false
// when absent, empty or longer than max bytes (never read in part).
bool stored_bytes(NxSet *set, const char *key, int max, std::vector<unsigned char> &out)
{
    if (!set)
        return false;
    // Each byte is stored as two characters, so the text length shows the size before anything is
    // decoded: "010001" is 6 characters and needs 3 bytes. An oversized value is refused here and
    // out is left untouched.
    size_t textLength = strlen(nxobj_get(set, key));
    if (textLength < 2 || textLength > 2 * static_cast<size_t>(max))
        return false;
    out.assign(textLength / 2, 0);
    int n = nxobj_get_bin(set, key, out.data(), static_cast<int>(out.size()));
    if (n <= 0)
        return false;
    out.resize(static_cast<size_t>(n));
    return true;
}

// Inverse of number_set: the bytes are read least significant first. An empty handle means the
// number was absent, empty or too long.
Bn stored_number(NxSet *set)
{
    std::vector<unsigned char> bytes;
    if (!stored_bytes(set, "value", kMaxNumberBytes, bytes))
        return Bn();
    Bn bn(BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return bn;
}

} // namespace

// ---------------------------------------------------------------- construction

RsaKey::RsaKey(EVP_PKEY *key)
{
    // Ownership passes in either case: a key of another type is freed here, so the caller must not
    // use or free the pointer afterwards.
    if (key && EVP_PKEY_is_a(key, "RSA"))
        key_ = key;
    else
        EVP_PKEY_free(key);
}

RsaKey::RsaKey(int bits, int e)
{
    if (bits < 16 || bits > 16384)
        return;
    if (e != 0) {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        BIGNUM *pub = BN_new();
        // Going through unsigned keeps a negative e within 32 bits: -1 becomes 4294967295 instead
        // of being sign-extended to the width of BN_ULONG.
        if (ctx && pub && BN_set_word(pub, static_cast<BN_ULONG>(static_cast<unsigned>(e))) &&
            EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) == 1 &&
            EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, pub) == 1)
            EVP_PKEY_generate(ctx, &key_);
        // The set1 call above copied the exponent into the context, so this one is still ours to
        // free.
        BN_free(pub);
        EVP_PKEY_CTX_free(ctx);
        return;
    }
    // Random public exponent: with m = (bits + 7) / 8, p of 4m + 2 bits and q
    // of 4m + 1 bits, e of 8m + 2 bits drawn until it is invertible modulo
    // (p-1)(q-1) and below the modulus, d its inverse.
    int m = (bits + 7) / 8;
    // With bits = 512, m is 64: p has 258 bits, q 257 and e 514, and the modulus comes out at 514
    // or 515 bits. Bits() therefore reports slightly more than was asked for.
    BN_CTX *ctx = BN_CTX_new();
    Bn p(BN_new()), q(BN_new()), n(BN_new()), pub(BN_new()), d(BN_new()), p1(BN_new()), q1(BN_new()),
        phi(BN_new()), dmp1(BN_new()), dmq1(BN_new()), iqmp(BN_new()), gcd(BN_new());
    bool ok = ctx && p && q && n && pub && d && p1 && q1 && phi && dmp1 && dmq1 && iqmp && gcd &&
              BN_generate_prime_ex2(p.get(), 4 * m + 2, 0, nullptr, nullptr, nullptr, ctx) &&
              BN_generate_prime_ex2(q.get(), 4 * m + 1, 0, nullptr, nullptr, nullptr, ctx) &&
              BN_cmp(p.get(), q.get()) != 0 && BN_mul(n.get(), p.get(), q.get(), ctx) &&
              BN_sub(p1.get(), p.get(), BN_value_one()) && BN_sub(q1.get(), q.get(), BN_value_one()) &&
              BN_mul(phi.get(), p1.get(), q1.get(), ctx);
    // A candidate is kept only if it shares no factor with phi, since otherwise d would not exist,
    // and is below n. It is drawn odd because phi is even. After 1001 draws without success the
    // key stays empty.
    for (int tries = 0; ok; ++tries) {
        if (tries > 1000 || !BN_rand(pub.get(), 8 * m + 2, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD) ||
            !BN_gcd(gcd.get(), pub.get(), phi.get(), ctx)) {
            ok = false;
            break;
        }
        if (BN_is_one(gcd.get()) && BN_cmp(pub.get(), n.get()) < 0)
            break;
    }
    // The CRT values have to match the order in which the primes are stored below: dmp1 belongs to
    // p, dmq1 to q, and iqmp is the inverse of q modulo p.
    ok = ok && BN_mod_inverse(d.get(), pub.get(), phi.get(), ctx) && BN_mod(dmp1.get(), d.get(), p1.get(), ctx) &&
         BN_mod(dmq1.get(), d.get(), q1.get(), ctx) && BN_mod_inverse(iqmp.get(), q.get(), p.get(), ctx);
    BN_CTX_free(ctx);
    if (!ok)
        return;
    // The builder refers to the pushed numbers until OSSL_PARAM_BLD_to_param copies them, so the
    // handles above must outlive that call.
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM *params = nullptr;
    if (bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get()) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, pub.get()) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d.get()) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get()) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get()) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp.get()))
        params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX *pctx = params ? EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr) : nullptr;
    if (pctx && EVP_PKEY_fromdata_init(pctx) == 1)
        EVP_PKEY_fromdata(pctx, &key_, EVP_PKEY_KEYPAIR, params);
    EVP_PKEY_CTX_free(pctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
}

RsaKey::RsaKey(const unsigned char *der, int length, int isPrivate)
{
    if (!der || length <= 0)
        return;
    const unsigned char *p = der;
    EVP_PKEY *k = isPrivate ? d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, length)
                            : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, length);
    // Success depends only on a key having been decoded; p is not compared with the end of the
    // input, so bytes after the key go unnoticed.
    if (k && EVP_PKEY_is_a(k, "RSA"))
        key_ = k;
    else
        EVP_PKEY_free(k);
}

// Builds the key from bare numbers, which stay the caller's. n and e must not be null; d may be,
// and the result is then a public key. With d but no primes the key has no CRT values, so ToSet
// writes no pkcs8 for it.
void RsaKey::FromNumbers(const BIGNUM *n, const BIGNUM *e, const BIGNUM *d)
{
    if (BN_is_zero(n) || BN_is_zero(e))
        return;
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM *params = nullptr;
    if (bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e) &&
        (!d || OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d)))
        params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX *ctx = params ? EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr) : nullptr;
    if (ctx && EVP_PKEY_fromdata_init(ctx) == 1)
        EVP_PKEY_fromdata(ctx, &key_, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
}

RsaKey::RsaKey(NxSet *keySet)
{
    if (!keySet)
        return;
    // The `private` member can carry both the wrapped key under pkcs8 and the exponent under
    // value. The wrapped form is tried first because it also brings the primes and CRT values.
    NxSet *priv = keySet->Find(NxAtom("private"));
    std::vector<unsigned char> der;
    if (stored_bytes(priv, "pkcs8", kMaxPkcs8Bytes, der)) {
        int len = static_cast<int>(der.size());
        // Unwraps in place, so der then starts with the PKCS #1 key and len is its shorter size.
        // If unwrapping or decoding fails, key_ stays null and the numbers below are tried.
        if (PKCS1fromPKCS8(der.data(), &len) == 0) {
            const unsigned char *p = der.data();
            EVP_PKEY *k = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, len);
            if (k && EVP_PKEY_is_a(k, "RSA"))
                key_ = k;
            else
                EVP_PKEY_free(k);
        }
        OPENSSL_cleanse(der.data(), der.size());
        if (key_)
            return;
    }
    Bn n = stored_number(keySet->Find(NxAtom("modulus")));
    Bn e = stored_number(keySet->Find(NxAtom("public")));
    Bn d = priv ? stored_number(priv) : Bn();
    // OpenSSL holds no key without modulus and public exponent: a set that
    // lacks either gives an empty key rather than a half-built one.
    if (n && e)
        FromNumbers(n.get(), e.get(), d.get());
}

RsaKey::~RsaKey()
{
    EVP_PKEY_free(key_);
}

// ---------------------------------------------------------------- queries

int RsaKey::IsEmpty() const
{
    // A key object without a modulus counts as empty too, so a non-null key_ alone proves nothing.
    return key_ == nullptr || !get_bn(key_, OSSL_PKEY_PARAM_RSA_N);
}

int RsaKey::HasPrivate() const
{
    return get_bn(key_, OSSL_PKEY_PARAM_RSA_D) != nullptr;
}

int RsaKey::Bits() const
{
    return key_ ? EVP_PKEY_get_bits(key_) : 0;
}

// Bits() rounded up to whole bytes: a 1027-bit modulus gives 129.
int RsaKey::Size() const
{
    return key_ ? EVP_PKEY_get_size(key_) : 0;
}

const char *RsaKey::GetHash()
{
    // One buffer serves all keys, so the next call on any key overwrites the text. A key without
    // numbers, or a failed digest, gives an empty string.
    static char text[33];
    text[0] = '\0';
    Bn n = get_bn(key_, OSSL_PKEY_PARAM_RSA_N), e = get_bn(key_, OSSL_PKEY_PARAM_RSA_E);
    if (!n || !e)
        return text;
    // The MD5 input is always 2 * half + 1 bytes, and any change to its layout renames existing
    // keys. For 1024 bits with e = 65537, e fills bytes 0 to 2, n fills 128 to 255 and the rest is
    // zero.
    int half = Bits() / 8;
    // e and n least significant byte first at offsets 0 and bits / 8.
    std::vector<unsigned char> buf(static_cast<size_t>(2 * half + 1), 0);
    std::vector<unsigned char> tmp(static_cast<size_t>(BN_num_bytes(n.get()) + BN_num_bytes(e.get()) + 2));
    auto place = [&](const BIGNUM *b, size_t at) {
        int len = BN_num_bytes(b);
        if (BN_bn2lebinpad(b, tmp.data(), len) != len)
            return;
        for (int i = 0; i < len && at + static_cast<size_t>(i) < buf.size(); ++i)
            buf[at + static_cast<size_t>(i)] = tmp[static_cast<size_t>(i)];
    };
    // The order matters when e is as long as n. With 515 bits half is 64: a 65-byte e covers bytes
    // 0 to 64, then n covers 64 to 128 and replaces e's top byte.
    place(e.get(), 0);
    place(n.get(), static_cast<size_t>(half));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    if (EVP_Digest(buf.data(), buf.size(), md, &mdLen, EVP_md5(), nullptr) != 1 || mdLen != 16)
        return text;
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", md[i]);
    return text;
}

// ---------------------------------------------------------------- signatures

int RsaKey::SignStr(const unsigned char *data, int length, unsigned char *signature, int *signatureLength,
                    char *error)
{
    if (error)
        error[0] = '\0';
    if (IsEmpty() || !HasPrivate()) {
        set_error(error, "No private key");
        return -1;
    }
    // A stated room smaller than Size() sets room to 0, which makes the check below fail before
    // OpenSSL writes anything: 100 bytes for a 128-byte signature ends in "Error signing".
    size_t room = static_cast<size_t>(Size());
    if (signatureLength && *signatureLength > 0 && static_cast<size_t>(*signatureLength) < room)
        room = 0;
    size_t out = room;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key_, nullptr);
    // No digest is set, so OpenSSL pads the data as given. The padding needs 11 bytes, so a
    // 128-byte modulus takes at most 117 bytes of data. A length of 0 still needs a non-null data
    // pointer.
    bool ok = ctx && room && data && length >= 0 && signature && EVP_PKEY_sign_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_sign(ctx, signature, &out, data, static_cast<size_t>(length)) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok) {
        set_error(error, "Error signing");
        return -1;
    }
    if (signatureLength)
        *signatureLength = static_cast<int>(out);
    return 0;
}

int RsaKey::VerifyStr(const unsigned char *data, int length, const unsigned char *signature, char *error)
{
    return VerifyStr(data, length, signature, Size(), error);
}

int RsaKey::VerifyStr(const unsigned char *data, int length, const unsigned char *signature, int signatureLength,
                      char *error)
{
    if (error)
        error[0] = '\0';
    if (IsEmpty()) {
        set_error(error, "Error in key");
        return -1;
    }
    std::vector<unsigned char> recovered(static_cast<size_t>(Size()));
    size_t out = recovered.size();
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key_, nullptr);
    // The signature length is compared before OpenSSL reads the signature. Recovery undoes the
    // public operation and strips the padding, leaving in recovered the bytes that were signed and
    // their count in out.
    bool ok = ctx && signature && data && length >= 0 && signatureLength == Size() &&
              EVP_PKEY_verify_recover_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_verify_recover(ctx, recovered.data(), &out, signature, static_cast<size_t>(signatureLength)) ==
                  1;
    EVP_PKEY_CTX_free(ctx);
    // The lengths are compared first, which keeps memcmp inside both buffers and rejects a message
    // that merely begins like the signed one.
    if (ok && out == static_cast<size_t>(length) && memcmp(recovered.data(), data, out) == 0)
        return 0;
    if (ok && error_log_verbose) {
        error_log_print(0, 0, "RsaKey::VerifyStr different message signed");
        error_log_print(0, 0, "Decoded version:");
        error_log_hexdump(recovered.data(), static_cast<int>(out));
        error_log_print(0, 0, "My version:");
        error_log_hexdump(data, length);
    }
    set_error(error, "String does not verify");
    return -1;
}

int RsaKey::VerifyStr(const unsigned char *, int, const unsigned char *, const EVP_MD *, char *)
{
    if (error_log_verbose)
        error_log_print(0, 0, "RsaKey::VerifyStr (with md): this method cannot be called from Win32 client");
    return -1;
}

// ---------------------------------------------------------------- DER

RsaDer RsaKey::PrivateKeyToDer() const
{
    RsaDer out;
    if (IsEmpty() || !HasPrivate())
        return out;
    // With a null pointer OpenSSL allocates the output itself. That buffer holds the private key
    // and is wiped when freed; the returned copy is left for the caller to wipe.
    unsigned char *p = nullptr;
    int n = i2d_PrivateKey(key_, &p);
    if (n > 0)
        out.assign(p, p + n);
    if (p)
        OPENSSL_clear_free(p, static_cast<size_t>(n > 0 ? n : 0));
    return out;
}

RsaDer RsaKey::PublicKeyToDer() const
{
    RsaDer out;
    if (IsEmpty())
        return out;
    unsigned char *p = nullptr;
    int n = i2d_PublicKey(key_, &p);
    if (n > 0)
        out.assign(p, p + n);
    OPENSSL_free(p);
    return out;
}

RsaDer RsaKey::PublicKeyInfoDer() const
{
    RsaDer pub = PublicKeyToDer();
    if (pub.empty())
        return pub;
    // A BIT STRING starts with an octet counting the unused bits in its last byte; whole bytes
    // leave none, hence the leading 0.
    RsaDer bits(1, 0);
    bits.insert(bits.end(), pub.begin(), pub.end());
    RsaDer content(kRsaEncryptionAlgId, kRsaEncryptionAlgId + sizeof kRsaEncryptionAlgId);
    RsaDer b = element(0x03, bits);
    content.insert(content.end(), b.begin(), b.end());
    return element(0x30, content);
}

RsaDer RsaKey::PrivateKeyToPkcs8() const
{
    RsaDer priv = PrivateKeyToDer();
    if (priv.empty())
        return priv;
    // PrivateKeyInfo in its required order: the version as INTEGER 0, the algorithm, then the PKCS
    // #1 key inside an OCTET STRING. PKCS1fromPKCS8 expects the same order.
    RsaDer content = {0x02, 0x01, 0x00};
    content.insert(content.end(), kRsaEncryptionAlgId, kRsaEncryptionAlgId + sizeof kRsaEncryptionAlgId);
    RsaDer octets = element(0x04, priv);
    content.insert(content.end(), octets.begin(), octets.end());
    RsaDer out = element(0x30, content);
    // Each of these holds the private key in clear. The returned wrapper does as well, and wiping
    // it falls to the caller, as ToSet does.
    OPENSSL_cleanse(priv.data(), priv.size());
    OPENSSL_cleanse(octets.data(), octets.size());
    OPENSSL_cleanse(content.data(), content.size());
    return out;
}

// Walks the wrapper header by header and changes buffer and *length only once everything has been
// accepted, so a failed call leaves the input intact.
int PKCS1fromPKCS8(unsigned char *buffer, int *length)
{
    if (!buffer || !length || *length <= 0)
        return -1;
    Reader r{buffer, static_cast<size_t>(*length)};
    size_t n = 0;
    int rc;
    if ((rc = r.Header(0x30, n)) < 0) {
        trace_error("SEQUENCE", rc);
        return rc;
    }
    if ((rc = r.Header(0x02, n)) < 0) {
        trace_error("INTEGER", rc);
        return rc;
    }
    // Version and algorithm are only noted here and judged after the whole walk, so a malformed
    // structure returns its DER code rather than -1.
    bool versionZero = true;
    for (size_t i = 0; i < n; ++i)
        versionZero = versionZero && r.p[i] == 0;
    r.Skip(n);
    if ((rc = r.Header(0x30, n)) < 0) {
        trace_error("SEQUENCE", rc);
        return rc;
    }
    size_t oidLength = 0;
    if ((rc = r.Header(0x06, oidLength)) < 0) {
        printf("OBJECT-ID decode:\n");
        return rc;
    }
    bool rsa = oidLength == 9 && memcmp(r.p, kRsaEncryptionAlgId + 4, 9) == 0;
    r.Skip(oidLength);
    // A NULL must have no content: for 05 01 00 Header succeeds with n = 1, and the assignment
    // inside the condition turns that into -9.
    if ((rc = r.Header(0x05, n)) < 0 || (n != 0 && (rc = -9))) {
        trace_error("NULL", rc);
        return rc;
    }
    if ((rc = r.Header(0x04, n)) < 0) {
        trace_error("OCTET STRING", rc);
        return rc;
    }
    if (!versionZero) {
        if (error_log_verbose)
            error_log_print(0, 0, "PKCS1fromPKCS8: wrong version");
        return -1;
    }
    if (!rsa) {
        if (error_log_verbose)
            error_log_print(0, 0, "PKCS1fromPKCS8: wrong algorithm");
        return -1;
    }
    // Source and target overlap in the same buffer, so memcpy would not do. A 608-byte key sits
    // behind 26 bytes of headers, version and algorithm; it moves to offset 0 and the last 26
    // bytes are cleared.
    memmove(buffer, r.p, n);
    // The bytes after the key held the rest of the wrapper; they are cleared
    // so that no second copy of key material stays in the buffer.
    memset(buffer + n, 0, static_cast<size_t>(*length) - n);
    *length = static_cast<int>(n);
    return 0;
}

// ---------------------------------------------------------------- sets

NxSet *RsaKey::ToSet() const
{
    Bn n = get_bn(key_, OSSL_PKEY_PARAM_RSA_N), e = get_bn(key_, OSSL_PKEY_PARAM_RSA_E);
    if (!n || !e)
        return nullptr;
    NxSet *set = new NxSet();
    Bn d = get_bn(key_, OSSL_PKEY_PARAM_RSA_D);
    if (d) {
        NxSet *priv = number_set(d.get());
        if (priv) {
            // Only a key with its CRT coefficient is wrapped. The size limit is the one the set
            // constructor reads with, so what is stored can be read back; a longer wrapper is left
            // out and the exponent stored above remains.
            RsaDer pkcs8 = get_bn(key_, OSSL_PKEY_PARAM_RSA_COEFFICIENT1) ? PrivateKeyToPkcs8() : RsaDer();
            if (!pkcs8.empty() && pkcs8.size() <= static_cast<size_t>(kMaxPkcs8Bytes))
                nxobj_set_bin(priv, "pkcs8", pkcs8.data(), static_cast<int>(pkcs8.size()));
            OPENSSL_cleanse(pkcs8.data(), pkcs8.size());
            set->Add(NxAtom("private"), priv);
        }
    }
    // Either number is left out when it exceeds kMaxNumberBytes, that is 8192 bits. The set
    // constructor can't rebuild a key from numbers without both of these.
    NxSet *pub = number_set(e.get());
    NxSet *mod = number_set(n.get());
    if (pub)
        set->Add(NxAtom("public"), pub);
    if (mod)
        set->Add(NxAtom("modulus"), mod);
    return set;
}

// ---------------------------------------------------------------- printers

void RsaKey::Print(FILE *f, int indent) const
{
    std::string tabs(static_cast<size_t>(indent > 0 ? indent : 0), '\t');
    if (IsEmpty())
        fprintf(f, "%sNo RSA key\n", tabs.c_str());
    else
        fprintf(f, "%sRSA %s key (%d bit)\n", tabs.c_str(), HasPrivate() ? "private" : "public", Bits());
}

void RsaKey::PrintDebug() const
{
    if (!error_log_verbose)
        return;
    if (IsEmpty()) {
        error_log_print(0, 0, "No RSA key\n");
        return;
    }
    bool priv = HasPrivate();
    error_log_print(0, 0, "RSA %s key (%d bit)", priv ? "private" : "public", Bits());
    // Only public numbers are traced; the private exponent stays out of the log.
    auto dump = [&](const char *title, const char *param) {
        Bn b = get_bn(key_, param);
        if (!b)
            return;
        std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(b.get())));
        BN_bn2bin(b.get(), bytes.data());
        error_log_print(0, 0, "%s", title);
        error_log_hexdump(bytes.data(), static_cast<int>(bytes.size()));
    };
    dump("Modulus", OSSL_PKEY_PARAM_RSA_N);
    // Both titles label the public exponent; the wording only shows which kind of key is being
    // traced.
    dump(priv ? "Exponent" : "Public exponent", OSSL_PKEY_PARAM_RSA_E);
    if (get_bn(key_, OSSL_PKEY_PARAM_RSA_COEFFICIENT1))
        error_log_print(0, 0, "Private operation can use shortcut");
}

void RsaKey::PrintOpenSsl() const
{
    if (IsEmpty()) {
        printf("No RSA key\n");
        return;
    }
    fflush(stdout);
    // BIO_NOCLOSE keeps BIO_free below from closing stdout for the rest of the program.
    BIO *out = BIO_new_fp(stdout, BIO_NOCLOSE);
    // The public numbers only: private values are never written out in clear.
    EVP_PKEY_print_public(out, key_, 0, nullptr);
    BIO_free(out);
}

// ---------------------------------------------------------------- C-style

RsaKey *RsaKeyNew(const char *scheme)
{
    // A null scheme gets 1024 as well. These are nominal sizes: with exponent 0 the constructor
    // turns 1024 into a modulus of 1026 or 1027 bits, so signature buffers should be sized from
    // Size(), here 129 bytes.
    int bits = scheme && strcmp(scheme, "nx") == 0 ? 512 : 1024;
    RsaKey *k = new RsaKey(bits, 0);
    if (k->IsEmpty()) {
        delete k;
        return nullptr;
    }
    return k;
}

void RsaKeyFree(RsaKey *key)
{
    delete key;
}

// A null key gives null, but an empty key gives an empty string, so callers may need to tell the
// two apart.
const char *RsaKeyGetHash(RsaKey *key)
{
    return key ? key->GetHash() : nullptr;
}

// Null counts as empty, so one call covers both a missing key and a failed one.
int RsaKeyIsEmpty(const RsaKey *key)
{
    return key ? key->IsEmpty() : 1;
}

int RsaKeyHasPrivate(const RsaKey *key)
{
    return key ? key->HasPrivate() : 0;
}

// The set is newly created on each call; a null or empty key gives null.
NxSet *RsaKeyToSet(const RsaKey *key)
{
    return key ? key->ToSet() : nullptr;
}
