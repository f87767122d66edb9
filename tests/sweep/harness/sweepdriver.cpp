/*
 * Reads and works a frame's menus and tool bars for the sweep's tests. The functions that report
 * state walk the menu and window structures themselves, first running the menu or idle updates so
 * that the flags they read are current. The functions that act build an NxUiDriver on the frame
 * and hand it a command id. Menus are named by cleaned captions, joined with " > " into paths that
 * lookup and listing share. The functions that open whole menus rest on one list that pairs each
 * drop-down with a command inside it, since a menu is opened by way of a command it holds.
 */
#include "sweepdriver.h"

#include <gtest/gtest.h>

#include "platform/qt/controls.h"
#include "platform/qt/menu.h"
#include "platform/qt/toolbar.h"
#include "platform/qt/winapp.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"

#include <set>

namespace sweep {

// For example "&Save As...\tCtrl+S" becomes "Save As". In "A&&B" the first mark is kept because
// another follows it, and the second is dropped, which gives "A&B".
std::string Caption(const CString &text)
{
  std::string s(text.GetString());
  // The accelerator goes first: the dots of "Open...\tCtrl+O" are at the end, where the last loop
  // strips them, only once the tab and what follows are cut.
  if (size_t tab = s.find('\t'); tab != std::string::npos)
    s.erase(tab);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&')
      continue;
    out += s[i];
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out;
}

namespace {

// Filled only when Find returns true; info is the item as read after the update handlers of the
// menu holding it ran.
struct Found {
  CMenu *menu = nullptr;
  int pos = -1;
  NxMenuItemInfo info;
};

// Opens the menus along path (their update handlers run) and finds the item.
bool Find(CFrameWnd *frame, const std::string &path, Found *found)
{
  // A null or destroyed frame leaves menu null, so the loop is skipped and the result is false.
  CMenu *menu = frame && frame->m_hWnd ? frame->GetMenu() : nullptr;
  std::string rest = path;
  while (menu) {
    // For "Edit > Paste > After" head is "Edit" and rest becomes "Paste > After"; the last part
    // has no separator left and must name a command.
    size_t sep = rest.find(" > ");
    std::string head = sep == std::string::npos ? rest : rest.substr(0, sep);
    std::vector<NxMenuItemInfo> items = NxMenuItems(menu->m_hMenu);
    bool stepped = false;
    for (size_t pos = 0; pos < items.size(); ++pos) {
      if ((items[pos].flags & MF_SEPARATOR) || Caption(items[pos].text) != head)
        continue;
      if (sep == std::string::npos) {
        // A sub-menu with the caption of the wanted command is passed over, as a command is below
        // when a sub-menu is wanted.
        if (items[pos].flags & MF_POPUP)
          continue;
        *found = {menu, int(pos), items[pos]};
        return true;
      }
      if (!(items[pos].flags & MF_POPUP))
        continue;
      CMenu *sub = menu->GetSubMenu(int(pos));
      if (!sub)
        return false;
      // The handlers must run before the next round reads this sub-menu's items, or their flags
      // would be stale.
      frame->OnInitMenuPopup(sub, UINT(pos), FALSE);
      menu = sub;
      rest = rest.substr(sep + 3);
      stepped = true;
      break;
    }
    // Without this return the loop would search the same menu for the same caption forever.
    if (!stepped)
      return false;
  }
  return false;
}

CToolBar *BarOf(CFrameWnd *frame, UINT id, int *index)
{
  if (!frame || !frame->m_hWnd)
    return nullptr;
  // A lambda passed as a window callback can capture nothing, so the question and its answer
  // travel through the LPARAM.
  struct Ctx {
    UINT id;
    CToolBar *bar;
    int index;
  } c{id, nullptr, -1};
  EnumChildWindows(
      frame->m_hWnd,
      [](HWND h, LPARAM lp) -> BOOL {
        auto *c = reinterpret_cast<Ctx *>(lp);
        auto *bar = DYNAMIC_DOWNCAST(CToolBar, CWnd::FromHandle(h));
        if (bar && bar->CommandToIndex(c->id) >= 0) {
          c->bar = bar;
          c->index = bar->CommandToIndex(c->id);
          // FALSE ends the enumeration, so the first tool bar that holds the command wins.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&c));
  *index = c.index;
  return c.bar;
}

void Idle(CFrameWnd *frame)
{
  // The application's idle pass serves its main window; another frame is updated directly.
  if (CWinApp *app = AfxGetApp(); app && app->m_pMainWnd == frame)
    app->OnIdle(0);
  else
    frame->OnIdleUpdateCmdUI();
}

// Collects depth first, one entry for each place the command stands. The bar is depth 0 and
// sub-menus are entered only from depths below 4, which bounds the recursion.
void Entries(CFrameWnd *frame, CMenu *menu, UINT id, const std::string &path, std::vector<MenuEntry> &out, int depth)
{
  std::vector<NxMenuItemInfo> items = NxMenuItems(menu->m_hMenu);
  for (size_t pos = 0; pos < items.size(); ++pos) {
    const NxMenuItemInfo &i = items[pos];
    if (i.flags & MF_SEPARATOR)
      continue;
    std::string here = path.empty() ? Caption(i.text) : path + " > " + Caption(i.text);
    if (i.flags & MF_POPUP) {
      if (CMenu *sub = menu->GetSubMenu(int(pos)); sub && depth < 4) {
        frame->OnInitMenuPopup(sub, UINT(pos), FALSE);
        Entries(frame, sub, id, here, out, depth + 1);
      }
    } else if (i.id == id) {
      out.push_back({here, !(i.flags & (MF_GRAYED | MF_DISABLED)), (i.flags & MF_CHECKED) != 0});
    }
  }
}

}  // namespace

// checked is written only when the item is found. A false result means either a missing item or a
// greyed one.
bool MenuItemState(CFrameWnd *frame, const std::string &path, bool *checked)
{
  Found f;
  if (!Find(frame, path, &f))
    return false;
  *checked = (f.info.flags & MF_CHECKED) != 0;
  return !(f.info.flags & (MF_GRAYED | MF_DISABLED));
}

bool PickMenuItem(CFrameWnd *frame, const std::string &path)
{
  Found f;
  // Find has just run the update handlers on the way down, so a greyed item is refused here on its
  // current state.
  if (!Find(frame, path, &f) || (f.info.flags & (MF_GRAYED | MF_DISABLED)))
    return false;
  // Through the real menu bar: the sub-menus open (their update handlers
  // run) and the item is clicked, as a person picks it.
  NxUiDriver hands(frame);
  return hands.PickMenu(f.info.id);
}

bool ToolButtonState(CFrameWnd *frame, UINT id, bool *checked)
{
  *checked = false;
  if (!frame || !frame->m_hWnd)
    return false;
  // Button styles change in the idle update, so it has to come before they are read.
  Idle(frame);
  int index = -1;
  CToolBar *bar = BarOf(frame, id, &index);
  if (!bar)
    return false;
  UINT style = bar->GetButtonStyle(index);
  *checked = (style & TBBS_CHECKED) != 0;
  return !(style & TBBS_DISABLED);
}

bool PressToolButton(CFrameWnd *frame, UINT id)
{
  // A mouse click on the real button.
  NxUiDriver hands(frame);
  return hands.PressToolButton(id);
}

// Works in two passes, first the tool bars and then the combos below each, so a combo elsewhere in
// the frame is not listed. The pointers are borrowed from the windows.
std::vector<CComboBox *> ToolBarCombos(CFrameWnd *frame)
{
  std::vector<CComboBox *> out;
  if (!frame || !frame->m_hWnd)
    return out;
  std::vector<HWND> bars;
  EnumChildWindows(
      frame->m_hWnd,
      [](HWND h, LPARAM lp) -> BOOL {
        if (DYNAMIC_DOWNCAST(CToolBar, CWnd::FromHandle(h)))
          reinterpret_cast<std::vector<HWND> *>(lp)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&bars));
  for (HWND bar : bars)
    EnumChildWindows(
        bar,
        [](HWND h, LPARAM lp) -> BOOL {
          if (auto *combo = dynamic_cast<CComboBox *>(CWnd::FromHandle(h)))
            reinterpret_cast<std::vector<CComboBox *> *>(lp)->push_back(combo);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
  return out;
}

bool ToolBarComboState(CFrameWnd *frame, UINT id, int *current)
{
  *current = -1;
  if (!frame || !frame->m_hWnd)
    return false;
  Idle(frame);
  for (CComboBox *combo : ToolBarCombos(frame))
    if (UINT(combo->GetDlgCtrlID()) == id) {
      *current = combo->GetCurSel();
      return combo->IsWindowVisible() && combo->IsWindowEnabled();
    }
  return false;
}

bool PickToolBarComboEntry(CFrameWnd *frame, UINT id, int entry)
{
  // The list opened with a click on the arrow and the entry clicked in it.
  NxUiDriver hands(frame);
  return hands.PickComboItem(int(id), entry);
}

std::vector<MenuEntry> MenuEntries(CFrameWnd *frame, UINT id)
{
  std::vector<MenuEntry> out;
  if (frame && frame->m_hWnd)
    if (CMenu *menu = frame->GetMenu())
      Entries(frame, menu, id, "", out, 0);
  return out;
}

namespace {

// The first command item of menu, sub-menus included (0: none).
UINT FirstCommand(CMenu *menu, int depth)
{
  std::vector<NxMenuItemInfo> items = NxMenuItems(menu->m_hMenu);
  for (size_t pos = 0; pos < items.size(); ++pos) {
    if (items[pos].flags & MF_SEPARATOR)
      continue;
    if (items[pos].flags & MF_POPUP) {
      // A sub-menu without any command yields 0, and the search goes on with the next item.
      if (CMenu *sub = menu->GetSubMenu(int(pos)); sub && depth < 4)
        if (UINT id = FirstCommand(sub, depth + 1))
          return id;
      continue;
    }
    if (items[pos].id)
      return items[pos].id;
  }
  return 0;
}

}  // namespace

namespace {

// The first command of each drop-down menu of the frame, with its title.
std::vector<std::pair<std::string, UINT>> MenuOpeners(CFrameWnd *frame)
{
  std::vector<std::pair<std::string, UINT>> out;
  CMenu *menu = frame && frame->m_hWnd ? frame->GetMenu() : nullptr;
  // Bar items without a sub-menu are skipped, so an index into the result counts drop-down menus,
  // not bar positions.
  for (int pos = 0; menu && pos < menu->GetMenuItemCount(); ++pos)
    if (CMenu *sub = menu->GetSubMenu(pos)) {
      CString title;
      menu->GetMenuString(UINT(pos), title, MF_BYPOSITION);
      out.emplace_back(Caption(title), FirstCommand(sub, 0));
    }
  return out;
}

}  // namespace

// A title's place in this list is the index that OpenMenu takes, as both come from MenuOpeners.
std::vector<std::string> MenuTitles(CFrameWnd *frame)
{
  std::vector<std::string> titles;
  for (const auto &opener : MenuOpeners(frame))
    titles.push_back(opener.first);
  return titles;
}

bool OpenMenu(CFrameWnd *frame, size_t index, const std::function<void()> &whileOpen)
{
  const std::vector<std::pair<std::string, UINT>> openers = MenuOpeners(frame);
  // The second test refuses a menu in which FirstCommand found nothing, as there is no command to
  // open it by.
  if (index >= openers.size() || !openers[index].second)
    return false;
  // Opening the way to a menu's first item opens the menu itself.
  return NxUiDriver(frame).MenuShows(openers[index].second, whileOpen).found;
}

void OpenEachMenu(CFrameWnd *frame)
{
  const size_t count = MenuOpeners(frame).size();
  for (size_t i = 0; i < count; ++i)
    OpenMenu(frame, i);
}

// Runs until OpenMenu fails for an index. With four menus that can be opened, start and end run
// five times, judge four times, and the result is 4.
size_t UnderEachDropDownMenu(const std::function<CFrameWnd *()> &start, const std::function<void()> &whileOpen,
                             const std::function<void()> &judge, const std::function<void()> &end)
{
  size_t menus = 0;
  for (size_t index = 0;; ++index) {
    SCOPED_TRACE("drop-down menu " + std::to_string(index));
    CFrameWnd *frame = start();
    if (!frame) {
      ADD_FAILURE() << "the program did not start";
      // end runs after a failed start too, so the caller's clean-up happens on each way out.
      end();
      break;
    }
    const bool opened = OpenMenu(frame, index, whileOpen);
    if (!opened) {
      end();
      break;
    }
    ++menus;
    judge();
    end();
  }
  return menus;
}

namespace {

// Each menu of the bar that holds command items (a drop-down menu, a
// sub-menu in one), with the first of them, by which the menu is opened.
void MenusWithCommands(CMenu *menu, int depth, std::vector<std::pair<HMENU, UINT>> &out)
{
  std::vector<NxMenuItemInfo> items = NxMenuItems(menu->m_hMenu);
  UINT first = 0;
  for (size_t pos = 0; pos < items.size(); ++pos) {
    if (items[pos].flags & MF_SEPARATOR)
      continue;
    if (items[pos].flags & MF_POPUP) {
      if (CMenu *sub = menu->GetSubMenu(int(pos)); sub && depth < 4)
        MenusWithCommands(sub, depth + 1, out);
    } else if (!first && items[pos].id && depth > 0) {
      // The depth test keeps commands that sit directly on the bar from listing the bar itself as
      // a menu.
      first = items[pos].id;
    }
  }
  // Added after the loop, so a sub-menu comes before the menu that holds it.
  if (first)
    out.emplace_back(menu->m_hMenu, first);
}

}  // namespace

std::vector<std::string> MenuItemsUnlikeTheirHandlers(CFrameWnd *frame)
{
  std::vector<std::string> out;
  CMenu *bar = frame && frame->m_hWnd ? frame->GetMenu() : nullptr;
  if (!bar)
    return out;
  std::vector<std::pair<HMENU, UINT>> menus;
  MenusWithCommands(bar, 0, menus);
  NxUiDriver hands(frame);
  NxFrameDriver handlers(frame);
  // The callback copies menu by name because a structured binding cannot be captured by a plain
  // reference default in C++17.
  for (const auto &[menu, first] : menus) {
    // Opened through the bar: each item shows what its update handlers made
    // of it as the menu opened.
    hands.MenuShows(first, [&, menu = menu] {
      for (const NxMenuItemInfo &item : NxMenuItems(menu)) {
        // Sub-menu items are left out here; a sub-menu with commands of its own has its own entry
        // in menus.
        if (item.flags & (MF_SEPARATOR | MF_POPUP) || !item.id || item.id == UINT(-1))
          continue;
        const bool shown = !(item.flags & (MF_GRAYED | MF_DISABLED));
        // Asks the handlers afresh while the menu stands, so both answers describe the same
        // moment.
        const bool meant = handlers.UpdateState(item.id).enabled;
        if (shown != meant)
          out.push_back(Caption(item.text) + " (command " + std::to_string(item.id) + ") shows " +
                        (shown ? "enabled" : "greyed") + " where its handlers say " + (meant ? "enabled" : "greyed"));
      }
    });
  }
  return out;
}

}  // namespace sweep
