// The bandwidth tab: the rule tree (150 pixels wide) and the bandwidth rule
// grid side by side in a static splitter. The grid is the view the frame's
// commands go to.
#pragma once

#include "platform/qt/splitter.h"
#include "platform/qt/view.h"

class CQDRulesView;
class CQDTreeView;

class CQDView : public CView {
  DECLARE_DYNCREATE(CQDView)
public:
  static constexpr int kTreeWidth = 150;

  CQDView() = default;
  ~CQDView() override;

  BOOL PreCreateWindow(CREATESTRUCT &cs) override;
  void OnInitialUpdate() override;
  void OnActivateView(BOOL activate, CView *activateView, CView *deactiveView) override;
  void OnDraw(CDC *) override {}
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  // The bandwidth write bit of the store's permissions.
  BOOL HasWritePermission();

  CQDRulesView *GetRulesView() const { return m_rulesView; }
  CQDTreeView *GetTreeView() const { return m_treeView; }
  CSplitterWnd &GetSplitter() { return m_splitter; }
  BOOL IsCreated() const { return m_created; }

private:
  // The panes were made before the view had a document: they join it.
  void AttachPanes();

  CQDRulesView *m_rulesView = nullptr;
  CQDTreeView *m_treeView = nullptr;
  CSplitterWnd m_splitter;
  BOOL m_created = FALSE;
};
