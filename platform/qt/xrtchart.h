// The chart control of the bandwidth monitor: data objects of series x points,
// a chart that draws one of them as lines or bars over a child window, set
// labels and styles, point labels on the X axis, a legend, a marker line,
// picking the nearest point and text areas for value tips. The calls keep the
// names and argument orders that the monitor's code uses; the property ids and
// values are our own. Only the X window that is shown is drawn, so a paint
// costs the same however many positions hold samples.
//
// Layout notice: whenever the chart's window is laid out anew it sends its
// parent XRT_NOTIFY_PLOT_AREA with lParam pointing to the plot area (a RECT
// in the chart window's client coordinates).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/basetypes.h"
#include "platform/qt/gdi.h"
#include "platform/qt/window.h"

struct XrtChartRec;
struct XrtDataRec;
struct XrtTextAreaRec;
typedef XrtChartRec *XrtHandle;
typedef XrtDataRec *XrtDataHandle;
typedef XrtTextAreaRec *XrtTextHandle;

constexpr UINT XRT_NOTIFY_PLOT_AREA = 4025;

// Data objects. Type 1 is the only kind: every set has npoints points of X
// and Y doubles; a new object holds X = point number and Y = -1.0 (below the
// axis: not drawn). Sets outside FirstSet..LastSet (and at or past NSets)
// are not drawn.
constexpr int XRT_DATA_ARRAY = 1;
XrtDataHandle XrtDataCreate(int type, int nsets, int npoints);
void XrtDataDestroy(XrtDataHandle data);
// 1 when set and point are inside the object, else 0 and nothing changes.
int XrtDataSetXElement(XrtDataHandle data, int set, int point, double x);
int XrtDataSetYElement(XrtDataHandle data, int set, int point, double y);
int XrtDataGetXElementIndirect(XrtDataHandle data, int set, int point, double *x);
int XrtDataGetYElementIndirect(XrtDataHandle data, int set, int point, double *y);
int XrtDataSetNSets(XrtDataHandle data, int nsets);  // at most the sets made
int XrtDataSetFirstSet(XrtDataHandle data, int set);
int XrtDataSetLastSet(XrtDataHandle data, int set);
int XrtDataGetNSets(XrtDataHandle data);
int XrtDataGetNPoints(XrtDataHandle data);

// Properties of a chart.
enum XrtProperty {
  XRT_REPAINT = 1,  // int: 0 suspends repainting, 1 repaints (and resumes)
  XRT_TYPE,         // XRT_TYPE_PLOT or XRT_TYPE_BAR
  XRT_DATA,         // data object shown (not owned)
  XRT_AXIS_X_MIN,   // double
  XRT_AXIS_X_MAX,
  XRT_AXIS_Y_MIN,
  XRT_AXIS_Y_MAX,
  XRT_AXIS_Y_ORIGIN,  // double: where bars start
  XRT_AXIS_X_TITLE,   // text (copied)
  XRT_AXIS_Y_TITLE,
  XRT_LEGEND_SHOW,             // int
  XRT_LEGEND_TITLE,            // text
  XRT_BACKGROUND_COLOR,        // COLORREF: the window around the graph
  XRT_FOREGROUND_COLOR,        // COLORREF: texts and axes
  XRT_GRAPH_BACKGROUND_COLOR,  // COLORREF: the plot area
  XRT_GRAPH_FOREGROUND_COLOR,  // COLORREF: grid lines
  XRT_FONT_FAMILY,             // text
  XRT_FONT_HEIGHT,             // int: character height in pixels
  XRT_MARKER_X,                // double: X of the marker line; below 0 hides it
  XRT_GRID_SHOW,               // int: horizontal grid lines
  XRT_BORDER_WIDTH,            // int: pixels of the plot area's frame
  XRT_BAR_CLUSTER_WIDTH,       // int: percent of a bar's slot filled
};
enum { XRT_TYPE_PLOT = 0, XRT_TYPE_BAR = 1 };

struct XrtValue {
  enum Kind { Int, Double, Text, Data } kind = Int;
  long long i = 0;
  double d = 0;
  const char *text = nullptr;
  XrtDataHandle data = nullptr;
  XrtValue() = default;
  XrtValue(int v) : kind(Int), i(v) {}
  XrtValue(unsigned v) : kind(Int), i(v) {}
  XrtValue(unsigned long v) : kind(Int), i(static_cast<long long>(v)) {}
  XrtValue(double v) : kind(Double), d(v) {}
  XrtValue(const char *v) : kind(Text), text(v) {}
  XrtValue(XrtDataHandle v) : kind(Data), data(v) {}
};
struct XrtArg {
  int property;
  XrtValue value;
};

// The chart. Create, then attach to a window that it then paints.
XrtHandle XrtCreate();
int XrtAttachWindow(XrtHandle chart, CWnd *window);
void XrtDestroy(XrtHandle chart);
// Sets properties in order; 0 when one of them is unknown or of the wrong kind
// (the ones before it are set).
int XrtSetValues(XrtHandle chart, std::initializer_list<XrtArg> values);
// Reads one property; 0 for an unknown one. Texts point into the chart.
int XrtGetValues(XrtHandle chart, int property, XrtValue *value);

// Styles and labels per set (0 to 499) and per point (0 to 999).
enum { XRT_LPAT_SOLID = 0, XRT_LPAT_DASHED = 1 };
enum { XRT_POINT_NONE = 0, XRT_POINT_DOT = 1 };
struct XrtDataStyle {
  int pattern = XRT_LPAT_SOLID;
  int width = 1;
  int point = XRT_POINT_NONE;
  COLORREF color = 0;
  COLORREF pointColor = 0;
};
constexpr int XRT_MAX_SETS = 500;
constexpr int XRT_MAX_POINT_LABELS = 1000;
int XrtSetNthSetLabel(XrtHandle chart, int set, const char *text);
const char *XrtGetNthSetLabel(XrtHandle chart, int set);
int XrtSetNthDataStyle(XrtHandle chart, int set, const XrtDataStyle *style);
int XrtGetNthDataStyle(XrtHandle chart, int set, XrtDataStyle *style);
// Labels of X positions (at most 31 characters are kept); null removes one.
int XrtSetNthPointLabel(XrtHandle chart, int point, const char *text);
// The label of a point ("" when it has none); valid until it is changed.
const char *XrtGetNthPointLabel(XrtHandle chart, int point);

// The shown point nearest to (x, y) in the chart window's client pixels.
struct XrtPickResult {
  int set = -1;
  int point = -1;
  int distance = 0;  // pixels
};
int XrtPick(XrtHandle chart, int x, int y, XrtPickResult *result);

// Text areas over the graph, anchored at a data point.
struct XrtTextAreaValues {
  const char *text = "";
  double x = 0, y = 0;  // the anchor in data coordinates
  int set = -1;         // or, with set >= 0, anchored at that set's point (in a bar chart: at its bar)
  int point = 0;
  COLORREF foreground = 0;
  COLORREF background = RGB(255, 255, 255);
  int shown = 1;
};
XrtTextHandle XrtTextAreaCreate(XrtHandle chart);
int XrtTextAreaSetValues(XrtTextHandle area, const XrtTextAreaValues *values);
void XrtTextAreaDestroy(XrtTextHandle area);

// The chart's built-in mouse actions: the monitor removes all and binds one.
enum { XRT_EVENT_RBUTTON_UP = 1 };
enum { XRT_ACTION_NONE = 0, XRT_ACTION_RESET = 1 };
void XrtRemoveAllActions(XrtHandle chart);
int XrtSetAction(XrtHandle chart, int event, int action);
int XrtActionCount(XrtHandle chart);

// ---- the test form: what the last paint drew
struct XrtShownSeries {
  int set = 0;
  COLORREF color = 0;
  std::vector<std::pair<double, double>> points;  // (X, Y) of every point drawn
};
struct XrtShownBar {
  int set = 0;
  COLORREF color = 0;
  double value = 0;
  RECT rect{};  // where it was drawn
  bool cut = false;  // past the axis's maximum: cut at the plot's top, marked so
};
struct XrtShownText {
  std::string text;
  RECT rect{};  // the box its letters take
};
struct XrtShown {
  int paints = 0;  // paints since the chart was made
  int type = XRT_TYPE_PLOT;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  RECT plotArea{};
  std::vector<XrtShownSeries> lines;  // sets with at least one point drawn
  std::vector<XrtShownBar> bars;
  std::vector<std::pair<int, std::string>> pointLabels;  // X position, text
  std::vector<std::string> legend;                       // title first, then the entries
  std::vector<std::string> texts;                        // text areas shown
  std::vector<RECT> textRects;                           // and where, in the same order
  std::vector<XrtShownText> yLabels;                     // the Y axis's values, bottom up
  RECT yTitle{};                                         // the box of the Y axis's title (empty: none)
  double markerX = -1;                                   // drawn marker, or -1
};
// Records what each paint draws from now on (off by default: paints then
// allocate nothing of their own).
void XrtSetRecording(XrtHandle chart, bool on);
const XrtShown &XrtGetShown(XrtHandle chart);
// Draws the chart into an image of the window's size and writes it as PNG.
int XrtSavePng(XrtHandle chart, const char *path);
// Draws the chart offscreen at the given size (what a paint does), for
// measuring.
void XrtPaintOffscreen(XrtHandle chart, int width, int height);
