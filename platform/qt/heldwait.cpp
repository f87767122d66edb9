#include "platform/qt/heldwait.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/afxids.h"
#include "platform/qt/frame.h"
#include "platform/qt/toolbar.h"
#include "platform/qt/wininternal.h"

namespace {

NxInputHold *g_hold = nullptr;
NxHeldWaitHook *g_hook = nullptr;
int64_t g_hookDeadline = -1;

// What the held wait dispatches itself; the person's input comes through
// Qt's event processing, where the filter below lets only the admitted in.
constexpr UINT kWaitClasses = NX_MSG_SOCKET | NX_MSG_TIMER | NX_MSG_PAINT;

bool IsInput(QEvent::Type type)
{
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::ContextMenu:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
    return true;
  default:
    return false;
  }
}

class HoldFilter : public QObject {
public:
  bool eventFilter(QObject *object, QEvent *event) override;
};

}  // namespace

struct NxInputHold::Impl {
  std::vector<QPointer<QWidget>> windows;
  std::vector<UINT> commands;
  // The frames whose close is taken as an admitted command.
  std::vector<QPointer<QWidget>> closingFrames;
  // The controls on the frames' tool bars (a combo box) greyed by the hold.
  std::vector<QPointer<QWidget>> greyed;

  bool AdmitsInput(const QWidget *w) const
  {
    // The menus: the menu bar's titles and the menus they open.
    if (qobject_cast<const QMenu *>(w) || qobject_cast<const QMenuBar *>(w))
      return true;
    for (const QPointer<QWidget> &a : windows)
      if (a && (a == w || a->isAncestorOf(w)))
        return true;
    return false;
  }
  bool AdmitsClose(const QWidget *top) const
  {
    for (const QPointer<QWidget> &a : windows)
      if (a && a->window() == top)
        return true;
    return false;
  }
};

namespace {

bool HoldFilter::eventFilter(QObject *object, QEvent *event)
{
  if (!g_hold || !object->isWidgetType())
    return false;
  auto *w = static_cast<QWidget *>(object);
  const NxInputHold::Impl &hold = *g_hold->Admitted();
  // A modal window opened inside the hold (a question the wait asks) runs
  // a loop of its own that the job waits on: it and its pop-ups take input,
  // and it closes when answered.
  const QWidget *top = w->window();
  if (top->isModal() || (top->windowFlags() & Qt::Popup) == Qt::Popup)
    return false;
  if (event->type() == QEvent::Close) {
    // Only the program's own windows are kept open.
    if (!w->isWindow() || !NxRecOf(w) || hold.AdmitsClose(w))
      return false;
    event->ignore();
    // A frame whose close ends the hold closes once the wait is over (asked
    // twice, it is posted once). It is posted as the close itself, a
    // command, which a job's own pumping between its pages leaves for the
    // program's loop: run inside the job, it would free the window the job
    // draws.
    CWnd *owner = NxRecOf(w)->owner;
    const bool ends = std::any_of(hold.closingFrames.begin(), hold.closingFrames.end(),
                                  [w](const QPointer<QWidget> &f) { return f == w; });
    if (ends && owner && !g_hold->Ended()) {
      owner->PostMessage(WM_CLOSE, 0, 0);
      g_hold->End();
    }
    return true;
  }
  if (!event->spontaneous() || !IsInput(event->type()))
    return false;
  return !hold.AdmitsInput(w);
}

// The tool bars of the program's frames, each with its frame.
template <class Fn> void ForEachToolBar(Fn fn)
{
  if (!QCoreApplication::instance())
    return;
  for (QWidget *top : QApplication::topLevelWidgets()) {
    NxWindowRec *rec = NxRecOf(top);
    auto *frame = rec ? DYNAMIC_DOWNCAST(CFrameWnd, rec->owner) : nullptr;
    if (!frame || !frame->m_hWnd)
      continue;
    std::vector<NxWindowRec *> children = frame->m_hWnd->children;
    for (NxWindowRec *c : children)
      if (auto *bar = c ? DYNAMIC_DOWNCAST(CToolBar, c->owner) : nullptr; bar && c->widget)
        fn(frame, bar, c);
  }
}

void InstallFilter()
{
  static QPointer<HoldFilter> filter;
  if (filter || !QCoreApplication::instance())
    return;
  filter = new HoldFilter;
  filter->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace

NxInputHold::NxInputHold() : NxInputHold(KeepBars{}) { GreyToolBars(); }

NxInputHold::NxInputHold(KeepBars) : m_impl(std::make_unique<Impl>()), m_prev(g_hold)
{
  InstallFilter();
  g_hold = this;
}

NxInputHold::~NxInputHold()
{
  if (g_hold == this)
    g_hold = m_prev;
  // The bars show their commands' states again (an outer hold's greying stays).
  for (const QPointer<QWidget> &w : m_impl->greyed)
    if (w)
      w->setEnabled(true);
  ForEachToolBar([](CFrameWnd *frame, CToolBar *bar, NxWindowRec *) { bar->OnUpdateCmdUI(frame, TRUE); });
}

bool NxInputHold::GreysToolBars() const { return m_greys || (m_prev && m_prev->GreysToolBars()); }

void NxInputHold::GreyToolBars()
{
  m_greys = true;
  // A click on the tool bars is dropped while the hold lasts: their buttons
  // show greyed, as the menus' items do, but for the commands the hold
  // admits; so do the controls the bars hold.
  ForEachToolBar([this](CFrameWnd *frame, CToolBar *bar, NxWindowRec *rec) {
    bar->OnUpdateCmdUI(frame, TRUE);
    for (QObject *child : rec->widget->children()) {
      auto *w = qobject_cast<QWidget *>(child);
      if (!w || qobject_cast<QToolButton *>(w) || !w->isEnabled())
        continue;
      w->setEnabled(false);
      m_impl->greyed.emplace_back(w);
    }
  });
}

void NxInputHold::AdmitWindow(CWnd *wnd)
{
  if (wnd && wnd->m_hWnd && wnd->m_hWnd->widget)
    m_impl->windows.emplace_back(wnd->m_hWnd->widget);
}

void NxInputHold::AdmitFrameClose(CWnd *frame)
{
  if (frame && frame->m_hWnd && frame->m_hWnd->widget)
    m_impl->closingFrames.emplace_back(frame->m_hWnd->widget);
}

void NxInputHold::AdmitCommand(UINT id)
{
  m_impl->commands.push_back(id);
  // Admitted after the hold was made: its button shows again as its update handler says.
  if (g_hold == this && GreysToolBars())
    ForEachToolBar([](CFrameWnd *frame, CToolBar *bar, NxWindowRec *) { bar->OnUpdateCmdUI(frame, TRUE); });
}

bool NxInputHold::AdmitsCommand(UINT id) const
{
  return std::find(m_impl->commands.begin(), m_impl->commands.end(), id) != m_impl->commands.end();
}

void NxInputHold::End()
{
  const bool first = !m_ended;
  m_ended = true;
  NxQueueWake();
  if (first && m_onEnd)
    m_onEnd();
}

NxInputHold *NxInputHold::Current() { return g_hold; }

namespace {

// One round of a wait held by hold (null: a wait that holds nothing, whose
// person's input stays queued). The test's hook sees every round that has
// nothing to do but wait, held or not, with the round's deadline: a wait
// before the main window shows (a start's requests) or under a dialog is
// driven the same way as one the person may end. endsAtQuit: a quit
// posted ends the wait.
BOOL WaitRound(NxInputHold *hold, bool endsAtQuit, int64_t deadlineMs)
{
  auto over = [hold, endsAtQuit] { return (endsAtQuit && NxQuitPosted()) || (hold && hold->Ended()); };
  if (over())
    return FALSE;
  // With a hold the person's input is processed too; its filter lets in
  // only what the hold admits.
  const UINT classes = hold ? kWaitClasses | NX_MSG_INPUT : kWaitClasses;
  if (NxPumpMessage(classes))
    return !over();
  if (g_hook) {
    NxPumpScope scope(classes);
    const int64_t outer = g_hookDeadline;
    g_hookDeadline = deadlineMs;
    g_hook->Waiting();
    g_hookDeadline = outer;
    if (over() || NxHasMessage(classes))
      return !over();
  }
  const int64_t soon = NxNowMs() + 50;
  NxWaitMessage(classes, deadlineMs >= 0 && deadlineMs < soon ? deadlineMs : soon);
  return !over();
}

}  // namespace

BOOL NxHeldWaitStep(int64_t deadlineMs) { return WaitRound(g_hold, true, deadlineMs); }

void NxSetHeldWaitHook(NxHeldWaitHook *hook) { g_hook = hook; }
NxHeldWaitHook *NxGetHeldWaitHook() { return g_hook; }
int64_t NxHeldWaitDeadline() { return g_hookDeadline; }

NxEndableWaitHold::NxEndableWaitHold()
{
  if (!QCoreApplication::instance() || QApplication::activeModalWidget())
    return;
  CWnd *main = AfxGetMainWnd();
  if (!main || !main->m_hWnd || !main->m_hWnd->widget || !main->m_hWnd->widget->isVisible())
    return;
  m_hold = std::make_unique<NxInputHold>(NxInputHold::KeepBars{});
  m_hold->AdmitCommand(ID_APP_EXIT);
  m_hold->AdmitFrameClose(main);
  m_greyAt = NxNowMs() + kGreyAfterMs;
}

NxEndableWaitHold::~NxEndableWaitHold() = default;

BOOL NxEndableWaitHold::Step(int64_t deadlineMs)
{
  if (!m_hold)
    return WaitRound(nullptr, false, deadlineMs);
  if (m_greyAt >= 0 && NxNowMs() >= m_greyAt) {
    m_greyAt = -1;
    if (NxInputHold::Current() == m_hold.get())
      m_hold->GreyToolBars();
  }
  if (m_greyAt >= 0 && (deadlineMs < 0 || m_greyAt < deadlineMs))
    deadlineMs = m_greyAt;
  return NxHeldWaitStep(deadlineMs);
}
