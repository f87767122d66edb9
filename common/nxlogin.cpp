#include "common/nxlogin.h"

#include <unistd.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nxcrypto/nxcomcrypt.h"
#include "nxcrypto/nxkey_client.h"
#include "nxcrypto/nxmd.h"
#include "nxcrypto/nxwipe.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxu/error.h"
#include "platform/core/apphooks.h"
#include "platform/core/cstring.h"
#include "platform/core/msgbox.h"

namespace {

// What the client announces of itself.
constexpr const char *kMajor = "1";
constexpr const char *kMinor = "0";
constexpr const char *kAuthVersion = "536870912";  // 0x20000000
constexpr const char *kMajorRelease = "4";
constexpr const char *kMinorRelease = "1";
constexpr const char *kServicePack = "4";
constexpr int kLowestServerRelease = 4;
constexpr int kVersionMessage = 5;  // "Server version is incompatible. "

struct SetRelease {
  void operator()(NxSet *s) const { nxset_release(s); }
};
using SetPtr = std::unique_ptr<NxSet, SetRelease>;

struct KeyFree {
  void operator()(NxKeyRecord *k) const {
    nxwipe(k, sizeof *k);
    free(k);
  }
};
using KeyPtr = std::unique_ptr<NxKeyRecord, KeyFree>;

// Takes over a set that nobody else holds (one release frees it).
SetPtr own(NxSet *s) { return SetPtr(s); }

// A version number: strtol base 0; -1 when missing or empty.
long versionNumber(NxSet *set, const char *key, long missing = -1) {
  const char *t = set ? nxobj_get(set, key) : "";
  return t[0] ? strtol(t, nullptr, 0) : missing;
}

bool storeKey(const char *server, const char *key) {
  if (RegWriteStringHKLM(NX_KNOWN_SERVERS_KEY, server, key)) return true;
  // Not fatal for this login, but the user must know the question comes again.
  CString text;
  text.Format("The public key of management station \"%s\" could not be saved. It is accepted for this "
              "session only; you will be asked about it again at the next login.",
              server);
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace

CString NxCannotConnectText(UINT cannotConnectId, const char *reason) {
  CString text;
  text.LoadString(cannotConnectId);
  if (reason && *reason) text += CString("\n\n") + reason + ".";
  return text;
}

NxSet *MakeVersionSet(const char *clientKind) {
  NxSet *set = nxobj_new_unnamed();
  nxobj_set(set, "major", kMajor);
  nxobj_set(set, "minor", kMinor);
  nxobj_set(set, "authver", kAuthVersion);
  nxobj_set(set, "major_release_version", kMajorRelease);
  nxobj_set(set, "minor_release_version", kMinorRelease);
  nxobj_set(set, "sp", kServicePack);
  nxobj_set(set, "type", clientKind ? clientKind : "");
  nxobj_set(set, "timeout", std::to_string(GetAliveTimeout(clientKind)).c_str());
  nxobj_set(set, "motif_client", "false");
  nxobj_set(set, "encryption_on", "true");
  return set;
}

DWORD GetAliveTimeout(const char *clientKind) {
  if (!clientKind) return 0;
  if (!strcasecmp(clientKind, "rule-editor")) return RegGetEditorDword("UI_ALIVE_TO", 60);
  if (!strcasecmp(clientKind, "log-viewer")) return RegGetEditorDword("AUDITRA_ALIVE_TO", 120);
  if (!strcasecmp(clientKind, "system-status")) return RegGetEditorDword("SS_ALIVE_TO", 180);
  return 0;
}

NxSet *MakeKeyDestination(const char *ipaddr) {
  NxSet *obj = nxobj_new_unnamed();
  nxobj_set(obj, "type", "node");
  nxobj_append(obj, nxobj_new(ipaddr ? ipaddr : ""));
  NxSet *entry = nxobj_new_unnamed();
  nxobj_put(entry, "obj", obj);
  NxSet *list = nxobj_new_unnamed();
  nxobj_append(list, entry);
  return list;
}

const char *GetServerPublicKey(NxSet *answer) {
  NxSet *s = answer;
  for (const char *key : {"dst", "key-sync", "val", "key", "public"}) {
    s = s ? nxobj_child(s, key, 0) : nullptr;
    if (!s) return nullptr;
  }
  NxSet *value = nxobj_child(s, "value", 0);
  return value ? nxobj_name(value) : nullptr;
}

void ServerKeyFingerprint(const char *keyText, char out[48]) {
  unsigned char md[16];
  nxmd_digest(keyText, int(strlen(keyText)), md, sizeof md, NXMD_KIND_MD5);
  for (int i = 0; i < 16; ++i) snprintf(out + 3 * i, 4, i < 15 ? "%02X:" : "%02X", md[i]);
}

int CNxSession::Connect(const char *server, const char *user, const char *password, const char *clientKind,
                        unsigned *error) {
  // A pair left from an earlier connection must not touch the new one's bytes.
  nxcomm_setcrypto(GetCommId(), nullptr, 0);
  if (!ConnectSocket(server, clientKind)) return 0;
  return Login(server, user, password, clientKind, error);
}

namespace {

// A login's request that got no answer: a connection the server closed is
// the reason the program gives with "Cannot connect to server!"; a silent
// server has had its "No response from server!".
class LoginWait {
public:
  explicit LoginWait(CNxSession *session) : m_session(session), m_quiet(session->IsQuietOnClose()) {
    // The closed connection is told once, by the program, with the login's
    // failure: not by the request as well.
    session->SetQuietOnClose(true);
  }
  ~LoginWait() { m_session->SetQuietOnClose(m_quiet); }
  LoginWait(const LoginWait &) = delete;
  LoginWait &operator=(const LoginWait &) = delete;

  // After a request without an answer: whether the connection went.
  bool Lost() {
    if (!m_session->IsClosed()) return false;
    m_session->SetConnectFailure("the server closed the connection during the login");
    return true;
  }

private:
  CNxSession *m_session;
  bool m_quiet;
};

}  // namespace

int CNxSession::Login(const char *server, const char *user, const char *password, const char *clientKind,
                      unsigned *error) {
  m_connectFailure.clear();
  LoginWait wait(this);
  // The exchange carries at most 108 characters; cutting the rest off without
  // a word would make a login fail for no visible reason.
  if (password && strlen(password) > size_t(NXKEY_PASSWORD_MAX)) {
    CString text;
    text.Format("The password is too long: at most %d characters can be sent to the management station.",
                NXKEY_PASSWORD_MAX);
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return 0;
  }
  SetPtr version = own(MakeVersionSet(clientKind));
  char host[128];
  if (gethostname(host, sizeof host) == 0) {
    host[sizeof host - 1] = '\0';
    nxobj_set(version.get(), "host", host);
  }
  NxSet *reply = nullptr;
  int rc = SendCommand(nullptr, version.get(), &reply, 1, 1, 0, 1);
  if (rc == NX_RESULT_NO_REPLY || !reply) {
    nxset_release(reply);
    // A closed connection fails as a connection that could not be made.
    if (!wait.Lost() && error) *error = NX_LOGIN_NO_ANSWER;
    return 0;
  }
  SetVersionReply(reply);
  // A refusal carries no version: its own text tells the user why.
  if (NxSet *refusal = nxobj_child(reply, "error", 0)) {
    if (NxSet *msg = nxobj_child(refusal, "client-msg", 0)) AfxMessageBox(nxobj_name(msg), MB_OK);
    else SetConnectFailure("the server refused this client and gave no reason");
    return 0;
  }
  int major = 0, minor = 0;
  if (!CheckServerVersion(reply, version.get(), &major, &minor)) {
    AfxMessageBox(UINT(GetAppMessageId(kVersionMessage)), MB_OK);
    return 0;
  }

  // The key exchange's own failures end the login without a box of their
  // own: the program's "Cannot connect to server!" gives this reason.
  const char *keyExchange = "the login's key exchange with the server failed";
  nxkey_client client;
  client.init(user, password, 1);
  if (client.incomplete) {
    SetConnectFailure(keyExchange);
    return 0;
  }
  SetPtr destination = own(MakeKeyDestination(nxobj_get(reply, "ipaddr")));
  SetPtr request = own(client.get_request(destination.get(), nullptr));
  if (!request) {
    SetConnectFailure(keyExchange);
    return 0;
  }
  NxSet *answerRaw = nullptr;
  if (SendCommand(nullptr, request.get(), &answerRaw, 1, 1, 0, 1) != 0 || !answerRaw) {
    nxset_release(answerRaw);
    wait.Lost();
    return 0;
  }
  SetPtr answer = own(answerRaw);
  NxSet *dstKeys = nullptr, *passwordRaw = nullptr;
  KeyPtr sessionKey(client.get_session_key(request.get(), answer.get(), &dstKeys, &passwordRaw, 0));
  SetPtr passwordMsg = own(passwordRaw);
  // Only a key whose holder proved itself by the signature may be pinned.
  if (!sessionKey || !passwordMsg) {
    SetConnectFailure("the server's answer to the login could not be verified");
    return 0;
  }
  if (!CheckServerKey(answer.get(), server)) return 0;
  answer.reset();
  request.reset();

  NxSet *finalRaw = nullptr;
  if (SendCommand(nullptr, passwordMsg.get(), &finalRaw, 1, 1, 0, 1) != 0 || !finalRaw) {
    nxset_release(finalRaw);
    wait.Lost();
    return 0;
  }
  SetPtr verdict = own(finalRaw);
  // Only an explicit "ok" logs in: a missing or unknown status is a refusal.
  if (strcasecmp(nxobj_get(verdict.get(), "status"), "ok") != 0) {
    unsigned code = unsigned(strtoul(nxobj_get(verdict.get(), "error-code"), nullptr, 10));
    if (error) *error = code;
    if (!code) SetConnectFailure("the server refused the login and gave no reason");
    return 0;
  }
  unsigned long permissions = 0;
  const char *perm = nxobj_get(verdict.get(), "permissions");
  if (perm[0] && sscanf(perm, "%lx", &permissions) != 1) permissions = 0;
  SetPermissions(uint32_t(permissions));
  unsigned char key[16];
  memcpy(key, nxcomm_make_key(sessionKey.get()), sizeof key);
  sessionKey.reset();
  int installed = nxcomm_setcrypto(GetCommId(), key, 1);
  nxwipe(key, sizeof key);
  if (installed != 0) SetConnectFailure(keyExchange);
  return installed == 0 ? 1 : 0;
}

int CNxSession::CheckServerVersion(NxSet *serverReply, NxSet *ours, int *majorRelease, int *minorRelease) {
  if (versionNumber(serverReply, "major") != versionNumber(ours, "major")) return 0;
  if (versionNumber(serverReply, "minor") > versionNumber(ours, "minor")) return 0;
  if (versionNumber(serverReply, "authver") > versionNumber(ours, "authver")) return 0;
  if (!nxobj_get(serverReply, "ipaddr")[0]) return 0;
  long major = versionNumber(serverReply, "major_release_version", 1);
  long minor = versionNumber(serverReply, "minor_release_version", 0);
  if (major < kLowestServerRelease) return 0;
  SetServerRelease(int(major), int(minor));
  if (majorRelease) *majorRelease = int(major);
  if (minorRelease) *minorRelease = int(minor);
  return 1;
}

int CNxSession::CheckServerKey(NxSet *answer, const char *server) {
  const char *key = GetServerPublicKey(answer);
  if (!key || !server) return 0;
  char fingerprint[48];
  ServerKeyFingerprint(key, fingerprint);
  CString stored;
  if (!RegReadStringHKLM(NX_KNOWN_SERVERS_KEY, server, &stored, nullptr)) {
    DWORD newServerOk = 1;
    RegReadDwordDefaultHKLM(NX_CONNECTION_KEY, "NewServerOK", &newServerOk, 1);
    if (!newServerOk) {
      CString text;
      text.Format("Warning:\n\nThe Following Public Key:\n\n%s\n\nWas received from management station \"%s\". "
                  "You should verify this key by running the command \"nx guikey\" on the management station, "
                  "and comparing the output of the command to the received key.\n\nDo you want to continue and "
                  "accept this key as valid?",
                  fingerprint, server);
      if (AfxMessageBox(text, MB_YESNO | MB_ICONWARNING) != IDYES) return 0;
    }
    storeKey(server, key);
    return 1;
  }
  if (strcmp(stored, key) == 0) return 1;
  CString text;
  text.Format("Warning:\n\nThe keys of the management station \"%s\" were regenerated.  To protect against "
              "impersonation of your management station, run the command \"nx guikey\" on the management "
              "station, and compare the output of the command to the following string:\n\n%s\n\nDo you want "
              "to accept the new key as valid?",
              server, fingerprint);
  if (AfxMessageBox(text, MB_YESNO | MB_ICONERROR) != IDYES) return 0;
  storeKey(server, key);
  return 1;
}
