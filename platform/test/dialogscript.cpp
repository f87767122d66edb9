/*
 * Plays the user for modal windows in tests. NxDialogScript installs itself as the modal hook, so
 * each modal window that reaches RunModal takes the next queued step and hands it an
 * NxDialogDriver for that window. The driver finds a control by id through FindItem, then acts on
 * its Qt widget, by synthetic mouse and key events sent at computed points or by calling the
 * widget directly. The point helpers scroll rows into sight and convert to viewport coordinates
 * before the click and drag helpers send anything. Problems are recorded as non-fatal test
 * failures, so a method that can't act reports it and returns, and the rest of the step still
 * runs.
 */
#include "platform/test/dialogscript.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QWidget>

#include "platform/qt/ctlinternal.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/wininternal.h"

namespace {

// A mouse button at a point of a widget (its own coordinates), as Qt delivers it.
void MouseAt(QWidget *w, QPoint at, Qt::MouseButton button, bool press, bool twice = false,
             Qt::KeyboardModifiers mods = {})
{
  QPointF p(at);
  // A double click wins over press here, but the caller must still pass press as true, or the
  // event below would claim that no button is held.
  QEvent::Type type = twice   ? QEvent::MouseButtonDblClick
                      : press ? QEvent::MouseButtonPress
                              : QEvent::MouseButtonRelease;
  // Qt counts the button as held during a press and no longer held in its release, so the set of
  // held buttons is empty when the button comes up.
  QMouseEvent e(type, p, w->mapToGlobal(p), button, press ? button : Qt::NoButton, mods);
  QApplication::sendEvent(w, &e);
}

void ClickAt(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
{
  MouseAt(w, at, button, true, false, mods);
  MouseAt(w, at, button, false, false, mods);
}

// The list's viewport and the centre of a row's label in the viewport's coordinates.
QWidget *ListPoint(CWnd *c, int row, QPoint &at, int dx = -1)
{
  // The cast to CListCtrl and the cast to a scroll area must both succeed; either one failing ends
  // in the failure below, as does a row that doesn't exist.
  auto *list = dynamic_cast<CListCtrl *>(c);
  auto *area = c ? qobject_cast<QAbstractScrollArea *>(c->m_hWnd->widget) : nullptr;
  RECT r{};
  // The user scrolls a row into sight before clicking it.
  if (list && area && list->GetItemRect(row, &r, LVIR_BOUNDS) &&
      (r.top < area->viewport()->y() || r.bottom > area->viewport()->y() + area->viewport()->height()))
    list->EnsureVisible(row, FALSE);
  // The rectangle is read again because the scroll above may have moved the row. A dx of 0 or more
  // counts from the left edge of the whole row; the default of -1 takes the middle of the label.
  if (!list || !area || !list->GetItemRect(row, &r, dx >= 0 ? LVIR_BOUNDS : LVIR_LABEL)) {
    ADD_FAILURE() << "no row " << row << " in list view " << (c ? c->GetDlgCtrlID() : 0);
    return nullptr;
  }
  // Item rectangles are in the control's coordinates, while the event goes to the viewport, so the
  // viewport's offset is taken off. With a label from 10 to 110 across and 40 to 60 down and a
  // viewport at (1, 25), the point is (60, 50) less (1, 25), or (59, 25).
  at = QPoint(dx >= 0 ? int(r.left) + dx : (int(r.left) + int(r.right)) / 2, (int(r.top) + int(r.bottom)) / 2) -
       area->viewport()->pos();
  return area->viewport();
}

// Whether h and its parents up to (not including) top are shown.
bool ShownUpTo(HWND h, HWND top)
{
  // isHidden() tells whether the widget itself was hidden, so the answer doesn't depend on the top
  // window being on screen.
  for (; h && h != top; h = h->parent)
    if (!h->widget || h->widget->isHidden())
      return false;
  // Running out of parents leaves h null, so a window that doesn't lie under top counts as not
  // shown.
  return h == top;
}

// Control id as the user sees it: of a sheet's active page first (pages
// may share ids with each other), then of the window; among several controls
// of one id the shown one.
CWnd *FindItem(CWnd *wnd, int id)
{
  if (!wnd || !wnd->m_hWnd)
    return nullptr;
  if (auto *sheet = dynamic_cast<CPropertySheet *>(wnd))
    if (CPropertyPage *page = sheet->GetActivePage(); page && page->m_hWnd)
      if (CWnd *c = FindItem(page, id))
        return c;
  // Walks the window tree breadth first, so matches are ordered from the controls nearest the
  // window to the deepest. The walk list grows while it is read, which is why it is indexed rather
  // than iterated; the size limit ends a walk that would not end by itself.
  std::vector<HWND> matches;
  std::vector<HWND> walk{wnd->m_hWnd};
  for (size_t i = 0; i < walk.size() && walk.size() < 100000; ++i)
    for (NxWindowRec *c : walk[i]->children) {
      if (c->id == UINT(id))
        matches.push_back(c);
      walk.push_back(c);
    }
  for (HWND m : matches)
    if (ShownUpTo(m, wnd->m_hWnd))
      return m->owner;
  // With no shown match the first hidden one is returned, so that a caller can still read a hidden
  // control or report it as hidden instead of missing.
  return matches.empty() ? nullptr : matches.front()->owner;
}

}  // namespace

// The failure recorded here doesn't stop the test, so callers have to handle null themselves, and
// needn't report a missing control again.
CWnd *NxDialogDriver::Item(int id) const
{
  CWnd *c = FindItem(m_wnd, id);
  if (!c)
    ADD_FAILURE() << "no control " << id << " in the window";
  return c;
}

void NxDialogDriver::Type(int id, const char *text)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  QWidget *w = c->m_hWnd->widget;
  // The user cannot type into a disabled or read-only field; the program's
  // own calls are what may change it.
  if (!w->isEnabled())
    return;
  if (auto *edit = qobject_cast<QLineEdit *>(w)) {
    if (edit->isReadOnly())
      return;
    // Selecting everything first makes insert() replace the old text, and insert() puts the result
    // through the field's validator as typing would.
    edit->selectAll();
    edit->insert(NxQStr(text));
  } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
    if (!plain->isReadOnly())
      plain->setPlainText(NxQStr(text));
  } else if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit()) {
    // A combo box without an edit field has no lineEdit() and falls through to the failure below.
    combo->lineEdit()->selectAll();
    combo->lineEdit()->insert(NxQStr(text));
  } else {
    ADD_FAILURE() << "control " << id << " takes no typing";
  }
}

void NxDialogDriver::Click(int id)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  // The hidden check applies only while the window itself is visible, because isVisible() is false
  // for every child of a window that isn't on screen, and such buttons must still be clickable.
  if (auto *b = qobject_cast<QAbstractButton *>(c->m_hWnd->widget)) {
    // A person can press only what is on screen: a hidden button (a box's
    // button the box does not show, a control of a page not shown) is a
    // fault of the test, not a click.
    if (b->window()->isVisible() && !b->isVisible()) {
      ADD_FAILURE() << "control " << id << " is hidden";
      return;
    }
    b->click();  // a disabled button ignores it, as it ignores the user
  } else
    ADD_FAILURE() << "control " << id << " is not a button";
}

void NxDialogDriver::Select(int id, int index)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  QWidget *w = c->m_hWnd->widget;
  if (!w->isEnabled())
    return;
  if (auto *list = qobject_cast<QListWidget *>(w)) {
    // ClearAndSelect leaves this row as the sole selection, also in a list that allows several.
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
    combo->setCurrentIndex(index);
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a user's choice, so it is
    // emitted by hand. It comes second so that handlers already read the new index, and it goes
    // out even if the index was current before.
    emit combo->activated(index);
  } else {
    ADD_FAILURE() << "control " << id << " has no items";
  }
}

void NxDialogDriver::DoubleClick(int id, int index)
{
  CWnd *c = Item(id);
  auto *list = c ? qobject_cast<QListWidget *>(c->m_hWnd->widget) : nullptr;
  if (!list || !list->item(index)) {
    ADD_FAILURE() << "no item " << index << " in list " << id;
    return;
  }
  // The signal below is emitted directly and would reach its handlers even from a disabled list,
  // so the state has to be checked here.
  if (!list->isEnabled())
    return;
  // The first click of the two picks the item (and notifies as a pick).
  if (!list->item(index)->isSelected())
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  emit list->itemDoubleClicked(list->item(index));
}

void NxDialogDriver::ClickItem(int id, int index, int x)
{
  CWnd *c = Item(id);
  auto *list = c ? qobject_cast<QListWidget *>(c->m_hWnd->widget) : nullptr;
  if (!list || !list->item(index)) {
    ADD_FAILURE() << "no item " << index << " in list " << id;
    return;
  }
  // The rectangle is in viewport coordinates and gives only the height of the click; x is used as
  // it was passed.
  QRect r = list->visualItemRect(list->item(index));
  QPointF at(x, r.center().y());
  QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &press);
  QApplication::sendEvent(list->viewport(), &release);
}

void NxDialogDriver::Char(int id, char ch)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  QWidget *w = c->m_hWnd->widget;
  // Lists get the character at their viewport, other controls at the widget itself.
  if (auto *list = qobject_cast<QListWidget *>(w))
    w = list->viewport();
  // The character travels as the event's text. Only a space also gets a real key code: 'a' arrives
  // as an unknown key with the text "a". No key release follows.
  QKeyEvent key(QEvent::KeyPress, ch == ' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(QChar(ch)));
  QApplication::sendEvent(w, &key);
}

void NxDialogDriver::Key(int id, UINT vk) { Key(id, vk, 0); }

void NxDialogDriver::Key(int id, UINT vk, UINT keys)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  // Zero stands for a key that has no mapping, and is turned into a test failure after the switch.
  int key = 0;
  switch (vk) {
  case VK_RETURN: key = Qt::Key_Return; break;
  case VK_ESCAPE: key = Qt::Key_Escape; break;
  case VK_SPACE: key = Qt::Key_Space; break;
  case VK_DELETE: key = Qt::Key_Delete; break;
  case VK_UP: key = Qt::Key_Up; break;
  case VK_DOWN: key = Qt::Key_Down; break;
  case VK_LEFT: key = Qt::Key_Left; break;
  case VK_RIGHT: key = Qt::Key_Right; break;
  case VK_HOME: key = Qt::Key_Home; break;
  case VK_END: key = Qt::Key_End; break;
  case VK_PRIOR: key = Qt::Key_PageUp; break;
  case VK_NEXT: key = Qt::Key_PageDown; break;
  default:
    // Letters are in the same order in both sets, so 'C' gives Key_A + 2, which is Key_C.
    // Lower-case codes aren't accepted.
    if (vk >= 'A' && vk <= 'Z')
      key = Qt::Key_A + int(vk - 'A');
    break;
  }
  if (!key) {
    ADD_FAILURE() << "a key the driver does not press: " << vk;
    return;
  }
  // Sent as Qt sends it: to the control, then to its window when the control leaves it.
  Qt::KeyboardModifiers mods = ((keys & MK_CONTROL) ? Qt::ControlModifier : Qt::NoModifier) |
                               ((keys & MK_SHIFT) ? Qt::ShiftModifier : Qt::NoModifier);
  // The space bar types a space as well, as a keyboard's does.
  QString text = key == Qt::Key_Space && !(mods & Qt::ControlModifier) ? QStringLiteral(" ") : QString();
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QWidget *w = c->m_hWnd->widget;
  QApplication::sendEvent(w, &press);
  if (!press.isAccepted())
    QApplication::sendEvent(w->window(), &press);
}

void NxDialogDriver::ClickListItem(int id, int row, UINT keys)
{
  QPoint at;
  if (QWidget *vp = ListPoint(Item(id), row, at))
    ClickAt(vp, at, Qt::LeftButton,
            ((keys & MK_CONTROL) ? Qt::ControlModifier : Qt::NoModifier) |
                ((keys & MK_SHIFT) ? Qt::ShiftModifier : Qt::NoModifier));
}

void NxDialogDriver::DoubleClickListItem(int id, int row)
{
  QPoint at;
  if (QWidget *vp = ListPoint(Item(id), row, at)) {
    ClickAt(vp, at);  // the first click of the two picks the row
    // Qt delivers a double click as press, release, double-click event, release; the double-click
    // event stands in for the second press.
    MouseAt(vp, at, Qt::LeftButton, true, true);
    MouseAt(vp, at, Qt::LeftButton, false);
  }
}

void NxDialogDriver::RightClickListItem(int id, int row)
{
  QPoint at;
  if (QWidget *vp = ListPoint(Item(id), row, at))
    ClickAt(vp, at, Qt::RightButton);
}

void NxDialogDriver::ToggleListCheck(int id, int row)
{
  QPoint at;
  // A null list skips the style check and goes on to ListPoint, which reports it and returns null.
  auto *list = dynamic_cast<CListCtrl *>(Item(id));
  if (list && !(list->GetExtendedStyle() & LVS_EX_CHECKBOXES)) {
    ADD_FAILURE() << "list view " << id << " has no check boxes";
    return;
  }
  // The 6 is counted from the left edge of the row, not of the label, to land on the check box.
  if (QWidget *vp = ListPoint(list, row, at, 6))
    ClickAt(vp, at);
}

void NxDialogDriver::ClickHeader(int id, int column)
{
  CWnd *c = Item(id);
  QHeaderView *header = c ? c->m_hWnd->widget->findChild<QHeaderView *>() : nullptr;
  if (!header || column < 0 || column >= header->count()) {
    ADD_FAILURE() << "no column " << column << " in list view " << id;
    return;
  }
  // The position is asked by logical column, so it stays right after columns were reordered or
  // scrolled. The middle of the section keeps clear of its edges: a section at 100 that is 80 wide
  // is clicked at 140.
  ClickAt(header->viewport(),
          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
}

void NxDialogDriver::DragHeader(int id, int column, int toPlace)
{
  CWnd *c = Item(id);
  QHeaderView *header = c ? c->m_hWnd->widget->findChild<QHeaderView *>() : nullptr;
  if (!header || column < 0 || column >= header->count() || toPlace < 0 || toPlace >= header->count()) {
    ADD_FAILURE() << "no column " << column << " or place " << toPlace << " in list view " << id;
    return;
  }
  QWidget *vp = header->viewport();
  int y = header->height() / 2;
  QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, y);
  // column is a logical index and toPlace a visual one, so the place is first turned into the
  // column that now stands there.
  int target = header->logicalIndex(toPlace);
  // Past the middle of the target section, on the side the drag comes from
  // the other way, so that the column lands in its place.
  int to = header->sectionViewportPosition(target) + header->sectionSize(target) / 2;
  // With three columns of 100, column 0 dragged to place 2 ends at 250 + 25 = 275, and column 2
  // dragged to place 0 ends at 50 - 25 = 25.
  to += toPlace > header->visualIndex(column) ? header->sectionSize(target) / 4 : -header->sectionSize(target) / 4;
  MouseAt(vp, from, Qt::LeftButton, true);
  const int steps = 6;
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing makes the last step land exactly on the target: from 50 to 275
    // the first move is at 87 and the sixth at 275, where the button is then released.
    QPointF at(from.x() + (to - from.x()) * i / steps, y);
    QMouseEvent move(QEvent::MouseMove, at, vp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
  }
  MouseAt(vp, QPoint(to, y), Qt::LeftButton, false);
}

namespace {

QWidget *TreePoint(CWnd *c, HTREEITEM item, QPoint &at, bool button = false)
{
  auto *tree = dynamic_cast<CTreeCtrl *>(c);
  auto *area = c ? qobject_cast<QAbstractScrollArea *>(c->m_hWnd->widget) : nullptr;
  RECT r{};
  // The user scrolls a row into sight before clicking it.
  if (tree && area && tree->GetItemRect(item, &r, TRUE) && (r.top < 0 || r.bottom > area->viewport()->height()))
    tree->EnsureVisible(item);
  // The rectangle is read again after the scroll. An item for which the tree gives no rectangle
  // ends in a failure.
  if (!tree || !area || !tree->GetItemRect(item, &r, TRUE)) {
    ADD_FAILURE() << "no shown item in tree view " << (c ? c->GetDlgCtrlID() : 0);
    return nullptr;
  }
  int y = (int(r.top) + int(r.bottom)) / 2;
  if (button) {
    // The tree is asked through HitTest along the row's middle line, so no button geometry is
    // assumed here. The scan stops at the label's left edge.
    UINT flags = 0;
    // The button is left of the item's icon: look for it from the left edge.
    for (int x = 0; x < r.left; ++x)
      if (tree->HitTest(CPoint(x, y), &flags) == item && flags == TVHT_ONITEMBUTTON) {
        // Two pixels further in than the first hit, to be inside the button rather than on its
        // edge: a first hit at 20 gives 22.
        at = QPoint(x + 2, y) - area->viewport()->pos();
        return area->viewport();
      }
    ADD_FAILURE() << "the item has no button";
    return nullptr;
  }
  at = QPoint((int(r.left) + int(r.right)) / 2, y) - area->viewport()->pos();
  return area->viewport();
}

}  // namespace

void NxDialogDriver::ClickTreeItem(int id, HTREEITEM item)
{
  QPoint at;
  if (QWidget *vp = TreePoint(Item(id), item, at))
    ClickAt(vp, at);
}

void NxDialogDriver::ClickTreeItem(int id, HTREEITEM item, int x)
{
  QPoint at;
  RECT r{};
  auto *tree = dynamic_cast<CTreeCtrl *>(Item(id));
  // TreePoint goes first because it may scroll, and the rectangle must be read afterwards. A null
  // tree makes it return null, so the tree is not dereferenced. A label at 40 with x of 5 and a
  // viewport at 1 gives 44; at.y() is already in viewport coordinates.
  if (QWidget *vp = TreePoint(tree, item, at); vp && tree->GetItemRect(item, &r, TRUE))
    ClickAt(vp, QPoint(int(r.left) + x - vp->pos().x(), at.y()));
}

void NxDialogDriver::DoubleClickTreeItem(int id, HTREEITEM item)
{
  QPoint at;
  if (QWidget *vp = TreePoint(Item(id), item, at)) {
    ClickAt(vp, at);
    MouseAt(vp, at, Qt::LeftButton, true, true);
    MouseAt(vp, at, Qt::LeftButton, false);
  }
}

void NxDialogDriver::ClickTreeButton(int id, HTREEITEM item)
{
  QPoint at;
  if (QWidget *vp = TreePoint(Item(id), item, at, true))
    ClickAt(vp, at);
}

void NxDialogDriver::RightClickTreeItem(int id, HTREEITEM item)
{
  QPoint at;
  if (QWidget *vp = TreePoint(Item(id), item, at))
    ClickAt(vp, at, Qt::RightButton);
}

CPoint NxDialogDriver::TreeItemPoint(int id, HTREEITEM item) const
{
  QPoint at;
  CWnd *c = Item(id);
  // This may scroll the tree to bring the item into sight, although the method is const.
  if (!TreePoint(c, item, at))
    return CPoint(0, 0);
  auto *area = qobject_cast<QAbstractScrollArea *>(c->m_hWnd->widget);
  // TreePoint answers in viewport coordinates, so the offset it took off is added back to get the
  // control's own.
  at += area->viewport()->pos();
  return CPoint(at.x(), at.y());
}

namespace {

// The button goes down at (vp, at), the mouse moves to target's point with
// it held, and the button comes up there. Moves and the release go where Qt
// sends them: to the window that holds the capture, else to the widget the
// button went down on.
void DragFrom(QWidget *vp, QPoint at, CWnd *target, CPoint point)
{
  // Both ends are fixed in global coordinates before the button goes down, so what handlers do
  // during the drag doesn't shift the path.
  QPoint global = target->m_hWnd->widget->mapToGlobal(QPoint(point.x, point.y));
  QPoint start = vp->mapToGlobal(at);
  MouseAt(vp, at, Qt::LeftButton, true);
  auto send = [&](QEvent::Type type, QPoint g, Qt::MouseButtons buttons) {
    // Looked up anew for each event, because a handler may take or give up the capture in the
    // middle of the drag.
    CWnd *capture = GetCapture();
    QWidget *to = capture && capture->m_hWnd ? capture->m_hWnd->widget : vp;
    QPointF local = to->mapFromGlobal(QPointF(g));
    QMouseEvent e(type, local, QPointF(g), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(to, &e);
  };
  int steps = 4;
  // The moves are evenly spaced and the last is on the target: from (10, 10) to (110, 50) they are
  // (35, 20), (60, 30), (85, 40) and (110, 50).
  for (int i = 1; i <= steps; ++i)
    send(QEvent::MouseMove, start + (global - start) * i / steps, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, global, Qt::NoButton);
}

}  // namespace

void NxDialogDriver::DragListItem(int id, int row, int targetId, CPoint point)
{
  QPoint at;
  QWidget *vp = ListPoint(Item(id), row, at);
  CWnd *target = Item(targetId);
  if (vp && target)
    DragFrom(vp, at, target, point);
}

void NxDialogDriver::DragTreeItem(int id, HTREEITEM item, int targetId, CPoint point)
{
  QPoint at;
  // Finding the item may scroll its tree. A target point in the same tree should therefore be
  // taken while the dragged item is already in sight.
  QWidget *vp = TreePoint(Item(id), item, at);
  CWnd *target = Item(targetId);
  if (vp && target)
    DragFrom(vp, at, target, point);
}

namespace {

void ClickSpin(CWnd *c, bool up, int times)
{
  QWidget *w = c ? c->m_hWnd->widget : nullptr;
  // A disabled or hidden control is left alone without a failure, as it would be for the user.
  // isVisibleTo() ignores whether the window itself is on screen.
  if (!w || !w->isEnabled() || !w->isVisibleTo(w->window()))
    return;
  bool horizontal = c->GetStyle() & UDS_HORZ;
  // The points are the middles of the two halves. In a vertical control 16 wide and 20 high, up is
  // at (8, 5) and down at (8, 15).
  QPoint at = horizontal ? QPoint(up ? w->width() * 3 / 4 : w->width() / 4, w->height() / 2)
                         : QPoint(w->width() / 2, up ? w->height() / 4 : w->height() * 3 / 4);
  // The handle is checked before each click, since a click's handler may destroy the control's
  // window.
  for (int i = 0; i < times && c->m_hWnd; ++i)
    ClickAt(w, at);
}

}  // namespace

void NxDialogDriver::SpinUp(int id, int times) { ClickSpin(Item(id), true, times); }
void NxDialogDriver::SpinDown(int id, int times) { ClickSpin(Item(id), false, times); }

namespace {

// The widget of a trackbar or scroll bar the user can reach, and a part's point.
QWidget *ThumbPart(CWnd *c, UINT part, int value, QPoint &at)
{
  QWidget *w = c ? c->m_hWnd->widget : nullptr;
  // Null comes back quietly for a control the user can't reach, but with a failure for a part that
  // has no point.
  if (!w || !w->isEnabled() || !w->isVisibleTo(w->window()))
    return nullptr;
  int x = 0, y = 0;
  if (!NxThumbPartPoint(c->m_hWnd, part, value, &x, &y)) {
    ADD_FAILURE() << "no part " << part << " to click in control " << c->GetDlgCtrlID();
    return nullptr;
  }
  at = QPoint(x, y);
  return w;
}

void MoveHeld(QWidget *w, QPoint at)
{
  QPointF p(at);
  // A move names no button of its own; the left one appears only among those held, which marks it
  // as part of a drag.
  QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

void NxDialogDriver::ClickScroll(int id, UINT part)
{
  QPoint at;
  if (QWidget *w = ThumbPart(Item(id), part, 0, at))
    ClickAt(w, at);
}

// The empty function tests as false in the other overload, so nothing runs while the thumb is
// held.
void NxDialogDriver::DragThumb(int id, int value) { DragThumb(id, value, {}); }

void NxDialogDriver::DragThumb(int id, int value, const std::function<void()> &whileHeld)
{
  CWnd *c = Item(id);
  QPoint from, to;
  // Both points are worked out before the press: where the thumb is now, and where it would be at
  // value.
  QWidget *w = ThumbPart(c, SB_THUMBTRACK, 0, from);
  if (!w || !ThumbPart(c, SB_THUMBPOSITION, value, to))
    return;
  // Each event runs handlers that may destroy the widget. QPointer turns null when that happens,
  // so it is checked before every further event, and again after whileHeld.
  QPointer<QWidget> alive = w;
  MouseAt(w, from, Qt::LeftButton, true);
  for (QPoint p : {(from + to) / 2, to})
    if (alive)
      MoveHeld(w, p);
  if (alive && whileHeld)
    whileHeld();
  if (alive)
    MouseAt(w, to, Qt::LeftButton, false);
}

namespace {

void PressWizardButton(CPropertySheet *sheet, int id)
{
  // Looked up on the sheet directly, not through Item(), which would let a control of the active
  // page with the same id come first.
  CWnd *b = sheet && sheet->IsWizard() ? sheet->GetDlgItem(id) : nullptr;
  if (!b) {
    ADD_FAILURE() << "not a wizard, or no button " << id;
    return;
  }
  // A hidden button is ignored without a failure, unlike in Click(). A disabled one is ignored by
  // click() itself.
  if (b->m_hWnd->widget->isHidden())
    return;
  if (auto *button = qobject_cast<QAbstractButton *>(b->m_hWnd->widget))
    button->click();
}

}  // namespace

void NxDialogDriver::ChooseFile(const char *path)
{
  if (auto *f = dynamic_cast<CFileDialog *>(m_wnd))
    f->NxAnswer(path);
  else
    ADD_FAILURE() << "not a file dialog";
}

void NxDialogDriver::PrintTo(const char *pdfPath)
{
  auto *p = dynamic_cast<CPrintDialog *>(m_wnd);
  if (!p || p->IsSetupOnly()) {
    ADD_FAILURE() << "not a print dialog";
    return;
  }
  if (!pdfPath) {
    Click(IDCANCEL);
    return;
  }
  // Visible() is asked first because Check() would fail the test if the box doesn't exist. A
  // ticked box is cleared before the path is typed.
  if (Visible(NX_IDC_PRINT_TOFILE) && Check(NX_IDC_PRINT_TOFILE) == BST_CHECKED)
    Click(NX_IDC_PRINT_TOFILE);
  Type(NX_IDC_PRINT_FILE, pdfPath);
  Click(IDOK);
}

void NxDialogDriver::PrintToFile()
{
  auto *p = dynamic_cast<CPrintDialog *>(m_wnd);
  if (!p || p->IsSetupOnly()) {
    ADD_FAILURE() << "not a print dialog";
    return;
  }
  if (p->m_pd.Flags & PD_HIDEPRINTTOFILE) {
    ADD_FAILURE() << "the print dialog does not offer printing to a file";
    return;
  }
  // Clicking toggles the box, so it is clicked only when not yet ticked.
  if (Check(NX_IDC_PRINT_TOFILE) != BST_CHECKED)
    Click(NX_IDC_PRINT_TOFILE);
  Click(IDOK);
}

void NxDialogDriver::Back() { PressWizardButton(Sheet(), ID_WIZBACK); }
void NxDialogDriver::Next() { PressWizardButton(Sheet(), ID_WIZNEXT); }
void NxDialogDriver::Finish() { PressWizardButton(Sheet(), ID_WIZFINISH); }

void NxDialogDriver::SelectTab(int index)
{
  QTabBar *tabs = m_wnd && m_wnd->m_hWnd ? m_wnd->m_hWnd->widget->findChild<QTabBar *>() : nullptr;
  if (!tabs || index < 0 || index >= tabs->count()) {
    ADD_FAILURE() << "no tab " << index;
    return;
  }
  // Qt signals a change of tab only if the index differs from the current one, so selecting the
  // shown tab does nothing.
  tabs->setCurrentIndex(index);
}

int NxDialogDriver::ShownTab() const
{
  QTabBar *tabs = m_wnd && m_wnd->m_hWnd ? m_wnd->m_hWnd->widget->findChild<QTabBar *>() : nullptr;
  return tabs ? tabs->currentIndex() : -1;
}

void NxDialogDriver::CloseBox()
{
  if (m_wnd && m_wnd->m_hWnd)
    m_wnd->m_hWnd->widget->close();
}

CString NxDialogDriver::Text(int id) const
{
  CString s;
  if (CWnd *c = Item(id))
    c->GetWindowText(s);
  return s;
}

int NxDialogDriver::Check(int id) const
{
  auto *b = dynamic_cast<CButton *>(Item(id));
  // A control that exists but isn't a CButton gives -1 without a test failure; a missing one also
  // fails the test.
  return b ? b->GetCheck() : -1;
}

int NxDialogDriver::CurSel(int id) const
{
  CWnd *c = Item(id);
  if (!c)
    return -1;
  // The result -1 can mean no selection, a control of another kind or a missing one; only the last
  // is reported as a failure.
  if (auto *l = dynamic_cast<CListBox *>(c))
    return l->GetCurSel();
  if (auto *cb = dynamic_cast<CComboBox *>(c))
    return cb->GetCurSel();
  return -1;
}

bool NxDialogDriver::Enabled(int id) const
{
  CWnd *c = Item(id);
  return c && c->IsWindowEnabled();
}

bool NxDialogDriver::Visible(int id) const
{
  // Uses FindItem rather than Item(), so asking about a control that doesn't exist answers false
  // without failing the test. A control found implies that m_wnd and its handle exist, so they
  // aren't checked again.
  CWnd *c = FindItem(m_wnd, id);
  return c && ShownUpTo(c->m_hWnd, m_wnd->m_hWnd);
}

int NxDialogDriver::FocusId() const
{
  CWnd *f = CWnd::GetFocus();
  return f ? f->GetDlgCtrlID() : 0;
}

bool NxDialogDriver::IsOpen() const
{
  // Checked before the other kinds because a file dialog is over once it has an answer, whatever
  // its window does.
  if (auto *f = dynamic_cast<CFileDialog *>(m_wnd))
    return !f->NxAnswered();
  if (auto *d = Dialog())
    return d->m_hWnd && !d->IsEnded();
  if (auto *s = Sheet())
    return s->m_hWnd && !s->IsEnded();
  return m_wnd && m_wnd->m_hWnd;
}

// The previous hook is saved before this one replaces it. Scripts can therefore be nested,
// provided they are destroyed in the reverse order of their creation.
NxDialogScript::NxDialogScript() : m_prev(NxGetModalHook()) { NxSetModalHook(this); }

NxDialogScript::~NxDialogScript()
{
  NxSetModalHook(m_prev);
  // An entry with an empty caption was expected by template; one with a caption carries template
  // 0.
  if (!m_steps.empty())
    ADD_FAILURE() << m_steps.size() << " scripted modal window(s) never came, the first of template "
                  << m_steps.front().templateId << " \"" << m_steps.front().caption << "\"";
}

NxDialogScript &NxDialogScript::Expect(UINT templateId, Step step)
{
  // The empty caption marks the entry as matched by template id.
  m_steps.push_back({templateId, std::string(), std::move(step)});
  return *this;
}

NxDialogScript &NxDialogScript::Expect(const std::string &caption, Step step)
{
  // The caption must not be empty, or RunModal would take the entry as one for template 0.
  m_steps.push_back({0, caption, std::move(step)});
  return *this;
}

void NxDialogScript::RunModal(CWnd *wnd, UINT templateId)
{
  // Recorded before any check, so Shown() also lists windows that were unscripted or didn't match.
  m_shown.push_back(templateId);
  if (m_steps.empty()) {
    ADD_FAILURE() << "unscripted modal window of template " << templateId;
    return;
  }
  // The entry is moved out and removed before its step runs, because the step may open another
  // modal window, which re-enters RunModal and must find the following entry at the front. A
  // window that doesn't match uses up its entry too.
  auto [expected, caption, step] = std::move(m_steps.front());
  m_steps.pop_front();
  if (!caption.empty()) {
    CString shown;
    wnd->GetWindowText(shown);
    if (shown != caption.c_str()) {
      ADD_FAILURE() << "modal window \"" << static_cast<const char *>(shown) << "\" where the script expects \""
                    << caption << "\"";
      return;
    }
  } else if (expected != templateId) {
    ADD_FAILURE() << "modal window of template " << templateId << " where the script expects " << expected;
    return;
  }
  // The driver lives only for this call, so a step must not keep a reference to it.
  NxDialogDriver driver(wnd);
  if (step)
    step(driver);
  // An empty step is allowed but does nothing, so a window that is still open then fails here.
  if (driver.IsOpen())
    ADD_FAILURE() << "modal window of template " << templateId << " still open after its script step";
}

NxTestMessageBoxes::NxTestMessageBoxes()
{
  // The callback turns whatever problem the base class reports into a non-fatal test failure.
  onUnscripted = [](const std::string &problem) { ADD_FAILURE() << "message box: " << problem; };
}
