// Views: the windows that show a document inside a frame.
//
// A view paints in OnDraw with a DC prepared by OnPrepareDC; OnUpdate runs
// when the document calls UpdateAllViews (the default repaints everything);
// OnInitialUpdate runs once when the frame is first shown. Commands reach a
// view first when it is the frame's active view, then its document.
//
// A scroll view keeps a scroll position over a total size in logical units:
// its OnPrepareDC moves the origin so OnDraw draws in document coordinates,
// and the paint DC's clip box (GetClipBox) is the part that is shown, so a
// view can leave the rest undrawn. Line and page scrolling come from the
// scroll bars, the keyboard (arrows, Page Up/Down, Home, End) and the wheel.
#pragma once

#include "platform/qt/document.h"
#include "platform/qt/window.h"

class CPrintInfo;
class CPreviewView;

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
public:
  CView() = default;
  ~CView() override;

  CDocument *GetDocument() const { return m_pDocument; }

  // Creates the view as a child of parent; the context names its document.
  BOOL Create(const char *className, const char *windowName, DWORD style, const RECT &rect, CWnd *parent, UINT id,
              void *context = nullptr) override;

  virtual void OnDraw(CDC *dc) = 0;
  // When printing with no last page set, only page 1 is printed
  // (m_bContinuePrinting goes false after it); an override may decide.
  virtual void OnPrepareDC(CDC *dc, CPrintInfo *printInfo = nullptr);
  virtual void OnInitialUpdate();
  virtual void OnUpdate(CView *sender, LPARAM hint, CObject *hintObject);
  // The view became (activate) or stopped being the frame's active view.
  virtual void OnActivateView(BOOL activate, CView *activateView, CView *deactiveView);

  void OnPaint() override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  BOOL OnCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info) override;

  // Draws the view as it is shown into dc (a test's recording DC): the
  // client area's size, prepared as a paint DC would be.
  void NxDrawInto(CDC *dc);

  // Printing (viewprint.cpp): ID_FILE_PRINT and ID_FILE_PRINT_PREVIEW map to
  // OnFilePrint and OnFilePrintPreview. OnPreparePrinting sets the pages and
  // calls DoPreparePrinting (the print dialog; none for a preview); each
  // page is OnPrepareDC, then OnPrint (which calls OnDraw), between
  // OnBeginPrinting and OnEndPrinting. A preview ends with OnEndPrintPreview.
  void OnFilePrint();
  void OnFilePrintPreview();
  BOOL DoPreparePrinting(CPrintInfo *info);
  virtual BOOL OnPreparePrinting(CPrintInfo *info);
  virtual void OnBeginPrinting(CDC *dc, CPrintInfo *info);
  virtual void OnPrint(CDC *dc, CPrintInfo *info);
  virtual void OnEndPrinting(CDC *dc, CPrintInfo *info);
  virtual void OnEndPrintPreview(CDC *dc, CPrintInfo *info, POINT point, CPreviewView *preview);
  // Whether the preview stands as a modal window while it is up, holding
  // the late work of the program until it closes (modalstand.h): so it does
  // where its pages are drawn from the view's own data. A view whose
  // preview reads its pages apart, and whose window stays the person's
  // meanwhile, says no.
  virtual BOOL NxPreviewStands() const { return TRUE; }

protected:
  friend class CDocument;
  CDocument *m_pDocument = nullptr;
};

// MM_TEXT and the other mapping modes are those of the DC (gdi.h).
extern const SIZE sizeDefault;

class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
public:
  CScrollView() = default;

  // total: the document's size; page and line: the steps of page and line
  // scrolling (sizeDefault: a tenth and a hundredth of total).
  void SetScrollSizes(int mapMode, SIZE total, const SIZE &page = sizeDefault, const SIZE &line = sizeDefault);
  CPoint GetScrollPosition() const { return m_position; }
  CSize GetTotalSize() const { return CSize(m_total.cx, m_total.cy); }
  void ScrollToPosition(POINT point);
  int GetMapMode() const { return m_mapMode; }

  // On a printer the scroll position does not move the drawing.
  void OnPrepareDC(CDC *dc, CPrintInfo *printInfo = nullptr) override;
  void OnHScroll(UINT code, UINT pos, CWnd *scrollBar) override;
  void OnVScroll(UINT code, UINT pos, CWnd *scrollBar) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnSize(UINT type, int cx, int cy) override;

private:
  void Scroll(int bar, UINT code, UINT pos);
  void Clamp();
  void SyncBars();

  int m_mapMode = 0;
  SIZE m_total{0, 0};
  SIZE m_page{0, 0};
  SIZE m_line{0, 0};
  CPoint m_position;
};
