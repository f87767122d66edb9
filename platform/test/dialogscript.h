// Scripted modal windows for tests. A test lists the modal dialogs and sheets
// it expects, in order, each with a step that acts on the window as a user
// would (types into edits, clicks buttons, picks items, changes tabs) and
// ends it. A modal window nobody scripted, one of another template, or one
// still open after its step fails the test at once and ends as Cancel.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/qt/dialog.h"
#include "platform/qt/print.h"
#include "platform/qt/propsheet.h"
#include "platform/qt/treectrl.h"

class NxDialogDriver {
public:
  explicit NxDialogDriver(CWnd *wnd) : m_wnd(wnd) {}
  CWnd *Window() const { return m_wnd; }
  CDialog *Dialog() const { return dynamic_cast<CDialog *>(m_wnd); }
  CPropertySheet *Sheet() const { return dynamic_cast<CPropertySheet *>(m_wnd); }
  // Control id as the user reaches it: of a sheet's active page first, then
  // of the window; of several controls with the id, the one shown. A missing
  // one fails the test and gives null.
  CWnd *Item(int id) const;

  // As the user.
  // Replaces an edit's (or combo's) text; a disabled or read-only field
  // stays as it is, as it does for the user.
  void Type(int id, const char *text);
  void Click(int id);              // a button, check box or radio button
  void Select(int id, int index);  // an item of a list or combo box
  void DoubleClick(int id, int index);
  // A mouse click on a list's item at x pixels from its left edge (a check
  // list box's check column is at the left).
  void ClickItem(int id, int index, int x);
  // A character typed into control id.
  void Char(int id, char ch);
  // A key pressed in control id: VK_RETURN, VK_ESCAPE, VK_SPACE, VK_DELETE,
  // the arrows, VK_HOME, VK_END, VK_PRIOR, VK_NEXT.
  void Key(int id, UINT vk);
  // The same with keys held (MK_CONTROL, MK_SHIFT); letters too ('A').
  void Key(int id, UINT vk, UINT keys);
  // List views (CListCtrl), by row: a left click (with MK_CONTROL / MK_SHIFT
  // held), a double click, a right click, a click on the row's check box,
  // and a click on a column header.
  void ClickListItem(int id, int row, UINT keys = 0);
  void DoubleClickListItem(int id, int row);
  void RightClickListItem(int id, int row);
  void ToggleListCheck(int id, int row);
  void ClickHeader(int id, int column);
  // Drags the header of column onto the place of the column shown toPlace-th
  // from the left (LVS_EX_HEADERDRAGDROP lets it move).
  void DragHeader(int id, int column, int toPlace);
  // Tree views (CTreeCtrl), by item: a click on its label, a double click,
  // a click on its expand button, a right click.
  void ClickTreeItem(int id, HTREEITEM item);
  // A click x pixels right of the left edge of the item's label.
  void ClickTreeItem(int id, HTREEITEM item, int x);
  void DoubleClickTreeItem(int id, HTREEITEM item);
  void ClickTreeButton(int id, HTREEITEM item);
  void RightClickTreeItem(int id, HTREEITEM item);
  // The centre of a tree item's label, in the tree's client coordinates (a
  // drag's target point).
  CPoint TreeItemPoint(int id, HTREEITEM item) const;
  // Drags row of list view id onto point (client coordinates) of control
  // targetId: the button goes down on the row, the mouse moves there with
  // it held, and the button comes up. A window that took the capture on
  // LVN_BEGINDRAG gets the moves and the release.
  void DragListItem(int id, int row, int targetId, CPoint point);
  void DragTreeItem(int id, HTREEITEM item, int targetId, CPoint point);
  // A click on an up-down control's up (UDS_HORZ: right) or down arrow,
  // times over; a disabled control takes none.
  void SpinUp(int id, int times = 1);
  void SpinDown(int id, int times = 1);
  // Trackbars and scroll bars: a click on a scroll bar's arrow (SB_LINEUP,
  // SB_LINEDOWN) or on the track before or after the thumb (SB_PAGEUP,
  // SB_PAGEDOWN); a drag of the thumb to where value lies, through one
  // point halfway. Their keys: d.Key(id, VK_LEFT) and the others.
  void ClickScroll(int id, UINT part);
  void DragThumb(int id, int value);
  // The same drag with whileHeld run once the thumb stands at value and
  // before the button comes up (what the program does meanwhile).
  void DragThumb(int id, int value, const std::function<void()> &whileHeld);
  void SelectTab(int index);  // a sheet's tab
  int ShownTab() const;       // the tab a sheet's bar highlights (-1: none)
  // A file dialog's answer: the path typed or picked (null: Cancel).
  void ChooseFile(const char *path);
  // A print dialog's answer: the PDF file to print to (null: Cancel).
  void PrintTo(const char *pdfPath);
  // A print dialog's answer: print to a file (fails the test when the
  // dialog does not offer it).
  void PrintToFile();
  // A wizard's buttons, as the user presses them: a hidden or disabled one
  // cannot be pressed (nothing happens).
  void Back();
  void Next();
  void Finish();
  void CloseBox();  // the title bar's close button

  CString Text(int id) const;
  int Check(int id) const;
  int CurSel(int id) const;
  bool Enabled(int id) const;
  bool Visible(int id) const;
  // Control id of the window that has the focus (0: none).
  int FocusId() const;
  bool IsOpen() const;

private:
  CWnd *m_wnd;
};

class NxDialogScript : public NxModalHook {
public:
  using Step = std::function<void(NxDialogDriver &)>;
  NxDialogScript();            // installs itself
  ~NxDialogScript() override;  // fails the test if steps were left; restores the previous hook

  // The next modal window: a dialog of templateId (0 for a property sheet).
  NxDialogScript &Expect(UINT templateId, Step step);
  // The next modal window, named by its caption (a dialog or a sheet).
  NxDialogScript &Expect(const std::string &caption, Step step);
  void RunModal(CWnd *wnd, UINT templateId) override;
  size_t Remaining() const { return m_steps.size(); }
  // Takes back the steps no window came for (a script laid out to a bound,
  // for a run that may end sooner): how many there were.
  size_t DropRemaining()
  {
    size_t n = m_steps.size();
    m_steps.clear();
    return n;
  }
  const std::vector<UINT> &Shown() const { return m_shown; }

private:
  NxModalHook *m_prev;
  struct Expected {
    UINT templateId;
    std::string caption;
    Step step;
  };
  std::deque<Expected> m_steps;
  std::vector<UINT> m_shown;
};

// Message boxes answered from a script; a box beyond it fails the test.
class NxTestMessageBoxes : public NxScriptedMessageBoxes {
public:
  NxTestMessageBoxes();
};
