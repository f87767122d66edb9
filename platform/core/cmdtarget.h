// CCmdTarget: an object that commands and messages are routed to, with a
// static message map per class. Program code writes the maps the usual way:
//
//   class CMainFrame : public CFrameWnd {
//     DECLARE_DYNCREATE(CMainFrame)
//   protected:
//     afx_msg void OnLogViewer();
//     afx_msg void OnUpdateExit(CCmdUI *cmdUI);
//     afx_msg LRESULT OnHello(WPARAM wParam, LPARAM lParam);
//     DECLARE_MESSAGE_MAP()
//   };
//
//   BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
//     ON_WM_CREATE()
//     ON_COMMAND(32830, OnLogViewer)
//     ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateExit)
//     ON_REGISTERED_MESSAGE(g_helloMessage, OnHello)
//   END_MESSAGE_MAP()
//
// Each entry holds a small function made by its macro that calls the handler
// on the class named in BEGIN_MESSAGE_MAP, so a handler of the wrong shape
// does not compile. Window messages with handlers of their own (ON_WM_CREATE,
// ON_WM_SIZE, ...) are virtual functions of CWnd here: their entries are kept
// for the reader and do nothing, the override is what runs.
//
// A class's map is searched first, then its base class's map. Entries of the
// same command are searched in the order written.
#pragma once

#include "platform/core/object.h"

class CCmdTarget;
class CCmdUI;

// Codes of OnCmdMsg: a command, its update handler, or a WM_NOTIFY
// (MAKELONG(code, WM_NOTIFY), the entry's code compared on its low word).
enum : int { CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1 };

// What a handler call is given.
struct NxMsgCall {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  UINT id = 0;
  void *extra = nullptr;  // the CCmdUI of an update, the NMHDR of a notification
  LRESULT *result = nullptr;
};

// One row of a message map: which message (and command id range, control
// notification code) the row takes, and the call that runs its handler.
struct NxMsgMapEntry {
  UINT message;  // WM_COMMAND, WM_NOTIFY, a window message, or 0 for a registered one
  UINT code;     // notification code, or the update marker
  UINT firstId;
  UINT lastId;
  const UINT *registered;  // ON_REGISTERED_MESSAGE: the variable holding the number
  // Runs the handler; for commands a FALSE result (ON_COMMAND_EX) lets the search go on.
  LRESULT (*call)(CCmdTarget *target, NxMsgCall &call);
};

struct NxMsgMap {
  const NxMsgMap *(*base)();
  const NxMsgMapEntry *entries;
};

// What OnCmdMsg reports instead of calling, when asked whether a handler exists.
struct AFX_CMDHANDLERINFO {
  CCmdTarget *pTarget = nullptr;
  const NxMsgMapEntry *entry = nullptr;
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
public:
  CCmdTarget() = default;

  // Looks for a handler of command id (code CN_COMMAND), of its update
  // (CN_UPDATE_COMMAND_UI, extra the CCmdUI) or of a notification
  // (MAKELONG(code, WM_NOTIFY), extra the NMHDR) in this object's maps and
  // runs it. With info, only reports whether and where one exists. Derived
  // classes route further (a view to its document, a frame to its view and
  // the application).
  virtual BOOL OnCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info);

  // The map of the object's class.
  virtual const NxMsgMap *GetMessageMap() const;
  static const NxMsgMap *GetThisMessageMap();

  // The entry of this object's maps for a window message (ON_MESSAGE,
  // ON_REGISTERED_MESSAGE), or null.
  const NxMsgMapEntry *FindMessageEntry(UINT message) const;
  // Runs this object's entry for a command id and code; FALSE when none took it.
  BOOL DispatchCmdMsg(UINT id, int code, void *extra, AFX_CMDHANDLERINFO *info);
};

// The state of one command's user-interface item (a menu item, a tool button,
// a status pane) while its update handler runs. The layer's menus, bars and
// test drivers derive from it and apply the calls to their item.
class CCmdUI {
public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);  // 0 off, 1 on, 2 indeterminate
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(const char *text);
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Runs the update handler of m_nID along target's route. When none takes it
  // and disableIfNoHandler is set, the item is disabled unless some target has
  // a command handler for the id: a command nobody handles is never offered.
  BOOL DoUpdate(CCmdTarget *target, BOOL disableIfNoHandler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  UINT m_nIndexMax = 0;
  void *m_pMenu = nullptr;     // CMenu * of a menu item
  void *m_pSubMenu = nullptr;  // CMenu * of a sub-menu's entry
  void *m_pOther = nullptr;    // CWnd * of a bar item
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
  static const NxMsgMap *GetThisMessageMap();                                                                          \
  const NxMsgMap *GetMessageMap() const override;                                                                      \
                                                                                                                       \
public:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
  const NxMsgMap *theClass::GetMessageMap() const { return GetThisMessageMap(); }                                      \
  const NxMsgMap *theClass::GetThisMessageMap()                                                                        \
  {                                                                                                                    \
    typedef theClass ThisClass;                                                                                        \
    typedef baseClass TheBaseClass;                                                                                    \
    static const NxMsgMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                                              \
  {                                                                                                                    \
    0, 0, 0, 0, nullptr, nullptr                                                                                       \
  }                                                                                                                    \
  }                                                                                                                    \
  ;                                                                                                                    \
  static const NxMsgMap map = {&TheBaseClass::GetThisMessageMap, entries};                                             \
  return &map;                                                                                                         \
  }

// Commands (menu items, tool buttons, accelerators; also BN_CLICKED, whose code is 0).
#define ON_COMMAND(nID, fn)                                                                                            \
  {WM_COMMAND, UINT(CN_COMMAND), UINT(nID), UINT(nID), nullptr, [](CCmdTarget *t, NxMsgCall &) -> LRESULT {            \
     static_cast<ThisClass *>(t)->fn();                                                                                \
     return TRUE;                                                                                                      \
   }},
// BOOL fn(UINT id): FALSE lets the command go on along the route.
#define ON_COMMAND_EX(nID, fn)                                                                                         \
  {WM_COMMAND, UINT(CN_COMMAND),                                                                                       \
   UINT(nID),  UINT(nID),                                                                                              \
   nullptr,    [](CCmdTarget *t, NxMsgCall &c) -> LRESULT { return static_cast<ThisClass *>(t)->fn(c.id); }},
// void fn(UINT id) for the ids first to last.
#define ON_COMMAND_RANGE(first, last, fn)                                                                              \
  {WM_COMMAND, UINT(CN_COMMAND), UINT(first), UINT(last), nullptr, [](CCmdTarget *t, NxMsgCall &c) -> LRESULT {        \
     static_cast<ThisClass *>(t)->fn(c.id);                                                                            \
     return TRUE;                                                                                                      \
   }},
#define ON_UPDATE_COMMAND_UI(nID, fn)                                                                                  \
  {WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(nID), UINT(nID), nullptr, [](CCmdTarget *t, NxMsgCall &c) -> LRESULT { \
     static_cast<ThisClass *>(t)->fn(static_cast<CCmdUI *>(c.extra));                                                  \
     return TRUE;                                                                                                      \
   }},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                                                    \
  {WM_COMMAND,                                                                                                         \
   UINT(CN_UPDATE_COMMAND_UI),                                                                                         \
   UINT(first),                                                                                                        \
   UINT(last),                                                                                                         \
   nullptr,                                                                                                            \
   [](CCmdTarget *t, NxMsgCall &c) -> LRESULT {                                                                        \
     static_cast<ThisClass *>(t)->fn(static_cast<CCmdUI *>(c.extra));                                                  \
     return TRUE;                                                                                                      \
   }},
// A control's notification (WM_COMMAND with the code in the high word): void fn().
#define ON_CONTROL(code, nID, fn)                                                                                      \
  {WM_COMMAND, UINT(code), UINT(nID), UINT(nID), nullptr, [](CCmdTarget *t, NxMsgCall &) -> LRESULT {                  \
     static_cast<ThisClass *>(t)->fn();                                                                                \
     return TRUE;                                                                                                      \
   }},
#define ON_CONTROL_RANGE(code, first, last, fn)                                                                        \
  {WM_COMMAND, UINT(code), UINT(first), UINT(last), nullptr, [](CCmdTarget *t, NxMsgCall &c) -> LRESULT {              \
     static_cast<ThisClass *>(t)->fn(c.id);                                                                            \
     return TRUE;                                                                                                      \
   }},
#define ON_BN_CLICKED(nID, fn) ON_CONTROL(BN_CLICKED, nID, fn)
#define ON_BN_DOUBLECLICKED(nID, fn) ON_CONTROL(BN_DOUBLECLICKED, nID, fn)
#define ON_EN_CHANGE(nID, fn) ON_CONTROL(EN_CHANGE, nID, fn)
#define ON_EN_UPDATE(nID, fn) ON_CONTROL(EN_UPDATE, nID, fn)
#define ON_EN_KILLFOCUS(nID, fn) ON_CONTROL(EN_KILLFOCUS, nID, fn)
#define ON_EN_SETFOCUS(nID, fn) ON_CONTROL(EN_SETFOCUS, nID, fn)
#define ON_LBN_SELCHANGE(nID, fn) ON_CONTROL(LBN_SELCHANGE, nID, fn)
#define ON_LBN_DBLCLK(nID, fn) ON_CONTROL(LBN_DBLCLK, nID, fn)
#define ON_CBN_SELCHANGE(nID, fn) ON_CONTROL(CBN_SELCHANGE, nID, fn)
#define ON_CBN_EDITCHANGE(nID, fn) ON_CONTROL(CBN_EDITCHANGE, nID, fn)
#define ON_CBN_SELENDOK(nID, fn) ON_CONTROL(CBN_SELENDOK, nID, fn)
#define ON_CBN_DROPDOWN(nID, fn) ON_CONTROL(CBN_DROPDOWN, nID, fn)
// WM_NOTIFY from control id with code: void fn(NMHDR *, LRESULT *).
#define ON_NOTIFY(code, nID, fn)                                                                                       \
  {WM_NOTIFY, UINT(code), UINT(nID), UINT(nID), nullptr, [](CCmdTarget *t, NxMsgCall &c) -> LRESULT {                  \
     static_cast<ThisClass *>(t)->fn(static_cast<NMHDR *>(c.extra), c.result);                                         \
     return TRUE;                                                                                                      \
   }},
// void fn(UINT id, NMHDR *, LRESULT *).
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                                         \
  {WM_NOTIFY, UINT(code), UINT(first), UINT(last), nullptr, [](CCmdTarget *t, NxMsgCall &c) -> LRESULT {               \
     static_cast<ThisClass *>(t)->fn(c.id, static_cast<NMHDR *>(c.extra), c.result);                                   \
     return TRUE;                                                                                                      \
   }},
// A message of the program's own: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, fn)                                                                                        \
  {UINT(message), 0, 0, 0, nullptr, [](CCmdTarget *t, NxMsgCall &c) -> LRESULT {                                       \
     return static_cast<ThisClass *>(t)->fn(c.wParam, c.lParam);                                                       \
   }},
// A registered message whose number is in the UINT variable var (set at start-up).
#define ON_REGISTERED_MESSAGE(var, fn)                                                                                 \
  {0,      0,                                                                                                          \
   0,      0,                                                                                                          \
   &(var), [](CCmdTarget *t, NxMsgCall &c) -> LRESULT { return static_cast<ThisClass *>(t)->fn(c.wParam, c.lParam); }},

// Window messages are CWnd's virtual handlers; their entries are markers only.
#define ON_WM_CREATE()
#define ON_WM_DESTROY()
#define ON_WM_CLOSE()
#define ON_WM_TIMER()
#define ON_WM_PAINT()
#define ON_WM_SIZE()
#define ON_WM_ERASEBKGND()
#define ON_WM_SETFOCUS()
#define ON_WM_KILLFOCUS()
#define ON_WM_CHAR()
#define ON_WM_KEYDOWN()
#define ON_WM_KEYUP()
#define ON_WM_SYSCOMMAND()
#define ON_WM_LBUTTONDOWN()
#define ON_WM_LBUTTONUP()
#define ON_WM_LBUTTONDBLCLK()
#define ON_WM_RBUTTONDOWN()
#define ON_WM_RBUTTONUP()
#define ON_WM_MOUSEMOVE()
#define ON_WM_MOUSEWHEEL()
#define ON_WM_CONTEXTMENU()
#define ON_WM_SETCURSOR()
#define ON_WM_HSCROLL()
#define ON_WM_VSCROLL()
#define ON_WM_DRAWITEM()
#define ON_WM_MEASUREITEM()
#define ON_WM_INITMENUPOPUP()
#define ON_WM_PALETTECHANGED()
#define ON_WM_QUERYNEWPALETTE()
#define ON_WM_GETMINMAXINFO()
#define ON_WM_WINDOWPOSCHANGING()
#define ON_WM_WINDOWPOSCHANGED()
#define ON_WM_CTLCOLOR()
