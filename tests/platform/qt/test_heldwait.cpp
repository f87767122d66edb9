// A print job's held wait keeps the person's input from the program's windows
// but lets a question it asks meanwhile be answered: the box takes the click
// and closes with its answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "platform/core/msgbox.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"

TEST(HeldWait, AQuestionAskedWhileHeldIsAnsweredAndCloses)
{
  NxQtEnsureApplication();
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  NxInputHold hold;
  hold.AdmitCommand(0xE141);
  QPointer<QMessageBox> box;
  QTimer::singleShot(0, [&] {
    box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(nullptr, box);
    box->button(QMessageBox::Yes)->click();
  });
  // Queued after the click: a box the hold kept open is taken down, so that
  // the failure shows instead of a wait.
  QTimer::singleShot(0, [&] {
    if (box && box->isVisible()) {
      ADD_FAILURE() << "the answered box stayed open";
      box->hide();
    }
  });
  EXPECT_EQ(IDYES, AfxMessageBox("Slow response from server. Abort?", MB_YESNO | MB_ICONQUESTION));
  EXPECT_FALSE(hold.Ended());
  NxSetMessageBoxService(previous);
}
