/*
 * Runs the server's side of a login as three messages in a fixed order: a version set, a
 * key-exchange request and a password message. Each step stores what a later one needs: the
 * client's kind, then the user's name, the request and a fresh session key, against which the
 * password message is judged. The key for the cipher is derived only after an answer that lets the
 * user in. A login refers to its configuration and does not copy it, so the configuration must
 * outlive the login, and changed faults or users take effect with the next message.
 */
#include "tests/server/src/serverlogin.h"
#include "tests/support/setholder.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nxcrypto/dhkey.h"
#include "nxcrypto/nxcomcrypt.h"
#include "nxcrypto/nxcrypto_scheme.h"
#include "nxcrypto/nxkey_client.h"
#include "nxcrypto/nxkey_server.h"
#include "nxcrypto/nxkey_util.h"
#include "nxcrypto/nxwipe.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace nxtest {

namespace {

// Decodes %XX in a fault value, so "not%20now" becomes "not now". A '%' with fewer than two
// characters after it is copied as it stands.
std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += char(strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string text_of(NxSet *set) {
  const char *t = set ? nxset_to_string(nullptr, 0, set) : nullptr;
  return t ? t : "";
}

// Owns one set for a scope.
using Hold = SetHolder;

}  // namespace

// Splits at spaces before it decodes, so a space inside a value must be written %20. The result is
// built in a local copy: an unknown key leaves the caller's faults untouched, while a good line
// replaces them all, and a key it does not name goes back to its default. An empty line therefore
// switches every fault off.
bool ParseLoginFaults(const std::string &line, LoginFaults &faults, std::string &error) {
  LoginFaults f;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string item = line.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    size_t eq = item.find('=');
    std::string k = item.substr(0, eq);
    std::string v = eq == std::string::npos ? "" : unescape(item.substr(eq + 1));
    if (k == "version") f.version = v;
    else if (k == "msg") f.clientMsg = v;
    else if (k == "answer") f.answer = v;
    else if (k == "status") f.status = v;
    else if (k == "code") f.code = v;
    else {
      error = "unknown key " + k;
      return false;
    }
  }
  faults = f;
  return true;
}

LoginConfig::LoginConfig() = default;

LoginConfig::~LoginConfig() { nxset_release(key_); }

bool LoginConfig::LoadUsers(const std::string &path, std::string &error) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  Hold set(nxset_read_nodefs(f));
  fclose(f);
  if (!set.p) {
    error = "cannot read " + path;
    return false;
  }
  // Cleared only once the file has been read, so a failed load keeps the previous users.
  users_.clear();
  NxSetIter it(set.p);
  while (NxSet *u = it.Next()) {
    LoginUser user;
    user.password = nxobj_get(u, "password");
    user.permissions = nxobj_get(u, "permissions");
    NxSetIter kinds(nxobj_child(u, "kinds", 0), NxAtom(""));
    while (NxSet *k = kinds.Next()) user.kinds.push_back(nxobj_name(k));
    users_[it.CurrentKey()] = user;
  }
  return true;
}

// Only a file that cannot be opened leads to a new key pair. One that opens but holds no private
// part is an error and stays as it is.
bool LoginConfig::LoadKey(const std::string &path, std::string &error) {
  NxSet *key = nullptr;
  if (FILE *f = fopen(path.c_str(), "r")) {
    key = nxset_read_nodefs(f);
    fclose(f);
    if (!key || !nxobj_child(key, "private", 0)) {
      nxset_release(key);
      error = "no key pair in " + path;
      return false;
    }
  } else {
    key = DhKeySetNew("", 128, nullptr);
    // O_EXCL makes this fail when the file exists but could not be opened for reading, so an
    // existing key is not overwritten. The mode keeps the private part to the owner.
    int fd = key ? open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    FILE *out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    bool ok = out && nxset_write(out, key, nullptr) == 0;
    // Buffered text may reach the file only at fclose, so its result counts as well as that of the
    // write. Once fdopen succeeds the stream owns the descriptor, which is why it is closed by
    // hand only when there is no stream.
    if (out) ok = fclose(out) == 0 && ok;
    else if (fd >= 0) close(fd);
    if (!ok) {
      nxset_release(key);
      error = "cannot write " + path;
      return false;
    }
  }
  nxset_addref(key);
  nxset_release(key_);
  key_ = key;
  return true;
}

std::string LoginConfig::PublicText() const {
  NxSet *pub = key_ ? nxobj_child(key_, "public", 0) : nullptr;
  return pub ? nxobj_get(pub, "value") : "";
}

// The pointer leads into the user map and holds until the next successful LoadUsers, which clears
// it.
const LoginUser *LoginConfig::User(const std::string &name) const {
  auto it = users_.find(name);
  return it == users_.end() ? nullptr : &it->second;
}

// Overwrites the session key and the cipher key, so they do not stay in memory after the
// connection's login state is gone.
LoginState::~LoginState() {
  nxset_release(request_);
  nxwipe(&session_, sizeof session_);
  nxwipe(key16_, sizeof key16_);
}

// Text that does not parse gets no reply and leaves the step where it was. Only the password step
// can return true, and after it every further message goes unanswered.
bool LoginState::Handle(const std::string &text, std::string &reply) {
  reply.clear();
  Hold set(nxset_from_string(text.c_str()));
  if (!set.p) return false;
  switch (step_) {
    case Step::Version:
      reply = versionReply(set.p);
      return false;
    case Step::Exchange:
      reply = exchangeAnswer(set.p);
      return false;
    case Step::Password:
      return verdict(set.p, reply);
    case Step::Done:
      return false;
  }
  return false;
}

// Keeps the client's kind for the check in verdict. A refusal ends the login, but "silent" and
// "close" return before the step moves on, so a further message would again be taken as a version
// set.
std::string LoginState::versionReply(NxSet *version) {
  const LoginFaults &f = config_.faults;
  kind_ = nxobj_get(version, "type");
  Hold reply(nxobj_new_unnamed());
  // A client that would not encipher, or of another protocol, is refused.
  bool refuse = f.version == "refuse" || strcmp(nxobj_get(version, "major"), "1") != 0 ||
                strcmp(nxobj_get(version, "encryption_on"), "true") != 0;
  if (refuse) {
    NxSet *error = nxobj_new_unnamed();
    if (!f.clientMsg.empty()) nxobj_set(error, "client-msg", f.clientMsg.c_str());
    nxobj_put(reply.p, "error", error);
    step_ = Step::Done;
    return text_of(reply.p);
  }
  if (f.version == "silent") return "";
  if (f.version == "close") {
    close_ = true;
    return "";
  }
  nxobj_set(reply.p, "major", "1");
  nxobj_set(reply.p, "minor", f.version == "minor1" ? "1" : "0");
  nxobj_set(reply.p, "authver", "536870912");
  // "releaseN" answers release N (release3 as before; release2 for the oldest servers).
  std::string release = "4";
  // "release3" has 8 characters and yields "3"; plain "release" has 7 and keeps the default "4".
  if (f.version.rfind("release", 0) == 0 && f.version.size() > 7) release = f.version.substr(7);
  if (f.version != "norelease") nxobj_set(reply.p, "major_release_version", release.c_str());
  nxobj_set(reply.p, "minor_release_version", "1");
  if (f.version != "noipaddr") nxobj_set(reply.p, "ipaddr", "127.0.0.1");
  if (!config_.station.empty()) nxobj_set(reply.p, "server", config_.station.c_str());
  // Set after the fixed attributes, so that a configured one can take the place of one of them.
  for (const auto &[key, value] : config_.versionAttributes) nxobj_set(reply.p, key.c_str(), value.c_str());
  step_ = Step::Exchange;
  return text_of(reply.p);
}

// A request of another name, or one for which no methods can be chosen, ends the login without a
// reply. The name stored here is only what the client claims until verdict has checked it.
std::string LoginState::exchangeAnswer(NxSet *request) {
  const LoginFaults &f = config_.faults;
  NxSet *key = config_.Key();
  int cipher = 0, keyMethod = 0, md = 0;
  if (strcmp(nxobj_name(request), "userc1") != 0 || nxkey_server_choose(request, &cipher, &keyMethod, &md) != 0) {
    step_ = Step::Done;
    return "";
  }
  // Changed before the key and the answer are made, so both follow the forced choice and the
  // signature covers it.
  if (f.answer == "clear") cipher = keyMethod = NXCRYPTO_CLEAR;
  NxKeyRecord *fresh = random_key(cipher, md, 0, 0);
  if (!fresh) return "";
  session_ = *fresh;
  // The key now lives in session_; the record it came in is wiped so that no second copy lingers.
  nxwipe(fresh, sizeof *fresh);
  nxset_release(request_);
  // The password step needs this request again to recover the password and check the signature, so
  // a reference is kept beyond this call.
  request_ = nxset_addref(request);
  user_ = nxobj_get(request, "name");
  Hold answer(nxkey_server_answer(request, key, cipher, keyMethod, md, &session_));
  if (!answer.p) {
    step_ = Step::Done;
    return "";
  }
  // Moves on before the faults below, so even a withheld or spoiled answer leaves the login
  // waiting for a password.
  step_ = Step::Password;
  NxSet *client = nxobj_child(request, "src", 0);
  if (f.answer == "silent") return "";
  if (f.answer == "close") {
    close_ = true;
    return "";
  }
  if (f.answer == "tamper") {
    nxobj_set(answer.p, "key-method", "nxz1");  // still a valid choice: only the signature tells
  } else if (f.answer == "badsig") {
    // A throwaway key pair signs the otherwise unchanged answer, so a client that checks against
    // the pinned key must reject it.
    Hold other(DhKeySetNew("", 128, nullptr));
    nxobj_put(answer.p, "signature", nxkey_sign_set(other.p, client, nullptr, answer.p));
  } else if (f.answer == "ekeylen") {
    unsigned char ekey[NXKEY_BYTES + 4];
    int n = nxobj_get_bin(answer.p, "ekey", ekey, sizeof ekey);
    nxobj_set_bin(answer.p, "ekey", ekey, n - 1);
    // Signed again after the cut, so the wrong length is what the client has to notice, not a
    // broken signature.
    nxobj_put(answer.p, "signature", nxkey_sign_set(key, client, nullptr, answer.p));
  }
  return text_of(answer.p);
}

// The step is set to Done first, so a connection gets one attempt, right or wrong.
bool LoginState::verdict(NxSet *message, std::string &reply) {
  step_ = Step::Done;
  const LoginUser *user = config_.User(user_);
  char password[NXKEY_PASSWORD_MAX + 1];
  int n = nxkey_server_password(request_, message, config_.Key(), password, sizeof password);
  int code = 0;
  // The order matters: the user must exist before its password is read, and the password must have
  // been recovered before it is compared. All four failures share code 1, so the answer does not
  // tell an unknown user from a wrong password.
  if (!user || n < 0 || user->password != password ||
      nxkey_server_check_signature(request_, message, config_.Key(), user->password.c_str()) != 0) {
    code = 1;
  } else {
    bool allowed = false;
    for (const std::string &k : user->kinds) allowed = allowed || k == kind_;
    // Code 2 means the credentials were right but the client's kind is not in the user's list; an
    // empty list admits no kind.
    if (!allowed) code = 2;
  }
  // Wiped before the first return below, so no path leaves the plain password on the stack.
  nxwipe(password, sizeof password);
  // No verdict at all: the client waits for it in vain.
  if (config_.faults.status == "silent") return false;
  // A forced code applies only to a login that would have succeeded. With the code fault "7", a
  // good password gives status "error" and error-code "7", while a wrong one still gives 1.
  bool forcedCode = code == 0 && !config_.faults.code.empty();
  Hold answer(nxobj_new_unnamed());
  std::string status = code || forcedCode ? "error" : "ok";
  const std::string &forced = config_.faults.status;
  if (forced != "-") nxobj_set(answer.p, "status", forced.empty() ? status.c_str() : forced.c_str());
  if (code) {
    nxobj_set(answer.p, "error-code", std::to_string(code).c_str());
  } else if (forcedCode) {
    nxobj_set(answer.p, "error-code", config_.faults.code.c_str());
  } else {
    // Code 0 is reached only with a known user, so the pointer is not null here.
    nxobj_set(answer.p, "permissions", user->permissions.c_str());
  }
  reply = text_of(answer.p);
  const char *sent = nxobj_get(answer.p, "status");
  // Goes by the status actually sent, so the cipher does not start when a forced status told the
  // client something other than ok. A forced "ok" cannot admit a user whose check failed.
  if (code || forcedCode || strcasecmp(sent, "ok") != 0) return false;
  memcpy(key16_, nxcomm_make_key(&session_), sizeof key16_);
  return true;
}

}  // namespace nxtest
