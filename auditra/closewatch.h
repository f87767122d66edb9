// A command's part in the close of the connection while it has a window
// up (a file dialog, a question). The program's close handler tells the
// person that the server is gone and closes the main window; before that
// box, what the command has up goes (the caller's onClose: a file dialog
// cancelled, as a file chosen now could only be asked about, never used;
// a question nobody need answer any more). The watch stands in for that
// handler while the command runs, hands every close on to it, and puts it
// back at the end while its view lives.
#pragma once

#include <functional>

#include "common/nxsession.h"

class CAuditraView;

class CAuditraCloseWatch : public CNxNotifyHandler {
public:
  CAuditraCloseWatch(CNxSession *session, CAuditraView *view, std::function<void()> onClose);
  ~CAuditraCloseWatch() override;
  void OnNotification(NxSet *set) override;

private:
  CAuditraView *m_view;
  std::function<void()> m_onClose;
  CNxNotifyHandler *m_next = nullptr;
};
