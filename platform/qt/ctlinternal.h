// What the control families of the layer share: telling program calls from
// user input, owner drawing, string look-ups, and the widget each family
// stands on. Declares Qt types only by name.
#pragma once

#include <algorithm>

#include "platform/qt/controls.h"
#include "platform/qt/wininternal.h"

class CImageList;
class QAbstractItemDelegate;
class QImage;
class QComboBox;
class QListWidget;
class QPainter;
class QRect;
class QString;
template <typename T> class QList;
class QWidget;

// The program's key code for a Qt key (0 for keys it has none for).
UINT NxVirtualKey(int qtKey);

// Marks a program call on a control, so that the widget's signals it causes
// are not taken for user input.
struct ProgramChange {
  HWND h;
  explicit ProgramChange(HWND rec) : h(rec)
  {
    if (h)
      ++h->programChange;
  }
  ~ProgramChange()
  {
    if (h)
      --h->programChange;
  }
  ProgramChange(const ProgramChange &) = delete;
  ProgramChange &operator=(const ProgramChange &) = delete;
};

inline bool UserInput(HWND h) { return h && h->programChange == 0; }
inline int ButtonType(HWND h) { return h ? int(h->style & BS_TYPEMASK) : -1; }
inline bool IsRadio(int type) { return type == int(BS_RADIOBUTTON) || type == int(BS_AUTORADIOBUTTON); }
inline bool IsCheck(int type)
{
  return type == int(BS_CHECKBOX) || type == int(BS_AUTOCHECKBOX) || type == int(BS_3STATE) ||
         type == int(BS_AUTO3STATE);
}

QListWidget *NxListWidget(HWND h);
// The window of a picture control (SS_BITMAP) and its STM_ messages.
QWidget *NxCreatePictureWidget(QWidget *host);
LRESULT NxPictureMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
QComboBox *NxComboWidget(HWND h);

// Owner-drawn items: the owner's DrawItem paints row into target; its
// MeasureItem (or the fixed height) gives a row's height.
void NxDrawOwnerItem(HWND h, QPainter *painter, const QRect &target, int row, UINT state);
int NxMeasureOwnerItem(HWND h, int row, int width);
// A delegate that paints a list's or combo box's items through the owner.
QAbstractItemDelegate *NxMakeOwnerDrawDelegate(QWidget *control);

// The first text after startAfter (wrapping round) that starts with text, or
// equals it when exact, ignoring case; LB_ERR for none.
int NxFindText(const QList<QString> &texts, int startAfter, const char *text, bool exact);

// The widgets of the families, made in host for a control of style; input
// gets the widget that takes the mouse when it is not the control itself.
QWidget *NxCreateEditWidget(QWidget *host, DWORD style, const char *caption);
// A single-line edit shows the text its record holds as the program set it
// (h->text): the widget is given the start of it, within the edit's limit,
// and until anything changes the widget the edit reads back the whole text.
// False when h is not a single-line edit.
bool NxShowFieldText(HWND h);
// A single-line edit's text as the program reads it back; false when h is
// not one.
bool NxFieldText(HWND h, CString *text);
QWidget *NxCreateButtonWidget(QWidget *host, DWORD style, const char *caption);
QWidget *NxCreateListBoxWidget(QWidget *host, DWORD style, QWidget **input);
QWidget *NxCreateComboBoxWidget(QWidget *host, DWORD style);
QWidget *NxCreateListViewWidget(QWidget *host, DWORD style, QWidget **input);
// A list view's style changed (ModifyStyle): the view lays itself out again.
void NxListStyleChanged(HWND h, DWORD before);
// The label edits of lists and trees, ended as the user would (text null: cancelled).
BOOL NxListEndLabelEdit(HWND h, const char *text);
BOOL NxTreeEndLabelEdit(HWND h, const char *text);
BOOL NxListLabelEditText(HWND h, CString *text);
BOOL NxTreeLabelEditText(HWND h, CString *text);
QWidget *NxCreateTreeViewWidget(QWidget *host, DWORD style, QWidget **input);
QWidget *NxCreateSpinWidget(QWidget *host, DWORD style);
// A new up-down control next to previous, the control made just before it
// (its buddy with UDS_AUTOBUDDY); its UDM_ messages.
void NxSpinCreated(HWND spin, HWND previous);
LRESULT NxSpinMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
QWidget *NxCreateProgressWidget(QWidget *host, DWORD style);
LRESULT NxProgressMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
QWidget *NxCreateTrackbarWidget(QWidget *host, DWORD style);
LRESULT NxTrackbarMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
QWidget *NxCreateScrollBarWidget(QWidget *host, DWORD style);
LRESULT NxScrollBarMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// Where the user clicks a part of a trackbar or scroll bar, in its own
// coordinates: SB_LINEUP / SB_LINEDOWN (a scroll bar's arrows), SB_PAGEUP /
// SB_PAGEDOWN (the track before or after the thumb), SB_THUMBTRACK (the
// thumb), SB_THUMBPOSITION (the thumb's centre were it at value). False
// when the control has no such part now.
bool NxThumbPartPoint(HWND h, UINT part, int value, int *x, int *y);

// The style of a control a program creates with Create: hidden unless WS_VISIBLE.
inline DWORD NxChildStyle(DWORD style) { return (style & ~WS_VISIBLE) | ((style & WS_VISIBLE) ? 0 : NXS_HIDDEN); }

// Image i of list (ARGB, transparent where the mask was), or null.
const QImage *NxImageListImage(const CImageList *list, int image);
// Appends a picture of the list's size (drag images made by the controls).
int NxImageListAppend(CImageList *list, const QImage &picture);
