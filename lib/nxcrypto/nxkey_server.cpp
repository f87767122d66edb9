/*
 * Plays the server's part in the login: picks methods from the request, answers with a public key
 * and the enciphered session key, then recovers and checks the password. Each step works from the
 * request alone, so the caller has to keep it, along with the server's key set, until the password
 * message has been handled. The shared key is computed from the server's private and the client's
 * public part and comes out the same as the client's.
 */
#include "nxcrypto/nxkey_server.h"

#include <cstring>

#include "nxcrypto/keycache.h"
#include "nxcrypto/nxcrypto_scheme.h"
#include "nxcrypto/nxkey_client.h"
#include "nxcrypto/nxkey_util.h"
#include "nxcrypto/nxmd.h"
#include "nxcrypto/nxwipe.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"

namespace {

constexpr int kChallengeBytes = 6;
constexpr int kFirstBlock = 8;
constexpr int kRunoffBlock = NXKEY_PASSWORD_MAX - kFirstBlock;

bool exact_bytes(NxSet *set, const char *key, unsigned char *out, int want)
{
    const char *t = set ? nxobj_get(set, key) : "";
    return strlen(t) == 2 * static_cast<size_t>(want) && nxobj_get_bin(set, key, out, want) == want;
}

int pick_scheme(NxSet *list)
{
    // NXZ1 wins wherever it stands in the list. Otherwise the client's order decides: unknown
    // names are skipped and the first known one is taken.
    if (nxobj_list_find_nocase(list, nxcrypto_scheme_name(NXCRYPTO_NXZ1)))
        return NXCRYPTO_NXZ1;
    NxSetIter it(list, NxAtom(""));
    while (NxSet *v = it.Next()) {
        int i = nxcrypto_scheme_index(nxobj_name(v));
        if (i >= 0)
            return i;
    }
    return -1;
}

NxKeyRecord *shared_record(NxSet *serverKey, NxSet *clientKey, int method, NxKeyRecord *copy)
{
    int size = method;
    auto *shared = static_cast<NxKeyRecord *>(get_shared_key(serverKey, clientKey, "nx", &size));
    if (!shared)
        return nullptr;
    *copy = *shared;
    return copy;
}

} // namespace

int nxkey_server_choose(NxSet *request, int *cipher, int *keyMethod, int *mdMethod)
{
    if (!request || !cipher || !keyMethod || !mdMethod)
        return -1;
    int c = pick_scheme(nxobj_child(request, "cypher-method", 0));
    int k = pick_scheme(nxobj_child(request, "key-method", 0));
    if (c < 0 || k < 0)
        return -1;
    int m = 0;
    NxSet *md = nxobj_list_nth(nxobj_child(request, "md-method", 0), 0);
    // A missing or unknown digest method counts as 0 and does not fail the choice, unlike a
    // missing cipher or key method.
    if (md && (m = nxmd_method_by_name(nxobj_name(md))) < 0)
        m = 0;
    *cipher = c;
    *keyMethod = k;
    *mdMethod = m;
    return 0;
}

// session must have been made for the cipher and mdMethod given here, because the client works out
// the length of ekey from the two names and refuses any other length.
NxSet *nxkey_server_answer(NxSet *request, NxSet *serverKey, int cipher, int keyMethod, int mdMethod,
                           const NxKeyRecord *session)
{
    NxSet *clientKey = request ? nxobj_child(request, "src", 0) : nullptr;
    NxSet *entry = nxobj_list_nth(nxobj_child(request, "dst", 0), 0);
    unsigned char challenge[kChallengeBytes];
    if (!clientKey || !entry || !session || !serverKey || !exact_bytes(request, "challenge", challenge, kChallengeBytes))
        return nullptr;
    const char *c = nxcrypto_scheme_name(cipher);
    const char *k = nxcrypto_scheme_name(keyMethod);
    if (!c || !k)
        return nullptr;
    NxKeyRecord shared;
    if (!shared_record(serverKey, clientKey, keyMethod, &shared))
        return nullptr;
    // The result lies in a static buffer of encrypt_session_key, so it has to be copied into the
    // answer before that function runs again.
    const unsigned char *ekey = encrypt_session_key(&shared, session, challenge);
    nxwipe(&shared, sizeof shared);
    if (!ekey)
        return nullptr;

    NxSet *answer = nxobj_new("userc1");
    nxobj_set(answer, "cypher-method", c);
    nxobj_set(answer, "key-method", k);
    if (mdMethod > 0)
        nxobj_set(answer, "md-method", nxmd_method_name(mdMethod));
    // The client looks this name up among the destinations of its request, so a different name
    // would make it reject the answer.
    NxSet *dst = nxobj_new(nxobj_name(entry));
    NxSet *publicKey = nxobj_copy_deep(serverKey);
    nxobj_remove(publicKey, "private");
    NxSet *val = nxobj_new_unnamed();
    nxobj_put(val, "key", publicKey);
    NxSet *sync = nxobj_new_unnamed();
    nxobj_put(sync, "val", val);
    nxobj_put(dst, "key-sync", sync);
    nxobj_put(answer, "dst", dst);
    nxobj_set_bin(answer, "ekey", ekey, session->klen + session->k_mdlen + 4);
    // Made without a password, as the client checks it, and after the other fields are in place,
    // since the digest covers them.
    NxSet *sig = nxkey_sign_set(serverKey, clientKey, nullptr, answer);
    if (!sig) {
        nxobj_free(answer);
        return nullptr;
    }
    nxobj_put(answer, "signature", sig);
    return answer;
}

int nxkey_server_password(NxSet *request, NxSet *passwordMsg, NxSet *serverKey, char *out, int cap)
{
    NxSet *clientKey = request ? nxobj_child(request, "src", 0) : nullptr;
    NxSet *pw = passwordMsg ? nxobj_child(passwordMsg, "password", 0) : nullptr;
    unsigned char challenge[kChallengeBytes];
    if (!clientKey || !pw || !out || cap <= 0 || !exact_bytes(request, "challenge", challenge, kChallengeBytes))
        return -1;
    int method = nxcrypto_scheme_index(nxobj_get(request, "pswd-method"));
    // One byte more than the longest password and all zero, so a password of 108 characters still
    // ends in a zero for strnlen.
    unsigned char plain[NXKEY_PASSWORD_MAX + 1] = {};
    const bool runoff = nxobj_child(pw, "enc_pswd_runoff", 0) != nullptr;
    NxKeyRecord shared;
    if (method < 0 || !exact_bytes(pw, "enc_pswd", plain, kFirstBlock) ||
        (runoff && !exact_bytes(pw, "enc_pswd_runoff", plain + kFirstBlock, kRunoffBlock)) ||
        !shared_record(serverKey, clientKey, method, &shared))
        return -1;
    // Each block is its own stream under the same key and IV.
    int rc = nxcrypto_crypt(&shared, 1, challenge, kChallengeBytes, plain, kFirstBlock);
    if (rc == 0 && runoff)
        rc = nxcrypto_crypt(&shared, 1, challenge, kChallengeBytes, plain + kFirstBlock, kRunoffBlock);
    nxwipe(&shared, sizeof shared);
    int n = static_cast<int>(strnlen(reinterpret_cast<char *>(plain), sizeof plain));
    // n must leave room for the closing zero: with cap 9, a password of 8 characters fits and one
    // of 9 is refused.
    if (rc != 0 || n >= cap || (!runoff && n > kFirstBlock)) {
        nxwipe(plain, sizeof plain);
        return -1;
    }
    memcpy(out, plain, static_cast<size_t>(n));
    out[n] = '\0';
    nxwipe(plain, sizeof plain);
    return n;
}

int nxkey_server_check_signature(NxSet *request, NxSet *passwordMsg, NxSet *serverKey, const char *password)
{
    NxSet *clientKey = request ? nxobj_child(request, "src", 0) : nullptr;
    NxSet *sig = passwordMsg ? nxobj_child(passwordMsg, "signature", 0) : nullptr;
    if (!clientKey || !sig)
        return -1;
    // The message checked is the request, because that is what the client signed. It may still
    // carry its own signature attribute, which nxkey_sign leaves out of the digest.
    return nxkey_checksign(serverKey, clientKey, password, request, sig);
}
