// A new top-level window's first moments on screen: the window system shows
// a mapped window before the program has painted it, and what it shows then
// is whatever lay beneath (black on a bare display or under a compositor).
// Names Qt types only by declaration.
#pragma once

class QWidget;

// Gives every native top-level window made from now on its face colour as the
// window system's background, so that it is filled with it the moment it is
// mapped, before the first paint. Installed once with the application.
void NxQtInstallWindowGround();

// Waits, a bounded while and delivering neither input nor socket notices,
// until the window system has put top (a shown top-level widget) on screen;
// true when it is there and can be painted now.
bool NxAwaitExposure(QWidget *top);

// Paints w now, once its top-level window is on screen (see NxAwaitExposure):
// for a window the program shows and then keeps busy without letting the
// window system's paint arrive.
void NxPaintShownNow(QWidget *w);
