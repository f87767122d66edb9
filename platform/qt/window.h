// CWnd: a window or control of the MFC-shaped API, reached by the numeric id
// program code gives it. Behind each handle (HWND) stands a Qt widget.
//
// Window messages reach virtual handlers: a class overrides OnTimer,
// OnSysCommand, OnLButtonDown, OnChar, OnSize, DrawItem and the rest. Commands,
// control notifications, WM_NOTIFY and messages of the program's own
// (ON_MESSAGE, ON_REGISTERED_MESSAGE) go through the class's message map
// (platform/core/cmdtarget.h); an override of OnCommand or WindowProc sees
// them first and may pass them on to the base class, which consults the map.
// A base handler that stands for "the control's normal handling" calls Default().
//
// Controls send their notifications (WM_COMMAND with the code in the high
// word) to their parent at the moments the notification table (notify.h)
// lists: user input, and those program calls that notify.
#pragma once

#include "platform/core/cmdtarget.h"
#include "platform/core/cstring.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"
#include "platform/qt/notifyhdr.h"

typedef intptr_t INT_PTR;
typedef NxWindowRec *HWND;
class CDataExchange;
class CMenu;
struct MSG;

// Window styles (high word) shared by every kind of window.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
// For controls of a dialog template: start hidden (controls are visible
// unless they carry it).
inline constexpr DWORD NXS_HIDDEN = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
// Extended styles.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// ShowWindow commands.
enum { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_RESTORE = 9 };

// Messages the window layer adds to the queue's.
enum : UINT {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_SETTEXT = 0x000C,
  WM_ERASEBKGND = 0x0014,
  WM_SETCURSOR = 0x0020,
  WM_DRAWITEM = 0x002B,
  WM_MEASUREITEM = 0x002C,
  WM_CONTEXTMENU = 0x007B,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_INITDIALOG = 0x0110,
  WM_SYSCOMMAND = 0x0112,
  WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115,
  WM_INITMENUPOPUP = 0x0117,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_RBUTTONDBLCLK = 0x0206,
  WM_MOUSEWHEEL = 0x020A,
  WM_IDLEUPDATECMDUI = 0x0363,
};

// WM_SIZE kinds.
enum : UINT { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// Scroll bar codes of WM_HSCROLL and WM_VSCROLL.
enum : UINT {
  SB_LINEUP = 0,
  SB_LINELEFT = 0,
  SB_LINEDOWN = 1,
  SB_LINERIGHT = 1,
  SB_PAGEUP = 2,
  SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3,
  SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_LEFT = 6,
  SB_BOTTOM = 7,
  SB_RIGHT = 7,
  SB_ENDSCROLL = 8,
};
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
// Hit-test code of WM_SETCURSOR over a client area.
enum : UINT { HTCLIENT = 1 };

// System commands of WM_SYSCOMMAND (the low four bits are the system's own).
enum : UINT { SC_CLOSE = 0xF060, SC_MINIMIZE = 0xF020, SC_RESTORE = 0xF120 };

// Key codes of OnKeyDown (letters and digits are their upper-case characters).
enum : UINT {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_CAPITAL = 0x14,
  VK_NUMLOCK = 0x90,
  VK_SCROLL = 0x91,
  VK_APPS = 0x5D,
};
// The state of a key as of the last key event: bit 15 down, bit 0 toggled on
// (Caps Lock, Num Lock, Scroll Lock).
short GetKeyState(int virtualKey);

// Mouse key flags.
enum : UINT { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8 };

// Buttons of dialogs and sheets.
enum : int { IDHELP = 9, ID_APPLY_NOW = 0x3021 };

inline WPARAM MAKEWPARAM(WORD low, WORD high) { return WPARAM(low) | (WPARAM(high) << 16); }
inline LPARAM MAKELPARAM(WORD low, WORD high) { return LPARAM(DWORD(low) | (DWORD(high) << 16)); }
inline LONG MAKELONG(WORD low, WORD high) { return LONG(DWORD(low) | (DWORD(high) << 16)); }

// Owner drawing.
enum : UINT { ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4 };
enum : UINT { ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4 };
enum : UINT {
  ODS_SELECTED = 0x0001,
  ODS_GRAYED = 0x0002,
  ODS_DISABLED = 0x0004,
  ODS_CHECKED = 0x0008,
  ODS_FOCUS = 0x0010,
  ODS_COMBOBOXEDIT = 0x1000,
};

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;  // (UINT)-1 for an empty box
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  uintptr_t itemData;
};
typedef DRAWITEMSTRUCT *LPDRAWITEMSTRUCT;

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  uintptr_t itemData;
};
typedef MEASUREITEMSTRUCT *LPMEASUREITEMSTRUCT;

// Cursors: the system's shapes by their ids (IDC_ARROW, ...). SetCursor
// gives the window under the mouse (the one whose OnSetCursor runs, else the
// main window) its shape.
struct NxCursorRec;
typedef const NxCursorRec *HCURSOR;
#define IDC_ARROW ((const char *)32512)
#define IDC_IBEAM ((const char *)32513)
#define IDC_WAIT ((const char *)32514)
#define IDC_CROSS ((const char *)32515)
#define IDC_SIZEALL ((const char *)32646)
#define IDC_SIZENS ((const char *)32645)
#define IDC_SIZEWE ((const char *)32644)
#define IDC_NO ((const char *)32648)
#define IDC_HAND ((const char *)32649)
HCURSOR LoadCursor(void *instance, const char *id);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The window the cursor was last set for (tests read its shape by id).
const char *NxCursorId(HCURSOR cursor);

struct CREATESTRUCT {
  LONG x, y, cx, cy;
  DWORD style;
  const char *lpszName;
  void *lpCreateParams = nullptr;  // Create's context (a view's CCreateContext)
};
typedef CREATESTRUCT *LPCREATESTRUCT;

class CWnd : public CCmdTarget, public NxMessageTarget {
  DECLARE_DYNCREATE(CWnd)
public:
  CWnd() = default;
  ~CWnd() override;

  // The object that handles a window: the one that created or subclassed it,
  // else the layer's own wrapper of the right class (a CEdit for an edit, ...).
  static CWnd *FromHandle(HWND h);
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  CWnd *GetParent() const;
  CWnd *GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  // Gives the control another id (its notifications and look-ups use it); the old one.
  int SetDlgCtrlID(int id);
  // This object takes over control id of parent: its virtual handlers
  // (DrawItem, OnLButtonDown, ...) run for it from now on.
  BOOL SubclassDlgItem(UINT id, CWnd *parent);
  BOOL SubclassWindow(HWND h);
  HWND UnsubclassWindow();

  void SetWindowText(const char *text);
  int GetWindowText(CString &text) const;
  int GetWindowText(char *buffer, int size) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int id, const char *text);
  int GetDlgItemText(int id, CString &text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL *translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT state);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int firstId, int lastId, int checkId);
  int GetCheckedRadioButton(int firstId, int lastId) const;

  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  CWnd *SetFocus();
  // The window with the keyboard focus (the last one given it, by the program or the user).
  static CWnd *GetFocus();
  // The window under a screen point (::WindowFromPoint), or null.
  static CWnd *WindowFromPoint(POINT point);
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  // Screen coordinates.
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void CenterWindow(CWnd *alternateOwner = nullptr);
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void UpdateWindow();
  DWORD GetStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  void SetFont(CFont *font, BOOL redraw = TRUE);
  // The font the window's text is shown in (kept with the window); null without a window.
  CFont *GetFont() const;
  // A DC of the window's client area for measuring text (what is drawn on it
  // does not reach the screen: windows paint in OnPaint). Give it back with ReleaseDC.
  CDC *GetDC();
  int ReleaseDC(CDC *dc);
  virtual BOOL DestroyWindow();
  BOOL IsWindow() const { return m_hWnd != nullptr; }
  // After the window and its children are gone: deletes the object when
  // m_bNxAutoDelete is set (views and frames the layer made with new).
  virtual void PostNcDestroy();
  BOOL m_bNxAutoDelete = FALSE;

  // A plain child window (style WS_CHILD) that paints through OnPaint and
  // takes mouse and keys through the handlers; WM_CREATE goes to OnCreate.
  // The class name is not used. FALSE when the window exists or parent has none.
  virtual BOOL Create(const char *className, const char *windowName, DWORD style, const RECT &rect, CWnd *parent,
                      UINT id, void *context = nullptr);
  // A window with extended styles, of either kind: with WS_CHILD a plain
  // child window of parent as Create makes; without it a top-level window
  // (WS_POPUP) that stands on its own (parent is not kept as its owner),
  // rect in screen coordinates, windowName its title, without a title bar
  // unless style has WS_CAPTION, drawn as a dialog with DS_MODALFRAME or
  // WS_EX_DLGMODALFRAME and kept on top with WS_EX_TOPMOST. rect is the
  // outer rectangle: WS_EX_CLIENTEDGE takes an edge (SM_CXEDGE, SM_CYEDGE)
  // from each side of it, and the window is the client area inside (the
  // edge itself is not drawn, like every frame here). The class name is not
  // used. FALSE when the window exists, or a child's parent has none.
  virtual BOOL CreateEx(DWORD exStyle, const char *className, const char *windowName, DWORD style, const RECT &rect,
                        CWnd *parent, UINT id, void *param = nullptr);
  // The extended styles the window was made with (CreateEx), WS_EX_TOPMOST
  // while it stays on top (GetWindowLong(GWL_EXSTYLE)).
  DWORD GetExStyle() const;
  // Window classes are not registered here; the name comes back unchanged.
  virtual BOOL PreCreateWindow(CREATESTRUCT &cs);
  // The frame that holds this window (a view's frame), or null.
  class CFrameWnd *GetParentFrame() const;
  class CFrameWnd *GetTopLevelFrame() const;
  // Sends message to every child window, depth first (deep: to their children too).
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);
  // A key or mouse message before the window takes it: TRUE swallows it. The
  // layer asks the window and then its parents (a frame translates its accelerators).
  virtual BOOL PreTranslateMessage(MSG *msg);
  // The menu of a top-level window (a frame's menu bar), or null.
  virtual CMenu *GetMenu() const;
  // The handle form's moves, sizes, z-order and showing (platform/qt/winutil.h).
  BOOL SetWindowPos(const CWnd *insertAfter, int x, int y, int cx, int cy, UINT flags);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void *unused = nullptr);
  BOOL KillTimer(UINT_PTR id);

  // Loads (FALSE) or saves and checks (TRUE) the controls through DoDataExchange;
  // FALSE when the exchange failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange *dx);

  // Every message to the window; the default calls the handlers below.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DispatchQueuedMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The window's normal handling of the message being handled.
  LRESULT Default();

  virtual int OnCreate(LPCREATESTRUCT cs);
  // The default runs the message map's command and control entries (OnCmdMsg).
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_NOTIFY from a common control (wParam its id, lParam its NMHDR): TRUE
  // when handled, with the answer in *result. The default runs the map's
  // ON_NOTIFY entries, which set *result.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result);
  virtual void OnClose();
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnSetFocus(CWnd *oldWnd);
  virtual void OnKillFocus(CWnd *newWnd);
  virtual BOOL OnEraseBkgnd(CDC *dc);
  // Moves (with the left button held, the capture set, or over a plain
  // window), and the left button's release.
  virtual void OnMouseMove(UINT flags, CPoint point);
  virtual void OnLButtonUp(UINT flags, CPoint point);
  virtual void OnRButtonDown(UINT flags, CPoint point);
  virtual void OnRButtonUp(UINT flags, CPoint point);
  virtual void OnRButtonDblClk(UINT flags, CPoint point);
  virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
  // The context-menu key or a right click that nobody took; point in screen
  // coordinates ((-1, -1) from the keyboard).
  virtual void OnContextMenu(CWnd *wnd, CPoint point);
  // The mouse moved over the window: TRUE when the handler set the cursor.
  virtual BOOL OnSetCursor(CWnd *wnd, UINT hitTest, UINT message);
  virtual void OnHScroll(UINT code, UINT pos, CWnd *scrollBar);
  virtual void OnVScroll(UINT code, UINT pos, CWnd *scrollBar);
  virtual void OnInitMenuPopup(CMenu *popup, UINT index, BOOL sysMenu);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  virtual void OnPaint();
  virtual void OnDestroy();
  virtual void OnLButtonDown(UINT flags, CPoint point);
  virtual void OnLButtonDblClk(UINT flags, CPoint point);
  virtual void OnChar(UINT ch, UINT repeat, UINT flags);
  virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // A control's own look at a notification it sends (WM_NOTIFY, or WM_COMMAND
  // with the code in the high word of wParam), before its parent: TRUE
  // keeps it from the parent, with the answer in *result.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
  // Owner drawing of the control itself (its parent's WM_DRAWITEM comes here).
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);

  HWND m_hWnd = nullptr;
};

// The mouse: while a window holds the capture, the mouse's moves and button
// releases go to it wherever the pointer is.
CWnd *SetCapture(CWnd *wnd);
BOOL ReleaseCapture();
CWnd *GetCapture();
// The pointer's place in screen coordinates (as of the last mouse event).
BOOL GetCursorPos(LPPOINT point);
// The window under a screen point: the innermost of this program's shown
// windows and controls there (a control, not its parts), or null.
HWND WindowFromPoint(POINT point);
// The beep of a refused key or action (MB_OK, MB_ICONEXCLAMATION, ...); a
// test counts them with NxBeepCount.
BOOL MessageBeep(UINT type);
int NxBeepCount();
// Paints the window and its children now, into a picture nobody sees (what a
// screen update would do); tests and benchmarks use it. False without a window.
BOOL NxPaintWindowNow(CWnd *wnd);

// The program's main window (its frame); the first frame created becomes it.
CWnd *AfxGetMainWnd();
void NxSetMainWnd(CWnd *wnd);

// A window's client area to paint in, for the length of OnPaint: drawn into
// an image that goes to the screen when the DC is destroyed.
struct PAINTSTRUCT {
  RECT rcPaint;
};

class CPaintDC : public CDC {
public:
  explicit CPaintDC(CWnd *wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

private:
  CWnd *m_wnd;
};

// GetDC and ReleaseDC for the length of a scope.
class CClientDC : public CDC {
public:
  explicit CClientDC(CWnd *wnd);
};

// How modal windows run. A test installs a hook that answers them from a
// script (platform/test); without one a real modal loop runs, except on
// Qt's offscreen platform, where nobody could answer: there the window is
// refused at once (reported on standard error, result IDCANCEL).
class NxModalHook {
public:
  virtual ~NxModalHook() = default;
  // Called with the window shown and initialised; returns when the script
  // step is done. The window has ended by then or is ended as cancelled.
  virtual void RunModal(CWnd *wnd, UINT templateId) = 0;
};
void NxSetModalHook(NxModalHook *hook);
NxModalHook *NxGetModalHook();
// Runs wnd modally until done() (through the hook when one is installed).
// False when the modal could not run (refused or the program is quitting).
BOOL NxRunModal(CWnd *wnd, UINT templateId, bool (*done)(void *), void *context);

// Calls fn for every descendant window of parent (children of children
// included), depth first in creation order, until fn returns FALSE. FALSE
// when fn stopped the walk.
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam);
