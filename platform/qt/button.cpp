// Buttons: push buttons, check boxes, radio buttons and group boxes.
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "platform/qt/cdcinternal.h"
#include "platform/qt/ctlinternal.h"
#include "platform/qt/notify.h"

namespace {

// The other automatic radio buttons of a button's group: from the control
// with WS_GROUP at or before it up to the next control with WS_GROUP.
std::vector<HWND> RadioGroup(HWND button)
{
  std::vector<HWND> group;
  if (!button || !button->parent)
    return group;
  auto &siblings = button->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), button);
  if (it == siblings.end())
    return group;
  // Walks back to the group's start and then forward to the next one: with A and D carrying
  // WS_GROUP among A B C D, C yields A, B and C. The result includes the button itself, and
  // without an earlier WS_GROUP the search starts at the first child.
  size_t at = size_t(it - siblings.begin()), first = at;
  while (first > 0 && !(siblings[first]->style & WS_GROUP))
    --first;
  for (size_t i = first; i < siblings.size(); ++i) {
    if (i > first && (siblings[i]->style & WS_GROUP))
      break;
    if (siblings[i]->kind == NX_CTL_BUTTON && ButtonType(siblings[i]) == int(BS_AUTORADIOBUTTON))
      group.push_back(siblings[i]);
  }
  return group;
}

// A push button whose face the object handling it paints in DrawItem.
class OwnerDrawButton : public QPushButton {
public:
  using QPushButton::QPushButton;

protected:
  void paintEvent(QPaintEvent *) override
  {
    HWND h = NxRecOf(this);
    if (!h || !h->owner || width() <= 0 || height() <= 0)
      return;
    CDC dc;
    // The handler paints into an image, which is then copied to the widget; DrawItem gets the
    // image's context and not the screen's.
    NxCreateImageDC(dc, width(), height(), GetSysColor(COLOR_BTNFACE));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = h->id;
    dis.itemAction = ODA_DRAWENTIRE;
    CWnd *focus = CWnd::GetFocus();
    bool focused = focus && focus->m_hWnd == h;
    dis.itemState = (isDown() ? UINT(ODS_SELECTED) : 0u) | (focused ? UINT(ODS_FOCUS) : 0u) |
                    (isEnabled() ? 0u : UINT(ODS_DISABLED));
    dis.hwndItem = h;
    dis.hDC = dc.m_hDC;
    dis.rcItem = RECT{0, 0, width(), height()};
    h->owner->DrawItem(&dis);
    if (QImage *img = NxDcImage(dc)) {
      QPainter painter(this);
      painter.drawImage(0, 0, *img);
    }
  }
};

}  // namespace

QWidget *NxCreateButtonWidget(QWidget *host, DWORD style, const char *caption)
{
  int type = int(style & BS_TYPEMASK);
  // A group box is no QAbstractButton, so it returns before the click handling below is connected.
  if (type == int(BS_GROUPBOX))
    return new QGroupBox(NxMnemonicText(caption), host);
  QAbstractButton *b;
  if (IsCheck(type)) {
    auto *c = new QCheckBox(NxMnemonicText(caption), host);
    if (style & BS_LEFTTEXT)
      c->setLayoutDirection(Qt::RightToLeft);  // the box after the text
    c->setTristate(type == int(BS_3STATE) || type == int(BS_AUTO3STATE));
    b = c;
  } else if (IsRadio(type)) {
    auto *r = new QRadioButton(NxMnemonicText(caption), host);
    if (style & BS_LEFTTEXT)
      r->setLayoutDirection(Qt::RightToLeft);
    r->setAutoExclusive(false);  // groups follow WS_GROUP, not Qt's parents
    b = r;
  } else if (type == int(BS_OWNERDRAW)) {
    auto *o = new OwnerDrawButton(host);
    o->setAutoDefault(false);
    b = o;
  } else {
    auto *p = new QPushButton(NxMnemonicText(caption), host);
    // Qt would otherwise let a push button in a dialog become the default by taking the focus.
    p->setAutoDefault(false);
    p->setDefault(type == int(BS_DEFPUSHBUTTON));
    b = p;
  }
  // Qt has already toggled a checkable button when clicked arrives, so the handler corrects the
  // state first and tells the parent after. With b as context the connection ends with the widget.
  QObject::connect(b, &QAbstractButton::clicked, b, [b] {
    HWND h = NxRecOf(b);
    if (!h)
      return;
    int t = ButtonType(h);
    if (t == int(BS_CHECKBOX) || t == int(BS_RADIOBUTTON) || t == int(BS_3STATE)) {
      // Manual buttons leave their state to the program.
      QSignalBlocker block(b);
      // An unchecked box that Qt just checked goes back to unchecked before the parent hears of
      // the click.
      b->setChecked(!b->isChecked());
    } else if (t == int(BS_AUTORADIOBUTTON)) {
      QSignalBlocker block(b);
      // Without auto-exclusion a click on a checked radio button unchecks it; it is set again
      // here, then the rest of its group is cleared.
      b->setChecked(true);
      for (HWND other : RadioGroup(h))
        if (other != h)
          if (auto *ob = qobject_cast<QAbstractButton *>(other->widget))
            ob->setChecked(false);
    }
    if (UserInput(h))
      NxNotifyParent(h, NX_TRIG_USER_CLICK);
  });
  return b;
}

int CButton::GetCheck() const
{
  auto *b = m_hWnd ? qobject_cast<QAbstractButton *>(m_hWnd->widget) : nullptr;
  if (!b || !b->isCheckable())
    return BST_UNCHECKED;
  // Asked first, because isChecked is also true for a partly checked box.
  if (auto *c = qobject_cast<QCheckBox *>(b); c && c->checkState() == Qt::PartiallyChecked)
    return BST_INDETERMINATE;
  return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state)
{
  auto *b = m_hWnd ? qobject_cast<QAbstractButton *>(m_hWnd->widget) : nullptr;
  if (!b || !b->isCheckable())
    return;
  {
    ProgramChange change(m_hWnd);
    QSignalBlocker block(b);
    // A two-state box given BST_INDETERMINATE becomes checked, as with any other non-zero state. A
    // radio button changes alone: unlike a click, this clears no other button of its group.
    if (auto *c = qobject_cast<QCheckBox *>(b))
      c->setCheckState(state == BST_INDETERMINATE && c->isTristate() ? Qt::PartiallyChecked
                       : state                                       ? Qt::Checked
                                                                     : Qt::Unchecked);
    else
      b->setChecked(state != BST_UNCHECKED);
  }
  // Sent even when the state was already the one asked for.
  NxNotifyParent(m_hWnd, NX_TRIG_SET_CHECK);
}

UINT CButton::GetState() const { return UINT(GetCheck()); }

void CButton::Click()
{
  auto *b = m_hWnd ? qobject_cast<QAbstractButton *>(m_hWnd->widget) : nullptr;
  if (!b || !b->isEnabled())
    return;
  HWND h = m_hWnd;
  {
    ProgramChange change(h);
    // Runs the clicked handler above before it returns, so the state is settled when the
    // notification below goes out.
    b->click();  // toggles and groups like a click; the notification follows
  }
  NxNotifyParent(h, NX_TRIG_CLICK_CALL);
}
