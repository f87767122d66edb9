// Runs modal dialogs by pumping the queue until something ends them (a
// notification, a timer, the test's own call); onShow runs first, with the
// window shown.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/msgqueue.h"
#include "platform/qt/dialog.h"
#include "platform/qt/window.h"

struct PumpingModal : NxModalHook {
  NxModalHook *prev = NxGetModalHook();
  std::vector<UINT> shown;
  std::function<void(CWnd *)> onShow;
  PumpingModal() { NxSetModalHook(this); }
  ~PumpingModal() override { NxSetModalHook(prev); }
  void RunModal(CWnd *wnd, UINT id) override {
    shown.push_back(id);
    if (onShow) onShow(wnd);
    auto *d = dynamic_cast<CDialog *>(wnd);
    while (d && !d->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL)) NxWaitMessage(NX_MSG_ALL, -1);
  }
};
