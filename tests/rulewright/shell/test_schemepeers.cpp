// A gateway that a rule's Encrypt action names as its IKE peer, in the policy
// with every kind of reference (tests/fixtures/everyref: rule 6 encrypts to
// ike-peer, rule 3 to peer-host, a host that runs no IKE). Switching IKE off
// on the gateway's VPN tab asks first and names the rule (Where Used), as a
// removal does; switched off, the rule's IKE page still shows the peer it
// stores and takes OK. Making the gateway a cluster member, which drops its
// key managers, asks the same. On the local files and against the test server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxprop.h"
#include "netobj/res/rwhostres.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/removeobjdlg.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/everyreffixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/sheettab.h"
#include "tests/support/filetext.h"
#include "vpn/res/rwactres.h"

namespace schemepeers {

const char kPeerInRules[] =
    "This object is the Allowed Peer Gateway of this encryption method in at least one rule.\nAre you sure you want "
    "to remove the encryption defined ?";
const int kActionColumn = 4;

class SchemePeerTest : public EveryRefFixture<bool> {
protected:
  void Start()
  {
    ASSERT_NO_FATAL_FAILURE(StartOnServerOrFiles(GetParam()));
    ShowMainFrame();
  }
  // The VPN tab's row of the IKE scheme.
  static int IkeRow(NxDialogDriver &d)
  {
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_VPN_SCHEMES));
    for (int i = 0; list && i < list->GetCount(); ++i)
      if (std::string(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetSymbolInfo()->GetTypeName()) == "IKE")
        return i;
    return -1;
  }
  static bool Checked(NxDialogDriver &d, int row)
  {
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_VPN_SCHEMES));
    return list && (static_cast<CNxObject *>(list->GetItemDataPtr(row))->GetFlags() & NXOBJ_CHECKED);
  }
  // What the question over the gateway's sheet said and listed.
  struct PeerQuestion {
    CString message;
    bool asked = false;
    std::vector<std::string> rulesListed;  // Where Used's rule base and rule number
  };
  // The question answered No once Where Used has listed the rules, then
  // Yes when it is asked again.
  static void ExpectPeerQuestionNoThenYes(NxDialogScript &script, PeerQuestion &question)
  {
    script.Expect(IDD_REMOVE_OBJECT, [&question](NxDialogDriver &d) {
      question.message = d.Text(IDC_REMOVE_MESSAGE);
      question.asked = d.Visible(IDC_REMOVE_YES) && d.Visible(IDC_REMOVE_NO);
      NxUiDriver ui(d.Window());
      ui.Click(IDC_REMOVE_WHERE_USED);
      ui.Click(IDC_REMOVE_NO);
    });
    script.Expect(IDD_OBJECT_OCCURRENCES, [&question](NxDialogDriver &d) {
      auto *rules = dynamic_cast<CListCtrl *>(d.Item(IDC_OCCUR_RULES));
      ASSERT_NE(rules, nullptr);
      for (int i = 0; i < rules->GetItemCount(); ++i)
        question.rulesListed.push_back(std::string(rules->GetItemText(i, 1).GetString()) + " " +
                                       rules->GetItemText(i, 3).GetString());
      NxUiDriver(d.Window()).Click(IDC_REMOVE_CLOSE);
    });
    script.Expect(IDD_REMOVE_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_REMOVE_YES); });
  }
  // The set the sheet's pages edit.
  static NxSet *WorkingSet(NxDialogDriver &d)
  {
    auto *page = dynamic_cast<CNxPropertyPage *>(d.Sheet() ? d.Sheet()->GetActivePage() : nullptr);
    return page ? page->set : nullptr;
  }
  static void ExpectAskedNamingTheRule(const PeerQuestion &question)
  {
    EXPECT_EQ(std::string(question.message), kPeerInRules);
    EXPECT_TRUE(question.asked);
    EXPECT_EQ(question.rulesListed, (std::vector<std::string>{"Standard 6"}));
  }
  CNxRulesView *Grid()
  {
    auto *grid = dynamic_cast<CNxRulesView *>(GetMainTabView()->GetViewAt(0));
    EXPECT_NE(grid, nullptr);
    return grid;
  }
  // The rule's action double-clicked, the IKE scheme edited: the peer its
  // IKE page shows, and whether the page's OK closed it.
  void ReadIkePeer(int row, std::string &peer, bool &closed)
  {
    CNxRulesView *grid = Grid();
    ASSERT_NE(grid, nullptr);
    NxDialogScript script;
    script.Expect("Encryption Properties", [](NxDialogDriver &d) {
      d.Select(IDC_ENC_SCHEMES, 0);
      NxUiDriver ui(d.Window());
      ui.Click(IDC_ENC_EDIT);
      ui.Click(IDCANCEL);
    });
    script.Expect("IKE Properties", [&](NxDialogDriver &d) {
      auto *gateways = dynamic_cast<CComboBox *>(d.Item(IDC_SCHEME_GATEWAY));
      ASSERT_NE(gateways, nullptr);
      int at = gateways->GetCurSel();
      peer = at >= 0 ? reinterpret_cast<CNxObject *>(gateways->GetItemData(at))->GetName() : "";
      NxUiDriver(d.Window()).Click(IDOK);
      closed = !d.IsOpen();
      if (!closed)
        d.Click(IDCANCEL);
    });
    CRect cell = grid->GetCellRect(row, kActionColumn);
    NxUiDriver(app->GetMainFrame()).DoubleClick(grid, cell.CenterPoint());
    NxUiDriver::Settle();
    EXPECT_EQ(script.Remaining(), 0u);
  }
};

TEST_P(SchemePeerTest, SwitchingIkeOffNamesTheRuleAndTheRuleKeepsItsPeer)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NE(nxtest::FileText(stored + "/rules.nxs").find(":isakmp.gateway (ike-peer)"), std::string::npos);
  CNxRulesView *grid = Grid();
  ASSERT_NE(grid, nullptr);
  const int rule = 5;  // the sixth, "Traffic to the IKE peer is encrypted"

  // The gateway's VPN tab: IKE unchecked, answered No, then Yes; OK.
  PeerQuestion question;
  bool keptOnNo = false, goneOnYes = false;
  {
    NxDialogScript script;
    PickInManager("ike-peer", IDC_ADDOBJ_EDIT, script);
    script.Expect(std::string("Workstation Properties"), [&](NxDialogDriver &d) {
      ASSERT_NO_FATAL_FAILURE(ClickSheetTab(d, "VPN"));
      int ike = IkeRow(d);
      ASSERT_GE(ike, 0);
      ASSERT_TRUE(Checked(d, ike));
      d.ClickItem(IDC_VPN_SCHEMES, ike, 5);
      NxUiDriver::Settle();
      keptOnNo = Checked(d, ike);
      d.ClickItem(IDC_VPN_SCHEMES, ike, 5);
      NxUiDriver::Settle();
      goneOnYes = !Checked(d, ike);
      NxUiDriver(d.Window()).Click(IDOK);
      EXPECT_FALSE(d.IsOpen());
    });
    ExpectPeerQuestionNoThenYes(script, question);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ExpectAskedNamingTheRule(question);
  EXPECT_TRUE(keptOnNo);
  EXPECT_TRUE(goneOnYes);
  CNxObject *gateway = app->GetStore()->FindObject("ike-peer");
  ASSERT_NE(gateway, nullptr);
  EXPECT_FALSE(HasAttr(gateway->GetSet(), NxAtom("isakmpkeymanager")));

  // The rule's IKE page shows the peer it stores and takes OK, as does the
  // rule whose peer never ran IKE.
  for (int row : {rule, 2}) {
    SCOPED_TRACE(row);
    std::string peer;
    bool closed = false;
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(ReadIkePeer(row, peer, closed));
    EXPECT_EQ(peer, row == rule ? "ike-peer" : "peer-host");
    EXPECT_TRUE(closed) << "OK refused";
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  }

  // Saved, the rule still names its peer, and the gateway runs no IKE.
  NxUiDriver(app->GetMainFrame()).Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_NE(nxtest::FileText(stored + "/rules.nxs").find(":isakmp.gateway (ike-peer)"), std::string::npos);
  const std::string objects = nxtest::FileText(stored + "/objects.nxs");
  const size_t at = objects.find("(ike-peer\n");
  ASSERT_NE(at, std::string::npos);
  const std::string entry = objects.substr(at, objects.find("\n\t\t)", at) - at);
  EXPECT_EQ(entry.find("isakmpkeymanager"), std::string::npos) << entry;
}

// A gateway no rule names as its IKE peer is asked the plain question.
TEST_P(SchemePeerTest, AGatewayNoRuleNamesAsPeerIsAskedThePlainQuestion)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  boxes.Answer(IDNO);
  NxDialogScript script;
  PickInManager("branch-gw", IDC_ADDOBJ_EDIT, script);
  bool kept = false;
  script.Expect(std::string("Workstation Properties"), [&](NxDialogDriver &d) {
    ASSERT_NO_FATAL_FAILURE(ClickSheetTab(d, "VPN"));
    int ike = IkeRow(d);
    ASSERT_GE(ike, 0);
    d.ClickItem(IDC_VPN_SCHEMES, ike, 5);
    NxUiDriver::Settle();
    kept = Checked(d, ike);
    NxUiDriver(d.Window()).Click(IDCANCEL);
  });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Are you sure you want to remove the encryption defined ?");
  EXPECT_TRUE(kept);
}

// Joining a cluster drops the gateway's key managers: the same question,
// naming the rule; No leaves the machine out of the cluster with its IKE,
// Yes makes it a member without.
TEST_P(SchemePeerTest, MakingThePeerAClusterMemberNamesTheRule)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  PeerQuestion question;
  bool outOnNo = false, keptOnNo = false, memberOnYes = false, goneOnYes = false, closed = false;
  {
    NxDialogScript script;
    PickInManager("ike-peer", IDC_ADDOBJ_EDIT, script);
    script.Expect(std::string("Workstation Properties"), [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      NxSet *working = WorkingSet(d);
      ASSERT_NE(working, nullptr);
      ui.Click(IDC_HOST_FIREWALL);  // a member runs the firewall module
      ui.Click(IDC_HOST_EXTERNAL);  // the partner's gateway stays outside, as stored
      ASSERT_TRUE(d.Enabled(IDC_HOST_MEMBER));
      ui.Click(IDC_HOST_MEMBER);
      NxUiDriver::Settle();
      outOnNo = d.Check(IDC_HOST_MEMBER) == BST_UNCHECKED && !d.Enabled(IDC_HOST_CLUSTER);
      keptOnNo = HasAttr(working, NxAtom("isakmpkeymanager"));
      ui.Click(IDC_HOST_MEMBER);
      NxUiDriver::Settle();
      memberOnYes = d.Check(IDC_HOST_MEMBER) == BST_CHECKED;
      goneOnYes = !HasAttr(working, NxAtom("isakmpkeymanager"));
      EXPECT_TRUE(ui.PickComboItem(IDC_HOST_CLUSTER, "gw-cluster"));
      ui.Click(IDOK);
      closed = !d.IsOpen();
      if (!closed)
        ui.Click(IDCANCEL);
    });
    ExpectPeerQuestionNoThenYes(script, question);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ExpectAskedNamingTheRule(question);
  EXPECT_TRUE(outOnNo);
  EXPECT_TRUE(keptOnNo);
  EXPECT_TRUE(memberOnYes);
  EXPECT_TRUE(goneOnYes);
  EXPECT_TRUE(closed);
  CNxObject *gateway = app->GetStore()->FindObject("ike-peer");
  ASSERT_NE(gateway, nullptr);
  EXPECT_STREQ(GetAttrString(gateway->GetSet(), NxAtom("cluster_member")), "true");
  EXPECT_FALSE(HasAttr(gateway->GetSet(), NxAtom("isakmpkeymanager")));
}

INSTANTIATE_TEST_SUITE_P(Modes, SchemePeerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "AgainstTheServer" : "OnTheLocalFiles");
                         });

}  // namespace schemepeers
