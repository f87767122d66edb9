// A destroyed window's objects go once no handler of them runs. A handler
// may run a loop (a pop-up menu, a dialog, a box) under which the program
// destroys the window the handler belongs to (a lost connection closes the
// main window, with its view); the objects the layer deletes with the
// window (a frame, a view, what they own) then stay until the stack has
// unwound out of the last of their handlers, so that what unwinds (a
// dialog on a handler's stack, the handler's own code) never reaches freed
// memory. Meanwhile the window is gone: no records, nothing on the screen,
// and every watch on its objects says gone; what the handler still asks of
// it answers as of no window (no parent, no child, no row or item at a
// point), its base class's handler does nothing, and what it posts to it
// goes with the objects. A handler that only goes on with its own window
// after its loop needs no watch of its own. UI thread only.
#pragma once

#include <vector>

class CWnd;

// A handler of wnd runs for the object's life (held by the layer around
// every event, message and command it dispatches to a window).
class NxHandlerRuns {
public:
  explicit NxHandlerRuns(CWnd *wnd);
  ~NxHandlerRuns();
  NxHandlerRuns(const NxHandlerRuns &) = delete;
  NxHandlerRuns &operator=(const NxHandlerRuns &) = delete;

private:
  CWnd *m_wnd;
};

// The objects of a window just destroyed, in the order their PostNcDestroy
// runs (children first): run now, or, while a handler of any of them runs,
// all together once the last such handler has returned.
void NxTearDownObjects(std::vector<CWnd *> owners);

// Run by the window object's destructor: an object deleted by its owner
// meanwhile is not deleted again.
void NxTeardownForget(const CWnd *wnd);
