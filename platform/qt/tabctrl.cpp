#include "platform/qt/tabctrl.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTabBar>
#include <QVariant>
#include <QWidget>

#include <cstring>
#include <vector>

#include "platform/qt/wininternal.h"

namespace {

constexpr int kBorder = 2;

// The control's window: the tab row along the top, a frame around the display area.
class TabWidget : public QWidget {
public:
  explicit TabWidget(QWidget *parent) : QWidget(parent), bar(new QTabBar(this))
  {
    bar->setDrawBase(false);
    bar->setExpanding(false);
  }
  QTabBar *bar;
  int last = -1;  // the selection the layer last made or allowed
  // Qt's bar always has a current tab; the system's control has none after
  // its selected tab was deleted, until one is picked.
  bool noneSelected = false;

  // The tab row is as high as its tabs need: it grows with the first tab
  // (an empty row has no height) and is painted at once.
  void Fit()
  {
    bar->setGeometry(0, 0, width(), bar->sizeHint().height());
    update();
  }

protected:
  void resizeEvent(QResizeEvent *event) override
  {
    QWidget::resizeEvent(event);
    Fit();
  }
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    int top = bar->sizeHint().height();
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(0, top, width() - 1, height() - top - 1);
  }
};

TabWidget *Tabs(HWND h) { return h && h->widget ? static_cast<TabWidget *>(h->widget) : nullptr; }

void Notify(HWND h, UINT code, LRESULT *result)
{
  if (!h || !h->parent || !h->parent->owner)
    return;
  NMHDR hdr{h, h->id, code};
  LRESULT r = h->parent->owner->SendMessage(WM_NOTIFY, h->id, LPARAM(&hdr));
  if (result)
    *result = r;
}

}  // namespace

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CTabCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id)
{
  if (m_hWnd || !parent || !parent->m_hWnd || !parent->m_hWnd->widget)
    return FALSE;
  auto *w = new TabWidget(parent->m_hWnd->widget);
  w->setGeometry(rect.left, rect.top, std::max(0, int(rect.right - rect.left)),
                 std::max(0, int(rect.bottom - rect.top)));
  w->bar->setGeometry(0, 0, w->width(), w->bar->sizeHint().height());
  HWND h = NxAttachWindow(w, this, parent->m_hWnd, id, 0, style);
  NxHookInput(h, w);
  NxHookInput(h, w->bar);  // clicks on the tabs are the control's
  QObject::connect(w->bar, &QTabBar::tabBarClicked, w, [this](int index) {
    if (index >= 0 && index != GetCurSel())
      NxClickTab(index);
  });
  // Qt changes the tab on a click by itself; only changes made through the
  // layer (which asked the parent) stand, any other is taken back.
  QObject::connect(w->bar, &QTabBar::currentChanged, w, [w, h](int index) {
    if (h->programChange > 0 || NxRecOf(w) != h) {
      w->last = index;
      return;
    }
    QSignalBlocker block(w->bar);
    w->bar->setCurrentIndex(w->last);
  });
  if (style & WS_VISIBLE)
    w->show();
  return TRUE;
}

void CTabCtrl::NxClickTab(int index)
{
  TabWidget *w = Tabs(m_hWnd);
  if (!w || index < 0 || index >= w->bar->count() || index == GetCurSel())
    return;
  LRESULT refuse = 0;
  Notify(m_hWnd, TCN_SELCHANGING, &refuse);
  if (refuse || !m_hWnd)
    return;
  ++m_hWnd->programChange;
  w->noneSelected = false;
  w->bar->setCurrentIndex(index);
  --m_hWnd->programChange;
  Notify(m_hWnd, TCN_SELCHANGE, nullptr);
}

namespace {

// A tab shows at most this many characters of its text and keeps at most
// kTabTextKept: a text as long as a damaged file can make it would be laid
// out again at every change of the bar, freezing the window for minutes.
constexpr qsizetype kTabTextShown = 256;
constexpr qsizetype kTabTextKept = 1024;

QString KeptTabText(const char *text)
{
  // Four bytes a character at most: the rest of a longer text is never read.
  QString s = text ? QString::fromUtf8(text, qsizetype(strnlen(text, size_t(kTabTextKept) * 4))) : QString();
  return s.size() > kTabTextKept ? s.left(kTabTextKept) : s;
}

QString ShownTabText(const char *text)
{
  QString s = KeptTabText(text);
  if (s.size() > kTabTextShown)
    s = s.left(kTabTextShown) + QStringLiteral("...");
  return NxMnemonicText(s.toUtf8().constData());
}

}  // namespace

int CTabCtrl::InsertItem(int index, const char *text) { return InsertItem(index, text, -1); }

int CTabCtrl::InsertItem(int index, const char *text, int image)
{
  TCITEM item;
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<char *>(text);
  item.iImage = image;
  return InsertItem(index, &item);
}

int CTabCtrl::InsertItem(int index, const TCITEM *item)
{
  TabWidget *w = Tabs(m_hWnd);
  if (!w || !item || index < 0)
    return -1;
  index = std::min(index, w->bar->count());
  ++m_hWnd->programChange;
  int at = w->bar->insertTab(index, (item->mask & TCIF_TEXT) ? ShownTabText(item->pszText) : QString());
  w->bar->setTabData(at,
                     QVariant::fromValue(QList<qlonglong>{qlonglong((item->mask & TCIF_IMAGE) ? item->iImage : -1),
                                                          qlonglong((item->mask & TCIF_PARAM) ? item->lParam : 0)}));
  w->bar->setTabToolTip(at, KeptTabText((item->mask & TCIF_TEXT) ? item->pszText : ""));
  --m_hWnd->programChange;
  w->Fit();
  return at;
}

BOOL CTabCtrl::DeleteItem(int index)
{
  TabWidget *w = Tabs(m_hWnd);
  if (!w || index < 0 || index >= w->bar->count())
    return FALSE;
  ++m_hWnd->programChange;
  bool wasSelected = index == w->bar->currentIndex() || w->noneSelected;
  w->bar->removeTab(index);
  // As the system's control: no tab is selected after the selected one goes.
  w->noneSelected = wasSelected;
  --m_hWnd->programChange;
  w->Fit();
  return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
  TabWidget *w = Tabs(m_hWnd);
  if (!w)
    return FALSE;
  while (w->bar->count())
    DeleteItem(w->bar->count() - 1);
  return TRUE;
}

int CTabCtrl::GetItemCount() const
{
  TabWidget *w = Tabs(m_hWnd);
  return w ? w->bar->count() : 0;
}

int CTabCtrl::GetCurSel() const
{
  TabWidget *w = Tabs(m_hWnd);
  return w && !w->noneSelected ? w->bar->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int index)
{
  TabWidget *w = Tabs(m_hWnd);
  if (!w || index < 0 || index >= w->bar->count())
    return -1;
  int old = GetCurSel();
  ++m_hWnd->programChange;
  w->noneSelected = false;
  w->bar->setCurrentIndex(index);
  --m_hWnd->programChange;
  return old;
}

BOOL CTabCtrl::GetItem(int index, TCITEM *item) const
{
  TabWidget *w = Tabs(m_hWnd);
  if (!w || !item || index < 0 || index >= w->bar->count())
    return FALSE;
  QList<qlonglong> data = w->bar->tabData(index).value<QList<qlonglong>>();
  if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    QByteArray text = w->bar->tabToolTip(index).toUtf8();
    size_t n = std::min(size_t(item->cchTextMax - 1), size_t(text.size()));
    memcpy(item->pszText, text.constData(), n);
    item->pszText[n] = 0;
  }
  if (item->mask & TCIF_IMAGE)
    item->iImage = data.size() > 0 ? int(data[0]) : -1;
  if (item->mask & TCIF_PARAM)
    item->lParam = data.size() > 1 ? LPARAM(data[1]) : 0;
  return TRUE;
}

BOOL CTabCtrl::SetItem(int index, const TCITEM *item)
{
  TabWidget *w = Tabs(m_hWnd);
  if (!w || !item || index < 0 || index >= w->bar->count())
    return FALSE;
  QList<qlonglong> data = w->bar->tabData(index).value<QList<qlonglong>>();
  data.resize(2);
  if (item->mask & TCIF_TEXT) {
    w->bar->setTabText(index, ShownTabText(item->pszText));
    w->bar->setTabToolTip(index, KeptTabText(item->pszText));
  }
  if (item->mask & TCIF_IMAGE)
    data[0] = item->iImage;
  if (item->mask & TCIF_PARAM)
    data[1] = item->lParam;
  w->bar->setTabData(index, QVariant::fromValue(data));
  w->Fit();
  return TRUE;
}

BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const
{
  TabWidget *w = Tabs(m_hWnd);
  if (!w || !rect || index < 0 || index >= w->bar->count())
    return FALSE;
  QRect r = w->bar->tabRect(index);
  *rect = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  return TRUE;
}

void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) const
{
  TabWidget *w = Tabs(m_hWnd);
  if (!rect)
    return;
  int top = w ? w->bar->sizeHint().height() : 0;
  int sign = larger ? -1 : 1;
  rect->left += sign * kBorder;
  rect->right -= sign * kBorder;
  rect->top += sign * (top + kBorder);
  rect->bottom -= sign * kBorder;
}

CImageList *CTabCtrl::SetImageList(CImageList *images)
{
  CImageList *old = m_images;
  m_images = images;
  return old;
}
