// Dialogs from templates, modal and modeless, and the data exchange between
// their controls and the program's data.
//
// The exchange: UpdateData builds a CDataExchange and calls DoDataExchange.
// Each helper first prepares its control (PrepareCtrl, or PrepareEditCtrl for
// an edit), which records where the focus goes if the exchange fails. Fail
// puts the focus back on that control (selecting an edit's text) and ends the
// exchange at once: nothing after it in DoDataExchange runs, UpdateData
// returns FALSE and OnOK leaves the dialog open. (Fail unwinds to UpdateData
// by an exception of the layer's own; program code never sees or catches it.)
#pragma once

#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"

class CDataExchange {
public:
  CDataExchange(CWnd *dialog, BOOL saveAndValidate);

  // The control's handle; it becomes the one a Fail focuses.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Focuses the control last prepared and abandons the exchange. Does not return.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd *m_pDlgWnd;
  UINT m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
};

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
public:
  explicit CDialog(UINT templateId = 0, CWnd *parent = nullptr);
  ~CDialog() override;

  // Runs the dialog until EndDialog; its result, or -1 when it could not be created.
  virtual INT_PTR DoModal();
  // Creates the dialog modeless (shown when its template or the program says
  // so); a template with WS_CHILD becomes a child window of parent.
  virtual BOOL Create(UINT templateId, CWnd *parent = nullptr);
  // Loads the controls (UpdateData(FALSE)); TRUE lets the layer set the focus.
  virtual BOOL OnInitDialog();
  // Saves and checks the controls, then ends the dialog with IDOK; stays open on failure.
  virtual void OnOK();
  virtual void OnCancel();
  // A close from the title bar: Cancel.
  virtual void OnClose();
  void EndDialog(int result);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT GetTemplateId() const { return m_templateId; }
  // Dialog units of the dialog's template font to pixels.
  void MapDialogRect(LPRECT rect) const;
  bool IsEnded() const { return m_ended; }
  int GetResult() const { return m_result; }
  // A modal dialog that stands for a wait on a server (a progress window)
  // leaves the person the program's end: while it runs, File > Exit and the
  // main window's close end it as cancelled, and the program's end runs
  // once it has unwound. Set before DoModal.
  void NxLetTheProgramEnd() { m_programMayEnd = true; }
  // Whether the person ended the program while the dialog ran.
  bool NxEndedForTheProgram() const { return m_endedForProgram; }

protected:
  // Creates the window as a child of parent (property pages).
  BOOL CreateChild(UINT templateId, CWnd *parent);
  // After the window exists: WM_CREATE, then WM_INITDIALOG.
  BOOL Initialise();

  UINT m_templateId;
  CWnd *m_pParentWnd;
  int m_result = 0;
  bool m_ended = false;
  bool m_modal = false;
  bool m_programMayEnd = false;
  bool m_endedForProgram = false;
};

// Dialog units of dialog's template font (the default font for a window that
// is not a dialog) to pixels; FALSE without a rectangle.
BOOL MapDialogRect(HWND dialog, LPRECT rect);

// Runs fn with a fresh exchange record on dialog, as UpdateData does, for
// exchanges started elsewhere (a part of a dialog loading its controls on
// its own): a Fail inside ends only this exchange. FALSE when it failed.
BOOL NxRunExchange(CWnd *dialog, BOOL saveAndValidate, void (*fn)(CDataExchange *dx, void *context), void *context);

// The framework's exchange helpers for plain values.
void DDX_Text(CDataExchange *dx, int id, CString &value);
void DDX_Text(CDataExchange *dx, int id, int &value);
void DDX_Check(CDataExchange *dx, int id, int &value);
// value: index of the checked button in the group that starts at id (-1: none).
void DDX_Radio(CDataExchange *dx, int id, int &value);
// After DDX_Text of an int: a value outside [minimum, maximum] says so and
// fails the exchange on the field last prepared.
void DDV_MinMaxInt(CDataExchange *dx, int value, int minimum, int maximum);
void DDX_CBIndex(CDataExchange *dx, int id, int &index);
void DDX_LBIndex(CDataExchange *dx, int id, int &index);
// Binds control id to wnd (subclassing it on the first exchange).
void DDX_Control(CDataExchange *dx, int id, CWnd &wnd);
