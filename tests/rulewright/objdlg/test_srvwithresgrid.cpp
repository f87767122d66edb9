// The cell commands that make compound values in the running editor against
// the test management server on the bundled policy: Add With Resource in a
// Service cell (saved and loaded back) and Add Users Access in a Source cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxsrvobj.h"
#include "common/nxusrobj.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objdlg/res/rwsrvres.h"
#include "objdlg/res/rwsrvwithres.h"
#include "objdlg/res/rwuserres.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/rulecolumns.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// Command sent through the frame driver after m_reloadPending is set; the tests then expect the
// rule base to be loaded again.
enum : UINT { kRefresh = 32877 };
// Column positions as the view counts them. GetCellRect takes them as they are, while Cell() has
// the view translate them into the rule's own cell index.
const int kSourceColumn = 1;
const int kServiceColumn = 3;

// Each test picks a command from a cell's right-click menu, lets a script work the dialog that
// follows, and reads the result from the rule base rather than from the screen. A script has to
// exist before PickInCell is called, because the dialog opens and closes within that call.
class CompoundCellTest : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    // The base set-up comes first, then the edit of objects.nxs, then serving and connecting, so
    // that the policy the editor receives already has http as a URI service. That type is what
    // lets http pair with intranet-uri; the protocol test shows the pair falling apart once it is
    // SMTP.
    EditorServerFixture<AppFixture>::SetUp();
    // http's protocol type is URI, as its service page sets it.
    Edit("objects.nxs", "\t\t: (http\n\t\t\t:type (tcp)\n",
         "\t\t: (http\n\t\t\t:type (tcp)\n\t\t\t:res_type (\n\t\t\t\t:type (refobj)\n\t\t\t\t:refname (\"#_URI spec\")\n"
         "\t\t\t)\n");
    ServePolicyAndConnect();
  }
  // Null when the frame has no such view. The tests assert it first, as Cell and PickInCell use
  // the result unchecked.
  CNxRulesView *View() { return dynamic_cast<CNxRulesView *>(app->m_securityRuleView); }
  // Looks the cell up anew on each call, so a caller gets the current one after a reload instead
  // of keeping an old pointer. Only a missing rule base gives null; the view, row and column must
  // exist.
  CRuleCell *Cell(int row, int column)
  {
    CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
    return base ? base->GetTab(0)->GetRule(row)->GetCell(View()->GetColumn(column)->GetCellIndex()) : nullptr;
  }
  // Names in cell order. An empty list stands for a cell without objects (Any) and also for no
  // cell at all.
  std::vector<std::string> Names(int row, int column)
  {
    std::vector<std::string> out;
    CRuleCell *cell = Cell(row, column);
    for (int i = 0; cell && i < cell->GetCount(); ++i)
      out.push_back(cell->GetAt(i)->GetName());
    return out;
  }
  // Right-click on the cell and pick the command; check sees the menu first.
  void PickInCell(int row, int column, UINT command, NxPopupMenuScript::Check check = nullptr)
  {
    NxFrameDriver driver(app->GetMainFrame());
    // The menu script has to be in place before the click, since the click opens the menu.
    NxPopupMenuScript menus;
    menus.Pick(command, check);
    driver.RightClick(View(), View()->GetCellRect(row, column).CenterPoint());
  }
  static UINT StateOf(const std::vector<NxMenuItemInfo> &items, UINT id)
  {
    for (const NxMenuItemInfo &item : items)
      if (item.id == id)
        return item.flags;
    // The 0 returned below would read as "not greyed", so a missing item has to fail the test
    // here.
    ADD_FAILURE() << "no item " << id;
    return 0;
  }
  // Finds an entry by the name of the object behind it, not by the text the control shows.
  static int IndexOf(NxDialogDriver &d, int id, const char *name)
  {
    // The id doesn't tell which kind of control it is, so both casts are tried. A control that is
    // neither counts as having no items and ends in the failure below.
    auto *list = dynamic_cast<CListBox *>(d.Item(id));
    auto *combo = dynamic_cast<CComboBox *>(d.Item(id));
    int count = list ? list->GetCount() : combo ? combo->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
      void *data = list ? list->GetItemDataPtr(i) : combo->GetItemDataPtr(i);
      // Each entry up to the match must carry an object in its item data, as the pointer is used
      // without a check.
      if (std::string(static_cast<CNxObject *>(data)->GetName()) == name)
        return i;
    }
    // The failure does not stop the test; callers pass the -1 straight on to Select.
    ADD_FAILURE() << name << " is not offered";
    return -1;
  }
};

TEST_F(CompoundCellTest, AddWithResourceJoinsTheServiceCellAndComesBackAfterSaveAndReload)
{
  ASSERT_NE(View(), nullptr);
  const std::vector<std::string> before = {"http", "https", "smtp"};
  ASSERT_EQ(Names(1, kServiceColumn), before);
  NxFrameDriver driver(app->GetMainFrame());

  // Cancel adds nothing and changes nothing.
  {
    NxDialogScript script;
    script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
      d.Select(IDC_SWR_SERVICES, IndexOf(d, IDC_SWR_SERVICES, "http"));
      d.Click(IDCANCEL);
    });
    // The check sees the menu before the pick: the command must be enabled for a cell that already
    // holds services.
    PickInCell(1, kServiceColumn, ID_CELL_ADD_RESOURCE, [](const std::vector<NxMenuItemInfo> &items) {
      EXPECT_FALSE(StateOf(items, ID_CELL_ADD_RESOURCE) & MF_GRAYED);
    });
  }
  EXPECT_EQ(Names(1, kServiceColumn), before);
  EXPECT_FALSE(app->GetRulesDoc()->IsModified());

  {
    NxDialogScript script;
    script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
      d.Select(IDC_SWR_SERVICES, IndexOf(d, IDC_SWR_SERVICES, "http"));
      d.Select(IDC_SWR_RESOURCES, IndexOf(d, IDC_SWR_RESOURCES, "intranet-uri"));
      d.Click(IDOK);
    });
    PickInCell(1, kServiceColumn, ID_CELL_ADD_RESOURCE);
  }
  // The new value goes behind the three existing ones, at index 3, and takes its name from both
  // parts joined by "->".
  const std::vector<std::string> after = {"http", "https", "smtp", "http->intranet-uri"};
  EXPECT_EQ(Names(1, kServiceColumn), after);
  EXPECT_TRUE(app->GetRulesDoc()->IsModified());

  // The same pair a second time is refused in the dialog.
  {
    // The answer is queued before the pick because the message box comes up while the dialog is
    // still handling OK.
    boxes.Answer(IDOK);
    NxDialogScript script;
    script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
      d.Select(IDC_SWR_SERVICES, IndexOf(d, IDC_SWR_SERVICES, "http"));
      d.Select(IDC_SWR_RESOURCES, IndexOf(d, IDC_SWR_RESOURCES, "intranet-uri"));
      // OK is refused and leaves the dialog open, so the script needs the Cancel after it to close
      // it.
      d.Click(IDOK);
      d.Click(IDCANCEL);
    });
    PickInCell(1, kServiceColumn, ID_CELL_ADD_RESOURCE);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Selected item is already used!");
  }
  EXPECT_EQ(Names(1, kServiceColumn), after);

  // Empties the server's request log, so that the single store-rules request found below can only
  // come from this save.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  std::vector<NxSet *> stored = Requests("store-rules");
  ASSERT_EQ(stored.size(), 1u);
  // The text is taken before the sets are released; the test holds a reference to each set that
  // Requests returned.
  std::string text = nxset_to_string(nullptr, 0, stored[0]);
  for (NxSet *s : stored)
    nxset_release(s);
  EXPECT_NE(text.find("http->intranet-uri"), std::string::npos) << text;

  // Marks a reload as due by hand, so that the names compared next come from the stored rule base
  // and not from the edit made above.
  app->GetMainFrame()->m_reloadPending = 1;
  ASSERT_TRUE(driver.Command(kRefresh));
  ASSERT_TRUE(app->GetRulesDoc()->IsLoaded());
  EXPECT_EQ(Names(1, kServiceColumn), after);
  // The cell is looked up again after the reload. Index 3 is the compound value, and the cast
  // proves that it came back as a pair and not as a plain service with that name.
  CRuleCell *cell = Cell(1, kServiceColumn);
  auto *compound = cell ? dynamic_cast<CNxCompoundSrvObj *>(cell->GetAt(3)) : nullptr;
  ASSERT_NE(compound, nullptr);
  // The two parts are asked for only after the fetch.
  compound->Fetch();
  ASSERT_NE(compound->GetService(), nullptr);
  EXPECT_STREQ(compound->GetService()->GetName(), "http");
  ASSERT_NE(compound->GetResource(), nullptr);
  EXPECT_STREQ(compound->GetResource()->GetName(), "intranet-uri");
}

// The chosen service's protocol changed in the inner editor (URI to SMTP):
// its URI resource is no pair for it any more, the list shows none chosen,
// and OK asks for a resource instead of storing the old pair. A saved and
// reloaded rule base holds no such pair.
TEST_F(CompoundCellTest, AServiceWhoseProtocolChangedInsideTakesNoStaleResource)
{
  ASSERT_NE(View(), nullptr);
  const std::vector<std::string> before = {"http", "https", "smtp"};
  ASSERT_EQ(Names(1, kServiceColumn), before);
  // Noted inside the dialog's script and checked once the dialog has closed.
  int chosenAfter = 0;
  bool stayed = false;
  boxes.Answer(IDOK);
  {
    NxDialogScript script;
    script.Expect(IDD_SERVICE_WITH_RESOURCE, [&](NxDialogDriver &d) {
      d.Select(IDC_SWR_SERVICES, IndexOf(d, IDC_SWR_SERVICES, "http"));
      d.Select(IDC_SWR_RESOURCES, IndexOf(d, IDC_SWR_RESOURCES, "intranet-uri"));
      // This click runs the inner sheet's script below and returns when that sheet has closed, so
      // the selection read next is the one left after the protocol change.
      d.Click(IDC_SWR_EDIT_SERVICE);
      chosenAfter = d.CurSel(IDC_SWR_RESOURCES);
      d.Click(IDOK);
      // Had OK been accepted, the dialog would be gone and a further Cancel would have no window
      // to go to.
      stayed = d.IsOpen();
      if (stayed)
        d.Click(IDCANCEL);
    });
    script.Expect("TCP Service Properties", [](NxDialogDriver &d) {
      d.Select(IDC_TCP_PROTOCOL, 2);  // SMTP
      d.Click(IDOK);
    });
    PickInCell(1, kServiceColumn, ID_CELL_ADD_RESOURCE);
    // Both the dialog and the inner sheet must have opened.
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(chosenAfter, -1);
  EXPECT_TRUE(stayed);
  std::vector<std::string> texts;
  // The texts are copied before the boxes are cleared; exactly one message is expected, so a
  // second complaint would fail too.
  for (auto &b : boxes.Shown())
    texts.push_back(b.text);
  boxes.Clear();
  EXPECT_EQ(texts, std::vector<std::string>{"Resource must be selected"});
  EXPECT_EQ(Names(1, kServiceColumn), before);

  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  app->GetMainFrame()->m_reloadPending = 1;
  ASSERT_TRUE(driver.Command(kRefresh));
  ASSERT_TRUE(app->GetRulesDoc()->IsLoaded());
  EXPECT_EQ(Names(1, kServiceColumn), before);
}

// Add Users Access runs whichever editor of user-access values is registered:
// without one the command is greyed; with one it appends what the editor
// made, which starts as All Users at Any and knows its cell.
TEST_F(CompoundCellTest, AddUsersAccessNeedsTheUserAccessEditor)
{
  ASSERT_NE(View(), nullptr);
  // The registry outlives this test, so the editor found here is put back before the final checks.
  const NxObjectEditor *registered = NxFindClassEditor(RUNTIME_CLASS(CNxUserSourceObj));
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserSourceObj), nullptr);
  // Command 0 picks nothing; only the check of the menu matters here.
  PickInCell(1, kSourceColumn, 0, [](const std::vector<NxMenuItemInfo> &items) {
    EXPECT_TRUE(StateOf(items, ID_CELL_ADD_USERS) & MF_GRAYED);
  });

  // Static because the editor's function is a lambda without captures, as a plain function pointer
  // requires, and can reach only statics.
  static int s_edits = 0;
  static CNxCellObjects *s_owner = nullptr;
  static const NxObjectEditor editor = {[](CNxObject *object, int, int) {
                                          ++s_edits;
                                          s_owner = static_cast<CNxCompoundObject *>(object)->GetOwnerCell();
                                          // The first run answers 2, taken as cancelled, and the
                                          // second 1, taken as kept. One editor thus covers both
                                          // outcomes.
                                          return s_edits == 1 ? 2 : 1;
                                        },
                                        nullptr};
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserSourceObj), &editor);
  PickInCell(1, kSourceColumn, ID_CELL_ADD_USERS);  // cancelled
  EXPECT_EQ(Names(1, kSourceColumn), std::vector<std::string>{});  // Any
  EXPECT_FALSE(app->GetRulesDoc()->IsModified());
  PickInCell(1, kSourceColumn, ID_CELL_ADD_USERS);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserSourceObj), registered);
  EXPECT_EQ(s_edits, 2);
  // The value must know its cell while the editor runs, before it has been added to that cell.
  EXPECT_EQ(s_owner, Cell(1, kSourceColumn));
  EXPECT_EQ(Names(1, kSourceColumn), std::vector<std::string>{"All Users@Any"});
  EXPECT_TRUE(app->GetRulesDoc()->IsModified());
}

// An object edited inside a cell's dialog (Add With Resource's service, Add
// Users Access's group and location) whose OK the server refuses: the
// reason once, its sheet again over what was typed; Cancel there, then in
// the cell's dialog, leaves the object, the policy's unsaved marks and the
// cell as they were.
TEST_F(CompoundCellTest, ARefusedEditInsideACellsDialogLeavesTheObjectAsItWas)
{
  ASSERT_NE(View(), nullptr);
  // One row per refused edit. The server rule in refuse matches one request subject and carries
  // its reason with %20 for each space, so "service%20locked" must reach the user as "service
  // locked". The cell's dialog is expected by its caption where there is one, otherwise by its id.
  struct Case {
    const char *what;
    const char *refuse, *reason;
    int column;
    UINT command;
    UINT dialog;
    const char *dialogCaption;
    int category;
    const char *object;
    const char *sheet;
    int comment;
  } cases[] = {
      {"a service with a resource's service",
       "rule subject=modify-srv-obj status=error code=7 errtext=service%20locked", "service locked", kServiceColumn,
       ID_CELL_ADD_RESOURCE, IDD_SERVICE_WITH_RESOURCE, nullptr, NXCAT_SERVOBJ, "http", "TCP Service Properties",
       IDC_TCP_COMMENT},
      {"a user access entry's location",
       "rule subject=modify-net-obj status=error code=7 errtext=network%20locked", "network locked", kSourceColumn,
       ID_CELL_ADD_USERS, 0, "User Access", NXCAT_NETOBJ, "corp-lan", "Network Properties", IDC_NETWORK_COMMENT},
      {"a user access entry's group",
       "rule subject=set-user-group status=error code=7 errtext=group%20locked", "group locked", kSourceColumn,
       ID_CELL_ADD_USERS, 0, "User Access", NXCAT_USERS, "ops", "Group Properties", IDC_GROUP_COMMENT},
  };
  CNxObjectStore *store = app->GetStore();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxObjectCategory *category = c.category == NXCAT_USERS ? store->GetUsers(3) : store->GetCategory(c.category);
    CNxObject *object = category->Lookup(c.object);
    ASSERT_NE(object, nullptr);
    // Fetched before its text is taken, so that a later difference comes from the edit and not
    // from loading.
    ASSERT_TRUE(object->Fetch());
    const std::string was = nxset_to_string(nullptr, 0, object->GetSet());
    const std::vector<std::string> cell = Names(1, c.column);
    // The four unsaved marks as one string: store objects, policy, category, rules document. If
    // the first three are 0, a modified document alone gives "0001".
    auto marks = [&] {
      return std::to_string(store->IsObjectsModified()) + std::to_string(store->IsPolicyModified()) +
             std::to_string(category->IsModified()) + std::to_string(app->GetRulesDoc()->IsModified() ? 1 : 0);
    };
    const std::string marksWere = marks();
    ASSERT_EQ("ok", server->Command(c.refuse));
    boxes.Clear();
    // The refusal's message box has no queued answer, so it is allowed to close with OK and is
    // counted afterwards.
    boxes.AllowUnscriptedOk(true);
    std::vector<std::string> reopenedWith, boxesAtReopen;
    NxDialogScript script;
    // Works the cell's dialog. The edit click runs both sheet scripts below before it returns, and
    // the Cancel then drops the compound value itself.
    auto inner = [&](NxDialogDriver &d) {
      if (c.category == NXCAT_SERVOBJ) {
        d.Select(IDC_SWR_SERVICES, IndexOf(d, IDC_SWR_SERVICES, c.object));
        d.Click(IDC_SWR_EDIT_SERVICE);
      } else {
        d.Select(IDC_USRACC_GROUPS, IndexOf(d, IDC_USRACC_GROUPS, "ops"));
        // The location is chosen after this click. Both user access cases take the same steps and
        // differ only in the edit button pressed.
        d.Click(IDC_USRACC_RESTRICT);
        d.Select(IDC_USRACC_LOCATIONS, IndexOf(d, IDC_USRACC_LOCATIONS, "corp-lan"));
        d.Click(c.category == NXCAT_USERS ? IDC_USRACC_EDIT_GROUP : IDC_USRACC_EDIT_LOCATION);
      }
      d.Click(IDCANCEL);
    };
    if (c.dialogCaption)
      script.Expect(c.dialogCaption, inner);
    else
      script.Expect(c.dialog, inner);
    // Typed at the end of the existing comment, so that " x2" marks the edit. The same caption is
    // expected twice: this OK is refused, and the second script meets the reopened sheet.
    script.Expect(c.sheet, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.KeyIn(c.comment, VK_END);
      ui.Type(" x2");
      ui.Click(IDOK);
    });
    script.Expect(c.sheet, [&](NxDialogDriver &d) {
      // Text and messages are noted before Cancel, which proves that the reason was shown before
      // the sheet came back and that the typed text survived.
      reopenedWith.push_back(d.Text(c.comment).GetString());
      for (const auto &box : boxes.Shown())
        boxesAtReopen.push_back(box.text);
      NxUiDriver(d.Window()).Click(IDCANCEL);
    });
    PickInCell(1, c.column, c.command);
    EXPECT_EQ(script.Remaining(), 0u) << "the sheet opened again after the refusal";
    EXPECT_EQ(reopenedWith.size(), 1u);
    if (!reopenedWith.empty()) {
      EXPECT_NE(reopenedWith[0].find(" x2"), std::string::npos) << "the edit is still open";
    }
    EXPECT_EQ(boxesAtReopen,
              std::vector<std::string>{"Saving " + std::string(c.object) + " was refused by the server:\n\n" +
                                       std::string(c.reason)});
    // Cancelling the sheet and the dialog must not add a second message.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The same object must still be filed, not a copy put in its place.
    EXPECT_EQ(category->Lookup(c.object), object);
    EXPECT_EQ(nxset_to_string(nullptr, 0, object->GetSet()), was) << "the object as it was";
    // Groups carry a changed flag of their own that the marks above don't cover.
    if (auto *group = DYNAMIC_DOWNCAST(CNxUserGroupObj, object)) {
      EXPECT_FALSE(group->IsChanged());
    }
    EXPECT_EQ(marks(), marksWere) << "nothing is unsaved";
    EXPECT_EQ(Names(1, c.column), cell);
    // Removes this case's refusal before the next one plants its own.
    ASSERT_EQ("ok", server->Command("clear-rules"));
  }
}

}  // namespace
