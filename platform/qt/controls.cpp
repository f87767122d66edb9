/*
 * Builds Windows-style controls from Qt widgets and carries the program's calls over to them.
 * NxCreateControl makes the widget, attaches a record to it and hooks its input; later the wrapper
 * methods reach the widget through m_hWnd, and Qt handlers find the record again with NxRecOf.
 * User actions come in as Qt signals and go out through NxNotifyParent, while program calls raise
 * programChange on the record so that the signals they cause are not taken for input. Owner-drawn
 * rows pass through a delegate to the owner's DrawItem, which paints into an image.
 */
#include "platform/qt/controls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QWidget>

#include <cstring>

#include "platform/qt/cdcinternal.h"
#include "platform/qt/notify.h"
#include "platform/qt/wininternal.h"

namespace {

// Marks a program call on a control, so that the widget's signals it causes
// are not taken for user input.
struct ProgramChange {
  HWND h;
  // A count, not a flag, so that a marked call made during another marked call does not end the
  // outer mark: 0, 1, 2, 1, 0.
  explicit ProgramChange(HWND rec) : h(rec)
  {
    if (h)
      ++h->programChange;
  }
  // Runs on early returns too, as in SetCurSel. The record has to outlive the guard.
  ~ProgramChange()
  {
    if (h)
      --h->programChange;
  }
};

// A missing record counts as no user input, so a signal handler that finds none stays quiet.
bool UserInput(HWND h) { return h && h->programChange == 0; }
// The -1 for a null record matches none of the button types.
int ButtonType(HWND h) { return h ? int(h->style & BS_TYPEMASK) : -1; }
bool IsRadio(int type) { return type == int(BS_RADIOBUTTON) || type == int(BS_AUTORADIOBUTTON); }
bool IsCheck(int type)
{
  return type == int(BS_CHECKBOX) || type == int(BS_AUTOCHECKBOX) || type == int(BS_3STATE) ||
         type == int(BS_AUTO3STATE);
}

QListWidget *List(HWND h) { return h ? qobject_cast<QListWidget *>(h->widget) : nullptr; }
QComboBox *Combo(HWND h) { return h ? qobject_cast<QComboBox *>(h->widget) : nullptr; }

// The other automatic radio buttons of a button's group: from the control
// with WS_GROUP at or before it up to the next control with WS_GROUP.
std::vector<HWND> RadioGroup(HWND button)
{
  // With siblings A (WS_GROUP), B, C (WS_GROUP), D, a call for B walks back to A and collects A
  // and B, stopping at C; a call for D gives C and D. The button itself is in the result, so the
  // caller has to skip it.
  std::vector<HWND> group;
  if (!button || !button->parent)
    return group;
  auto &siblings = button->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), button);
  if (it == siblings.end())
    return group;
  size_t at = size_t(it - siblings.begin()), first = at;
  // Without a WS_GROUP before the button the walk ends at the first sibling.
  while (first > 0 && !(siblings[first]->style & WS_GROUP))
    --first;
  for (size_t i = first; i < siblings.size(); ++i) {
    // The first control may carry WS_GROUP itself, so the test for the next group begins one
    // later.
    if (i > first && (siblings[i]->style & WS_GROUP))
      break;
    // Controls of other kinds inside the group are passed over but do not end it.
    if (siblings[i]->kind == NX_CTL_BUTTON && ButtonType(siblings[i]) == int(BS_AUTORADIOBUTTON))
      group.push_back(siblings[i]);
  }
  return group;
}

// The row is painted into an image of its own size, filled with the window colour, and then copied
// to the target. DrawItem therefore gets a rectangle that starts at 0,0, wherever the row lies in
// the list. Without an owner nothing is drawn.
void DrawOwnerItem(HWND h, QPainter *painter, const QRect &target, int row, UINT state)
{
  if (!h || !h->owner)
    return;
  CDC dc;
  NxCreateImageDC(dc, target.width(), target.height(), GetSysColor(COLOR_WINDOW));
  dc.SetBkColor(GetSysColor(COLOR_WINDOW));
  dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  DRAWITEMSTRUCT dis{};
  dis.CtlType = h->kind == NX_CTL_LISTBOX ? ODT_LISTBOX : ODT_COMBOBOX;
  dis.CtlID = h->id;
  dis.itemID = UINT(row);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hwndItem = h;
  dis.hDC = dc.m_hDC;
  dis.rcItem = RECT{0, 0, target.width(), target.height()};
  if (auto *checks = dynamic_cast<CCheckListBox *>(h->owner); checks && row >= 0) {
    // The check box first, then the item after it.
    int box = 13, top = (target.height() - box) / 2;
    CBrush white(RGB(255, 255, 255)), black(RGB(0, 0, 0));
    CRect r(2, top, 2 + box, top + box);
    dc.FillRect(&r, &white);
    dc.FrameRect(&r, &black);
    if (checks->GetCheck(row)) {
      CPen ink(PS_SOLID, 2, RGB(0, 0, 0));
      // The pen lives just in this block, so the old one has to be selected back before it goes.
      CPen *old = dc.SelectObject(&ink);
      dc.MoveTo(r.left + 3, r.top + 6);
      dc.LineTo(r.left + 5, r.top + 9);
      dc.LineTo(r.left + 10, r.top + 3);
      dc.SelectObject(old);
    }
    // The program's drawing starts to the right of the box. OnLButtonDown tests clicks against the
    // same width.
    dis.rcItem.left = CCheckListBox::kCheckWidth;
  }
  // A negative row keeps the item data 0 of the cleared structure.
  if (row >= 0) {
    if (QListWidget *l = List(h); l && l->item(row))
      dis.itemData = uintptr_t(l->item(row)->data(Qt::UserRole).value<quintptr>());
    else if (QComboBox *c = Combo(h))
      dis.itemData = uintptr_t(c->itemData(row, Qt::UserRole).value<quintptr>());
  }
  h->owner->DrawItem(&dis);
  if (QImage *img = NxDcImage(dc))
    painter->drawImage(target.topLeft(), *img);
}

// Gives a height set by SetItemHeight first and asks the owner's MeasureItem otherwise. The answer
// is held between 1 and 4096, so 0 becomes 1 and 5000 becomes 4096.
int MeasureOwnerItem(HWND h, int row, int width)
{
  static bool measuring = false;  // a MeasureItem that asks the box for sizes must not come back here
  // A MeasureItem that calls GetItemHeight may arrive here again; it gets 16 instead of an endless
  // recursion.
  if (!h || !h->owner || measuring)
    return 16;
  if (h->itemHeight > 0)
    return h->itemHeight;
  // Clears the flag however the function is left; if it stayed set, later calls would get 16.
  struct Guard {
    Guard() { measuring = true; }
    ~Guard() { measuring = false; }
  } guard;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = h->kind == NX_CTL_LISTBOX ? ODT_LISTBOX : ODT_COMBOBOX;
  mis.CtlID = h->id;
  mis.itemID = UINT(row);
  mis.itemWidth = UINT(width);
  mis.itemHeight = 16;
  h->owner->MeasureItem(&mis);
  return int(std::max(1u, std::min(mis.itemHeight, 4096u)));
}

// Owner-drawn items: the control's DrawItem paints each one into a DC.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
  // The control is also the QObject parent, so Qt deletes the delegate along with it and m_control
  // stays valid for the delegate's life.
  OwnerDrawDelegate(QWidget *control) : QStyledItemDelegate(control), m_control(control) {}
  // Turns Qt's item state into ODS bits and leaves the picture to DrawOwnerItem. Until the control
  // has a record, Qt paints the item.
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
  {
    HWND h = NxRecOf(m_control);
    if (!h) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    UINT state = 0;
    if (option.state & QStyle::State_Selected)
      state |= ODS_SELECTED;
    // Qt flags the enabled state and the owner expects the disabled one, so the test is reversed.
    if (!(option.state & QStyle::State_Enabled))
      state |= ODS_DISABLED;
    if (option.state & QStyle::State_HasFocus)
      state |= ODS_FOCUS;
    DrawOwnerItem(h, painter, option.rect, index.row(), state);
  }
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
  {
    HWND h = NxRecOf(m_control);
    // The view may ask for a size with an empty rectangle; the control's own width then stands in.
    int width = option.rect.width() > 0 ? option.rect.width() : m_control->width();
    return QSize(width, MeasureOwnerItem(h, index.row(), width));
  }

private:
  QWidget *m_control;
};

// A combo box that notifies its list opening and closing and owner-draws the
// chosen item in its field.
class ComboWidget : public QComboBox {
public:
  using QComboBox::QComboBox;
  // Notified before the list opens, so a handler can still fill it during the call; hidePopup
  // tells the parent after the base class has closed it.
  void showPopup() override
  {
    NxNotifyParent(NxRecOf(this), NX_TRIG_USER_DROPDOWN);
    QComboBox::showPopup();
  }
  void hidePopup() override
  {
    QComboBox::hidePopup();
    NxNotifyParent(NxRecOf(this), NX_TRIG_USER_CLOSEUP);
  }

protected:
  // For owner-drawn boxes the style paints the frame and arrow, and DrawOwnerItem fills the edit
  // field with the current item.
  void paintEvent(QPaintEvent *event) override
  {
    HWND h = NxRecOf(this);
    if (!h || !(h->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) {
      QComboBox::paintEvent(event);
      return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // Focus is passed on as ODS_SELECTED, so the owner can highlight the field as it would a
    // chosen row.
    if (currentIndex() >= 0 && field.isValid())
      DrawOwnerItem(h, &painter, field, currentIndex(), UINT(ODS_COMBOBOXEDIT) | (hasFocus() ? UINT(ODS_SELECTED) : 0u));
  }
};

// An empty child window that the program paints.
class PaintWidget : public QWidget {
public:
  using QWidget::QWidget;

protected:
  // Without a record and an owner the window paints nothing of its own.
  void paintEvent(QPaintEvent *) override
  {
    if (HWND h = NxRecOf(this); h && h->owner)
      h->owner->OnPaint();
  }
};

// Name of the widget property that holds the picture's handle as a number. STM_SETIMAGE writes it
// and BitmapStatic reads it when painting.
const char kImageProperty[] = "nxImage";

// A picture control: the static's window for SS_BITMAP. Its painting is the
// handler's: OnPaint of the object that handles it, the bitmap at the top left
// when the handler asks for the normal painting.
class BitmapStatic : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override
  {
    HWND h = NxRecOf(this);
    if (!h || !h->owner)
      return;
    // The flag is cleared so that its value after OnPaint tells whether this handler asked for
    // normal painting. The earlier value is put back for a call that may already be under way.
    bool saved = h->wantDefault;
    h->wantDefault = false;
    h->owner->OnPaint();
    bool native = h->wantDefault;
    h->wantDefault = saved;
    auto bitmap = reinterpret_cast<HBITMAP>(property(kImageProperty).value<quintptr>());
    if (!native || !bitmap)
      return;
    // Opened after OnPaint has returned, and just when the bitmap is to be drawn here.
    CPaintDC dc(h->owner);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap *picture = CBitmap::FromHandle(bitmap);
    BITMAP bm{};
    picture->GetBitmap(&bm);
    CBitmap *old = memory.SelectObject(picture);
    // Copied at the bitmap's own size, without scaling to the control.
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
    // Releases the picture from the memory DC before that DC is destroyed.
    memory.SelectObject(old);
  }
};

// Finds the place after the last text not greater than the new one, ignoring case, so equal texts
// stay in the order added. It halves the range on each step and relies on the list being sorted so
// far.
int InsertSorted(QListWidget *l, const QString &text)
{
  int lo = 0, hi = l->count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (QString::compare(l->item(mid)->text(), text, Qt::CaseInsensitive) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The same search over the items of a combo box.
int InsertSorted(QComboBox *c, const QString &text)
{
  int lo = 0, hi = c->count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (QString::compare(c->itemText(mid), text, Qt::CaseInsensitive) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Looks through the texts once round, beginning after startAfter. With 5 texts and startAfter 2
// the order is 3, 4, 0, 1, 2, so the starting item is tried last and a sole match is found again.
// Case is ignored in both modes.
int FindIn(const QStringList &texts, int startAfter, const char *text, bool exact)
{
  int n = texts.size();
  if (n == 0)
    return LB_ERR;
  QString want = NxQStr(text);
  // After the last item start equals n, and the remainder in the loop brings it back to 0.
  int start = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const QString &t = texts[i];
    bool match = exact ? QString::compare(t, want, Qt::CaseInsensitive) == 0
                       : t.startsWith(want, Qt::CaseInsensitive);
    if (match)
      return i;
  }
  return LB_ERR;
}

// Texts come in row order, so a position found by FindIn is the item's index. A null list gives no
// texts, and FindIn then returns LB_ERR.
QStringList Texts(QListWidget *l)
{
  QStringList out;
  for (int i = 0; l && i < l->count(); ++i)
    out << l->item(i)->text();
  return out;
}

QStringList Texts(QComboBox *c)
{
  QStringList out;
  for (int i = 0; c && i < c->count(); ++i)
    out << c->itemText(i);
  return out;
}

}  // namespace

// Makes a new object on each call; a kind without a class of its own, NX_CTL_CUSTOM among them,
// gets a plain CWnd.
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
  default: return new CWnd;
  }
}

// Needs a parent that already has a widget and returns null otherwise. The widget is built and
// placed first, then gets its record and input hooks, and is shown last.
HWND NxCreateControl(CWnd *parent, int kind, UINT id, const char *caption, DWORD style, const RECT &rect)
{
  if (!parent || !parent->m_hWnd || !parent->m_hWnd->widget)
    return nullptr;
  NxEnsureGuiApp();
  QWidget *host = parent->m_hWnd->widget;
  QWidget *w = nullptr;
  QWidget *input = nullptr;
  switch (kind) {
  case NX_CTL_STATIC: {
    // A picture control needs its own widget because its painting goes through the handler's
    // OnPaint, which a QLabel would not call.
    if ((style & SS_TYPEMASK) == SS_BITMAP) {
      w = new BitmapStatic(host);
      break;
    }
    auto *label = new QLabel(NxShownText(caption), host);
    label->setAlignment((style & 3) == SS_CENTER ? Qt::AlignHCenter | Qt::AlignTop
                        : (style & 3) == SS_RIGHT ? Qt::AlignRight | Qt::AlignTop
                                                  : Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    w = label;
    break;
  }
  case NX_CTL_EDIT:
    if (style & ES_MULTILINE) {
      auto *edit = new QPlainTextEdit(host);
      edit->setPlainText(NxQStr(caption));
      edit->setReadOnly(style & ES_READONLY);
      // Connected after the caption is set, so the first text causes no notice. This signal also
      // fires when the program changes the text, which is why UserInput is asked.
      QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        HWND h = NxRecOf(edit);
        if (UserInput(h))
          NxNotifyParent(h, NX_TRIG_USER_TYPE);
      });
      w = edit;
    } else {
      auto *edit = new QLineEdit(NxQStr(caption), host);
      // The same number that GetLimitText reports while no limit is set.
      edit->setMaxLength(30000);
      if (style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
      edit->setReadOnly(style & ES_READONLY);
      // Accepts digits and the empty text. The edit is its parent and deletes it.
      if (style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
      QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] {
        HWND h = NxRecOf(edit);
        if (UserInput(h))
          NxNotifyParent(h, NX_TRIG_USER_TYPE);
      });
      w = edit;
    }
    break;
  case NX_CTL_BUTTON: {
    int type = int(style & BS_TYPEMASK);
    // QGroupBox is not a QAbstractButton, so it leaves before the click handling that the other
    // types share.
    if (type == int(BS_GROUPBOX)) {
      w = new QGroupBox(NxShownText(caption), host);
      break;
    }
    QAbstractButton *b;
    if (IsCheck(type)) {
      auto *c = new QCheckBox(NxShownText(caption), host);
      c->setTristate(type == int(BS_3STATE) || type == int(BS_AUTO3STATE));
      b = c;
    } else if (IsRadio(type)) {
      auto *r = new QRadioButton(NxShownText(caption), host);
      r->setAutoExclusive(false);  // groups follow WS_GROUP, not Qt's parents
      b = r;
    } else {
      auto *p = new QPushButton(NxShownText(caption), host);
      // Otherwise a push button in a dialog could become the default by taking focus; here
      // BS_DEFPUSHBUTTON decides.
      p->setAutoDefault(false);
      p->setDefault(type == int(BS_DEFPUSHBUTTON));
      b = p;
    }
    // One handler for the button types. It reads the type from the record's style at the time of
    // the click, settles the check state first and then notifies, so the parent sees the final
    // state.
    QObject::connect(b, &QAbstractButton::clicked, b, [b] {
      HWND h = NxRecOf(b);
      if (!h)
        return;
      int t = ButtonType(h);
      if (t == int(BS_CHECKBOX) || t == int(BS_RADIOBUTTON) || t == int(BS_3STATE)) {
        // Manual buttons leave their state to the program.
        QSignalBlocker block(b);
        // Qt has already toggled the button when this signal comes, so a checked BS_CHECKBOX
        // arrives unchecked and is turned back. The program then sets the state it wants with
        // SetCheck.
        b->setChecked(!b->isChecked());
      } else if (t == int(BS_AUTORADIOBUTTON)) {
        QSignalBlocker block(b);
        // Since Qt's own exclusivity is off, a click on a button that is already on has just
        // turned it off; this turns it on again.
        b->setChecked(true);
        // Clearing the others emits no clicked signal, so this handler is not entered for them.
        for (HWND other : RadioGroup(h))
          if (other != h)
            if (auto *ob = qobject_cast<QAbstractButton *>(other->widget))
              ob->setChecked(false);
      }
      // During CButton::Click the record is marked, so nothing goes out here and Click sends its
      // own notice.
      if (UserInput(h))
        NxNotifyParent(h, NX_TRIG_USER_CLICK);
    });
    w = b;
    break;
  }
  case NX_CTL_LISTBOX: {
    auto *list = new QListWidget(host);
    // LBS_EXTENDEDSEL is tested first and wins when both bits are set.
    list->setSelectionMode((style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                           : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                       : QAbstractItemView::SingleSelection);
    if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
      list->setItemDelegate(new OwnerDrawDelegate(list));
      // Uniform sizes let Qt measure one row for the whole list, which would be wrong for rows of
      // variable height.
      list->setUniformItemSizes(style & LBS_OWNERDRAWFIXED);
    }
    // Fires for program changes too; the ProgramChange marks in the list box methods keep those
    // from being reported.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] {
      HWND h = NxRecOf(list);
      if (UserInput(h))
        NxNotifyParent(h, NX_TRIG_USER_SELECT);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list] {
      HWND h = NxRecOf(list);
      if (UserInput(h))
        NxNotifyParent(h, NX_TRIG_USER_DBLCLICK);
    });
    // Mouse events on the rows go to the viewport, not to the list widget, so the viewport needs a
    // hook as well.
    input = list->viewport();
    w = list;
    break;
  }
  case NX_CTL_COMBOBOX: {
    auto *combo = new ComboWidget(host);
    DWORD type = style & 3;
    // This creates the edit field, so it has to come before the lineEdit() call below.
    combo->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
      combo->setItemDelegate(new OwnerDrawDelegate(combo));
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [combo] {
      HWND h = NxRecOf(combo);
      if (UserInput(h))
        NxNotifyParent(h, NX_TRIG_USER_SELECT);
    });
    if (QLineEdit *edit = combo->lineEdit())
      QObject::connect(edit, &QLineEdit::textEdited, combo, [combo] {
        HWND h = NxRecOf(combo);
        if (UserInput(h))
          NxNotifyParent(h, NX_TRIG_USER_TYPE);
      });
    w = combo;
    break;
  }
  case NX_CTL_ANIMATE:
    w = new QLabel(host);
    break;
  case NX_CTL_SPIN:
  case NX_CTL_CUSTOM:
  default:
    w = new PaintWidget(host);
    break;
  }
  // A rectangle turned upside down gives height 0, not a negative one.
  int height = std::max(0, int(rect.bottom - rect.top));
  int droppedHeight = 0;
  if (kind == NX_CTL_COMBOBOX) {
    // A combo box's template height is that of the box with its list open.
    droppedHeight = height;
    // A template rectangle from 10 to 150 stores 140 as the dropped height, while the closed box
    // takes the height Qt suggests.
    height = w->sizeHint().height();
  }
  w->setGeometry(rect.left, rect.top, std::max(0, int(rect.right - rect.left)), height);
  if (style & WS_DISABLED)
    w->setEnabled(false);
  // The record comes into being here, after the widget and its connections; that is why the
  // handlers look it up when they run.
  HWND h = NxAttachWindow(w, nullptr, parent->m_hWnd, id, kind, style);
  // Kept as the program gave it; GetWindowText returns this copy for kinds other than edits and
  // combo boxes.
  h->text = caption ? caption : "";
  h->droppedHeight = droppedHeight;
  NxHookInput(h, w);
  if (input)
    NxHookInput(h, input);
  if (!(style & NXS_HIDDEN))
    w->show();
  else
    w->hide();
  return h;
}

// ---------------------------------------------------------------------------
// Text of windows and controls

void CWnd::SetWindowText(const char *text)
{
  HWND h = m_hWnd;
  if (!h || !h->widget)
    return;
  // Stored for every kind, also where the widget shows no text.
  h->text = text ? text : "";
  // Windows that are not controls just get a new title and send no notice to a parent.
  if (h->topLevel || !h->kind) {
    h->widget->setWindowTitle(NxQStr(text));
    return;
  }
  // Setting the text of a multi-line edit fires textChanged, which would otherwise be reported as
  // typing.
  ProgramChange change(h);
  switch (h->kind) {
  case NX_CTL_STATIC:
    if (auto *label = qobject_cast<QLabel *>(h->widget))  // a picture control keeps its text unshown
      label->setText(NxShownText(text));
    break;
  case NX_CTL_EDIT:
    if (auto *e = qobject_cast<QLineEdit *>(h->widget))
      e->setText(NxQStr(text));
    else if (auto *p = qobject_cast<QPlainTextEdit *>(h->widget))
      p->setPlainText(NxQStr(text));
    break;
  case NX_CTL_BUTTON:
    if (auto *b = qobject_cast<QAbstractButton *>(h->widget))
      b->setText(NxShownText(text));
    else if (auto *g = qobject_cast<QGroupBox *>(h->widget))
      g->setTitle(NxShownText(text));
    break;
  case NX_CTL_COMBOBOX:
    // A drop-down list without an edit field keeps showing its chosen item.
    if (QComboBox *c = Combo(h); c && c->isEditable())
      c->setEditText(NxQStr(text));
    break;
  default:
    break;
  }
  NxNotifyParent(h, NX_TRIG_SET_WINDOW_TEXT);
}

// Edits and combo boxes are asked directly because the user may have changed them. Other kinds
// return the stored text, which is what the program passed in and not the form made for display by
// NxShownText.
int CWnd::GetWindowText(CString &text) const
{
  HWND h = m_hWnd;
  text.Empty();
  if (!h || !h->widget)
    return 0;
  if (h->kind == NX_CTL_EDIT) {
    if (auto *e = qobject_cast<QLineEdit *>(h->widget))
      text = NxStdStr(e->text());
    else if (auto *p = qobject_cast<QPlainTextEdit *>(h->widget))
      text = NxStdStr(p->toPlainText());
  } else if (h->kind == NX_CTL_COMBOBOX) {
    QComboBox *c = Combo(h);
    // Without an edit field the text is that of the selected item, and empty when none is
    // selected.
    text = NxStdStr(c->isEditable() ? c->currentText() : (c->currentIndex() >= 0 ? c->currentText() : QString()));
  } else {
    text = CString(std::string_view(h->text));
  }
  return text.GetLength();
}

int CWnd::GetWindowText(char *buffer, int size) const
{
  if (!buffer || size <= 0)
    return 0;
  CString s;
  GetWindowText(s);
  // One place is kept for the closing zero: "abcdef" into a buffer of 5 gives "abcd" and returns
  // 4.
  int n = std::min(s.GetLength(), size - 1);
  memcpy(buffer, s.GetString(), size_t(n));
  buffer[n] = 0;
  return n;
}

int CWnd::GetWindowTextLength() const
{
  CString s;
  return GetWindowText(s);
}

// ---------------------------------------------------------------------------
// Control messages

LRESULT NxControlMessage(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
  // Zero is the answer for a missing window, an unknown message and a message to the wrong kind of
  // control, so a caller cannot tell these from a real zero.
  CWnd *wnd = h ? h->owner : nullptr;
  if (!wnd)
    return 0;
  // Each message only for the kind it belongs to (a program object that took
  // a control over derives from the kind's class).
  bool button = h->kind == NX_CTL_BUTTON && dynamic_cast<CButton *>(wnd);
  bool edit = h->kind == NX_CTL_EDIT && dynamic_cast<CEdit *>(wnd);
  // The static casts in the switch rest on this test; an owner of another class must not reach
  // them.
  if (((message == BM_CLICK || message == BM_GETCHECK || message == BM_SETCHECK) && !button) ||
      ((message == EM_LIMITTEXT || message == EM_SETSEL) && !edit))
    return 0;
  switch (message) {
  case BM_CLICK:
    static_cast<CButton *>(wnd)->Click();
    return 0;
  case BM_GETCHECK:
    return static_cast<CButton *>(wnd)->GetCheck();
  case BM_SETCHECK:
    static_cast<CButton *>(wnd)->SetCheck(int(wParam));
    return 0;
  case EM_LIMITTEXT:
    static_cast<CEdit *>(wnd)->LimitText(int(wParam));
    return 0;
  case EM_SETSEL:
    static_cast<CEdit *>(wnd)->SetSel(int(wParam), int(lParam));
    return 0;
  case STM_SETIMAGE:
  case STM_GETIMAGE: {
    if (h->kind != NX_CTL_STATIC || wParam != IMAGE_BITMAP || !h->widget)
      return 0;
    // Both messages return the handle held before, so whoever sets a new picture gets the old one
    // back. The control keeps the handle just as a number and deletes nothing.
    LRESULT old = LRESULT(h->widget->property(kImageProperty).value<quintptr>());
    if (message == STM_SETIMAGE) {
      h->widget->setProperty(kImageProperty, QVariant::fromValue(quintptr(lParam)));
      h->widget->update();
    }
    return old;
  }
  case UDM_SETRANGE:
    // The lower bound in the high word, the upper in the low word.
    h->spinLow = short(HIWORD(uintptr_t(lParam)));
    h->spinHigh = short(LOWORD(uintptr_t(lParam)));
    return 0;
  case UDM_GETRANGE:
    // Packed the same way round as UDM_SETRANGE takes it.
    return LRESULT(MAKELONG(WORD(h->spinHigh), WORD(h->spinLow)));
  case UDM_SETPOS:
    h->spinPos = short(LOWORD(uintptr_t(lParam)));
    return 0;
  case UDM_GETPOS:
    return h->spinPos;
  default:
    return 0;
  }
}

// ---------------------------------------------------------------------------
// Edits

void CEdit::LimitText(int maxChars)
{
  if (!m_hWnd)
    return;
  // Kept on the record for GetLimitText. Zero or less lifts the limit in the Qt edit to nearly the
  // largest int.
  m_hWnd->limitText = maxChars;
  if (auto *e = qobject_cast<QLineEdit *>(m_hWnd->widget))
    e->setMaxLength(maxChars > 0 ? maxChars : 0x7FFFFFFE);
}

// A stored limit of zero or less means none was set and is reported as 30000.
int CEdit::GetLimitText() const { return m_hWnd ? (m_hWnd->limitText > 0 ? m_hWnd->limitText : 30000) : 0; }

// Start 0 with end -1 selects the whole text, and a negative start removes the selection.
// Otherwise both ends are cut to the text's length: with 5 characters, 2 and -1 select three from
// position 2, and 3 and 99 select two from position 3.
void CEdit::SetSel(int start, int end, BOOL)
{
  auto *e = m_hWnd ? qobject_cast<QLineEdit *>(m_hWnd->widget) : nullptr;
  if (!e)
    return;
  int n = int(e->text().size());
  if (start == 0 && end == -1) {
    e->selectAll();
    return;
  }
  if (start < 0) {
    e->deselect();
    return;
  }
  start = std::min(start, n);
  end = end < 0 ? n : std::min(end, n);
  e->setSelection(start, end - start);
}

// Without a selection both values are the caret position; without a single-line edit both are 0.
void CEdit::GetSel(int &start, int &end) const
{
  start = end = 0;
  auto *e = m_hWnd ? qobject_cast<QLineEdit *>(m_hWnd->widget) : nullptr;
  if (!e)
    return;
  if (e->hasSelectedText()) {
    start = e->selectionStart();
    end = start + int(e->selectedText().size());
  } else {
    start = end = e->cursorPosition();
  }
}

void CEdit::ReplaceSel(const char *text, BOOL)
{
  auto *e = m_hWnd ? qobject_cast<QLineEdit *>(m_hWnd->widget) : nullptr;
  if (!e)
    return;
  {
    // The block ends the mark before the parent is notified, so what a handler then does is not
    // counted as part of this call. The insert replaces the selection, or goes in at the caret
    // when there is none.
    ProgramChange change(m_hWnd);
    e->insert(NxQStr(text));
  }
  NxNotifyParent(m_hWnd, NX_TRIG_REPLACE_SEL);
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
  if (!m_hWnd)
    return FALSE;
  if (auto *e = qobject_cast<QLineEdit *>(m_hWnd->widget))
    e->setReadOnly(readOnly);
  else if (auto *p = qobject_cast<QPlainTextEdit *>(m_hWnd->widget))
    p->setReadOnly(readOnly);
  // The style bit follows the widget, so code that reads the style sees the present state.
  if (readOnly)
    m_hWnd->style |= ES_READONLY;
  else
    m_hWnd->style &= ~DWORD(ES_READONLY);
  return TRUE;
}

void CEdit::SetPasswordChar(char ch)
{
  // What counts is whether the character is zero; which one it is does not reach Qt.
  if (auto *e = m_hWnd ? qobject_cast<QLineEdit *>(m_hWnd->widget) : nullptr)
    e->setEchoMode(ch ? QLineEdit::Password : QLineEdit::Normal);
}

// ---------------------------------------------------------------------------
// Buttons

int CButton::GetCheck() const
{
  auto *b = m_hWnd ? qobject_cast<QAbstractButton *>(m_hWnd->widget) : nullptr;
  if (!b || !b->isCheckable())
    return BST_UNCHECKED;
  // Tested first because Qt's isChecked() is also true for a partly checked box.
  if (auto *c = qobject_cast<QCheckBox *>(b); c && c->checkState() == Qt::PartiallyChecked)
    return BST_INDETERMINATE;
  return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// BST_INDETERMINATE on a box without a third state becomes checked. Turning a radio button on here
// leaves the rest of its group alone; clearing them is part of the click handler. The notice goes
// out after the mark has ended.
void CButton::SetCheck(int state)
{
  auto *b = m_hWnd ? qobject_cast<QAbstractButton *>(m_hWnd->widget) : nullptr;
  if (!b || !b->isCheckable())
    return;
  {
    ProgramChange change(m_hWnd);
    QSignalBlocker block(b);
    if (auto *c = qobject_cast<QCheckBox *>(b))
      c->setCheckState(state == BST_INDETERMINATE && c->isTristate() ? Qt::PartiallyChecked
                       : state                                        ? Qt::Checked
                                                                      : Qt::Unchecked);
    else
      b->setChecked(state != BST_UNCHECKED);
  }
  NxNotifyParent(m_hWnd, NX_TRIG_SET_CHECK);
}

UINT CButton::GetState() const { return UINT(GetCheck()); }

// A disabled button ignores the call and sends nothing.
void CButton::Click()
{
  auto *b = m_hWnd ? qobject_cast<QAbstractButton *>(m_hWnd->widget) : nullptr;
  if (!b || !b->isEnabled())
    return;
  // Read once, so that the mark and the notice use the same record even if m_hWnd changes during
  // the click.
  HWND h = m_hWnd;
  {
    ProgramChange change(h);
    b->click();  // toggles and groups like a click; the notification follows
  }
  NxNotifyParent(h, NX_TRIG_CLICK_CALL);
}

// ---------------------------------------------------------------------------
// List boxes

int CListBox::GetCount() const { return List(m_hWnd) ? List(m_hWnd)->count() : 0; }

int CListBox::AddString(const char *text)
{
  QListWidget *l = List(m_hWnd);
  if (!l)
    return LB_ERR;
  // The sorted place is right just as long as earlier items were added in order; InsertString
  // takes whatever index it is given.
  int at = (m_hWnd->style & LBS_SORT) ? InsertSorted(l, NxQStr(text)) : l->count();
  return InsertString(at, text);
}

// A negative index appends, and one above the count is refused. The list takes over the new item,
// whose data starts at 0.
int CListBox::InsertString(int index, const char *text)
{
  QListWidget *l = List(m_hWnd);
  if (!l || index > l->count())
    return LB_ERR;
  if (index < 0)
    index = l->count();
  ProgramChange change(m_hWnd);
  auto *item = new QListWidgetItem(NxQStr(text));
  item->setData(Qt::UserRole, QVariant::fromValue(quintptr(0)));
  l->insertItem(index, item);
  return index;
}

int CListBox::DeleteString(int index)
{
  QListWidget *l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  ProgramChange change(m_hWnd);
  // Taking the item out hands it to the caller, so it has to be deleted here. The return value is
  // the number of rows left.
  delete l->takeItem(index);
  return l->count();
}

void CListBox::ResetContent()
{
  if (QListWidget *l = List(m_hWnd)) {
    ProgramChange change(m_hWnd);
    l->clear();
  }
}

int CListBox::GetCurSel() const
{
  QListWidget *l = List(m_hWnd);
  if (!l)
    return LB_ERR;
  // In single selection Qt can have a current row that is not selected, so the selection is asked.
  // In the other modes the answer is the current row, selected or not.
  if (l->selectionMode() == QAbstractItemView::SingleSelection) {
    auto items = l->selectedItems();
    return items.isEmpty() ? LB_ERR : l->row(items.first());
  }
  return l->currentRow();
}

int CListBox::SetCurSel(int index)
{
  QListWidget *l = List(m_hWnd);
  if (!l)
    return LB_ERR;
  ProgramChange change(m_hWnd);
  if (index < 0 || index >= l->count()) {
    l->clearSelection();
    // Clearing the selection leaves the current row in place, so it is reset as well; NoUpdate
    // keeps this step from touching the selection again.
    l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    return LB_ERR;
  }
  l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  l->scrollToItem(l->item(index));
  return index;
}

int CListBox::GetSel(int index) const
{
  QListWidget *l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  return l->item(index)->isSelected() ? 1 : 0;
}

// A negative index applies the state to the whole list.
int CListBox::SetSel(int index, BOOL select)
{
  QListWidget *l = List(m_hWnd);
  if (!l || index >= l->count())
    return LB_ERR;
  ProgramChange change(m_hWnd);
  if (index < 0) {
    for (int i = 0; i < l->count(); ++i)
      l->item(i)->setSelected(select);
    return 0;
  }
  l->item(index)->setSelected(select);
  return 0;
}

int CListBox::GetSelCount() const
{
  QListWidget *l = List(m_hWnd);
  return l ? int(l->selectedItems().size()) : LB_ERR;
}

// Fills in the selected rows in ascending order and stops at max; the return value is the number
// written, which may be less than GetSelCount.
int CListBox::GetSelItems(int max, int *items) const
{
  QListWidget *l = List(m_hWnd);
  if (!l || !items)
    return LB_ERR;
  int n = 0;
  for (int i = 0; i < l->count() && n < max; ++i)
    if (l->item(i)->isSelected())
      items[n++] = i;
  return n;
}

// On a bad index the text is emptied, so the caller does not go on with an old value.
int CListBox::GetText(int index, CString &text) const
{
  QListWidget *l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count()) {
    text.Empty();
    return LB_ERR;
  }
  text = NxStdStr(l->item(index)->text());
  return text.GetLength();
}

int CListBox::GetTextLen(int index) const
{
  CString s;
  return GetText(index, s);
}

int CListBox::FindString(int startAfter, const char *prefix) const
{
  return FindIn(Texts(List(m_hWnd)), startAfter, prefix, false);
}

int CListBox::FindStringExact(int startAfter, const char *text) const
{
  return FindIn(Texts(List(m_hWnd)), startAfter, text, true);
}

// When nothing matches, the selection stays as it was.
int CListBox::SelectString(int startAfter, const char *prefix)
{
  int i = FindString(startAfter, prefix);
  if (i < 0)
    return LB_ERR;
  SetCurSel(i);
  return i;
}

int CListBox::SetItemData(int index, uintptr_t data)
{
  QListWidget *l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  // The program's value has Qt::UserRole to itself; check marks use the next role, so the two do
  // not overwrite each other.
  l->item(index)->setData(Qt::UserRole, QVariant::fromValue(quintptr(data)));
  return 0;
}

uintptr_t CListBox::GetItemData(int index) const
{
  QListWidget *l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return uintptr_t(LB_ERR);
  return uintptr_t(l->item(index)->data(Qt::UserRole).value<quintptr>());
}

int CListBox::GetTopIndex() const
{
  QListWidget *l = List(m_hWnd);
  if (!l || l->count() == 0)
    return 0;
  // Asks for the row just inside the viewport's top left corner, which may be one that is partly
  // scrolled out.
  QListWidgetItem *top = l->itemAt(QPoint(1, 1));
  return top ? l->row(top) : 0;
}

int CListBox::SetTopIndex(int index)
{
  QListWidget *l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
  return 0;
}

// The row is ignored and the height holds for the whole list. MeasureOwnerItem gives it precedence
// over the owner's MeasureItem.
int CListBox::SetItemHeight(int, UINT height)
{
  QListWidget *l = List(m_hWnd);
  if (!l || height == 0 || height > 255)
    return LB_ERR;
  m_hWnd->itemHeight = int(height);
  l->doItemsLayout();
  return 0;
}

// Takes the height set by the program first, then that of a laid-out row, and for an empty list
// the measured one. The index is held within the list: with 3 rows, 7 means row 2 and -1 means row
// 0.
int CListBox::GetItemHeight(int index) const
{
  QListWidget *l = List(m_hWnd);
  if (!l)
    return LB_ERR;
  if (m_hWnd->itemHeight > 0)
    return m_hWnd->itemHeight;
  if (l->count() > 0)
    return l->visualItemRect(l->item(std::clamp(index, 0, l->count() - 1))).height();
  return MeasureOwnerItem(m_hWnd, 0, l->width());
}

int CListBox::GetItemRect(int index, LPRECT rect) const
{
  QListWidget *l = List(m_hWnd);
  if (!l || !rect || index < 0 || index >= l->count())
    return LB_ERR;
  QRect r = l->visualItemRect(l->item(index));
  // Qt gives the rectangle relative to the viewport; adding the viewport's position makes it
  // relative to the control. Right and bottom are then built from the width and height, because
  // QRect::right() lies one pixel short of the edge wanted here.
  r.translate(l->viewport()->pos());
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return 0;
}

// The opposite shift to GetItemRect, from control to viewport. Where no row lies under the point,
// the last index comes back with outside set, or 0 for an empty list, so the index means nothing
// until outside has been checked.
UINT CListBox::ItemFromPoint(CPoint point, BOOL &outside) const
{
  QListWidget *l = List(m_hWnd);
  outside = TRUE;
  if (!l)
    return 0;
  QPoint p = QPoint(point.x, point.y) - l->viewport()->pos();
  QListWidgetItem *item = l->itemAt(p);
  if (item) {
    outside = FALSE;
    return UINT(l->row(item));
  }
  return UINT(std::max(0, l->count() - 1));
}

void CListBox::InvalidateItem(int index)
{
  QListWidget *l = List(m_hWnd);
  if (l && index >= 0 && index < l->count())
    l->viewport()->update(l->visualItemRect(l->item(index)));
}

// ---------------------------------------------------------------------------
// Check list boxes

int CCheckListBox::GetCheck(int index) const
{
  QListWidget *l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  // A row that was never marked has no value under this role and reads as 0.
  return l->item(index)->data(Qt::UserRole + 1).toInt();
}

void CCheckListBox::SetCheck(int index, int state)
{
  QListWidget *l = List(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return;
  l->item(index)->setData(Qt::UserRole + 1, state);
  InvalidateItem(index);
  NxNotifyParent(m_hWnd, NX_TRIG_SET_CHECK);
}

void CCheckListBox::OnLButtonDown(UINT flags, CPoint point)
{
  BOOL outside = TRUE;
  UINT item = ItemFromPoint(point, outside);
  // A press in the check column toggles the mark, and the press still goes on to the list box,
  // which can select the row.
  if (!outside && point.x < kCheckWidth) {
    QListWidget *l = List(m_hWnd);
    l->item(int(item))->setData(Qt::UserRole + 1, GetCheck(int(item)) ? 0 : 1);
    InvalidateItem(int(item));
    NxNotifyParent(m_hWnd, NX_TRIG_USER_CHECK);
  }
  CListBox::OnLButtonDown(flags, point);
}

void CCheckListBox::OnChar(UINT ch, UINT repeat, UINT flags)
{
  int current = GetCurSel();
  // Space toggles the current row and is used up here; other characters, and a space with no
  // current row, go on to the list box.
  if (ch == ' ' && current >= 0) {
    List(m_hWnd)->item(current)->setData(Qt::UserRole + 1, GetCheck(current) ? 0 : 1);
    InvalidateItem(current);
    NxNotifyParent(m_hWnd, NX_TRIG_USER_CHECK);
    return;
  }
  CListBox::OnChar(ch, repeat, flags);
}

// ---------------------------------------------------------------------------
// Combo boxes

int CComboBox::GetCount() const { return Combo(m_hWnd) ? Combo(m_hWnd)->count() : 0; }

int CComboBox::AddString(const char *text)
{
  QComboBox *c = Combo(m_hWnd);
  if (!c)
    return CB_ERR;
  int at = (m_hWnd->style & CBS_SORT) ? InsertSorted(c, NxQStr(text)) : c->count();
  return InsertString(at, text);
}

// The marks and the blocker last to the end of the method, so neither the insertion nor the reset
// of the index is taken for a user's choice.
int CComboBox::InsertString(int index, const char *text)
{
  QComboBox *c = Combo(m_hWnd);
  if (!c || index > c->count())
    return CB_ERR;
  if (index < 0)
    index = c->count();
  ProgramChange change(m_hWnd);
  QSignalBlocker block(c);
  int keep = c->currentIndex();
  c->insertItem(index, NxQStr(text), QVariant::fromValue(quintptr(0)));
  // An item added to an empty list box part selects nothing by itself.
  if (keep < 0 && !c->isEditable())
    c->setCurrentIndex(-1);
  return index;
}

int CComboBox::DeleteString(int index)
{
  QComboBox *c = Combo(m_hWnd);
  if (!c || index < 0 || index >= c->count())
    return CB_ERR;
  ProgramChange change(m_hWnd);
  QSignalBlocker block(c);
  c->removeItem(index);
  return c->count();
}

void CComboBox::ResetContent()
{
  if (QComboBox *c = Combo(m_hWnd)) {
    ProgramChange change(m_hWnd);
    QSignalBlocker block(c);
    c->clear();
  }
}

int CComboBox::GetCurSel() const
{
  QComboBox *c = Combo(m_hWnd);
  return c ? c->currentIndex() : CB_ERR;
}

// Selects without a notice to the parent. An index out of range clears the selection and returns
// CB_ERR.
int CComboBox::SetCurSel(int index)
{
  QComboBox *c = Combo(m_hWnd);
  if (!c)
    return CB_ERR;
  ProgramChange change(m_hWnd);
  QSignalBlocker block(c);
  if (index < 0 || index >= c->count()) {
    c->setCurrentIndex(-1);
    return CB_ERR;
  }
  c->setCurrentIndex(index);
  c->update();
  return index;
}

int CComboBox::GetLBText(int index, CString &text) const
{
  QComboBox *c = Combo(m_hWnd);
  if (!c || index < 0 || index >= c->count()) {
    text.Empty();
    return CB_ERR;
  }
  text = NxStdStr(c->itemText(index));
  return text.GetLength();
}

int CComboBox::GetLBTextLen(int index) const
{
  CString s;
  return GetLBText(index, s);
}

int CComboBox::FindString(int startAfter, const char *prefix) const
{
  // A miss comes back as LB_ERR, which has the same value, -1, as CB_ERR.
  return FindIn(Texts(Combo(m_hWnd)), startAfter, prefix, false);
}

int CComboBox::FindStringExact(int startAfter, const char *text) const
{
  return FindIn(Texts(Combo(m_hWnd)), startAfter, text, true);
}

int CComboBox::SelectString(int startAfter, const char *prefix)
{
  int i = FindString(startAfter, prefix);
  if (i < 0)
    return CB_ERR;
  SetCurSel(i);
  return i;
}

int CComboBox::SetItemData(int index, uintptr_t data)
{
  QComboBox *c = Combo(m_hWnd);
  if (!c || index < 0 || index >= c->count())
    return CB_ERR;
  c->setItemData(index, QVariant::fromValue(quintptr(data)), Qt::UserRole);
  return 0;
}

uintptr_t CComboBox::GetItemData(int index) const
{
  QComboBox *c = Combo(m_hWnd);
  if (!c || index < 0 || index >= c->count())
    return uintptr_t(CB_ERR);
  // The type must match the one SetItemData stores, or value() would give 0.
  return uintptr_t(c->itemData(index, Qt::UserRole).value<quintptr>());
}

int CComboBox::SetItemHeight(int, UINT height)
{
  QComboBox *c = Combo(m_hWnd);
  if (!c || height == 0 || height > 255)
    return CB_ERR;
  m_hWnd->itemHeight = int(height);
  // Makes the list ask the delegate for row sizes again, which then get the new height.
  c->view()->doItemsLayout();
  return 0;
}

int CComboBox::GetItemHeight(int) const
{
  if (!Combo(m_hWnd))
    return CB_ERR;
  return MeasureOwnerItem(m_hWnd, 0, Combo(m_hWnd)->width());
}

int CComboBox::GetDroppedWidth() const
{
  QComboBox *c = Combo(m_hWnd);
  if (!c)
    return CB_ERR;
  // The list is not reported narrower than the box: a dropped width of 80 on a box of 120 gives
  // 120.
  return std::max(m_hWnd->droppedWidth, c->width());
}

int CComboBox::SetDroppedWidth(UINT width)
{
  QComboBox *c = Combo(m_hWnd);
  if (!c || width > 32767)
    return CB_ERR;
  m_hWnd->droppedWidth = int(width);
  // Works as a lower bound, so Qt may still make the list wider.
  c->view()->setMinimumWidth(int(width));
  return GetDroppedWidth();
}

void CComboBox::GetDroppedControlRect(LPRECT rect) const
{
  if (!rect)
    return;
  // Filled in before the check for a combo box, so another kind of window still gets its own
  // rectangle.
  GetWindowRect(rect);
  if (!Combo(m_hWnd))
    return;
  // The box with its list open: the height its template gave it.
  rect->right = rect->left + GetDroppedWidth();
  rect->bottom = rect->top + std::max(int(rect->bottom - rect->top), m_hWnd->droppedHeight);
}

void CComboBox::ShowDropDown(BOOL show)
{
  QComboBox *c = Combo(m_hWnd);
  if (!c)
    return;
  // Goes through the overrides in ComboWidget, so the parent hears of it as when the user opens or
  // closes the list.
  if (show)
    c->showPopup();
  else
    c->hidePopup();
}

BOOL CComboBox::GetDroppedState() const
{
  QComboBox *c = Combo(m_hWnd);
  return c && c->view()->isVisible();
}

BOOL CComboBox::LimitText(int maxChars)
{
  QComboBox *c = Combo(m_hWnd);
  if (!c || !c->lineEdit())
    return FALSE;
  c->lineEdit()->setMaxLength(maxChars > 0 ? maxChars : 0x7FFFFFFE);
  return TRUE;
}

// ---------------------------------------------------------------------------

BOOL CAnimateCtrl::Open(const char *) { return FALSE; }
BOOL CAnimateCtrl::Play(UINT, UINT, UINT) { return FALSE; }
BOOL CAnimateCtrl::Stop() { return TRUE; }
BOOL CAnimateCtrl::Close() { return TRUE; }

void CSpinButtonCtrl::SetRange(int lower, int upper)
{
  // Packs the upper bound into the low word, as UDM_SETRANGE unpacks it: a range of 0 to 100
  // travels as 100. Each bound has to fit in 16 bits.
  SendMessage(UDM_SETRANGE, 0, LPARAM(MAKELONG(WORD(upper), WORD(lower))));
}

void CSpinButtonCtrl::GetRange(int &lower, int &upper) const
{
  lower = m_hWnd ? m_hWnd->spinLow : 0;
  upper = m_hWnd ? m_hWnd->spinHigh : 0;
}

int CSpinButtonCtrl::SetPos(int pos)
{
  int old = GetPos();
  if (m_hWnd)
    m_hWnd->spinPos = std::clamp(pos, std::min(m_hWnd->spinLow, m_hWnd->spinHigh), std::max(m_hWnd->spinLow, m_hWnd->spinHigh));
  return old;
}

int CSpinButtonCtrl::GetPos() const { return m_hWnd ? m_hWnd->spinPos : 0; }

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
  // Returns the handle set before, which remains the caller's to release.
  return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap)));
}

HBITMAP CStatic::GetBitmap() const
{
  // SendMessage is not const, but this message just reads the handle.
  return reinterpret_cast<HBITMAP>(const_cast<CStatic *>(this)->SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0));
}
