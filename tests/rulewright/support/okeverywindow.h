// Answers every window an editor opens, as a person who changes nothing:
// the object sheets' walk of every page, interface and OK.
#pragma once

#include <string>
#include <vector>

#include "netobj/res/rwhostres.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/window.h"
#include "platform/test/dialogscript.h"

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
    if (CPropertySheet *sheet = d.Sheet())
      for (int i = 0; i < sheet->GetPageCount(); ++i) {
        d.SelectTab(i);
        if (sheet->GetActivePage() != sheet->GetPage(i))
          refused.push_back(std::string(caption) + ": tab " + sheet->GetPage(i)->GetCaption().GetString());
      }
    // Each interface of a device is opened and OK'd too (its sheet comes
    // back here).
    if (CPropertySheet *sheet = d.Sheet())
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

private:
  NxModalHook *m_prev;
};
