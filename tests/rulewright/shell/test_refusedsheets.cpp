// A gateway's sheet whose OK the server refuses, as a person meets it against
// the test server: what the OK did beyond the gateway itself (the bandwidth
// and compression rules following a renamed interface, the peers' shared
// secrets) is taken back when the person then cancels, and a refused peer
// makes the OK a refused one.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/test/uidriver.h"
#include "rules/rulesdoc.h"
#include "shell/res/rwres.h"
#include "vpn/res/rwsecretres.h"
#include "tests/support/filetext.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/ikesecret.h"
#include "tests/rulewright/support/interfacerow.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

const char *const kGatewayLocked = "rule subject=modify-net-obj status=error code=7 errtext=object%20locked";

class RefusedSheetTest : public EditorServerFixture<AppFixture> {
protected:
  std::string served;
  void SetUp() override
  {
    EditorServerFixture<AppFixture>::SetUp();
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    boxes.AllowUnscriptedOk(true);
  }
  std::string ServedFile(const char *name) { return nxtest::FileText(served + "/" + name); }
  CNxObject *NetObject(const char *name) { return app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(name); }
  std::string SetText(CNxObject *object) { return object ? nxset_to_string(nullptr, 0, object->GetSet()) : ""; }
};

// corp-gw's eth0 renamed eth9 in its sheet, whose OK the server refuses;
// the sheet opens again and the person cancels. The Office bandwidth rule
// and the first compression rule are installed on corp-gw's eth0: they
// still are, here and, after a Save, in the server's files.
TEST_F(RefusedSheetTest, ARefusedRenameOfAnInterfaceLeavesItsRulesAsTheyWere)
{
  CNxObject *gateway = NetObject("corp-gw");
  ASSERT_NE(gateway, nullptr);
  ASSERT_TRUE(gateway->Fetch());
  const std::string was = SetText(gateway);
  const std::string marks = Marks();
  ASSERT_NE(ServedFile("qdrules.nxs").find(":interface (eth0)"), std::string::npos);
  ASSERT_NE(ServedFile("cmprules.nxs").find(":interface (eth0)"), std::string::npos);
  ASSERT_EQ("ok", server->Command(kGatewayLocked));
  int sheets = 0;
  std::vector<std::string> reopenedWith;
  NxFrameDriver frame(app->GetMainFrame());
  ASSERT_TRUE(EditThroughManager(
      frame, kManageNetworkObjects, "corp-gw", "Workstation Properties",
      [&](NxDialogDriver &d) {
        ++sheets;
        PickSheetTab(d, "Interfaces");
        d.ClickListItem(IDC_IFTAB_LIST, InterfaceRow(d, "eth0"));
        d.Click(IDC_IFTAB_EDIT);
        d.Click(IDOK);
      },
      [&](NxDialogScript &script) {
        script.Expect("Interface Properties", [](NxDialogDriver &d) {
          NxUiDriver ui(d.Window());
          ui.KeyIn(IDC_IFGEN_NAME, 'A', MK_CONTROL);
          ui.Type("eth9");
          ui.Click(IDOK);
        });
        script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
          ++sheets;
          PickSheetTab(d, "Interfaces");
          reopenedWith.push_back(InterfaceRow(d, "eth9") >= 0 ? "eth9" : "no eth9");
          NxUiDriver(d.Window()).Click(IDCANCEL);
        });
      }));
  EXPECT_EQ(sheets, 2);
  EXPECT_EQ(reopenedWith, std::vector<std::string>{"eth9"}) << "the sheet again, with what was typed";
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Saving corp-gw was refused by the server:\n\nobject locked");
  EXPECT_EQ(SetText(NetObject("corp-gw")), was);
  EXPECT_EQ(Marks(), marks) << "nothing of the refused sheet is unsaved work";

  ASSERT_EQ("ok", server->Command("clear-rules"));
  ASSERT_TRUE(frame.Command(ID_FILE_SAVE));
  for (const char *file : {"qdrules.nxs", "cmprules.nxs"}) {
    SCOPED_TRACE(file);
    const std::string text = ServedFile(file);
    EXPECT_EQ(text.find("eth9"), std::string::npos);
    EXPECT_NE(text.find(":interface (eth0)"), std::string::npos);
  }
}

// corp-gw's VPN tab: IKE, Edit; Pre-Shared Secret, Edit Secrets; branch-gw
// given a secret; OK, OK, and the sheet's OK. The server takes the secret
// and refuses one of the two updates that follow (skip: how many of them it
// takes first): branch-gw's, which would name corp-gw, or corp-gw's own.
// Either way the OK is refused: one box naming what was refused, the sheet
// again; and Cancel leaves no pair half made, here or on the server.
TEST_F(RefusedSheetTest, ASecretWhosePairIsRefusedLeavesNoHalfPair)
{
  struct Case {
    const char *what;
    int skip;
    const char *box;
  } cases[] = {
      {"the peer's update refused", 0,
       "The server refused the update of branch-gw, which shares the secret:\n\nobject locked"},
      {"the gateway's own update refused", 1, "Saving corp-gw was refused by the server:\n\nobject locked"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxObject *gateway = NetObject("corp-gw");
    CNxObject *peer = NetObject("branch-gw");
    ASSERT_NE(gateway, nullptr);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(gateway->Fetch());
    ASSERT_TRUE(peer->Fetch());
    const std::string gatewayWas = SetText(gateway), peerWas = SetText(peer);
    const std::string marks = Marks();
    ASSERT_EQ(ServedFile("objects.nxs").find("isakmpsharedkey"), std::string::npos);
    ASSERT_EQ("ok", server->Command(std::string(kGatewayLocked) + " skip=" + std::to_string(c.skip)));
    boxes.Clear();
    int sheets = 0;
    std::vector<std::string> boxesAtReopen;
    NxFrameDriver frame(app->GetMainFrame());
    ASSERT_TRUE(EditThroughManager(
        frame, kManageNetworkObjects, "corp-gw", "Workstation Properties",
        [&](NxDialogDriver &d) {
          ++sheets;
          EditIkeFromVpnTab(d);
        },
        [&](NxDialogScript &script) {
          script.Expect("IKE Properties", EditPresharedSecrets);
          script.Expect(IDD_SHARED_SECRETS, [](NxDialogDriver &d) {
            const int row = SharedSecretRow(d, "branch-gw");
            ASSERT_GE(row, 0);
            TypeSharedSecret(d, row, "corp-branch-9");
          });
          script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
            ++sheets;
            for (const auto &box : boxes.Shown())
              boxesAtReopen.push_back(box.text);
            NxUiDriver(d.Window()).Click(IDCANCEL);
          });
        }));
    EXPECT_EQ(sheets, 2) << "the sheet opens again";
    EXPECT_EQ(boxesAtReopen, std::vector<std::string>{c.box});
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(SetText(NetObject("corp-gw")), gatewayWas);
    EXPECT_EQ(SetText(NetObject("branch-gw")), peerWas);
    EXPECT_EQ(Marks(), marks);
    // The server holds no secret of the pair, and neither side names the
    // other.
    EXPECT_EQ(ServedFile("ikesecrets.nxs").find("corp-branch-9"), std::string::npos);
    EXPECT_EQ(ServedFile("objects.nxs").find("isakmpsharedkey"), std::string::npos);
    ASSERT_EQ("ok", server->Command("clear-rules"));
  }
}

// The peer's update refused, and the sheet that opens again given OK as it
// stands once the server takes updates: the secret typed before goes, and
// the pair stands whole, on the server as here.
TEST_F(RefusedSheetTest, ASecretWhosePeerWasRefusedGoesWithTheNextOk)
{
  ASSERT_EQ("ok", server->Command(kGatewayLocked));
  int sheets = 0;
  NxFrameDriver frame(app->GetMainFrame());
  ASSERT_TRUE(EditThroughManager(
      frame, kManageNetworkObjects, "corp-gw", "Workstation Properties",
      [&](NxDialogDriver &d) {
        ++sheets;
        EditIkeFromVpnTab(d);
      },
      [&](NxDialogScript &script) {
        script.Expect("IKE Properties", EditPresharedSecrets);
        script.Expect(IDD_SHARED_SECRETS, [](NxDialogDriver &d) {
          TypeSharedSecret(d, SharedSecretRow(d, "branch-gw"), "corp-branch-9");
        });
        script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
          ++sheets;
          NxUiDriver(d.Window()).Click(IDOK);
        });
      }));
  EXPECT_EQ(sheets, 2);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(ServedFile("ikesecrets.nxs").find("corp-branch-9"), std::string::npos) << "the pair's secret";
  for (const auto &[side, other] : {std::pair<const char *, const char *>{"corp-gw", "branch-gw"},
                                    std::pair<const char *, const char *>{"branch-gw", "corp-gw"}}) {
    SCOPED_TRACE(side);
    NxSet *list = NetObject(side)->GetSet()->Find(NxAtom("isakmpsharedkey"));
    bool names = false;
    for (int i = 0; list && i < list->Count(); ++i)
      names = names || !strcmp(list->ValueAt(i)->Name().Text(), other);
    EXPECT_TRUE(names);
    EXPECT_EQ(NetObject(side)->GetSet()->Find(NxAtom("_secrets")), nullptr);
  }
  const std::string objects = ServedFile("objects.nxs");
  EXPECT_NE(objects.find("isakmpsharedkey"), std::string::npos);
}

}  // namespace
