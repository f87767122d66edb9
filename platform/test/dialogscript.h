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
#include "platform/qt/propsheet.h"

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
  void Click(int id);                   // a button, check box or radio button
  void Select(int id, int index);       // an item of a list or combo box
  void DoubleClick(int id, int index);
  // A mouse click on a list's item at x pixels from its left edge (a check
  // list box's check column is at the left).
  void ClickItem(int id, int index, int x);
  // A character typed into control id.
  void Char(int id, char ch);
  // Enter or Escape (VK_RETURN, VK_ESCAPE) pressed in control id.
  void Key(int id, UINT vk);
  void SelectTab(int index);            // a sheet's tab
  void CloseBox();                      // the title bar's close button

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
  NxDialogScript();   // installs itself
  ~NxDialogScript() override;  // fails the test if steps were left; restores the previous hook

  // The next modal window: a dialog of templateId (0 for a property sheet).
  NxDialogScript &Expect(UINT templateId, Step step);
  // The next modal window, named by its caption (a dialog or a sheet).
  NxDialogScript &Expect(const std::string &caption, Step step);
  void RunModal(CWnd *wnd, UINT templateId) override;
  size_t Remaining() const { return m_steps.size(); }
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
