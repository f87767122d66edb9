// The chart control on a real window offscreen: data objects, what a paint
// draws (only the X window shown), bars, labels, legend, the plot-area notice,
// picks and value tips, and the PNG rendering.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/msgqueue.h"
#include "platform/qt/frame.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/xrtchart.h"

namespace {

// The chart's parent: keeps the plot areas it is told.
class ChartHost : public CFrameWnd {
public:
  // Kept in order of arrival, so back() is the latest layout the parent was told of.
  std::vector<RECT> areas;
  LRESULT OnPlotArea(WPARAM, LPARAM lParam)
  {
    // The message carries a pointer, so the rectangle is copied at once; the tests read it after
    // the send has returned.
    areas.push_back(*reinterpret_cast<const RECT *>(lParam));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChartHost, CFrameWnd)
  ON_MESSAGE(XRT_NOTIFY_PLOT_AREA, OnPlotArea)
END_MESSAGE_MAP()

class ChartTest : public ::testing::Test {
protected:
  ChartHost host;
  CWnd window;
  XrtHandle chart = nullptr;
  XrtDataHandle data = nullptr;

  // The application object has to exist before any window is made. A failed ASSERT here skips the
  // test body, but TearDown still runs, which is why both handles start as null.
  void SetUp() override
  {
    NxQtEnsureApplication();
    ASSERT_TRUE(host.Create(nullptr, "Chart", WS_OVERLAPPEDWINDOW));
    host.MoveWindow(0, 0, 700, 420);
    host.ShowWindow(SW_SHOW);  // a hidden window hears of no resize
    // Made a child of host, so that the chart's notices to its parent arrive in host.areas.
    ASSERT_TRUE(window.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 360), &host, 1));
    chart = XrtCreate();
    ASSERT_EQ(1, XrtAttachWindow(chart, &window));
    // Switched on before the first paint, because the tests check what was drawn through
    // XrtGetShown.
    XrtSetRecording(chart, true);
    data = XrtDataCreate(XRT_DATA_ARRAY, 500, 900);
    ASSERT_NE(nullptr, data);
  }
  void TearDown() override
  {
    // The chart goes first, while the data and the window it refers to still exist.
    XrtDestroy(chart);
    XrtDataDestroy(data);
    window.DestroyWindow();
    host.DestroyWindow();
  }
  // Paints at the size the window was given in SetUp and returns a reference to the chart's own
  // record, not a copy. Read what you need from it before painting again.
  const XrtShown &paint()
  {
    XrtPaintOffscreen(chart, 640, 360);
    return XrtGetShown(chart);
  }
};

TEST(XrtData, NewPointsSitBelowTheAxisAndOutsideWritesAreRefused)
{
  XrtDataHandle d = XrtDataCreate(XRT_DATA_ARRAY, 3, 5);
  ASSERT_NE(nullptr, d);
  double x = 0, y = 0;
  // Set 2, point 4 is the last cell of a 3 by 5 block. Nothing has been written yet, so x is the
  // point's own index and y is -1.
  ASSERT_EQ(1, XrtDataGetXElementIndirect(d, 2, 4, &x));
  ASSERT_EQ(1, XrtDataGetYElementIndirect(d, 2, 4, &y));
  EXPECT_EQ(4.0, x);
  EXPECT_EQ(-1.0, y);
  // Valid indices are 0..2 for sets and 0..4 for points; the rows try both corners, then one step
  // past each end.
  struct Row {
    int set, point, ok;
  } rows[] = {{0, 0, 1}, {2, 4, 1}, {3, 0, 0}, {-1, 0, 0}, {0, 5, 0}, {0, -1, 0}};
  for (const Row &r : rows) {
    EXPECT_EQ(r.ok, XrtDataSetYElement(d, r.set, r.point, 7.5)) << r.set << "," << r.point;
    EXPECT_EQ(r.ok, XrtDataSetXElement(d, r.set, r.point, 9)) << r.set << "," << r.point;
  }
  // The 7.5 written by the first row has survived the refused writes.
  ASSERT_EQ(1, XrtDataGetYElementIndirect(d, 0, 0, &y));
  EXPECT_EQ(7.5, y);
  EXPECT_EQ(0, XrtDataGetYElementIndirect(d, 3, 0, &y));
  EXPECT_EQ(0, XrtDataGetYElementIndirect(d, 0, 0, nullptr));
  EXPECT_EQ(1, XrtDataSetNSets(d, 10));
  EXPECT_EQ(3, XrtDataGetNSets(d));  // never more than were made
  XrtDataDestroy(d);
  // An unaccepted kind, no sets and a negative point count each give a null handle, so nothing is
  // left to destroy.
  EXPECT_EQ(nullptr, XrtDataCreate(2, 3, 5));
  EXPECT_EQ(nullptr, XrtDataCreate(XRT_DATA_ARRAY, 0, 5));
  EXPECT_EQ(nullptr, XrtDataCreate(XRT_DATA_ARRAY, 3, -1));
}

TEST_F(ChartTest, ALinePaintDrawsOnlyTheShownWindowAndBreaksAtMissingSamples)
{
  // Set 0 rises as y = 2p and set 7 is flat. The other sets keep their initial -1 and so draw no
  // line, which is why two lines are expected below.
  for (int p = 0; p < 900; ++p) {
    XrtDataSetYElement(data, 0, p, p * 2.0);
    XrtDataSetYElement(data, 7, p, 5.0);
  }
  XrtDataSetYElement(data, 0, 20, -1.0);  // not yet written
  XrtDataStyle style;
  style.color = RGB(165, 42, 42);
  ASSERT_EQ(1, XrtSetNthDataStyle(chart, 0, &style));
  ASSERT_EQ(1, XrtSetValues(chart, {{XRT_DATA, data}, {XRT_TYPE, XRT_TYPE_PLOT}, {XRT_AXIS_X_MIN, 16.0},
                                    {XRT_AXIS_X_MAX, 31.0}, {XRT_AXIS_Y_MAX, 2000}}));
  const XrtShown &s = paint();
  ASSERT_EQ(2u, s.lines.size());
  EXPECT_EQ(0, s.lines[0].set);
  EXPECT_EQ(RGB(165, 42, 42), s.lines[0].color);
  // The window 16..31 includes both ends, giving 16 positions; point 20 was put back to -1, so 15
  // remain, from (16, 32) to (31, 62).
  ASSERT_EQ(15u, s.lines[0].points.size());  // 16 positions, one missing
  EXPECT_EQ(std::make_pair(16.0, 32.0), s.lines[0].points.front());
  EXPECT_EQ(std::make_pair(31.0, 62.0), s.lines[0].points.back());
  EXPECT_EQ(7, s.lines[1].set);
  EXPECT_EQ(16u, s.lines[1].points.size());
  // Sets past NSets, or outside first..last, are not drawn.
  XrtDataSetNSets(data, 5);
  // With 5 sets in use the indices end at 4, so set 7 drops out and set 0 is left.
  EXPECT_EQ(1u, paint().lines.size());
  XrtDataSetNSets(data, 500);
  XrtDataSetFirstSet(data, 1);
  ASSERT_EQ(1u, paint().lines.size());
  EXPECT_EQ(7, paint().lines[0].set);
}

TEST_F(ChartTest, BarsDrawPointZeroOfTheSetsFromFirstToLast)
{
  XrtDataHandle bars = XrtDataCreate(XRT_DATA_ARRAY, 100, 1);
  // Each set has one point, worth ten times its index: set 48 gives a bar of 480.
  for (int s = 0; s < 100; ++s)
    XrtDataSetYElement(bars, s, 0, 10.0 * s);
  XrtDataSetFirstSet(bars, 48);
  XrtDataSetLastSet(bars, 51);
  XrtDataStyle style;
  style.color = RGB(1, 2, 3);
  // Set 49 is the second bar drawn, since the range starts at 48; its colour is checked at
  // bars[1].
  XrtSetNthDataStyle(chart, 49, &style);
  ASSERT_EQ(1, XrtSetValues(chart, {{XRT_DATA, bars}, {XRT_TYPE, XRT_TYPE_BAR}, {XRT_AXIS_Y_MAX, 1000}}));
  const XrtShown &s = paint();
  EXPECT_TRUE(s.lines.empty());
  ASSERT_EQ(4u, s.bars.size());
  EXPECT_EQ(48, s.bars[0].set);
  EXPECT_EQ(480.0, s.bars[0].value);
  EXPECT_EQ(RGB(1, 2, 3), s.bars[1].color);
  EXPECT_EQ(51, s.bars[3].set);
  // The chart must let go of the block before it is destroyed, because another paint follows.
  XrtSetValues(chart, {{XRT_DATA, 0}});
  XrtDataDestroy(bars);
  EXPECT_TRUE(paint().bars.empty());
}

TEST_F(ChartTest, LabelsLegendAndMarkerOfTheShownWindow)
{
  XrtSetValues(chart, {{XRT_DATA, data}, {XRT_AXIS_X_MIN, 16.0}, {XRT_AXIS_X_MAX, 31.0}, {XRT_LEGEND_SHOW, 1},
                       {XRT_LEGEND_TITLE, "Legend"}, {XRT_MARKER_X, 20.0}});
  XrtSetNthPointLabel(chart, 3, "10:00:00");    // outside the window
  XrtSetNthPointLabel(chart, 16, "10:00:02");
  XrtSetNthPointLabel(chart, 31, "10:00:32");
  XrtSetNthPointLabel(chart, 31, nullptr);      // removed
  XrtSetNthPointLabel(chart, 25, "a-label-longer-than-thirty-one-characters");
  // A label is cut to its first 31 characters. Removed labels and points out of range read as an
  // empty string, not as null.
  EXPECT_STREQ("a-label-longer-than-thirty-one-", XrtGetNthPointLabel(chart, 25));
  EXPECT_STREQ("", XrtGetNthPointLabel(chart, 31));
  EXPECT_STREQ("", XrtGetNthPointLabel(chart, 5000));
  XrtSetNthSetLabel(chart, 450, "http");
  XrtSetNthSetLabel(chart, 452, "Aggregate");
  const XrtShown &s = paint();
  // Of the points labelled, 3 is outside the window and 31 had its label removed, which leaves 16
  // and 25 in point order.
  ASSERT_EQ(2u, s.pointLabels.size());
  EXPECT_EQ(std::make_pair(16, std::string("10:00:02")), s.pointLabels[0]);
  EXPECT_EQ(25, s.pointLabels[1].first);
  // The title comes first, then the labelled sets in index order. Set 451 has no label and is
  // skipped; no samples were written, so an entry depends on the label alone.
  EXPECT_EQ((std::vector<std::string>{"Legend", "http", "Aggregate"}), s.legend);
  EXPECT_EQ(20.0, s.markerX);
  XrtSetValues(chart, {{XRT_MARKER_X, -1.0}, {XRT_LEGEND_SHOW, 0}});
  EXPECT_EQ(-1.0, paint().markerX);
  EXPECT_TRUE(paint().legend.empty());
}

TEST_F(ChartTest, PropertiesReadBackAndWrongKindsAreRefused)
{
  ASSERT_EQ(1, XrtSetValues(chart, {{XRT_AXIS_X_TITLE, "Time"}, {XRT_AXIS_Y_MAX, 4000}, {XRT_LEGEND_SHOW, 1}}));
  XrtValue v;
  ASSERT_EQ(1, XrtGetValues(chart, XRT_AXIS_X_TITLE, &v));
  EXPECT_STREQ("Time", v.text);
  // Each value comes back in the member for its kind: text, d or i. The maximum was given as the
  // integer 4000 and is read as a double.
  ASSERT_EQ(1, XrtGetValues(chart, XRT_AXIS_Y_MAX, &v));
  EXPECT_EQ(4000.0, v.d);
  ASSERT_EQ(1, XrtGetValues(chart, XRT_LEGEND_SHOW, &v));
  EXPECT_EQ(1, v.i);
  EXPECT_EQ(0, XrtSetValues(chart, {{XRT_AXIS_X_TITLE, 5}}));
  EXPECT_EQ(0, XrtSetValues(chart, {{9999, 1}}));
  EXPECT_EQ(0, XrtGetValues(chart, 9999, &v));
  // Cleared first so that the count starts from zero, whatever actions a new chart has.
  XrtRemoveAllActions(chart);
  EXPECT_EQ(0, XrtActionCount(chart));
  EXPECT_EQ(1, XrtSetAction(chart, XRT_EVENT_RBUTTON_UP, XRT_ACTION_RESET));
  EXPECT_EQ(1, XrtActionCount(chart));
}

TEST_F(ChartTest, TheParentIsToldThePlotAreaWheneverTheWindowIsLaidOut)
{
  // Drops the notices from SetUp, so that what is found next comes from this resize.
  host.areas.clear();
  window.MoveWindow(0, 0, 500, 300);
  ASSERT_FALSE(host.areas.empty());
  // A copy, because the next notice may make the vector move its elements.
  RECT a = host.areas.back();
  EXPECT_GT(a.left, 0);
  EXPECT_LT(a.right, 500);
  EXPECT_LT(a.bottom, 300);
  // A legend takes room at the right: the area shrinks and the parent hears it.
  XrtSetValues(chart, {{XRT_LEGEND_SHOW, 1}});
  // No resize happened in between, so a narrower area here shows that changing the legend sent a
  // notice by itself.
  RECT b = host.areas.back();
  EXPECT_LT(b.right, a.right);
  EXPECT_EQ(a.left, b.left);
  XrtPaintOffscreen(chart, 500, 300);
  EXPECT_EQ(b.right, XrtGetShown(chart).plotArea.right);
}

TEST_F(ChartTest, APickFindsTheNearestShownPointAndATextAreaShowsAtIt)
{
  XrtDataSetYElement(data, 3, 20, 50.0);
  XrtDataSetYElement(data, 4, 22, 90.0);
  XrtDataSetYElement(data, 5, 40, 50.0);  // outside the window
  XrtSetValues(chart, {{XRT_DATA, data}, {XRT_AXIS_X_MIN, 16.0}, {XRT_AXIS_X_MAX, 31.0}, {XRT_AXIS_Y_MAX, 100}});
  const XrtShown &s = paint();
  const RECT &pa = s.plotArea;
  // Maps data to pixels: x 16..31 spans 15 units, so point 20 lies 4/15 across, or 80 pixels into
  // an area 300 wide. Pixel y grows downwards, so the value 50 of 100 is measured up from the
  // bottom.
  const double px = pa.left + (20 - 16) * double(pa.right - pa.left) / 15;
  const double py = pa.bottom - 50.0 * (pa.bottom - pa.top) / 100;
  XrtPickResult r;
  // Aims 3 pixels across and 4 down from the point, a distance of 5; the tolerance of 1 covers
  // rounding to whole pixels.
  ASSERT_EQ(1, XrtPick(chart, int(px) + 3, int(py) + 4, &r));
  EXPECT_EQ(3, r.set);
  EXPECT_EQ(20, r.point);
  EXPECT_NEAR(5, r.distance, 1);
  XrtTextHandle tip = XrtTextAreaCreate(chart);
  XrtTextAreaValues v;
  v.text = " 50.00";
  // The tip is placed in data coordinates, at the point just picked, not in pixels.
  v.x = 20;
  v.y = 50;
  XrtTextAreaSetValues(tip, &v);
  EXPECT_EQ(std::vector<std::string>{" 50.00"}, paint().texts);
  // Hides the tip while keeping its handle, so it must still be destroyed.
  v.shown = 0;
  XrtTextAreaSetValues(tip, &v);
  EXPECT_TRUE(paint().texts.empty());
  XrtTextAreaDestroy(tip);
  XrtSetValues(chart, {{XRT_DATA, 0}});
  EXPECT_EQ(0, XrtPick(chart, 10, 10, &r));
}

TEST_F(ChartTest, ThePngShowsTheSeriesInItsColour)
{
  // A flat 50 on an axis up to 100 puts the line at half height, where the pixel is sampled below.
  for (int p = 0; p < 900; ++p)
    XrtDataSetYElement(data, 0, p, 50.0);
  XrtDataStyle style;
  style.color = RGB(0, 200, 0);
  // Wide enough to cover the sampled pixel even if the middle is rounded by one.
  style.width = 3;
  XrtSetNthDataStyle(chart, 0, &style);
  XrtSetValues(chart, {{XRT_DATA, data}, {XRT_AXIS_X_MIN, 16.0}, {XRT_AXIS_X_MAX, 31.0}, {XRT_AXIS_Y_MAX, 100},
                       {XRT_AXIS_X_TITLE, "Time"}, {XRT_LEGEND_SHOW, 1}, {XRT_LEGEND_TITLE, "Legend"}});
  XrtSetNthSetLabel(chart, 0, "http");
  // An unset or empty variable falls back to the current directory.
  const char *dir = getenv("NX_TEST_BINARY_DIR");
  const std::string path = std::string(dir && *dir ? dir : ".") + "/xrt_chart_line.png";
  ASSERT_EQ(1, XrtSavePng(chart, path.c_str()));
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  const RECT &pa = XrtGetShown(chart).plotArea;
  // The recorded area is used directly as image coordinates, so the PNG and the record must share
  // one scale.
  const int midY = (pa.top + pa.bottom) / 2;
  EXPECT_EQ(QColor(0, 200, 0), image.pixelColor((pa.left + pa.right) / 2, midY));
}

}  // namespace
