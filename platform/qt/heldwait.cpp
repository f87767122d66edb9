#include "platform/qt/heldwait.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/wininternal.h"

namespace {

NxInputHold *g_hold = nullptr;
NxHeldWaitHook *g_hook = nullptr;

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
    return true;
  }
  if (!event->spontaneous() || !IsInput(event->type()))
    return false;
  return !hold.AdmitsInput(w);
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

NxInputHold::NxInputHold() : m_impl(std::make_unique<Impl>()), m_prev(g_hold)
{
  InstallFilter();
  g_hold = this;
}

NxInputHold::~NxInputHold()
{
  if (g_hold == this)
    g_hold = m_prev;
}

void NxInputHold::AdmitWindow(CWnd *wnd)
{
  if (wnd && wnd->m_hWnd && wnd->m_hWnd->widget)
    m_impl->windows.emplace_back(wnd->m_hWnd->widget);
}

void NxInputHold::AdmitCommand(UINT id) { m_impl->commands.push_back(id); }

bool NxInputHold::AdmitsCommand(UINT id) const
{
  return std::find(m_impl->commands.begin(), m_impl->commands.end(), id) != m_impl->commands.end();
}

void NxInputHold::End()
{
  m_ended = true;
  NxQueueWake();
}

NxInputHold *NxInputHold::Current() { return g_hold; }

BOOL NxHeldWaitStep()
{
  NxInputHold *hold = g_hold;
  auto over = [hold] { return NxQuitPosted() || (hold && hold->Ended()); };
  if (over())
    return FALSE;
  // With a hold the person's input is processed too; its filter lets in
  // only what the hold admits.
  const UINT classes = hold ? kWaitClasses | NX_MSG_INPUT : kWaitClasses;
  if (NxPumpMessage(classes))
    return !over();
  if (g_hook) {
    NxPumpScope scope(classes);
    g_hook->Waiting();
    if (over() || NxHasMessage(classes))
      return !over();
  }
  NxWaitMessage(classes, NxNowMs() + 50);
  return !over();
}

void NxSetHeldWaitHook(NxHeldWaitHook *hook) { g_hook = hook; }
NxHeldWaitHook *NxGetHeldWaitHook() { return g_hook; }
