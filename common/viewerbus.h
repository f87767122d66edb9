// The messages a viewer's main window answers on the local bus: its own
// activation and close messages (from the sibling programs) and the
// container protocol, by which a hosting container claims the window, hears
// of title changes and of the program closing itself, asks whether the
// document is modified and says that it is gone.
//
// A container names itself in the server field of its hello; what the
// program tells the container afterwards goes out on the bus with that name
// in the server field, so only that container takes it. Only programs of
// the same user reach the bus.
#pragma once

#include <functional>

#include "common/nxrun.h"
#include "platform/core/cstring.h"
#include "platform/core/msgqueue.h"

// The container protocol's message names.
#define NX_CONTAINER_HELLO "HelloContainerAppI'mYourNRVFather!"
#define NX_CONTAINER_DEAD "ContainerI'mDead."
#define NX_CONTAINER_STATUS "ServerpleaseinformmeYourStatus@"
#define NX_CONTAINER_TAKE_CARE "HelloFatherTakeCareOfme!"
#define NX_CONTAINER_TITLE_CHANGED "ProvideClient_@_TitleChanged"
#define NX_CONTAINER_SELF_CLOSE "ProvideClient_@_SelfClose"

// The status answers: the active document is modified, or not.
constexpr DWORD NX_CONTAINER_MODIFIED = 11;
constexpr DWORD NX_CONTAINER_NOT_MODIFIED = 55;

class CNxViewerBus : public NxMessageTarget {
public:
  struct Handlers {
    std::function<void()> activate;        // restore the window and bring it forward
    std::function<void()> close;           // the kill message: ask, then close (runs from the queue)
    std::function<void()> containerDead;   // destroy the main window (runs from the queue)
    std::function<bool()> isModified;      // whether the active document is modified
  };

  CNxViewerBus(int siblingIndex, Handlers handlers);
  ~CNxViewerBus() override;

  // Starts answering on the bus; 1 when the endpoint is open.
  int Register();
  void Unregister();
  // The server and login user the program works with (siblings are matched on both).
  void SetSession(const char *server, const char *user) { m_sibling.SetSession(server, user); }

  // The answer to one question (the endpoint's handler).
  DWORD Answer(const char *message, const char *server);

  bool IsHosted() const { return m_hosted; }
  const CString &GetContainer() const { return m_container; }
  bool IsTitleChangePending() const { return m_titlePending; }

  // Tells a hosting container that the title changed; without one, keeps
  // the change pending until a container says hello.
  void NotifyContainerTitleChanged();
  // Tells a hosting container that the program closes itself.
  void NotifyContainerSelfClose();

  LRESULT DispatchQueuedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  // What the program sends to its container goes through here (the bus by
  // default); tests see it.
  std::function<void(const char *message, const char *container)> sendToContainer;

private:
  void PostToContainer(int what);

  Handlers m_handlers;
  CNxSiblingReceiver m_sibling;
  std::unique_ptr<NxBusEndpoint> m_endpoint;
  bool m_hosted = false;
  bool m_titlePending = false;
  CString m_container;
};
