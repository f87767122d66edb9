// Message boxes the way the screen shows them, for the status viewer's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"

// Boxes the way the screen shows them: a box stays open, its loop
// dispatching whatever is queued (timers, socket notices), until the person
// presses its button. The test acts while the first one stands open; a box
// that comes meanwhile would stack on it and is recorded as such.
class StandingBoxes : public NxMessageBoxService {
public:
  StandingBoxes() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }
  ~StandingBoxes() override { NxSetMessageBoxService(m_prev); }

  int Show(const char *text, const char *, UINT type) override
  {
    shown.push_back(text ? text : "");
    if (open > 0)
      stacked.push_back(text ? text : "");
    ++open;
    if (open == 1 && whileOpen) {
      NxPumpScope scope(NX_MSG_ALL, false);
      auto act = whileOpen;
      whileOpen = nullptr;  // the person acts while the first box stands
      act(shown.back());
    }
    --open;
    return NxDefaultButton(type);
  }

  std::vector<std::string> shown, stacked;
  int open = 0;
  // What the person does while the first box stands open; its return is the
  // press of the box's button.
  std::function<void(const std::string &)> whileOpen;

private:
  NxMessageBoxService *m_prev;
};
