// The bandwidth monitor program.
#include "flowatch/flowatchapp.h"
#include "platform/core/msgbox.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"

int main(int argc, char **argv)
{
  NxQtEnsureApplication();
  NxQtInstallMessageBoxService();
  CFlowatchApp app;
  return NxWinMain(argc, argv);
}
