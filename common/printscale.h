// How a window's layout goes onto a printed page: the screen's layout at one
// scale across both axes, its texts and pictures scaled with it, so that a
// value the screen shows whole in its cell prints whole in it. A layout wider
// than the page shrinks as a whole to the page's width.
#pragma once

class CDC;
class CWnd;

// Logical units (the screen's pixels) to printer dots: `logical` units are
// `device` dots on the page.
struct NxPrintScale {
  int logical = 1;
  int device = 1;
  double Factor() const { return double(device) / logical; }
  // Logical units that take `dots` printer dots (rounded down).
  int ToLogical(int dots) const;
};

// The scale that puts `width` logical units across the page's printable
// width (HORZRES). With `atMostScreenSize`, a layout narrower than that
// keeps the size it has on the screen (printer dots per screen pixel, from
// the two resolutions) instead of growing to the paper's width.
NxPrintScale NxPrintScaleToWidth(CDC *printer, int width, bool atMostScreenSize);
// Maps the printer DC at that scale, the logical origin at the page's top left.
void NxPrintMapPage(CDC *printer, const NxPrintScale &scale);
// The height (LOGFONT's negative form) of a font of `points` points in a
// layout made at the screen's resolution, which a printed page draws at its
// own scale with everything else: asked of the printer's resolution instead,
// a text would print at its size on paper however far the page shrank the
// rest, and outgrow its cells.
int NxPrintLayoutFontHeight(int points);
// The cells' shared drawing font (NxDrawGetFont) made for the screen before
// a page is drawn: made first on the printer it would have the printer's
// size, too large for cells laid out at the screen's.
void NxPrintKeepScreenFont(CWnd *view, int pointSize);
