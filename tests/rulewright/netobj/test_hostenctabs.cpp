// The encryption tabs of the workstation and cluster sheets: scheme objects
// made from the server's encryption methods before the sheet opens, written
// back on OK and freed on Cancel; the check marks and Edit of the VPN tab;
// its notes as the General tab's boxes change; the certificate category.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/nxedenc.h"
#include "common/nxencobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "netobj/hostenctabs.h"
#include "netobj/hostgeneral.h"
#include "netobj/hostsheet.h"
#include "netobj/netobjeditors.h"
#include "netobj/res/rwhostres.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "rules/editorhost.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Runs property sheets under a scripted driver and checks the encryption schemes the VPN tab
// offers, marks and writes back. A test stores an object, opens it with EditObject and acts inside
// a lambda while the sheet is up; assertions there look at the sheet's working copy, those after
// the call at the stored object. Box answers are queued before the click that raises the box and
// are used up in order. The method set and the list built from it must be in place before the
// sheet opens, as the schemes already exist when the lambda starts. One test builds the tab
// without a sheet, to count references.
const char *const kAllMethods =
    "(methods :default_method (NXZ) :skip_encryption (:encryption_defined (true))"
    " :isakmp_encryption (:encryption_defined (true)) :manual_ipsec_encryption (:encryption_defined (false)))";

class HostEncTabsTest : public NetObjSheetFixture {
protected:
  void SetUp() override
  {
    // The base fixture goes first, since Methods writes to the store it provides.
    NetObjSheetFixture::SetUp();
    Methods(kAllMethods);
  }
  void TearDown() override
  {
    // The reverse of SetUp: the set is cleared and the list rebuilt from nothing before the base
    // fixture is torn down, so the next test does not start with this one's schemes.
    store.SetEncryptionMethods(nullptr);
    BuildEncryptionMethodList();
    NetObjSheetFixture::TearDown();
  }
  // Swaps the server's method set and rebuilds the list in one step. The rebuild has to come
  // second, or the list would still reflect the former set.
  void Methods(const char *text)
  {
    store.SetEncryptionMethods(ParseSet(text));
    BuildEncryptionMethodList();
  }
  // Finds the first page of class T by trying a cast on each page in tab order. The index is
  // written only on a match, so a caller's -1 survives a miss. It is a position at the time of the
  // call: look it up again after tabs have come or gone.
  template <class T> static T *Page(NxDialogDriver &d, int *index = nullptr)
  {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      if (T *page = dynamic_cast<T *>(d.Sheet()->GetPage(i))) {
        if (index)
          *index = i;
        return page;
      }
    return nullptr;
  }
  // The scheme names the VPN tab lists, in order.
  static std::vector<std::string> Listed(CHostNetObjDlgEncryptionMethodsTab *tab)
  {
    std::vector<std::string> names;
    auto *list = static_cast<CListBox *>(tab->GetDlgItem(IDC_VPN_SCHEMES));
    // Each row's item data is the scheme object itself, so the name comes from the object's type
    // and not from the row's text. A missing list box gives an empty result, not a crash.
    for (int i = 0; list && i < list->GetCount(); ++i)
      names.push_back(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetSymbolInfo()->GetTypeName());
    return names;
  }
  // Whether the tab shows the control (while another tab is in front, too).
  static bool Shown(CWnd *tab, int id)
  {
    // Reads the control's own style bit, because IsWindowVisible would also be false when the page
    // around it is hidden. A control that does not exist counts as not shown.
    CWnd *control = tab->GetDlgItem(id);
    return control && (control->GetStyle() & WS_VISIBLE) != 0;
  }
  static void Pump()
  {
    // Runs the queued command messages until there are none left. The tests call it between a
    // click on a check mark and the assertions about what the click did.
    while (NxPumpMessage(NX_MSG_COMMAND)) {
    }
  }
};

// The key manager makes NXZ a defined scheme, and the lack of a skipkeymanager leaves SKIP
// undefined; the tests rely on both. The interface matters too: OK refuses an internal gateway
// that has the module and no interface.
const char *const kGateway = "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1)"
                             " :color (Foreground) :firewall (installed) :quaydam (not-installed)"
                             " :management (false) :keymanager (gw) :_public (p) :if-0 (:officialname (eth0))"
                             " :encdomain (:type (refobj) :refname (\"#_lan\")))";

TEST_F(HostEncTabsTest, SchemesComeFromTheServersMethodsAndShareTheWorkingCopy)
{
  Replace("gw", kGateway);
  CNxObject *gw = Net("gw");
  int result = EditObject(gw, "Workstation Properties", [&](NxDialogDriver &d) {
    int at = -1;
    auto *vpn = Page<CHostNetObjDlgEncryptionMethodsTab>(d, &at);
    ASSERT_NE(vpn, nullptr);
    // Manual IPsec is not defined by the server: three schemes, each over the sheet's copy.
    ASSERT_EQ(vpn->GetSchemeCount(), 3);
    for (int i = 0; i < 3; ++i) {
      // The schemes point at the very set the sheet edits, not at copies of it, so a key removed
      // through a scheme is at once gone from the working copy.
      EXPECT_EQ(vpn->GetScheme(i)->GetSet(), SheetSet(d));
      EXPECT_EQ(vpn->GetScheme(i)->m_owner, gw);
    }
    // The scheme objects could be read before this, but the controls could not: the page gets its
    // window when its tab is selected, so the list and the page's driver come after.
    d.SelectTab(at);
    EXPECT_EQ(Listed(vpn), (Row{"NXZ", "SKIP", "IKE"}));
    NxDialogDriver page(vpn);
    // The NXZ key is defined: checked and selected.
    EXPECT_TRUE(vpn->GetScheme(0)->GetFlags() & NXOBJ_CHECKED);
    EXPECT_FALSE(vpn->GetScheme(1)->GetFlags() & NXOBJ_CHECKED);
    EXPECT_EQ(page.CurSel(IDC_VPN_SCHEMES), 0);

    // Edit of an unchecked scheme refuses.
    boxes.Answer(IDOK);
    // Row 1 is SKIP, which the gateway does not define. Selecting the row does not check it, so
    // Edit has to answer with a box.
    page.Select(IDC_VPN_SCHEMES, 1);
    page.Click(IDC_VPN_EDIT);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The Encryption Method must be selected for its attributes to be edited or viewed.");

    // Unchecking a defined scheme asks; No keeps it, Yes removes its key.
    boxes.Answer(IDNO).Answer(IDYES);
    // The same click is made twice, first meeting No and then Yes. After No the check mark and the
    // key must both still be there, so the two are asserted together each time.
    page.ClickItem(IDC_VPN_SCHEMES, 0, 5);
    Pump();
    EXPECT_TRUE(vpn->GetScheme(0)->GetFlags() & NXOBJ_CHECKED);
    EXPECT_TRUE(HasAttr(SheetSet(d), NxAtom("keymanager")));
    page.ClickItem(IDC_VPN_SCHEMES, 0, 5);
    Pump();
    EXPECT_FALSE(vpn->GetScheme(0)->GetFlags() & NXOBJ_CHECKED);
    EXPECT_FALSE(HasAttr(SheetSet(d), NxAtom("keymanager")));
    // Boxes add up over the whole sheet: one from Edit and two from the unchecking make 3, so
    // index 2 is the question that was answered Yes.
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[2].text, "Are you sure you want to remove the encryption defined ?");
    d.Click(IDOK);
  });
  // EditObject gives 1 for an OK that changed no shown attribute, 0 for one that did and 2 for
  // Cancel. Losing a key manager is not a change of a shown attribute.
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(HasAttr(gw->GetSet(), NxAtom("keymanager")));
  // The nested interface set must come through the write-back unharmed, though the sheet saved a
  // whole working copy.
  EXPECT_STREQ(GetAttrString(gw->GetSet()->Find(NxAtom("if-0")), NxAtom("officialname")), "eth0");
}

// A check mark alone is not enough to define a scheme: OK looks for the scheme's keys, shows a box
// and keeps the sheet open.
TEST_F(HostEncTabsTest, CheckingASchemeWithoutItsKeysFailsOk)
{
  Replace("gw", kGateway);
  boxes.Answer(IDOK);
  int result = EditObject(Net("gw"), "Workstation Properties", [&](NxDialogDriver &d) {
    int at = -1;
    auto *vpn = Page<CHostNetObjDlgEncryptionMethodsTab>(d, &at);
    d.SelectTab(at);
    NxDialogDriver page(vpn);
    page.ClickItem(IDC_VPN_SCHEMES, 1, 5);  // SKIP, with no SKIP key
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // The second click takes the mark off again. Nothing is defined behind it, so no question is
    // asked; the single box counted below is the one from the failed OK.
    page.ClickItem(IDC_VPN_SCHEMES, 1, 5);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("can not be defined without its specific parameters"), std::string::npos);
  EXPECT_FALSE(HasAttr(Net("gw")->GetSet(), NxAtom("skipkeymanager")));
}

TEST_F(HostEncTabsTest, TheSchemesHoldTheCopyUntilOkOrCancel)
{
  // The test holds a reference of its own, so the set outlives whatever the schemes release and
  // its count can still be read at the end.
  NxSet *copy = nxset_addref(ParseSet("(gw :type (gateway) :keymanager (gw) :extra (old) :same (s))"));
  int base = copy->RefCount();
  {
    CHostNetObjDlgEncryptionMethodsTab tab(nullptr, store.GetCategory(NXCAT_NETOBJ), nullptr, nullptr);
    tab.CreateSchemeObjects(store.GetCategory(NXCAT_NETOBJ), Net("gw"));
    EXPECT_EQ(tab.GetSchemeCount(), 0);  // not bound to a set yet
    // Binding takes no reference: the count is back at its base after the schemes are deleted,
    // while the tab still points at the set.
    tab.set = copy;
    tab.CreateSchemeObjects(store.GetCategory(NXCAT_NETOBJ), Net("gw"));
    ASSERT_EQ(tab.GetSchemeCount(), 3);
    // Only a rise is asserted, so the test does not fix how many references each scheme may hold.
    EXPECT_GT(copy->RefCount(), base);
    tab.DeleteSchemeObjects();
    EXPECT_EQ(tab.GetSchemeCount(), 0);
    EXPECT_EQ(copy->RefCount(), base);

    // Applying to the shared copy changes nothing and frees the schemes.
    std::string before = SetText(copy);
    tab.CreateSchemeObjects(store.GetCategory(NXCAT_NETOBJ), Net("gw"));
    // Source and target are the same set here. The text is compared before and after, so an
    // attribute that was doubled, dropped or moved would show.
    tab.ApplySchemeSettings(copy);
    EXPECT_EQ(tab.GetSchemeCount(), 0);
    EXPECT_EQ(copy->RefCount(), base);
    EXPECT_EQ(SetText(copy), before);

    // Another target takes the schemes' attributes: added, replaced, or left when equal.
    NxSet *target = nxset_addref(ParseSet("(gw :extra (new) :same (s) :mine (m))"));
    // The schemes are made anew, since the previous apply freed them. The target then covers each
    // case: keymanager is added, extra goes from new to old, same is equal already, and mine
    // exists only in the target and stays.
    tab.CreateSchemeObjects(store.GetCategory(NXCAT_NETOBJ), Net("gw"));
    tab.ApplySchemeSettings(target);
    EXPECT_STREQ(GetAttrString(target, NxAtom("extra")), "old");
    EXPECT_STREQ(GetAttrString(target, NxAtom("keymanager")), "gw");
    EXPECT_STREQ(GetAttrString(target, NxAtom("mine")), "m");
    // Counts the keys named extra or same. One of each gives 2; a replacement that appended a
    // second entry in place of overwriting would give 3, which the lookups above could miss.
    int extras = 0;
    for (int i = 0; i < target->Count(); ++i)
      extras += target->KeyAt(i) == NxAtom("extra") || target->KeyAt(i) == NxAtom("same");
    EXPECT_EQ(extras, 2);
    nxset_release(target);

    // Schemes neither applied nor deleted go with the tab.
    tab.CreateSchemeObjects(store.GetCategory(NXCAT_NETOBJ), Net("gw"));
  }
  // The tab has just gone out of scope with three schemes alive, so this count shows that its
  // destructor gives their references back.
  EXPECT_EQ(copy->RefCount(), base);
  nxset_release(copy);
}

TEST_F(HostEncTabsTest, CancelFreesTheSchemesAndKeepsTheObject)
{
  Replace("gw", kGateway);
  std::string before = SetText(Net("gw")->GetSet());
  CHostNetObjDlgEncryptionMethodsTab *seen = nullptr;
  int result = EditObject(Net("gw"), "Workstation Properties", [&](NxDialogDriver &d) {
    seen = Page<CHostNetObjDlgEncryptionMethodsTab>(d);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->GetSchemeCount(), 3);
    // Changes the working copy on purpose. Without this the comparison after Cancel would hold
    // even if the copy were written back.
    RemoveAttr(SheetSet(d), NxAtom("keymanager"));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(SetText(Net("gw")->GetSet()), before);
}

TEST_F(HostEncTabsTest, TheGeneralTabShowsTheVpnNotesForTheModule)
{
  Replace("gw", kGateway);
  int result = EditObject(Net("gw"), "Workstation Properties", [&](NxDialogDriver &d) {
    int at = -1;
    auto *vpn = Page<CHostNetObjDlgEncryptionMethodsTab>(d, &at);
    d.SelectTab(at);  // the tab gets its window
    EXPECT_TRUE(Shown(vpn, IDC_VPN_SCHEMES));
    EXPECT_FALSE(Shown(vpn, IDC_VPN_MODULE_NOTE));
    d.SelectTab(0);
    auto *general = Page<CHostNetObjDlgGeneralTab>(d);
    // The module box as the type handler finds it; no tab comes or goes, so
    // the VPN tab keeps its window.
    static_cast<CButton *>(general->GetDlgItem(IDC_HOST_FIREWALL))->SetCheck(BST_UNCHECKED);
    // The embedded note is switched on first, so that its absence further down proves that the
    // type handler hides it and not that it was never shown.
    vpn->ShowEmbeddedNote(1);
    // Setting a check mark from code sends no click notification, so the handler has to be called
    // by hand.
    general->OnTypeChanged();
    // Shown is false for a control that does not exist, so without a living window the checks for
    // hidden controls would pass for the wrong reason.
    ASSERT_NE(vpn->GetSafeHwnd(), nullptr);
    for (int id : {int(IDC_VPN_DOMAIN_GROUP), int(IDC_VPN_DOMAIN_COMBO), int(IDC_VPN_SCHEMES), int(IDC_VPN_EDIT)})
      EXPECT_FALSE(Shown(vpn, id)) << id;
    EXPECT_TRUE(Shown(vpn, IDC_VPN_MODULE_NOTE));
    EXPECT_FALSE(Shown(vpn, IDC_VPN_EMBEDDED_NOTE));
    static_cast<CButton *>(general->GetDlgItem(IDC_HOST_FIREWALL))->SetCheck(BST_CHECKED);
    general->OnTypeChanged();
    EXPECT_TRUE(Shown(vpn, IDC_VPN_SCHEMES));
    EXPECT_TRUE(Shown(vpn, IDC_VPN_DOMAIN_COMBO));
    EXPECT_FALSE(Shown(vpn, IDC_VPN_MODULE_NOTE));

    // Without the module the default scheme is not offered.
    boxes.Answer(IDYES);  // the module's keys go with it
    d.Click(IDC_HOST_FIREWALL);
    // A real click changes the tab row, so the index is stale. With Certificates and
    // Authentication gone the VPN tab moves from 4 to 3, while the page object stays the same and
    // vpn can still be used.
    Page<CHostNetObjDlgEncryptionMethodsTab>(d, &at);
    d.SelectTab(at);
    EXPECT_EQ(Listed(vpn), (Row{"SKIP", "IKE"}));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, 2);
  // Only the real click asked. The two calls of the handler by hand went through without a
  // question.
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(HostEncTabsTest, WithoutTheServersMethodsTheModuleNoteSaysSo)
{
  Replace("gw", kGateway);
  EditObject(Net("gw"), "Workstation Properties", [&](NxDialogDriver &d) {
    int at = -1;
    auto *vpn = Page<CHostNetObjDlgEncryptionMethodsTab>(d, &at);
    d.SelectTab(at);
    // The methods go away while the sheet is open, which shows that the note's wording is chosen
    // when ShowModuleNote runs and not when the sheet was made.
    store.SetEncryptionMethods(nullptr);
    vpn->ShowModuleNote(1);
    CString text;
    vpn->GetDlgItemText(IDC_VPN_MODULE_NOTE, text);
    EXPECT_STREQ(text, "NOTE: Encryption is not available on this system");
    EXPECT_TRUE(Shown(vpn, IDC_VPN_MODULE_NOTE));
    d.Click(IDCANCEL);
  });
}

TEST_F(HostEncTabsTest, RemovingCertificatesEmptiesTheCertificatesTab)
{
  Replace("gw", "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1) :color (Foreground)"
                " :firewall (installed) :quaydam (not-installed) :management (false)"
                " :if-0 (:officialname (eth0)) :certificates (: (c1 :ca (x)) : (c2 :ca (y))))");
  boxes.Answer(IDYES);
  int result = EditObject(Net("gw"), "Workstation Properties", [&](NxDialogDriver &d) {
    auto *certificates = Page<CHostCertificateTab>(d);
    ASSERT_NE(certificates, nullptr);
    EXPECT_EQ(certificates->GetCategory()->GetCount(), 2);
    EXPECT_EQ(certificates->GetServers(), store.GetCategory(NXCAT_SERVERS));
    // Going external with certificates asks first, and the queued Yes lets it through. The page
    // pointer is used again afterwards, so the page must outlive the loss of its tab.
    d.Click(IDC_HOST_EXTERNAL);
    EXPECT_EQ(certificates->GetCategory()->GetCount(), 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(HasAttr(Net("gw")->GetSet(), NxAtom("certificates")));
}

TEST_F(HostEncTabsTest, TheClusterSheetMakesAndAppliesItsSchemes)
{
  auto *cluster = new CNxGatewayClusterNetObj;
  // The skipkeymanager makes SKIP, at index 1, the checked scheme, so that unchecking it has a key
  // to remove and a question to ask.
  cluster->AttachSet(ParseSet("(cl :type (gateway_cluster) :ipaddr (10.7.0.1) :firewall (installed) :nxver (4.1) :color (blue)"
                              " :skipkeymanager (cl) :encdomain ())"));
  ASSERT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(cluster, nullptr));
  int result = EditObject(cluster, "Gateway Cluster Properties", [&](NxDialogDriver &d) {
    int at = -1;
    auto *vpn = Page<CHostNetObjDlgEncryptionMethodsTab>(d, &at);
    ASSERT_NE(vpn, nullptr);
    ASSERT_EQ(vpn->GetSchemeCount(), 3);
    d.SelectTab(at);
    EXPECT_EQ(Listed(vpn), (Row{"NXZ", "SKIP", "IKE"}));
    EXPECT_TRUE(vpn->GetScheme(1)->GetFlags() & NXOBJ_CHECKED);
    boxes.Answer(IDYES);
    NxDialogDriver(vpn).ClickItem(IDC_VPN_SCHEMES, 1, 5);
    Pump();
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(HasAttr(cluster->GetSet(), NxAtom("skipkeymanager")));
}

// Which schemes the VPN tab lists follows the object's kind, its firewall
// module and the module's version.
TEST_F(HostEncTabsTest, TheListedSchemesFollowTheModuleAndTheStation)
{
  struct Case {
    const char *attrs;
    Row listed;
  };
  // The first two rows differ only in version: 4.1 lists IKE and 3.0 does not. A host with neither
  // module nor management loses NXZ, a management station without the module has NXZ but no IKE,
  // and with the module at 4.1 all three are back.
  const Case cases[] = {
      {":type (gateway) :firewall (installed) :nxver (4.1) :management (false)", {"NXZ", "SKIP", "IKE"}},
      {":type (gateway) :firewall (installed) :nxver (3.0) :management (false)", {"NXZ", "SKIP"}},
      {":type (host) :firewall (not-installed) :management (false)", {"SKIP", "IKE"}},
      {":type (host) :firewall (not-installed) :management (true)", {"NXZ", "SKIP"}},
      {":type (host) :firewall (installed) :nxver (4.1) :management (true)", {"NXZ", "SKIP", "IKE"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attrs);
    // No interface is given, because these sheets end with Cancel and never reach the checks of
    // OK.
    Replace("gw", std::string("(gw :location (internal) :ipaddr (10.0.0.254) :color (Foreground)"
                              " :quaydam (not-installed) :encdomain () ") +
                      c.attrs + ")");
    EditObject(Net("gw"), "Workstation Properties", [&](NxDialogDriver &d) {
      int at = -1;
      auto *vpn = Page<CHostNetObjDlgEncryptionMethodsTab>(d, &at);
      ASSERT_NE(vpn, nullptr);
      d.SelectTab(at);
      EXPECT_EQ(Listed(vpn), c.listed);
      d.Click(IDCANCEL);
    });
  }
}

// A cluster member's encryption is the cluster's: its sheet has no VPN tab.
TEST_F(HostEncTabsTest, AClusterMemberHasNoVpnTab)
{
  // The cluster has to be in the store before the sheet opens, as the gateway below refers to it
  // by name.
  auto *cluster = new CNxGatewayClusterNetObj;
  cluster->AttachSet(ParseSet("(cl :type (gateway_cluster) :ipaddr (10.7.0.1) :firewall (installed) :nxver (4.1)"
                              " :color (blue) :encdomain ())"));
  ASSERT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(cluster, nullptr));
  store.GetObjectsSet()->Set(NxAtom("props"), ParseSet("(props :enable_sep_configuration (true))"));
  Replace("gw", "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :color (Foreground)"
                " :firewall (installed) :nxver (4.1) :management (false) :quaydam (installed)"
                " :cluster_member (true) :gateway_cluster (:type (refobj) :refname (\"#_cl\")) :encdomain ())");
  EditObject(Net("gw"), "Workstation Properties", [&](NxDialogDriver &d) {
    // Makes sure the gateway really opened as a member. Otherwise the missing VPN tab would say
    // nothing about membership.
    ASSERT_EQ(d.Check(IDC_HOST_MEMBER), BST_CHECKED);
    Row tabs = Tabs(d);
    EXPECT_EQ(std::count(tabs.begin(), tabs.end(), "VPN"), 0) << ::testing::PrintToString(tabs);
    // General must be found, so that a count of zero for VPN cannot come from an empty or misread
    // tab row.
    EXPECT_NE(std::count(tabs.begin(), tabs.end(), "General"), 0) << ::testing::PrintToString(tabs);
    d.Click(IDCANCEL);
  });
}

// Without the security policy kind the cluster's VPN tab makes no scheme
// objects, so OK leaves the cluster's keys as they were.
TEST_F(HostEncTabsTest, AClusterWithoutTheSecurityKindMakesNoSchemes)
{
  auto *cluster = new CNxGatewayClusterNetObj;
  cluster->AttachSet(ParseSet("(cl :type (gateway_cluster) :ipaddr (10.7.0.1) :firewall (installed) :nxver (4.1)"
                              " :color (blue) :skipkeymanager (cl) :encdomain ())"));
  ASSERT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(cluster, nullptr));
  // A global that the whole program shares, cleared before the sheet is built and set again below.
  // A failed ASSERT in the lambda leaves only the lambda, so the restoring line still runs.
  g_bSecurityPolicy = 0;
  int result = EditObject(cluster, "Gateway Cluster Properties", [&](NxDialogDriver &d) {
    auto *vpn = Page<CHostNetObjDlgEncryptionMethodsTab>(d);
    ASSERT_NE(vpn, nullptr);
    EXPECT_EQ(vpn->GetSchemeCount(), 0);
    d.Click(IDOK);
  });
  g_bSecurityPolicy = 1;
  EXPECT_EQ(result, 1);
  // In the cluster test above, OK removed this key after its scheme was unchecked. Here there is
  // no scheme to apply, so OK must pass over it.
  EXPECT_STREQ(GetAttrString(cluster->GetSet(), NxAtom("skipkeymanager")), "cl");
}

}  // namespace
