// Every kind of reference that the sheets, the wizards and the managers store
// from one object to another, set at least once in one policy
// (tests/fixtures/everyref: the bundled policy with the rest added): each
// object they name renamed in its manager and then removed there, on the
// local files and against the test server. A rename is followed into every
// object that named it (after a save no stored file names the old name,
// and each names the new one as often), without a word, unless the object
// may not be renamed while those name it (then the Rename Object box says
// which); a removal names every object that refers to it (Where Used) with
// the question its uses call for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bandwidth/ifinstallcolumn.h"
#include "common/nxbaseobj.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "netobj/res/rwdeviceres.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "objdlg/res/rwldapres.h"
#include "objdlg/res/rwresres.h"
#include "objdlg/res/rwsrvres.h"
#include "objdlg/res/rwsvrres.h"
#include "objdlg/res/rwuserres.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/removeobjdlg.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/everyref.h"
#include "tests/rulewright/support/everyreffixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/sheettab.h"
#include "tests/support/filetext.h"
#include "tests/rulewright/support/interfacerow.h"
#include "tests/rulewright/support/installoncolumn.h"

// Named: the test program is built in unity batches.
namespace everyref {

using Names = std::vector<std::string>;

const char kUsedByObjects[] = "This object is used by other objects\nand therefore can not be removed";
const char kRadiusUsers[] = "This Radius server is used in User definitions.\nAre You sure you want to remove it ?";
const char kTacacsUsers[] = "This Tacas server is used in User definitions.\nAre You sure you want to remove it ?";
const char kNetworkInUse[] = "Can not change network name while it is in use";
const char kGroupInUse[] = "Can not change group name while it is in use";
const char kUsedInARule[] = "This object is used in a rule.\n\nAre you sure you want to remove it?";
const char kLastInCell[] = "This object is LAST IN CELL in at least one rule.\nIf you remove it, these cells will get the value "
                           "\"Any\" !!!\n\nAre you sure you want to remove this object ?";
const char kUsedByAction[] =
    "This object is being used by an Action.\nYou must remove it from all Actions, before it can be deleted.";

struct Target {
  const char *what;
  const char *name, *newName;  // newName null: its sheet does not rename it
  UINT manager;           // the Manage command that lists it
  const char *caption;    // its sheet's caption; null: its dialog's template below
  UINT dialog;
  int nameId;             // its name's field
  const char *refusal;    // null: the rename is followed; else how the Rename Object box begins
  const char *removal;    // the removal's message
  bool question;          // the removal asks (answered No); else it refuses (Close)
  Names referrers;        // the objects its Where Used lists, at least
  int rules = 0;          // the rules its Where Used lists, at least
};

const Target kTargets[] = {
    {"network of an encryption domain", "corp-lan", "corp-net", ID_MANAGE_NETOBJ, "Network Properties", 0,
     IDC_NETWORK_NAME, kNetworkInUse, kUsedByObjects, false, {"corp-gw"}},
    {"network behind a Cisco interface", "hq-lan", "hq-net", ID_MANAGE_NETOBJ, "Network Properties", 0,
     IDC_NETWORK_NAME, kNetworkInUse, kUsedByObjects, false, {"hq-pix", "inner"}},
    {"network of an address pool", "pool-net", "pool-net2", ID_MANAGE_NETOBJ, "Network Properties", 0,
     IDC_NETWORK_NAME, kNetworkInUse, kUsedByObjects, false, {"partner-gw"}},
    {"group of a logical server", "dmz-servers", "dmz-group", ID_MANAGE_NETOBJ, nullptr, IDD_GROUP_PROPERTIES,
     IDC_GROUP_NAME, kGroupInUse, kUsedByObjects, false, {"web-farm"}},
    {"group of an interface's valid addresses", "inner", "innerset", ID_MANAGE_NETOBJ, nullptr,
     IDD_GROUP_PROPERTIES, IDC_GROUP_NAME, nullptr, kUsedByObjects, false, {"branch-gw"}},
    {"network added to Others", "dmz-net", "dmz-lan", ID_MANAGE_NETOBJ, "Network Properties", 0, IDC_NETWORK_NAME,
     nullptr, kUsedByObjects, false, {"corp-gw"}},
    {"backup gateway and translating gateway", "cl-node-b", "cl-node-2", ID_MANAGE_NETOBJ,
     "Workstation Properties", 0, IDC_HOST_NAME, nullptr, kUsedByObjects, false, {"corp-gw", "mail-srv"}},
    {"gateway cluster", "gw-cluster", "head-cluster", ID_MANAGE_NETOBJ, "Gateway Cluster Properties", 0,
     IDC_CLG_NAME, nullptr, kUsedByObjects, false, {"cl-node-a", "cl-node-b"}},
    {"remote integrated firewall", "hq-pix", "hq-pix2", ID_MANAGE_NETOBJ, "Integrated FireWall Properties", 0,
     IDC_DEV_NAME, nullptr, kUsedByObjects, false, {"branch-pix"}},
    {"host of servers and of a firewall's authentication", "dir-srv", "directory", ID_MANAGE_NETOBJ,
     "Workstation Properties", 0, IDC_HOST_NAME, nullptr, kUsedByObjects, false,
     {"radius-main", "radius-b", "tac-main", "tac-b", "def1", "corp-au", "branch-pix"}},
    {"key manager, backup server and server host", "mgmt", "mgmt-station", ID_MANAGE_NETOBJ,
     "Workstation Properties", 0, IDC_HOST_NAME, nullptr, kUsedByObjects, false,
     {"corp-gw", "virus-scan", "url-filter", "def1"}},
    {"service of RADIUS servers", "RADIUS", "radius-udp", ID_MANAGE_SERVICES, "UDP Service Properties", 0,
     IDC_UDP_NAME, nullptr, kUsedByObjects, false, {"radius-main", "radius-b"}},
    {"CVP server of a resource", "virus-scan", "av-scan", ID_MANAGE_SERVERS, "CVP Server Properties", 0,
     IDC_UFP_NAME, nullptr, kUsedByObjects, false, {"mail-in"}},
    {"UFP server of a resource", "url-filter", "url-rating", ID_MANAGE_SERVERS, "UFP Server Properties", 0,
     IDC_UFP_NAME, nullptr, kUsedByObjects, false, {"intranet-uri"}},
    {"account unit of a gateway and of an external group", "corp-au", "staff-au", ID_MANAGE_SERVERS,
     "LDAP Account Unit Properties", 0, IDC_LDAP_NAME, nullptr, kUsedByObjects, false, {"corp-gw", "dir-staff"}},
    {"RADIUS server of users", "radius-main", "radius-1", ID_MANAGE_SERVERS, "RADIUS Server Properties", 0,
     IDC_RADIUS_NAME, nullptr, kRadiusUsers, true, {"rita"}},
    {"RADIUS server of an account unit", "radius-b", "radius-2", ID_MANAGE_SERVERS, "RADIUS Server Properties", 0,
     IDC_RADIUS_NAME, nullptr, kUsedByObjects, false, {"corp-au"}},
    {"TACACS server of users", "tac-main", "tacacs-1", ID_MANAGE_SERVERS, "TACACS Server Properties", 0,
     IDC_TACACS_NAME, nullptr, kTacacsUsers, true, {"bob"}},
    {"TACACS server of an account unit", "tac-b", "tacacs-2", ID_MANAGE_SERVERS, "TACACS Server Properties", 0,
     IDC_TACACS_NAME, nullptr, kUsedByObjects, false, {"corp-au"}},
    // A configured authority keeps its name (its sheet greys the field), and
    // only a configured one can be saved and chosen: it is only removed.
    {"certificate authority of a peer and of a certificate", "acme-ca", nullptr, ID_MANAGE_SERVERS, "CA Properties",
     0, IDC_CA_NAME, nullptr, kUsedByObjects, false, {"corp-gw", "partner-gw"}},
    {"user group of a policy server", "ops", "ops-team", ID_MANAGE_USERS, nullptr, IDD_GROUP_PROPERTIES,
     IDC_GROUP_NAME, nullptr, kUsedByObjects, false, {"lms1"}},
    {"user template of an account unit", "Default", "staff-template", ID_MANAGE_USERS, "User Definition Template", 0,
     IDC_USRGEN_NAME, nullptr, kUsedByObjects, false, {"corp-au"}},
    // Named by their plain names, not by references.
    {"network object of a user's Location", "loc-host", "loc-host2", ID_MANAGE_NETOBJ, "Workstation Properties", 0,
     IDC_HOST_NAME, nullptr, kUsedByObjects, false, {"carl"}},
    {"allowed peer gateway of an encrypting rule", "peer-host", "peer-host2", ID_MANAGE_NETOBJ,
     "Workstation Properties", 0, IDC_HOST_NAME, nullptr, kUsedByAction, false, {}, 1},
    {"session agent of an authenticating rule", "agent-host", "agent-host2", ID_MANAGE_NETOBJ,
     "Workstation Properties", 0, IDC_HOST_NAME, nullptr, kUsedByAction, false, {}, 1},
    {"policy server verifying an authenticating rule", "lms1", "lms-main", ID_MANAGE_SERVERS,
     "Policy Server Properties", 0, IDC_UFP_NAME, nullptr, kUsedByAction, false, {}, 1},
    // Named inside the rule cells' elements that join objects, and in the
    // elements' own names: "GROUP@WHERE", "SERVICE->RESOURCE".
    {"location of a user access entry", "crew-net", "crew-lan", ID_MANAGE_NETOBJ, "Network Properties", 0,
     IDC_NETWORK_NAME, nullptr, kUsedInARule, true, {}, 1},
    {"resource of a service with a resource", "intranet-uri", "intranet-web", ID_MANAGE_RESOURCES, "URI Definition",
     0, IDC_URI_NAME, nullptr, kLastInCell, true, {}, 1},
};

// The stored files of a policy folder.
const char *const kFiles[] = {"objects.nxs", "users.nxs", "rules.nxs", "qdrules.nxs", "cmprules.nxs", "setup.nxs",
                              "keys.nxs"};

int Matches(const std::string &text, const std::regex &pattern)
{
  return int(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// How many references to name the files of folder hold: the reference
// values, the rule actions' plain names, the users' Locations, an
// interface's "Others" plus a network, a saved query's objects, a user access
// entry's location, a service with a resource's resource, and the names of
// the elements that join objects ("GROUP@WHERE", "SERVICE->RESOURCE").
int ReferencesIn(const std::string &folder, const std::string &name)
{
  const std::string escaped = std::regex_replace(name, std::regex("[-.]"), "\\$&");
  const std::string quoted = "\"?" + escaped + "\"?\\)";
  const std::regex reference(":refname \\(\"?#_" + quoted.substr(2));
  const std::regex action(":(isakmp\\.gateway|manual\\.gateway|skip\\.gateway|snauth\\.agent|snauth\\.verifier_ps) \\(" +
                          quoted);
  const std::regex location(":(sources|destinations) \\(\n((\t+: \\([^\n]*\\)\n)*)");
  const std::regex element(": \\(" + quoted);
  // Named as a definition (a bare name) or as a leaf of its own.
  const std::regex plain(":(at|resource) (\\(\"?" + escaped + "\"?\\)|" + escaped + ")\n");
  const std::regex othersPlus(":netaccess \\(\" \\+ " + escaped + "\"");
  // Quoted or not, as the writer needs.
  const std::string part = "[^\"\\s()@]+";
  const std::regex joined("\\(\"?(" + part + "@" + escaped + "|" + escaped + "@" + part + "|" + part + "->" + escaped + "|" +
                          escaped + "->" + part + ")\"?[\n)]");
  const std::regex contain(":contain \\(\n((\t+: [^\n]*\n)*)");
  const std::regex looked(": (\\(\"?" + escaped + "\"?\\)|" + escaped + ")\n");
  int count = 0;
  for (const char *file : kFiles) {
    const std::string text = nxtest::FileText(folder + "/" + file);
    count += Matches(text, reference) + Matches(text, action) + Matches(text, plain) + Matches(text, othersPlus) +
             Matches(text, joined);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), location); it != std::sregex_iterator(); ++it)
      count += Matches((*it)[2].str(), element);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), contain); it != std::sregex_iterator(); ++it)
      count += Matches((*it)[1].str(), looked);
  }
  return count;
}

std::string Show(const Names &names)
{
  std::string out;
  for (const std::string &name : names)
    out += (out.empty() ? "" : ", ") + name;
  return out;
}

class EveryReferenceTest : public EveryRefFixture<Target> {
protected:
  // In the manager `menu` opens: name removed, the question answered Yes;
  // message is what the question said.
  void RemoveInManager(const char *name, UINT menu, CString &message)
  {
    NxDialogScript script;
    PickInManager(name, IDC_ADDOBJ_REMOVE, script);
    script.Expect(IDD_REMOVE_OBJECT, [&](NxDialogDriver &d) {
      message = d.Text(IDC_REMOVE_MESSAGE);
      NxUiDriver(d.Window()).Click(IDC_REMOVE_YES);
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(menu));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // The objects the occurrences dialog lists.
  static void ReadOccurrences(NxDialogScript &script, Names &listed, int *rules = nullptr)
  {
    script.Expect(IDD_OBJECT_OCCURRENCES, [&listed, rules](NxDialogDriver &d) {
      auto *objects = dynamic_cast<CListCtrl *>(d.Item(IDC_OCCUR_OBJECTS));
      ASSERT_NE(objects, nullptr);
      for (int i = 0; i < objects->GetItemCount(); ++i)
        listed.push_back(objects->GetItemText(i, 1).GetString());
      auto *inRules = dynamic_cast<CListCtrl *>(d.Item(IDC_OCCUR_RULES));
      if (rules && inRules)
        *rules = inRules->GetItemCount();
      NxUiDriver(d.Window()).Click(IDC_REMOVE_CLOSE);
    });
  }
  static void ExpectListed(const Names &listed, const Names &referrers)
  {
    for (const std::string &referrer : referrers)
      EXPECT_NE(std::find(listed.begin(), listed.end(), referrer), listed.end())
          << referrer << " is not among " << Show(listed);
  }

  // The target renamed in its manager: its sheet (or dialog) gets the new
  // name typed over the old, OK.
  void Rename(const Target &t)
  {
    NxDialogScript script;
    PickInManager(t.name, IDC_ADDOBJ_EDIT, script);
    auto typeOver = [&t](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.KeyIn(t.nameId, 'A', MK_CONTROL);
      ui.Type(t.newName);
      EXPECT_EQ(d.Text(t.nameId), t.newName);
      ui.Click(IDOK);
    };
    if (t.caption)
      script.Expect(std::string(t.caption), typeOver);
    else
      script.Expect(t.dialog, typeOver);
    CString refusal;
    Names listed;
    if (t.refusal) {
      script.Expect(IDD_REMOVE_OBJECT, [&](NxDialogDriver &d) {
        refusal = d.Text(IDC_REMOVE_MESSAGE);
        EXPECT_TRUE(d.Visible(IDC_REMOVE_WHERE_USED));
        NxUiDriver ui(d.Window());
        ui.Click(IDC_REMOVE_WHERE_USED);
        ui.Click(IDC_REMOVE_CLOSE);
      });
      ReadOccurrences(script, listed);
    }
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(t.manager));
    EXPECT_EQ(script.Remaining(), 0u);
    if (t.refusal) {
      EXPECT_EQ(std::string(refusal).rfind(t.refusal, 0), 0u) << refusal;
      ExpectListed(listed, t.referrers);
    }
  }

  // The target removed in its manager: the question it asks, what its
  // Where Used lists, and No (or Close).
  void Remove(const Target &t, const char *name)
  {
    NxDialogScript script;
    PickInManager(name, IDC_ADDOBJ_REMOVE, script);
    CString message;
    Names listed;
    bool asked = false;
    script.Expect(IDD_REMOVE_OBJECT, [&](NxDialogDriver &d) {
      message = d.Text(IDC_REMOVE_MESSAGE);
      asked = d.Visible(IDC_REMOVE_YES) && d.Visible(IDC_REMOVE_NO);
      EXPECT_TRUE(d.Visible(IDC_REMOVE_WHERE_USED));
      NxUiDriver ui(d.Window());
      ui.Click(IDC_REMOVE_WHERE_USED);
      ui.Click(t.question ? IDC_REMOVE_NO : IDC_REMOVE_CLOSE);
    });
    int rules = 0;
    ReadOccurrences(script, listed, &rules);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(t.manager));
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(std::string(message), t.removal);
    EXPECT_EQ(asked, t.question);
    ExpectListed(listed, t.referrers);
    EXPECT_GE(rules, t.rules) << "the rules that use it";
    EXPECT_NE(app->GetStore()->FindObject(name), nullptr) << "kept";
  }

  void RenameSaveAndRemove()
  {
    const Target &t = GetParam();
    const int before = ReferencesIn(stored, t.name);
    ASSERT_GT(before, 0) << "the policy refers to " << t.name;
    if (!t.newName) {
      ASSERT_NO_FATAL_FAILURE(Remove(t, t.name));
      return;
    }
    ASSERT_EQ(ReferencesIn(stored, t.newName), 0);
    ASSERT_NO_FATAL_FAILURE(Rename(t));
    const char *now = t.refusal ? t.name : t.newName;
    ASSERT_NE(app->GetStore()->FindObject(now), nullptr);
    NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
    NxUiDriver::Settle();
    if (t.refusal) {
      EXPECT_EQ(app->GetStore()->FindObject(t.newName), nullptr);
      EXPECT_EQ(ReferencesIn(stored, t.name), before);
    } else {
      EXPECT_EQ(ReferencesIn(stored, t.name), 0) << "a stored file still names " << t.name;
      EXPECT_EQ(ReferencesIn(stored, t.newName), before);
    }
    ASSERT_NO_FATAL_FAILURE(Remove(t, now));
  }
};

TEST_P(EveryReferenceTest, OnTheLocalFiles)
{
  ASSERT_NO_FATAL_FAILURE(StartOnTheFiles());
  RenameSaveAndRemove();
}

TEST_P(EveryReferenceTest, AgainstTheServer)
{
  ASSERT_NO_FATAL_FAILURE(StartAgainstTheServer());
  RenameSaveAndRemove();
}

// What a group's member names is the member's own: after the group's
// Edit > OK (its set then holds its members' sets) the group is still no
// referrer of what its members name. A removed user group leaves "All
// Users" and its users' groups, on the local files and on the server.
class PlainNamesTest : public EveryReferenceTest {};

TEST_P(PlainNamesTest, AGroupIsNoReferrerOfWhatItsMembersName)
{
  ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam().question));
  {
    NxDialogScript script;
    PickInManager("dmz-servers", IDC_ADDOBJ_EDIT, script);
    script.Expect(IDD_GROUP_PROPERTIES, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  NxDialogScript script;
  PickInManager("cl-node-b", IDC_ADDOBJ_REMOVE, script);
  script.Expect(IDD_REMOVE_OBJECT, [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.Click(IDC_REMOVE_WHERE_USED);
    ui.Click(IDC_REMOVE_CLOSE);
  });
  Names listed;
  ReadOccurrences(script, listed);
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
  EXPECT_EQ(script.Remaining(), 0u);
  ExpectListed(listed, {"corp-gw", "mail-srv"});
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "dmz-servers"), listed.end()) << Show(listed);
}

TEST_P(PlainNamesTest, ARemovedUserGroupLeavesItsGroupsAndUsers)
{
  ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam().question));
  ASSERT_NE(nxtest::FileText(stored + "/users.nxs").find("(temps"), std::string::npos);
  CString message;
  ASSERT_NO_FATAL_FAILURE(RemoveInManager("temps", ID_MANAGE_USERS, message));
  EXPECT_EQ(std::string(message), "This object is used in a group. Are you sure you want to remove it?");
  EXPECT_EQ(app->GetStore()->FindObject("temps"), nullptr);
  NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  const std::string users = nxtest::FileText(stored + "/users.nxs");
  EXPECT_NE(users.find("(carl"), std::string::npos);
  EXPECT_EQ(users.find("temps"), std::string::npos) << users.substr(0, 4000);
}

// A cell that names a group by "GROUP@WHERE" shows the group's new name as
// soon as the group is renamed in its manager, before any save.
TEST_P(PlainNamesTest, ACellOfAGroupAndWhereShowsTheGroupsNewName)
{
  ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam().question));
  CNxRulesView *grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindSecurityGrid(grid));
  auto shown = [&] {
    std::vector<std::string> texts;
    for (int c = 0; c < grid->GetColumnCount(); ++c)
      if (auto *column = dynamic_cast<CObjectListColumn *>(grid->GetColumn(c))) {
        CRecordingDC dc(400, 200);
        column->DrawCell(&dc, 0, CRect(0, 0, 400, 200));
        for (const NxDcOp &op : dc.Texts())
          texts.push_back(op.text.GetString());
      }
    return texts;
  };
  auto has = [](const std::vector<std::string> &texts, const char *text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  ASSERT_TRUE(has(shown(), "ops@Any"));
  NxDialogScript script;
  PickInManager("ops", IDC_ADDOBJ_EDIT, script);
  script.Expect(IDD_GROUP_PROPERTIES, [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
    ui.Type("ops-team");
    ui.Click(IDOK);
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
  EXPECT_EQ(script.Remaining(), 0u);
  const std::vector<std::string> after = shown();
  EXPECT_TRUE(has(after, "ops-team@Any")) << Show(after);
  EXPECT_FALSE(has(after, "ops@Any")) << Show(after);
}

// An interface target's Edit in a bandwidth rule's Install On cell opens its
// gateway's sheet; a rename made there is followed as one made in the
// manager: the target, and every object that names the gateway, name the
// new name once saved.
TEST_P(PlainNamesTest, AGatewayRenamedFromAnInstallOnCellIsFollowed)
{
  ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam().question));
  const int before = ReferencesIn(stored, "edge-host");
  ASSERT_GT(before, 0);
  ASSERT_NE(nxtest::FileText(stored + "/qdrules.nxs").find(":target (edge-host)"), std::string::npos);
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  NxUiDriver::Settle();
  auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
  ASSERT_NE(tabs, nullptr);
  int bandwidth = -1;
  for (int i = 0; i < tabs->GetTabCount() && bandwidth < 0; ++i)
    if (tabs->KindOfView(tabs->GetViewAt(i)) == 2)
      bandwidth = i;
  ASSERT_GE(bandwidth, 0);
  ui.ClickTab(tabs->GetTabCtrl().GetDlgCtrlID(), bandwidth);
  NxUiDriver::Settle();
  auto *qd = dynamic_cast<CQDView *>(tabs->GetViewAt(bandwidth));
  ASSERT_NE(qd, nullptr);
  CNxRulesView *grid = qd->GetRulesView();
  const int install = InstallOnColumnOf(grid);
  ASSERT_GE(install, 0);
  CRect cell = grid->GetCellRect(0, install);
  NxDialogScript script;
  script.Expect(std::string("Workstation Properties"), [](NxDialogDriver &d) {
    NxUiDriver sheet(d.Window());
    EXPECT_EQ(d.Text(IDC_HOST_NAME), "edge-host");
    sheet.KeyIn(IDC_HOST_NAME, 'A', MK_CONTROL);
    sheet.Type("edge-host2");
    sheet.Click(IDOK);
  });
  ui.DoubleClick(grid, CPoint(cell.left + 30, cell.top + 6));
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_NE(app->GetStore()->FindObject("edge-host2"), nullptr);
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  const std::string qdrules = nxtest::FileText(stored + "/qdrules.nxs");
  EXPECT_EQ(qdrules.find(":target (edge-host)"), std::string::npos) << qdrules;
  EXPECT_NE(qdrules.find(":target (edge-host2)"), std::string::npos) << qdrules;
  EXPECT_EQ(ReferencesIn(stored, "edge-host"), 0) << "a stored file still names edge-host";
  EXPECT_EQ(ReferencesIn(stored, "edge-host2"), before);
}

// A network taken out of a user's Location and then removed, in one run
// with one save: no stored file names it any more, so the objects file lets
// it go (it is not back at the next start).
TEST_P(PlainNamesTest, ANetworkLeftByALocationAndRemovedIsGoneAfterOneSave)
{
  ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam().question));
  ASSERT_NE(nxtest::FileText(stored + "/objects.nxs").find("(loc-host\n"), std::string::npos);
  // carl's Location page: OK untouched, or loc-host taken out of it.
  auto onLocation = [&](bool takeOut) {
    NxDialogScript script;
    PickInManager("carl", IDC_ADDOBJ_EDIT, script);
    script.Expect(std::string("User Properties"), [takeOut](NxDialogDriver &d) {
      CPropertySheet *sheet = d.Sheet();
      ASSERT_NE(sheet, nullptr);
      int location = -1;
      for (int i = 0; i < sheet->GetPageCount(); ++i)
        if (sheet->GetPage(i)->GetCaption() == "Location")
          location = i;
      ASSERT_GE(location, 0);
      NxUiDriver ui(d.Window());
      ui.ClickTab(0, location);
      if (takeOut) {
        ClickListBoxName(d, IDC_USRLOC_SOURCE, "loc-host");
        ui.Click(IDC_USRLOC_SRC_DELETE);
        EXPECT_EQ(ListBoxTexts(d, IDC_USRLOC_SOURCE), Names{"Any"});
      }
      ui.Click(IDOK);
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
    EXPECT_EQ(script.Remaining(), 0u);
  };
  // Saved once after an OK of the untouched page, the users file keeps
  // loc-host as it was stored.
  ASSERT_NO_FATAL_FAILURE(onLocation(false));
  NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  if (!GetParam().question) {
    ASSERT_NE(nxtest::FileText(stored + "/users.nxs").find("\t: (loc-host)\n"), std::string::npos)
        << nxtest::FileText(stored + "/users.nxs");
  }
  ASSERT_NO_FATAL_FAILURE(onLocation(true));
  CString message;
  ASSERT_NO_FATAL_FAILURE(RemoveInManager("loc-host", ID_MANAGE_NETOBJ, message));
  EXPECT_EQ(std::string(message), "Are you sure you want to remove the object ?");
  ASSERT_EQ(app->GetStore()->FindObject("loc-host"), nullptr);
  NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(nxtest::FileText(stored + "/users.nxs").find("loc-host"), std::string::npos);
  EXPECT_EQ(nxtest::FileText(stored + "/objects.nxs").find("(loc-host\n"), std::string::npos)
      << "the objects file still defines loc-host";
}

// A host's firewalling object is a use of it only while the host's
// automatic address translation is on: with it off (the Install On choice
// greyed), the gateway it names is removed without a word of the host.
TEST_P(PlainNamesTest, AFirewallingObjectOfATranslationThatIsOffIsNoUse)
{
  ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam().question));
  CNxObject *quiet = app->GetStore()->FindObject("quiet-host");
  ASSERT_NE(quiet, nullptr);
  ASSERT_STREQ(GetAttrString(quiet->GetSet(), NxAtom("add_adtr_rule")), "false");
  NxDialogScript script;
  PickInManager("nat-gw", IDC_ADDOBJ_REMOVE, script);
  CString message;
  bool whereUsed = true;
  script.Expect(IDD_REMOVE_OBJECT, [&](NxDialogDriver &d) {
    message = d.Text(IDC_REMOVE_MESSAGE);
    whereUsed = d.Visible(IDC_REMOVE_WHERE_USED);
    NxUiDriver ui(d.Window());
    if (d.Visible(IDC_REMOVE_YES))
      ui.Click(IDC_REMOVE_YES);
    else
      ui.Click(IDC_REMOVE_CLOSE);
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(std::string(message), "Are you sure you want to remove the object ?");
  EXPECT_FALSE(whereUsed);
  EXPECT_EQ(app->GetStore()->FindObject("nat-gw"), nullptr);
}

// A location and a resource renamed in their managers, and the policy not
// saved (No at exit): the stored rules name them by their new names, in the
// elements that join them and in those elements' names.
TEST_P(PlainNamesTest, JoinedPartsFollowTheirRenameWithoutASave)
{
  ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam().question));
  const int location = ReferencesIn(stored, "crew-net"), resource = ReferencesIn(stored, "intranet-uri");
  ASSERT_GT(location, 0);
  ASSERT_GT(resource, 0);
  for (const Target &t : kTargets) {
    if (strcmp(t.name, "crew-net") != 0 && strcmp(t.name, "intranet-uri") != 0)
      continue;
    ASSERT_NO_FATAL_FAILURE(Rename(t));
  }
  ASSERT_NE(app->GetStore()->FindObject("crew-lan"), nullptr);
  ASSERT_NE(app->GetStore()->FindObject("intranet-web"), nullptr);
  const std::string rules = nxtest::FileText(stored + "/rules.nxs");
  if (GetParam().question) {
    // The server follows a rename at once.
    EXPECT_EQ(ReferencesIn(stored, "crew-net"), 0) << rules;
    EXPECT_EQ(ReferencesIn(stored, "intranet-uri"), 0) << rules;
    EXPECT_EQ(ReferencesIn(stored, "crew-lan"), location) << rules;
    EXPECT_EQ(ReferencesIn(stored, "intranet-web"), resource) << rules;
  }
  EXPECT_NE(rules.find(GetParam().question ? "crew@crew-lan" : "crew@crew-net"), std::string::npos) << rules;
}

// A user group that the stored rules name is kept by the server when it is
// removed; while kept it stays what it was, in "All Users" and in its users'
// groups, so that a policy not saved (No at exit) finds it whole. Once the
// rules are stored without it, it leaves them all.
class KeptGroupTest : public EveryReferenceTest {};

TEST_F(KeptGroupTest, ARemovedGroupTheStoredRulesNameStaysWholeUntilTheyAreSaved)
{
  ASSERT_NO_FATAL_FAILURE(StartAgainstTheServer());
  CString message;
  ASSERT_NO_FATAL_FAILURE(RemoveInManager("crew", ID_MANAGE_USERS, message));
  // Rule 7's Source holds crew alone and with its location: both go, and
  // the rule would match everyone.
  EXPECT_EQ(std::string(message), kLastInCell);
  EXPECT_EQ(app->GetStore()->FindObject("crew"), nullptr);
  // Not saved: the server's users file is as it was.
  // An entry of the users file, from its name to its end.
  auto entry = [](const std::string &users, const std::string &name) {
    const size_t at = users.find("\n\t: (" + name + "\n");
    return at == std::string::npos ? std::string() : users.substr(at, users.find("\n\t)\n", at) - at);
  };
  // Among a group's members or a user's groups.
  const std::regex crewListed("\n\t\t\t?: \\(crew[\n)]");
  std::string users = nxtest::FileText(stored + "/users.nxs");
  EXPECT_FALSE(entry(users, "crew").empty()) << "the group is kept";
  const std::string allUsers = entry(users, "\"All Users\"");
  EXPECT_TRUE(std::regex_search(allUsers, crewListed)) << allUsers;
  const std::string dave = entry(users, "dave");
  const size_t groups = dave.find(":groups (");
  ASSERT_NE(groups, std::string::npos) << dave;
  EXPECT_TRUE(std::regex_search(dave.substr(groups), crewListed)) << dave;
  // Saved: the rules no longer name it, and it is gone from everywhere.
  NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  users = nxtest::FileText(stored + "/users.nxs");
  EXPECT_EQ(users.find("(crew)"), std::string::npos) << users;
  EXPECT_EQ(users.find("(crew\n"), std::string::npos) << users;
}

// The same steps on the local files (question false) and against the server.
INSTANTIATE_TEST_SUITE_P(Modes, PlainNamesTest,
                         ::testing::Values(Target{"on the local files", "", nullptr, 0, nullptr, 0, 0, nullptr, "",
                                                  false, {}},
                                           Target{"against the server", "", nullptr, 0, nullptr, 0, 0, nullptr, "",
                                                  true, {}}),
                         [](const ::testing::TestParamInfo<Target> &info) {
                           return std::string(info.param.question ? "AgainstTheServer" : "OnTheLocalFiles");
                         });

// What a person does: a group chosen as an interface's valid addresses
// renamed in its manager and saved; the interface then shows the group under
// its new name as its valid addresses, and untouched OKs of the interface and
// of the gateway keep it so in the stored file.
class ValidAddressesTest : public EditorServerFixture<AppFixture>, public ::testing::WithParamInterface<bool> {};

TEST_P(ValidAddressesTest, AnInterfaceKeepsItsValidAddressesThroughTheirRename)
{
  for (const char *file : {"objects.nxs", "users.nxs"})
    std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/everyref/" + std::string(file), policy + "/" + file,
                               std::filesystem::copy_options::overwrite_existing);
  std::string stored = policy;
  if (GetParam()) {
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(stored));
  } else {
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
  }
  CMainFrame *frame = app->GetMainFrame();
  {
    NxDialogScript script;
    PickInManager("inner", IDC_ADDOBJ_EDIT, script);
    script.Expect(IDD_GROUP_PROPERTIES, [](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.KeyIn(IDC_GROUP_NAME, 'A', MK_CONTROL);
      ui.Type("innerset");
      ui.Click(IDOK);
    });
    ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_MANAGE_NETOBJ));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  NxUiDriver(frame).Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  const std::string eth2 = "\t\t\t:if-2 (\n\t\t\t\t:officialname (eth2)\n\t\t\t\t:ipaddr (10.3.0.1)\n"
                           "\t\t\t\t:netmask (255.255.255.0)\n\t\t\t\t:netaccess (\n\t\t\t\t\t:type (refobj)\n"
                           "\t\t\t\t\t:refname (\"#_innerset\")\n";
  EXPECT_NE(nxtest::FileText(stored + "/objects.nxs").find(eth2), std::string::npos)
      << nxtest::FileText(stored + "/objects.nxs").substr(0, 9000);

  // branch-gw > Edit > Interfaces > eth2 > Edit: Security shows Specific,
  // innerset; OK, OK.
  int specific = -1;
  std::string shown;
  {
    NxDialogScript script;
    PickInManager("branch-gw", IDC_ADDOBJ_EDIT, script);
    script.Expect(std::string("Workstation Properties"), [&](NxDialogDriver &d) {
      ClickSheetTab(d, "Interfaces");
      NxUiDriver ui(d.Window());
      int row = InterfaceRow(d, "eth2");
      ASSERT_GE(row, 0);
      ui.ClickRow(IDC_IFTAB_LIST, row);
      ui.Click(IDC_IFTAB_EDIT);
      ui.Click(IDOK);
      EXPECT_FALSE(d.IsOpen());
    });
    script.Expect(std::string("Interface Properties"), [&](NxDialogDriver &d) {
      ClickSheetTab(d, "Security");
      specific = d.Check(IDC_IFSEC_SPECIFIC);
      auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_IFSEC_SPECIFIC_COMBO));
      ASSERT_NE(combo, nullptr);
      int at = combo->GetCurSel();
      if (auto *object = at >= 0 ? static_cast<CNxObject *>(combo->GetItemDataPtr(at)) : nullptr)
        shown = object->GetName();
      NxUiDriver(d.Window()).Click(IDOK);
      EXPECT_FALSE(d.IsOpen());
    });
    ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_MANAGE_NETOBJ));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(specific, BST_CHECKED);
  EXPECT_EQ(shown, "innerset");
  NxUiDriver(frame).Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_NE(nxtest::FileText(stored + "/objects.nxs").find(eth2), std::string::npos)
      << nxtest::FileText(stored + "/objects.nxs").substr(0, 9000);
}

INSTANTIATE_TEST_SUITE_P(Modes, ValidAddressesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "AgainstTheServer" : "OnTheLocalFiles");
                         });

INSTANTIATE_TEST_SUITE_P(Targets, EveryReferenceTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target> &info) {
                           std::string name = info.param.name;
                           for (char &c : name)
                             if (!isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           return name;
                         });

}  // namespace everyref
