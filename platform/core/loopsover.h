// The loops that stand over a window: a message box over the dialog whose
// OK showed it, a pop-up menu over the window it belongs to. When that
// window goes (its dialog ended, its window destroyed) they go with it, and
// so does every loop opened inside one of them, innermost first: none
// stands alone after its window, and none is shown again. UI thread only.
#pragma once

#include <functional>

// A loop standing over window for the object's life (null: over none).
// end closes it on the screen; it runs at most once, while the loop stands.
class NxLoopOverWindow {
public:
  NxLoopOverWindow(const void *window, std::function<void()> end);
  ~NxLoopOverWindow();
  NxLoopOverWindow(const NxLoopOverWindow &) = delete;
  NxLoopOverWindow &operator=(const NxLoopOverWindow &) = delete;
  // Whether its window went while it stood.
  bool Ended() const { return m_ended; }

private:
  friend void NxEndLoopsOver(const void *window);
  const void *m_window;
  std::function<void()> m_end;
  bool m_ended = false;
};

// The window goes: the outermost loop standing over it ends, with every
// loop opened inside it, innermost first. Windows are compared, never reached.
void NxEndLoopsOver(const void *window);

// The window a loop opened now stands over, as the window layer names it
// (the innermost modal window, else the active one); null before the layer
// sets its hook.
void NxSetLoopOwnerHook(const void *(*owner)());
const void *NxLoopOwner();
