// The object managers and Add Object as a person resizes them: the size grip
// dragged, the list showing more rows, the buttons following the right and
// bottom edges; the size kept per kind of window for the next opening and
// after a restart, and a stored size the screen cannot hold bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/registryfuncs.h"
#include "platform/qt/winutil.h"
#include "platform/test/layoutcheck.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "tests/rulewright/support/appfixture.h"

// Sizes and places read as numbers in the failures.
static void PrintTo(const CSize &s, std::ostream *out) { *out << s.cx << "x" << s.cy; }
static void PrintTo(const CPoint &p, std::ostream *out) { *out << "(" << p.x << ", " << p.y << ")"; }
static void PrintTo(const CRect &r, std::ostream *out)
{
  *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr UINT kManageNetObjects = 32816;
constexpr UINT kManageServices = 32817;
const char kNetObjectsSize[] = "Software\\Norvane\\Policy Editor\\4.1\\Window Position and Sizes\\Network Objects Manager";

// What a person sees of the manager: its size, the list's rows, where the
// controls stand (client coordinates of the dialog).
struct Shown {
  CSize size;
  int rows = 0;
  CRect list, comment, group, show, newButton, editButton, close, help;
  std::vector<std::string> layoutFaults;
};

CRect PlaceOf(CWnd *dialog, int id)
{
  CRect r;
  CWnd *c = NxUiDriver(dialog).Item(id);
  if (!c)
    return r;
  c->GetWindowRect(&r);
  dialog->ScreenToClient(&r);
  return r;
}

Shown Look(CWnd *dialog)
{
  NxUiDriver::Settle();
  Shown s;
  s.size = NxUiDriver(dialog).ClientSize();
  s.list = PlaceOf(dialog, IDC_ADDOBJ_LIST);
  s.comment = PlaceOf(dialog, IDC_ADDOBJ_COMMENT);
  s.group = PlaceOf(dialog, IDC_ADDOBJ_GROUP);
  s.show = PlaceOf(dialog, IDC_ADDOBJ_SHOW);
  s.newButton = PlaceOf(dialog, IDC_ADDOBJ_NEW);
  s.editButton = PlaceOf(dialog, IDC_ADDOBJ_EDIT);
  s.close = PlaceOf(dialog, IDOK);
  s.help = PlaceOf(dialog, IDC_ADDOBJ_HELP);
  if (auto *list = dynamic_cast<CListBox *>(NxUiDriver(dialog).Item(IDC_ADDOBJ_LIST))) {
    CRect client;
    list->GetClientRect(&client);
    int height = list->GetItemHeight(0);
    s.rows = height > 0 ? client.Height() / height : 0;
  }
  s.layoutFaults = NxCheckShownLayout(dialog);
  return s;
}

CPoint Moved(const CRect &from, const CRect &to) { return CPoint(to.left - from.left, to.top - from.top); }

class ManagerSizeTest : public AppFixture {
protected:
  // Opens a manager through the menu bar, runs step in it and closes it
  // with its Close button.
  void InManager(UINT command, const std::function<void(CWnd *dialog, NxUiDriver &person)> &step)
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver person(d.Window());
      step(d.Window(), person);
      person.Click(IDOK);
    });
    NxUiDriver ui(app->GetMainFrame());
    ASSERT_TRUE(ui.PickMenu(command));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  Shown LookAt(UINT command)
  {
    Shown s;
    InManager(command, [&](CWnd *dialog, NxUiDriver &) { s = Look(dialog); });
    return s;
  }
  // Opens Add Object from the first rule's Source cell as a person does:
  // a right click on the cell and Add... in its menu; step runs in it, then
  // Cancel.
  void InPicker(const std::function<void(CWnd *dialog, NxUiDriver &person)> &step)
  {
    auto *grid = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->GetRuleCount(), 0);
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver person(d.Window());
      step(d.Window(), person);
      person.Click(IDCANCEL);
    });
    NxPopupMenuPicks menus;
    menus.Pick(ID_CELL_ADD);
    grid->ScrollToPosition(CPoint(0, 0));
    NxUiDriver(grid).RightClick(grid, grid->GetCellRect(0, 1).CenterPoint());
    EXPECT_EQ(script.Remaining(), 0u);
  }
};

TEST_F(ManagerSizeTest, DraggedLargerTheListShowsMoreAndTheSizeIsKept)
{
  ASSERT_TRUE(StartLocal());
  Shown made, grown;
  bool dragged = false;
  InManager(kManageNetObjects, [&](CWnd *dialog, NxUiDriver &person) {
    made = Look(dialog);
    dragged = person.DragSizeGrip(160, 120);
    grown = Look(dialog);
  });
  ASSERT_TRUE(dragged) << "the manager has a size grip";
  EXPECT_TRUE(made.layoutFaults.empty()) << made.layoutFaults.front();
  EXPECT_EQ(grown.size, CSize(made.size.cx + 160, made.size.cy + 120));
  // The list takes the room: wider and taller, more rows shown.
  EXPECT_EQ(grown.list.Width(), made.list.Width() + 160);
  EXPECT_EQ(grown.list.Height(), made.list.Height() + 120);
  EXPECT_EQ(Moved(made.list, grown.list), CPoint(0, 0));
  EXPECT_GE(grown.rows, made.rows + 120 / 20) << made.rows << " rows before";
  EXPECT_EQ(grown.group.Width(), made.group.Width() + 160);
  EXPECT_EQ(grown.group.Height(), made.group.Height() + 120);
  EXPECT_EQ(grown.show.Width(), made.show.Width() + 160);
  // The comment stays under the list, as wide as it.
  EXPECT_EQ(Moved(made.comment, grown.comment), CPoint(0, 120));
  EXPECT_EQ(grown.comment.Width(), made.comment.Width() + 160);
  // New, Remove and Edit stay at the top right; Close and Help at the bottom right.
  EXPECT_EQ(Moved(made.newButton, grown.newButton), CPoint(160, 0));
  EXPECT_EQ(Moved(made.editButton, grown.editButton), CPoint(160, 0));
  EXPECT_EQ(Moved(made.close, grown.close), CPoint(160, 120));
  EXPECT_EQ(Moved(made.help, grown.help), CPoint(160, 120));
  for (const std::string &fault : grown.layoutFaults)
    ADD_FAILURE() << fault;

  // Opened again: the same size, the controls where they were left.
  Shown again = LookAt(kManageNetObjects);
  EXPECT_EQ(again.size, grown.size);
  EXPECT_EQ(again.list, grown.list);
  EXPECT_EQ(again.close, grown.close);

  // The program started again on the same settings: the same size.
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  Shown restarted = LookAt(kManageNetObjects);
  EXPECT_EQ(restarted.size, grown.size);
  EXPECT_EQ(restarted.list, grown.list);
  EXPECT_EQ(restarted.help, grown.help);
  EXPECT_TRUE(restarted.layoutFaults.empty());
}

TEST_F(ManagerSizeTest, EachManagerKeepsItsOwnSize)
{
  ASSERT_TRUE(StartLocal());
  Shown services = LookAt(kManageServices);
  InManager(kManageNetObjects, [&](CWnd *, NxUiDriver &person) { ASSERT_TRUE(person.DragSizeGrip(100, 80)); });
  EXPECT_EQ(LookAt(kManageServices).size, services.size) << "a larger Network Objects manager leaves Services alone";
  InManager(kManageServices, [&](CWnd *, NxUiDriver &person) { ASSERT_TRUE(person.DragSizeGrip(40, 30)); });
  EXPECT_EQ(LookAt(kManageServices).size, CSize(services.size.cx + 40, services.size.cy + 30));
  EXPECT_EQ(LookAt(kManageNetObjects).size, CSize(services.size.cx + 100, services.size.cy + 80));
}

// The picker a cell's Add opens keeps a size of its own: a person who
// makes the picker larger finds the managers as they were, and the other way round.
TEST_F(ManagerSizeTest, ThePickerKeepsItsOwnSize)
{
  ASSERT_TRUE(StartLocal());
  app->GetMainFrame()->ShowWindow(SW_SHOW);
  NxUiDriver::Settle();
  Shown made, grown;
  InPicker([&](CWnd *dialog, NxUiDriver &person) {
    made = Look(dialog);
    ASSERT_TRUE(person.DragSizeGrip(70, 50));
    grown = Look(dialog);
  });
  EXPECT_EQ(grown.size, CSize(made.size.cx + 70, made.size.cy + 50));
  EXPECT_EQ(Moved(made.help, grown.help), CPoint(70, 50));
  EXPECT_TRUE(grown.layoutFaults.empty()) << (grown.layoutFaults.empty() ? "" : grown.layoutFaults.front());
  EXPECT_EQ(LookAt(kManageNetObjects).size, made.size) << "the manager is a window of another kind";
  InManager(kManageNetObjects, [&](CWnd *, NxUiDriver &person) { ASSERT_TRUE(person.DragSizeGrip(20, 10)); });
  Shown again;
  InPicker([&](CWnd *dialog, NxUiDriver &) { again = Look(dialog); });
  EXPECT_EQ(again.size, grown.size);
}

TEST_F(ManagerSizeTest, AStoredSizeIsBoundedByTheScreenAndTheTemplate)
{
  ASSERT_TRUE(StartLocal());
  CSize made = LookAt(kManageNetObjects).size;
  const int roomX = GetSystemMetrics(SM_CXFULLSCREEN), roomY = GetSystemMetrics(SM_CYFULLSCREEN);
  struct Case {
    const char *name;
    DWORD width, height;
    CSize expected;
  };
  const Case cases[] = {
      {"a size that fits", DWORD(made.cx + 30), DWORD(made.cy + 20), CSize(made.cx + 30, made.cy + 20)},
      {"larger than the screen", 100000, 0xffffffffu, CSize(roomX, roomY)},
      {"smaller than the template", 10, 0, made},
      {"too wide, too low", 5000000, 1, CSize(roomX, made.cy)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(RegWriteDwordHKCU(kNetObjectsSize, "Width", c.width));
    ASSERT_TRUE(RegWriteDwordHKCU(kNetObjectsSize, "Height", c.height));
    Shown s = LookAt(kManageNetObjects);
    EXPECT_EQ(s.size, c.expected);
    EXPECT_TRUE(s.layoutFaults.empty()) << (s.layoutFaults.empty() ? "" : s.layoutFaults.front());
  }
}

}  // namespace
