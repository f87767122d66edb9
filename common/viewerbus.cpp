#include "common/viewerbus.h"

#include <cstring>

#include "platform/core/localbus.h"

namespace {

// Queue messages of the bus object: each runs later, after the question was
// answered, so that no one waits on the other.
enum : UINT {
  kRunClose = WM_USER + 0x7E50,
  kRunContainerDead,
  kSendToContainer,  // wParam: the message index below
};
const char *const kContainerMessages[] = {NX_CONTAINER_TAKE_CARE, NX_CONTAINER_TITLE_CHANGED,
                                          NX_CONTAINER_SELF_CLOSE};
enum { kTakeCare, kTitleChanged, kSelfClose };

}  // namespace

CNxViewerBus::CNxViewerBus(int siblingIndex, Handlers handlers)
    : m_handlers(std::move(handlers)),
      m_sibling(
          siblingIndex, [this] { if (m_handlers.activate) m_handlers.activate(); },
          [this] { PostMessage(this, kRunClose, 0, 0); })
{
  sendToContainer = [](const char *message, const char *container) {
    NxBusBroadcast(message, container, [](DWORD) { return true; });
  };
}

CNxViewerBus::~CNxViewerBus() { Unregister(); }

int CNxViewerBus::Register()
{
  if (m_endpoint && m_endpoint->IsOpen())
    return 1;
  m_endpoint = std::make_unique<NxBusEndpoint>();
  if (!m_endpoint->Open([this](const char *message, const char *server) { return Answer(message, server); })) {
    m_endpoint.reset();
    return 0;
  }
  return 1;
}

void CNxViewerBus::Unregister() { m_endpoint.reset(); }

DWORD CNxViewerBus::Answer(const char *message, const char *server)
{
  if (!message)
    return 0;
  if (strcmp(message, NX_CONTAINER_HELLO) == 0) {
    // A hello without a name could not be answered.
    if (!server || !*server)
      return 0;
    m_hosted = true;
    m_container = server;
    PostToContainer(kTakeCare);
    if (m_titlePending) {
      PostToContainer(kTitleChanged);
      m_titlePending = false;
    }
    return 1;
  }
  if (strcmp(message, NX_CONTAINER_DEAD) == 0) {
    // Only the container that said hello may end the program so: every
    // program of the user hears this message, and one that nobody hosts
    // would otherwise close, unasked, because some other program's
    // container ended.
    if (!m_hosted)
      return 0;
    PostMessage(this, kRunContainerDead, 0, 0);
    return 1;
  }
  if (strcmp(message, NX_CONTAINER_STATUS) == 0)
    return m_handlers.isModified && m_handlers.isModified() ? NX_CONTAINER_MODIFIED : NX_CONTAINER_NOT_MODIFIED;
  return m_sibling.Answer(message, server);
}

void CNxViewerBus::NotifyContainerTitleChanged()
{
  if (m_hosted)
    PostToContainer(kTitleChanged);
  else
    m_titlePending = true;
}

void CNxViewerBus::NotifyContainerSelfClose()
{
  if (m_hosted)
    PostToContainer(kSelfClose);
}

void CNxViewerBus::PostToContainer(int what) { PostMessage(this, kSendToContainer, WPARAM(what), 0); }

LRESULT CNxViewerBus::DispatchQueuedMessage(UINT message, WPARAM wParam, LPARAM)
{
  switch (message) {
  case kRunClose:
    if (m_handlers.close)
      m_handlers.close();
    return 0;
  case kRunContainerDead:
    if (m_handlers.containerDead)
      m_handlers.containerDead();
    return 0;
  case kSendToContainer:
    if (wParam < 3 && sendToContainer && !m_container.IsEmpty())
      sendToContainer(kContainerMessages[wParam], m_container);
    return 0;
  default:
    return 0;
  }
}
