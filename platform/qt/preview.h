// CPreviewView: a view's pages on screen before they are printed. A window
// of its own shows one page at a time, drawn by the view on a printer DC
// that goes nowhere (the same page size and resolution as a print job);
// its buttons print (the print dialog, then the job), turn the pages and
// close. Only the page shown is drawn. While it is up it counts as a
// standing modal window (modalstand.h), unless its view says otherwise
// (CView::NxPreviewStands).
#pragma once

#include <memory>

#include "platform/qt/print.h"
#include "platform/qt/window.h"

class CView;

// The window a view's print job shows while it prints (null: no job runs):
// the page it is at, and its Cancel button (IDCANCEL), which stops the job
// after the page being drawn and removes the unfinished file.
CWnd *NxPrintingWindow();

// The preview window's buttons.
enum : UINT {
  NX_ID_PREVIEW_CLOSE = 0xE300,
  NX_ID_PREVIEW_NEXT = 0xE302,
  NX_ID_PREVIEW_PREV = 0xE303,
  NX_ID_PREVIEW_PRINT = 0xE304,
  NX_ID_PREVIEW_ZOOMIN = 0xE305,
  NX_ID_PREVIEW_ZOOMOUT = 0xE306,
  NX_ID_PREVIEW_PAGE = 0xE307,  // the page shown: "Page 2 of 5"
};

// Whether a print job of view has page `page`, asked as the job asks it
// before drawing a page (OnPrepareDC on dc); what the view sets on the DC
// for it is undone.
bool NxPrintPageExists(CView *view, CDC *dc, CPrintInfo *info, UINT page);

class CPreviewView : public CWnd {
public:
  ~CPreviewView() override;

  // The preview of view open now (null: none).
  static CPreviewView *NxActive(const CView *view);

  CView *GetView() const { return m_view; }
  CPrintInfo *GetPrintInfo() const { return m_info.get(); }
  // The page shown (from 1).
  UINT NxCurrentPage() const { return m_page; }
  // How many pages the job has: the last page the view set, else found by
  // drawing the pages until the view says the job ends.
  UINT NxPageCount();
  // The buttons, as the user presses them.
  BOOL NxNextPage();
  BOOL NxPrevPage();
  void NxClose();
  void NxPrint();
  // The zoom: 0 the whole page in the window, then wider steps up to the
  // page's own pixels and beyond (a scroll area around it).
  BOOL NxZoomIn();
  BOOL NxZoomOut();
  int NxZoom() const { return m_zoom; }
  static constexpr int kMaxZoom = 4;
  // The size the page is shown at now, in screen pixels.
  CSize NxShownPageSize() const;
  // The picture of the page shown (tests look at it).
  BOOL NxSavePagePng(const char *path) const;
  // Pixels of the page shown that are not white.
  int NxInkCount() const;
  // The smallest rectangle holding them, and the page's size, in page pixels.
  CRect NxInkBounds() const;
  CSize NxPageSize() const;
  // A pixel of the page shown (white outside it).
  COLORREF NxPagePixel(int x, int y) const;

private:
  friend class CView;

  struct Impl;
  void ApplyZoom();
  CPreviewView(CView *view, std::unique_ptr<CPrintInfo> info);
  BOOL Open();
  bool Draw(UINT page);
  // The page shown's number and the buttons that turn the pages.
  void ShowPageNumber(UINT page);
  // The buttons as they act with page shown: all but Close greyed while a
  // page is being drawn.
  void EnableButtons(UINT page);
  // While one lives a page is being drawn: a close asked meanwhile waits
  // until the last one goes.
  class Drawing {
  public:
    explicit Drawing(CPreviewView *preview);
    ~Drawing();

  private:
    CPreviewView *m_preview;
  };
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSysCommand(UINT id, LPARAM lParam) override;
  void OnDestroy() override;

  CView *m_view;
  std::unique_ptr<CPrintInfo> m_info;
  std::unique_ptr<Impl> m_impl;
  UINT m_page = 0;
  UINT m_known = 0;      // pages known to exist
  bool m_ended = false;  // m_known is the count
  int m_zoom = 0;
  int m_drawing = 0;           // pages being drawn now (Drawing)
  bool m_closeWanted = false;  // closed while a page was being drawn
};
