// The test management server: listens on a TCP port, speaks the packet framing
// and the binary and text set forms, answers commands from a script of rules
// or from fixture files, records every request, pushes notifications and
// injects faults. With a user list and a key file it speaks the server's half
// of the login first (serverlogin.h); without them clients talk in clear.
//
// It runs its own poll loop: in a process of its own (nx-test-server, driven
// over stdin by NxTestServerProcess), or stepped in-process with Poll(). The
// loop never waits for one connection: what a client does not take yet waits
// in its connection's queue (sendqueue.h) and goes as it reads. Sets
// are not thread-safe, so in-process it must run on the thread that uses sets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NxSet;

namespace nxtest {

// How the server answers one command.
struct Rule {
  std::string subject = "*";  // compared ignoring case; "*" matches any command
  int count = 1;              // how many commands it answers; -1 for all
  // How many of the commands it matches it first lets by, answered as
  // without it (the k-th request of a piece of work is skip=k-1).
  int skip = 0;
  std::string status = "ok";  // the reply's status
  std::string errorCode;      // error-code attribute, when not empty
  std::string errorText;      // error-text attribute, when not empty
  std::string errorParams;    // error-params as a single value, when not empty
  std::vector<std::string> errorParamList;  // error-params as a list, when not empty
  std::string body;           // the reply's body in the set text form (empty: none)
  enum class Seq { Same, None, Offset, Fixed } seq = Seq::Same;
  int seqValue = 0;                  // the offset or the fixed number
  std::string replySubject;          // answer with this subject instead
  bool asText = false;               // kind 2 instead of kind 1
  // normal: reply; none: no reply; hold: keep it until Release(); drip: one
  // byte per send; partial: header and the first partialBytes of the body,
  // the rest, and all that goes to the connection after it, kept until
  // Release(); close: close instead of replying;
  // closeafter: reply, then close.
  std::string mode = "normal";
  size_t partialBytes = 0;
  std::string pre, post;             // raw bytes around the reply
  bool releaseFirst = false;         // send held replies before this one
  std::string notifySubject;         // push this notification before the reply
  std::string notifyBody;
  // A notification's top-level `operation` (the control line `notify`), as
  // the end of a long operation carries it.
  std::string operation;
  // The reply names the database's objects by name alone, as a server that
  // shares its definitions with the client writes them.
  bool namesObjects = false;
};

// Parses "key=value ..." (values %XX-escaped; body= takes the rest of the
// line unescaped). Returns false with a reason for an unknown key or value.
bool ParseRule(const std::string &line, Rule &rule, std::string &error);

struct Request {
  int kind;           // packet kind
  std::string text;   // the set in the text form; empty when it did not decode
  std::string subject;
  int seq;            // -1 when absent
  bool noReply;
};

class Server {
public:
  Server();
  ~Server();
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;

  // Listens on 127.0.0.1:port (0: a free port). Returns the port, or 0.
  int Listen(int port);
  int Port() const;
  // Reply bodies of commands without a rule: <dir>/<subject>.nxs, in text form.
  void SetFixtureDir(const std::string &dir);
  // Answers the store's requests from a private copy of a folder of set
  // files (database.h). False with a reason.
  bool OpenDatabase(const std::string &dir, std::string &error);
  // File transfers over the files of dir (fileservice.h); rules come first.
  void SetFileDir(const std::string &dir);
  // The status viewer's requests from a candidates file (statusservice.h).
  bool OpenStatus(const std::string &candidatesFile, std::string &error);
  // Serves a generated log (logservice.h): NAME=COUNT[:SEED]. False with a reason.
  bool AddLog(const std::string &spec, std::string &error);
  // Waits up to timeoutMs (-1: no limit, 0: not at all) for activity and
  // handles what is ready. Returns false once the server was told to quit.
  bool Poll(int timeoutMs);
  // Extra descriptor watched by Poll; onReadable runs when it is readable.
  void WatchFd(int fd, std::function<void()> onReadable);

  void AddRule(const Rule &rule);
  void ClearRules();
  // Sends every held reply (and the rest of partial ones).
  void Release();
  void Notify(const std::string &subject, const std::string &body, bool asText, const std::string &operation = "");
  void SendBinary(const std::string &bytes);  // one kind-3 packet
  void SendRaw(const std::string &bytes);     // bytes as they are
  void CloseClients();
  // The current clients' connections stay open but are read and answered no
  // more, as a server whose host went silent; each one's receive buffer is
  // made as small as the system allows, so that what clients send fills it
  // soon. Returns how many. New clients are served as before. One whose
  // client closes or resets it is dropped at once, what it sent unread.
  size_t StallClients();
  // The most a connection may leave untaken before it is dropped (the
  // default is generous: SendQueue::kDefaultLimit). What a client does not
  // read yet waits in its connection's own queue, so that the others are
  // served meanwhile; a client that never reads must not grow it for ever.
  void SetQueueLimit(size_t bytes);
  // From now on every byte to and from the current clients passes the session
  // cipher made from this 16-byte key (the server's side).
  void StartCipher(const std::string &key);
  // From now on new clients log in first: the users' list and the long-term
  // key pair's file (made when it does not exist). False with a reason.
  bool EnableLogin(const std::string &usersFile, const std::string &keyFile, std::string &error);
  void Quit() { quit_ = true; }
  // Monitoring sessions (monitorservice.h): pushes one data update per kept
  // setup and returns how many; the seconds between pushes for a person (0: none).
  int PushMonitorUpdates(uint32_t sampleTime);
  int MonitorInterval() const;

  const std::vector<Request> &Requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }
  size_t Clients() const;
  // Called after every recorded request (the control channel answers waits).
  std::function<void()> onRequest;

  // One line of the control language. Answer lines go to emit: at once, or
  // for "wait N" once N requests have been recorded.
  void Control(const std::string &line);
  std::function<void(const std::string &)> emit;

private:
  struct Conn;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool quit_ = false;
  std::vector<Request> requests_;
  std::vector<size_t> waits_;
  std::vector<size_t> clientWaits_;  // "waitclients N" not yet answered
  void handlePacket(Conn &c, uint32_t kind, const std::string &body);
  void answer(Conn &c, const Request &req);
  bool answerFromDatabase(Conn &c, const Request &req, Rule &rule);
  bool answerMonitor(Conn &c, const Request &req, Rule &rule);
  bool answerResolve(const Request &req, std::vector<NxSet *> &after);
  bool answerSelection(const Request &req, Rule &rule);
  bool answerSKeyChain(const Request &req, Rule &rule);
  bool answerCertQuery(const Request &req, Rule &rule);
  bool answerSnmp(const Request &req, std::vector<NxSet *> &after);
  bool answerVersion(const Request &req, std::vector<NxSet *> &after);
  bool answerKeys(const Request &req, Rule &rule, std::vector<NxSet *> &after);
  void loginPacket(Conn &c, uint32_t kind, const std::string &body);
  void checkWaits();
  void checkClientWaits();
  void closeDropped();
};

std::string HexDecode(const std::string &hex, bool *ok = nullptr);
std::string HexEncode(const std::string &bytes);
std::string PercentDecode(const std::string &s);
std::string PercentEncode(const std::string &s);
// The 8-byte packet header.
std::string Header(uint32_t kind, uint32_t length);

}  // namespace nxtest
