// Combo boxes, owner-drawn too.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

#include "platform/qt/ctlinternal.h"
#include "platform/qt/notify.h"

namespace {

// A combo box that notifies its list opening and closing and owner-draws the
// chosen item in its field.
class ComboWidget : public QComboBox {
public:
  using QComboBox::QComboBox;
  // The parent is told before the base class opens the list, so items that a handler adds during
  // that call are already there when the popup gets its size.
  void showPopup() override
  {
    NxNotifyParent(NxRecOf(this), NX_TRIG_USER_DROPDOWN);
    QComboBox::showPopup();
    // However long its names, the open list stays on the screen.
    QWidget *popup = view()->window();
    QScreen *s = screen();
    // If the view's top-level window is the one that holds the box itself, there is no separate
    // popup, and setting its geometry would move the program's window.
    if (!popup || popup == window() || !s)
      return;
    QRect room = s->availableGeometry(), g = popup->geometry();
    g.setWidth(std::min(g.width(), room.width()));
    // The width is cut first, so the moves below can fit both edges. On a screen 1920 wide
    // starting at 0, a popup at 1800 with width 300 has its right edge at 2099; it moves back to
    // 1919 and so starts at 1620.
    if (g.right() > room.right())
      g.moveRight(room.right());
    if (g.left() < room.left())
      g.moveLeft(room.left());
    if (g != popup->geometry())
      popup->setGeometry(g);
  }
  void hidePopup() override
  {
    QComboBox::hidePopup();
    NxNotifyParent(NxRecOf(this), NX_TRIG_USER_CLOSEUP);
  }

protected:
  // Without an owner-draw style, or before a record is attached, Qt paints the box. Otherwise the
  // style draws the frame and arrow from an option without text or icon, and the owner draws the
  // chosen item into the edit field's rectangle.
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
    // With no selection the field stays blank and the owner is not called. ODS_COMBOBOXEDIT lets
    // the handler tell the field from a row of the list.
    if (currentIndex() >= 0 && field.isValid())
      NxDrawOwnerItem(h, &painter, field, currentIndex(),
                      UINT(ODS_COMBOBOXEDIT) | (hasFocus() ? UINT(ODS_SELECTED) : 0u));
  }
};

// Binary search for the place after the last text that is not greater, ignoring case. Adding "b"
// to a, B, c tries index 1 (B, equal, go right), then 2 (c, greater) and returns 2, so equal texts
// keep the order in which they came. The list must already be sorted.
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

// A null box gives an empty list, so the Find methods pass the widget on unchecked.
QStringList Texts(QComboBox *c)
{
  QStringList out;
  for (int i = 0; c && i < c->count(); ++i)
    out << c->itemText(i);
  return out;
}

}  // namespace

// Null for a null record and for a widget of another class alike; the methods below use this one
// test as their guard.
QComboBox *NxComboWidget(HWND h) { return h ? qobject_cast<QComboBox *>(h->widget) : nullptr; }

QWidget *NxCreateComboBoxWidget(QWidget *host, DWORD style)
{
  auto *combo = new ComboWidget(host);
  // The low two bits tell the kind of box. The drop-down list, which is neither of the two named
  // here, gets no edit field.
  DWORD type = style & 3;
  combo->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
  // Without this Qt would add typed text to the list as a new item on Enter.
  combo->setInsertPolicy(QComboBox::NoInsert);
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
    combo->setItemDelegate(NxMakeOwnerDrawDelegate(combo));
  QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [combo] {
    HWND h = NxRecOf(combo);
    if (UserInput(h))
      NxNotifyParent(h, NX_TRIG_USER_SELECT);
  });
  // The edit exists once setEditable has run, and is null for a drop-down list. The record is
  // looked up when the signal fires, as none is known while the widget is being built.
  if (QLineEdit *edit = combo->lineEdit())
    QObject::connect(edit, &QLineEdit::textEdited, combo, [combo] {
      HWND h = NxRecOf(combo);
      if (UserInput(h))
        NxNotifyParent(h, NX_TRIG_USER_TYPE);
    });
  return combo;
}

int CComboBox::GetCount() const { return NxComboWidget(m_hWnd) ? NxComboWidget(m_hWnd)->count() : 0; }

// Sorted or not, the item goes in through InsertString, which sets up its data and protects the
// selection.
int CComboBox::AddString(const char *text)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c)
    return CB_ERR;
  int at = (m_hWnd->style & CBS_SORT) ? InsertSorted(c, NxQStr(text)) : c->count();
  return InsertString(at, text);
}

// A negative index appends, as does one equal to the count; a larger one is refused. New items
// start with item data 0.
int CComboBox::InsertString(int index, const char *text)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c || index > c->count())
    return CB_ERR;
  if (index < 0)
    index = c->count();
  ProgramChange change(m_hWnd);
  QSignalBlocker block(c);
  // Both are read before the insertion because Qt selects the first item of an empty box and
  // copies its text into the edit field.
  int keep = c->currentIndex();
  QString typed = c->isEditable() ? c->currentText() : QString();
  c->insertItem(index, NxQStr(text), QVariant::fromValue(quintptr(0)));
  // An item added to an empty list selects nothing by itself, and the edit
  // field of a drop-down keeps what it held: a name the list offers is not
  // proposed unless the program selects it.
  if (keep < 0 && c->currentIndex() >= 0) {
    // Clearing the index also clears the edit field, so the typed text goes back afterwards. With
    // "ab" typed, adding "abc" to an empty box leaves index -1 and "ab".
    c->setCurrentIndex(-1);
    if (c->isEditable())
      c->setEditText(typed);
  }
  return index;
}

// Returns the number of items left, not the index removed.
int CComboBox::DeleteString(int index)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c || index < 0 || index >= c->count())
    return CB_ERR;
  ProgramChange change(m_hWnd);
  QSignalBlocker block(c);
  c->removeItem(index);
  return c->count();
}

void CComboBox::ResetContent()
{
  if (QComboBox *c = NxComboWidget(m_hWnd)) {
    ProgramChange change(m_hWnd);
    QSignalBlocker block(c);
    c->clear();
  }
}

int CComboBox::GetCurSel() const
{
  QComboBox *c = NxComboWidget(m_hWnd);
  return c ? c->currentIndex() : CB_ERR;
}

// An index out of range clears the selection and returns CB_ERR, so a caller that passes -1 to
// clear it gets CB_ERR too.
int CComboBox::SetCurSel(int index)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c)
    return CB_ERR;
  ProgramChange change(m_hWnd);
  QSignalBlocker block(c);
  if (index < 0 || index >= c->count()) {
    c->setCurrentIndex(-1);
    return CB_ERR;
  }
  c->setCurrentIndex(index);
  // Setting the index that is already current changes nothing in Qt; the explicit update still
  // repaints an owner-drawn field.
  c->update();
  return index;
}

int CComboBox::GetLBText(int index, CString &text) const
{
  QComboBox *c = NxComboWidget(m_hWnd);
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
  return NxFindText(Texts(NxComboWidget(m_hWnd)), startAfter, prefix, false);
}

int CComboBox::FindStringExact(int startAfter, const char *text) const
{
  return NxFindText(Texts(NxComboWidget(m_hWnd)), startAfter, text, true);
}

// When nothing matches, the old selection stays, unlike SetCurSel with a bad index.
int CComboBox::SelectString(int startAfter, const char *prefix)
{
  int i = FindString(startAfter, prefix);
  if (i < 0)
    return CB_ERR;
  SetCurSel(i);
  return i;
}

// Stored as quintptr under Qt::UserRole; GetItemData reads back that same type and role.
int CComboBox::SetItemData(int index, uintptr_t data)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c || index < 0 || index >= c->count())
    return CB_ERR;
  c->setItemData(index, QVariant::fromValue(quintptr(data)), Qt::UserRole);
  return 0;
}

uintptr_t CComboBox::GetItemData(int index) const
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c || index < 0 || index >= c->count())
    return uintptr_t(CB_ERR);
  return uintptr_t(c->itemData(index, Qt::UserRole).value<quintptr>());
}

// The row is ignored: one height from 1 to 255 serves the whole list. The new layout makes the
// view ask for row sizes again.
int CComboBox::SetItemHeight(int, UINT height)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c || height == 0 || height > 255)
    return CB_ERR;
  m_hWnd->itemHeight = int(height);
  c->view()->doItemsLayout();
  return 0;
}

int CComboBox::GetItemHeight(int) const
{
  if (!NxComboWidget(m_hWnd))
    return CB_ERR;
  return NxMeasureOwnerItem(m_hWnd, 0, NxComboWidget(m_hWnd)->width());
}

int CComboBox::GetDroppedWidth() const
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c)
    return CB_ERR;
  return std::max(m_hWnd->droppedWidth, c->width());
}

// The capped width is what gets stored: 3000 on a screen 1920 wide is kept as 1920. The result can
// be larger than that, since GetDroppedWidth does not go below the width of the box.
int CComboBox::SetDroppedWidth(UINT width)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c || width > 32767)
    return CB_ERR;
  // No wider than the screen: a list as wide as its longest name would
  // run past it.
  if (QScreen *s = c->screen())
    width = std::min(width, UINT(std::max(0, s->availableGeometry().width())));
  m_hWnd->droppedWidth = int(width);
  c->view()->setMinimumWidth(int(width));
  return GetDroppedWidth();
}

void CComboBox::GetDroppedControlRect(LPRECT rect) const
{
  if (!rect)
    return;
  GetWindowRect(rect);
  if (!NxComboWidget(m_hWnd))
    return;
  // The box with its list open: the height its template gave it.
  rect->right = rect->left + GetDroppedWidth();
  // A closed box 24 high with a template height of 150 reports 150; a template height below 24
  // leaves 24.
  rect->bottom = rect->top + std::max(int(rect->bottom - rect->top), m_hWnd->droppedHeight);
}

void CComboBox::ShowDropDown(BOOL show)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c)
    return;
  if (show)
    c->showPopup();
  else
    c->hidePopup();
}

BOOL CComboBox::GetDroppedState() const
{
  QComboBox *c = NxComboWidget(m_hWnd);
  return c && c->view()->isVisible();
}

// A box without an edit field returns FALSE. Zero or less lifts the limit to nearly the largest
// int.
BOOL CComboBox::LimitText(int maxChars)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c || !c->lineEdit())
    return FALSE;
  c->lineEdit()->setMaxLength(maxChars > 0 ? maxChars : 0x7FFFFFFE);
  return TRUE;
}

int CComboBox::GetHorizontalExtent() const
{
  QComboBox *c = NxComboWidget(m_hWnd);
  return c ? c->property("nxHorizontalExtent").toInt() : 0;
}

// The number is kept for GetHorizontalExtent; for the view it matters just whether it is zero.
void CComboBox::SetHorizontalExtent(UINT extent)
{
  QComboBox *c = NxComboWidget(m_hWnd);
  if (!c || extent > 32767)
    return;
  c->setProperty("nxHorizontalExtent", int(extent));
  // The list shows whole texts and scrolls across when one is wider than it.
  c->view()->setTextElideMode(extent ? Qt::ElideNone : Qt::ElideRight);
  c->view()->setHorizontalScrollBarPolicy(extent ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
