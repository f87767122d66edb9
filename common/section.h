// Sections: several sub-pages shown one at a time inside an ordinary dialog
// or property page. Each sub-page is a dialog template whose controls become
// children of the host dialog, placed in the rectangle that a placeholder
// control of the host marks out. A row of owner-drawn tab buttons along one
// side of that rectangle switches the pages (optionally with a check box and
// an icon on each), or, with side 4, no buttons at all and the host switches
// them itself.
//
// Sub-pages exchange their data through the host: the host's DoDataExchange
// calls UpdatePages, which runs the DoDataExchange of the pages whose
// controls exist. A page that was never shown is neither loaded nor saved.
//
// The placeholder should be a picture control (SS_BITMAP): the layer hands
// its painting to the sheet, which draws the frame and opens it under the
// current tab there.
#pragma once

#include "platform/core/collections.h"
#include "platform/qt/dialog.h"

class NxSet;
class CSubDialogPage;
class CSubDialogSheet;

class CSubDialogPageButton : public CButton {
  DECLARE_DYNAMIC(CSubDialogPageButton)
public:
  CSubDialogPageButton() = default;

  // Creates the owner-drawn button in the host at ButtonRect(page index).
  BOOL CreateButton();
  // The button's click: on the current page toggles its check (when
  // checkEnabled), selects the page and reloads the host's controls.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  virtual void DrawTab(CDC *dc, const CRect &rect, int side, CFont *font, int selected, int focused);
  // Repaints the tab now.
  virtual void Redraw();
  // Hooks for subclasses; nothing here calls them.
  virtual void OnTabCreated() {}
  virtual void OnTabSelected() {}
  virtual void OnTabDeselected() {}
  virtual void OnTabDestroyed() {}
  virtual void OnTabDrawn(CDC *, const CRect &, int, int) {}
  void OnLButtonDown(UINT flags, CPoint point) override;

  CString title;
  int iconId = 0;  // 0: no icon
  int controlId = 0;
  CSubDialogPage *page = nullptr;
  int checkWidth = 0, checkHeight = 0;  // size of the check-box bitmap last drawn
  int checkEnabled = 1;                 // the check box can be toggled
};

class CSubDialogPageArea : public CCmdTarget {
  DECLARE_DYNAMIC(CSubDialogPageArea)
public:
  // On the first show creates and loads the page's controls; shows them. 1.
  virtual int Show();
  virtual void Hide();
  // Forgets the controls (the windows stay with the host).
  void Reset();

  CPtrArray controls;  // HWND of every control made
  int created = 0;
  int templateId = 0;
  CSubDialogPage *page = nullptr;
  CRect rect;  // page rectangle, host client coordinates
};

class CSubDialogSheet : public CWnd {
  DECLARE_DYNAMIC(CSubDialogSheet)
public:
  CSubDialogSheet() = default;
  ~CSubDialogSheet() override;

  // side: 0 top, 1 left, 2 right, 3 bottom, 4 no buttons.
  void Init(CWnd *host, int placeholderId, int side);
  int AddPage(CSubDialogPage *page);
  // From the host's OnInitDialog: buttons, page rectangles, page 0 shown.
  // 0 when a tab button could not be created.
  int Create();
  void SelectPage(int index);
  // index -1: every page whose controls exist, in order.
  void UpdatePages(CDataExchange *dx, int index);
  int ButtonRect(int index, CRect &rect) const;
  void PageAreaRect(CRect &rect) const;
  void PageRect(CRect &rect) const;
  void DrawFrame(CDC *dc);
  // Works out page rectangles and scales; changes nothing here.
  virtual void OnLayout() {}
  virtual void OnSheetDestroy() {}

  void OnPaint() override;
  void OnDestroy() override;

  CWnd *host = nullptr;
  int placeholderId = 0;
  int side = 0;
  CPtrArray pages;  // CSubDialogPage *, not owned
  int current = -1;
  int hasIcons = 0;
  int buttonWidth = 0, buttonHeight = 0;  // 0: measured by Create
  CFont boldFont, lightFont;

private:
  // The placeholder's rectangle in host client coordinates.
  void PlaceholderRect(CRect &rect) const;
  CSubDialogPage *Page(int index) const;
};

class CSubDialogPage : public CCmdTarget {
  DECLARE_DYNAMIC(CSubDialogPage)
public:
  // Flag bits.
  enum { kCheckBox = 1, kEnableByCheck = 2 };

  CSubDialogPage(CSubDialogSheet *sheet, int templateId, const char *title, int buttonId, int iconId, int flags);
  ~CSubDialogPage() override = default;

  virtual void DoDataExchange(CDataExchange *) {}
  virtual void OnCheckChanged(int) {}
  void SetChecked(int state);
  CString GetTitle() const { return button.title; }
  // Enables or disables every control of the page.
  void EnableControls(BOOL enable);

  int index = 0;
  CSubDialogPageButton button;
  int templateId = 0;
  CSubDialogPageArea area;
  CSubDialogSheet *sheet = nullptr;
  int flags = 0;
  int checked = 0;
};

// The application's pair: the sheet and its pages edit one attribute set.
class CNxSubDialogSheet : public CSubDialogSheet {
  DECLARE_DYNAMIC(CNxSubDialogSheet)
public:
  NxSet *set = nullptr;  // not owned
};

class CNxSubDialogPage : public CSubDialogPage {
  DECLARE_DYNAMIC(CNxSubDialogPage)
public:
  // Takes the sheet's set as it is now.
  CNxSubDialogPage(CNxSubDialogSheet *sheet, int templateId, const char *title, int buttonId, int iconId,
                   int flags);
  NxSet *set = nullptr;
};

// Creates the controls of dialog template name in host, at (x, y) dialog
// units of the host; count made, or -1 when the template is missing or a
// control could not be created.
int LoadDialogControls(CWnd *host, UINT name, int x, int y, CPtrArray *handles);
int CreateDialogControls(CWnd *host, const NxDlgTemplate *t, int x, int y, CPtrArray *handles);
// The font of window's OK button, else of its Cancel button, else of its first child.
CFont *GetDialogFont(CWnd *window);
