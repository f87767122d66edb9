#include "platform/qt/qtmsgbox.h"
#include "platform/core/takebackbox.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/wininternal.h"

namespace {

// The window a box stands over: the innermost modal window of ours that
// stands (a box told while a sheet or a wizard stands belongs to it, even
// when the window manager has made the main window active meanwhile, as it
// does when a window over the sheet closes: parented to the main window,
// the box would raise it over the sheet, hiding the sheet until its OK),
// else the active one while it is a live window of ours, else the main
// window, else none. A destroyed window's widget lingers until its deferred
// deletion and must never become a parent: it would take the box with it.
QWidget *BoxParent()
{
  if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible() && NxRecOf(modal))
    return modal;
  if (QWidget *active = QApplication::activeWindow(); active && NxRecOf(active))
    return active;
  CWnd *main = AfxGetMainWnd();
  if (main && main->m_hWnd && main->m_hWnd->widget)
    return main->m_hWnd->widget->window();
  return nullptr;
}

// The box wraps its text at spaces only: a run of characters without one (a
// server's reason of a megabyte on one line) would run past the box's edge
// and hide the "..." that says it was cut. Such a run is broken into lines
// of kLongestRun characters.
constexpr int kLongestRun = 100;

QString BrokenForTheBox(const QString &text)
{
  QString out;
  out.reserve(text.size() + text.size() / kLongestRun);
  int run = 0;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isSpace()) {
      run = 0;
    } else if (run >= kLongestRun && !c.isLowSurrogate()) {
      out += QChar('\n');
      run = 0;
    }
    out += c;
    if (!c.isSpace() && !c.isLowSurrogate())
      ++run;
  }
  return out;
}

// A long report: the box's label gives its place to a read-only field
// that holds the whole text and scrolls, at most about half the screen.
void ScrollTheText(QMessageBox &box, const QString &text)
{
  auto *label = box.findChild<QLabel *>("qt_msgbox_label");
  auto *grid = qobject_cast<QGridLayout *>(box.layout());
  int index = label && grid ? grid->indexOf(label) : -1;
  if (index < 0)
    return;
  int row = 0, column = 0, rows = 1, columns = 1;
  grid->getItemPosition(index, &row, &column, &rows, &columns);
  auto *field = new QPlainTextEdit(&box);
  field->setObjectName("nx_msgbox_report");
  field->setReadOnly(true);
  field->setPlainText(text);
  field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  const QRect screen = box.screen() ? box.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const QFontMetrics metrics(field->font());
  field->setMinimumSize(std::min(metrics.averageCharWidth() * 80, screen.width() * 2 / 3),
                        std::min(metrics.lineSpacing() * 24, screen.height() / 2));
  label->hide();
  grid->addWidget(field, row, column, rows, columns);
}

struct ButtonMap {
  QMessageBox::StandardButton qt;
  int id;
};

class QtMessageBoxService : public NxMessageBoxService, public NxStandingBoxes {
public:
  void CloseOpenBoxes() override
  {
    // Innermost first; each exec returns once the handler that ended them does.
    std::vector<QPointer<QMessageBox>> open = m_open;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (*it)
        (*it)->reject();
  }

  size_t OpenBoxCount() override { return m_open.size(); }
  void CloseBoxesFrom(size_t depth) override
  {
    // Innermost first, down to the one taken back.
    std::vector<QPointer<QMessageBox>> open = m_open;
    for (size_t i = open.size(); i > depth; --i)
      if (open[i - 1])
        open[i - 1]->reject();
  }

  int Show(const char *text, const char *caption, UINT type) override { return show(text, caption, type, false); }
  int ShowWhole(const char *text, const char *caption, UINT type) override
  {
    // What fits a box is shown as a box; longer, the box holds it in a
    // field that scrolls, so that the box stays on the screen.
    return show(text, caption, type, NxBoxShownText(text) != (text ? text : ""));
  }

private:
  int show(const char *text, const char *caption, UINT type, bool scrolls)
  {
    // The box lives on the heap: its parent may still go while it is open
    // (the loop below runs deferred deletions), and a parent deletes its
    // children. The guard tells whether it is still ours to delete.
    QPointer<QMessageBox> guard = new QMessageBox(BoxParent());
    QMessageBox &box = *guard;
    box.setWindowTitle(QString::fromLocal8Bit(caption ? caption : ""));
    // Some texts come from the server (its error-text): show them as written,
    // never as markup that would be rendered.
    box.setTextFormat(Qt::PlainText);
    box.setText(BrokenForTheBox(QString::fromLocal8Bit(text ? text : "")));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    static const ButtonMap all[] = {
        {QMessageBox::Ok, IDOK},       {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Abort, IDABORT},
        {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}, {QMessageBox::Yes, IDYES},
        {QMessageBox::No, IDNO},
    };
    // The buttons in the order the button set lists them.
    static const int order[][3] = {
        {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},   {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0}};
    UINT set = type & MB_TYPEMASK;
    if (set > MB_RETRYCANCEL)
      set = MB_OK;
    int def = NxDefaultButton(type);
    for (int id : order[set]) {
      for (const ButtonMap &b : all) {
        if (b.id != id || !id)
          continue;
        QPushButton *button = box.addButton(b.qt);
        if (id == def)
          box.setDefaultButton(button);
      }
    }
    // Last, once the icon has laid the box out for good.
    if (scrolls)
      ScrollTheText(box, QString::fromLocal8Bit(text ? text : ""));
    // A foreign loop: queued messages (socket notices, timers) still arrive.
    NxPumpScope scope(NX_MSG_ALL, false);
    m_open.push_back(guard);
    box.exec();
    m_open.pop_back();
    if (NxMessageBoxesEnded()) {
      if (guard)
        delete guard.data();
      return NxDismissButton(type);
    }
    int answer = 0;
    if (guard) {
      QAbstractButton *clicked = box.clickedButton();
      for (const ButtonMap &b : all)
        if (clicked && box.standardButton(clicked) == b.qt)
          answer = b.id;
      delete guard.data();
    }
    if (answer)
      return answer;
    // Closed without a button (Escape): Cancel when offered, else the default.
    return NxButtonOffered(type, IDCANCEL) ? IDCANCEL : def;
  }

  std::vector<QPointer<QMessageBox>> m_open;
};

QtMessageBoxService g_service;

}  // namespace

void NxQtInstallMessageBoxService() { NxSetMessageBoxService(&g_service); }
