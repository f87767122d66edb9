#include "platform/qt/qtqueue.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdlib>

#include "platform/core/msgqueue.h"

namespace {

QEventLoop::ProcessEventsFlags flagsFor(UINT mask) {
  QEventLoop::ProcessEventsFlags f = QEventLoop::AllEvents;
  if (!(mask & NX_MSG_INPUT)) f |= QEventLoop::ExcludeUserInputEvents;
  return f;
}

class QtDriver : public NxQueueDriver {
public:
  void Poll(UINT mask) override {
    if (!onUiThread()) return;
    // Qt's handlers post to our queue; our own loop dispatches what it allows.
    NxPumpScope scope(mask);
    QCoreApplication::processEvents(flagsFor(mask));
  }

  void Wait(UINT mask, int64_t timeoutMs) override {
    if (!onUiThread()) return;
    NxPumpScope scope(mask);
    QTimer timer;
    if (timeoutMs >= 0) {
      timer.setSingleShot(true);
      timer.start(int(timeoutMs > 0x7fffffff ? 0x7fffffff : timeoutMs));
    }
    QCoreApplication::processEvents(flagsFor(mask) | QEventLoop::WaitForMoreEvents);
  }

  void Wake() override {
    if (QAbstractEventDispatcher *d = m_dispatcher.load()) d->wakeUp();
  }

  void Posted() override {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || m_drainQueued.exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [this] {
          m_drainQueued = false;
          NxDrainForeign();
        },
        Qt::QueuedConnection);
  }

  void attach() {
    QCoreApplication *app = QCoreApplication::instance();
    m_dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
  }

private:
  static bool onUiThread() {
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
  }
  std::atomic<QAbstractEventDispatcher *> m_dispatcher{nullptr};
  std::atomic<bool> m_drainQueued{false};
};

QtDriver g_driver;
bool g_installed = false;

}  // namespace

void NxQtInstallQueueDriver() {
  if (!QCoreApplication::instance()) return;
  g_driver.attach();
  if (!g_installed) {
    g_installed = true;
    NxSetQueueDriver(&g_driver);
  }
}

void NxQtEnsureApplication() {
  if (!QCoreApplication::instance()) {
    if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "nexora";
    static char *argv[] = {name, nullptr};
    // Widgets need the full application object; it also serves non-GUI use.
    new QApplication(argc, argv);
  }
  NxQtInstallQueueDriver();
}
