/*
 * Shows the session document's data as a line or bar chart with a history scroll bar, and turns
 * menu commands into setup changes. A change goes from ResendSetup to the server, and once
 * accepted passes through ApplySetup, which sets axis, colours and labels. Repainting is then held
 * back until RefreshChart switches it on again with the next sample or display change. The index
 * built from the setup's entities gives each its colour number, so RebuildIndex has to run before
 * colours are looked up, and the mode flags have to be set before that. The document owns the data
 * handles and the history window; the view keeps the display state, the pick and the tip.
 */
#include "flowatch/sessionview.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "flowatch/director.h"
#include "flowatch/mainframe.h"
#include "flowatch/model/sessionsetup.h"
#include "flowatch/res/fwres.h"
#include "flowatch/sessiondoc.h"
#include "flowatch/setupsheet.h"
#include "platform/core/apphooks.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"

namespace {

// A value is stored as the name of the set found under its key. A null set or an absent key gives
// "", so callers can pass the result straight to strcmp.
const char *ValueText(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "";
}

uint32_t HostAddress(const char *text)
{
  in_addr a{};
  if (!text || inet_pton(AF_INET, text, &a) != 1)
    return 0xFFFFFFFFu;
  return ntohl(a.s_addr);
}

// First set of the entities' own range: 450 plus 50 entities just fills the document's 500 line
// series, and 50 plus 50 its 100 bars. The sets below the base are left to the connections or
// groups.
constexpr int kLineBase = 450;
constexpr int kItemBase = 50;
constexpr COLORREF kViewBackground = RGB(115, 138, 156);

}  // namespace

// ---------------------------------------------------------------------------

CChart2D::~CChart2D() { Destroy(); }

BOOL CChart2D::Create(const RECT &rect, CWnd *parent, UINT id)
{
  // The window has to exist before the chart can be attached to it. If the chart cannot be made or
  // attached, Destroy takes both down again, so a FALSE leaves nothing half built.
  if (!CWnd::Create("OlectraChart2D", "", WS_CHILD | WS_VISIBLE, rect, parent, id, nullptr))
    return FALSE;
  m_chart = XrtCreate();
  if (!m_chart || !XrtAttachWindow(m_chart, this)) {
    Destroy();
    return FALSE;
  }
  return TRUE;
}

// Runs from the view's OnDestroy and again from the destructor. The member is cleared first, so
// nothing called while the window goes down can reach the handle, and a second run finds neither
// window nor chart.
void CChart2D::Destroy()
{
  XrtHandle chart = m_chart;
  m_chart = nullptr;
  if (m_hWnd)
    DestroyWindow();
  XrtDestroy(chart);
}

void CChart2D::OnLButtonDown(UINT flags, CPoint point)
{
  // The point is in the chart's client coordinates, the ones RefreshTip later hands to XrtPick.
  if (auto *view = dynamic_cast<CSessionView *>(GetParent()))
    view->ChartClicked(point);
  CWnd::OnLButtonDown(flags, point);
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSessionView, CView)

BEGIN_MESSAGE_MAP(CSessionView, CView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_MESSAGE(XRT_NOTIFY_PLOT_AREA, OnPlotArea)
  ON_COMMAND(ID_SESSION_SETUP, OnSessionSetup)
  ON_UPDATE_COMMAND_UI(ID_SESSION_SETUP, OnUpdateSessionSetup)
  ON_COMMAND_RANGE(ID_BYTES_PER_SECOND, ID_LINE_UTILIZATION, OnQuantity)
  ON_UPDATE_COMMAND_UI_RANGE(ID_BYTES_PER_SECOND, ID_LINE_UTILIZATION, OnUpdateQuantity)
  ON_COMMAND(ID_GROUPED_BY_TYPE, OnGrouped)
  ON_COMMAND(ID_INDIVIDUAL_CONNECTION, OnIndividual)
  ON_UPDATE_COMMAND_UI_RANGE(ID_GROUPED_BY_TYPE, ID_INDIVIDUAL_CONNECTION, OnUpdateConnectionMode)
  ON_COMMAND_RANGE(ID_LINE_GRAPH, ID_BAR_GRAPH, OnDisplayType)
  ON_UPDATE_COMMAND_UI_RANGE(ID_LINE_GRAPH, ID_BAR_GRAPH, OnUpdateDisplayType)
  ON_COMMAND(ID_SUSPEND_RESUME, OnSuspendResume)
  ON_COMMAND(ID_LEGEND, OnLegend)
  ON_UPDATE_COMMAND_UI(ID_LEGEND, OnUpdateLegend)
  ON_COMMAND(ID_TOOL_TIPS, OnToolTips)
  ON_UPDATE_COMMAND_UI(ID_TOOL_TIPS, OnUpdateToolTips)
END_MESSAGE_MAP()

COLORREF CSessionView::Colour(int n)
{
  // Filled on the first call and kept for the life of the program, so a number keeps its colour
  // across setups and views.
  static COLORREF table[kColours];
  static bool made = false;
  if (!made) {
    const COLORREF first[] = {RGB(165, 42, 42),  RGB(222, 184, 135), RGB(95, 158, 160),
                              RGB(154, 205, 50), RGB(210, 105, 30),  RGB(255, 127, 80)};
    for (int i = 0; i < 6; ++i)
      table[i] = first[i];
    // The rest walk round the hue circle at three lightnesses, so they stay
    // apart from one another and from the view's grey-blue.
    for (int i = 6; i < kColours; ++i) {
      // Hue steps by 47 degrees, which shares no factor with 360, so hues repeat only after 360
      // entries. For i = 7: k = 1, hue 47, level 1, hi 180, lo 60, f = 47 * 120 / 60 = 94, giving
      // RGB(180, 154, 60).
      const int k = i - 6, hue = (k * 47) % 360, level = k % 3;
      const int hi = 230 - level * 50, lo = 40 + level * 20;
      const int sector = hue / 60, f = (hue % 60) * (hi - lo) / 60;
      int r = lo, g = lo, b = lo;
      switch (sector) {
      case 0: r = hi, g = lo + f; break;
      case 1: r = hi - f, g = hi; break;
      case 2: g = hi, b = lo + f; break;
      case 3: g = hi - f, b = hi; break;
      case 4: b = hi, r = lo + f; break;
      default: b = hi - f, r = hi; break;
      }
      // Hue and lightness both come round again at k = 360; the k / 100 added to blue keeps such a
      // pair from being identical.
      table[i] = RGB(r, g, b + (k / 100));
    }
    made = true;
  }
  // A number outside the table, such as -1 for an entity without one, draws black instead of
  // reading past the array.
  return n >= 0 && n < kColours ? table[n] : RGB(0, 0, 0);
}

CSessionView::CSessionView() = default;
CSessionView::~CSessionView() = default;

// Null when no document is attached or it is of another class, which is why the handlers test it.
CSessionDoc *CSessionView::GetDocument() const { return dynamic_cast<CSessionDoc *>(m_pDocument); }

// Returning -1 makes the creation of the window fail, so a view never stays up without its chart
// or its scroll bar. The chart gets the upper seven eighths of the client area and the bar the
// rest.
int CSessionView::OnCreate(LPCREATESTRUCT cs)
{
  if (CView::OnCreate(cs) == -1)
    return -1;
  CRect client;
  GetClientRect(&client);
  if (!m_chart.Create(CRect(0, 0, client.Width(), client.Height() * 7 / 8), this, IDC_CHART))
    return -1;
  XrtHandle c = m_chart.GetChart();
  // The X axis opens on 16 to 31, that is 16 positions, the same width as kWindow.
  XrtSetValues(c, {{XRT_BACKGROUND_COLOR, unsigned(kViewBackground)},
                   {XRT_GRAPH_FOREGROUND_COLOR, unsigned(RGB(180, 191, 201))},
                   {XRT_GRAPH_BACKGROUND_COLOR, unsigned(RGB(255, 255, 255))},
                   {XRT_FOREGROUND_COLOR, unsigned(RGB(255, 255, 255))},
                   {XRT_AXIS_X_MIN, 16.0},
                   {XRT_AXIS_X_MAX, 31.0},
                   {XRT_AXIS_Y_MIN, 0.0},
                   {XRT_AXIS_Y_ORIGIN, 0.0},
                   {XRT_FONT_FAMILY, "Arial"},
                   {XRT_FONT_HEIGHT, 12},
                   {XRT_AXIS_X_TITLE, "Time"},
                   {XRT_LEGEND_SHOW, 1},
                   {XRT_GRID_SHOW, 1},
                   {XRT_BORDER_WIDTH, 1}});
  // The chart's ready-made mouse actions go first, leaving the reset on the right button as the
  // one action set here.
  XrtRemoveAllActions(c);
  XrtSetAction(c, XRT_EVENT_RBUTTON_UP, XRT_ACTION_RESET);
  const int last = CSessionDoc::kPositions - 1;
  if (!m_historyBar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, client.Height() * 7 / 8, client.Width(), client.Height()),
                           this, IDC_HISTORY_BAR))
    return -1;
  // The scroll range is 16 to 899. The lower end is kWindow, not 0, and OnHScroll takes the two
  // ends as home and end.
  m_historyBar.SetScrollRange(CSessionDoc::kWindow, last);
  m_historyBar.SetScrollPos(CSessionDoc::kWindow);
  m_drawn = true;
  return 0;
}

// The tip was created on the chart, so it is destroyed while the chart still exists; the base
// class comes last.
void CSessionView::OnDestroy()
{
  if (m_tip) {
    XrtTextAreaDestroy(m_tip);
    m_tip = nullptr;
  }
  m_historyBar.DestroyWindow();
  m_chart.Destroy();
  CView::OnDestroy();
}

void CSessionView::OnDraw(CDC *dc)
{
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, kViewBackground);
}

void CSessionView::OnSize(UINT type, int cx, int cy)
{
  CView::OnSize(type, cx, cy);
  // A size message can arrive before OnCreate has made the chart. The scroll bar is not moved
  // here: it follows the plot area when the chart reports it through OnPlotArea.
  if (m_chart.m_hWnd)
    m_chart.MoveWindow(0, 0, cx, cy * 7 / 8);
}

LRESULT CSessionView::OnPlotArea(WPARAM, LPARAM lParam)
{
  if (!lParam)
    return 0;
  // The rectangle belongs to the sender, so it is copied. The chart sits at 0,0 in the view, which
  // lets its coordinates place the bar directly: just under the chart, as wide as the plot area,
  // 20 high.
  m_plotArea = *reinterpret_cast<const RECT *>(lParam);
  if (m_historyBar.m_hWnd && m_chart.m_hWnd) {
    CRect chart;
    m_chart.GetClientRect(&chart);
    m_historyBar.MoveWindow(m_plotArea.left, chart.bottom, m_plotArea.right - m_plotArea.left, 20);
  }
  return 0;
}

int CSessionView::ComputeYMax(int inboundRate, int outboundRate, NxSet *setup)
{
  return FlowatchComputeYMax(inboundRate, outboundRate, ValueText(setup, "y-value"), ValueText(setup, "direction"));
}

// Enters the setup's entities in their order, by name or by host address as m_addressKeys says,
// with the aggregate last. SetSetStyles must look numbers up with the same kind of key, so a
// change of m_addressKeys or m_aggregate needs a rebuild before any lookup.
void CSessionView::RebuildIndex()
{
  CSessionDoc *doc = GetDocument();
  NxSet *setup = doc ? doc->GetSetup() : nullptr;
  NxSet *entities = setup ? setup->Find(NxAtom("data-group-entities")) : nullptr;
  m_index.BeginRebuild();
  const int count = entities ? entities->Count() : 0;
  for (int i = 0; i < count; ++i) {
    const char *name = entities->ValueAt(i)->Name().Text();
    if (!m_addressKeys) {
      m_index.UseName(name);
    } else {
      NxSet *host = doc->GetHosts() ? doc->GetHosts()->Find(NxAtom(name)) : nullptr;
      m_index.UseAddress(HostAddress(host ? host->Name().Text() : ""));
    }
  }
  // The aggregate has no host, so in address mode it goes in under 0xFFFFFFFF; SetSetStyles asks
  // for that same key.
  if (m_aggregate) {
    if (!m_addressKeys)
      m_index.UseName("aggregate", false);
    else
      m_index.UseAddress(0xFFFFFFFFu, false);
  }
}

void CSessionView::ColourSet(int set, int number)
{
  XrtDataStyle style;
  style.width = 2;
  style.color = style.pointColor = Colour(number);
  XrtSetNthDataStyle(m_chart.GetChart(), set, &style);
}

// Colours the entity sets from base upwards, the aggregate right after them: three entities at
// base 450 take sets 450 to 452 and the aggregate 453. The index is rebuilt first because the
// colours are its numbers.
void CSessionView::SetSetStyles(int base)
{
  RebuildIndex();
  CSessionDoc *doc = GetDocument();
  NxSet *entities = doc && doc->GetSetup() ? doc->GetSetup()->Find(NxAtom("data-group-entities")) : nullptr;
  const int count = entities ? entities->Count() : 0;
  for (int i = 0; i < count && base + i < XRT_MAX_SETS; ++i) {
    const char *name = entities->ValueAt(i)->Name().Text();
    int number = -1;
    if (!m_addressKeys) {
      number = m_index.NumberOfName(name);
    } else {
      NxSet *host = doc->GetHosts() ? doc->GetHosts()->Find(NxAtom(name)) : nullptr;
      number = m_index.NumberOfAddress(HostAddress(host ? host->Name().Text() : ""));
    }
    ColourSet(base + i, number);
    // In the grouped line graph the series with the entity's own number gets the same colour as
    // its labelled set. With individual connections those low series are the connections' and are
    // coloured elsewhere, so they are left alone.
    if (!m_individual && m_displayType == LineGraph && number >= 0)
      ColourSet(number, number);
  }
  if (m_aggregate) {
    const int number = m_addressKeys ? m_index.NumberOfAddress(0xFFFFFFFFu) : m_index.NumberOfName("aggregate");
    if (base + count < XRT_MAX_SETS)
      ColourSet(base + count, number);
    if (m_displayType == LineGraph && number >= 0)
      ColourSet(number, number);
  }
}

void CSessionView::SetSetLabels(int base)
{
  XrtHandle c = m_chart.GetChart();
  // Labels are wiped on all sets first, since a switch of display moves the base and would leave
  // the old names in the legend.
  for (int s = 0; s < XRT_MAX_SETS; ++s)
    XrtSetNthSetLabel(c, s, "");
  CSessionDoc *doc = GetDocument();
  NxSet *setup = doc ? doc->GetSetup() : nullptr;
  NxSet *entities = setup ? setup->Find(NxAtom("data-group-entities")) : nullptr;
  const int count = entities ? entities->Count() : 0;
  for (int i = 0; i < count && base + i < XRT_MAX_SETS; ++i)
    XrtSetNthSetLabel(c, base + i, entities->ValueAt(i)->Name().Text());
  if (strcmp(ValueText(setup, "connection-mode"), "false") == 0 && base + count < XRT_MAX_SETS)
    XrtSetNthSetLabel(c, base + count, "Aggregate");
  XrtSetValues(c, {{XRT_LEGEND_TITLE, "Legend"}});
}

// Brings the chart in line with the document's setup; it sends nothing. With reset the chart data
// is to be rebuilt and old labels go; without it, and not initial, the running chart goes on and
// gets a "setup" mark at the next refresh.
void CSessionView::ApplySetup(int inboundRate, int outboundRate, BOOL reset, BOOL initial)
{
  CSessionDoc *doc = GetDocument();
  NxSet *setup = doc ? doc->GetSetup() : nullptr;
  // A session whose first setup was refused has no scale yet: it takes the
  // one its rates give, never the empty chart's.
  if (m_yMax <= 0)
    m_yMax = ComputeYMax(inboundRate, outboundRate, setup);
  XrtHandle c = m_chart.GetChart();
  const char *yValue = ValueText(setup, "y-value");
  if (strcmp(yValue, "compression-rate") == 0) {
    m_quantity = 2;
    XrtSetValues(c, {{XRT_AXIS_Y_TITLE, "line utilization"}});
  } else {
    // The numbers 0, 1 and 2 are the ones OnUpdateQuantity compares for the menu's check mark; any
    // value other than the two tested counts as 1.
    m_quantity = strcmp(yValue, "bytes-per-second") == 0 ? 0 : 1;
    XrtSetValues(c, {{XRT_AXIS_Y_TITLE, yValue}});
  }
  XrtSetValues(c, {{XRT_AXIS_Y_MIN, 0.0}, {XRT_AXIS_Y_MAX, double(m_yMax)}});
  // Only the exact text "false" means grouped, so a setup without this key is shown as individual
  // connections. Both flags are set before SetSetStyles, whose index rebuild reads m_aggregate.
  if (strcmp(ValueText(setup, "connection-mode"), "false") != 0) {
    m_individual = true;
    m_aggregate = false;
    const int base = m_displayType == BarGraph ? kItemBase : kLineBase;
    SetSetStyles(base);
    SetSetLabels(base);
  } else {
    m_aggregate = true;
    m_individual = false;
    // Grouped bars are the entities themselves, so their styles and labels start at bar 0 and not
    // above a range of connections.
    const int base = m_displayType == BarGraph ? 0 : kLineBase;
    SetSetStyles(base);
    SetSetLabels(base);
    if (doc && m_index.EntityCount() != 0)
      doc->SetBarCount(m_index.EntityCount());
  }
  // The mark cannot be set yet, because the position of the next sample is known only to
  // RefreshChart.
  if (!initial && !reset)
    m_markerPending = true;
  if (reset && doc) {
    doc->SetRebuild();
    m_labelPrevious = true;
    // Moves the marker back to the first position's X value; if that cannot be read, the marker
    // stays where it is.
    double x0 = 0;
    if (XrtDataGetXElementIndirect(doc->GetLineData(), 0, 0, &x0))
      XrtSetValues(c, {{XRT_MARKER_X, x0}});
    for (int i = 0; i <= 34; ++i)
      XrtSetNthPointLabel(c, i, "");
  }
}

void CSessionView::ResendSetup(int inboundRate, int outboundRate, BOOL reset, const char *key, const char *value)
{
  CMainFrame::ServerCommand running;
  CSessionDoc *doc = GetDocument();
  // Until RefreshChart sets this again, clicks on the chart are ignored and the end of a scroll
  // does not redraw.
  m_drawn = false;
  const std::string name = key ? key : "", wanted = value ? value : "";
  // The server may take the setup after the time-out: its data then comes
  // as the new setup says, so the chart takes that setup when the answer does.
  auto take = [this, doc, inboundRate, outboundRate, reset, name, wanted] {
    if (!name.empty()) {
      doc->SetSetupText(name.c_str(), wanted.c_str());
      // The scale is computed after the new text is in the setup, as ComputeYMax reads "y-value"
      // from there. Other keys leave the maximum as it was.
      if (name == "y-value")
        m_yMax = ComputeYMax(inboundRate, outboundRate, doc->GetSetup());
    }
    // Holds painting back so that half-changed styles and old data are not shown together;
    // RefreshChart turns it on again.
    XrtSetValues(m_chart.GetChart(), {{XRT_REPAINT, 0}});
    ApplySetup(inboundRate, outboundRate, reset, FALSE);
    doc->PrepareEntities(inboundRate, outboundRate);
  };
  const int sent = doc ? doc->SendSetup(take, key, value) : -1;
  if (sent != 0) {
    // Given up because the person ends the program, or cut by the lost
    // connection, whose one box said so and ends the program, or refused
    // in a box that gave the server's reason, or not answered in time with
    // its answer still to be taken when it comes: nothing more to say.
    if (CNxSession *session = ::GetSession(); sent != CSessionDoc::kSetupRefusedTold &&
                                              sent != CSessionDoc::kSetupAnswerLate &&
                                              (!session || (!session->IsEnding() && !session->IsClosedByNow())))
      AfxMessageBox(IDS_SETUP_FAILED, MB_ICONWARNING);
    return;
  }
  // The answer came in time, so the steps run here; for a late one SendSetup runs them itself.
  take();
}

// Reads the flag and clears it, so one reset is reported to one caller only.
bool CSessionView::TakeLabelPrevious()
{
  const bool on = m_labelPrevious;
  m_labelPrevious = false;
  return on;
}

void CSessionView::ShowCurrentData()
{
  CSessionDoc *doc = GetDocument();
  if (!doc)
    return;
  XrtSetValues(m_chart.GetChart(),
               {{XRT_DATA, m_displayType == BarGraph ? doc->GetBarData() : doc->GetLineData()}});
}

// In the line graph a connection is drawn by its series, in the bar graph by its bar; just the set
// in use takes the group's colour.
void CSessionView::ColourConnection(int series, int bar, int group)
{
  if (m_displayType == LineGraph)
    ColourSet(series, group);
  else
    ColourSet(bar, group);
}

void CSessionView::RefreshChart(int start, int end, int writePos, int scrollPos)
{
  CSessionDoc *doc = GetDocument();
  if (!doc)
    return;
  XrtHandle c = m_chart.GetChart();
  if (m_markerPending) {
    // The position number stands in for X if the data cannot give the element's value.
    double x = writePos;
    XrtDataGetXElementIndirect(doc->GetLineData(), 0, writePos, &x);
    XrtSetValues(c, {{XRT_MARKER_X, x}});
    XrtSetNthPointLabel(c, writePos, "setup");
    m_markerPending = false;
  }
  if (m_displayType == LineGraph) {
    m_historyBar.ShowWindow(SW_SHOW);
    XrtSetValues(c, {{XRT_TYPE, XRT_TYPE_PLOT}});
    // The data handle is swapped only when the type has changed since the last refresh. Point 0
    // then gets back the label that the bar display had borrowed.
    if (m_previousType != LineGraph) {
      XrtSetValues(c, {{XRT_DATA, doc->GetLineData()}});
      if (m_savedLabelValid)
        XrtSetNthPointLabel(c, 0, m_savedLabel);
      m_savedLabelValid = false;
    }
    XrtSetValues(c, {{XRT_AXIS_X_MIN, double(start)}, {XRT_AXIS_X_MAX, double(end)}});
    m_previousType = LineGraph;
  } else {
    // The bars all stand at point 0, so its label serves as their caption. The line graph's own
    // label is saved once, on the first bar refresh; saving it again would store the caption
    // instead.
    if (!m_savedLabelValid) {
      snprintf(m_savedLabel, sizeof m_savedLabel, "%s", XrtGetNthPointLabel(c, 0));
      m_savedLabelValid = true;
    }
    if (doc->GetBarCount() != 0) {
      char label[32];
      // Copied into a buffer first, so the label being set is not read from the chart's own
      // storage while it changes.
      snprintf(label, sizeof label, "%s", XrtGetNthPointLabel(c, writePos));
      XrtSetNthPointLabel(c, 0, label);
    } else {
      CString text;
      text.LoadString(IDS_NO_DATA);
      XrtSetNthPointLabel(c, 0, text);
    }
    m_historyBar.ShowWindow(SW_HIDE);
    XrtSetValues(c, {{XRT_TYPE, XRT_TYPE_BAR}, {XRT_BAR_CLUSTER_WIDTH, 70}});
    if (m_previousType != BarGraph)
      XrtSetValues(c, {{XRT_DATA, doc->GetBarData()}});
    m_previousType = BarGraph;
    XrtSetValues(c, {{XRT_AXIS_X_MIN, 0.0}, {XRT_AXIS_X_MAX, 1.0}});
  }
  XrtSetValues(c, {{XRT_REPAINT, 1}});
  RefreshTip();
  m_drawn = true;
  // While the person holds the thumb or an arrow, the box is theirs: a
  // sample arriving meanwhile must not pull it back and lose the drag.
  if (!Scrolling())
    m_historyBar.SetScrollPos(scrollPos);
}

// Recolours and relabels for the new type, then draws at once from the history's present window.
// m_displayType is set first because the colouring methods and RefreshChart all read it.
void CSessionView::ChangeDisplay(int type)
{
  CSessionDoc *doc = GetDocument();
  m_displayType = type;
  XrtSetValues(m_chart.GetChart(), {{XRT_REPAINT, 0}});
  if (type == LineGraph) {
    SetSetStyles(kLineBase);
    SetSetLabels(kLineBase);
    // Individual connections occupy the low series, which SetSetStyles skips in this mode, so each
    // takes its group's colour here.
    if (m_individual && doc)
      for (int s = 0; s < doc->GetConnections().Count(); ++s)
        ColourSet(s, doc->GetConnections().At(s).chartSet);
  } else {
    // The connections' bars take their groups' colours now, not at the next
    // update; the legend's sets are coloured after them, then the bars again
    // (the two ranges may meet).
    if (m_individual && doc)
      doc->RecolourConnectionBars();
    const int base = m_individual ? kItemBase : 0;
    SetSetStyles(base);
    SetSetLabels(base);
    if (m_individual && doc)
      doc->RecolourConnectionBars();
  }
  if (!doc)
    return;
  CHistoryWindow &h = doc->GetHistory();
  RefreshChart(h.ViewStart(), h.ViewEnd(), h.WritePos(), h.ScrollPosition());
}

void CSessionView::OnHScroll(UINT code, UINT pos, CWnd *scrollBar)
{
  if (scrollBar != &m_historyBar) {
    CView::OnHScroll(code, pos, scrollBar);
    return;
  }
  int lo = 0, hi = 0;
  m_historyBar.GetScrollRange(&lo, &hi);
  const int at = m_historyBar.GetScrollPos();
  // The box moves at once; the window follows when scrolling ends. Arrows
  // and track clicks move it by their steps from where it is, whatever the
  // box showed for it, so a click from the live view moves it too.
  auto step = [&](int by) {
    m_scrollSteps += by;
    m_historyBar.SetScrollPos(at + by);
  };
  switch (code) {
  case SB_LINELEFT: step(-1); break;
  case SB_LINERIGHT: step(1); break;
  case SB_PAGELEFT: step(-CSessionDoc::kWindow); break;
  case SB_PAGERIGHT: step(CSessionDoc::kWindow); break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION:
    m_thumbMoved = true;
    m_historyBar.SetScrollPos(int(pos));
    break;
  // Both records are cleared even without a document, so the next gesture starts from zero. A
  // thumb drag wins over counted steps, and dropping it on either end selects home or end instead
  // of a plain position.
  case SB_ENDSCROLL: {
    CSessionDoc *doc = GetDocument();
    const int steps = m_scrollSteps;
    const bool thumb = m_thumbMoved;
    m_scrollSteps = 0;
    m_thumbMoved = false;
    if (!doc)
      break;
    CHistoryWindow &h = doc->GetHistory();
    const int q = m_historyBar.GetScrollPos();
    if (thumb && q == lo)
      h.SelectHome();
    else if (thumb && q == hi)
      h.SelectEnd();
    else if (thumb)
      h.ScrollTo(q);
    else if (steps != 0)
      h.ScrollBy(steps);
    // The chosen window shows now, not at the next sample, which may be a
    // long interval away.
    if (m_drawn && (thumb || steps != 0))
      RefreshChart(h.ViewStart(), h.ViewEnd(), h.WritePos(), h.ScrollPosition());
    else
      m_historyBar.SetScrollPos(h.ScrollPosition());
    break;
  }
  default: break;
  }
}

void CSessionView::OnSessionSetup()
{
  CSessionDoc *doc = GetDocument();
  if (!doc || !doc->GetSetup())
    return;
  SetupSheetResult chosen;
  // The sheet replaces the document's set through the slot, so the setup is read afresh below and
  // no pointer taken before this call may be used after it.
  if (RunSessionSetupSheet(doc->SetupSlot(), m_yMax, chosen) != IDOK)
    return;
  // A maximum entered in the sheet wins; 0 means none was given and the rates decide.
  m_yMax = chosen.maximum != 0 ? chosen.maximum
                               : ComputeYMax(chosen.inboundRate, chosen.outboundRate, doc->GetSetup());
  // Grouping by service is keyed by name, any other criterion by address. The flag must be stored
  // before ResendSetup, whose index rebuild reads it, and a change of key kind forces a reset
  // because the old numbering no longer applies.
  const bool addressKeys = strcmp(doc->SetupText("data-group-criteria"), "by-service") != 0;
  const bool changed = addressKeys != m_addressKeys;
  m_addressKeys = addressKeys;
  ResendSetup(chosen.inboundRate, chosen.outboundRate, changed ? TRUE : FALSE);
}

void CSessionView::OnUpdateSessionSetup(CCmdUI *cmdUI) { cmdUI->Enable(GetDocument() != nullptr); }

void CSessionView::OnQuantity(UINT id)
{
  CSessionDoc *doc = GetDocument();
  if (!doc)
    return;
  const char *value = id == ID_BYTES_PER_SECOND    ? "bytes-per-second"
                      : id == ID_PACKETS_PER_SECOND ? "packets-per-second"
                                                    : "compression-rate";
  // The value travels with the request and enters the document's setup only after acceptance, so a
  // refusal leaves chart and menu check as they were. The reset is asked for because points in the
  // old unit cannot share the new scale.
  ResendSetup(doc->GetInboundRate(), doc->GetOutboundRate(), TRUE, "y-value", value);
}

void CSessionView::OnUpdateQuantity(CCmdUI *cmdUI)
{
  const int q = cmdUI->m_nID == ID_BYTES_PER_SECOND ? 0 : cmdUI->m_nID == ID_PACKETS_PER_SECOND ? 1 : 2;
  cmdUI->SetCheck(m_quantity == q);
}

void CSessionView::OnGrouped()
{
  CSessionDoc *doc = GetDocument();
  // Choosing the mode already shown sends nothing and so keeps the chart's points; OnIndividual
  // does the same.
  if (!doc || !m_individual)
    return;
  ResendSetup(doc->GetInboundRate(), doc->GetOutboundRate(), TRUE, "connection-mode", "false");
}

void CSessionView::OnIndividual()
{
  CSessionDoc *doc = GetDocument();
  if (!doc || m_individual)
    return;
  ResendSetup(doc->GetInboundRate(), doc->GetOutboundRate(), TRUE, "connection-mode", "true");
}

void CSessionView::OnUpdateConnectionMode(CCmdUI *cmdUI)
{
  cmdUI->SetCheck((cmdUI->m_nID == ID_INDIVIDUAL_CONNECTION) == m_individual);
}

void CSessionView::OnDisplayType(UINT id) { ChangeDisplay(id == ID_BAR_GRAPH ? BarGraph : LineGraph); }

void CSessionView::OnUpdateDisplayType(CCmdUI *cmdUI)
{
  cmdUI->SetCheck((cmdUI->m_nID == ID_BAR_GRAPH ? BarGraph : LineGraph) == m_displayType);
}

void CSessionView::SetSchedulingUI(int active)
{
  auto *frame = dynamic_cast<CMainFrame *>(GetParentFrame());
  if (!frame)
    return;
  // The submenu is found by position, counted from 0, so reordering the menu bar breaks this. The
  // item keeps its command id under the new text, which lets the next call find it again.
  if (CMenu *menu = frame->GetMenu())
    if (CMenu *monitor = menu->GetSubMenu(1))
      monitor->ModifyMenu(ID_SUSPEND_RESUME, MF_BYCOMMAND | MF_STRING, ID_SUSPEND_RESUME,
                          active ? "Suspend &Module" : "&Resume Module");
  frame->SetSuspendImage(active != 0);
}

void CSessionView::OnSuspendResume()
{
  // The menu and the button follow the flag once the server has answered; a
  // refusal leaves both as they were.
  CMainFrame::ServerCommand running;
  if (CSessionDoc *doc = GetDocument())
    Director::Instance()->StopSession(doc);
}

void CSessionView::OnLegend()
{
  XrtValue shown;
  XrtGetValues(m_chart.GetChart(), XRT_LEGEND_SHOW, &shown);
  XrtSetValues(m_chart.GetChart(), {{XRT_LEGEND_SHOW, shown.i ? 0 : 1}});
  // The chart holds its repaints back from a setup change until the next
  // sample, which may be an interval away: the person's own choice shows now.
  m_chart.Invalidate(FALSE);
}

void CSessionView::OnUpdateLegend(CCmdUI *cmdUI)
{
  XrtValue shown;
  XrtGetValues(m_chart.GetChart(), XRT_LEGEND_SHOW, &shown);
  cmdUI->SetCheck(shown.i ? 1 : 0);
}

void CSessionView::OnToolTips()
{
  m_toolTips = !m_toolTips;
  RefreshTip();
}

void CSessionView::OnUpdateToolTips(CCmdUI *cmdUI) { cmdUI->SetCheck(m_toolTips ? 1 : 0); }

void CSessionView::ChartClicked(CPoint point)
{
  // While a setup change waits for its first drawing, what is on screen may not match the data, so
  // a click is dropped.
  if (!m_drawn)
    return;
  // The pixel is kept, not the point found there, so each refresh can pick again and the tip
  // follows the data moving beneath it.
  m_lastPick = point;
  m_picked = true;
  RefreshTip();
}

void CSessionView::RefreshTip()
{
  XrtHandle c = m_chart.GetChart();
  CSessionDoc *doc = GetDocument();
  XrtPickResult pick;
  // A tip needs tips switched on, an earlier click and a point within a distance of 40 of it;
  // otherwise a tip on show is hidden below.
  if (m_toolTips && m_picked && doc && XrtPick(c, m_lastPick.x, m_lastPick.y, &pick) && pick.distance <= 40) {
    XrtDataHandle data = m_displayType == BarGraph ? doc->GetBarData() : doc->GetLineData();
    double x = 0, y = 0;
    XrtDataGetXElementIndirect(data, pick.set, pick.point, &x);
    XrtDataGetYElementIndirect(data, pick.set, pick.point, &y);
    char text[48];
    // Two decimals, padded to six characters: 12.5 becomes " 12.50".
    snprintf(text, sizeof text, "%6.2f", y);
    if (m_tip)
      XrtTextAreaDestroy(m_tip);
    m_tip = XrtTextAreaCreate(c);
    XrtTextAreaValues v;
    v.text = text;
    // Bars are drawn at point 0 on an axis from 0 to 1, so X is 0 whatever the data element holds.
    v.x = m_displayType == BarGraph ? 0 : x;
    v.y = y;
    // At the picked point itself: in the bar chart, over its bar.
    v.set = pick.set;
    v.point = pick.point;
    v.foreground = RGB(0, 0, 0);
    v.background = RGB(250, 240, 230);
    XrtTextAreaSetValues(m_tip, &v);
    return;
  }
  // The area is hidden, not destroyed; the next successful pick replaces it, and OnDestroy frees
  // what remains.
  if (m_tip) {
    XrtTextAreaValues v;
    v.shown = 0;
    XrtTextAreaSetValues(m_tip, &v);
  }
}
