// The network-object editors on real sheets: the workstation sheet opened
// through the object's Edit, its result codes, the interface and certificate
// entries written back, rename checks, and the where-used scan.
#include <functional>
#include <string>

#include "common/nxnetobj.h"
#include "common/nxobjeditors.h"
#include "common/nxsrvrobj.h"
#include "common/nxusrobj.h"
#include "netobj/hostadtr.h"
#include "netobj/hostgeneral.h"
#include "netobj/hostsheet.h"
#include "netobj/netobjeditors.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "rules/editobject.h"
#include "rules/objrefs.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Tests either edit a stored object through EditNet and compare its set afterwards, or call the
// load, store and scan functions directly on parsed sets. The sheet works on a copy, which
// SheetSet returns, so the stored object shows a change only after the sheet has closed with OK.
class NetObjEditorTest : public NetObjSheetFixture {
protected:
  // Edits as the rule cells do: the object leaves its category meanwhile.
  int EditNet(const char *name, std::function<void(NxDialogDriver &)> step, const char *caption = "Workstation Properties",
              std::function<void(NxDialogScript &)> more = nullptr)
  {
    CNxObject *object = Net(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns an
    // int.
    EXPECT_NE(object, nullptr) << name;
    return EditObject(object, caption, step, more);
  }
};

TEST_F(NetObjEditorTest, ResultCodesByWhatTheSheetChanged)
{
  // The codes as the cases show them: 0 for a change outside address translation, 1 for OK with
  // nothing changed, 2 for Cancel even after an edit, 3 for a translation change together with
  // another one, and 4 for a translation change alone.
  struct Case {
    const char *what;
    std::function<void(NxSet *)> change;
    bool ok;
    int result;
  } cases[] = {
      {"colour", [](NxSet *s) { SetAttrString(s, NxAtom("color"), "red"); }, true, 0},
      {"nothing", [](NxSet *) {}, true, 1},
      {"cancelled colour", [](NxSet *s) { SetAttrString(s, NxAtom("color"), "red"); }, false, 2},
      {"colour and translation",
       [](NxSet *s) {
         SetAttrString(s, NxAtom("color"), "red");
         SetAttrString(s, NxAtom("add_adtr_rule"), "true");
         SetAttrString(s, NxAtom("valid_ipaddr"), "192.0.2.1");
       },
       true, 3},
      {"translation",
       [](NxSet *s) {
         SetAttrString(s, NxAtom("add_adtr_rule"), "true");
         SetAttrString(s, NxAtom("valid_ipaddr"), "192.0.2.1");
       },
       true, 4},
      {"firewall module", [](NxSet *s) { SetAttrString(s, NxAtom("compression"), "installed"); }, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, since a kept edit alters the stored object. The colour starts as
    // blue, so setting red is a real difference.
    Replace("web", "(web :type (host) :location (external) :ipaddr (10.0.0.1) :color (blue) :nxver (4.1)"
            " :firewall (not-installed) :quaydam (not-installed))");
    std::string before = SetText(Net("web")->GetSet());
    int result = EditNet("web", [&](NxDialogDriver &d) {
      // A later tab's edit of the copy, made while that tab is active.
      EXPECT_EQ(d.Sheet()->GetPageCount(), 4);  // General, Interfaces, NAT, VPN
      // Index 2 is the NAT page, counting from General at 0.
      d.SelectTab(2);
      c.change(SheetSet(d));
      // The NAT tab writes what its controls show: it shows the edit.
      if (CHostAdtr *nat = dynamic_cast<CHostAdtr *>(d.Sheet()->GetActivePage()))
        nat->UpdateData(FALSE);
      d.Click(c.ok ? IDOK : IDCANCEL);
    });
    EXPECT_EQ(result, c.result) << SetText(Net("web")->GetSet());
    NxSet *set = Net("web")->GetSet();
    // Cancel must leave the stored text exactly as it was, so the whole text is compared and the
    // attribute checks below are skipped.
    if (!c.ok) {
      EXPECT_EQ(SetText(set), before);  // no defaults, no markers removed
      continue;
    }
    // Stored without the default schemes and cluster translation setting
    // the sheet shows, and given back as shown: kept without them.
    EXPECT_FALSE(HasAttr(set, NxAtom("host_schemes_val")));
    EXPECT_FALSE(HasAttr(set, NxAtom("host_schemes_names")));
    EXPECT_FALSE(HasAttr(set, NxAtom("IPSec_cluster_nat")));
    EXPECT_FALSE(HasAttr(set, NxAtom("_oldipaddr")));
  }
}

TEST_F(NetObjEditorTest, InterfacesComeBackNumberedInOrderWithoutLosingAny)
{
  // The entries are out of order, if-1 shares the name eth0 with if-0, and if-3 leaves a gap and
  // has an ifindex unlike its number. A store that used the name as a key would lose one of the
  // two eth0 entries.
  Replace("gw", "(gw :type (gateway) :location (external) :ipaddr (10.0.0.254) :nxver (4.1) :#cert-gen (x)"
                " :color (Foreground) :firewall (not-installed) :quaydam (not-installed)"
                " :if-3 (:officialname (eth3) :ifindex (7) :uid (u3))"
                " :if-0 (:officialname (eth0) :ifindex (0) :uid (u0))"
                " :if-1 (:officialname (eth0) :uid (u1))"
                " :if-x (:officialname (keep))"
                " :if-2b (:officialname (keep2)))");
  std::string before = SetText(Net("gw")->GetSet());
  EXPECT_EQ(EditNet("gw", [&](NxDialogDriver &d) {
              EXPECT_FALSE(HasAttr(SheetSet(d), NxAtom("#cert-gen")));
              d.Click(IDCANCEL);
            }),
            2);
  EXPECT_EQ(SetText(Net("gw")->GetSet()), before);  // markers go only in the copy

  // Renumbering the entries does not count as a change by the user, so the result is still 1.
  EXPECT_EQ(EditNet("gw", [&](NxDialogDriver &d) { d.Click(IDOK); }), 1);
  NxSet *set = Net("gw")->GetSet();
  std::vector<std::string> uids;
  // Entries are ordered by their old number, not by their place in the text: if-0 and if-1 stay,
  // and if-3 becomes if-2.
  for (int n = 0; n < 3; ++n) {
    NxSet *entry = set->Find(NxAtom(("if-" + std::to_string(n)).c_str()));
    ASSERT_NE(entry, nullptr) << n;
    // The ifindex is rewritten to follow the new number. u3 goes from 7 to 2, and u1, which had
    // none, gets 1.
    EXPECT_STREQ(GetAttrString(entry, NxAtom("ifindex")), std::to_string(n).c_str());
    // Stored without rates, given back untouched: kept without them.
    EXPECT_FALSE(HasAttr(entry, NxAtom("qd_inbound_rate")));
    uids.push_back(GetAttrString(entry, NxAtom("uid")));
  }
  EXPECT_EQ(uids, (std::vector<std::string>{"u0", "u1", "u3"}));
  // The old key has to go once its entry is stored as if-2, or the interface would be there twice.
  EXPECT_EQ(set->Find(NxAtom("if-3")), nullptr);
  // Keys that are not the pattern and a number are left alone.
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("if-x")), NxAtom("officialname")), "keep");
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("if-2b")), NxAtom("officialname")), "keep2");
  // An unchanged sheet writes the same entries again.
  std::string once = SetText(set);
  // A second pass over entries that are already numbered must give identical text, so repeated
  // edits cause no drift.
  EXPECT_EQ(EditNet("gw", [&](NxDialogDriver &d) { d.Click(IDOK); }), 1);
  EXPECT_EQ(SetText(Net("gw")->GetSet()), once);
}

// The interfaces an editor loads know their owner: its kind, vendor and
// modules decide which pages their own editor shows.
TEST_F(NetObjEditorTest, LoadedInterfacesTakeTheirOwnersContext)
{
  // Each row gives the owner's text and the fields its interface e0 must get. A host has kind 0
  // and a router 1. The router of vendor "other" also has bit 16, while the Cisco one has not, and
  // there othersAllowed is 0.
  struct Case {
    const char *owner;
    int deviceKind, ownerIsHost, bandwidth, compression, othersAllowed;
  } cases[] = {
      {"(h :type (host) :quaydam (installed) :if-0 (:officialname (e0)))", 0, 1, 1, 0, 1},
      {"(r :type (router) :vendor (Cisco) :compression (installed) :if-0 (:officialname (e0)))", 1, 0, 0, 1, 0},
      {"(r :type (router) :vendor (other) :if-0 (:officialname (e0)))", 1 | 16, 0, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.owner);
    // The reference taken here is given back by the release at the end of the loop, after the
    // category has been emptied.
    NxSet *set = nxset_addref(ParseSet(c.owner));
    CNxObjectCategory category;
    // The caller passes only 0 or 1 as the device kind. The 16 expected for the last row is
    // therefore added by the loader from the owner's vendor.
    LoadInterfaceObjects(set, &category, "if-%d", c.deviceKind ? 1 : 0, 0, nullptr);
    // The loaded object is found by its officialname, not by its if-0 key.
    auto *face = DYNAMIC_DOWNCAST(CNxInterface, category.Lookup("e0"));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->m_deviceKind, c.deviceKind);
    EXPECT_EQ(face->m_ownerIsHost, c.ownerIsHost);
    EXPECT_EQ(face->m_bandwidthInstalled, c.bandwidth);
    EXPECT_EQ(face->m_compressionInstalled, c.compression);
    EXPECT_EQ(face->m_othersAllowed, c.othersAllowed);
    EXPECT_EQ(face->m_networkObjects, store.GetCategory(NXCAT_NETOBJ));
    category.RemoveAll();
    nxset_release(set);
  }
}

TEST_F(NetObjEditorTest, VlansOfTheHiddenGroupAndOtherKeysSurvive)
{
  // vlan-0 belongs to authentication group 2 and is not loaded as an object. vlan-5 has an empty
  // description and must still load. vlanfoo begins like the pattern but has no number.
  NxSet *set = nxset_addref(ParseSet("(sw :vlan-0 (:vLanDescription (a) :vLanAuthGroup (2))"
                                     " :vlan-2 (:vLanDescription (b) :uid (ub))"
                                     " :vlan-5 (:vLanDescription () :uid (uc))"
                                     " :vlanfoo (keep))"));
  CNxObjectCategory category;
  std::vector<NxSet *> kept;
  // Entries that are left out go into kept, so a later store can put them back. Here three entries
  // split into two objects and one kept set.
  LoadInterfaceObjects(set, &category, "vlan-%d", 1, 0, &kept);
  ASSERT_EQ(category.GetCount(), 2);
  ASSERT_EQ(kept.size(), 1u);
  CNxObject *b = category.Lookup("b");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(DYNAMIC_DOWNCAST(CNxVlan, b), nullptr);
  EXPECT_EQ(static_cast<CNxInterface *>(b)->m_deviceKind, 1);
  // Must get the same list the load filled. The kept entries are written back and the list is
  // emptied, so a second store with it would add nothing twice.
  StoreInterfaceObjects(set, &category, "vlan-%d", &kept);
  EXPECT_TRUE(kept.empty());
  // The loaded entries are numbered first and the kept one follows: ub moves from vlan-2 to
  // vlan-0, uc from vlan-5 to vlan-1, and the group 2 entry from vlan-0 to vlan-2.
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("vlan-0")), NxAtom("uid")), "ub");
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("vlan-1")), NxAtom("uid")), "uc");
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("vlan-2")), NxAtom("vLanAuthGroup")), "2");
  EXPECT_STREQ(GetAttrString(set, NxAtom("vlanfoo")), "keep");
  EXPECT_EQ(set->Find(NxAtom("vlan-5")), nullptr);
  category.RemoveAll();
  nxset_release(set);
}

TEST_F(NetObjEditorTest, CertificatesAndAccountUnitsComeBackInTheirStoredForm)
{
  // A certificate authority among the servers and an account unit beside it.
  NxSet *caSet = ParseSet("(ca1 :type (ca) :cacertificate (old) :dn (o=old))");
  CNxObject *ca = new CNxCAObj;
  ca->AttachSet(caSet);
  ASSERT_TRUE(store.GetCategory(NXCAT_SERVERS)->Add(ca, nullptr));
  NxSet *auSet = ParseSet("(au1 :type (ldap_au) :server (ldap.example))");
  CNxObject *au = new CNxLdapAuObj;
  au->AttachSet(auSet);
  ASSERT_TRUE(store.GetCategory(NXCAT_SERVERS)->Add(au, nullptr));

  // One account unit is a reference to au1 and the other is written out in place. The certificate
  // refers to ca1 and has a temp_cert and a marker, neither of which may be in the stored result.
  Replace("gw", "(gw :type (gateway) :location (external) :ipaddr (10.0.0.254) :nxver (4.1)"
                " :color (Foreground) :firewall (installed) :quaydam (not-installed)"
                " :custom_au_list (: (:type (refobj) :refname (\"#_au1\")) : (inline :type (ldap_au)))"
                " :certificates (: (c1 :ca (:type (refobj) :refname (\"#_ca1\")) :temp_cert (t) :#certreq-pki-gen (x))))");
  EXPECT_EQ(EditNet("gw", [&](NxDialogDriver &d) {
              NxSet *copy = SheetSet(d);
              NxSet *units = copy->Find(NxAtom("custom_au_list"));
              // While the sheet is open the account units are the servers' own sets.
              EXPECT_STREQ(GetAttrString(units->ValueAt(0), NxAtom("server")), "ldap.example");
              // Both units show under their own names here, whether they were stored as a
              // reference or in place.
              EXPECT_EQ(Elements(units), (std::vector<std::string>{"au1", "inline"}));
              NxSet *cert = copy->Find(NxAtom("certificates"))->ValueAt(0);
              EXPECT_FALSE(HasAttr(cert, NxAtom("#certreq-pki-gen")));
              d.Click(IDOK);
            }),
            1);
  NxSet *set = Net("gw")->GetSet();
  NxSet *units = set->Find(NxAtom("custom_au_list"));
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(units->Count(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_STREQ(GetAttrString(units->ValueAt(i), NxAtom("type")), "refobj") << i;
  // The unit that was written out in place is now stored as a reference as well, by its name.
  EXPECT_STREQ(GetAttrString(units->ValueAt(1), NxAtom("refname")), "#_inline");
  NxSet *certs = set->Find(NxAtom("certificates"));
  ASSERT_NE(certs, nullptr);
  EXPECT_FALSE(HasAttr(certs->ValueAt(0), NxAtom("temp_cert")));

  // A certificate entry that asks for a change of its authority.
  CNxObjectCategory category;
  // Loads the entries straight from the stored set, without a sheet, and hands each the servers
  // category it needs to find its authority.
  LoadCertificateObjects(set, &category, store.GetCategory(NXCAT_SERVERS));
  CNxObject *entry = category.Lookup("c1");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(static_cast<CNxCertificates *>(entry)->m_servers, store.GetCategory(NXCAT_SERVERS));
  // _cachange asks the store step to pass the new values on to the authority that the entry names,
  // here ca1.
  SetAttrString(entry->GetSet(), NxAtom("_cachange"), "1");
  SetAttrString(entry->GetSet(), NxAtom("_cacertificate"), "newkey");
  SetAttrString(entry->GetSet(), NxAtom("_dn"), "o=new");
  StoreCertificateObjects(set, &category, store.GetCategory(NXCAT_SERVERS));
  // The new key goes into cacertsignkey and the new name into dn, while the old cacertificate is
  // emptied. The request itself is not stored with the entry.
  EXPECT_STREQ(GetAttrString(caSet, NxAtom("cacertsignkey")), "newkey");
  EXPECT_STREQ(GetAttrString(caSet, NxAtom("dn")), "o=new");
  EXPECT_STREQ(GetAttrString(caSet, NxAtom("cacertificate")), "");
  EXPECT_FALSE(HasAttr(set->Find(NxAtom("certificates"))->ValueAt(0), NxAtom("_cachange")));
  // No entries left: no list at all.
  category.RemoveAll();
  // Storing an empty category removes the attribute altogether instead of leaving an empty list.
  StoreCertificateObjects(set, &category, store.GetCategory(NXCAT_SERVERS));
  EXPECT_FALSE(HasAttr(set, NxAtom("certificates")));
}

TEST_F(NetObjEditorTest, RenamesOfReferencedObjects)
{
  // The gateway's encryption domain names the network.
  Replace("gw", "(gw :type (gateway) :location (external) :ipaddr (10.0.0.254) :nxver (4.1)"
                " :encdomain (:type (refobj) :refname (\"#_lan\")))");
  // Filled while the refusal dialog is open, because its text can no longer be read once the edit
  // has returned.
  std::string refusal;
  int result = EditNet(
      "lan",
      [&](NxDialogDriver &d) {
        d.Type(IDC_NETWORK_NAME, "lan2");
        d.Click(IDOK);
      },
      "Network Properties",
      [&](NxDialogScript &script) {
        // The refusal comes as a dialog of its own and not as a message box, so boxes stays empty
        // and this step has to be scripted.
        script.Expect(842, [&](NxDialogDriver &d) {
          refusal = d.Text(835).GetString();
          d.Click(8);  // Close
        });
      });
  // A refused rename ends with the code of a cancelled edit, and the network keeps its old name.
  EXPECT_EQ(result, 2);
  EXPECT_STREQ(Net("lan")->GetName(), "lan");
  EXPECT_NE(refusal.find("Can not change network name"), std::string::npos) << refusal;
  EXPECT_TRUE(boxes.Shown().empty());

  // A host named by another object as its cluster keeps its new name: the
  // sheet says nothing, and what follows the kept edit names it anew (a
  // plain name as a reference), with no word since nothing was left behind.
  Replace("mail", "(mail :type (host) :location (external) :ipaddr (10.0.0.2) :gateway_cluster (web)"
                  " :the_firewalling_obj (:type (refobj) :refname (\"#_web\")))");
  // Drops what the first half may have left, so the checks below count only boxes from the host's
  // rename.
  boxes.Clear();
  result = EditNet("web", [&](NxDialogDriver &d) {
    d.Type(IDC_HOST_NAME, "web2");
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(Net("web2")->GetName(), "web2");
  EXPECT_TRUE(boxes.Shown().empty());
  // Called after the edit, when the object already has its new name, so the old name has to be
  // passed in to find those who still use it.
  RwFollowKeptEdit(Net("web2"), Net("web2")->GetCategory(), "web");
  EXPECT_TRUE(boxes.Shown().empty());
  // mail names the host in two forms, as a plain name and as a reference. Both must lead to web2.
  EXPECT_STREQ(GetAttrString(Net("mail")->GetSet(), NxAtom("gateway_cluster")), "web2");
  EXPECT_STREQ(GetRefTargetName(Net("mail")->GetSet(), "the_firewalling_obj"), "web2");
}

TEST_F(NetObjEditorTest, DefaultsOfNewSwitchesAndIntegratedFirewalls)
{
  // A switch without any attributes gets its vendor from InitDefaults.
  CNxSwitchNetObj sw;
  sw.AttachSet(ParseSet("(sw1)"));
  sw.InitDefaults();
  EXPECT_STREQ(GetAttrString(sw.GetSet(), NxAtom("vendor")), "xylan");
  CNxBlackboxNetObj box;
  // key_age starts at 3 to show that InitDefaults overwrites a value that is already there. The
  // two timeouts are missing and are added.
  box.AttachSet(ParseSet("(fw1 :key_age (3))"));
  box.InitDefaults();
  NxSet *expected = ParseSet("(fw1 :key_age (10) :xlate_timeout (600) :conn_timeout (600))");
  EXPECT_EQ(SetText(box.GetSet()), SetText(expected));
  nxset_release(expected);
}

// Each network object that names another by one of the keys the where-used
// scan reads counts as a referrer (one case a referrer, added and taken out
// again); a Cisco key on another vendor's box does not.
TEST_F(NetObjEditorTest, WhereUsedFindsEachKindOfReferringNetworkObject)
{
  // found is whether the scan sets NXREF_OBJECT, and listed whether the referrer's set is in the
  // result. r3 and r4 differ only in the vendor, r5 and r6 only in add_adtr_rule, so each pair
  // isolates one condition. r10 names its target by reference instead of by plain name.
  struct Case {
    const char *object;
    const char *referrer;
    bool found;
    bool listed;
  } cases[] = {
      {"web", "(r1 :type (host) :gateway_cluster (web))", true, true},
      {"web", "(r2 :type (host) :backup_gateway (web))", true, true},
      {"web", "(r3 :type (blackbox) :vendor (cisco) :auth_server (web))", true, true},
      {"web", "(r4 :type (blackbox) :vendor (other) :auth_server (web))", false, false},
      {"web", "(r5 :type (host) :add_adtr_rule (true) :the_firewalling_obj (web))", true, true},
      {"web", "(r6 :type (host) :add_adtr_rule (false) :the_firewalling_obj (web))", false, false},
      {"lan", "(r7 :type (host) :ip_pool_farlink_allocation_name (lan))", true, true},
      {"lan", "(r8 :type (blackbox) :vendor (cisco) :internal_if (: (lan)))", true, true},
      {"servers", "(r9 :type (logical) :servers (servers))", true, true},
      {"web", "(r10 :type (logical) :servers (:type (refobj) :refname (\"#_web\")))", true, true},
  };
  CNxObjectCategory *netobj = store.GetCategory(NXCAT_NETOBJ);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.referrer);
    CNxObject *object = Net(c.object);
    ASSERT_NE(object, nullptr);
    // The flag must be clear before the referrer is added, or the check after it would prove
    // nothing. Only this one bit is tested, since other bits may be set already: web is also a
    // member of the group servers.
    unsigned before = FindObjectReferences(nullptr, object, object->GetCategory(), 0, nullptr, 0);
    EXPECT_EQ(before & NXREF_OBJECT, 0u);
    auto *referrer = new CNxObject;
    referrer->AttachSet(ParseSet(c.referrer));
    ASSERT_TRUE(netobj->Add(referrer, nullptr));
    NxSet *result = nxset_addref(new NxSet(NxAtom("")));
    unsigned flags = FindObjectReferences(nullptr, object, object->GetCategory(), 0, result, 0);
    EXPECT_EQ((flags & NXREF_OBJECT) != 0, c.found);
    // Scanning without a result list must give the same flags as scanning with one.
    EXPECT_EQ(FindObjectReferences(nullptr, object, object->GetCategory(), 0, nullptr, 0), flags);
    bool listed = false;
    for (int i = 0; i < result->Count(); ++i)
      listed = listed || (result->KeyAt(i) == NxAtom("object") && result->ValueAt(i) == referrer->GetSet());
    // The match above is by pointer, so the list has to hold the referrer's own set and not a
    // copy.
    EXPECT_EQ(listed, c.listed);
    nxset_release(result);
    // Taken out again so the next case starts without this referrer. Remove does not delete the
    // object, so the test does.
    netobj->Remove(referrer, nullptr);
    delete referrer;
  }
}

TEST_F(NetObjEditorTest, WhereUsedRowsByReferrer)
{
  Replace("gw", "(gw :type (gateway) :encdomain (:type (refobj) :refname (\"#_lan\")))");
  NxSet *radius = ParseSet("(rad1 :type (radius))");
  CNxObject *radiusObj = new CNxRadiusObj;
  radiusObj->AttachSet(radius);
  ASSERT_TRUE(store.GetCategory(NXCAT_SERVERS)->Add(radiusObj, nullptr));
  // alice and bob name rad1 and carol names another server, so a scan that listed every user would
  // be caught.
  for (const char *user : {"alice", "bob", "carol"}) {
    CNxObject *u = new CNxUserObj;
    u->AttachSet(ParseSet(std::string("(") + user + " :radius_server (" + (user[0] == 'c' ? "other" : "rad1") + "))"));
    ASSERT_TRUE(store.GetCategory(NXCAT_USERS)->Add(u, nullptr));
  }
  // The flags are compared as a whole, so a row also fails if the scan reports a kind of use that
  // is not there. 0x20 stands for a network object that names it, 0x40 for a user and 0x4 for a
  // group member.
  struct Case {
    CNxObject *object;
    unsigned flags;
    std::vector<std::string> objects;
  } cases[] = {
      {Net("lan"), 0x20, {"gw"}},          // every object that names it is listed
      {radiusObj, 0x40, {"alice", "bob"}},
      {Net("web"), 0x4, {"servers"}},      // a group member
      {Net("mail"), 0x4, {"servers"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.object->GetName());
    EXPECT_EQ(FindObjectReferences(nullptr, c.object, c.object->GetCategory(), 0, nullptr, 0), c.flags);
    NxSet *result = nxset_addref(new NxSet(NxAtom("")));
    EXPECT_EQ(FindObjectReferences(nullptr, c.object, c.object->GetCategory(), 0, result, 0), c.flags);
    std::vector<std::string> objects;
    // Entries under other keys are passed over, and the names are compared in the order the scan
    // added them.
    for (int i = 0; i < result->Count(); ++i)
      if (result->KeyAt(i) == NxAtom("object"))
        objects.push_back(result->ValueAt(i)->Name().Text());
    EXPECT_EQ(objects, c.objects);
    nxset_release(result);
  }
}

TEST_F(NetObjEditorTest, UsersNamingARemovedRadiusServerByReferenceLoseIt)
{
  CNxObject *radius = new CNxRadiusObj;
  radius->AttachSet(ParseSet("(rad1 :type (radius))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_SERVERS)->Add(radius, nullptr));
  CNxObject *user = new CNxUserObj;
  // The two attributes name the same server in both forms, one as a reference and one as a plain
  // name.
  user->AttachSet(ParseSet("(dave :radius_server (:type (refobj) :refname (\"#_rad1\")) :tacacs_server (rad1))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_USERS)->Add(user, nullptr));
  EXPECT_EQ(FindObjectReferences(nullptr, radius, radius->GetCategory(), 0, nullptr, 0), 0x40u);
  // Takes the server's name out of whatever uses it. The user stays and loses both attributes
  // entirely, so no empty value is left.
  RemoveObjectReferences(nullptr, radius, nullptr, 0);
  EXPECT_FALSE(HasAttr(user->GetSet(), NxAtom("radius_server")));
  EXPECT_FALSE(HasAttr(user->GetSet(), NxAtom("tacacs_server")));
}

TEST_F(NetObjEditorTest, AddressTranslationDifferences)
{
  // The other settings count only while add_adtr_rule is on. In the last row they differ in type,
  // yet the result is 0, because "TRUE" in capitals is not taken as on. An unknown method equals a
  // missing one, a firewall name that matches no object equals none, and a plain name equals a
  // reference to the same object.
  struct Case {
    const char *before, *after;
    int differ;
  } cases[] = {
      {"(a)", "(a)", 0},
      {"(a :add_adtr_rule (false))", "(a :add_adtr_rule (true))", 1},
      {"(a :add_adtr_rule (true) :netobj_adtr_method (adtr_static) :type (host) :the_firewalling_obj (gw))",
       "(a :add_adtr_rule (true) :netobj_adtr_method (adtr_static) :type (host) :the_firewalling_obj (gw))", 0},
      {"(a :add_adtr_rule (true) :netobj_adtr_method (adtr_static))",
       "(a :add_adtr_rule (true) :netobj_adtr_method (adtr_hide))", 1},
      {"(a :add_adtr_rule (true) :netobj_adtr_method (other))", "(a :add_adtr_rule (true))", 0},
      {"(a :add_adtr_rule (true) :type (host))", "(a :add_adtr_rule (true) :type (gateway))", 1},
      {"(a :add_adtr_rule (true) :the_firewalling_obj (gw))",
       "(a :add_adtr_rule (true) :the_firewalling_obj (:type (refobj) :refname (\"#_gw\")))", 0},
      {"(a :add_adtr_rule (true) :the_firewalling_obj (gw))", "(a :add_adtr_rule (true) :the_firewalling_obj (web))",
       1},
      {"(a :add_adtr_rule (true) :the_firewalling_obj (nosuch))", "(a :add_adtr_rule (true))", 0},
      {"(a :add_adtr_rule (TRUE) :type (x))", "(a :type (y))", 0},
  };
  for (const Case &c : cases) {
    // Each parsed set is held by a reference of its own during the comparison and released
    // afterwards in the same pass.
    NxSet *a = nxset_addref(ParseSet(c.before));
    NxSet *b = nxset_addref(ParseSet(c.after));
    EXPECT_EQ(AdtrSettingsDiffer(a, b), c.differ) << c.before << " -> " << c.after;
    nxset_release(a);
    nxset_release(b);
  }
}

}  // namespace
