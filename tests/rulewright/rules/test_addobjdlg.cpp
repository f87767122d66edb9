// The object picker and managers, the removal question and the where-used
// list, on real dialogs over the fixture store and a rule view.
#include <cstring>

#include "common/nxgroupobj.h"
#include "common/nxobjeditors.h"
#include "common/nxsrvrobj.h"
#include "common/nxusrobj.h"
#include "platform/qt/cdc.h"
#include "platform/qt/frame.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/menu.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "rules/addobjdlg.h"
#include "rules/objrefs.h"
#include "rules/removeobjdlg.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/gridfixture.h"
#include "tests/rulewright/support/rulefixture.h"

namespace {

// Drives each dialog through handlers queued in an NxDialogScript before DoModal, since DoModal
// returns only after a handler has closed the dialog. Handlers are tied to a dialog id (130 the
// picker, 842 the removal question, 846 the where-used list) and copy what they see into locals,
// which the test checks once the dialog is gone. Message boxes work alike: an answer is queued in
// boxes before the step that raises one, and the recorded text is read back afterwards. Changes
// made to objects in the fixture's store last for the rest of the test.
class AddObjectTest : public RuleGridFixture<CNxRulesRBView> {
protected:
  // Gives the view a plain pointer taken from base, so base has to stay in place for as long as
  // the view uses it. The rule base is set before the window is created. ASSERT_TRUE returns from
  // this helper only, so a caller continues after a failed Create.
  void Open(const std::string &text)
  {
    base = Load(text);
    view = new CNxRulesRBView;
    view->SetRuleBase(base.get());
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame,
                             AFX_IDW_PANE_FIRST));
  }
};

TEST_F(AddObjectTest, FilterPassesAGroupOnlyWhenEveryMemberDoes)
{
  // "servers" holds web and mail, both hosts: it passes a host filter;
  // after mail becomes a network it does not.
  std::vector<std::vector<std::string>> seen;
  NxDialogScript script;
  // One handler serves both dialogs: it appends the listed names to seen and cancels, so seen[0]
  // belongs to the first DoModal and seen[1] to the second.
  auto look = [&](NxDialogDriver &d) {
    seen.push_back(AddObjectListed(d));
    d.Click(IDCANCEL);
  };
  script.Expect(130, look).Expect(130, look);
  {
    CAddNetObjDialog dialog(nullptr, nullptr, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr, 11, 567, 567,
                            nullptr, nullptr, 0, &frame, 1, "type = 'host'");
    dialog.DoModal();
  }
  // Edits the attribute set of the live object, so the second dialog, built from the same category
  // with the same filter, meets the new type without a reload. mail then fails "type = 'host'" by
  // itself and takes servers with it, which leaves only web.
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

// OK is pressed twice in one run of the picker. The first press, on web, raises a box and leaves
// the dialog open; the second, on mail, closes it. That is why DoModal still returns IDOK although
// one choice was refused.
TEST_F(AddObjectTest, OkRefusesAnObjectAlreadyInTheCellAndReturnsAnother)
{
  Open("(policy :rule " + RuleText() + ")");
  CRuleCell *cell = view->GetRule(0)->GetCell(0);  // holds web
  // Covers the single box expected, the refusal of web. The count of shown boxes is checked later,
  // so a second refusal, for mail, would fail the test.
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "web"));
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "mail"));
    d.Click(IDOK);
  });
  CAddNetObjDialog dialog(view, cell, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr, 11, 567, 567, nullptr,
                          nullptr, 0, &frame, 1);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Selected item is already used!");
  // The picker only reports the choice here. The test reads it from GetChosenObject and does not
  // expect the cell itself to have changed.
  EXPECT_EQ(dialog.GetChosenObject(), Net("mail"));
}

// Which message the removal question picks, by where the object is used.
TEST_F(AddObjectTest, ConfirmRemoveChoosesItsMessageByTheReferenceFlags)
{
  // In question, 1 stands for a dialog that shows Yes and No, and 0 for one that shows Close
  // alone. message is a fragment searched for in the full text, so the rest of the wording is free
  // to vary.
  struct Case {
    const char *rules;
    const char *object;
    DWORD permissions;
    const char *message;
    int question;
  };
  // The rows differ in one condition at a time. mail is the sole entry of its :dst cell, while lan
  // shares :src with web, so removing lan leaves the cell occupied. web is in no rule of the bare
  // policy but is a member of servers. gw is refused with full permissions, so that refusal comes
  // from its use as the lone :install entry and not from missing rights.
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
    // The view holds a pointer into the rule base that Open is about to replace, so it is
    // destroyed first. Clearing the pointer also keeps a deleted view from being seen if Open
    // stops early.
    if (view) {
      view->DestroyWindow();
      delete view;
      view = nullptr;
    }
    Open(c.rules);
    store.SetPermissions(c.permissions);
    CString message;
    bool yes = false, no = false, close = false;
    NxDialogScript script;
    script.Expect(842, [&](NxDialogDriver &d) {
      message = d.Text(IDC_REMOVE_MESSAGE);
      yes = d.Visible(IDC_REMOVE_YES);
      no = d.Visible(IDC_REMOVE_NO);
      close = d.Visible(IDC_REMOVE_CLOSE);
      // Clicks a button that the case is expected to show: No when there is a question, Close when
      // the removal is refused outright.
      d.Click(c.question ? IDC_REMOVE_NO : IDC_REMOVE_CLOSE);
    });
    CAddNetObjDialog dialog(view, nullptr, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr, 11, 567, 567,
                            nullptr, nullptr, 1, &frame, 1);
    unsigned flags = 0;
    // False in every row, because the handler answers No or Close. What tells the rows apart is
    // the message and the three visibility flags gathered by the handler.
    EXPECT_FALSE(dialog.ConfirmRemove(Net(c.object), &flags));
    EXPECT_NE(std::string(message.GetString()).find(c.message), std::string::npos) << message.GetString();
    EXPECT_EQ(yes, c.question != 0);
    EXPECT_EQ(no, c.question != 0);
    EXPECT_EQ(close, c.question == 0);
  }
}

// Runs the dialog without a reference set and then with one. A null set hides Where Used and
// leaves two buttons to centre; the set with one referring object shows it and makes three.
TEST_F(AddObjectTest, RemoveButtonsAreCentredInTheirRowWithAndWithoutWhereUsed)
{
  // The reference taken here keeps the set alive across the dialog that uses it and is given back
  // at the end of the test.
  NxSet *refs = nxset_addref(ParseSet("(refs :object_to_look_for (web) :object (servers :type (group)))"));
  for (NxSet *set : {static_cast<NxSet *>(nullptr), refs}) {
    CRect row, first, last;
    int shown = 0;
    NxDialogScript script;
    script.Expect(842, [&](NxDialogDriver &d) {
      d.Item(IDC_REMOVE_BUTTON_ROW)->GetWindowRect(&row);
      std::vector<CRect> rects;
      // Collected in the order Yes, No, Where Used, so front() is the left edge of the visible
      // group and back() its right edge. A hidden button is skipped, because its rectangle would
      // distort the right margin.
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
    EXPECT_EQ(dialog.DoModal(), IDC_REMOVE_YES);
    EXPECT_EQ(shown, set ? 3 : 2);
    // Equal margins on both sides (a pixel of rounding).
    EXPECT_NEAR(first.left - row.left, row.right - last.right, 1);
    EXPECT_EQ(first.top, row.top);
  }
  nxset_release(refs);
}

// The removal dialog shows the desktop's exclamation icon for a warning and
// its stop icon otherwise, as pictures of their own.
TEST_F(AddObjectTest, RemovalDialogShowsTheWarningOrStopIcon)
{
  // Holds the centre pixel of each picture, the warning icon first and the other second. Differing
  // colours at that one point are taken as proof that the dialog loaded two different pictures.
  std::vector<COLORREF> middle;
  for (int warning : {1, 0}) {
    SCOPED_TRACE(warning);
    HBITMAP shown = nullptr;
    COLORREF centre = 0;
    NxDialogScript script;
    script.Expect(842, [&](NxDialogDriver &d) {
      auto *icon = static_cast<CStatic *>(d.Item(IDC_REMOVE_ICON));
      shown = icon->GetBitmap();
      EXPECT_EQ(icon->GetWindowTextLength(), 0) << "a picture, not a letter";
      // The pixel is read while the dialog is still open, since the bitmap belongs to its icon
      // control. After DoModal the handle is only compared with null and not used for drawing.
      if (shown) {
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        CBitmap *old = memory.SelectObject(CBitmap::FromHandle(shown));
        BITMAP bm{};
        CBitmap::FromHandle(shown)->GetBitmap(&bm);
        centre = memory.GetPixel(bm.bmWidth / 2, bm.bmHeight / 2);
        // Puts the earlier bitmap back before the memory DC goes out of scope, so that the
        // dialog's bitmap is not left selected in a DC that is being destroyed.
        memory.SelectObject(old);
      }
      d.Click(IDC_REMOVE_CLOSE);
    });
    CRemoveObjectDlg dialog(nullptr, 162, 0, warning, 0, &frame);
    dialog.DoModal();
    // Stops the test when no bitmap was found, because centre would then still be 0 and the
    // comparison of the two colours would mean nothing.
    ASSERT_NE(shown, nullptr);
    middle.push_back(centre);
  }
  EXPECT_NE(middle[0], middle[1]) << "the two icons differ";
}

TEST_F(AddObjectTest, WhereUsedListsRulesWithLastInCellAndReferringObjects)
{
  // Rule 3 carries :object_is_last_in_cell (YES) and rule 7 lacks the attribute, so the list must
  // show Yes for the first and No for the second: a missing mark reads as No.
  NxSet *refs = nxset_addref(ParseSet(
      "(refs :object_to_look_for (web) :rulebase (Standard :tab (Security :rule (:serial_number (3) "
      ":object_is_last_in_cell (YES)) :rule (:serial_number (7)))) :object (servers :type (group)))"));
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> objectRow;
  CString name;
  NxDialogScript script;
  // The where-used list opens from inside this handler's first click, so the expectation for 846
  // has to be queued before DoModal as well. Once that list is closed, control comes back here and
  // the second click ends the removal dialog.
  script.Expect(842, [](NxDialogDriver &d) {
    d.Click(IDC_REMOVE_WHERE_USED);
    d.Click(IDC_REMOVE_CLOSE);
  });
  script.Expect(846, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListCtrl *>(d.Item(IDC_OCCUR_RULES));
    // The columns are read in display order: last in cell, rule base, tab, rule number. The serial
    // number is compared as text, as the list shows it.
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
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Yes", "Standard", "Security", "3"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"No", "Standard", "Security", "7"}));
  EXPECT_EQ(objectRow, (std::vector<std::string>{"group", "servers"}));
  EXPECT_STREQ(name, "web");
  nxset_release(refs);
}

// Add in a rule cell: the cell menu offers it, the picker lists the
// column's Show entries, refuses what the cell holds, and the chosen object
// joins the cell with the kind marked modified.
TEST_F(AddObjectTest, AddOnASourceCellPutsThePickedObjectInTheCell)
{
  NxSet *queries = nxset_addref(ParseSet("(queries2 :netobj_sec_col (: (All :type (query) :query (\"\")) : (Hosts "
                                         ":type (query) :query (\"type = 'host'\"))))"));
  // Files the two queries under the category for the security rules' network columns. The picker
  // opened from the Source cell has to offer exactly these, All and Hosts, in its Show box.
  store.LoadQueryList(queries, "netobj_sec_col", store.GetCategory(NXCAT_SEC_COLUMN_NET_RULES));
  Open("(policy :rule " + RuleText() + ")");  // Source holds web
  int before = view->GetModifyCount();
  boxes.Answer(IDOK);
  std::vector<std::string> shows;
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    auto *show = static_cast<CComboBox *>(d.Item(IDC_ADDOBJ_SHOW));
    for (int i = 0; i < show->GetCount(); ++i) {
      CString text;
      show->GetLBText(i, text);
      shows.push_back(text.GetString());
    }
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "web"));
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "mail"));
    d.Click(IDOK);
  });
  NxPopupMenuScript menus;
  // Starts as grayed so that a menu without the Add item fails the check below; only an Add item
  // that is present and enabled brings the value to 0.
  UINT addState = MF_GRAYED;
  menus.Pick(ID_CELL_ADD, [&](const std::vector<NxMenuItemInfo> &items) {
    for (const NxMenuItemInfo &item : items)
      if (item.id == ID_CELL_ADD)
        addState = item.flags & MF_GRAYED;
  });
  CDC dc;  // the first paint lays the rows out
  ASSERT_TRUE(NxCreateImageDC(dc, 900, 400, RGB(255, 255, 255)));
  view->NxDrawInto(&dc);
  NxFrameDriver driver(&frame);
  // Grid column 1 is the rule's cell 0, because the grid has one column ahead of the cells. The
  // click opens the menu, the scripted pick starts Add, and the picker runs within this call, so
  // everything can be checked right after it.
  driver.RightClick(view, view->GetCellRect(0, 1).CenterPoint());
  EXPECT_EQ(menus.Remaining(), 0u);
  EXPECT_EQ(addState, 0u) << "Add is offered with write permission";
  EXPECT_EQ(shows, (std::vector<std::string>{"All", "Hosts"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Selected item is already used!");
  CRuleCell *cell = view->GetRule(0)->GetCell(0);
  ASSERT_EQ(cell->GetCount(), 2);
  EXPECT_EQ(cell->GetAt(0), Net("web"));
  EXPECT_EQ(cell->GetAt(1), Net("mail"));
  // Exactly one step: the refused attempt with web must not count as a change, and adding mail
  // counts once.
  EXPECT_EQ(view->GetModifyCount(), before + 1);

  // Cancel adds nothing and marks nothing.
  script.Expect(130, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  // The command message carries no cell, so the current cell is set first. This path goes round
  // the menu and opens the picker directly.
  view->SetCurrentCell(0, 1);
  view->SendMessage(WM_COMMAND, ID_CELL_ADD, 0);
  EXPECT_EQ(cell->GetCount(), 2);
  EXPECT_EQ(view->GetModifyCount(), before + 1);
  nxset_release(queries);
}

// Address translation: Add (Hide) replaces the translated source with an
// address-translation object and turns the cell to hiding; the original
// source refuses a group with a member that may not be translated.
TEST_F(AddObjectTest, AddressTranslationAddsHideAndRefusesAGroupOutsideTheQuery)
{
  // The original column's query lets both hosts and groups into the list. A group can therefore be
  // listed on the strength of its own type and still be refused at OK because of a member.
  NxSet *queries = nxset_addref(ParseSet(
      "(queries2 :netobj_adtr_hide_to_col (: (All :type (query) :query (\"\"))) :netobj_adtr_org_col (: (All "
      ":type (query) :query (\"type = 'host' | type = 'group'\"))))"));
  store.LoadQueryList(queries, "netobj_adtr_hide_to_col", store.GetCategory(NXCAT_ADTR_HIDE_RULES));
  store.LoadQueryList(queries, "netobj_adtr_org_col", store.GetCategory(NXCAT_ADTR_ORG_RULES));
  base = Load("(policy :rule_adtr (:src_adtr (: (lan)) :dst_adtr (: (Any)) :services_adtr (: (http)) "
              ":src_adtr_translated (: (web) :adtr_method (adtr_method_static)) :dst_adtr_translated (: (Any)) "
              ":services_adtr_translated (: (Any)) :install (: (Gateways))))");
  auto *adtr = new CNxRulesAdTrView;
  adtr->SetRuleBase(base.get());
  // This view is separate from the fixture's own view member, so it gets another pane id, and the
  // test itself destroys and deletes it at the end.
  ASSERT_TRUE(adtr->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame,
                           AFX_IDW_PANE_FIRST + 1));
  adtr->CreateColumns();
  ASSERT_EQ(adtr->GetRuleCount(), 1);
  // Cells are numbered in rule order: source, destination, services, then translated source, which
  // makes it cell 3. As in the security view, the grid column is one higher, hence the 4 passed to
  // SetCurrentCell below.
  CRuleCell *translated = adtr->GetRule(0)->GetCell(3);
  ASSERT_EQ(translated->GetCount(), 1);
  int before = adtr->GetModifyCount();

  bool listed = false;
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    int at = list->FindStringExact(-1, "hide-pool");
    listed = at >= 0;
    d.Select(IDC_ADDOBJ_LIST, at);
    d.Click(IDOK);
  });
  adtr->SetCurrentCell(0, 4);
  adtr->SendMessage(WM_COMMAND, ID_CELL_ADD_HIDE, 0);
  EXPECT_TRUE(listed) << "address-translation objects follow the network objects";
  ASSERT_EQ(translated->GetCount(), 1) << "the translated source holds one object";
  EXPECT_STREQ(translated->GetAt(0)->GetName(), "hide-pool");
  EXPECT_EQ(translated->GetMethod(), NX_ADTR_HIDE);
  // Checks only that the count has grown, not by how much, since the command changes both the
  // object and the method of the cell.
  EXPECT_GT(adtr->GetModifyCount(), before);

  // servers holds web and mail; once mail is a network it may not be
  // translated.
  SetAttrString(Net("mail")->GetSet(), NxAtom("type"), "network");
  boxes.Answer(IDOK);
  script.Expect(130, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "servers"));
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "web"));
    d.Click(IDOK);
  });
  adtr->SetCurrentCell(0, 1);
  adtr->SendMessage(WM_COMMAND, ID_CELL_ADD, 0);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "The group contains a network object which is not allowed for address translation.");
  CRuleCell *original = adtr->GetRule(0)->GetCell(0);
  // The cell held lan before. A count of 1 with web inside shows that lan was replaced, in
  // contrast to the security Source cell above, where the picked object joins the one already
  // there.
  ASSERT_EQ(original->GetCount(), 1) << "the original column replaces too";
  EXPECT_EQ(original->GetAt(0), Net("web"));
  adtr->DestroyWindow();
  delete adtr;
  nxset_release(queries);
}

// The version is kept in a global because the hook is a plain function that can capture nothing. A
// test changes the reported release between dialogs by assigning it, without installing the hooks
// again.
int g_serverMajor = 4;
int TestServerVersion(int *major, int *minor)
{
  *major = g_serverMajor;
  *minor = 0;
  return 1;
}

// New refuses what the server or the configuration cannot take: a switch
// before release 3 (106), a second Defender server (5546); the cluster kind
// is offered only with enable_sep_configuration.
TEST_F(AddObjectTest, NewRefusesOrHidesKindsTheServerCannotTake)
{
  NxSetAppHooks({[] { return g_ruleStore; }, nullptr, TestServerVersion, nullptr});
  // Added before the cases run, so it is the one Defender server that makes the next one the
  // second. It is also included in the count taken as before, which must stay the same after the
  // refusal.
  auto *defender = new CNxObject;
  defender->AttachSet(ParseSet("(def :type (defender))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_SERVERS)->Add(defender, nullptr));
  struct Case {
    const char *name;
    int category, submenu, major;
    UINT command;
    std::string message;
  };
  // The second row uses release 4, so the server version gives no reason to refuse it and only the
  // existing Defender server does. The first uses release 2, just under the limit of 3.
  const Case cases[] = {
      {"switch before release 3", NXCAT_NETOBJ, 8, 2, 32898,
       "Working in backward compatible mode. Feature is not available."},
      {"second Defender", NXCAT_SERVERS, 26, 4, 32906,
       "Only one Defender Server is allowed. You have previously defined one."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_serverMajor = c.major;
    boxes.Clear();
    boxes.Answer(IDOK);
    int before = store.GetCategory(c.category)->GetCount();
    NxDialogScript script;
    NxPopupMenuScript menus;
    menus.Pick(c.command);
    // New opens the kind menu, where the scripted pick chooses the command. The refusal leaves the
    // picker open, so OK is still needed to end DoModal.
    script.Expect(130, [&](NxDialogDriver &d) {
      d.Click(IDC_ADDOBJ_NEW);
      d.Click(IDOK);
    });
    // Held by pointer because the category decides which of the two dialog classes is built; the
    // lines after it work through the common base class.
    CAddObjDialog *dialog = nullptr;
    if (c.category == NXCAT_SERVERS)
      dialog = new CAddServerObjDialog(nullptr, nullptr, store.GetCategory(c.category), nullptr, nullptr, c.submenu,
                                       567, 713, nullptr, nullptr, 1, &frame, 1);
    else
      dialog = new CAddNetObjDialog(nullptr, nullptr, store.GetCategory(c.category), nullptr, nullptr, c.submenu,
                                    567, 567, nullptr, nullptr, 1, &frame, 1);
    dialog->DoModal();
    delete dialog;
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, c.message);
    EXPECT_EQ(store.GetCategory(c.category)->GetCount(), before) << "nothing made";
  }
  g_serverMajor = 4;

  // Gateway Cluster only with the separate configuration enabled.
  for (const char *value : {"false", "true"}) {
    SCOPED_TRACE(value);
    // The set is created only if the store has none. The second pass then finds the one from the
    // first and just overwrites the value, so false is tested before true on the same set.
    NxSet *props = store.GetObjectsSet()->Find(NxAtom("props"));
    if (!props) {
      props = new NxSet(NxAtom("props"));
      store.GetObjectsSet()->Add(NxAtom("props"), props);
    }
    SetAttrString(props, NxAtom("enable_sep_configuration"), value);
    bool offered = false;
    NxDialogScript script;
    NxPopupMenuScript menus;
    // Looks through the items as the menu comes up. offered starts as false on each pass, so it
    // turns true only if the cluster command is in this menu.
    menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
      for (const NxMenuItemInfo &item : items)
        offered |= item.id == 32939;
    });
    script.Expect(130, [&](NxDialogDriver &d) {
      d.Click(IDC_ADDOBJ_NEW);
      d.Click(IDOK);
    });
    CAddNetObjDialog dialog(nullptr, nullptr, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr, 8, 567, 567,
                            nullptr, nullptr, 1, &frame, 1);
    dialog.DoModal();
    EXPECT_EQ(offered, strcmp(value, "true") == 0);
  }
}

// What Edit and Remove offer for the selected object: global objects are
// only viewed outside global mode, the built-in services and user templates
// stay.
TEST_F(AddObjectTest, ButtonsFollowTheSelectedObject)
{
  // The caller creates the object, because its class matters as well as its text: the template and
  // the users go into the same category but are different classes.
  auto add = [&](CNxObject *object, int category, const char *text) {
    object->AttachSet(ParseSet(text));
    EXPECT_TRUE(store.GetCategory(category)->Add(object, nullptr));
    return object;
  };
  add(new CNxObject, NXCAT_NETOBJ, "(shared :type (host) :level (1))");
  add(new CNxObject, NXCAT_SERVOBJ, "(NX1_CVP :type (tcp))");
  add(new CNxUserTemplateObj, NXCAT_USERS, "(tmpl :type (template))");
  CNxObject *kept = add(new CNxUserObj, NXCAT_USERS, "(keeper :type (user) :notdelete (true))");
  // keeper and lazy both carry :notdelete (true), but only keeper is flagged as fetched. The table
  // expects Remove to be disabled for keeper and enabled for lazy, so the attribute counts only
  // once the object has been fetched.
  kept->SetFlags(kept->GetFlags() | NXOBJ_FETCHED);
  add(new CNxUserObj, NXCAT_USERS, "(lazy :type (user) :notdelete (true))");
  struct Case {
    const char *name;
    int category, global;
    const char *edit;
    bool remove;
  } cases[] = {
      {"shared", NXCAT_NETOBJ, 0, "&View", false},
      {"shared", NXCAT_NETOBJ, 1, "&Edit...", true},
      {"web", NXCAT_NETOBJ, 0, "&Edit...", true},
      {"NX1_CVP", NXCAT_SERVOBJ, 0, "&Edit...", false},
      {"http", NXCAT_SERVOBJ, 0, "&Edit...", true},
      {"tmpl", NXCAT_USERS, 0, "&Edit...", false},
      {"keeper", NXCAT_USERS, 0, "&Edit...", false},
      {"lazy", NXCAT_USERS, 0, "&Edit...", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.global ? " global" : ""));
    host.m_globalMode = c.global;
    CString edit;
    bool remove = false;
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      // The button text and state are read after the selection, because they depend on the
      // selected object.
      d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, c.name));
      edit = d.Text(IDC_ADDOBJ_EDIT);
      remove = d.Enabled(IDC_ADDOBJ_REMOVE);
      d.Click(IDOK);
    });
    CNxObjectCategory *category = store.GetCategory(c.category);
    if (c.category == NXCAT_SERVOBJ) {
      CAddSrvObjDialog dialog(nullptr, nullptr, category, nullptr, nullptr, 9, 568, 595, nullptr, nullptr, 1, &frame, 1);
      dialog.DoModal();
    } else if (c.category == NXCAT_USERS) {
      CGuardedObjDialog dialog(0x10, nullptr, category, nullptr, 10, 596, 596, &frame);
      dialog.DoModal();
    } else {
      CAddNetObjDialog dialog(nullptr, nullptr, category, nullptr, nullptr, 8, 567, 594, nullptr, nullptr, 1, &frame, 1);
      dialog.DoModal();
    }
    EXPECT_STREQ(edit, c.edit);
    EXPECT_EQ(remove, c.remove);
  }
  // The loop leaves the mode of its last row behind; this sets it back to non-global explicitly,
  // whatever that row was.
  host.m_globalMode = 0;
}

// OK in a cell: logical servers and other objects do not mix; an object
// outside the filter (listed among the additional objects) is refused by
// name.
TEST_F(AddObjectTest, OkRefusesMixedLogicalServersAndObjectsOutsideTheFilter)
{
  auto *logical = new CNxLogicalServerObj;
  logical->AttachSet(ParseSet("(farm :type (logical))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(logical, nullptr));
  Open("(policy :rule " + RuleText() + ")");  // Source holds web
  CRuleCell *cell = view->GetRule(0)->GetCell(0);
  // Two answers for two refusals, farm and hide-pool. mail must pass without a box, which the
  // count of shown boxes confirms.
  boxes.Answer(IDOK).Answer(IDOK);
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "farm"));
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "hide-pool"));
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "mail"));
    d.Click(IDOK);
  });
  // The filter admits logical servers, so farm is refused for sharing a cell with web and not by
  // the filter. hide-pool comes in through the additional category, which is listed despite the
  // filter, and is stopped only when OK tests it.
  CAddNetObjDialog dialog(view, cell, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr, 11, 567, 567, nullptr,
                          store.GetCategory(NXCAT_NETOBJ_ADTR), 0, &frame, 1, "type = 'host' | type = 'logical'");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "A cell with logical servers, cannot include other network object types.");
  EXPECT_EQ(boxes.Shown()[1].text, "Can't add object 'hide-pool' to the column");
  EXPECT_EQ(boxes.Shown()[1].icon(), UINT(MB_ICONEXCLAMATION));
  EXPECT_EQ(dialog.GetChosenObject(), Net("mail"));
}

std::function<int(CNxObject *)> g_groupEdit;
int RunGroupEdit(CNxObject *object, int, int) { return g_groupEdit ? g_groupEdit(object) : 2; }
const NxObjectEditor kGroupEditor = {RunGroupEdit, nullptr};

// Renaming a service group that a server still names under the old name
// warns (233); the object is filed under its new name.
TEST_F(AddObjectTest, RenamingAReferencedServiceGroupWarns)
{
  auto *ufp = new CNxUfpSrvrObj;
  ufp->AttachSet(ParseSet("(filter1 :type (ufp) :auth_user_group (http))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_SERVERS)->Add(ufp, nullptr));
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxGroupObj), &kGroupEditor);
  // smtp comes first and is named by nothing; http is named by filter1 through :auth_user_group.
  // Each pass renames a different service, so the lasting effect of the first does not disturb the
  // second.
  for (const char *newName : {"smtp-relay", "http-alt"}) {
    SCOPED_TRACE(newName);
    const char *oldName = strcmp(newName, "smtp-relay") == 0 ? "smtp" : "http";
    // Renames the set directly and returns 0, as if the user had typed a new name and confirmed.
    // The picker has to notice the change by itself.
    g_groupEdit = [newName](CNxObject *object) {
      object->GetSet()->Rename(NxAtom(newName));
      return 0;
    };
    boxes.Clear();
    // An answer is queued only for http, where the warning is expected; for smtp the test requires
    // that no box was shown.
    if (strcmp(oldName, "http") == 0)
      boxes.Answer(IDOK);
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, oldName));
      d.Click(IDC_ADDOBJ_EDIT);
      // Checked before OK, so the list must show the new name as soon as the editor returns and
      // not only when the picker is next opened.
      EXPECT_GE(list->FindStringExact(-1, newName), 0);
      d.Click(IDOK);
    });
    CAddSrvObjDialog dialog(nullptr, nullptr, store.GetCategory(NXCAT_SERVOBJ), nullptr, nullptr, 9, 568, 595,
                            nullptr, nullptr, 1, &frame, 1);
    dialog.DoModal();
    if (strcmp(oldName, "http") == 0) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_NE(boxes.Shown()[0].text.find("You have changed the name of this object"), std::string::npos);
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONEXCLAMATION));
    } else {
      EXPECT_TRUE(boxes.Shown().empty()) << "nothing names smtp";
    }
    EXPECT_NE(Service(newName), nullptr);
    EXPECT_EQ(Service(oldName), nullptr);
    // The former name must not stay behind as an attribute on the renamed object.
    EXPECT_FALSE(HasAttr(Service(newName)->GetSet(), NxAtom("#oldname")));
  }
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxGroupObj), nullptr);
  g_groupEdit = nullptr;
}

// A certificate authority that a network object's certificate names stays
// (162) even after the removal question was answered Yes.
TEST_F(AddObjectTest, ACertificateAuthorityInUseIsNotRemoved)
{
  auto *ca = new CNxCAObj;
  ca->AttachSet(ParseSet("(corp-ca :type (ca))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_SERVERS)->Add(ca, nullptr));
  // The order matters: the first pass must leave the authority in the store so that the second,
  // with the certificate gone, can remove it. After that removal the test looks it up by name only
  // and no longer uses ca.
  for (int used : {1, 0}) {
    SCOPED_TRACE(used);
    NxSet *gw = Net("gw")->GetSet();
    RemoveAttr(gw, NxAtom("certificates"));
    if (used)
      gw->Add(NxAtom("certificates"), ParseSet("(certificates : (cert1 :ca (corp-ca)))"));
    boxes.Clear();
    if (used)
      boxes.Answer(IDOK);
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "corp-ca"));
      d.Click(IDC_ADDOBJ_REMOVE);
      d.Click(IDOK);
    });
    // Answers Yes in both passes. With the certificate present the refusal comes as a message box
    // after this answer, so a Yes alone does not decide the removal.
    script.Expect(842, [](NxDialogDriver &d) { d.Click(IDC_REMOVE_YES); });
    CAddServerObjDialog dialog(nullptr, nullptr, store.GetCategory(NXCAT_SERVERS), nullptr, nullptr, 26, 567, 713,
                               nullptr, nullptr, 1, &frame, 1);
    dialog.DoModal();
    if (used) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, "This object is used by other objects\nand therefore can not be removed");
      EXPECT_EQ(store.GetCategory(NXCAT_SERVERS)->Lookup("corp-ca"), ca);
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
      EXPECT_EQ(store.GetCategory(NXCAT_SERVERS)->Lookup("corp-ca"), nullptr);
    }
  }
}

// The security rule base as the program's only one, counting how often its
// kind is marked changed.
class OneSecurityRuleBase : public CRuleBaseSource {
public:
  CRuleBase *base = nullptr;
  int modified = 0;
  int GetRuleBaseCount(int kind) override { return kind == 0; }
  CRuleBase *GetRuleBaseAt(int kind, int) override { return kind == 0 ? base : nullptr; }
  CRuleBase *GetSelectedRuleBase(int kind) override { return kind == 0 ? base : nullptr; }
  void SetKindModified(int) override { ++modified; }
};

// An element a rule cell owns (here one the store does not know, kept as
// read) that refers to an object: the where-used scan names the rule, and a
// rename of the object is followed into it, in the rule base and its kind
// marked changed.
TEST_F(AddObjectTest, ARuleCellsOwnElementThatRefersToAnObjectIsFoundAndFollowed)
{
  Open("(policy :rule " +
       RuleText("(: (web) : (\"web-proxy\" :type (host) :gateway (:type (refobj) :refname (\"#_gw\"))))") +
       ")");
  OneSecurityRuleBase source;
  source.base = base.get();
  CRuleBaseSource *installed = RwGetRuleBaseSource();
  // RenameObjectReferences takes no source argument, unlike FindObjectReferences, so the rule base
  // is reached through the installed source. The former one is put back at the end because source
  // is a local object.
  RwSetRuleBaseSource(&source);
  CNxObject *gw = Net("gw");
  ASSERT_NE(gw, nullptr);
  CRuleCell *cell = base->GetTab(0)->GetRule(0)->GetCell(NXRULE_SRC);
  ASSERT_EQ(cell->GetCount(), 2);
  // The element is kept in the cell although no store object answers to its name, so its :gateway
  // reference can be reached only by looking inside the cell's own data.
  ASSERT_TRUE(cell->IsMissingAt(1));
  NxSet *result = nxset_addref(new NxSet(NxAtom("")));
  EXPECT_EQ(FindObjectReferences(&source, gw, gw->GetCategory(), 0, result, 0) & NXREF_RULE, unsigned(NXREF_RULE));
  EXPECT_NE(result->Find(NxAtom("rulebase")), nullptr);
  nxset_release(result);

  CNxObjectCategory *netobj = gw->GetCategory();
  // The object leaves its category under the old name, is renamed, and is filed again under the
  // new one. Only then are the references followed, with the old name passed along because the
  // object no longer carries it.
  netobj->Remove(gw, nullptr);
  gw->SetName("gw2");
  netobj->Add(gw, nullptr);
  EXPECT_GT(RenameObjectReferences(gw, gw->GetCategory(), "gw"), 0);
  EXPECT_STREQ(GetRefTargetName(cell->GetAt(1)->GetSet(), "gateway"), "gw2");
  EXPECT_EQ(source.modified, 1);
  RwSetRuleBaseSource(installed);
}

// The stripping of a removed object's uses: rules, groups, the rule
// clipboard, the held copies and the users naming a RADIUS server.
TEST_F(AddObjectTest, RemoveObjectReferencesStripsEveryUse)
{
  Open("(policy :rule " + RuleText() + ")");  // Source holds web
  OneSecurityRuleBase source;
  source.base = base.get();
  // Puts web into two places outside the rule base, a copied rule and the held copy, so that
  // stripping it from the live rules alone would not be enough.
  base->CopyRule(0);
  store.SetCopyBufferA(Net("web"));
  CNxObject *web = Net("web");
  unsigned flags = FindObjectReferences(&source, web, web->GetCategory(), 1, nullptr, 0);
  ASSERT_EQ(flags & (NXREF_RULE | NXREF_GROUP), unsigned(NXREF_RULE | NXREF_GROUP));
  // Works from the flags that the search returned, so the search has to run first. web itself
  // stays in the store, which is why the pointer can be used for the second search and the
  // comparisons below.
  RemoveObjectReferences(&source, web, web->GetCategory(), flags);
  EXPECT_EQ(FindObjectReferences(&source, web, web->GetCategory(), 1, nullptr, 0), 0u);
  EXPECT_EQ(source.modified, 1);
  EXPECT_EQ(store.m_copyBufferA, nullptr);
  CNxRuleGeneral *clip = CNxRuleBase::GetClipboardRule(0);
  ASSERT_NE(clip, nullptr);
  for (int c = 0; c < 8; ++c) {
    // A position without a cell gives null and is skipped. In the others web must be gone from the
    // copied rule too, or pasting it would bring the object back.
    if (CRuleCell *cell = clip->GetCell(c)) {
      for (int i = 0; i < cell->GetCount(); ++i)
        EXPECT_NE(cell->GetAt(i), web) << "cell " << c;
    }
  }
  auto *group = dynamic_cast<CNxGroupObj *>(Net("servers"));
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->GetMembers().Find(web));

  auto *radius = new CNxRadiusObj;
  radius->AttachSet(ParseSet("(rad1 :type (radius))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_SERVERS)->Add(radius, nullptr));
  auto *user = new CNxUserObj;
  user->AttachSet(ParseSet("(dana :type (user) :radius_server (rad1))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_USERS)->Add(user, nullptr));
  flags = FindObjectReferences(&source, radius, radius->GetCategory(), 1, nullptr, 0);
  // Compared as a whole and not masked: a user's :radius_server is the one kind of use this object
  // has.
  EXPECT_EQ(flags, unsigned(NXREF_RADIUS_USER));
  RemoveObjectReferences(&source, radius, radius->GetCategory(), flags);
  // The attribute must be gone altogether, not left on the user with an empty value.
  EXPECT_FALSE(HasAttr(user->GetSet(), NxAtom("radius_server")));
}

}  // namespace
