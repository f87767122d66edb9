// The late state of the policy editor's sweep: an object's removal answered
// after its time-out, its answer let go while a window that lists objects
// stands before the person. The windows are the editor's own: every
// pop-up menu of rule 1's cells in each rule grid (each column's menu, each
// of its commands), and every dialog one of those commands opens. While the
// window stands, nothing it shows may change under it (the objects and the
// rules stay as they were, the status bar says that an answer waits); the
// person then acts in it on the removed object (its row clicked and OK, or
// the menu's command picked), and once the window has closed the removal
// is taken in. Judged by data, as the closed state is: the objects the
// editor shows are the server's, and after a Save the server's rules name
// no removed object.
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <span>
#include <typeinfo>

#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjlist.h"
#include "common/nxsession.h"
#include "common/policywarning.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/menu.h"
#include "platform/qt/preview.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/adtrrouting.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/removeobjdlg.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "objdlg/res/rwuserres.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/cellinview.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/sweep/harness/sweep.h"
#include "tests/sweep/harness/sweepdriver.h"

namespace latesweep {

// The managers that remove an object of a category, as Manage offers them.
const std::pair<int, UINT> kManagers[] = {
    {NXCAT_NETOBJ, ID_MANAGE_NETOBJ},   {NXCAT_SERVOBJ, ID_MANAGE_SERVICES}, {NXCAT_RESOURCES, ID_MANAGE_RESOURCES},
    {NXCAT_SERVERS, ID_MANAGE_SERVERS}, {NXCAT_TIMEOBJ, ID_MANAGE_TIME},
};

// Where the server's objects file holds each of those categories.
const std::pair<int, const char *> kServedTables[] = {
    {NXCAT_NETOBJ, "netobj"},   {NXCAT_SERVOBJ, "servobj"}, {NXCAT_RESOURCES, "resourcesobj"},
    {NXCAT_SERVERS, "servers"}, {NXCAT_TIMEOBJ, "timeobj"},
};

// A command item of a pop-up menu: its id and its path of captions.
struct MenuItem {
  UINT id;
  std::string path;
};

void CollectItems(CMenu *menu, const std::string &prefix, std::vector<MenuItem> &out)
{
  for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
    CString text;
    menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
    std::string caption = text.GetString();
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    if (size_t tab = caption.find('\t'); tab != std::string::npos)
      caption.resize(tab);
    const UINT state = menu->GetMenuState(UINT(i), MF_BYPOSITION);
    if (state & (MF_GRAYED | MF_DISABLED))
      continue;
    if (CMenu *sub = menu->GetSubMenu(i)) {
      CollectItems(sub, prefix + caption + " > ", out);
      continue;
    }
    const UINT id = menu->GetMenuItemID(i);
    if (id && id != UINT(-1) && !(state & MF_SEPARATOR))
      out.push_back({id, prefix + caption});
  }
}

// Pop-up menus: each handed to onMenu, which gives the command picked (0: none).
class MenuHook : public NxPopupMenuHook {
public:
  MenuHook() : m_prev(NxGetPopupMenuHook()) { NxSetPopupMenuHook(this); }
  ~MenuHook() override { NxSetPopupMenuHook(m_prev); }
  UINT TrackPopup(CMenu *menu, UINT, int, int, CWnd *) override { return onMenu ? onMenu(menu) : 0; }
  std::function<UINT(CMenu *)> onMenu;

private:
  NxPopupMenuHook *m_prev;
};

// Modal windows: each handed to onWindow with how deep it stands (1: the
// first one the step opened).
class WindowHook : public NxModalHook {
public:
  WindowHook() : m_prev(NxGetModalHook()) { NxSetModalHook(this); }
  ~WindowHook() override { NxSetModalHook(m_prev); }
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    ++m_depth;
    ++opened;
    if (onWindow)
      onWindow(wnd, templateId, m_depth);
    else
      Leave(wnd);
    --m_depth;
  }
  // Leaves a window as a person who wants nothing of it: Cancel, else its
  // close box.
  static void Leave(CWnd *wnd)
  {
    sweep::LeaveWindow(wnd);
  }
  std::function<void(CWnd *, UINT, int)> onWindow;
  int opened = 0;

private:
  NxModalHook *m_prev;
  int m_depth = 0;
};

// The names a window's lists show (list boxes and list controls, first
// column), with where each stands: the control's id and the row.
struct Row {
  std::string name;
  int id;
  int row;
};

// The name a list box's row shows: its text, or, in an object list box,
// which draws each row's object, whose name it need not hold as the row's
// text (the install targets' list), the object's name.
std::string RowText(CListBox *list, int i)
{
  CString text;
  list->GetText(i, text);
  if (text.IsEmpty() && dynamic_cast<CNxObjListbox *>(list) && list->GetItemData(i) != uintptr_t(LB_ERR))
    if (auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i)))
      return o->GetName();
  return text.GetString();
}

std::vector<Row> ListedRows(CWnd *wnd)
{
  std::vector<Row> rows;
  std::vector<CWnd *> controls;
  EnumChildWindows(
      wnd->GetSafeHwnd(),
      [](HWND h, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<CWnd *> *>(data)->push_back(CWnd::FromHandle(h));
        return TRUE;
      },
      LPARAM(&controls));
  for (CWnd *c : controls) {
    if (!c || !c->IsWindowVisible())
      continue;
    if (auto *list = dynamic_cast<CListBox *>(c)) {
      for (int i = 0; i < list->GetCount(); ++i)
        rows.push_back({RowText(list, i), c->GetDlgCtrlID(), i});
    } else if (auto *list = dynamic_cast<CListCtrl *>(c)) {
      for (int i = 0; i < list->GetItemCount(); ++i)
        rows.push_back({list->GetItemText(i, 0).GetString(), c->GetDlgCtrlID(), i});
    }
  }
  return rows;
}

// A rule's line of the model without the object called name in its cells.
std::string Without(const std::string &line, const std::string &name)
{
  std::string out = line;
  const std::string item = " " + name;
  for (size_t at = out.find(item); at != std::string::npos; at = out.find(item, at)) {
    const size_t end = at + item.size();
    if (end == out.size() || out[end] == ' ')
      out.erase(at, item.size());
    else
      at = end;
  }
  return out;
}

// Every name a set holds at any depth (the names its entries are given),
// but a compression rule's peer, which its properties name as plain text
// that no removal follows.
void NamesIn(NxSet *set, std::set<std::string> &out, int depth)
{
  if (!set || depth > 16)
    return;
  out.insert(set->Name().Text());
  for (int i = 0; i < set->Count(); ++i)
    if (strcmp(set->KeyAt(i).Text(), "PeerName") != 0)
      NamesIn(set->ValueAt(i), out, depth + 1);
}

// One case: rule 1's cell of a column of a main tab's grid, right-clicked;
// the command item picked from its menu; the late answer let go while the
// menu stands, or (window set) while the dialog the command opens stands.
struct LateCase {
  int tab, column;
  MenuItem item;
  int row = 0;  // the rule right-clicked (Delete rule: the last)
  std::string columnKind;
  bool inWindow = false;
  UINT templateId = 0;  // the dialog's, learnt when the command first ran
  std::vector<std::string> listedNames;  // ... and what its lists showed
  // The last rule's rule-number menu's Delete rule, picked once the answer
  // has come: the rule right-clicked goes, whatever the answer did meanwhile.
  bool deletesRule = false;
  std::string Name() const
  {
    return "tab " + std::to_string(tab) + " rule " + std::to_string(row + 1) + " " + columnKind + " > " + item.path +
           (inWindow ? " (its dialog " + std::to_string(templateId) + ")" : " (the menu)") +
           (deletesRule ? " picked" : "");
  }
};

class RulewrightLateSweep : public EditorServerFixture<AppFixture> {
protected:
  static constexpr int kExtraUsersAndKeys = 72;
  std::string served;
  CNxSession *session = nullptr;
  std::set<std::string> removed;

  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    // partner-gw and web-srv ask for automatic address translation, so
    // that the translation grid has rules (made from them) whose menus stand
    // too, and a late removal of one takes rules from above another.
    {
      std::ifstream in(policy + "/objects.nxs");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (const char *name : {"partner-gw", "web-srv"}) {
        const size_t object = text.find("(" + std::string(name) + "\n");
        const std::string off = ":add_adtr_rule (false)";
        const size_t at = object == std::string::npos ? object : text.find(off, object);
        ASSERT_NE(at, std::string::npos) << name;
        text.replace(at, off.size(), ":add_adtr_rule (true)\n\t\t\t:valid_ipaddr (192.0.2.77)");
      }
      std::ofstream(policy + "/objects.nxs", std::ios::trunc) << text;
    }
    // Users and keys enough that a removal of each can be answered late
    // under several windows, written as the server's files hold them.
    {
      std::string users, keys;
      for (int n = 1; n <= kExtraUsersAndKeys; ++n) {
        const std::string user = "late-u" + std::to_string(n);
        users += "\t: (" + user +
                 "\n\t\t:type (user)\n\t\t:auth_method (\"Internal Password\")\n\t\t:internal_password "
                 "(\"QahqD7uPQ/iSA\")\n\t\t:color (black)\n\t\t:old-name (" +
                 user +
                 ")\n\t\t:comments ()\n\t\t:expiration_date ()\n\t\t:groups ()\n\t\t:days (0)\n\t\t:fromhour "
                 "()\n\t\t:tohour ()\n\t\t:userc (userc\n\t\t\t:accept_track (\n\t\t\t\t:type "
                 "(refobj)\n\t\t\t\t:refname (\"#_\")\n\t\t\t)\n\t\t)\n\t\t:name (" +
                 user + ")\n\t\t:destinations ()\n\t\t:sources ()\n\t)\n";
        keys += "\t: (0x" + std::to_string(2000 + n) +
                "\n\t\t:type (spi)\n\t\t:color (blue)\n\t\t:comments ()\n\t\t:cryptalg (DES)\n\t\t:authalg "
                "(MD5)\n\t\t:cryptkey (0123456789abcdef)\n\t\t:authkey "
                "(00112233445566778899aabbccddeeff)\n\t\t:ipsec_options (\n\t\t\t: (ESP)\n\t\t)\n\t)\n";
      }
      for (const auto &[file, entries] : {std::pair<std::string, std::string>{"users.nxs", users}, {"keys.nxs", keys}}) {
        std::ifstream in(policy + "/" + file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t end = text.rfind(')');
        ASSERT_NE(end, std::string::npos) << file;
        text.insert(end, entries);
        std::ofstream(policy + "/" + file, std::ios::trunc) << text;
      }
    }
    ASSERT_NO_FATAL_FAILURE(PreparePolicy());
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
    app->GetMainFrame()->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    session = GetSession();
    ASSERT_NE(session, nullptr);
    // Its sheet OK'd as it is, as a person confirms it: the automatic
    // rules are made.
    {
      sweep::DefaultBoxes boxes;
      WindowHook windows;
      windows.onWindow = [](CWnd *wnd, UINT templateId, int depth) {
        NxUiDriver ui(wnd);
        if (depth == 1 && templateId == IDD_ADD_OBJECT) {
          auto *list = dynamic_cast<CListBox *>(wnd->GetDlgItem(IDC_ADDOBJ_LIST));
          const int at = list ? list->FindStringExact(-1, "partner-gw") : -1;
          ASSERT_GE(at, 0);
          ui.ClickRow(IDC_ADDOBJ_LIST, at);
          ui.Click(IDC_ADDOBJ_EDIT);
          ui.Click(IDOK);
        } else if (depth == 2) {
          ui.Click(IDOK);
        } else {
          WindowHook::Leave(wnd);
        }
      };
      ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_MANAGE_NETOBJ));
    }
    CNxRulesView *translation = GridOf(GetMainTabView(), 1);
    ASSERT_NE(translation, nullptr);
    const int automatic = translation->GetRuleCount();
    ASSERT_GE(automatic, 1) << "partner-gw's automatic rules";
    // And a rule of the person's own below them, added as a person adds one.
    NxUiDriver(GetMainTabView()).ClickTab(1, 1);
    NxUiDriver::Settle();
    ASSERT_TRUE(NxUiDriver(Frame()).PressToolButton(ID_RULE_ADD_BOTTOM));
    NxUiDriver::Settle();
    ASSERT_EQ(translation->GetRuleCount(), automatic + 1);
  }
  void TearDown() override
  {
    NxSetIdleHandler(nullptr);
    EditorServerFixture::TearDown();
  }
  // What a case needs of the policy beyond the above, in the folder the
  // server is then served from.
  virtual void PreparePolicy() {}
  CMainFrame *Frame() { return app->GetMainFrame(); }
  std::string Status()
  {
    CMainFrame *frame = Frame();
    auto *bar = frame ? DYNAMIC_DOWNCAST(CStatusBar, frame->GetMessageBar()) : nullptr;
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string();
  }
  static CNxRulesView *GridOf(CMainTabView *tabs, int tab)
  {
    CView *view = tabs ? tabs->GetViewAt(tab) : nullptr;
    if (auto *bandwidth = dynamic_cast<CQDView *>(view))
      return bandwidth->GetRulesView();
    return dynamic_cast<CNxRulesView *>(view);
  }
  // What the person sees of the data: every object of every category, and
  // every rule of every grid with the names of its cells.
  std::string Model()
  {
    std::ostringstream out;
    CNxObjectStore *store = app->GetStore();
    for (int c = 0; c < NXCAT_COUNT; ++c) {
      CNxObjectCategory *cat = store->GetCategory(c);
      std::vector<std::string> names;
      for (POSITION pos = cat->GetStartPosition(); pos;) {
        CNxObject *o = nullptr;
        cat->GetNextObject(pos, o);
        if (o)
          names.push_back(o->GetName());
      }
      std::sort(names.begin(), names.end());
      for (const std::string &n : names)
        out << "object " << c << " " << n << "\n";
    }
    CMainTabView *tabs = GetMainTabView();
    for (int t = 0; tabs && t < tabs->GetTabCount(); ++t) {
      CNxRulesView *grid = GridOf(tabs, t);
      for (int r = 0; grid && r < grid->GetRuleCount(); ++r) {
        out << "tab " << t << " rule " << r + 1 << ":";
        CNxRuleGeneral *rule = grid->GetRule(r);
        for (int c = 0; rule && c < rule->GetCellCount(); ++c) {
          out << " |";
          CRuleCell *cell = rule->GetCell(c);
          for (int i = 0; cell && i < cell->GetCount(); ++i)
            out << " " << (cell->GetAt(i) ? cell->GetAt(i)->GetName() : "?");
        }
        out << "\n";
      }
    }
    return out.str();
  }
  // The category of a managed object of that name among the managers', or -1.
  int CategoryOf(const std::string &name, std::span<const std::pair<int, UINT>> managers = kManagers)
  {
    for (const auto &[category, manager] : managers)
      if (app->GetStore()->GetCategory(category)->Lookup(name.c_str()))
        return category;
    return -1;
  }
  static UINT ManagerOf(int category, std::span<const std::pair<int, UINT>> managers = kManagers)
  {
    for (const auto &[c, manager] : managers)
      if (c == category)
        return manager;
    return 0;
  }
  std::vector<std::string> NamedInRule(CNxRulesView *grid, int row)
  {
    std::vector<std::string> names;
    CNxRuleGeneral *rule = grid && row < grid->GetRuleCount() ? grid->GetRule(row) : nullptr;
    for (int c = 0; rule && c < rule->GetCellCount(); ++c)
      for (int i = 0; rule->GetCell(c) && i < rule->GetCell(c)->GetCount(); ++i)
        if (CNxObject *o = rule->GetCell(c)->GetAt(i)) {
          names.push_back(o->GetName());
          // An interface target names its gateway: the rule installs on
          // nothing else, and would read All without it.
          if (auto *target = dynamic_cast<CInterfaceTargetObj *>(o); target && target->GetGateway())
            names.push_back(target->GetGateway()->GetName());
        }
    return names;
  }
  // The names rule 1 and then the other rules of a grid hold, in order.
  std::vector<std::string> NamedInGrid(CNxRulesView *grid)
  {
    std::vector<std::string> names;
    for (int r = 0; grid && r < grid->GetRuleCount(); ++r) {
      CNxRuleGeneral *rule = grid->GetRule(r);
      for (int c = 0; rule && c < rule->GetCellCount(); ++c)
        for (int i = 0; rule->GetCell(c) && i < rule->GetCell(c)->GetCount(); ++i)
          if (CNxObject *o = rule->GetCell(c)->GetAt(i))
            names.push_back(o->GetName());
    }
    return names;
  }
  // The first of names that a manager can remove and that no case has
  // removed yet; else any such object of the store; "" when none is left.
  std::string Pick(const std::vector<std::string> &names, const std::vector<std::string> &besides = {})
  {
    for (const std::string &n : names)
      if (!removed.count(n) && CategoryOf(n) >= 0)
        return n;
    for (const auto &[category, manager] : kManagers) {
      CNxObjectCategory *cat = app->GetStore()->GetCategory(category);
      for (POSITION pos = cat->GetStartPosition(); pos;) {
        CNxObject *o = nullptr;
        cat->GetNextObject(pos, o);
        if (o && !removed.count(o->GetName()) && GetAttrString(o->GetSet(), NxAtom("type")) &&
            std::find(besides.begin(), besides.end(), o->GetName()) == besides.end())
          return o->GetName();
      }
    }
    return "";
  }
  // The last rule's rule-number menu (the first column's), when it offers
  // Delete rule and the grid has another rule: a case.
  void LearnDeleteRule(int tab, CNxRulesView *grid, const std::string &kind, std::vector<LateCase> &cases)
  {
    const int last = grid->GetRuleCount() - 1;
    if (last < 1)
      return;
    std::vector<MenuItem> items;
    MenuHook menus;
    menus.onMenu = [&](CMenu *menu) {
      CollectItems(menu, "", items);
      return UINT(0);
    };
    if (!RightClickRuleCell(tab, 0, last))
      return;
    for (const MenuItem &item : items)
      if (item.path == "Delete rule")
        cases.push_back(LateCase{tab, 0, item, last, kind, false, 0, {}, true});
  }
  // The rules of main tab tab as Model gives them, each without its number.
  std::vector<std::string> RulesOf(int tab)
  {
    std::vector<std::string> rules;
    std::istringstream in(Model());
    const std::string prefix = "tab " + std::to_string(tab) + " rule ";
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0)
        rules.push_back(line.substr(line.find(':')));
    return rules;
  }
  // name removed through its manager as a person removes it, the server
  // holding the answer past the request's time-out: "No response from
  // server!" and the box saying whether it was removed is not known, each
  // OK'd, and the manager closed. True when the editor still holds it,
  // waiting for the answer.
  bool RemoveAnsweredLate(const std::string &name, std::span<const std::pair<int, UINT>> managers = kManagers)
  {
    const int category = CategoryOf(name, managers);
    if (category < 0)
      return false;
    removed.insert(name);
    sweep::DefaultBoxes boxes;
    WindowHook windows;
    windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
      NxUiDriver ui(wnd);
      if (depth == 1 && templateId == IDD_ADD_OBJECT) {
        auto *list = dynamic_cast<CListBox *>(wnd->GetDlgItem(IDC_ADDOBJ_LIST));
        const int at = list ? list->FindStringExact(-1, name.c_str()) : -1;
        EXPECT_GE(at, 0) << name << " is not in its manager's list";
        // Held from the removal on: the users manager reads its list from
        // the server as it opens.
        EXPECT_EQ("ok", server->Command("holdall on"));
        TimeOutEachRequestOnceHeld(session);
        if (at >= 0) {
          ui.ClickRow(IDC_ADDOBJ_LIST, at);
          ui.Click(IDC_ADDOBJ_REMOVE);
        }
        if (NxDialogDriver(wnd).IsOpen())
          ui.Click(IDOK);
      } else if (templateId == IDD_REMOVE_OBJECT) {
        ui.Click(IDC_REMOVE_YES);
      } else {
        WindowHook::Leave(wnd);
      }
    };
    EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(ManagerOf(category, managers)));
    NxSetIdleHandler(nullptr);
    EXPECT_EQ("ok", server->Command("holdall off"));
    // An object the editor will not remove (another object needs it) sends
    // nothing: no answer is held for it.
    const std::string notKnown = "No answer from the server: whether it removed " + name + " is not known.";
    const bool held = std::any_of(boxes.Texts().begin(), boxes.Texts().end(),
                                  [&](const std::string &t) { return t.rfind(notKnown, 0) == 0; });
    return held && app->GetStore()->GetCategory(category)->Lookup(name.c_str()) != nullptr;
  }
  // The held answer goes; a request answered at once comes after it on the
  // connection, so once that is answered the late answer has been read.
  void LetGo()
  {
    EXPECT_EQ("ok", server->Command("release"));
    EXPECT_EQ(0, session->SendCommand("sweep-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
  }
  // Main tab tab's grid holds count rules at least: those the late
  // removals of earlier cases left out (each would have read Any) are made
  // up by rules added at the bottom as a person adds them, so that each
  // case finds the rule whose cell it right-clicks.
  void KeepRules(int tab, int count)
  {
    CMainTabView *tabs = GetMainTabView();
    CNxRulesView *grid = tabs ? GridOf(tabs, tab) : nullptr;
    if (!grid || grid->GetRuleCount() >= count)
      return;
    NxUiDriver(tabs).ClickTab(1, tab);
    NxUiDriver::Settle();
    for (int tries = 0; grid->GetRuleCount() < count && tries < count; ++tries) {
      ASSERT_TRUE(NxUiDriver(Frame()).PressToolButton(ID_RULE_ADD_BOTTOM));
      NxUiDriver::Settle();
    }
  }
  // Right-clicks rule 1's cell of column in main tab tab's grid, as a person does.
  bool RightClickRuleCell(int tab, int column, int row = 0)
  {
    CMainTabView *tabs = GetMainTabView();
    if (!tabs || tab >= tabs->GetTabCount())
      return false;
    NxUiDriver(tabs).ClickTab(1, tab);
    NxUiDriver::Settle();
    CNxRulesView *grid = GridOf(tabs, tab);
    if (!grid || column >= grid->GetColumnCount() || row >= grid->GetRuleCount())
      return false;
    CRect cell;
    if (!ScrollCellIntoView(grid, row, column, cell))
      return false;
    NxUiDriver(Frame()).RightClick(grid, cell.CenterPoint());
    NxUiDriver::Settle();
    return true;
  }
  // A cell menu: the cell right-clicked (main tab, column, rule), the
  // kind of its column in its kind of grid, and its command items.
  struct CellMenu {
    int tab, column;
    std::string kind;
    std::vector<MenuItem> items;
    int row = 0;
  };
  // The menus rule 1's cells pop up, one for each kind of column in each
  // kind of grid, as the grids' own columns give them. anyRule: the menu
  // of the first rule whose cell's menu has a command that opens a window
  // (the translation grid's made rules offer none; the person's own rule
  // below them does), else rule 1's.
  std::vector<CellMenu> CellMenus(bool anyRule = false)
  {
    std::vector<CellMenu> out;
    std::set<std::string> kinds;
    CMainTabView *tabs = GetMainTabView();
    for (int t = 0; tabs && t < tabs->GetTabCount(); ++t) {
      NxUiDriver(tabs).ClickTab(1, t);
      NxUiDriver::Settle();
      CNxRulesView *grid = GridOf(tabs, t);
      for (int c = 0; grid && c < grid->GetColumnCount(); ++c) {
        const std::string kind = std::string(typeid(*grid).name()) + " " + typeid(*grid->GetColumn(c)).name();
        if (kinds.count(kind))
          continue;
        std::optional<CellMenu> first;
        for (int r = 0; r < (anyRule ? grid->GetRuleCount() : 1); ++r) {
          std::vector<MenuItem> items;
          MenuHook menus;
          menus.onMenu = [&](CMenu *menu) {
            CollectItems(menu, "", items);
            return UINT(0);
          };
          if (!RightClickRuleCell(t, c, r) || items.empty())
            continue;
          if (!first)
            first = CellMenu{t, c, kind, items, r};
          if (std::any_of(items.begin(), items.end(), OpensWindow)) {
            first = CellMenu{t, c, kind, items, r};
            break;
          }
        }
        if (first) {
          kinds.insert(kind);
          out.push_back(*first);
        }
      }
    }
    return out;
  }
  // A command that opens a window: its caption ends in "...", or it is an
  // entry of a sub-menu (a target to add).
  static bool OpensWindow(const MenuItem &item)
  {
    return item.path.find(" > ") != std::string::npos ||
           (item.path.size() > 3 && item.path.compare(item.path.size() - 3, 3, "...") == 0);
  }
  // The Edit command of a rule cell's menu that opens the object's sheet.
  static UINT CellMenusEdit(CMenu *menu)
  {
    std::vector<MenuItem> items;
    CollectItems(menu, "", items);
    for (const MenuItem &item : items)
      if (item.path.rfind("Edit", 0) == 0 && OpensWindow(item))
        return item.id;
    ADD_FAILURE() << "the cell menu offers no Edit";
    return 0;
  }
};

// Every case of rule 1's cell menus and the dialogs their commands open,
// each with its own late removal.
TEST_F(RulewrightLateSweep, ALateRemovalWaitsForEveryWindowThatListsObjects)
{
  sweep::DefaultBoxes boxes;
  RwAddAnswerResources();
  CString waits;
  waits.LoadString(IDS_LATE_ANSWER_WAITS);
  CMainTabView *tabs = GetMainTabView();
  ASSERT_NE(tabs, nullptr);

  // The menus, as each cell of rule 1 pops its own up, one case per kind of
  // column; and the commands of each that open a window (a caption that
  // ends in "...", or an entry of a sub-menu: a target to add), each
  // opened once to learn what it lists, and cancelled.
  std::vector<LateCase> menuCases, windowCases, deleteCases;
  std::set<std::vector<std::string>> lists;  // a window listing the same names once
  for (int t = 0; t < tabs->GetTabCount(); ++t)
    if (CNxRulesView *grid = GridOf(tabs, t))
      LearnDeleteRule(t, grid, typeid(*grid).name(), deleteCases);
  for (const CellMenu &m : CellMenus()) {
    menuCases.push_back(LateCase{m.tab, m.column, {0, "(left with Esc)"}, 0, m.kind, false, 0, {}});
    for (const MenuItem &item : m.items) {
      if (!OpensWindow(item))
        continue;
      LateCase w{m.tab, m.column, item, 0, m.kind, true, 0, {}};
      MenuHook menus;
      menus.onMenu = [&](CMenu *) { return item.id; };
      WindowHook windows;
      windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
        if (depth == 1) {
          w.templateId = templateId;
          for (const Row &r : ListedRows(wnd))
            if (CategoryOf(r.name) >= 0)
              w.listedNames.push_back(r.name);
        }
        WindowHook::Leave(wnd);
      };
      ASSERT_TRUE(RightClickRuleCell(m.tab, m.column));
      if (w.templateId && !w.listedNames.empty() && lists.insert(w.listedNames).second)
        windowCases.push_back(w);
    }
  }
  EXPECT_GE(menuCases.size(), 15u) << "the grids' columns pop up menus";
  EXPECT_GE(windowCases.size(), 5u) << "commands of the cell menus open windows that list objects";
  // The windows first, those that list the fewest first: each needs an
  // object it lists.
  std::stable_sort(windowCases.begin(), windowCases.end(), [](const LateCase &a, const LateCase &b) {
    return a.listedNames.size() < b.listedNames.size();
  });
  for (const LateCase &w : windowCases) {
    std::cout << w.Name() << " lists";
    for (const std::string &n : w.listedNames)
      std::cout << " " << n;
    std::cout << "\n";
  }
  // Then the menus, those of the grids that name the fewest objects first
  // (the translation grid's rules are made from one gateway).
  std::stable_sort(menuCases.begin(), menuCases.end(), [&](const LateCase &a, const LateCase &b) {
    return NamedInGrid(GridOf(tabs, a.tab)).size() < NamedInGrid(GridOf(tabs, b.tab)).size();
  });
  std::vector<LateCase> cases = windowCases;
  // Delete rule on each grid's last rule before the menus of rule 1: it
  // needs an object the rules above it name.
  EXPECT_GE(deleteCases.size(), 3u) << "the rule-number menus offer Delete rule";
  cases.insert(cases.end(), deleteCases.begin(), deleteCases.end());
  cases.insert(cases.end(), menuCases.begin(), menuCases.end());

  size_t run = 0;
  for (const LateCase &c : cases) {
    SCOPED_TRACE(c.Name());
    CNxRulesView *grid = GridOf(tabs, c.tab);
    // The removed object: one the window lists, else one the grid's rules
    // name, else any; one whose removal the editor refuses (another object
    // needs it) gives way to the next.
    std::string object;
    int category = -1;
    for (;;) {
      object.clear();
      // Delete rule: an object the rules above the right-clicked one name,
      // so that the answer takes rules or items from above it.
      const std::vector<std::string> lastRule = c.deletesRule ? NamedInRule(grid, c.row) : std::vector<std::string>();
      for (const std::string &n : c.inWindow ? c.listedNames : NamedInGrid(grid))
        if (object.empty() && !removed.count(n) && CategoryOf(n) >= 0 &&
            std::find(lastRule.begin(), lastRule.end(), n) == lastRule.end())
          object = n;
      if (object.empty() && !c.inWindow) {
        // Else one no other grid needs for its own cases.
        std::vector<std::string> besides = lastRule;
        for (int t = 0; t < tabs->GetTabCount(); ++t)
          if (t != c.tab)
            for (const std::string &n : NamedInGrid(GridOf(tabs, t)))
              besides.push_back(n);
        object = Pick({}, besides);
      }
      if (object.empty())
        break;
      category = CategoryOf(object);
      if (RemoveAnsweredLate(object))
        break;
      std::cout << object << ": no removal was sent\n";
    }
    if (object.empty()) {
      ADD_FAILURE() << "no object left to remove";
      continue;
    }
    std::cout << c.Name() << ": " << object << std::endl;
    bool letGo = false;
    std::vector<std::string> rulesAtMenu;
    const size_t boxesBefore = boxes.Count();
    auto standing = [&](const char *what) {
      rulesAtMenu = RulesOf(c.tab);
      const std::string before = Model();
      LetGo();
      letGo = true;
      EXPECT_EQ(sweep::FirstDifference(before, Model()), "")
          << "the late removal of " << object << " changed the data under " << what;
      EXPECT_EQ(Status(), waits.GetString()) << "while " << what << " stands";
    };
    {
      MenuHook menus;
      WindowHook windows;
      menus.onMenu = [&](CMenu *) -> UINT {
        if (!c.inWindow)
          standing("the menu");
        return c.item.id;
      };
      windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
        if (depth == 1 && c.inWindow && templateId == c.templateId) {
          standing("the window");
          // The person picks the removed object where the window lists it, and OKs.
          for (const Row &r : ListedRows(wnd))
            if (r.name == object) {
              NxUiDriver(wnd).ClickRow(r.id, r.row);
              if (NxDialogDriver(wnd).IsOpen())
                NxUiDriver(wnd).Click(IDOK);
              break;
            }
        }
        WindowHook::Leave(wnd);
      };
      KeepRules(c.tab, c.row + 1);
      EXPECT_TRUE(RightClickRuleCell(c.tab, c.column, c.row)) << "the rule's cell is gone";
    }
    if (!letGo) {
      ADD_FAILURE() << "the window did not stand again";
      LetGo();
    }
    NxUiDriver::Settle();
    EXPECT_EQ(app->GetStore()->GetCategory(category)->Lookup(object.c_str()), nullptr)
        << object << " was not taken out once the windows had closed";
    EXPECT_EQ(Status(), "The server answered: " + object + " removed.");
    const std::vector<std::string> named = NamedInGrid(grid);
    EXPECT_EQ(std::count(named.begin(), named.end(), object), 0) << "the grid still names " << object;
    if (c.deletesRule) {
      // The rule right-clicked went, and only it: the others stand as the
      // removal left them (the object out of their cells, or, made from
      // it, gone).
      std::vector<std::string> left;
      for (size_t r = 0; r + 1 < rulesAtMenu.size(); ++r)
        left.push_back(Without(rulesAtMenu[r], object));
      std::vector<std::string> rules = RulesOf(c.tab);
      for (const std::string &r : rules) {
        auto at = std::find(left.begin(), left.end(), r);
        EXPECT_NE(at, left.end()) << "a rule stands that did not: " << r;
        if (at != left.end())
          left.erase(at);
      }
      EXPECT_LT(rules.size(), rulesAtMenu.size()) << "the rule right-clicked is still there";
      // What went besides it named the removed object.
      for (size_t r = 0; r + 1 < rulesAtMenu.size(); ++r) {
        if (Without(rulesAtMenu[r], object) == rulesAtMenu[r]) {
          EXPECT_EQ(std::count(left.begin(), left.end(), rulesAtMenu[r]), 0) << "a rule went: " << rulesAtMenu[r];
        }
      }
      bool asked = false;
      const std::string number = "delete rule number " + std::to_string(c.row + 1) + "?";
      for (size_t b = boxesBefore; b < boxes.Texts().size(); ++b)
        asked |= boxes.Texts()[b].find(number) != std::string::npos;
      EXPECT_TRUE(asked) << "the question names the rule right-clicked";
    }
    ++run;
  }
  EXPECT_EQ(run, cases.size());

  // Judged by data: the objects the editor shows are the server's, and
  // once saved the server's rules name none of the removed objects.
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  auto servedText = [&](const char *file) {
    std::ifstream in(served + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  NxSet *objects = nxset_from_string(servedText("objects.nxs").c_str());
  ASSERT_NE(objects, nullptr);
  nxset_addref(objects);
  for (const auto &[category, table] : kServedTables) {
    std::set<std::string> shown, held;
    CNxObjectCategory *cat = app->GetStore()->GetCategory(category);
    for (POSITION pos = cat->GetStartPosition(); pos;) {
      CNxObject *o = nullptr;
      cat->GetNextObject(pos, o);
      if (o)
        shown.insert(o->GetName());
    }
    NxSet *list = objects->Find(NxAtom(table));
    for (int i = 0; list && i < list->Count(); ++i)
      if (!*list->KeyAt(i).Text())
        held.insert(list->ValueAt(i)->Name().Text());
    EXPECT_EQ(shown, held) << table;
  }
  nxset_release(objects);
  std::set<std::string> named;
  for (const char *file : {"rules.nxs", "qdrules.nxs", "cmprules.nxs"})
    if (NxSet *rules = nxset_from_string(servedText(file).c_str())) {
      nxset_addref(rules);
      NamesIn(rules, named, 0);
      nxset_release(rules);
    }
  for (const std::string &name : removed)
    EXPECT_FALSE(named.count(name) || named.count("##" + name) || named.count("#_" + name))
        << "the server's rules still name " << name;
}

// A late answer under each drop-down menu of the menu bar, as the editor's
// own menu table gives them: an object's removal answered late is let go
// while the menu stands (opened through the bar as a person opens it).
// Nothing it shows changes under it and the status bar says that an answer
// waits; once the menu is left with Esc the removal is taken in. Then the
// person's own rule of the translation grid, below rules made from a
// gateway whose removal is answered late, is selected and Edit > Delete
// Rule picked while the answer comes: the rule selected goes, and then the
// gateway's rules. And with no window open: the answer renumbers the
// rules, the selection stays on the person's rule, and Del deletes it.
// Last, File > Print Preview, a window of its own: the answer waits for it.
TEST_F(RulewrightLateSweep, ALateAnswerWaitsForEachDropDownMenu)
{
  sweep::DefaultBoxes boxes;
  RwAddAnswerResources();
  CString waits;
  waits.LoadString(IDS_LATE_ANSWER_WAITS);
  CMainTabView *tabs = GetMainTabView();
  ASSERT_NE(tabs, nullptr);
  // The gateways the translation rules are made from stay for the last cases.
  const std::vector<std::string> gateways = {"partner-gw", "web-srv"};
  const std::vector<std::string> titles = sweep::MenuTitles(Frame());
  EXPECT_GE(titles.size(), 6u) << "the menu bar's menus";
  for (size_t m = 0; m < titles.size(); ++m) {
    SCOPED_TRACE("the " + titles[m] + " menu");
    std::string object;
    while (object.empty()) {
      const std::string next = Pick({}, gateways);
      if (next.empty())
        break;
      if (RemoveAnsweredLate(next))
        object = next;
    }
    ASSERT_FALSE(object.empty()) << "no object left to remove";
    std::cout << "the " << titles[m] << " menu: " << object << std::endl;
    const int category = CategoryOf(object);
    bool letGo = false;
    EXPECT_TRUE(sweep::OpenMenu(Frame(), m, [&] {
      const std::string before = Model();
      LetGo();
      letGo = true;
      EXPECT_EQ(sweep::FirstDifference(before, Model()), "")
          << "the late removal of " << object << " changed the data under the menu";
      EXPECT_EQ(Status(), waits.GetString()) << "while the menu stands";
    })) << "the menu did not open";
    if (!letGo)
      LetGo();
    NxUiDriver::Settle();
    EXPECT_EQ(app->GetStore()->GetCategory(category)->Lookup(object.c_str()), nullptr)
        << object << " was not taken out once the menu had closed";
    EXPECT_EQ(Status(), "The server answered: " + object + " removed.");
  }

  // The person's own rule of the translation grid (its last), selected
  // with a click on its number, as a person selects it.
  CNxRulesView *translation = GridOf(tabs, 1);
  ASSERT_NE(translation, nullptr);
  auto selectRule = [&](int fromLast) {
    NxUiDriver(tabs).ClickTab(1, 1);
    NxUiDriver::Settle();
    const int row = translation->GetRuleCount() - 1 - fromLast;
    CRect cell;
    ASSERT_TRUE(ScrollCellIntoView(translation, row, 0, cell));
    NxUiDriver(Frame()).Click(translation, cell.CenterPoint());
    NxUiDriver::Settle();
    ASSERT_EQ(translation->GetCurrentRow(), row);
  };
  // The rule selected goes, and only it: the rules that did not name the
  // gateway stand; the question named the rule's number as the person saw it.
  auto checkDeleted = [&](const std::vector<std::string> &before, size_t selected, const std::string &gateway,
                          size_t boxesBefore, int number) {
    const std::vector<std::string> after = RulesOf(1);
    std::vector<std::string> left;
    for (size_t r = 0; r < before.size(); ++r)
      if (r != selected && before[r].find(gateway) == std::string::npos)
        left.push_back(before[r]);
    EXPECT_EQ(after, left) << "another rule went than the one selected";
    bool asked = false;
    const std::string question = "delete rule number " + std::to_string(number) + "?";
    for (size_t b = boxesBefore; b < boxes.Texts().size(); ++b) {
      std::cout << "asked: " << boxes.Texts()[b] << "\n";
      asked |= boxes.Texts()[b].find(question) != std::string::npos;
    }
    EXPECT_TRUE(asked) << "the question names the rule selected: " << question;
  };
  {
    SCOPED_TRACE("Edit > Delete Rule while " + gateways[0] + "'s removal comes");
    ASSERT_NO_FATAL_FAILURE(selectRule(0));
    ASSERT_TRUE(RemoveAnsweredLate(gateways[0])) << gateways[0] << " was not removed";
    const std::vector<std::string> before = RulesOf(1);
    ASSERT_GE(before.size(), 3u);
    ASSERT_NE(before.front().find(gateways[0]), std::string::npos) << "the first rule is made from " << gateways[0];
    const size_t boxesBefore = boxes.Count();
    bool letGo = false;
    EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(ID_RULE_DELETE, [&] {
      LetGo();
      letGo = true;
      EXPECT_EQ(RulesOf(1), before) << "the late removal renumbered the rules under the Edit menu";
    }));
    if (!letGo)
      LetGo();
    NxUiDriver::Settle();
    checkDeleted(before, before.size() - 1, gateways[0], boxesBefore, int(before.size()));
    EXPECT_EQ(app->GetStore()->GetCategory(CategoryOf(gateways[0]) >= 0 ? CategoryOf(gateways[0]) : NXCAT_NETOBJ)
                  ->Lookup(gateways[0].c_str()),
              nullptr)
        << gateways[0] << " was not taken out once the command had run";
  }
  {
    SCOPED_TRACE("Del after " + gateways[1] + "'s removal came with no window open");
    // Two rules of the person's own below the gateway's, the first of
    // them selected (the next-to-last rule).
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(NxUiDriver(Frame()).PressToolButton(ID_RULE_ADD_BOTTOM));
      NxUiDriver::Settle();
    }
    ASSERT_NO_FATAL_FAILURE(selectRule(1));
    ASSERT_TRUE(RemoveAnsweredLate(gateways[1])) << gateways[1] << " was not removed";
    const std::vector<std::string> before = RulesOf(1);
    ASSERT_NE(before.front().find(gateways[1]), std::string::npos) << "the first rule is made from " << gateways[1];
    const size_t selected = before.size() - 2;
    size_t above = 0;  // the gateway's rules above it, which the answer takes
    for (size_t r = 0; r < selected; ++r)
      above += before[r].find(gateways[1]) != std::string::npos;
    LetGo();
    NxUiDriver::Settle();
    ASSERT_EQ(RulesOf(1).size(), before.size() - above) << "the removal took not the rules made from " << gateways[1];
    EXPECT_EQ(translation->GetCurrentRow(), int(selected - above)) << "the selection moved onto another rule";
    const size_t boxesBefore = boxes.Count();
    NxUiDriver(translation).Key(VK_DELETE);
    NxUiDriver::Settle();
    checkDeleted(before, selected, gateways[1], boxesBefore, int(selected - above) + 1);
  }
  {
    // File > Print Preview is a window of its own over the grid's rules: a
    // late answer waits while it is up, and is taken in once it is closed.
    SCOPED_TRACE("File > Print Preview");
    std::string object;
    while (object.empty()) {
      const std::string next = Pick({});
      if (next.empty())
        break;
      if (RemoveAnsweredLate(next))
        object = next;
    }
    ASSERT_FALSE(object.empty()) << "no object left to remove";
    const int category = CategoryOf(object);
    ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_RULE_PRINT_PREVIEW));
    CPreviewView *preview = CPreviewView::NxActive(translation);
    ASSERT_NE(preview, nullptr) << "no preview of the translation rules";
    const std::string before = Model();
    LetGo();
    EXPECT_EQ(sweep::FirstDifference(before, Model()), "")
        << "the late removal of " << object << " changed the data under the preview";
    EXPECT_EQ(Status(), waits.GetString()) << "while the preview is up";
    NxUiDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
    NxUiDriver::Settle();
    EXPECT_EQ(CPreviewView::NxActive(translation), nullptr);
    EXPECT_EQ(app->GetStore()->GetCategory(category)->Lookup(object.c_str()), nullptr)
        << object << " was not taken out once the preview had closed";
    EXPECT_EQ(Status(), "The server answered: " + object + " removed.");
  }
}

// Exit with nothing else unsaved, after an object's removal answered late
// was let go while a window or menu stood: under each drop-down menu of
// the menu bar (File > Exit picked from the File menu while the answer
// waits; after the others, left with Esc, File > Exit), under a cell
// menu whose Edit opens the object's sheet, and under File > Print Preview
// (picked from the File menu as the answer comes), ended by File > Exit or
// the window's close while the preview is up, or after it was closed. The
// object's removal takes it out of the rule that names it: Exit asks
// "Save changes?" and nothing else, and while the answer waits the status
// bar says so. Cancel keeps the editor and Ctrl+S stores the rules for
// the next row; the last row's Yes stores them and ends. Judged by what
// the server's files hold: the removed objects, and no rule naming them.

// The network objects the added rule names, removed one a row.
const char *const kNamedForExit[] = {"mgmt",      "mail-srv",  "dir-srv",     "dmz-net", "branch-lan", "partner-lan",
                                     "hq-lan",    "web-farm",  "branch-pix",  "hq-pix",  "edge-rtr",   "corp-lan",
                                     "cl-node-a", "cl-node-b", "dmz-servers", "branch-gw"};

class LateExitSweep : public RulewrightLateSweep {
protected:
  // A last rule of the security rule base whose Source names each of them.
  void PreparePolicy() override
  {
    std::ifstream in(policy + "/rules.nxs");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("\t\t:default (1)");
    ASSERT_NE(at, std::string::npos);
    std::string rule = "\t\t:rule (\n\t\t\t:src (\n";
    for (const char *name : kNamedForExit)
      rule += std::string("\t\t\t\t: ") + name + "\n";
    rule += "\t\t\t)\n\t\t\t:dst (\n\t\t\t\t: (Any)\n\t\t\t)\n\t\t\t:services (\n\t\t\t\t: (Any)\n\t\t\t)\n"
            "\t\t\t:action (\n\t\t\t\t: accept\n\t\t\t)\n\t\t\t:track (\n\t\t\t\t: Short\n\t\t\t)\n"
            "\t\t\t:install (\n\t\t\t\t: Gateways\n\t\t\t)\n\t\t\t:time (\n\t\t\t\t: (Any)\n\t\t\t)\n"
            "\t\t\t:comments (\"Named for the late Exit\")\n\t\t\t:id (4)\n\t\t)\n";
    text.insert(at, rule);
    std::ofstream(policy + "/rules.nxs", std::ios::trunc) << text;
  }
  std::string ServedText(const char *file)
  {
    std::ifstream in(served + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Whether the server's objects or its stored rules hold name.
  std::string ServerHolds(const std::string &name)
  {
    std::string out;
    if (NxSet *objects = nxset_from_string(ServedText("objects.nxs").c_str())) {
      nxset_addref(objects);
      NxSet *list = objects->Find(NxAtom("netobj"));
      for (int i = 0; list && i < list->Count(); ++i)
        if (!*list->KeyAt(i).Text() && name == list->ValueAt(i)->Name().Text())
          out += "its objects hold " + name + "; ";
      nxset_release(objects);
    }
    std::set<std::string> named;
    if (NxSet *rules = nxset_from_string(ServedText("rules.nxs").c_str())) {
      nxset_addref(rules);
      NamesIn(rules, named, 0);
      nxset_release(rules);
    }
    if (named.count(name) || named.count("##" + name) || named.count("#_" + name))
      out += "its rules name " + name + "; ";
    return out;
  }
};

// Boxes answered by their default button, "Save changes?" as the row says;
// what the status bar said under each is kept with it.
class ExitBoxes : public NxMessageBoxService {
public:
  ExitBoxes() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }
  ~ExitBoxes() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *, UINT type) override
  {
    texts.emplace_back(text ? text : "");
    if (status)
      statuses.push_back(status());
    if (texts.back() == "Save changes?")
      return saveChanges;
    return NxDefaultButton(type);
  }
  std::vector<std::string> texts, statuses;
  std::function<std::string()> status;
  int saveChanges = IDCANCEL;

private:
  NxMessageBoxService *m_prev;
};

TEST_F(LateExitSweep, ExitAfterALateAnswerUnderEachMenuAndThePreviewAsksFirst)
{
  RwAddAnswerResources();
  CString waitsText;
  waitsText.LoadString(IDS_LATE_ANSWER_WAITS);
  const std::string waits = waitsText.GetString();
  CMainTabView *tabs = GetMainTabView();
  ASSERT_NE(tabs, nullptr);
  CNxRulesView *security = GridOf(tabs, 0);
  ASSERT_NE(security, nullptr);
  const int namingRule = security->GetRuleCount() - 1;
  {
    const std::vector<std::string> named = NamedInRule(security, namingRule);
    ASSERT_NE(std::find(named.begin(), named.end(), "mgmt"), named.end()) << "the added rule is not the last";
  }
  std::vector<std::string> removedLate;
  // The column of the added rule's Source cell, which names object.
  auto sourceColumn = [&](const std::string &object) {
    CNxRuleGeneral *rule = security->GetRule(namingRule);
    for (int c = 0; rule && c < security->GetColumnCount(); ++c) {
      const int cell = security->GetColumn(c) ? security->GetColumn(c)->GetCellIndex() : -1;
      if (cell >= 0 && cell < rule->GetCellCount() && rule->GetCell(cell))
        for (int i = 0; i < rule->GetCell(cell)->GetCount(); ++i)
          if (rule->GetCell(cell)->GetAt(i) && object == rule->GetCell(cell)->GetAt(i)->GetName())
            return c;
    }
    return -1;
  };

  enum class Under { Menu, CellMenuEdit, Preview };
  enum class End { ExitFromItsMenu, FileExit, WindowClose };
  struct ExitRow {
    std::string name;
    Under under;
    size_t menu = 0;
    End end;
    bool previewClosedFirst = false;
    // Under the preview, the object's cell's Edit opens its sheet, which
    // the person OKs over a comment typed.
    bool editUnderPreview = false;
  };
  std::vector<ExitRow> rows;
  const std::vector<std::string> titles = sweep::MenuTitles(Frame());
  ASSERT_GE(titles.size(), 6u);
  for (size_t m = 0; m < titles.size(); ++m)
    rows.push_back(titles[m] == "File" ? ExitRow{"the File menu, Exit picked from it", Under::Menu, m, End::ExitFromItsMenu}
                                       : ExitRow{"the " + titles[m] + " menu, Esc, File > Exit", Under::Menu, m, End::FileExit});
  rows.push_back({"a cell menu, its Edit's sheet, File > Exit", Under::CellMenuEdit, 0, End::FileExit});
  rows.push_back({"Print Preview, its Edit OK'd, File > Exit", Under::Preview, 0, End::FileExit, false, true});
  rows.push_back({"Print Preview, the window's close", Under::Preview, 0, End::WindowClose});
  rows.push_back({"Print Preview closed, File > Exit", Under::Preview, 0, End::FileExit, true});

  for (size_t r = 0; r < rows.size(); ++r) {
    const ExitRow &row = rows[r];
    const bool last = r + 1 == rows.size();
    SCOPED_TRACE(row.name);
    std::string object;
    for (const char *name : kNamedForExit) {
      if (removed.count(name) || CategoryOf(name) < 0)
        continue;
      if (RemoveAnsweredLate(name)) {
        object = name;
        break;
      }
    }
    ASSERT_FALSE(object.empty()) << "no object of the added rule left to remove";
    removedLate.push_back(object);
    const std::vector<std::string> named = NamedInRule(security, namingRule);
    ASSERT_NE(std::find(named.begin(), named.end(), object), named.end()) << "the added rule does not name " << object;
    std::cout << row.name << ": " << object << std::endl;
    const std::string heard = "The server answered: " + object + " removed.";

    ExitBoxes boxes;
    boxes.status = [this] { return Status(); };
    boxes.saveChanges = last ? IDYES : IDCANCEL;
    bool letGo = false;
    auto letGoHere = [&](const char *what) {
      LetGo();
      letGo = true;
      EXPECT_EQ(Status(), waits) << "while " << what << " stands";
    };
    auto exitNow = [&] {
      if (row.end == End::WindowClose)
        NxUiDriver(Frame()).CloseWindow();
      else
        EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(ID_APP_EXIT));
    };
    CPreviewView *preview = nullptr;
    switch (row.under) {
    case Under::Menu:
      if (row.end == End::ExitFromItsMenu) {
        EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(ID_APP_EXIT, [&] { letGoHere("the File menu"); }));
      } else {
        EXPECT_TRUE(sweep::OpenMenu(Frame(), row.menu, [&] { letGoHere("the menu"); }));
        NxUiDriver::Settle();
        exitNow();
      }
      break;
    case Under::CellMenuEdit: {
      // The object's own cell right-clicked, the answer let go while its
      // menu stands, and the first of its commands that opens a window
      // picked: the status bar says that the answer waits in the window too.
      const int column = sourceColumn(object);
      ASSERT_GE(column, 0);
      std::string inWindow;
      MenuHook menus;
      WindowHook windows;
      menus.onMenu = [&](CMenu *menu) -> UINT {
        letGoHere("the cell menu");
        return CellMenusEdit(menu);
      };
      windows.onWindow = [&](CWnd *wnd, UINT, int depth) {
        if (depth == 1)
          inWindow = Status();
        WindowHook::Leave(wnd);
      };
      EXPECT_TRUE(RightClickRuleCell(0, column, namingRule));
      EXPECT_EQ(inWindow, waits) << "in the window the cell menu's command opened";
      NxUiDriver::Settle();
      exitNow();
      break;
    }
    case Under::Preview:
      // The answer comes while the File menu stands, and Print Preview is
      // picked from it: the preview is up while the answer waits.
      EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(ID_RULE_PRINT_PREVIEW, [&] { letGoHere("the File menu"); }));
      NxUiDriver::Settle();
      for (CWnd *open : NxUiDriver::OpenWindows())
        if (auto *p = dynamic_cast<CPreviewView *>(open))
          preview = p;
      ASSERT_NE(preview, nullptr) << "no preview";
      EXPECT_EQ(Status(), waits) << "while the preview is up";
      EXPECT_NE(app->GetStore()->GetCategory(CategoryOf(object))->Lookup(object.c_str()), nullptr)
          << object << " was taken out under the preview";
      if (row.editUnderPreview) {
        // The main window is the person's under the preview: the object's
        // cell right-clicked, Edit picked, a comment typed and OK pressed;
        // then the same again through a double-click on it. The server
        // removed the object already: each time a box says that nothing
        // typed is saved, and no save of it goes (it would make the server
        // hold it again).
        const int column = sourceColumn(object);
        ASSERT_GE(column, 0);
        int okd = 0;
        MenuHook menus;
        WindowHook windows;
        menus.onMenu = [](CMenu *menu) { return CellMenusEdit(menu); };
        windows.onWindow = [&](CWnd *wnd, UINT, int depth) {
          if (depth == 1)
            if (CWnd *comment = OkEveryWindow::FieldAfterLabel(wnd, "Comment:")) {
              NxUiDriver ui(wnd);
              ui.KeyIn(comment->GetDlgCtrlID(), 'A', MK_CONTROL);
              ui.Type("typed under the preview");
              ui.Click(IDOK);
              okd += !NxDialogDriver(wnd).IsOpen();
            }
          if (NxDialogDriver(wnd).IsOpen())
            WindowHook::Leave(wnd);
        };
        // The objects removed before it have left the cell: it is the
        // first, the line at the cell's top.
        CNxRuleGeneral *rule = security->GetRule(namingRule);
        CRuleCell *cell = rule ? rule->GetCell(security->GetColumn(column)->GetCellIndex()) : nullptr;
        ASSERT_TRUE(cell && cell->GetCount() > 1 && cell->GetAt(0) && object == cell->GetAt(0)->GetName())
            << object << " is not the first of its cell";
        const size_t before = boxes.texts.size();
        NxUiDriver(tabs).ClickTab(1, 0);
        NxUiDriver::Settle();
        CRect at;
        ASSERT_TRUE(ScrollCellIntoView(security, namingRule, column, at));
        NxUiDriver(Frame()).RightClick(security, CPoint(at.left + 12, at.top + 4));
        NxUiDriver::Settle();
        NxUiDriver(Frame()).DoubleClick(security, CPoint(at.left + 12, at.top + 4));
        NxUiDriver::Settle();
        EXPECT_EQ(okd, 2) << object << "'s sheet did not take its OK each time";
        const std::vector<std::string> told(boxes.texts.begin() + std::ptrdiff_t(before), boxes.texts.end());
        const std::string removedUnder =
            "The server removed " + object + " while its window was open: what was typed in it is not saved.";
        EXPECT_EQ(told, (std::vector<std::string>{removedUnder, removedUnder}));
        // Exit's own question is judged as in the other rows.
        boxes.texts.resize(before);
        boxes.statuses.resize(std::min(before, boxes.statuses.size()));
        EXPECT_EQ(Status(), waits) << "while the preview is up, after the sheet";
      }
      if (row.previewClosedFirst) {
        NxUiDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
        NxUiDriver::Settle();
        preview = nullptr;
      }
      exitNow();
      break;
    }
    NxUiDriver::Settle();
    EXPECT_TRUE(letGo) << "the answer was not let go";
    // Exit takes the answer in before it asks: a rule the removal would
    // have widened (mail-srv alone in Office\Mail's and the compression
    // rule's Destination) is left out, and the removal's box names it
    // first. The question and what the status bar says under it are
    // judged apart from that box.
    const std::string leftOut = "The server answered: " + object + " removed.\n\nThese rules were left out";
    if (!boxes.texts.empty() && boxes.texts.front().rfind(leftOut, 0) == 0) {
      EXPECT_NE(boxes.texts.front().find(" would have read Any instead of " + object), std::string::npos)
          << boxes.texts.front();
      boxes.texts.erase(boxes.texts.begin());
      if (!boxes.statuses.empty())
        boxes.statuses.erase(boxes.statuses.begin());
    }
    std::string asked;
    for (const std::string &t : boxes.texts)
      asked += "[" + t + "]";
    EXPECT_EQ(asked, "[Save changes?]") << "what Exit asked";
    // Taken in by the end itself, the answer's word is there under the
    // question; taken in before (as a menu closed), it may have gone.
    const bool takenInByTheEnd =
        row.end == End::ExitFromItsMenu || (row.under == Under::Preview && !row.previewClosedFirst);
    for (const std::string &said : boxes.statuses) {
      EXPECT_NE(said, waits) << "the status bar under the question";
      if (takenInByTheEnd) {
        EXPECT_EQ(said, heard) << "the status bar under the question";
      }
    }
    if (last) {
      EXPECT_EQ(Frame(), nullptr) << "Yes did not end the editor";
      break;
    }
    ASSERT_NE(Frame(), nullptr) << "the editor ended without asking";
    EXPECT_EQ(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(object.c_str()), nullptr)
        << object << " was not taken out";
    for (CWnd *open : NxUiDriver::OpenWindows())
      if (dynamic_cast<CPreviewView *>(open)) {
        NxUiDriver(open).Click(NX_ID_PREVIEW_CLOSE);
        NxUiDriver::Settle();
      }
    // Stored, so that nothing is unsaved before the next row.
    NxUiDriver(Frame()).Key('S', MK_CONTROL);
    NxUiDriver::Settle();
    EXPECT_EQ(ServerHolds(object), "") << "once stored";
  }
  // The server holds none of the objects removed, and no rule names one.
  for (const std::string &name : removedLate)
    EXPECT_EQ(ServerHolds(name), "") << "once Yes was answered at the last Exit";
}

// ---------------------------------------------------------------------------
// The windows of the main menu (Install's targets and the policy's
// Properties among them), the sheets an object's Edit opens and the windows
// the rule cells' menus open, each standing while late answers of every
// kind that changes objects come: an object's removal, a rename's save, a
// user's save that changes its groups, a user group's save, a user's
// removal and a key's removal. What each window shows is read as a person
// reads it (every row of its lists, on every page of a sheet) before and
// after the answers come.

// Every manager of the Manage menu, with the category it shows.
const std::pair<int, UINT> kAllManagers[] = {
    {NXCAT_NETOBJ, ID_MANAGE_NETOBJ},   {NXCAT_SERVOBJ, ID_MANAGE_SERVICES}, {NXCAT_RESOURCES, ID_MANAGE_RESOURCES},
    {NXCAT_SERVERS, ID_MANAGE_SERVERS}, {NXCAT_TIMEOBJ, ID_MANAGE_TIME},     {NXCAT_USERS, ID_MANAGE_USERS},
    {NXCAT_KEYS, ID_MANAGE_KEYS},
};

// Where the server's files hold each category's objects: the file, and its
// table (none: the file is the list).
struct ServedList {
  int category;
  const char *file, *table;
};
const ServedList kAllServedLists[] = {
    {NXCAT_NETOBJ, "objects.nxs", "netobj"},          {NXCAT_SERVOBJ, "objects.nxs", "servobj"},
    {NXCAT_RESOURCES, "objects.nxs", "resourcesobj"}, {NXCAT_SERVERS, "objects.nxs", "servers"},
    {NXCAT_TIMEOBJ, "objects.nxs", "timeobj"},       {NXCAT_USERS, "users.nxs", nullptr},
    {NXCAT_KEYS, "keys.nxs", nullptr},
};

// The objects the late saves change, kept from every removal: the object
// renamed (a host the rules name), the user and the user group whose
// membership follows, and what the users manager needs to stand.
const char *const kRenamed = "mail-srv";
const char *const kKept[] = {"alice", "ops", "All Users", "Default", "dir-staff"};

// A window a person opens: a command of the main menu whose caption says
// that it opens one (ends in "..."), or, from an object manager (command),
// the sheet an object's Edit opens (sheetOf).
// Or a window a command of rule 1's cell menu opens (tab, column: the
// cell right-clicked; item: the command picked).
struct WindowRow {
  std::string name;
  UINT command = 0;
  std::string sheetOf;
  std::vector<std::string> listed;  // learnt: the objects it lists
  UINT templateId = 0;
  int tab = -1, column = -1, rule = 0;
  UINT item = 0;
  // The warnings OK'd on the way to the window, as a person goes on (the
  // warnings before Install's targets).
  int passOn = 0;
};

// The warnings a command shows before its own window, which a person
// reads and goes on past with OK: the routing warning of the translation
// rules and the policy's warnings (pseudo and hidden rules at Install).
const UINT kWarnings[] = {IDD_ADTR_ROUTING, IDD_POLICY_WARNING};

class LateWindowsSweep : public RulewrightLateSweep {
protected:
  static bool IsWarning(UINT templateId)
  {
    return std::find(std::begin(kWarnings), std::end(kWarnings), templateId) != std::end(kWarnings);
  }
  std::string servedFolder;
  std::string renamedNow = kRenamed;
  int renames = 0;

  void SetUp() override
  {
    RulewrightLateSweep::SetUp();
    servedFolder = served;
  }
  static bool IsKept(const std::string &name)
  {
    return std::find(std::begin(kKept), std::end(kKept), name) != std::end(kKept);
  }
  // Whether an object of this name may be removed for a row.
  bool Removable(const std::string &name)
  {
    return !name.empty() && !removed.count(name) && !IsKept(name) && name != renamedNow && CategoryOf(name, kAllManagers) >= 0;
  }
  // The names a served table holds.
  std::set<std::string> Served(const ServedList &l)
  {
    std::set<std::string> out;
    std::ifstream in(servedFolder + "/" + l.file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    NxSet *top = nxset_from_string(text.c_str());
    if (!top)
      return out;
    nxset_addref(top);
    NxSet *list = l.table ? top->Find(NxAtom(l.table)) : top;
    for (int i = 0; list && i < list->Count(); ++i)
      if (!*list->KeyAt(i).Text())
        out.insert(list->ValueAt(i)->Name().Text());
    nxset_release(top);
    return out;
  }
  // An object of the server's files by name, as its text, for its comment
  // and its groups.
  NxSet *ServedObject(const ServedList &l, const std::string &name, NxSet *&top)
  {
    std::ifstream in(servedFolder + "/" + l.file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    top = nxset_from_string(text.c_str());
    if (!top)
      return nullptr;
    nxset_addref(top);
    NxSet *list = l.table ? top->Find(NxAtom(l.table)) : top;
    for (int i = 0; list && i < list->Count(); ++i)
      if (!*list->KeyAt(i).Text() && name == list->ValueAt(i)->Name().Text())
        return list->ValueAt(i);
    return nullptr;
  }
  // What of an object's set a late save changes: its comment, and the
  // names in its list of groups or of members.
  static std::string SavedPart(NxSet *set)
  {
    if (!set)
      return "(none)";
    std::string out;
    const char *comment = GetAttrString(set, NxAtom("comments"));
    out += std::string("comment ") + (comment ? comment : "") + ";";
    std::vector<std::string> names;
    if (NxSet *groups = set->Find(NxAtom("groups")))
      for (int i = 0; i < groups->Count(); ++i)
        names.push_back("group " + std::string(groups->ValueAt(i)->Name().Text()));
    for (int i = 0; i < set->Count(); ++i)
      if (!*set->KeyAt(i).Text())
        names.push_back("member " + std::string(set->ValueAt(i)->Name().Text()));
    std::sort(names.begin(), names.end());
    for (const std::string &n : names)
      out += " " + n;
    return out;
  }
  // What the editor shows against what the server's files hold: the names
  // of every category, and what the late saves changed of the renamed
  // object, alice and ops. "" when they agree.
  std::string ShowsOtherThanServed(bool savedSince = true)
  {
    std::string out;
    // Before a save the server keeps a removed object its stored rules
    // still name, until rules without it are stored.
    std::set<std::string> named;
    if (!savedSince)
      for (const char *file : {"rules.nxs", "qdrules.nxs", "cmprules.nxs"}) {
        std::ifstream in(servedFolder + "/" + file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (NxSet *rules = nxset_from_string(text.c_str())) {
          nxset_addref(rules);
          NamesIn(rules, named, 0);
          nxset_release(rules);
        }
      }
    auto keptForRules = [&](const std::string &n) {
      return named.count(n) || named.count("##" + n) || named.count("#_" + n);
    };
    for (const ServedList &l : kAllServedLists) {
      std::set<std::string> shown;
      CNxObjectCategory *cat = app->GetStore()->GetCategory(l.category);
      for (POSITION pos = cat->GetStartPosition(); pos;) {
        CNxObject *o = nullptr;
        cat->GetNextObject(pos, o);
        if (o)
          shown.insert(o->GetName());
      }
      const std::set<std::string> held = Served(l);
      for (const std::string &n : shown)
        if (!held.count(n))
          out += std::string(" ") + l.file + ": shown, not held: " + n + ";";
      for (const std::string &n : held)
        if (!shown.count(n) && !keptForRules(n))
          out += std::string(" ") + l.file + ": held, not shown: " + n + ";";
    }
    for (const auto &[category, name] :
         {std::pair<int, std::string>{NXCAT_NETOBJ, renamedNow}, {NXCAT_USERS, "alice"}, {NXCAT_USERS, "ops"}}) {
      CNxObject *o = app->GetStore()->GetCategory(category)->Lookup(name.c_str());
      NxSet *top = nullptr;
      NxSet *served = nullptr;
      for (const ServedList &l : kAllServedLists)
        if (l.category == category)
          served = ServedObject(l, name, top);
      const std::string here = SavedPart(o ? o->GetSet() : nullptr), there = SavedPart(served);
      if (here != there)
        out += " " + name + ": shown " + here + ", held " + there + ";";
      if (top)
        nxset_release(top);
    }
    return out;
  }
  // What the person sees of the data, with the late saves' parts.
  std::string Shown()
  {
    std::string out = Model();
    for (const auto &[category, name] :
         {std::pair<int, std::string>{NXCAT_NETOBJ, renamedNow}, {NXCAT_USERS, "alice"}, {NXCAT_USERS, "ops"}}) {
      CNxObject *o = app->GetStore()->GetCategory(category)->Lookup(name.c_str());
      out += name + ": " + SavedPart(o ? o->GetSet() : nullptr) + "\n";
    }
    return out;
  }
  // Every row a window's lists show, each column's text as "id row column:
  // text": its list boxes, its list controls (the install targets' grid
  // among them) and its combo boxes' lists. A sheet's pages are each shown
  // in turn, as a person looks through them, and the page shown before is
  // shown again.
  static std::vector<std::string> ShownRows(CWnd *wnd)
  {
    std::vector<std::string> rows;
    auto read = [&](CWnd *top) {
      std::vector<CWnd *> controls;
      EnumChildWindows(
          top->GetSafeHwnd(),
          [](HWND h, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<CWnd *> *>(data)->push_back(CWnd::FromHandle(h));
            return TRUE;
          },
          LPARAM(&controls));
      for (CWnd *c : controls) {
        const std::string at = c ? std::to_string(c->GetDlgCtrlID()) + " " : std::string();
        if (auto *list = dynamic_cast<CListBox *>(c)) {
          for (int i = 0; i < list->GetCount(); ++i)
            rows.push_back(at + std::to_string(i) + " 0: " + RowText(list, i));
        } else if (auto *list = dynamic_cast<CListCtrl *>(c)) {
          const int columns = std::max(list->GetColumnCount(), 1);
          for (int i = 0; i < list->GetItemCount(); ++i)
            for (int k = 0; k < columns; ++k)
              rows.push_back(at + std::to_string(i) + " " + std::to_string(k) + ": " +
                             list->GetItemText(i, k).GetString());
        } else if (auto *combo = dynamic_cast<CComboBox *>(c)) {
          for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            rows.push_back(at + std::to_string(i) + " 0: " + text.GetString());
          }
        }
      }
    };
    NxDialogDriver d(wnd);
    CPropertySheet *sheet = d.Sheet();
    if (!sheet || sheet->GetPageCount() < 2) {
      read(wnd);
      return rows;
    }
    const int shown = d.ShownTab();
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      d.SelectTab(i);
      NxUiDriver::Settle();
      rows.push_back("page " + std::to_string(i));
      read(sheet->GetActivePage() ? static_cast<CWnd *>(sheet->GetActivePage()) : wnd);
    }
    if (shown >= 0) {
      d.SelectTab(shown);
      NxUiDriver::Settle();
    }
    return rows;
  }
  // The objects a window lists by name: any row of any of its lists that
  // names one (ShownRows), on every page of a sheet.
  std::vector<std::string> ListedObjects(CWnd *wnd) { return ObjectsIn(ShownRows(wnd)); }
  std::vector<std::string> ObjectsIn(const std::vector<std::string> &rows)
  {
    std::vector<std::string> names;
    for (const std::string &row : rows) {
      const size_t colon = row.find(": ");
      if (colon == std::string::npos)
        continue;
      const std::string name = row.substr(colon + 2);
      if (CategoryOf(name, kAllManagers) >= 0 && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    }
    return names;
  }
  // Whether a shown control of the window reads text.
  static bool ShowsText(CWnd *wnd, const std::string &text)
  {
    struct Look {
      std::string text;
      bool found = false;
    } look{text};
    EnumChildWindows(
        wnd->GetSafeHwnd(),
        [](HWND h, LPARAM data) -> BOOL {
          auto *l = reinterpret_cast<Look *>(data);
          CWnd *child = CWnd::FromHandle(h);
          CString shown;
          if (child && child->IsWindowVisible())
            child->GetWindowText(shown);
          l->found = l->text == shown.GetString();
          return !l->found;
        },
        reinterpret_cast<LPARAM>(&look));
    return look.found;
  }
  // From now on the server holds every answer, and each request runs into
  // its time-out ("No response from server!" and the box that says the
  // outcome is not known, each OK'd); Answer ends it.
  void Hold()
  {
    EXPECT_EQ("ok", server->Command("holdall on"));
    TimeOutEachRequestOnceHeld(session);
  }
  void Answer()
  {
    NxSetIdleHandler(nullptr);
    EXPECT_EQ("ok", server->Command("holdall off"));
  }
  // A removal in a manager, answered late: name picked, Remove, Yes.
  void RemoveHeld(CWnd *managerWnd, const std::string &name)
  {
    Hold();
    EXPECT_TRUE(PressOn(managerWnd, name, IDC_ADDOBJ_REMOVE)) << name;
    Answer();
  }
  // Opens manager as a person does; act takes the person's steps in it,
  // inner answers the windows they open (a removal's question: Yes); then
  // the manager is closed.
  void InManagerAnsweredLate(UINT manager, const std::function<void(CWnd *)> &act,
                             const std::function<void(CWnd *, UINT)> &inner)
  {
    WindowHook windows;
    bool stood = false;
    windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
      if (depth == 1 && templateId == IDD_ADD_OBJECT) {
        stood = true;
        act(wnd);
        if (NxDialogDriver(wnd).IsOpen())
          NxUiDriver(wnd).Click(IDOK);
      } else if (templateId == IDD_REMOVE_OBJECT) {
        NxUiDriver(wnd).Click(IDC_REMOVE_YES);
      } else if (inner) {
        inner(wnd, templateId);
      } else {
        WindowHook::Leave(wnd);
      }
    };
    EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(manager));
    EXPECT_TRUE(stood) << "manager " << manager << " did not open";
  }
  // Picks name in a manager's list and presses button; false when it is
  // not listed.
  static bool PressOn(CWnd *managerWnd, const std::string &name, int button)
  {
    auto *list = dynamic_cast<CListBox *>(managerWnd->GetDlgItem(IDC_ADDOBJ_LIST));
    const int at = list ? list->FindStringExact(-1, name.c_str()) : -1;
    if (at < 0)
      return false;
    NxUiDriver ui(managerWnd);
    ui.ClickRow(IDC_ADDOBJ_LIST, at);
    ui.Click(button);
    return true;
  }
  static void TypeOver(CWnd *wnd, CWnd *field, const std::string &text)
  {
    NxUiDriver ui(wnd);
    ui.KeyIn(field->GetDlgCtrlID(), 'A', MK_CONTROL);
    ui.Type(text.c_str());
  }
  static bool WasNotKnown(const sweep::DefaultBoxes &boxes, size_t from, const std::string &name, const char *what)
  {
    const std::string words = std::string("No answer from the server: whether it ") + what + " " + name;
    for (size_t b = from; b < boxes.Texts().size(); ++b)
      if (boxes.Texts()[b].rfind(words, 0) == 0)
        return true;
    return false;
  }
  // The late answers of one row, each given in its manager as a person
  // gives it and held past its time-out: the removal of the first of
  // `choices` the editor sends a removal of (`object` becomes it; none:
  // ""), the renamed host's rename and comment, alice's comment and her
  // membership of ops turned over, ops's comment, the removal of an
  // extra user and of an extra key. Each is checked to wait for its answer.
  std::vector<std::string> GiveLateAnswers(const std::vector<std::string> &choices, std::string &object,
                                           const std::string &mark, sweep::DefaultBoxes &boxes,
                                           const std::vector<std::string> &kept)
  {
    // The next extra user or key no row has removed nor keeps for its sheet.
    auto nextExtra = [&](const std::string &prefix, int base) {
      for (int n = 1; n <= kExtraUsersAndKeys; ++n) {
        const std::string name = prefix + std::to_string(base + n);
        if (Removable(name) && std::find(kept.begin(), kept.end(), name) == kept.end())
          return name;
      }
      return std::string();
    };
    std::vector<std::string> notHeld;
    object.clear();
    for (const std::string &choice : choices) {
      if (!Removable(choice) || std::find(kept.begin(), kept.end(), choice) != kept.end())
        continue;
      const int category = CategoryOf(choice, kAllManagers);
      removed.insert(choice);
      const size_t from = boxes.Count();
      InManagerAnsweredLate(
          ManagerOf(category, kAllManagers), [&](CWnd *m) { RemoveHeld(m, choice); }, nullptr);
      if (WasNotKnown(boxes, from, choice, "removed")) {
        object = choice;
        break;
      }
      // One the editor keeps (another object needs it, or it is the
      // system's own) sends nothing, and stays: the next choice goes.
      // One that went without waiting did not wait for its answer.
      if (!app->GetStore()->GetCategory(category)->Lookup(choice.c_str())) {
        notHeld.push_back("the removal of " + choice);
        break;
      }
    }
    // The rename: the host's sheet, its name and comment typed over.
    {
      const std::string to = std::string(kRenamed) + (++renames % 2 ? "-late" : "");
      const size_t from = boxes.Count();
      InManagerAnsweredLate(
          ID_MANAGE_NETOBJ,
          [&](CWnd *m) {
            EXPECT_TRUE(PressOn(m, renamedNow, IDC_ADDOBJ_EDIT)) << renamedNow;
            Answer();
          },
          [&](CWnd *wnd, UINT) {
            if (CWnd *name = OkEveryWindow::FieldAfterLabel(wnd, "Name:"))
              TypeOver(wnd, name, to);
            if (CWnd *comment = OkEveryWindow::FieldAfterLabel(wnd, "Comment:"))
              TypeOver(wnd, comment, mark);
            // Held from its OK on: the save is sent once the sheet has closed.
            Hold();
            NxUiDriver(wnd).Click(IDOK);
            if (NxDialogDriver(wnd).IsOpen())
              WindowHook::Leave(wnd);
          });
      if (app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(to.c_str()))
        renamedNow = to;
      else
        notHeld.push_back("the rename of " + renamedNow + " (not made)");
      if (!WasNotKnown(boxes, from, to, "saved"))
        notHeld.push_back("the rename to " + to);
    }
    // The users manager: alice's comment and her membership of ops, ops's
    // comment, an extra user's removal.
    {
      const std::string user = nextExtra("late-u", 0);
      if (user.empty())
        notHeld.push_back("a user's removal (no user left)");
      std::string editing;
      const size_t from = boxes.Count();
      InManagerAnsweredLate(
          ID_MANAGE_USERS,
          [&](CWnd *m) {
            editing = "alice";
            EXPECT_TRUE(PressOn(m, "alice", IDC_ADDOBJ_EDIT));
            Answer();
            editing = "ops";
            EXPECT_TRUE(PressOn(m, "ops", IDC_ADDOBJ_EDIT));
            Answer();
            editing.clear();
            if (!user.empty()) {
              removed.insert(user);
              RemoveHeld(m, user);
            }
          },
          [&](CWnd *wnd, UINT) {
            NxDialogDriver d(wnd);
            if (CWnd *comment = OkEveryWindow::FieldAfterLabel(wnd, "Comment:"))
              TypeOver(wnd, comment, mark);
            if (editing == "alice" && d.Sheet()) {
              PickSheetTab(d, "Groups");
              auto *member = dynamic_cast<CListBox *>(d.Item(IDC_USRGRP_MEMBER));
              auto *available = dynamic_cast<CListBox *>(d.Item(IDC_USRGRP_AVAILABLE));
              NxUiDriver page(d.Sheet()->GetActivePage());
              if (const int at = member ? member->FindStringExact(-1, "ops") : -1; at >= 0) {
                page.ClickRow(IDC_USRGRP_MEMBER, at);
                page.Click(IDC_USRGRP_DELETE);
              } else if (const int at = available ? available->FindStringExact(-1, "ops") : -1; at >= 0) {
                page.ClickRow(IDC_USRGRP_AVAILABLE, at);
                page.Click(IDC_USRGRP_ADD);
              } else {
                ADD_FAILURE() << "alice's Groups page lists no ops";
              }
            }
            // Held from its OK on: the save is sent once the sheet has closed.
            Hold();
            d.Click(IDOK);
            if (d.IsOpen())
              WindowHook::Leave(wnd);
          });
      for (const char *saved : {"alice", "ops"})
        if (!WasNotKnown(boxes, from, saved, "saved"))
          notHeld.push_back(std::string("the save of ") + saved);
      if (!user.empty() && !WasNotKnown(boxes, from, user, "removed"))
        notHeld.push_back("the removal of " + user);
    }
    // The keys manager: an extra key's removal.
    const std::string key = nextExtra("0x", 2000);
    if (key.empty())
      notHeld.push_back("a key's removal (no key left)");
    if (!key.empty()) {
      removed.insert(key);
      const size_t from = boxes.Count();
      InManagerAnsweredLate(
          ID_MANAGE_KEYS, [&](CWnd *m) { RemoveHeld(m, key); }, nullptr);
      if (!WasNotKnown(boxes, from, key, "removed"))
        notHeld.push_back("the removal of " + key);
    }
    return notHeld;
  }
};

// Each window of the main menu that lists objects (or a sheet whose pages
// show lists), each sheet an object's Edit opens (one object of each kind
// every manager lists) and each window a command of a rule cell's menu opens
// (each kind of column of each kind of grid), with late answers of every
// kind let go while it stands.
TEST_F(LateWindowsSweep, EveryKindOfLateAnswerWaitsForEachWindowOfTheMenusAndSheets)
{
  sweep::DefaultBoxes boxes;
  RwAddAnswerResources();
  CString waits;
  waits.LoadString(IDS_LATE_ANSWER_WAITS);
  ASSERT_EQ(ShowsOtherThanServed(), "") << "before any late answer";

  // The windows: the main menu's items whose caption says they open one,
  // each opened once to learn what it lists, and left.
  std::vector<WindowRow> rows;
  std::vector<std::pair<UINT, std::string>> menuItems;
  {
    CMenu *menu = Frame()->GetMenu();
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
      if (CMenu *sub = menu->GetSubMenu(i)) {
        Frame()->OnInitMenuPopup(sub, UINT(i), FALSE);
        CString top;
        menu->GetMenuString(UINT(i), top, MF_BYPOSITION);
        std::vector<MenuItem> items;
        CollectItems(sub, std::string(top.GetString()) + " > ", items);
        for (const MenuItem &item : items)
          if (item.path.size() > 3 && item.path.compare(item.path.size() - 3, 3, "...") == 0)
            menuItems.emplace_back(item.id, item.path);
      }
  }
  EXPECT_GE(menuItems.size(), 10u) << "the main menu's items that open windows";
  std::vector<std::pair<UINT, std::string>> sheetsOf;  // manager, object: one per kind
  for (const auto &[id, path] : menuItems) {
    WindowRow row;
    row.name = path;
    row.command = id;
    const bool manager = std::any_of(std::begin(kAllManagers), std::end(kAllManagers),
                                     [id = id](const auto &m) { return m.second == id; });
    WindowHook windows;
    bool opened = false, sheetShowsRows = false;
    size_t shownRows = 0;
    windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
      if (depth == 1 && IsWarning(templateId)) {
        // A warning before the command's own window (Install's): the
        // person goes on to it.
        ++row.passOn;
        NxUiDriver(wnd).Click(IDOK);
        if (NxDialogDriver(wnd).IsOpen())
          WindowHook::Leave(wnd);
        return;
      }
      if (depth == 1) {
        opened = true;
        row.templateId = templateId;
        const std::vector<std::string> shown = ShownRows(wnd);
        row.listed = ObjectsIn(shown);
        shownRows = shown.size();
        // A sheet's pages (the policy's Properties) are read whatever
        // their lists hold.
        sheetShowsRows = NxDialogDriver(wnd).Sheet() && !shown.empty();
        if (manager && templateId == IDD_ADD_OBJECT) {
          // One object of each kind the manager lists: its sheet is a row.
          std::set<std::string> kinds;
          auto *list = dynamic_cast<CListBox *>(wnd->GetDlgItem(IDC_ADDOBJ_LIST));
          for (int i = 0; list && i < list->GetCount(); ++i) {
            auto *o = static_cast<CNxObject *>(list->GetItemDataPtr(i));
            if (!o || !o->GetSet())
              continue;
            const char *type = GetAttrString(o->GetSet(), NxAtom("type"));
            const std::string kind = std::string(o->GetRuntimeClass()->m_lpszClassName) + " " + (type ? type : "");
            // The objects the late saves change stand for their kind only
            // when no other does.
            if (o->GetName() == std::string(kRenamed) || IsKept(o->GetName()))
              continue;
            if (kinds.insert(kind).second)
              sheetsOf.emplace_back(id, o->GetName());
          }
          for (const char *own : {"alice", "ops"})
            if (CategoryOf(own, kAllManagers) >= 0 && id == ID_MANAGE_USERS)
              sheetsOf.emplace_back(id, own);
        }
      }
      WindowHook::Leave(wnd);
    };
    NxUiDriver(Frame()).PickMenu(id);
    NxUiDriver::Settle();
    // A window of its own the command left up (File > Print Preview) is
    // closed as a person closes it: late answers wait while it is up.
    for (CWnd *open : NxUiDriver::OpenWindows())
      if (dynamic_cast<CPreviewView *>(open)) {
        NxUiDriver(open).Click(NX_ID_PREVIEW_CLOSE);
        NxUiDriver::Settle();
      }
    std::cout << path << ": " << (opened ? "window " + std::to_string(row.templateId) : "no window") << ", lists "
              << row.listed.size() << " objects in " << shownRows << " rows\n";
    if (opened && (!row.listed.empty() || sheetShowsRows))
      rows.push_back(row);
  }
  // The windows rule 1's cell menus open (each kind of column's menu in
  // each kind of grid, each command that opens one), each opened once to
  // learn what it lists, and left. A window that lists the same objects as
  // one learnt already from the same template is one row.
  std::vector<WindowRow> cellRows;
  {
    std::set<std::pair<UINT, std::vector<std::string>>> seen;
    for (const CellMenu &m : CellMenus(true))
      for (const MenuItem &item : m.items) {
        if (!OpensWindow(item))
          continue;
        WindowRow row;
        row.name = "tab " + std::to_string(m.tab) + " rule " + std::to_string(m.row + 1) + " " + m.kind + " > " + item.path;
        row.tab = m.tab;
        row.column = m.column;
        row.rule = m.row;
        row.item = item.id;
        bool opened = false;
        MenuHook menus;
        menus.onMenu = [&](CMenu *) { return item.id; };
        WindowHook windows;
        windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
          if (depth == 1) {
            opened = true;
            row.templateId = templateId;
            row.listed = ListedObjects(wnd);
          }
          WindowHook::Leave(wnd);
        };
        ASSERT_TRUE(RightClickRuleCell(m.tab, m.column, m.row));
        std::cout << row.name << ": " << (opened ? "window " + std::to_string(row.templateId) : "no window")
                  << ", lists " << row.listed.size() << " objects\n";
        if (opened && seen.insert({row.templateId, row.listed}).second)
          cellRows.push_back(row);
      }
  }
  EXPECT_GE(cellRows.size(), 8u) << "the cell menus' windows";
  rows.insert(rows.end(), cellRows.begin(), cellRows.end());
  for (const auto &[manager, object] : sheetsOf) {
    WindowRow row;
    row.command = manager;
    row.sheetOf = object;
    row.name = "manager " + std::to_string(manager) + " > " + object + " > Edit";
    rows.push_back(row);
  }
  for (const WindowRow &r : rows)
    std::cout << "row: " << r.name << "\n";
  EXPECT_GE(rows.size(), 20u);

  size_t run = 0;
  int index = 0;
  for (const WindowRow &r : rows) {
    SCOPED_TRACE(r.name);
    const std::string mark = "late-row-" + std::to_string(++index);
    // The object removed late: the sheet's own, else one the window lists,
    // else any left.
    std::vector<std::string> candidates = r.listed;
    if (!r.sheetOf.empty())
      candidates.insert(candidates.begin(), r.sheetOf);
    // The objects whose sheets the rows after this one open are kept for them.
    std::vector<std::string> later;
    for (size_t k = size_t(index); k < rows.size(); ++k)
      if (!rows[k].sheetOf.empty())
        later.push_back(rows[k].sheetOf);
    // A sheet's object that a later row's sheet object names (a PIX's
    // inside network) is not the removal of its own row: the OK given
    // over its removal leaves it gone, and the later sheet would name an
    // object the editor has no more. It stays for that sheet.
    bool namedByALaterSheet = false;
    for (const std::string &sheet : later) {
      const int category = r.sheetOf.empty() ? -1 : CategoryOf(sheet, kAllManagers);
      CNxObject *o = category >= 0 ? app->GetStore()->GetCategory(category)->Lookup(sheet.c_str()) : nullptr;
      std::set<std::string> named;
      NamesIn(o ? o->GetSet() : nullptr, named, 0);
      namedByALaterSheet = namedByALaterSheet || named.count("#_" + r.sheetOf) || named.count("##" + r.sheetOf);
    }
    // A cell row's window acts on what its rule's cells name (its Edit on
    // the object under the click): those stay until the last has run.
    // And what the rules above it name: a removal that takes a made rule
    // away would move it.
    for (size_t k = size_t(index - 1); k < rows.size(); ++k)
      for (int rule = 0; rows[k].tab >= 0 && rule <= rows[k].rule; ++rule)
        for (const std::string &n : NamedInRule(GridOf(GetMainTabView(), rows[k].tab), rule))
          later.push_back(n);
    // A user's or a key's Edit reads it from the server first: its sheet
    // opens only on one the server holds, and another of its kind goes.
    const int sheetCategory = r.sheetOf.empty() ? -1 : CategoryOf(r.sheetOf, kAllManagers);
    if (sheetCategory == NXCAT_USERS || sheetCategory == NXCAT_KEYS || namedByALaterSheet) {
      candidates.erase(candidates.begin());
      later.push_back(r.sheetOf);
    }
    auto free = [&](const std::string &n) {
      return Removable(n) && std::find(later.begin(), later.end(), n) == later.end();
    };
    // The choices in order: what the window lists, extra users or keys for
    // a user's or key's sheet and for a window that lists no object (the
    // objects go to the windows that list them), then any object left,
    // then an extra key.
    std::vector<std::string> choices;
    for (const std::string &n : candidates)
      if (free(n))
        choices.push_back(n);
    const bool extras = sheetCategory == NXCAT_USERS || sheetCategory == NXCAT_KEYS || candidates.empty();
    for (int n = 1; extras && n <= kExtraUsersAndKeys; ++n)
      if (const std::string extra = sheetCategory == NXCAT_USERS ? "late-u" + std::to_string(n)
                                                                  : "0x" + std::to_string(2000 + n);
          free(extra))
        choices.push_back(extra);
    for (const auto &[category, manager] : kManagers) {
      CNxObjectCategory *cat = app->GetStore()->GetCategory(category);
      for (POSITION pos = cat->GetStartPosition(); pos;) {
        CNxObject *o = nullptr;
        cat->GetNextObject(pos, o);
        if (o && GetAttrString(o->GetSet(), NxAtom("type")) && free(o->GetName()))
          choices.push_back(o->GetName());
      }
    }
    for (int n = 1; !extras && n <= kExtraUsersAndKeys; ++n)
      if (free("0x" + std::to_string(2000 + n)))
        choices.push_back("0x" + std::to_string(2000 + n));
    // The server's log of requests, which the time-outs read, holds this
    // row's alone.
    ASSERT_EQ("ok", server->Command("clear-requests"));
    std::string object;
    const std::vector<std::string> notHeld = GiveLateAnswers(choices, object, mark, boxes, later);
    for (const std::string &n : notHeld)
      ADD_FAILURE() << n << " was not answered late";
    std::cout << r.name << ": " << object << std::endl;

    const size_t boxesBefore = boxes.Count();
    bool letGo = false;
    bool sheetOpened = false, pickedShown = false, savedInSheet = false;  // the sheet Edit opened on the picked object
    auto standing = [&](CWnd *wnd) {
      const std::string before = Shown();
      const std::vector<std::string> rowsBefore = ShownRows(wnd);
      LetGo();
      letGo = true;
      EXPECT_EQ(sweep::FirstDifference(before, Shown()), "") << "the late answers changed the data under the window";
      const std::vector<std::string> rowsAfter = ShownRows(wnd);
      EXPECT_EQ(ObjectsIn(rowsAfter), ObjectsIn(rowsBefore)) << "the objects the window lists changed under it";
      EXPECT_EQ(rowsAfter, rowsBefore) << "the window's lists changed under it";
      EXPECT_EQ(Status(), waits.GetString()) << "while the window stands";
    };
    // The person's steps in the window once the answers have come: in a
    // manager, the removed object picked and Edit pressed (its sheet must
    // be the object's) and the sheet cancelled; in a sheet, OK; in another
    // window, the removed object's row picked, and OK.
    auto act = [&](CWnd *wnd, UINT templateId) {
      NxDialogDriver d(wnd);
      if (templateId == IDD_ADD_OBJECT) {
        // The users' and keys' Edit reads the object from the server first,
        // which has removed it: its refusal is told, and no sheet opens.
        const bool listed = !object.empty() && PressOn(wnd, object, IDC_ADDOBJ_EDIT);
        if (listed && sheetOpened) {
          EXPECT_TRUE(pickedShown) << "Edit on " << object << " opened a sheet that does not show it";
        }
        EXPECT_EQ(Status(), waits.GetString()) << "while the manager stands, after an Edit in it";
        // A cell's picker offers no object whose removal waits for its
        // answer: with nothing of it to pick, the person leaves the window
        // rather than OK what else it shows into the cell.
        if (!listed && r.tab >= 0) {
          WindowHook::Leave(wnd);
          return;
        }
        if (d.IsOpen())
          NxUiDriver(wnd).Click(IDOK);
        return;
      }
      bool picked = false;
      if (r.sheetOf.empty())
        for (const Row &row : ListedRows(wnd))
          if (row.name == object) {
            NxUiDriver(wnd).ClickRow(row.id, row.row);
            picked = true;
            break;
          }
      // A window that gives objects to a cell or a group offers none whose
      // removal waits for its answer: with nothing of it to pick, the
      // person leaves the window rather than OK what else it shows.
      if (r.sheetOf.empty() && !picked && templateId == IDD_ADD_OBJECT) {
        WindowHook::Leave(wnd);
        return;
      }
      if (d.IsOpen())
        NxUiDriver(wnd).Click(IDOK);
      // A sheet that takes its OK saves its object.
      savedInSheet = !r.sheetOf.empty() && !d.IsOpen();
    };
    {
      MenuHook menus;
      WindowHook windows;
      // The depth at which the row's window stands.
      const int at = r.sheetOf.empty() ? 1 : 2;
      int passed = 0;
      menus.onMenu = [&](CMenu *) { return r.item; };
      windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
        if (depth == 1 && passed < r.passOn && IsWarning(templateId)) {
          ++passed;
          NxUiDriver(wnd).Click(IDOK);
          if (NxDialogDriver(wnd).IsOpen())
            WindowHook::Leave(wnd);
          return;
        }
        if (depth == at && !letGo) {
          standing(wnd);
          act(wnd, templateId);
        } else if (depth == at + 1 && letGo && templateId != IDD_REMOVE_OBJECT) {
          // The sheet Edit opened on the picked object.
          sheetOpened = true;
          pickedShown = ShowsText(wnd, object);
        } else if (depth == 1 && at == 2 && templateId == IDD_ADD_OBJECT) {
          EXPECT_TRUE(PressOn(wnd, r.sheetOf, IDC_ADDOBJ_EDIT)) << r.sheetOf << " is not listed";
          if (letGo) {
            EXPECT_EQ(Status(), waits.GetString()) << "while the manager stands, after the sheet has closed";
          }
          if (NxDialogDriver(wnd).IsOpen())
            NxUiDriver(wnd).Click(IDOK);
          return;
        }
        WindowHook::Leave(wnd);
      };
      if (r.tab >= 0) {
        EXPECT_TRUE(RightClickRuleCell(r.tab, r.column, r.rule)) << "the rule's cell is gone";
      } else {
        EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(r.command));
      }
    }
    if (!letGo) {
      ADD_FAILURE() << "the window did not stand";
      LetGo();
    }
    NxUiDriver::Settle();
    EXPECT_NE(Status(), waits.GetString()) << "the answers still wait once the windows have closed";
    // The removed object is taken out once the windows have closed. The
    // person OK'd its own sheet after the server's answer had come: a box
    // said that the server removed it and nothing typed was saved, and the
    // server was sent nothing that would make it hold the object again.
    if (!object.empty()) {
      EXPECT_EQ(CategoryOf(object, kAllManagers), -1) << object << " was not taken out once the windows had closed";
    }
    const bool okdOverRemoval = !object.empty() && object == r.sheetOf && savedInSheet;
    if (okdOverRemoval) {
      const std::string told = "The server removed " + object + " while its window was open: what was typed in it is not saved.";
      EXPECT_NE(std::find(boxes.Texts().begin() + std::ptrdiff_t(boxesBefore), boxes.Texts().end(), told),
                boxes.Texts().end())
          << "no box said that " << object << " was removed under its sheet";
    }
    EXPECT_EQ(ShowsOtherThanServed(false), "") << "once the answers were taken in";
    // And once saved, when the server lets go of what its rules named.
    EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_SAVE));
    NxUiDriver::Settle();
    EXPECT_EQ(ShowsOtherThanServed(), "") << "once the answers were taken in and the policy saved";
    if (okdOverRemoval)
      for (const ServedList &l : kAllServedLists)
        EXPECT_EQ(Served(l).count(object), 0u) << "the server holds " << object << " again after its sheet's OK";
    ++run;
  }
  EXPECT_EQ(run, rows.size());
}

// ---------------------------------------------------------------------------
// A late outcome never widens a rule without a word. The policy holds a
// rule for each kind of cell and state, each naming its own workstation
// (lgN, copies of web-srv): positive alone and with another, negated alone
// and with another, a group's member (lggN, with web-srv) in a positive
// and in a negated cell, Install On with another target and alone, a
// disabled rule, the bandwidth rule Office (with its sub-rules Mail and
// Default), and the translation rules' Original and Translated cells. Each
// workstation is removed through its manager, answered past the time-out,
// and the answer let go: a rule its going would widen is left out, with
// what is under it, and one box names each with its tab in the words of
// its cell; a rule it narrows or leaves meaning the same stays, and so
// does a disabled rule, disabled. The next Save stores none left out.
struct GuardRow {
  const char *state;
  const char *object;
  const char *rule;  // the rule's cells in the file's form ("" : Office)
  const char *key;   // rule or rule_adtr
  bool leftOut;
  std::vector<const char *> words;  // the late box's, in order
  const char *named = nullptr;      // what the rule names (a group): the object else
};

const GuardRow kGuardRows[] = {
    {"Source, positive alone", "lg1", ":src (\n: lg1\n)", "rule", true,
     {"of Security Policy (guard lg1): its Source would have read Any instead of lg1"}},
    {"Source, positive with another", "lg2", ":src (\n: lg2\n: web-srv\n)", "rule", false, {}},
    {"Destination, negated alone", "lg3", ":dst (\n: lg3\n:op (\"not in\")\n)", "rule", true,
     {"of Security Policy (guard lg3): its Destination would have read Any instead of not lg3"}},
    {"Destination, negated with another", "lg4", ":dst (\n: lg4\n: dir-srv\n:op (\"not in\")\n)", "rule", true,
     {"of Security Policy (guard lg4): its Destination would have read not dir-srv instead of not lg4, not "
      "dir-srv"}},
    {"a group's member, positive", "lg5", ":src (\n: lgg5\n)", "rule", false, {}, "lgg5"},
    {"a group's member, negated", "lg6", ":dst (\n: lgg6\n:op (\"not in\")\n)", "rule", true,
     {"of Security Policy (guard lg6): its Destination (not lgg6) would no longer have left out lg6"},
     "lgg6"},
    {"Install On, with another target", "lg7", ":install (\n: lg7\n: Gateways\n)", "rule", false, {}},
    {"a bandwidth rule with sub-rules", "lg8", "", "", true,
     {"Rule Office of Bandwidth Policy (Web and mail leaving through the perimeter): its Source would have read Any "
      "instead of lg8",
      "Rule Office\\Mail of Bandwidth Policy: left out with Office", "Rule Office\\Default of Bandwidth Policy: left "
                                                                     "out with Office"}},
    {"a translation rule's Original Source", "lg9", ":src_adtr (\n: lg9\n)", "rule_adtr", true,
     {"of Address Translation (guard lg9): its Original Source would have read Any instead of lg9"}},
    {"a translation rule's Translated Destination", "lg10",
     ":dst_adtr (\n: web-srv\n)\n:dst_adtr_translated (\n: lg10\n:adtr_method (adtr_method_static)\n)", "rule_adtr",
     true, {"of Address Translation (guard lg10): its Translated Destination would have read Original instead of lg10"}},
    {"a disabled rule, Source alone", "lg11", ":src (\n: lg11\n)\n:disabled (true)", "rule", false, {}},
    {"a user group's access", "lgu", ":src (\n: (\"lgu@Any\" :type (usrgroup) :at (Any))\n)", "rule", true,
     {"of Security Policy (guard lgu): its Source would have read Any instead of lgu@Any"}, "lgu@Any"},
};

class LateGuardSweep : public RulewrightLateSweep {
protected:
  void PreparePolicy() override
  {
    auto read = [this](const std::string &file) {
      std::ifstream in(policy + "/" + file);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto write = [this](const std::string &file, const std::string &text) {
      std::ofstream(policy + "/" + file, std::ios::trunc) << text;
    };
    // The workstations, each a copy of web-srv, and the groups of lg5 and
    // lg6 (each with web-srv); lgp, which no rule names, for the pickers.
    std::string objects = read("objects.nxs");
    const size_t from = objects.find("\t\t: (web-srv\n");
    ASSERT_NE(from, std::string::npos);
    const size_t to = objects.find("\n\t\t)\n", from);
    ASSERT_NE(to, std::string::npos);
    const std::string web = objects.substr(from, to + 5 - from);
    std::string more;
    std::vector<std::string> names = {"lgp"};
    for (const GuardRow &row : kGuardRows)
      if (std::string(row.object) != "lgu")
        names.push_back(row.object);
    for (size_t i = 0; i < names.size(); ++i) {
      std::string copy = web;
      copy.replace(copy.find("web-srv"), 7, names[i]);
      copy.replace(copy.find("198.51.100.10"), 13, "198.51.100." + std::to_string(150 + i));
      more += copy;
    }
    // lgw, a copy of branch-gw that no rule names, for the Install On targets.
    const size_t gateway = objects.find("\t\t: (branch-gw\n");
    ASSERT_NE(gateway, std::string::npos);
    std::string lgw = objects.substr(gateway, objects.find("\n\t\t)\n", gateway) + 5 - gateway);
    lgw.replace(lgw.find("branch-gw"), 9, "lgw");
    for (size_t at = lgw.find("192.0.2.20"); at != std::string::npos; at = lgw.find("192.0.2.20", at))
      lgw.replace(at, 10, "192.0.2.77");
    more += lgw;
    for (const char *n : {"5", "6"})
      more += std::string("\t\t: (lgg") + n + "\n\t\t\t:type (group)\n\t\t\t:color (blue)\n\t\t\t: (lg" + n +
              ")\n\t\t\t: (web-srv)\n\t\t)\n";
    objects.insert(from, more);
    write("objects.nxs", objects);
    // The user group whose access a rule gives.
    std::string users = read("users.nxs");
    const size_t ops = users.find("\t: (ops\n");
    ASSERT_NE(ops, std::string::npos);
    users.insert(ops, "\t: (lgu\n\t\t:type (usrgroup)\n\t\t:old-name (lgu)\n\t)\n"
                      "\t: (lgv\n\t\t:type (usrgroup)\n\t\t:old-name (lgv)\n\t)\n");
    write("users.nxs", users);
    // A rule for each row, after the Standard rule base's own.
    std::string rules = read("rules.nxs");
    std::string added;
    for (const GuardRow &row : kGuardRows) {
      if (!*row.key)
        continue;
      std::string cells = row.rule;
      auto has = [&cells](const char *key) { return cells.find(std::string(":") + key + " (") != std::string::npos; };
      const bool adtr = std::string(row.key) == "rule_adtr";
      const char *const security[] = {"src", "dst", "services", "action", "track", "install", "time"};
      const char *const translation[] = {"src_adtr", "dst_adtr", "services_adtr", "src_adtr_translated",
                                         "dst_adtr_translated", "services_adtr_translated", "install"};
      for (const char *key : adtr ? translation : security) {
        if (has(key))
          continue;
        const std::string value = std::string(key) == "action" ? "accept"
                                  : std::string(key) == "track" ? "Short"
                                  : std::string(key) == "install" ? "Gateways"
                                  : std::string(key).find("translated") != std::string::npos ? "(Original)"
                                                                                               : "(Any)";
        cells += std::string("\n:") + key + " (\n: " + value + "\n)";
      }
      added += std::string("\t\t:") + row.key + " (\n" + cells + "\n:comments (\"guard " + row.object + "\")\n)\n";
    }
    const size_t end = rules.find("\t\t:default (1)");
    ASSERT_NE(end, std::string::npos);
    rules.insert(end, added);
    write("rules.nxs", rules);
    // Office takes lg8 in its Source.
    std::string bandwidth = read("qdrules.nxs");
    const size_t office = bandwidth.find(":src (");
    ASSERT_NE(office, std::string::npos);
    const size_t any = bandwidth.find(": (Any)", office);
    ASSERT_NE(any, std::string::npos);
    bandwidth.replace(any, 7, ": lg8");
    write("qdrules.nxs", bandwidth);
  }
  // The rule of a main tab's grid whose comment is comment (or, of a
  // named kind, whose name is), or null.
  CNxRuleGeneral *RuleOf(const std::string &comment, int *tabOf = nullptr)
  {
    CMainTabView *tabs = GetMainTabView();
    for (int t = 0; tabs && t < tabs->GetTabCount(); ++t) {
      CNxRulesView *grid = GridOf(tabs, t);
      for (int r = 0; grid && r < grid->GetRuleCount(); ++r) {
        CNxRuleGeneral *rule = grid->GetRule(r);
        if (rule && (comment == rule->GetComment().GetString() || comment == rule->RuleName().GetString())) {
          if (tabOf)
            *tabOf = t;
          return rule;
        }
      }
    }
    return nullptr;
  }
  static std::string RuleNames(CNxRuleGeneral *rule)
  {
    std::string names;
    for (int c = 0; rule && c < rule->GetCellCount(); ++c)
      for (int i = 0; rule->GetCell(c) && i < rule->GetCell(c)->GetCount(); ++i)
        if (CNxObject *o = rule->GetCell(c)->GetAt(i))
          names += std::string(" ") + o->GetName();
    return names + " ";
  }
};

TEST_F(LateGuardSweep, ALateRemovalLeavesOutEveryRuleItWouldWiden)
{
  CMainTabView *tabs = GetMainTabView();
  for (int t = 0; tabs && t < tabs->GetTabCount(); ++t) {
    NxUiDriver(tabs).ClickTab(1, t);
    NxUiDriver::Settle();
  }
  for (const GuardRow &row : kGuardRows) {
    SCOPED_TRACE(row.state);
    const std::string comment = *row.key ? std::string("guard ") + row.object : std::string("Office");
    CNxRuleGeneral *rule = RuleOf(comment);
    ASSERT_NE(rule, nullptr) << "the policy's rule";
    const std::string named = std::string(" ") + (row.named ? row.named : row.object) + " ";
    ASSERT_NE(RuleNames(rule).find(named), std::string::npos) << RuleNames(rule);
    const bool disabled = rule->IsDisabled() != 0;
    ASSERT_TRUE(RemoveAnsweredLate(row.object, kAllManagers));
    sweep::DefaultBoxes boxes;
    LetGo();
    ASSERT_EQ(CategoryOf(row.object, kAllManagers), -1) << "removed here as the server did";
    CNxRuleGeneral *after = RuleOf(comment);
    EXPECT_EQ(after == nullptr, row.leftOut) << RuleNames(after);
    if (after) {
      EXPECT_EQ(RuleNames(after).find(std::string(" ") + row.object + " "), std::string::npos) << RuleNames(after);
      EXPECT_EQ(after->IsDisabled() != 0, disabled);
    }
    std::string said;
    for (const std::string &text : boxes.Texts())
      said += "[" + text + "]";
    if (row.words.empty()) {
      EXPECT_EQ(said, "") << "a rule that means no more than it did is named in no box";
      continue;
    }
    ASSERT_EQ(boxes.Count(), 1u) << said;
    const std::string &text = boxes.Texts()[0];
    EXPECT_EQ(text.rfind(std::string("The server answered: ") + row.object + " removed.", 0), 0u) << said;
    EXPECT_NE(text.find("These rules were left out"), std::string::npos) << said;
    size_t at = 0;
    for (const char *words : row.words) {
      const size_t found = text.find(words, at);
      EXPECT_NE(found, std::string::npos) << "\"" << words << "\" (in order) in " << said;
      at = found == std::string::npos ? at : found;
    }
  }
  // Saved: the server's rules hold none of the rules left out.
  sweep::DefaultBoxes boxes;
  EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  auto read = [this](const char *file) {
    std::ifstream in(served + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string rules = read("rules.nxs"), bandwidth = read("qdrules.nxs");
  for (const GuardRow &row : kGuardRows) {
    const std::string comment = std::string("guard ") + row.object + "\"";
    if (*row.key)
      EXPECT_EQ(rules.find(comment) != std::string::npos, !row.leftOut) << row.state;
  }
  EXPECT_EQ(bandwidth.find("(Office)"), std::string::npos) << "Office was stored";
  EXPECT_EQ(bandwidth.find("(Mail)"), std::string::npos) << "Mail was stored";
}

// Network Objects > lgp > Remove, answered past the time-out: while the
// answer is out, rule 2's Source > Add... does not offer lgp, nor does
// dmz-servers' Edit as a member; with the gateway lgw removed so too, rule
// 1's Install On > Add offers it in no window of targets; with the user
// group lgv, Add Users Access... offers it not. Once the answers come, no
// rule reads Any or All and no box is shown.
TEST_F(LateGuardSweep, AnObjectWhoseRemovalWaitsIsNotOffered)
{
  const std::vector<std::string> before = RulesOf(0);
  ASSERT_TRUE(RemoveAnsweredLate("lgp"));
  std::vector<std::string> offered;
  {
    MenuHook menus;
    menus.onMenu = [](CMenu *) { return UINT(ID_CELL_ADD); };
    WindowHook windows;
    windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
      if (depth == 1 && templateId == IDD_ADD_OBJECT)
        for (const Row &r : ListedRows(wnd))
          if (r.id == IDC_ADDOBJ_LIST)
            offered.push_back(r.name);
      WindowHook::Leave(wnd);
    };
    ASSERT_TRUE(RightClickRuleCell(0, 1, 1));
    ASSERT_EQ(windows.opened, 1) << "Source > Add... opened its window";
  }
  EXPECT_NE(std::find(offered.begin(), offered.end(), "web-srv"), offered.end()) << "the picker's list";
  EXPECT_EQ(std::find(offered.begin(), offered.end(), "lgp"), offered.end()) << "lgp offered to the cell";
  std::vector<std::string> members;
  {
    sweep::DefaultBoxes boxes;
    WindowHook windows;
    windows.onWindow = [&](CWnd *wnd, UINT templateId, int depth) {
      if (depth == 1 && templateId == IDD_ADD_OBJECT) {
        auto *list = dynamic_cast<CListBox *>(wnd->GetDlgItem(IDC_ADDOBJ_LIST));
        const int at = list ? list->FindStringExact(-1, "dmz-servers") : -1;
        ASSERT_GE(at, 0);
        NxUiDriver ui(wnd);
        ui.ClickRow(IDC_ADDOBJ_LIST, at);
        ui.Click(IDC_ADDOBJ_EDIT);
        WindowHook::Leave(wnd);
        return;
      }
      if (depth == 2)
        for (const Row &r : ListedRows(wnd))
          members.push_back(r.name);
      WindowHook::Leave(wnd);
    };
    ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_MANAGE_NETOBJ));
    NxSetIdleHandler(nullptr);
  }
  EXPECT_NE(std::find(members.begin(), members.end(), "web-srv"), members.end()) << "the group's lists";
  EXPECT_EQ(std::find(members.begin(), members.end(), "lgp"), members.end()) << "lgp offered to dmz-servers";
  // The gateway lgw, removed the same way: rule 1's Install On > Add
  // offers it among no targets, nor does the window of targets it opens.
  ASSERT_TRUE(RemoveAnsweredLate("lgw"));
  CNxRulesView *security = GridOf(GetMainTabView(), 0);
  int installOn = -1;
  for (int c = 0; security && c < security->GetColumnCount() && installOn < 0; ++c)
    if (security->GetColumn(c)->GetCellIndex() == NXRULE_INSTALL)
      installOn = c;
  ASSERT_GE(installOn, 0);
  std::vector<MenuItem> adds;
  {
    MenuHook menus;
    menus.onMenu = [&](CMenu *menu) {
      std::vector<MenuItem> items;
      CollectItems(menu, "", items);
      for (const MenuItem &item : items)
        if (item.path.rfind("Add > ", 0) == 0)
          adds.push_back(item);
      return UINT(0);
    };
    ASSERT_TRUE(RightClickRuleCell(0, installOn, 0));
  }
  ASSERT_FALSE(adds.empty()) << "Install On > Add offers targets";
  std::vector<std::string> targets;
  for (const MenuItem &add : adds) {
    MenuHook menus;
    menus.onMenu = [&](CMenu *) { return add.id; };
    WindowHook windows;
    windows.onWindow = [&](CWnd *wnd, UINT, int depth) {
      if (depth == 1)
        for (const Row &r : ListedRows(wnd))
          targets.push_back(r.name);
      WindowHook::Leave(wnd);
    };
    ASSERT_TRUE(RightClickRuleCell(0, installOn, 0));
  }
  EXPECT_NE(std::find(targets.begin(), targets.end(), "branch-gw"), targets.end()) << "the targets' window";
  EXPECT_EQ(std::find(targets.begin(), targets.end(), "lgw"), targets.end()) << "lgw offered as a target";
  // The user group lgv, removed the same way through the users manager:
  // rule 2's Source > Add Users Access... offers it no more.
  ASSERT_TRUE(RemoveAnsweredLate("lgv", kAllManagers));
  std::vector<std::string> groups;
  {
    MenuHook menus;
    menus.onMenu = [](CMenu *) { return UINT(ID_CELL_ADD_USERS); };
    WindowHook windows;
    windows.onWindow = [&](CWnd *wnd, UINT, int depth) {
      if (depth == 1)
        for (const Row &r : ListedRows(wnd))
          groups.push_back(r.name);
      WindowHook::Leave(wnd);
    };
    ASSERT_TRUE(RightClickRuleCell(0, 1, 1));
  }
  EXPECT_NE(std::find(groups.begin(), groups.end(), "lgu"), groups.end()) << "the user access window's groups";
  EXPECT_EQ(std::find(groups.begin(), groups.end(), "lgv"), groups.end()) << "lgv offered for a user access";
  sweep::DefaultBoxes boxes;
  LetGo();
  EXPECT_EQ(CategoryOf("lgp"), -1);
  EXPECT_EQ(CategoryOf("lgw"), -1);
  EXPECT_EQ(CategoryOf("lgv", kAllManagers), -1);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(RulesOf(0), before);
}

}  // namespace latesweep
