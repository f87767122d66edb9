// The chart view of the session: a line chart of the monitored quantity over
// the shown window of the history (or bars of the latest sample), the history
// bar under it, the legend, the value tip, and the Monitor commands.
#pragma once

#include "flowatch/model/chartsetindex.h"
#include "platform/qt/scrollbar.h"
#include "platform/qt/view.h"
#include "platform/qt/xrtchart.h"

class CSessionDoc;
class NxSet;

// The chart's window.
class CChart2D : public CWnd {
public:
  ~CChart2D() override;
  BOOL Create(const RECT &rect, CWnd *parent, UINT id);
  void Destroy();
  XrtHandle GetChart() const { return m_chart; }
  void OnLButtonDown(UINT flags, CPoint point) override;

private:
  XrtHandle m_chart = nullptr;
};

class CSessionView : public CView {
  DECLARE_DYNCREATE(CSessionView)
public:
  enum { LineGraph = 0, BarGraph = 2 };
  static constexpr int kColours = 100;
  // The colour of chart-set number n (all 100 distinct).
  static COLORREF Colour(int n);

  CSessionView();
  ~CSessionView() override;
  CSessionDoc *GetDocument() const;

  static int ComputeYMax(int inboundRate, int outboundRate, NxSet *setup);
  void ApplySetup(int inboundRate, int outboundRate, BOOL reset, BOOL initial);
  // Sends the document's setup, with key changed to value when given: the
  // document, the chart and the menu's ticks take the change once the
  // server has taken the setup (now, or by a late answer), so that a setup
  // refused or never answered leaves them, and the setup file written at
  // the end, on what the server charts.
  void ResendSetup(int inboundRate, int outboundRate, BOOL reset, const char *key = nullptr,
                   const char *value = nullptr);
  void RefreshChart(int start, int end, int writePos, int scrollPos);
  void SetSchedulingUI(int active);
  void ShowCurrentData();
  void ColourConnection(int series, int bar, int group);

  int ChartSetOfName(const char *name) const { return m_index.NumberOfName(name); }
  int ChartSetOfAddress(uint32_t address) const { return m_index.NumberOfAddress(address); }
  int EntityCount() const { return m_index.EntityCount(); }
  XrtHandle Chart() const { return m_chart.GetChart(); }
  bool AddressKeys() const { return m_addressKeys; }
  void SetAddressKeys(bool on) { m_addressKeys = on; }
  void SetYMax(int yMax) { m_yMax = yMax; }
  int GetYMax() const { return m_yMax; }
  int GetDisplayType() const { return m_displayType; }
  int GetQuantity() const { return m_quantity; }
  bool TakeLabelPrevious();
  CScrollBar &HistoryBar() { return m_historyBar; }
  CChart2D &ChartWindow() { return m_chart; }
  bool ToolTips() const { return m_toolTips; }
  // A click on the chart at a point of its window (the value tip).
  void ChartClicked(CPoint point);

  void OnDraw(CDC *dc) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnHScroll(UINT code, UINT pos, CWnd *scrollBar) override;

protected:
  LRESULT OnPlotArea(WPARAM, LPARAM lParam);
  afx_msg void OnSessionSetup();
  afx_msg void OnUpdateSessionSetup(CCmdUI *cmdUI);
  afx_msg void OnQuantity(UINT id);
  afx_msg void OnUpdateQuantity(CCmdUI *cmdUI);
  afx_msg void OnGrouped();
  afx_msg void OnIndividual();
  afx_msg void OnUpdateConnectionMode(CCmdUI *cmdUI);
  afx_msg void OnDisplayType(UINT id);
  afx_msg void OnUpdateDisplayType(CCmdUI *cmdUI);
  afx_msg void OnSuspendResume();
  afx_msg void OnLegend();
  afx_msg void OnUpdateLegend(CCmdUI *cmdUI);
  afx_msg void OnToolTips();
  afx_msg void OnUpdateToolTips(CCmdUI *cmdUI);
  DECLARE_MESSAGE_MAP()

private:
  void SetSetLabels(int base);
  void SetSetStyles(int base);
  void RebuildIndex();
  void ColourSet(int set, int number);
  void ChangeDisplay(int type);
  void RefreshTip();
  // The history bar has moves since the button went down that scrolling's
  // end has not yet applied.
  bool Scrolling() const { return m_thumbMoved || m_scrollSteps != 0; }

  CChart2D m_chart;
  CScrollBar m_historyBar;
  CChartSetIndex m_index;
  int m_displayType = LineGraph;
  int m_previousType = BarGraph;
  int m_quantity = 0;
  bool m_individual = false;
  bool m_aggregate = true;
  bool m_addressKeys = false;
  // 0 until a session's chart is scaled: a Session Setup before that is
  // offered no maximum, as the start's first one is.
  int m_yMax = 0;
  bool m_toolTips = true;
  bool m_picked = false;
  CPoint m_lastPick;
  bool m_drawn = false;
  bool m_markerPending = false;
  bool m_labelPrevious = false;
  bool m_savedLabelValid = false;
  // The history bar's moves since the button went down: arrows and track
  // clicks count positions, a dropped thumb names one.
  int m_scrollSteps = 0;
  bool m_thumbMoved = false;
  char m_savedLabel[32] = {};
  XrtTextHandle m_tip = nullptr;
  RECT m_plotArea{};
};
