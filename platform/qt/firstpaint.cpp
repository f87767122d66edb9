#include "platform/qt/firstpaint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/core/msgqueue.h"

#if defined(NX_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

// A window the window system does not show within this is left to its own
// expose: the program goes on rather than hang on a display that is gone.
constexpr int kExposureWaitMs = 500;

// The colour the window's own paint starts from.
QColor FaceOf(QWindow *window)
{
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window)
      return w->palette().color(QPalette::Window);
  return QApplication::palette().color(QPalette::Window);
}

void GroundWindow(QWindow *window)
{
#if defined(NX_HAVE_XCB)
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  if (!connection || !window->winId())
    return;
  QColor face = FaceOf(window);
  uint32_t pixel = (uint32_t(face.red()) << 16) | (uint32_t(face.green()) << 8) | uint32_t(face.blue());
  if (window->format().hasAlpha())
    pixel |= 0xff000000u;
  // Sent before the window is mapped, on the connection that will map it.
  xcb_change_window_attributes(connection, xcb_window_t(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
#else
  (void)window;
#endif
}

// What the program drew goes to the display now, not when the program next
// returns to its event loop (the window system's requests wait in a buffer).
void SendToDisplay()
{
#if defined(NX_HAVE_XCB)
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr)
    xcb_flush(connection);
#endif
}

// Sees every native window made, at the moment its surface exists and
// before it is shown.
class GroundFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *object, QEvent *event) override
  {
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
      if (auto *window = qobject_cast<QWindow *>(object))
        GroundWindow(window);
    return false;
  }
};

}  // namespace

void NxQtInstallWindowGround()
{
  static GroundFilter *filter = nullptr;
  if (filter || !QCoreApplication::instance())
    return;
  filter = new GroundFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

bool NxAwaitExposure(QWidget *top)
{
  QWindow *window = top && top->isVisible() ? top->windowHandle() : nullptr;
  if (!window)
    return false;
  if (window->isExposed())
    return true;
  QPointer<QWidget> activeBefore = QApplication::activeWindow();
  {
    // Only Qt's own events: the program's messages, input and sockets wait
    // for the loop the program runs next.
    NxPumpScope scope(0, false);
    QElapsedTimer waited;
    waited.start();
    while (!window->isExposed() && top->isVisible() && waited.elapsed() < kExposureWaitMs) {
      QTimer bound;
      bound.setSingleShot(true);
      bound.start(int(kExposureWaitMs - waited.elapsed()));
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                      QEventLoop::WaitForMoreEvents);
    }
  }
  // A window shown without taking activation leaves it where it was (a
  // platform that hands it to every window shown is corrected).
  if (top->testAttribute(Qt::WA_ShowWithoutActivating) && activeBefore && activeBefore != top &&
      QApplication::activeWindow() == top)
    QApplication::setActiveWindow(activeBefore);
  // A delivery the wait held back is asked for again, for the loop around.
  NxQueueWake();
  return window->isExposed();
}

void NxPaintShownNow(QWidget *w)
{
  if (!w || !NxAwaitExposure(w->window()))
    return;
  w->repaint();
  SendToDisplay();
}
