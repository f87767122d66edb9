// The server's half of the login: the version reply, the key exchange with a
// long-term Diffie-Hellman key (kept in a file, made on first start), the
// password check against a user list, the final answer with permissions, and
// the session key from which the cipher runs once the final answer is out.
// Faults can be asked for at each step.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nxcrypto/nxkeyrec.h"

class NxSet;

namespace nxtest {

struct LoginUser {
  std::string password;
  std::string permissions;         // hex text of the final answer ("" leaves it empty)
  std::vector<std::string> kinds;  // client kinds the user may log in with
};

// Faults of the login, all off by default.
struct LoginFaults {
  // Version reply: "" normal; "release3", "norelease", "noipaddr", "minor1"
  // change it; "refuse" answers an error (with clientMsg when not empty);
  // "silent" does not answer; "close" closes the connection instead.
  std::string version;
  std::string clientMsg;
  // Key-exchange answer: "" normal; "tamper" changes it after signing;
  // "badsig" signs with another key; "ekeylen" sends a byte too few (signed);
  // "clear" chooses CLEAR (signed); "silent" does not answer; "close" closes
  // the connection instead.
  std::string answer;
  // Final status instead of the verdict ("" leaves it alone; "-" leaves it out).
  std::string status;
  // Refuses the right password with this error code ("" : no refusal).
  std::string code;
};

// Parses "version=... msg=... answer=... status=... code=..." (values %XX-escaped).
bool ParseLoginFaults(const std::string &line, LoginFaults &faults, std::string &error);

class LoginConfig {
public:
  LoginConfig();
  ~LoginConfig();
  LoginConfig(const LoginConfig &) = delete;
  LoginConfig &operator=(const LoginConfig &) = delete;

  // The user list: a set text {user-name {password, permissions, kinds (list)}}.
  bool LoadUsers(const std::string &path, std::string &error);
  // The long-term key pair: read from path, or made and written there (owner
  // only) when the file does not exist.
  bool LoadKey(const std::string &path, std::string &error);
  bool Enabled() const { return key_ != nullptr; }
  NxSet *Key() const { return key_; }
  // The public value's text, as the client pins it.
  std::string PublicText() const;
  const LoginUser *User(const std::string &name) const;

  LoginFaults faults;
  // Attributes that every later version reply carries (the control line
  // `versionattr KEY=VALUE`), such as the server's "can-resolve-" flags.
  std::map<std::string, std::string> versionAttributes;
  // The management station the server is: the version reply's `server`
  // (none when empty; a `server` version attribute comes first).
  std::string station;

private:
  NxSet *key_ = nullptr;
  std::map<std::string, LoginUser> users_;
};

// One connection's login.
class LoginState {
public:
  explicit LoginState(const LoginConfig &config) : config_(config) {}
  ~LoginState();
  LoginState(const LoginState &) = delete;
  LoginState &operator=(const LoginState &) = delete;

  // Handles one text set of the login (its text form). reply gets the text
  // of the answer, empty for none. Returns true when the final answer let the
  // user in: the cipher runs from the first byte after reply, with Key().
  bool Handle(const std::string &text, std::string &reply);
  bool Done() const { return step_ == Step::Done; }
  // The last message is answered by closing the connection (the faults
  // version=close, answer=close).
  bool CloseNow() const { return close_; }
  // The 16-byte connection key of the session key.
  const unsigned char *Key() const { return key16_; }
  const std::string &UserName() const { return user_; }

private:
  enum class Step { Version, Exchange, Password, Done };
  std::string versionReply(NxSet *version);
  std::string exchangeAnswer(NxSet *request);
  bool verdict(NxSet *message, std::string &reply);

  const LoginConfig &config_;
  Step step_ = Step::Version;
  bool close_ = false;
  std::string kind_;
  std::string user_;
  NxSet *request_ = nullptr;
  NxKeyRecord session_ = {};
  unsigned char key16_[16] = {};
};

}  // namespace nxtest
