/*
 * Answers the requests that start long operations and builds the notifications that follow the
 * reply. Rules added through AddRule wait in rules_ in the order they came; Handle tries them in
 * that order, fills in the reply, and either finishes the operation at once or parks it in
 * running_ with its own copy of the rule. A parked operation leaves running_ through an accepted
 * abort in Handle, through End, or through Forget when its connection closes. Default keeps no
 * state and serves policy requests that no rule speaks for.
 */
#include "tests/server/src/operationservice.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/testserver.h"

namespace nxtest {

namespace {

// The value is held as the name of a childless set, which is why readers get it back with
// Name().Text().
void addLeaf(NxSet *set, const char *key, const std::string &value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value.c_str())));
}

// The cast matters because isalnum is undefined for negative char values. Hyphen and dot count as
// part of a word, so "web" is not found in "web-1" or "web.1".
bool wordChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

// Whether text holds word with no word character on either side.
bool holdsWord(const std::string &text, const std::string &word) {
  // The search resumes one character after a rejected hit. For "web" in "web-1 web" the hit at 0
  // is followed by a hyphen and fails; the one at 6 ends at the text's end, 9, and counts.
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    bool before = at == 0 || !wordChar(text[at - 1]);
    size_t end = at + word.size();
    bool after = end >= text.size() || !wordChar(text[end]);
    if (before && after) return true;
  }
  return false;
}

// A null body becomes an empty one, so the "body" key is present in either case.
NxSet *notification(const char *subject, int seq, NxSet *body) {
  NxSet *n = new NxSet(NxAtom("notification"));
  addLeaf(n, "type", "notification");
  addLeaf(n, "subject", subject);
  addLeaf(n, "seq", std::to_string(seq));
  n->Add(NxAtom("body"), body ? body : new NxSet(NxAtom("body")));
  return n;
}

}  // namespace

OperationService::OperationService() = default;
OperationService::~OperationService() = default;

// The rule is stored only after the whole line has been read, so a line that fails leaves rules_
// as it was. A repeated key overwrites the earlier value, except notes, which add up.
bool OperationService::AddRule(const std::string &line, std::string &error) {
  OpRule r;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(pos, end - pos);
    pos = end;
    size_t eq = word.find('=');
    if (eq == std::string::npos) { error = "expected key=value: " + word; return false; }
    // The line is split at spaces and at the first equals sign before decoding, so an escaped
    // space stays inside its value and a later "=" belongs to the value.
    std::string k = word.substr(0, eq), raw = word.substr(eq + 1), v = PercentDecode(raw);
    if (k == "subject") r.subject = v;
    else if (k == "match") r.match = v;
    else if (k == "notes") {
      // Commas are sought in the raw text and each piece is decoded afterwards, so an escaped
      // comma does not split: "a%2Cb,c" gives the two notes "a,b" and "c".
      for (size_t at = 0;;) {
        size_t comma = raw.find(',', at);
        r.notes.push_back(PercentDecode(raw.substr(at, comma == std::string::npos ? comma : comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    } else if (k == "end") {
      if (v != "ok" && v != "failed" && v != "control" && v != "never") { error = "end is ok, failed, control or never"; return false; }
      r.end = v;
    } else if (k == "outcome") {
      if (v != "ok" && v != "failed") { error = "outcome is ok or failed"; return false; }
      r.outcome = v;
    } else if (k == "abort") {
      if (v != "ok" && v != "refuse" && v != "ignore") { error = "abort is ok, refuse or ignore"; return false; }
      r.abort = v;
    } else if (k == "error") r.error = v;
    else if (k == "result") r.result = v;
    else if (k == "message") r.message = v;
    else if (k == "count") r.count = atoi(v.c_str());
    else if (k == "reply") {
      if (v != "error" && v != "ok") { error = "reply is ok or error"; return false; }
      r.refuse = v == "error";
    } else { error = "unknown key " + k; return false; }
  }
  if (r.subject.empty()) { error = "an operation needs a subject"; return false; }
  rules_.push_back(std::move(r));
  return true;
}

namespace {

// The error text is used only for a failure. A result that starts with "(" but does not parse as a
// set is sent as plain text instead.
NxSet *doneBody(bool ok, const std::string &error, const std::string &result, const std::string &message) {
  NxSet *body = new NxSet(NxAtom("body"));
  addLeaf(body, "operation-ok", ok ? "true" : "false");
  if (!ok) addLeaf(body, "error", error);
  if (!result.empty()) {
    NxSet *r = result[0] == '(' ? nxset_from_string(result.c_str()) : nullptr;
    if (r) body->Add(NxAtom("result"), r);
    else addLeaf(body, "result", result);
  }
  if (!message.empty()) addLeaf(body, "message", message);
  return body;
}

}  // namespace

// True means the answer is filled in; false leaves the request to the caller. An abort is looked
// up among the running operations first, but when none runs it is matched against the rules like
// another request.
bool OperationService::Handle(int client, const std::string &subject, int seq, const std::string &text, Answer &a) {
  if (strcasecmp(subject.c_str(), "abort-command") == 0 && !running_.empty()) {
    // The body names the operation by its request's seq.
    int target = -1;
    if (NxSet *command = nxset_from_string(text.c_str())) {
      nxset_addref(command);
      NxSet *body = command->Find(NxAtom("body"));
      NxSet *s = body ? body->Find(NxAtom("seq")) : nullptr;
      // The number is taken before the release below, since the text belongs to the parsed
      // command. Without a readable seq, target stays -1.
      if (s && s->Name().Text()) target = atoi(s->Name().Text());
      nxset_release(command);
    }
    for (size_t i = 0; i < running_.size(); ++i) {
      // Both must match, because two connections can use the same seq and one must not abort the
      // other's operation.
      if (running_[i].client != client || running_[i].seq != target) continue;
      // This reference points into running_, so it must not be used after the erase below. A
      // refused or ignored abort leaves the operation running.
      const std::string &how = running_[i].rule.abort;
      if (how == "refuse") {
        a.status = "error";
        a.errorCode = "7";
        a.errorText = "cannot abort";
      } else if (how == "ok") {
        a.after.push_back(notification("operation-aborted", target, nullptr));
        running_.erase(running_.begin() + long(i));
      }
      return true;
    }
    a.status = "error";
    a.errorCode = "404";
    a.errorText = "no such operation";
    return true;
  }
  for (size_t i = 0; i < rules_.size(); ++i) {
    OpRule &r = rules_[i];
    if (strcasecmp(r.subject.c_str(), subject.c_str()) != 0) continue;
    if (!r.match.empty()) {
      // The search starts at ":body" so that words in the fields before it, such as the subject,
      // do not satisfy the match.
      size_t bodyAt = text.find(":body");
      if (bodyAt == std::string::npos || !holdsWord(text.substr(bodyAt), r.match)) continue;
    }
    // The copy comes first because the erase on the next line leaves r dangling. With count 2 the
    // first request leaves 1 and the second reaches 0 and removes the rule; a refused request uses
    // up a count too.
    OpRule rule = r;
    if (r.count > 0 && --r.count == 0) rules_.erase(rules_.begin() + long(i));
    if (rule.refuse) {
      a.status = "error";
      a.errorCode = "5";
      a.errorText = "refused";
      return true;
    }
    for (const std::string &note : rule.notes) {
      NxSet *body = new NxSet(NxAtom("body"));
      addLeaf(body, "note", note);
      a.after.push_back(notification("operation-note", seq, body));
    }
    // An operation that ends at once never enters running_, so a later abort cannot find it. For
    // the others the rule is moved in, which is why its notes are sent before this.
    if (rule.end == "ok" || rule.end == "failed")
      a.after.push_back(
          notification("operation-done", seq, doneBody(rule.end == "ok", rule.error, rule.result, rule.message)));
    else
      running_.push_back({client, seq, std::move(rule)});
    return true;
  }
  return false;
}

namespace {

// The rule base's name and the targets' names of an operation's body.
struct PolicyWords {
  std::string ruleBase;
  std::vector<std::string> targets, words;
};

// Text that does not parse gives empty fields. All names are copied into strings before the
// command is released.
PolicyWords policyWords(const std::string &text) {
  PolicyWords out;
  NxSet *command = nxset_from_string(text.c_str());
  if (!command) return out;
  nxset_addref(command);
  static const NxAtom empty("");
  if (NxSet *body = command->Find(NxAtom("body"))) {
    if (NxSet *name = body->Find(NxAtom("rulename"))) out.ruleBase = name->Name().Text();
    if (NxSet *targets = body->Find(NxAtom("targets")))
      for (int i = 0; i < targets->Count(); ++i)
        if (targets->KeyAt(i) == empty) out.targets.push_back(targets->ValueAt(i)->Name().Text());
    for (int i = 0; i < body->Count(); ++i)
      if (body->KeyAt(i) == empty) out.words.push_back(body->ValueAt(i)->Name().Text());
  }
  nxset_release(command);
  return out;
}

std::string joined(const std::vector<std::string> &names) {
  std::string out;
  for (const std::string &n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

// Only notes and result differ by subject; the shared tail sends them. Installing rule base Std on
// a and b gives the notes "Installing policy Std on a" and "Installing policy Std on b", then the
// done. Nothing enters running_, so End and aborts do not see these operations.
bool OperationService::Default(const std::string &subject, int seq, const std::string &text, Answer &a,
                               const std::string &refusal) {
  auto is = [&](const char *s) { return strcasecmp(subject.c_str(), s) == 0; };
  std::vector<std::string> notes;
  std::string result;
  PolicyWords w = policyWords(text);
  std::string policy = w.ruleBase.empty() ? "the policy" : "policy " + w.ruleBase;
  if (is("verify-filter") || is("verify-routers-filter")) {
    notes.push_back("Verifying " + policy + "\n");
    if (!w.targets.empty()) notes.push_back("Access lists of " + joined(w.targets) + "\n");
  } else if (is("view-filter") || is("view-routers-filter")) {
    result = "# The script of " + policy + (w.targets.empty() ? "" : " for " + joined(w.targets)) +
             ", as the test server compiles it\n";
  } else if (is("install-filter") || is("uninstall-filter") || is("database-download")) {
    const char *verb = is("install-filter") ? "Installing " : is("uninstall-filter") ? "Uninstalling " : "Installing ";
    std::string what = is("database-download") ? "the user database" : policy;
    for (const std::string &t : w.targets) notes.push_back(verb + what + " on " + t + "\n");
    if (w.targets.empty()) notes.push_back(verb + what + "\n");
  } else if (is("do-command")) {
    // "quaydam" verify | load | unload [-comp] [file] [target]
    std::string line;
    for (const std::string &word : w.words) line += (line.empty() ? "" : " ") + word;
    // A refused command did nothing: its refusal says why.
    notes.push_back(line + (refusal.empty() ? ": done\n" : "\n"));
  } else {
    return false;
  }
  for (const std::string &note : notes) {
    NxSet *body = new NxSet(NxAtom("body"));
    addLeaf(body, "note", note);
    a.after.push_back(notification("operation-note", seq, body));
  }
  // A refusal drops the result and becomes the error, but the notes above have still been sent.
  a.after.push_back(notification("operation-done", seq, doneBody(refusal.empty(), refusal, refusal.empty() ? result : "", "")));
  return true;
}

// The predicate runs once for each operation, so it can build the notification just before the
// entry goes. A given seq ends matching operations on all connections. The outcome field decides
// success here, as end only says "control".
std::vector<std::pair<int, NxSet *>> OperationService::End(int seq) {
  std::vector<std::pair<int, NxSet *>> out;
  std::erase_if(running_, [&](const Running &op) {
    if (op.rule.end != "control" || (seq >= 0 && op.seq != seq)) return false;
    const OpRule &r = op.rule;
    out.emplace_back(op.client, notification("operation-done", op.seq, doneBody(r.outcome == "ok", r.error, r.result, r.message)));
    return true;
  });
  return out;
}

// Nothing is sent, as the connection is gone; left in place, these operations would still produce
// notifications for it from End. Rules belong to no connection and stay.
void OperationService::Forget(int client) {
  std::erase_if(running_, [client](const Running &op) { return op.client == client; });
}

}  // namespace nxtest
