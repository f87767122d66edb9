/*
 * Keeps sets of X and Y samples, draws one such data object as lines or bars over a Qt widget, and
 * finds the sample nearest to a pixel. Setters change fields of the chart record; Update then asks
 * the widget for a repaint unless repainting is suspended, and an event filter turns the paint
 * event into a call of Paint. Paint first works out the plot rectangle, then maps values to pixels
 * through Px and Py, and XrtPick measures with the same rectangle and the same mapping. A chart
 * only borrows its data object, and text areas belong to the caller and may outlive the chart.
 * Changing samples, labels or styles asks for no repaint, so a batch of them ends with
 * XrtSetValues.
 */
#include "platform/qt/xrtchart.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/qt/wininternal.h"

// ---------------------------------------------------------------------------
// Data objects

struct XrtDataRec {
  int nsets = 0, npoints = 0;
  // These narrow what is drawn, not what is stored. first and last are kept unchecked, so every
  // reader clamps them to the sets that exist.
  int shownSets = 0, first = 0, last = 0;
  std::unique_ptr<double[]> x, y;
  bool Inside(int set, int point) const { return set >= 0 && set < nsets && point >= 0 && point < npoints; }
  // Samples lie set after set: with 100 points per set, set 2 point 5 is element 205.
  size_t At(int set, int point) const { return size_t(set) * size_t(npoints) + size_t(point); }
};

XrtDataHandle XrtDataCreate(int type, int nsets, int npoints)
{
  if (type != XRT_DATA_ARRAY || nsets <= 0 || npoints <= 0 || nsets > 100000 || npoints > 100000)
    return nullptr;
  auto *d = new XrtDataRec;
  d->nsets = nsets;
  d->npoints = npoints;
  d->shownSets = nsets;
  d->first = 0;
  d->last = nsets - 1;
  // Multiplied as size_t, since the two limits allow 100,000 x 100,000 elements, which a 32-bit
  // int cannot hold.
  const size_t n = size_t(nsets) * size_t(npoints);
  d->x.reset(new double[n]);
  d->y.reset(new double[n]);
  for (int s = 0; s < nsets; ++s)
    for (int p = 0; p < npoints; ++p) {
      d->x[d->At(s, p)] = p;
      d->y[d->At(s, p)] = -1.0;
    }
  return d;
}

// A chart that shows this object keeps its bare pointer, so its XRT_DATA has to be set to 0 or to
// another object first.
void XrtDataDestroy(XrtDataHandle data) { delete data; }

int XrtDataSetXElement(XrtDataHandle d, int set, int point, double x)
{
  if (!d || !d->Inside(set, point))
    return 0;
  d->x[d->At(set, point)] = x;
  return 1;
}

int XrtDataSetYElement(XrtDataHandle d, int set, int point, double y)
{
  if (!d || !d->Inside(set, point))
    return 0;
  d->y[d->At(set, point)] = y;
  return 1;
}

int XrtDataGetXElementIndirect(XrtDataHandle d, int set, int point, double *x)
{
  if (!d || !x || !d->Inside(set, point))
    return 0;
  *x = d->x[d->At(set, point)];
  return 1;
}

int XrtDataGetYElementIndirect(XrtDataHandle d, int set, int point, double *y)
{
  if (!d || !y || !d->Inside(set, point))
    return 0;
  *y = d->y[d->At(set, point)];
  return 1;
}

int XrtDataSetNSets(XrtDataHandle d, int nsets)
{
  if (!d || nsets < 0)
    return 0;
  // The arrays keep their size, so a lowered count can be raised again later with the old samples
  // still in place.
  d->shownSets = std::min(nsets, d->nsets);
  return 1;
}

int XrtDataSetFirstSet(XrtDataHandle d, int set)
{
  if (!d)
    return 0;
  d->first = set;
  return 1;
}

int XrtDataSetLastSet(XrtDataHandle d, int set)
{
  if (!d)
    return 0;
  d->last = set;
  return 1;
}

int XrtDataGetNSets(XrtDataHandle d) { return d ? d->shownSets : 0; }
int XrtDataGetNPoints(XrtDataHandle d) { return d ? d->npoints : 0; }

// ---------------------------------------------------------------------------
// The chart

namespace {

// The text is stored in place, so setting a label allocates nothing.
struct PointLabel {
  char text[32] = {};
};

constexpr int kLegendWidth = 150;

}  // namespace

struct XrtTextAreaRec {
  // Becomes null when the chart is destroyed first; the area itself stays valid until
  // XrtTextAreaDestroy.
  XrtChartRec *chart = nullptr;
  std::string text;
  double x = 0, y = 0;
  int set = -1, point = 0;
  COLORREF fg = 0, bg = RGB(255, 255, 255);
  bool shown = false;
};

class XrtPaintFilter;

struct XrtChartRec {
  CWnd *window = nullptr;
  // Turns null by itself when Qt deletes the widget, so it is tested before each use that may come
  // late.
  QPointer<QWidget> widget;
  XrtPaintFilter *filter = nullptr;
  bool repaint = true;
  int type = XRT_TYPE_PLOT;
  // Borrowed: the chart never deletes it.
  XrtDataHandle data = nullptr;
  double xMin = 0, xMax = 10, yMin = 0, yMax = 100, yOrigin = 0;
  std::string xTitle, yTitle, legendTitle, fontFamily = "Sans Serif";
  int fontHeight = 12;
  bool legendShow = false, grid = true;
  int border = 1, barWidth = 80;
  COLORREF background = RGB(192, 192, 192), foreground = RGB(0, 0, 0);
  COLORREF graphBackground = RGB(255, 255, 255), graphForeground = RGB(200, 200, 200);
  double markerX = -1;
  std::string setLabels[XRT_MAX_SETS];
  // Sets numbered 500 and up are drawn with the last entry.
  XrtDataStyle styles[XRT_MAX_SETS];
  PointLabel pointLabels[XRT_MAX_POINT_LABELS];
  // Painted in this order, so an area created later covers an earlier one.
  std::vector<XrtTextAreaRec *> areas;
  int actions = 3;  // zoom, translate, reset: the built-in ones
  // The geometry of the last paint, for picks.
  QRect plot;
  bool recording = false;
  // Refilled by each paint while recording is on; otherwise only its paint count moves and the
  // last recorded picture stays.
  XrtShown shown;
  int paints = 0;
  std::unique_ptr<QPointF[]> scratch;  // one polyline, reused by every paint
  int scratchSize = 0;

  // Qt's update() queues a paint instead of painting here, so several calls in a row end in one
  // paint.
  void Update()
  {
    if (repaint && widget)
      widget->update();
  }
  QFont Font() const
  {
    QFont font(QString::fromStdString(fontFamily));
    // Qt accepts only pixel sizes above 0; the floor of 6 also covers a height of 0 or less.
    font.setPixelSize(std::max(6, fontHeight));
    return font;
  }
  // The value of Y axis step i (0..5) as its label shows it: in full with
  // thousands separators, so a large rate reads as it is. A step that falls
  // between whole numbers (a maximum not divisible by five) is written
  // rounded from 1,000 up, where a fraction tells nothing and the short form
  // would turn into an exponent; below that it keeps its fraction.
  QString YLabel(int i) const
  {
    const double v = yMin + (yMax - yMin) * i / 5;
    // For an axis from 0 to 1,234, step 1 reads 246.8 and step 5 reads 1,234. The bound of 1e18
    // keeps the rounded value within qint64.
    if (std::abs(v) < 1e18 && (v == std::floor(v) || std::abs(v) >= 1000)) {
      QString digits = QString::number(qint64(std::llround(std::abs(v))));
      // Works from the right so that an inserted comma does not shift the places still to come:
      // 1234567 becomes 1234,567 and then 1,234,567.
      for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
      return v < 0 ? QLatin1Char('-') + digits : digits;
    }
    return QString::number(v, 'g', 6);
  }
  // The Y axis's title, rotated, in a column at the left edge; the labels
  // between it and the plot, each whole.
  int TitleColumn() const { return yTitle.empty() ? 0 : QFontMetrics(Font()).height() + 6; }
  // Measures all six labels, so the plot's left edge depends on the Y range and the font. The
  // floor of 64 keeps the edge still while labels are short.
  int LeftMargin() const
  {
    QFontMetrics fm(Font());
    int widest = 0;
    for (int i = 0; i <= 5; ++i)
      widest = std::max(widest, fm.horizontalAdvance(YLabel(i)));
    return std::max(64, 4 + TitleColumn() + widest + 6);
  }
  // A window of 500 x 300 with font height 12, short labels and no legend gives left 64, top 12,
  // width 420 and height 230. Tiny windows still get 10 x 10, so the plot is never empty.
  QRect PlotFor(int w, int h) const
  {
    const int left = LeftMargin(), top = 12, bottom = 46 + fontHeight;
    const int right = legendShow ? kLegendWidth + 12 : 16;
    return QRect(left, top, std::max(10, w - left - right), std::max(10, h - top - bottom));
  }
  // With plot left 64 and width 420, X 5 in a window of 0 to 10 lands at 274. Values outside the
  // window land outside the plot, and an empty span gives the left edge instead of a division by
  // zero.
  double Px(double x) const
  {
    const double span = xMax - xMin;
    if (type == XRT_TYPE_BAR || span <= 0)
      return plot.left();
    return plot.left() + (x - xMin) * plot.width() / span;
  }
  // Pixels grow downwards, so larger values give smaller results: with bottom 241 and height 230,
  // value 50 on an axis of 0 to 100 lands at 126. Nothing is clamped here; Paint clips instead.
  double Py(double y) const
  {
    const double span = yMax - yMin;
    if (span <= 0)
      return plot.bottom();
    return plot.bottom() - (y - yMin) * plot.height() / span;
  }
  // Where a text area is anchored: its set's point (the middle of the bar's
  // top in a bar chart), else its data coordinates.
  double AnchorX(const XrtTextAreaRec &a) const;
  double AnchorY(const XrtTextAreaRec &a) const;
  void Paint(QPainter &p, int w, int h);
  void NotifyLayout();
};

double XrtChartRec::AnchorX(const XrtTextAreaRec &a) const
{
  const XrtDataRec *d = data;
  if (a.set < 0 || !d || a.set >= d->nsets)
    return Px(a.x);
  if (type == XRT_TYPE_BAR) {
    const int first = std::max(0, d->first);
    // Paint and XrtPick work out the same range. The three must agree, or tips and picks would
    // miss the bars that are drawn.
    const int lastSet = std::min({d->shownSets - 1, d->last, d->nsets - 1});
    const int count = lastSet - first + 1;
    if (count <= 0 || a.set < first || a.set > lastSet)
      return Px(a.x);
    // With four sets shown over 400 pixels, the second one's middle is 1.5 x 100 = 150 pixels from
    // the left edge.
    return plot.left() + (a.set - first + 0.5) * double(plot.width()) / count;
  }
  if (a.point < 0 || a.point >= d->npoints)
    return Px(a.x);
  return Px(d->x[d->At(a.set, a.point)]);
}

double XrtChartRec::AnchorY(const XrtTextAreaRec &a) const
{
  const XrtDataRec *d = data;
  if (a.set < 0 || !d || a.set >= d->nsets || a.point < 0 || a.point >= d->npoints)
    return Py(a.y);
  // A bar shows point 0 of its set, so that point gives the height whichever point the area names;
  // the named point must still exist.
  return Py(d->y[d->At(a.set, type == XRT_TYPE_BAR ? 0 : a.point)]);
}

namespace {

// Goes through the channels because a COLORREF keeps red in its lowest byte, where Qt's packed
// colours keep blue.
QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// Paints the attached window and tells the parent the plot area on resizes.
class XrtPaintFilter : public QObject {
public:
  explicit XrtPaintFilter(XrtChartRec *chart) : m_chart(chart) {}
  bool eventFilter(QObject *object, QEvent *event) override
  {
    if (object != m_chart->widget)
      return false;
    if (event->type() == QEvent::Paint) {
      QPainter p(m_chart->widget);
      m_chart->Paint(p, m_chart->widget->width(), m_chart->widget->height());
      // Stops the event here; otherwise the widget's own paint handler would run after the chart
      // is drawn.
      return true;
    }
    // The widget already has its new size when this event arrives. The event is passed on, so the
    // widget handles it as well.
    if (event->type() == QEvent::Resize)
      m_chart->NotifyLayout();
    return false;
  }

private:
  XrtChartRec *m_chart;
};

void XrtChartRec::NotifyLayout()
{
  if (!widget || !window)
    return;
  // Set before the parent is looked up, so picks between a resize and the next paint already use
  // the new layout.
  plot = PlotFor(widget->width(), widget->height());
  CWnd *parent = window->GetParent();
  if (!parent)
    return;
  // Right and bottom are one past the last pixel, as in a Windows RECT, while QRect::right() is
  // the last pixel itself. The RECT lives only for this call, so the parent copies what it needs.
  RECT r{plot.left(), plot.top(), plot.left() + plot.width(), plot.top() + plot.height()};
  parent->SendMessage(XRT_NOTIFY_PLOT_AREA, 0, LPARAM(&r));
}

// Serves the widget, XrtSavePng and XrtPaintOffscreen alike. It leaves plot at the size painted
// last, and picks measure in that.
void XrtChartRec::Paint(QPainter &p, int w, int h)
{
  ++paints;
  plot = PlotFor(w, h);
  if (recording) {
    shown = XrtShown();
    shown.type = type;
    shown.xMin = xMin;
    shown.xMax = xMax;
    shown.yMin = yMin;
    shown.yMax = yMax;
    shown.plotArea = RECT{plot.left(), plot.top(), plot.left() + plot.width(), plot.top() + plot.height()};
  }
  shown.paints = paints;
  p.setFont(Font());
  // The widget is marked WA_OpaquePaintEvent, so Qt erases nothing beforehand and this fill has to
  // cover the whole window.
  p.fillRect(0, 0, w, h, Q(background));
  p.fillRect(plot, Q(graphBackground));
  const QColor fg = Q(foreground);
  // Y axis: five steps with their values.
  p.setPen(fg);
  for (int i = 0; i <= 5; ++i) {
    const double v = yMin + (yMax - yMin) * i / 5;
    const int y = int(Py(v));
    // Step 0 gets no grid line, since it falls on the plot's bottom edge, where the frame is
    // drawn.
    if (grid && i > 0) {
      p.setPen(Q(graphForeground));
      p.drawLine(plot.left(), y, plot.right(), y);
      p.setPen(fg);
    }
    const QString label = YLabel(i);
    p.drawText(QRect(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter, label);
    if (recording) {
      const int tw = p.fontMetrics().horizontalAdvance(label);
      shown.yLabels.push_back({label.toStdString(), RECT{plot.left() - 6 - tw, y - 8, plot.left() - 6, y + 8}});
    }
  }
  if (!yTitle.empty()) {
    const QString title = QString::fromStdString(yTitle);
    const int column = TitleColumn(), th = p.fontMetrics().height();
    // After the turn by -90 degrees the x axis runs up the window, so the text's box takes the
    // plot's height as its width. The restore puts the axes back for everything drawn later.
    p.save();
    p.translate(4 + column / 2, plot.center().y());
    p.rotate(-90);
    p.drawText(QRect(-plot.height() / 2, -th / 2, plot.height(), th), Qt::AlignCenter, title);
    p.restore();
    if (recording) {
      // Recorded in window coordinates, so the text's length becomes the box's height, at most the
      // height of the plot.
      const int tw = std::min(plot.height(), p.fontMetrics().horizontalAdvance(title));
      shown.yTitle = RECT{4 + column / 2 - th / 2, plot.center().y() - tw / 2, 4 + column / 2 + th - th / 2,
                          plot.center().y() + tw / 2};
    }
  }
  if (!xTitle.empty())
    p.drawText(QRect(plot.left(), h - fontHeight - 8, plot.width(), fontHeight + 6), Qt::AlignCenter,
               QString::fromStdString(xTitle));
  // Lines that leave the Y range and bars past the maximum rely on this clip. It is lifted again
  // before the frame and the labels.
  p.setClipRect(plot);
  const XrtDataRec *d = data;
  if (d && type == XRT_TYPE_PLOT) {
    // Only the positions inside the X window: the paint costs the same
    // however many positions are filled.
    const int p0 = std::max(0, int(std::ceil(xMin))), p1 = std::min(d->npoints - 1, int(std::floor(xMax)));
    // An X window of 2.5 to 7.2 gives positions 3 to 7, so five. Positions are chosen by point
    // number and not by stored X, so the window fits only while X equals the point number, as
    // XrtDataCreate sets it.
    const int count = std::max(0, p1 - p0 + 1);
    // Only grows, so paints of the same or a smaller X window allocate nothing here. The old
    // contents are not needed.
    if (scratchSize < count) {
      scratch.reset(new QPointF[size_t(count)]);
      scratchSize = count;
    }
    const int lastSet = std::min({d->shownSets - 1, d->last, d->nsets - 1});
    for (int s = std::max(0, d->first); s <= lastSet; ++s) {
      const XrtDataStyle &st = styles[std::min(s, XRT_MAX_SETS - 1)];
      QPen pen(Q(st.color), std::max(1, st.width));
      if (st.pattern == XRT_LPAT_DASHED)
        pen.setStyle(Qt::DashLine);
      p.setPen(pen);
      const double *xs = &d->x[d->At(s, 0)], *ys = &d->y[d->At(s, 0)];
      int run = 0;
      XrtShownSeries *rec = nullptr;
      // Draws the points collected so far as one stretch; a lone point is drawn as a dot, since a
      // line needs two.
      auto flush = [&] {
        if (run == 1)
          p.drawPoint(scratch[0]);
        else if (run > 1)
          p.drawPolyline(scratch.get(), run);
        run = 0;
      };
      for (int i = p0; i <= p1; ++i) {
        // An empty position ends the stretch, so no line bridges the gap: Y values 5, 6, -1, 7
        // give a line from 5 to 6 and a dot at 7. Values above yMax stay in and are clipped, so
        // the line runs out at the top.
        if (ys[i] < yMin || ys[i] < 0) {
          flush();
          continue;
        }
        scratch[run++] = QPointF(Px(xs[i]), Py(ys[i]));
        if (recording) {
          // Added at the first drawn point, so sets without one leave no entry. The pointer holds
          // for the whole set, because lines grows only when a set begins.
          if (!rec) {
            shown.lines.emplace_back();
            rec = &shown.lines.back();
            rec->set = s;
            rec->color = st.color;
          }
          rec->points.emplace_back(xs[i], ys[i]);
        }
      }
      // Draws the stretch that reaches the end of the X window, which no gap has ended.
      flush();
    }
  } else if (d && type == XRT_TYPE_BAR) {
    const int first = std::max(0, d->first);
    const int lastSet = std::min({d->shownSets - 1, d->last, d->nsets - 1});
    const int count = lastSet - first + 1;
    // Also guards the division below against an empty set range.
    if (count > 0) {
      const double slot = double(plot.width()) / count;
      // Four sets over 400 pixels have slots of 100; at 80 percent each bar is 80 wide and starts
      // 10 pixels into its slot.
      const double bw = slot * std::clamp(barWidth, 1, 100) / 100.0;
      for (int s = first; s <= lastSet; ++s) {
        const double v = d->y[d->At(s, 0)];
        if (v < 0)
          continue;
        const XrtDataStyle &st = styles[std::min(s, XRT_MAX_SETS - 1)];
        const double x = plot.left() + (s - first) * slot + (slot - bw) / 2;
        // Bars start at yOrigin, or at yMin when the origin lies below the axis. With origin 50, a
        // value of 20 hangs down from 50, which is why the rectangle takes the smaller edge and
        // the absolute height.
        const double top = Py(v), base = Py(std::max(yMin, yOrigin));
        const QRectF bar(x, std::min(top, base), bw, std::abs(base - top));
        p.fillRect(bar, Q(st.color));
        // A bar past the axis's maximum is cut at the plot's top: two
        // slanted gaps across it near the top say that it goes on.
        const bool cut = top < plot.top();
        if (cut) {
          p.save();
          p.setRenderHint(QPainter::Antialiasing);
          p.setPen(QPen(Q(graphBackground), 3));
          const double y = plot.top() + 8;
          // Drawn in the graph's background colour, 7 pixels apart, each rising 8 pixels from left
          // to right; the extra pixel on either side cuts the bar's edges cleanly.
          for (double gap : {0.0, 7.0})
            p.drawLine(QPointF(x - 1, y + gap + 4), QPointF(x + bw + 1, y + gap - 4));
          p.restore();
        }
        if (recording) {
          // The whole bar is recorded, including a part above the plot that the clip hides.
          const QRect r = bar.toAlignedRect();
          shown.bars.push_back(
              {s, st.color, v, RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, cut});
        }
      }
    }
  }
  // The marker line.
  if (type == XRT_TYPE_PLOT && markerX >= 0 && markerX >= xMin && markerX <= xMax) {
    p.setPen(QPen(fg, 1, Qt::DashLine));
    const int x = int(Px(markerX));
    p.drawLine(x, plot.top(), x, plot.bottom());
    if (recording)
      shown.markerX = markerX;
  }
  // Text areas.
  for (XrtTextAreaRec *a : areas) {
    if (!a->shown)
      continue;
    const QString t = QString::fromStdString(a->text);
    const int tw = p.fontMetrics().horizontalAdvance(t) + 8, th = p.fontMetrics().height() + 4;
    // The box sits 4 pixels to the right of its anchor and 4 above it, before the moves below.
    QRect r(int(AnchorX(*a)) + 4, int(AnchorY(*a)) - th - 4, tw, th);
    // A point past the axis's ends (a bar cut at the maximum) still shows
    // its value: the box stays inside the plot area, at the cut edge.
    if (r.top() < plot.top() + 2)
      r.moveTop(plot.top() + 2);
    if (r.bottom() > plot.bottom() - 2)
      r.moveBottom(plot.bottom() - 2);
    // For a box wider than the plot the left side wins, so the start of the text stays visible and
    // the end is clipped.
    if (r.right() > plot.right() - 2)
      r.moveRight(std::max(plot.left() + tw, plot.right() - 2));
    p.fillRect(r, Q(a->bg));
    p.setPen(Q(a->fg));
    // A one-pixel pen draws a QRect's outline one pixel past its right and bottom, so the frame is
    // taken in to stay on the filled box.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawText(r, Qt::AlignCenter, t);
    if (recording) {
      shown.texts.push_back(a->text);
      shown.textRects.push_back(RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
  }
  p.setClipping(false);
  p.setPen(QPen(fg, std::max(1, border)));
  p.drawRect(plot);
  // Point labels under the X axis, the ones that fit.
  p.setPen(fg);
  // Far enough left that the first label is not skipped for want of room.
  int lastRight = -1000;
  // A bar chart has a single label, that of point 0, centred under the plot.
  const int l0 = type == XRT_TYPE_BAR ? 0 : std::max(0, int(std::ceil(xMin)));
  const int l1 = type == XRT_TYPE_BAR ? 0 : std::min(XRT_MAX_POINT_LABELS - 1, int(std::floor(xMax)));
  for (int i = l0; i <= l1; ++i) {
    const char *t = pointLabels[i].text;
    if (!*t)
      continue;
    // Latin-1 takes one byte per character, so cutting a label at 31 bytes never splits one.
    const QString s = QString::fromLatin1(t);
    const int tw = p.fontMetrics().horizontalAdvance(s);
    const int cx = type == XRT_TYPE_BAR ? plot.center().x() : int(Px(i));
    // Labels go left to right and the earlier one wins: after one that ends at 120, the next must
    // start beyond 124.
    if (cx - tw / 2 <= lastRight + 4)
      continue;
    p.drawLine(cx, plot.bottom(), cx, plot.bottom() + 4);
    p.drawText(cx - tw / 2, plot.bottom() + 6 + p.fontMetrics().ascent(), s);
    lastRight = cx + tw / 2;
    if (recording)
      shown.pointLabels.emplace_back(i, t);
  }
  // The legend: the title, then every set with a label, in its colour.
  if (legendShow) {
    int y = plot.top();
    const int x = plot.right() + 12;
    p.setPen(fg);
    p.drawText(x, y + fontHeight, QString::fromStdString(legendTitle));
    if (recording)
      shown.legend.push_back(legendTitle);
    y += fontHeight + 6;
    // Goes by the labels alone, so a labelled set is listed even when it is outside the drawn
    // range. Entries that find no room above the window's bottom are left out.
    for (int s = 0; s < XRT_MAX_SETS && y < h - fontHeight; ++s) {
      if (setLabels[s].empty())
        continue;
      p.fillRect(x, y + 2, 10, fontHeight - 2, Q(styles[s].color));
      p.setPen(fg);
      p.drawText(x + 14, y + fontHeight, QString::fromStdString(setLabels[s]));
      if (recording)
        shown.legend.push_back(setLabels[s]);
      y += fontHeight + 4;
    }
  }
}

XrtHandle XrtCreate() { return new XrtChartRec; }

int XrtAttachWindow(XrtHandle chart, CWnd *window)
{
  // A chart attaches to one window at a time: while its widget lives, a second call fails and
  // changes nothing.
  if (!chart || !window || !window->m_hWnd || !window->m_hWnd->widget || chart->widget)
    return 0;
  chart->window = window;
  chart->widget = window->m_hWnd->widget;
  chart->filter = new XrtPaintFilter(chart);
  chart->widget->installEventFilter(chart->filter);
  chart->widget->setAttribute(Qt::WA_OpaquePaintEvent);
  // Tells the parent the plot area at once, without waiting for the first resize.
  chart->NotifyLayout();
  return 1;
}

// Leaves the data object and the text areas alone, since the caller owns both.
void XrtDestroy(XrtHandle chart)
{
  if (!chart)
    return;
  if (chart->widget)
    chart->widget->removeEventFilter(chart->filter);
  delete chart->filter;
  // Callers may still hold these areas; with the link cleared, a later XrtTextAreaDestroy does not
  // reach into the deleted chart.
  for (XrtTextAreaRec *a : chart->areas)
    a->chart = nullptr;
  delete chart;
}

// Each entry takes effect as it is reached. A refused one ends the call before the last Update, so
// the entries already set show with the next paint.
int XrtSetValues(XrtHandle c, std::initializer_list<XrtArg> values)
{
  if (!c)
    return 0;
  for (const XrtArg &a : values) {
    const XrtValue &v = a.value;
    // Takes whole numbers too, so an axis limit may be given as 100 as well as 100.0.
    auto num = [&](double &out) {
      if (v.kind == XrtValue::Double)
        out = v.d;
      else if (v.kind == XrtValue::Int)
        out = double(v.i);
      else
        return false;
      return true;
    };
    auto text = [&](std::string &out) {
      if (v.kind != XrtValue::Text)
        return false;
      out = v.text ? v.text : "";
      return true;
    };
    // Converts to the field's own type; for a bool field any number but 0 means true.
    auto integer = [&](auto &out) {
      if (v.kind != XrtValue::Int)
        return false;
      out = static_cast<std::remove_reference_t<decltype(out)>>(v.i);
      return true;
    };
    bool ok = true;
    switch (a.property) {
    case XRT_REPAINT: {
      const bool was = c->repaint;
      c->repaint = v.kind == XrtValue::Int && v.i != 0;
      ok = v.kind == XrtValue::Int;
      // Updates made while suspended were dropped, not saved up, so resuming asks for a paint
      // itself.
      if (c->repaint && !was)
        c->Update();
      continue;
    }
    case XRT_TYPE: ok = integer(c->type); break;
    case XRT_DATA:
      // A plain 0 detaches the data object, and the chart is then drawn without lines or bars.
      ok = v.kind == XrtValue::Data || (v.kind == XrtValue::Int && v.i == 0);
      if (ok)
        c->data = v.kind == XrtValue::Data ? v.data : nullptr;
      break;
    case XRT_AXIS_X_MIN: ok = num(c->xMin); break;
    case XRT_AXIS_X_MAX: ok = num(c->xMax); break;
    case XRT_AXIS_Y_MIN: ok = num(c->yMin); break;
    case XRT_AXIS_Y_MAX: ok = num(c->yMax); break;
    case XRT_AXIS_Y_ORIGIN: ok = num(c->yOrigin); break;
    case XRT_AXIS_X_TITLE: ok = text(c->xTitle); break;
    case XRT_AXIS_Y_TITLE: ok = text(c->yTitle); break;
    case XRT_LEGEND_SHOW: ok = integer(c->legendShow); break;
    case XRT_LEGEND_TITLE: ok = text(c->legendTitle); break;
    case XRT_BACKGROUND_COLOR: ok = integer(c->background); break;
    case XRT_FOREGROUND_COLOR: ok = integer(c->foreground); break;
    case XRT_GRAPH_BACKGROUND_COLOR: ok = integer(c->graphBackground); break;
    case XRT_GRAPH_FOREGROUND_COLOR: ok = integer(c->graphForeground); break;
    case XRT_FONT_FAMILY: ok = text(c->fontFamily); break;
    case XRT_FONT_HEIGHT: ok = integer(c->fontHeight); break;
    case XRT_MARKER_X: ok = num(c->markerX); break;
    case XRT_GRID_SHOW: ok = integer(c->grid); break;
    case XRT_BORDER_WIDTH: ok = integer(c->border); break;
    case XRT_BAR_CLUSTER_WIDTH: ok = integer(c->barWidth); break;
    default: return 0;
    }
    if (!ok)
      return 0;
    // The legend moves the plot's right margin from 16 to 162 pixels, so the parent is told the
    // new area at once, before the entries that follow are applied.
    if (a.property == XRT_LEGEND_SHOW)
      c->NotifyLayout();
  }
  c->Update();
  return 1;
}

// A text read here stays valid only until that property is set again or the chart is destroyed.
int XrtGetValues(XrtHandle c, int property, XrtValue *out)
{
  if (!c || !out)
    return 0;
  switch (property) {
  case XRT_REPAINT: *out = XrtValue(int(c->repaint)); break;
  case XRT_TYPE: *out = XrtValue(c->type); break;
  case XRT_DATA: *out = XrtValue(c->data); break;
  case XRT_AXIS_X_MIN: *out = XrtValue(c->xMin); break;
  case XRT_AXIS_X_MAX: *out = XrtValue(c->xMax); break;
  case XRT_AXIS_Y_MIN: *out = XrtValue(c->yMin); break;
  case XRT_AXIS_Y_MAX: *out = XrtValue(c->yMax); break;
  case XRT_AXIS_Y_ORIGIN: *out = XrtValue(c->yOrigin); break;
  case XRT_AXIS_X_TITLE: *out = XrtValue(c->xTitle.c_str()); break;
  case XRT_AXIS_Y_TITLE: *out = XrtValue(c->yTitle.c_str()); break;
  case XRT_LEGEND_SHOW: *out = XrtValue(int(c->legendShow)); break;
  case XRT_LEGEND_TITLE: *out = XrtValue(c->legendTitle.c_str()); break;
  case XRT_BACKGROUND_COLOR: *out = XrtValue(unsigned(c->background)); break;
  case XRT_FOREGROUND_COLOR: *out = XrtValue(unsigned(c->foreground)); break;
  case XRT_GRAPH_BACKGROUND_COLOR: *out = XrtValue(unsigned(c->graphBackground)); break;
  case XRT_GRAPH_FOREGROUND_COLOR: *out = XrtValue(unsigned(c->graphForeground)); break;
  case XRT_FONT_FAMILY: *out = XrtValue(c->fontFamily.c_str()); break;
  case XRT_FONT_HEIGHT: *out = XrtValue(c->fontHeight); break;
  case XRT_MARKER_X: *out = XrtValue(c->markerX); break;
  case XRT_GRID_SHOW: *out = XrtValue(int(c->grid)); break;
  case XRT_BORDER_WIDTH: *out = XrtValue(c->border); break;
  case XRT_BAR_CLUSTER_WIDTH: *out = XrtValue(c->barWidth); break;
  default: return 0;
  }
  return 1;
}

int XrtSetNthSetLabel(XrtHandle c, int set, const char *text)
{
  if (!c || set < 0 || set >= XRT_MAX_SETS)
    return 0;
  c->setLabels[set] = text ? text : "";
  return 1;
}

const char *XrtGetNthSetLabel(XrtHandle c, int set)
{
  if (!c || set < 0 || set >= XRT_MAX_SETS)
    return "";
  // Points into the stored string, so setting this label again makes the pointer stale.
  return c->setLabels[set].c_str();
}

int XrtSetNthDataStyle(XrtHandle c, int set, const XrtDataStyle *style)
{
  if (!c || !style || set < 0 || set >= XRT_MAX_SETS)
    return 0;
  c->styles[set] = *style;
  return 1;
}

int XrtGetNthDataStyle(XrtHandle c, int set, XrtDataStyle *style)
{
  if (!c || !style || set < 0 || set >= XRT_MAX_SETS)
    return 0;
  *style = c->styles[set];
  return 1;
}

int XrtSetNthPointLabel(XrtHandle c, int point, const char *text)
{
  if (!c || point < 0 || point >= XRT_MAX_POINT_LABELS)
    return 0;
  char *buf = c->pointLabels[point].text;
  if (!text) {
    buf[0] = 0;
    return 1;
  }
  // Reads at most 31 bytes of text, which leaves the last byte of the buffer for the closing zero.
  const size_t n = strnlen(text, sizeof c->pointLabels[point].text - 1);
  memcpy(buf, text, n);
  buf[n] = 0;
  return 1;
}

const char *XrtGetNthPointLabel(XrtHandle c, int point)
{
  if (!c || point < 0 || point >= XRT_MAX_POINT_LABELS)
    return "";
  return c->pointLabels[point].text;
}

// Compares squared pixel distances and takes the root only for the winner. On a tie the set and
// point met first stay, since only a smaller distance replaces them.
int XrtPick(XrtHandle c, int x, int y, XrtPickResult *result)
{
  if (!c || !result || !c->data)
    return 0;
  // Covers a pick that comes before anything has laid the plot out.
  if (c->widget && c->plot.isEmpty())
    c->plot = c->PlotFor(c->widget->width(), c->widget->height());
  const XrtDataRec *d = c->data;
  double best = 1e300;
  XrtPickResult r;
  const int lastSet = std::min({d->shownSets - 1, d->last, d->nsets - 1});
  if (c->type == XRT_TYPE_PLOT) {
    const int p0 = std::max(0, int(std::ceil(c->xMin))), p1 = std::min(d->npoints - 1, int(std::floor(c->xMax)));
    for (int s = std::max(0, d->first); s <= lastSet; ++s)
      for (int i = p0; i <= p1; ++i) {
        const double v = d->y[d->At(s, i)];
        // The same test as in Paint, so an empty position that is not drawn cannot be picked.
        if (v < 0 || v < c->yMin)
          continue;
        const double dx = c->Px(d->x[d->At(s, i)]) - x, dy = c->Py(v) - y;
        const double dist = dx * dx + dy * dy;
        if (dist < best) {
          best = dist;
          r.set = s;
          r.point = i;
        }
      }
  } else {
    const int first = std::max(0, d->first), count = lastSet - first + 1;
    if (count > 0) {
      const double slot = double(c->plot.width()) / count;
      for (int s = first; s <= lastSet; ++s) {
        const double v = d->y[d->At(s, 0)];
        if (v < 0)
          continue;
        const double cx = c->plot.left() + (s - first + 0.5) * slot;
        const double top = c->Py(v), base = c->Py(std::max(c->yMin, c->yOrigin));
        // The whole slot counts as the bar's width, so pointing into the gap beside a bar still
        // hits it. With a slot of 100 centred at 150, x 190 gives 0 and x 210 gives 10.
        const double dx = std::max(0.0, std::abs(cx - x) - slot / 2);
        const double dy = y < top ? top - y : (y > base ? y - base : 0);
        const double dist = dx * dx + dy * dy;
        if (dist < best) {
          best = dist;
          r.set = s;
          r.point = 0;
        }
      }
    }
  }
  if (r.set < 0)
    return 0;
  // A point 3 pixels across and 4 down has a squared distance of 25 and is reported as 5.
  r.distance = int(std::lround(std::sqrt(best)));
  *result = r;
  return 1;
}

// The chart lists the area but does not own it. It stays hidden until XrtTextAreaSetValues shows
// it.
XrtTextHandle XrtTextAreaCreate(XrtHandle c)
{
  if (!c)
    return nullptr;
  auto *a = new XrtTextAreaRec;
  a->chart = c;
  c->areas.push_back(a);
  return a;
}

int XrtTextAreaSetValues(XrtTextHandle a, const XrtTextAreaValues *v)
{
  if (!a || !v)
    return 0;
  // The text is copied, so the caller's buffer may go away after the call; null counts as empty.
  a->text = v->text ? v->text : "";
  a->x = v->x;
  a->y = v->y;
  a->set = v->set;
  a->point = v->point;
  a->fg = v->foreground;
  a->bg = v->background;
  a->shown = v->shown != 0;
  if (a->chart)
    a->chart->Update();
  return 1;
}

void XrtTextAreaDestroy(XrtTextHandle a)
{
  if (!a)
    return;
  // Taken off the chart's list before it is deleted, or the next paint would walk over freed
  // memory. An area whose chart is gone is just deleted.
  if (XrtChartRec *c = a->chart) {
    c->areas.erase(std::remove(c->areas.begin(), c->areas.end(), a), c->areas.end());
    c->Update();
  }
  delete a;
}

void XrtRemoveAllActions(XrtHandle c)
{
  if (c)
    c->actions = 0;
}

int XrtSetAction(XrtHandle c, int event, int action)
{
  if (!c || event != XRT_EVENT_RBUTTON_UP)
    return 0;
  // Only a count is kept: after XrtRemoveAllActions, one real binding makes XrtActionCount return
  // 1, while XRT_ACTION_NONE adds nothing.
  if (action != XRT_ACTION_NONE)
    ++c->actions;
  return 1;
}

int XrtActionCount(XrtHandle c) { return c ? c->actions : 0; }

void XrtSetRecording(XrtHandle c, bool on)
{
  if (c)
    c->recording = on;
}

// Gives the live record, which the next recorded paint replaces; a caller that compares two paints
// copies the first.
const XrtShown &XrtGetShown(XrtHandle c)
{
  static const XrtShown none;
  return c ? c->shown : none;
}

int XrtSavePng(XrtHandle c, const char *path)
{
  if (!c || !c->widget || !path)
    return 0;
  // At least 1 x 1, because Qt cannot paint on an empty image.
  QImage image(std::max(1, c->widget->width()), std::max(1, c->widget->height()), QImage::Format_RGB32);
  {
    // The inner block ends the painter before the image is saved.
    QPainter p(&image);
    c->Paint(p, image.width(), image.height());
  }
  return image.save(QString::fromUtf8(path), "PNG") ? 1 : 0;
}

void XrtPaintOffscreen(XrtHandle c, int width, int height)
{
  if (!c)
    return;
  // Kept between calls and shared by all charts, so repeated paints of one size measure the
  // drawing and not the allocation.
  static QImage image;
  if (image.width() != width || image.height() != height)
    image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
  QPainter p(&image);
  c->Paint(p, image.width(), image.height());
}
