// CSplitterWnd: a static splitter. A window cut into a fixed grid of rows and
// columns (at most 16 each), each cell a pane the program fills with a view
// (CreateView) before the splitter is shown. Between panes lies a bar the
// user drags to resize them. Each row and column has an ideal size and a
// minimum: the last row and column take what is left, and a pane given less
// than its minimum is not shown. Pane (row, col) has the id
// AFX_IDW_PANE_FIRST + row * 16 + col, and the splitter usually takes
// AFX_IDW_PANE_FIRST itself, so that a frame lays it out as its view.
#pragma once

#include <vector>

#include "platform/qt/afxids.h"
#include "platform/qt/window.h"

struct CCreateContext;

class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
public:
  CSplitterWnd() = default;

  // The splitter as a child of parent; FALSE for a grid outside 1 to 16.
  BOOL CreateStatic(CWnd *parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                    UINT id = AFX_IDW_PANE_FIRST);
  // Makes the pane's view (an object of viewClass, deleted with its window),
  // with initialSize as its column's width and its row's height (0: left
  // as they are). The context names the view's document.
  virtual BOOL CreateView(int row, int col, const CRuntimeClass *viewClass, SIZE initialSize, CCreateContext *context);
  CWnd *GetPane(int row, int col) const;
  int IdFromRowCol(int row, int col) const { return int(AFX_IDW_PANE_FIRST) + row * 16 + col; }
  int GetRowCount() const { return int(m_rows.size()); }
  int GetColumnCount() const { return int(m_cols.size()); }
  // Takes effect at the next RecalcLayout.
  void SetRowInfo(int row, int ideal, int minimum);
  void SetColumnInfo(int col, int ideal, int minimum);
  // The size shown now and the minimum.
  void GetRowInfo(int row, int &current, int &minimum) const;
  void GetColumnInfo(int col, int &current, int &minimum) const;
  // Places the panes and bars in the client area.
  virtual void RecalcLayout();

  // The width of the bar between two panes.
  static constexpr int kBar = 6;

  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

private:
  struct Line {
    int ideal = 0;
    int minimum = 0;
    int current = 0;
  };
  // The bar under point: a column's (vertical) or row's; -1 for none.
  int HitBar(CPoint point, bool &vertical) const;
  void Place(std::vector<Line> &lines, int length);

  std::vector<Line> m_rows, m_cols;
  int m_dragBar = -1;
  bool m_dragVertical = false;
  int m_dragOffset = 0;
};
