// The message queue of the one UI thread. Everything that happens to a
// program arrives here as a message: timers, paints, socket notices, posted
// commands, user input. A loop may dispatch only some classes of message and
// leave the others queued: a request waiting for its reply lets timers, paints
// and socket notices run while commands and user input wait their turn.
//
// The queue does not know Qt. A driver connects it to the source of outside
// events: the default one only waits for posts and clock moves; platform/qt
// installs one that runs Qt's event loop (socket notifiers, window events).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/basetypes.h"

// Message numbers the layer itself uses.
enum : UINT {
  WM_NULL = 0x0000,
  WM_CLOSE = 0x0010,
  WM_PAINT = 0x000F,
  WM_QUIT = 0x0012,
  WM_KEYFIRST = 0x0100,
  WM_KEYLAST = 0x0109,
  WM_COMMAND = 0x0111,
  WM_TIMER = 0x0113,
  WM_MOUSEFIRST = 0x0200,
  WM_MOUSELAST = 0x020E,
  WM_SOCKET_NOTIFY = 0x0373,  // socket event: wParam socket, lParam event | error << 16
  WM_SOCKET_DEAD = 0x0374,    // socket closed by its owner while notices were queued
  WM_NX_SENT = 0x0375,        // a question another thread or program waits on (NX_MSG_SENT)
  WM_USER = 0x0400,
};

// Classes of message, as bits, for loops that dispatch only some of them.
enum : UINT {
  NX_MSG_TIMER = 0x01,
  NX_MSG_PAINT = 0x02,
  NX_MSG_SOCKET = 0x04,
  NX_MSG_COMMAND = 0x08,  // WM_COMMAND, WM_CLOSE, WM_USER and above
  NX_MSG_INPUT = 0x10,    // keyboard and mouse
  NX_MSG_OTHER = 0x20,
  // A question another thread or program sent and waits on: every loop that
  // takes messages takes these too, whatever classes it asks for, as a
  // thread takes the messages sent to it in any wait for messages. So a
  // program busy with a request answers them at once, and the asker does not
  // take it for one that is gone.
  NX_MSG_SENT = 0x40,
  NX_MSG_ALL = 0x7F,
};

UINT NxMessageClass(UINT message);

// What a message is delivered to: a window, a socket, a timer owner. A target
// that is destroyed takes its queued messages and timers with it.
class NxMessageTarget {
public:
  NxMessageTarget() = default;
  NxMessageTarget(const NxMessageTarget &) = delete;
  NxMessageTarget &operator=(const NxMessageTarget &) = delete;
  virtual ~NxMessageTarget();
  virtual LRESULT DispatchQueuedMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

struct MSG {
  NxMessageTarget *target;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

// Appends a message. Safe from any thread (the UI thread dispatches it).
BOOL PostMessage(NxMessageTarget *target, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with the exit code: the running message loop ends.
void PostQuitMessage(int exitCode);
// Delivers now, bypassing the queue (the target's handler runs before return).
LRESULT SendMessage(NxMessageTarget *target, UINT message, WPARAM wParam, LPARAM lParam);

// Peeks the first waiting message of the classes in mask, removing it when
// remove is set; a mask that is not 0 takes NX_MSG_SENT as well. Due timers
// count as waiting WM_TIMER messages. Outside events are fetched first
// without blocking. False when none of those classes waits.
BOOL NxPeekMessage(MSG *msg, UINT classMask, BOOL remove);
LRESULT DispatchMessage(const MSG *msg);
// Takes and dispatches the first waiting message of the classes; false when none.
BOOL NxPumpMessage(UINT classMask);
// Whether a message of the classes waits (timers included), without removing it.
BOOL NxHasMessage(UINT classMask);
// Removes every waiting message of target (and message, unless it is WM_NULL).
void NxRemoveMessages(NxMessageTarget *target, UINT message = WM_NULL);

// Blocks until a message of the classes in mask waits, the clock reaches
// deadlineMs (below 0: no deadline) or the queue is woken. Returns at once
// when one already waits. Never dispatches.
void NxWaitMessage(UINT classMask, int64_t deadlineMs);
// Wakes a waiting NxWaitMessage (from any thread).
void NxQueueWake();

// The thread's idle processing: called by loops with nothing to dispatch, with
// a counter that restarts after each dispatched message. Returns whether it
// wants to be called again before the loop blocks. The application sets it.
void NxSetIdleHandler(std::function<BOOL(LONG)> handler);
BOOL NxRunIdle(LONG count);

// The main loop: dispatches every message until WM_QUIT; returns its exit code.
int NxRunMessageLoop();
// A nested loop that dispatches every message until done() is true or WM_QUIT
// arrives (the quit is left queued for the outer loop). Returns false on quit.
BOOL NxRunModalLoop(const std::function<bool()> &done);
// Whether WM_QUIT was posted and not yet taken by the main loop, and its code.
BOOL NxQuitPosted(int *exitCode = nullptr);
// Forgets queued messages, timers and a posted quit (tests start clean).
void NxResetQueue();

// Loops that dispatch by themselves push a scope with the classes they allow.
// A driver that runs a foreign event loop (a Qt dialog's) asks NxDrainAllowed
// which classes it may deliver from inside it: none while one of our own loops
// is innermost, everything when none is.
class NxPumpScope {
public:
  explicit NxPumpScope(UINT classMask, bool selfPumping = true);
  ~NxPumpScope();
  NxPumpScope(const NxPumpScope &) = delete;
  NxPumpScope &operator=(const NxPumpScope &) = delete;

private:
  NxPumpScope *m_prev;
  UINT m_mask;
  bool m_self;
  friend UINT NxDrainAllowed();
  friend UINT NxInnermostMask();
};
UINT NxDrainAllowed();
// The classes the innermost scope allows (all without a scope).
UINT NxInnermostMask();

// The link to outside events.
class NxQueueDriver {
public:
  virtual ~NxQueueDriver() = default;
  // Fetches outside events that are ready, without blocking; they may post.
  virtual void Poll(UINT classMask) = 0;
  // Blocks until an outside event, a Wake, or timeoutMs (-1: no limit).
  virtual void Wait(UINT classMask, int64_t timeoutMs) = 0;
  // Ends a Wait early; any thread.
  virtual void Wake() = 0;
  // A message was posted (any thread); a driver running a foreign loop may
  // schedule NxDrainForeign.
  virtual void Posted() {}
};
// Installs a driver (null: the built-in one). The caller keeps ownership.
void NxSetQueueDriver(NxQueueDriver *driver);
// Dispatches what NxDrainAllowed allows; for drivers running a foreign loop.
void NxDrainForeign();
