// An object's OK in a manager that the server refuses, as a person meets
// it against the test server: the reason shown, the object (and the list,
// and the policy's unsaved state) as it was, and the edit still open, its
// sheet showing what was typed, to be given again or cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objdlg/res/rwsrvres.h"
#include "objdlg/res/rwuserres.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/removeobjdlg.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "rules/rulesdoc.h"
#include "shell/maintabview.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

constexpr UINT kManageUsersCommand = 32818;
const char *const kRefuseAll = "refuseall code=503 errtext=Maintenance:%20no%20changes%20now";
const char *const kRefuseAllReason = "Maintenance: no changes now";
// One box names what was refused and gives the server's reason.
std::string Refused(const std::string &what, const std::string &reason)
{
  return what + " was refused by the server:\n\n" + reason;
}

// One edit: the server's refusal, the manager and the object, the sheet and
// the field typed into (over its text, or at its end), what the field then
// reads, the text the server's file holds once the edit is taken, and what
// the refusal's box names.
struct RefusedEdit {
  const char *what;
  const char *refuse, *reason;
  UINT manager;
  int category;
  const char *object, *caption;
  int field;
  bool over;
  const char *typed, *reads;
  const char *file, *stored;
  const char *named;
};

const RefusedEdit kRefusedEdits[] = {
    {"a network's comment", "rule subject=modify-net-obj status=error code=7 errtext=object%20locked%20by%20auditor",
     "object locked by auditor", kManageNetworkObjects, NXCAT_NETOBJ, "branch-lan", "Network Properties",
     IDC_NETWORK_COMMENT, false, "x2", "x2", "objects.nxs", ":comments (x2)", "Saving branch-lan"},
    {"a network's name", kRefuseAll, kRefuseAllReason, kManageNetworkObjects, NXCAT_NETOBJ, "dmz-net",
     "Network Properties", IDC_NETWORK_NAME, true, "dmznet2", "dmznet2", "objects.nxs", "(dmznet2\n",
     "Renaming dmz-net to dmznet2"},
    {"a service's port", kRefuseAll, kRefuseAllReason, kManageServices, NXCAT_SERVOBJ, "https",
     "TCP Service Properties", IDC_TCP_PORT, true, "8443", "8443", "objects.nxs", ":port (8443)", "Saving https"},
    {"a user's comment", "rule subject=set-user status=error code=7 errtext=user%20locked%20by%20auditor",
     "user locked by auditor", kManageUsersCommand, NXCAT_USERS, "alice", "User Properties", IDC_USRGEN_COMMENT,
     false, "x2", "x2", "users.nxs", ":comments (x2)", "Saving alice"},
};

class RefusedEditTest : public EditorServerFixture<AppFixture> {
protected:
  std::string served;  // the server's private copy of the policy
  void SetUp() override
  {
    EditorServerFixture<AppFixture>::SetUp();
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
  }
  std::string ServedFile(const char *name)
  {
    std::ifstream in(served + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  CNxObjectCategory *Category(int index)
  {
    return index == NXCAT_USERS ? app->GetStore()->GetUsers(3) : app->GetStore()->GetCategory(index);
  }
  std::string SetText(CNxObject *object) { return object ? nxset_to_string(nullptr, 0, object->GetSet()) : ""; }
  static void TypeInto(NxDialogDriver &d, const RefusedEdit &c)
  {
    NxUiDriver ui(d.Window());
    if (c.over) {
      ui.KeyIn(c.field, 'A', MK_CONTROL);
    } else {
      ui.KeyIn(c.field, VK_END);
    }
    ui.Type(c.typed);
    EXPECT_EQ(d.Text(c.field), c.reads);
  }
  // What the manager showed once the edit was over.
  struct Shown {
    std::vector<std::string> listed;
    std::string comment;
    int sheets = 0;
    std::vector<std::string> sheetReads;  // the field, as each sheet opened again showed it
    std::vector<std::string> boxesAtReopen;
  };
  // The object edited in its manager: typed into and OK; each time the
  // sheet opens again, again(d) answers it (after what it shows is noted).
  Shown EditInManager(const RefusedEdit &c, std::function<void(NxDialogDriver &)> again)
  {
    Shown shown;
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ClickListBoxName(d, IDC_ADDOBJ_LIST, c.object);
      ui.Click(IDC_ADDOBJ_EDIT);
      shown.listed = AddObjectListed(d);
      shown.comment = d.Text(IDC_ADDOBJ_COMMENT).GetString();
      ui.Click(IDOK);
    });
    script.Expect(c.caption, [&](NxDialogDriver &d) {
      ++shown.sheets;
      TypeInto(d, c);
      NxUiDriver(d.Window()).Click(IDOK);
    });
    script.Expect(c.caption, [&](NxDialogDriver &d) {
      ++shown.sheets;
      shown.sheetReads.push_back(d.Text(c.field).GetString());
      for (const auto &box : boxes.Shown())
        shown.boxesAtReopen.push_back(box.text);
      again(d);
    });
    EXPECT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(c.manager));
    EXPECT_EQ(script.Remaining(), 0u) << "the sheet opened again after the refusal";
    return shown;
  }
};

// Refused, then cancelled: the reason once, the sheet again with what was
// typed, and after Cancel the object, the list and the policy's unsaved
// state as before; the exit asks nothing, and the server holds the object
// as it was.
TEST_F(RefusedEditTest, ARefusedEditLeavesTheObjectAsItWasWithTheEditOpen)
{
  for (const RefusedEdit &c : kRefusedEdits) {
    SCOPED_TRACE(c.what);
    if (!app) {
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    }
    CNxObject *object = Category(c.category)->Lookup(c.object);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->Fetch());
    const std::string was = SetText(object);
    const std::string marks = Marks();
    ASSERT_EQ(marks, "objects 0, policy 0, rules 0");
    ASSERT_EQ("ok", server->Command(c.refuse));
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    Shown shown = EditInManager(c, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDCANCEL); });
    EXPECT_EQ(shown.sheets, 2);
    EXPECT_EQ(shown.sheetReads, std::vector<std::string>{c.reads}) << "the edit is still open";
    EXPECT_EQ(shown.boxesAtReopen, std::vector<std::string>{Refused(c.named, c.reason)});
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(Category(c.category)->Lookup(c.object), object);
    EXPECT_EQ(SetText(Category(c.category)->Lookup(c.object)), was) << "the object as it was";
    EXPECT_TRUE(std::find(shown.listed.begin(), shown.listed.end(), c.object) != shown.listed.end());
    EXPECT_TRUE(std::find(shown.listed.begin(), shown.listed.end(), c.reads) == shown.listed.end());
    EXPECT_NE(shown.comment, "x2");
    EXPECT_EQ(Marks(), marks) << "nothing is unsaved";
    ASSERT_EQ("ok", server->Command("refuseall off"));
    ASSERT_EQ("ok", server->Command("clear-rules"));
    ExitAnswering(IDYES, false);
    if (app) {  // the exit went otherwise: the next case starts afresh
      app->ExitInstance();
      app.reset();
      NxResetQueue();
    }
    EXPECT_EQ(ServedFile(c.file).find(c.stored), std::string::npos) << "the server has it as it was";
  }
}

// Refused, then given again once the server takes it: kept here and there.
TEST_F(RefusedEditTest, ARefusedEditGivenAgainIsTakenOnceTheServerTakesIt)
{
  for (const RefusedEdit &c : kRefusedEdits) {
    SCOPED_TRACE(c.what);
    if (!app) {
      ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    }
    ASSERT_EQ("ok", server->Command(c.refuse));
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    Shown shown = EditInManager(c, [&](NxDialogDriver &d) {
      ASSERT_EQ("ok", server->Command("refuseall off"));
      ASSERT_EQ("ok", server->Command("clear-rules"));
      NxUiDriver(d.Window()).Click(IDOK);
    });
    EXPECT_EQ(shown.sheets, 2);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(ServedFile(c.file).find(c.stored), std::string::npos) << "the server took the edit";
    EXPECT_TRUE(app->GetStore()->IsObjectsModified());
    ExitAnswering(IDNO);
    if (app) {
      app->ExitInstance();
      app.reset();
      NxResetQueue();
    }
  }
}

// A new object the server refuses is not made: its sheet opens again with
// its name; cancelled, nothing is listed, stored or unsaved.
TEST_F(RefusedEditTest, ARefusedNewObjectIsNotMade)
{
  ASSERT_EQ("ok", server->Command(kRefuseAll));
  boxes.AllowUnscriptedOk(true);
  const std::string marks = Marks();
  std::vector<std::string> listed;
  std::string reopened;
  NxPopupMenuScript menus;
  menus.Pick(32806);  // New > Network
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.Click(IDC_ADDOBJ_NEW);
    listed = AddObjectListed(d);
    ui.Click(IDOK);
  });
  script.Expect("Network Properties", [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_NETWORK_NAME, 'A', MK_CONTROL);
    ui.Type("labnet");
    ui.KeyIn(IDC_NETWORK_ADDRESS, 'A', MK_CONTROL);
    ui.Type("10.9.0.0");
    ui.KeyIn(IDC_NETWORK_NETMASK, 'A', MK_CONTROL);
    ui.Type("255.255.0.0");
    ui.Click(IDOK);
  });
  script.Expect("Network Properties", [&](NxDialogDriver &d) {
    reopened = d.Text(IDC_NETWORK_NAME).GetString();
    NxUiDriver(d.Window()).Click(IDCANCEL);
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(kManageNetworkObjects));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(reopened, "labnet");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, Refused("Saving labnet", kRefuseAllReason));
  EXPECT_EQ(Category(NXCAT_NETOBJ)->Lookup("labnet"), nullptr);
  EXPECT_TRUE(std::find(listed.begin(), listed.end(), "labnet") == listed.end());
  EXPECT_EQ(Marks(), marks);
}


// The same from a rule cell: corp-lan, first in the Source of the first
// rule, picked and edited from the cell's menu; its comment refused.
TEST_F(RefusedEditTest, ARefusedEditFromARuleCellLeavesTheObjectAsItWas)
{
  CMainTabView *tabs = nullptr;
  CNxRulesView *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  CNxObject *lan = Category(NXCAT_NETOBJ)->Lookup("corp-lan");
  ASSERT_NE(lan, nullptr);
  const std::string was = SetText(lan);
  const std::string marks = Marks();
  ASSERT_EQ("ok", server->Command("rule subject=modify-net-obj status=error code=7 "
                                  "errtext=object%20locked%20by%20auditor"));
  boxes.AllowUnscriptedOk(true);
  const CRect rect = grid->GetCellRect(0, 1);
  const CPoint first(rect.left + 12, rect.top + 4);
  NxUiDriver ui(grid);
  ui.Click(grid, first);
  NxUiDriver::Settle();
  ASSERT_EQ(grid->GetColumn(1)->GetSelectedItem(), 0) << "corp-lan is picked";
  std::vector<std::string> reads;
  NxDialogScript script;
  script.Expect("Network Properties", [](NxDialogDriver &d) {
    NxUiDriver sheet(d.Window());
    sheet.KeyIn(IDC_NETWORK_COMMENT, VK_END);
    sheet.Type("x2");
    sheet.Click(IDOK);
  });
  script.Expect("Network Properties", [&](NxDialogDriver &d) {
    reads.push_back(d.Text(IDC_NETWORK_COMMENT).GetString());
    NxUiDriver(d.Window()).Click(IDCANCEL);
  });
  NxPopupMenuScript menus;
  menus.Pick(ID_CELL_EDIT);
  ui.RightClick(grid, first);
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u) << "the sheet opened again after the refusal";
  EXPECT_EQ(reads, std::vector<std::string>{"x2"});
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, Refused("Saving corp-lan", "object locked by auditor"));
  EXPECT_EQ(Category(NXCAT_NETOBJ)->Lookup("corp-lan"), lan);
  EXPECT_EQ(SetText(lan), was);
  EXPECT_EQ(Marks(), marks);
}


// A user's removal refused: the user stays, listed, and nothing is unsaved.
TEST_F(RefusedEditTest, ARefusedUserRemovalKeepsTheUser)
{
  CNxObject *alice = Category(NXCAT_USERS)->Lookup("alice");
  ASSERT_NE(alice, nullptr);
  const std::string marks = Marks();
  ASSERT_EQ("ok", server->Command("rule subject=delete-user status=error code=7 errtext=user%20locked%20by%20auditor"));
  boxes.AllowUnscriptedOk(true);
  std::vector<std::string> listed;
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ClickListBoxName(d, IDC_ADDOBJ_LIST, "alice");
    ui.Click(IDC_ADDOBJ_REMOVE);
    listed = AddObjectListed(d);
    ui.Click(IDOK);
  });
  script.Expect(IDD_REMOVE_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_REMOVE_YES); });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(kManageUsersCommand));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, Refused("Removing alice", "user locked by auditor"));
  EXPECT_EQ(Category(NXCAT_USERS)->Lookup("alice"), alice);
  EXPECT_TRUE(std::find(listed.begin(), listed.end(), "alice") != listed.end());
  EXPECT_EQ(Marks(), marks);
}

}  // namespace
