// A watch on a window object. A loop that runs the program's messages (a
// message box, a dialog, a request's wait for its answer, a pop-up menu)
// may run what closes a window and deletes its object (a lost connection
// closes the main window, with its view): code that ran such a loop looks
// at the watch before it touches the window again, or acts on what the
// window stood for (its document, its module). A handler of the window
// itself reaches no freed memory through it either way (windowteardown.h).
// The watch never keeps the object alive; it only says whether it is
// still there.
#pragma once

class CWnd;

class NxWndWatch {
public:
  // Watches wnd (null: a watch that says gone at once).
  explicit NxWndWatch(const CWnd *wnd);
  ~NxWndWatch();
  NxWndWatch(const NxWndWatch &) = delete;
  NxWndWatch &operator=(const NxWndWatch &) = delete;

  // Whether the window object was deleted since the watch began.
  bool Gone() const { return m_wnd == nullptr; }

private:
  friend void NxWndWatchForget(const CWnd *wnd);
  const CWnd *m_wnd;
  NxWndWatch *m_prev = nullptr;
  NxWndWatch *m_next = nullptr;
};

// Run by the window object's destructor: every watch on wnd says gone.
void NxWndWatchForget(const CWnd *wnd);
