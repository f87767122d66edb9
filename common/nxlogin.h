// The pieces of the login handshake outside the session class: the version
// set, the client kinds' keep-alive periods, the key-exchange destination, the
// server's public key in the exchange's answer, and the Known Servers store.
// CNxSession::Connect, Login, CheckServerVersion and CheckServerKey use them.
#pragma once

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"

class NxSet;

#define NX_CONNECTION_KEY "Software\\Norvane\\Connection\\4.1"
#define NX_KNOWN_SERVERS_KEY "Software\\Norvane\\Connection\\4.1\\Known Servers"

// Error codes of the login beside the server's (1 authentication failed,
// 2 not authorized for this program, 3 audit log not written, 20 this machine
// is no authorized client). No answer to the version set has a code of its own
// that no server sends: "No response from server!" has been shown already, and
// the programs add nothing to it.
constexpr unsigned NX_LOGIN_UNAUTHORIZED_CLIENT = 20;
constexpr unsigned NX_LOGIN_NO_ANSWER = 1020;

// The version set announced first (without `host`).
NxSet *MakeVersionSet(const char *clientKind);
// The keep-alive period announced for a client kind (case ignored), in seconds.
DWORD GetAliveTimeout(const char *clientKind);
// The key exchange's one destination: the server under its own address.
NxSet *MakeKeyDestination(const char *ipaddr);
// dst.key-sync.val.key.public.value of the exchange's answer, or null.
const char *GetServerPublicKey(NxSet *answer);
// The MD5 fingerprint of a key text: 16 upper-case hex pairs joined by colons.
void ServerKeyFingerprint(const char *keyText, char out[48]);

// The program's "Cannot connect to server!" (its string cannotConnectId)
// and, below it, why the connection failed (CNxSession::GetConnectFailure;
// nothing more when that is empty).
CString NxCannotConnectText(UINT cannotConnectId, const char *reason);
