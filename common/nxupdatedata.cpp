/*
 * Carries a server's change notice to the program's window as a WM_COMMAND, and supplies the
 * reload which that command runs. OnNotification goes through Reload, which either posts at once
 * or queues late work keyed by this handler. NxReloadAfterUpdate is separate from the handler and
 * works on the store alone.
 */
#include "common/nxupdatedata.h"

#include "common/latework.h"
#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/qt/window.h"

CNxUpdateDataHandler::CNxUpdateDataHandler(int command, CWnd *window, bool heldUnderWindows)
    : CNxNotifyHandler(::GetSession(), "nxm-update-data"), m_command(command), m_window(window),
      m_heldUnderWindows(heldUnderWindows) {
  if (CNxSession *session = ::GetSession()) {
    NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
    SetAttrString(body, NxAtom("service"), "nxm-update-data");
    session->SendCommand("register-service", body, nullptr, 1, 1, 0, 1);
    nxset_release(body);
  }
}

// The queued call captures this, so it must be dropped before the handler goes.
CNxUpdateDataHandler::~CNxUpdateDataHandler() { NxForgetLater(this); }

void CNxUpdateDataHandler::OnNotification(NxSet *) { Reload(true); }

void CNxUpdateDataHandler::Reload(bool notice) {
  if (!m_heldUnderWindows) {
    PostCommand();
    return;
  }
  // Several notices (and a login again) while a window stands need one
  // reload once it closes.
  NxForgetLater(this);
  // The window is tested when the call runs, not when it is queued, since it may have closed
  // meanwhile.
  auto reload = [this] {
    if (m_window && m_window->GetSafeHwnd())
      m_window->SendMessage(WM_COMMAND, WPARAM(m_command), 0);
  };
  if (notice)
    NxRunLaterForNotice(this, std::move(reload));
  else
    NxRunLater(this, std::move(reload));
}

int CNxUpdateDataHandler::PostCommand() {
  if (!m_window) return 0;
  return m_window->PostMessage(WM_COMMAND, WPARAM(m_command), 0) ? 1 : 0;
}

int NxReloadAfterUpdate(CNxObjectStore *store, int (*reloadRuleBases)(void *context), void *context) {
  if (!store) return 0;
  // A failure at any step leaves the earlier steps' reloaded data in place; nothing is rolled
  // back.
  if (!store->Reload(0, 0)) {
    store->GetStatusHandler()->ShowStatus("Error reloading objects");
    return 0;
  }
  CStatusHandler *status = store->GetStatusHandler();
  if (!store->LoadEncryptionMethods()) {
    status->ShowStatus("Error reloading encryption methods");
    return 0;
  }
  if (reloadRuleBases && !reloadRuleBases(context)) {
    status->ShowStatus("Error reloading rulebases");
    return 0;
  }
  status->ShowStatus("Reload successful");
  return 1;
}
