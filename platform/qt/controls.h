// The controls of dialogs: static texts, edits, buttons (push, check, radio,
// group box), list boxes and combo boxes (owner-drawn too) and the animation
// control (the up-down control is in spinctrl.h). Each is a CWnd over a Qt widget; program
// calls on them notify the parent only where the notification table says so.
#pragma once

#include "platform/qt/spinctrl.h"
#include "platform/qt/window.h"

// Control kinds of dialog templates.
enum NxControlKind : int {
  NX_CTL_STATIC = 1,
  NX_CTL_EDIT,
  NX_CTL_BUTTON,  // push button, check box, radio button or group box, by style
  NX_CTL_LISTBOX,
  NX_CTL_COMBOBOX,
  NX_CTL_ANIMATE,
  NX_CTL_SPIN,
  NX_CTL_CUSTOM,     // an empty child window a program subclasses and paints
  NX_CTL_LISTVIEW,   // CListCtrl (listctrl.h)
  NX_CTL_TREEVIEW,   // CTreeCtrl (treectrl.h)
  NX_CTL_PROGRESS,   // CProgressCtrl (progressctrl.h)
  NX_CTL_TRACKBAR,   // CSliderCtrl (sliderctrl.h)
  NX_CTL_SCROLLBAR,  // CScrollBar (scrollbar.h)
};

// Static styles.
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_BITMAP = 0xE;  // a picture control: shows its bitmap at the top left
inline constexpr DWORD SS_TYPEMASK = 0x1F;
inline constexpr DWORD SS_NOTIFY = 0x100;
inline constexpr DWORD SS_SUNKEN = 0x1000;
// Edit styles.
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_UPPERCASE = 0x8;
inline constexpr DWORD ES_LOWERCASE = 0x10;
inline constexpr DWORD ES_PASSWORD = 0x20;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;
// Button styles (the low four bits are the button type).
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_3STATE = 0x5;
inline constexpr DWORD BS_AUTO3STATE = 0x6;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
// Painted by the button object's DrawItem (ODT_BUTTON; ODS_SELECTED while
// pressed, ODS_FOCUS with the focus, ODS_DISABLED); clicks notify as a push button's.
inline constexpr DWORD BS_OWNERDRAW = 0xB;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD BS_LEFTTEXT = 0x20;
// List box styles.
inline constexpr DWORD LBS_NOTIFY = 0x1;
inline constexpr DWORD LBS_SORT = 0x2;
inline constexpr DWORD LBS_MULTIPLESEL = 0x8;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x10;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x20;
inline constexpr DWORD LBS_HASSTRINGS = 0x40;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x100;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x800;
// Combo box styles.
inline constexpr DWORD CBS_SIMPLE = 0x1;
inline constexpr DWORD CBS_DROPDOWN = 0x2;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x10;
inline constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x20;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x40;
inline constexpr DWORD CBS_SORT = 0x100;
inline constexpr DWORD CBS_HASSTRINGS = 0x200;
// Animation control styles.
inline constexpr DWORD ACS_CENTER = 0x1;
inline constexpr DWORD ACS_TRANSPARENT = 0x2;
inline constexpr DWORD ACS_AUTOPLAY = 0x4;

// Button states.
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };
// List and combo results.
enum : int { LB_ERR = -1, LB_ERRSPACE = -2, CB_ERR = -1, CB_ERRSPACE = -2 };

// Notification codes (the high word of WM_COMMAND's wParam).
enum : UINT {
  BN_CLICKED = 0,
  BN_DOUBLECLICKED = 5,
  EN_SETFOCUS = 0x100,
  EN_KILLFOCUS = 0x200,
  EN_CHANGE = 0x300,
  EN_UPDATE = 0x400,
  EN_MAXTEXT = 0x501,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
  LBN_SETFOCUS = 4,
  LBN_KILLFOCUS = 5,
  CBN_SELCHANGE = 1,
  CBN_DBLCLK = 2,
  CBN_SETFOCUS = 3,
  CBN_KILLFOCUS = 4,
  CBN_EDITCHANGE = 5,
  CBN_DROPDOWN = 7,
  CBN_CLOSEUP = 8,
  CBN_SELENDOK = 9,
  STN_CLICKED = 0,
  CLBN_CHKCHANGE = 40,
};

// Messages of controls that program code sends.
enum : UINT {
  BM_GETCHECK = 0x00F0,
  BM_SETCHECK = 0x00F1,
  BM_CLICK = 0x00F5,
  EM_LIMITTEXT = 0x00C5,
  EM_SETSEL = 0x00B1,
  STM_SETIMAGE = 0x0172,
  STM_GETIMAGE = 0x0173,
};

// Image kinds of STM_SETIMAGE and STM_GETIMAGE.
enum : UINT { IMAGE_BITMAP = 0 };

// A static text, or with SS_BITMAP a picture control. A picture control
// paints in OnPaint: the base handler (Default) draws the bitmap at the top
// left of the client area; a subclass may paint it its own way.
class CStatic : public CWnd {
public:
  // The bitmap shown (borrowed: the caller keeps it alive); the previous one.
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
};

class CEdit : public CWnd {
public:
  void LimitText(int maxChars = 0);
  int GetLimitText() const;
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int &start, int &end) const;
  void ReplaceSel(const char *text, BOOL canUndo = FALSE);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  void SetPasswordChar(char ch);
};

class CButton : public CWnd {
public:
  int GetCheck() const;
  void SetCheck(int state);
  UINT GetState() const;
  // Presses the button as a click would (notifies BN_CLICKED).
  void Click();
};

class CListBox : public CWnd {
public:
  // Width in pixels the list scrolls across; texts no longer elide once one
  // is set. 0 until set.
  int GetHorizontalExtent() const;
  void SetHorizontalExtent(int extent);
  int GetCount() const;
  int AddString(const char *text);
  // Many items at once: the list ends as AddString and SetItemData of each
  // entry in turn would leave it (order, sorted or not, data and selection),
  // but the view hears of one insertion rather than one per item. The count
  // of items afterwards; LB_ERR without a window.
  struct Entry {
    const char *text;
    uintptr_t data;
  };
  int AddStrings(const Entry *entries, int count);
  int InsertString(int index, const char *text);
  int DeleteString(int index);
  void ResetContent();
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetSel(int index) const;
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  int GetSelItems(int max, int *items) const;
  int GetText(int index, CString &text) const;
  int GetTextLen(int index) const;
  int FindString(int startAfter, const char *prefix) const;
  int FindStringExact(int startAfter, const char *text) const;
  int SelectString(int startAfter, const char *prefix);
  int SetItemData(int index, uintptr_t data);
  uintptr_t GetItemData(int index) const;
  int SetItemDataPtr(int index, void *data) { return SetItemData(index, uintptr_t(data)); }
  void *GetItemDataPtr(int index) const { return reinterpret_cast<void *>(GetItemData(index)); }
  int GetTopIndex() const;
  int SetTopIndex(int index);
  int SetItemHeight(int index, UINT height);
  int GetItemHeight(int index) const;
  int GetItemRect(int index, LPRECT rect) const;
  // The item at a client point; outside set when the point is below the last item.
  UINT ItemFromPoint(CPoint point, BOOL &outside) const;
  // Repaints one item.
  void InvalidateItem(int index);
};

// A list box with a check box before each item: the layer draws the check
// box, then the item's DrawItem draws the rest of the row after it. A click
// on the check box or the space bar toggles the check (CLBN_CHKCHANGE).
class CCheckListBox : public CListBox {
public:
  int GetCheck(int index) const;
  // Silent, like the other program calls that set a state.
  void SetCheck(int index, int state);
  // The checks of count items from first on, with one repaint: a list of
  // thousands filled in time linear in its items.
  void SetChecks(int first, const int *states, int count);
  // Width of the check column at the left of each item.
  static constexpr int kCheckWidth = 17;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnChar(UINT ch, UINT repeat, UINT flags) override;
};

class CComboBox : public CWnd {
public:
  int GetCount() const;
  int AddString(const char *text);
  int InsertString(int index, const char *text);
  int DeleteString(int index);
  void ResetContent();
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetLBText(int index, CString &text) const;
  int GetLBTextLen(int index) const;
  int FindString(int startAfter, const char *prefix) const;
  int FindStringExact(int startAfter, const char *text) const;
  int SelectString(int startAfter, const char *prefix);
  int SetItemData(int index, uintptr_t data);
  uintptr_t GetItemData(int index) const;
  int SetItemDataPtr(int index, void *data) { return SetItemData(index, uintptr_t(data)); }
  void *GetItemDataPtr(int index) const { return reinterpret_cast<void *>(GetItemData(index)); }
  int SetItemHeight(int index, UINT height);
  int GetItemHeight(int index) const;
  int GetDroppedWidth() const;
  int SetDroppedWidth(UINT width);
  void GetDroppedControlRect(LPRECT rect) const;
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  BOOL LimitText(int maxChars);
  // Width in pixels the drop-down list scrolls across; texts no longer
  // elide once one is set. 0 until set.
  int GetHorizontalExtent() const;
  void SetHorizontalExtent(UINT extent);
};

// Plays nothing: no clip decoder is built in, and Open fails for any clip,
// which leaves the control empty (the windows that hold one work without it).
class CAnimateCtrl : public CWnd {
public:
  BOOL Open(const char *fileName);
  BOOL Play(UINT from, UINT to, UINT repeat);
  BOOL Stop();
  BOOL Close();
};

// Creates control id of kind in parent at rect (client pixels), as a dialog
// template would; the layer's wrapper of the right class handles it.
HWND NxCreateControl(CWnd *parent, int kind, UINT id, const char *caption, DWORD style, const RECT &rect);
