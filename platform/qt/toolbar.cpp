/*
 * Keeps a tool bar as a list of button records and mirrors it in Qt buttons. Registered resources
 * or the program's own ids fill the list; Rebuild then makes the widgets, with positions from
 * GetItemRect and pictures cut from one bitmap strip. State changes go through SetButtonStyle,
 * which updates record and widget together without a rebuild. OnUpdateCmdUI runs the command
 * handlers over the buttons to set that state, and clicks travel to the parent frame as
 * WM_COMMAND. Buttons are known by their index in the list, separators included.
 */
#include "platform/qt/toolbar.h"

#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/wininternal.h"

namespace {

// Holds pointers into the arrays passed to NxAddToolBarResources, so those arrays must stay alive
// until the list is cleared.
std::vector<const NxToolBarResource *> g_bars;
constexpr int kSeparatorWidth = 8;
constexpr int kMargin = 2;

// Update handlers applied to a tool button.
class ButtonCmdUI : public CCmdUI {
public:
  explicit ButtonCmdUI(CToolBar *bar) : m_bar(bar) {}
  void Enable(BOOL on) override
  {
    // m_nIndex is the button's index in the bar, set by OnUpdateCmdUI before each update. The
    // other style bits are kept.
    CCmdUI::Enable(on);
    UINT style = m_bar->GetButtonStyle(int(m_nIndex)) & ~TBBS_DISABLED;
    m_bar->SetButtonStyle(int(m_nIndex), on ? style : style | TBBS_DISABLED);
  }
  void SetCheck(int check) override
  {
    // The checkbox bit goes with the check, because a Qt button takes a check only while it is
    // checkable.
    UINT style = m_bar->GetButtonStyle(int(m_nIndex)) & ~(TBBS_CHECKED | TBBS_CHECKBOX);
    m_bar->SetButtonStyle(int(m_nIndex), check ? style | TBBS_CHECKED | TBBS_CHECKBOX : style);
  }
  void SetText(const char *) override {}  // buttons show pictures

private:
  CToolBar *m_bar;
};

// Searches by the stored index and not by child position: separators have no widget, so the two
// differ after the first separator. Null for a separator.
QToolButton *ButtonWidget(HWND bar, int index)
{
  if (!bar || !bar->widget)
    return nullptr;
  for (QObject *c : bar->widget->children())
    if (auto *b = qobject_cast<QToolButton *>(c); b && b->property("nxIndex").toInt() == index)
      return b;
  return nullptr;
}

// Fly-by help: while the pointer rests on a button of a bar with that style,
// the frame's status bar shows the button's prompt; the idle text comes back
// when it leaves.
class FlyByWatch : public QObject {
public:
  FlyByWatch(CToolBar *bar, int index, QObject *parent) : QObject(parent), m_bar(bar), m_index(index) {}
  // Returns false throughout, so the button still gets its own enter and leave events. Bar style
  // and command id are read at the event, so later changes to them count without a new watch.
  bool eventFilter(QObject *, QEvent *e) override
  {
    if (e->type() != QEvent::Enter && e->type() != QEvent::Leave)
      return false;
    if (!(m_bar->GetBarStyle() & CBRS_FLYBY))
      return false;
    CFrameWnd *frame = m_bar->GetParentFrame();
    if (!frame || !frame->m_hWnd)
      return false;
    UINT id = m_bar->GetItemID(m_index);
    frame->SetMessageText(e->type() == QEvent::Enter && id ? id : UINT(AFX_IDS_IDLEMESSAGE));
    return false;
  }

private:
  CToolBar *m_bar;
  int m_index;
};

}  // namespace

void NxAddToolBarResources(const NxToolBarResource *bars, int count)
{
  for (int i = 0; i < count; ++i)
    g_bars.push_back(&bars[i]);
}
void NxClearToolBarResources() { g_bars.clear(); }

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd *parent, DWORD style, UINT id) { return CreateEx(parent, 0, style, RECT{0, 0, 0, 0}, id); }

BOOL CToolBar::CreateEx(CWnd *parent, DWORD ctrlStyle, DWORD style, const RECT &, UINT id)
{
  if (m_hWnd || !parent || !parent->m_hWnd || !parent->m_hWnd->widget)
    return FALSE;
  auto *bar = new QWidget(parent->m_hWnd->widget);
  bar->setAutoFillBackground(true);
  NxAttachWindow(bar, this, parent->m_hWnd, id, 0, style);
  // A bar given no side is docked at the top. The rectangle is ignored; a frame parent is asked to
  // lay out again instead.
  m_dwStyle = style & CBRS_ALIGN_ANY ? style : style | CBRS_TOP;
  m_ctrlStyle = ctrlStyle;
  if (style & WS_VISIBLE)
    bar->show();
  if (auto *frame = DYNAMIC_DOWNCAST(CFrameWnd, parent))
    frame->RecalcLayout();
  return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT resourceId)
{
  // Searched from the newest, so a later registration with the same id wins. If that one is
  // malformed the load fails, with the bar unchanged and no fall back to an older entry.
  for (auto it = g_bars.rbegin(); it != g_bars.rend(); ++it) {
    const NxToolBarResource *r = *it;
    if (r->id != resourceId)
      continue;
    if (r->count < 0 || (r->count && !r->ids) || r->buttonWidth <= 0 || r->buttonHeight <= 0)
      return FALSE;
    m_image = CSize(r->buttonWidth, r->buttonHeight);
    // Room for the picture and the button's edge: a 16 x 15 picture gives a 23 x 22 button.
    m_button = CSize(r->buttonWidth + 7, r->buttonHeight + 7);
    m_bitmap = r->bitmap ? r->bitmap : "";
    return SetButtons(r->ids, r->count);
  }
  return FALSE;
}

BOOL CToolBar::LoadBitmap(const char *resourceName)
{
  // The name is kept and the bar rebuilt even when the bitmap is not found; the result tells the
  // caller.
  m_bitmap = resourceName ? resourceName : "";
  Rebuild();
  return NxFindBitmap(m_bitmap) != nullptr;
}

BOOL CToolBar::SetButtons(const UINT *ids, int count)
{
  if (count < 0 || (count && !ids))
    return FALSE;
  m_buttons.clear();
  int image = 0;
  for (int i = 0; i < count; ++i) {
    Button b;
    b.id = ids[i];
    if (ids[i] == ID_SEPARATOR)
      b.style = TBBS_SEPARATOR, b.width = kSeparatorWidth;
    else
      b.image = image++;
    m_buttons.push_back(b);
  }
  Rebuild();
  return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image)
{
  m_button = CSize(button.cx, button.cy);
  m_image = CSize(image.cx, image.cy);
  Rebuild();
}

UINT CToolBar::GetItemID(int index) const
{
  return index >= 0 && size_t(index) < m_buttons.size() ? m_buttons[size_t(index)].id : 0;
}

int CToolBar::CommandToIndex(UINT id) const
{
  for (size_t i = 0; i < m_buttons.size(); ++i)
    if (m_buttons[i].id == id && !(m_buttons[i].style & TBBS_SEPARATOR))
      return int(i);
  return -1;
}

// Adds up widths from the records, so it works without widgets. With buttons 23 wide, a button, a
// separator and a button span x 2 to 25, 25 to 33 and 33 to 56. An index out of range gives an
// empty rectangle.
void CToolBar::GetItemRect(int index, LPRECT rect) const
{
  if (!rect)
    return;
  *rect = RECT{0, 0, 0, 0};
  int x = kMargin;
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const Button &b = m_buttons[i];
    int w = (b.style & TBBS_SEPARATOR) ? b.width : m_button.cx;
    if (int(i) == index) {
      *rect = RECT{x, kMargin, x + w, kMargin + m_button.cy};
      return;
    }
    x += w;
  }
}

UINT CToolBar::GetButtonStyle(int index) const
{
  return index >= 0 && size_t(index) < m_buttons.size() ? m_buttons[size_t(index)].style : 0;
}

void CToolBar::SetButtonStyle(int index, UINT style)
{
  if (index < 0 || size_t(index) >= m_buttons.size())
    return;
  UINT before = m_buttons[size_t(index)].style;
  m_buttons[size_t(index)].style = style;
  if (QToolButton *b = ButtonWidget(m_hWnd, index)) {
    b->setEnabled(!(style & TBBS_DISABLED));
    // Checkable comes before checked: Qt ignores a check set on a button that is not checkable.
    b->setCheckable((style & TBBS_CHECKBOX) != 0);
    b->setChecked((style & TBBS_CHECKED) != 0);
    // A checked button made uncheckable drops its check without repainting
    // itself: it would look pressed until the pointer passed over it.
    if (before != style)
      b->update();
  }
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int imageOrWidth)
{
  if (index < 0 || size_t(index) >= m_buttons.size())
    return;
  Button &b = m_buttons[size_t(index)];
  b.id = id;
  b.style = style;
  // The last argument is a width for a separator and a picture number for a button; a negative
  // picture number leaves the button without one.
  if (style & TBBS_SEPARATOR)
    b.width = std::max(0, imageOrWidth), b.image = -1;
  else
    b.image = imageOrWidth;
  Rebuild();
}

void CToolBar::GetButtonInfo(int index, UINT &id, UINT &style, int &imageOrWidth) const
{
  if (index < 0 || size_t(index) >= m_buttons.size()) {
    id = 0, style = 0, imageOrWidth = -1;
    return;
  }
  const Button &b = m_buttons[size_t(index)];
  id = b.id;
  style = b.style;
  imageOrWidth = (b.style & TBBS_SEPARATOR) ? b.width : b.image;
}

CString CToolBar::GetToolTip(int index) const
{
  CString text;
  UINT id = GetItemID(index);
  if (!id || !AfxLoadString(id, text))
    return CString();
  // The string holds the status prompt, a line break and then the tip: "Opens a file\nOpen" gives
  // "Open". Without a line break there is no tip.
  int nl = text.Find('\n');
  return nl >= 0 ? text.Mid(nl + 1) : CString();
}

void CToolBar::ModifyToolBarStyle(DWORD remove, DWORD add)
{
  // A bit in both masks ends up set. The rebuild is needed because the flat look is given to a
  // button when it is made.
  m_ctrlStyle = (m_ctrlStyle & ~remove) | add;
  Rebuild();
}

int CToolBar::NxBarHeight() const { return m_button.cy + 2 * kMargin; }

// Makes the widgets from the records. Before the window exists it does nothing, but the callers
// have already stored their values, which a later call picks up.
void CToolBar::Rebuild()
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  QWidget *bar = m_hWnd->widget;
  for (QObject *c : bar->children())
    if (auto *b = qobject_cast<QToolButton *>(c))
      delete b;
  // The pictures: slices of the bitmap resource, drawn the way program bitmaps are.
  CDC strip;
  CBitmap bitmap;
  bool havePictures = !m_bitmap.IsEmpty() && bitmap.LoadBitmap(m_bitmap) && strip.CreateCompatibleDC(nullptr);
  if (havePictures)
    strip.SelectObject(&bitmap);
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    const Button &b = m_buttons[i];
    if (b.style & TBBS_SEPARATOR)
      continue;
    auto *button = new QToolButton(bar);
    button->setProperty("nxIndex", int(i));
    button->setAutoRaise((m_ctrlStyle & TBSTYLE_FLAT) != 0);
    CRect r;
    GetItemRect(int(i), &r);
    button->setGeometry(r.left, r.top, r.Width(), r.Height());
    if (havePictures && b.image >= 0) {
      CDC slice;
      NxCreateImageDC(slice, m_image.cx, m_image.cy, GetSysColor(COLOR_BTNFACE));
      // Picture n starts n widths into the strip: number 3 at 16 wide is copied from x 48.
      slice.BitBlt(0, 0, m_image.cx, m_image.cy, &strip, b.image * m_image.cx, 0, SRCCOPY);
      if (QImage *img = NxDcImage(slice))
        button->setIcon(QIcon(QPixmap::fromImage(*img)));
      button->setIconSize(QSize(m_image.cx, m_image.cy));
    }
    button->setToolTip(NxQStr(GetToolTip(int(i))));
    button->setEnabled(!(b.style & TBBS_DISABLED));
    button->setCheckable((b.style & TBBS_CHECKBOX) != 0);
    button->setChecked((b.style & TBBS_CHECKED) != 0);
    int index = int(i);
    button->installEventFilter(new FlyByWatch(this, index, button));
    // A handler run inside the signal could rebuild the bar and delete the very button that is
    // still sending it. The id is looked up at the click, by index.
    QObject::connect(button, &QToolButton::clicked, button, [this, index] {
      // Posted: the command runs once the click has been handled.
      if (CFrameWnd *frame = GetParentFrame())
        frame->PostMessage(WM_COMMAND, MAKEWPARAM(WORD(GetItemID(index)), 0), 0);
    });
    // Qt does not show a child added to a parent that is already visible. In a bar still hidden,
    // the buttons appear when it is shown.
    if (!bar->isHidden())
      button->show();
  }
}

void CToolBar::OnUpdateCmdUI(CFrameWnd *target, BOOL disableIfNoHandler)
{
  ButtonCmdUI ui(this);
  ui.m_pOther = this;
  ui.m_nIndexMax = UINT(m_buttons.size());
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    if (m_buttons[i].style & TBBS_SEPARATOR)
      continue;
    ui.m_nIndex = UINT(i);
    ui.m_nID = m_buttons[i].id;
    // While a job's wait holds the program a click here is dropped: the
    // button shows so, as the menus' items do. Once the wait is over it
    // shows as its handlers say: enabled unless they grey it (a command
    // without an update handler leaves the state as it finds it).
    NxInputHold *hold = NxInputHold::Current();
    const bool held = hold && hold->GreysToolBars() && !hold->AdmitsCommand(ui.m_nID);
    // heldGrey marks a button greyed by the wait. The grey is lifted before DoUpdate so that a
    // handler can still grey the button again in the same pass.
    if (!held && m_buttons[i].heldGrey) {
      m_buttons[i].heldGrey = false;
      SetButtonStyle(int(i), GetButtonStyle(int(i)) & ~TBBS_DISABLED);
    }
    ui.DoUpdate(target, disableIfNoHandler);
    // Comes after DoUpdate, so the wait overrides a handler that has just enabled the button.
    if (held) {
      m_buttons[i].heldGrey = true;
      ui.Enable(FALSE);
    }
  }
}

// Clicks by program: the state is refreshed first, so a greyed or held command is refused. Unlike
// a real click it sends the command at once, and TRUE means it was sent, not that something
// handled it.
BOOL CToolBar::NxClick(int index)
{
  if (index < 0 || size_t(index) >= m_buttons.size() || (m_buttons[size_t(index)].style & TBBS_SEPARATOR))
    return FALSE;
  CFrameWnd *frame = GetParentFrame();
  if (!frame)
    return FALSE;
  // The state the user sees is the one the idle update gave.
  OnUpdateCmdUI(frame, TRUE);
  if (m_buttons[size_t(index)].style & TBBS_DISABLED)
    return FALSE;
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetItemID(index)), 0), 0);
  return TRUE;
}
