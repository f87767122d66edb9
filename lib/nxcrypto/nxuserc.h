// The login's client object as C functions, for hosts that keep one client for
// the whole process: the current client, made by nxuserc_create or
// nxuserc_copy and released by nxuserc_free (or by the next create or copy),
// and a wrapper for each of its operations. Every wrapper is safe without a
// current client: it then does nothing and returns its failure value (null,
// -1, or 0 for the yes/no questions). Not for use from several threads at once.
#pragma once

#include "nxcrypto/nxkeyrec.h"

class NxSet;
class nxkey_client;
struct NxKeyPayloadHook;

extern "C" {

// A fresh client (not yet initialised) becomes the current one; the previous
// one is released. 0, or -1 when memory runs out (no current client then).
int nxuserc_create(void);
// Releases the current client; afterwards there is none.
void nxuserc_free(void);
// A copy of from (its user, password, key pair and flags; not its payload hook,
// which stays with from) becomes the current client, replacing the previous
// one. 0; -1 for a null from or a failed copy, leaving the current one as it was.
int nxuserc_copy(const nxkey_client *from);
// The current client, or null.
nxkey_client *nxuserc_current(void);

// nxkey_client::init on the current client: 0 when it completed, else -1.
int nxuserc_init(const char *user, const char *password, int enciphered);
// 1 while the current client is incomplete, and without one.
int nxuserc_incomplete(void);

const char *nxuserc_get_user_name(void);
const char *nxuserc_get_password(void);
int nxuserc_get_full_authentication(void);
// The key set, private part included (borrowed), and a new copy without it.
NxSet *nxuserc_get_dhkey(void);
NxSet *nxuserc_get_dhkey_public(void);

// The setters: 0, or -1 without a current client (then nothing is kept,
// not even the payload hook).
int nxuserc_set_full_authentication(int on);
int nxuserc_set_user_name(const char *name);
int nxuserc_set_password(const char *password);
int nxuserc_set_clear_password(const char *password);
int nxuserc_set_payload_hook(NxKeyPayloadHook *hook);

NxSet *nxuserc_get_request(NxSet *destinations, NxSet *encryptAttrs);
NxSet *nxuserc_encrypt_password(NxSet *peerKey, int method, const unsigned char challenge[6]);
// Without a current client the out parameters are set to null too.
NxKeyRecord *nxuserc_get_session_key(NxSet *request, NxSet *answer, NxSet **dstKeys, NxSet **passwordMsg,
                                     int value);
// 1 when the answer's signature is valid for the current client's request.
int nxuserc_check_server_sign(NxSet *request, NxSet *answer);
}
