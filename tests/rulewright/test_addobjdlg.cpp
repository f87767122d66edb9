// The object picker and managers, the removal question and the where-used
// list, on real dialogs over the fixture store and a rule view.
#include "model/rulefixture.h"
#include "addobjdlg.h"
#include "objrefs.h"
#include "platform/qt/frame.h"
#include "platform/qt/listctrl.h"
#include "platform/test/dialogscript.h"
#include "removeobjdlg.h"
#include "res/rwres.h"
#include "rulesview.h"

namespace {

// Runs the picker, the removal question and the where-used list as modal dialogs and checks what
// their controls show. Each test registers its answers with an NxDialogScript by dialog number
// before the dialog opens; the steps copy what they see into locals of the test, which are
// compared once the dialog has closed. Tests that need rules call Open, which puts a rule base and
// a view on it into the fixture's frame. The object store is shared by all dialogs of a test, so a
// change to an object or to the permissions shows in the next dialog opened.
class AddObjectTest : public RuleStoreTest {
protected:
  CFrameWnd frame;
  // Owned by the fixture as a raw pointer. It stays null in tests that never call Open, and
  // whoever deletes it early must set it back to null, because TearDown deletes it again.
  CNxRulesRBView *view = nullptr;
  // Owns the rules the view works on; the view gets only the bare pointer, so this must outlive
  // it.
  std::unique_ptr<CNxRuleBase> base;

  void SetUp() override
  {
    RuleStoreTest::SetUp();
    RwInstallResources();
    store.SetPermissions(0xFFFFFFFF);
    ASSERT_TRUE(frame.Create(nullptr, "Grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 400)));
  }
  // Takes things down in the reverse of their dependence: the view's window, the view, the frame,
  // the rule base the view pointed to, and last the store. The window handle is tested because
  // Open sets the view before it creates the window.
  void TearDown() override
  {
    if (view && view->m_hWnd)
      view->DestroyWindow();
    delete view;
    frame.DestroyWindow();
    base.reset();
    RuleStoreTest::TearDown();
  }
  // Loads the rules and shows them in a new view. An earlier view must be destroyed and deleted
  // first: the assignment to base frees the rules that view points to, and its pointer is then
  // overwritten.
  void Open(const std::string &text)
  {
    base = Load(text);
    view = new CNxRulesRBView;
    view->SetRuleBase(base.get());
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame,
                             AFX_IDW_PANE_FIRST));
  }
  // Reads the names in the order the list box shows them, so comparisons with the result check the
  // order too.
  static std::vector<std::string> Listed(NxDialogDriver &d)
  {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    std::vector<std::string> names;
    for (int i = 0; i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      names.push_back(text.GetString());
    }
    return names;
  }
};

TEST_F(AddObjectTest, FilterPassesAGroupOnlyWhenEveryMemberDoes)
{
  // "servers" holds web and mail, both hosts: it passes a host filter;
  // after mail becomes a network it does not.
  std::vector<std::vector<std::string>> seen;
  NxDialogScript script;
  auto look = [&](NxDialogDriver &d) {
    seen.push_back(Listed(d));
    d.Click(IDCANCEL);
  };
  // One answer for each of the two dialogs below; both use the same step, so seen[0] is the list
  // before the change and seen[1] the list after it.
  script.Expect(130, look).Expect(130, look);
  {
    CAddNetObjDialog dialog(nullptr, nullptr, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr, 11, 567, 567,
                            nullptr, nullptr, 0, &frame, 1, "type = 'host'");
    dialog.DoModal();
  }
  // Changes the stored object itself. Mail now fails the filter by its own type and servers fails
  // through mail, which leaves web alone of the three names.
  SetAttrString(Net("mail")->GetSet(), NxAtom("type"), "network");
  {
    CAddNetObjDialog dialog(nullptr, nullptr, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr, 11, 567, 567,
                            nullptr, nullptr, 0, &frame, 1, "type = 'host'");
    dialog.DoModal();
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"mail", "servers", "web"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"web"}));
}

TEST_F(AddObjectTest, OkRefusesAnObjectAlreadyInTheCellAndReturnsAnother)
{
  Open("(policy :rule " + RuleText() + ")");
  CRuleCell *cell = view->GetRule(0)->GetCell(0);  // holds web
  // Sets the answer to the message box that the first OK brings up.
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "web"));
    d.Click(IDOK);
    // The refusal must leave the picker open, or the second choice could not be made in the same
    // run.
    EXPECT_TRUE(d.IsOpen());
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "mail"));
    d.Click(IDOK);
  });
  CAddNetObjDialog dialog(view, cell, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr, 11, 567, 567, nullptr,
                          nullptr, 0, &frame, 1);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // Exactly one box means web was refused and mail was accepted without complaint.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Selected item is already used!");
  EXPECT_EQ(dialog.GetChosenObject(), Net("mail"));
}

// Which message the removal question picks, by where the object is used.
TEST_F(AddObjectTest, ConfirmRemoveChoosesItsMessageByTheReferenceFlags)
{
  struct Case {
    const char *rules;
    const char *object;
    DWORD permissions;
    // A part of the expected text, looked for anywhere in the message.
    const char *message;
    // 1 when Yes and No are offered, 0 when Close is the only way out.
    int question;
  };
  // All cases run against the same store, where web is a member of the group servers; that is why
  // web counts as used even with an empty policy.
  const Case cases[] = {
      // Alone in a Source cell, with Read/Write: the "Any" warning.
      {"(policy :rule (:src (: (web)) :dst (: (mail)) :services (: (http)) :action (: (accept)) :track (: (Short)) "
       ":install (: (Gateways)) :time (: (Any))))",
       "mail", 0xFFFFFFFF, "LAST IN CELL", 1},
      // Used with another object in its cell: used in a rule.
      {"(policy :rule (:src (: (web) : (lan)) :dst (: (Any)) :services (: (http)) :action (: (accept)) "
       ":track (: (Short)) :install (: (Gateways)) :time (: (Any))))",
       "lan", 0xFFFFFFFF, "This object is used in a rule.", 1},
      // The same without Read/Write: no permission, Close only.
      {"(policy :rule (:src (: (web) : (lan)) :dst (: (Any)) :services (: (http)) :action (: (accept)) "
       ":track (: (Short)) :install (: (Gateways)) :time (: (Any))))",
       "lan", 0x10, "You have no permission", 0},
      // Only in a group.
      {"(policy)", "web", 0xFFFFFFFF, "used in a group", 1},
      // Nowhere.
      {"(policy)", "gw", 0xFFFFFFFF, "Are you sure you want to remove the object ?", 1},
      // The only install target of a rule: refused.
      {"(policy :rule (:src (: (web)) :dst (: (mail)) :services (: (http)) :action (: (accept)) :track (: (Short)) "
       ":install (: (gw)) :time (: (Any))))",
       "gw", 0xFFFFFFFF, "only target", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.object);
    // The view of the previous case has to go before Open replaces the rule base under it.
    if (view) {
      view->DestroyWindow();
      delete view;
      view = nullptr;
    }
    Open(c.rules);
    // Set for each case, so the reduced rights of one do not carry over into the next.
    store.SetPermissions(c.permissions);
    CString message;
    bool yes = false, no = false, close = false;
    NxDialogScript script;
    script.Expect(842, [&](NxDialogDriver &d) {
      message = d.Text(IDC_REMOVE_MESSAGE);
      yes = d.Visible(IDC_REMOVE_YES);
      no = d.Visible(IDC_REMOVE_NO);
      close = d.Visible(IDC_REMOVE_CLOSE);
      d.Click(c.question ? IDC_REMOVE_NO : IDC_REMOVE_CLOSE);
    });
    CAddNetObjDialog dialog(view, nullptr, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr, 11, 567, 567,
                            nullptr, nullptr, 1, &frame, 1);
    unsigned flags = 0;
    // Each case is answered with No or Close, so the result is false throughout; the message and
    // the buttons tell the cases apart.
    EXPECT_FALSE(dialog.ConfirmRemove(Net(c.object), &flags));
    EXPECT_NE(std::string(message.GetString()).find(c.message), std::string::npos) << message.GetString();
    EXPECT_EQ(yes, c.question != 0);
    EXPECT_EQ(no, c.question != 0);
    EXPECT_EQ(close, c.question == 0);
  }
}

TEST_F(AddObjectTest, RemoveButtonsAreCentredInTheirRowWithAndWithoutWhereUsed)
{
  // The test keeps its own reference, given back at the end, so the set is still there after the
  // dialog is gone.
  NxSet *refs = nxset_addref(ParseSet("(refs :object_to_look_for (web) :object (servers :type (group)))"));
  // The first pass has no references and shows Yes and No; the second adds Where Used, making
  // three buttons.
  for (NxSet *set : {static_cast<NxSet *>(nullptr), refs}) {
    CRect row, first, last;
    int shown = 0;
    NxDialogScript script;
    script.Expect(842, [&](NxDialogDriver &d) {
      d.Item(IDC_REMOVE_BUTTON_ROW)->GetWindowRect(&row);
      std::vector<CRect> rects;
      // The ids are taken from left to right, so the first and last visible rectangles bound the
      // whole group of buttons.
      for (UINT id : {IDC_REMOVE_YES, IDC_REMOVE_NO, IDC_REMOVE_WHERE_USED})
        if (d.Visible(id)) {
          CRect r;
          d.Item(id)->GetWindowRect(&r);
          rects.push_back(r);
        }
      shown = int(rects.size());
      first = rects.front();
      last = rects.back();
      d.Click(IDC_REMOVE_YES);
    });
    CRemoveObjectDlg dialog(set, 61585, 1, 1, 0, &frame);
    // The dialog ends with the id of the button clicked, not with IDOK.
    EXPECT_EQ(dialog.DoModal(), IDC_REMOVE_YES);
    EXPECT_EQ(shown, set ? 3 : 2);
    // Equal margins on both sides (a pixel of rounding).
    EXPECT_NEAR(first.left - row.left, row.right - last.right, 1);
    EXPECT_EQ(first.top, row.top);
  }
  nxset_release(refs);
}

TEST_F(AddObjectTest, WhereUsedListsRulesWithLastInCellAndReferringObjects)
{
  NxSet *refs = nxset_addref(ParseSet(
      "(refs :object_to_look_for (web) :rulebase (Standard :tab (Security :rule (:serial_number (3) "
      ":object_is_last_in_cell (YES)) :rule (:serial_number (7)))) :object (servers :type (group)))"));
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> objectRow;
  CString name;
  NxDialogScript script;
  script.Expect(842, [](NxDialogDriver &d) {
    // This brings up dialog 846, answered by the next step; the click after it closes the question
    // itself.
    d.Click(IDC_REMOVE_WHERE_USED);
    d.Click(IDC_REMOVE_CLOSE);
  });
  script.Expect(846, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListCtrl *>(d.Item(IDC_OCCUR_RULES));
    for (int i = 0; i < list->GetItemCount(); ++i)
      rows.push_back({list->GetItemText(i, 0).GetString(), list->GetItemText(i, 1).GetString(),
                      list->GetItemText(i, 2).GetString(), list->GetItemText(i, 3).GetString()});
    auto *objects = static_cast<CListCtrl *>(d.Item(IDC_OCCUR_OBJECTS));
    EXPECT_EQ(objects->GetItemCount(), 1);
    objectRow = {objects->GetItemText(0, 0).GetString(), objects->GetItemText(0, 1).GetString()};
    name = d.Text(IDC_OCCUR_NAME);
    d.Click(IDC_REMOVE_CLOSE);
  });
  CRemoveObjectDlg dialog(refs, 162, 0, 0, 0, &frame);
  EXPECT_EQ(dialog.DoModal(), IDC_REMOVE_CLOSE);
  ASSERT_EQ(rows.size(), 2u);
  // Serial number 3 carries object_is_last_in_cell and reads Yes; number 7 lacks the key and reads
  // No. The middle columns are the names of the rulebase and tab entries.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Yes", "Standard", "Security", "3"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"No", "Standard", "Security", "7"}));
  // The type comes before the name: servers of type group gives group, servers.
  EXPECT_EQ(objectRow, (std::vector<std::string>{"group", "servers"}));
  EXPECT_STREQ(name, "web");
  nxset_release(refs);
}

}  // namespace
