// A person's hands for tests: the mouse and the keyboard on the real Qt
// widgets of a frame, a dialog or any window, so that every notification a
// program gets comes from the control itself (the widget's signal turned
// into the layer's notification), never from a handler called by the test.
//
// - the mouse at a control, a view's point, a list row or cell, a tree item,
//   a tab, a column header: click, double click, right click, press, move
//   and release, drag;
// - keys to the window that has the focus (Tab, Enter, Esc, arrows, F2,
//   accelerators such as Ctrl+T);
// - a combo box's list opened and an item picked with the mouse or the keys;
// - a menu item picked through the menu bar (its sub-menu opens and its
//   update handlers run as for a person), a sub-menu's item, a pop-up menu's
//   item (NxPopupMenuPicks), a tool-bar button pressed, a control that sits on
//   a tool bar reached by its id;
// - what is on screen: the open top-level windows, a dialog's template id or
//   caption; the event loop run until it settles, within a bound.
//
// A driver works on any window: a frame, a modeless dialog, or a modal one
// inside an NxDialogScript step (construct it from the step's window).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/qt/treectrl.h"

// Alt held with a key (beside MK_CONTROL and MK_SHIFT).
inline constexpr UINT NX_MK_ALT = 0x20;

class NxUiDriver {
public:
  explicit NxUiDriver(CWnd *wnd) : m_wnd(wnd) {}
  CWnd *Window() const { return m_wnd; }
  // Whether the window is still there (a dialog not yet ended).
  bool IsOpen() const;

  // A control or child window by id, as a person finds it: a shown one
  // first (a sheet's active page, a control on a tool bar); null (and a
  // failure) when there is none.
  CWnd *Item(int id) const;
  // The same without failing.
  CWnd *FindItem(int id) const;

  // ---- the mouse, at client coordinates of wnd (any window of the program)
  void Click(CWnd *wnd, CPoint at, UINT keys = 0);
  void DoubleClick(CWnd *wnd, CPoint at);
  void RightClick(CWnd *wnd, CPoint at);
  // One button (MK_LBUTTON or MK_RBUTTON) down, moves with it held, and up.
  void Press(CWnd *wnd, CPoint at, UINT button = MK_LBUTTON, UINT keys = 0);
  void MoveTo(CWnd *wnd, CPoint at);
  void Release(CWnd *wnd, CPoint at, UINT button = MK_LBUTTON);
  // Down at from's point, moved in steps to to's point, up there. The moves
  // and the release go to the window holding the capture, as they do for a
  // person.
  void Drag(CWnd *from, CPoint start, CWnd *to, CPoint end);
  // The wheel turned over wnd's point by notches: positive away from the
  // person (the page moves up), negative towards them.
  void Wheel(CWnd *wnd, CPoint at, int notches, UINT keys = 0);
  // A click on a part of wnd's own scroll bar: an arrow (SB_LINEUP,
  // SB_LINEDOWN) or the trough before or after the thumb (SB_PAGEUP,
  // SB_PAGEDOWN). FALSE when the bar is not shown or the part has no room.
  bool ClickScrollBar(CWnd *wnd, bool vertical, UINT part);
  // A control by id, at its middle: buttons, check boxes, radio buttons.
  void Click(int id);
  void DoubleClick(int id);
  void RightClick(int id);

  // ---- rows, cells, items, tabs, headers of the controls by id
  // A list view's row (MK_CONTROL / MK_SHIFT held), or a list box's item.
  void ClickRow(int id, int row, UINT keys = 0);
  void DoubleClickRow(int id, int row);
  void RightClickRow(int id, int row);
  // The cell of a list view's row and column.
  void ClickCell(int id, int row, int column);
  void DoubleClickCell(int id, int row, int column);
  // The check box of a list view's row.
  void ToggleRowCheck(int id, int row);
  void ClickTreeItem(int id, HTREEITEM item);
  void DoubleClickTreeItem(int id, HTREEITEM item);
  void RightClickTreeItem(int id, HTREEITEM item);
  // A tab of a tab control (id), or of a property sheet's row (id 0).
  void ClickTab(int id, int index);
  void RightClickTab(int id, int index);
  void ClickHeader(int id, int column);
  void RightClickHeader(int id, int column);

  // ---- keys, to the window that has the focus (the driver's window when none has)
  // vk: a VK_ code, an upper-case letter or a digit; keys: MK_CONTROL, MK_SHIFT, NX_MK_ALT.
  void Key(UINT vk, UINT keys = 0);
  // The focus put on control id first, as a person's Tab would put it.
  void KeyIn(int id, UINT vk, UINT keys = 0);
  // Only the release of key vk, at the window that has the focus: a key
  // whose press closed the box or menu that stood over it, and whose
  // release the window system then gives to the window under it.
  void KeyReleasedHere(UINT vk);
  // Characters typed into the window that has the focus.
  void Type(const char *text);
  // Control id of the window that has the focus (0: none).
  int FocusId() const;

  // ---- combo boxes (also one on a tool bar, by its id)
  // Opens the list with the mouse and clicks item index in it. FALSE when
  // the combo is disabled or hidden, or the list has no such item.
  bool PickComboItem(int id, int index);
  // The same by the item's text.
  bool PickComboItem(int id, const char *text);
  // With the keys: the focus on the combo, Alt+Down opens the list, the
  // arrows walk to the item and Enter takes it.
  bool PickComboItemByKeys(int id, int index);
  // Whether the combo's list is open now.
  bool ComboListOpen(int id) const;
  // Opens the list with the mouse and gives where it stands on the screen
  // (empty when it did not open); the list stays open (Esc closes it).
  CRect OpenComboList(int id);

  // ---- the menu bar and tool bars of a frame (the driver's window or its frame)
  // Picks command id through the menu bar: a click on the sub-menu's title
  // (its update handlers run as it opens), the sub-menus on the way opened,
  // a click on the item. FALSE when the item is disabled (the menu is
  // closed again) or no menu holds it. whileOpen runs once the menus are
  // open, before the item is read and clicked (what happens while a person
  // reads the menu).
  bool PickMenu(UINT id, const std::function<void()> &whileOpen = nullptr);
  struct MenuState {
    bool found = false;
    bool enabled = false;
    bool checked = false;
    CString text;
  };
  // What the item shows in its opened sub-menu; the menu is closed again
  // (Esc). whileOpen runs once the menus are open, before the item is read.
  MenuState MenuShows(UINT id, const std::function<void()> &whileOpen = nullptr);
  // What the status bar's first pane says while the pointer rests on the
  // item (its prompt); the menu is closed again.
  CString MenuPrompt(UINT id);
  // Every command id of the menu bar's menus, sub-menus included, in order.
  std::vector<UINT> MenuCommands();
  // A click with the mouse on the tool-bar button of id as the screen shows
  // it once the program's loop has settled. FALSE when it is disabled or missing.
  bool PressToolButton(UINT id);
  // What the status bar's first pane says while the pointer rests on the
  // button of id (its fly-by prompt), and in afterLeaving what it says once
  // the pointer has left it again.
  CString ToolButtonPrompt(UINT id, CString *afterLeaving = nullptr);
  // What the button shows after the program's loop has settled.
  bool ToolButtonExists(UINT id);
  bool ToolButtonEnabled(UINT id);
  bool ToolButtonChecked(UINT id);
  // Every button command of the frame's tool bars, in order.
  std::vector<UINT> ToolButtonCommands();

  // ---- the window's own size
  // Drags the size grip in the corner of the driver's top-level window by
  // (dx, dy) pixels with the left button held, as a person makes a dialog
  // larger or smaller. FALSE when the window shows no grip (it is not
  // resizable).
  bool DragSizeGrip(int dx, int dy);
  // The window's client size as the screen shows it.
  CSize ClientSize() const;
  // The window manager's close of the driver's top-level window (its title
  // bar's close button, Alt+F4): the close event the platform delivers to
  // the window for it.
  void CloseWindow();

  // ---- what is on screen
  // The top-level windows shown now: frames, modeless dialogs, sheets.
  static std::vector<CWnd *> OpenWindows();
  // The window that is active now, the one the person's keys go to (null
  // when it is none of the program's windows).
  static CWnd *ActiveWindow();
  // A dialog's template id (0 for other windows), its caption.
  static UINT TemplateOf(CWnd *wnd);
  static CString CaptionOf(CWnd *wnd);
  // The open window of a template id, or of a caption; null when none.
  static CWnd *FindWindow(UINT templateId);
  static CWnd *FindWindow(const char *caption);
  // Whether the screen shows wnd as a paint of it now would draw it: FALSE
  // when a change was left undrawn (nobody asked for the repaint). Settles first.
  static bool ShowsLatest(CWnd *wnd);
  // The pixels the screen shows of a rectangle of wnd (client coordinates),
  // row by row; empty when the window is not shown.
  static std::vector<COLORREF> ShownPixels(CWnd *wnd, const CRect &rect);
  // A control's text (an edit's, a static's, a button's caption).
  CString Text(int id) const;
  bool Enabled(int id) const;
  bool Visible(int id) const;
  int Check(int id) const;
  int CurSel(int id) const;

  // Runs the program's loop until nothing is left to do: posted messages,
  // Qt's events, the idle update. Stops after maxRounds rounds; FALSE when
  // it had not settled by then.
  static bool Settle(int maxRounds = 1000);
  // Runs the loop until pred holds, waiting for outside events (sockets)
  // at most boundMs on the wall clock in all, also while the manual clock
  // stands and nothing comes. FALSE when it never held.
  static bool SettleUntil(const std::function<bool()> &pred, int boundMs = 10000);

private:
  CFrameWnd *Frame() const;
  CWnd *m_wnd;
};

// Pop-up menus (TrackPopupMenu) answered by a person's click in the real
// menu: it is built and opened as on screen, the item clicked with the
// mouse (a sub-menu's item after opening the sub-menu). Picks are taken in
// order; an unscripted pop-up, a missing item or a disabled one fails the
// test (nothing is picked).
class NxPopupMenuPicks : public NxPopupMenuHook {
public:
  using Check = std::function<void(const std::vector<NxMenuItemInfo> &items)>;
  NxPopupMenuPicks();            // installs itself
  ~NxPopupMenuPicks() override;  // fails the test if picks were left; restores the previous hook
  // The next pop-up: click id (0: close it with Esc).
  NxPopupMenuPicks &Pick(UINT id, Check check = nullptr);
  UINT TrackPopup(CMenu *menu, UINT flags, int x, int y, CWnd *owner) override;
  size_t Remaining() const { return m_picks.size(); }

private:
  NxPopupMenuHook *m_prev;
  std::deque<std::pair<UINT, Check>> m_picks;
};
