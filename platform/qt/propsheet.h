// Property sheets: a tab row of pages over OK, Cancel, Apply and Help.
//
// Pages are dialogs made from their templates the first time they become
// active. Changing tabs asks the active page OnKillActive (its saving
// exchange; FALSE keeps it), then the new one OnSetActive. OK does the same
// for the active page and then OnApply on every page that has a window; any
// FALSE keeps the sheet open. Cancel asks OnQueryCancel, then OnReset on
// every page. Pages may be added and removed while the sheet is open: a
// removed page loses its window, and is made anew (loading its controls) if
// it comes back.
//
// The sheet's buttons are controls of the sheet window (IDOK, IDCANCEL,
// ID_APPLY_NOW, IDHELP), placed once and then left where the program moves
// them; GetDlgItem(ID_APPLY_NOW)->DestroyWindow() removes Apply.
//
// In wizard mode (SetWizardMode before DoModal) there is no tab row: the
// pages follow one another under Back, Next (or Finish), Cancel and Help.
// Back and Next ask the active page OnWizardBack / OnWizardNext: 0 goes to
// the page before or after, -1 stays, another value is the template id of
// the page to go to; the page that leaves is asked OnKillActive as on a tab
// change. Finish asks OnWizardFinish and ends the sheet with ID_WIZFINISH.
// SetWizardButtons (PSM_SETWIZBUTTONS) enables Back and Next, and shows
// Finish in Next's place.
#pragma once

#include <vector>

#include "platform/core/msgbox.h"
#include "platform/qt/dialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  // A page that goes first leaves its sheet (pages are often members of a
  // sheet's subclass, destroyed before the sheet).
  ~CPropertyPage() override;

  // TRUE to become active; the default loads the controls again when the page
  // had been active before (the first time OnInitDialog loaded them).
  virtual BOOL OnSetActive();
  // TRUE to let another page become active; the default saves and checks.
  virtual BOOL OnKillActive();
  // TRUE when the page's changes are applied; the default calls OnOK.
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // Wizard mode: 0 for the next (previous) page, -1 to stay, or the template
  // id of the page to go to.
  virtual LRESULT OnWizardNext();
  virtual LRESULT OnWizardBack();
  // TRUE lets the wizard finish.
  virtual BOOL OnWizardFinish();
  // A page ends nothing: the sheet does.
  void OnOK() override;
  void OnCancel() override;
  // Enables the sheet's Apply button while a page has unapplied changes.
  void SetModified(BOOL changed = TRUE);

  CPropertySheet *GetSheet() const { return m_sheet; }
  CString GetCaption() const;
  // The tab title's string for the page's next AddPage (a page that is
  // shown under one of several titles, by what it edits).
  void SetCaptionId(UINT captionId) { m_captionId = captionId; }

private:
  friend class CPropertySheet;
  UINT m_captionId;
  CPropertySheet *m_sheet = nullptr;
  bool m_firstSetActive = true;
  bool m_modified = false;
};

// Sheet flags.
inline constexpr DWORD PSH_WIZARD = 0x0020;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
inline constexpr DWORD PSH_HASHELP = 0x0200;
// Wizard buttons and their commands.
inline constexpr DWORD PSWIZB_BACK = 0x1;
inline constexpr DWORD PSWIZB_NEXT = 0x2;
inline constexpr DWORD PSWIZB_FINISH = 0x4;
inline constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;
enum : int { ID_WIZBACK = 12323, ID_WIZNEXT = 12324, ID_WIZFINISH = 12325 };
enum : UINT { PSM_SETWIZBUTTONS = 1136, PSM_SETFINISHTEXT = 1139 };

struct NxSheetHeader {
  DWORD dwFlags = PSH_HASHELP;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
public:
  CPropertySheet(UINT captionId, CWnd *parent = nullptr, UINT selectPage = 0);
  CPropertySheet(const char *caption, CWnd *parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage *page);
  void RemovePage(CPropertyPage *page);
  void RemovePage(int index);
  int GetPageCount() const { return int(m_pages.size()); }
  CPropertyPage *GetPage(int index) const;
  int GetPageIndex(CPropertyPage *page) const;
  CPropertyPage *GetActivePage() const;
  int GetActiveIndex() const { return m_active; }
  // As a click on the tab: the active page may refuse to go.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage *page);
  void SetTitle(const char *title);
  // Wizard mode: before DoModal.
  void SetWizardMode();
  BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  void SetWizardButtons(DWORD flags);
  // Shows Finish with text in place of Back and Next.
  void SetFinishText(const char *text);

  // Runs the sheet: IDOK or IDCANCEL, -1 when it could not be created.
  virtual INT_PTR DoModal();
  // Activates the first page; overrides call it first.
  virtual BOOL OnInitDialog();
  // IDOK, IDCANCEL, ID_APPLY_NOW and IDHELP clicks.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Closing from the title bar is Cancel.
  void OnSysCommand(UINT id, LPARAM lParam) override;
  // A sheet whose pages the layer lays out follows its window's size.
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Ctrl+Tab and Ctrl+PgDn go to the next page, Ctrl+Shift+Tab and
  // Ctrl+PgUp to the previous one (round the row), as a click on its tab.
  BOOL PreTranslateMessage(MSG *msg) override;
  void EndDialog(int result);
  bool IsEnded() const { return m_ended; }

  NxSheetHeader m_psh;

private:
  friend class CPropertyPage;
  bool Activate(int index);
  // Makes the page area at least as large as the page's template (a page
  // whose template was installed after the sheet was laid out).
  void FitPage(CPropertyPage *page);
  // Grows the frame, the tabs and the page area by (dw, dh), puts the pages
  // with windows (but leave) on the area and moves the buttons with the
  // bottom right corner.
  void GrowPageArea(int dw, int dh, CPropertyPage *leave);
  bool Apply();
  void PageModified();
  void LayoutPages();
  void WizardStep(int command);
  void ShowWizardButtons();

  CString m_caption;
  CWnd *m_parent;
  UINT m_startPage;
  std::vector<CPropertyPage *> m_pages;
  int m_active = -1;
  bool m_ended = false;
  int m_result = IDCANCEL;
  struct NxSheetUi *m_ui = nullptr;
  DWORD m_wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
  CString m_finishText;
};
