#include "platform/test/dialogscript.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QWidget>

#include "platform/qt/wininternal.h"

namespace {

// Whether h and its parents up to (not including) top are shown.
bool ShownUpTo(HWND h, HWND top)
{
  for (; h && h != top; h = h->parent)
    if (!h->widget || h->widget->isHidden())
      return false;
  return h == top;
}

// Control id as the user sees it: of a sheet's active page first (pages
// may share ids with each other), then of the window; among several controls
// of one id the shown one.
CWnd *FindItem(CWnd *wnd, int id)
{
  if (!wnd || !wnd->m_hWnd)
    return nullptr;
  if (auto *sheet = dynamic_cast<CPropertySheet *>(wnd))
    if (CPropertyPage *page = sheet->GetActivePage(); page && page->m_hWnd)
      if (CWnd *c = FindItem(page, id))
        return c;
  std::vector<HWND> matches;
  std::vector<HWND> walk{wnd->m_hWnd};
  for (size_t i = 0; i < walk.size() && walk.size() < 100000; ++i)
    for (NxWindowRec *c : walk[i]->children) {
      if (c->id == UINT(id))
        matches.push_back(c);
      walk.push_back(c);
    }
  for (HWND m : matches)
    if (ShownUpTo(m, wnd->m_hWnd))
      return m->owner;
  return matches.empty() ? nullptr : matches.front()->owner;
}

}  // namespace

CWnd *NxDialogDriver::Item(int id) const
{
  CWnd *c = FindItem(m_wnd, id);
  if (!c)
    ADD_FAILURE() << "no control " << id << " in the window";
  return c;
}

void NxDialogDriver::Type(int id, const char *text)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  QWidget *w = c->m_hWnd->widget;
  // The user cannot type into a disabled or read-only field; the program's
  // own calls are what may change it.
  if (!w->isEnabled())
    return;
  if (auto *edit = qobject_cast<QLineEdit *>(w)) {
    if (edit->isReadOnly())
      return;
    edit->selectAll();
    edit->insert(NxQStr(text));
  } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
    if (!plain->isReadOnly())
      plain->setPlainText(NxQStr(text));
  } else if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit()) {
    combo->lineEdit()->selectAll();
    combo->lineEdit()->insert(NxQStr(text));
  } else {
    ADD_FAILURE() << "control " << id << " takes no typing";
  }
}

void NxDialogDriver::Click(int id)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  if (auto *b = qobject_cast<QAbstractButton *>(c->m_hWnd->widget))
    b->click();  // a disabled button ignores it, as it ignores the user
  else
    ADD_FAILURE() << "control " << id << " is not a button";
}

void NxDialogDriver::Select(int id, int index)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  QWidget *w = c->m_hWnd->widget;
  if (!w->isEnabled())
    return;
  if (auto *list = qobject_cast<QListWidget *>(w)) {
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  } else {
    ADD_FAILURE() << "control " << id << " has no items";
  }
}

void NxDialogDriver::DoubleClick(int id, int index)
{
  CWnd *c = Item(id);
  auto *list = c ? qobject_cast<QListWidget *>(c->m_hWnd->widget) : nullptr;
  if (!list || !list->item(index)) {
    ADD_FAILURE() << "no item " << index << " in list " << id;
    return;
  }
  if (!list->isEnabled())
    return;
  // The first click of the two picks the item (and notifies as a pick).
  if (!list->item(index)->isSelected())
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  emit list->itemDoubleClicked(list->item(index));
}

void NxDialogDriver::ClickItem(int id, int index, int x)
{
  CWnd *c = Item(id);
  auto *list = c ? qobject_cast<QListWidget *>(c->m_hWnd->widget) : nullptr;
  if (!list || !list->item(index)) {
    ADD_FAILURE() << "no item " << index << " in list " << id;
    return;
  }
  QRect r = list->visualItemRect(list->item(index));
  QPointF at(x, r.center().y());
  QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &press);
  QApplication::sendEvent(list->viewport(), &release);
}

void NxDialogDriver::Char(int id, char ch)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  QWidget *w = c->m_hWnd->widget;
  if (auto *list = qobject_cast<QListWidget *>(w))
    w = list->viewport();
  QKeyEvent key(QEvent::KeyPress, ch == ' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, QString(QChar(ch)));
  QApplication::sendEvent(w, &key);
}

void NxDialogDriver::Key(int id, UINT vk)
{
  CWnd *c = Item(id);
  if (!c)
    return;
  int key = vk == VK_RETURN ? Qt::Key_Return : vk == VK_ESCAPE ? Qt::Key_Escape : 0;
  if (!key) {
    ADD_FAILURE() << "the driver presses Enter and Escape only";
    return;
  }
  // Sent as Qt sends it: to the control, then to its window when the control leaves it.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QWidget *w = c->m_hWnd->widget;
  QApplication::sendEvent(w, &press);
  if (!press.isAccepted())
    QApplication::sendEvent(w->window(), &press);
}

void NxDialogDriver::SelectTab(int index)
{
  QTabBar *tabs = m_wnd && m_wnd->m_hWnd ? m_wnd->m_hWnd->widget->findChild<QTabBar *>() : nullptr;
  if (!tabs || index < 0 || index >= tabs->count()) {
    ADD_FAILURE() << "no tab " << index;
    return;
  }
  tabs->setCurrentIndex(index);
}

void NxDialogDriver::CloseBox()
{
  if (m_wnd && m_wnd->m_hWnd)
    m_wnd->m_hWnd->widget->close();
}

CString NxDialogDriver::Text(int id) const
{
  CString s;
  if (CWnd *c = Item(id))
    c->GetWindowText(s);
  return s;
}

int NxDialogDriver::Check(int id) const
{
  auto *b = dynamic_cast<CButton *>(Item(id));
  return b ? b->GetCheck() : -1;
}

int NxDialogDriver::CurSel(int id) const
{
  CWnd *c = Item(id);
  if (!c)
    return -1;
  if (auto *l = dynamic_cast<CListBox *>(c))
    return l->GetCurSel();
  if (auto *cb = dynamic_cast<CComboBox *>(c))
    return cb->GetCurSel();
  return -1;
}

bool NxDialogDriver::Enabled(int id) const
{
  CWnd *c = Item(id);
  return c && c->IsWindowEnabled();
}

bool NxDialogDriver::Visible(int id) const
{
  CWnd *c = FindItem(m_wnd, id);
  return c && ShownUpTo(c->m_hWnd, m_wnd->m_hWnd);
}

int NxDialogDriver::FocusId() const
{
  CWnd *f = CWnd::GetFocus();
  return f ? f->GetDlgCtrlID() : 0;
}

bool NxDialogDriver::IsOpen() const
{
  if (auto *d = Dialog())
    return d->m_hWnd && !d->IsEnded();
  if (auto *s = Sheet())
    return s->m_hWnd && !s->IsEnded();
  return m_wnd && m_wnd->m_hWnd;
}

NxDialogScript::NxDialogScript() : m_prev(NxGetModalHook()) { NxSetModalHook(this); }

NxDialogScript::~NxDialogScript()
{
  NxSetModalHook(m_prev);
  if (!m_steps.empty())
    ADD_FAILURE() << m_steps.size() << " scripted modal window(s) never came, the first of template "
                  << m_steps.front().templateId << " \"" << m_steps.front().caption << "\"";
}

NxDialogScript &NxDialogScript::Expect(UINT templateId, Step step)
{
  m_steps.push_back({templateId, std::string(), std::move(step)});
  return *this;
}

NxDialogScript &NxDialogScript::Expect(const std::string &caption, Step step)
{
  m_steps.push_back({0, caption, std::move(step)});
  return *this;
}

void NxDialogScript::RunModal(CWnd *wnd, UINT templateId)
{
  m_shown.push_back(templateId);
  if (m_steps.empty()) {
    ADD_FAILURE() << "unscripted modal window of template " << templateId;
    return;
  }
  auto [expected, caption, step] = std::move(m_steps.front());
  m_steps.pop_front();
  if (!caption.empty()) {
    CString shown;
    wnd->GetWindowText(shown);
    if (shown != caption.c_str()) {
      ADD_FAILURE() << "modal window \"" << static_cast<const char *>(shown) << "\" where the script expects \""
                    << caption << "\"";
      return;
    }
  } else if (expected != templateId) {
    ADD_FAILURE() << "modal window of template " << templateId << " where the script expects " << expected;
    return;
  }
  NxDialogDriver driver(wnd);
  if (step)
    step(driver);
  if (driver.IsOpen())
    ADD_FAILURE() << "modal window of template " << templateId << " still open after its script step";
}

NxTestMessageBoxes::NxTestMessageBoxes()
{
  onUnscripted = [](const std::string &problem) { ADD_FAILURE() << "message box: " << problem; };
}
