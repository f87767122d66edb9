// The bandwidth monitor program.
#include "flowatch/flowatchapp.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"
#include "common/nxrun.h"
#include "nxcrypto/nxsecret.h"
#include "platform/core/endsignals.h"

int main(int argc, char **argv)
{
  // No core file: it would carry the password and the session key.
  nxsecret_harden_process();
  // SIGTERM, SIGINT and SIGHUP end the monitor as File Exit does, asking nothing:
  // first thing, before any thread could take them instead.
  NxWatchEndSignals(FlowatchEndOnSignal);
  // Before anything copies the words: the password leaves argv at once.
  NxHideCommandLinePassword(argc, argv, "flowatch");
  NxQtEnsureApplication();
  NxQtInstallMessageBoxService();
  CFlowatchApp app;
  return NxWinMain(argc, argv);
}
