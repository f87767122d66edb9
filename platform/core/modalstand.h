// Whether a modal window, a message box or a pop-up menu stands before the
// person now, and a way to be told when the last of them has closed.
//
// Work that must not change what such a window shows while it stands (an
// answer of the server that comes late, taking an object away that a list
// in the window still holds) asks NxModalStands() and, when one does,
// waits for NxWhenNoModalStands to call it back. UI thread only.
#pragma once

#include <functional>

// One modal window, box or menu standing, for the object's life: the layer
// holds one around each dialog's and sheet's modal loop, each message box
// and file dialog, each pop-up menu and each drop-down menu of a frame's
// menu bar with the command picked from it.
class NxModalStanding {
public:
  NxModalStanding();
  ~NxModalStanding();
  NxModalStanding(const NxModalStanding &) = delete;
  NxModalStanding &operator=(const NxModalStanding &) = delete;
};

// How many stand now (nested ones each count).
int NxModalsStanding();
inline bool NxModalStands() { return NxModalsStanding() > 0; }

// A command picked from a drop-down menu runs with that menu's standing,
// the menu itself gone from the screen: held by the layer for the command's
// run. A window the command opened has the command for its caller, which
// may take in, once that window has closed, what came while it stood.
class NxPickedCommandRuns {
public:
  NxPickedCommandRuns();
  ~NxPickedCommandRuns();
  NxPickedCommandRuns(const NxPickedCommandRuns &) = delete;
  NxPickedCommandRuns &operator=(const NxPickedCommandRuns &) = delete;
};
// How many stand now besides the standings of picked commands that run:
// windows, boxes and menus on the screen.
int NxModalsStandingOnScreen();

// told runs once, on the UI thread, as the last standing one closes (not
// at once when none stands: the caller asks NxModalStands first). Each
// call adds a watcher; they run in the order they were added. told must
// not wait for the person: it is called while the closing window's frame
// unwinds (post a message to do more).
void NxWhenNoModalStands(std::function<void()> told);
