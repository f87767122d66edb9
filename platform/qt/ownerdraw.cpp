// Owner-drawn items of list and combo boxes, and the string look-ups they share.
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/qt/cdcinternal.h"
#include "platform/qt/ctlinternal.h"

// Draws one item through its owner: DrawItem paints into an image DC the size of target, which is
// then copied to the painter. The owner therefore sees its item at (0, 0), wherever the row lies
// in the list. A negative row still reaches DrawItem, but without a check box and with itemData 0.
void NxDrawOwnerItem(HWND h, QPainter *painter, const QRect &target, int row, UINT state)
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
    // The check box first, then the item after it; greyed in a disabled box.
    const bool disabled = (state & ODS_DISABLED) != 0;
    const COLORREF inkColour = disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
    // Centred in the item's height: with a height of 17, top is (17 - 13) / 2 = 2 and the box
    // spans y 2 to 15.
    int box = 13, top = (target.height() - box) / 2;
    CBrush face(disabled ? GetSysColor(COLOR_BTNFACE) : RGB(255, 255, 255)), frame(inkColour);
    CRect r(2, top, 2 + box, top + box);
    dc.FillRect(&r, &face);
    dc.FrameRect(&r, &frame);
    if (checks->GetCheck(row)) {
      CPen ink(PS_SOLID, 2, inkColour);
      CPen *old = dc.SelectObject(&ink);
      dc.MoveTo(r.left + 3, r.top + 6);
      dc.LineTo(r.left + 5, r.top + 9);
      dc.LineTo(r.left + 10, r.top + 3);
      // The old pen goes back in before ink is destroyed at the end of this block.
      dc.SelectObject(old);
    }
    // The owner's rectangle begins to the right of the check box, so an owner that keeps to rcItem
    // leaves the box visible.
    dis.rcItem.left = CCheckListBox::kCheckWidth;
  }
  if (row >= 0) {
    if (QListWidget *l = NxListWidget(h); l && l->item(row))
      dis.itemData = uintptr_t(l->item(row)->data(Qt::UserRole).value<quintptr>());
    else if (QComboBox *c = NxComboWidget(h))
      dis.itemData = uintptr_t(c->itemData(row, Qt::UserRole).value<quintptr>());
  }
  h->owner->DrawItem(&dis);
  if (QImage *img = NxDcImage(dc))
    painter->drawImage(target.topLeft(), *img);
}

// A row's height: the control's fixed itemHeight if it has one, else what the owner's MeasureItem
// answers. With no owner, or when called from within a measurement, it is 16.
int NxMeasureOwnerItem(HWND h, int row, int width)
{
  static bool measuring = false;  // a MeasureItem that asks the box for sizes must not come back here
  if (!h || !h->owner || measuring)
    return 16;
  if (h->itemHeight > 0)
    return h->itemHeight;
  // Clears the flag on every way out, an exception from MeasureItem included; left set, it would
  // make later calls return 16.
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
  // Kept within 1 to 4096: a height of 0 becomes 1, and a negative one, huge once stored unsigned,
  // becomes 4096.
  return int(std::max(1u, std::min(mis.itemHeight, 4096u)));
}

namespace {

// Owner-drawn items: the control's DrawItem paints each one into a DC.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
  OwnerDrawDelegate(QWidget *control) : QStyledItemDelegate(control), m_control(control) {}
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
    if (!(option.state & QStyle::State_Enabled))
      state |= ODS_DISABLED;
    if (option.state & QStyle::State_HasFocus)
      state |= ODS_FOCUS;
    NxDrawOwnerItem(h, painter, option.rect, index.row(), state);
  }
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
  {
    HWND h = NxRecOf(m_control);
    // The option's rectangle may be empty when only a size is asked for; the control's width then
    // stands in.
    int width = option.rect.width() > 0 ? option.rect.width() : m_control->width();
    return QSize(width, NxMeasureOwnerItem(h, index.row(), width));
  }

private:
  QWidget *m_control;
};

}  // namespace

QAbstractItemDelegate *NxMakeOwnerDrawDelegate(QWidget *control) { return new OwnerDrawDelegate(control); }

// Searches circularly, ignoring case, and tries startAfter itself last: with 5 texts and
// startAfter 3 the order is 4, 0, 1, 2, 3.
int NxFindText(const QStringList &texts, int startAfter, const char *text, bool exact)
{
  int n = texts.size();
  if (n == 0)
    return LB_ERR;
  QString want = NxQStr(text);
  // An index out of range starts at the first text; the last index gives n, which the modulo below
  // wraps to 0.
  int start = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    const QString &t = texts[i];
    bool match = exact ? QString::compare(t, want, Qt::CaseInsensitive) == 0 : t.startsWith(want, Qt::CaseInsensitive);
    if (match)
      return i;
  }
  return LB_ERR;
}
