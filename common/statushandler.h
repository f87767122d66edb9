// Status handlers: how long store operations (loading objects, setup, users,
// keys, encryption methods; saving objects) report their steps. The store
// holds a do-nothing handler; a program installs a visible one for the length
// of an operation: the status window or the main window's status bar.
#pragma once

#include "platform/qt/dialog.h"

class CStatusHandler : public CObject {
  DECLARE_DYNAMIC(CStatusHandler)
public:
  virtual ~CStatusHandler() = default;
  // The text of stringId from the program's string table, to ShowStatus(text).
  virtual void ShowStatus(UINT stringId);
  virtual void ShowStatus(const char *text);
  virtual void BeginLoadObjects() {}
  virtual void EndLoadObjects() {}
  virtual void BeginLoadSetup() {}
  virtual void EndLoadSetup() {}
  virtual void BeginSaveObjects() {}
  virtual void EndSaveObjects() {}
  virtual void BeginLoadUsers() {}
  virtual void EndLoadUsers() {}
  virtual void BeginLoadKeys() {}
  virtual void EndLoadKeys() {}
  virtual void BeginLoadEncryptionMethods() {}
  virtual void EndLoadEncryptionMethods() {}
};

// The string ids of the begin steps' texts in one program's string table;
// 0 where that program shows nothing for the step.
struct NxStatusTexts {
  UINT loadObjects;
  UINT loadSetup;
  UINT saveObjects;
  UINT loadUsers;
  UINT loadKeys;
  UINT loadEncryptionMethods;
};
extern const NxStatusTexts kNxStatusTextsEditor;         // rulewright
extern const NxStatusTexts kNxStatusTextsLogViewer;      // auditra
extern const NxStatusTexts kNxStatusTextsStatusViewer;   // nodeboard
extern const NxStatusTexts kNxStatusTextsMonitor;        // flowatch
// Programs hand over their ids at start-up; until then the editor's apply.
void NxSetStatusTexts(const NxStatusTexts &texts);
const NxStatusTexts &NxGetStatusTexts();

// Shows a text for each begin step; the end steps show nothing.
class CUIStatusHandler : public CStatusHandler {
  DECLARE_DYNAMIC(CUIStatusHandler)
public:
  using CStatusHandler::ShowStatus;
  void BeginLoadObjects() override;
  void BeginLoadSetup() override;
  void BeginSaveObjects() override;
  void BeginLoadUsers() override;
  void BeginLoadKeys() override;
  void BeginLoadEncryptionMethods() override;
};

enum : UINT { IDD_STATUS_WINDOW = 220, IDC_STATUS_TEXT = 1099, IDC_STATUS_ANIMATION = 1261 };

// The template of the status window and its text and animation controls. The
// editor's (220) serves until a program hands over its own at start-up.
struct NxStatusWindow {
  UINT templateId;
  UINT textId;
  UINT animationId;
};
void NxSetStatusWindow(const NxStatusWindow &window);
const NxStatusWindow &NxGetStatusWindow();

// The small modeless status window, centred on the main window.
class CStatusAnimationDlg : public CDialog {
  DECLARE_DYNAMIC(CStatusAnimationDlg)
public:
  CStatusAnimationDlg() : CDialog(NxGetStatusWindow().templateId) {}
  int OnCreate(LPCREATESTRUCT cs) override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CAnimateCtrl m_animate;
};

class CStatusMessageHandler : public CUIStatusHandler {
  DECLARE_DYNAMIC(CStatusMessageHandler)
public:
  // Shows the status window at once.
  CStatusMessageHandler();
  ~CStatusMessageHandler() override;
  void ShowStatus(UINT stringId) override;
  void ShowStatus(const char *text) override;
  CStatusAnimationDlg &Window() { return m_window; }

private:
  CStatusAnimationDlg m_window;
};

// Shows the texts in the main window's status bar: a step's while it runs,
// then the program's idle word again (a text shown outside a step, such as
// a reload's outcome, stays).
class CStatusBarHandler : public CUIStatusHandler {
  DECLARE_DYNAMIC(CStatusBarHandler)
public:
  void ShowStatus(UINT stringId) override;
  void ShowStatus(const char *text) override;
  void EndLoadObjects() override { Idle(); }
  void EndLoadSetup() override { Idle(); }
  void EndSaveObjects() override { Idle(); }
  void EndLoadUsers() override { Idle(); }
  void EndLoadKeys() override { Idle(); }
  void EndLoadEncryptionMethods() override { Idle(); }

private:
  void Idle();
};

class CNxObjectStore;

// For its lifetime a status window stands in for the store's status handler
// (a long step shows its progress in a window of its own, not in the status
// bar); the store's own handler is back afterwards.
class CStatusWindowStandIn {
public:
  explicit CStatusWindowStandIn(CNxObjectStore *store);
  ~CStatusWindowStandIn();
  CStatusWindowStandIn(const CStatusWindowStandIn &) = delete;
  CStatusWindowStandIn &operator=(const CStatusWindowStandIn &) = delete;

private:
  CNxObjectStore *m_store;
  CStatusHandler *m_previous = nullptr;
  CStatusMessageHandler *m_window = nullptr;
};
