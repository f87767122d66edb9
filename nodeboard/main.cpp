// nodeboard: the system status viewer.
#include "nodeboard/nbapp.h"
#include "platform/qt/qtmsgbox.h"
#include "common/nxrun.h"

int main(int argc, char **argv)
{
  // Before anything copies the words: the password leaves argv at once.
  NxHideCommandLinePassword(argc, argv, "nodeboard");
  CNodeboardApp app;
  NxQtInstallMessageBoxService();
  return NxWinMain(argc, argv);
}
