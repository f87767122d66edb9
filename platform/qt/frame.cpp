#include "platform/qt/frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QWidget>

#include "platform/core/strtable.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/wininternal.h"

namespace {

constexpr int kStatusHeight = 22;

class FrameWidget : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void resizeEvent(QResizeEvent *event) override
  {
    QWidget::resizeEvent(event);
    if (HWND h = NxRecOf(this); h && h->owner)
      static_cast<CFrameWnd *>(h->owner)->RecalcLayout();
  }
  void paintEvent(QPaintEvent *) override
  {
    if (HWND h = NxRecOf(this); h && h->owner)
      h->owner->OnPaint();
  }
};

QLabel *Pane(HWND bar, int index)
{
  if (!bar || !bar->widget || !bar->widget->layout() || index < 0)
    return nullptr;
  QLayoutItem *item = bar->widget->layout()->itemAt(index);
  return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

bool BuiltInIndicator(UINT id, CString &text)
{
  static const struct {
    UINT id;
    const char *text;
  } kIndicators[] = {{ID_INDICATOR_EXT, "EXT"}, {ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"},
                     {ID_INDICATOR_SCRL, "SCRL"}, {ID_INDICATOR_OVR, "OVR"}, {ID_INDICATOR_REC, "REC"}};
  for (const auto &i : kIndicators)
    if (i.id == id) {
      text = i.text;
      return true;
    }
  return false;
}

}  // namespace

const CRect CFrameWnd::rectDefault(int(0x80000000), int(0x80000000), 0, 0);

BOOL CStatusBar::Create(CWnd *parent, DWORD style, UINT id)
{
  if (m_hWnd || !parent || !parent->m_hWnd || !parent->m_hWnd->widget)
    return FALSE;
  auto *bar = new QWidget(parent->m_hWnd->widget);
  auto *layout = new QHBoxLayout(bar);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(2);
  NxAttachWindow(bar, this, parent->m_hWnd, id, 0, style);
  if (style & WS_VISIBLE)
    bar->show();
  if (auto *frame = dynamic_cast<CFrameWnd *>(parent))
    frame->RecalcLayout();
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT *ids, int count)
{
  if (!m_hWnd || count < 0 || (count && !ids))
    return FALSE;
  QLayout *layout = m_hWnd->widget->layout();
  while (QLayoutItem *item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  m_ids.assign(ids, ids + count);
  BOOL allFound = TRUE;
  for (int i = 0; i < count; ++i) {
    auto *pane = new QLabel(m_hWnd->widget);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    if (ids[i] != ID_SEPARATOR) {
      CString text;
      if (!AfxLoadString(ids[i], text) && !BuiltInIndicator(ids[i], text))
        allFound = FALSE;
      pane->setText(NxQStr(text));
      pane->setMinimumWidth(pane->sizeHint().width());
    }
    static_cast<QHBoxLayout *>(layout)->addWidget(pane, ids[i] == ID_SEPARATOR ? 1 : 0);
  }
  return allFound;
}

BOOL CStatusBar::SetPaneText(int index, const char *text, BOOL)
{
  QLabel *pane = Pane(m_hWnd, index);
  if (!pane)
    return FALSE;
  pane->setText(NxQStr(text));
  return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
  QLabel *pane = Pane(m_hWnd, index);
  return pane ? NxStdStr(pane->text()) : CString();
}

UINT CStatusBar::GetItemID(int index) const
{
  return index >= 0 && index < int(m_ids.size()) ? m_ids[size_t(index)] : 0;
}

int CStatusBar::CommandToIndex(UINT id) const
{
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == id)
      return int(i);
  return -1;
}

CFrameWnd::~CFrameWnd()
{
  if (AfxGetMainWnd() == this)
    NxSetMainWnd(nullptr);
}

BOOL CFrameWnd::Create(const char *, const char *title, DWORD style, const RECT &rect, CWnd *)
{
  if (m_hWnd)
    return FALSE;
  NxEnsureGuiApp();
  auto *w = new FrameWidget(nullptr, Qt::Window);
  w->setWindowTitle(NxQStr(title));
  HWND h = NxAttachWindow(w, this, nullptr, 0, 0, style);
  h->topLevel = true;
  h->text = title ? title : "";
  NxHookInput(h, w);
  if (rect.left == rectDefault.left)
    w->setGeometry(40, 40, 640, 480);
  else
    w->setGeometry(rect.left, rect.top, std::max(1, int(rect.right - rect.left)), std::max(1, int(rect.bottom - rect.top)));
  CREATESTRUCT cs{w->x(), w->y(), w->width(), w->height(), style, title};
  if (OnCreate(&cs) == -1) {
    DestroyWindow();
    return FALSE;
  }
  if (!AfxGetMainWnd())
    NxSetMainWnd(this);
  RecalcLayout();
  if (style & WS_VISIBLE)
    w->show();
  return TRUE;
}

CWnd *CFrameWnd::GetMessageBar() { return GetDlgItem(AFX_IDW_STATUS_BAR); }

void CFrameWnd::SetMessageText(const char *text)
{
  if (auto *bar = dynamic_cast<CStatusBar *>(GetMessageBar()))
    bar->SetPaneText(0, text);
}

void CFrameWnd::SetMessageText(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  SetMessageText(text);
}

void CFrameWnd::RecalcLayout()
{
  if (!m_hWnd || !m_hWnd->widget)
    return;
  if (CWnd *bar = GetMessageBar()) {
    QWidget *w = m_hWnd->widget;
    bar->MoveWindow(0, w->height() - kStatusHeight, w->width(), kStatusHeight);
  }
}

void CFrameWnd::OnDestroy()
{
  if (AfxGetMainWnd() == this)
    NxSetMainWnd(nullptr);
}
