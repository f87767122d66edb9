// auditra: the log viewer.
#include "auditra/auditraapp.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"

int main(int argc, char **argv)
{
  NxQtEnsureApplication();
  NxQtInstallMessageBoxService();
  CAuditraApp app;
  return NxWinMain(argc, argv);
}
