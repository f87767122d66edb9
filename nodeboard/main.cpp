// nodeboard: the system status viewer.
#include "nodeboard/nbapp.h"
#include "platform/qt/qtmsgbox.h"

int main(int argc, char **argv)
{
  CNodeboardApp app;
  NxQtInstallMessageBoxService();
  return NxWinMain(argc, argv);
}
