// Between menus and the windows that show them (frames, pop-ups). Names Qt
// types only by declaration.
#pragma once

#include <functional>

#include "platform/qt/menu.h"

class QMenu;

// Fills a Qt menu with the items of rec as they are now (texts, grayed,
// checked, separators, sub-menus, owner-drawn pictures); picked gets the
// command id of a chosen item.
void NxFillQMenu(QMenu *into, HMENU rec, CWnd *owner, const std::function<void(UINT)> &picked);

// Whether the item at pos of rec shows greyed for a job's wait
// (NxInputHold) rather than for its handlers: the frame greys it while the
// wait holds and gives it back to the handlers once the wait is over.
bool NxMenuItemHeldGrey(HMENU rec, int pos);
void NxSetMenuItemHeldGrey(HMENU rec, int pos, bool held);
