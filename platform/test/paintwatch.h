// Whether windows have been painted on screen: for a test that looks at a
// window's first moments (was it painted before the program went on?).
#pragma once

#include <memory>

#include "platform/qt/window.h"

// From its construction on, counts the paints Qt delivers to each top-level
// window (to it or anything in it) while the window system shows it.
class NxPaintWatch {
public:
  NxPaintWatch();
  ~NxPaintWatch();
  NxPaintWatch(const NxPaintWatch &) = delete;
  NxPaintWatch &operator=(const NxPaintWatch &) = delete;

  // The paints on screen so far of the top-level window holding wnd.
  int Paints(CWnd *wnd) const;
  // The text a static control showed when it was last painted on screen
  // (what a person reads there now); empty when it never was.
  CString PaintedText(CWnd *control) const;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
