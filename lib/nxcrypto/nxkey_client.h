// The client's half of the login key exchange: builds the "userc1" request,
// checks the server's signed answer, deciphers the session key and builds the
// password message.
#pragma once

#include "nxcrypto/nxkeyrec.h"
#include "nxcrypto/nxsecret.h"

class NxSet;

// The longest password the exchange carries: 8 characters in the first block
// and 100 in the run-off block.
constexpr int NXKEY_PASSWORD_MAX = 108;

// A caller's extra payload carried in the request and the answer.
struct NxKeyPayloadHook {
    void *user;
    void (*release)(void *user);
    // Writes up to cap bytes; the number written, or -1.
    int (*produce)(void *user, unsigned char *out, int cap);
    // 0 when the answer's payload was taken, else -1.
    int (*consume)(void *user, const unsigned char *data, int length);
};

class nxkey_client {
public:
    nxkey_client() = default;
    ~nxkey_client();
    nxkey_client(const nxkey_client &) = delete;
    nxkey_client &operator=(const nxkey_client &) = delete;

    // Builds the user object; when enciphered, with a fresh Diffie-Hellman key
    // of the built-in group (128-bit exponent, dated now). incomplete stays 1
    // on failure.
    void init(const char *user, const char *password, int enciphered);

    const char *user_name() const;
    const char *password() const;
    int full_authentication() const;
    void set_full_authentication(int on);
    // The client's key set, private part included (borrowed).
    NxSet *dhkey() const;
    // A new copy of the key set without the private part.
    NxSet *dhkey_public() const;
    void set_user_name(const char *name);
    void set_password(const char *password);
    // The password goes in clear (clr_msg) in the password message.
    void set_clear_password(const char *password);
    // The hook's release callback runs when the client goes.
    void set_payload_hook(NxKeyPayloadHook *hook);
    // Becomes a copy of other: user, password, key pair and flags (a deep copy
    // of its user object). The payload hook is not copied: it stays with
    // other, whose going releases it. 0, or -1 when the copy failed (nothing
    // changed then).
    int copy_from(const nxkey_client &other);

    // The "userc1" request to the destinations (a list of {obj, key?, key-sync?}).
    NxSet *get_request(NxSet *destinations, NxSet *encryptAttrs);
    // {enc_pswd, enc_pswd_runoff?}: the password enciphered under the shared
    // key with peerKey for the cipher method, the challenge as IV.
    NxSet *encrypt_password(NxSet *peerKey, int method, const unsigned char challenge[6]);
    // Checks the answer to request and deciphers the session key (free it with
    // free); *passwordMsg: the message that follows, when one is due; *dstKeys:
    // the answer's key-sync set (borrowed). Null on any failure.
    NxKeyRecord *get_session_key(NxSet *request, NxSet *answer, NxSet **dstKeys, NxSet **passwordMsg, int value);
    // 1 when the answer names offered methods and its signature checks out.
    int check_server_sign(NxSet *request, NxSet *answer);

    int incomplete = 1;
    int clear_password = 0;
    int enciphered = 1;

private:
    // The server's key set named by the answer (borrowed), or null.
    NxSet *server_key(NxSet *request, NxSet *answer, NxSet **dstKeys);
    int answer_methods(NxSet *request, NxSet *answer, int *cipher, int *keyMethod, int *mdMethod);

    NxSet *user_ = nullptr;
    // Beside the user object, not in it: an attribute's text is an interned
    // atom that would outlive the login unwiped.
    NxSecret password_;
    NxKeyPayloadHook *payload_ = nullptr;
};
