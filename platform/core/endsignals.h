// SIGTERM, SIGINT and SIGHUP (a closed terminal, a session that ends) end a
// program the way its own end does, asking nothing:
// a thread of its own waits for them and hands them to the UI thread as a
// message that every loop delivers (a message box's and a dialog's too, and
// a request's wait for its answer).
// There the open boxes are closed and every later one is answered unseen
// with its dismissal (NxEndMessageBoxes), then the program's end runs.
//
// A UI thread that is busy (a long layout, a loop that never returns to its
// messages) never gets that message. So the watching thread bounds the
// wait: when the UI thread has not taken the signal within the take bound,
// or its end has not finished within the end bound after taking it, or a
// second signal comes, the process ends at once with exit code 128 + the
// signal's number. The end's first part, what the take runs (the program's
// settings written, the person's work kept), is never cut by a second
// signal: that signal waits for the take (within the take bound) and for
// the first part to finish (within the end bound). Work that must not be cut in half (the renames that put
// a save's files into place) holds the end off while it runs
// (NxEndSignalHold); what a cut save leaves otherwise (its temporaries) is
// what a kill leaves, and the next start clears it. A temporary that no
// start would find is named to the forced end instead, which removes it
// (NxEndSignalTemporary).
//
// A SIGHUP that the program was started to ignore (nohup) stays ignored.
// SIGXFSZ is ignored: a write past the file-size limit then fails with
// EFBIG, a write error the program says and handles as a full disk's,
// instead of ending the program in the middle of writing the person's work.
//
// A UI thread blocked in a read of its own (the rest of a reply that came
// in part) takes the signal there: the read polls NxEndSignalWaitingFd and
// calls NxTakeWaitingEndSignal when it is readable.
//
// A program ending on a signal still says good-bye to its server (the
// editor's "exit-client", which gives the database lock back), but does not
// wait the reply time-out for the answer: the requests it sends on its way
// out wait at most the good-bye bound from the moment the UI thread took the
// signal (NxEndSignalReplyDeadline), so that a silent server cannot hold the
// end until the bounds force it; a request that was already waiting when the
// signal was taken (its wait takes the signal) waits no longer than that
// either. The programs write their settings first thing when they take the
// signal, so that neither that wait nor an end the bounds force loses them.
#pragma once

#include <cstdint>
#include <functional>

// Blocks the end signals in the calling thread and in every thread it
// starts later: call it first thing in main, before any thread exists, so
// that only the watching thread takes them.
void NxBlockEndSignals();
// Starts the watching thread (once; a later call only replaces onEnd).
// onEnd runs on the UI thread after the boxes were ended; without one the
// program quits its message loop.
void NxWatchEndSignals(std::function<void()> onEnd);

// The take and end bounds in milliseconds (3000 and 15000 unless set); for tests.
void NxSetEndSignalBounds(int takeMs, int endMs);

// How long a program ending on a signal waits for the answers of what it
// still sends, in milliseconds of the process clock from the take.
constexpr int NX_END_SIGNAL_GOODBYE_MS = 1500;
// Once the UI thread took an end signal: the process clock's time (NxNowMs)
// past which no reply is waited for any more; -1 before.
int64_t NxEndSignalReplyDeadline();

// While one is alive, an end that the bounds force waits for it (at most
// the end bound again): the holder finishes what it started.
class NxEndSignalHold {
public:
  NxEndSignalHold();
  ~NxEndSignalHold();
  NxEndSignalHold(const NxEndSignalHold &) = delete;
  NxEndSignalHold &operator=(const NxEndSignalHold &) = delete;
};

// While one is alive, an end that the bounds force removes its file once
// the holds are gone: the temporary of work that is not whole yet (a print
// job's pages), which no later start would find to clear.
class NxEndSignalTemporary {
public:
  explicit NxEndSignalTemporary(const char *path);
  ~NxEndSignalTemporary();
  NxEndSignalTemporary(const NxEndSignalTemporary &) = delete;
  NxEndSignalTemporary &operator=(const NxEndSignalTemporary &) = delete;

private:
  int m_id;
};

// Whether a forced end is waiting for the holds to go; for tests.
bool NxEndSignalWaitsForHolds();

// A descriptor that is readable while a signal waits to be taken by the UI
// thread (-1 when none could be made); a blocking wait of the UI thread
// polls it with its own.
int NxEndSignalWaitingFd();
// On the UI thread, in such a wait: takes the waiting signal now (the
// program's onEnd runs here, as in any loop); false when none waits.
bool NxTakeWaitingEndSignal();
// The end's first part is done before onEnd returns: a second signal no
// longer waits for it. For tests whose onEnd holds the UI thread on.
void NxEndSignalFirstPartDone();
