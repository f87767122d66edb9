// Making controls, their texts and the messages program code sends them.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include <cstring>

#include "platform/qt/afxids.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/ctlinternal.h"
#include "platform/qt/firstpaint.h"
#include "platform/qt/notify.h"
#include "platform/qt/progressctrl.h"
#include "platform/qt/scrollbar.h"
#include "platform/qt/sliderctrl.h"
#include "platform/qt/treectrl.h"

namespace {

// An empty child window that the program paints.
class PaintWidget : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override
  {
    // A widget without a record, or a record without an owner object, paints nothing here.
    // Otherwise the owner's OnPaint does the whole painting.
    if (HWND h = NxRecOf(this); h && h->owner)
      h->owner->OnPaint();
  }
};

}  // namespace

// Allocates the wrapper class that matches kind. NX_CTL_CUSTOM and unknown kinds fall to a plain
// CWnd, just as NxCreateControl gives both a PaintWidget, so a new kind needs a case in both
// switches.
CWnd *NxMakeBuiltinWrapper(int kind)
{
  switch (kind) {
  case NX_CTL_STATIC: return new CStatic;
  case NX_CTL_EDIT: return new CEdit;
  case NX_CTL_BUTTON: return new CButton;
  case NX_CTL_LISTBOX: return new CListBox;
  case NX_CTL_COMBOBOX: return new CComboBox;
  case NX_CTL_ANIMATE: return new CAnimateCtrl;
  case NX_CTL_SPIN: return new CSpinButtonCtrl;
  case NX_CTL_LISTVIEW: return new CListCtrl;
  case NX_CTL_TREEVIEW: return new CTreeCtrl;
  case NX_CTL_PROGRESS: return new CProgressCtrl;
  case NX_CTL_TRACKBAR: return new CSliderCtrl;
  case NX_CTL_SCROLLBAR: return new CScrollBar;
  default: return new CWnd;
  }
}

// Builds the Qt widget for kind, sizes it, attaches a window record to it and only then hooks
// input and shows it. Returns null when the parent has no live window.
HWND NxCreateControl(CWnd *parent, int kind, UINT id, const char *caption, DWORD style, const RECT &rect)
{
  if (!parent || !parent->m_hWnd || !parent->m_hWnd->widget)
    return nullptr;
  NxEnsureGuiApp();
  QWidget *host = parent->m_hWnd->widget;
  QWidget *w = nullptr;
  // Set only by the list box, list view and tree view factories, whose mouse input goes to a
  // widget other than the control itself.
  QWidget *input = nullptr;
  switch (kind) {
  case NX_CTL_STATIC: {
    // Tested before the alignment, because SS_BITMAP shares its low bits with the text styles: 0xE
    // & 3 is 2, which would read as SS_RIGHT.
    if ((style & SS_TYPEMASK) == SS_BITMAP) {
      w = NxCreatePictureWidget(host);
      break;
    }
    auto *label = new QLabel(NxShownText(caption), host);
    // The low two bits alone choose the alignment, so flags above them do not disturb it:
    // SS_NOTIFY | SS_CENTER is 0x101, and 0x101 & 3 is 1, centred.
    label->setAlignment((style & 3) == SS_CENTER  ? Qt::AlignHCenter | Qt::AlignTop
                        : (style & 3) == SS_RIGHT ? Qt::AlignRight | Qt::AlignTop
                                                  : Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    w = label;
    break;
  }
  case NX_CTL_EDIT: w = NxCreateEditWidget(host, style, caption); break;
  case NX_CTL_BUTTON: w = NxCreateButtonWidget(host, style, caption); break;
  case NX_CTL_LISTBOX: w = NxCreateListBoxWidget(host, style, &input); break;
  case NX_CTL_COMBOBOX: w = NxCreateComboBoxWidget(host, style); break;
  case NX_CTL_LISTVIEW: w = NxCreateListViewWidget(host, style, &input); break;
  case NX_CTL_TREEVIEW: w = NxCreateTreeViewWidget(host, style, &input); break;
  case NX_CTL_ANIMATE: w = new QLabel(host); break;
  case NX_CTL_SPIN: w = NxCreateSpinWidget(host, style); break;
  case NX_CTL_PROGRESS: w = NxCreateProgressWidget(host, style); break;
  case NX_CTL_TRACKBAR: w = NxCreateTrackbarWidget(host, style); break;
  case NX_CTL_SCROLLBAR: w = NxCreateScrollBarWidget(host, style); break;
  case NX_CTL_CUSTOM:
  default: w = new PaintWidget(host); break;
  }
  int height = std::max(0, int(rect.bottom - rect.top));
  int droppedHeight = 0;
  if (kind == NX_CTL_COMBOBOX) {
    // A combo box's template height is that of the box with its list open.
    droppedHeight = height;
    // The closed box takes the height Qt suggests, whatever the template says. With top 10 and
    // bottom 110, droppedHeight keeps 100 for the record while the widget gets its size hint.
    height = w->sizeHint().height();
  }
  // An inverted rectangle gives a width of 0 rather than a negative one; height was clamped the
  // same way above.
  w->setGeometry(rect.left, rect.top, std::max(0, int(rect.right - rect.left)), height);
  // No help files ship with the programs, so a dialog's Help button (the
  // framework's own id; no program handles it) is greyed, never a dead click.
  if ((style & WS_DISABLED) || (kind == NX_CTL_BUTTON && id == UINT(ID_HELP)))
    w->setEnabled(false);
  auto &siblings = parent->m_hWnd->children;
  // Taken before the new control is attached, while the last child is still the control made
  // before it; NxSpinCreated needs that one as the possible buddy.
  HWND previous = siblings.empty() ? nullptr : siblings.back();
  HWND h = NxAttachWindow(w, nullptr, parent->m_hWnd, id, kind, style);
  // The record must hold the caption before NxShowFieldText runs, since that call fills a
  // single-line edit from h->text. For other controls it does nothing and returns false.
  h->text = caption ? caption : "";
  NxShowFieldText(h);
  h->droppedHeight = droppedHeight;
  NxHookInput(h, w);
  // The inner widget reports to the same record as the control, so input on either reaches one
  // window.
  if (input)
    NxHookInput(h, input);
  // Visibility follows NXS_HIDDEN, not WS_VISIBLE. A style in the WS_VISIBLE sense has to pass
  // through NxChildStyle first.
  if (!(style & NXS_HIDDEN))
    w->show();
  else
    w->hide();
  if (kind == NX_CTL_SPIN)
    NxSpinCreated(h, previous);
  return h;
}

// ---------------------------------------------------------------------------
// Text of windows and controls

void CWnd::SetWindowText(const char *text)
{
  HWND h = m_hWnd;
  if (!h || !h->widget)
    return;
  // Stored for every kind, before any widget is touched: NxShowFieldText reads it, and
  // GetWindowText returns it for all kinds but edits and combo boxes. A null text is stored as
  // empty.
  h->text = text ? text : "";
  // Top-level windows and windows that are not controls end here, with a new title and no
  // notification to the parent.
  if (h->topLevel || !h->kind) {
    h->widget->setWindowTitle(NxQStr(text));
    return;
  }
  // Stays in force until the function returns, so UserInput(h) is false both for the signals the
  // new text causes and during the NxNotifyParent call at the end.
  ProgramChange change(h);
  switch (h->kind) {
  case NX_CTL_STATIC:
    if (auto *label = qobject_cast<QLabel *>(h->widget)) {  // a picture control keeps its text unshown
      label->setText(NxShownText(text));
      // Drawn at once, as a static control draws a new text: a status line
      // set during a long load must show before the load ends.
      if (label->isVisible())
        NxPaintShownNow(label);
    }
    break;
  case NX_CTL_EDIT:
    // True means a single-line edit, now filled from the record; only a multi-line edit goes on to
    // the plain text widget.
    if (NxShowFieldText(h))
      break;
    if (auto *p = qobject_cast<QPlainTextEdit *>(h->widget))
      p->setPlainText(NxQStr(text));
    break;
  case NX_CTL_BUTTON:
    if (auto *b = qobject_cast<QAbstractButton *>(h->widget))
      b->setText(NxMnemonicText(text));
    else if (auto *g = qobject_cast<QGroupBox *>(h->widget))
      g->setTitle(NxMnemonicText(text));
    break;
  case NX_CTL_COMBOBOX:
    // A combo box without an edit field keeps its selection and shows no change; the text goes
    // only into the record.
    if (QComboBox *c = NxComboWidget(h); c && c->isEditable())
      c->setEditText(NxQStr(text));
    break;
  default: break;
  }
  NxNotifyParent(h, NX_TRIG_SET_WINDOW_TEXT);
}

// Edits and combo boxes are read from their widgets, because the user can change them after the
// program set a text; other windows return the text in the record. Returns the length, with text
// emptied first so that a missing window gives an empty string and 0.
int CWnd::GetWindowText(CString &text) const
{
  HWND h = m_hWnd;
  text.Empty();
  if (!h || !h->widget)
    return 0;
  if (h->kind == NX_CTL_EDIT) {
    // A single-line edit may return more than its widget shows, as the record can hold a text
    // longer than the edit's limit. False sends a multi-line edit to its widget.
    if (!NxFieldText(h, &text))
      if (auto *p = qobject_cast<QPlainTextEdit *>(h->widget))
        text = NxStdStr(p->toPlainText());
  } else if (h->kind == NX_CTL_COMBOBOX) {
    QComboBox *c = NxComboWidget(h);
    // With no edit field and no item selected (index -1) the text is empty.
    text = NxStdStr(c->isEditable() ? c->currentText() : (c->currentIndex() >= 0 ? c->currentText() : QString()));
  } else {
    text = CString(std::string_view(h->text));
  }
  return text.GetLength();
}

// Copies at most size - 1 characters and always ends them with a zero. With size 5 and the text
// "Options", the buffer gets "Opti" and the result is 4, not the full length.
int CWnd::GetWindowText(char *buffer, int size) const
{
  if (!buffer || size <= 0)
    return 0;
  CString s;
  GetWindowText(s);
  int n = std::min(s.GetLength(), size - 1);
  memcpy(buffer, s.GetString(), size_t(n));
  buffer[n] = 0;
  return n;
}

// Fetches the whole text to measure it, so the count leaves out the closing zero: a buffer for the
// complete text needs one more.
int CWnd::GetWindowTextLength() const
{
  CString s;
  return GetWindowText(s);
}

// ---------------------------------------------------------------------------
// Control messages

LRESULT NxControlMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
  // Messages are answered through the owner object, so a record without one gives 0 for every
  // message.
  CWnd *wnd = h ? h->owner : nullptr;
  if (!wnd)
    return 0;
  // The messages above WM_USER of the kinds that number theirs alike.
  if (h->kind == NX_CTL_PROGRESS)
    return NxProgressMessage(h, message, wParam, lParam);
  if (h->kind == NX_CTL_TRACKBAR)
    return NxTrackbarMessage(h, message, wParam, lParam);
  if (h->kind == NX_CTL_SCROLLBAR)
    return NxScrollBarMessage(h, message, wParam, lParam);
  // Each message only for the kind it belongs to (a program object that took
  // a control over derives from the kind's class).
  bool button = h->kind == NX_CTL_BUTTON && dynamic_cast<CButton *>(wnd);
  bool edit = h->kind == NX_CTL_EDIT && dynamic_cast<CEdit *>(wnd);
  // A message sent to the wrong kind of control is dropped with 0. For BM_GETCHECK that equals
  // BST_UNCHECKED, so a caller cannot tell the two apart.
  if (((message == BM_CLICK || message == BM_GETCHECK || message == BM_SETCHECK) && !button) ||
      ((message == EM_LIMITTEXT || message == EM_SETSEL) && !edit))
    return 0;
  switch (message) {
  case BM_CLICK: static_cast<CButton *>(wnd)->Click(); return 0;
  case BM_GETCHECK: return static_cast<CButton *>(wnd)->GetCheck();
  case BM_SETCHECK: static_cast<CButton *>(wnd)->SetCheck(int(wParam)); return 0;
  case EM_LIMITTEXT: static_cast<CEdit *>(wnd)->LimitText(int(wParam)); return 0;
  case EM_SETSEL: static_cast<CEdit *>(wnd)->SetSel(int(wParam), int(lParam)); return 0;
  // Picture and up-down messages are handled on the record rather than the owner object, so they
  // need no cast here.
  case STM_SETIMAGE:
  case STM_GETIMAGE: return NxPictureMessage(h, message, wParam, lParam);
  case UDM_SETRANGE:
  case UDM_GETRANGE:
  case UDM_SETPOS:
  case UDM_GETPOS:
  case UDM_SETBUDDY:
  case UDM_GETBUDDY:
  case UDM_SETRANGE32:
  case UDM_GETRANGE32:
  case UDM_SETPOS32:
  case UDM_GETPOS32: return NxSpinMessage(h, message, wParam, lParam);
  default: return 0;
  }
}
