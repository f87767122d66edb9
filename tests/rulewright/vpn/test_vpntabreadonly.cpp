// The VPN tab of an editor that may read but not write the policy (a second
// editor while another holds the lock): everything is shown, the schemes can
// be chosen and viewed, and nothing that changes the gateway can be touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "netobj/res/rwhostres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgqueue.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

class VpnTabReadOnly : public EditorServerFixture<AppFixture> {
protected:
  // Another editor holds the lock: this one is granted the read-only word.
  void StartReadOnly()
  {
    ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok ", 0));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    ASSERT_EQ("ok", server->Command("rule subject=lock-database body=(body :granted-permissions (1240))"));
    boxes.AllowUnscriptedOk(true);  // the note that the permissions were reduced
    ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    boxes.AllowUnscriptedOk(false);
    boxes.Clear();
    ASSERT_EQ(0x1240u, app->GetStore()->GetPermissions());
  }
  static void OnVpn(NxDialogDriver &d)
  {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      if (d.Sheet()->GetPage(i)->GetCaption() == "VPN")
        d.SelectTab(i);
  }
  static int Row(NxDialogDriver &d, const char *scheme)
  {
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_VPN_SCHEMES));
    for (int i = 0; list && i < list->GetCount(); ++i)
      if (std::string(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetSymbolInfo()->GetTypeName()) == scheme)
        return i;
    ADD_FAILURE() << "no scheme " << scheme;
    return -1;
  }
};

TEST_F(VpnTabReadOnly, EditBecomesViewAndOnlyTheSchemesStayUsable)
{
  StartReadOnly();
  NxSet *before = nxset_copy(GetObjectStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw")->GetSet(), -1);
  std::string before_text = nxset_to_string(nullptr, 0, before);
  nxset_release(before);
  int viewed = 0;
  NxFrameDriver frame(app->GetMainFrame());
  EXPECT_TRUE(EditThroughManager(
      frame, kManageNetworkObjects, "corp-gw", "Workstation Properties",
      [&](NxDialogDriver &d) {
        OnVpn(d);
        // What a person may use to look: the list and View.
        EXPECT_EQ(d.Text(IDC_VPN_EDIT), "&View");
        EXPECT_TRUE(d.Enabled(IDC_VPN_SCHEMES));
        EXPECT_TRUE(d.Enabled(IDC_VPN_EDIT));
        EXPECT_TRUE(d.Visible(IDC_VPN_SCHEMES));
        // What changes the gateway: all disabled, though shown with its values.
        for (int id : {int(IDC_VPN_DOMAIN_DISABLED), int(IDC_VPN_DOMAIN_VALID), int(IDC_VPN_DOMAIN_OTHER),
                       int(IDC_VPN_DOMAIN_COMBO), int(IDC_VPN_EXPORTABLE), int(IDC_VPN_LOGGING), int(IDC_VPN_BACKUP),
                       int(IDC_VPN_BACKUP_COMBO)}) {
          SCOPED_TRACE(id);
          EXPECT_FALSE(d.Enabled(id));
        }
        EXPECT_EQ(d.Check(IDC_VPN_DOMAIN_OTHER), BST_CHECKED);
        EXPECT_EQ(d.Text(IDC_VPN_DOMAIN_COMBO), "corp-lan");
        // Each scheme is chosen in the list and viewed.
        int ike = Row(d, "IKE"), nxz = Row(d, "NXZ");
        ASSERT_GE(ike, 0);
        ASSERT_GE(nxz, 0);
        d.Select(IDC_VPN_SCHEMES, ike);
        EXPECT_EQ(d.CurSel(IDC_VPN_SCHEMES), ike);
        EXPECT_TRUE(d.Enabled(IDC_VPN_EDIT));
        d.Click(IDC_VPN_EDIT);
        d.Select(IDC_VPN_SCHEMES, nxz);
        EXPECT_TRUE(d.Enabled(IDC_VPN_EDIT));
        d.Click(IDC_VPN_EDIT);
        // Going to another tab and back keeps it so.
        d.SelectTab(0);
        OnVpn(d);
        EXPECT_EQ(d.Text(IDC_VPN_EDIT), "&View");
        EXPECT_TRUE(d.Enabled(IDC_VPN_SCHEMES));
        EXPECT_TRUE(d.Enabled(IDC_VPN_EDIT));
        EXPECT_FALSE(d.Enabled(IDC_VPN_DOMAIN_OTHER));
        EXPECT_FALSE(d.Enabled(IDC_VPN_EXPORTABLE));
        d.Click(IDCANCEL);
      },
      [&](NxDialogScript &script) {
        script.Expect("IKE Properties", [&](NxDialogDriver &d) {
          ++viewed;
          d.Click(IDCANCEL);
        });
        script.Expect("NXZ Properties", [&](NxDialogDriver &d) {
          ++viewed;
          d.Click(IDCANCEL);
        });
      }));
  EXPECT_EQ(viewed, 2);
  NxSet *after = GetObjectStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw")->GetSet();
  EXPECT_EQ(before_text, nxset_to_string(nullptr, 0, after));
}

}  // namespace
