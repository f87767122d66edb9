// A close under each box of each dialog: every dialog or sheet a person
// opens from the main window (a drop-down menu's command, a pop-up menu's
// item, a double-click) is found by opening it, and every box it raises
// when a person upsets it is found by doing so (each edit field cleared, a
// number field given letters or a number too large, OK pressed; OK pressed
// on the dialog as it stands). Then, one start each, the person does the
// same again and, while the box stands, the server closes the connection:
// the box must go with its dialog (or, in a program whose windows outlive a
// close, stand on over it), the close be told once, no box come back after
// the close's OK, and the program go on as it does after a close.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/frame.h"

namespace sweep {

// A way the person opens windows from the main window.
struct Reach {
  std::string name;   // "Edit > Find > Source", "a right-click on a record > Find"
  std::string group;  // where it starts: each dialog is upset once per group
  std::function<void()> open;
};

// What opens a pop-up menu (a right-click on a heading, on a record).
struct MenuOpener {
  std::string name;
  std::function<void()> open;
};

// The reaches of the program that frame() gives now: every drop-down menu
// command but those of skip (what ends the program or its connection), each
// item of each pop-up menu an opener opens (one that opens none adds
// nothing), and the double-clicks given.
std::vector<Reach> ReachesOf(const std::function<CFrameWnd *()> &frame, const std::set<UINT> &skip,
                             const std::vector<MenuOpener> &openers, const std::vector<Reach> &doubleClicks);

// The program under the state.
struct CloseEachProgram {
  // A fresh start of the program; its frame, null when it did not start.
  std::function<CFrameWnd *()> start;
  // Its main window now; null once it has gone.
  std::function<CFrameWnd *()> frame;
  // The server closes the connection: its answer, "ok" when it did.
  std::function<std::string()> close;
  // How the program tells the close.
  std::string told = "Server is disconnected !";
  // Whether the close ends the dialogs that stand, taking their boxes with
  // them; a program that logs in again under its windows keeps them, and
  // the box over one stands on until the person answers it after the
  // close's.
  bool dialogsGo = true;
  // What the program does once the close's OK has gone, judged: it ends,
  // or logs in again, and keeps what the person changed as it keeps it.
  std::function<void()> judge;
  // Ends the program (also one the close ended).
  std::function<void()> end;
};

struct CloseEachCount {
  size_t reaches = 0;  // ways tried
  size_t dialogs = 0;  // dialogs upset (once per group)
  size_t boxes = 0;    // boxes a close came under
  size_t starts = 0;
};

// Finds the dialogs of reaches and the boxes each raises, then closes the
// connection under each box, one start each; faults fail the test.
// Prints what it did, a line each.
CloseEachCount CloseUnderEachBoxOfEachDialog(const std::vector<Reach> &reaches, const CloseEachProgram &program);

}  // namespace sweep
