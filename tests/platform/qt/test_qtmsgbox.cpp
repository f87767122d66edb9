#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/core/msgbox.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"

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
