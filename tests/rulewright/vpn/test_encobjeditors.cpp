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
#include "vpn/hostschemepages.h"
#include "vpn/res/rwencobjres.h"

namespace {

class EncObjEditorsTest : public ActionSheetFixture {
protected:
  void SetUp() override
  {
    ActionSheetFixture::SetUp();
    RwRegisterEncryptionObjectEditors();
  }
  // A user's client encryption over the set text, for a user of the type.
  std::unique_ptr<CNxObject> Client(const CRuntimeClass *cls, const std::string &text, const char *userType)
  {
    auto object = Make(cls, text);
    user = Make(RUNTIME_CLASS(CNxObject), std::string("(joe :type (") + userType + "))");
    static_cast<CNxEncryptClientObj *>(object.get())->m_user = user.get();
    return object;
  }
  std::unique_ptr<CNxObject> user;
};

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
    Methods((std::string("(methods :default_method (NXZ) :version (\"") + c.version +
             "\") :skip_encryption (:encryption_defined (true)))")
                .c_str());
    NxSet *props = store.GetObjectsSet()->Find(NxAtom("props"));
    ASSERT_NE(props, nullptr);
    props->Remove(NxAtom("exportableskip"));
    if (c.exportable)
      SetAttrString(props, NxAtom("exportableskip"), c.exportable);
    // Both keys are there, so that OK passes the Key Manager's check.
    auto skip = Make(RUNTIME_CLASS(CNxEncryptSKIPMachineObj), "(gw :type (gateway) :skipkey (s1) :skip512key (s2))");
    static_cast<CNxEncryptMachineObj *>(skip.get())->m_owner = gw;
    std::vector<std::string> tabs;
    EXPECT_EQ(Run(skip.get(), "SKIP Properties",
                  [&](NxDialogDriver &d) {
                    tabs = Tabs(d);
                    d.Click(IDOK);
                  }),
              1);
    EXPECT_EQ(tabs, c.tabs);
  }
}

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
                  d.Click(IDCANCEL);
                }),
            2);
  EXPECT_EQ(tabs, (std::vector<std::string>{"Key Manager", "DH Key", "Encapsulation"}));
  // The IKE scheme of a host: nothing through Edit, its sheet through EditForHost.
  auto ike = Make(RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), "(gw :type (gateway))");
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
  machine->m_owner = Net("gw");
  machine->m_ownerCategory = store.GetCategory(NXCAT_NETOBJ);
  CNxObjectCategory certificates;
  NxDialogScript script;
  script.Expect("IKE Properties", [&](NxDialogDriver &d) { d.Click(IDCANCEL); });
  EXPECT_EQ(machine->EditForHost(&certificates), 2);
  RwRegisterHostSchemePage(IDD_HOST_IKE_GENERAL, nullptr);
  EXPECT_EQ(g_seen.host, Net("gw"));
  EXPECT_EQ(g_seen.category, store.GetCategory(NXCAT_NETOBJ));
  EXPECT_EQ(g_seen.certificates, &certificates);
  EXPECT_EQ(g_seen.pendingSharedKeys, &machine->m_objects);
}

TEST_F(EncObjEditorsTest, AnSpiKeyAnswersZeroAfterOk)
{
  auto key = Make(RUNTIME_CLASS(CNxSpiKeyObj), "(0x101 :type (spi))");
  EXPECT_EQ(Run(key.get(), "Manual IPSEC", [](NxDialogDriver &d) { d.Click(IDOK); }), 0);
  EXPECT_EQ(Run(key.get(), "Manual IPSEC", [](NxDialogDriver &d) { d.Click(IDCANCEL); }), 2);
}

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
    boxes.Answer(IDOK);
    EXPECT_EQ(object->Edit(), 2);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.text});
  }
}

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
      if (c.refused) {
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.refused ? 2 : 1);
    EXPECT_EQ(TakeBoxes(), c.refused ? std::vector<std::string>{"Value is not valid!"} : std::vector<std::string>{});
    if (c.refused)
      continue;
    EXPECT_EQ(Attr(client.get(), "expire"), c.stored);
    EXPECT_EQ(Attr(client.get(), "mdm"), "MD5");
    // Stored empty, it stays empty when opened again.
    Run(client.get(), "NXZ Properties", [&](NxDialogDriver &d) {
      EXPECT_EQ(std::string(d.Text(IDC_CLIENT_NXZ_EXPIRE).GetString()), c.stored);
      d.Click(IDOK);
    });
    EXPECT_EQ(Attr(client.get(), "expire"), c.stored);
  }
}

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
  EXPECT_EQ(Elements(client->GetSet()->Find(NxAtom("isakmp.authmethods"))),
            (std::vector<std::string>{"pre-shared", "signatures"}));

  auto forTemplate = Client(RUNTIME_CLASS(CNxEncryptISAKMPClientObj), "(IKE :isakmp.authmethods (: (PRE-SHARED)))",
                            "template");
  EXPECT_EQ(Run(forTemplate.get(), "IKE Properties",
                [&](NxDialogDriver &d) {
                  EXPECT_EQ(d.Check(IDC_CLIENT_IKE_PASSWORD_CHECK), BST_CHECKED);
                  EXPECT_FALSE(d.Enabled(IDC_CLIENT_IKE_PASSWORD));
                  d.Click(IDOK);
                }),
            1);
  EXPECT_EQ(Attr(forTemplate.get(), "isakmp.shared.secret"), "");
}

TEST_F(EncObjEditorsTest, IkeClientEncryptionWritesItsMethodsText)
{
  Methods("(methods :isakmp_encryption (:encryption_defined (true) :userc_encryption (: (DES) : (3DES))))");
  auto client = Client(RUNTIME_CLASS(CNxEncryptISAKMPClientObj), "(IKE :isakmp.encryption (3DES))", "user");
  EXPECT_EQ(Run(client.get(), "IKE Properties",
                [&](NxDialogDriver &d) {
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
    EXPECT_EQ(Shown(d, IDC_CLIENT_IKE_ENCRYPTION), "DES");
    d.Click(IDC_CLIENT_IKE_AH);
    EXPECT_FALSE(d.Enabled(IDC_CLIENT_IKE_ENCRYPTION));
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(bare.get(), "isakmp.transform"), "AH");
  EXPECT_EQ(Attr(bare.get(), "isakmp.data.integrity"), "<absent>");
}

}  // namespace
