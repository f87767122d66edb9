// The workstation sheet's General tab driven as the user: its boxes bring
// tabs and take them away, and its rules strip settings and ask first.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/nxedenc.h"
#include "common/nxnetobj.h"
#include "netobj/hostgeneral.h"
#include "netobj/hostsheet.h"
#include "netobj/netobjeditors.h"
#include "netobj/res/rwhostres.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "rules/editorhost.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Plays the user's clicks on a workstation sheet and checks the tabs, attributes and questions
// that follow. A test stores a machine with Replace, queues the answers to the boxes it expects,
// and runs the sheet through Edit, whose step sees the working copy through SheetSet; the stored
// object is looked at after Edit returns. Edit gives 0 for an OK that changed a shown attribute, 1
// for any other OK and 2 for Cancel. An unscripted box fails the test, so queueing no answer is
// itself a check. SetUp does not rebuild the method list, so a test that needs the default scheme
// offered must do that itself.
class HostGeneralTest : public NetObjSheetFixture {
protected:
  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    // Without the server's encryption methods the module box only asks about certificates.
    store.SetEncryptionMethods(ParseSet("(methods :default_method (NXZ))"));
  }
  int Edit(const char *name, std::function<void(NxDialogDriver &)> step)
  {
    // The object is looked up by name at each call, so a machine swapped in by Replace between two
    // edits is the one that opens.
    return EditObject(Net(name), "Workstation Properties", step);
  }
};

TEST_F(HostGeneralTest, TheBoxesBringTabsAndTakeThemAway)
{
  // The machine has no certificates and no key, so dropping the module further down must not ask
  // anything, and no answer is queued.
  Replace("gw", "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1) :color (Foreground)"
                " :firewall (not-installed) :quaydam (not-installed) :management (false)"
                " :if-0 (:officialname (eth0) :ipaddr (10.0.0.254)))");
  int result = Edit("gw", [&](NxDialogDriver &d) {
    // No module, no management station: external, and the location cannot be changed.
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "VPN"}));
    // The stored location is internal, yet the sheet shows external: without the module or a
    // management station the location rule overrides what is stored.
    EXPECT_TRUE(d.Check(IDC_HOST_EXTERNAL));
    EXPECT_FALSE(d.Enabled(IDC_HOST_INTERNAL));
    EXPECT_FALSE(d.Enabled(IDC_HOST_EXTERNAL));

    d.Click(IDC_HOST_FIREWALL);  // internal again, with certificates and authentication
    EXPECT_TRUE(d.Check(IDC_HOST_INTERNAL));
    EXPECT_TRUE(d.Enabled(IDC_HOST_EXTERNAL));
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "Certificates", "VPN", "Authentication"}));

    d.Click(IDC_HOST_EXTERNAL);  // external: no certificates
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "VPN", "Authentication"}));
    // Management is switched on while the machine is external, which adds no tab. Certificates
    // return only with the click on internal, as they need both conditions.
    d.Click(IDC_HOST_MANAGEMENT);
    d.Click(IDC_HOST_INTERNAL);
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "Certificates", "VPN", "Authentication"}));
    d.Click(IDC_HOST_FIREWALL);  // a management station keeps its certificates
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "Certificates", "VPN"}));
    // The module goes back on before OK, so the saved object differs from the stored one in both
    // the module and the management flag.
    d.Click(IDC_HOST_FIREWALL);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 0);  // the firewall module is a shown attribute
  NxSet *set = Net("gw")->GetSet();
  EXPECT_STREQ(GetAttrString(set, NxAtom("firewall")), "installed");
  EXPECT_STREQ(GetAttrString(set, NxAtom("management")), "true");
  EXPECT_STREQ(GetAttrString(set, NxAtom("location")), "internal");
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("if-0")), NxAtom("officialname")), "eth0");
}

// The same click is made twice, once answered No and once Yes, and then the sheet is cancelled, so
// that the refusal, the removal and the undoing are each seen on one machine.
TEST_F(HostGeneralTest, RemovingTheModuleFromAMachineWithCertificatesAsksFirst)
{
  Replace("gw", "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1) :color (Foreground)"
                " :firewall (installed) :quaydam (not-installed) :management (false)"
                " :if-0 (:officialname (eth0))"
                " :certificates (: (c1 :ca (x))) :isakmp.dn (o=x))");
  boxes.Answer(IDNO).Answer(IDYES);
  int result = Edit("gw", [&](NxDialogDriver &d) {
    Row before = Tabs(d);
    EXPECT_EQ(before, (Row{"General", "Interfaces", "NAT", "Certificates", "VPN", "Authentication"}));
    d.Click(IDC_HOST_FIREWALL);  // No: the box and the tabs stay
    EXPECT_TRUE(d.Check(IDC_HOST_FIREWALL));
    // Compared with the row taken before the click: a refused click must neither drop a tab nor
    // change the order.
    EXPECT_EQ(Tabs(d), before);
    EXPECT_TRUE(HasAttr(SheetSet(d), NxAtom("certificates")));
    d.Click(IDC_HOST_FIREWALL);  // Yes: the certificates go
    // The keys leave the working copy as soon as the question is answered, not at OK. That is why
    // the stored object still has them after Cancel.
    EXPECT_FALSE(HasAttr(SheetSet(d), NxAtom("certificates")));
    EXPECT_FALSE(HasAttr(SheetSet(d), NxAtom("isakmp.dn")));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, 2);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto &box : boxes.Shown())
    EXPECT_NE(box.text.find("Certificates and the IKE matching criteria"), std::string::npos);
  EXPECT_TRUE(HasAttr(Net("gw")->GetSet(), NxAtom("certificates")));  // cancelled
}

TEST_F(HostGeneralTest, VersionsAddressesAndTheChecksOfOk)
{
  Replace("web", "(web :type (host) :location (internal) :ipaddr (10.0.0.1) :nxver (4.1) :color (Foreground)"
                 " :firewall (installed) :quaydam (installed) :management (false))");
  boxes.Answer(IDNO).Answer(IDYES);
  int result = Edit("web", [&](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDC_HOST_BANDWIDTH));
    // The second entry of the version list. The machine starts at 4.1 with the bandwidth module
    // installed, so going back to 4.0 must both clear the box and grey it.
    d.Select(IDC_HOST_VERSION, 1);  // 4.0: no bandwidth module
    EXPECT_FALSE(d.Check(IDC_HOST_BANDWIDTH));
    EXPECT_FALSE(d.Enabled(IDC_HOST_BANDWIDTH));
    EXPECT_STREQ(GetAttrString(SheetSet(d), NxAtom("ISAKMP_subnet_support")), "false");
    // The mail server's address: asked, No keeps the sheet, Yes goes on.
    d.Type(IDC_HOST_ADDRESS, "10.0.0.2");
    // The first OK meets No and the second meets Yes. The address is the same both times, so this
    // question is not remembered once answered; it comes at every OK until accepted.
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "There is another network object [mail] with the same IP address.\nAre you sure you want to continue?");
  NxSet *set = Net("web")->GetSet();
  EXPECT_STREQ(GetAttrString(set, NxAtom("nxver")), "4.0");
  // The cleared box has to reach the stored object as well, since the machine went in with the
  // module installed.
  EXPECT_STREQ(GetAttrString(set, NxAtom("quaydam")), "not-installed");
  EXPECT_STREQ(GetAttrString(set, NxAtom("ipaddr")), "10.0.0.2");

  // An internal gateway with the module needs an interface.
  Replace("gw", "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1) :color (Foreground)"
                " :firewall (installed) :quaydam (not-installed))");
  // Drops the boxes of the first sheet, so that the count of 1 and index 0 below refer to this one
  // alone.
  boxes.Clear();
  boxes.Answer(IDOK);
  result = Edit("gw", [&](NxDialogDriver &d) {
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  });
  // The refused OK leaves the sheet open, so it is the Cancel after it that ends the edit and
  // gives 2.
  EXPECT_EQ(result, 2);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "No interfaces defined.");
}

// Opens the same gateway three times: with no cluster, with one that has the bandwidth module, and
// with one that lacks it. Each edit ends with Cancel, so the stored gateway stays as first written
// and one Replace serves them all.
TEST_F(HostGeneralTest, ClusterMembershipNeedsAClusterWithoutBandwidthAndStripsTheMachine)
{
  NxSet *props = ParseSet("(props :enable_sep_configuration (True))");
  // Has to be set before the sheet opens; the first edit begins by requiring that the member box
  // is enabled.
  store.GetObjectsSet()->Set(NxAtom("props"), props);
  const char *gw = "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1) :color (Foreground)"
                   " :firewall (installed) :quaydam (not-installed) :if-0 (:officialname (eth0))"
                   " :encdomain (x) :skipkeymanager (k))";
  Replace("gw", gw);
  boxes.Answer(IDOK);
  Edit("gw", [&](NxDialogDriver &d) {
    ASSERT_TRUE(d.Enabled(IDC_HOST_MEMBER));
    d.Click(IDC_HOST_MEMBER);  // no cluster at all
    EXPECT_FALSE(d.Check(IDC_HOST_MEMBER));
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("must define\na Gateway Cluster"), std::string::npos);

  CNxObject *cluster = new CNxGatewayClusterNetObj;
  cluster->AttachSet(ParseSet("(cl1 :type (gateway_cluster) :quaydam (installed))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(cluster, nullptr));
  boxes.Clear();
  boxes.Answer(IDOK);
  Edit("gw", [&](NxDialogDriver &d) {
    // The new name is typed but never saved, and the box still quotes gw-new: the message takes
    // the name from the sheet and not from the stored object.
    d.Type(IDC_HOST_NAME, "gw-new");
    d.Click(IDC_HOST_MEMBER);  // every cluster has the bandwidth module
    EXPECT_FALSE(d.Check(IDC_HOST_MEMBER));
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("gateway gw-new must install Quaydam"), std::string::npos);

  // Changes the stored cluster directly. It now matches the gateway, which has no bandwidth module
  // either, so joining needs no box and none is scripted.
  SetAttrString(cluster->GetSet(), NxAtom("quaydam"), "not-installed");
  boxes.Clear();
  Edit("gw", [&](NxDialogDriver &d) {
    d.Click(IDC_HOST_MEMBER);
    ASSERT_TRUE(d.Check(IDC_HOST_MEMBER));
    // The pointer is used again after the machine has left the cluster, so both clicks must edit
    // this set in place and not swap it for another.
    NxSet *copy = SheetSet(d);
    for (const char *key : {"host_schemes_val", "host_schemes_names", "encdomain", "skipkeymanager"})
      EXPECT_FALSE(HasAttr(copy, NxAtom(key))) << key;
    // Certificates, VPN and Authentication go although the module is still installed: membership
    // outweighs the module here.
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT"}));
    // The box must not grey itself once checked, or the user could not take the machine out of the
    // cluster again.
    EXPECT_TRUE(d.Enabled(IDC_HOST_MEMBER));
    d.Click(IDC_HOST_MEMBER);  // leaving brings the default schemes back
    EXPECT_STREQ(GetAttrString(copy, NxAtom("host_schemes_val")), "115");
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "Certificates", "VPN", "Authentication"}));
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(HostGeneralTest, RenamingAMachineWithEncryptionKeysIsRefused)
{
  // The skipkeymanager is what blocks the rename. The web machine at the end of the test has the
  // module but no key manager, and its rename goes through.
  Replace("gw", "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1) :color (Foreground)"
                " :firewall (installed) :quaydam (not-installed) :if-0 (:officialname (eth0))"
                " :skipkeymanager (k) :skipkey (secret))");
  boxes.Answer(IDOK);
  int result = Edit("gw", [&](NxDialogDriver &d) {
    d.Type(IDC_HOST_NAME, "gw-renamed");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // After the refusal the focus is back in the name field, so the user can correct it at once.
    EXPECT_EQ(d.FocusId(), int(IDC_HOST_NAME));
    // Typing the stored name again is accepted, so the rule compares the names and does not just
    // note that the field was edited.
    d.Type(IDC_HOST_NAME, "gw");  // the old name goes through
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Rename is not allowed, as the object has encryption data. \nTo rename the object, "
                                   "please disable the encryption first.");
  EXPECT_STREQ(Net("gw")->GetName(), "gw");

  // Without a key manager the rename is the user's.
  Replace("web", "(web :type (host) :location (internal) :ipaddr (10.0.0.1) :nxver (4.1) :color (Foreground)"
                 " :firewall (installed) :quaydam (not-installed))");
  boxes.Clear();
  // The result is 0 where the gateway above gave 1, because a new name is a shown attribute.
  EXPECT_EQ(Edit("web", [&](NxDialogDriver &d) {
              d.Type(IDC_HOST_NAME, "web-renamed");
              d.Click(IDOK);
            }),
            0);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(HostGeneralTest, AChangedAddressWithCertificatesIsAskedOncePerChange)
{
  Replace("gw", "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1) :color (Foreground)"
                " :firewall (installed) :quaydam (not-installed) :if-0 (:officialname (eth0))"
                " :certificates (: (c1 :ca (x))))");
  boxes.Answer(IDCANCEL).Answer(IDOK).Answer(IDOK);
  int result = Edit("gw", [&](NxDialogDriver &d) {
    d.Type(IDC_HOST_ADDRESS, "10.7.7.7");
    // Leaving the tab runs the address check, so the question can come long before OK. A Cancel
    // must stop the switch as well as undo the typing.
    d.SelectTab(1);  // Cancel: the old address comes back and the tab stays
    EXPECT_EQ(d.Sheet()->GetActiveIndex(), 0);
    EXPECT_EQ(d.Text(IDC_HOST_ADDRESS), "10.0.0.254");
    d.SelectTab(1);  // unchanged now: nothing asked
    EXPECT_EQ(d.Sheet()->GetActiveIndex(), 1);
    d.SelectTab(0);
    d.Type(IDC_HOST_ADDRESS, "10.7.7.8");
    d.SelectTab(1);  // OK: asked once for this change
    EXPECT_EQ(d.Sheet()->GetActiveIndex(), 1);
    d.SelectTab(0);
    d.SelectTab(1);  // the same address again: not asked
    d.SelectTab(0);
    d.Type(IDC_HOST_ADDRESS, "10.7.7.9");
    // OK is pressed without leaving the tab first, so it has to run the same address check as a
    // tab switch.
    d.Click(IDOK);  // a further change: asked again
  });
  // An address alone is not a shown attribute, so the result is 1 even though the stored address
  // did change.
  EXPECT_EQ(result, 1);
  ASSERT_EQ(boxes.Shown().size(), 3u);
  // A search with position 0 can match only at the very start of the text, so this tests the
  // opening words and leaves the rest of the message free.
  for (const auto &box : boxes.Shown())
    EXPECT_EQ(box.text.rfind("WARNING: You have changed the IP address.", 0), 0u) << box.text;
  EXPECT_STREQ(GetAttrString(Net("gw")->GetSet(), NxAtom("ipaddr")), "10.7.7.9");
  EXPECT_FALSE(HasAttr(Net("gw")->GetSet(), NxAtom("_oldipaddr")));
}

TEST_F(HostGeneralTest, GoingInternalDropsTheIkeMatchingCriteriaOnlyWhenAllowed)
{
  const char *gw = "(gw :type (gateway) :location (external) :ipaddr (10.0.0.254) :nxver (4.1) :color (Foreground)"
                   " :firewall (installed) :quaydam (not-installed) :if-0 (:officialname (eth0))"
                   " :isakmp.allowed_ca (ca1) :isakmp.dn (o=x) :isakmp.email (a@b))";
  Replace("gw", gw);
  boxes.Answer(IDNO).Answer(IDYES);
  Edit("gw", [&](NxDialogDriver &d) {
    // The machine must open as external for the clicks to mean anything. It has the module, so the
    // stored location is kept and the radios can be used.
    ASSERT_TRUE(d.Check(IDC_HOST_EXTERNAL));
    d.Click(IDC_HOST_INTERNAL);  // No: external stays, and so do the criteria
    EXPECT_TRUE(d.Check(IDC_HOST_EXTERNAL));
    // Both radios are checked after No: the click had moved the mark to internal, and a refusal
    // has to clear that one as well as set the other.
    EXPECT_FALSE(d.Check(IDC_HOST_INTERNAL));
    EXPECT_TRUE(HasAttr(SheetSet(d), NxAtom("isakmp.allowed_ca")));
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "VPN", "Authentication"}));
    d.Click(IDC_HOST_INTERNAL);  // Yes
    // The removal covers the allowed authority, the name and the mail address alike; one left
    // behind would go on limiting a machine that is now internal.
    for (const char *key : {"isakmp.allowed_ca", "isakmp.dn", "isakmp.email"})
      EXPECT_FALSE(HasAttr(SheetSet(d), NxAtom(key))) << key;
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "Certificates", "VPN", "Authentication"}));
    d.Click(IDOK);
  });
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto &box : boxes.Shown())
    EXPECT_EQ(box.text.rfind("WARNING: Changing location to internal", 0), 0u) << box.text;
  EXPECT_STREQ(GetAttrString(Net("gw")->GetSet(), NxAtom("location")), "internal");
  EXPECT_FALSE(HasAttr(Net("gw")->GetSet(), NxAtom("isakmp.allowed_ca")));
}

// A sheet opened without the write permission (a second editor on the
// server, a locked local folder) shows the location as stored and asks
// nothing: the radios its policy greyed are not the ones the location rule
// greys for a machine without modules.
TEST_F(HostGeneralTest, AReadOnlySheetShowsTheStoredLocationAndAsksNothing)
{
  struct Case {
    const char *what;
    const char *modules;
    bool certificatesTab;  // an internal machine with the module or a management station
  } cases[] = {
      {"the firewall module and IKE matching criteria", ":firewall (installed) :management (false)", true},
      {"no module, with certificates", ":firewall (not-installed) :management (false)", false},
  };
  // The permission is taken away before the sheet opens, since what is tested is how the sheet
  // starts. It is given back in full after the last case.
  store.SetPermissions(RW_PERM_READ_ONLY_SET);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The machine carries certificates and matching criteria, so a location rule that ran by
    // mistake would have something to ask about or strip.
    Replace("gw", std::string("(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1)"
                              " :color (Foreground) :quaydam (not-installed) :if-0 (:officialname (eth0))"
                              " :certificates (: (c1 :ca (x))) :isakmp.allowed_ca (ca1) :isakmp.dn (o=x) ") +
                      c.modules + ")");
    boxes.Clear();
    int result = Edit("gw", [&](NxDialogDriver &d) {
      // The case without modules is the telling one: in the tab test above, a machine without
      // modules opens as external on a sheet that can be written. Here the stored location must
      // stand.
      EXPECT_TRUE(d.Check(IDC_HOST_INTERNAL));
      EXPECT_FALSE(d.Check(IDC_HOST_EXTERNAL));
      EXPECT_FALSE(d.Enabled(IDC_HOST_INTERNAL));
      EXPECT_FALSE(d.Enabled(IDC_HOST_EXTERNAL));
      Row tabs = Tabs(d);
      EXPECT_EQ(std::find(tabs.begin(), tabs.end(), "Certificates") != tabs.end(), c.certificatesTab);
      // Looks at the working copy and not the stored object, because an attribute stripped while
      // the sheet opened would show there first.
      for (const char *key : {"certificates", "isakmp.allowed_ca", "isakmp.dn"})
        EXPECT_TRUE(HasAttr(SheetSet(d), NxAtom(key))) << key;
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, 2);
    // An unscripted box fails the test as it comes; none came.
    EXPECT_TRUE(boxes.Shown().empty());
  }
  // Sets every permission bit again, so that whatever uses the store next can write.
  store.SetPermissions(0xFFFFFFFF);
}

TEST_F(HostGeneralTest, RemovingTheModuleFromAMachineWithAKeyAsksFirst)
{
  BuildEncryptionMethodList();  // the default scheme is offered
  Replace("gw", "(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1) :color (Foreground)"
                " :firewall (installed) :quaydam (not-installed) :if-0 (:officialname (eth0))"
                " :keymanager (km) :nxkey (secret))");
  boxes.Answer(IDNO).Answer(IDYES);
  int result = Edit("gw", [&](NxDialogDriver &d) {
    d.Click(IDC_HOST_FIREWALL);  // No: the module stays, with its key
    EXPECT_TRUE(d.Check(IDC_HOST_FIREWALL));
    EXPECT_TRUE(HasAttr(SheetSet(d), NxAtom("nxkey")));
    // One answer removes both the key manager and the key; neither may stay behind without the
    // module.
    d.Click(IDC_HOST_FIREWALL);  // Yes: the key goes with the module
    EXPECT_FALSE(d.Check(IDC_HOST_FIREWALL));
    EXPECT_FALSE(HasAttr(SheetSet(d), NxAtom("keymanager")));
    EXPECT_FALSE(HasAttr(SheetSet(d), NxAtom("nxkey")));
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto &box : boxes.Shown())
    EXPECT_EQ(box.text, "You are removing the Tunvara && Nexora from a machine with encryption. This will remove "
                        "the defined encryption key. Are you sure?");
  EXPECT_STREQ(GetAttrString(Net("gw")->GetSet(), NxAtom("firewall")), "not-installed");
  EXPECT_FALSE(HasAttr(Net("gw")->GetSet(), NxAtom("nxkey")));
  // This fixture has no TearDown of its own, so the test undoes its rebuild here: a set without
  // methods, then a second rebuild, which takes the default scheme out of the list again.
  store.SetEncryptionMethods(ParseSet("(methods)"));
  BuildEncryptionMethodList();
}

// The domain "Valid Addresses" is built from the interfaces' access settings. A missing setting,
// Any, Others and No Security Policy name no definite addresses, so OK refuses them; a reference
// to a network object does, and passes.
TEST_F(HostGeneralTest, AnEncryptionDomainOfValidAddressesNeedsThem)
{
  struct Case {
    const char *access;  // the interface's netaccess, or none
    bool refused;
  } cases[] = {
      {nullptr, true},
      {":netaccess (Any)", true},
      {":netaccess (Others)", true},
      {":netaccess (\"No Security Policy\")", true},
      {":netaccess (:type (refobj) :refname (\"#_lan\"))", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.access ? c.access : "none");
    // The access text goes inside the interface's brackets, and the two closing ones end the
    // interface and then the gateway. For the first case nothing is inserted, which leaves an
    // interface with a name only.
    Replace("gw", std::string("(gw :type (gateway) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1)"
                              " :color (Foreground) :firewall (installed) :quaydam (not-installed)"
                              " :encdomain (\"Valid Addresses\") :if-0 (:officialname (eth0) ") +
                  (c.access ? c.access : "") + "))");
    boxes.Clear();
    // An answer is queued only where a refusal is expected, so a box in the accepted case fails
    // the test as it appears.
    if (c.refused)
      boxes.Answer(IDOK);
    int result = Edit("gw", [&](NxDialogDriver &d) {
      d.Click(IDOK);
      EXPECT_EQ(d.IsOpen(), c.refused);
      // A refused OK leaves the sheet open, and it must be cancelled for Edit to return. That
      // gives 2 for the refused cases; the accepted one closed on OK with nothing changed and
      // gives 1.
      if (d.IsOpen())
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, c.refused ? 2 : 1);
    ASSERT_EQ(boxes.Shown().size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(boxes.Shown()[0].text.rfind("You have defined the gateway's encryption domain using its valid "
                                            "addresses", 0),
                0u);
    }
  }
}

}  // namespace
