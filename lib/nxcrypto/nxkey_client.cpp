/*
 * Turns a user name, a password and a Diffie-Hellman key set into a signed login request, and the
 * server's signed answer into a session key. init has to succeed first, because it puts in place
 * what the other methods read. get_request draws the challenge, enciphers the password for
 * destinations whose key is known and signs the whole. The same request must then be kept and
 * passed to get_session_key, which looks up the answer's choices in it and uses its challenge
 * again as the IV.
 */
#include "nxcrypto/nxkey_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nxcrypto/dhkey.h"
#include "nxcrypto/keycache.h"
#include "nxcrypto/nxcrypto_scheme.h"
#include "nxcrypto/nxkey_util.h"
#include "nxcrypto/nxwipe.h"
#include "nxcrypto/prng.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxu/error.h"

namespace {

constexpr int kChallengeBytes = 6;
constexpr int kFirstBlock = 8;
// 108 - 8 = 100 bytes. The server derives the same sizes on its own and refuses other lengths, so
// both sides have to change together.
constexpr int kRunoffBlock = NXKEY_PASSWORD_MAX - kFirstBlock;
constexpr int kPayloadMax = 256;
constexpr int kEkeyBuffer = 224;

// Releases a set under construction unless it was handed over.
struct SetGuard {
    NxSet *set;
    ~SetGuard() { nxobj_free(set); }
    NxSet *Release()
    {
        NxSet *s = set;
        set = nullptr;
        return s;
    }
};

// Reads a byte attribute of exactly `want` bytes; false otherwise.
bool exact_bytes(NxSet *set, const char *key, unsigned char *out, int want)
{
    // The value is hex text with two digits a byte, so a 6-byte challenge must be exactly 12
    // characters. Testing the text length as well refuses a longer value instead of taking its
    // first bytes.
    const char *t = set ? nxobj_get(set, key) : "";
    return strlen(t) == 2 * static_cast<size_t>(want) && nxobj_get_bin(set, key, out, want) == want;
}

} // namespace

nxkey_client::~nxkey_client()
{
    // The hook struct is borrowed and still read here, so it has to stay valid until the client is
    // destroyed.
    if (payload_ && payload_->release)
        payload_->release(payload_->user);
    nxobj_free(user_);
}

// Starts the object afresh with a new user object. The hook pointer is cleared too, so
// set_payload_hook has to come after init. With encipher 0 no key set is made, and get_request
// then fails for want of a public key.
void nxkey_client::init(const char *user, const char *password, int encipher)
{
    incomplete = 1;
    clear_password = 0;
    payload_ = nullptr;
    enciphered = encipher;
    nxobj_free(user_);
    user_ = nxobj_new("userc-obj");
    if (!user_) {
        error_debug_hook(0, 0, "nxkey_client::init:cant build set.");
        return;
    }
    if (enciphered) {
        NxSet *key = DhKeySetNew("", 128, nullptr);
        if (!key) {
            error_debug_hook(0, 0, "nxkey_client::init:cant build dh key.");
            return;
        }
        nxobj_put(user_, "dhkey", key);
    }
    if (user)
        nxobj_set(user_, "username", user);
    password_.Set(password);
    incomplete = 0;
}

const char *nxkey_client::user_name() const { return user_ ? nxobj_get(user_, "username") : ""; }

const char *nxkey_client::password() const { return user_ ? password_.Get() : ""; }

int nxkey_client::full_authentication() const
{
    return user_ && nxobj_child(user_, "full_authentication", 0) ? 1 : 0;
}

void nxkey_client::set_full_authentication(int on)
{
    if (!user_)
        return;
    if (on)
        nxobj_set(user_, "full_authentication", "");
    else
        nxobj_remove(user_, "full_authentication");
}

NxSet *nxkey_client::dhkey() const { return user_ ? nxobj_child(user_, "dhkey", 0) : nullptr; }

NxSet *nxkey_client::dhkey_public() const
{
    NxSet *key = dhkey();
    if (!key)
        return nullptr;
    // Deep, so that removing the private part leaves the key set in user_ whole for computing
    // shared keys.
    NxSet *copy = nxobj_copy_deep(key);
    nxobj_remove(copy, "private");
    return copy;
}

void nxkey_client::set_user_name(const char *name)
{
    if (user_ && name)
        nxobj_set(user_, "username", name);
}

void nxkey_client::set_password(const char *pw)
{
    if (user_ && pw)
        password_.Set(pw);
}

void nxkey_client::set_clear_password(const char *pw)
{
    // The flag matters only to the password message of get_session_key; get_request enciphers the
    // password regardless.
    set_password(pw);
    clear_password = 1;
}

void nxkey_client::set_payload_hook(NxKeyPayloadHook *hook) { payload_ = hook; }

// Until Release, the guard frees the half-built request on an early return. Sets built here are
// attached with nxobj_put and belong to the request from then on; those borrowed from destinations
// go in with nxobj_add.
NxSet *nxkey_client::get_request(NxSet *destinations, NxSet *encryptAttrs)
{
    SetGuard req{nxobj_new("userc1")};
    if (!req.set)
        return nullptr;
    const char *name = user_name();
    if (!name[0]) {
        error_debug_hook(0, 0, "nxkey_client::get_request: User does not have a name");
        return nullptr;
    }
    nxobj_set(req.set, "name", name);
    AddOfferedMethods(req.set, encryptAttrs);
    const int pswdMethod = NXCRYPTO_NXZ1;
    nxobj_set(req.set, "pswd-method", nxcrypto_scheme_name(pswdMethod));
    NxSet *own = dhkey_public();
    if (!own) {
        error_debug_hook(0, 0, "Cant get clients DH key.");
        return nullptr;
    }
    nxobj_put(req.set, "src", own);

    NxSet *dst = nxobj_new_unnamed();
    nxobj_put(req.set, "dst", dst);
    int keyless = 0;
    NxSetIter it(destinations, NxAtom(""));
    while (NxSet *d = it.Next()) {
        NxSet *obj = nxobj_child(d, "obj", 0);
        if (!obj) {
            error_debug_hook(0, 0,
                             "nxkey_client::get_request: \tThe destination descriptor does not have an obj attribute.");
            return nullptr;
        }
        NxSet *entry = nullptr;
        // A destination with a known key is named by the key's hash, and its password and
        // signature later get the same name. The key is kept under _key so that server_key can
        // fall back on it.
        if (NxSet *key = nxobj_child(d, "key", 0)) {
            const char *hash = DhKeySetHash(key);
            entry = nxobj_new(hash ? hash : "Error");
            nxobj_set(entry, "date", nxobj_get(key, "date"));
            nxobj_add(entry, "_key", key);
        } else {
            // Three destinations without a key are named key-sync, key-sync1 and key-sync1: only
            // the first is told apart.
            entry = nxobj_new(keyless++ == 0 ? "key-sync" : "key-sync1");
            if (NxSet *sync = nxobj_child(d, "key-sync", 0))
                nxobj_add(entry, "key-sync", sync);
        }
        nxobj_add(entry, "obj", obj);
        nxobj_append(dst, entry);
    }

    unsigned char challenge[kChallengeBytes];
    if (nxrand_bytes(challenge, kChallengeBytes) != 0)
        return nullptr;
    nxobj_set_bin(req.set, "challenge", challenge, kChallengeBytes);

    NxSet *passwords = nxobj_new_unnamed();
    nxobj_put(req.set, "password", passwords);
    NxSetIter entries(dst, NxAtom(""));
    while (NxSet *e = entries.Next()) {
        NxSet *key = nxobj_child(e, "_key", 0);
        // Without a peer key there is no shared key, so this destination gets neither password nor
        // signature here. The password can follow in the message that get_session_key builds once
        // the answer has brought a key.
        if (!key)
            continue;
        NxSet *pw = encrypt_password(key, pswdMethod, challenge);
        if (!pw) {
            error_debug_hook(0, 0, "nxkey_client::get_request: Can't encrypt password");
            return nullptr;
        }
        nxobj_rename(pw, nxobj_name(e));
        nxobj_append(passwords, pw);
    }

    nxobj_set(req.set, "support_encapsulation", "");
    nxobj_set(req.set, "support_authentication", "");
    if (full_authentication())
        nxobj_set(req.set, "full_authentication", "");
    if (payload_ && payload_->produce) {
        unsigned char bytes[kPayloadMax];
        int n = payload_->produce(payload_->user, bytes, kPayloadMax);
        if (n >= 0 && n <= kPayloadMax) {
            nxobj_set(req.set, "support_payload", "1");
            nxobj_set_bin(req.set, "payload", bytes, n);
        }
    }

    // Signed last, over everything above.
    NxSet *signatures = nxobj_new_unnamed();
    NxSetIter signing(dst, NxAtom(""));
    while (NxSet *e = signing.Next()) {
        NxSet *key = nxobj_child(e, "_key", 0);
        if (!key)
            continue;
        // The digest covers the request as it stands now, plus the password and the shared key. A
        // field added after this loop would make the signatures wrong, so new fields belong
        // further up.
        NxSet *sig = nxkey_sign_set(dhkey(), key, password(), req.set);
        if (!sig) {
            error_debug_hook(0, 0, "nxkey_client::get_request: Can't sign");
            nxobj_free(signatures);
            return nullptr;
        }
        nxobj_rename(sig, nxobj_name(e));
        nxobj_append(signatures, sig);
    }
    nxobj_put(req.set, "signature", signatures);
    return req.Release();
}

// Splits the password into a zero-padded 8-byte block and, only beyond 8 characters, a zero-padded
// 100-byte one. Six characters give one block ending in 2 zeros; twelve put 4 characters and 96
// zeros in the run-off. The zeros let the server find the end of the password.
NxSet *nxkey_client::encrypt_password(NxSet *peerKey, int method, const unsigned char challenge[6])
{
    // Despite its name this carries the method number into get_shared_key.
    int size = method;
    auto *shared = static_cast<NxKeyRecord *>(get_shared_key(dhkey(), peerKey, "nx", &size));
    if (!shared) {
        error_debug_hook(0, 0, "nxkey_client::encrypt_password: Cannt get shared key for GW.\n");
        return nullptr;
    }
    const char *pw = password();
    size_t n = strlen(pw);
    // A longer password would be cut without notice; the caller refuses it.
    if (n > static_cast<size_t>(NXKEY_PASSWORD_MAX)) {
        error_debug_hook(0, 0, "nxkey_client::encrypt_password: password longer than %d characters",
                         NXKEY_PASSWORD_MAX);
        return nullptr;
    }
    // Working on a copy means that the wipe at the end clears the copy and not the record
    // get_shared_key handed out.
    NxKeyRecord key = *shared;
    unsigned char first[kFirstBlock] = {};
    unsigned char runoff[kRunoffBlock] = {};
    memcpy(first, pw, n < kFirstBlock ? n : kFirstBlock);
    NxSet *result = nullptr;
    // Enciphers in place. result stays null unless each block that is needed went through, and the
    // wipes below run either way.
    if (nxcrypto_crypt(&key, 0, challenge, kChallengeBytes, first, kFirstBlock) != 0) {
        error_debug_hook(0, 0, "nxkey_client::encrypt_password: Cant encrypt password.");
    } else if (n > kFirstBlock) {
        memcpy(runoff, pw + kFirstBlock, n - kFirstBlock);
        if (nxcrypto_crypt(&key, 0, challenge, kChallengeBytes, runoff, kRunoffBlock) != 0)
            error_debug_hook(0, 0, "nxkey_client::encrypt_password: Cant encrypt password runoff.");
        else
            result = nxobj_new_unnamed();
    } else {
        result = nxobj_new_unnamed();
    }
    if (result) {
        nxobj_set_bin(result, "enc_pswd", first, kFirstBlock);
        if (n > kFirstBlock)
            nxobj_set_bin(result, "enc_pswd_runoff", runoff, kRunoffBlock);
    }
    nxwipe(first, sizeof first);
    nxwipe(runoff, sizeof runoff);
    nxwipe(&key, sizeof key);
    return result;
}

int nxkey_client::answer_methods(NxSet *request, NxSet *answer, int *cipher, int *keyMethod, int *mdMethod)
{
    if (!FindOffered(request, answer, "cypher-method") || !FindOffered(request, answer, "key-method") ||
        ChooseMethods(answer, cipher, keyMethod, mdMethod, nullptr) != 0) {
        error_debug_hook(0, 0, "nxkey_client::get_session_key: could not get methods");
        return -1;
    }
    // The session is always enciphered: a server that picks the null cipher
    // is refused although the request names it.
    if (*cipher == NXCRYPTO_CLEAR || *keyMethod == NXCRYPTO_CLEAR) {
        error_debug_hook(0, 0, "nxkey_client::get_session_key: could not get methods (CLEAR refused)");
        return -1;
    }
    return 0;
}

NxSet *nxkey_client::server_key(NxSet *request, NxSet *answer, NxSet **dstKeys)
{
    // The answer's dst must bear the name of a destination in the request. entry is the request's
    // own entry, which is why it can hold the _key stored by get_request.
    NxSet *entry = FindOffered(request, answer, "dst");
    if (!entry) {
        error_debug_hook(0, 0, "nxkey_client::get_session_key: no dst keys");
        return nullptr;
    }
    NxSet *key = nullptr;
    NxSet *sync = nxobj_child(nxobj_child(answer, "dst", 0), "key-sync", 0);
    // A key sent in the answer takes precedence over the one in the request. *dstKeys is written
    // before val is checked, so it can be set even though null is returned.
    if (sync) {
        if (dstKeys)
            *dstKeys = sync;
        NxSet *val = nxobj_child(sync, "val", 0);
        if (!val) {
            error_debug_hook(0, 0, "nxkey_client::get_session_key: missing val");
            return nullptr;
        }
        key = nxobj_child(val, "key", 0);
    } else {
        key = nxobj_child(entry, "_key", 0);
    }
    if (!key)
        error_debug_hook(0, 0, "nxkey_client::get_session_key: no server key");
    return key;
}

int nxkey_client::check_server_sign(NxSet *request, NxSet *answer)
{
    int cipher, keyMethod, md;
    if (answer_methods(request, answer, &cipher, &keyMethod, &md) != 0)
        return 0;
    NxSet *key = server_key(request, answer, nullptr);
    NxSet *sig = nxobj_child(answer, "signature", 0);
    return key && sig && nxkey_checksign(dhkey(), key, nullptr, answer, sig) == 0 ? 1 : 0;
}

NxKeyRecord *nxkey_client::get_session_key(NxSet *request, NxSet *answer, NxSet **dstKeys, NxSet **passwordMsg,
                                           int value)
{
    NxSet *sync = nullptr;
    if (dstKeys)
        *dstKeys = nullptr;
    if (passwordMsg)
        *passwordMsg = nullptr;
    int cipher = 0, keyMethod = 0, md = 0;
    if (!request || !answer || answer_methods(request, answer, &cipher, &keyMethod, &md) != 0)
        return nullptr;
    const int encapsulation = nxobj_child(answer, "use_encapsulation", 0) ? 1 : 0;
    NxSet *key = server_key(request, answer, &sync);
    if (!key)
        return nullptr;
    NxSet *sig = nxobj_child(answer, "signature", 0);
    if (!sig) {
        error_debug_hook(0, 0, "nxkey_client::get_session_key: Can't get the list of signatures");
        return nullptr;
    }
    // The server signs its answer without a password, so null is passed to get the same digest.
    // The check stands before the session key is deciphered and the payload is handed to the hook,
    // which keeps a wrongly signed answer from reaching either.
    if (nxkey_checksign(dhkey(), key, nullptr, answer, sig) != 0) {
        error_debug_hook(0, 0, "nxkey_client::get_session_key: \t Signature do not match");
        return nullptr;
    }
    int size = keyMethod;
    auto *shared = static_cast<NxKeyRecord *>(get_shared_key(dhkey(), key, "nx", &size));
    if (!shared) {
        error_debug_hook(0, 0, "nxkey_client::get_session_key: Cannt get shared key for GW.\n");
        return nullptr;
    }
    NxKeyRecord sharedCopy = *shared;
    unsigned char ekey[kEkeyBuffer];
    unsigned char challenge[kChallengeBytes];
    // The chosen cipher and digest fix the length. A 16-byte key with a 16-byte digest key, for
    // example, needs 16 + 16 + 4 = 36 bytes, or 72 hex digits.
    int want = nxkey_ekey_length(cipher, md);
    if (want < 0 || want > kEkeyBuffer || !exact_bytes(answer, "ekey", ekey, want)) {
        error_debug_hook(0, 0, "nxkey_client::get_session_key: no encrypted key");
        nxwipe(&sharedCopy, sizeof sharedCopy);
        return nullptr;
    }
    if (!exact_bytes(request, "challenge", challenge, kChallengeBytes)) {
        error_debug_hook(0, 0, "nxkey_client::get_session_key: no challenge");
        nxwipe(&sharedCopy, sizeof sharedCopy);
        return nullptr;
    }
    // Deciphers ekey in place, so the buffer may hold the plain session key afterwards and is
    // wiped even if the call failed.
    NxKeyRecord *session = decrypt_session_key(&sharedCopy, ekey, challenge, cipher, md, encapsulation, value);
    nxwipe(&sharedCopy, sizeof sharedCopy);
    nxwipe(ekey, sizeof ekey);
    if (!session) {
        error_debug_hook(0, 0, "nxkey_client::get_session_key: failed to generate a \tsession key");
        return nullptr;
    }
    if (payload_ && payload_->consume && nxobj_child(answer, "payload", 0)) {
        unsigned char bytes[kPayloadMax];
        int n = nxobj_get_bin(answer, "payload", bytes, kPayloadMax);
        if (n < 0 || payload_->consume(payload_->user, bytes, n) != 0) {
            error_debug_hook(0, 0, "nxkey_client::get_session_key: Can't process payload");
            nxwipe(session, sizeof *session);
            free(session);
            return nullptr;
        }
    }
    if (dstKeys)
        *dstKeys = sync;
    // With neither key-sync nor au_last_io in the answer no password message is due, and
    // *passwordMsg stays null.
    if (!sync && nxobj_get(answer, "au_last_io")[0] == '\0')
        return session;
    if (!passwordMsg)
        return session;

    SetGuard msg{nxobj_new("userc1")};
    NxSet *pw = nullptr;
    if (clear_password) {
        pw = nxobj_new_unnamed();
        nxobj_set(pw, "clr_msg", password());
    } else {
        int pswdMethod = nxcrypto_scheme_index(nxobj_get(request, "pswd-method"));
        pw = pswdMethod < 0 ? nullptr : encrypt_password(key, pswdMethod, challenge);
    }
    // Signs the original request, not the message being built, and this time with the password in
    // the digest. nxkey_server_check_signature repeats the computation from the other side.
    NxSet *signature = pw ? nxkey_sign_set(dhkey(), key, password(), request) : nullptr;
    if (!pw || !signature) {
        error_debug_hook(0, 0, pw ? "nxkey_client::get_session_key: Can't sign"
                                  : "nxkey_client::get_session_key: Can't encrypt password");
        // pw is not yet part of msg here and has to be freed separately; after nxobj_put it goes
        // with the message.
        nxobj_free(pw);
        nxwipe(session, sizeof *session);
        free(session);
        return nullptr;
    }
    nxobj_put(msg.set, "password", pw);
    nxobj_put(msg.set, "signature", signature);
    *passwordMsg = msg.Release();
    return session;
}
