// The editor's main view: a tab host whose tab control fills the frame's
// client area; each tab holds one of the document's views and only the
// selected one is shown. CNorvaneMainTabView makes one tab per available
// policy kind, keeps the application's active policy kind in step with the
// selected tab, and keeps the tab titles in step with the selected rule
// bases. There is one tab view at a time (GetMainTabView).
#pragma once

#include <memory>
#include <vector>

#include "platform/qt/imagelist.h"
#include "platform/qt/tabctrl.h"
#include "platform/qt/view.h"

class CMainTabView;

// The tab control of the host: a click on a tab (also on the selected one)
// activates the selected tab's view.
class CMainTabCtrl : public CTabCtrl {
public:
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnRButtonDblClk(UINT flags, CPoint point) override;

private:
  void ActivateParent();
};

class CMainTabView : public CView {
  DECLARE_DYNCREATE(CMainTabView)
public:
  CMainTabView();
  ~CMainTabView() override;

  // Adds a tab for view: the icon (a bitmap resource id, fuchsia transparent)
  // goes to the image list. replaceFirst puts the tab first. A view without a
  // window gets one, as a bordered child of the tab control.
  void AddView(CView *view, const char *title, UINT icon, BOOL replaceFirst = FALSE);
  void RemoveView(CView *view);
  void RemoveViewAt(int index);
  void RenameView(CView *view, const char *title);
  CView *FindViewByTitle(const char *title, int *index) const;
  CView *GetViewAt(int index) const;
  // The view of the selected tab; null when none is selected.
  CView *GetActiveView() const;
  void ActivateSelected();

  int GetTabCount() const { return int(m_views.size()); }
  CTabCtrl &GetTabCtrl() { return m_tabCtrl; }
  CImageList &GetImageList() { return m_images; }
  CView *GetCurrentView() const { return m_currentView; }
  // The area of the tab control where the views lie (host client coordinates).
  CRect GetDisplayRect() const;
  // The tab's image-list index, -1 for an index out of range.
  int GetIconIndex(int index) const;

  void OnDraw(CDC *dc) override;
  void OnInitialUpdate() override;
  void OnSize(UINT type, int cx, int cy) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  BOOL PreCreateWindow(CREATESTRUCT &cs) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;

protected:
  // Called at the end of creation with the tab control.
  virtual void OnTabCtrlCreated(CTabCtrl *) {}
  // Called when another tab's view became the current one.
  virtual void OnTabActivated(int, CView *) {}
  // Puts view into a tab at index with an image-list index already there.
  void InsertViewAt(int index, CView *view, const char *title, int imageIndex);
  // Places every tab's view on the display rectangle.
  void LayoutViews();

  CImageList m_images;
  std::vector<CString> m_titles;
  std::vector<CView *> m_views;
  std::vector<UINT> m_iconIndexes;
  CView *m_currentView = nullptr;
  CMainTabCtrl m_tabCtrl;

private:
  void ShowAsCurrent(CView *view);
};

// The one tab view (null while there is none).
CMainTabView *GetMainTabView();

// The tab kinds of the editor, indexed by the active policy kind they stand
// for: their title strings, icons and view classes. The rule views replace
// the plain views' classes here when they exist.
enum { RW_TAB_SECURITY = 0, RW_TAB_ADDRESS_TRANSLATION = 1, RW_TAB_BANDWIDTH = 2, RW_TAB_COMPRESSION = 3 };
struct RwPolicyTabKind {
  UINT title;
  UINT icon;
  const CRuntimeClass *viewClass;
};
RwPolicyTabKind *RwPolicyTabKinds();

// The view of a policy kind until the kind's own view exists: blank.
class CPlainPolicyView : public CView {
  DECLARE_DYNCREATE(CPlainPolicyView)
public:
  void OnDraw(CDC *) override {}
};

class CNorvaneMainTabView : public CMainTabView {
  DECLARE_DYNCREATE(CNorvaneMainTabView)
public:
  // Creates the tabs of the policy kinds that the run has (once, after the
  // document's initial load).
  void CreatePolicyTabs();
  // Puts back the bandwidth and compression tabs that are missing and
  // renames every tab after the selected rule bases.
  void RefreshTabs();
  // The kind of a view made by CreatePolicyTabs; -1 for another view.
  int KindOfView(const CView *view) const;
  // The views made by CreatePolicyTabs, in the order they were made.
  int GetPolicyViewCount() const { return int(m_policyViews.size()); }
  // With no policy kind to show (a user without policy rights) the window
  // says why it is empty; before the tabs were made (the login still asks,
  // the policy still loads) nothing is known about the rights yet, and it
  // says nothing.
  void OnDraw(CDC *dc) override;

protected:
  void OnTabActivated(int index, CView *view) override;

private:
  struct PolicyView {
    CView *view;
    int kind;
    int image;  // its icon in the image list
  };
  CView *MakeKindView(int kind);
  CString TitleOfKind(int kind) const;
  std::vector<PolicyView> m_policyViews;
  bool m_tabsCreated = false;
};
