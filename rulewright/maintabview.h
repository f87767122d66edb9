// The editor's main view: one tab per available policy kind. The tabs come
// with the rule views; until then the view is empty.
#pragma once

#include "platform/qt/view.h"

class CNorvaneMainTabView : public CView {
  DECLARE_DYNCREATE(CNorvaneMainTabView)
public:
  void OnDraw(CDC *dc) override;
  // Creates the tabs of the policy kinds that the run has.
  void CreatePolicyTabs();
};
