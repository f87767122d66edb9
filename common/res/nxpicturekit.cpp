/*
 * Draws small pictures from geometric shapes at whatever size is asked for, one colour character
 * per pixel. Each design is a function in one table, written on a square of 16 by 16 units;
 * NxDrawKitPicture looks it up, places that square centred on a canvas and runs it. The shape
 * methods turn into a box and an inside test for Paint, which alone writes their pixels, and later
 * shapes cover earlier ones, so the order of calls in a design matters. NxDrawKitStrip joins
 * several pictures side by side, and NxKitOutlineForm reduces a finished one to its dark edges.
 */
#include "common/res/nxpicturekit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

// Colour digits of the standard palette.
namespace {
// Edges and marks are navy, never black: the rule cells draw a value's picture
// with its colour (black when it names none) as the transparent one.
constexpr char kInk = '4', kMaroon = '1', kGreen = '2', kOlive = '3', kNavy = '4', kPurple = '5', kTeal = '6',
               kSilver = '7', kGrey = '8', kYellow = 'b', kAqua = 'e', kWhite = 'f', kClear = '.';
}  // namespace

// A side below 1 becomes 1, so there is always at least one pixel. The pixel count uses m_w and
// m_h, which relies on the class declaring them before m_px, as members are initialised in
// declaration order.
NxPictureCanvas::NxPictureCanvas(int width, int height, char fill)
    : m_w(std::max(1, width)), m_h(std::max(1, height)), m_px(size_t(m_w) * size_t(m_h), fill)
{}

// Sets where the design's origin falls on the canvas, in pixels, and how many pixels one unit
// takes. It affects only shapes drawn afterwards. A scale of zero or less becomes 1, since Paint
// divides by it.
void NxPictureCanvas::Place(double x, double y, double scale)
{
  m_x = x;
  m_y = y;
  m_s = scale > 0 ? scale : 1;
}

// The box is in design units and limits the work; inside then decides for each pixel by its
// centre. A shape's box must enclose the whole shape, or the part outside it is cut off.
template <typename Inside>
void NxPictureCanvas::Paint(double x0, double y0, double x1, double y1, char c, Inside inside)
{
  // The box is rounded outwards and clipped to the canvas, so designs may reach past the edge. At
  // scale 2 and origin 0, x from 1.8 to 14.2 becomes 3.6 to 28.4, which gives the pixels 3 to 28;
  // px1 is one past the last.
  int px0 = std::max(0, int(std::floor(m_x + x0 * m_s))), px1 = std::min(m_w, int(std::ceil(m_x + x1 * m_s)));
  int py0 = std::max(0, int(std::floor(m_y + y0 * m_s))), py1 = std::min(m_h, int(std::ceil(m_y + y1 * m_s)));
  for (int py = py0; py < py1; ++py)
    for (int px = px0; px < px1; ++px) {
      // The pixel's centre in design units.
      double u = (px + 0.5 - m_x) / m_s, v = (py + 0.5 - m_y) / m_s;
      if (inside(u, v))
        m_px[size_t(py) * size_t(m_w) + size_t(px)] = c;
    }
}

// The test accepts everything, so each pixel the box touches is filled, even when its centre lies
// outside. A rectangle thinner than a pixel therefore still shows.
void NxPictureCanvas::Rect(double x0, double y0, double x1, double y1, char c)
{
  Paint(x0, y0, x1, y1, c, [](double, double) { return true; });
}

// The border grows inwards from the box, so the outer size stays the same whatever the width; the
// middle keeps what was drawn before.
void NxPictureCanvas::Frame(double x0, double y0, double x1, double y1, double width, char c)
{
  Paint(x0, y0, x1, y1, c, [=](double u, double v) {
    return u < x0 + width || u > x1 - width || v < y0 + width || v > y1 - width;
  });
}

void NxPictureCanvas::Disc(double cx, double cy, double r, char c)
{
  Paint(cx - r, cy - r, cx + r, cy + r, c,
        [=](double u, double v) { return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r; });
}

// r is the outer radius and the width goes inwards from it. A width of r or more gives a full
// disc, because the inner radius stops at 0.
void NxPictureCanvas::Ring(double cx, double cy, double r, double width, char c)
{
  double inner = std::max(0.0, r - width);
  Paint(cx - r, cy - r, cx + r, cy + r, c, [=](double u, double v) {
    double d = (u - cx) * (u - cx) + (v - cy) * (v - cy);
    return d <= r * r && d >= inner * inner;
  });
}

// A stroke with round ends: it covers the points no farther than half the width from the segment.
// Strokes that share an end point thus join without a notch, and each end reaches half a width
// past its point.
void NxPictureCanvas::Line(double x0, double y0, double x1, double y1, double width, char c)
{
  double h = width / 2, dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  Paint(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h, c,
        [=](double u, double v) {
          // How far along the segment the nearest point lies, from 0 to 1. Clamping keeps it
          // between the ends, which makes the round caps; when both ends coincide t is 0 and the
          // stroke becomes a disc.
          double t = len2 > 0 ? std::clamp(((u - x0) * dx + (v - y0) * dy) / len2, 0.0, 1.0) : 0;
          double ex = x0 + t * dx - u, ey = y0 + t * dy - v;
          return ex * ex + ey * ey <= h * h;
        });
}

// xy holds x and y in turn, one pair per corner, and the last corner joins the first by itself. A
// value left without its partner is ignored, and fewer than three corners paint nothing.
void NxPictureCanvas::Polygon(const std::vector<double> &xy, char c)
{
  size_t n = xy.size() / 2;
  if (n < 3)
    return;
  double x0 = xy[0], x1 = xy[0], y0 = xy[1], y1 = xy[1];
  for (size_t i = 0; i < n; ++i) {
    x0 = std::min(x0, xy[2 * i]), x1 = std::max(x1, xy[2 * i]);
    y0 = std::min(y0, xy[2 * i + 1]), y1 = std::max(y1, xy[2 * i + 1]);
  }
  Paint(x0, y0, x1, y1, c, [&](double u, double v) {
    bool in = false;
    // Even-odd rule: a ray from the point towards larger x flips the answer at each side it
    // crosses. j trails i by one corner and starts at the last one, which closes the outline.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
      // The first test also rules out level sides, so yj - yi is not zero in the division. Since
      // it compares with > at both ends, a corner lying on the ray is not counted twice.
      if ((yi > v) != (yj > v) && u < (xj - xi) * (v - yi) / (yj - yi) + xi)
        in = !in;
    }
    return in;
  });
}

// The edge disc is drawn first and the body over it, leaving a rim of 7.6 - 6.7 = 0.9 units. Marks
// must follow, as a badge drawn later would cover them.
void NxPictureCanvas::Badge(char body, char edge)
{
  Disc(8, 8, 7.6, edge);
  Disc(8, 8, 6.7, body);
}

namespace {

using Draw = std::function<void(NxPictureCanvas &)>;

// A sheet of paper with a folded corner.
void Page(NxPictureCanvas &c, double x0, double y0, double x1, double y1)
{
  // The inner white leaves an ink border 0.9 units wide, nearly two pixels' width at 32 x 32
  // before rounding.
  c.Rect(x0, y0, x1, y1, kInk);
  c.Rect(x0 + 0.9, y0 + 0.9, x1 - 0.9, y1 - 0.9, kWhite);
  // Cuts the corner back to clear, and so also removes whatever an earlier shape had put there.
  // The slanting line after it closes the outline again.
  c.Polygon({x1 - 3, y0, x1, y0, x1, y0 + 3}, kClear);
  c.Line(x1 - 3, y0 + 0.4, x1 - 0.4, y0 + 3, 0.9, kInk);
}

// size is the height from top to the shoulders' lower edge, and also the width of the shoulders.
// With top 3 and size 9.5 the head's centre is at y 5.66 and the shoulders end at 12.5. Only the
// head gets an ink rim; a caller that wants one round the shoulders draws a larger figure behind.
void Person(NxPictureCanvas &c, double cx, double top, double size, char body)
{
  c.Disc(cx, top + size * 0.28, size * 0.3, kInk);
  c.Disc(cx, top + size * 0.28, size * 0.22, body);
  c.Polygon({cx - size * 0.5, top + size, cx - size * 0.42, top + size * 0.66, cx, top + size * 0.55,
             cx + size * 0.42, top + size * 0.66, cx + size * 0.5, top + size},
            body);
}

// A brick wall: the firewall of the gateways.
void Wall(NxPictureCanvas &c, double x0, double y0, double x1, double y1)
{
  c.Rect(x0, y0, x1, y1, kMaroon);
  // Courses are 2.4 units high, so the first level joint is one course below the top edge.
  for (double y = y0 + 2.4; y < y1; y += 2.4)
    c.Line(x0, y, x1, y, 0.7, kSilver);
  int row = 0;
  // Odd courses begin their upright joints 2 units earlier than even ones, half of the 4-unit
  // brick, which gives the staggered bond. A wall from y 2.5 to 13.5 ends in a partial course from
  // 12.1, so its joints are cut at y1.
  for (double y = y0; y < y1; y += 2.4, ++row)
    for (double x = x0 + (row % 2 ? 1.5 : 3.5); x < x1; x += 4)
      c.Line(x, y, x, std::min(y1, y + 2.4), 0.7, kSilver);
  // Last, so that the border runs over the joints where they meet the edge.
  c.Frame(x0, y0, x1, y1, 0.7, kInk);
}

// Four rule rows, one of them new (or going).
void Rows(NxPictureCanvas &c, int mark, char colour, double indent = 0)
{
  // The rows start at y 1.5, 4.9, 8.3 and 11.7, each 2.8 high with a gap of 0.6, so the last ends
  // at 14.5. mark is the row's index from 0; only that row takes the colour and the indent, which
  // moves its left end while the right end stays at 15.
  for (int i = 0; i < 4; ++i) {
    double y = 1.5 + i * 3.4;
    double x0 = i == mark ? 1 + indent : 1;
    c.Rect(x0, y, 15, y + 2.8, kInk);
    c.Rect(x0 + 0.7, y + 0.7, 14.3, y + 2.1, i == mark ? colour : kSilver);
  }
}

void Arrow(NxPictureCanvas &c, double x0, double y0, double x1, double y1, double width, char colour)
{
  double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  // Without a length there is no direction, and the divisions below would be by zero.
  if (len <= 0)
    return;
  // (ux, uy) is the direction with length 1; (-uy, ux) is the one across it, used for the two
  // barbs.
  double ux = dx / len, uy = dy / len, head = width * 2.2;
  // The shaft stops short of the tip so that its round end stays hidden in the head. For an arrow
  // from (8, 0.5) to (8, 9.5) of width 2, head is 4.4: the shaft ends at y 5.1 and the barbs are
  // at y 2.46, x 3.6 and 12.4.
  c.Line(x0, y0, x1 - ux * head, y1 - uy * head, width, colour);
  c.Polygon({x1, y1, x1 - ux * head * 1.6 - uy * head, y1 - uy * head * 1.6 + ux * head,
             x1 - ux * head * 1.6 + uy * head, y1 - uy * head * 1.6 - ux * head},
            colour);
}

// Maps a picture's name to its family and its drawing function. The family is what
// NxKitPictureNames selects by, so a new entry with an existing family joins every list made from
// that family.
const std::map<std::string, std::pair<const char *, Draw>> &Pictures()
{
  // Built on the first call and constant from then on, so references into it stay valid. The map
  // is sorted by name, whatever the order written here.
  static const std::map<std::string, std::pair<const char *, Draw>> pictures = {
      // Actions: a round badge each, its colour and mark telling what happens.
      {"icon_accept", {"action", [](NxPictureCanvas &c) {
         c.Badge(kGreen, kInk);
         c.Line(4.2, 8.4, 7, 11.3, 2, kWhite);
         c.Line(7, 11.3, 11.9, 4.8, 2, kWhite);
       }}},
      {"icon_drop", {"action", [](NxPictureCanvas &c) {
         c.Badge(kMaroon, kInk);
         c.Line(5, 5, 11, 11, 2.2, kWhite);
         c.Line(11, 5, 5, 11, 2.2, kWhite);
       }}},
      {"icon_reject", {"action", [](NxPictureCanvas &c) {
         c.Badge(kPurple, kInk);
         c.Line(11.2, 4.5, 11.2, 9, 1.8, kWhite);
         c.Line(11.2, 9, 6.5, 9, 1.8, kWhite);
         c.Polygon({3.6, 9, 6.9, 5.8, 6.9, 12.2}, kWhite);
       }}},
      {"icon_encr", {"action", [](NxPictureCanvas &c) {
         c.Badge(kNavy, kInk);
         // The lower part of the ring is covered by the rectangle drawn next, which leaves only
         // the shackle of the padlock.
         c.Ring(8, 6.6, 2.6, 1.2, kYellow);
         c.Rect(4.5, 7.3, 11.5, 12.6, kYellow);
         c.Disc(8, 9.3, 1, kInk);
         c.Rect(7.5, 9.3, 8.5, 11.4, kInk);
       }}},
      {"icon_uauth", {"action", [](NxPictureCanvas &c) {
         c.Badge(kTeal, kInk);
         Person(c, 8, 3, 9.5, kWhite);
       }}},
      {"icon_cauth", {"action", [](NxPictureCanvas &c) {
         c.Badge(kTeal, kInk);
         c.Rect(3.8, 4.2, 12.2, 10, kWhite);
         c.Rect(4.8, 5.2, 11.2, 9, kNavy);
         c.Rect(7, 10, 9, 11.3, kWhite);
         c.Rect(5.3, 11.3, 10.7, 12.4, kWhite);
       }}},
      {"icon_sauth", {"action", [](NxPictureCanvas &c) {
         c.Badge(kTeal, kInk);
         c.Ring(5.8, 8, 2.4, 1.3, kYellow);
         c.Line(8, 8, 13.2, 8, 1.4, kYellow);
         c.Line(11.6, 8, 11.6, 10.6, 1.3, kYellow);
         c.Line(13.2, 8, 13.2, 10, 1.3, kYellow);
       }}},
      // Tracks: what is kept or who is told.
      {"icon_log_short", {"track", [](NxPictureCanvas &c) {
         Page(c, 3, 1, 13, 15);
         c.Line(5, 6, 11, 6, 1.2, kNavy);
         c.Line(5, 9, 8.5, 9, 1.2, kNavy);
       }}},
      {"icon_log_long", {"track", [](NxPictureCanvas &c) {
         Page(c, 3, 1, 13, 15);
         for (double y = 5; y <= 13; y += 2)
           c.Line(5, y, 11, y, 1.1, kNavy);
       }}},
      {"icon_account", {"track", [](NxPictureCanvas &c) {
         Page(c, 2, 1, 12, 15);
         for (double y = 5; y <= 11; y += 3)
           c.Line(4, y, 10, y, 1.1, kGreen);
         // The coin comes after the text lines because it lies over their right ends and the
         // page's corner.
         c.Disc(11.5, 11.5, 3.6, kInk);
         c.Disc(11.5, 11.5, 2.8, kYellow);
         c.Line(11.5, 9.8, 11.5, 13.2, 0.9, kOlive);
       }}},
      {"icon_alert", {"track", [](NxPictureCanvas &c) {
         c.Polygon({8, 0.8, 15.6, 14.6, 0.4, 14.6}, kInk);
         c.Polygon({8, 2.8, 14, 13.6, 2, 13.6}, kYellow);
         c.Line(8, 6, 8, 9.8, 1.7, kInk);
         c.Disc(8, 11.9, 0.95, kInk);
       }}},
      {"icon_mail", {"track", [](NxPictureCanvas &c) {
         c.Rect(1, 3.5, 15, 12.8, kInk);
         c.Rect(1.8, 4.3, 14.2, 12, kWhite);
         c.Line(1.8, 4.5, 8, 9.2, 1, kInk);
         c.Line(14.2, 4.5, 8, 9.2, 1, kInk);
       }}},
      {"icon_snmp_trap", {"track", [](NxPictureCanvas &c) {
         c.Ring(8, 6, 6.4, 1.1, kNavy);
         c.Ring(8, 6, 3.8, 1.1, kNavy);
         // Clears the lower part of both rings, leaving arcs above y 7. The mast and its foot must
         // come after this, or they would be wiped out too.
         c.Rect(0, 7, 16, 16, kClear);
         c.Line(8, 6.5, 8, 14.6, 1.5, kInk);
         c.Line(4.8, 14.6, 11.2, 14.6, 1.3, kInk);
         c.Disc(8, 6, 1.5, kMaroon);
       }}},
      {"icon_user", {"track", [](NxPictureCanvas &c) {
         // Two figures, the smaller one inset in the larger: the ink one spans y 1 to 15 and the
         // purple one 2 to 14, which gives the shoulders the rim that Person does not draw.
         Person(c, 8, 1, 14, kInk);
         Person(c, 8, 2, 12, kPurple);
       }}},
      // Install-on targets.
      {"icon_targets", {"target", [](NxPictureCanvas &c) {
         // The discs go from large to small, each covering the middle of the one before; the
         // reverse order would leave just the largest.
         c.Disc(8, 8, 7.2, kMaroon);
         c.Disc(8, 8, 5.6, kWhite);
         c.Disc(8, 8, 4, kMaroon);
         c.Disc(8, 8, 2.4, kWhite);
         c.Disc(8, 8, 1.2, kMaroon);
       }}},
      {"icon_gateways", {"target", [](NxPictureCanvas &c) { Wall(c, 1, 2.5, 15, 13.5); }}},
      {"icon_gatebay", {"target", [](NxPictureCanvas &c) {
         Wall(c, 1, 2.5, 15, 13.5);
         c.Disc(8, 13.5, 3.6, kInk);
         // Hollows out the ink disc to form an arch in the wall. The rectangle after it removes
         // the half of the rim that hangs below the wall's foot at 13.5.
         c.Disc(8, 13.5, 2.8, kClear);
         c.Rect(0, 13.5, 16, 16, kClear);
       }}},
      {"icon_router", {"target", [](NxPictureCanvas &c) {
         c.Rect(1.2, 7, 14.8, 12.5, kInk);
         c.Rect(2, 7.8, 14, 11.7, kNavy);
         c.Disc(4.2, 9.75, 0.8, kYellow);
         c.Disc(6.6, 9.75, 0.8, kYellow);
         Arrow(c, 2.5, 4, 13.5, 4, 1.1, kInk);
         Arrow(c, 13.5, 1.6, 2.5, 1.6, 0.9, kGrey);
       }}},
      {"icon_source", {"target", [](NxPictureCanvas &c) {
         c.Disc(4, 8, 3, kInk);
         c.Disc(4, 8, 2.2, kGreen);
         Arrow(c, 6.5, 8, 15.5, 8, 1.6, kInk);
       }}},
      {"icon_dst", {"target", [](NxPictureCanvas &c) {
         Arrow(c, 0.5, 8, 9.5, 8, 1.6, kInk);
         c.Disc(12.5, 8, 3, kInk);
         c.Disc(12.5, 8, 2.2, kMaroon);
       }}},
      {"icon_bb", {"target", [](NxPictureCanvas &c) {
         c.Polygon({2, 5, 5, 2, 15, 2, 15, 11, 12, 14, 2, 14}, kInk);
         c.Line(2.5, 5, 12, 5, 0.7, kGrey);
         c.Line(12, 5, 12, 13.5, 0.7, kGrey);
         c.Line(12, 5, 14.6, 2.4, 0.7, kGrey);
       }}},
      // Tool-bar commands.
      {"tool_save", {"tool", [](NxPictureCanvas &c) {
         c.Rect(1.5, 1.5, 14.5, 14.5, kInk);
         c.Rect(2.3, 2.3, 13.7, 13.7, kNavy);
         c.Rect(4.2, 2.3, 11.8, 7, kWhite);
         c.Rect(5, 9.5, 11, 13.7, kSilver);
         c.Rect(9, 10.3, 10.2, 12.8, kNavy);
       }}},
      {"tool_print", {"tool", [](NxPictureCanvas &c) {
         c.Rect(4, 1, 12, 7, kInk);
         c.Rect(4.8, 1.8, 11.2, 7, kWhite);
         c.Rect(1, 6, 15, 12, kInk);
         c.Rect(1.8, 6.8, 14.2, 11.2, kSilver);
         c.Disc(12.5, 8.3, 0.7, kGreen);
         c.Rect(4, 10, 12, 15, kInk);
         c.Rect(4.8, 10.8, 11.2, 14.2, kWhite);
       }}},
      {"tool_preview", {"tool", [](NxPictureCanvas &c) {
         Page(c, 1.5, 1, 11, 14);
         c.Disc(10, 9, 3.4, kInk);
         c.Disc(10, 9, 2.5, kAqua);
         c.Line(12.2, 11.2, 15, 14.5, 1.8, kInk);
       }}},
      {"tool_refresh", {"tool", [](NxPictureCanvas &c) {
         c.Ring(8, 8, 6, 1.8, kGreen);
         // Erases the upper right quarter of the ring. The corners at -1 lie outside the design,
         // so nothing of the ring's top is left over; the green arrowhead then fills the start of
         // the gap.
         c.Polygon({8, -1, 16, -1, 16, 7.5, 8, 7.5}, kClear);
         c.Polygon({8.2, 0.4, 12.4, 3.2, 8.2, 5.4}, kGreen);
       }}},
      {"tool_cut", {"tool", [](NxPictureCanvas &c) {
         c.Line(5.6, 10.5, 10.8, 1, 1.3, kGrey);
         c.Line(10.4, 10.5, 5.2, 1, 1.3, kGrey);
         c.Ring(4.6, 12.4, 2.4, 1.1, kInk);
         c.Ring(11.4, 12.4, 2.4, 1.1, kInk);
       }}},
      {"tool_copy", {"tool", [](NxPictureCanvas &c) {
         Page(c, 1, 1, 10, 11);
         Page(c, 6, 5, 15, 15);
         c.Line(8, 9.5, 13, 9.5, 0.9, kNavy);
         c.Line(8, 12, 13, 12, 0.9, kNavy);
       }}},
      {"tool_paste", {"tool", [](NxPictureCanvas &c) {
         c.Rect(2, 2.5, 14, 15, kInk);
         c.Rect(2.8, 3.3, 13.2, 14.2, kOlive);
         c.Rect(5.5, 1, 10.5, 4.5, kInk);
         c.Rect(6.3, 1.8, 9.7, 3.7, kSilver);
         c.Rect(5, 6, 11, 13, kWhite);
         c.Line(6.2, 8, 9.8, 8, 0.8, kNavy);
         c.Line(6.2, 10.5, 9.8, 10.5, 0.8, kNavy);
       }}},
      {"tool_netobj", {"tool", [](NxPictureCanvas &c) {
         c.Rect(2, 1, 12, 9, kInk);
         c.Rect(2.8, 1.8, 11.2, 8.2, kTeal);
         c.Line(7, 9, 7, 13, 1, kInk);
         c.Line(1, 13, 15, 13, 1.3, kInk);
         c.Disc(13.5, 13, 1.3, kNavy);
       }}},
      {"tool_services", {"tool", [](NxPictureCanvas &c) {
         // Four strokes through the centre, at 0, 45, 90 and 135 degrees, make the eight teeth;
         // 180 would repeat the first. The discs that follow cover their crossing.
         for (double a = 0; a < 180; a += 45) {
           double r = a * 3.14159265 / 180, dx = std::cos(r) * 7, dy = std::sin(r) * 7;
           c.Line(8 - dx, 8 - dy, 8 + dx, 8 + dy, 2.6, kInk);
         }
         c.Disc(8, 8, 5.2, kInk);
         c.Disc(8, 8, 4.4, kGrey);
         c.Disc(8, 8, 2, kWhite);
       }}},
      {"tool_resources", {"tool", [](NxPictureCanvas &c) {
         c.Disc(8, 8, 7, kNavy);
         c.Disc(8, 8, 6.2, kAqua);
         c.Line(8, 1.5, 8, 14.5, 0.9, kNavy);
         c.Line(1.5, 8, 14.5, 8, 0.9, kNavy);
         c.Ring(8, 8, 3.4, 0.9, kNavy);
       }}},
      {"tool_servers", {"tool", [](NxPictureCanvas &c) {
         c.Rect(3.5, 0.8, 12.5, 15.2, kInk);
         c.Rect(4.3, 1.6, 11.7, 14.4, kSilver);
         for (double y = 3.5; y <= 8.5; y += 2.5)
           c.Line(5.5, y, 10.5, y, 0.9, kInk);
         c.Disc(10, 12, 0.9, kGreen);
       }}},
      {"tool_users", {"tool", [](NxPictureCanvas &c) {
         Person(c, 5.5, 3, 10, kTeal);
         Person(c, 10.5, 5, 10, kPurple);
       }}},
      {"tool_users_au", {"tool", [](NxPictureCanvas &c) {
         // The box is drawn over the figure's right shoulder, so it must come second.
         Person(c, 5.5, 2, 11, kPurple);
         c.Rect(9, 8, 15.5, 15, kInk);
         c.Rect(9.8, 8.8, 14.7, 14.2, kAqua);
         c.Line(9.8, 10.8, 14.7, 10.8, 0.7, kInk);
       }}},
      {"tool_properties", {"tool", [](NxPictureCanvas &c) {
         Page(c, 2, 1, 14, 15);
         for (double y = 4.5; y <= 11.5; y += 3.5) {
           c.Rect(4, y - 1, 6, y + 1, kNavy);
           c.Line(7.5, y, 12, y, 0.9, kInk);
         }
       }}},
      {"tool_add_top", {"tool", [](NxPictureCanvas &c) { Rows(c, 0, kGreen); }}},
      {"tool_add_before", {"tool", [](NxPictureCanvas &c) { Rows(c, 1, kGreen); }}},
      {"tool_add_after", {"tool", [](NxPictureCanvas &c) { Rows(c, 2, kGreen); }}},
      {"tool_add_bottom", {"tool", [](NxPictureCanvas &c) { Rows(c, 3, kGreen); }}},
      {"tool_add_sub", {"tool", [](NxPictureCanvas &c) { Rows(c, 2, kYellow, 4); }}},
      {"tool_delete_rule", {"tool", [](NxPictureCanvas &c) {
         Rows(c, 1, kMaroon);
         c.Line(5, 3, 11, 10, 1.6, kInk);
         c.Line(11, 3, 5, 10, 1.6, kInk);
       }}},
      {"tool_access_lists", {"tool", [](NxPictureCanvas &c) {
         Page(c, 1, 1, 11, 15);
         for (double y = 4.5; y <= 12; y += 2.5)
           c.Line(3, y, 9, y, 0.9, kInk);
         c.Rect(8, 9, 15.5, 14, kInk);
         c.Rect(8.7, 9.7, 14.8, 13.3, kNavy);
         c.Disc(10.5, 11.5, 0.7, kYellow);
       }}},
      {"tool_verify", {"tool", [](NxPictureCanvas &c) {
         Page(c, 2, 1, 13, 15);
         c.Line(4, 8.5, 7, 11.8, 2, kGreen);
         c.Line(7, 11.8, 14, 3.5, 2, kGreen);
       }}},
      {"tool_view", {"tool", [](NxPictureCanvas &c) {
         c.Polygon({0.5, 8, 4, 4, 8, 3, 12, 4, 15.5, 8, 12, 12, 8, 13, 4, 12}, kInk);
         c.Polygon({1.8, 8, 4.6, 5, 8, 4.2, 11.4, 5, 14.2, 8, 11.4, 11, 8, 11.8, 4.6, 11}, kWhite);
         c.Disc(8, 8, 3, kNavy);
         c.Disc(8, 8, 1.2, kInk);
       }}},
      {"tool_install", {"tool", [](NxPictureCanvas &c) {
         Wall(c, 1, 10, 15, 15.5);
         // The tip ends at y 9.5, just above the wall's top at 10. tool_uninstall swaps the two
         // ends, which turns the arrow round.
         Arrow(c, 8, 0.5, 8, 9.5, 2, kGreen);
       }}},
      {"tool_uninstall", {"tool", [](NxPictureCanvas &c) {
         Wall(c, 1, 10, 15, 15.5);
         Arrow(c, 8, 9.5, 8, 0.5, 2, kMaroon);
       }}},
      {"tool_install_db", {"tool", [](NxPictureCanvas &c) {
         c.Rect(1.5, 6, 10.5, 15, kInk);
         c.Rect(2.3, 6.8, 9.7, 14.2, kAqua);
         c.Line(2.3, 9.5, 9.7, 9.5, 0.8, kInk);
         // Top 9.6 plus size 4.6 puts the shoulders' lower edge at 14.2, exactly on the inner edge
         // of the box.
         Person(c, 6, 9.6, 4.6, kPurple);
         Arrow(c, 13, 0.5, 13, 10, 1.6, kGreen);
       }}},
      {"tool_new", {"tool", [](NxPictureCanvas &c) {
         Page(c, 2.5, 1, 12.5, 15);
         c.Line(11, 1.5, 15, 5.5, 1, kYellow);
         c.Line(15, 1.5, 11, 5.5, 1, kYellow);
         c.Line(13, 0.8, 13, 6.2, 1, kYellow);
       }}},
      {"tool_open", {"tool", [](NxPictureCanvas &c) {
         c.Polygon({1, 3, 6, 3, 7.5, 4.5, 13, 4.5, 13, 13.5, 1, 13.5}, kInk);
         c.Polygon({1.8, 3.8, 5.6, 3.8, 7.1, 5.3, 12.2, 5.3, 12.2, 12.7, 1.8, 12.7}, kYellow);
         // The front flap covers the lower part of the folder's back, so the back is complete, ink
         // and yellow, before the flap starts.
         c.Polygon({3.5, 7.5, 15.5, 7.5, 13, 13.5, 1, 13.5}, kInk);
         c.Polygon({4.1, 8.3, 14.3, 8.3, 12.4, 12.7, 2.2, 12.7}, kOlive);
       }}},
      {"tool_filter", {"tool", [](NxPictureCanvas &c) {
         c.Polygon({1, 2, 15, 2, 9.5, 8.5, 9.5, 14.5, 6.5, 12.5, 6.5, 8.5}, kInk);
         c.Polygon({2.8, 2.8, 13.2, 2.8, 8.7, 8.2, 8.7, 13, 7.3, 12, 7.3, 8.2}, kAqua);
       }}},
      {"tool_apply_filter", {"tool", [](NxPictureCanvas &c) {
         c.Polygon({1, 2, 12, 2, 7.6, 7.5, 7.6, 12.5, 5.4, 11, 5.4, 7.5}, kInk);
         c.Polygon({2.6, 2.8, 10.4, 2.8, 6.8, 7.2, 6.8, 11, 6.2, 10.5, 6.2, 7.2}, kAqua);
         c.Line(8.5, 11, 10.5, 13.5, 1.8, kGreen);
         c.Line(10.5, 13.5, 15, 7, 1.8, kGreen);
       }}},
      {"tool_top", {"tool", [](NxPictureCanvas &c) {
         c.Line(2, 2, 14, 2, 1.6, kInk);
         Arrow(c, 8, 14.5, 8, 3.5, 2, kNavy);
       }}},
      {"tool_bottom", {"tool", [](NxPictureCanvas &c) {
         c.Line(2, 14, 14, 14, 1.6, kInk);
         Arrow(c, 8, 1.5, 8, 12.5, 2, kNavy);
       }}},
      {"tool_stop", {"tool", [](NxPictureCanvas &c) {
         c.Polygon({5, 1, 11, 1, 15, 5, 15, 11, 11, 15, 5, 15, 1, 11, 1, 5}, kInk);
         c.Polygon({5.4, 2, 10.6, 2, 14, 5.4, 14, 10.6, 10.6, 14, 5.4, 14, 2, 10.6, 2, 5.4}, kMaroon);
         c.Line(4.5, 8, 11.5, 8, 2, kWhite);
       }}},
      {"tool_online", {"tool", [](NxPictureCanvas &c) {
         c.Disc(8, 8, 7, kInk);
         c.Disc(8, 8, 6.1, kWhite);
         c.Line(8, 8, 8, 3.5, 1.3, kInk);
         c.Line(8, 8, 11.5, 10, 1.3, kInk);
         c.Disc(8, 8, 1, kMaroon);
       }}},
      {"tool_block", {"tool", [](NxPictureCanvas &c) {
         c.Polygon({8, 0.8, 14.5, 3, 14, 9, 8, 15.2, 2, 9, 1.5, 3}, kInk);
         c.Polygon({8, 2, 13.5, 3.8, 13, 8.6, 8, 13.8, 3, 8.6, 2.5, 3.8}, kTeal);
         c.Line(8, 2.5, 8, 13.2, 1.4, kYellow);
       }}},
      {"tool_unblock", {"tool", [](NxPictureCanvas &c) {
         c.Polygon({8, 0.8, 14.5, 3, 14, 9, 8, 15.2, 2, 9, 1.5, 3}, kInk);
         c.Polygon({8, 2, 13.5, 3.8, 13, 8.6, 8, 13.8, 3, 8.6, 2.5, 3.8}, kSilver);
         c.Line(2.5, 2.5, 13.5, 13.5, 1.8, kMaroon);
         c.Line(13.5, 2.5, 2.5, 13.5, 1.8, kMaroon);
       }}},
      // The status viewer's and the monitor's commands.
      {"tool_auto_update", {"tool", [](NxPictureCanvas &c) {
         c.Disc(8, 8, 7, kInk);
         c.Disc(8, 8, 6.1, kGreen);
         c.Line(8, 8, 8, 3.5, 1.3, kWhite);
         c.Line(8, 8, 11.5, 8, 1.3, kWhite);
       }}},
      {"tool_update_status", {"tool", [](NxPictureCanvas &c) {
         c.Rect(2, 9, 14, 15, kInk);
         c.Rect(2.8, 9.8, 13.2, 14.2, kSilver);
         c.Disc(5, 12, 0.9, kGreen);
         Arrow(c, 8, 8.5, 8, 0.5, 1.8, kNavy);
       }}},
      {"tool_alerts", {"tool", [](NxPictureCanvas &c) {
         c.Polygon({8, 0.8, 15.6, 14.6, 0.4, 14.6}, kInk);
         c.Polygon({8, 2.8, 14, 13.6, 2, 13.6}, kYellow);
         c.Line(8, 6, 8, 9.8, 1.7, kInk);
         c.Disc(8, 11.9, 0.95, kInk);
       }}},
      {"tool_show_hide", {"tool", [](NxPictureCanvas &c) {
         c.Rect(1.5, 2, 14.5, 14, kInk);
         c.Rect(2.3, 2.8, 13.7, 13.2, kWhite);
         // Three rows at y 5, 8 and 11; the green marks below go on the first and third only, so
         // the middle one reads as switched off.
         for (double y = 5; y <= 11; y += 3) {
           c.Rect(3.8, y - 1, 5.8, y + 1, kInk);
           c.Line(7, y, 12.5, y, 0.9, kInk);
         }
         c.Line(4.2, 5, 5.4, 5, 1, kGreen);
         c.Line(4.2, 11, 5.4, 11, 1, kGreen);
       }}},
      {"tool_icons_view", {"tool", [](NxPictureCanvas &c) {
         for (double x : {2.0, 9.0})
           for (double y : {2.0, 9.0}) {
             c.Rect(x, y, x + 5, y + 5, kInk);
             c.Rect(x + 0.8, y + 0.8, x + 4.2, y + 4.2, kTeal);
           }
       }}},
      {"tool_details_view", {"tool", [](NxPictureCanvas &c) {
         // The rows fall at 3, 6.3, 9.6 and 12.9. The limit of 13 leaves a little slack, so
         // rounding in the sums cannot drop the fourth.
         for (double y = 3; y <= 13; y += 3.3) {
           c.Rect(1.5, y - 1, 4, y + 1, kTeal);
           c.Line(5.5, y, 14.5, y, 1.2, kInk);
         }
       }}},
      {"tool_fw_details", {"tool", [](NxPictureCanvas &c) { Wall(c, 1, 2.5, 15, 13.5); }}},
      {"tool_qd_details", {"tool", [](NxPictureCanvas &c) {
         for (int i = 0; i < 4; ++i)
           c.Rect(2 + i * 3.2, 11 - i * 2.8, 4.4 + i * 3.2, 14.5, kNavy);
         c.Line(1, 14.8, 15, 14.8, 1, kInk);
       }}},
      {"tool_compression_details", {"tool", [](NxPictureCanvas &c) {
         c.Rect(5.5, 4, 10.5, 12, kInk);
         c.Rect(6.3, 4.8, 9.7, 11.2, kAqua);
         Arrow(c, 0.5, 8, 5, 8, 1.4, kNavy);
         Arrow(c, 15.5, 8, 11, 8, 1.4, kNavy);
       }}},
      {"tool_ha_details", {"tool", [](NxPictureCanvas &c) {
         for (double x : {1.0, 10.0}) {
           c.Rect(x, 2, x + 5, 14, kInk);
           c.Rect(x + 0.8, 2.8, x + 4.2, 13.2, kSilver);
           c.Disc(x + 2.5, 11, 0.8, kGreen);
         }
         c.Line(6, 6, 10, 6, 1, kPurple);
         c.Line(6, 9, 10, 9, 1, kPurple);
       }}},
      {"tool_line_chart", {"tool", [](NxPictureCanvas &c) {
         c.Line(1.5, 1, 1.5, 14.5, 1, kInk);
         c.Line(1.5, 14.5, 15, 14.5, 1, kInk);
         c.Line(3, 11, 6.5, 7, 1.3, kNavy);
         c.Line(6.5, 7, 9.5, 9.5, 1.3, kNavy);
         c.Line(9.5, 9.5, 14.5, 2.5, 1.3, kNavy);
       }}},
      {"tool_bar_chart", {"tool", [](NxPictureCanvas &c) {
         // These are y positions counted downwards, so the smallest number is the tallest bar: 4
         // gives a bar 10 units high, as they all stand on y 14.
         const double tops[] = {8, 4, 10, 6};
         for (int i = 0; i < 4; ++i)
           c.Rect(2.5 + i * 3.2, tops[i], 4.8 + i * 3.2, 14, i % 2 ? kTeal : kGreen);
         c.Line(1.5, 14.5, 15, 14.5, 1, kInk);
       }}},
      {"tool_suspend", {"tool", [](NxPictureCanvas &c) {
         c.Rect(3.5, 2.5, 7, 13.5, kInk);
         c.Rect(9, 2.5, 12.5, 13.5, kInk);
         c.Rect(4.3, 3.3, 6.2, 12.7, kMaroon);
         c.Rect(9.8, 3.3, 11.7, 12.7, kMaroon);
       }}},
      {"tool_resume", {"tool", [](NxPictureCanvas &c) {
         c.Polygon({3.5, 1.5, 14, 8, 3.5, 14.5}, kInk);
         c.Polygon({4.5, 3.3, 12.2, 8, 4.5, 12.7}, kGreen);
       }}},
      {"tool_help", {"tool", [](NxPictureCanvas &c) {
         c.Ring(11.2, 4.6, 3, 1.4, kNavy);
         // Takes away the lower left quarter of the ring to leave the hook of the question mark.
         // The pointer is drawn afterwards because it reaches into this rectangle.
         c.Rect(7, 4.6, 11.2, 8, kClear);
         c.Line(11.2, 7.4, 11.2, 9.6, 1.4, kNavy);
         c.Disc(11.2, 12, 0.9, kNavy);
         c.Polygon({1.5, 1, 1.5, 12, 4.2, 9.4, 6.2, 13.8, 7.8, 13, 5.8, 8.8, 9.2, 8.8}, kInk);
         c.Polygon({2.4, 3, 2.4, 9.8, 4.4, 7.9, 6.6, 12.6, 6.8, 12.4, 4.9, 8, 7.2, 8}, kWhite);
       }}},
  };
  return pictures;
}

}  // namespace

// Returns the pixels row by row, or an empty string for a name the kit does not have. Callers
// should test for that before using the size.
std::string NxDrawKitPicture(const std::string &name, int width, int height, char background)
{
  auto it = Pictures().find(name);
  if (it == Pictures().end())
    return "";
  NxPictureCanvas c(width, height, background);
  // The shorter side decides, so the design stays square. For 32 x 24 the scale is 1.5, the
  // drawing takes 24 x 24 and Place starts it at x 4, y 0; the margins keep the background.
  double scale = std::min(width, height) / 16.0;
  c.Place((width - 16 * scale) / 2, (height - 16 * scale) / 2, scale);
  it->second.second(c);
  std::string px = c.Pixels();
  // What the design left clear takes the background asked for.
  if (background != kClear)
    std::replace(px.begin(), px.end(), kClear, background);
  return px;
}

// The faces lie in the order of names, and the result is one picture faceWidth * names.size()
// wide. No name may be null, since each is turned into a std::string, and the face's sides must
// not be negative.
std::string NxDrawKitStrip(const std::vector<const char *> &names, int faceWidth, int faceHeight, char background)
{
  const size_t w = size_t(faceWidth) * names.size();
  std::string strip(w * size_t(faceHeight), background);
  for (size_t i = 0; i < names.size(); ++i) {
    std::string face = NxDrawKitPicture(names[i], faceWidth, faceHeight, background);
    // An unknown name gives an empty face. Its place stays filled with the background, so the
    // faces after it keep their positions.
    if (face.size() != size_t(faceWidth) * size_t(faceHeight))
      continue;
    // Copies row by row, because a row of the strip holds one row of every face. With three 16 x
    // 16 faces w is 48, and row 2 of the second face goes to 2 * 48 + 16 = 112. Each replacement
    // has the length it replaces, so the strip's size does not change.
    for (int y = 0; y < faceHeight; ++y)
      strip.replace(size_t(y) * w + i * size_t(faceWidth), size_t(faceWidth), face, size_t(y) * size_t(faceWidth),
                    size_t(faceWidth));
  }
  return strip;
}

namespace {

// Whether a colour digit is a light one (white, silver, lime, yellow, aqua), by its brightness.
bool IsLight(char c)
{
  // Brightness from 0 to 255, indexed by the digit's value; the order must follow the palette's.
  static const int kLuma[16] = {0, 38, 75, 113, 15, 53, 90, 192, 128, 76, 150, 226, 29, 105, 179, 255};
  if (c == '.' || c == ' ')
    return true;
  // Both letter cases are accepted. A character that is no hexadecimal digit counts as 0, black,
  // and so as dark.
  int i = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
  return kLuma[i] >= 150;
}

}  // namespace

// Makes a two-valued form, '#' for set and '.' for clear, that keeps only the outlines of dark
// areas. A solid dark square of 4 x 4 inside a light picture keeps its 12 border pixels and loses
// the 4 inner ones. Pixels whose number does not match the given size return an empty string.
std::string NxKitOutlineForm(const std::string &pixels, int width, int height, char key)
{
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height))
    return "";
  std::string out(pixels.size(), '.');
  // Does not check its arguments. The edge test below tries the picture's border first, and ||
  // stops there, so the neighbours are read only for inner pixels.
  auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      char c = at(x, y);
      // The key colour is left out even when it is dark. Light pixels get no outline of their own;
      // they only mark where a dark shape ends.
      if (c == key || IsLight(c))
        continue;
      // A dark pixel on the edge of its shape: a neighbour of another colour, or the picture's border.
      bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1 || at(x - 1, y) != c || at(x + 1, y) != c ||
                  at(x, y - 1) != c || at(x, y + 1) != c;
      if (edge)
        out[size_t(y) * size_t(width) + size_t(x)] = '#';
    }
  return out;
}

// The names come in alphabetical order, the map's own, not in the order of the table. A null or
// unknown family gives an empty list.
std::vector<std::string> NxKitPictureNames(const char *family)
{
  std::vector<std::string> names;
  for (const auto &[name, entry] : Pictures())
    if (family && std::string(entry.first) == family)
      names.push_back(name);
  return names;
}
