#include "platform/core/localbus.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "nxu/rundir.h"
#include "platform/core/clock.h"
#include "platform/core/wakepipe.h"

namespace {

// A request: "NXB1", the message name's length and the server name's length
// (16 bits each, high byte first), then the two names. The reply: 32 bits,
// high byte first.
constexpr char kMagic[4] = {'N', 'X', 'B', '1'};
constexpr size_t kHeader = 8;
constexpr const char *kSuffix = ".sock";

struct Pending {
  std::string message;
  std::string server;
  int fd = -1;  // the asker's connection, open until the answer is made or dropped
  DWORD reply = 0;
  bool taken = false;    // its answer is being made on the UI thread
  bool done = false;
  bool dropped = false;  // its asker had stopped waiting: not answered
};

std::atomic<unsigned (*)(unsigned)> g_peerUidFilter{nullptr};
std::atomic<int> g_stuckPeerMs{NX_BUS_STUCK_PEER_MS};

// Whether the peer of fd runs as our user; *pid gets its process id.
bool peerIsUs(int fd, pid_t *pid = nullptr)
{
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  unsigned uid = cred.uid;
  if (auto filter = g_peerUidFilter.load())
    uid = filter(uid);
  if (pid)
    *pid = cred.pid;
  return uid == getuid();
}

// Whether the process is stopped (by a signal or a debugger): it answers
// nothing until it goes on, however long a sender waits.
bool processIsStopped(pid_t pid)
{
  if (pid <= 0)
    return false;
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  // "PID (NAME) STATE ...": the name may hold any byte, so the state is
  // the field after the last parenthesis.
  char buf[512];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0)
    return false;
  buf[n] = '\0';
  const char *end = strrchr(buf, ')');
  if (!end || end[1] != ' ')
    return false;
  return end[2] == 'T' || end[2] == 't';
}

// Whether the asker on fd has closed its end: it stopped waiting for the
// answer and went on.
bool askerGone(int fd)
{
  if (fd < 0)
    return false;
  pollfd p{fd, POLLRDHUP, 0};
  int r;
  while ((r = poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return r > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The process id of a name an endpoint has while it opens, ".PID-N.new";
// 0 for any other name.
pid_t openingNamePid(const std::string &name)
{
  if (name.size() < 8 || name[0] != '.' || name.compare(name.size() - 4, 4, ".new") != 0)
    return 0;
  pid_t pid = 0;
  size_t i = 1;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 11; ++i)
    pid = pid * 10 + (name[i] - '0');
  return i > 1 && name[i] == '-' ? pid : 0;
}

std::string encodeRequest(const char *message, const char *server)
{
  std::string m = message ? message : "", s = server ? server : "";
  std::string out(kMagic, 4);
  out += char(m.size() >> 8);
  out += char(m.size() & 0xff);
  out += char(s.size() >> 8);
  out += char(s.size() & 0xff);
  return out + m + s;
}

std::mutex g_localLock;
std::vector<NxBusEndpoint *> g_local;  // the endpoints this process has open

// Woken by an endpoint's thread each time it hands a question to the UI
// thread, so that a UI thread waiting for another program's reply answers it
// meanwhile (see askRemote): two programs asking each other at once must not
// each wait for the other's loop.
NxWakePipe &questionWake()
{
  static NxWakePipe pipe;
  return pipe;
}

bool endsWith(const std::string &s, const char *suffix)
{
  size_t n = strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

struct NxBusEndpoint::Impl {
  NxBusEndpoint *owner = nullptr;
  Handler handler;
  std::string path;
  int listenFd = -1;
  int wake[2] = {-1, -1};
  std::thread thread;
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
  std::shared_ptr<Pending> current;  // the question handed to the UI thread
  std::thread::id uiThread;          // the thread that answers (the one that opened)

  // Answers p on the UI thread, once: from the queue, or from a wait for
  // another program's reply, whichever comes first.
  void answer(const std::shared_ptr<Pending> &p)
  {
    {
      std::lock_guard<std::mutex> g(mu);
      if (p->taken || p->done)
        return;
      // An asker that gave up has gone on without this program (it may
      // have started another one): acting now would answer nobody.
      if (askerGone(p->fd)) {
        p->done = p->dropped = true;
        cv.notify_all();
        return;
      }
      p->taken = true;
    }
    DWORD reply = handler ? handler(p->message.c_str(), p->server.c_str()) : 0;
    {
      std::lock_guard<std::mutex> g(mu);
      p->reply = reply;
      p->done = true;
    }
    cv.notify_all();
  }

  // Reads exactly n bytes before the deadline (real time: this runs on the
  // endpoint's own thread) or a stop.
  bool readFull(int fd, char *buf, size_t n, std::chrono::steady_clock::time_point deadline)
  {
    size_t got = 0;
    while (got < n) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return false;
      pollfd p[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      int r = poll(p, 2, int(left.count()));
      if (r < 0 && errno == EINTR)
        continue;
      if (r <= 0 || p[1].revents)
        return false;
      ssize_t k = recv(fd, buf + got, n - got, MSG_DONTWAIT);
      if (k > 0)
        got += size_t(k);
      else if (k == 0 || (errno != EAGAIN && errno != EINTR))
        return false;
    }
    return true;
  }

  void serve(int fd)
  {
    if (!peerIsUs(fd))
      return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(NX_BUS_REPLY_WAIT_MS);
    char head[kHeader];
    if (!readFull(fd, head, kHeader, deadline) || memcmp(head, kMagic, 4) != 0)
      return;
    size_t ml = size_t(uint8_t(head[4])) << 8 | uint8_t(head[5]);
    size_t sl = size_t(uint8_t(head[6])) << 8 | uint8_t(head[7]);
    if (ml > NX_BUS_MAX_MESSAGE || sl > NX_BUS_MAX_SERVER)
      return;
    auto p = std::make_shared<Pending>();
    p->fd = fd;
    p->message.resize(ml);
    p->server.resize(sl);
    if ((ml && !readFull(fd, p->message.data(), ml, deadline)) || (sl && !readFull(fd, p->server.data(), sl, deadline)))
      return;
    if (p->message.find('\0') != std::string::npos || p->server.find('\0') != std::string::npos)
      return;
    {
      std::unique_lock<std::mutex> g(mu);
      if (stop)
        return;
      current = p;
    }
    PostMessage(owner, NX_WM_BUS_REQUEST, 0, 0);
    questionWake().Wake();
    DWORD reply;
    {
      std::unique_lock<std::mutex> g(mu);
      cv.wait(g, [&] { return p->done || stop; });
      current.reset();
      if (!p->done || p->dropped)
        return;
      reply = p->reply;
    }
    unsigned char out[4] = {uint8_t(reply >> 24), uint8_t(reply >> 16), uint8_t(reply >> 8), uint8_t(reply)};
    send(fd, out, sizeof out, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  void run()
  {
    for (;;) {
      pollfd p[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      int r = poll(p, 2, -1);
      if (r < 0 && errno == EINTR)
        continue;
      if (r < 0 || p[1].revents)
        return;
      if (p[0].revents & POLLIN) {
        int c = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
          serve(c);
          close(c);
        }
      }
    }
  }
};

NxBusEndpoint::NxBusEndpoint() : m_impl(new Impl) { m_impl->owner = this; }

NxBusEndpoint::~NxBusEndpoint() { Close(); }

void NxBusSetPeerUidFilter(unsigned (*filter)(unsigned uid)) { g_peerUidFilter = filter; }

void NxBusSetStuckPeerMs(int ms) { g_stuckPeerMs = ms > 0 ? ms : NX_BUS_STUCK_PEER_MS; }

std::string NxBusFolder() { return nx_user_runtime_folder("nexora-bus"); }

std::string NxBusFolderPath() { return nx_user_runtime_folder_path("nexora-bus"); }

bool NxBusEndpoint::Open(Handler handler)
{
  if (IsOpen())
    return false;
  std::string dir = NxBusFolder();
  if (dir.empty())
    return false;
  static std::atomic<int> counter{0};
  std::string stem = std::to_string(getpid()) + "-" + std::to_string(++counter);
  std::string path = dir + "/" + stem + kSuffix;
  // Bound under a name senders pass over, and given its real name only once
  // it listens: a sender that found it between bind and listen would be
  // refused and remove it as the file of a dead program.
  std::string pending = dir + "/." + stem + ".new";
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path || pending.size() >= sizeof a.sun_path)
    return false;
  memcpy(a.sun_path, pending.c_str(), pending.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  unlink(pending.c_str());  // left by an ended process that had our id
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
      rename(pending.c_str(), path.c_str()) != 0 || pipe2(m_impl->wake, O_CLOEXEC) != 0) {
    close(fd);
    unlink(pending.c_str());
    unlink(path.c_str());
    return false;
  }
  m_impl->handler = std::move(handler);
  m_impl->uiThread = std::this_thread::get_id();
  m_impl->path = path;
  m_impl->listenFd = fd;
  m_impl->stop = false;
  m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
  std::lock_guard<std::mutex> g(g_localLock);
  g_local.push_back(this);
  return true;
}

void NxBusEndpoint::Close()
{
  if (!IsOpen())
    return;
  {
    std::lock_guard<std::mutex> g(g_localLock);
    std::erase(g_local, this);
  }
  {
    std::lock_guard<std::mutex> g(m_impl->mu);
    m_impl->stop = true;
  }
  m_impl->cv.notify_all();
  char b = 0;
  while (write(m_impl->wake[1], &b, 1) < 0 && errno == EINTR) {}
  m_impl->thread.join();
  NxRemoveMessages(this);
  unlink(m_impl->path.c_str());
  close(m_impl->listenFd);
  close(m_impl->wake[0]);
  close(m_impl->wake[1]);
  m_impl->listenFd = m_impl->wake[0] = m_impl->wake[1] = -1;
  m_impl->path.clear();
  m_impl->current.reset();
}

bool NxBusEndpoint::IsOpen() const { return m_impl->listenFd >= 0; }

std::string NxBusEndpoint::Path() const { return m_impl->path; }

LRESULT NxBusEndpoint::DispatchQueuedMessage(UINT message, WPARAM, LPARAM)
{
  if (message != NX_WM_BUS_REQUEST)
    return 0;
  std::shared_ptr<Pending> p;
  {
    std::lock_guard<std::mutex> g(m_impl->mu);
    p = m_impl->current;
  }
  if (p)
    m_impl->answer(p);
  return 0;
}

DWORD NxBusAnswerLocal(NxBusEndpoint *endpoint, const char *message, const char *server)
{
  return endpoint->m_impl->handler ? endpoint->m_impl->handler(message, server) : 0;
}

void NxBusAnswerHanded(NxBusEndpoint *endpoint)
{
  NxBusEndpoint::Impl *impl = endpoint->m_impl.get();
  if (impl->uiThread != std::this_thread::get_id())
    return;
  std::shared_ptr<Pending> p;
  {
    std::lock_guard<std::mutex> g(impl->mu);
    p = impl->current;
  }
  if (p)
    impl->answer(p);
}

namespace {

// Answers what this process's endpoints have handed to this thread.
void answerHandedQuestions()
{
  std::vector<NxBusEndpoint *> endpoints;
  {
    std::lock_guard<std::mutex> g(g_localLock);
    endpoints = g_local;
  }
  for (NxBusEndpoint *e : endpoints)
    NxBusAnswerHanded(e);
}

// Asks one endpoint of another process. False when it gave no reply.
bool askRemote(const std::string &path, const std::string &request, DWORD *reply)
{
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
    return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path)
    return false;
  memcpy(a.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return false;
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    if (errno == ECONNREFUSED)
      unlink(path.c_str());  // nobody listens there any more
    close(fd);
    return false;
  }
  int64_t deadline = NxNowMs() + NX_BUS_REPLY_WAIT_MS;  // before the question can reach the peer
  pid_t pid = 0;
  // A stopped program is not asked: it could answer only after this wait
  // ended, and would then have nobody to answer.
  bool ok = peerIsUs(fd, &pid) && !processIsStopped(pid) && send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
  unsigned char in[4];
  size_t got = 0;
  // However the process clock runs, a peer that stays silent this long in
  // real time is passed over: on a manual clock (the tests') the wait above
  // would otherwise last until the clock is moved, for ever when a stuck
  // program holds the socket.
  int stuck = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (stuck >= 0) {
    itimerspec bound{};
    const int ms = g_stuckPeerMs.load();
    bound.it_value.tv_sec = ms / 1000;
    bound.it_value.tv_nsec = long(ms % 1000) * 1000000L;
    timerfd_settime(stuck, 0, &bound, nullptr);
  }
  while (ok && got < sizeof in) {
    // A descriptor below 0 is left out by poll.
    pollfd p[3] = {{fd, POLLIN, 0}, {questionWake().ReadFd(), POLLIN, 0}, {stuck, POLLIN, 0}};
    int r = NxPollUntil(p, 3, deadline);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0 || p[2].revents) {
      ok = false;
      break;
    }
    if (p[1].revents) {
      // A question to this program came meanwhile: the peer may be asking
      // it while it waits for this one, so it is answered now.
      questionWake().Drain();
      answerHandedQuestions();
      if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
    }
    ssize_t k = recv(fd, in + got, sizeof in - got, 0);
    if (k > 0)
      got += size_t(k);
    else if (k == 0 || (errno != EAGAIN && errno != EINTR))
      ok = false;
  }
  close(fd);
  if (stuck >= 0)
    close(stuck);
  if (ok)
    *reply = DWORD(in[0]) << 24 | DWORD(in[1]) << 16 | DWORD(in[2]) << 8 | in[3];
  return ok;
}

}  // namespace

int NxBusBroadcast(const char *message, const char *server, const std::function<bool(DWORD reply)> &onReply)
{
  if (!message || strlen(message) > NX_BUS_MAX_MESSAGE || (server && strlen(server) > NX_BUS_MAX_SERVER))
    return 0;
  std::string dir = NxBusFolder();
  if (dir.empty())
    return 0;
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (endsWith(name, kSuffix)) {
        names.push_back(std::move(name));
      } else if (pid_t pid = openingNamePid(name); pid > 0 && pid != getpid() && kill(pid, 0) != 0 &&
                                                   errno == ESRCH) {
        // The name of an endpoint that was opening when its process ended:
        // nobody will give it its real name any more.
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid())
          unlink(path.c_str());
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string request = encodeRequest(message, server);
  int replies = 0;
  for (const std::string &name : names) {
    std::string path = dir + "/" + name;
    NxBusEndpoint *local = nullptr;
    {
      std::lock_guard<std::mutex> g(g_localLock);
      for (NxBusEndpoint *e : g_local)
        if (e->Path() == path)
          local = e;
    }
    DWORD reply = 0;
    if (local)
      reply = NxBusAnswerLocal(local, message, server ? server : "");
    else if (!askRemote(path, request, &reply))
      continue;
    ++replies;
    if (!onReply(reply))
      break;
  }
  return replies;
}
