#include "platform/qt/notify.h"

#include "platform/qt/scrollbar.h"
#include "platform/qt/sliderctrl.h"
#include "platform/qt/treectrl.h"

namespace {

constexpr int kPush = int(BS_PUSHBUTTON) + 1;
constexpr int kDefPush = int(BS_DEFPUSHBUTTON) + 1;
constexpr int kCheck = int(BS_CHECKBOX) + 1;
constexpr int kAutoCheck = int(BS_AUTOCHECKBOX) + 1;
constexpr int kRadio = int(BS_RADIOBUTTON) + 1;
constexpr int kAutoRadio = int(BS_AUTORADIOBUTTON) + 1;
constexpr int kOwnerDraw = int(BS_OWNERDRAW) + 1;

// Every rule that matches a control and a trigger fires, in this order; a
// trigger with no rule for the control is silent.
const NxNotifyRule kRules[] = {
    // Edits: text changes notify whoever made them, the program included:
    // first EN_UPDATE (the text is about to show), then EN_CHANGE.
    {NX_CTL_EDIT, 0, NX_TRIG_USER_TYPE, EN_UPDATE, 0},
    {NX_CTL_EDIT, 0, NX_TRIG_USER_TYPE, EN_CHANGE, 0},
    {NX_CTL_EDIT, 0, NX_TRIG_SET_WINDOW_TEXT, EN_UPDATE, 0},
    {NX_CTL_EDIT, 0, NX_TRIG_SET_WINDOW_TEXT, EN_CHANGE, 0},
    {NX_CTL_EDIT, 0, NX_TRIG_REPLACE_SEL, EN_UPDATE, 0},
    {NX_CTL_EDIT, 0, NX_TRIG_REPLACE_SEL, EN_CHANGE, 0},
    {NX_CTL_EDIT, 0, NX_TRIG_FOCUS_IN, EN_SETFOCUS, 0},
    {NX_CTL_EDIT, 0, NX_TRIG_FOCUS_OUT, EN_KILLFOCUS, 0},

    // Buttons: clicks notify, by the user or through Click; setting a check does not.
    {NX_CTL_BUTTON, kPush, NX_TRIG_USER_CLICK, BN_CLICKED, 0},
    {NX_CTL_BUTTON, kDefPush, NX_TRIG_USER_CLICK, BN_CLICKED, 0},
    {NX_CTL_BUTTON, kCheck, NX_TRIG_USER_CLICK, BN_CLICKED, 0},
    {NX_CTL_BUTTON, kAutoCheck, NX_TRIG_USER_CLICK, BN_CLICKED, 0},
    {NX_CTL_BUTTON, kRadio, NX_TRIG_USER_CLICK, BN_CLICKED, 0},
    {NX_CTL_BUTTON, kAutoRadio, NX_TRIG_USER_CLICK, BN_CLICKED, 0},
    {NX_CTL_BUTTON, kOwnerDraw, NX_TRIG_USER_CLICK, BN_CLICKED, 0},
    {NX_CTL_BUTTON, 0, NX_TRIG_CLICK_CALL, BN_CLICKED, 0},
    {NX_CTL_BUTTON, 0, NX_TRIG_SET_CHECK, NX_NO_NOTIFY, 0},
    {NX_CTL_BUTTON, 0, NX_TRIG_SET_WINDOW_TEXT, NX_NO_NOTIFY, 0},

    // List boxes notify only with LBS_NOTIFY, and only for the user's picks.
    {NX_CTL_LISTBOX, 0, NX_TRIG_USER_SELECT, LBN_SELCHANGE, LBS_NOTIFY},
    {NX_CTL_LISTBOX, 0, NX_TRIG_USER_DBLCLICK, LBN_DBLCLK, LBS_NOTIFY},
    {NX_CTL_LISTBOX, 0, NX_TRIG_FOCUS_IN, LBN_SETFOCUS, LBS_NOTIFY},
    {NX_CTL_LISTBOX, 0, NX_TRIG_FOCUS_OUT, LBN_KILLFOCUS, LBS_NOTIFY},
    {NX_CTL_LISTBOX, 0, NX_TRIG_USER_CHECK, CLBN_CHKCHANGE, 0},
    {NX_CTL_LISTBOX, 0, NX_TRIG_SET_CHECK, NX_NO_NOTIFY, 0},
    {NX_CTL_LISTBOX, 0, NX_TRIG_SET_CUR_SEL, NX_NO_NOTIFY, 0},
    {NX_CTL_LISTBOX, 0, NX_TRIG_SELECT_STRING, NX_NO_NOTIFY, 0},
    {NX_CTL_LISTBOX, 0, NX_TRIG_CHANGE_ITEMS, NX_NO_NOTIFY, 0},

    // Combo boxes: the user's picks and edits notify; the program's calls do
    // not. A pick changes the selection, then confirms it (CBN_SELENDOK).
    {NX_CTL_COMBOBOX, 0, NX_TRIG_USER_SELECT, CBN_SELCHANGE, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_USER_SELECT, CBN_SELENDOK, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_USER_TYPE, CBN_EDITCHANGE, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_USER_DROPDOWN, CBN_DROPDOWN, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_USER_CLOSEUP, CBN_CLOSEUP, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_FOCUS_IN, CBN_SETFOCUS, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_FOCUS_OUT, CBN_KILLFOCUS, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_SET_CUR_SEL, NX_NO_NOTIFY, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_SELECT_STRING, NX_NO_NOTIFY, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_SET_WINDOW_TEXT, NX_NO_NOTIFY, 0},
    {NX_CTL_COMBOBOX, 0, NX_TRIG_CHANGE_ITEMS, NX_NO_NOTIFY, 0},

    {NX_CTL_STATIC, 0, NX_TRIG_SET_WINDOW_TEXT, NX_NO_NOTIFY, 0},

    // List views: the user's clicks, keys and drags, and every change of an
    // item's state, whoever makes it (the program's SetItemState as well):
    // first the question (a non-zero answer keeps the old state), then the news.
    {NX_CTL_LISTVIEW, 0, NX_TRIG_STATE_ASK, LVN_ITEMCHANGING, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_STATE_CHANGED, LVN_ITEMCHANGED, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_USER_CLICK, NM_CLICK, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_USER_DBLCLICK, NM_DBLCLK, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_USER_RCLICK, NM_RCLICK, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_COLUMN_CLICK, LVN_COLUMNCLICK, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_BEGIN_DRAG, LVN_BEGINDRAG, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_GET_DISPINFO, LVN_GETDISPINFO, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_BEGIN_LABEL_EDIT, LVN_BEGINLABELEDIT, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_END_LABEL_EDIT, LVN_ENDLABELEDIT, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_INSERT_ITEM, LVN_INSERTITEM, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_DELETE_ITEM, LVN_DELETEITEM, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_DELETE_ALL, LVN_DELETEALLITEMS, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_USER_KEY, LVN_KEYDOWN, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_FOCUS_IN, NM_SETFOCUS, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_FOCUS_OUT, NM_KILLFOCUS, 0},
    {NX_CTL_LISTVIEW, 0, NX_TRIG_SET_WINDOW_TEXT, NX_NO_NOTIFY, 0},

    // Tree views: a change of the selection, by anyone, is asked and then
    // told; the user's expansions too (the program's Expand is silent).
    {NX_CTL_TREEVIEW, 0, NX_TRIG_SELECT_ASK, TVN_SELCHANGING, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_SELECT_CHANGED, TVN_SELCHANGED, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_EXPAND_ASK, TVN_ITEMEXPANDING, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_EXPANDED, TVN_ITEMEXPANDED, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_USER_CLICK, NM_CLICK, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_USER_DBLCLICK, NM_DBLCLK, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_USER_RCLICK, NM_RCLICK, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_BEGIN_DRAG, TVN_BEGINDRAG, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_DELETE_ITEM, TVN_DELETEITEM, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_GET_DISPINFO, TVN_GETDISPINFO, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_BEGIN_LABEL_EDIT, TVN_BEGINLABELEDIT, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_END_LABEL_EDIT, TVN_ENDLABELEDIT, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_USER_KEY, TVN_KEYDOWN, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_FOCUS_IN, NM_SETFOCUS, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_FOCUS_OUT, NM_KILLFOCUS, 0},
    {NX_CTL_TREEVIEW, 0, NX_TRIG_INSERT_ITEM, NX_NO_NOTIFY, 0},

    // Up-down controls: each step of the user is asked first (a non-zero
    // answer refuses it); the program's SetPos and SetRange are silent (the
    // buddy's own EN_CHANGE follows a new text, as for any SetWindowText).
    {NX_CTL_SPIN, 0, NX_TRIG_USER_STEP, UDN_DELTAPOS, 0},
    {NX_CTL_SPIN, 0, NX_TRIG_SET_POS, NX_NO_NOTIFY, 0},

    // Progress bars only show what the program sets.
    {NX_CTL_PROGRESS, 0, NX_TRIG_SET_POS, NX_NO_NOTIFY, 0},

    // Trackbars move with the user and tell the parent after the move; a
    // drag tells each move of the thumb, then where it was let go, then the
    // end; an arrow key or a click on the track tells its step, and the end
    // follows when the button comes up (at once for a key).
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_LINE_UP, TB_LINEUP, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_LINE_DOWN, TB_LINEDOWN, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_PAGE_UP, TB_PAGEUP, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_PAGE_DOWN, TB_PAGEDOWN, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_TO_TOP, TB_TOP, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_TO_BOTTOM, TB_BOTTOM, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_TRACK, TB_THUMBTRACK, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_DROP, TB_THUMBPOSITION, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_DROP, TB_ENDTRACK, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_USER_RELEASE, TB_ENDTRACK, 0},
    {NX_CTL_TRACKBAR, 0, NX_TRIG_SET_POS, NX_NO_NOTIFY, 0},

    // Scroll bars ask their parent to move: the thumb stays where the
    // program's SetScrollPos puts it (while dragged it follows the mouse).
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_LINE_UP, SB_LINEUP, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_LINE_DOWN, SB_LINEDOWN, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_PAGE_UP, SB_PAGEUP, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_PAGE_DOWN, SB_PAGEDOWN, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_TO_TOP, SB_TOP, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_TO_BOTTOM, SB_BOTTOM, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_TRACK, SB_THUMBTRACK, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_DROP, SB_THUMBPOSITION, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_DROP, SB_ENDSCROLL, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_USER_RELEASE, SB_ENDSCROLL, 0},
    {NX_CTL_SCROLLBAR, 0, NX_TRIG_SET_POS, NX_NO_NOTIFY, 0},

    {0, 0, 0, 0, 0},
};

}  // namespace

const NxNotifyRule *NxNotifyRules() { return kRules; }

bool NxKindNotifiesByWmNotify(int kind)
{
  return kind == NX_CTL_LISTVIEW || kind == NX_CTL_TREEVIEW || kind == NX_CTL_SPIN;
}

bool NxKindNotifiesByScroll(int kind) { return kind == NX_CTL_TRACKBAR || kind == NX_CTL_SCROLLBAR; }

int NxNotifyCodes(int kind, DWORD style, int trigger, UINT *codes, int max)
{
  int buttonType = kind == NX_CTL_BUTTON ? int(style & BS_TYPEMASK) + 1 : 0;
  int count = 0;
  for (const NxNotifyRule *r = kRules; r->kind; ++r) {
    if (r->kind != kind || r->trigger != trigger || r->code == NX_NO_NOTIFY)
      continue;
    if (r->buttonType && r->buttonType != buttonType)
      continue;
    if ((style & r->requiredStyle) != r->requiredStyle)
      continue;
    if (codes && count < max)
      codes[count] = r->code;
    ++count;
  }
  return count;
}
