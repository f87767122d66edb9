// A grid printed no smaller than the screen shows it: one wider than the
// page goes on to further pages in strips of its columns, side by side as
// on the screen, each later strip headed at its left by the grid's first
// column (a row's number or name) so that a reader can tell whose row a
// line is. A column wider than what a page holds is cut at the page's edge
// and goes on at the next strip's left.
#pragma once

#include <vector>

#include "common/printscale.h"

// The part of the grid one printed strip shows: the grid's x from `from` to
// `to` (logical units, the screen's pixels), drawn `key` units to the
// right, after the first column repeated at the strip's left (`key` is 0
// when the strip shows no repeated column: the first strip, or a first
// column too wide to repeat).
struct NxPrintStrip {
  int from = 0;
  int to = 0;
  int key = 0;
  int Width() const { return key + to - from; }
  // Where the grid's x lands on the strip.
  int ToStrip(int x) const { return x - from + key; }
  // Whether the grid's columns from `left` to `right` show on the strip.
  bool Shows(int left, int right) const { return right > from && left < to; }
};

// The strips of a grid whose shown columns are `widths` wide, in order
// (the first one the column repeated), on pages `pageWidth` units wide. A
// grid that fits is one strip. A wider one takes the fewest strips its
// whole columns allow, the columns spread over them as evenly as whole
// columns go (the widest strip as narrow as that number of strips allows),
// so that no sheet is left holding a narrow last column or two on its own;
// a column wider than a page's room is cut at the page's edge.
std::vector<NxPrintStrip> NxPrintStrips(const std::vector<int> &widths, int pageWidth);

// The scale a grid `width` units wide prints at: its screen's size, where
// its 8-point font prints at 8 points, the smallest type a table of names
// and figures is read in without effort; with `fillWidth` a grid narrower
// than the page grows to the page's width. A grid wider than the page at
// this scale is printed in strips (NxPrintStrips) rather than shrunk.
NxPrintScale NxPrintScaleReadable(CDC *printer, int width, bool fillWidth);
