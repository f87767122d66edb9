// auditra: the log viewer.
#include "auditra/auditraapp.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"
#include "common/nxrun.h"
#include "common/viewerdlgs.h"
#include "nxcrypto/nxsecret.h"
#include "platform/core/endsignals.h"

int main(int argc, char **argv)
{
  // No core file: it would carry the password and the session key.
  nxsecret_harden_process();
  // SIGTERM, SIGINT and SIGHUP end the viewer as its own end does, asking nothing:
  // first thing, before any thread could take them instead.
  NxWatchEndSignals(AuditraEndWithoutAsking);
  // Before anything copies the words: the password leaves argv at once.
  NxHideCommandLinePassword(argc, argv, "auditra");
  NxQtEnsureApplication();
  NxQtInstallMessageBoxService();
  CAuditraApp app;
  return NxWinMain(argc, argv);
}
