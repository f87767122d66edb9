// The local bus between the programs of one user: what stands in for
// messages registered by name and sent to every top-level window, with a
// global atom naming a server. Each main window that answers such messages
// opens an endpoint: a Unix socket in the user's runtime folder. A sender
// asks every endpoint in turn one question, (message name, server name), and
// each answers with a 32-bit value.
//
// Both ends check that the peer runs as our user (SO_PEERCRED); anything
// else is ignored. A socket file nobody listens on any more is removed by the
// first sender that finds it so, and so is the name an endpoint had while it
// opened when the process that opened it is gone. A question whose asker
// stopped waiting before the program took it is dropped unanswered: the
// asker has gone on (and may have started another program meanwhile). A
// program that is stopped (SIGSTOP, a debugger) cannot answer and is passed
// over at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/basetypes.h"
#include "platform/core/msgqueue.h"

// The queue message through which an endpoint hands a question to the UI
// thread. The asker waits on it, so it is of the class every loop takes
// (NX_MSG_SENT): a program waiting for a server's reply still answers at
// once, and is not taken for one that is gone.
constexpr UINT NX_WM_BUS_REQUEST = WM_NX_SENT;

// Longest message name and server name a request carries.
constexpr size_t NX_BUS_MAX_MESSAGE = 255;
constexpr size_t NX_BUS_MAX_SERVER = 1024;
// How long a sender waits for each reply, in milliseconds of the process clock.
constexpr int NX_BUS_REPLY_WAIT_MS = 2000;
// How long in real time a sender waits for a reply at most, whatever the
// process clock does (a manual clock moves only when it is moved).
constexpr int NX_BUS_STUCK_PEER_MS = 30000;

class NxBusEndpoint : public NxMessageTarget {
public:
  // Called on the UI thread, from the message loop, for every question.
  using Handler = std::function<DWORD(const char *message, const char *server)>;

  NxBusEndpoint();
  ~NxBusEndpoint() override;  // closes

  // Opens the endpoint's socket; false when the runtime folder or the socket
  // cannot be made. Questions are answered from the queue from now on.
  bool Open(Handler handler);
  // Removes the socket; questions not yet answered get no reply. Not from
  // within the endpoint's own handler.
  void Close();
  bool IsOpen() const;
  // The socket's path (empty while closed).
  std::string Path() const;

  LRESULT DispatchQueuedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  struct Impl;

private:
  std::unique_ptr<Impl> m_impl;
  friend DWORD NxBusAnswerLocal(NxBusEndpoint *, const char *, const char *);
  friend void NxBusAnswerHanded(NxBusEndpoint *);
};

// The bus's folder: nexora-bus in the user's runtime folder (see
// nxu/rundir.h), mode 0700; empty when it cannot be had safely.
std::string NxBusFolder();
// Where that folder is, whether or not it can be used (to name it to a
// person when NxBusFolder is empty).
std::string NxBusFolderPath();

// For tests: filter gets the user id from each peer's credentials and gives
// the one the check compares with ours (a test feeds a foreign id so); null
// takes the credentials as they are.
void NxBusSetPeerUidFilter(unsigned (*filter)(unsigned uid));
// For tests: the real-time bound on a reply (0: NX_BUS_STUCK_PEER_MS again).
void NxBusSetStuckPeerMs(int ms);

// Asks every endpoint of this user, in the order of their socket names (an
// endpoint of this process by a direct call of its handler). onReply gets
// each reply; returning false stops the round. Endpoints that do not answer
// within NX_BUS_REPLY_WAIT_MS are passed over, and those of a stopped
// process at once. While it waits for another
// program's reply, the questions put to this program's endpoints are answered
// on the calling thread (when it is the one that opened them), as a program
// waiting in a send answers what is sent to it: two programs asking each other
// at once both get their replies. Returns how many replied.
int NxBusBroadcast(const char *message, const char *server, const std::function<bool(DWORD reply)> &onReply);
