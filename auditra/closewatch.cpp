#include "auditra/closewatch.h"

#include "auditra/auditraapp.h"

CAuditraCloseWatch::CAuditraCloseWatch(CNxSession *session, CAuditraView *view, std::function<void()> onClose)
    : CNxNotifyHandler(nullptr, "AppOnCloseSocket"), m_view(view), m_onClose(std::move(onClose))
{
  if (!session)
    return;  // local records: no connection to close
  m_next = session->FindHandler("AppOnCloseSocket");
  Register(session);
}

CAuditraCloseWatch::~CAuditraCloseWatch()
{
  CNxSession *session = GetSession();
  if (!IsRegistered())
    return;  // another handler took the close since
  Unregister();
  // The program's handler lives with the view (a lost connection may
  // have closed both).
  if (m_next && AuditraApp() && AuditraApp()->m_pView == m_view)
    m_next->Register(session);
}

void CAuditraCloseWatch::OnNotification(NxSet *set)
{
  if (m_onClose)
    m_onClose();
  if (m_next)
    m_next->OnNotification(set);
}
