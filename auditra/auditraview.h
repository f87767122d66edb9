// The log view: one page of log records as a grid under a header. The
// records live in the record client, which the view owns; the view turns
// keys, the scroll bar and commands into the client's events and paints
// the page. Vertical scrolling is virtual: the bar stands for the position
// in the server's log, not for pixels.
#pragma once

#include <memory>
#include <vector>

#include "auditra/recordclient.h"
#include "platform/qt/view.h"

class CAuditraDoc;
class NxSet;

class CAuditraView : public CScrollView, public IAuditraRecordView {
  DECLARE_DYNCREATE(CAuditraView)
public:
  static constexpr int kHeaderHeight = 23;
  static constexpr int kRowHeight = 20;

  CAuditraView();
  ~CAuditraView() override;

  CAuditraDoc *GetDocument() const;
  CAuditraRecordClient &Client() { return *m_client; }

  // Starts the record client (after the login).
  void Start();
  // Takes the selection set's parts from the document and rebuilds the columns.
  void LoadLayout();
  void SetLogMode(int mode, const char *name, BOOL open);

  // One column of the grid, from an entry of the selection file's fields.
  struct Column {
    CString field;  // the record key (lower case)
    CString title;
    int width;
    bool shown;
  };
  const std::vector<Column> &Columns() const { return m_columns; }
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

  // IAuditraRecordView.
  int RowsPerPage() override;
  NxSet *GetOptions() override { return m_options; }
  NxSet *GetSelections() override { return m_selections; }
  bool IsActiveMode() override { return m_activeMode; }
  void SetActiveMode(bool on) override { m_activeMode = on; }
  bool IsOnline() override;
  CString GetCurrentLogFile() override;
  CString GetActiveLogFile() override;
  void SetLogFiles(const char *current, const char *active) override;
  void ShowProgress(int state) override;
  void UpdateVerticalScroll(int64_t size, int64_t first, int64_t last, bool atEnd) override;
  void ScrollUpOneRow(int row) override;
  void ScrollDownOneRow(int row) override;
  void InvalidateFromRow(int row) override;
  void Repaint() override { Invalidate(FALSE); }
  void SetRecordsShown() override { m_recordsShown = true; }
  void PostServerNotification() override;
  void StartTimer(int id, unsigned ms) override;
  void StopTimer(int id) override;
  void Quit() override;
  void CloseMainWindow() override;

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
  afx_msg void OnServerNotification();
  afx_msg void OnTriggerReload();
  afx_msg void OnUpdateAlways(CCmdUI *cmdUI);
  DECLARE_MESSAGE_MAP()

private:
  int TotalWidth() const;
  void SetOnlineOption(bool on);

  std::unique_ptr<CAuditraRecordClient> m_client;
  NxSet *m_selection = nullptr;  // log-props (one reference held)
  NxSet *m_options = nullptr;
  NxSet *m_selections = nullptr;
  NxSet *m_colors = nullptr;
  std::vector<Column> m_columns;
  bool m_recordsShown = false;
  bool m_activeMode = false;
  int64_t m_scale = 1;
  int64_t m_virtualRange = 0;
  int64_t m_virtualPos = 0;
};
