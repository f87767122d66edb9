#include "platform/qt/qtqueue.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <cstdlib>

#include "platform/core/clock.h"
#include "platform/core/idlerun.h"
#include "platform/core/msgqueue.h"
#include "platform/core/timers.h"
#include "platform/qt/firstpaint.h"

namespace {

QEventLoop::ProcessEventsFlags flagsFor(UINT mask)
{
  QEventLoop::ProcessEventsFlags f = QEventLoop::AllEvents;
  if (!(mask & NX_MSG_INPUT))
    f |= QEventLoop::ExcludeUserInputEvents;
  return f;
}

class QtDriver : public NxQueueDriver {
public:
  void Poll(UINT mask) override
  {
    if (!onUiThread())
      return;
    // Qt's handlers post to our queue; our own loop dispatches what it allows.
    NxPumpScope scope(mask);
    QCoreApplication::processEvents(flagsFor(mask));
  }

  void Wait(UINT mask, int64_t timeoutMs) override
  {
    if (!onUiThread())
      return;
    NxPumpScope scope(mask);
    QTimer timer;
    if (timeoutMs >= 0) {
      timer.setSingleShot(true);
      timer.start(int(timeoutMs > 0x7fffffff ? 0x7fffffff : timeoutMs));
    }
    QCoreApplication::processEvents(flagsFor(mask) | QEventLoop::WaitForMoreEvents);
  }

  void Wake() override
  {
    if (QAbstractEventDispatcher *d = m_dispatcher.load())
      d->wakeUp();
    // A clock move or a new timer may make a timer due inside a foreign loop.
    Posted();
  }

  void Posted() override
  {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || m_drainQueued.exchange(true))
      return;
    QMetaObject::invokeMethod(
        app, [this] { drain(); }, Qt::QueuedConnection);
  }

  void attach()
  {
    QCoreApplication *app = QCoreApplication::instance();
    m_dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
  }

private:
  // Runs on the UI thread: delivers what a foreign loop may see, then keeps
  // our timers alive there by waking up when the next one is due.
  void drain()
  {
    m_drainQueued = false;
    NxDrainForeign();
    if (!NxDrainAllowed() || !(NxDrainAllowed() & NX_MSG_TIMER) || NxGetClock()->IsManual())
      return;
    int64_t due = NxTimersNextDue();
    if (due < 0)
      return;
    if (!m_timerWake) {
      m_timerWake = new QTimer(QCoreApplication::instance());
      m_timerWake->setSingleShot(true);
      QObject::connect(m_timerWake, &QTimer::timeout, [this] { drain(); });
    }
    int64_t wait = due - NxNowMs();
    m_timerWake->start(int(wait < 0 ? 0 : wait > 0x7fffffff ? 0x7fffffff : wait));
  }

  QTimer *m_timerWake = nullptr;
  static bool onUiThread()
  {
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
  }
  std::atomic<QAbstractEventDispatcher *> m_dispatcher{nullptr};
  std::atomic<bool> m_drainQueued{false};
};

QtDriver g_driver;
bool g_installed = false;

// Counts the person's input as Qt delivers it to any widget: the widgets
// handle a click or a key themselves, so no message of ours tells the loop
// that its idle work (the bars' update handlers) has something new to show.
class InputWatch : public QObject {
public:
  bool eventFilter(QObject *, QEvent *e) override
  {
    if (e->spontaneous()) {
      switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
        NxNoteInput();
        break;
      default:
        break;
      }
    }
    return false;
  }
};

}  // namespace

void NxQtInstallQueueDriver()
{
  if (!QCoreApplication::instance())
    return;
  g_driver.attach();
  if (!g_installed) {
    g_installed = true;
    NxSetQueueDriver(&g_driver);
  }
  static QPointer<InputWatch> watch;
  if (!watch) {
    watch = new InputWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
  }
}

void NxQtEnsureApplication()
{
  if (!QCoreApplication::instance()) {
    if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "nexora";
    static char *argv[] = {name, nullptr};
    // Widgets need the full application object; it also serves non-GUI use.
    new QApplication(argc, argv);
    // The raster engine hands a fill or blend of more than about a hundred
    // lines to the global thread pool in slices and waits for them. On these
    // programs' windows such a paint (a group box's frame, a window's
    // picture) is short, and waking a thread per slice costs more than the
    // split saves: with one worker a command sweep takes half the system
    // time and a tenth less CPU, in the same wall time.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
  }
  NxQtInstallQueueDriver();
  NxQtInstallWindowGround();
}
