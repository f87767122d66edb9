// The log grid's columns: one per entry of the selection file's "fields",
// in that order, with its width, visibility, titles, cell and enumerated
// values kept in the entry's own set (so they are saved with the selection
// file). The layout measures and paints the header and the rows, lets the
// user drag a column border, and writes a record as an export line.
#pragma once

#include <cstdio>
#include <vector>

#include "common/nxmenuobj.h"
#include "common/printstrips.h"
#include "platform/qt/cdc.h"

class NxSet;
class CCellObject;
class CScrollView;
class CWnd;
class CAuditraRecordClient;
class CAuditraLogRecord;

class CNxListColumn : public CNxMenuObj {
  DECLARE_DYNCREATE(CNxListColumn)
public:
  // Each reads its key, writing the default first when the key is absent.
  int GetWidth();
  bool IsShown();
  void SetShown(bool shown);
  int GetDefaultWidth();
  // Setting or resetting the width forgets the width in characters.
  void SetWidth(int width);
  void ResetWidth();

  COLORREF m_headerTextColour = 0;
  int m_widthInChars = -1;
  int m_averageCharWidth = -1;
  int m_charHeight = -1;
};

class CAuditraListColumn : public CNxListColumn {
  DECLARE_DYNCREATE(CAuditraListColumn)
public:
  ~CAuditraListColumn() override;

  // entryName: the column's name when its set has none (its key in "fields").
  void SetEntryName(const char *name) { m_entryName = name ? name : ""; }
  // Once, after the column got its set and ran its load hook.
  virtual void Setup();
  virtual const char *GetFieldName() { return m_fieldName; }
  virtual const char *GetLongTitle() { return m_longTitle; }
  virtual NxSet *GetLastSearch() { return m_lastSearch; }
  // Keeps one reference on search and gives back the one on the old set.
  virtual void SetLastSearch(NxSet *search);
  CCellObject *GetCell() { return m_cell; }
  const std::vector<CNxMenuObj *> &GetEnumValues() const { return m_enumValues; }
  // The display name, else the set's (or entry's) name.
  const char *GetTitle();
  const char *GetSetName() const;

private:
  CString m_entryName;
  CString m_fieldName;
  CString m_longTitle;
  CCellObject *m_cell = nullptr;
  NxSet *m_lastSearch = nullptr;
  std::vector<CNxMenuObj *> m_enumValues;
};

// The cell of the column's `cell_type` ("text", "icon", "text_icon"; any
// other text gives a text cell), set up from the column.
CCellObject *CreateCellObject(CAuditraListColumn *column);

// text shortened to width pixels: whole when it fits, else the longest
// prefix that fits with ".." after it, found by halving; "" when not even
// ".." fits.
CString FitTextToWidth(CDC *dc, const char *text, int width);

class CNxColumnLayout {
public:
  static constexpr int kHeaderHeight = 23;
  static constexpr int kRowHeight = 20;
  static constexpr int kBorderZone = 9;

  CNxColumnLayout() = default;
  virtual ~CNxColumnLayout();
  CNxColumnLayout(const CNxColumnLayout &) = delete;
  CNxColumnLayout &operator=(const CNxColumnLayout &) = delete;

  virtual void UpdateScrollSizes(CWnd *view);
  virtual void SetScrollHeight(CWnd *view, int height);
  virtual void OnLayoutChanged() {}

  int GetColumnCount() const { return int(m_columns.size()); }
  CAuditraListColumn *GetColumn(int index) const;
  // Case-insensitive; -1 when no column has that name.
  int FindColumn(const char *name) const;
  // The shown column with left < x < right; its index in *index.
  CAuditraListColumn *ColumnAtX(int x, int *index, int *left = nullptr) const;
  bool IsColumnShown(int index) const;
  bool ShowColumn(int index, bool shown, CWnd *view);
  int GetColumnWidthAt(int index) const;
  int GetDefaultWidth(int index) const;
  bool SetColumnWidth(CWnd *view, int index, int width);
  bool ResetColumnWidth(CWnd *view, int index);
  int TotalWidth() const;
  // The shown columns' widths, in order.
  std::vector<int> ShownWidths() const;
  void SetHeaderTextColor(COLORREF colour);
  // While set, printed paints draw only the columns the strip shows (the
  // first column repeated at its left when the strip says so); null: all.
  void SetPrintStrip(const NxPrintStrip *strip) { m_strip = strip; }

  static int RowTop(int row) { return kHeaderHeight + kRowHeight * row; }
  static int RowAtY(int y) { return y > kHeaderHeight ? (y - kHeaderHeight) / kRowHeight : 0; }
  static int RowsInRect(const RECT &r) { return RowAtY(r.bottom - r.top); }

  // The index of the column whose right border is near x (left edge in
  // *left), or -1; only inside the header (0 < y < 23).
  int HitTestBorder(int x, int y, int *left) const;
  bool OnMouseMove(CWnd *view, int x, int y);
  bool OnSetCursor();
  bool OnLButtonDown(CWnd *view, int x, int y);
  bool OnLButtonUp(CWnd *view, int x, int y);
  int DragState() const { return m_dragState; }

  // Paints the header cell of index (-1: all of it and the strip after it).
  void PaintHeader(CDC *dc, const RECT &client, int index, bool highlighted);

  void ScrollUpOneRow(CWnd *view, const RECT &client, int row);
  void ScrollDownOneRow(CWnd *view, const RECT &client);
  void InvalidateFromRow(CWnd *view, const RECT &client, int row);

protected:
  // A shown column a paint draws and where its left edge goes.
  struct Placed {
    int index;
    int left;
    int width;
    bool repeated;  // the first column again at a printed strip's left
  };
  // The shown columns a paint on dc draws, in the order drawn: every one at
  // its place, or, printing a strip, those the strip shows and then the
  // repeated first column over anything a cut column left under it.
  std::vector<Placed> PlacedColumns(CDC *dc) const;

  std::vector<CAuditraListColumn *> m_columns;
  const NxPrintStrip *m_strip = nullptr;
  int m_dragState = 0;
  int m_dragIndex = -1;
  int m_dragLeft = 0;
  int m_dragLine = -1;
};

class CAuditraColumnLayout : public CNxColumnLayout {
public:
  CAuditraColumnLayout(NxSet *fields, CAuditraRecordClient *client);
  ~CAuditraColumnLayout() override;

  const char *GetLongTitleAt(int index) const;
  void Paint(CDC *dc, const RECT &client, CWnd *view, int rows);
  virtual void PaintRow(CWnd *view, const RECT &client, CDC *dc, int row, bool printing, const RECT *rowRect,
                        const RECT *clip);
  virtual void PaintBelowRows(CWnd *view, const RECT &client, CDC *dc, int rows);
  // The export line of record: every shown column's text in quotes, then a line feed.
  virtual void WriteRowText(FILE *file, NxSet *record);
  // Marks the row at y selected (clearing the others); false when no row was hit.
  bool SelectRowAt(int x, int y, int *row);
  // Runs column's criterion dialog over its first criterion in selections;
  // when the user applied or removed, that criterion leaves the list, the
  // rest are renumbered and the new one, if any, goes last. Whether the user
  // confirmed.
  bool EditColumnSelection(CAuditraListColumn *column, NxSet *selections);
  // Runs the column's find dialog: the find set (one reference for the
  // caller) when the user confirmed, else null.
  NxSet *FindInColumn(CAuditraListColumn *column);
  // The same over every field of the records, through a column that exists
  // only for this and keeps its last find for the program's life.
  NxSet *FindInAllColumns();
  // The row colours of the selection file (borrowed).
  void SetColors(NxSet *colors) { m_colors = colors; }

private:
  // Measures column's characters once in dc.
  void Measure(CDC *dc, CAuditraListColumn *column);
  // The record row draws: the printed page's on a printer, the screen's on the screen.
  const CAuditraLogRecord &Record(int row, bool printing) const;

  CAuditraRecordClient *m_client;
  NxSet *m_colors = nullptr;
};
