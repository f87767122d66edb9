// SIGTERM and SIGINT end a program the way its own end does, asking nothing:
// a thread of its own waits for them and hands them to the UI thread as a
// message that every loop delivers (a message box's and a dialog's too).
// There the open boxes are closed and every later one is answered unseen
// with its dismissal (NxEndMessageBoxes), then the program's end runs.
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
