// The key pages of a host's NXZ and SKIP sheets against the test server on
// the bundled policy: generating and fetching keys, the Key Manager's
// stations and location changes, the checks of OK, unsigned key files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/nxencobj.h"
#include "common/nxnetobj.h"
#include "common/nxprop.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/serveroperationdlg.h"
#include "netobj/res/rwhostres.h"
#include "nxset/nxset.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/filedlg.h"
#include "platform/test/framedriver.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/rulefixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/keyservice.h"
#include "vpn/res/rwkeyres.h"

namespace {

enum : UINT { kRefreshPages = 32877 };

class KeyPages : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    ServePolicyAndConnect();
  }
  void TearDown() override
  {
    schemes.clear();
    EditorServerFixture::TearDown();
  }
  CNxObjectCategory *Nets() { return GetObjectStore()->GetCategory(NXCAT_NETOBJ); }
  CNxObject *Gateway() { return Nets()->Lookup("corp-gw"); }
  static void UntilEnded(NxDialogDriver &d)
  {
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
  // A scheme of corp-gw as its VPN tab makes it, over corp-gw's set with
  // the attributes of extra added (replacing those of the same key).
  CNxEncryptMachineObj *Scheme(const CRuntimeClass *cls, const std::string &extra = "")
  {
    auto *scheme = static_cast<CNxEncryptMachineObj *>(cls->CreateObject());
    NxSet *set = nxset_copy(Gateway()->GetSet(), -1);
    if (!extra.empty()) {
      NxSet *more = nxset_addref(ParseSet("(x " + extra + ")"));
      for (int i = 0; i < more->Count(); ++i)
        set->Set(more->KeyAt(i), more->ValueAt(i));
      nxset_release(more);
    }
    scheme->AttachSet(set);
    scheme->m_owner = Gateway();
    scheme->m_ownerCategory = Nets();
    schemes.emplace_back(scheme);
    return scheme;
  }
  static std::string Attr(CNxObject *object, const char *key)
  {
    NxSet *value = object->GetSet()->Find(NxAtom(key));
    return value ? value->Name().Text() : "<absent>";
  }
  static std::string Text(NxDialogDriver &d, int id) { return d.Text(id).GetString(); }
  static NxSet *SheetSet(NxDialogDriver &d) { return static_cast<CNxPropertySheet *>(d.Sheet())->set; }
  static std::vector<std::string> Tabs(NxDialogDriver &d)
  {
    std::vector<std::string> tabs;
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      tabs.push_back(d.Sheet()->GetPage(i)->GetCaption().GetString());
    return tabs;
  }
  std::vector<std::string> TakeBoxes()
  {
    std::vector<std::string> texts;
    for (const auto &box : boxes.Shown())
      texts.push_back(box.text);
    boxes.Clear();
    return texts;
  }
  // The one request of a subject (its object body), or null; released by the fixture.
  NxSet *Sent(const char *subject)
  {
    std::vector<NxSet *> sent = Requests(subject);
    EXPECT_EQ(sent.size(), 1u) << subject;
    for (size_t i = 1; i < sent.size(); ++i)
      nxset_release(sent[i]);
    if (sent.empty())
      return nullptr;
    held.push_back(sent[0]);
    return sent[0]->Find(NxAtom("body"));
  }
  std::vector<std::unique_ptr<CNxEncryptMachineObj>> schemes;
  struct Held {
    std::vector<NxSet *> sets;
    void push_back(NxSet *s) { sets.push_back(s); }
    ~Held()
    {
      for (NxSet *s : sets)
        nxset_release(s);
    }
  } held;
};

// Through corp-gw's VPN tab: NXZ's Key Manager generates the authority's
// key, the DH Key page the host's key; OK on both sheets and the save keep
// the key ids, and the sheet opened after a reload shows both keys as the
// server answers them.
TEST_F(KeyPages, NxzKeysMadeThroughTheVpnTabComeBackFromTheServer)
{
  std::string caId, dhId, modulus;
  NxDialogScript script;
  script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      if (d.Sheet()->GetPage(i)->GetCaption() == "VPN")
        d.SelectTab(i);
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_VPN_SCHEMES));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetCount(); ++i)
      if (std::string(static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetSymbolInfo()->GetTypeName()) == "NXZ")
        d.Select(IDC_VPN_SCHEMES, i);
    d.Click(IDC_VPN_EDIT);
    d.Click(IDOK);
  });
  script.Expect("NXZ Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Check(IDC_KEYMGR_LOCAL), BST_CHECKED);
    EXPECT_FALSE(d.Enabled(IDC_KEYMGR_STATIONS));
    EXPECT_EQ(Text(d, IDC_KEY_BUTTON), "&Generate");
    EXPECT_EQ(Text(d, IDC_KEYMGR_ID), "");
    boxes.Answer(IDYES);
    d.Click(IDC_KEY_BUTTON);
    caId = Text(d, IDC_KEYMGR_ID);
    modulus = Text(d, IDC_KEYMGR_MODULUS);
    d.SelectTab(1);
    EXPECT_EQ(Text(d, IDC_KEY_BUTTON), "&Generate");
    boxes.Answer(IDYES);
    d.Click(IDC_KEY_BUTTON);
    dhId = Text(d, IDC_DHKEY_ID);
    EXPECT_NE(Text(d, IDC_DHKEY_PUBLIC), "");
    EXPECT_NE(Text(d, IDC_DHKEY_DATE), "");
    d.Click(IDOK);
  });
  script.Expect(IDD_SERVER_OPERATION, UntilEnded);
  script.Expect(IDD_SERVER_OPERATION, UntilEnded);
  CNxObject *gw = Gateway();
  Nets()->Remove(gw, nullptr);
  EXPECT_NE(gw->Edit(), 2);
  Nets()->Add(gw, nullptr);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(caId, "ca-1");
  EXPECT_EQ(dhId, "dh-2");
  // The modulus shows in groups of ten.
  EXPECT_EQ(modulus.size(), 128u + 12u);
  EXPECT_EQ(modulus[10], ' ');
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{
                             "Generating new management sign key will take a moment.  It also means that your peers "
                             "will \n have to manually fetch the new management key.\n Are you sure you want to "
                             "generate a new management key?",
                             "Are you sure you want to generate a new key?"}));

  // One request each; the authority's with the object named by reference.
  NxSet *generate = Sent("generate-cert-key");
  ASSERT_NE(generate, nullptr);
  NxSet *object = generate->Find(NxAtom("object"));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->Name().Text(), "");
  EXPECT_STREQ(GetAttrString(object->Find(NxAtom("#name")), NxAtom("refname")), "#_corp-gw");
  EXPECT_NE(Sent("generate-dh-key"), nullptr);

  EXPECT_EQ(Attr(gw, "nxsignkey"), "ca-1");
  EXPECT_EQ(Attr(gw, "nxkey"), "dh-2");
  EXPECT_EQ(Attr(gw, "#cert-gen"), "true");
  EXPECT_EQ(Attr(gw, "#dh-genget"), "true");
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(gw->SaveToServer());
  std::vector<NxSet *> saved = Requests("modify-net-obj");
  ASSERT_EQ(saved.size(), 1u);
  std::string text = SetText(saved[0]);
  nxset_release(saved[0]);
  EXPECT_NE(text.find(":nxsignkey (ca-1)"), std::string::npos) << text;
  EXPECT_NE(text.find(":nxkey (dh-2)"), std::string::npos) << text;
  EXPECT_EQ(text.find("_certificate-authority-key"), std::string::npos) << "local attributes stay";

  // Read again from the server: the keys come from its answers.
  NxFrameDriver driver(app->GetMainFrame());
  app->GetMainFrame()->m_reloadPending = 1;
  boxes.Answer(IDNO);  // the objects are saved already
  ASSERT_TRUE(driver.Command(kRefreshPages));
  boxes.Clear();
  ASSERT_EQ(Attr(Gateway(), "_date"), "<absent>");
  CNxEncryptMachineObj *nxz = Scheme(RUNTIME_CLASS(CNxEncryptNXZMachineObj));
  NxDialogScript again;
  again.Expect("NXZ Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(Text(d, IDC_KEYMGR_ID), "ca-1");
    EXPECT_EQ(Text(d, IDC_KEYMGR_MODULUS), modulus);
    d.SelectTab(1);
    EXPECT_EQ(Text(d, IDC_DHKEY_ID), "dh-2");
    EXPECT_NE(Text(d, IDC_DHKEY_DATE), "");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(nxz->Edit(), 2);
  EXPECT_EQ(again.Remaining(), 0u);
}

// A failing operation shows the server's report and stores nothing; so do
// an error reply (no operation starts, no dialog waits) and an abort.
TEST_F(KeyPages, FailedRefusedAndAbortedOperationsStoreNothing)
{
  struct Case {
    const char *what;
    const char *control;  // a control line making the fault
    bool waits;           // the operation dialog shows
    bool aborts;
    const char *report;   // the report's text, or null
    std::vector<std::string> boxes;
  } cases[] = {
      {"failed", "operation subject=generate-cert-key end=failed error=no%20entropy", true, false, "no entropy",
       {}},
      {"refused", "rule subject=generate-cert-key status=error code=7 errtext=station%20busy", false, false,
       nullptr, {"station busy"}},
      {"aborted", "operation subject=generate-cert-key end=never abort=ok", true, true, nullptr, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ("ok", server->Command(c.control));
    CNxEncryptMachineObj *nxz = Scheme(RUNTIME_CLASS(CNxEncryptNXZMachineObj));
    std::string reportText, reportCaption;
    NxDialogScript script;
    script.Expect("NXZ Properties", [&](NxDialogDriver &d) {
      boxes.Answer(IDYES);
      if (!c.waits)
        boxes.Answer(IDOK);
      d.Click(IDC_KEY_BUTTON);
      EXPECT_EQ(Text(d, IDC_KEYMGR_ID), "");
      d.Click(IDCANCEL);
    });
    if (c.waits)
      script.Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
        if (c.aborts)
          d.Click(IDC_OPERATION_BUTTON);
        UntilEnded(d);
      });
    if (c.report)
      script.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        CString caption;
        d.Window()->GetWindowText(caption);
        reportCaption = caption.GetString();
        reportText = Text(d, IDC_REPORT_TEXT);
        d.Click(IDC_OPERATION_BUTTON);
      });
    EXPECT_EQ(nxz->Edit(), 2);
    EXPECT_EQ(script.Remaining(), 0u);
    std::vector<std::string> shown = TakeBoxes();
    shown.erase(shown.begin());  // the question
    EXPECT_EQ(shown, c.boxes);
    if (c.report) {
      EXPECT_EQ(reportCaption, "Generate Certificate Authority Key");
      EXPECT_NE(reportText.find(c.report), std::string::npos) << reportText;
    }
    EXPECT_EQ(Attr(nxz, "nxsignkey"), "<absent>");
    EXPECT_EQ(Attr(nxz, "#cert-gen"), "<absent>");
    ASSERT_EQ("ok", server->Command("clear-rules"));
  }
}

// The connected station is never a remote authority; the edited object is
// one when it is a management station. Going remote after keys were made
// asks first; coming back never asks; another station's key is fetched
// from that station's own definition.
TEST_F(KeyPages, KeyManagerStationsAndLocationChanges)
{
  auto *branch = static_cast<CNxObject *>(RUNTIME_CLASS(CNxHostNetObj)->CreateObject());
  branch->AttachSet(ParseSet("(branch-mgmt :type (host) :management (true) :firewall (installed) :location "
                             "(external))"));
  ASSERT_TRUE(Nets()->Add(branch, nullptr));

  auto names = [](NxDialogDriver &d) {
    std::vector<std::string> out;
    auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_KEYMGR_STATIONS));
    for (int i = 0; combo && i < combo->GetCount(); ++i)
      out.push_back(reinterpret_cast<CNxObject *>(combo->GetItemData(i))->GetName());
    return out;
  };
  // corp-gw, with keys made in this sheet: No keeps them and Local.
  CNxEncryptMachineObj *nxz = Scheme(RUNTIME_CLASS(CNxEncryptNXZMachineObj),
                                     ":#cert-gen (true) :nxsignkey (k1) :nxkey (d1)");
  NxDialogScript script;
  script.Expect("NXZ Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(names(d), std::vector<std::string>{"branch-mgmt"});
    boxes.Answer(IDNO);
    d.Click(IDC_KEYMGR_REMOTE);
    EXPECT_EQ(d.Check(IDC_KEYMGR_LOCAL), BST_CHECKED);
    EXPECT_EQ(d.Check(IDC_KEYMGR_REMOTE), BST_UNCHECKED);
    NxSet *working = SheetSet(d);
    EXPECT_STREQ(GetAttrString(working, NxAtom("nxsignkey")), "k1");
    EXPECT_STREQ(GetAttrString(working, NxAtom("#cert-gen")), "true");
    // Yes clears the key ids, the cache and the markers.
    boxes.Answer(IDYES);
    d.Click(IDC_KEYMGR_REMOTE);
    EXPECT_EQ(d.Check(IDC_KEYMGR_REMOTE), BST_CHECKED);
    EXPECT_TRUE(d.Enabled(IDC_KEYMGR_STATIONS));
    EXPECT_EQ(Text(d, IDC_KEY_BUTTON), "&Get");
    EXPECT_EQ(working->Find(NxAtom("nxsignkey")), nullptr);
    EXPECT_EQ(working->Find(NxAtom("nxkey")), nullptr);
    EXPECT_EQ(working->Find(NxAtom("#cert-gen")), nullptr);
    EXPECT_EQ(working->Find(NxAtom("_certificate-authority-key")), nullptr);
    EXPECT_STREQ(GetAttrString(working, NxAtom("keyloc")), "remote");
    // Another station's key is fetched from its own definition.
    d.Select(IDC_KEYMGR_STATIONS, 0);
    ASSERT_EQ("ok", server->Command("clear-requests"));
    boxes.Answer(IDOK);
    d.Click(IDC_KEY_BUTTON);
    EXPECT_EQ(RequestCount("get-cert-key"), 0u);
    EXPECT_STREQ(GetRefTargetName(working, "keymanager"), "branch-mgmt");
    // Back to Local: no question, the keys go.
    SetAttrString(working, NxAtom("nxkey"), "d2");
    d.Click(IDC_KEYMGR_LOCAL);
    EXPECT_EQ(working->Find(NxAtom("nxkey")), nullptr);
    EXPECT_FALSE(d.Enabled(IDC_KEYMGR_STATIONS));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(nxz->Edit(), 2);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(TakeBoxes(),
            (std::vector<std::string>{
                "If you change the Certificate Authority to a remote one, you will lose the key generated by the local "
                "Certificate Authority.  Are you sure ?",
                "If you change the Certificate Authority to a remote one, you will lose the key generated by the local "
                "Certificate Authority.  Are you sure ?",
                "Fetching the CA Key of the remote object branch-mgmt should be done from the definition of the object "
                "branch-mgmt itself."}));
  EXPECT_EQ(Attr(nxz, "nxsignkey"), "k1") << "Cancel drops the copy";

  // The station edited as itself: listed, though not yet stored under its new name.
  CNxEncryptMachineObj *own = Scheme(RUNTIME_CLASS(CNxEncryptNXZMachineObj), ":management (true)");
  own->GetSet()->Rename(NxAtom("new-mgmt"));
  NxDialogScript second;
  second.Expect("NXZ Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(names(d), (std::vector<std::string>{"branch-mgmt", "new-mgmt"}));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(own->Edit(), 2);
}

// OK's check of the keys a host has.
TEST_F(KeyPages, OkNeedsTheKeysOfTheObjectsKind)
{
  struct Case {
    const char *what;
    const CRuntimeClass *cls;
    const char *extra;
    const char *refusal;  // null: accepted
  } cases[] = {
      {"gateway with its DH key", RUNTIME_CLASS(CNxEncryptNXZMachineObj), ":nxkey (d1)", nullptr},
      {"gateway without", RUNTIME_CLASS(CNxEncryptNXZMachineObj), "", "You must define a DH key before you continue."},
      {"station without module, CA key only", RUNTIME_CLASS(CNxEncryptNXZMachineObj),
       ":management (true) :firewall (none) :_certificate-authority-key (:key-id (k))", nullptr},
      {"station without module, both keys", RUNTIME_CLASS(CNxEncryptNXZMachineObj),
       ":management (true) :firewall (none) :_certificate-authority-key (:key-id (k)) :nxkey (d1)",
       "You must define at least one key (DH or Key Manager) before you continue."},
      {"station without module, no key on the server", RUNTIME_CLASS(CNxEncryptNXZMachineObj),
       ":management (true) :firewall (none)",
       "You must define at least one key (DH or Key Manager) before you continue."},
      {"station with module needs its DH key", RUNTIME_CLASS(CNxEncryptNXZMachineObj),
       ":management (true) :_certificate-authority-key (:key-id (k))", "You must define a DH key before you continue."},
      {"SKIP strong key", RUNTIME_CLASS(CNxEncryptSKIPMachineObj), ":skipkey (s1)", nullptr},
      {"SKIP without", RUNTIME_CLASS(CNxEncryptSKIPMachineObj), "", "You must define a DH key before you continue."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxEncryptMachineObj *scheme = Scheme(c.cls, c.extra);
    bool closed = false;
    NxDialogScript script;
    script.Expect(std::string(c.cls == RUNTIME_CLASS(CNxEncryptNXZMachineObj) ? "NXZ" : "SKIP") + " Properties",
                  [&](NxDialogDriver &d) {
                    if (c.refusal)
                      boxes.Answer(IDOK);
                    d.Click(IDOK);
                    closed = !d.IsOpen();
                    if (!closed)
                      d.Click(IDCANCEL);
                  });
    EXPECT_EQ(scheme->Edit(), c.refusal ? 2 : 1);
    EXPECT_EQ(closed, c.refusal == nullptr);
    std::vector<std::string> shown = TakeBoxes();
    EXPECT_EQ(shown, c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
  }
}

// A SKIP sheet that also shows the exportable key needs that key, and says
// so with the error icon.
TEST_F(KeyPages, AnExportableSkipSheetNeedsTheExportableKey)
{
  NxSet *props = GetObjectStore()->GetObjectsSet()->Find(NxAtom("props"));
  ASSERT_NE(props, nullptr);
  SetAttrString(props, NxAtom("exportableskip"), "true");
  CNxEncryptMachineObj *skip = Scheme(RUNTIME_CLASS(CNxEncryptSKIPMachineObj), ":skipkey (s1)");
  NxDialogScript script;
  script.Expect("SKIP Properties", [&](NxDialogDriver &d) {
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    SetAttrString(SheetSet(d), NxAtom("skip512key"), "x1");
    d.Click(IDOK);
  });
  EXPECT_EQ(skip->Edit(), 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "You must define an exportable DH key before you continue.");
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONERROR));
  boxes.Clear();
}

// The strong SKIP page never asks for the 512-bit key; the exportable page
// only for it. Without an authority, its button reads a key file.
TEST_F(KeyPages, SkipPagesKeepToTheirOwnKey)
{
  CNxEncryptMachineObj *skip = Scheme(RUNTIME_CLASS(CNxEncryptSKIPMachineObj), ":skipkeyloc (local)");
  NxSet *props = GetObjectStore()->GetObjectsSet()->Find(NxAtom("props"));
  ASSERT_NE(props, nullptr);
  SetAttrString(props, NxAtom("exportableskip"), "true");
  NxDialogScript script;
  script.Expect("SKIP Properties", [&](NxDialogDriver &d) {
    ASSERT_EQ(Tabs(d), (std::vector<std::string>{"Key Manager", "DH Key", "Exportable DH Key"}));
    boxes.Answer(IDYES);
    d.Click(IDC_KEY_BUTTON);
    d.SelectTab(1);
    boxes.Answer(IDYES);
    d.Click(IDC_KEY_BUTTON);
    d.SelectTab(2);
    boxes.Answer(IDYES);
    d.Click(IDC_KEY_BUTTON);
    d.SelectTab(0);
    d.Click(IDC_KEYMGR_NONE);
    EXPECT_FALSE(d.Enabled(IDC_KEY_BUTTON));
    d.SelectTab(1);
    EXPECT_EQ(Text(d, IDC_KEY_BUTTON), "&Read");
    d.Click(IDCANCEL);
  });
  script.Expect(IDD_SERVER_OPERATION, UntilEnded);
  script.Expect(IDD_SERVER_OPERATION, UntilEnded);
  script.Expect(IDD_SERVER_OPERATION, UntilEnded);
  EXPECT_EQ(skip->Edit(), 2);
  EXPECT_EQ(script.Remaining(), 0u);
  boxes.Clear();
  EXPECT_EQ(RequestCount("generate-cert-key-skip"), 1u);
  EXPECT_EQ(RequestCount("generate-dh-key-skip"), 1u);
  EXPECT_EQ(RequestCount("generate-dh-key-skip512"), 1u);
  EXPECT_EQ(RequestCount("generate-cert-key"), 0u);
  EXPECT_EQ(RequestCount("generate-dh-key"), 0u);
  for (NxSet *sent : Requests("generate-dh-key-skip512"))
    nxset_release(sent);
}

// A DH key asked for before the authority's key: nothing is sent.
TEST_F(KeyPages, NoDhKeyBeforeTheAuthoritysKey)
{
  struct Case {
    const char *location;
    const char *message;
  } cases[] = {
      {"local", "You must generate a key in the Key Manager tab First, before you can generate the Diffie-Hellman key !"},
      {"remote", "You must get the Certificate Authority key first, before you can get the Diffie-Hellman key !"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.location);
    CNxEncryptMachineObj *skip = Scheme(RUNTIME_CLASS(CNxEncryptSKIPMachineObj),
                                        std::string(":skipkeyloc (") + c.location + ")");
    NxDialogScript script;
    script.Expect("SKIP Properties", [&](NxDialogDriver &d) {
      d.SelectTab(1);
      boxes.Answer(IDOK);
      d.Click(IDC_KEY_BUTTON);
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(skip->Edit(), 2);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.message});
    EXPECT_EQ(RequestCount("generate-dh-key-skip") + RequestCount("get-dh-key-skip"), 0u);
  }
}

class KeyFiles : public KeyPages {
protected:
  std::string dir;
  void SetUp() override
  {
    KeyPages::SetUp();
    dir = reg.dir() + "/keys";
    std::filesystem::create_directory(dir);
  }
  static std::string Read(const std::string &path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The SKIP sheet over corp-gw with its strong key known to the server,
  // `step` run on the DH Key page.
  void OnDhPage(const std::string &extra, std::function<void(NxDialogDriver &)> step,
                std::function<void(NxDialogScript &)> more = nullptr)
  {
    CNxEncryptMachineObj *skip = Scheme(RUNTIME_CLASS(CNxEncryptSKIPMachineObj), extra);
    NxDialogScript script;
    script.Expect("SKIP Properties", [&](NxDialogDriver &d) {
      d.SelectTab(1);
      step(d);
      d.Click(IDCANCEL);
    });
    if (more)
      more(script);
    skip->Edit();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  void Choose(NxDialogScript &script, UINT which, const std::string &path)
  {
    script.Expect(which, [path](NxDialogDriver &d) { d.ChooseFile(path.c_str()); });
  }
};

// The key the server has for corp-gw written to a file reads back as the same key.
TEST_F(KeyFiles, AWrittenKeyReadsBack)
{
  // The server makes corp-gw's key; the page that then loads queries it.
  CNxEncryptMachineObj *maker = Scheme(RUNTIME_CLASS(CNxEncryptSKIPMachineObj), ":skipkeyloc (local)");
  NxDialogScript making;
  making.Expect("SKIP Properties", [&](NxDialogDriver &d) {
    boxes.Answer(IDYES);
    d.Click(IDC_KEY_BUTTON);
    d.SelectTab(1);
    boxes.Answer(IDYES);
    d.Click(IDC_KEY_BUTTON);
    // A reload that needs no query leaves Write off.
    EXPECT_FALSE(d.Enabled(IDC_DHKEY_WRITE));
    d.Click(IDCANCEL);
  });
  making.Expect(IDD_SERVER_OPERATION, UntilEnded);
  making.Expect(IDD_SERVER_OPERATION, UntilEnded);
  maker->Edit();
  boxes.Clear();
  std::string path = dir + "/corp-gw.udh";
  std::string keyId, publicValue;
  OnDhPage(
      ":skipkeyloc (none) :skipkey (dh-2)",
      [&](NxDialogDriver &d) {
        // The first load queried the key: Write is on.
        ASSERT_TRUE(d.Enabled(IDC_DHKEY_WRITE));
        publicValue = Text(d, IDC_DHKEY_PUBLIC);
        boxes.Answer(IDOK);
        d.Click(IDC_DHKEY_WRITE);
        d.Click(IDC_KEY_BUTTON);
        keyId = Text(d, IDC_DHKEY_ID);
        EXPECT_EQ(Text(d, IDC_DHKEY_PUBLIC), publicValue);
        EXPECT_STREQ(GetAttrString(SheetSet(d), NxAtom("#dh-genget-skip")), "true");
      },
      [&](NxDialogScript &s) {
        Choose(s, NX_IDD_FILESAVE, path);
        Choose(s, NX_IDD_FILEOPEN, path);
      });
  EXPECT_EQ(boxes.Shown().size() >= 1u, true);
  EXPECT_EQ(boxes.Shown()[0].text, "Write Successful");
  boxes.Clear();
  EXPECT_EQ(keyId.rfind("udh-", 0), 0u) << keyId;
  std::string date, after, value;
  ASSERT_TRUE(nxtest::KeyService::ParseUdh(Read(path), date, after, value));
  EXPECT_FALSE(value.empty());
  NxSet *read = Sent("read-skip-udh");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::string(GetAttrString(read, NxAtom("keydata"))).size(), 2 * Read(path).size());
}

// Files are sent whole or not at all.
TEST_F(KeyFiles, AKeyFileIsSentWholeOrRefused)
{
  struct Case {
    const char *what;
    size_t size;
    bool sent;
  } cases[] = {{"500 bytes", 500, true}, {"501 bytes", 501, false}, {"empty", 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir + "/big.udh";
    std::ofstream(path, std::ios::binary) << std::string(c.size, 'k');
    ASSERT_EQ("ok", server->Command("clear-requests"));
    OnDhPage(
        ":skipkeyloc (none)",
        [&](NxDialogDriver &d) {
          boxes.Answer(IDOK);
          d.Click(IDC_KEY_BUTTON);
        },
        [&](NxDialogScript &s) { Choose(s, NX_IDD_FILEOPEN, path); });
    // The server knows no such bytes either: the same words in both cases.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"ReadKey Failed. UDH file might be corrupt."});
    std::vector<NxSet *> sent = Requests("read-skip-udh");
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_EQ(std::string(GetAttrString(sent[0]->Find(NxAtom("body")), NxAtom("keydata"))).size(), 1000u);
    }
    for (NxSet *s : sent)
      nxset_release(s);
  }
}

// A FIFO chosen as the key file is refused at once: the editor never waits
// on it for a writer.
TEST_F(KeyFiles, AFifoChosenAsTheKeyFileIsRefusedAtOnce)
{
  std::string path = dir + "/fifo.udh";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  ASSERT_EQ("ok", server->Command("clear-requests"));
  OnDhPage(
      ":skipkeyloc (none)",
      [&](NxDialogDriver &d) {
        boxes.Answer(IDOK);
        d.Click(IDC_KEY_BUTTON);
      },
      [&](NxDialogScript &s) { Choose(s, NX_IDD_FILEOPEN, path); });
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Couldn't open the file."});
  EXPECT_EQ(RequestCount("read-skip-udh"), 0u);
}

// Write says "Write Successful" only for a file that holds the key; the
// old file stays whole otherwise.
TEST_F(KeyFiles, AFailedWriteLeavesTheOldFile)
{
  std::string path = dir + "/corp-gw.udh";
  std::ofstream(path, std::ios::binary) << "old key";
  struct Case {
    const char *what;
    const char *extra;
    const char *rule;  // a reply of the server's, or null
    bool folder;       // a folder takes the file's place
    std::vector<std::string> boxes;
    bool sent;
  } cases[] = {
      {"no numeric date", ":skipkey (k) :_skipdate (D)", nullptr, false, {"No skip key defined !"}, false},
      {"an answer too long",
       ":skipkey (k) :skipdateint (5) :_skipdate (D) :_skippublic (P)",
       nullptr, false, {"DH key translation failed (WriteKey)"}, true},
      {"no answer", ":skipkey (k) :skipdateint (5) :_skipdate (D) :_skippublic (P)",
       "rule subject=write-skip-udh", false, {"DH key translation failed (WriteKey)"}, true},
      {"a folder in the way", ":skipkey (k) :skipdateint (5) :_skipdate (D) :_skippublic (P)", nullptr, true,
       {"Write Failed"}, true},
  };
  std::string longKey = std::string(1002, 'a');
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ("ok", server->Command("clear-requests"));
    if (std::string(c.what) == "an answer too long") {
      ASSERT_EQ("ok", server->Command("rule subject=write-skip-udh body=(body :keydata (" + longKey + "))"));
    } else if (c.rule) {
      ASSERT_EQ("ok", server->Command(c.rule));
    }
    std::string target = c.folder ? dir + "/folder.udh" : path;
    if (c.folder)
      std::filesystem::create_directory(target);
    OnDhPage(
        c.extra,
        [&](NxDialogDriver &d) {
          // Write is on only after a load that queried the key.
          d.Item(IDC_DHKEY_WRITE)->EnableWindow(TRUE);
          boxes.Answer(IDYES);  // replace the file that is there
          boxes.Answer(IDOK);
          d.Click(IDC_DHKEY_WRITE);
        },
        [&](NxDialogScript &s) { Choose(s, NX_IDD_FILESAVE, target); });
    std::vector<std::string> shown = TakeBoxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown[0].find("already exists"), std::string::npos);
    shown.erase(shown.begin());
    EXPECT_EQ(shown, c.boxes);
    EXPECT_EQ(RequestCount("write-skip-udh"), c.sent ? 1u : 0u);
    EXPECT_EQ(Read(path), "old key");
    if (c.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(target));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()),
              c.folder ? 2 : 1)
        << "no temporary file is left";
  }
}

}  // namespace
