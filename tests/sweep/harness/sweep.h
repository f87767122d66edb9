// The command and dialog sweeps: every menu item, sub-menu item and tool
// button of a running program, picked as a person picks it, and every
// button of the dialogs they open, pressed. A sweep records a fault, named
// by the item's path, when the program does not come back within the
// bound, when an enabled item changes nothing a person can see or a peer
// can receive, when a tool button and the menu item of its command
// disagree, and when a dialog's Cancel leaves the program's data changed.
// A control on a tool bar (a combo box) counts as one item per entry of its
// list, each picked through the list as a person picks it.
// A crash or a sanitizer report ends the test program itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "platform/core/takebackbox.h"
#include "platform/qt/frame.h"
#include "platform/qt/window.h"

class CMenu;
class CToolBar;

namespace sweep {

// A fault the sweep found: the item (menu path, "tool button ...", or a
// dialog's button) and what is wrong, in words.
struct Fault {
  std::string item;
  std::string what;
};

// A fault that is known and being mended elsewhere: the sweep reports it
// as known instead of failing. An entry the sweep no longer meets is
// reported too, so that the table is cleared when the mend lands.
struct KnownFault {
  const char *program;
  const char *state;
  const char *item;  // the item's path as the sweep names it
  const char *fault;  // in words, for the people reading the table
};

// Answers every message box with its default button (the one Enter
// presses), as a person who only presses Enter would, and counts them.
// A box stands while what runs under it (underEach) runs: one the program
// closes meanwhile, as the screen's would go, is noted as taken away.
class DefaultBoxes : public NxMessageBoxService, public NxStandingBoxes {
public:
  DefaultBoxes();
  ~DefaultBoxes() override;
  int Show(const char *text, const char *caption, UINT type) override;
  size_t Count() const { return m_texts.size(); }
  const std::vector<std::string> &Texts() const { return m_texts; }
  // The boxes the program closed while they stood, in the order closed.
  const std::vector<std::string> &TakenAway() const { return m_takenAway; }
  size_t OpenBoxCount() override { return m_open.size(); }
  void CloseBoxesFrom(size_t depth) override;
  void CloseOpenBoxes() override { CloseBoxesFrom(0); }
  // What the peer does while each box stands (the program's underEachWindow).
  std::function<void()> underEach;

private:
  NxMessageBoxService *m_prev;
  std::vector<std::string> m_texts;
  struct Open {
    size_t text;  // its index in m_texts
    bool closed;
  };
  std::vector<Open> m_open;
  std::vector<std::string> m_takenAway;
};

// The server's close of the connection while a menu, window or box stands:
// close() has the server close it (its answer, "ok" when it did), with no
// message of the program run meanwhile, so that the close meets the loop
// that stands; then the program's messages run until the close is told,
// in a box after the before boxes said has counted.
void CloseAndSeeItTold(const std::function<std::string()> &close, DefaultBoxes &said, size_t before);

// Pop-up menus: each is recorded and dismissed, unless the sweep queued a
// pick for it (a kind of the New menu of an object manager).
class Popups : public NxPopupMenuHook {
public:
  Popups();
  ~Popups() override;
  UINT TrackPopup(CMenu *menu, UINT flags, int x, int y, CWnd *owner) override;
  size_t Count() const { return m_count; }
  // The enabled command items of the last menu shown.
  const std::vector<std::pair<UINT, std::string>> &LastItems() const { return m_last; }
  // The next menu picks this command (0: dismiss).
  UINT pick = 0;
  // What the peer does while each menu stands (the program's underEachWindow).
  std::function<void()> underEach;

private:
  NxPopupMenuHook *m_prev;
  size_t m_count = 0;
  std::vector<std::pair<UINT, std::string>> m_last;
};

// What a person and a peer could notice of the program at one moment.
struct Snapshot {
  std::string windows;  // every window: kind, id, shown, enabled, text, place
  std::string menus;    // every menu item as its sub-menu shows it
  size_t picture = 0;   // the main window as drawn
  size_t requests = 0;  // what the peer received
  size_t launches = 0;  // programs started
  size_t boxes = 0;
  size_t modals = 0;
  size_t popups = 0;
  std::string files;  // the watched folders: names, sizes and times
  std::string model;  // the program's data, as the program's test reads it
  std::string status;  // the status bar's words
  // What differs from an earlier snapshot, in words ("" when nothing).
  std::string ChangesSince(const Snapshot &before) const;
};

// The program under the sweep: how to reach it and how to read what it holds.
struct Program {
  std::string name;   // "rulewright", ...
  std::string state;  // "local policy", ...
  std::function<CFrameWnd *()> frame;
  // Runs the program until it has nothing left to do now (its replies read).
  std::function<void()> settle;
  // What the peer (the test server) received so far.
  std::function<size_t()> requests;
  // The program's data (objects, rules, records, settings) as text, for the
  // dialog sweep's Cancel and OK checks; may be empty. One fact a line:
  // lines that begin with "object " name what exists (each must stay, and
  // none may come), the others are attributes, whose values must stay but
  // which a dialog's OK may add to (it writes every field it shows).
  std::function<std::string()> model;
  std::vector<std::string> folders;  // folders whose files the program writes
  // The words of the main window's status bar; may be empty.
  std::function<std::string()> status;
  // Judges what one step (a pick, a dialog's button, an OK) said of the
  // requests it sent: the requests the peer took, numbered from 0, in
  // [firstRequest, endRequest), the boxes the step showed, and the status
  // bar's words when the step changed them or sent something. Returns the
  // faults, in words.
  // A step inside another (a dialog's button) is judged first, and the
  // outer step only for what came after it.
  std::function<std::vector<std::string>(size_t firstRequest, size_t endRequest, const std::vector<std::string> &boxes,
                                         const std::string &status)>
      judge;
  // For a peer that refuses every request, so that what it holds never
  // changes: what of the program's data differs from what the peer holds,
  // in words ("" when they agree). With it, each step that sent requests
  // must leave the program's data (model, every line) as it found it and
  // agreeing with the peer; a refused change still open before the person
  // is a window the step's modal handling has cancelled by then.
  std::function<std::string()> peerDiffers;
  // What the peer does while each modal window and pop-up menu the sweep
  // meets stands, before the sweep acts on it (another administrator's
  // change the server tells, an answer that comes late); may be empty.
  std::function<void()> underEachWindow;
  // What the person does before each pick, through the program's windows
  // (a request whose answer the peer holds, to come under the window the
  // pick opens), given the command picked next; may be empty.
  std::function<void(UINT id)> beforeEachPick;
};

class Sweep;

// How many of the test server's logged requests (subject-less login
// messages among them) are commands: those that name a subject.
template <class Requests>
size_t CommandCount(const Requests &requests)
{
  size_t n = 0;
  for (const auto &r : requests)
    n += r.second.find(":subject") != std::string::npos;
  return n;
}

// Leaves a file dialog (no file chosen) or a print dialog (nothing
// printed) as a person would; false for any other window.
bool LeaveFileOrPrintDialog(CWnd *wnd);

// Leaves a window as a person who wants nothing of it: a file or print
// dialog as above, any other with Cancel, else its close box.
void LeaveWindow(CWnd *wnd);

// The modal windows of a sweep: each is recorded and closed with Cancel,
// else Esc, else its close box; with the dialog sweep on, the first of each
// template (or caption) has every page visited and every enabled push
// button but OK and Apply pressed first.
class Modals : public NxModalHook {
public:
  explicit Modals(Sweep *sweep);
  ~Modals() override;
  void RunModal(CWnd *wnd, UINT templateId) override;
  size_t Count() const { return m_count; }
  const std::vector<std::string> &Shown() const { return m_shown; }
  bool dialogSweep = true;
  // Answer the modal windows of this depth (1: the ones an item opens, 2:
  // the ones a dialog's button opens) with OK at once (the OK pass). A
  // window that opens again at that depth after its OK (a refused OK that
  // leaves the edit open) is cancelled, as a person gives up on it.
  void AnswerOkAt(int depth);
  int answerOkAt = 0;
  // The item being picked, to name a dialog's buttons by.
  std::string current;
  // What the windows of the last pick did wrong (taken once).
  std::vector<std::string> TakeFaults();

private:
  void SweepDialog(CWnd *wnd, const std::string &name);
  UINT m_template = 0;  // of the dialog being swept
  void PressButtons(CWnd *wnd, CWnd *container, const std::string &name, const Snapshot &start);
  // Presses button id of wnd, named label; false when the dialog closed.
  bool PressButton(CWnd *wnd, int id, const std::string &label);
  // A list's Edit (or View) button: every row's window opened in turn, the
  // first of each kind swept, then opened again and answered OK untouched.
  void EditEveryRow(CWnd *wnd, int buttonId, const std::string &label);
  void Close(CWnd *wnd);
  Sweep *m_sweep;
  NxModalHook *m_prev;
  size_t m_count = 0;
  int m_depth = 0;
  std::set<std::string> m_answeredOk;  // the windows given OK at answerOkAt
  std::vector<std::string> m_shown;
  std::set<std::string> m_swept;
  std::vector<std::string> m_faults;
};

class Sweep {
public:
  explicit Sweep(Program program);
  ~Sweep();

  // Commands the sweep does not pick, with the reason (a comment at the call says more).
  void Skip(UINT id, const char *why);
  // Commands that change the state the rest of the sweep needs (a new or
  // another document): picked after every other item, in the order given.
  void Late(UINT id);
  // The command that ends the program: picked last; its effect is the main
  // window going (with whatever it asks and writes on the way).
  void Ending(UINT id);
  // A command whose effect no one sees at once by design (a copy to the
  // program's own clipboard, seen when pasted): its nothing is no fault.
  void Invisible(UINT id, const char *why);
  // Gives a command something to do before it is picked, through the
  // program's own windows (a column hidden before Unhide All), so that the
  // sweep sees what it does rather than a harmless nothing.
  void Before(UINT id, std::function<void()> prepare);
  // The same for a dialog's button: the step acts on the dialog (of
  // templateId) as a person would before the button is pressed (a width
  // typed before Default).
  using DialogStep = std::function<void(CWnd *dialog)>;
  void BeforeButton(UINT templateId, int buttonId, DialogStep prepare);
  const DialogStep *ButtonPreparation(UINT templateId, int buttonId) const;
  // Picks a menu item by its path, as the sweep does (for preparations).
  bool PickPath(const std::string &path);

  // Sweeps every menu item and tool button once; then picks each command
  // that opened a dialog again and answers it with OK untouched (the
  // program's data may not change); then the late items and the ending.
  void Run();

  const std::vector<Fault> &Faults() const { return m_faults; }
  // Fails the test for every fault that is not in known (of this program
  // and state); says which known entries were not met.
  void Expect(const std::vector<KnownFault> &known) const;
  // Everything picked, in order, with what it did (for people reading the log).
  const std::vector<std::string> &Log() const { return m_log; }

  // For the modal hook.
  Snapshot Take(CWnd *pictureOf = nullptr);
  void AddFault(const std::string &item, const std::string &what);
  // Runs the program's judge over what the step named item sent and said
  // since the last step judged.
  void Judge(const std::string &item, const Snapshot &before, const Snapshot &after);
  void Note(const std::string &line) { m_log.push_back(line); }
  // Logs the boxes and dialogs shown between two snapshots.
  void NoteShown(const Snapshot &before, const Snapshot &after);
  void Settle();
  void Arm(const std::string &item);
  void Disarm();
  const Program &Prog() const { return m_program; }
  DefaultBoxes &Boxes() { return m_boxes; }
  NxRecordingLauncher &Launcher() { return m_launcher; }
  Popups &PopupMenus() { return m_popups; }

private:
  struct Item {
    std::string path;
    UINT id;
    bool toolButton;
    // A control on a tool bar (a combo box): the entry of its list that
    // picking the item chooses; -1 for menu items and tool buttons.
    int entry = -1;
  };
  std::vector<Item> Collect();
  void Pick(const Item &item);
  bool Enabled(const Item &item, bool *checked);
  bool Press(const Item &item);
  void CheckBarsAgreeWithMenus(const std::string &after);
  void CloseNewWindows(const std::vector<HWND> &before);
  void RunOkPass();

  Program m_program;
  DefaultBoxes m_boxes;
  NxRecordingLauncher m_launcher;
  Popups m_popups;
  std::unique_ptr<Modals> m_modals;
  std::set<UINT> m_invisible;
  std::set<UINT> m_skip;
  std::vector<UINT> m_late;
  UINT m_ending = 0;
  std::map<UINT, std::function<void()>> m_before;
  std::map<std::pair<UINT, int>, DialogStep> m_beforeButton;
  std::vector<Fault> m_faults;
  int m_picked = 0;
  std::vector<std::string> m_log;
  std::vector<UINT> m_openedDialog;  // commands whose pick opened a modal window
  size_t m_judgedRequests = 0;  // what the judge has seen
  size_t m_judgedBoxes = 0;
  struct Watchdog;
  std::unique_ptr<Watchdog> m_watchdog;
};

// Helpers for the programs' tests.
// A command of a frame as a person reaches it: a menu item by its path of
// captions, or a tool button (path "tool button TIP").
struct FrameCommand {
  std::string path;
  UINT id;
  bool toolButton;
};
// Every menu item and sub-menu item of the frame (each sub-menu's update
// handlers run as it opens) and every tool button, in the order shown.
std::vector<FrameCommand> FrameCommands(CFrameWnd *frame);
// Every window of the program now (top-level windows).
std::vector<HWND> TopLevelWindows();
// Those of them shown now.
std::vector<HWND> ShownTopLevelWindows();
// The first line where two texts differ, both ways, for a fault's words.
std::string FirstDifference(const std::string &before, const std::string &after);
// What of a program's data (see Program::model) did not stay: objects gone
// or come, attributes gone or with another value; "" when everything stayed.
std::string DataLost(const std::string &before, const std::string &after);
// The file tree under a folder: relative names with sizes and change times.
std::string FolderState(const std::string &folder);

}  // namespace sweep
