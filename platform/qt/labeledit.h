// What the list and tree views share (internal to platform/qt; includes Qt):
// the edit over a label and the colour conversion their painting uses.
#pragma once

#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QRgb>

#include <functional>
#include <string>
#include <utility>

#include "platform/qt/ctlinternal.h"

namespace nxview {

// The edit over a label: Enter or leaving it ends the edit with the text,
// Escape cancels it.
class LabelEditor : public QLineEdit {
public:
  LabelEditor(QWidget *parent, std::function<void(bool)> done) : QLineEdit(parent), m_done(std::move(done)) {}
  void Finish(bool accept)
  {
    if (m_finished)
      return;
    m_finished = true;
    m_done(accept);
  }

protected:
  void keyPressEvent(QKeyEvent *event) override
  {
    if (event->key() == Qt::Key_Escape)
      Finish(false);
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
      Finish(true);
    else
      QLineEdit::keyPressEvent(event);
  }
  void focusOutEvent(QFocusEvent *event) override
  {
    QLineEdit::focusOutEvent(event);
    Finish(true);
  }

private:
  std::function<void(bool)> m_done;
  bool m_finished = false;
};

// Opens the edit over a label at rect (in parent's coordinates) with text.
// Its end reaches view->EndEdit through the queue, so that the editor never
// deletes itself inside its own key or focus handler.
template <class View>
LabelEditor *OpenLabelEditor(View *view, QWidget *parent, const QRect &rect, const std::string &text)
{
  QPointer<View> self(view);
  auto *editor = new LabelEditor(parent, [self](bool accept) {
    if (self)
      QMetaObject::invokeMethod(
          self,
          [self, accept] {
            if (self)
              self->EndEdit(accept);
          },
          Qt::QueuedConnection);
  });
  editor->setGeometry(rect);
  editor->setText(NxQStr(text.c_str()));
  editor->selectAll();
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
  return editor;
}

inline QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace nxview
