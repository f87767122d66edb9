// What stands behind a window handle, shared by the window, control, dialog,
// sheet and frame code of the layer. Names Qt types only by declaration.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/window.h"

class QAbstractScrollArea;
class QWidget;
class QString;
class QFont;
class QObject;
class QEvent;
class QPainter;
class QImage;
class QPoint;
class QRect;

struct NxWindowRec {
  QWidget *widget = nullptr;
  CWnd *owner = nullptr;          // the object handling the window now
  std::unique_ptr<CWnd> builtin;  // the layer's own wrapper, for controls
  NxWindowRec *parent = nullptr;
  std::vector<NxWindowRec *> children;  // in creation (template) order
  UINT id = 0;
  int kind = 0;  // NxControlKind, or 0 for a window
  DWORD style = 0;
  DWORD exStyle = 0;         // CreateEx's extended styles
  std::string text;          // texts as set (mnemonic '&' kept)
  int programChange = 0;     // >0 while a program call changes the control
  bool wantDefault = false;  // a handler asked for the normal handling
  // A mouse button event being handled: Default() gives it to the widget at
  // once, so that the handler sees its effect (a tab selected) afterwards.
  QObject *pendingTarget = nullptr;
  QEvent *pendingEvent = nullptr;
  bool defaulted = false;
  int itemHeight = 0;  // owner-drawn items: a fixed height (0: ask MeasureItem)
  int droppedWidth = 0;
  int droppedHeight = 0;  // combo boxes: height with the list open
  int limitText = 0;
  // A single-line edit that shows the start of `text` as the program set it,
  // changed by nobody since: it reads back as `text`, whole and byte for byte.
  bool fieldHoldsText = false;
  bool secret = false;  // a field that took a secret: its text is wiped when it goes
  bool topLevel = false;
  bool sizeNotices = false;  // a top-level dialog: its resizes reach OnSize
  std::unique_ptr<CFont> font;            // GetFont's answer, made on first use
  int scrollRight = 0, scrollBottom = 0;  // scroll bars taking room from the client area
};

// The record a widget belongs to (null for none or a destroyed one).
NxWindowRec *NxRecOf(const QWidget *w);
// Makes a record for widget, handled by owner (or a builtin wrapper when
// owner is null), as a child of parent.
HWND NxAttachWindow(QWidget *widget, CWnd *owner, HWND parent, UINT id, int kind, DWORD style);
// Destroys a window and its children: OnDestroy, handles cleared, widgets
// scheduled for deletion.
void NxDestroyWindow(HWND h);
// Wipes the text of a field marked secret (secretfield.cpp).
void NxWipeSecretRec(HWND h);
// Sends WM_COMMAND with code to the control's parent when the notification
// table says trigger notifies.
void NxNotifyParent(HWND control, int trigger);
// Sends WM_NOTIFY with hdr (its code set from the table) to the control's
// parent for each code trigger fires, after the control's own
// OnChildNotify; returns the last answer.
LRESULT NxNotifyOwner(HWND control, int trigger, NMHDR *hdr);
// The capture goes when its window does.
void NxForgetCapture(HWND h);
// The window holding the capture, or null.
HWND NxCaptureRec();
// Messages of controls (BM_CLICK, EM_LIMITTEXT, UDM_SETRANGE, ...).
LRESULT NxControlMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// The wrapper object of the right class for a control kind.
CWnd *NxMakeBuiltinWrapper(int kind);
// Installs the input hooks (mouse, keys, focus, close) on a window's widget.
void NxHookInput(HWND h, QWidget *inputWidget);
// The font a template's controls are drawn with (the system's sans-serif at
// the template's size) and its dialog units in pixels.
QFont NxDialogFont(const char *face, int pointSize);
int NxDialogBaseX(const char *face, int pointSize);
int NxDialogBaseY(const char *face, int pointSize);
QString NxQStr(const char *text);
CString NxStdStr(const QString &s);
// The text shown for a caption: "&&" shows one '&', a single '&' (a mnemonic
// mark) is dropped.
QString NxShownText(const char *text);
// A caption for a Qt widget that reads mnemonic marks itself (buttons, group
// boxes, tabs): its '&' and "&&" mean there what they mean here.
QString NxMnemonicText(const char *text);
// The child of h with control id (depth-first), or null.
NxWindowRec *NxFindChild(NxWindowRec *h, UINT id);

struct NxDlgTemplate;
// Creates the window of template t for owner: a top-level window (child
// false) or a child window of parent (property pages). Null on failure.
HWND NxCreateDialogWindow(CWnd *owner, const NxDlgTemplate *t, CWnd *parent, bool child);
// The pixel size of a template's window (its laid-out size for a template without one).
CSize NxTemplatePixelSize(const NxDlgTemplate *t);
// Whether the layer lays t out from its controls (and again when resized).
bool NxTemplateLaidOut(const NxDlgTemplate *t);
// Lets a person resize the top-level dialog h with the mouse: a size grip in
// its bottom right corner, and no smaller than it is now.
void NxMakeDialogResizable(HWND h);

// A widget that paints through its window's OnPaint (plain windows and
// dialogs: what a handler draws with a CPaintDC shows).
QWidget *NxNewPaintedWidget(QWidget *parent);
// The property of a painted widget that draws its own dialog frame: a
// dialog of its own with DS_MODALFRAME and no caption, which the window
// manager gives no frame.
inline constexpr const char kNxDrawsDialogFrame[] = "nxDrawsDialogFrame";

// Paints a control through its handler's OnPaint: the control's own picture
// (native, client coordinates) goes on target (a widget at targetOffset in
// client coordinates) when the handler asks for the normal handling, and a
// paint DC made after that starts from it, so a handler can draw on top.
void NxPaintControl(HWND h, QPainter &target, const QPoint &targetOffset, const QRect &clientPart,
                    const QImage &native);
// The same for a scroll area's viewport: paintNative draws the control's own
// picture (in viewport coordinates) into an image the size of the area,
// which then goes through the handler as above; dirty is the viewport's part.
void NxPaintViewportControl(HWND h, QAbstractScrollArea *area, QPainter &target, const QRect &dirty,
                            const std::function<void(QPainter &)> &paintNative);
