// Sockets with the MFC shape: CAsyncSocket delivers its events (data to read,
// peer closed, connect done) as socket-class messages of the queue, so they
// are dispatched by whichever loop runs; CSocket adds blocking calls.
//
// Underneath: a non-blocking POSIX descriptor watched by a QSocketNotifier.
// As with the system's sockets, a read notice is posted when data arrives
// and re-armed by the next Receive; a notice that finds the peer gone (no
// data left) is delivered as FD_CLOSE instead, once.
#pragma once

#include <cerrno>
#include <cstdint>
#include <sys/ioctl.h>  // FIONREAD, FIONBIO for IOCtl

#include "platform/core/basetypes.h"
#include "platform/core/msgqueue.h"

typedef int SOCKET;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

enum : long { FD_READ = 0x01, FD_WRITE = 0x02, FD_OOB = 0x04, FD_ACCEPT = 0x08, FD_CONNECT = 0x10, FD_CLOSE = 0x20 };
constexpr long NX_FD_ALL = 0x3F;

// Error codes of GetLastError: the system's errno values under their socket names.
enum : int {
  WSAEINTR = EINTR,
  WSAEBADF = EBADF,
  WSAEINVAL = EINVAL,
  WSAEWOULDBLOCK = EWOULDBLOCK,
  WSAEINPROGRESS = EINPROGRESS,
  WSAENOTSOCK = ENOTSOCK,
  WSAEMSGSIZE = EMSGSIZE,
  WSAEADDRINUSE = EADDRINUSE,
  WSAENETDOWN = ENETDOWN,
  WSAECONNABORTED = ECONNABORTED,
  WSAECONNRESET = ECONNRESET,
  WSAENOTCONN = ENOTCONN,
  WSAETIMEDOUT = ETIMEDOUT,
  WSAECONNREFUSED = ECONNREFUSED,
  WSAHOST_NOT_FOUND = 11001,
};

enum : int { SOCK_STREAM_TYPE = 1 };

class CAsyncSocket : public NxMessageTarget {
public:
  CAsyncSocket();
  ~CAsyncSocket() override;

  SOCKET m_hSocket;

  // A stream socket bound to port (0: any) on address (null: any), with
  // notices for the events in mask.
  BOOL Create(UINT port = 0, int type = SOCK_STREAM_TYPE, long events = NX_FD_ALL, const char *address = nullptr);
  // Takes over a connected descriptor (made non-blocking).
  BOOL Attach(SOCKET socket, long events = NX_FD_ALL);
  SOCKET Detach();
  BOOL AsyncSelect(long events = NX_FD_ALL);
  // Starts connecting to host (name or address) and port; FALSE with
  // WSAEWOULDBLOCK while it is under way, FD_CONNECT when done.
  virtual BOOL Connect(const char *host, UINT port);
  virtual void Close();
  // One read of what has arrived: the count, 0 when the peer closed, or
  // SOCKET_ERROR (WSAEWOULDBLOCK when nothing waits).
  virtual int Receive(void *buffer, int length, int flags = 0);
  virtual int Send(const void *buffer, int length, int flags = 0);
  // Whether the peer's close has arrived with nothing left to read before
  // it, its FD_CLOSE notice posted or not yet: a reply the peer sent just
  // before closing can be judged knowing that no more can come. Reads nothing.
  bool PeerClosedNow() const;
  // FIONREAD: bytes waiting. FIONBIO: *arg non-zero makes the blocking
  // calls of CSocket fail with WSAEWOULDBLOCK instead of waiting.
  BOOL IOCtl(long command, DWORD *arg);
  static int GetLastError();

  virtual void OnReceive(int error);
  virtual void OnSend(int error);
  virtual void OnOutOfBandData(int error);
  virtual void OnAccept(int error);
  virtual void OnConnect(int error);
  virtual void OnClose(int error);

  LRESULT DispatchQueuedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
  bool NonBlocking() const { return m_nonBlocking; }
  // Deliver notices again after a read (the system's re-enabling).
  void Rearm();
  // A connect that was under way has been waited for by the caller: stop
  // watching for it and start the read and close notices.
  void ConnectWaited();

private:
  struct Impl;
  Impl *m_impl;
  long m_events;
  bool m_nonBlocking;
  bool m_closeNoticed;
  void watch();
  void onReadable();
  void onWritable();
  friend struct Impl;
};

// How many blocking calls of CSocket wait now for their socket; for tests
// that act while the program is held in one (the rest of a reply).
int NxSocketWaitsNow();

// The blocking socket: Connect, Send and Receive return when done. Each wait
// ends at the socket's deadline (SetDeadline: a point on the process clock,
// -1 for none) with WSAETIMEDOUT, so a silent peer never holds the program.
class CSocket : public CAsyncSocket {
public:
  BOOL Connect(const char *host, UINT port) override;
  // Waits until some bytes arrive, the peer closes or the deadline passes.
  int Receive(void *buffer, int length, int flags = 0) override;
  // Sends the whole buffer; returns length or SOCKET_ERROR.
  int Send(const void *buffer, int length, int flags = 0) override;
  void SetDeadline(int64_t deadlineMs) { m_deadline = deadlineMs; }
  int64_t GetDeadline() const { return m_deadline; }
  // Milliseconds on the process clock that each blocking call may wait (-1: no limit).
  void SetTimeOut(int64_t ms) { m_timeoutMs = ms; }

private:
  int64_t m_deadline = -1;
  int64_t m_timeoutMs = -1;
  int64_t effectiveDeadline() const;
  bool waitFor(short events);
};
