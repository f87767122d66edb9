// Which calls fire which control notification. Every control takes its
// notifications from this one table, so that program code can rely on them
// the way it relies on the system's: a program's own SetWindowText on an
// edit notifies EN_UPDATE and EN_CHANGE, while SetCheck, SetCurSel and
// SelectString change the control silently; user input notifies.
#pragma once

#include "platform/core/basetypes.h"

enum NxNotifyTrigger : int {
  NX_TRIG_USER_CLICK = 1,   // the user clicks the control
  NX_TRIG_USER_DBLCLICK,    // the user double-clicks an item
  NX_TRIG_USER_TYPE,        // the user edits the text
  NX_TRIG_USER_SELECT,      // the user picks an item
  NX_TRIG_USER_DROPDOWN,    // the user opens a combo box's list
  NX_TRIG_USER_CLOSEUP,     // the list closes again
  NX_TRIG_FOCUS_IN,         // the control gets the focus
  NX_TRIG_FOCUS_OUT,        // and loses it
  NX_TRIG_SET_WINDOW_TEXT,  // the program's SetWindowText / SetDlgItemText
  NX_TRIG_REPLACE_SEL,      // CEdit::ReplaceSel
  NX_TRIG_SET_CHECK,        // CButton::SetCheck, CheckDlgButton, CheckRadioButton
  NX_TRIG_CLICK_CALL,       // CButton::Click (BM_CLICK)
  NX_TRIG_SET_CUR_SEL,      // SetCurSel, SetSel
  NX_TRIG_SELECT_STRING,    // SelectString
  NX_TRIG_CHANGE_ITEMS,     // AddString, InsertString, DeleteString, ResetContent
  NX_TRIG_USER_CHECK,       // the user toggles an item's check in a check list box
  // Common controls (their notifications travel as WM_NOTIFY).
  NX_TRIG_USER_RCLICK,       // the user clicks with the right button
  NX_TRIG_COLUMN_CLICK,      // the user clicks a column header
  NX_TRIG_BEGIN_DRAG,        // the user starts dragging an item
  NX_TRIG_GET_DISPINFO,      // the control needs a text or image the parent keeps
  NX_TRIG_STATE_ASK,         // an item's state is about to change (by anyone); non-zero refuses
  NX_TRIG_STATE_CHANGED,     // and has changed
  NX_TRIG_INSERT_ITEM,       // InsertItem
  NX_TRIG_DELETE_ITEM,       // an item goes (DeleteItem, or each of DeleteAllItems)
  NX_TRIG_DELETE_ALL,        // DeleteAllItems; non-zero: no notice per item
  NX_TRIG_USER_KEY,          // a key pressed in the control
  NX_TRIG_SELECT_ASK,        // a tree's selection is about to change (by anyone); non-zero refuses
  NX_TRIG_SELECT_CHANGED,    // and has changed
  NX_TRIG_EXPAND_ASK,        // the user is about to expand or collapse an item; non-zero refuses
  NX_TRIG_EXPANDED,          // and it happened
  NX_TRIG_USER_STEP,         // the user steps a spin's position; non-zero refuses
  NX_TRIG_SET_POS,           // SetPos, SetRange (spins, progress bars, trackbars, scroll bars)
  NX_TRIG_BEGIN_LABEL_EDIT,  // a label edit is about to start (EditLabel or the user); non-zero refuses
  NX_TRIG_END_LABEL_EDIT,    // the label edit ended (the text, or null when cancelled)
  // Trackbars and scroll bars (their notifications travel as WM_HSCROLL or WM_VSCROLL).
  NX_TRIG_USER_LINE_UP,    // an arrow (or arrow key) towards the lower end
  NX_TRIG_USER_LINE_DOWN,  // and towards the upper end
  NX_TRIG_USER_PAGE_UP,    // a click on the track before the thumb (or Page Up)
  NX_TRIG_USER_PAGE_DOWN,  // after it (or Page Down)
  NX_TRIG_USER_TO_TOP,     // Home
  NX_TRIG_USER_TO_BOTTOM,  // End
  NX_TRIG_USER_TRACK,      // the user drags the thumb
  NX_TRIG_USER_DROP,       // and lets it go
  NX_TRIG_USER_RELEASE,    // the mouse button comes up after an arrow or track click
};

// Which controls a rule is for: a control kind (controls.h) narrowed by a
// button type for buttons (BS_ value + 1; 0 for any).
struct NxNotifyRule {
  int kind;
  int buttonType;  // 0: any; else BS_ type + 1
  int trigger;
  UINT code;            // NX_NO_NOTIFY: the call is silent
  DWORD requiredStyle;  // the control must have these style bits (LBS_NOTIFY, SS_NOTIFY)
};

enum : UINT { NX_NO_NOTIFY = 0xFFFFFFFF };

// The table, ended by a rule of kind 0. One call may fire several codes
// (an edit's EN_UPDATE, then EN_CHANGE): every rule that matches the control
// and the trigger fires, in table order; a trigger without a rule for the
// control, or with only NX_NO_NOTIFY rules, is silent.
const NxNotifyRule *NxNotifyRules();
// Whether a control kind notifies with WM_NOTIFY (the common controls) rather
// than with WM_COMMAND.
bool NxKindNotifiesByWmNotify(int kind);
// Whether a control kind notifies with WM_HSCROLL or WM_VSCROLL (trackbars and
// scroll bars: the table's code is the scroll code).
bool NxKindNotifiesByScroll(int kind);
// The codes that trigger fires on a control of kind and style, in order:
// their count (at most max are stored).
int NxNotifyCodes(int kind, DWORD style, int trigger, UINT *codes, int max);
