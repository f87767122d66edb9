/*
 * Builds, imports, hashes and exports Diffie-Hellman keys, and derives the secret that two of them
 * share. A key keeps its numbers and a parameter id; the modulus and root come from a record that
 * DhParams_lookup makes from the built-in group and holds in a small cache, so the record is
 * looked up again at each use. Numbers enter and leave sets as hex text through BnFromSet and
 * BnToSet. The DhKeySet functions wrap a temporary DhKey around one operation. The cache, the
 * parsed group and the static hash texts are process-wide, and DhParams_cleanup ends the life of
 * the first two.
 */
#include "nxcrypto/dhkey.h"

#include <openssl/bn.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nxcrypto/nxkey_util.h"
#include "nxcrypto/nxwipe.h"
#include "nxcrypto/prng.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxu/Cache.h"
#include "nxu/error.h"
#include "nxu/hash_str.h"

namespace {

// The one group of the system: a 512-bit safe prime p (p = 2q + 1, q prime)
// and a generator of the subgroup of prime order q (a square modulo p, so no
// exponent leaks through small subgroups). Chosen once for this system; an
// existing management server would need its own group here. The text is read
// with the set reader: an empty set name must be followed by a line break.
const char kDefaultParams[] =
    "(\n\t:mod\t(\n\t\t:value\t"
    "(CF749EACDF45ECBBE5C2A43B784B88B27988A778B1AC95B78ABEB16A612C29642855513B357EFF81997845C77BBCAFE551BD3165CE166E8053A74B7DCC35996F)"
    "\n\t)\n\t:root\t(\n\t\t:value\t"
    "(0C575F3370A3FB81359824766EE79887C9BC1AD3A10497A94A0BF392A59490FC7B83C4C28CF4513925130B377DF36018F2AA24A713C9D9CB02904853AF9C021C)"
    "\n\t)\n)\n";

// A lookup of a further id can push out an older record, so a DhParams pointer must not be held
// across lookups of other ids.
constexpr int kParamsCacheSize = 5;

// Also used on a half-built record in DhParams_lookup, so any field may be null; BN_free and free
// accept that.
void free_params(void *p)
{
    auto *params = static_cast<DhParams *>(p);
    if (!params)
        return;
    BN_free(params->mod);
    BN_free(params->root);
    free(params->name);
    free(params);
}

// Hash and comparison go by the text, not the pointer, so an id held in another buffer still finds
// its entry.
uint32_t id_hash(uintptr_t key, void *) { return hash_str(reinterpret_cast<const char *>(key)); }
int id_compare(uintptr_t a, uintptr_t b, void *)
{
    return strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b));
}

Cache *g_params_cache = nullptr;
NxSet *g_default_params = nullptr;

// Null becomes an empty string, so a null result means that memory ran out.
char *dup_text(const char *text) { return strdup(text ? text : ""); }

// Accepts hex digits alone and at least one of them; length is set only on success. BN_hex2bn by
// itself would take a leading minus sign and stop silently at the first foreign character.
bool hex_text(const char *t, size_t *length)
{
    size_t n = 0;
    for (; t[n]; ++n)
        if (!isxdigit(static_cast<unsigned char>(t[n])))
            return false;
    *length = n;
    return n > 0;
}

int bn_bytes(const BIGNUM *bn) { return bn ? BN_num_bytes(bn) : 0; }

// The key's kind follows the prefix of its parameter id.
const char *kind_of(const char *id, bool withIsakmp)
{
    if (strncmp(id, "skip", 4) == 0)
        return "skip";
    // Generated keys pass false and imported keys true, so the same isakmp id gives "nx" for the
    // first and "isakmp" for the second.
    if (withIsakmp && strncmp(id, "isakmp", 6) == 0)
        return "isakmp";
    return "nx";
}

} // namespace

NxSet *dh_params_for_id(const char *)
{
    if (!g_default_params) {
        g_default_params = nxset_from_string(kDefaultParams);
        // DhParams_cleanup gives this reference back; callers only borrow the set.
        if (g_default_params)
            nxset_addref(g_default_params);
    }
    return g_default_params;
}

DhParams *DhParams_lookup(const char *id)
{
    // Folding both spellings into one id lets them share a single cache entry.
    if (!id || strcmp(id, "nx") == 0)
        id = "";
    if (!g_params_cache) {
        // The cache frees its ids with free and its records with free_params, so an inserted pair
        // belongs to it.
        g_params_cache = new Cache(kParamsCacheSize, id_hash, id_compare, free, free_params);
    }
    if (auto hit = g_params_cache->Lookup(reinterpret_cast<uintptr_t>(id)))
        return reinterpret_cast<DhParams *>(hit);
    NxSet *set = dh_params_for_id(id);
    if (!set)
        return nullptr;
    auto *params = static_cast<DhParams *>(calloc(1, sizeof(DhParams)));
    if (!params)
        return nullptr;
    params->name = dup_text(nxobj_name(set));
    params->root = BnFromSet(set, "root");
    params->mod = BnFromSet(set, "mod");
    // The entry outlives this call, so it needs its own copy of the id.
    char *key = dup_text(id);
    // One test catches a set lacking a number, a lack of memory and a refused insert. In each case
    // the cache has not taken the pair, so both halves are freed here.
    if (!params->name || !params->root || !params->mod || !key ||
        g_params_cache->Insert(reinterpret_cast<uintptr_t>(key), reinterpret_cast<uintptr_t>(params)) < 0) {
        free(key);
        free_params(params);
        return nullptr;
    }
    return params;
}

int DhParams_equal(const DhParams *a, const DhParams *b)
{
    // An incomplete record equals nothing, not even another incomplete one.
    if (!a || !b || !a->mod || !a->root || !b->mod || !b->root)
        return 0;
    return BN_cmp(a->mod, b->mod) == 0 && BN_cmp(a->root, b->root) == 0;
}

int get_dhparams_2BN(const char *id, BIGNUM **mod, BIGNUM **root)
{
    // The record can leave the cache later, so the caller gets copies.
    DhParams *p = DhParams_lookup(id);
    *mod = p ? BN_dup(p->mod) : nullptr;
    *root = p ? BN_dup(p->root) : nullptr;
    if (!*mod || !*root) {
        BN_free(*mod);
        BN_free(*root);
        *mod = *root = nullptr;
        error_debug_hook(0, 0, "get_dhparams_2BN: cannot find dh parameters: %s", id ? id : "");
        return -1;
    }
    return 0;
}

namespace {
void print_bn_lines(const BIGNUM *bn)
{
    char *hex = bn ? BN_bn2hex(bn) : nullptr;
    if (!hex) {
        printf("NULL\n");
        return;
    }
    size_t n = strlen(hex);
    // 64 digits to a line: a 512-bit number has 128 digits and prints as two lines.
    for (size_t i = 0; i < n; i += 64)
        printf("%.64s\n", hex + i);
    OPENSSL_free(hex);
}
} // namespace

void DhParams_print(const char *id, const DhParams *params)
{
    printf("DhParams id: %s\n", id ? id : "");
    if (!params)
        return;
    printf("Modulus:\n");
    print_bn_lines(params->mod);
    printf("Root:\n");
    print_bn_lines(params->root);
}

void DhParams_cleanup()
{
    // This frees the records too, so DhParams pointers from earlier lookups are dead afterwards.
    // The next lookup builds everything anew.
    delete g_params_cache;
    g_params_cache = nullptr;
    nxset_release(g_default_params);
    g_default_params = nullptr;
}

// ---- number attributes --------------------------------------------------------

BIGNUM *BnFromSet(NxSet *set, const char *key)
{
    NxSet *child = set ? nxobj_child(set, key, 0) : nullptr;
    if (!child)
        return nullptr;
    const char *text = nxobj_get(child, "value");
    size_t n = 0;
    // Two digits make a byte, so the limit is 2048 digits.
    if (!hex_text(text, &n) || n > 2 * static_cast<size_t>(DH_MAX_NUMBER_BYTES))
        return nullptr;
    BIGNUM *bn = nullptr;
    // BN_hex2bn returns the count of digits it used; anything but the full length is a failure.
    if (BN_hex2bn(&bn, text) != static_cast<int>(n)) {
        BN_clear_free(bn);
        return nullptr;
    }
    return bn;
}

NxSet *BnPutSet(const BIGNUM *bn)
{
    int n = bn_bytes(bn);
    if (!bn || n > DH_MAX_NUMBER_BYTES)
        return nullptr;
    unsigned char bytes[DH_MAX_NUMBER_BYTES];
    // The byte setter writes the last byte first: give it the bytes least
    // significant first so that the text reads as the number.
    BN_bn2lebinpad(bn, bytes, n);
    // For example 0x0102 is handed over as bytes 02 01 and stored as the text 0102.
    NxSet *set = nxobj_new_unnamed();
    nxobj_set_bin(set, "value", bytes, n);
    // The number may be a private exponent, so its bytes must not stay on the stack.
    nxwipe(bytes, sizeof bytes);
    // Zero has no bytes, and BnFromSet refuses empty text; "00" reads back as zero.
    if (n == 0)
        nxobj_set(set, "value", "00");
    return set;
}

int BnToSet(NxSet *set, const char *key, const BIGNUM *bn)
{
    if (!set || !key)
        return -1;
    // The value is built before the set is touched, so a failure leaves the set unchanged.
    NxSet *value = BnPutSet(bn);
    if (!value)
        return -1;
    nxobj_put(set, key, value);
    return 0;
}

void BnDebugPrint(const char *label, const BIGNUM *bn)
{
    if (!error_log_verbose)
        return;
    if (!bn) {
        error_log_print(0, 0, "%s: NULL", label);
        return;
    }
    int n = BN_num_bytes(bn);
    // Keeps longer numbers out of the fixed buffer used below.
    if (n > DH_MAX_NUMBER_BYTES) {
        error_log_print(0, 0, "%s: Number is too long to print", label);
    } else if (BN_num_bits(bn) <= 32) {
        unsigned long w = BN_get_word(bn);
        error_log_print(0, 0, "%s: %lu (0x%x)", label, w, static_cast<unsigned>(w));
    } else {
        unsigned char bytes[DH_MAX_NUMBER_BYTES];
        BN_bn2bin(bn, bytes);
        error_log_print(0, 0, "%s:", label);
        error_log_hexdump(bytes, n);
    }
}

// ---- keys ------------------------------------------------------------------------

DhKey::DhKey(DhParams *params, int bits)
{
    // The id is the record's own name, which need not be the id it was looked up under.
    id_ = dup_text(params ? params->name : "");
    kind_ = dup_text("nx");
    if (!params || !params->mod || !params->root)
        return;
    int modBytes = BN_num_bytes(params->mod);
    // Rounds up to whole bytes: 127 bits give 16. With the 64-byte modulus, 120 bits give 15 and
    // 520 bits give 65, and both fall back to 64.
    int n = (bits + 7) / 8;
    if (n < 16 || n > modBytes)
        n = modBytes;
    unsigned char bytes[DH_MAX_NUMBER_BYTES];
    BN_CTX *ctx = BN_CTX_new();
    bool ok = ctx && n <= DH_MAX_NUMBER_BYTES && nxrand_bytes(bytes, n) == 0;
    if (ok) {
        private_ = BN_bin2bn(bytes, n, nullptr);
        public_ = BN_new();
        // The flag has to be set before BN_mod_exp, which chooses its constant-time path by it.
        if (private_)
            BN_set_flags(private_, BN_FLG_CONSTTIME);
        ok = private_ && public_ && BN_mod_exp(public_, params->root, private_, params->mod, ctx);
    }
    nxwipe(bytes, sizeof bytes);
    BN_CTX_free(ctx);
    // A failure leaves both numbers null, which callers detect through IsEmpty.
    if (!ok) {
        Clear();
        return;
    }
    free(kind_);
    kind_ = dup_text(kind_of(id_, false));
}

DhKey::DhKey(NxSet *keySet)
{
    NxSet *idSet = keySet ? nxobj_child(keySet, "dhparams_id", 0) : nullptr;
    id_ = dup_text(idSet ? nxobj_name(idSet) : "");
    kind_ = dup_text(kind_of(id_, true));
    DhParams *params = DhParams_lookup(id_);
    if (!params || !keySet)
        return;
    // GetHash and DhKeySetPublicBytes pad the public value to the modulus length, so a longer
    // number is dropped. Each part is judged separately, and a key may keep just one.
    int modBytes = BN_num_bytes(params->mod);
    public_ = BnFromSet(keySet, "public");
    private_ = BnFromSet(keySet, "private");
    if (public_ && BN_num_bytes(public_) > modBytes) {
        BN_free(public_);
        public_ = nullptr;
    }
    if (private_ && BN_num_bytes(private_) > modBytes) {
        BN_clear_free(private_);
        private_ = nullptr;
    }
    if (private_)
        BN_set_flags(private_, BN_FLG_CONSTTIME);
}

// The bytes are not checked against the group's modulus here; a null pointer or a length outside 1
// to 1024 leaves the key empty.
DhKey::DhKey(const char *id, const unsigned char *bytes, int length)
{
    id_ = dup_text(id);
    kind_ = dup_text(id);
    if (bytes && length > 0 && length <= DH_MAX_NUMBER_BYTES)
        public_ = BN_bin2bn(bytes, length, nullptr);
}

DhKey::~DhKey()
{
    Clear();
    free(id_);
    free(kind_);
}

void DhKey::Clear()
{
    // BN_clear_free wipes the private exponent before freeing it. The null pointers let the
    // destructor call this again after a failed generation.
    BN_clear_free(private_);
    BN_free(public_);
    private_ = public_ = nullptr;
}

DhParams *DhKey::Params() const { return DhParams_lookup(id_); }

int DhKey::PrivateBytes() const { return bn_bytes(private_); }

// Only the public value counts: a key with nothing but a private exponent is empty.
int DhKey::IsEmpty() { return public_ ? 0 : 1; }

int DhKey::HasPrivate() { return private_ ? 1 : 0; }

const char *DhKey::GetHash()
{
    // Twelve digits and a terminator, shared by all keys: copy the text before hashing another
    // key.
    static char text[13];
    DhParams *params = Params();
    int s = params ? BN_num_bytes(params->mod) : 0;
    if (!params || !public_ || BN_num_bytes(public_) > s) {
        error_debug_hook(0, 0, "DhKey::GetHash - Error in key");
        return "Error";
    }
    unsigned char bytes[DH_MAX_NUMBER_BYTES];
    BN_bn2lebinpad(public_, bytes, s);
    unsigned char fold[6] = {};
    // XORs the bytes, least significant first, into six columns. With a 64-byte modulus, column 0
    // takes bytes 0, 6, up to 60. A public value of 0x010203 gives "030201000000".
    for (int i = 0; i < s; ++i)
        fold[i % 6] ^= bytes[i];
    for (int i = 0; i < 6; ++i)
        snprintf(text + 2 * i, 3, "%02x", fold[i]);
    return text;
}

NxSet *DhKey::ToSet()
{
    NxSet *set = nxobj_new_unnamed();
    if (!set)
        return nullptr;
    // A missing part is simply left out; a part that cannot be written discards the whole set.
    if ((private_ && BnToSet(set, "private", private_) < 0) || (public_ && BnToSet(set, "public", public_) < 0)) {
        nxobj_free(set);
        return nullptr;
    }
    nxobj_set(set, "dhparams_id", id_);
    return set;
}

BIGNUM *DhKey::MakeShared(const BIGNUM *otherPublic, DhParams *params)
{
    if (!params)
        params = Params();
    if (!otherPublic || !public_ || !private_ || !params)
        return nullptr;
    BN_CTX *ctx = BN_CTX_new();
    BIGNUM *shared = BN_secure_new();
    // p - 1 is computed on a copy because the cached modulus serves other keys.
    BIGNUM *limit = BN_dup(params->mod);
    bool ok = ctx && shared && limit && BN_sub_word(limit, 1) &&
              BN_mod_exp(shared, otherPublic, private_, params->mod, ctx);
    if (ok) {
        // 0, 1 and p - 1 are what a public value of 0, 1 or p - 1 gives: a
        // secret an eavesdropper knows.
        if (BN_is_zero(shared) || BN_is_one(shared)) {
            error_debug_hook(0, 0, "DhKey::MakeShared: illegal shared secret :%d", BN_is_one(shared) ? 1 : 0);
            ok = false;
        } else if (BN_cmp(shared, limit) == 0) {
            error_debug_hook(0, 0, "DhKey::MakeShared: illegal shared secret : -1");
            ok = false;
        }
    }
    BN_free(limit);
    BN_CTX_free(ctx);
    if (!ok) {
        // The refused result is still derived from the private exponent, so it is wiped as well.
        BN_clear_free(shared);
        return nullptr;
    }
    return shared;
}

BIGNUM *DhKey::MakeSharedWith(DhKey *other)
{
    if (!other)
        return nullptr;
    // Equal ids share a group. With different ids the numbers decide, and a failed copy counts as
    // a mismatch.
    if (strcmp(id_, other->id_) != 0) {
        // Copies first: looking up the second id may evict the first record.
        DhParams *theirs = other->Params();
        DhParams copy = {theirs ? BN_dup(theirs->mod) : nullptr, theirs ? BN_dup(theirs->root) : nullptr, nullptr};
        int equal = DhParams_equal(Params(), &copy);
        BN_free(copy.mod);
        BN_free(copy.root);
        if (!equal)
            return nullptr;
    }
    return MakeShared(other->public_, Params());
}

int DhKey_genkey(DhKey *k1, DhKey *k2, unsigned char *out, int outSize)
{
    if (!k1 || !k2 || k1->IsEmpty() || !out || outSize < 0)
        return -1;
    DhParams *params = k1->Params();
    if (!params)
        return -1;
    int s = BN_num_bytes(params->mod);
    BIGNUM *shared = nullptr;
    // The first key's exponent is preferred when both have one. Passing params spares another
    // lookup, and MakeShared refuses a null public value from the other key.
    if (k1->HasPrivate())
        shared = k1->MakeShared(k2->Public(), params);
    else if (k2->HasPrivate())
        shared = k2->MakeShared(k1->Public(), params);
    if (!shared || s > DH_MAX_NUMBER_BYTES) {
        BN_clear_free(shared);
        return -1;
    }
    unsigned char bytes[DH_MAX_NUMBER_BYTES];
    // Padding to the modulus length keeps leading zeros, so both sides get the same bytes. With 64
    // bytes, an outSize of 16 takes the 16 least significant and an outSize of 100 still yields
    // 64.
    BN_bn2lebinpad(shared, bytes, s);
    BN_clear_free(shared);
    int n = s < outSize ? s : outSize;
    memcpy(out, bytes, static_cast<size_t>(n));
    nxwipe(bytes, sizeof bytes);
    // The shared secret itself never goes to the log.
    if (error_log_verbose)
        error_log_print(0, 0, "DhKey_genkey: %d bytes", n);
    return n;
}

// The wrappers treat a null key as an empty one without a private part.
const char *DhKey_GetHash(DhKey *k) { return k ? k->GetHash() : "Error"; }
int DhKey_IsEmpty(DhKey *k) { return k ? k->IsEmpty() : 1; }
int DhKey_HasPrivate(DhKey *k) { return k ? k->HasPrivate() : 0; }
NxSet *DhKey_ToSet(DhKey *k) { return k ? k->ToSet() : nullptr; }

NxSet *DhKeySetNew(const char *id, int bits, const char *kind)
{
    DhParams *params = DhParams_lookup(id);
    if (!params)
        return nullptr;
    DhKey key(params, bits);
    if (key.IsEmpty())
        return nullptr;
    // The set holds the private exponent as text; the key's own copy is wiped when it goes out of
    // scope.
    NxSet *set = key.ToSet();
    if (set)
        SetKeyDate(set, kind);
    return set;
}

const char *DhKeySetHash(NxSet *keySet)
{
    static char text[13];
    DhKey key(keySet);
    if (key.IsEmpty())
        return nullptr;
    const char *h = key.GetHash();
    // "Error" must be ruled out first: the copy below reads 13 bytes, more than that literal
    // holds.
    if (strcmp(h, "Error") == 0)
        return nullptr;
    memcpy(text, h, sizeof text);
    return text;
}

int DhKeySetPublicBytes(NxSet *keySet, unsigned char *out, int outSize)
{
    DhKey key(keySet);
    DhParams *params = key.Params();
    if (key.IsEmpty() || !params || !out)
        return -1;
    int s = BN_num_bytes(params->mod);
    // The whole modulus length must fit, since the value is zero-padded in front and never
    // shortened.
    if (s > outSize || BN_num_bytes(key.Public()) > s)
        return -1;
    return BN_bn2binpad(key.Public(), out, s);
}
