// The Properties sheet as Policy > Properties runs it: which pages it shows,
// the working copy that OK makes the properties and Cancel drops, the
// read-only sheet of global mode and of a user without Read/Write, and the
// local save that writes the new properties.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/test/framedriver.h"
#include "props/proppages.h"
#include "props/res/rwpropsres.h"
#include "rules/editormode.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "shell/appconf.h"
#include "tests/rulewright/props/propsfixture.h"

namespace {

class PropertiesSheet : public PropsTest {
protected:
  void SetUp() override
  {
    PropsTest::SetUp();
    ASSERT_TRUE(StartLocal());
    WithoutClusters();
  }
  void TearDown() override
  {
    RwSetTrafficControlPageMaker(nullptr);
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
    PropsTest::TearDown();
  }
};

// A stand-in for the page the traffic-control area will install.
class SlotPage : public CNxPropertyPage {
public:
  SlotPage() : CNxPropertyPage(IDD_PROP_SERVICES) {}
};
CNxPropertyPage *MakeSlotPage() { return new SlotPage; }

TEST_F(PropertiesSheet, PagesFollowTheModeThePolicyKindsAndTheEncryptionMethods)
{
  const std::vector<UINT> security = {IDD_PROP_SECURITY,   IDD_PROP_SERVICES, IDD_PROP_LOGGING,  IDD_PROP_SECSERVERS,
                                      IDD_PROP_AUTHFILES,  IDD_PROP_OPENSHIELD, IDD_PROP_LDAP,   IDD_PROP_ENCRYPTION,
                                      IDD_PROP_LOADSTEER,  IDD_PROP_HA,       IDD_PROP_IPPOOL,   IDD_PROP_ROUTERS,
                                      IDD_PROP_DESKTOP};
  std::vector<UINT> noEncryption = security;
  noEncryption.erase(noEncryption.begin() + 7);
  std::vector<UINT> withSlot = security;
  withSlot.insert(withSlot.begin() + 1, RW_TRAFFIC_CONTROL_PAGE);
  struct Case {
    const char *name;
    unsigned mode;
    int sec, bw, cmp;
    bool slot;
    bool methods;
    std::vector<UINT> pages;
  } cases[] = {
      {"standard", RW_MODE_STANDARD, 1, 1, 1, false, true, security},
      {"no encryption methods", RW_MODE_STANDARD, 1, 1, 1, false, false, noEncryption},
      {"no full properties (router mode)", RW_MODE_ROUTERS, 1, 1, 1, true, true, {}},
      {"security only", RW_MODE_STANDARD, 1, 0, 0, true, true, security},
      {"bandwidth only, slot empty", RW_MODE_STANDARD, 0, 1, 0, false, true, {}},
      {"compression only, slot filled", RW_MODE_STANDARD, 0, 0, 1, true, true, {RW_TRAFFIC_CONTROL_PAGE}},
      {"every kind, slot filled", RW_MODE_STANDARD, 1, 1, 1, true, true, withSlot},
      {"VLAN mode", RW_MODE_VLAN, 1, 1, 1, true, true, {}},
  };
  NxSet *methods = nxset_addref(app->GetStore()->GetEncryptionMethods());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    app->GetStore()->SetEncryptionMethods(c.methods ? methods : nullptr);
    ASSERT_TRUE(app->GetAppConf().SetMode(c.mode));
    g_bSecurityPolicy = c.sec;
    g_bBandwidthPolicy = c.bw;
    g_bCompressionPolicy = c.cmp;
    RwSetTrafficControlPageMaker(c.slot ? MakeSlotPage : nullptr);
    EXPECT_EQ(RwPolicyPropertiesPages(), c.pages);
    NxFrameDriver driver(app->GetMainFrame());
    EXPECT_EQ(driver.UpdateState(kPropertiesCommand).enabled, !c.pages.empty()) << "no pages, no sheet";
  }
  app->GetStore()->SetEncryptionMethods(methods);
  nxset_release(methods);
}

// The slot's page takes the second place and is handed the working copy.
TEST_F(PropertiesSheet, TheTrafficControlSlotIsTheSecondTab)
{
  RwSetTrafficControlPageMaker(MakeSlotPage);
  std::vector<std::string> tabs;
  bool sharedCopy = false;
  RunSheet([&](NxDialogDriver &d) {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      tabs.push_back(d.Sheet()->GetPage(i)->GetCaption().GetString());
    auto *first = dynamic_cast<CNxPropertyPage *>(d.Sheet()->GetPage(0));
    auto *slot = dynamic_cast<CNxPropertyPage *>(d.Sheet()->GetPage(1));
    sharedCopy = first && slot && first->set && first->set == slot->set && first->set != Props();
    d.Click(IDCANCEL);
  });
  ASSERT_GE(tabs.size(), 3u);
  EXPECT_EQ(tabs[0], "Security Policy");
  EXPECT_EQ(tabs[1], "Services") << "the stand-in page's caption";
  EXPECT_EQ(tabs[2], "Services");
  EXPECT_TRUE(sharedCopy);
}

// With no encryption methods the logging boxes of the encryption are hidden.
TEST_F(PropertiesSheet, WithoutEncryptionMethodsTheEncryptionLoggingBoxesAreHidden)
{
  struct Case {
    bool methods;
    bool shown;
  } cases[] = {{true, true}, {false, false}};
  NxSet *methods = nxset_addref(app->GetStore()->GetEncryptionMethods());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.methods);
    app->GetStore()->SetEncryptionMethods(c.methods ? methods : nullptr);
    SetProp("isakmp_logging", "true");
    bool ike = !c.shown, kernel = !c.shown;
    RunSheet([&](NxDialogDriver &d) {
      SelectPage(d, IDD_PROP_LOGGING);
      ike = d.Visible(IDC_LOG_IKE);
      kernel = d.Visible(IDC_LOG_KERNEL);
      d.Click(IDOK);
    });
    EXPECT_EQ(ike, c.shown);
    EXPECT_EQ(kernel, c.shown);
    EXPECT_EQ(Prop("isakmp_logging"), "true") << "a hidden box writes nothing";
  }
  nxset_release(methods);
}

// OK at once, without visiting another page: only the first page's keys
// change, each written back as its control shows it.
TEST_F(PropertiesSheet, OkAtOnceWritesOnlyTheFirstPagesKeys)
{
  ClearProps();
  SetProp("rpcenable", "maybe");
  RunSheet([](NxDialogDriver &d) { d.Click(IDOK); });
  const RwPropTable &first = kRwSecurityPolicyBindings;
  for (int i = 0; i < first.count; ++i)
    EXPECT_EQ(Prop(first.rows[i].key), first.rows[i].absentSaves) << first.rows[i].key;
  EXPECT_EQ(Props()->Count(), first.count + 1) << "no other page wrote anything";
  EXPECT_EQ(Prop("rpcenable"), "maybe");
  EXPECT_EQ(Prop("nx1enable_p"), "first");
}

TEST_F(PropertiesSheet, CancelLeavesThePropertiesAsTheyWere)
{
  NxSet *before = Props();
  std::string tcp = Prop("tcptimeout");
  RunSheet([](NxDialogDriver &d) {
    d.Type(IDC_SEC_TCP_TIMEOUT, "7200");
    d.Click(IDC_SEC_RIP);
    SelectPage(d, IDD_PROP_SERVICES);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(Props(), before);
  EXPECT_EQ(Prop("tcptimeout"), tcp);
  EXPECT_EQ(Prop("rip"), "false");
  EXPECT_FALSE(app->GetStore()->IsObjectsModified());
  // The title bar's close button is Cancel too.
  RunSheet([](NxDialogDriver &d) {
    d.Type(IDC_SEC_TCP_TIMEOUT, "7200");
    d.CloseBox();
  });
  EXPECT_EQ(Prop("tcptimeout"), tcp);
}

// Locally OK marks the policy modified; Save writes objects.nxs with the
// new properties and a new editor reads them back.
TEST_F(PropertiesSheet, LocallyTheNextSaveWritesTheProperties)
{
  RunSheet([](NxDialogDriver &d) {
    d.Type(IDC_SEC_TCP_TIMEOUT, "7200");
    SelectPage(d, IDD_PROP_SERVICES);
    d.Click(IDC_SRV_RSHSTDERR);
    d.Click(IDOK);
  });
  EXPECT_EQ(Prop("tcptimeout"), "7200");
  EXPECT_EQ(Prop("rshstderr"), "true");
  EXPECT_TRUE(app->GetStore()->IsObjectsModified());
  EXPECT_TRUE(app->GetRulesDoc()->IsModified());
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  app.reset();
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(Prop("tcptimeout"), "7200");
  EXPECT_EQ(Prop("rshstderr"), "true");
}

// Global mode shows the sheet read-only to a writer, and the permission word
// is the same after OK and after Cancel.
TEST_F(PropertiesSheet, GlobalModeIsReadOnlyAndGivesThePermissionWordBack)
{
  DWORD word = app->GetStore()->GetPermissions();
  ASSERT_TRUE(word & RW_PROPERTIES_PERMISSION);
  app->m_globalMode = 1;
  for (int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button);
    bool edit = true, check = true, ok = true;
    RunSheet([&](NxDialogDriver &d) {
      edit = d.Enabled(IDC_SEC_TCP_TIMEOUT);
      check = d.Enabled(IDC_SEC_RIP);
      ok = d.Enabled(IDOK);
      SelectPage(d, IDD_PROP_OPENSHIELD);
      check = check || d.Enabled(IDC_SYN_NONE);
      // OK is greyed: the title bar ends the sheet.
      if (button == IDOK)
        d.Click(IDOK);
      if (d.IsOpen())
        d.Click(IDCANCEL);
    });
    EXPECT_FALSE(edit);
    EXPECT_FALSE(check);
    EXPECT_FALSE(ok);
    EXPECT_EQ(app->GetStore()->GetPermissions(), word);
  }
  app->m_globalMode = 0;
}

// A reader without Read/Write sees every control greyed and cannot commit.
TEST_F(PropertiesSheet, WithoutReadWriteEveryControlIsGreyedAndOkToo)
{
  app->GetStore()->SetPermissions(RW_PERM_SECURITY_READ);
  std::vector<std::string> enabled;
  bool ok = true;
  RunSheet([&](NxDialogDriver &d) {
    ok = d.Enabled(IDOK);
    for (UINT page : RwPolicyPropertiesPages()) {
      SelectPage(d, page);
      const RwPropTable *tables[] = {&kRwSecurityPolicyBindings, &kRwServicesBindings,         &kRwLoggingBindings,
                                     &kRwSecServersBindings,     &kRwAuthFilesBindings,        &kRwOpenshieldBindings,
                                     &kRwLdapBindings,           &kRwLoadsteerBindings,        &kRwHighAvailabilityBindings,
                                     &kRwIpPoolNatBindings,      &kRwRoutersBindings,          &kRwDesktopSecurityBindings};
      for (const RwPropTable *t : tables)
        for (int i = 0; i < t->count; ++i) {
          CWnd *page = d.Sheet()->GetActivePage();
          CWnd *control = page->GetDlgItem(t->rows[i].control);
          if (control && control->IsWindowVisible() && control->IsWindowEnabled())
            enabled.push_back(t->rows[i].key);
        }
    }
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(enabled, std::vector<std::string>{});
}

// With the implied rules shown, a property that adds one shows its rule at
// once after OK.
TEST_F(PropertiesSheet, AcceptRipWithImpliedRulesShownAddsTheRipRule)
{
  CRuleBaseTab *tab = app->GetRulesDoc()->GetSelected(0)->GetTab(0);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(32892));
  ASSERT_EQ(tab->GetImpliedMode(), 1);
  auto ripRules = [&] {
    int n = 0;
    for (int row = 0; row < tab->GetRuleCount(); ++row)
      if (tab->GetRule(row)->GetComment() == CString("Accept RIP"))
        ++n;
    return n;
  };
  EXPECT_EQ(ripRules(), 0);
  RunSheet([](NxDialogDriver &d) {
    d.Click(IDC_SEC_RIP);
    d.Click(IDOK);
  });
  EXPECT_EQ(ripRules(), 1);
  EXPECT_EQ(tab->GetImpliedMode(), 1);
}

// Policy > Properties is on the menu and enabled for a reader of a kind.
TEST_F(PropertiesSheet, TheMenuItemNeedsAReadBit)
{
  NxFrameDriver driver(app->GetMainFrame());
  EXPECT_TRUE(driver.UpdateState(kPropertiesCommand).enabled);
  app->GetStore()->SetPermissions(RW_PERM_SECURITY_WRITE | RW_PROPERTIES_PERMISSION);
  EXPECT_FALSE(driver.UpdateState(kPropertiesCommand).enabled) << "no read bit";
  app->GetStore()->SetPermissions(RW_PERM_BANDWIDTH_READ);
  EXPECT_TRUE(driver.UpdateState(kPropertiesCommand).enabled);
}

}  // namespace
