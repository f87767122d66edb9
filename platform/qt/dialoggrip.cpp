// A top-level dialog a person can resize: Qt's size grip in the bottom right
// corner (the desktop's frame may offer its own edges as well), kept there as
// the window's size changes, and the window no smaller than it was made.
#include <QEvent>
#include <QSizeGrip>
#include <QWidget>

#include "platform/qt/wininternal.h"

namespace {

// Keeps the grip in the window's corner, above the controls there.
class GripKeeper : public QObject {
public:
  GripKeeper(QWidget *window, QSizeGrip *grip) : QObject(window), m_window(window), m_grip(grip) { Place(); }

  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
      Place();
    return false;
  }

private:
  void Place()
  {
    QSize size = m_grip->sizeHint();
    m_grip->setGeometry(m_window->width() - size.width(), m_window->height() - size.height(), size.width(),
                        size.height());
    m_grip->raise();
  }

  QWidget *m_window;
  QSizeGrip *m_grip;
};

}  // namespace

void NxMakeDialogResizable(HWND h)
{
  if (!h || !h->widget || !h->topLevel)
    return;
  QWidget *window = h->widget;
  if (window->findChild<QSizeGrip *>(QString(), Qt::FindDirectChildrenOnly))
    return;
  // The size it was made at holds every control where its template put it.
  window->setMinimumSize(window->size());
  auto *grip = new QSizeGrip(window);
  window->installEventFilter(new GripKeeper(window, grip));
  grip->show();
}
