// Following other administrators' changes: the server pushes
// "nxm-update-data" when its objects database changes. The handler
// subscribes when made and turns each notice into a posted command, so the
// program reloads from its main loop, never from inside a request that is
// waiting for its reply.
#pragma once

#include "common/nxsession.h"

class CWnd;
class CNxObjectStore;

class CNxUpdateDataHandler : public CNxNotifyHandler {
public:
  // Registers with the program's session and sends "register-service" for
  // "nxm-update-data". window may be null (then nothing is posted).
  CNxUpdateDataHandler(int command, CWnd *window);
  // Unregisters; the server is not told.
  ~CNxUpdateDataHandler() override = default;

  // Posts WM_COMMAND (command, 0) to the window; the posting's result.
  void OnNotification(NxSet *set) override;
  void OnBinaryData(const unsigned char *, int) override {}
  int PostCommand();

  int m_command;
  CWnd *m_window;
};

// What a program's reload command runs after an update notice: the store's
// Reload (mask 0: the last load's), its encryption methods, then the
// program's own rule bases through reloadRuleBases (null: none), each
// outcome shown through the store's status handler ("Error reloading
// objects", "Error reloading encryption methods", "Error reloading
// rulebases", "Reload successful"). Stops at the first failure; 1 when all
// succeeded.
int NxReloadAfterUpdate(CNxObjectStore *store, int (*reloadRuleBases)(void *context), void *context);
