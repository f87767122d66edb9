// The action sheets in the running editor against the test management
// server: the start-up that fills the offered scheme tables, and an Encrypt
// action set on a rule, edited, saved and loaded again. The database offers
// every scheme (tests/fixtures/rulewright/vpndb over the bundled policy).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/nxedenc.h"
#include "common/nxmenuobj.h"
#include "nxset/nxset.h"
#include "platform/test/framedriver.h"
#include "rules/model/nxrule.h"
#include "rules/model/ruletab.h"
#include "rules/model/rulebase.h"
#include "rules/rulecolumns.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "vpn/actionschemes.h"
#include "vpn/res/rwactres.h"

namespace {

// Drives the whole editor through its windows against a test server that has every encryption
// scheme defined. The fixture adds the VPN database to the served policy, so a test must call
// ServePolicyAndConnect() after SetUp and before it looks at any table or view. The long test
// takes one action through menu, dialogs, save and reload. It checks the request the server
// received as well as the set read back, so a loss on either leg shows.
enum : UINT { kRefresh = 32877 };
const int kActionColumn = 4;

class ActionServerTest : public EditorServerFixture<AppFixture> {
protected:
  // The two files must be in the policy directory before ServePolicyAndConnect() runs, which is
  // why they are copied here. Copies already put there under the same names are overwritten.
  void SetUp() override
  {
    EditorServerFixture<AppFixture>::SetUp();
    for (const char *file : {"encrypt.nxs", "keys.nxs"})
      std::filesystem::copy_file(std::string(NX_FIXTURES "/rulewright/vpndb/") + file, policy + "/" + file,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  CNxRulesView *View() { return dynamic_cast<CNxRulesView *>(app->m_securityRuleView); }
  // The first rule's action, as its cell holds it.
  CNxObject *FirstAction()
  {
    CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
    CRuleCell *cell =
        base ? base->GetTab(0)->GetRule(0)->GetCell(View()->GetColumn(kActionColumn)->GetCellIndex()) : nullptr;
    return cell && cell->GetCount() > 0 ? cell->GetAt(0) : nullptr;
  }
  // An absent key reads as "<absent>", which keeps it apart from a key stored with an empty value.
  static std::string Attr(NxSet *set, const char *key)
  {
    NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
    return value ? value->Name().Text() : "<absent>";
  }
};

TEST_F(ActionServerTest, StartUpFillsBothOfferedTables)
{
  ServePolicyAndConnect();
  std::vector<std::string> schemes;
  for (int i = 0; i < GetOfferedEncryptionSchemeCount(); ++i)
    schemes.push_back(GetOfferedEncryptionSchemes()[i].schemeName);
  EXPECT_EQ(schemes, (std::vector<std::string>{"ISAKMP", "MANUAL", "SKIP", "NXZ"}));
  // The VPN tab's table follows the same methods.
  EXPECT_EQ(GetOfferedEncryptionMethodCount(), 4);
}

TEST_F(ActionServerTest, AnEncryptActionEditedAndSavedComesBackWithItsSettings)
{
  ServePolicyAndConnect();
  CNxRulesView *view = View();
  ASSERT_NE(view, nullptr);
  NxFrameDriver driver(app->GetMainFrame());
  CRect cell = view->GetCellRect(0, kActionColumn);
  // The action menu's Encrypt.
  UINT encrypt = 0;
  {
    // The first right-click only looks. The Encrypt entry gets its command id at run time, so the
    // callback finds it by the name of the object behind each item, and the second right-click
    // picks that id.
    NxPopupMenuScript menus;
    menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
      for (const NxMenuItemInfo &item : items)
        if (item.id >= ID_OBJMENU_FIRST && item.data &&
            std::string(reinterpret_cast<CNxObject *>(item.data)->GetName()) == "Encrypt")
          encrypt = item.id;
    });
    driver.RightClick(view, cell.CenterPoint());
  }
  ASSERT_NE(encrypt, 0u);
  {
    NxPopupMenuScript menus;
    menus.Pick(encrypt);
    driver.RightClick(view, cell.CenterPoint());
  }
  ASSERT_NE(FirstAction(), nullptr);
  ASSERT_TRUE(FirstAction()->IsKindOf(RUNTIME_CLASS(CNxEncryptMenuObj)));

  std::vector<std::string> listed;
  NxDialogScript script;
  // Both dialogs are scripted before the double-click because they are modal and run inside it.
  // Editing row 0, IKE, opens the second dialog while the first is still open.
  script.Expect("Encryption Properties", [&](NxDialogDriver &d) {
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ENC_SCHEMES));
    for (int i = 0; list && i < list->GetCount(); ++i)
      listed.push_back(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetSymbolInfo()->GetTypeName());
    d.Select(IDC_ENC_SCHEMES, 0);
    d.Click(IDC_ENC_EDIT);
    d.Click(IDOK);
  });
  script.Expect("IKE Properties", [&](NxDialogDriver &d) {
    auto *algorithms = dynamic_cast<CComboBox *>(d.Item(IDC_IKE_ENCRYPTION));
    d.Select(IDC_IKE_ENCRYPTION, algorithms->FindStringExact(-1, "3DES"));
    // A click toggles the box. The save below expects use_pfs to be true, so the box has to start
    // unchecked.
    d.Click(IDC_IKE_PFS);
    auto *gateways = dynamic_cast<CComboBox *>(d.Item(IDC_SCHEME_GATEWAY));
    for (int i = 0; i < gateways->GetCount(); ++i)
      if (std::string(reinterpret_cast<CNxObject *>(gateways->GetItemData(i))->GetName()) == "corp-gw")
        d.Select(IDC_SCHEME_GATEWAY, i);
    d.Click(IDOK);
  });
  driver.DoubleClick(view, cell.CenterPoint());
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(listed, (std::vector<std::string>{"IKE", "Manual IPSEC", "SKIP", "NXZ"}));
  EXPECT_TRUE(app->GetRulesDoc()->IsModified());

  // Forgets the requests made while connecting and editing, so the single store-rules found below
  // belongs to this save.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  std::vector<NxSet *> stored = Requests("store-rules");
  ASSERT_EQ(stored.size(), 1u);
  std::string text = nxset_to_string(nullptr, 0, stored[0]);
  // The sets from Requests() are the caller's to release, once their text has been taken.
  for (NxSet *s : stored)
    nxset_release(s);
  // The transform and the integrity method were not touched in the dialog. They are expected here
  // because OK stores the page's defaults along with the edited fields.
  for (const char *expected : {"scheme (ISAKMP)", "isakmp.encryption (3DES)", "isakmp.use_pfs (true)",
                               "isakmp.gateway (corp-gw)", "isakmp.transform (ESP)", "isakmp.data.integrity (MD5)"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;

  // Read again from the server, the action has them.
  app->GetMainFrame()->m_reloadPending = 1;
  ASSERT_TRUE(driver.Command(kRefresh));
  ASSERT_TRUE(app->GetRulesDoc()->IsLoaded());
  CNxObject *action = FirstAction();
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->IsKindOf(RUNTIME_CLASS(CNxEncryptMenuObj)));
  EXPECT_EQ(Attr(action->GetSet(), "scheme"), "ISAKMP");
  EXPECT_EQ(Attr(action->GetSet(), "isakmp.encryption"), "3DES");
  EXPECT_EQ(Attr(action->GetSet(), "isakmp.gateway"), "corp-gw");
  EXPECT_EQ(Attr(action->GetSet(), "isakmp.use_pfs"), "true");
}

}  // namespace
