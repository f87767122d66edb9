// Answers every window an editor opens, as a person who changes nothing:
// the object sheets' walk of every page, interface and OK; and Edit in an
// object manager with it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "netobj/res/rwhostres.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/window.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"

// Takes every modal window while it lives: a sheet has each of its tabs
// picked in turn (a tab it does not leave for is counted as refused), and
// each window is answered with OK; one that stays open after OK is counted
// as refused and cancelled.
class OkEveryWindow : public NxModalHook {
public:
  OkEveryWindow() : m_prev(NxGetModalHook()) { NxSetModalHook(this); }
  ~OkEveryWindow() override { NxSetModalHook(m_prev); }
  void RunModal(CWnd *wnd, UINT) override
  {
    CString caption;
    wnd->GetWindowText(caption);
    captions.push_back(caption.GetString());
    NxDialogDriver d(wnd);
    // The first window's comment typed over, as a person does: the field
    // after its "Comment:" label clicked, its text selected and replaced;
    // then OK, no other page visited.
    const bool onlyComment = !comment.empty();
    if (onlyComment) {
      CWnd *field = FieldAfterLabel(wnd, "Comment:");
      if (field) {
        NxUiDriver ui(wnd);
        ui.KeyIn(field->GetDlgCtrlID(), 'A', MK_CONTROL);
        ui.Type(comment.c_str());
        commented = true;
      }
      comment.clear();
    }
    if (CPropertySheet *sheet = onlyComment ? nullptr : d.Sheet())
      for (int i = 0; i < sheet->GetPageCount(); ++i) {
        d.SelectTab(i);
        if (sheet->GetActivePage() != sheet->GetPage(i))
          refused.push_back(std::string(caption) + ": tab " + sheet->GetPage(i)->GetCaption().GetString());
      }
    // Each interface of a device is opened and OK'd too (its sheet comes
    // back here).
    if (CPropertySheet *sheet = onlyComment ? nullptr : d.Sheet())
      for (int i = 0; i < sheet->GetPageCount(); ++i)
        if (sheet->GetPage(i)->GetCaption() == "Interfaces") {
          d.SelectTab(i);
          auto *list = dynamic_cast<CListCtrl *>(sheet->GetActivePage()->GetDlgItem(IDC_IFTAB_LIST));
          for (int row = 0; list && sheet->GetActivePage() == sheet->GetPage(i) && row < list->GetItemCount(); ++row) {
            d.ClickListItem(IDC_IFTAB_LIST, row);
            d.Click(IDC_IFTAB_EDIT);
          }
        }
    d.Click(IDOK);
    if (d.IsOpen()) {
      refused.push_back(caption.GetString());
      d.Click(IDCANCEL);
    }
  }
  std::vector<std::string> captions, refused;
  std::string comment;     // when set, typed into the first window's comment field
  bool commented = false;  // whether it found one

  // The visible control created right after the visible label whose text,
  // without its mnemonic mark, is `label`; null when there is none.
  static CWnd *FieldAfterLabel(CWnd *wnd, const char *label)
  {
    struct Walk {
      std::string label;
      bool after = false;
      CWnd *field = nullptr;
    } walk{label};
    EnumChildWindows(wnd->GetSafeHwnd(), [](HWND h, LPARAM data) -> BOOL {
      auto *w = reinterpret_cast<Walk *>(data);
      CWnd *child = CWnd::FromHandle(h);
      if (!child || !child->IsWindowVisible())
        return TRUE;
      if (w->after) {
        w->field = child;
        return FALSE;
      }
      CString text;
      child->GetWindowText(text);
      std::string shown;
      for (const char *c = text.GetString(); *c; ++c)
        if (*c != '&')
          shown += *c;
      w->after = shown == w->label;
      return TRUE;
    }, reinterpret_cast<LPARAM>(&walk));
    return walk.field;
  }

private:
  NxModalHook *m_prev;
};

// What came of Edit on an object in its manager with every window answered.
struct OkedEdit {
  bool opened = false;                                // the manager's menu or command was taken
  bool listed = false;                                // the manager's list held the object
  std::vector<std::string> captions, refused, asked;  // asked: the questions let pass
  bool commented = false;                             // a comment was typed into the first window
};

// In an object manager's dialog: picks `name` in its list and presses Edit,
// OkEveryWindow answering what the editor opens and every question let pass;
// the manager stays open. With `mouse` the row and the button are clicked as
// a person does, else picked through the driver.
inline OkedEdit OkEveryWindowOfEdit(NxDialogDriver &d, const std::string &name, bool mouse,
                                    const std::string &comment = std::string())
{
  OkedEdit out;
  NxUiDriver ui(d.Window());
  auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
  int at = list ? list->FindStringExact(-1, name.c_str()) : -1;
  out.listed = at >= 0;
  if (!out.listed)
    return out;
  if (mouse)
    ui.ClickRow(IDC_ADDOBJ_LIST, at);
  else
    d.Select(IDC_ADDOBJ_LIST, at);
  // Whatever the editor opens is taken by these, not by the test's script.
  NxScriptedMessageBoxes questions;
  questions.onUnscripted = [](const std::string &) {};
  OkEveryWindow sheets;
  sheets.comment = comment;
  if (mouse)
    ui.Click(IDC_ADDOBJ_EDIT);
  else
    d.Click(IDC_ADDOBJ_EDIT);
  out.captions = sheets.captions;
  out.refused = sheets.refused;
  out.commented = sheets.commented;
  for (const NxScriptedMessageBoxes::Box &box : questions.Shown())
    out.asked.push_back(box.text);
  return out;
}

// The whole trip: `open` opens the manager (a menu pick or a command, true
// when taken), Edit on `name` as above, then OK on the manager.
inline OkedEdit OkEveryWindowThroughManager(const std::function<bool()> &open, const std::string &name, bool mouse,
                                            const std::string &comment = std::string())
{
  OkedEdit out;
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
    out = OkEveryWindowOfEdit(d, name, mouse, comment);
    if (mouse)
      NxUiDriver(d.Window()).Click(IDOK);
    else
      d.Click(IDOK);
  });
  bool opened = open();
  out.opened = opened;
  EXPECT_EQ(script.Remaining(), 0u) << "the manager did not open";
  return out;
}
