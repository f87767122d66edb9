// The server's half of the login key exchange, computed with the same
// arithmetic as the client's: method choice, the signed answer carrying the
// server's key and the enciphered session key, and the checks of the
// password message.
#pragma once

#include "nxcrypto/nxkeyrec.h"

class NxSet;

// Picks NXZ1 for cipher and key method when the request offers it (else the
// first offered scheme the library knows), and the first offered digest
// method (0 when none). 0, or -1 when nothing usable is offered.
int nxkey_server_choose(NxSet *request, int *cipher, int *keyMethod, int *mdMethod);

// The answer to request: the chosen method names, dst (named like the
// request's first destination entry) holding key-sync {val {key = the
// server's public key set}}, ekey = session enciphered under the shared key
// for keyMethod with the request's challenge, and the server's signature.
// serverKey must hold its private part. Null on failure (no usable client
// key, challenge or destination).
NxSet *nxkey_server_answer(NxSet *request, NxSet *serverKey, int cipher, int keyMethod, int mdMethod,
                           const NxKeyRecord *session);

// Recovers the password of a password message into out (NUL-terminated).
// Its length, or -1 when the message is malformed or out is too small.
int nxkey_server_password(NxSet *request, NxSet *passwordMsg, NxSet *serverKey, char *out, int cap);

// 0 when the password message's signature over request, made with password,
// is the client's; else -1.
int nxkey_server_check_signature(NxSet *request, NxSet *passwordMsg, NxSet *serverKey, const char *password);
