// The encryption objects' editors: which sheet and pages a host's scheme, an
// SPI key and a user's client encryption open, what OK and Cancel answer,
// the objects that cannot be edited, and the client encryption pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "tests/rulewright/vpn/actionfixture.h"
#include "vpn/dhkeypages.h"
#include "vpn/encobjeditors.h"
#include "vpn/keymanagerpages.h"
#include "vpn/matchdlgs.h"
#include "vpn/res/rwikeres.h"
#include "vpn/hostschemepages.h"
#include "vpn/res/rwencobjres.h"

namespace {

// Registers the object editors over the base fixture's store, so that the Edit calls in these
// tests reach the sheets they name. It also keeps the user that a client encryption points to. The
// IKE page tests and the matching tests derive from it and share this setup.
class EncObjEditorsTest : public ActionSheetFixture {
protected:
  // The base SetUp runs first and the editors are registered after it; the derived fixture adds
  // its methods text after both.
  void SetUp() override
  {
    ActionSheetFixture::SetUp();
    RwRegisterEncryptionObjectEditors();
  }
  // A user's client encryption over the set text, for a user of the type.
  std::unique_ptr<CNxObject> Client(const CRuntimeClass *cls, const std::string &text, const char *userType)
  {
    // The client gets a bare pointer to the user, which the fixture owns. Another call replaces
    // that user and destroys the former one, so a client from an earlier call must not be edited
    // again. Passing "template" gives a user set of (joe :type (template)).
    auto object = Make(cls, text);
    user = Make(RUNTIME_CLASS(CNxObject), std::string("(joe :type (") + userType + "))");
    static_cast<CNxEncryptClientObj *>(object.get())->m_user = user.get();
    return object;
  }
  // Held by the fixture and not by the test, so that it outlives the client objects local to a
  // test body, which point to it through m_user.
  std::unique_ptr<CNxObject> user;
};

// The version decides first and the property second. With VPN+DES the DH Key page is there and a
// TRUE property adds the exportable page; with 4.1 the exportable page takes the place of DH Key
// whether the property is set or absent.
TEST_F(EncObjEditorsTest, ASkipHostShowsTheKeyPagesOfItsInstallation)
{
  struct Case {
    const char *version;     // of the encryption methods
    const char *exportable;  // the policy property; null: absent
    std::vector<std::string> tabs;
  } cases[] = {
      {"VPN+DES", nullptr, {"Key Manager", "DH Key"}},
      {"VPN+DES", "TRUE", {"Key Manager", "DH Key", "Exportable DH Key"}},
      {"4.1", nullptr, {"Key Manager", "Exportable DH Key"}},
      {"4.1", "true", {"Key Manager", "Exportable DH Key"}},
  };
  CNxObject *gw = Net("gw");
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.version) + (c.exportable ? " exportable" : ""));
    // The methods are set anew for each case. For the third case the text reads (methods
    // :default_method (NXZ) :version ("4.1") :skip_encryption (:encryption_defined (true))).
    Methods((std::string("(methods :default_method (NXZ) :version (\"") + c.version +
             "\") :skip_encryption (:encryption_defined (true)))")
                .c_str());
    NxSet *props = store.GetObjectsSet()->Find(NxAtom("props"));
    ASSERT_NE(props, nullptr);
    // The store lasts through the whole loop, so the property is taken out before each case.
    // Otherwise the TRUE of the second case would still be there in the third, which expects it
    // absent.
    props->Remove(NxAtom("exportableskip"));
    if (c.exportable)
      SetAttrString(props, NxAtom("exportableskip"), c.exportable);
    // Both keys are there, so that OK passes the Key Manager's check.
    auto skip = Make(RUNTIME_CLASS(CNxEncryptSKIPMachineObj), "(gw :type (gateway) :skipkey (s1) :skip512key (s2))");
    // The scheme object is made on its own and not as part of the gateway, so its owner has to be
    // set by hand before the sheet opens.
    static_cast<CNxEncryptMachineObj *>(skip.get())->m_owner = gw;
    std::vector<std::string> tabs;
    EXPECT_EQ(Run(skip.get(), "SKIP Properties",
                  [&](NxDialogDriver &d) {
                    // The tabs can be read only while the sheet is open. They are copied out here
                    // and compared after Run returns.
                    tabs = Tabs(d);
                    d.Click(IDOK);
                  }),
              1);
    EXPECT_EQ(tabs, c.tabs);
  }
}

// Covers two ways in: the NXZ scheme opens through Edit, while the IKE scheme opens only through
// EditForHost, which also takes the host's certificates.
TEST_F(EncObjEditorsTest, HostSchemeSheetsAndTheirPages)
{
  auto nxz = Make(RUNTIME_CLASS(CNxEncryptNXZMachineObj), "(gw :type (gateway))");
  std::vector<std::string> tabs;
  EXPECT_EQ(Run(nxz.get(), "NXZ Properties",
                [&](NxDialogDriver &d) {
                  tabs = Tabs(d);
                  EXPECT_NE(dynamic_cast<CNxEncHostNXZCaDlg *>(d.Sheet()->GetPage(0)), nullptr);
                  EXPECT_NE(dynamic_cast<CNxEncHostNXZKeyDlg *>(d.Sheet()->GetPage(1)), nullptr);
                  EXPECT_NE(dynamic_cast<CNxEncHostNXZEncapsDlg *>(d.Sheet()->GetPage(2)), nullptr);
                  // Cancel answers 2, the value of IDCANCEL, as OK answers 1, the value of IDOK.
                  // Most editors here keep to this; the SPI key does not.
                  d.Click(IDCANCEL);
                }),
            2);
  EXPECT_EQ(tabs, (std::vector<std::string>{"Key Manager", "DH Key", "Encapsulation"}));
  // The IKE scheme of a host: nothing through Edit, its sheet through EditForHost.
  Methods("(methods :default_method (NXZ) :isakmp_encryption (:encryption_defined (true) :phase1_encryption (: (DES))))");
  // The stored pre-shared method is needed for the OK below: with no authentication method the
  // page refuses to close, as OkChecksInOrder shows.
  auto ike = Make(RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), "(gw :type (gateway) :isakmp.authmethods (: (pre-shared)))");
  // No dialog is scripted yet at this point. The answer is 2, the same as a Cancel, so a caller of
  // Edit sees no change.
  EXPECT_EQ(ike->Edit(), 2);
  CNxObjectCategory certificates;
  NxDialogScript script;
  script.Expect("IKE Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(Tabs(d), std::vector<std::string>{"General"});
    d.Click(IDOK);
  });
  EXPECT_EQ(static_cast<CNxEncryptISAKMPMachineObj *>(ike.get())->EditForHost(&certificates), 1);
}

// A page registered for a template replaces the stand-in and gets the sheet's arguments.
RwHostSchemePageArgs g_seen;
CNxPropertyPage *MakeSeenPage(const RwHostSchemePageArgs &args)
{
  g_seen = args;
  return new CHostSchemeStandInPage(IDD_HOST_IKE_GENERAL, 0);
}

TEST_F(EncObjEditorsTest, ARegisteredHostPageGetsTheHostAndTheCertificates)
{
  RwRegisterHostSchemePage(IDD_HOST_IKE_GENERAL, MakeSeenPage);
  auto ike = Make(RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), "(gw :type (gateway))");
  auto *machine = static_cast<CNxEncryptISAKMPMachineObj *>(ike.get());
  // Owner, category and certificates come from three different places, and each is checked on its
  // own below, so that a mix-up between them would show.
  machine->m_owner = Net("gw");
  machine->m_ownerCategory = store.GetCategory(NXCAT_NETOBJ);
  CNxObjectCategory certificates;
  NxDialogScript script;
  script.Expect("IKE Properties", [&](NxDialogDriver &d) { d.Click(IDCANCEL); });
  EXPECT_EQ(machine->EditForHost(&certificates), 2);
  // The registration is not tied to this test's objects, so the factory is cleared here, before
  // the checks, and later sheets do not go through MakeSeenPage.
  RwRegisterHostSchemePage(IDD_HOST_IKE_GENERAL, nullptr);
  EXPECT_EQ(g_seen.host, Net("gw"));
  EXPECT_EQ(g_seen.category, store.GetCategory(NXCAT_NETOBJ));
  EXPECT_EQ(g_seen.certificates, &certificates);
  // The page gets the address of the machine's own list and not a copy, so keys that a page puts
  // there land in the scheme object itself.
  EXPECT_EQ(g_seen.pendingSharedKeys, &machine->m_objects);
}

// This editor differs from the others: OK answers 0 and not 1, while Cancel still answers 2. Code
// that takes 1 as the only sign of OK would miss a change to an SPI key.
TEST_F(EncObjEditorsTest, AnSpiKeyAnswersZeroAfterOk)
{
  auto key = Make(RUNTIME_CLASS(CNxSpiKeyObj),
                  "(0x101 :type (spi) :cryptkey (0123456789abcdef) :authkey (00112233445566778899aabbccddeeff))");
  EXPECT_EQ(Run(key.get(), "Manual IPSEC", [](NxDialogDriver &d) { d.Click(IDOK); }), 0);
  EXPECT_EQ(Run(key.get(), "Manual IPSEC", [](NxDialogDriver &d) { d.Click(IDCANCEL); }), 2);
}

// Edit shows one message box and answers 2, as if cancelled. Four of the classes share one text;
// manual IPSEC has its own, which points to the key management window.
TEST_F(EncObjEditorsTest, ObjectsWithoutAnEditorSayWhy)
{
  struct Case {
    const CRuntimeClass *cls;
    const char *text;
  } cases[] = {
      {RUNTIME_CLASS(CNxEncryptObj), "The properties of this object cannot be edited by this version of the software!"},
      {RUNTIME_CLASS(CNxEncryptMachineObj),
       "The properties of this object cannot be edited by this version of the software!"},
      {RUNTIME_CLASS(CNxEncryptClientObj),
       "The properties of this object cannot be edited by this version of the software!"},
      {RUNTIME_CLASS(CNxKeyObj), "The properties of this object cannot be edited by this version of the software!"},
      {RUNTIME_CLASS(CNxEncryptManualIPSECMachineObj),
       "There is no specific editting to Manual IPSEC for a network object, you can edit Security Parameter Indices "
       "(SPI's) from the key management window."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls->m_lpszClassName);
    auto object = Make(c.cls, "(x)");
    // The answer is queued before Edit, since the box is modal and needs it while Edit is still
    // running.
    boxes.Answer(IDOK);
    EXPECT_EQ(object->Edit(), 2);
    // Each pass expects exactly one box, so the boxes of the former pass must be gone by then;
    // TakeBoxes sees to that.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.text});
  }
}

// The limits are tested on both sides: 15 and 10000 are taken, 14 and 10001 are refused. An empty
// field is no error and is stored as empty, and a client with no stored value starts at 60.
TEST_F(EncObjEditorsTest, NxzClientPasswordLifetime)
{
  struct Case {
    const char *what;
    const char *typed;  // null: left as shown
    bool refused;
    const char *stored;
  } cases[] = {
      {"default", nullptr, false, "60"},  {"14", "14", true, nullptr},       {"10001", "10001", true, nullptr},
      {"15", "15", false, "15"},          {"10000", "10000", false, "10000"}, {"emptied", "", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The text has no expire and no mdm, so the 60 and the checked MD5 seen in the sheet are
    // defaults. OK then writes them out even when nothing was typed.
    auto client = Client(RUNTIME_CLASS(CNxEncryptNXZClientObj), "(NXZ :keym (DES))", "user");
    if (c.refused)
      boxes.Answer(IDOK);
    int result = Run(client.get(), "NXZ Properties", [&](NxDialogDriver &d) {
      EXPECT_EQ(std::string(d.Text(IDC_CLIENT_NXZ_EXPIRE).GetString()), "60");
      EXPECT_EQ(Shown(d, IDC_CLIENT_NXZ_KEY_METHOD), "DES");
      EXPECT_EQ(d.Check(IDC_CLIENT_NXZ_MD_MD5), BST_CHECKED);
      if (c.typed)
        d.Type(IDC_CLIENT_NXZ_EXPIRE, c.typed);
      d.Click(IDOK);
      // A refused OK leaves the sheet open. The step has to cancel it, which is why a refused case
      // ends with 2.
      if (c.refused) {
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.refused ? 2 : 1);
    // A refusal names the range the field takes.
    std::vector<std::string> shown = TakeBoxes();
    ASSERT_EQ(shown.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      // Finding the text at position 0 makes this a test of the beginning only; the limits that
      // follow in the message are not compared.
      EXPECT_EQ(shown[0].rfind("Value is not valid!\nEnter a number from ", 0), 0u) << shown[0];
    }
    // Refused cases have a null stored value, so they must not reach the comparisons below.
    if (c.refused)
      continue;
    EXPECT_EQ(Attr(client.get(), "expire"), c.stored);
    EXPECT_EQ(Attr(client.get(), "mdm"), "MD5");
    // Stored empty, it stays empty when opened again.
    Run(client.get(), "NXZ Properties", [&](NxDialogDriver &d) {
      // Absent and empty are different here: an absent expire shows as 60, an empty one shows as
      // an empty field. Falling back to 60 for both would change the stored value on the second
      // OK.
      EXPECT_EQ(std::string(d.Text(IDC_CLIENT_NXZ_EXPIRE).GetString()), c.stored);
      d.Click(IDOK);
    });
    EXPECT_EQ(Attr(client.get(), "expire"), c.stored);
  }
}

// For a user, the checked password box makes the password compulsory. For a template the same box
// leaves the field disabled, and OK passes without one.
TEST_F(EncObjEditorsTest, AUserNeedsTheIkePasswordATemplateDoesNot)
{
  auto client = Client(RUNTIME_CLASS(CNxEncryptISAKMPClientObj), "(IKE)", "user");
  boxes.Answer(IDOK);
  std::vector<std::string> tabs;
  EXPECT_EQ(Run(client.get(), "IKE Properties",
                [&](NxDialogDriver &d) {
                  tabs = Tabs(d);
                  EXPECT_EQ(d.Check(IDC_CLIENT_IKE_PASSWORD_CHECK), BST_UNCHECKED);
                  EXPECT_FALSE(d.Enabled(IDC_CLIENT_IKE_PASSWORD));
                  EXPECT_NE(d.Item(IDC_CLIENT_IKE_PASSWORD)->GetStyle() & ES_PASSWORD, 0u);
                  d.Click(IDC_CLIENT_IKE_PASSWORD_CHECK);
                  EXPECT_TRUE(d.Enabled(IDC_CLIENT_IKE_PASSWORD));
                  // The first OK comes with the box checked and no password. It must show the
                  // message, stay open and put the focus in the password field; the second OK,
                  // after typing, closes the sheet.
                  d.Click(IDOK);
                  EXPECT_TRUE(d.IsOpen());
                  EXPECT_EQ(d.FocusId(), int(IDC_CLIENT_IKE_PASSWORD));
                  d.Type(IDC_CLIENT_IKE_PASSWORD, "s3cret");
                  d.Click(IDC_CLIENT_IKE_PUBLIC_KEY);
                  d.Click(IDOK);
                }),
            1);
  EXPECT_EQ(tabs, (std::vector<std::string>{"Authentication", "Encryption"}));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"You must type the IKE password before you continue."});
  EXPECT_EQ(Attr(client.get(), "isakmp.shared.secret"), "s3cret");
  // Both boxes end up checked, so both methods are stored, the pre-shared one first.
  EXPECT_EQ(Elements(client->GetSet()->Find(NxAtom("isakmp.authmethods"))),
            (std::vector<std::string>{"pre-shared", "signatures"}));

  // The method is stored in capitals here, and the box still shows as checked. The user's client
  // above had no stored methods and started unchecked.
  auto forTemplate = Client(RUNTIME_CLASS(CNxEncryptISAKMPClientObj), "(IKE :isakmp.authmethods (: (PRE-SHARED)))",
                            "template");
  EXPECT_EQ(Run(forTemplate.get(), "IKE Properties",
                [&](NxDialogDriver &d) {
                  EXPECT_EQ(d.Check(IDC_CLIENT_IKE_PASSWORD_CHECK), BST_CHECKED);
                  EXPECT_FALSE(d.Enabled(IDC_CLIENT_IKE_PASSWORD));
                  d.Click(IDOK);
                }),
            1);
  // An empty string is not the same as "<absent>", which Attr gives for a missing attribute: the
  // template's secret is there and empty.
  EXPECT_EQ(Attr(forTemplate.get(), "isakmp.shared.secret"), "");
}

TEST_F(EncObjEditorsTest, IkeClientEncryptionWritesItsMethodsText)
{
  // These userc_encryption entries are the algorithms the client page can offer. Their order
  // matters below, where DES, the first, is shown for a stored name that is not in the list.
  Methods("(methods :isakmp_encryption (:encryption_defined (true) :userc_encryption (: (DES) : (3DES))))");
  auto client = Client(RUNTIME_CLASS(CNxEncryptISAKMPClientObj), "(IKE :isakmp.encryption (3DES))", "user");
  EXPECT_EQ(Run(client.get(), "IKE Properties",
                [&](NxDialogDriver &d) {
                  // Tab 1 is the Encryption page. The stored text has an algorithm but no
                  // transform, so neither ESP nor AH is checked at first.
                  d.SelectTab(1);
                  EXPECT_EQ(d.Check(IDC_CLIENT_IKE_ESP), BST_UNCHECKED);
                  EXPECT_EQ(d.Check(IDC_CLIENT_IKE_AH), BST_UNCHECKED);
                  EXPECT_EQ(Shown(d, IDC_CLIENT_IKE_ENCRYPTION), "3DES");
                  d.Click(IDC_CLIENT_IKE_ESP);
                  d.Click(IDC_CLIENT_IKE_MD5);
                  d.Click(IDOK);
                }),
            1);
  EXPECT_EQ(Attr(client.get(), "isakmp.transform"), "ESP");
  EXPECT_EQ(Attr(client.get(), "isakmp.data.integrity"), "MD5");
  EXPECT_EQ(Attr(client.get(), "isakmp.methods"), "Combined ESP: DES + MD5");
  // AH greys the algorithm; neither radio checked leaves the attribute.
  auto bare = Client(RUNTIME_CLASS(CNxEncryptISAKMPClientObj), "(IKE :isakmp.encryption (none-such))", "user");
  Run(bare.get(), "IKE Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    // The stored none-such matches no entry, so the page shows DES and not an empty choice.
    EXPECT_EQ(Shown(d, IDC_CLIENT_IKE_ENCRYPTION), "DES");
    d.Click(IDC_CLIENT_IKE_AH);
    EXPECT_FALSE(d.Enabled(IDC_CLIENT_IKE_ENCRYPTION));
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(bare.get(), "isakmp.transform"), "AH");
  EXPECT_EQ(Attr(bare.get(), "isakmp.data.integrity"), "<absent>");
}

}  // namespace

namespace {

// The IKE page of a host: its defaults, its checks in order and its commands.
class IkePageTest : public EncObjEditorsTest {
protected:
  // The list of four algorithms has to be set before a sheet is opened. Its order counts too:
  // OkChecksInOrder checks index 1 and expects 3DES.
  void SetUp() override
  {
    EncObjEditorsTest::SetUp();
    Methods("(methods :default_method (NXZ) :isakmp_encryption (:encryption_defined (true) :phase1_encryption "
            "(: (DES) : (3DES) : (CAST) : (AES))))");
  }
  // The IKE sheet of a host over the set text, step on its page.
  int Ike(const std::string &text, std::function<void(NxDialogDriver &)> step, CNxObjectCategory *certificates = nullptr)
  {
    // The object is kept in the fixture so that a test can read its set after the sheet has
    // closed. Each call replaces the one before.
    ike = Make(RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), text);
    NxDialogScript script;
    script.Expect("IKE Properties", step);
    // Stands in when a test passes no certificates, so the page gets an empty category and not a
    // null pointer. It lives until EditForHost has returned.
    CNxObjectCategory none;
    return static_cast<CNxEncryptISAKMPMachineObj *>(ike.get())->EditForHost(certificates ? certificates : &none);
  }
  // Reads the checks from the list's items: each item's data is a CNxObject, and bit 0 of its
  // flags is set when it is checked. If control 1361 is not a list box the result is empty, which
  // fails the caller's comparison.
  static std::vector<std::string> CheckedMethods(NxDialogDriver &d)
  {
    std::vector<std::string> out;
    auto *list = dynamic_cast<CListBox *>(d.Item(1361));
    for (int i = 0; list && i < list->GetCount(); ++i) {
      auto *method = static_cast<CNxObject *>(list->GetItemDataPtr(i));
      if (method->GetFlags() & 1)
        out.push_back(method->GetName());
    }
    return out;
  }
  std::unique_ptr<CNxObject> ike;
};

// The texts hold no stored methods, so all that is shown is a default. An installed module gets
// three of the four algorithms, with AES left unchecked, plus SHA1 and aggressive mode; without a
// module only DES is checked. Subnets are off and greyed for 4.0 alone.
TEST_F(IkePageTest, ANewGatewayGetsTheDefaultsOfItsModule)
{
  struct Case {
    const char *what;
    const char *text;
    std::vector<std::string> methods;
    int sha1, aggressive, subnets;
    bool subnetsEnabled;
  } cases[] = {
      {"module 4.0", "(gw :firewall (installed) :nxver (\"4.0\"))", {"DES", "3DES", "CAST"}, 1, 1, 0, false},
      {"module 4.1", "(gw :firewall (installed) :nxver (\"4.1\"))", {"DES", "3DES", "CAST"}, 1, 1, 1, true},
      {"no module", "(gw)", {"DES"}, 0, 0, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ike(c.text, [&](NxDialogDriver &d) {
      EXPECT_EQ(CheckedMethods(d), c.methods);
      EXPECT_EQ(d.Check(1280), BST_CHECKED);
      // The expected values are plain 0 and 1, which match BST_UNCHECKED and BST_CHECKED.
      EXPECT_EQ(d.Check(1281), c.sha1);
      EXPECT_EQ(d.Check(1284), c.aggressive);
      EXPECT_EQ(d.Check(780), c.subnets);
      EXPECT_EQ(d.Enabled(780), c.subnetsEnabled);
      EXPECT_FALSE(d.Enabled(519)) << "no certificate of the station's own CA";
      d.Click(IDCANCEL);
    });
  }
}

// One sheet is taken through the refusals in turn, each mended before the next: authentication
// method, then hash method, then encryption method. The last OK finds all three and closes with 1.
TEST_F(IkePageTest, OkChecksInOrder)
{
  std::vector<std::string> shown;
  std::vector<UINT> icons;
  int result = Ike("(gw :location (internal) :isakmp.encmethods (: (DES)) :isakmp.hashmethods (: (MD5)))",
                   [&](NxDialogDriver &d) {
                     boxes.Answer(IDOK);
                     d.Click(IDOK);  // no authentication method
                     // Checks the pre-shared method, which is the one stored at the end. The first
                     // refusal is mended by this.
                     d.Click(1191);
                     boxes.Answer(IDOK);
                     d.Click(1277);  // signatures need a signed certificate: refused
                     EXPECT_EQ(d.Check(1277), BST_UNCHECKED);
                     boxes.Answer(IDOK);
                     d.Click(1280);  // no hash method
                     boxes.Answer(IDOK);
                     d.Click(IDOK);
                     // Checks the hash method again, so that the next OK gets as far as the
                     // encryption methods.
                     d.Click(1280);
                     auto *list = dynamic_cast<CNxObjSelectListbox *>(d.Item(1361));
                     ASSERT_NE(list, nullptr);
                     list->SetAllChecks(0);
                     boxes.Answer(IDOK);
                     d.Click(IDOK);  // no encryption method
                     // Index 1 is 3DES in the order set by SetUp. The DES the host came with was
                     // cleared, so 3DES alone is stored.
                     list->SetCheck(1, 1);
                     d.Click(IDOK);
                   });
  EXPECT_EQ(result, 1);
  // The boxes are read one by one, and not through TakeBoxes, because the icon is wanted as well
  // as the text.
  for (const auto &box : boxes.Shown()) {
    shown.push_back(box.text);
    icons.push_back(box.icon());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Please select authentication method.",
                                             "gw does not have a certificate.\n You must first define a certificate "
                                             "for gw in the certificates tab.",
                                             "Please select a data integrity method.",
                                             "Error: You must select at least one encryption method!"}));
  EXPECT_EQ(icons[2], UINT(MB_ICONWARNING));
  EXPECT_EQ(Elements(ike->GetSet()->Find(NxAtom("isakmp.encmethods"))), std::vector<std::string>{"3DES"});
  EXPECT_EQ(Elements(ike->GetSet()->Find(NxAtom("isakmp.authmethods"))), std::vector<std::string>{"pre-shared"});
}

TEST_F(IkePageTest, SignaturesNeedMatchingCriteriaAndHybridTheStationsCa)
{
  CNxObjectCategory certificates;
  auto *certificate = new CNxCertificates;
  // Two things in this set matter: the signed status lets the signature box stay checked, and the
  // reference to the station's own CA enables button 519, which is greyed without such a
  // certificate.
  certificate->AttachSet(ParseSet("(own :status (signed) :ca (:type (refobj) :refname (\"#_MgmtInternalCA\")))"));
  ASSERT_TRUE(certificates.Add(certificate, nullptr));
  int result = Ike(
      "(gw :location (internal) :firewall (installed) :nxver (\"4.1\") :isakmp.encmethods (: (DES)) "
      ":isakmp.hashmethods (: (MD5)) :isakmp.authmethods (: (pre-shared)))",
      [&](NxDialogDriver &d) {
        EXPECT_TRUE(d.Enabled(519));
        // The same click is undone in OkChecksInOrder, where the gateway has no certificate. Here
        // it holds, and the missing criteria are only noticed on OK.
        d.Click(1277);
        EXPECT_EQ(d.Check(1277), BST_CHECKED);
        boxes.Answer(IDOK);
        d.Click(IDOK);  // 769: no isakmp.allowed_cert
        EXPECT_TRUE(d.IsOpen());
        // Pre-shared off asks; Cancel keeps it.
        boxes.Answer(IDCANCEL);
        // Unchecking would delete the shared secrets, so the page asks first. The queued Cancel
        // must leave the box checked.
        d.Click(1191);
        EXPECT_EQ(d.Check(1191), BST_CHECKED);
        d.Click(IDCANCEL);
      },
      &certificates);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(TakeBoxes(),
            (std::vector<std::string>{
                "Warning: You have checked the Public Key Signature without configuring matching criteria.",
                "WARNING: This operation will delete the IKE Shared Secrets.\n\t\tOK to continue?"}));
  certificates.RemoveAll();
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the two matching dialogs a test group of their own over
// the same store and editors.
class MatchingTest : public EncObjEditorsTest {};

// An internal gateway presents one of its signed certificates, named
// exactly; Any drops the other criteria; a certificate whose CA is gone
// still matches on its DN.
TEST_F(MatchingTest, AnInternalGatewayPresentsOneOfItsSignedCertificates)
{
  // Only the-ca is filed in the store. The reference to gone-ca therefore leads nowhere, which
  // makes the case of a deleted CA.
  File(NXCAT_SERVERS, RUNTIME_CLASS(CNxObject), "(the-ca :type (ca))");
  CNxObjectCategory certificates;
  for (const char *text : {"(gw-2 :status (signed) :dn (CN=gw2) :ca (:type (refobj) :refname (\"#_the-ca\")))",
                           "(old :status (signed) :dn (CN=old) :ca (:type (refobj) :refname (\"#_gone-ca\")))",
                           "(pending :status (unsigned))"}) {
    // The unsigned certificate goes into the category with the others, but no case lists it: only
    // signed ones are offered, after Any.
    auto *certificate = new CNxCertificates;
    certificate->AttachSet(ParseSet(text));
    ASSERT_TRUE(certificates.Add(certificate, nullptr));
  }
  struct Case {
    const char *what;
    const char *stored;  // isakmp.allowed_cert before, or null
    const char *choose;  // the item chosen, or null: as loaded
    std::vector<std::string> listed;
    bool refused;
    const char *dn, *ca;
  } cases[] = {
      {"a new one", nullptr, "gw-2", {"Any", "gw-2", "old"}, false, "CN=gw2", "#_the-ca"},
      {"Any", "gw-2", "Any", {"Any", "gw-2", "old"}, false, "<absent>", "<absent>"},
      {"its CA deleted", nullptr, "old", {"Any", "gw-2", "old"}, false, "CN=old", "<absent>"},
      {"a prefix is no match", "gw", nullptr, {"Any", "gw-2", "old"}, true, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The set starts with a DN and a matchpeer list so that their fate can be seen: CN=x becomes
    // CN=gw2 when gw-2 is chosen, and both are gone after Any. The reference taken here is given
    // back at the end of the pass.
    NxSet *set = nxset_addref(ParseSet("(corp-gw :location (internal) :isakmp.dn (CN=x) :isakmp.matchpeer (: (DN)))"));
    if (c.stored)
      SetAttrString(set, NxAtom("isakmp.allowed_cert"), c.stored);
    std::vector<std::string> listed;
    NxDialogScript script;
    script.Expect(IDD_CERTIFICATE_MATCH, [&](NxDialogDriver &d) {
      auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_MATCH_CERTIFICATE));
      for (int i = 0; combo && i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        listed.push_back(text.GetString());
      }
      // The search is for the whole text from the top of the list. In the last case nothing is
      // chosen, and the stored gw must not be taken for gw-2, so OK is refused.
      if (c.choose)
        d.Select(IDC_MATCH_CERTIFICATE, combo->FindStringExact(-1, c.choose));
      if (c.refused)
        boxes.Answer(IDOK);
      d.Click(IDOK);
      if (c.refused) {
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    CCertificateMatchDlg dialog(set, &certificates, nullptr);
    EXPECT_EQ(dialog.DoModal(), c.refused ? IDCANCEL : IDOK);
    EXPECT_EQ(listed, c.listed);
    if (c.refused) {
      EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"CA must be specified!"});
    } else {
      // Only a refused case may have a null choice. An accepted one without a choice would compare
      // against null here and build a string from null below.
      EXPECT_EQ(Attr(set, "isakmp.allowed_cert"), c.choose);
      EXPECT_EQ(Attr(set, "isakmp.dn"), c.dn);
      NxSet *ca = set->Find(NxAtom("isakmp.allowed_ca"));
      // With the CA gone the certificate's DN is still written, but no allowed_ca is, so the
      // absent set is reported in the same way as an absent attribute.
      EXPECT_EQ(ca ? Attr(ca, "refname") : "<absent>", c.ca);
      EXPECT_EQ(set->Find(NxAtom("isakmp.matchpeer")) != nullptr, std::string(c.choose) != "Any");
    }
    nxset_release(set);
  }
  certificates.RemoveAll();
}

// An external gateway's matching: the checks of OK in their order.
TEST_F(MatchingTest, AnExternalGatewaysCriteriaAreCheckedInOrder)
{
  // The installed module is what makes the address box start checked. No criteria are stored, so
  // that check is a default.
  NxSet *set = nxset_addref(ParseSet("(far :location (external) :firewall (installed))"));
  NxDialogScript script;
  script.Expect(IDD_PUBLIC_KEY_MATCH, [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Check(IDC_MATCH_DNS_IP), BST_CHECKED) << "an installed module matches on its address";
    // The address is turned off and DN on, so that the DN checks are the first to fail.
    d.Click(IDC_MATCH_DNS_IP);
    d.Click(IDC_MATCH_DN);
    boxes.Answer(IDOK);
    d.Click(IDOK);  // 61752: empty DN, no syntax check yet
    d.Type(IDC_MATCH_DN_TEXT, "not a dn");
    boxes.Answer(IDOK);
    d.Click(IDOK);  // 61683
    // With DN off again no box is checked. That is allowed but has to be confirmed, and No brings
    // the user back to the open dialog.
    d.Click(IDC_MATCH_DN);
    boxes.Answer(IDNO);
    d.Click(IDOK);  // 61724, No
    d.Click(IDC_MATCH_EMAIL);
    boxes.Answer(IDOK);
    d.Click(IDOK);  // 61753
    d.Type(IDC_MATCH_EMAIL_TEXT, "vpn@far.example");
    d.Click(IDOK);
  });
  CPublicKeyMatchDlg dialog(set, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Please fill in the DN field, or uncheck the DN box.",
                                                   "Bad LDAP DN syntax",
                                                   "Are you sure you don't want any\ncriteria for matching peers?",
                                                   "Please fill in the e-mail field, or uncheck the e-mail box."}));
  // Only the checked box counts: the DN text typed earlier leaves no DN entry in the list.
  EXPECT_EQ(Elements(set->Find(NxAtom("isakmp.matchpeer"))), std::vector<std::string>{"Email"});
  // No CA was chosen in the dialog, and OK still writes a reference, the one to Any.
  EXPECT_EQ(Attr(set->Find(NxAtom("isakmp.allowed_ca")), "refname"), "#_Any");
  EXPECT_EQ(Attr(set, "isakmp.email"), "vpn@far.example");
  nxset_release(set);
}

}  // namespace
