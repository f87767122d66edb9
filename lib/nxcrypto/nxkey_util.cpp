/*
 * Holds the arithmetic that both ends of the login share: signatures, the packing of session keys,
 * the choice of methods, key dates and the limits on texts and lifetimes. A signature is a digest
 * over the message's text with the shared key and, where given, the password mixed in, so each end
 * can recompute it but has to feed in exactly the same things. Session keys go through
 * encrypt_session_key on one side and decrypt_session_key on the other, which must agree on the
 * layout. Some functions return static buffers that the next call overwrites, so results have to
 * be used or copied at once and not shared between threads.
 */
#include "nxcrypto/nxkey_util.h"

#include <openssl/crypto.h>
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "nxcrypto/keycache.h"
#include "nxcrypto/nxcrypto_scheme.h"
#include "nxcrypto/nxmd.h"
#include "nxcrypto/nxwipe.h"
#include "nxcrypto/prng.h"
#include "nxobj/actionobj.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxu/error.h"

namespace {

constexpr int kDigestBytes = 16;

// Removes blanks, tabs and line feeds in place; returns the new length.
size_t squeeze(char *text)
{
    char *w = text;
    for (char *r = text; *r; ++r)
        if (*r != ' ' && *r != '\t' && *r != '\n')
            *w++ = *r;
    // "a b" and a line feed becomes "ab" with length 2, and the old "b" and line feed behind it
    // are wiped. Callers must go by the returned length.
    size_t n = static_cast<size_t>(w - text);
    // What is left behind may hold the password.
    nxwipe(w, strlen(w));
    return n;
}

} // namespace

// ---- signatures ------------------------------------------------------------------

const unsigned char *nxkey_sign(NxSet *ownKey, NxSet *peerKey, const char *password, NxSet *message)
{
    // The next call overwrites this, so a caller that needs two digests has to copy the first.
    static unsigned char digest[kDigestBytes];
    // Signatures use the NXZ1 shared key whatever key method the two sides settle on.
    int method = NXCRYPTO_NXZ1;
    auto *shared = static_cast<NxKeyRecord *>(get_shared_key(ownKey, peerKey, "nx", &method));
    if (!shared || !message) {
        error_debug_hook(0, 0, "nxkey_sign::Can't generate bsk.");
        return nullptr;
    }
    NxSet *copy = nxset_copy(message, 0);
    if (!copy)
        return nullptr;
    // Leaving the old signature out gives the same digest before and after a signature is
    // attached. The work is done on a copy, so the password and the key never enter the caller's
    // message.
    nxobj_remove(copy, "signature");
    // Null leaves the attribute out while an empty string still sets it, so signer and checker
    // have to agree on which they pass.
    if (password)
        nxobj_set(copy, "signature-password", password);
    nxobj_set_bin(copy, "signature-key", shared->k_key, shared->klen);
    char *text = nxset_to_string_by_name(nullptr, 0, copy);
    nxobj_free(copy);
    if (!text) {
        error_debug_hook(0, 0, "nxjkey_sign:: Can't pack the message");
        return nullptr;
    }
    // The text holds the password: all of it is wiped, the tail that the
    // squeeze left behind included.
    size_t whole = strlen(text);
    size_t n = squeeze(text);
    const unsigned char *md = nxmd_buffer_digest(text, static_cast<int>(n), 0);
    nxwipe(text, whole);
    if (!md) {
        error_debug_hook(0, 0, "nxkey_sign:: Can't generate hash");
        return nullptr;
    }
    memcpy(digest, md, sizeof digest);
    return digest;
}

NxSet *nxkey_sign_set(NxSet *ownKey, NxSet *peerKey, const char *password, NxSet *message)
{
    const unsigned char *digest = nxkey_sign(ownKey, peerKey, password, message);
    if (!digest)
        return nullptr;
    NxSet *set = nxobj_new_unnamed();
    nxobj_set_bin(set, "md5", digest, kDigestBytes);
    return set;
}

int nxkey_checksign(NxSet *ownKey, NxSet *peerKey, const char *password, NxSet *message, NxSet *signature)
{
    unsigned char got[kDigestBytes + 1];
    const char *text = signature ? nxobj_get(signature, "md5") : "";
    if (strlen(text) != 2 * kDigestBytes || nxobj_get_bin(signature, "md5", got, kDigestBytes) != kDigestBytes) {
        error_debug_hook(0, 0, "nxkey_checksign: dhash is missing or of illegal length");
        return -1;
    }
    const unsigned char *want = nxkey_sign(ownKey, peerKey, password, message);
    // CRYPTO_memcmp takes the same time wherever the first difference lies, so the timing does not
    // tell how much of a digest was right.
    if (!want || CRYPTO_memcmp(want, got, kDigestBytes) != 0) {
        error_debug_hook(0, 0, "nxkey_checksign: Signature do not match");
        return -1;
    }
    return 0;
}

// ---- session key ---------------------------------------------------------------------

int nxkey_ekey_length(int cipher, int mdMethod)
{
    int k = nxcrypto_keylen(cipher);
    int d = nxmd_method_key_length(mdMethod);
    // In the record the digest key starts at nxkey_md_offset(k), while in the enciphered form it
    // follows the key directly. The bound is therefore tested on the record's layout and the
    // length counted from the packed one, plus 4 check bytes.
    if (k < 0 || d < 0 || nxkey_md_offset(k) + d > NXKEY_BYTES)
        return -1;
    return k + d + 4;
}

NxKeyRecord *decrypt_session_key(NxKeyRecord *shared, unsigned char *ekey, const unsigned char *iv6, int cipher,
                                 int mdMethod, int encapsulation, int value)
{
    int k = nxcrypto_keylen(cipher);
    if (k < 0) {
        error_debug_hook(0, 0, "decrypt_session_key: no keylen for method %d", cipher);
        return nullptr;
    }
    int total = nxkey_ekey_length(cipher, mdMethod);
    if (total < 0 || !shared || !ekey || !iv6)
        return nullptr;
    int d = total - k - 4;
    auto *key = static_cast<NxKeyRecord *>(calloc(1, sizeof(NxKeyRecord)));
    if (!key)
        return nullptr;
    key->k_scheme = encapsulation ? 5 : 0;
    key->k_method = static_cast<uint8_t>(cipher);
    key->k_mdmethod = static_cast<uint8_t>(mdMethod);
    key->k_value = static_cast<uint32_t>(value);
    key->klen = static_cast<uint16_t>(k);
    key->k_mdlen = static_cast<uint16_t>(d);
    // Overwrites ekey with the plain text: k key bytes, d digest key bytes and 4 check bytes. With
    // k and d both 16, the check bytes are at 32 to 35 and must equal the first 4 bytes of the
    // digest over bytes 0 to 31.
    if (nxcrypto_crypt(shared, 1, iv6, 6, ekey, total) != 0) {
        free(key);
        return nullptr;
    }
    memcpy(key->k_key, ekey, static_cast<size_t>(k));
    memcpy(key->k_key + nxkey_md_offset(k), ekey + k, static_cast<size_t>(d));
    const unsigned char *md = nxmd_buffer_digest(ekey, k + d, 0);
    if (!md || CRYPTO_memcmp(md, ekey + k + d, 4) != 0) {
        nxwipe(key, sizeof *key);
        free(key);
        error_debug_hook(0, 0, "decrypt_session : authentication failed!");
        return nullptr;
    }
    return key;
}

const unsigned char *encrypt_session_key(NxKeyRecord *shared, const NxKeyRecord *session, const unsigned char *iv6)
{
    // Returned to the caller and overwritten by the next call. Its length is not returned: it is
    // klen + k_mdlen + 4 of the session record.
    static unsigned char out[NXKEY_BYTES + 4];
    if (!shared || !session || !iv6)
        return nullptr;
    int k = session->klen, d = session->k_mdlen;
    if (nxkey_md_offset(k) + d > NXKEY_BYTES)
        return nullptr;
    memcpy(out, session->k_key, static_cast<size_t>(k));
    memcpy(out + k, session->k_key + nxkey_md_offset(k), static_cast<size_t>(d));
    const unsigned char *md = nxmd_buffer_digest(out, k + d, 0);
    if (!md)
        return nullptr;
    memcpy(out + k + d, md, 4);
    error_debug_hook(0, 0, "encrypt_session_key: added to session key its 4 check bytes");
    if (nxcrypto_crypt(shared, 0, iv6, 6, out, k + d + 4) != 0)
        return nullptr;
    return out;
}

NxKeyRecord *random_key(int cipher, int mdMethod, int flag, int value)
{
    // One record for all calls: the caller has to copy it before asking for another key.
    static NxKeyRecord key;
    int k = nxcrypto_keylen(cipher);
    if (k < 0) {
        error_debug_hook(0, 0, "random_key: no keylen for method %d", cipher);
        return nullptr;
    }
    int d = nxmd_method_key_length(mdMethod);
    if (d < 0 || nxkey_md_offset(k) + d > NXKEY_BYTES)
        return nullptr;
    memset(&key, 0, sizeof key);
    key.k_scheme = flag ? 4 : 0;
    key.k_method = static_cast<uint8_t>(cipher);
    key.k_mdmethod = static_cast<uint8_t>(d ? mdMethod : 0);
    key.k_value = static_cast<uint32_t>(value);
    key.klen = static_cast<uint16_t>(k);
    key.k_mdlen = static_cast<uint16_t>(d);
    // Two draws, because the digest key need not start right behind the cipher key in the record.
    if (nxrand_bytes(key.k_key, k) != 0 || (d && nxrand_bytes(key.k_key + nxkey_md_offset(k), d) != 0))
        return nullptr;
    return &key;
}

// ---- methods -----------------------------------------------------------------------------

namespace {

// An action's method name; empty and "any" name none.
const char *named_method(NxSet *action, const char *key)
{
    if (!action)
        return nullptr;
    const char *name = nxobj_get(action, key);
    return (name[0] && strcasecmp(name, "any") != 0) ? name : nullptr;
}

NxSet *method_list(const char *only)
{
    NxSet *list = nxobj_new_unnamed();
    // A name fixed by the rule is offered alone and unchecked, even if the library does not know
    // it; AddOfferedMethods reports that through its result.
    if (only) {
        nxobj_append(list, nxobj_new(only));
        return list;
    }
    for (int i = 0; i < NXCRYPTO_NSCHEMES; ++i)
        if (nxcrypto_available(i))
            nxobj_append(list, nxobj_new(nxcrypto_scheme_name(i)));
    return list;
}

NxSet *encrypt_action(NxSet *encryptAttrs)
{
    return encryptAttrs ? rule_find_action(encryptAttrs, "Encrypt", 0) : nullptr;
}

} // namespace

int AddOfferedMethods(NxSet *request, NxSet *encryptAttrs)
{
    if (!request)
        return 0;
    NxSet *action = encrypt_action(encryptAttrs);
    const char *keym = named_method(action, "keym");
    const char *datam = named_method(action, "datam");
    const char *mdm = named_method(action, "mdm");
    nxobj_put(request, "cypher-method", method_list(datam));
    nxobj_put(request, "key-method", method_list(keym));
    NxSet *md = nxobj_new_unnamed();
    if (mdm)
        nxobj_append(md, nxobj_new(mdm));
    nxobj_put(request, "md-method", md);
    // The lists are already in the request by now, so 0 is only a notice that some named method is
    // unknown. A digest name that maps to 0 counts as unknown too.
    bool known = (!datam || nxcrypto_scheme_index(datam) >= 0) && (!keym || nxcrypto_scheme_index(keym) >= 0) &&
                 (!mdm || nxmd_method_by_name(mdm) > 0);
    return known ? 1 : 0;
}

int ChooseMethods(NxSet *answer, int *cipher, int *keyMethod, int *mdMethod, NxSet *encryptAttrs)
{
    if (!answer || !cipher || !keyMethod || !mdMethod)
        return -1;
    const char *c = nxobj_get(answer, "cypher-method");
    const char *k = nxobj_get(answer, "key-method");
    const char *m = nxobj_get(answer, "md-method");
    int ci = nxcrypto_scheme_index(c);
    int ki = nxcrypto_scheme_index(k);
    int mi = m[0] ? nxmd_method_by_name(m) : 0;
    if (ci < 0 || ki < 0 || mi < 0)
        return -1;
    NxSet *action = encrypt_action(encryptAttrs);
    const char *datam = named_method(action, "datam");
    const char *keym = named_method(action, "keym");
    const char *mdm = named_method(action, "mdm");
    // A rule that names a method accepts only that one; a rule with a digest method also refuses
    // an answer without any. The results are written after this test, so a failure leaves the
    // caller's values alone.
    if ((datam && strcasecmp(datam, c) != 0) || (keym && strcasecmp(keym, k) != 0) ||
        (mdm && strcasecmp(mdm, m) != 0))
        return -1;
    *cipher = ci;
    *keyMethod = ki;
    *mdMethod = mi;
    return 0;
}

NxSet *FindOffered(NxSet *offer, NxSet *choice, const char *key)
{
    NxSet *list = offer ? nxobj_child(offer, key, 0) : nullptr;
    NxSet *chosen = choice ? nxobj_child(choice, key, 0) : nullptr;
    if (!list || !chosen)
        return nullptr;
    // Returns the entry from the offer, not from the choice, so the caller can reach what was
    // stored with the offer, such as _key.
    return nxobj_list_find_nocase(list, nxobj_name(chosen));
}

int nxkey_has_data_method(NxSet *method)
{
    if (!method)
        return 0;
    const char *type = nxobj_get(method, "type");
    if (strcasecmp(type, "NXZ") == 0)
        return nxobj_get(method, "datam")[0] != 0;
    if (strcasecmp(type, "ISAKMP") == 0) {
        NxSet *isakmp = nxobj_child(method, "isakmp", 0);
        return isakmp && nxobj_get(isakmp, "transform")[0] != 0;
    }
    return 0;
}

NxSet *nxkey_chosen_methods(NxSet *offer)
{
    NxSet *ciphers = offer ? nxobj_child(offer, "cypher-method", 0) : nullptr;
    NxSet *keys = offer ? nxobj_child(offer, "key-method", 0) : nullptr;
    NxSet *c = nxobj_list_nth(ciphers, 0);
    NxSet *k = nxobj_list_nth(keys, 0);
    if (!c || !k)
        return nullptr;
    NxSet *chosen = nxobj_new_unnamed();
    nxobj_set(chosen, "cypher-method", nxobj_name(c));
    nxobj_set(chosen, "key-method", nxobj_name(k));
    NxSet *md = nxobj_list_nth(nxobj_child(offer, "md-method", 0), 0);
    if (md)
        nxobj_set(chosen, "md-method", nxobj_name(md));
    return chosen;
}

int nxkey_methods_equal(NxSet *set, const char *cipher, const char *md)
{
    if (!set)
        return 0;
    // Null compares as empty text, so a null md matches a set without md-method. The key method is
    // not compared.
    return strcasecmp(nxobj_get(set, "cypher-method"), cipher ? cipher : "") == 0 &&
           strcasecmp(nxobj_get(set, "md-method"), md ? md : "") == 0;
}

// ---- key dates ----------------------------------------------------------------------------

namespace {
// While null, nxkey_now uses the system time; passing null to nxkey_set_clock goes back to that.
long long (*g_clock)() = nullptr;

long long read_hex_date(NxSet *key, const char *attr)
{
    const char *t = key ? nxobj_get(key, attr) : "";
    if (!t[0])
        return -1;
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(t, &end, 16);
    // -1 stands for missing, malformed and out of range alike: "5f5e100" gives 100000000, "12x"
    // gives -1 because the x is left over.
    return (errno || *end) ? -1 : v;
}

void write_hex_date(NxSet *key, const char *attr, long long value)
{
    char text[24];
    snprintf(text, sizeof text, "%llx", value);
    nxobj_set(key, attr, text);
}
} // namespace

void nxkey_set_clock(long long (*now)()) { g_clock = now; }

long long nxkey_now() { return g_clock ? g_clock() : static_cast<long long>(time(nullptr)); }

void SetKeyDate(NxSet *key, const char *kind)
{
    if (!key)
        return;
    long long now = nxkey_now();
    write_hex_date(key, "date", now);
    // Only the first four letters of kind are compared. For other kinds an after_date already in
    // the set stays as it was.
    if (kind && strncmp(kind, "skip", 4) == 0)
        write_hex_date(key, "after_date", now + NXKEY_SKIP_LIFETIME);
}

int skip_key_valid(NxSet *key, const char **why)
{
    long long now = nxkey_now();
    const char *reason = nullptr;
    // Both limits are inclusive, so a key is still valid in the second of its after_date. A
    // missing after_date reads as -1 and therefore counts as expired.
    if (nxkey_get_date(key) > now)
        reason = "one of the keys is not yet valid";
    else if (nxkey_get_after_date(key) < now)
        reason = "key expired";
    if (why)
        *why = reason;
    return reason ? 0 : 1;
}

long long nxkey_get_date(NxSet *key) { return read_hex_date(key, "date"); }

long long nxkey_get_after_date(NxSet *key) { return read_hex_date(key, "after_date"); }

void nxkey_set_dates(NxSet *key, long long date, long long afterDate)
{
    if (!key)
        return;
    write_hex_date(key, "date", date);
    write_hex_date(key, "after_date", afterDate);
}

int nxkey_compare_dates(NxSet *a, NxSet *b)
{
    // A key without a readable date counts as -1 and sorts before dated ones; two such keys are
    // equal.
    long long x = nxkey_get_date(a), y = nxkey_get_date(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- text rules -----------------------------------------------------------------------------

int nxkey_check_secret_text(const char *name, const char *text)
{
    constexpr size_t kMin = 6, kMax = 30;
    if (!name)
        name = "";
    size_t n = text ? strlen(text) : 0;
    if (n < kMin) {
        error_debug_hook(0, 0, "%s must have at least %d characters", name, static_cast<int>(kMin));
        return 0;
    }
    if (n > kMax) {
        error_debug_hook(0, 0, "%s cannot have more than %d characters", name, static_cast<int>(kMax));
        return 0;
    }
    bool seen[256] = {};
    int different = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Counts distinct bytes: "aabbcc" has 3 and is refused, "aabbcd" has 4 and passes.
        if (!seen[c]) {
            seen[c] = true;
            ++different;
        }
    }
    if (different < 4) {
        error_debug_hook(0, 0, "%s must have at least 4 different characters", name);
        return 0;
    }
    return 1;
}

namespace {
// The SPI's value, or a negative check result.
long long spi_value(const char *text)
{
    if (!text || !text[0])
        return -1;
    long long v = 0;
    // The whole text is checked for hex digits first, so a bad character gives -1 even in a text
    // that would also be too large.
    for (const char *p = text; *p; ++p) {
        if (!isxdigit(static_cast<unsigned char>(*p)))
            return -1;
    }
    for (const char *p = text; *p; ++p) {
        int digit = isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (tolower(*p) - 'a' + 10);
        v = v * 16 + digit;
        // Tested after each digit, which keeps v far below overflow however long the text is.
        // "7fffffff" is the largest value accepted, "80000000" gives -2, and "ff" gives -3 because
        // values start at 0x100.
        if (v > INT_MAX)
            return -2;
    }
    return v < 0x100 ? -3 : v;
}
} // namespace

int nxkey_check_spi_text(const char *text)
{
    long long v = spi_value(text);
    return v < 0 ? static_cast<int>(v) : 0;
}

int nxkey_check_spi_range(const char *min, const char *max)
{
    // The codes here say which argument is at fault, not why: each failure of min becomes -1 and
    // each failure of max -2.
    long long lo = spi_value(min);
    if (lo < 0)
        return -1;
    long long hi = spi_value(max);
    if (hi < 0)
        return -2;
    if (lo >= hi)
        return -3;
    if (hi - lo >= 4000000001LL)
        return -4;
    return 0;
}

int nxkey_check_lifetime(long seconds) { return (seconds >= 600 && seconds <= 86400) ? 0 : -2; }

int nxkey_check_rekey_lifetime(long seconds) { return (seconds >= 900 && seconds <= 144000) ? 0 : -1; }

int nxkey_check_lifetimes(long seconds, long rekeySeconds)
{
    int rc = nxkey_check_lifetime(seconds);
    // The first failure wins, and the codes tell them apart: -2 for the lifetime (600 to 86400
    // seconds), -1 for the rekey lifetime (900 to 144000).
    return rc ? rc : nxkey_check_rekey_lifetime(rekeySeconds);
}

// Zero is accepted as a special case; from 1 to 9999999 the result is -2.
int nxkey_check_volume(long kbytes) { return (kbytes == 0 || kbytes >= 10000000) ? 0 : -2; }

int nxkey_check_minimum_lifetime(long seconds, long *proposal)
{
    // Proposes 600, the smallest value nxkey_check_lifetime accepts. Zero and negative values
    // return 0 here without a proposal, although nxkey_check_lifetime refuses them.
    if (seconds >= 1 && seconds <= 599) {
        if (proposal)
            *proposal = 600;
        return -1;
    }
    return 0;
}

void key_debug(const NxKeyRecord *key, const char *label)
{
    if (!nxkey_debug_switch || !key)
        return;
    // Only the shape of the key: its bytes are never printed.
    printf("key_debug: %s key for method %d is <%d bytes>\n", label ? label : "", key->k_method, key->klen);
    printf("klen %d k_mdmethod %d ", key->klen, key->k_mdmethod);
    if (key->k_mdmethod)
        printf("key_debug: %s md key for method %d is <%d bytes>\n", label ? label : "", key->k_mdmethod,
               key->k_mdlen);
    else
        printf("No mdmethod\n");
}
