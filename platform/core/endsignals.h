// SIGTERM and SIGINT end a program the way its own end does, asking nothing:
// a thread of its own waits for them and hands them to the UI thread as a
// message that every loop delivers (a message box's and a dialog's too).
// There the open boxes are closed and every later one is answered unseen
// with its dismissal (NxEndMessageBoxes), then the program's end runs.
//
// A UI thread that is busy (a long layout, a loop that never returns to its
// messages) never gets that message. So the watching thread bounds the
// wait: when the UI thread has not taken the signal within the take bound,
// or its end has not finished within the end bound after taking it, or a
// second signal comes, the process ends at once with exit code 128 + the
// signal's number. Work that must not be cut in half (the renames that put
// a save's files into place) holds the end off while it runs
// (NxEndSignalHold); what a cut save leaves otherwise (its temporaries) is
// what a kill leaves, and the next start clears it. A temporary that no
// start would find is named to the forced end instead, which removes it
// (NxEndSignalTemporary).
#pragma once

#include <functional>

// Blocks SIGTERM and SIGINT in the calling thread and in every thread it
// starts later: call it first thing in main, before any thread exists, so
// that only the watching thread takes them.
void NxBlockEndSignals();
// Starts the watching thread (once; a later call only replaces onEnd).
// onEnd runs on the UI thread after the boxes were ended; without one the
// program quits its message loop.
void NxWatchEndSignals(std::function<void()> onEnd);

// The take and end bounds in milliseconds (3000 and 15000 unless set); for tests.
void NxSetEndSignalBounds(int takeMs, int endMs);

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
