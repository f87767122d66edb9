#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

#include "platform/core/msgbox.h"
#include "platform/qt/frame.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/wininternal.h"

namespace {

// A warning box as a person meets it: its frame, its OK and the screen it
// stands on, read while it is open.
struct WarningBoxSeen {
  QRect box, ok, screen;
  // Reads the open box b; its OK, for the caller to press.
  QPushButton *Read(QMessageBox *b)
  {
    box = b->frameGeometry();
    QPushButton *button = static_cast<QPushButton *>(b->button(QMessageBox::Ok));
    ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    screen = b->screen()->availableGeometry();
    return button;
  }
  // The box stays on the screen, with its OK there to press.
  void ExpectOnTheScreen() const
  {
    EXPECT_TRUE(screen.contains(ok)) << "OK at " << ok.y() << " of a screen " << screen.height() << " high";
    EXPECT_LE(box.height(), screen.height());
  }
};

}  // namespace

TEST(QtMessageBox, ShowsTextButtonsAndIconAndReturnsTheClickedButton) {
  NxQtEnsureApplication();
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  NxSetMessageBoxCaption("Rulewright");
  QString seenText, seenTitle;
  int buttons = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool defaultIsNo = false;
  QTimer::singleShot(0, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(nullptr, box);
    seenText = box->text();
    seenTitle = box->windowTitle();
    buttons = int(box->buttons().size());
    icon = box->icon();
    defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(IDNO, AfxMessageBox("Delete the object?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ("Delete the object?", seenText.toStdString());
  EXPECT_EQ("Rulewright", seenTitle.toStdString());
  EXPECT_EQ(2, buttons);
  EXPECT_EQ(QMessageBox::Question, icon);
  EXPECT_TRUE(defaultIsNo);
  NxSetMessageBoxService(previous);
}

// Texts come from the server too (its error-text): markup in them is shown as
// written, never rendered, as the system's boxes do.
TEST(QtMessageBox, TextIsShownAsPlainText) {
  NxQtEnsureApplication();
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  Qt::TextFormat format = Qt::RichText;
  QString shown;
  QTimer::singleShot(0, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(nullptr, box);
    auto *label = box->findChild<QLabel *>("qt_msgbox_label");
    ASSERT_NE(nullptr, label);
    format = label->textFormat();
    shown = label->text();
    box->button(QMessageBox::Ok)->click();
  });
  const char *text = "<b>Access denied</b> <img src=\"/etc/passwd\">";
  EXPECT_EQ(IDOK, AfxMessageBox(text, MB_OK | MB_ICONWARNING));
  EXPECT_EQ(Qt::PlainText, format);
  EXPECT_EQ(text, shown.toStdString());
  NxSetMessageBoxService(previous);
}

// A destroyed window's widget waits for its deferred deletion, which the box's
// own loop carries out; while it waits it may still be the active window. Were
// the box its child, the frame would delete the box along with itself. And a
// window destroyed while a box over it is open takes the box with it: the
// caller gets the answer of a box closed without a button.
TEST(QtMessageBox, OutlivesTheWindowsItStandsOver) {
  NxQtEnsureApplication();
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  auto countBoxes = [] {
    int n = 0;
    for (QWidget *w : QApplication::allWidgets()) n += qobject_cast<QMessageBox *>(w) != nullptr;
    return n;
  };
  {
    CFrameWnd gone;
    ASSERT_TRUE(gone.Create(nullptr, "Gone", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100)));
    QPointer<QWidget> goneWidget = gone.m_hWnd->widget;
    QApplication::setActiveWindow(goneWidget);
    ASSERT_EQ(goneWidget.data(), QApplication::activeWindow());
    gone.DestroyWindow();
    ASSERT_TRUE(goneWidget) << "deleted later, not at once";

    QWidget *goneRaw = goneWidget;
    bool seen = false, overGone = true, overLive = false;
    QTimer::singleShot(0, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, box);
      seen = true;
      QWidget *parent = box->parentWidget();
      overGone = parent == goneRaw;
      overLive = !parent || NxRecOf(parent) != nullptr;
      box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(IDYES, AfxMessageBox("Save changes?", MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(goneWidget) << "the box's loop carried out the deferred deletion";
    EXPECT_FALSE(overGone);
    EXPECT_TRUE(overLive) << "over a live window of ours or over none";
    EXPECT_EQ(0, countBoxes()) << "the box is gone after its answer";
  }
  {
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(nullptr, "Open", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100)));
    QWidget *frameWidget = frame.m_hWnd->widget;
    QApplication::setActiveWindow(frameWidget);
    QWidget *parent = nullptr;
    QTimer::singleShot(0, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, box);
      parent = box->parentWidget();
      // As a connection's close handler might, while the box waits for a click.
      frame.DestroyWindow();
    });
    EXPECT_EQ(IDCANCEL, AfxMessageBox("Continue?", MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(frameWidget, parent) << "a live active window of ours is the box's parent";
    EXPECT_EQ(0, countBoxes());
  }
  NxSetMessageBoxService(previous);
}

// A box told while a modal window of ours stands (a sheet, a wizard) stands
// over that window, even when the main window is the active one (a window
// manager activates it when a window over the sheet closes): over the main
// window, the box would raise it and hide the sheet until the box's OK.
TEST(QtMessageBox, StandsOverTheModalWindowEvenWithTheMainWindowActive) {
  NxQtEnsureApplication();
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  {
    CFrameWnd main;
    ASSERT_TRUE(main.Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200)));
    CFrameWnd sheet;
    ASSERT_TRUE(sheet.Create(nullptr, "Sheet", WS_OVERLAPPEDWINDOW, CRect(20, 20, 200, 100)));
    QWidget *sheetWidget = sheet.m_hWnd->widget;
    sheetWidget->setWindowModality(Qt::ApplicationModal);
    sheetWidget->show();
    ASSERT_EQ(sheetWidget, QApplication::activeModalWidget());
    QApplication::setActiveWindow(main.m_hWnd->widget);
    QWidget *parent = nullptr;
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, box);
      seen = true;
      parent = box->parentWidget();
      box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(IDOK, AfxMessageBox("Getting the interfaces was refused by the server", MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(seen);
    EXPECT_EQ(sheetWidget, parent) << "the box stands over the sheet it belongs to, not over the main window";
    sheetWidget->hide();
  }
  NxSetMessageBoxService(previous);
}

// A server's reason may be of any length: a megabyte of it, in one line or
// in many, still makes a box that stays on the screen with its OK there to
// press, showing the reason's start and that the rest was cut.
TEST(QtMessageBox, AReasonOfAnyLengthMakesABoxThatFitsTheScreen) {
  NxQtEnsureApplication();
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  const std::string oneLine(1 << 20, 'x');
  std::string manyLines;
  while (manyLines.size() < (1u << 20))
    manyLines += "maintenance window\n";
  for (const std::string &reason : {oneLine, manyLines}) {
    SCOPED_TRACE(reason.substr(0, 20));
    WarningBoxSeen seen;
    QString shown;
    QTimer::singleShot(0, [&] {
      auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, b);
      QPushButton *button = seen.Read(b);
      shown = b->text();
      button->click();
    });
    EXPECT_EQ(IDOK, AfxMessageBox(reason.c_str(), MB_OK | MB_ICONWARNING));
    seen.ExpectOnTheScreen();
    EXPECT_TRUE(shown.startsWith(QString::fromStdString(reason.substr(0, 100))));
    EXPECT_TRUE(shown.endsWith("...")) << "the box says the text was cut";
  }
  NxSetMessageBoxService(previous);
}

// Whatever breaks a reason's lines, and however long one line runs, the box
// stays on the screen with OK there to press, and every line it shows fits
// its width, so that the "..." that says the reason was cut can be seen.
TEST(QtMessageBox, EveryLineEndAndALineOfAnyLengthStayInsideTheBox) {
  NxQtEnsureApplication();
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  std::vector<std::string> reasons = {std::string(1 << 20, 'x')};
  for (const char *end : {"\r", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
    std::string many;
    while (many.size() < (1u << 20))
      many += std::string("maintenance window") + end;
    reasons.push_back(many);
  }
  for (const std::string &reason : reasons) {
    SCOPED_TRACE(testing::PrintToString(reason.substr(0, 20)));
    WarningBoxSeen seen;
    int widest = 0, room = 0;
    QString shown;
    QTimer::singleShot(0, [&] {
      auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, b);
      QPushButton *button = seen.Read(b);
      auto *label = b->findChild<QLabel *>("qt_msgbox_label");
      ASSERT_NE(nullptr, label);
      shown = label->text();
      room = label->contentsRect().width();
      for (const QString &line : shown.split(QRegularExpression("[\\n\\r\\x{2028}\\x{2029}]")))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
      button->click();
    });
    EXPECT_EQ(IDOK, AfxMessageBox(reason.c_str(), MB_OK | MB_ICONWARNING));
    seen.ExpectOnTheScreen();
    EXPECT_LE(widest, room) << "a line runs past the box's edge";
    EXPECT_TRUE(shown.endsWith("...")) << "the box says the text was cut";
  }
  NxSetMessageBoxService(previous);
}

// A program's own report is shown whole: a long one in a field that
// scrolls, the box on the screen with its OK; a short one as any box.
TEST(QtMessageBox, AReportIsShownWholeInAFieldThatScrolls) {
  NxQtEnsureApplication();
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  std::string longReport = "Saved, except what could not be written.\n";
  for (int i = 0; i < 200; ++i)
    longReport += "    group" + std::to_string(i) + "\n";
  longReport += "The file could not be read.";
  for (const std::string &report : {longReport, std::string("Saved, except what could not be written.")}) {
    SCOPED_TRACE(report.size());
    QRect box, ok, screen, shownAt;
    QString held;
    bool scrolls = false, labelShown = false;
    int lines = 0;
    QTimer::singleShot(0, [&] {
      auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, b);
      box = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
      QPushButton *button = static_cast<QPushButton *>(b->button(QMessageBox::Ok));
      ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
      screen = b->screen()->availableGeometry();
      auto *field = b->findChild<QPlainTextEdit *>();
      auto *label = b->findChild<QLabel *>("qt_msgbox_label");
      labelShown = label && label->isVisible();
      if (field) {
        held = field->toPlainText();
        scrolls = field->isVisible() && field->verticalScrollBar()->maximum() > 0;
        shownAt = QRect(field->mapToGlobal(QPoint(0, 0)), field->size());
        lines = field->viewport()->height() / field->fontMetrics().lineSpacing();
      } else if (label) {
        held = label->text();
        shownAt = QRect(label->mapToGlobal(QPoint(0, 0)), label->size());
      }
      button->click();
    });
    EXPECT_EQ(IDOK, NxReportBox(report.c_str(), MB_OK | MB_ICONWARNING));
    EXPECT_EQ(report, held.toStdString()) << "the report was not shown whole";
    EXPECT_TRUE(screen.contains(ok)) << "OK at " << ok.y() << " of a screen " << screen.height() << " high";
    EXPECT_LE(box.height(), screen.height());
    EXPECT_EQ(report == longReport, scrolls);
    EXPECT_EQ(report != longReport, labelShown);
    // The text and OK stand inside the box, the text where a person reads it.
    EXPECT_TRUE(box.contains(shownAt)) << "the text at " << shownAt.x() << "," << shownAt.y() << " "
                                       << shownAt.width() << "x" << shownAt.height() << " outside the box "
                                       << box.width() << "x" << box.height();
    EXPECT_TRUE(box.contains(ok)) << "OK outside the box";
    if (report == longReport)
      EXPECT_GE(lines, 10) << "the field shows too little of the report";
  }
  NxSetMessageBoxService(previous);
}
