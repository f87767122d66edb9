/*
 * Counts paints per top-level window and remembers the text each label had when last painted,
 * through an event filter on the application that works for the life of the watch.
 */
#include "platform/test/paintwatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <map>

#include "platform/qt/wininternal.h"

struct NxPaintWatch::Impl : QObject {
  std::map<const QWidget *, int> paints;
  std::map<const QWidget *, QString> texts;

  bool eventFilter(QObject *object, QEvent *event) override
  {
    // The type check makes the cast below valid. Paints of child widgets count towards their
    // top-level window, and only while that window is exposed on screen.
    if (event->type() == QEvent::Paint && object->isWidgetType()) {
      QWidget *top = static_cast<QWidget *>(object)->window();
      QWindow *handle = top ? top->windowHandle() : nullptr;
      if (handle && handle->isExposed()) {
        ++paints[top];
        if (auto *label = qobject_cast<QLabel *>(object))
          texts[label] = label->text();
      }
    }
    // False lets the event go on to its widget; true would stop the painting being watched.
    return false;
  }
};

NxPaintWatch::NxPaintWatch() : m_impl(std::make_unique<Impl>())
{
  if (QCoreApplication *app = QCoreApplication::instance())
    app->installEventFilter(m_impl.get());
}

NxPaintWatch::~NxPaintWatch()
{
  if (QCoreApplication *app = QCoreApplication::instance())
    app->removeEventFilter(m_impl.get());
}

int NxPaintWatch::Paints(CWnd *wnd) const
{
  QWidget *widget = wnd && wnd->m_hWnd ? wnd->m_hWnd->widget : nullptr;
  auto found = widget ? m_impl->paints.find(widget->window()) : m_impl->paints.end();
  return found == m_impl->paints.end() ? 0 : found->second;
}

CString NxPaintWatch::PaintedText(CWnd *control) const
{
  QWidget *widget = control && control->m_hWnd ? control->m_hWnd->widget : nullptr;
  auto found = widget ? m_impl->texts.find(widget) : m_impl->texts.end();
  // This is the text at the last paint, so a label changed since then still gives its old one.
  return found == m_impl->texts.end() ? CString() : CString(found->second.toStdString().c_str());
}
