// Driving a frame window as a user would, by ids: picking menu items and
// tool buttons, reading what the update handlers make of them, reading the
// status panes, clicking and typing in a view. Pop-up menus are answered
// from a script; an unscripted one fails the test, like an unscripted modal
// window.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"

class NxFrameDriver {
public:
  explicit NxFrameDriver(CFrameWnd *frame) : m_frame(frame) {}
  CFrameWnd *Frame() const { return m_frame; }

  // As the user picking a menu item or tool button: the update handlers run
  // first, and a disabled command (also one nobody handles) is refused: FALSE
  // and nothing is sent.
  bool Command(UINT id);
  // What the update handlers make of a command now.
  struct State {
    bool enabled = true;
    int check = 0;  // 0 off, 1 on, 2 indeterminate
    bool radio = false;
    CString text;  // set by SetText, else the menu item's caption
  };
  State UpdateState(UINT id);

  // The idle work: the bars' update handlers and the title.
  void Idle();
  // What status pane index shows after an idle pass.
  CString PaneText(int index);
  // The items of the menu bar's sub-menu at pos, as shown when it opens
  // (update handlers run first); pos -1: the bar's own items.
  std::vector<NxMenuItemInfo> MenuItems(int pos);
  // Tool button of a command after an idle pass (fails the test when the bar has none).
  bool ButtonEnabled(UINT id);
  bool ButtonChecked(UINT id);
  // A click on the tool button of id: FALSE when it is disabled.
  bool ClickButton(UINT id);

  // Mouse and keys at client coordinates of wnd (a view), as Qt events: the
  // layer's translation (handlers, accelerators, context menus) runs.
  void Click(CWnd *wnd, CPoint point);
  void DoubleClick(CWnd *wnd, CPoint point);
  void RightClick(CWnd *wnd, CPoint point);
  void MouseMove(CWnd *wnd, CPoint point);
  // A key with MK_CONTROL / MK_SHIFT held; vk a VK_ code or an upper-case letter or digit.
  void Key(CWnd *wnd, UINT vk, UINT modifiers = 0);
  // Drags the thumb of a view's own scroll bar (SB_VERT or SB_HORZ) with the
  // mouse to where it shows position value, and lets it go there. Fails the
  // test when the bar is not shown.
  void DragScrollThumb(CWnd *view, int bar, int value);

  // A click on an arrow (SB_LINEUP, SB_LINEDOWN) of a view's own vertical
  // scroll bar, or on its track before or after the thumb (SB_PAGEUP,
  // SB_PAGEDOWN). Fails the test when the bar is not shown.
  void ClickViewScroll(CWnd *view, UINT part);

  // Whether the frame still has its window.
  bool IsOpen() const { return m_frame && m_frame->m_hWnd; }

private:
  CToolBar *BarOf(UINT id, int *index);
  CFrameWnd *m_frame;
};

// Answers to pop-up menus (TrackPopupMenu), in order. Each answer names the
// command to pick (0: dismiss the menu) and may look at the items shown. A
// pick of an item the menu does not have, or has disabled, fails the test.
class NxPopupMenuScript : public NxPopupMenuHook {
public:
  using Check = std::function<void(const std::vector<NxMenuItemInfo> &items)>;
  NxPopupMenuScript();            // installs itself
  ~NxPopupMenuScript() override;  // fails the test if answers were left; restores the previous hook

  NxPopupMenuScript &Pick(UINT id, Check check = nullptr);
  UINT TrackPopup(CMenu *menu, UINT flags, int x, int y, CWnd *owner) override;
  size_t Remaining() const { return m_answers.size(); }
  // Screen points the menus were shown at.
  const std::vector<CPoint> &Points() const { return m_points; }

private:
  NxPopupMenuHook *m_prev;
  std::deque<std::pair<UINT, Check>> m_answers;
  std::vector<CPoint> m_points;
};
