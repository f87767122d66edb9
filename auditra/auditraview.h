// The log view: one page of log records as a grid under a header. The
// records live in the record client, which the view owns; the view turns
// keys, the scroll bar and commands into the client's events and paints
// the page. Vertical scrolling is virtual: the bar stands for the position
// in the server's log, not for pixels.
#pragma once

#include <memory>
#include <vector>

#include "auditra/recordclient.h"
#include "common/printscale.h"
#include "common/printstrips.h"
#include "platform/qt/view.h"

class CAuditraDoc;
class CAuditraColumnLayout;
class CMenu;
class NxSet;

class CAuditraView : public CScrollView, public IAuditraRecordView {
  DECLARE_DYNCREATE(CAuditraView)
public:
  static constexpr int kHeaderHeight = 23;
  static constexpr int kRowHeight = 20;
  // A printed page is the grid as the screen lays it out, texts and symbols
  // included, at the one scale that puts its width across the page, or at
  // the screen's size where that scale would be smaller.
  NxPrintScale PrintScale(CDC *printer);
  // The rows of the log a printed page holds.
  int PrintedRows(CDC *printer);
  // The strips of columns the grid prints in: one when it fits the page.
  // Each page of the log's records prints as that many pages, side by side.
  std::vector<NxPrintStrip> PrintStrips(CDC *printer);
  // The column sub-menus list this many columns: later ids would fall into
  // other commands' ranges. Such columns keep their right-click menu.
  static constexpr int kMenuColumns = 31;

  CAuditraView();
  ~CAuditraView() override;

  CAuditraDoc *GetDocument() const;
  CAuditraRecordClient &Client() { return *m_client; }

  // Starts the record client (after the login).
  void Start();
  // Takes the selection set's parts from the document and rebuilds the columns.
  void LoadLayout();
  void SetLogMode(int mode, const char *name, BOOL open);

  CAuditraColumnLayout *Layout() const { return m_layout.get(); }
  // Rebuilds the column items of the four column sub-menus of menu (the
  // frame's main menu) and the check marks of Hide / Unhide.
  void BuildColumnMenus(CMenu *menu);
  void UpdateHideMarks(CMenu *menu);
  void ShowColumnMenu(CPoint point);
  void ShowWidthDialog(int index);
  void ToggleColumn(int index);
  // The export line of record.
  void WriteRowText(FILE *file, NxSet *record);
  void SetOnline(bool on);
  // Runs column index's find dialog (-1: all columns) and, when confirmed,
  // asks the server for the record found.
  void FindIn(int index);
  // Edits column index's criterion and sends the selection when confirmed.
  void EditSelectionOf(int index);
  bool IsPrinting() const { return m_printing; }
  // A print or a preview's page is being made: the print code is on the
  // stack, under whatever loop runs now (a question's box), and the window
  // must outlive it. A close of the main window asked for meanwhile
  // (the connection's end) is put off until that code has returned.
  bool InPrintCall() const { return m_printCalls > 0; }
  void CloseAfterPrintCall() { m_closeAfterPrint = true; }
  // An export runs: the status bar says the viewer waits on its server.
  void SetExporting(bool on);
  int RightClickedColumn() const { return m_rightClicked; }
  const CAuditraLogRecord &ClickedRecord() const { return m_clicked; }
  // Virtual scroll state.
  int64_t ScrollScale() const { return m_scale; }
  int64_t VirtualRange() const { return m_virtualRange; }
  int64_t VirtualPosition() const { return m_virtualPos; }

  void OnDraw(CDC *dc) override;
  void OnPrepareDC(CDC *dc, CPrintInfo *printInfo = nullptr) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView *sender, LPARAM hint, CObject *hintObject) override;
  void OnVScroll(UINT code, UINT pos, CWnd *scrollBar) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  BOOL OnSetCursor(CWnd *wnd, UINT hitTest, UINT message) override;
  BOOL OnPreparePrinting(CPrintInfo *info) override;
  void OnBeginPrinting(CDC *dc, CPrintInfo *info) override;
  void OnPrint(CDC *dc, CPrintInfo *info) override;
  void OnEndPrinting(CDC *dc, CPrintInfo *info) override;
  // The preview fetches its printed pages apart from the log's window,
  // which stays the person's while it is up: moves made there are taken in
  // as they are answered.
  BOOL NxPreviewStands() const override { return FALSE; }

  // IAuditraRecordView.
  int RowsPerPage() override;
  // The rows the window shows (-1 for an empty client area), printing or not.
  int ScreenRows();
  NxSet *GetOptions() override { return m_options; }
  NxSet *GetSelections() override { return m_selections; }
  bool IsActiveMode() override { return m_activeMode; }
  void SetActiveMode(bool on) override { m_activeMode = on; }
  bool IsOnline() override;
  bool IsApplySelections();
  void SetApplySelections(bool on);
  // The record client's time-outs in milliseconds (written with their defaults when absent).
  unsigned GetSendTimeout();
  unsigned GetOnlineTimeout();
  CString GetCurrentLogFile() override;
  CString GetActiveLogFile() override;
  void SetLogFiles(const char *current, const char *active) override;
  void ShowProgress(int state) override;
  // The status bar's text for the record client's state, when it has one
  // to tell (busy, aborted, the abort unanswered).
  bool ProgressText(CString &text);
  void UpdateVerticalScroll(int64_t size, int64_t first, int64_t last, bool atEnd) override;
  void ScrollUpOneRow(int row) override;
  void ScrollDownOneRow(int row) override;
  void InvalidateFromRow(int row) override;
  void Repaint() override;
  void SetRecordsShown() override { m_recordsShown = true; }
  void StartTimer(int id, unsigned ms) override;
  void StopTimer(int id) override;
  void Quit() override;
  void CloseMainWindow() override;
  CWnd *Window() override { return this; }
  void ForgetClickedRecord() override { m_clicked.Clear(); }
  void OnIntruderFound(NxSet *record) override;
  void SwitchOnline() override { SetOnline(true); }
  void OnOpenRefused() override;
  // The record of the last intruder found (the Block Intruder dialog's start).
  NxSet *FoundIntruder() const { return m_intruder.Set(); }

protected:
  afx_msg void OnLineForward();
  afx_msg void OnLineBackward();
  afx_msg void OnPageForward();
  afx_msg void OnPageBackward();
  afx_msg void OnGotoTop();
  afx_msg void OnGotoBottom();
  afx_msg void OnStop();
  afx_msg void OnUpdateStop(CCmdUI *cmdUI);
  afx_msg void OnReload();
  afx_msg void OnUpdateReload(CCmdUI *cmdUI);
  afx_msg void OnOnline();
  afx_msg void OnUpdateOnline(CCmdUI *cmdUI);
  afx_msg void OnTriggerReload();
  afx_msg void OnUpdateAlways(CCmdUI *cmdUI);
  afx_msg void OnUpdateNeedsSession(CCmdUI *cmdUI);
  afx_msg void OnToggleColumnCmd(UINT id);
  afx_msg void OnWidthCmd(UINT id);
  afx_msg void OnUnhideAll();
  afx_msg void OnDefaultAll();
  afx_msg void OnColumnHide();
  afx_msg void OnColumnWidth();
  afx_msg void OnSelectionCmd(UINT id);
  afx_msg void OnColumnSelection();
  afx_msg void OnSelectionCurrent();
  afx_msg void OnFindCmd(UINT id);
  afx_msg void OnColumnFind();
  afx_msg void OnFindAll();
  afx_msg void OnPrintCmd();
  afx_msg void OnPrintPreviewCmd();
  afx_msg void OnUpdatePrint(CCmdUI *cmdUI);
  afx_msg void OnLogFileNew();
  afx_msg void OnLogFilePurge();
  afx_msg void OnUpdateLogFileWrite(CCmdUI *cmdUI);
  afx_msg void OnExport();
  afx_msg void OnLogFileOpen();
  afx_msg void OnLogFileSaveAs();
  afx_msg void OnUpdateExport(CCmdUI *cmdUI);
  afx_msg void OnOptions();
  afx_msg void OnBlockIntruder();
  afx_msg void OnClearBlocking();
  afx_msg void OnUpdateBlocking(CCmdUI *cmdUI);
  afx_msg void OnMethodNotUsed();
  afx_msg void OnUpdateMethodNotUsed(CCmdUI *cmdUI);
  afx_msg void OnApplySelections();
  afx_msg void OnUpdateApplySelections(CCmdUI *cmdUI);
  DECLARE_MESSAGE_MAP()

private:
  int TotalWidth() const;
  // The page holds the rows a person sees: after anything that may bring a
  // scroll bar or take one away (a column's width or visibility, the log's
  // range, the window's size), the record client's capacity follows.
  void FollowVisibleRows();
  // Write permission, Active mode and resolve "true".
  bool CanBlock();
  // The Block Intruder dialog on the clicked-record copy, or the By
  // Connection ID dialog without one.
  void OpenBlockDialog();
  void SetOnlineOption(bool on);
  void MarkSelectedColumns();
  void MarkModified();
  // After the criteria changed: offers to apply them, then sends them.
  void SendEditedSelection();
  // The column menus' items of the frame's main menu.
  CMenu *MainMenu() const;
  int LogicalX(CPoint point) const { return point.x + GetScrollPosition().x; }

  std::unique_ptr<CAuditraRecordClient> m_client;
  NxSet *m_selection = nullptr;  // log-props (one reference held)
  NxSet *m_options = nullptr;
  NxSet *m_selections = nullptr;
  NxSet *m_colors = nullptr;
  std::unique_ptr<CAuditraColumnLayout> m_layout;
  int m_rightClicked = -1;
  int m_menuColumn = -1;  // the column whose header menu is open, or -1
  // The navigation key pressed here and not yet released (0: none): a key
  // acts on its release only when its press came here too.
  UINT m_keyDown = 0;
  CAuditraLogRecord m_clicked;  // a whole copy of the row last clicked
  CAuditraLogRecord m_intruder;
  bool m_recordsShown = false;
  int m_progress = 1;  // the record client's state as ShowProgress last gave it
  // Printing.
  // Brings the log's records printed page `page` shows into the record
  // client's page; false when the log has no such page, or when it was not
  // had (m_printGaveUp).
  bool FetchPrintedPage(UINT page);
  // Brings the page of records `index` found before back into the record client.
  bool HoldPrintedPage(int64_t index);
  // The person gave the print up while a page was awaited, or its request
  // was stopped: false.
  bool GaveUpPrintedPage();
  // The number of the first record the record client holds (-1: none).
  int64_t HeldFirstRecord() const;
  const NxPrintStrip *PrintedStrip(UINT page) const;
  bool m_printing = false;
  int m_printCalls = 0;  // print code on the stack (InPrintCall)
  bool m_closeAfterPrint = false;
  void DrawPrintedPage(CDC *dc, CPrintInfo *info);
  // Leaves print code; the close put off meanwhile is asked for again.
  void LeavePrintCall();
  bool m_exporting = false;
  bool m_savedOnline = false;
  int m_printRows = 0;
  std::vector<NxPrintStrip> m_printStrips;
  const NxPrintStrip *m_drawnStrip = nullptr;  // the strip the page being drawn shows
  // The page of the log's records (0 the first) the record client holds
  // for the job; -1 before the first.
  int64_t m_printedRecordPage = -1;
  // The number of the first record of each page of records found so far
  // (-1 where it has none), so that a page looked at before is fetched
  // again at once and the page held is known for it; and whether the last
  // of them ends the log.
  std::vector<int64_t> m_printedFirsts;
  bool m_printedAll = false;
  bool m_printGaveUp = false;  // the last page asked for was not had (GaveUpPrintedPage)
  bool m_activeMode = false;
  int64_t m_scale = 1;
  int64_t m_virtualRange = 0;
  int64_t m_virtualPos = 0;
};
