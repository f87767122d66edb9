// The bases of the tabbed property dialogs. The caller copies the object's
// set, hands the copy to the sheet and its pages, runs the sheet modally and
// keeps the copy only when the result is IDOK.
//
// The sheet drops the Apply button and centres OK, Cancel and Help; greys OK
// when the user lacks the write permission it asks for; tells the active page
// that OK was pressed (pages run their OK-only checks then) and lets a
// subclass veto OK; and counts a close from the title bar as Cancel.
#pragma once

#include "common/nxwriteperm.h"
#include "common/untouchedpage.h"
#include "platform/qt/propsheet.h"

class NxSet;

class CNxPropertyPage : public CPropertyPage {
  DECLARE_DYNAMIC(CNxPropertyPage)
public:
  explicit CNxPropertyPage(UINT templateId, UINT captionId = 0);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

  // The set the page exchanges with; not owned.
  NxSet *set = nullptr;
  // Set by the sheet when the user presses OK; the page clears it.
  int okPressed = 0;
  // Set by an editor before the sheet runs: left alone, the page keeps the
  // set as it was stored (untouchedpage.h).
  int keepsStored = 0;
  // Keeping the set as stored, and not touched since its first load.
  bool LeftAsStored() const { return keepsStored && m_untouched.Untouched(); }
  // Runs what sets up this page's values before its first load, by this
  // page or by another one (defaults of what this page shows): left alone,
  // the page takes that back too. What other pages change, before or after,
  // stays theirs.
  template <class F> void SetUp(F &&setUp)
  {
    BeforeSetUp();
    setUp();
    AfterSetUp();
  }
  // Around the first load of a page that loads itself without the
  // framework's start.
  void NoteLoading();
  void NoteLoaded();

private:
  void BeforeSetUp();
  void AfterSetUp();
  CNxUntouchedPage m_untouched;
};

class CNxPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(CNxPropertySheet)
public:
  CNxPropertySheet(UINT captionId, CWnd *parent, UINT selectPage, unsigned required);
  CNxPropertySheet(const char *caption, CWnd *parent, UINT selectPage, unsigned required);

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // IDCANCEL whenever the sheet was closed from its title bar.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  // Non-zero keeps the sheet open when OK is pressed.
  virtual int VetoOK();
  void OnSysCommand(UINT id, LPARAM lParam) override;

  CWritePermissionPolicy policy;
  NxSet *set = nullptr;
  int closedBySysMenu = 0;
};

// A framework sheet that adds nothing: the base of the sheet below.
class CWUPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(CWUPropertySheet)
public:
  using CPropertySheet::CPropertySheet;
};

// The same behaviour as CNxPropertySheet on the other sheet base.
class CModifiedNxPropertySheet : public CWUPropertySheet {
  DECLARE_DYNAMIC(CModifiedNxPropertySheet)
public:
  CModifiedNxPropertySheet(UINT captionId, CWnd *parent, UINT selectPage, unsigned required);
  CModifiedNxPropertySheet(const char *caption, CWnd *parent, UINT selectPage, unsigned required);

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  virtual int VetoOK();
  void OnSysCommand(UINT id, LPARAM lParam) override;

  CWritePermissionPolicy policy;
  NxSet *set = nullptr;
  int closedBySysMenu = 0;
};
