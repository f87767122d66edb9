/*
 * Drives a program's frame as a person would: it collects the menu items, tool buttons and tool
 * bar combo entries, picks the enabled ones, and compares a Snapshot from before each pick with
 * one from after. Modals, Popups and DefaultBoxes take the platform's hooks while they live, so
 * windows that open during a pick are answered inside it and report back to the Sweep. A second
 * thread bounds the time of each armed step. Faults gather over the run, and Expect turns those
 * not in the known table into test failures.
 */
#include "sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/core/msgqueue.h"
#include "platform/qt/controls.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/menu.h"
#include "platform/qt/print.h"
#include "platform/qt/propsheet.h"
#include "platform/qt/toolbar.h"
#include "platform/qt/winapp.h"
#include "platform/qt/winutil.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "platform/test/waitbound.h"
#include "platform/test/windowshot.h"
#include "sweepdriver.h"

namespace sweep {

namespace {

namespace fs = std::filesystem;

// How long a pick may take before the sweep calls the program hung: the
// tests' bound on real time. A pick takes well under a second, but a loaded
// two-core runner under the sanitizers stretched one past 15 s; a hang is
// still named, within a minute rather than at CTest's time-out.
#ifndef NX_SWEEP_BOUND_MS
#define NX_SWEEP_BOUND_MS kNxWaitBoundMs
#endif

std::string WindowCaption(CWnd *wnd)
{
  CString text;
  if (wnd && wnd->m_hWnd)
    wnd->GetWindowText(text);
  return text.GetString();
}

// Writes one line per window, indented by depth. Position, size, visibility and enabling are part
// of it, so a window that only moves or greys also changes the snapshot.
void Describe(HWND h, std::ostringstream &out, int depth)
{
  CWnd *w = CWnd::FromHandle(h);
  if (!w)
    return;
  CString text;
  w->GetWindowText(text);
  CRect r;
  w->GetWindowRect(&r);
  out << std::string(size_t(depth), ' ') << w->GetRuntimeClass()->m_lpszClassName << " #" << w->GetDlgCtrlID()
      << (w->IsWindowVisible() ? " shown" : " hidden") << (w->IsWindowEnabled() ? "" : " disabled") << " \""
      << text.GetString() << "\" " << r.left << ',' << r.top << ',' << r.Width() << 'x' << r.Height() << '\n';
}

struct WalkContext {
  std::ostringstream *out;
  HWND top;
};

BOOL DescribeChild(HWND h, LPARAM lp)
{
  auto *c = reinterpret_cast<WalkContext *>(lp);
  int depth = 1;
  // The enumeration gives children of all levels in one run, so the depth is counted up the
  // parents: a direct child of top has 1, its own child 2.
  for (CWnd *p = CWnd::FromHandle(h)->GetParent(); p && p->m_hWnd != c->top; p = p->GetParent())
    ++depth;
  Describe(h, *c->out, depth);
  return TRUE;
}

BOOL CollectTop(HWND h, LPARAM lp)
{
  reinterpret_cast<std::vector<HWND> *>(lp)->push_back(h);
  return TRUE;
}

BOOL CollectChild(HWND h, LPARAM lp)
{
  reinterpret_cast<std::vector<HWND> *>(lp)->push_back(h);
  return TRUE;
}

// Gives descendants of all levels, not only direct children; callers that need direct ones compare
// the parent themselves. A null window or one without a handle gives an empty list.
std::vector<HWND> Children(CWnd *wnd)
{
  std::vector<HWND> out;
  if (wnd && wnd->m_hWnd)
    EnumChildWindows(wnd->m_hWnd, CollectChild, reinterpret_cast<LPARAM>(&out));
  return out;
}

// Every item of a menu as its sub-menus show it, the update handlers run
// first as when a person opens each one.
void MenuText(CFrameWnd *frame, CMenu *menu, const std::string &path, std::ostringstream &out, int depth)
{
  if (!menu || depth > 4)
    return;
  std::vector<NxMenuItemInfo> items = NxMenuItems(menu->m_hMenu);
  for (size_t pos = 0; pos < items.size(); ++pos) {
    const NxMenuItemInfo &i = items[pos];
    if (i.flags & MF_SEPARATOR)
      continue;
    std::string here = path.empty() ? Caption(i.text) : path + " > " + Caption(i.text);
    if (i.flags & MF_POPUP) {
      // GetSubMenu takes a position in the whole menu, so pos has to count the separators skipped
      // above.
      CMenu *sub = menu->GetSubMenu(int(pos));
      if (sub) {
        frame->OnInitMenuPopup(sub, UINT(pos), FALSE);
        MenuText(frame, sub, here, out, depth + 1);
      }
      continue;
    }
    out << here << ((i.flags & (MF_GRAYED | MF_DISABLED)) ? " grey" : "") << ((i.flags & MF_CHECKED) ? " checked" : "")
        << '\n';
  }
}

std::vector<CToolBar *> Bars(CFrameWnd *frame)
{
  std::vector<CToolBar *> out;
  for (HWND h : Children(frame))
    if (auto *bar = DYNAMIC_DOWNCAST(CToolBar, CWnd::FromHandle(h)))
      out.push_back(bar);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------

Popups::Popups() : m_prev(NxGetPopupMenuHook()) { NxSetPopupMenuHook(this); }
// Puts back the hook found at construction, so objects of this kind that overlap must be destroyed
// in the reverse order of their making.
Popups::~Popups() { NxSetPopupMenuHook(m_prev); }

// Answers a pop-up menu at once. The items that could be chosen are kept in m_last, and the
// command set in pick is returned if it is one of them; otherwise 0, as when a person dismisses
// the menu.
UINT Popups::TrackPopup(CMenu *menu, UINT, int, int, CWnd *)
{
  ++m_count;
  if (underEach)
    underEach();
  // Filled after underEach, which runs the program's messages and may bring another pop-up through
  // here; the list is then still this menu's.
  m_last.clear();
  for (const NxMenuItemInfo &i : NxMenuItems(menu ? menu->m_hMenu : nullptr))
    if (!(i.flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED)) && i.id != 0)
      m_last.emplace_back(i.id, Caption(i.text));
  UINT id = pick;
  // One setting of pick serves one menu. The next one is dismissed unless pick is set again, and a
  // command this menu does not offer is dropped too.
  pick = 0;
  for (auto &i : m_last)
    if (i.first == id)
      return id;
  return 0;
}

// Compares line by line and describes the first pair that differs, or gives an empty text when all
// agree. For "a", "b" against "a" alone it says: was "b", is "(nothing)". A line put in near the
// top is thus reported where the texts first part, not as an insertion.
std::string FirstDifference(const std::string &before, const std::string &after)
{
  std::istringstream a(before), b(after);
  std::string la, lb;
  while (true) {
    bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
    if (!ga && !gb)
      return "";
    if (!ga)
      la = "(nothing)";
    if (!gb)
      lb = "(nothing)";
    // The two flags are tested as well because a real line could read "(nothing)" and would then
    // equal the filler for an ended text.
    if (la != lb || !ga || !gb) {
      auto cut = [](std::string s) { return s.size() > 300 ? s.substr(0, 300) + "..." : s; };
      return "was \"" + cut(la) + "\", is \"" + cut(lb) + "\"";
    }
  }
}

// Compares the lines as sets, so their order and repeats do not count. Any line lost is reported,
// but a new line only when it begins with "object ": going from "object 1" to "object 1", "size 2"
// gives an empty result, while a new "object 2" is reported as come.
std::string DataLost(const std::string &before, const std::string &after)
{
  auto lines = [](const std::string &text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      out.insert(l);
    return out;
  };
  std::set<std::string> b = lines(before), a = lines(after);
  auto cut = [](const std::string &s) { return s.size() > 200 ? s.substr(0, 200) + "..." : s; };
  for (const std::string &l : b)
    if (!a.count(l))
      return (l.rfind("object ", 0) == 0 ? "gone: " : "changed or gone: ") + cut(l);
  for (const std::string &l : a)
    if (l.rfind("object ", 0) == 0 && !b.count(l))
      return "come: " + cut(l);
  return "";
}

DefaultBoxes::DefaultBoxes() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }
DefaultBoxes::~DefaultBoxes() { NxSetMessageBoxService(m_prev); }

// Answers a message box without showing it, with its default button, or with its dismissing one if
// CloseBoxesFrom marked it while underEach ran.
int DefaultBoxes::Show(const char *text, const char *, UINT type)
{
  m_texts.emplace_back(text ? text : "");
  // The open box keeps the index of its text, not a reference, since boxes nested under it add to
  // m_texts and may move its contents.
  m_open.push_back({m_texts.size() - 1, false});
  if (underEach)
    underEach();
  // Nested boxes have pushed and popped their own entries by now, so the last entry is this box
  // again.
  const bool closed = m_open.back().closed;
  m_open.pop_back();
  return closed ? NxDismissButton(type) : NxDefaultButton(type);
}

// Only marks the boxes; each Show returns later with the dismissing button. depth is how many
// outer boxes stay: with three open and depth 1, the third and then the second are marked. A box
// already marked is not listed as taken away twice.
void DefaultBoxes::CloseBoxesFrom(size_t depth)
{
  // Innermost first, as the screen's close them.
  for (size_t i = m_open.size(); i > depth; --i)
    if (!m_open[i - 1].closed) {
      m_open[i - 1].closed = true;
      m_takenAway.push_back(m_texts[m_open[i - 1].text]);
    }
}

// before is the number of boxes shown ahead of the close, so one more box counts as told. When
// close does not answer "ok", the ASSERT leaves the function and nothing is waited for.
void CloseAndSeeItTold(const std::function<std::string()> &close, DefaultBoxes &said, size_t before)
{
  NxPumpScope scope(NX_MSG_ALL, false);
  ASSERT_EQ("ok", close());
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return said.Count() > before; })) << "the close was not told";
}

// ---------------------------------------------------------------------------

std::vector<HWND> TopLevelWindows()
{
  std::vector<HWND> out;
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&out));
  return out;
}

std::vector<HWND> ShownTopLevelWindows()
{
  // As the driver sees them: frames, modeless dialogs and sheets shown now.
  std::vector<HWND> out;
  for (CWnd *w : NxUiDriver::OpenWindows())
    if (w && w->m_hWnd)
      out.push_back(w->m_hWnd);
  return out;
}

// Gives one line per regular file with its relative path, size and write time. A file rewritten
// with the same bytes still differs once its time moves. A folder that cannot be opened gives an
// empty text.
std::string FolderState(const std::string &folder)
{
  std::ostringstream out;
  std::error_code ec;
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec))
      continue;
    auto size = it->file_size(ec);
    auto time = fs::last_write_time(it->path(), ec).time_since_epoch().count();
    lines.push_back(fs::relative(it->path(), folder, ec).string() + " " + std::to_string(size) + " " +
                    std::to_string(time));
  }
  // The order in which a directory is walked is not specified, so without sorting two states of
  // the same files could differ.
  std::sort(lines.begin(), lines.end());
  for (auto &l : lines)
    out << l << '\n';
  return out.str();
}

// Names the parts that differ, as in "menus, picture"; an empty text means the step had no effect.
// The status bar's text is not among the parts compared here: Judge looks at it by itself.
std::string Snapshot::ChangesSince(const Snapshot &b) const
{
  std::string out;
  auto add = [&](bool changed, const char *what) {
    if (changed)
      out += out.empty() ? what : std::string(", ") + what;
  };
  add(windows != b.windows, "windows");
  add(menus != b.menus, "menus");
  add(picture != b.picture, "picture");
  add(requests != b.requests, "requests to the server");
  add(launches != b.launches, "programs started");
  add(boxes != b.boxes, "message boxes");
  add(modals != b.modals, "dialogs");
  add(popups != b.popups, "pop-up menus");
  add(files != b.files, "files");
  add(model != b.model, "data");
  return out;
}

// ---------------------------------------------------------------------------

struct Sweep::Watchdog {
  // Held by both threads while they touch item, armed, ending and deadline. where is set before
  // the thread starts and not changed after.
  std::mutex lock;
  std::condition_variable wake;
  std::string item;
  bool armed = false;
  bool ending = false;
  std::chrono::steady_clock::time_point deadline;
  std::string where;
  std::vector<std::string> stack;
  std::thread thread;

  Watchdog(std::string w) : where(std::move(w))
  {
    // Started in the body, when all members are built, as the thread reads them at once.
    thread = std::thread([this] {
      std::unique_lock<std::mutex> l(lock);
      while (!ending) {
        // With no step running there is no deadline, so the thread sleeps until Arm or the
        // destructor wakes it.
        if (!armed) {
          wake.wait(l);
          continue;
        }
        // A timed-out wait is not enough by itself: while the thread was taking the lock back,
        // Disarm may have ended the step or Arm may have moved the deadline. Both are therefore
        // checked again under the lock.
        if (wake.wait_until(l, deadline) == std::cv_status::timeout && armed && !ending &&
            std::chrono::steady_clock::now() >= deadline) {
          // The program's thread is stuck in the item: nothing but ending
          // the test program names it.
          fprintf(stderr, "\nsweep: %s: \"%s\" did not come back within %d ms\n", where.c_str(), item.c_str(),
                  NX_SWEEP_BOUND_MS);
          fflush(stderr);
          abort();
        }
      }
    });
  }
  // The thread must be joined here, because destroying a std::thread that is still joinable ends
  // the process. The lock is released before the join so that the thread can leave its wait.
  ~Watchdog()
  {
    {
      std::lock_guard<std::mutex> l(lock);
      ending = true;
    }
    wake.notify_all();
    thread.join();
  }
  // Steps nest (a dialog's button inside the item that opened it): each
  // has the bound from its own start, and the outer one's runs again from
  // where the inner one ended.
  void Arm(const std::string &name)
  {
    std::lock_guard<std::mutex> l(lock);
    stack.push_back(name);
    item = name;
    armed = true;
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(NX_SWEEP_BOUND_MS);
    wake.notify_all();
  }
  // Each Arm needs its own Disarm. A name left on the stack keeps the bound running, and the
  // process would be aborted for a step that had long ended.
  void Disarm()
  {
    std::lock_guard<std::mutex> l(lock);
    if (!stack.empty())
      stack.pop_back();
    armed = !stack.empty();
    if (armed) {
      item = stack.back();
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(NX_SWEEP_BOUND_MS);
    }
    wake.notify_all();
  }
};

Sweep::Sweep(Program program) : m_program(std::move(program))
{
  m_modals = std::make_unique<Modals>(this);
  m_watchdog = std::make_unique<Watchdog>(m_program.name + " (" + m_program.state + ")");
  if (m_program.underEachWindow) {
    // Pop-ups and boxes call this from inside their hooks, while Modals::RunModal does the same
    // for dialogs itself. The lambda holds this, so the Sweep must stay at its address.
    m_popups.underEach = [this] {
      m_program.underEachWindow();
      Settle();
    };
    m_boxes.underEach = m_popups.underEach;
  }
}

// Defined here because the unique_ptr to Watchdog needs the complete type to delete it, and
// Watchdog is complete only in this source file.
Sweep::~Sweep() = default;

void Sweep::Skip(UINT id, const char *) { m_skip.insert(id); }
// Late items are picked in the order of these calls rather than in menu order, and only after the
// OK pass (see Run).
void Sweep::Late(UINT id) { m_late.push_back(id); }
void Sweep::Invisible(UINT id, const char *) { m_invisible.insert(id); }
// The step runs before every press of that button, also when a button is pressed once per row or
// per kind. A second call for the same template and button replaces the first.
void Sweep::BeforeButton(UINT templateId, int buttonId, DialogStep prepare)
{
  m_beforeButton[{templateId, buttonId}] = std::move(prepare);
}
const Sweep::DialogStep *Sweep::ButtonPreparation(UINT templateId, int buttonId) const
{
  auto it = m_beforeButton.find({templateId, buttonId});
  return it == m_beforeButton.end() ? nullptr : &it->second;
}
void Sweep::Before(UINT id, std::function<void()> prepare) { m_before[id] = std::move(prepare); }
bool Sweep::PickPath(const std::string &path) { return PickMenuItem(m_program.frame(), path); }
void Sweep::Ending(UINT id) { m_ending = id; }

// The snapshots hold counts, which serve as indexes into the lists: from 2 boxes to 4, the texts
// at 2 and 3 are logged.
void Sweep::NoteShown(const Snapshot &before, const Snapshot &after)
{
  for (size_t i = before.boxes; i < after.boxes && i < m_boxes.Texts().size(); ++i)
    m_log.push_back("    box: " + m_boxes.Texts()[i]);
  for (size_t i = before.modals; i < after.modals && i < m_modals->Shown().size(); ++i)
    m_log.push_back("    dialog: " + m_modals->Shown()[i]);
}

void Sweep::Arm(const std::string &item) { m_watchdog->Arm(item); }
void Sweep::Disarm() { m_watchdog->Disarm(); }

void Sweep::AddFault(const std::string &item, const std::string &what) { m_faults.push_back({item, what}); }

// Hands the program's judge what a step sent and showed, and records its answers as faults of
// item. Without a judge nothing below runs, the comparison with the peer included.
void Sweep::Judge(const std::string &item, const Snapshot &before, const Snapshot &after)
{
  if (!m_program.judge)
    return;
  // Steps nest, and a button inside a dialog is judged before the item that opened the dialog. If
  // the item began at request 5 and a button's judging reached 7, the item is judged from 7 on, so
  // no request or box is blamed twice.
  size_t first = std::max(before.requests, m_judgedRequests);
  size_t firstBox = std::max(before.boxes, m_judgedBoxes);
  std::vector<std::string> boxes;
  for (size_t i = firstBox; i < after.boxes && i < m_boxes.Texts().size(); ++i)
    boxes.push_back(m_boxes.Texts()[i]);
  // The status bar counts when it changed, and whenever the step sent
  // something: its words are then what a person reads of that request.
  const std::string status =
      after.status != before.status || after.requests > first ? after.status : std::string();
  if (after.status != before.status)
    m_log.push_back("    status bar: " + after.status);
  if (after.requests > first || !boxes.empty() || !status.empty())
    for (const std::string &f : m_program.judge(first, std::max(first, after.requests), boxes, status))
      AddFault(item, f);
  m_judgedRequests = std::max(m_judgedRequests, after.requests);
  m_judgedBoxes = std::max(m_judgedBoxes, after.boxes);
  // Every request refused: the data stays as the step found it, and as the
  // peer holds it.
  if (m_program.peerDiffers && after.requests > first) {
    if (after.model != before.model)
      AddFault(item, "refused, yet the data changed: " + FirstDifference(before.model, after.model));
    if (std::string differs = m_program.peerDiffers(); !differs.empty())
      AddFault(item, "refused, yet the data differs from what the peer holds:" + differs);
  }
}

// Brings the program to rest, so that a snapshot shows the finished effect of a step. The pumps
// are bounded by a count, so a program that keeps posting to itself cannot hold the sweep here.
void Sweep::Settle()
{
  // Posted work first, then whatever the program waits for.
  for (int guard = 0; guard < 100000 && NxPumpMessage(NX_MSG_ALL); ++guard) {
  }
  if (m_program.settle)
    m_program.settle();
  // The program's own settling may have queued new messages.
  for (int guard = 0; guard < 100000 && NxPumpMessage(NX_MSG_ALL); ++guard) {
  }
  // The idle work the event loop does once the queue is empty: the bars'
  // update handlers and the title.
  if (CFrameWnd *frame = m_program.frame(); frame && frame->m_hWnd) {
    // The application's idle work is used only when this frame is its main window; for another
    // frame just that frame's update handlers run.
    if (CWinApp *app = AfxGetApp(); app && app->m_pMainWnd == frame)
      app->OnIdle(0);
    else
      frame->OnIdleUpdateCmdUI();
  }
}

// Records everything a step is compared by. Taking one is not passive: it runs the menus' update
// handlers and paints the window, so both snapshots of a pair should be taken the same way.
// pictureOf chooses the window for the picture, null meaning the frame; the other parts do not
// depend on it.
Snapshot Sweep::Take(CWnd *pictureOf)
{
  Snapshot s;
  std::ostringstream windows;
  for (HWND top : TopLevelWindows()) {
    Describe(top, windows, 0);
    WalkContext c{&windows, top};
    EnumChildWindows(top, DescribeChild, reinterpret_cast<LPARAM>(&c));
  }
  s.windows = windows.str();
  CFrameWnd *frame = m_program.frame();
  if (frame && frame->m_hWnd) {
    std::ostringstream menus;
    MenuText(frame, frame->GetMenu(), "", menus, 0);
    s.menus = menus.str();
  }
  // Painted once before the picture is taken, as a screen update would, so
  // that the picture shows what painting itself settles.
  CWnd *shown = pictureOf ? pictureOf : frame;
  NxWindowPictureHash(shown);
  s.picture = NxWindowPictureHash(shown);
  // A hook the program does not give counts as 0 or empty in every snapshot, so it never shows up
  // as a change.
  s.requests = m_program.requests ? m_program.requests() : 0;
  s.launches = m_launcher.Launches().size();
  s.boxes = m_boxes.Count();
  s.modals = m_modals->Count();
  s.popups = m_popups.Count();
  for (const std::string &f : m_program.folders)
    s.files += FolderState(f);
  s.model = m_program.model ? m_program.model() : "";
  s.status = m_program.status ? m_program.status() : "";
  return s;
}

// Lists the frame's commands, menu items first and then tool buttons. A command found in both
// places is listed twice, once for each way to pick it. Pop-up entries are walked into but not
// listed, and a frame without a window gives an empty list.
std::vector<FrameCommand> FrameCommands(CFrameWnd *frame)
{
  std::vector<FrameCommand> out;
  if (!frame || !frame->m_hWnd)
    return out;
  // A std::function, as the lambda has to call itself by name for the sub-menus.
  std::function<void(CMenu *, const std::string &, int)> walk = [&](CMenu *menu, const std::string &path, int depth) {
    std::vector<NxMenuItemInfo> items = NxMenuItems(menu->m_hMenu);
    for (size_t pos = 0; pos < items.size(); ++pos) {
      const NxMenuItemInfo &i = items[pos];
      if (i.flags & MF_SEPARATOR)
        continue;
      std::string here = path.empty() ? Caption(i.text) : path + " > " + Caption(i.text);
      if (i.flags & MF_POPUP) {
        if (CMenu *sub = menu->GetSubMenu(int(pos)); sub && depth < 4) {
          frame->OnInitMenuPopup(sub, UINT(pos), FALSE);
          walk(sub, here, depth + 1);
        }
        continue;
      }
      if (i.id != 0 && i.id != UINT(-1))
        out.push_back({here, i.id, false});
    }
  };
  if (CMenu *menu = frame->GetMenu())
    walk(menu, "", 0);
  for (CToolBar *bar : Bars(frame))
    for (int i = 0; i < bar->GetCount(); ++i) {
      UINT id = bar->GetItemID(i);
      if (id == 0 || (bar->GetButtonStyle(i) & TBBS_SEPARATOR))
        continue;
      std::string tip(bar->GetToolTip(i).GetString());
      // A button without a tip is named by its id, so that faults and the known table can still
      // refer to it.
      out.push_back({"tool button " + (tip.empty() ? std::to_string(id) : tip), id, true});
    }
  return out;
}

std::vector<Sweep::Item> Sweep::Collect()
{
  std::vector<Item> out;
  CFrameWnd *frame = m_program.frame();
  if (!frame || !frame->m_hWnd)
    return out;
  for (const FrameCommand &c : FrameCommands(frame))
    out.push_back({c.path, c.id, c.toolButton});
  // The controls on the tool bars: each entry of a combo box's list.
  for (CComboBox *combo : ToolBarCombos(frame)) {
    UINT id = UINT(combo->GetDlgCtrlID());
    // Every entry becomes an item with the combo's id, so skipping or delaying that id covers all
    // its entries.
    for (int e = 0; e < combo->GetCount(); ++e) {
      CString text;
      combo->GetLBText(e, text);
      out.push_back({"tool bar combo " + std::to_string(id) + " > " + text.GetString(), id, true, e});
    }
  }
  return out;
}

// Tells whether the item can be picked now, asking the place it was collected from: the combo, the
// tool button or the menu path. checked must not be null and is written on every way out.
bool Sweep::Enabled(const Item &item, bool *checked)
{
  *checked = false;
  CFrameWnd *frame = m_program.frame();
  if (!frame || !frame->m_hWnd)
    return false;
  if (item.entry >= 0) {
    // The entry chosen now is shown as the combo's text: choosing it again
    // rightly changes nothing, as for a checked item.
    int current = -1;
    bool on = ToolBarComboState(frame, item.id, &current);
    *checked = current == item.entry;
    return on;
  }
  if (item.toolButton) {
    return ToolButtonState(frame, item.id, checked);
  }
  return MenuItemState(frame, item.path, checked);
}

bool Sweep::Press(const Item &item)
{
  CFrameWnd *frame = m_program.frame();
  if (item.entry >= 0)
    return PickToolBarComboEntry(frame, item.id, item.entry);
  if (item.toolButton)
    return PressToolButton(frame, item.id);
  return PickMenuItem(frame, item.path);
}

// Closes the windows shown now that were not in before. Handles are kept rather than pointers,
// because closing one window may take others with it, and a handle whose window has gone is passed
// over.
void Sweep::CloseNewWindows(const std::vector<HWND> &before)
{
  for (HWND h : ShownTopLevelWindows()) {
    if (std::find(before.begin(), before.end(), h) != before.end())
      continue;
    CWnd *w = CWnd::FromHandle(h);
    if (!w || !w->IsWindowVisible() || w == m_program.frame())
      continue;
    m_log.push_back("  opened window \"" + WindowCaption(w) + "\"");
    // A modeless window closes as with its close box.
    w->SendMessage(WM_CLOSE);
    Settle();
  }
}

// Compares each tool button with all menu items of the same command. If a button is greyed while
// its menu item is enabled, that is one fault, and a differing check mark is another; after names
// the step for the message.
void Sweep::CheckBarsAgreeWithMenus(const std::string &after)
{
  CFrameWnd *frame = m_program.frame();
  if (!frame || !frame->m_hWnd)
    return;
  for (const Item &i : Collect()) {
    if (!i.toolButton || i.entry >= 0)
      continue;
    bool barChecked = false;
    bool barOn = ToolButtonState(frame, i.id, &barChecked);
    // Every menu item of the same command.
    for (const MenuEntry &m : MenuEntries(frame, i.id)) {
      if (m.enabled != barOn)
        AddFault(i.path, "after " + after + ": the tool button is " + (barOn ? "enabled" : "greyed") + " but \"" +
                             m.path + "\" is " + (m.enabled ? "enabled" : "greyed"));
      if (m.checked != barChecked)
        AddFault(i.path, "after " + after + ": the tool button is " + (barChecked ? "checked" : "not checked") +
                             " but \"" + m.path + "\" is " + (m.checked ? "checked" : "not checked"));
    }
  }
}

// Runs one item from start to end: prepare, snapshot, press, snapshot, judge, close what it
// opened, and put a toggle or combo back. The order matters, since each later item is compared
// against the state this one leaves.
void Sweep::Pick(const Item &item)
{
  bool wasChecked = false;
  if (!Enabled(item, &wasChecked)) {
    m_log.push_back(item.path + ": greyed");
    return;
  }
  int comboWas = -1;
  if (item.entry >= 0)
    ToolBarComboState(m_program.frame(), item.id, &comboWas);
  // Preparation comes before the first snapshot, so that what it changes is not taken for an
  // effect of the pick.
  if (auto prepare = m_before.find(item.id); prepare != m_before.end()) {
    Arm(item.path + " (preparing)");
    prepare->second();
    Settle();
    Disarm();
  }
  if (m_program.beforeEachPick) {
    Arm(item.path + " (preparing)");
    m_program.beforeEachPick(item.id);
    Disarm();
  }
  ++m_picked;
  Snapshot before = Take();
  std::vector<HWND> tops = ShownTopLevelWindows();
  const size_t modalsBefore = m_modals->Count();
  Arm(item.path);
  // Modals puts this in front of the labels of buttons pressed in dialogs. Those dialogs are
  // worked through before Settle below returns, so it can be cleared right after.
  m_modals->current = item.path;
  bool pressed = Press(item);
  Settle();
  Disarm();
  m_modals->current.clear();
  if (!pressed) {
    AddFault(item.path, "shown enabled but refused when picked");
    return;
  }
  CFrameWnd *frame = m_program.frame();
  // With the frame gone the item can be neither compared nor put back. It is still judged for what
  // it sent, and the ending is a fault unless this is the item named by Ending.
  if (!frame || !frame->m_hWnd) {
    if (m_program.judge)
      Judge(item.path, before, Take());
    if (item.id != m_ending)
      AddFault(item.path, "the program ended");
    m_log.push_back(item.path + ": the program ended");
    return;
  }
  // Remembered for RunOkPass, which opens the dialog again.
  if (m_modals->Count() != modalsBefore)
    m_openedDialog.push_back(item.id);
  // A combo shows the entry picked whatever the program does with it: the
  // program's effect is looked for with the earlier entry shown, the
  // combo's own text and picture left out.
  Snapshot after;
  CComboBox *combo = nullptr;
  for (CComboBox *c : item.entry >= 0 ? ToolBarCombos(frame) : std::vector<CComboBox *>{})
    if (UINT(c->GetDlgCtrlID()) == item.id)
      combo = c;
  if (combo && combo->GetCurSel() != comboWas) {
    // The choice is put back only in the control for the length of the snapshot; then the entry
    // the program was left with is shown again.
    int now = combo->GetCurSel();
    combo->SetCurSel(comboWas);
    after = Take();
    combo->SetCurSel(now);
  } else {
    after = Take();
  }
  std::string changes = after.ChangesSince(before);
  m_log.push_back(item.path + ": " + (changes.empty() ? "nothing" : changes));
  NoteShown(before, after);
  Judge(item.path, before, after);
  // The current choice of a group of choices is shown checked: picking it
  // again rightly changes nothing. An unchecked item must do something.
  if (changes.empty() && !wasChecked && !m_invisible.count(item.id))
    AddFault(item.path, "enabled, but picking it changes nothing a person can see or a peer can receive");
  // Taking the faults empties the list, so those of this item's dialogs are not charged to the
  // next.
  for (const std::string &f : m_modals->TakeFaults())
    AddFault(item.path, f);
  // Done after the judging, so that the second snapshot still shows the windows the item opened.
  CloseNewWindows(tops);
  // A toggle goes back, so that the rest of the sweep meets the program as
  // it started; a combo gets the entry back that was chosen before.
  int comboNow = -1;
  bool nowChecked = false;
  if (item.entry >= 0) {
    // With no entry chosen before (-1) there is nothing to pick again, and the combo keeps the new
    // one.
    if (ToolBarComboState(m_program.frame(), item.id, &comboNow) && comboWas >= 0 && comboNow != comboWas) {
      Arm(item.path + " (again)");
      PickToolBarComboEntry(m_program.frame(), item.id, comboWas);
      Settle();
      Disarm();
      m_log.push_back("  the entry chosen before picked again to put it back");
    }
  } else if (Enabled(item, &nowChecked) && nowChecked != wasChecked) {
    // Only an item whose check mark changed, and which is still enabled, is pressed a second time.
    Arm(item.path + " (again)");
    Press(item);
    Settle();
    Disarm();
    m_log.push_back("  picked again to put it back");
  }
  CheckBarsAgreeWithMenus("\"" + item.path + "\"");
}

// Picks the ordinary items, then runs the OK pass, then the late items, and at the end the one
// that ends the program. It stops as soon as the frame is gone, since every later step needs it.
void Sweep::Run()
{
  Settle();
  CheckBarsAgreeWithMenus("the start");
  // Collected once: entries that appear in the menus during the sweep are not picked, and those
  // that go are found greyed or missing by Enabled.
  std::vector<Item> items = Collect();
  std::vector<Item> late, ending;
  for (const Item &i : items) {
    if (m_skip.count(i.id)) {
      m_log.push_back(i.path + ": not picked (see the test)");
      continue;
    }
    if (i.id == m_ending) {
      // The same command may be both in a menu and on a bar; only the first is kept, as the
      // program can end but once.
      if (ending.empty())
        ending.push_back(i);
      continue;
    }
    if (std::find(m_late.begin(), m_late.end(), i.id) != m_late.end()) {
      late.push_back(i);
      continue;
    }
    Pick(i);
    if (!m_program.frame() || !m_program.frame()->m_hWnd)
      return;
  }
  // Every dialog the items opened, again, answered OK untouched, before the
  // late items put another document in place.
  RunOkPass();
  for (UINT id : m_late)
    for (const Item &i : late)
      if (i.id == id) {
        Pick(i);
        if (!m_program.frame() || !m_program.frame()->m_hWnd)
          return;
      }
  for (const Item &i : ending)
    Pick(i);
}

// Opens each dialog again from its menu item and answers OK without touching it, which must leave
// the data as it was. A command that opened several dialogs is run once, and the ending command is
// left out.
void Sweep::RunOkPass()
{
  std::vector<Item> items = Collect();
  std::set<UINT> done;
  for (UINT id : m_openedDialog) {
    if (done.count(id) || id == m_ending)
      continue;
    done.insert(id);
    for (const Item &item : items) {
      // Tool buttons and combo entries are passed over, so a command with no menu item is not
      // opened again here.
      if (item.id != id || item.toolButton)
        continue;
      bool checked = false;
      if (!Enabled(item, &checked))
        break;
      Snapshot before = Take();
      // Depth 1 is the dialog the item opens itself; one that its OK opens in turn is not answered
      // with OK.
      m_modals->AnswerOkAt(1);
      Arm(item.path + " (OK)");
      Press(item);
      Settle();
      Disarm();
      // RunModal counts depths from 1, so 0 matches no dialog and turns the OK answers off.
      m_modals->answerOkAt = 0;
      if (!m_program.frame() || !m_program.frame()->m_hWnd) {
        AddFault(item.path, "OK on the untouched dialog ended the program");
        return;
      }
      Snapshot after = Take();
      m_log.push_back(item.path + " (OK): " + after.ChangesSince(before));
      NoteShown(before, after);
      Judge(item.path + " (OK)", before, after);
      // DataLost is used rather than a plain comparison, so an OK that only adds lines is no fault
      // unless a line is a new object.
      if (std::string lost = DataLost(before.model, after.model); !lost.empty())
        AddFault(item.path, "OK on the untouched dialog changed the data: " + lost);
      break;
    }
  }
}

// Fails the test for every fault the known table does not cover. An entry is matched by program,
// state and item, not by the fault's words, so one entry covers all faults of that item.
void Sweep::Expect(const std::vector<KnownFault> &known) const
{
  // A sweep that reached no item would pass for the wrong reason.
  if (m_picked == 0)
    ADD_FAILURE() << m_program.name << " (" << m_program.state << "): the sweep picked no item at all";
  std::vector<bool> met(known.size(), false);
  for (const Fault &f : m_faults) {
    bool isKnown = false;
    for (size_t k = 0; k < known.size(); ++k)
      if (m_program.name == known[k].program && m_program.state == known[k].state && f.item == known[k].item) {
        isKnown = met[k] = true;
        std::cout << "known fault: " << m_program.name << " (" << m_program.state << ") " << f.item << ": " << f.what
                  << "\n";
      }
    if (!isKnown)
      ADD_FAILURE() << m_program.name << " (" << m_program.state << "): " << f.item << ": " << f.what;
  }
  // An entry no longer met is printed but does not fail the test. Entries for other programs or
  // states are left out, as this run could not meet them.
  for (size_t k = 0; k < known.size(); ++k)
    if (!met[k] && m_program.name == known[k].program && m_program.state == known[k].state)
      std::cout << "known fault no longer met (clear it from the table): " << known[k].item << "\n";
}

// ---------------------------------------------------------------------------

Modals::Modals(Sweep *sweep) : m_sweep(sweep), m_prev(NxGetModalHook()) { NxSetModalHook(this); }
Modals::~Modals() { NxSetModalHook(m_prev); }

// Starts a new round of OK answers. The names are forgotten, so a dialog answered in an earlier
// round gets its OK again.
void Modals::AnswerOkAt(int depth)
{
  answerOkAt = depth;
  m_answeredOk.clear();
}

std::vector<std::string> Modals::TakeFaults()
{
  std::vector<std::string> out;
  out.swap(m_faults);
  return out;
}

namespace {

bool Usable(CWnd *c) { return c && c->m_hWnd && c->IsWindowVisible() && c->IsWindowEnabled(); }

// The control of id on the window (a sheet's active page first), without failing a test when there is none.
CWnd *Control(CWnd *wnd, int id)
{
  if (auto *sheet = dynamic_cast<CPropertySheet *>(wnd))
    if (CPropertyPage *page = sheet->GetActivePage())
      if (CWnd *c = page->GetDlgItem(id); Usable(c))
        return c;
  // Children also gives nested controls, which may carry the same id, so the parent has to be the
  // window itself.
  for (HWND h : Children(wnd)) {
    CWnd *c = CWnd::FromHandle(h);
    if (c && c->GetDlgCtrlID() == id && c->GetParent() == wnd && c->IsWindowVisible())
      return c;
  }
  // May give a hidden or greyed control or none, which is why callers test the result with Usable.
  return wnd->GetDlgItem(id);
}

bool IsOpen(CWnd *wnd)
{
  NxDialogDriver d(wnd);
  return d.IsOpen();
}

}  // namespace

// True means that the dialog was a file or print dialog and has been answered here, so the caller
// does nothing more. Print Setup gives false and is left to the caller.
bool LeaveFileOrPrintDialog(CWnd *wnd)
{
  NxDialogDriver d(wnd);
  if (dynamic_cast<CFileDialog *>(wnd)) {
    d.ChooseFile(nullptr);
    return true;
  }
  if (auto *print = dynamic_cast<CPrintDialog *>(wnd); print && !print->IsSetupOnly()) {
    d.PrintTo(nullptr);
    return true;
  }
  return false;
}

// Tries Cancel if it can be clicked, then the close box if the window still stands. Unlike
// Modals::Close it sends no Esc and records no fault.
void LeaveWindow(CWnd *wnd)
{
  if (LeaveFileOrPrintDialog(wnd))
    return;
  NxDialogDriver d(wnd);
  if (!d.IsOpen())
    return;
  if (CWnd *cancel = wnd->GetDlgItem(IDCANCEL); cancel && cancel->IsWindowVisible() && cancel->IsWindowEnabled())
    NxUiDriver(wnd).Click(IDCANCEL);
  if (d.IsOpen())
    d.CloseBox();
}

// Tries Cancel, Esc and the close box in that order, each only while the window is still open. The
// fault is recorded when all have failed, so a dialog without a Cancel button is fine if Esc
// closes it.
void Modals::Close(CWnd *wnd)
{
  // Print Setup has only settings: its Cancel is the plain one below.
  if (LeaveFileOrPrintDialog(wnd))
    return;
  NxDialogDriver d(wnd);
  if (CWnd *cancel = Control(wnd, IDCANCEL); Usable(cancel)) {
    d.Click(IDCANCEL);
    m_sweep->Settle();
  }
  if (IsOpen(wnd)) {
    // Esc to the control that has the focus when it is one of this
    // window's; else to the window itself (never to the window below).
    CWnd *focus = CWnd::GetFocus();
    CWnd *top = focus;
    // Climbs from the focused control to see whether it lies in wnd. top ends as wnd if it does
    // and as null if not, or if nothing has the focus.
    while (top && top != wnd)
      top = top->GetParent();
    NxFrameDriver keys(nullptr);
    keys.Key(top && focus->m_hWnd ? focus : wnd, VK_ESCAPE);
    m_sweep->Settle();
  }
  if (IsOpen(wnd)) {
    d.CloseBox();
    m_sweep->Settle();
  }
  if (IsOpen(wnd))
    m_faults.push_back("\"" + WindowCaption(wnd) + "\" does not close with Cancel, Esc or its close box");
}

// Called for each modal window in place of a person. It answers OK if this depth is asked for,
// else presses the buttons if the window is new to the sweep, and closes whatever is still open.
// m_depth is 1 for a window opened straight from the frame and grows with each one nested in it.
void Modals::RunModal(CWnd *wnd, UINT templateId)
{
  ++m_count;
  std::string caption = WindowCaption(wnd);
  std::string name = caption.empty() ? "template " + std::to_string(templateId) : caption;
  m_shown.push_back(name);
  ++m_depth;
  if (m_sweep->Prog().underEachWindow) {
    m_sweep->Prog().underEachWindow();
    m_sweep->Settle();
  }
  // OK on a print dialog prints the whole document (a log may hold a
  // million records): the OK pass leaves printing to the printing tests.
  auto *print = dynamic_cast<CPrintDialog *>(wnd);
  // The insert fails when this name has already had its OK in the round. A dialog that opens again
  // after each OK would otherwise never end, so the second time it is cancelled.
  if (m_depth == answerOkAt && !m_answeredOk.insert(name).second) {
    m_sweep->Note("    \"" + name + "\" opened again after its OK: cancelled");
  } else if (m_depth == answerOkAt && !(print && !print->IsSetupOnly())) {
    NxDialogDriver d(wnd);
    if (CWnd *ok = Control(wnd, IDOK); Usable(ok))
      d.Click(IDOK);
    m_sweep->Settle();
  } else if (m_depth <= 2 && dialogSweep && !dynamic_cast<CFileDialog *>(wnd) &&
             !dynamic_cast<CPrintDialog *>(wnd) && m_swept.insert(name).second) {
    // ButtonPreparation looks up a button's step by this template id.
    m_template = templateId;
    SweepDialog(wnd, name);
  }
  if (IsOpen(wnd))
    Close(wnd);
  --m_depth;
}

// Presses the push buttons found in container, a sheet's page or the window itself, while wnd is
// the dialog whose closing ends the round. Check boxes and radio buttons are left alone.
void Modals::PressButtons(CWnd *wnd, CWnd *container, const std::string &name, const Snapshot &start)
{
  std::vector<int> pressed;
  for (HWND h : Children(container)) {
    if (!IsOpen(wnd))
      return;
    auto *button = dynamic_cast<CButton *>(CWnd::FromHandle(h));
    if (!button || !Usable(button))
      continue;
    DWORD type = button->GetStyle() & BS_TYPEMASK;
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)
      continue;
    int id = button->GetDlgCtrlID();
    // OK and Apply write what the dialog holds: the OK pass answers them
    // on an untouched dialog. Cancel closes it at the end; Finish is a
    // wizard's OK. A button without an id of its own cannot be told apart.
    if (id == IDOK || id == IDCANCEL || id == ID_APPLY_NOW || id == ID_WIZFINISH || id == IDYES || id == IDNO ||
        id <= 0 || id == 0xFFFF)
      continue;
    // A click goes by id, so a second control with the same id would only press the first one
    // again.
    if (std::find(pressed.begin(), pressed.end(), id) != pressed.end())
      continue;
    pressed.push_back(id);
    std::string label = current + " > " + name + " > " + Caption(CString(WindowCaption(button).c_str()));
    const size_t popupsBefore = m_sweep->PopupMenus().Count();
    std::string caption = Caption(CString(WindowCaption(button).c_str()));
    if (m_depth == 1 && (caption == "Edit" || caption == "View")) {
      // In an outermost dialog these two buttons act on the chosen row of a list, so they are
      // pressed once per row.
      EditEveryRow(wnd, id, label);
      continue;
    }
    if (!PressButton(wnd, id, label))
      return;
    // A button that offers a menu of kinds (an object manager's New): each
    // kind is picked in turn, its window recorded and closed.
    if (m_sweep->PopupMenus().Count() != popupsBefore) {
      // A copy is needed, because every press below opens the menu again and TrackPopup refills
      // the list being walked. The first press, with pick at 0, only dismissed the menu and so
      // learnt its items.
      std::vector<std::pair<UINT, std::string>> kinds = m_sweep->PopupMenus().LastItems();
      for (auto &[command, caption] : kinds) {
        if (!IsOpen(wnd))
          return;
        m_sweep->PopupMenus().pick = command;
        if (!PressButton(wnd, id, label + " > " + caption))
          return;
      }
    }
  }
  (void)start;
}

// Presses one button and treats it as a step of its own, with snapshots, judging and a fault if
// nothing changed. False means that the dialog has closed and the caller must not touch it again.
bool Modals::PressButton(CWnd *wnd, int id, const std::string &label)
{
  if (const Sweep::DialogStep *prepare = m_sweep->ButtonPreparation(m_template, id)) {
    (*prepare)(wnd);
    m_sweep->Settle();
  }
  Snapshot before = m_sweep->Take(wnd);
  m_sweep->Arm(label);
  NxUiDriver hands(wnd);
  hands.Click(id);
  m_sweep->Settle();
  m_sweep->Disarm();
  if (!IsOpen(wnd)) {
    // A button that answers the dialog (Close, a question's answer) ends it.
    m_sweep->Note("  " + label + ": closed the dialog");
    // The second snapshot takes the frame's picture, as the dialog is gone.
    if (m_sweep->Prog().judge)
      m_sweep->Judge(label, before, m_sweep->Take());
    return false;
  }
  Snapshot after = m_sweep->Take(wnd);
  std::string changes = after.ChangesSince(before);
  m_sweep->Note("  " + label + ": " + (changes.empty() ? "nothing" : changes));
  m_sweep->NoteShown(before, after);
  m_sweep->Judge(label, before, after);
  if (changes.empty())
    m_sweep->AddFault(label, "enabled, but pressing it changes nothing a person can see or a peer can receive");
  return true;
}

// Works on the first visible list box or list control of the window. For each row the button is
// pressed twice: once to sweep the window it opens, and once to answer that window OK untouched
// and check that the data stays.
void Modals::EditEveryRow(CWnd *wnd, int buttonId, const std::string &label)
{
  CWnd *list = nullptr;
  int rows = 0;
  for (HWND h : Children(wnd)) {
    CWnd *c = CWnd::FromHandle(h);
    if (!c || !c->IsWindowVisible())
      continue;
    if (auto *box = dynamic_cast<CListBox *>(c)) {
      list = box;
      rows = box->GetCount();
      break;
    }
    if (auto *view = dynamic_cast<CListCtrl *>(c)) {
      list = view;
      rows = view->GetItemCount();
      break;
    }
  }
  // Without a list or without rows the button is still pressed once, like any other.
  if (!list || rows == 0) {
    PressButton(wnd, buttonId, label);
    return;
  }
  NxUiDriver hands(wnd);
  for (int row = 0; row < rows && IsOpen(wnd); ++row) {
    hands.ClickRow(list->GetDlgCtrlID(), row);
    m_sweep->Settle();
    std::string name = label + " (row " + std::to_string(row + 1) + ")";
    if (!PressButton(wnd, buttonId, name))
      return;
    // Opened again and answered OK untouched: nothing may change.
    hands.ClickRow(list->GetDlgCtrlID(), row);
    m_sweep->Settle();
    Snapshot before = m_sweep->Take(wnd);
    // The window the button opens stands one deeper than this dialog: from depth 1, the OK is
    // given at 2.
    AnswerOkAt(m_depth + 1);
    m_sweep->Arm(name + " (OK)");
    hands.Click(buttonId);
    m_sweep->Settle();
    m_sweep->Disarm();
    answerOkAt = 0;
    if (!IsOpen(wnd))
      return;
    Snapshot after = m_sweep->Take(wnd);
    m_sweep->Judge(name + " (OK)", before, after);
    if (std::string lost = DataLost(before.model, after.model); !lost.empty())
      m_sweep->AddFault(name, "OK on the untouched window changed the data: " + lost);
  }
}

// Presses a dialog's buttons, then leaves it with Close and checks that data and files are as they
// were when it opened. Faults go to m_faults, which Pick takes under the item that opened the
// dialog.
void Modals::SweepDialog(CWnd *wnd, const std::string &name)
{
  Snapshot start = m_sweep->Take(wnd);
  if (auto *sheet = dynamic_cast<CPropertySheet *>(wnd)) {
    // Each page is brought to the front before its buttons are pressed, since Usable passes over
    // controls that are not visible. The sheet's own buttons follow after the last page.
    for (int p = 0; p < sheet->GetPageCount() && IsOpen(wnd); ++p) {
      NxDialogDriver d(wnd);
      d.SelectTab(p);
      m_sweep->Settle();
      if (CPropertyPage *page = sheet->GetActivePage())
        PressButtons(wnd, page, name + " > " + WindowCaption(page), start);
    }
    if (IsOpen(wnd))
      PressButtons(wnd, wnd, name, start);
  } else {
    PressButtons(wnd, wnd, name, start);
  }
  // A button has ended the dialog itself, so there is no Cancel whose effect could be checked.
  if (!IsOpen(wnd))
    return;
  Close(wnd);
  m_sweep->Settle();
  Snapshot end = m_sweep->Take();
  if (std::string lost = DataLost(start.model, end.model); !lost.empty())
    m_faults.push_back("\"" + name + "\": Cancel after its buttons left the data changed: " + lost);
  if (end.files != start.files)
    m_faults.push_back("\"" + name + "\": Cancel after its buttons left files changed");
}

}  // namespace sweep
