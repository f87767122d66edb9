#include "tests/server/src/testserver.h"
#include "tests/server/src/database.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include "nxcrypto/nxcomcrypt.h"
#include "tests/server/src/certservice.h"
#include "tests/server/src/fileservice.h"
#include "tests/server/src/monitorservice.h"
#include "tests/server/src/logservice.h"
#include "tests/server/src/serverlogin.h"
#include "tests/server/src/operationservice.h"
#include "tests/server/src/ldapservice.h"
#include "tests/server/src/pkiservice.h"
#include "tests/server/src/resolveservice.h"
#include "tests/server/src/skeyservice.h"
#include "tests/server/src/selectionservice.h"
#include "tests/server/src/sendqueue.h"
#include "tests/server/src/ikeservice.h"
#include "tests/server/src/keyservice.h"
#include "tests/server/src/snmpservice.h"
#include "tests/server/src/installedservice.h"
#include "tests/server/src/statusservice.h"
#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace nxtest {

namespace {

constexpr uint32_t kMaxLength = 0x2000000;

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool sameText(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The modules of a database's network objects, as "get-candidates" lists
// them: gateways (cluster members too: the client skips those), clusters,
// routers and embedded devices, each with its type and cluster mark.
NxSet *DatabaseCandidates(NxSet *tables) {
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  NxSet *list = new NxSet(NxAtom("candidates"));
  NxSet *netobj = tables ? tables->Find(NxAtom("netobj")) : nullptr;
  static const NxAtom element(""), typeKey("type"), memberKey("cluster_member");
  for (int i = 0; netobj && i < netobj->Count(); ++i) {
    if (!(netobj->KeyAt(i) == element)) continue;
    NxSet *object = netobj->ValueAt(i);
    NxSet *type = object->Find(typeKey);
    const char *t = type ? type->Name().Text() : "";
    if (strcmp(t, "gateway") && strcmp(t, "gateway_cluster") && strcmp(t, "router") && strcmp(t, "blackbox"))
      continue;
    NxSet *candidate = new NxSet(object->Name());
    candidate->Add(typeKey, new NxSet(NxAtom(t)));
    if (NxSet *member = object->Find(memberKey)) candidate->Add(memberKey, new NxSet(member->Name()));
    list->Add(element, candidate);
  }
  body->Add(NxAtom("candidates"), list);
  return body;
}

// A set's attribute as text, or null when absent.
const char *attr(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

void addLeaf(NxSet *set, const char *key, const std::string &text) {
  set->Add(NxAtom(key), new NxSet(NxAtom(text.c_str())));
}

// The keyed leaves of set (and of the sets in it) that name an object of
// the tables ({table: (list of named objects)}) become that object itself,
// so that the binary form sends them by name alone.
void NameObjects(NxSet *set, NxSet *tables, int depth) {
  if (!set || !tables || depth > 16) return;
  for (int i = 0; i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    const NxAtom &key = set->KeyAt(i);
    if (value && value->Count() > 0) {
      NameObjects(value, tables, depth + 1);
      continue;
    }
    if (!value || !*key.Text()) continue;
    for (int t = 0; t < tables->Count(); ++t) {
      NxSet *table = tables->ValueAt(t);
      for (int o = 0; table && o < table->Count(); ++o) {
        NxSet *object = table->ValueAt(o);
        if (object && !*table->KeyAt(o).Text() && object->Name() == value->Name()) {
          set->Set(key, object);
          t = tables->Count();
          break;
        }
      }
    }
  }
}

// The set as a packet of the given kind; empty when it cannot be encoded.
// The binary form sends a set of the definitions by its name alone.
std::string packet(NxSet *set, bool asText, NxSet *definitions = nullptr) {
  if (asText) {
    const char *t = nxset_to_string(nullptr, 0, set);
    if (!t) return std::string();
    std::string body(t, strlen(t) + 1);
    return Header(2, uint32_t(body.size())) + body;
  }
  size_t n = 0;
  unsigned char *buf = EncodeNxSet(set, &n, 0, definitions);
  if (!buf) return std::string();
  std::string out = Header(1, uint32_t(n)) + std::string(reinterpret_cast<char *>(buf), n);
  free(buf);
  return out;
}

// Parses a body given in the text form; null for an empty text. Reports a
// body that does not parse on standard error: a fixture error, not a fault.
NxSet *parseBody(const std::string &text) {
  if (text.empty()) return nullptr;
  NxSet *s = nxset_from_string(text.c_str());
  if (!s) fprintf(stderr, "nx-test-server: body does not parse: %s\n", text.c_str());
  return s;
}

}  // namespace

std::string Header(uint32_t kind, uint32_t length) {
  unsigned char h[8] = {uint8_t(kind >> 24), uint8_t(kind >> 16), uint8_t(kind >> 8), uint8_t(kind),
                        uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  return std::string(reinterpret_cast<char *>(h), 8);
}

std::string HexDecode(const std::string &hex, bool *ok) {
  std::string out;
  bool good = hex.size() % 2 == 0;
  for (size_t i = 0; good && i < hex.size(); i += 2) {
    int a = hexval(hex[i]), b = hexval(hex[i + 1]);
    if (a < 0 || b < 0) good = false;
    else out += char(a * 16 + b);
  }
  if (ok) *ok = good;
  return good ? out : std::string();
}

std::string HexEncode(const std::string &bytes) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) { out += d[c >> 4]; out += d[c & 15]; }
  return out;
}

std::string PercentDecode(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
      out += char(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string PercentEncode(const std::string &s) {
  static const char d[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c <= ' ' || c == '%' || c >= 0x7f) { out += '%'; out += d[c >> 4]; out += d[c & 15]; }
    else out += char(c);
  }
  return out;
}

bool ParseRule(const std::string &line, Rule &r, std::string &error) {
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;
    if (line.compare(pos, 5, "body=") == 0) {
      r.body = line.substr(pos + 5);
      break;
    }
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(pos, end - pos);
    pos = end;
    size_t eq = word.find('=');
    if (eq == std::string::npos) { error = "expected key=value: " + word; return false; }
    std::string k = word.substr(0, eq), v = PercentDecode(word.substr(eq + 1));
    if (k == "subject") r.subject = v;
    else if (k == "count") r.count = atoi(v.c_str());
    else if (k == "skip") {
      char *end = nullptr;
      long n = strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 0 || n > 1000000) { error = "skip is a count of commands"; return false; }
      r.skip = int(n);
    }
    else if (k == "status") r.status = v;
    else if (k == "code") r.errorCode = v;
    else if (k == "errtext") r.errorText = v;
    else if (k == "params") {
      // Comma-separated; each value %XX-escaped on its own (a comma inside is %2C).
      std::string raw = word.substr(eq + 1);
      r.errorParamList.clear();
      for (size_t at = 0;;) {
        size_t comma = raw.find(',', at);
        r.errorParamList.push_back(PercentDecode(raw.substr(at, comma == std::string::npos ? comma : comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    }
    else if (k == "rsubject") r.replySubject = v;
    else if (k == "kind") {
      if (v != "text" && v != "binary") { error = "kind is text or binary"; return false; }
      r.asText = v == "text";
    } else if (k == "seq") {
      if (v == "same") r.seq = Rule::Seq::Same;
      else if (v == "none") r.seq = Rule::Seq::None;
      else if (!v.empty() && v[0] == '+') { r.seq = Rule::Seq::Offset; r.seqValue = atoi(v.c_str() + 1); }
      else { r.seq = Rule::Seq::Fixed; r.seqValue = atoi(v.c_str()); }
    } else if (k == "mode") {
      if (v.rfind("partial:", 0) == 0) {
        r.mode = "partial";
        r.partialBytes = size_t(strtoul(v.c_str() + 8, nullptr, 10));
      } else if (v == "normal" || v == "none" || v == "hold" || v == "drip" || v == "close" || v == "closeafter") {
        r.mode = v;
      } else {
        error = "unknown mode " + v;
        return false;
      }
    } else if (k == "pre" || k == "post") {
      bool ok = false;
      (k == "pre" ? r.pre : r.post) = HexDecode(v, &ok);
      if (!ok) { error = "bad hex in " + k; return false; }
    } else if (k == "releasefirst") r.releaseFirst = v == "1";
    else if (k == "notify") r.notifySubject = v;
    else if (k == "notifybody") r.notifyBody = v;
    else if (k == "operation") r.operation = v;
    else { error = "unknown key " + k; return false; }
  }
  return true;
}

struct Server::Conn {
  int fd;
  // The connection's number: what the services keep per connection is kept
  // under it, and it is never given to another, so a new connection never
  // meets what an earlier one left, whether or not the earlier one's close
  // was seen before the new one was accepted.
  int id;
  std::string in;        // bytes received and not yet parsed
  std::string held;      // replies kept until Release
  // While a command of this connection is answered with every answer held
  // (the control line's `holdall on`), what goes to it is kept in held.
  bool holdingAnswer = false;
  // A packet went out in part (a partial reply): whatever goes to the
  // connection after it waits in held behind its rest until Release, as on
  // a wire, where nothing can come between a packet's parts.
  bool restHeld = false;
  SendQueue out;         // what it has not taken yet, as it goes on the wire
  bool closing = false;
  // Told to close (a rule's close or closeafter, the control line's close):
  // read and answered no more, closed once what was queued before went out.
  bool closeWhenSent = false;
  bool stalled = false;   // read and answered no more (StallClients)
  bool ciphered = false;  // its crypt pair is registered under its descriptor
  std::unique_ptr<LoginState> login;  // while the login is spoken
  std::string rawIn, rawOut;          // the bytes on the wire once ciphered
};

struct Server::Impl {
  int listenFd = -1;
  int port = 0;
  std::string fixtures;
  std::vector<std::unique_ptr<Conn>> conns;
  int nextId = 1;
  std::vector<Rule> rules;
  std::vector<std::pair<int, std::function<void()>>> watched;
  LoginConfig login;
  std::unique_ptr<Database> db;
  std::unique_ptr<FileService> files;
  std::unique_ptr<StatusService> status;
  OperationService operations;
  PkiService pki;
  KeyService keys;
  MonitorService monitor;
  LogService logs;
  size_t queueLimit = SendQueue::kDefaultLimit;
  // Out of descriptors, a new connection cannot be taken while it waits in
  // the listener's queue, which stays readable: the listener is left alone
  // until a connection ends and gives one back, so that the server idles
  // instead of trying again round after round.
  bool acceptWaits = false;
  bool toldNoDescriptors = false;
  // `holdall on`: every command's answer, whatever gives it, is kept until
  // release; `refuseall`: every command that waits for an answer is refused.
  bool holdAll = false;
  bool refuseAll = false;
  std::string refuseCode, refuseText;

  // Everything the services keep for a connection goes: the database lock
  // and registrations, the log it has open with its options and selection
  // and held answers, its file transfer, operations and monitoring sessions.
  // Done as soon as the connection is known to be gone, so that no request
  // handled after that point finds any of it.
  void release(const Conn &c) {
    if (db) db->Forget(c.id);
    if (files) files->Forget(c.id);
    logs.Forget(c.id);
    operations.Forget(c.id);
    monitor.Forget(c.id);
  }
  void drop(Conn &c) {
    c.closing = true;
    c.out.Clear();
    release(c);
  }

  void startCipher(Conn &c, const unsigned char *key) {
    unsigned char k[16];
    memcpy(k, key, sizeof k);
    nxcomm_setcrypto(c.fd, k, 0);
    c.ciphered = true;
  }

  // Queues bytes for the connection and sends what it takes now; never
  // waits for it. Enciphered here, once and in the order queued, so the
  // cipher's stream matches the wire whenever the bytes go. Nothing goes to
  // a connection that is gone or told to close.
  void sendAll(Conn &c, const std::string &plain, bool drip = false) {
    if (c.closing || c.closeWhenSent || plain.empty()) return;
    if (c.holdingAnswer || c.restHeld) {
      c.held += plain;
      return;
    }
    std::string bytes = plain;
    if (c.ciphered)
      nxcomm_encrypt_inplace(c.fd, reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size()));
    if (c.ciphered) c.rawOut += bytes;
    c.out.Push(std::move(bytes), drip);
    flush(c);
  }
  // Sends what the connection takes now. A peer that is gone is dropped; so
  // is one that left more than the bound untaken, which the log says.
  void flush(Conn &c) {
    if (c.closing) return;
    if (!c.out.Flush(c.fd)) {
      drop(c);  // the peer is gone
      return;
    }
    if (c.out.Pending() > queueLimit) {
      fprintf(stderr, "nx-test-server: connection %d dropped: it left %zu bytes unread (more than %zu)\n", c.id,
              c.out.Pending(), queueLimit);
      drop(c);
      return;
    }
    if (c.closeWhenSent && c.out.Empty()) endSending(c);
  }
  // Told to close: what it held goes now, the descriptor once the bytes
  // queued before have gone.
  void finish(Conn &c) {
    if (c.closing) return;
    c.closeWhenSent = true;
    release(c);
    if (c.out.Empty()) endSending(c);
  }
  // Everything told before the close has gone: the close follows it on the
  // wire at once, not at the end of the round, when the descriptor goes.
  void endSending(Conn &c) {
    c.closing = true;
    shutdown(c.fd, SHUT_WR);
  }
  // While on, what is sent waits in the system to go out with what follows:
  // a reply and the close right behind it reach the client as one, so that
  // a client that has read the reply finds the close there too.
  static void sendTogether(const Conn &c, bool on) {
    int flag = on ? 1 : 0;
    setsockopt(c.fd, IPPROTO_TCP, TCP_CORK, &flag, sizeof flag);
  }
};

Server::Server() : impl_(new Impl) {}

Server::~Server() {
  for (auto &c : impl_->conns) {
    if (c->ciphered) nxcomm_setcrypto(c->fd, nullptr, 0);
    close(c->fd);
  }
  if (impl_->listenFd >= 0) close(impl_->listenFd);
}

int Server::Listen(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(fd);
    return 0;
  }
  impl_->listenFd = fd;
  impl_->port = ntohs(a.sin_port);
  return impl_->port;
}

int Server::Port() const { return impl_->port; }
void Server::SetFixtureDir(const std::string &dir) { impl_->fixtures = dir; }
bool Server::OpenDatabase(const std::string &dir, std::string &error) {
  auto db = std::make_unique<Database>();
  if (!db->Open(dir, error)) return false;
  impl_->db = std::move(db);
  impl_->login.station = DefaultStation(impl_->db->Dir());
  return true;
}
void Server::SetFileDir(const std::string &dir) { impl_->files = std::make_unique<FileService>(dir); }
bool Server::OpenStatus(const std::string &file, std::string &error) {
  auto status = std::make_unique<StatusService>();
  if (!status->Load(file, error)) return false;
  impl_->status = std::move(status);
  return true;
}
void Server::WatchFd(int fd, std::function<void()> onReadable) { impl_->watched.emplace_back(fd, std::move(onReadable)); }
void Server::AddRule(const Rule &rule) { impl_->rules.push_back(rule); }
void Server::ClearRules() { impl_->rules.clear(); }
size_t Server::Clients() const { return impl_->conns.size(); }
void Server::SetQueueLimit(size_t bytes) { impl_->queueLimit = bytes; }

bool Server::Poll(int timeoutMs) {
  std::vector<pollfd> fds;
  // A connection is read unless stalled or told to close, and watched for
  // room while something waits for it to take it. A stalled one is still
  // watched for its peer's close: what it sent stays unread, but a peer that
  // closed or reset it must not keep it, nor wake every round for it.
  for (auto &c : impl_->conns) {
    short events = c->closeWhenSent ? 0 : c->stalled ? POLLRDHUP : POLLIN;
    if (!c->out.Empty()) events |= POLLOUT;
    fds.push_back(pollfd{c->fd, events, 0});
  }
  size_t connCount = fds.size();
  const bool listening = impl_->listenFd >= 0 && !impl_->acceptWaits;
  if (listening) fds.push_back(pollfd{impl_->listenFd, POLLIN, 0});
  size_t firstWatched = fds.size();
  for (auto &w : impl_->watched) fds.push_back(pollfd{w.first, POLLIN, 0});
  int n = poll(fds.data(), nfds_t(fds.size()), timeoutMs);
  if (n <= 0) return !quit_;
  // The connections first, oldest first: a close seen in this round releases
  // what the connection held before any later connection's request of the
  // round is answered, and before a new connection is let in.
  for (size_t k = 0; k < connCount; ++k) {
    if (!fds[k].revents) continue;
    Conn &c = *impl_->conns[k];
    if (!c.out.Empty() && (fds[k].revents & (POLLOUT | POLLERR | POLLHUP))) impl_->flush(c);
    // An error or hang-up is reported whatever was asked: left alone, poll
    // reports it again at once, round after round.
    if (c.stalled && !c.closing && (fds[k].revents & (POLLERR | POLLHUP | POLLRDHUP))) {
      impl_->drop(c);
      continue;
    }
    if (c.stalled || c.closing || c.closeWhenSent || !(fds[k].revents & (POLLIN | POLLERR | POLLHUP)))
      continue;
    char buf[65536];
    ssize_t got = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (got <= 0) {
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      impl_->drop(c);
      continue;
    }
    if (c.ciphered) {
      c.rawIn.append(buf, size_t(got));
      int n = int(got);
      comm_decrypt_buf(c.fd, reinterpret_cast<unsigned char *>(buf), &n);
    }
    c.in.append(buf, size_t(got));
    // Every complete packet; the body buffer grows with what has arrived.
    while (!c.closing && !c.closeWhenSent && c.in.size() >= 8) {
      const unsigned char *h = reinterpret_cast<const unsigned char *>(c.in.data());
      uint32_t kind = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
      uint32_t len = uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
      if ((kind != 1 && kind != 2) || len >= kMaxLength) {
        requests_.push_back(Request{int(kind), "", "", -1, false});
        impl_->drop(c);  // a client that breaks the framing is dropped
        break;
      }
      if (c.in.size() < 8 + size_t(len)) break;
      std::string body = c.in.substr(8, len);
      c.in.erase(0, 8 + size_t(len));
      handlePacket(c, kind, body);
    }
  }
  if (listening && (fds[connCount].revents & POLLIN)) {
    int c = accept4(impl_->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
      impl_->acceptWaits = true;
      if (!impl_->toldNoDescriptors) {
        impl_->toldNoDescriptors = true;
        std::fprintf(stderr,
                     "nx-test-server: cannot accept a connection (%s) with %zu open: new clients wait until one "
                     "ends\n",
                     std::strerror(errno), impl_->conns.size());
      }
    }
    if (c >= 0) {
      int one = 1;
      setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      auto conn = std::make_unique<Conn>();
      conn->fd = c;
      conn->id = impl_->nextId++;
      if (impl_->login.Enabled()) conn->login = std::make_unique<LoginState>(impl_->login);
      impl_->conns.push_back(std::move(conn));
    }
  }
  for (size_t k = 0; k < impl_->watched.size(); ++k)
    if (fds[firstWatched + k].revents) impl_->watched[k].second();
  closeDropped();
  return !quit_;
}

// The connections found gone or dropped: whatever they held was released
// when that was found (and is again here, for what a reply to them may have
// set up since); their descriptors close.
void Server::closeDropped() {
  std::erase_if(impl_->conns, [this](const std::unique_ptr<Conn> &c) {
    if (c->closing) {
      impl_->release(*c);
      if (c->ciphered) nxcomm_setcrypto(c->fd, nullptr, 0);
      close(c->fd);
      impl_->acceptWaits = false;  // a descriptor is free for a waiting client
    }
    return c->closing;
  });
  checkClientWaits();
}

void Server::handlePacket(Conn &c, uint32_t kind, const std::string &body) {
  if (c.login && !c.login->Done()) {
    loginPacket(c, kind, body);
    return;
  }
  NxSet *set = nullptr;
  if (kind == 1) set = DecodeNxSet(reinterpret_cast<const unsigned char *>(body.data()), body.size(), nullptr);
  else if (!body.empty() && body.back() == '\0') set = nxset_from_string(body.c_str());
  Request req{int(kind), "", "", -1, false};
  if (set) {
    const char *t = nxset_to_string(nullptr, 0, set);
    req.text = t ? t : "";
    const char *subject = attr(set, "subject");
    req.subject = subject ? subject : "";
    const char *seq = attr(set, "seq");
    req.seq = seq ? atoi(seq) : -1;
    const char *noReply = attr(set, "no-reply");
    req.noReply = noReply && strcmp(noReply, "true") == 0;
    const char *type = attr(set, "type");
    bool command = type && strcmp(type, "command") == 0;
    nxset_release(set);
    requests_.push_back(req);
    if (command) answer(c, req);
  } else {
    requests_.push_back(req);
  }
  checkWaits();
  if (onRequest) onRequest();
}

// The login's messages are text sets without a command wrapper; the answer
// goes out in clear and the cipher runs from the next byte on.
void Server::loginPacket(Conn &c, uint32_t kind, const std::string &body) {
  Request req{int(kind), "", "", -1, false};
  NxSet *set = kind == 2 && !body.empty() && body.back() == '\0' ? nxset_from_string(body.c_str()) : nullptr;
  if (set) {
    const char *t = nxset_to_string(nullptr, 0, set);
    req.text = t ? t : "";
    nxset_release(set);
  }
  requests_.push_back(req);
  if (req.text.empty()) {
    impl_->drop(c);  // not a login message: the client is dropped
  } else {
    std::string reply;
    bool in = c.login->Handle(req.text, reply);
    if (c.login->CloseNow()) {
      impl_->drop(c);
      checkWaits();
      if (onRequest) onRequest();
      return;
    }
    if (!reply.empty()) impl_->sendAll(c, Header(2, uint32_t(reply.size() + 1)) + reply + std::string(1, '\0'));
    if (in) impl_->startCipher(c, c.login->Key());
  }
  checkWaits();
  if (onRequest) onRequest();
}

void Server::answer(Conn &c, const Request &req) {
  // An editor leaving gives the database lock back before it hears the
  // answer, whatever the answer says: it waits for that answer before it
  // closes, so its next login can never find its own earlier session still
  // holding the lock, however late this connection's close is seen.
  if (impl_->db && sameText(req.subject, "exit-client")) impl_->db->EndSession(c.id);
  // Everything this command's answer sends waits for the release, in order.
  struct HoldScope {
    Conn &c;
    HoldScope(Conn &conn, bool on) : c(conn) { c.holdingAnswer = on; }
    ~HoldScope() { c.holdingAnswer = false; }
  } hold(c, impl_->holdAll);
  Rule rule;
  bool found = false;
  // A refusal of everything leaves alone what wants no answer, as a server
  // that refuses work still takes a keep-alive.
  if (impl_->refuseAll && !req.noReply) {
    rule.status = "error";
    rule.errorCode = impl_->refuseCode;
    rule.errorText = impl_->refuseText;
    found = true;
  }
  for (size_t i = 0; !found && i < impl_->rules.size(); ++i) {
    Rule &r = impl_->rules[i];
    if (r.subject != "*" && !sameText(r.subject, req.subject)) continue;
    if (r.skip > 0) {
      --r.skip;
      continue;
    }
    rule = r;
    found = true;
    if (r.count > 0 && --r.count == 0) impl_->rules.erase(impl_->rules.begin() + long(i));
    break;
  }
  std::vector<NxSet *> after;  // notifications that follow the reply
  if (!found && impl_->operations.Active()) {
    OperationService::Answer op;
    if (impl_->operations.Handle(c.id, req.subject, req.seq, req.text, op)) {
      found = true;
      rule.status = op.status;
      rule.errorCode = op.errorCode;
      rule.errorText = op.errorText;
      after = std::move(op.after);
    }
  }
  if (!found && answerResolve(req, after)) found = true;
  if (!found && answerSelection(req, rule)) found = true;
  if (!found && answerSKeyChain(req, rule)) found = true;
  if (!found && answerCertQuery(req, rule)) found = true;
  if (!found && answerSnmp(req, after)) found = true;
  if (!found && answerVersion(req, after)) found = true;
  if (!found && answerKeys(req, rule, after)) found = true;
  if (!found && impl_->db && !req.noReply) {
    // CA certificates, the UFP dictionary and the LDAP look-ups, in database mode.
    NxSet *command = nxset_from_string(req.text.c_str());
    if (command) nxset_addref(command);
    NxSet *requestBody = command ? command->Find(NxAtom("body")) : nullptr;
    NxSet *replyBody = nullptr, *done = nullptr;
    if (impl_->pki.Answer(req.subject, requestBody, &replyBody)) {
      found = true;
      const char *text = nxset_to_string(nullptr, 0, replyBody);
      rule.body = text ? text : "";
      nxset_release(replyBody);
    } else if (impl_->pki.AnswerHost(req.subject, req.seq, requestBody, &replyBody, &done)) {
      found = true;
      if (replyBody) {
        const char *text = nxset_to_string(nullptr, 0, replyBody);
        rule.body = text ? text : "";
        nxset_release(replyBody);
      }
      if (done) after.push_back(done);
    } else if (UfpDictionaryFromFolder(impl_->db->Dir(), req.subject, req.seq, requestBody, &done)) {
      found = true;
      after.push_back(done);
    } else if (LdapFetchFromFolder(impl_->db->Dir(), req.subject, req.seq, requestBody, &done)) {
      found = true;
      after.push_back(done);
    }
    if (command) nxset_release(command);
  }
  if (!found && answerMonitor(c, req, rule)) found = true;
  if (!found && impl_->logs.HasLogs() &&
      impl_->logs.Answer(c.id, req, [&](const std::string &packet) { impl_->sendAll(c, packet); }))
    return;
  if (!found && impl_->db && answerFromDatabase(c, req, rule)) {
    found = true;
    if (req.noReply) return;
  }
  if (!found && impl_->status) {
    NxSet *command = nxset_from_string(req.text.c_str());
    NxSet *body = nullptr;
    if (command) nxset_addref(command);
    if (command && impl_->status->Answer(req.subject, command, body, after)) {
      found = true;
      if (body) {
        const char *text = nxset_to_string(nullptr, 0, body);
        rule.body = text ? text : "";
        nxset_release(body);
      }
    }
    if (command) nxset_release(command);
  }
  if (!found && !impl_->status && impl_->db && !strcasecmp(req.subject.c_str(), "get-candidates")) {
    // Without a candidates file the database's own modules are the
    // candidates, so that an editor on a policy folder can try Install.
    NxSet *body = DatabaseCandidates(impl_->db->ObjectTables());
    const char *text = nxset_to_string(nullptr, 0, body);
    rule.body = text ? text : "";
    nxset_release(body);
    found = true;
  }
  if (!found && !impl_->status && impl_->db && !strcasecmp(req.subject.c_str(), "fetch-product-statuses")) {
    // Without a statuses file each module reports the policy the database
    // lists as installed on it, so that a person can look at that policy.
    NxSet *command = nxset_from_string(req.text.c_str());
    if (command) nxset_addref(command);
    InstalledProductStatuses(impl_->db->Dir(), command ? command->Find(NxAtom("body")) : nullptr, req.seq, after);
    if (command) nxset_release(command);
    found = true;
  }
  if (!found && impl_->files &&
      impl_->files->Answer(c.id, req, [&](const std::string &packet) { impl_->sendAll(c, packet); }))
    return;
  if (!found && !req.noReply) {
    OperationService::Answer op;
    NxSet *command = impl_->db ? nxset_from_string(req.text.c_str()) : nullptr;
    if (command) nxset_addref(command);
    // The database's compile refuses a rule base naming what it does not hold.
    const std::string refusal = command ? impl_->db->CompileRefusal(req.subject, command) : std::string();
    if (OperationService::Default(req.subject, req.seq, req.text, op, refusal)) {
      found = true;
      after = std::move(op.after);
      // An install ends well at once here: the installed-policy list shows it.
      if (command && refusal.empty()) impl_->db->RecordInstallation(c.id, req.subject, command);
    }
    if (command) nxset_release(command);
  }
  if (!found) {
    if (req.noReply) return;
    if (!impl_->fixtures.empty()) {
      std::ifstream f(impl_->fixtures + "/" + req.subject + ".nxs", std::ios::binary);
      if (f && req.subject.find('/') == std::string::npos) {
        std::stringstream ss;
        ss << f.rdbuf();
        rule.body = ss.str();
      }
    }
  }
  if (rule.releaseFirst) Release();
  if (!rule.notifySubject.empty()) Notify(rule.notifySubject, rule.notifyBody, rule.asText);
  if (rule.mode == "close") {
    impl_->finish(c);
    return;
  }
  std::string out = rule.pre;
  size_t cutAt = std::string::npos;  // where a partial reply's sent part ends in out
  if (rule.mode != "none") {
    NxSet *reply = new NxSet(NxAtom("reply"));
    addLeaf(reply, "type", "reply");
    addLeaf(reply, "subject", rule.replySubject.empty() ? req.subject : rule.replySubject);
    int seq = req.seq < 0 ? 0 : req.seq;
    switch (rule.seq) {
      case Rule::Seq::Same: if (req.seq >= 0) addLeaf(reply, "seq", std::to_string(seq)); break;
      case Rule::Seq::None: break;
      case Rule::Seq::Offset: addLeaf(reply, "seq", std::to_string(seq + rule.seqValue)); break;
      case Rule::Seq::Fixed: addLeaf(reply, "seq", std::to_string(rule.seqValue)); break;
    }
    addLeaf(reply, "status", rule.status);
    if (!rule.errorCode.empty()) addLeaf(reply, "error-code", rule.errorCode);
    if (!rule.errorText.empty()) addLeaf(reply, "error-text", rule.errorText);
    if (!rule.errorParams.empty()) addLeaf(reply, "error-params", rule.errorParams);
    if (!rule.errorParamList.empty()) {
      NxSet *list = new NxSet(NxAtom(""));
      for (const std::string &p : rule.errorParamList) addLeaf(list, "", p);
      reply->Add(NxAtom("error-params"), list);
    }
    NxSet *definitions = rule.namesObjects && impl_->db ? impl_->db->ObjectTables() : nullptr;
    if (NxSet *body = parseBody(rule.body)) {
      reply->Add(NxAtom("body"), body);
      if (definitions && !rule.asText) NameObjects(body, definitions, 0);
    }
    std::string p = packet(reply, rule.asText, rule.asText ? nullptr : definitions);
    nxset_release(reply);
    if (rule.mode == "hold") {
      c.held += p;
      p.clear();
    } else if (rule.mode == "partial") {
      cutAt = out.size() + 8 + std::min(rule.partialBytes, p.size() - 8);
    }
    out += p;
  }
  out += rule.post;
  for (NxSet *n : after) {
    out += packet(n, rule.asText);
    nxset_release(n);
  }
  if (cutAt != std::string::npos && !c.holdingAnswer && !c.restHeld) {
    // The rest of a started packet, and what follows it, goes first at
    // Release: before the answers held until then, which never began.
    impl_->sendAll(c, out.substr(0, cutAt));
    c.held = out.substr(cutAt) + c.held;
    c.restHeld = true;
    return;
  }
  const bool closeAfter = rule.mode == "closeafter";
  if (closeAfter) Impl::sendTogether(c, true);
  impl_->sendAll(c, out, rule.mode == "drip");
  if (closeAfter) {
    impl_->finish(c);
    Impl::sendTogether(c, false);
  }
}

// The database's answer as a rule; a change is pushed to the other clients
// that registered for update notices.
bool Server::answerFromDatabase(Conn &c, const Request &req, Rule &rule) {
  NxSet *command = nxset_from_string(req.text.c_str());
  if (!command) return false;
  nxset_addref(command);
  Database::Answer a;
  // The lock grants a logged-in user the permissions of the login.
  if (c.login && c.login->Done())
    if (const LoginUser *user = impl_->login.User(c.login->UserName()))
      impl_->db->SetClient(c.id, c.login->UserName(), user->permissions);
  bool handled = impl_->db->Handle(c.id, req.subject, command, a);
  nxset_release(command);
  if (!handled) return false;
  // The installed policies name their targets as the objects both sides know.
  rule.namesObjects = sameText(req.subject, "get-installed-candidates");
  rule.status = a.status;
  rule.errorCode = a.errorCode;
  rule.errorText = a.errorText;
  rule.errorParams = a.errorParams;
  if (a.body) {
    const char *text = nxset_to_string(nullptr, 0, a.body);
    rule.body = text ? text : "";
    nxset_release(a.body);
  }
  if (a.changed) {
    NxSet *n = new NxSet(NxAtom("notification"));
    addLeaf(n, "type", "notification");
    addLeaf(n, "subject", "nxm-update-data");
    std::string p = packet(n, false);
    nxset_release(n);
    for (auto &other : impl_->conns)
      if (other.get() != &c && impl_->db->Registered(other->id, "nxm-update-data")) impl_->sendAll(*other, p);
  }
  return true;
}

void Server::Release() {
  for (auto &c : impl_->conns) {
    c->restHeld = false;
    std::string held;
    held.swap(c->held);
    impl_->sendAll(*c, held);
  }
  for (auto &[client, packet] : impl_->logs.TakeHeld())
    for (auto &c : impl_->conns)
      if (c->id == client) impl_->sendAll(*c, packet);
}

bool Server::AddLog(const std::string &spec, std::string &error) { return impl_->logs.AddLog(spec, error); }

void Server::Notify(const std::string &subject, const std::string &body, bool asText, const std::string &operation) {
  NxSet *n = new NxSet(NxAtom("notification"));
  addLeaf(n, "type", "notification");
  addLeaf(n, "subject", subject);
  if (!operation.empty()) addLeaf(n, "operation", operation);
  if (NxSet *b = parseBody(body)) n->Add(NxAtom("body"), b);
  std::string p = packet(n, asText);
  nxset_release(n);
  SendRaw(p);
}

// "resolve-name" from the table of the database folder, else of the fixtures
// folder; the answer follows the plain reply as the operation's end.
bool Server::answerResolve(const Request &req, std::vector<NxSet *> &after) {
  if (!sameText(req.subject, "resolve-name") || req.noReply) return false;
  std::string dir = impl_->db ? impl_->db->Dir() : impl_->fixtures;
  if (dir.empty()) return false;
  NxSet *command = nxset_from_string(req.text.c_str());
  if (!command) return false;
  nxset_addref(command);
  ResolveAnswer answer;
  bool handled = ResolveFromFolder(dir, command->Find(NxAtom("body")), answer);
  nxset_release(command);
  if (handled) after.push_back(ResolveDoneNotification(req.seq < 0 ? 0 : req.seq, answer));
  return handled;
}

// "apply-rules-selection": the rules the body's selection picks from the
// body's rules, worked out as the editor does it offline.
bool Server::answerSelection(const Request &req, Rule &rule) {
  if (!sameText(req.subject, "apply-rules-selection") || req.noReply) return false;
  NxSet *command = nxset_from_string(req.text.c_str());
  if (command) nxset_addref(command);
  NxSet *result = ApplyRulesSelection(command ? command->Find(NxAtom("body")) : nullptr,
                                      impl_->db ? impl_->db->ObjectTables() : nullptr);
  if (command) nxset_release(command);
  if (!result) {
    rule.status = "error";
    rule.errorCode = "400";
    rule.errorText = "selection and rules expected";
    return true;
  }
  const char *text = nxset_to_string(nullptr, 0, result);
  rule.body = text ? text : "";
  nxset_release(result);
  return true;
}

// "gen-skey-chain": the tests' own chain of the body's seed and key.
bool Server::answerSKeyChain(const Request &req, Rule &rule) {
  if (!sameText(req.subject, "gen-skey-chain") || req.noReply) return false;
  NxSet *command = nxset_from_string(req.text.c_str());
  if (command) nxset_addref(command);
  SKeyAnswer answer;
  AnswerSKeyChain(command ? command->Find(NxAtom("body")) : nullptr, answer);
  if (command) nxset_release(command);
  rule.status = answer.status;
  rule.errorCode = answer.errorCode;
  rule.errorText = answer.errorText;
  if (answer.body) {
    const char *text = nxset_to_string(nullptr, 0, answer.body);
    rule.body = text ? text : "";
    nxset_release(answer.body);
  }
  return true;
}

// "cert-query" from cert-query.nxs of the database folder, else of the
// fixtures folder.
bool Server::answerCertQuery(const Request &req, Rule &rule) {
  if (!sameText(req.subject, "cert-query") || req.noReply) return false;
  std::string dir = impl_->db ? impl_->db->Dir() : impl_->fixtures;
  if (dir.empty()) return false;
  NxSet *command = nxset_from_string(req.text.c_str());
  if (command) nxset_addref(command);
  FolderAnswer a;
  bool handled = CertQueryFromFolder(dir, command ? command->Find(NxAtom("body")) : nullptr, a);
  if (command) nxset_release(command);
  if (!handled) return false;
  rule.status = a.status;
  rule.errorCode = a.errorCode;
  rule.errorText = a.errorText;
  if (a.body) {
    const char *text = nxset_to_string(nullptr, 0, a.body);
    rule.body = text ? text : "";
    nxset_release(a.body);
  }
  return true;
}

// The key requests of the encryption pages (keyservice.h), in database mode.
bool Server::answerKeys(const Request &req, Rule &rule, std::vector<NxSet *> &after) {
  if (!impl_->db || req.noReply) return false;
  NxSet *command = nxset_from_string(req.text.c_str());
  if (!command) return false;
  nxset_addref(command);
  KeyService::Answer a;
  bool handled = impl_->keys.Handle(impl_->db->Dir(), req.subject, req.seq, command->Find(NxAtom("body")), a);
  if (!handled) {
    IkeAnswer ike;
    handled = IkeSecretsFromFolder(impl_->db->Dir(), req.subject, command->Find(NxAtom("body")), ike);
    a.status = ike.status;
    a.errorCode = ike.errorCode;
    a.errorText = ike.errorText;
    a.body = ike.body;
  }
  nxset_release(command);
  if (!handled) return false;
  rule.status = a.status;
  rule.errorCode = a.errorCode;
  rule.errorText = a.errorText;
  if (a.body) {
    const char *text = nxset_to_string(nullptr, 0, a.body);
    rule.body = text ? text : "";
    nxset_release(a.body);
  }
  if (a.done) after.push_back(a.done);
  return true;
}

// "fetch-nxversion" from the database's network objects.
bool Server::answerVersion(const Request &req, std::vector<NxSet *> &after) {
  if (!impl_->db || req.noReply || !sameText(req.subject, "fetch-nxversion")) return false;
  NxSet *command = nxset_from_string(req.text.c_str());
  if (!command) return false;
  nxset_addref(command);
  ResolveAnswer answer;
  VersionFromObjects(impl_->db->ObjectTables(), command->Find(NxAtom("body")), answer);
  nxset_release(command);
  after.push_back(VersionDoneNotification(req.seq < 0 ? 0 : req.seq, answer));
  return true;
}

// The SNMP fetches from snmp.nxs of the database folder.
bool Server::answerSnmp(const Request &req, std::vector<NxSet *> &after) {
  if (!impl_->db || req.noReply) return false;
  NxSet *command = nxset_from_string(req.text.c_str());
  if (!command) return false;
  nxset_addref(command);
  NxSet *done = nullptr;
  bool handled = SnmpFromFolder(impl_->db->Dir(), req.subject, req.seq, command->Find(NxAtom("body")), &done);
  nxset_release(command);
  if (handled) after.push_back(done);
  return handled;
}

bool Server::answerMonitor(Conn &c, const Request &req, Rule &rule) {
  if (req.subject.rfind("RTM-", 0) != 0 && req.subject.rfind("rtm-", 0) != 0) return false;
  NxSet *command = nxset_from_string(req.text.c_str());
  if (command) nxset_addref(command);
  std::string body;
  bool handled = impl_->monitor.Answer(req.subject, command, body, c.id);
  if (command) nxset_release(command);
  if (handled) rule.body = body;
  return handled;
}

int Server::PushMonitorUpdates(uint32_t sampleTime) {
  std::vector<MonitorService::Push> updates = impl_->monitor.Pushes(sampleTime);
  for (const MonitorService::Push &u : updates)
    for (auto &c : impl_->conns)
      if (c->id == u.client && !c->closing) impl_->sendAll(*c, Header(3, uint32_t(u.bytes.size())) + u.bytes);
  return int(updates.size());
}

int Server::MonitorInterval() const { return impl_->monitor.Interval(); }

void Server::SendBinary(const std::string &bytes) { SendRaw(Header(3, uint32_t(bytes.size())) + bytes); }

void Server::SendRaw(const std::string &bytes) {
  for (auto &c : impl_->conns) impl_->sendAll(*c, bytes);
}

void Server::CloseClients() {
  for (auto &c : impl_->conns) impl_->finish(*c);
  closeDropped();
}

size_t Server::StallClients() {
  size_t n = 0;
  for (auto &c : impl_->conns) {
    if (c->stalled) continue;
    int small = 1;  // the kernel rounds it up to its least
    setsockopt(c->fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    c->stalled = true;
    ++n;
  }
  return n;
}

void Server::StartCipher(const std::string &key) {
  for (auto &c : impl_->conns) {
    unsigned char k[16] = {};
    memcpy(k, key.data(), std::min<size_t>(16, key.size()));
    nxcomm_setcrypto(c->fd, k, 0);  // the key bytes are consumed
    c->ciphered = true;
  }
}

bool Server::EnableLogin(const std::string &usersFile, const std::string &keyFile, std::string &error) {
  if (usersFile.empty() || keyFile.empty()) {
    error = "login needs users= and key=";
    return false;
  }
  return impl_->login.LoadUsers(usersFile, error) && impl_->login.LoadKey(keyFile, error);
}

void Server::checkClientWaits() {
  std::erase_if(clientWaits_, [this](size_t n) {
    if (impl_->conns.size() != n) return false;
    if (emit) emit("ok " + std::to_string(n));
    return true;
  });
}

void Server::checkWaits() {
  std::erase_if(waits_, [this](size_t n) {
    if (requests_.size() < n) return false;
    if (emit) emit("ok " + std::to_string(requests_.size()));
    return true;
  });
}

void Server::Control(const std::string &lineIn) {
  std::string line = lineIn;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  auto say = [this](const std::string &s) { if (emit) emit(s); };
  size_t sp = line.find(' ');
  std::string cmd = line.substr(0, sp);
  std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
  std::string error;
  if (cmd == "rule") {
    Rule r;
    if (!ParseRule(rest, r, error)) return say("error " + error);
    AddRule(r);
    say("ok");
  } else if (cmd == "notify") {
    Rule r;
    if (!ParseRule(rest, r, error)) return say("error " + error);
    Notify(r.subject, r.body, r.asText, r.operation);
    say("ok");
  } else if (cmd == "binary" || cmd == "raw") {
    bool ok = false;
    std::string bytes = HexDecode(rest, &ok);
    if (!ok) return say("error bad hex");
    if (cmd == "binary") SendBinary(bytes);
    else SendRaw(bytes);
    say("ok");
  } else if (cmd == "cipher") {
    bool ok = false;
    std::string key = HexDecode(rest, &ok);
    if (!ok || key.size() != 16) return say("error the key is 16 bytes in hex");
    StartCipher(key);
    say("ok");
  } else if (cmd == "login") {
    // login users=FILE key=FILE: later connections must log in first.
    std::string users, key;
    for (size_t pos = 0; pos < rest.size();) {
      size_t end = rest.find(' ', pos);
      if (end == std::string::npos) end = rest.size();
      std::string item = rest.substr(pos, end - pos);
      if (item.rfind("users=", 0) == 0) users = item.substr(6);
      else if (item.rfind("key=", 0) == 0) key = item.substr(4);
      pos = end + 1;
    }
    if (!EnableLogin(users, key, error)) return say("error " + error);
    say("ok");
  } else if (cmd == "loginfault") {
    if (!ParseLoginFaults(rest, impl_->login.faults, error)) return say("error " + error);
    say("ok");
  } else if (cmd == "pki") {
    // pki ref=N auth=TEXT cachange=0|1 emptychain=0|1: the PKI operations' knobs.
    if (!impl_->pki.Control(rest, error)) return say("error " + error);
    say("ok");
  } else if (cmd == "station") {
    // station NAME: later version replies name this management station.
    impl_->login.station = rest;
    say("ok");
  } else if (cmd == "versionattr") {
    // versionattr KEY=VALUE: later version replies carry the attribute ("-" removes it).
    size_t eq = rest.find('=');
    std::string key = rest.substr(0, eq);
    if (eq == std::string::npos || key.empty() || key.find(' ') != std::string::npos)
      return say("error versionattr KEY=VALUE");
    std::string value = PercentDecode(rest.substr(eq + 1));
    if (value == "-") impl_->login.versionAttributes.erase(key);
    else impl_->login.versionAttributes[key] = value;
    say("ok");
  } else if (cmd == "serverkey") {
    if (!impl_->login.Enabled()) return say("error no login");
    say("ok " + impl_->login.PublicText());
  } else if (cmd == "capture") {
    if (impl_->conns.empty()) return say("error no client");
    const Conn &c = *impl_->conns.back();
    say("ok " + HexEncode(c.rawIn) + " " + HexEncode(c.rawOut));
  } else if (cmd == "log" || cmd == "logfault") {
    std::string error;
    bool ok = cmd == "log" ? impl_->logs.AddLog(rest, error) : impl_->logs.SetFaults(rest, error);
    return say(ok ? "ok" : "error " + error);
  } else if (cmd == "release") {
    Release();
    say("ok");
  } else if (cmd == "holdall") {
    // holdall on|off: every command's answer is kept until release.
    if (rest != "on" && rest != "off") return say("error holdall on|off");
    impl_->holdAll = rest == "on";
    say("ok");
  } else if (cmd == "refuseall") {
    // refuseall code=N errtext=TEXT (%XX-escaped), or off.
    if (rest == "off") {
      impl_->refuseAll = false;
      return say("ok");
    }
    std::string code, text;
    for (size_t pos = 0; pos < rest.size();) {
      size_t end = rest.find(' ', pos);
      if (end == std::string::npos) end = rest.size();
      std::string item = rest.substr(pos, end - pos);
      if (item.rfind("code=", 0) == 0) code = item.substr(5);
      else if (item.rfind("errtext=", 0) == 0) text = PercentDecode(item.substr(8));
      else if (!item.empty()) return say("error refuseall code=N errtext=TEXT, or off");
      pos = end + 1;
    }
    if (code.empty() || text.empty()) return say("error refuseall needs code= and errtext=");
    impl_->refuseAll = true;
    impl_->refuseCode = code;
    impl_->refuseText = text;
    say("ok");
  } else if (cmd == "close") {
    CloseClients();
    say("ok");
  } else if (cmd == "stall") {
    say("ok " + std::to_string(StallClients()));
  } else if (cmd == "clear-rules") {
    ClearRules();
    say("ok");
  } else if (cmd == "clear-requests") {
    ClearRequests();
    say("ok");
  } else if (cmd == "clients") {
    say("ok " + std::to_string(Clients()));
  } else if (cmd == "waitclients") {
    // Answered once the server holds that many connections: a close is
    // seen, and a connection let in, on the server's own schedule.
    char *end = nullptr;
    unsigned long n = strtoul(rest.c_str(), &end, 10);
    if (rest.empty() || *end) return say("error waitclients N");
    clientWaits_.push_back(size_t(n));
    checkClientWaits();
  } else if (cmd == "wait") {
    waits_.push_back(size_t(strtoul(rest.c_str(), nullptr, 10)));
    checkWaits();
  } else if (cmd == "requests") {
    say("count " + std::to_string(requests_.size()));
    for (const Request &r : requests_) say(std::to_string(r.kind) + " " + PercentEncode(r.text));
  } else if (cmd == "database") {
    if (!OpenDatabase(rest, error)) return say("error " + error);
    say("ok " + impl_->db->Dir());
  } else if (cmd == "statusfile") {
    if (!OpenStatus(rest, error)) return say("error " + error);
    say("ok");
  } else if (cmd == "status") {
    if (!impl_->status) return say("error no status service");
    if (!impl_->status->Control(rest, error)) return say("error " + error);
    say("ok");
  } else if (cmd == "operation") {
    if (!impl_->operations.AddRule(rest, error)) return say("error " + error);
    say("ok");
  } else if (cmd == "opend") {
    int seq = rest.rfind("seq=", 0) == 0 ? atoi(rest.c_str() + 4) : -1;
    auto ended = impl_->operations.End(seq);
    for (auto &[client, n] : ended) {
      for (auto &c : impl_->conns)
        if (c->id == client) impl_->sendAll(*c, packet(n, false));
      nxset_release(n);
    }
    say("ok " + std::to_string(ended.size()));
  } else if (cmd == "lockmode") {
    if (!impl_->db || (rest != "error" && rest != "readonly")) return say("error lockmode error|readonly, with a database");
    impl_->db->lockRefusesWithError = rest == "error";
    say("ok");
  } else if (cmd == "monitor") {
    // monitor push [time=T]: one data update per kept setup; else knobs.
    if (rest == "push" || rest.rfind("push ", 0) == 0) {
      uint32_t t = 1700000000u;
      size_t at = rest.find("time=");
      if (at != std::string::npos) t = uint32_t(strtoul(rest.c_str() + at + 5, nullptr, 10));
      return say("ok " + std::to_string(PushMonitorUpdates(t)));
    }
    if (!impl_->monitor.SetKnobs(rest, error)) return say("error " + error);
    say("ok");
  } else if (cmd == "quit") {
    say("ok");
    Quit();
  } else {
    say("error unknown command " + cmd);
  }
}

}  // namespace nxtest
