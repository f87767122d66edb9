#include "platform/qt/menu.h"

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidgetAction>

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/modalstand.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/frame.h"
#include "platform/qt/menuinternal.h"
#include "platform/qt/wininternal.h"
#include "platform/qt/wndwatch.h"

struct NxMenuItem {
  UINT id = 0;
  UINT flags = 0;
  std::string text;
  uintptr_t data = 0;
  std::unique_ptr<NxMenuRec> popup;
  bool heldGrey = false;  // greyed by a job's wait (NxInputHold), not by its handlers
};

struct NxMenuRec {
  std::vector<NxMenuItem> items;
  NxMenuRec *parent = nullptr;  // the menu holding this one as a sub-menu
  bool popupKind = false;
  CMenu *attached = nullptr;       // the program object over it
  std::unique_ptr<CMenu> wrapper;  // FromHandle's lasting one

  NxMenuRec() = default;
  NxMenuRec(const NxMenuRec &) = delete;
  NxMenuRec &operator=(const NxMenuRec &) = delete;
  ~NxMenuRec()
  {
    // The objects over this menu let go of it (the wrapper then has nothing to destroy).
    if (wrapper)
      wrapper->m_hMenu = nullptr;
    if (attached && attached->m_hMenu == this)
      attached->m_hMenu = nullptr;
  }
};

namespace {

constexpr int kMaxMenuDepth = 16;

std::vector<const NxMenuResource *> g_menus;
std::vector<const NxAccelResource *> g_accels;
NxPopupMenuHook *g_popupHook = nullptr;

// A resource's rows into rec, from row i to the end or its NX_MENU_END.
bool ParseRows(NxMenuRec *rec, const NxMenuRow *rows, int count, int &i, int depth)
{
  if (depth > kMaxMenuDepth)
    return false;
  while (i < count) {
    const NxMenuRow &row = rows[i++];
    if (row.flags & NX_MENU_END)
      return depth > 0;
    NxMenuItem item;
    item.flags = row.flags & ~NX_MENU_END;
    item.id = (row.flags & (MF_POPUP | MF_SEPARATOR)) ? (row.flags & MF_POPUP ? UINT(-1) : 0) : row.id;
    item.text = row.text ? row.text : "";
    if (row.flags & MF_POPUP) {
      item.popup = std::make_unique<NxMenuRec>();
      item.popup->parent = rec;
      item.popup->popupKind = true;
      if (!ParseRows(item.popup.get(), rows, count, i, depth + 1))
        return false;
    }
    rec->items.push_back(std::move(item));
  }
  return depth == 0;  // a sub-menu without its end row is malformed
}

// The item of a menu tree by command id (depth first) or by position.
NxMenuItem *FindItem(NxMenuRec *rec, UINT item, UINT flags, NxMenuRec **holder, int depth = 0)
{
  if (!rec || depth > kMaxMenuDepth)
    return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= rec->items.size())
      return nullptr;
    if (holder)
      *holder = rec;
    return &rec->items[item];
  }
  for (NxMenuItem &i : rec->items) {
    if (!i.popup && !(i.flags & MF_SEPARATOR) && i.id == item) {
      if (holder)
        *holder = rec;
      return &i;
    }
    if (i.popup)
      if (NxMenuItem *found = FindItem(i.popup.get(), item, flags, holder, depth + 1))
        return found;
  }
  return nullptr;
}

void ForgetWrappers(NxMenuRec *rec)
{
  for (NxMenuItem &i : rec->items)
    if (i.popup)
      ForgetWrappers(i.popup.get());
  if (rec->attached)
    rec->attached->m_hMenu = nullptr;
  rec->attached = nullptr;
}

bool FillItem(NxMenuItem &item, UINT flags, UINT_PTR idOrPopup, const char *text)
{
  item.flags = flags & ~(MF_BYPOSITION | NX_MENU_END);
  item.popup.reset();
  item.text.clear();
  item.data = 0;
  if (flags & MF_POPUP) {
    auto *sub = reinterpret_cast<NxMenuRec *>(idOrPopup);
    if (!sub || sub->parent)
      return false;
    // The menu takes the sub-menu over; a program object over it lets go.
    item.popup.reset(sub);
    item.id = UINT(-1);
  } else {
    item.id = (flags & MF_SEPARATOR) ? 0 : UINT(idOrPopup);
  }
  if (flags & MF_OWNERDRAW)
    item.data = reinterpret_cast<uintptr_t>(text);
  else if (text && !(flags & MF_SEPARATOR))
    item.text = text;
  return true;
}

}  // namespace

void NxAddMenuResources(const NxMenuResource *menus, int count)
{
  for (int i = 0; i < count; ++i)
    g_menus.push_back(&menus[i]);
}
void NxClearMenuResources() { g_menus.clear(); }

void NxAddAccelResources(const NxAccelResource *tables, int count)
{
  for (int i = 0; i < count; ++i)
    g_accels.push_back(&tables[i]);
}
void NxClearAccelResources() { g_accels.clear(); }

HACCEL LoadAccelerators(void *, UINT id)
{
  for (auto it = g_accels.rbegin(); it != g_accels.rend(); ++it)
    if ((*it)->id == id)
      return *it;
  return nullptr;
}

UINT NxAcceleratorCommand(HACCEL table, const MSG &msg)
{
  if (!table || msg.message != WM_KEYDOWN)
    return 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
  for (int i = 0; i < table->count; ++i) {
    const ACCEL &a = table->entries[i];
    if (!(a.fVirt & FVIRTKEY) || a.key != WORD(msg.wParam))
      continue;
    if (bool(a.fVirt & FCONTROL) == ctrl && bool(a.fVirt & FSHIFT) == shift && bool(a.fVirt & FALT) == alt)
      return a.cmd;
  }
  return 0;
}

void NxSetPopupMenuHook(NxPopupMenuHook *hook) { g_popupHook = hook; }
NxPopupMenuHook *NxGetPopupMenuHook() { return g_popupHook; }

std::vector<NxMenuItemInfo> NxMenuItems(HMENU menu)
{
  std::vector<NxMenuItemInfo> out;
  if (!menu)
    return out;
  out.reserve(menu->items.size());
  for (const NxMenuItem &i : menu->items) {
    NxMenuItemInfo info;
    info.id = i.id;
    info.flags = i.flags | (i.popup ? MF_POPUP : 0);
    info.text = i.text.c_str();
    info.data = i.data;
    out.push_back(std::move(info));
  }
  return out;
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::CreateMenu()
{
  if (m_hMenu)
    return FALSE;
  m_hMenu = new NxMenuRec;
  m_hMenu->attached = this;
  return TRUE;
}

BOOL CMenu::CreatePopupMenu()
{
  if (!CreateMenu())
    return FALSE;
  m_hMenu->popupKind = true;
  return TRUE;
}

BOOL CMenu::LoadMenu(UINT id)
{
  if (m_hMenu)
    return FALSE;
  for (auto it = g_menus.rbegin(); it != g_menus.rend(); ++it) {
    if ((*it)->id != id)
      continue;
    auto rec = std::make_unique<NxMenuRec>();
    int i = 0;
    if (!(*it)->rows || (*it)->count < 0 || !ParseRows(rec.get(), (*it)->rows, (*it)->count, i, 0))
      return FALSE;
    m_hMenu = rec.release();
    m_hMenu->attached = this;
    return TRUE;
  }
  return FALSE;
}

BOOL CMenu::DestroyMenu()
{
  HMENU h = m_hMenu;
  if (!h)
    return FALSE;
  if (h->parent) {
    // A sub-menu of another menu goes with that menu.
    Detach();
    return TRUE;
  }
  m_hMenu = nullptr;
  h->attached = nullptr;
  ForgetWrappers(h);
  delete h;
  return TRUE;
}

BOOL CMenu::Attach(HMENU menu)
{
  if (m_hMenu || !menu || menu->attached)
    return FALSE;
  m_hMenu = menu;
  menu->attached = this;
  return TRUE;
}

HMENU CMenu::Detach()
{
  HMENU h = m_hMenu;
  if (h && h->attached == this)
    h->attached = nullptr;
  m_hMenu = nullptr;
  return h;
}

CMenu *CMenu::FromHandle(HMENU menu)
{
  if (!menu)
    return nullptr;
  if (menu->attached)
    return menu->attached;
  if (!menu->wrapper) {
    menu->wrapper = std::make_unique<CMenu>();
    menu->wrapper->m_hMenu = menu;
  }
  return menu->wrapper.get();
}

int CMenu::GetMenuItemCount() const { return m_hMenu ? int(m_hMenu->items.size()) : -1; }

UINT CMenu::GetMenuItemID(int pos) const
{
  if (!m_hMenu || pos < 0 || size_t(pos) >= m_hMenu->items.size())
    return UINT(-1);
  const NxMenuItem &i = m_hMenu->items[size_t(pos)];
  return i.popup ? UINT(-1) : i.id;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
  NxMenuItem *i = FindItem(m_hMenu, item, flags, nullptr);
  if (!i)
    return UINT(-1);
  return i->flags | (i->popup ? MF_POPUP : 0);
}

int CMenu::GetMenuString(UINT item, CString &text, UINT flags) const
{
  NxMenuItem *i = FindItem(m_hMenu, item, flags, nullptr);
  text = i ? i->text.c_str() : "";
  return text.GetLength();
}

CMenu *CMenu::GetSubMenu(int pos) const
{
  if (!m_hMenu || pos < 0 || size_t(pos) >= m_hMenu->items.size())
    return nullptr;
  return FromHandle(m_hMenu->items[size_t(pos)].popup.get());
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, const char *text)
{
  if (!m_hMenu)
    return FALSE;
  return InsertMenu(UINT(m_hMenu->items.size()), flags | MF_BYPOSITION, idOrPopup, text);
}

BOOL CMenu::InsertMenu(UINT item, UINT flags, UINT_PTR idOrPopup, const char *text)
{
  if (!m_hMenu)
    return FALSE;
  NxMenuRec *holder = m_hMenu;
  size_t at = m_hMenu->items.size();
  if (flags & MF_BYPOSITION) {
    at = std::min<size_t>(item, m_hMenu->items.size());  // beyond the end: appended
  } else if (NxMenuItem *before = FindItem(m_hMenu, item, 0, &holder)) {
    at = size_t(before - holder->items.data());
  } else {
    return FALSE;
  }
  NxMenuItem fresh;
  auto *sub = (flags & MF_POPUP) ? reinterpret_cast<NxMenuRec *>(idOrPopup) : nullptr;
  if (sub && (sub == m_hMenu || sub->parent))
    return FALSE;
  if (!FillItem(fresh, flags, idOrPopup, text))
    return FALSE;
  if (sub) {
    sub->parent = holder;
    if (sub->attached) {
      // The program's CMenu over the sub-menu keeps it reachable but no longer owns it.
    }
  }
  holder->items.insert(holder->items.begin() + std::ptrdiff_t(at), std::move(fresh));
  return TRUE;
}

BOOL CMenu::ModifyMenu(UINT item, UINT flags, UINT_PTR idOrPopup, const char *text)
{
  NxMenuRec *holder = nullptr;
  NxMenuItem *i = FindItem(m_hMenu, item, flags, &holder);
  if (!i)
    return FALSE;
  auto *sub = (flags & MF_POPUP) ? reinterpret_cast<NxMenuRec *>(idOrPopup) : nullptr;
  if (sub && (sub == m_hMenu || sub->parent))
    return FALSE;
  if (i->popup)
    ForgetWrappers(i->popup.get());
  if (!FillItem(*i, flags, idOrPopup, text))
    return FALSE;
  if (sub)
    sub->parent = holder;
  return TRUE;
}

BOOL CMenu::RemoveMenu(UINT item, UINT flags)
{
  NxMenuRec *holder = nullptr;
  NxMenuItem *i = FindItem(m_hMenu, item, flags, &holder);
  if (!i)
    return FALSE;
  if (i->popup) {
    i->popup->parent = nullptr;
    i->popup.release();  // the caller holds its handle
  }
  holder->items.erase(holder->items.begin() + (i - holder->items.data()));
  return TRUE;
}

BOOL CMenu::DeleteMenu(UINT item, UINT flags)
{
  NxMenuRec *holder = nullptr;
  NxMenuItem *i = FindItem(m_hMenu, item, flags, &holder);
  if (!i)
    return FALSE;
  if (i->popup)
    ForgetWrappers(i->popup.get());
  holder->items.erase(holder->items.begin() + (i - holder->items.data()));
  return TRUE;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable)
{
  NxMenuItem *i = FindItem(m_hMenu, item, enable, nullptr);
  if (!i)
    return UINT(-1);
  UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check)
{
  NxMenuItem *i = FindItem(m_hMenu, item, check, nullptr);
  if (!i)
    return UINT(-1);
  UINT old = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags)
{
  if (!m_hMenu)
    return FALSE;
  BOOL found = FALSE;
  for (UINT k = first; k <= last && k >= first; ++k) {
    NxMenuItem *i = FindItem(m_hMenu, k, flags, nullptr);
    if (!i)
      continue;
    bool on = k == item;
    found = found || on;
    i->flags = (i->flags & ~(MF_CHECKED | MF_RADIOCHECK)) | (on ? (MF_CHECKED | MF_RADIOCHECK) : 0);
  }
  return found;
}

bool NxMenuItemHeldGrey(HMENU rec, int pos)
{
  return rec && pos >= 0 && size_t(pos) < rec->items.size() && rec->items[size_t(pos)].heldGrey;
}

void NxSetMenuItemHeldGrey(HMENU rec, int pos, bool held)
{
  if (rec && pos >= 0 && size_t(pos) < rec->items.size())
    rec->items[size_t(pos)].heldGrey = held;
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition)
{
  NxMenuItem *i = FindItem(m_hMenu, item, byPosition ? MF_BYPOSITION : 0, nullptr);
  if (!i)
    return FALSE;
  for (NxMenuItem &other : m_hMenu->items)
    other.flags &= ~MF_DEFAULT;
  i->flags |= MF_DEFAULT;
  return TRUE;
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

UINT NxShowPopupMenu(CMenu *menu, int x, int y, CWnd *owner)
{
  // The program's end shows nothing more.
  if (!menu || !menu->m_hMenu || !owner || NxMessageBoxesEnded())
    return 0;
  NxEnsureGuiApp();
  NxModalStanding standing;
  UINT picked = 0;
  QMenu shown;
  NxFillQMenu(&shown, menu->m_hMenu, owner, [&picked](UINT id) { picked = id; });
  // While it is up the program's messages go on, as under a file dialog:
  // an end signal is among them, and the end closes the menu with the
  // boxes, so that the person's work is kept as when no menu is up.
  NxPumpScope scope(NX_MSG_ALL, false);
  NxClosedWithBoxes endsWithBoxes([&shown] { shown.close(); });
  shown.exec(QPoint(x, y));
  return NxMessageBoxesEnded() ? 0 : picked;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd *owner, LPCRECT)
{
  if (!m_hMenu || !owner)
    return FALSE;
  owner->OnInitMenuPopup(this, 0, FALSE);
  // The menu stands until the command picked from it has run: what it acts
  // on (a rule, a cell's item) stays as the person saw it meanwhile.
  NxModalStanding standing;
  // Under the menu the program's messages run: what came then (a lost
  // connection's box whose OK ends the program) may have closed the owner.
  NxWndWatch ownerWatch(owner);
  UINT picked = 0;
  if (g_popupHook) {
    picked = g_popupHook->TrackPopup(this, flags, x, y, owner);
  } else {
    NxEnsureGuiApp();
    if (QGuiApplication::platformName() == "offscreen") {
      fprintf(stderr, "pop-up menu refused: nobody can pick from it on the offscreen platform\n");
      return (flags & TPM_RETURNCMD) ? 0 : FALSE;
    }
    picked = NxShowPopupMenu(this, x, y, owner);
  }
  if (ownerWatch.Gone() || !owner->m_hWnd)
    return (flags & TPM_RETURNCMD) ? 0 : FALSE;
  // The prompt an item showed while the pointer rested on it gives way to the
  // idle text once the menu has closed, before the picked command runs.
  CFrameWnd *frame = owner->m_hWnd ? DYNAMIC_DOWNCAST(CFrameWnd, owner) : nullptr;
  if (!frame && owner->m_hWnd)
    frame = owner->GetParentFrame();
  if (frame && frame->m_hWnd)
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
  if (picked) {
    // Only an enabled command item of this menu can be picked.
    NxMenuItem *i = FindItem(m_hMenu, picked, 0, nullptr);
    if (!i || (i->flags & (MF_GRAYED | MF_DISABLED)))
      picked = 0;
  }
  if (flags & TPM_RETURNCMD)
    return BOOL(picked);
  if (picked && !(flags & TPM_NONOTIFY)) {
    // Gone from the screen, the menu holds back no late work that the
    // command takes in before it acts (NxRunLateWorkNow), as a drop-down
    // menu's picked command does.
    NxPickedCommandRuns running;
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(picked), 0), 0);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// The on-screen form

namespace {

// Room beyond the widest measured item, as the system's menus keep for a
// check mark, so that a measurement a few pixels short does not cut a label.
constexpr int kOwnerDrawSlack = 12;

// An owner-drawn item's size as its menu object measures it.
QSize Measured(HMENU rec, const NxMenuItem &item)
{
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, item.id, 0, 0, item.data};
  CMenu::FromHandle(rec)->MeasureItem(&mis);
  return QSize(std::clamp(int(mis.itemWidth), 1, 2000), std::clamp(int(mis.itemHeight), 1, 400));
}

// An owner-drawn item as the picture its menu object draws, at least width
// wide: every item of a menu is drawn across the menu's whole width, which is
// its widest item's (and the check mark's room the system keeps beside it).
QPixmap OwnerDrawn(HMENU rec, const NxMenuItem &item, CWnd *owner, bool selected, QSize size, int width)
{
  CMenu *menu = CMenu::FromHandle(rec);
  int w = std::max(size.width(), width), h = size.height();
  CDC dc;
  NxCreateImageDC(dc, w, h, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  DRAWITEMSTRUCT dis{
      ODT_MENU,
      0,
      item.id,
      ODA_DRAWENTIRE,
      UINT((selected ? UINT(ODS_SELECTED) : 0u) | ((item.flags & MF_GRAYED) ? UINT(ODS_GRAYED | ODS_DISABLED) : 0u)),
      owner ? owner->m_hWnd : nullptr,
      dc.m_hDC,
      RECT{0, 0, w, h},
      item.data};
  menu->DrawItem(&dis);
  QImage *img = NxDcImage(dc);
  return img ? QPixmap::fromImage(*img) : QPixmap();
}

// The frame whose status bar shows a menu's prompts.
CFrameWnd *PromptFrame(CWnd *owner)
{
  CFrameWnd *frame = owner && owner->m_hWnd ? DYNAMIC_DOWNCAST(CFrameWnd, owner) : nullptr;
  if (!frame && owner && owner->m_hWnd)
    frame = owner->GetParentFrame();
  return frame && frame->m_hWnd ? frame : nullptr;
}

// A greyed item says what it would do as well while the pointer rests on
// it: Qt gives a disabled item no hover, so the pointer's moves over the
// menu are watched for them.
class GreyedPrompts : public QObject {
public:
  GreyedPrompts(QMenu *menu, CWnd *owner) : QObject(menu), m_menu(menu), m_owner(owner) {}
  void SetOwner(CWnd *owner) { m_owner = owner; }
  bool eventFilter(QObject *, QEvent *e) override
  {
    if (e->type() != QEvent::MouseMove)
      return false;
    QAction *a = m_menu->actionAt(static_cast<QMouseEvent *>(e)->position().toPoint());
    if (!a || a->isEnabled() || a->isSeparator() || a->menu())
      return false;
    bool ok = false;
    UINT id = a->property("nxCommand").toUInt(&ok);
    if (CFrameWnd *frame = ok && id ? PromptFrame(m_owner) : nullptr)
      frame->SetMessageText(id);
    return false;
  }

private:
  QMenu *m_menu;
  CWnd *m_owner;
};

}  // namespace

void NxFillQMenu(QMenu *into, HMENU rec, CWnd *owner, const std::function<void(UINT)> &picked)
{
  if (auto *watch = static_cast<GreyedPrompts *>(into->property("nxGreyedPrompts").value<void *>())) {
    watch->SetOwner(owner);
  } else {
    watch = new GreyedPrompts(into, owner);
    into->installEventFilter(watch);
    into->setProperty("nxGreyedPrompts", QVariant::fromValue<void *>(watch));
  }
  // The sub-menus of the last filling go with their items (none is open:
  // this menu is about to open, or is being built).
  std::vector<QMenu *> old;
  for (QAction *a : into->actions())
    if (QMenu *m = a->menu(); m && m->parent() == into)
      old.push_back(m);
  into->clear();
  for (QMenu *m : old)
    m->deleteLater();
  if (!rec)
    return;
  // Each owner-drawn item measured once; the widest sets the menu's width.
  std::vector<QSize> sizes(rec->items.size());
  int widest = 0;
  for (size_t i = 0; i < rec->items.size(); ++i) {
    const NxMenuItem &item = rec->items[i];
    if ((item.flags & MF_OWNERDRAW) && !item.popup && !(item.flags & MF_SEPARATOR)) {
      sizes[i] = Measured(rec, item);
      widest = std::max(widest, sizes[i].width() + kOwnerDrawSlack);
    }
  }
  size_t index = 0;
  for (const NxMenuItem &item : rec->items) {
    const QSize measured = sizes[index++];
    if (item.flags & MF_SEPARATOR) {
      into->addSeparator();
      continue;
    }
    if (item.popup) {
      QMenu *sub = into->addMenu(NxQStr(item.text.c_str()));
      HMENU subRec = item.popup.get();
      NxFillQMenu(sub, subRec, owner, picked);
      sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      // A sub-menu's items follow their update handlers as it opens, as the
      // outer menu's did when it opened.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, subRec, owner, picked] {
        if (owner && owner->m_hWnd)
          owner->OnInitMenuPopup(CMenu::FromHandle(subRec), 0, FALSE);
        NxFillQMenu(sub, subRec, owner, picked);
      });
      continue;
    }
    QAction *action;
    if (item.flags & MF_OWNERDRAW) {
      auto *wa = new QWidgetAction(into);
      auto *label = new QLabel;
      label->setPixmap(OwnerDrawn(rec, item, owner, false, measured, widest));
      wa->setDefaultWidget(label);
      into->addAction(wa);
      action = wa;
    } else {
      // Qt shows a tab's right part as the shortcut text, as the system does.
      action = into->addAction(NxQStr(item.text.c_str()));
    }
    action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    if (item.flags & MF_CHECKED) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    UINT id = item.id;
    action->setProperty("nxCommand", id);
    QObject::connect(action, &QAction::triggered, into, [picked, id] { picked(id); });
    // Fly-by help: the command's prompt in the frame's status bar while the item is highlighted.
    QObject::connect(action, &QAction::hovered, into, [owner, id] {
      CFrameWnd *frame = owner && owner->m_hWnd ? DYNAMIC_DOWNCAST(CFrameWnd, owner) : nullptr;
      if (!frame && owner && owner->m_hWnd)
        frame = owner->GetParentFrame();
      if (frame && frame->m_hWnd)
        frame->SetMessageText(id);
    });
  }
}
