// The status view: the modules of the module table as a details list under a
// group header strip, or as icon tiles painted by the view itself; the
// commands that change what is shown, the detail sheet of a module, the
// automatic-update timer (1) and the reconnection timer (2).
#pragma once

#include <memory>
#include <vector>

#include "common/printscale.h"
#include "common/printstrips.h"
#include "nodeboard/ssgrouphdr.h"
#include "nodeboard/sslistctrl.h"
#include "platform/qt/view.h"

class CSsDoc;
struct CSsModuleEntry;
class CSSPropertySheet;
class CSsAlertsDlg;
class CAlertNotifyHandler;

// What the view needs of the application (connected or not, the status
// bar's message pane, the reconnection attempt).
class CSsViewHost {
public:
  virtual ~CSsViewHost() = default;
  virtual int IsConnected() { return 1; }
  virtual void SetMessageText(const char *text) { (void)text; }
  virtual void OnReconnectTimer() {}
};

class CSsView : public CScrollView {
  DECLARE_DYNCREATE(CSsView)
public:
  static constexpr int kTileWidth = 132;
  static constexpr UINT kAutoUpdateTimer = 1;
  static constexpr UINT kReconnectTimer = 2;
  static constexpr UINT kReconnectPeriod = 5000;

  CSsView();
  ~CSsView() override;

  CSsDoc *GetDocument() const;
  void SetHost(CSsViewHost *host) { m_host = host ? host : &m_defaultHost; }

  void ApplyProducts();
  void RebuildColumns();
  void RefillRows();
  // One module's row (and tile) after its status came.
  void UpdateRow(int row);
  void StartAutoUpdate();
  void StartReconnectTimer();
  void StopReconnectTimer();
  void Layout(int width, int height);
  void SetDetailsMode(int details);
  int IsDetailsMode() const { return m_details; }
  int ProductFlag(int product) const { return m_products[product]; }

  // Icon mode.
  int TileHeight() const;
  int TilesPerRow() const { return m_tilesPerRow; }
  int SelectedTile() const { return m_selectedTile; }
  void SetSelectedTile(int tile) { m_selectedTile = tile; }
  int TileAt(CPoint client) const;
  bool HitTestTile(CPoint client);
  // What a status hint for display row repaints in icon mode (client
  // coordinates).
  CRect HintRect(int row) const;
  // Draws in the font the caller selected (one per paint pass).
  void DrawTile(CDC *dc, int row, int x, int y, bool selected);
  void OnItemDblClicked(int row);
  // Ends an open detail sheet (the program is being closed from outside).
  void CancelOwnDialogs();

  // Subscribes to the server's alerts, their handler filling the Alerts
  // window: 1 on success.
  int RegisterAlerts();
  CSsAlertsDlg *Alerts() const { return m_alerts; }
  // The automatic-update timer runs (its id), or 0.
  UINT_PTR AutoTimer() const { return m_autoTimer; }

  CSsStatusListCtrl &List() { return m_list; }
  CSsGroupHeader &Header() { return m_header; }

  void OnDraw(CDC *dc) override;
  // Printing (Ctrl+P): what the view shows, whole, on as many pages as it takes.
  BOOL OnPreparePrinting(CPrintInfo *info) override;
  void OnBeginPrinting(CDC *dc, CPrintInfo *info) override;
  void OnPrepareDC(CDC *dc, CPrintInfo *info = nullptr) override;
  void OnPrint(CDC *dc, CPrintInfo *info) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView *sender, LPARAM hint, CObject *hintObject) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL OnSetCursor(CWnd *wnd, UINT hitTest, UINT message) override;
  BOOL OnEraseBkgnd(CDC *dc) override;
  void OnDestroy() override;

protected:
  afx_msg void OnIconsView();
  afx_msg void OnDetailsView();
  afx_msg void OnUpdateIconsView(CCmdUI *cmdUI);
  afx_msg void OnUpdateDetailsView(CCmdUI *cmdUI);
  afx_msg void OnNxDetails();
  afx_msg void OnQdDetails();
  afx_msg void OnCompressionDetails();
  afx_msg void OnHaDetails();
  void toggleProduct(UINT id);
  afx_msg void OnUpdateProductDetails(CCmdUI *cmdUI);
  afx_msg void OnModuleUpdate();
  afx_msg void OnModuleHide();
  afx_msg void OnReloadModules();
  afx_msg void OnAlerts();
  afx_msg void OnShowHide();
  afx_msg void OnAutoUpdate();
  afx_msg void OnUpdateSelectModules(CCmdUI *cmdUI);
  afx_msg void OnUpdateRealTimeMonitor(CCmdUI *cmdUI);
  afx_msg LRESULT OnRedrawUpHeader(WPARAM, LPARAM);
  afx_msg LRESULT OnResizeControls(WPARAM, LPARAM);
  afx_msg LRESULT OnItemDblClickedMessage(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

private:
  void recomputeTiles();
  CRect tileRect(int index) const;
  int productIndex(UINT command) const;
  void nudgeModeButton(UINT command, bool checked);
  void listMetrics(int *rowHeight, int *headingHeight);
  int listWidth();
  bool toldNothingToPrint();
  bool waitForStatuses();
  CSsModuleEntry *menuModule(const char *notDone);
  void printRows(CDC *dc, int first, int end, const NxPrintStrip &strip);
  void printTiles(CDC *dc, int first, int end);

  CSsViewHost m_defaultHost;
  CSsViewHost *m_host = &m_defaultHost;
  // The module whose tile the pop-up menu was opened on, by name: the tiles
  // may be laid out again under the menu (a reload the server's notice
  // starts), and its command must act on that module or, when it has gone,
  // on none.
  CString m_contextModule;
  UINT_PTR m_autoTimer = 0;
  CSsStatusListCtrl m_list;
  CSsGroupHeader m_header;
  int m_details = 1;
  int m_products[4] = {-1, -1, -1, -1};  // firewall, high availability, bandwidth, compression
  int m_tilesPerRow = 1;
  int m_selectedTile = -1;
  CSSPropertySheet *m_openSheet = nullptr;
  CSsAlertsDlg *m_alerts = nullptr;
  std::unique_ptr<CAlertNotifyHandler> m_alertHandler;
  // The print job's page: its scale, the rows (or tiles) a page holds and
  // the tiles across it.
  NxPrintScale m_printScale;
  std::vector<NxPrintStrip> m_printStrips;  // the details list's strips of columns
  int m_printPerPage = 1;
  int m_printTilesPerRow = 1;
};
