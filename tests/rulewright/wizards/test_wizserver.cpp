// The gateway wizard against the test server, started as the administrator
// starts it: the bundled template objects imported, Manage > Network Objects,
// Edit on the wizard gateway. The Gets fill the address and the interfaces,
// Finish saves the gateway; a refused or failed fetch keeps the interfaces.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxwiz.h"
#include "platform/qt/controls.h"
#include "common/nxedwizard.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/listctrl.h"
#include "platform/test/framedriver.h"
#include "rules/addobjdlg.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/okeverywindow.h"
#include "tests/rulewright/support/rulefixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "wizards/res/rwwizres.h"

namespace {

// Fixture in which the test server answers a name lookup and an SNMP fetch for spoke-gw. SetUp
// changes those answers, connects, imports the template objects into the store and then empties
// the request log. The tests queue dialog steps before issuing the command that opens the dialogs,
// so each dialog is driven from inside the click that opened it. Afterwards they compare three
// views: the rows shown, the object in the store and the request the server received.
class GatewayWizardOnServer : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the rest would run on a half-made fixture.
    if (HasFatalFailure()) return;
    // The gateway answers by SNMP with two interfaces of one name.
    Edit("snmp.nxs", "(snmp\n",
         "(snmp\n\t:spoke-gw (\n"
         "\t\t:if-0 (\n\t\t\t:officialname (eth1)\n\t\t\t:description (old)\n\t\t\t:ipaddr (10.5.0.9)\n"
         "\t\t\t:netmask (255.255.0.0)\n\t\t)\n"
         "\t\t:if-1 (\n\t\t\t:officialname (eth0)\n\t\t\t:description (outside)\n\t\t\t:ipaddr (198.51.100.7)\n"
         "\t\t\t:netmask (255.255.255.0)\n\t\t)\n"
         "\t\t:if-2 (\n\t\t\t:officialname (eth1)\n\t\t\t:description (inside)\n\t\t\t:ipaddr (10.5.0.1)\n"
         "\t\t\t:netmask (255.255.0.0)\n\t\t)\n"
         "\t)\n");
    // The lookup gives spoke-gw the same address as its eth0 in the SNMP answer above.
    Edit("resolve.nxs", "\t:host (\n", "\t:host (\n\t\t:spoke-gw (198.51.100.7)\n");
    // Both edits stand before this call, so the policy is served with them in place.
    ServePolicyAndConnect();
    FILE *f = fopen((policy + "/objects.nxt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The reference taken here is held over the import and given back after it. The file is closed
    // before the set is checked, so a failed read does not leave it open.
    NxSet *templates = nxset_addref(nxset_read_nodefs(f));
    fclose(f);
    ASSERT_NE(templates, nullptr);
    ASSERT_EQ(1, app->GetStore()->ImportWizardObjects(templates, 0));
    nxset_release(templates);
    // Requests made while connecting and importing are dropped, so each test finds only its own.
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  // A script step for a dialog that ends by itself: it clicks nothing and runs the message queue
  // until the dialog has ended, sleeping in the wait when no message is pending.
  static void UntilEnded(NxDialogDriver &d)
  {
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL)) NxWaitMessage(NX_MSG_ALL, -1);
  }
  static std::vector<std::string> Rows(NxDialogDriver &d)
  {
    std::vector<std::string> out;
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_WIZ_IFS));
    for (int i = 0; list && i < list->GetItemCount(); ++i)
      out.push_back(std::string(list->GetItemText(i, 0).GetString()) + " " + list->GetItemText(i, 1).GetString());
    return out;
  }
  CNxObject *Net(const char *name) { return app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(name); }
  // Manage > Network Objects, Edit on the wizard gateway; wizard is the
  // wizard sheet's step, more scripts what it opens.
  void EditWizardGateway(NxDialogScript::Step wizard, std::function<void(NxDialogScript &)> more)
  {
    NxDialogScript script;
    // The steps nest: Edit opens the wizard sheet inside this step, and the OK after it is reached
    // only when the wizard has closed.
    script.Expect(130, [&](NxDialogDriver &d) {
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      int at = list->FindStringExact(-1, "wizard-gw");
      ASSERT_GE(at, 0);
      d.Select(IDC_ADDOBJ_LIST, at);
      d.Click(IDC_ADDOBJ_EDIT);
      d.Click(IDOK);
    });
    script.Expect("Machine Wizard", wizard);
    more(script);
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(driver.Command(32816));
    // A dialog that was expected but did not open leaves its step in the script and shows up here.
    EXPECT_EQ(0u, script.Remaining());
  }
};

TEST_F(GatewayWizardOnServer, TheGetsFillAddressAndInterfacesAndFinishSavesTheGateway)
{
  // Filled inside the wizard step and checked after it, because the controls they are read from
  // are gone once the sheet has closed.
  std::vector<std::string> rows;
  CString address;
  EditWizardGateway(
      [&](NxDialogDriver &d) {
        EXPECT_EQ(CString("The gateway protects your network. Give it a name here; the next pages ask for its "
                          "address and its interfaces."),
                  d.Text(IDC_WIZ_GENERAL_EXP));
        d.Type(IDC_WIZ_NAME, "spoke-gw");
        d.Next();
        EXPECT_FALSE(d.Enabled(IDC_WIZ_NAME)) << "named on the home page";
        d.Click(IDC_WIZ_IP_GET);
        // The click returns after the operation dialog it opened has ended, so the field already
        // holds the fetched address.
        address = d.Text(IDC_WIZ_IP);
        d.Next();
        d.Click(IDC_WIZ_IFS_GET);
        rows = Rows(d);
        d.Finish();
      },
      [](NxDialogScript &s) {
        // One operation dialog for each Get, in the order of the clicks: the address first, then
        // the interfaces.
        s.Expect(IDD_SERVER_OPERATION, UntilEnded);
        s.Expect(IDD_SERVER_OPERATION, UntilEnded);
      });
  EXPECT_EQ(CString("198.51.100.7"), address);
  // One row per official name, the later of two alike.
  EXPECT_EQ((std::vector<std::string>{"outside 198.51.100.7", "inside 10.5.0.1"}), rows);
  CNxObject *gw = Net("spoke-gw");
  ASSERT_NE(gw, nullptr);
  // Finish clears the wizard flag, and the object is found under its new name only: the template's
  // name is gone from the store.
  EXPECT_FALSE(gw->GetFlags() & NXOBJ_WIZARD);
  EXPECT_EQ(nullptr, Net("wizard-gw"));
  // The last request is the one examined, since the gateway may be saved more than once on the
  // way. The sets returned are released at the end of the test, and object points into one of them
  // until then.
  std::vector<NxSet *> saves = Requests("modify-net-obj");
  ASSERT_FALSE(saves.empty());
  NxSet *object = saves.back()->Find(NxAtom("body"))->Find(NxAtom("object"));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ("spoke-gw", GetRefName(object, NxAtom("#name")));
  EXPECT_STREQ("gateway", GetAttrString(object, NxAtom("type")));
  EXPECT_STREQ("198.51.100.7", GetAttrString(object, NxAtom("ipaddr")));
  // The server sent eth1 as if-0 and again as if-2, with eth0 between them as if-1. With the
  // earlier eth1 dropped the remaining two are numbered anew, so eth1 is saved as if-1 with
  // ifindex 1 and there is no if-2.
  ASSERT_NE(object->Find(NxAtom("if-1")), nullptr);
  EXPECT_STREQ("eth1", GetAttrString(object->Find(NxAtom("if-1")), NxAtom("officialname")));
  EXPECT_STREQ("1", GetAttrString(object->Find(NxAtom("if-1")), NxAtom("ifindex")));
  EXPECT_EQ(nullptr, object->Find(NxAtom("if-2")));
  for (NxSet *s : saves) nxset_release(s);
}

TEST_F(GatewayWizardOnServer, ARefusedOrFailedFetchKeepsTheInterfaces)
{
  // The gateway has two interfaces from an earlier fetch.
  CNxObject *gw = Net("wizard-gw");
  ASSERT_NE(gw, nullptr);
  NxSet *set = gw->GetSet();
  // Written straight into the gateway's set, so the interfaces page has rows to show before any
  // fetch.
  set->Set(NxAtom("if-0"), nxset_from_string("(\"\" :officialname (eth0) :description (a) :ipaddr (192.0.2.1))"));
  set->Set(NxAtom("if-1"), nxset_from_string("(\"\" :officialname (eth1) :description (b) :ipaddr (10.0.0.1))"));
  // The two ways a fetch goes wrong: refused in the reply, when no operation dialog opens and a
  // message box tells it, or begun and then ended as failed, when the operation dialog is followed
  // by a report.
  struct Case {
    const char *rule;
    bool operation, report;
  } cases[] = {
      {"operation subject=snmp-fetch-ifs reply=error error=refused", false, false},
      {"operation subject=snmp-fetch-ifs end=failed error=no%20answer", true, true},
  };
  // Both cases use the same gateway. Each run is cancelled, so the second starts from the same two
  // interfaces, which the check of before confirms.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    // Spaces separate the fields of a rule, so the one inside the error text is written %20 and
    // comes back in the report as "no answer".
    ASSERT_EQ("ok", server->Command(c.rule));
    boxes.Clear();
    if (!c.operation) boxes.Answer(IDOK);  // the server's refusal
    std::vector<std::string> before, after;
    std::string report;
    EditWizardGateway(
        [&](NxDialogDriver &d) {
          d.Next();
          // The address is typed here, so no lookup runs and the interfaces Get is the only fetch.
          d.Type(IDC_WIZ_IP, "192.0.2.1");
          d.Next();
          before = Rows(d);
          d.Click(IDC_WIZ_IFS_GET);
          after = Rows(d);
          d.Click(IDCANCEL);
        },
        [&](NxDialogScript &s) {
          if (c.operation) s.Expect(IDD_SERVER_OPERATION, UntilEnded);
          if (c.report)
            s.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
              report = d.Text(IDC_REPORT_TEXT).GetString();
              d.Click(IDC_OPERATION_BUTTON);
            });
        });
    EXPECT_EQ((std::vector<std::string>{"a 192.0.2.1", "b 10.0.0.1"}), before);
    EXPECT_EQ(before, after);
    if (c.report) {
      // rfind from position 0 yields 0 only when the report begins with the server's error text.
      EXPECT_EQ(0u, report.rfind("no answer", 0)) << report;
      EXPECT_NE(std::string::npos, report.find("Note that the antispoofing feature will be disabled")) << report;
    }
    EXPECT_EQ(c.operation ? 0u : 1u, boxes.Shown().size());
    EXPECT_TRUE(Net("wizard-gw")->GetFlags() & NXOBJ_WIZARD) << "cancelled: still to be described";
  }
}

// The anti-spoofing wizard of corp-gw made the group of the networks behind
// eth0, and Back takes it away again: when the server refuses the removal,
// the group stays, an ordinary group, as the server keeps it.
TEST_F(GatewayWizardOnServer, ARefusedRemovalKeepsTheGroupTheWizardMade)
{
  CNxObject *gw = Net("corp-gw");
  ASSERT_NE(gw, nullptr);
  const char *group = "NetsBehind192.0.2.1";
  // The group must be absent at first, or finding it later would not prove that the wizard made
  // it.
  ASSERT_EQ(Net(group), nullptr);
  ASSERT_EQ("ok", server->Command("rule subject=remove-net-obj status=error code=5 errtext=busy"));
  boxes.AllowUnscriptedOk(true);
  bool made = false;
  NxDialogScript script;
  // The first step is the anti-spoofing sheet; the Next after choosing specific networks opens the
  // second step, the group's own wizard, which runs to its end before that Next returns.
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    // Past the home page to eth0's page.
    if (!d.Sheet()->GetActivePage()->GetDlgItem(IDC_WIZ_AS_SPECIFIC))
      d.Next();
    d.Click(IDC_WIZ_AS_SPECIFIC);
    d.Next();
    // Noted while the sheet is open, since the Backs that follow ask for the group's removal.
    made = Net(group) != nullptr;
    d.Back();
    d.Back();
    // The second Back may already have left the sheet, and then there is nothing to cancel.
    if (d.IsOpen())
      d.Click(IDCANCEL);
  });
  script.Expect("Machine Wizard", [](NxDialogDriver &d) {
    d.Next();
    auto *list = dynamic_cast<CCheckListBox *>(d.Item(IDC_WIZ_NETGROUP_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetCount(), 0);
    list->SetCheck(0, 1);
    d.Finish();
  });
  std::unique_ptr<CNxWizardActionGen> action(CreateWizardAction(gw->GetSet(), gw, "antispoof"));
  ASSERT_NE(action, nullptr);
  int back = 0;
  action->RunWizard(&back, 1);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(made);
  // Exactly one request shows that the removal really was asked of the server, so the group is not
  // there merely because nobody tried to remove it.
  EXPECT_EQ(RequestCount("remove-net-obj"), 1u);
  CNxObject *kept = Net(group);
  ASSERT_NE(kept, nullptr) << "the server kept the group; so does the editor";
  EXPECT_FALSE(kept->GetFlags() & NXOBJ_WIZARD);
}

// The interfaces the wizard fetched are made as the gateway's sheet keeps
// them: an untouched OK of the gateway, every interface opened and OK'd,
// sends them to the server as the wizard did.
TEST_F(GatewayWizardOnServer, FetchedInterfacesAreSentAgainAsTheWizardMadeThem)
{
  EditWizardGateway(
      [&](NxDialogDriver &d) {
        d.Type(IDC_WIZ_NAME, "spoke-gw");
        d.Next();
        d.Click(IDC_WIZ_IP_GET);
        d.Next();
        d.Click(IDC_WIZ_IFS_GET);
        d.Finish();
      },
      [](NxDialogScript &s) {
        s.Expect(IDD_SERVER_OPERATION, UntilEnded);
        s.Expect(IDD_SERVER_OPERATION, UntilEnded);
      });
  // The interfaces of the gateway as the last save sent them.
  auto sentInterfaces = [&] {
    std::vector<std::string> out;
    std::vector<NxSet *> saves = Requests("modify-net-obj");
    NxSet *object = saves.empty() ? nullptr : saves.back()->Find(NxAtom("body"))->Find(NxAtom("object"));
    for (int i = 0; object && i < object->Count(); ++i)
      if (!strncmp(object->KeyAt(i).Text(), "if-", 3))
        out.push_back(std::string(object->KeyAt(i).Text()) + " " + OneLine(SetText(object->ValueAt(i))));
    for (NxSet *set : saves) nxset_release(set);
    return out;
  };
  std::vector<std::string> made = sentInterfaces();
  // Without this count the comparison at the end could pass on two empty lists.
  ASSERT_EQ(made.size(), 2u);
  // The wizard's own saves are cleared, so the second reading can find only what the OK of the
  // sheet sends.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  NxFrameDriver driver(app->GetMainFrame());
  OkedEdit edit = OkEveryWindowThroughManager([&] { return driver.Command(32816); }, "spoke-gw", false);
  ASSERT_TRUE(edit.opened);
  EXPECT_TRUE(edit.listed);
  EXPECT_GE(edit.captions.size(), 3u) << "the gateway's sheet and its two interfaces";
  EXPECT_EQ(edit.refused, std::vector<std::string>{});
  // Keys, order and contents must all agree, so an interface renumbered or given another attribute
  // by its sheet fails here.
  EXPECT_EQ(sentInterfaces(), made);
}

}  // namespace
