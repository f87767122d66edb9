// Resizable dialogs of the editor: how their controls follow the window's
// size, and the size a person last gave each kind of window, kept in the
// user's profile under "Window Position and Sizes\<kind>" as the client
// area's "Width" and "Height" in pixels.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/qt/window.h"

// Which edges of a control keep their distance from the dialog's right and
// bottom edges as it grows (the others keep theirs from the left and top).
enum : unsigned {
  RW_FOLLOW_LEFT = 1,
  RW_FOLLOW_TOP = 2,
  RW_FOLLOW_RIGHT = 4,
  RW_FOLLOW_BOTTOM = 8,
  RW_MOVE_ACROSS = RW_FOLLOW_LEFT | RW_FOLLOW_RIGHT,
  RW_MOVE_DOWN = RW_FOLLOW_TOP | RW_FOLLOW_BOTTOM,
  RW_GROW_WIDE = RW_FOLLOW_RIGHT,
  RW_GROW_TALL = RW_FOLLOW_BOTTOM,
};

class CControlAnchors {
public:
  // Takes the dialog's client size and the controls' places now as the
  // ones they have at that size; controls the dialog lacks are left out.
  void Attach(CWnd *dialog, std::initializer_list<std::pair<int, unsigned>> controls);
  // Forgets the dialog (its window is going).
  void Detach();
  // Places the controls for the dialog's client size cx x cy.
  void Apply(int cx, int cy);
  bool IsAttached() const { return m_dialog != nullptr; }

private:
  struct Anchor {
    HWND control;
    CRect place;
    unsigned follow;
  };
  CWnd *m_dialog = nullptr;
  CSize m_base;
  std::vector<Anchor> m_anchors;
};

// The size stored for a kind of window; false when none is.
bool RwReadDialogSize(const char *kind, CSize *size);
void RwWriteDialogSize(const char *kind, CSize size);
// size no larger than the room a window may take on the screen and no
// smaller than minimum (which wins when the screen is smaller still).
CSize RwBoundDialogSize(CSize size, CSize minimum);
