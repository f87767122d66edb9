// A small program written the way the suite's programs are: an application
// object, a single-document template, a main frame with menu, tool bar and
// status panes, a document of text lines and two views of it (the lines in a
// scroll view, a summary beside it). Its handlers note who handled what, so
// tests can follow a command along the route.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"
#include "platform/qt/view.h"
#include "platform/qt/winapp.h"
#include "res/sampleres.h"

// Who handled what, in order ("view add", "doc clear", ...).
std::vector<std::string> &SampleLog();

class CSampleDoc : public CDocument {
  DECLARE_DYNCREATE(CSampleDoc)
public:
  std::vector<CString> m_lines;
  int m_saves = 0;

  void AddLine(const char *text);
  void DeleteLine(int index);
  BOOL OnNewDocument() override;
  BOOL OnSaveDocument(const char *path) override;
  void DeleteContents() override;

protected:
  afx_msg void OnClearAll();
  afx_msg void OnUpdateClearAll(CCmdUI *cmdUI);
  DECLARE_MESSAGE_MAP()
};

// The lines, 16 pixels each, scrolled.
class CSampleView : public CScrollView {
  DECLARE_DYNCREATE(CSampleView)
public:
  static constexpr int kLineHeight = 16;
  bool m_wrap = false;
  int m_contextLine = -1;  // the line a context menu was opened on

  CSampleDoc *GetDocument() const { return static_cast<CSampleDoc *>(m_pDocument); }
  void OnDraw(CDC *dc) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView *sender, LPARAM hint, CObject *hintObject) override;
  void OnContextMenu(CWnd *wnd, CPoint point) override;
  BOOL OnSetCursor(CWnd *wnd, UINT hitTest, UINT message) override;
  // Logs "vscroll <code> <pos>" and scrolls as a scroll view does.
  void OnVScroll(UINT code, UINT pos, CWnd *bar) override;

protected:
  afx_msg void OnAddLine();
  afx_msg void OnUpdateAddLine(CCmdUI *cmdUI);
  afx_msg void OnWrap();
  afx_msg void OnUpdateWrap(CCmdUI *cmdUI);
  afx_msg void OnDeleteLine();
  DECLARE_MESSAGE_MAP()
};

// A summary of the document beside the lines.
class CSummaryView : public CView {
  DECLARE_DYNCREATE(CSummaryView)
public:
  int m_updates = 0;
  LPARAM m_lastHint = 0;
  void OnDraw(CDC *dc) override;
  void OnUpdate(CView *sender, LPARAM hint, CObject *hintObject) override;
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
public:
  static constexpr int kSummaryWidth = 140;
  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
  CComboBox m_filter;
  bool m_big = true;

  void RecalcLayout(BOOL notify = TRUE) override;
  CSampleView *LinesView() const;
  CSummaryView *SummaryView() const;

protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext *context) override;
  afx_msg void OnUpdateLines(CCmdUI *cmdUI);
  afx_msg void OnBig();
  afx_msg void OnSmall();
  afx_msg void OnUpdateSize(CCmdUI *cmdUI);
  afx_msg void OnAddLineHere();
  afx_msg void OnFilterChange();
  afx_msg void OnOptions();
  DECLARE_MESSAGE_MAP()
};

// Options: a colour from a combo, a check box, a list of words; each change
// is noted as it comes from its control.
class COptionsDlg : public CDialog {
public:
  COptionsDlg(CWnd *parent = nullptr) : CDialog(IDD_OPTIONS, parent) {}
  int m_colour = 0;
  BOOL OnInitDialog() override;
  void OnOK() override;

protected:
  afx_msg void OnColourChange();
  afx_msg void OnBold();
  afx_msg void OnWordChange();
  afx_msg void OnWordOpen();
  DECLARE_MESSAGE_MAP()
};

class CSampleApp : public CWinApp {
public:
  CSampleApp() : CWinApp("Sample Notes") {}
  BOOL InitInstance() override;

protected:
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()
};
