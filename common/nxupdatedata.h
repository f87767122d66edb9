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
  // heldUnderWindows: the command waits while a dialog, sheet, box or menu
  // stands (the programs' late work, common/latework.h), so that a reload
  // takes nothing from under a window that shows it.
  CNxUpdateDataHandler(int command, CWnd *window, bool heldUnderWindows = false);
  // Unregisters; the server is not told, and a held command is dropped.
  ~CNxUpdateDataHandler() override;

  // Posts WM_COMMAND (command, 0) to the window, or, held under windows,
  // sends it once none stands.
  void OnNotification(NxSet *set) override;
  // The same reload, asked by the program itself (a login again after a
  // lost connection): held under windows as a notice's is, so that what
  // the person changes in an open window is not filled over from the
  // server; one reload for all that came while the windows stood.
  // notice: the status bar says meanwhile that a change waits, not that
  // an answer does.
  void Reload(bool notice);
  void OnBinaryData(const unsigned char *, int) override {}
  int PostCommand();

  int m_command;
  CWnd *m_window;
  bool m_heldUnderWindows;
};

// What a program's reload command runs after an update notice: the store's
// Reload (mask 0: the last load's), its encryption methods, then the
// program's own rule bases through reloadRuleBases (null: none), each
// outcome shown through the store's status handler ("Error reloading
// objects", "Error reloading encryption methods", "Error reloading
// rulebases", "Reload successful"). Stops at the first failure; 1 when all
// succeeded.
int NxReloadAfterUpdate(CNxObjectStore *store, int (*reloadRuleBases)(void *context), void *context);
