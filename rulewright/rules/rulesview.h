// The rule grid: a scrolling view that shows the rules of one tab of the
// selected rule base as a table, one row per rule and one column per rule
// field. The view does the geometry, colours, row caches, the current cell,
// the keyboard, the rule commands and printing; the columns (rulecolumns.h)
// measure and paint the cells and handle clicks inside them.
//
// Row layout: each rule carries its RuleRowLayout (height, top, cell widths,
// marks) and a cached bitmap of its painted row. After the first layout a
// paint measures only the rows marked as changed and paints only the rows
// that are shown; row tops are running sums over the row heights.
#pragma once

#include <utility>
#include <vector>

#include "platform/qt/gdi.h"
#include "platform/qt/view.h"
#include "rules/extentmemo.h"
#include "rules/model/nxrule.h"
#include "rules/rulesdoc.h"

class CRuleColumn;
class CNxRulesView;
class CObjectListColumn;
class CRuleBase;
class CRuleBaseTab;
class CNxRuleGeneral;
class CEditorMode;

// Command ids of the grid.
enum : UINT {
  ID_RULE_INSERT_BEFORE = 32785, ID_RULE_DELETE = 32786, ID_RULE_ADD_BOTTOM = 32787, ID_RULE_ADD_TOP = 32788,
  ID_RULE_INSERT_AFTER = 32789, ID_RULE_PASTE_BOTTOM = 32800, ID_RULE_PASTE_TOP = 32801,
  ID_RULE_PASTE_AFTER = 32802, ID_RULE_PASTE_BEFORE = 32803, ID_RULE_HIDE = 32905, ID_RULE_SHOW_HIDDEN = 32908,
  ID_RULE_MANAGE_MASKS = 32910, ID_RULE_CLEAR_MASK = 32912, ID_RULE_DISABLE = 32913, ID_RULE_QUERIES = 32914,
  ID_RULE_COPY = 57634, ID_RULE_CUT = 57635, ID_RULE_PRINT_PREVIEW = 57609,
};
// The Manage menu's object managers.
enum : UINT {
  ID_MANAGE_NETOBJ = 32816, ID_MANAGE_SERVICES = 32817, ID_MANAGE_RESOURCES = 32840, ID_MANAGE_SERVERS = 32893,
  ID_MANAGE_TIME = 32882, ID_MANAGE_KEYS = 32879, ID_MANAGE_AU_USERS = 32903,
};

// The grid's colours (0x00BBGGRR).
enum : COLORREF {
  RWGRID_BACKGROUND = 0xC0C0C0, RWGRID_OUTSIDE = 0x808080, RWGRID_HEADER = 0xFF0000,
  RWGRID_NUMBER_CURRENT = 0x800000, RWGRID_NUMBER = 0xFF0000, RWGRID_CURRENT = 0xFFFFFF,
  RWGRID_IMPLIED_CURRENT = 0x00FF00, RWGRID_HIDDEN_CURRENT = 0xFFFF00, RWGRID_GLOBAL = 0x969696,
  RWGRID_PLAIN = 0xC0C0C0, RWGRID_IMPLIED = 0x00FFFF, RWGRID_HIDDEN = 0xFF0000, RWGRID_STRIP_CURRENT = 0xFFFF00,
  RWGRID_STRIP = 0xFF0000, RWGRID_BAND = 0xFEBFBE,
};

// The application mode the grids read (null: the standard mode, every
// feature). The program installs its own; tests install theirs.
void RwGridSetAppConf(CEditorMode *conf);
CEditorMode *RwGridAppConf();
BOOL RwGridHasFeature(unsigned bits);
unsigned RwGridMode();

// Each grid's current rule kept across work that renumbers the rules (the
// automatic rules made again, a removal that takes the rules made from an
// object): once the work is done each grid's current row is its rule's row
// again, or none when the rule went, so that a command the person picks
// next acts on the rule the person selected.
class CRwCurrentRulesKept {
public:
  explicit CRwCurrentRulesKept(const std::vector<CNxRulesView *> &grids);
  ~CRwCurrentRulesKept();
  CRwCurrentRulesKept(const CRwCurrentRulesKept &) = delete;
  CRwCurrentRulesKept &operator=(const CRwCurrentRulesKept &) = delete;

private:
  std::vector<std::pair<CNxRulesView *, CNxRuleGeneral *>> m_kept;
};

// Inside the editor a grid shows its document's selected rule base of its
// kind and follows the document's selection; without a document (a grid on
// its own) it shows the rule base it was given.
class CNxRulesView : public CScrollView, public CNxRuleViewSink {
  DECLARE_DYNAMIC(CNxRulesView)
public:
  static constexpr int kMaxColumns = 10;

  CNxRulesView();
  ~CNxRulesView() override;

  // The rule base shown (the document's selected security rule base).
  void SetRuleBase(CRuleBase *base);
  CRuleBase *GetRuleBase() const { return m_ruleBase; }
  // 0 security and address translation, 1 bandwidth, 2 compression.
  virtual int GetActiveRuleBaseIndex() { return 0; }
  // The tab of the rule base this view shows.
  virtual int GetActiveRuleTab() { return 0; }
  CRuleBaseTab *GetTab();
  int GetRuleCount();
  CNxRuleGeneral *GetRule(int row);
  // Whether the rule bases are there to show: the document says so (not
  // while a refresh runs or after one failed) and the view has one.
  BOOL IsLoaded() const;
  // The tab's answer to an edit operation on row: 0 allows; else the
  // message was shown (OK box).
  int Refused(int operation, int row);
  // The kind was changed: the document marks its active kind modified.
  void SetKindModified();
  // Every view of the document is painted again.
  void InvalidateAllViews();
  // The rules document the view belongs to (null when none).
  CNxRulesDoc *GetRulesDoc() const;
  // Counts the changes reported (tests read it until the document counts).
  int GetModifyCount() const { return m_modifyCount; }

  // Framework.
  void OnPrepareDC(CDC *dc, CPrintInfo *info = nullptr) override;
  void OnInitialUpdate() override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnUpdate(CView *sender, LPARAM hint, CObject *hintObject) override;
  void OnDraw(CDC *dc) override;
  BOOL OnPreparePrinting(CPrintInfo *info) override;
  void OnBeginPrinting(CDC *dc, CPrintInfo *info) override;
  void OnPrint(CDC *dc, CPrintInfo *info) override;
  void OnEndPrinting(CDC *dc, CPrintInfo *info) override;
  void OnEndPrintPreview(CDC *dc, CPrintInfo *info, POINT point, CPreviewView *preview) override;
  BOOL OnEraseBkgnd(CDC *dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnVScroll(UINT code, UINT pos, CWnd *scrollBar) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // The grid's own.
  virtual void SetCurrentCell(int row, int column);
  virtual int GetHeaderHeight() { return 30; }
  // The rows of the window the column headings take at its top: they stay
  // there while the rows scroll under them (a row hidden there is neither
  // shown nor hit), and move sideways with the rows.
  int GetHeadingBand() { return GetHeaderHeight() + 8; }
  // The part of the client area where rows are seen: below the headings.
  CRect GetRowsArea();
  // The document selected another rule base of a kind: a view of that kind
  // shows it.
  void OnRuleBaseSelected(int kind) override;
  // The current row as the document sets it in every view (-1: none).
  void SetCurrentRow(int row) override;
  virtual int DrawHeader(CDC *dc, int top);
  // A line naming what the grid shows where the headings do not (the level
  // of a rule tree), printed above the headings of every page; empty: none.
  virtual CString GetPrintTitle() { return CString(); }
  virtual void InsertRuleAfter();
  virtual void InsertRuleBefore();
  virtual void AddRuleAtBottom();
  virtual void AddRuleAtTop();
  virtual BOOL HasWritePermission();
  virtual void CreateColumns() {}

  RuleRowLayout *GetRuleLayout(int row);
  void InvalidateRuleRow(int row, BOOL erase) override;
  void InvalidateCell(int row, int column, BOOL erase) override;
  void InvalidateCurrentRow();
  CRect GetCellRect(int row, int column);
  CRect GetRowRect(int row);
  int GetContentWidth();
  int GetRowsHeight(int first, int end);
  // Row, column and the point within the cell of a client point; FALSE
  // when no cell is there.
  BOOL HitTest(CPoint point, int *row, int *column, CPoint *inCell);
  // A click on a cell of the loaded rules makes it current; false when no cell was hit.
  BOOL ClickCell(CPoint point, int *row, int *column, CPoint *inCell);
  void EditRuleComment();
  // Marks every row for layout (what the document does for all views).
  void MarkAllRowsChanged();

  int GetColumnCount() const { return m_columnCount; }
  CRuleColumn *GetColumn(int i) const { return (i >= 0 && i < m_columnCount) ? m_columns[i] : nullptr; }
  int GetCurrentRow() const { return m_currentRow; }
  int GetCurrentColumn() const { return m_currentColumn; }
  BOOL IsCurrentRowValid();
  // Whether the grid's update handlers offer command id now, as the Edit
  // menu shows it (a key that stands for a menu item asks this first).
  BOOL OffersCommand(UINT id);
  void SetMenuColumn(CRuleColumn *column) { m_menuColumn = column; }
  CRuleColumn *GetMenuColumn() const { return m_menuColumn; }
  BOOL GetShowHidden() const { return m_showHidden; }
  void SetLayoutChanged() override { m_layoutChanged = TRUE; }
  CSize GetContentExtent() const { return CSize(m_contentWidth, m_contentHeight); }
  // The first row of each printed page (entry p for page p, from 1).
  const std::vector<int> &GetPageStarts() const { return m_pageStarts; }
  // Whether the row would be drawn hidden-collapsed.
  BOOL IsRowCollapsed(int row);
  // While a layout pass measures many rows, the extents it measured so far
  // (the columns measure an object once per pass); else null.
  CItemExtentMemo *GetExtentMemo() { return m_memoActive ? &m_extentMemo : nullptr; }

  // Commands (rulecmds.cpp).
  void OnInsertAfter();
  void OnInsertBefore();
  void OnAddBottom();
  void OnAddTop();
  void OnUpdateInsert(CCmdUI *ui);
  void OnUpdateCellWizard(CCmdUI *ui);
  void OnUpdateAddEnd(CCmdUI *ui);
  void OnDeleteRule();
  void OnUpdateDeleteRule(CCmdUI *ui);
  void OnCopyRule();
  void OnCutRule();
  void OnUpdateCopyRule(CCmdUI *ui);
  void OnPasteAfter();
  void OnPasteBefore();
  void OnPasteBottom();
  void OnPasteTop();
  void OnUpdatePasteRow(CCmdUI *ui);
  void OnUpdatePasteEnd(CCmdUI *ui);
  void OnHideRule();
  void OnUpdateHideRule(CCmdUI *ui);
  void OnDisableRule();
  void OnUpdateDisableRule(CCmdUI *ui);
  void OnClearMask();
  void OnUpdateClearMask(CCmdUI *ui);
  void OnShowHidden();
  void OnManageMasks();
  void OnUpdateManageMasks(CCmdUI *ui);
  void OnRuleQueries();
  void OnUpdateRuleQueries(CCmdUI *ui);
  // Whether the Queries command works here (not on the bandwidth page).
  BOOL QueriesApply();
  void OnUpdateShowHidden(CCmdUI *ui);
  void OnCellAdd();
  void OnCellAddSpecial();
  void OnCellEdit();
  void OnCellWizard();
  void OnCellDelete();
  void OnCellCopy();
  void OnCellCut();
  void OnCellPaste();
  void OnCellAddWithResource();
  void OnCellNegate();
  void OnObjectMenu(UINT id);
  void OnEditProperties();
  void OnEditEncryption();
  void OnToggleEncryption();
  void OnEditComment();
  void OnPrintPreviewCmd();
  void OnUpdateWritePermission(CCmdUI *ui);
  void OnUpdateEditEncryption(CCmdUI *ui);

  // The object managers of the Manage menu (objmanagers.cpp).
  void OnManageNetObjects();
  void OnManageServices();
  void OnManageResources();
  void OnManageServers();
  void OnManageTime();
  void OnManageKeys();
  // Users on account units (accountunits.h).
  void OnManageAccountUnitUsers();
  void OnUpdateManageAccountUnitUsers(CCmdUI *ui);
  void OnUpdateManageResources(CCmdUI *ui);
  void OnUpdateManageKeys(CCmdUI *ui);

protected:
  // Runs a rule-pasting or -inserting edit; the new row becomes current.
  void MakeNewRowCurrent(int row, int markFrom);
  // A new rule at position in the active tab, made current.
  void InsertRuleAt(int position);
  void DeleteCurrentRule();
  CObjectListColumn *CurrentObjectColumn();
  // The current column when it is an object column with an object of the
  // current row's cell selected, else nullptr.
  CObjectListColumn *SelectedObjectColumn();
  // The cells show what a manager changed.
  void AfterObjectManager();
  // The layout pass: measures the rows not measured yet (the first layout
  // and printing every row, later passes the rows shown, or with everyRow
  // every one), widens or narrows the columns and sums the row tops again
  // when a height or the rows changed. Whether anything moved.
  BOOL RecalcLayout(CDC *dc, BOOL everyRow = FALSE);
  // The screen's layout without a paint: the rows measured, the content's
  // extent and the scroll sizes set as the next paint would set them.
  void LayOut(CDC *dc);
  // Measures one row's cells: whether its height changed.
  BOOL MeasureRow(CDC *dc, int row, BOOL printing);
  // Sets every row's top from the running sum of the heights above it, the
  // first row at y; whether a top or a height changed.
  BOOL SumRowTops(int y);
  // The first row that can show at y or below: the row whose top is at or
  // above y, or the first of its hidden run.
  int FirstRowAt(int y);
  void PaintRow(CDC *dc, int row, int y, BOOL printing);
  int DrawBoxes(CDC *dc, int top, int height, COLORREF first, COLORREF other, COLORREF light, COLORREF dark,
                BOOL dividers);
  // The last column of the box of columns that starts at first (the column
  // count when none ends it), x moved over the box's columns.
  int ColumnBoxEnd(int first, int &x) const;
  // The gap after the box that ends at column last.
  int GapAfterBox(int last) const;
  // The raised lines between the columns first..last of a box that starts at
  // left; splitTwoLevel: beside a two-level column only the lower half.
  void DrawBoxDividers(CDC *dc, int first, int last, int left, int top, int height, COLORREF light, COLORREF dark,
                       bool splitTwoLevel);
  void DrawCustomerBand(CDC *dc, int y);
  void DrawArrowBand(CDC *dc, int y);
  // Bands before and after a row: bit 1 customer band before, 2 arrow band
  // before, 4 customer band after.
  int RowBands(int row);
  void SelectHeaderFont(CDC *dc, CFont &font);
  // The headings drawn over the rows at the top of the window (scroll: the
  // scroll position, in the content's coordinates of dc).
  void DrawHeadingBand(CDC *dc, CPoint scroll);
  // The scroll sizes of the extent, a page being the rows' part of the window.
  void SetScrollExtent(CSize extent, int clientWidth, int clientHeight);
  void MoveBy(int dRow, int dColumn, int toRow, int toColumn);
  void CellAction(BOOL menu);
  void SetExtent(int width, int height);
  int HeaderWidth(CDC *dc, int column);

  CRuleColumn *m_columns[kMaxColumns] = {};
  int m_columnCount = 0;
  int m_contentWidth = 0;
  int m_contentHeight = 0;
  int m_currentRow = -1;
  int m_currentColumn = -1;
  BOOL m_layoutChanged = FALSE;
  BOOL m_showHidden = FALSE;
  CRuleColumn *m_menuColumn = nullptr;
  CPalette *m_palette = nullptr;
  std::vector<int> m_pageStarts;
  // The extent this view last passed to the scroll sizes.
  CSize m_lastExtent{-1, -1};
  BOOL m_laidOut = FALSE;
  // The row tops are summed again when the rows, a height or the hidden
  // rows change; otherwise a paint reads them.
  BOOL m_topsDirty = TRUE;
  int m_topsCount = -1;
  int m_topsStart = -1;
  int m_rowsEnd = 0;
  // What GetRowsHeight(0, -1) gives as of the last sum.
  int m_rowsHeight = 0;
  CRuleBase *m_ruleBase = nullptr;
  int m_modifyCount = 0;
  BOOL m_printing = FALSE;
  CItemExtentMemo m_extentMemo;
  bool m_memoActive = false;
  int m_printFirst = 0;
  int m_printEnd = 0;

  // Printing (rulesprint.cpp). The printer's fonts measure other widths and
  // heights than the screen's: a job lays the rows out for the printer once
  // and puts that layout in place only while a page is drawn, so the screen
  // keeps its own.
  struct LayoutCopy {
    std::vector<int> widths;
    std::vector<RuleRowLayout> rows;
    int contentWidth = 0, contentHeight = 0, rowsEnd = 0, rowsHeight = 0, topsCount = -1, topsStart = -1;
    BOOL laidOut = FALSE, topsDirty = TRUE;
  };
  LayoutCopy TakeLayout();
  void PutLayout(const LayoutCopy &copy);
  // Where the rows of a page start (bands before the row included) and end
  // (bands after it included), in the layout in place.
  int PrintRowsTop(int row);
  int PrintRowsBottom(int row);
  // The title line in rect, at the headings' size in black.
  void DrawPrintTitle(CDC *dc, const CRect &rect);
  LayoutCopy m_printLayout;
  // The logical size that one page maps, the grid's printed width across.
  CSize m_printWindow{1, 1};
  BOOL m_printLayoutIn = FALSE;
  // The job's title line (GetPrintTitle) and the height its band takes at
  // the top of each page (0: no title).
  CString m_printTitle;
  int m_printTitleBand = 0;

  DECLARE_MESSAGE_MAP()
};

// The security rules.
class CNxRulesRBView : public CNxRulesView {
  DECLARE_DYNCREATE(CNxRulesRBView)
public:
  CNxRulesRBView();
  ~CNxRulesRBView() override;
  void OnInitialUpdate() override;
  void CreateColumns() override;
};

// The address-translation rules, under a two-level header.
class CNxRulesAdTrView : public CNxRulesView {
  DECLARE_DYNCREATE(CNxRulesAdTrView)
public:
  CNxRulesAdTrView() = default;
  ~CNxRulesAdTrView() override;
  int GetActiveRuleTab() override { return 1; }
  void OnInitialUpdate() override;
  void OnDraw(CDC *dc) override;
  int GetHeaderHeight() override { return 55; }
  int DrawHeader(CDC *dc, int top) override;
  void CreateColumns() override;
  virtual int DrawHeaderBoxes(CDC *dc, int top, int height, COLORREF first, COLORREF other, COLORREF light,
                              COLORREF dark, BOOL dividers);
  void OnAddHide();

  DECLARE_MESSAGE_MAP()
};

// The install-target query of the security Install On column (the
// address-translation one is GetAdtrInstallOnFilter).
extern const char *const kRwInstallOnQuery;
