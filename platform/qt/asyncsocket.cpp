/*
 * Turns readiness of a non-blocking descriptor into queued messages and, on top of that, into
 * calls that block with a deadline. Notifiers call onReadable or onWritable, which post
 * WM_SOCKET_NOTIFY; DispatchQueuedMessage later unpacks it and calls the matching handler. Create
 * or Attach must come first, and a connection made starts the read watch, which an arrival
 * switches off and the next Receive switches on again. The blocking calls try the non-blocking one
 * first, and on WSAEWOULDBLOCK they poll in waitFor and go on. Errors of the calls are kept per
 * thread.
 */
#include "platform/qt/asyncsocket.h"

#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/core/endsignals.h"
#include "platform/qt/qtqueue.h"

namespace {

// Holds the last failure of this thread; a successful call does not clear it, so it means
// something only right after one that failed.
thread_local int t_lastError = 0;
std::atomic<int> g_waitsNow{0};

int fail(int error)
{
  t_lastError = error;
  return SOCKET_ERROR;
}

bool setNonBlocking(int fd)
{
  int fl = fcntl(fd, F_GETFL);
  return fl >= 0 && fcntl(fd, F_SETFL, fl | O_NONBLOCK) == 0;
}

// Resolves host for a stream connection; IPv4 first, as the servers are.
bool resolve(const char *host, UINT port, sockaddr_storage &out, socklen_t &len)
{
  if (!host || !*host || port > 65535)
    return false;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_family = AF_UNSPEC;
  char service[8];
  snprintf(service, sizeof service, "%u", port);
  addrinfo *res = nullptr;
  if (getaddrinfo(host, service, &hints, &res) != 0 || !res)
    return false;
  const addrinfo *pick = res;
  for (const addrinfo *a = res; a; a = a->ai_next)
    if (a->ai_family == AF_INET) {
      pick = a;
      break;
    }
  memcpy(&out, pick->ai_addr, pick->ai_addrlen);
  len = pick->ai_addrlen;
  freeaddrinfo(res);
  return true;
}

}  // namespace

struct CAsyncSocket::Impl {
  std::unique_ptr<QSocketNotifier> read;
  std::unique_ptr<QSocketNotifier> write;
  bool connecting = false;
};

CAsyncSocket::CAsyncSocket()
    : m_hSocket(INVALID_SOCKET), m_impl(new Impl), m_events(0), m_nonBlocking(false), m_closeNoticed(false)
{}

CAsyncSocket::~CAsyncSocket()
{
  Close();
  delete m_impl;
}

int CAsyncSocket::GetLastError() { return t_lastError; }

BOOL CAsyncSocket::Create(UINT port, int type, long events, const char *address)
{
  if (m_hSocket != INVALID_SOCKET || type != SOCK_STREAM_TYPE) {
    t_lastError = WSAEINVAL;
    return FALSE;
  }
  NxQtEnsureApplication();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    t_lastError = errno;
    return FALSE;
  }
  if (port || (address && *address)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address && *address && inet_pton(AF_INET, address, &a.sin_addr) != 1) {
      close(fd);
      t_lastError = WSAEINVAL;
      return FALSE;
    }
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
      t_lastError = errno;
      close(fd);
      return FALSE;
    }
  }
  m_hSocket = fd;
  m_events = events;
  m_closeNoticed = false;
  return TRUE;
}

BOOL CAsyncSocket::Attach(SOCKET socket, long events)
{
  if (socket < 0 || m_hSocket != INVALID_SOCKET || !setNonBlocking(socket)) {
    t_lastError = WSAEINVAL;
    return FALSE;
  }
  NxQtEnsureApplication();
  m_hSocket = socket;
  m_closeNoticed = false;
  return AsyncSelect(events);
}

// Hands the descriptor to the caller, who must close it from now on; it stays non-blocking. The
// notifiers and waiting notices go first, so that nothing of this object acts on it afterwards.
SOCKET CAsyncSocket::Detach()
{
  SOCKET s = m_hSocket;
  m_impl->read.reset();
  m_impl->write.reset();
  NxRemoveMessages(this, WM_SOCKET_NOTIFY);
  m_hSocket = INVALID_SOCKET;
  return s;
}

BOOL CAsyncSocket::AsyncSelect(long events)
{
  if (m_hSocket == INVALID_SOCKET) {
    t_lastError = WSAENOTSOCK;
    return FALSE;
  }
  m_events = events;
  watch();
  return TRUE;
}

void CAsyncSocket::watch()
{
  if (!m_impl->read) {
    m_impl->read = std::make_unique<QSocketNotifier>(m_hSocket, QSocketNotifier::Read);
    QObject::connect(m_impl->read.get(), &QSocketNotifier::activated, [this] { onReadable(); });
  }
  // A socket at its end stays readable, so once the close was noticed the notifier must stay off
  // or it would fire without pause. FD_CLOSE alone also needs it, since a close shows up as
  // readability.
  m_impl->read->setEnabled(!m_closeNoticed && (m_events & (FD_READ | FD_CLOSE)));
}

void CAsyncSocket::Rearm()
{
  if (m_impl->read && !m_closeNoticed && (m_events & (FD_READ | FD_CLOSE)))
    m_impl->read->setEnabled(true);
}

// The descriptor turned readable: data (FD_READ), or the peer's end (FD_CLOSE).
// The notifier stays off until the next Receive, so one arrival is one notice.
void CAsyncSocket::onReadable()
{
  if (m_impl->read)
    m_impl->read->setEnabled(false);
  char c;
  // Peeks at one byte, leaving it for Receive: a positive count is data, 0 the peer's orderly end,
  // and a negative one an error or a false alarm that only re-arms the notifier.
  ssize_t n = recv(m_hSocket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) {
    if (m_events & FD_READ)
      PostMessage(this, WM_SOCKET_NOTIFY, WPARAM(m_hSocket), FD_READ);
    return;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    Rearm();
    return;
  }
  int error = n < 0 ? errno : 0;
  m_closeNoticed = true;
  // The event sits in the low 16 bits and the error above them, as DispatchQueuedMessage takes
  // them apart: error 104 with FD_CLOSE (0x20) gives 0x680020.
  if (m_events & FD_CLOSE)
    PostMessage(this, WM_SOCKET_NOTIFY, WPARAM(m_hSocket), LPARAM(FD_CLOSE | (error << 16)));
}

void CAsyncSocket::onWritable()
{
  if (m_impl->write)
    m_impl->write->setEnabled(false);
  if (!m_impl->connecting)
    return;
  m_impl->connecting = false;
  int error = 0;
  socklen_t len = sizeof error;
  // Writable says only that the attempt ended; SO_ERROR holds how, 0 meaning connected. After a
  // failure the read watch is not started.
  getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &len);
  if (m_events & FD_CONNECT)
    PostMessage(this, WM_SOCKET_NOTIFY, WPARAM(m_hSocket), LPARAM(FD_CONNECT | (error << 16)));
  if (!error)
    watch();
}

BOOL CAsyncSocket::Connect(const char *host, UINT port)
{
  if (m_hSocket == INVALID_SOCKET) {
    t_lastError = WSAENOTSOCK;
    return FALSE;
  }
  sockaddr_storage addr{};
  socklen_t len = 0;
  if (!resolve(host, port, addr, len)) {
    t_lastError = WSAHOST_NOT_FOUND;
    return FALSE;
  }
  if (addr.ss_family != AF_INET) {  // an IPv6-only host: a descriptor of that family
    int fd = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      t_lastError = errno;
      return FALSE;
    }
    close(m_hSocket);
    m_hSocket = fd;
  }
  int one = 1;
  setsockopt(m_hSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(m_hSocket, reinterpret_cast<sockaddr *>(&addr), len) == 0) {
    watch();
    if (m_events & FD_CONNECT)
      PostMessage(this, WM_SOCKET_NOTIFY, WPARAM(m_hSocket), FD_CONNECT);
    return TRUE;
  }
  if (errno != EINPROGRESS) {
    t_lastError = errno;
    return FALSE;
  }
  m_impl->connecting = true;
  m_impl->write = std::make_unique<QSocketNotifier>(m_hSocket, QSocketNotifier::Write);
  QObject::connect(m_impl->write.get(), &QSocketNotifier::activated, [this] { onWritable(); });
  t_lastError = WSAEWOULDBLOCK;
  return FALSE;
}

void CAsyncSocket::ConnectWaited()
{
  // Dropped before any loop sees it, or onWritable would post an FD_CONNECT for a connection the
  // caller already knows about.
  m_impl->write.reset();
  m_impl->connecting = false;
  watch();
}

void CAsyncSocket::Close()
{
  // The notifiers must go before close, because the system may give the same number to the next
  // descriptor opened. Calling this again does nothing more.
  m_impl->read.reset();
  m_impl->write.reset();
  m_impl->connecting = false;
  NxRemoveMessages(this, WM_SOCKET_NOTIFY);
  if (m_hSocket != INVALID_SOCKET) {
    close(m_hSocket);
    m_hSocket = INVALID_SOCKET;
  }
}

int CAsyncSocket::Receive(void *buffer, int length, int flags)
{
  if (m_hSocket == INVALID_SOCKET)
    return fail(WSAENOTSOCK);
  if (length < 0 || (length && !buffer))
    return fail(WSAEINVAL);
  ssize_t n;
  do
    n = recv(m_hSocket, buffer, size_t(length), flags | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  // Kept before Rearm, whose calls may change errno. Re-arming comes after a partial read too:
  // with 100 bytes waiting and 40 read, the notifier fires again for the other 60.
  int error = n < 0 ? errno : 0;
  Rearm();
  if (n < 0)
    return fail(error);
  return int(n);
}

int CAsyncSocket::Send(const void *buffer, int length, int flags)
{
  if (m_hSocket == INVALID_SOCKET)
    return fail(WSAENOTSOCK);
  if (length < 0 || (length && !buffer))
    return fail(WSAEINVAL);
  ssize_t n;
  do
    n = send(m_hSocket, buffer, size_t(length), flags | MSG_DONTWAIT | MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  if (n < 0)
    return fail(errno);
  return int(n);
}

bool CAsyncSocket::PeerClosedNow() const
{
  if (m_hSocket == INVALID_SOCKET)
    return false;
  char c;
  ssize_t n;
  do
    n = recv(m_hSocket, &c, 1, MSG_PEEK | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  // Waiting data gives a positive count and so false, even when the close has already arrived
  // behind it; an open but quiet connection gives EAGAIN, also false.
  return n == 0 || (n < 0 && (errno == ECONNRESET || errno == ECONNABORTED || errno == ENOTCONN));
}

BOOL CAsyncSocket::IOCtl(long command, DWORD *arg)
{
  if (m_hSocket == INVALID_SOCKET || !arg) {
    t_lastError = WSAEINVAL;
    return FALSE;
  }
  if (command == long(FIONBIO)) {
    m_nonBlocking = *arg != 0;
    return TRUE;
  }
  if (command == long(FIONREAD)) {
    int n = 0;
    if (ioctl(m_hSocket, FIONREAD, &n) != 0) {
      t_lastError = errno;
      return FALSE;
    }
    *arg = DWORD(n < 0 ? 0 : n);
    return TRUE;
  }
  t_lastError = WSAEINVAL;
  return FALSE;
}

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}

LRESULT CAsyncSocket::DispatchQueuedMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
  // Drops a notice meant for a descriptor this object no longer holds.
  if (message != WM_SOCKET_NOTIFY || SOCKET(wParam) != m_hSocket || m_hSocket == INVALID_SOCKET)
    return 0;
  int event = LOWORD(uintptr_t(lParam));
  int error = HIWORD(uintptr_t(lParam));
  switch (event) {
  case FD_READ: OnReceive(error); break;
  case FD_WRITE: OnSend(error); break;
  case FD_OOB: OnOutOfBandData(error); break;
  case FD_ACCEPT: OnAccept(error); break;
  case FD_CONNECT: OnConnect(error); break;
  case FD_CLOSE: OnClose(error); break;
  default: break;
  }
  return 0;
}

int NxSocketWaitsNow() { return g_waitsNow.load(); }

int64_t CSocket::effectiveDeadline() const
{
  int64_t d = m_deadline;
  if (m_timeoutMs >= 0) {
    // The earlier limit wins: at time 1000, a timeout of 300 and a deadline of 5000 give 1300;
    // with a deadline of 900 the result is 900, already past.
    int64_t t = NxNowMs() + m_timeoutMs;
    if (d < 0 || t < d)
      d = t;
  }
  return d;
}

bool CSocket::waitFor(short events)
{
  // An end signal that comes while the program blocks here (the rest of a
  // reply that came in part) is taken here, as any loop takes it; from then
  // on the wait lasts no longer than what the ending program waits for a
  // reply.
  for (;;) {
    int64_t deadline = effectiveDeadline();
    const int64_t ending = NxEndSignalReplyDeadline();
    // A passed end limit is raised to now: with ending at 2000 and now 2500, the poll gets 2500.
    if (ending >= 0 && (deadline < 0 || ending < deadline))
      deadline = std::max(ending, NxNowMs());
    pollfd p[2] = {{m_hSocket, events, 0}, {NxEndSignalWaitingFd(), POLLIN, 0}};
    const int watched = p[1].fd >= 0 ? 2 : 1;
    ++g_waitsNow;
    int n = NxPollUntil(p, watched, deadline);
    --g_waitsNow;
    if (n == 0) {
      t_lastError = WSAETIMEDOUT;
      return false;
    }
    if (n < 0) {
      t_lastError = errno;
      return false;
    }
    // Any event counts, POLLERR and POLLHUP included, as the caller's next call on the socket then
    // finds the error. Otherwise only the end signal woke the poll, so it is taken and the wait
    // resumes with a fresh deadline.
    if (p[0].revents)
      return true;
    NxTakeWaitingEndSignal();
  }
}

BOOL CSocket::Connect(const char *host, UINT port)
{
  if (CAsyncSocket::Connect(host, port))
    return TRUE;
  if (GetLastError() != WSAEWOULDBLOCK)
    return FALSE;
  // Wait for the connection here; the asynchronous notice is not wanted.
  bool ok = waitFor(POLLOUT);
  int error = ok ? 0 : GetLastError();
  if (ok) {
    socklen_t len = sizeof error;
    getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &len);
  }
  if (error) {
    // A failure in or after the wait closes the socket, so a retry needs Create again; a failure
    // of the first attempt leaves it open.
    Close();
    t_lastError = error;
    return FALSE;
  }
  ConnectWaited();
  return TRUE;
}

int CSocket::Receive(void *buffer, int length, int flags)
{
  for (;;) {
    int n = CAsyncSocket::Receive(buffer, length, flags);
    // Bytes, a close (0) and real errors return at once; after a wait the read is tried again, as
    // readiness does not promise data.
    if (n >= 0 || GetLastError() != WSAEWOULDBLOCK || NonBlocking())
      return n;
    if (!waitFor(POLLIN))
      return SOCKET_ERROR;
  }
}

int CSocket::Send(const void *buffer, int length, int flags)
{
  const char *p = static_cast<const char *>(buffer);
  int done = 0;
  // Sends 1000 bytes as, say, 600, a wait for room, then 400. A length of 0 returns 0 without
  // touching the socket.
  while (done < length) {
    int n = CAsyncSocket::Send(p + done, length - done, flags);
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && GetLastError() == WSAEWOULDBLOCK && !NonBlocking()) {
      if (!waitFor(POLLOUT))
        return SOCKET_ERROR;
      continue;
    }
    return SOCKET_ERROR;
  }
  return length;
}
