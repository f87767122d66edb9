// The server sheets against the test management server on the bundled
// policy: a certificate authority's certificate imported, shown, saved back
// and kept; the UFP dictionary fetched; the policy server's users groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nxobj/nxmisc.h"
#include "platform/test/uidriver.h"
#include "nxcrypto/nxwipe.h"
#include "tests/support/memscan.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "common/serveroperationdlg.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwsvrres.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/filedlg.h"
#include "platform/test/framedriver.h"
#include "shell/mainfrm.h"
#include "tests/lib/nxcert/cert_openssl.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/rulefixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "vpn/res/rwvpnres.h"

namespace {

// Runs the editor against a test management server and follows server object data through the
// sheets, the requests sent, the files written and the stored objects. The sheet tests serve the
// policy, connect, and use EditFromManager to open an object's sheet with its nested dialogs
// scripted in advance. Changes to the policy files must be made before the policy is served. Where
// persistence matters, the editor is dropped and connected again, which ends the life of object
// pointers taken earlier. One test skips the sheets and sends its command straight through the
// session. ReadFile gives an empty string when a file cannot be opened, so callers see a missing
// file as a failed comparison.
std::string ReadFile(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Adds to the connected editor a CA certificate fixture and helpers that script the way from the
// Servers manager to an object's sheet.
class ServerObjectServerTest : public EditorServerFixture<AppFixture> {
protected:
  // The fixture certificate's raw bytes, loaded anew for each test and compared with what was
  // saved and sent.
  std::string der;

  void SetUp() override
  {
    EditorServerFixture<AppFixture>::SetUp();
    der = ReadFile(NX_FIXTURES "/certs/ca.der");
    // A fixture file that cannot be read comes back empty and is caught here; a fatal failure in
    // SetUp keeps the test body from running.
    ASSERT_GT(der.size(), 100u);
    // Zero bytes make the fixture useful: code that treated the certificate as a C string would
    // cut it short, and the comparisons of the whole content would fail.
    ASSERT_NE(der.find('\0'), std::string::npos) << "the fixture holds zero bytes";
  }
  CNxObject *ServerObject(const char *name)
  {
    // Looked up at each call, because a restart of the editor brings a new store with new objects.
    return app->GetStore()->GetCategory(NXCAT_SERVERS)->Lookup(name);
  }
  std::string Temp(const char *name) { return reg.dir() + "/" + name; }
  // Opens the object from the Servers manager (Edit), the sheet scripted by step.
  void EditFromManager(const char *name, const char *caption, NxDialogScript::Step step,
                       std::function<void(NxDialogScript &)> more = nullptr)
  {
    NxFrameDriver driver(app->GetMainFrame());
    NxDialogScript script;
    // The steps are queued in the order in which the dialogs open: the manager, then the sheet,
    // then whatever the sheet opens. The sheet comes up inside the click on Edit, so the manager's
    // OK runs after the sheet has closed.
    script.Expect(130, [&](NxDialogDriver &d) {
      std::vector<std::string> names = AddObjectListed(d);
      auto at = std::find(names.begin(), names.end(), name);
      ASSERT_NE(at, names.end()) << name;
      d.Select(IDC_ADDOBJ_LIST, int(at - names.begin()));
      d.Click(IDC_ADDOBJ_EDIT);
      d.Click(IDOK);
    });
    script.Expect(caption, step);
    // Called after the sheet's step is queued, so the dialogs added here are expected from within
    // the sheet.
    if (more)
      more(script);
    // The whole script has to be in place before this command, since the dialogs run while it
    // executes.
    ASSERT_TRUE(driver.Command(32893));
    // A step left over means that an expected dialog did not open.
    EXPECT_EQ(script.Remaining(), 0u);
  }
  static void AwaitAnswer(NxDialogScript &script)
  {
    // No button is pressed: the step handles messages until the dialog ends by itself when the
    // operation is over. Waiting while the queue is empty keeps the loop from spinning.
    script.Expect(IDD_SERVER_OPERATION, [](NxDialogDriver &d) {
      while (!d.Dialog()->IsEnded())
        if (!NxPumpMessage(NX_MSG_ALL))
          NxWaitMessage(NX_MSG_ALL, -1);
    });
  }
};

TEST_F(ServerObjectServerTest, ACaCertificateIsImportedShownSavedBackWholeAndKept)
{
  // A CA whose certificate was never taken.
  Edit("objects.nxs", "\t\t\t:cacertsignkey (\"3b:9f:41:c2:07:5e:a8:16\")\n\t\t\t:dn (\"CN=Acme Issuing CA,O=Acme,C=US\")\n",
       "");
  // The server has to start from the edited file, so the removal of the certificate's entries
  // comes first.
  ServePolicyAndConnect();
  std::string source = Temp("acme.der");
  // The temporary stream is destroyed at the end of the statement, which writes out and closes the
  // file before the dialog opens it.
  std::ofstream(source, std::ios::binary) << der;
  std::string saved = Temp("saved.crt");
  std::string shownText;
  EditFromManager("acme-ca", "CA Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    // Without a certificate there is nothing to save; the same button must become available once
    // Get has imported one, before OK is pressed.
    EXPECT_FALSE(d.Enabled(IDC_CA_CERT_SAVE));
    d.Click(IDC_CA_CERT_GET);
    EXPECT_TRUE(d.Enabled(IDC_CA_CERT_SAVE));
    d.Click(IDC_CA_CERT_SAVE);
    d.Click(IDC_CA_CERT_VIEW);
    d.Click(IDOK);
  }, [&](NxDialogScript &script) {
    script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(source.c_str()); });
    // This dialog belongs to Get, which opens the file and then shows the certificate for
    // acceptance. Its text is kept and compared with what the View button shows later.
    script.Expect(IDD_CA_CERTIFICATE_VIEW, [&](NxDialogDriver &d) {
      shownText = d.Text(IDC_CERTIFICATE_TEXT).GetString();
      d.Click(IDOK);
    });
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(saved.c_str()); });
    script.Expect(IDD_CERTIFICATE_TEXT, [&](NxDialogDriver &d) {
      // Opened through View, the dialog asks nothing: Cancel is disabled and the question is
      // hidden.
      EXPECT_FALSE(d.Enabled(IDCANCEL));
      EXPECT_FALSE(d.Visible(IDC_CERTIFICATE_QUESTION));
      EXPECT_EQ(std::string(d.Text(IDC_CERTIFICATE_TEXT).GetString()), shownText);
      d.Click(IDOK);
    });
  });
  EXPECT_NE(shownText.find("Acme Root CA"), std::string::npos) << shownText;
  EXPECT_EQ(ReadFile(saved), der);
  // What the server was sent: the file's bytes whole, the CA named.
  std::vector<NxSet *> sent = Requests("set-pki-ca-cert");
  ASSERT_EQ(sent.size(), 1u);
  NxSet *body = sent[0]->Find(NxAtom("body"));
  // The buffer is 8 bytes longer than the certificate, so surplus bytes in the request would show
  // up as a longer string instead of being cut off.
  std::vector<unsigned char> bytes(der.size() + 8);
  int n = nxobj_get_bin(body, "ca_cert_bin", bytes.data(), int(bytes.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes.data()), size_t(n)), der);
  NxSet *object = body->Find(NxAtom("object"));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->Name().Text(), "");
  EXPECT_STREQ(GetRefTargetName(object, "#name"), "acme-ca");
  // The requests come with references that the test has to give back.
  for (NxSet *s : sent)
    nxset_release(s);
  CNxObject *ca = ServerObject("acme-ca");
  ASSERT_NE(ca, nullptr);
  // This entry was cut from the policy file at the start, so a value here comes from the import.
  EXPECT_STRNE(GetAttrString(ca->GetSet(), NxAtom("cacertsignkey")), "");
  EXPECT_STREQ(GetAttrString(ca->GetSet(), NxAtom("#pki-ca-cert-set")), "true");
  EXPECT_NE(std::string(GetAttrString(ca->GetSet(), NxAtom("dn"))).find("Acme Root CA"), std::string::npos);

  // A later editor: name and kind locked; Save As writes the server's Base64.
  app.reset();
  ASSERT_TRUE(StartConnected());
  std::string later = Temp("later.crt");
  // Both start as true, so a sheet step that did not run fails the checks below.
  bool nameEnabled = true, typeEnabled = true;
  EditFromManager("acme-ca", "CA Properties", [&](NxDialogDriver &d) {
    nameEnabled = d.Enabled(IDC_CA_NAME);
    typeEnabled = d.Enabled(IDC_CA_TYPE);
    d.SelectTab(1);
    d.Click(IDC_CA_CERT_SAVE);
    d.Click(IDCANCEL);
  }, [&](NxDialogScript &script) {
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(later.c_str()); });
  });
  EXPECT_FALSE(nameEnabled);
  EXPECT_FALSE(typeEnabled);
  // Searching backwards from position 0 can match at the start only, which makes this a test for
  // the prefix.
  EXPECT_EQ(ReadFile(later).rfind("-----BEGIN CERTIFICATE-----", 0), 0u) << ReadFile(later);
}

// CA certificates as current tools make them (names in UTF8String, as
// `openssl req -x509` writes them; PEM and DER; v1 and v3) are imported and
// their names shown; the name is kept after a new start.
TEST_F(ServerObjectServerTest, CaCertificatesOfStandardToolsAreImported)
{
  ServePolicyAndConnect();
  struct Case {
    const char *name;
    // X.509 counts versions from zero, so 2 stands for v3 and 0 for v1.
    long version;
    bool pem;
  } cases[] = {{"v3 PEM", 2, true}, {"v3 DER", 2, false}, {"v1 PEM", 0, true}, {"v1 DER", 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    certtest::CertSpec spec;
    spec.version = c.version;
    spec.key = certtest::rsa_key(1024);
    // Every case imports into the same CA object, so the name differs by case and one left by the
    // case before cannot pass the checks.
    std::string cn = std::string("Tools Root ") + c.name;
    spec.subject = {{"C", V_ASN1_UTF8STRING, "DE"}, {"O", V_ASN1_UTF8STRING, "Acme Gm\xc3\xbc" "ller"},
                    {"CN", V_ASN1_UTF8STRING, cn}};
    certtest::Cert cert = certtest::make_cert(spec);
    std::string file = Temp(c.pem ? "tools.pem" : "tools.der");
    if (c.pem) {
      BIO *bio = BIO_new_file(file.c_str(), "w");
      ASSERT_NE(bio, nullptr);
      PEM_write_bio_X509(bio, cert.get());
      // Freeing the BIO closes the file, so the PEM text is complete before the dialog reads it.
      BIO_free(bio);
    } else {
      std::vector<unsigned char> bytes = certtest::der_of(cert.get());
      std::ofstream(file, std::ios::binary) << std::string(bytes.begin(), bytes.end());
    }
    // Drops the boxes of earlier cases, so a box reported below belongs to this one.
    boxes.Clear();
    std::string shownText;
    EditFromManager("acme-ca", "CA Properties", [&](NxDialogDriver &d) {
      d.SelectTab(1);
      d.Click(IDC_CA_CERT_GET);
      d.Click(IDOK);
    }, [&](NxDialogScript &script) {
      script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(file.c_str()); });
      // The certificate is shown to be accepted.
      script.Expect(IDD_CA_CERTIFICATE_VIEW, [&](NxDialogDriver &d) {
        shownText = d.Text(IDC_CERTIFICATE_TEXT).GetString();
        d.Click(IDOK);
      });
    });
    for (const auto &box : boxes.Shown())
      ADD_FAILURE() << box.text;
    EXPECT_NE(shownText.find(cn), std::string::npos) << shownText;
    // The person is asked to compare the fingerprint: it is shown as the
    // standard tools print it.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // The digest covers the DER form of the certificate, so PEM and DER files of the same
    // certificate share one fingerprint.
    ASSERT_EQ(X509_digest(cert.get(), EVP_sha1(), digest, &digestLength), 1);
    std::string fingerprint;
    for (unsigned int i = 0; i < digestLength; ++i) {
      char pair[4];
      // A colon goes before every byte but the first, as in "AB:CD". Four characters hold the
      // colon, two digits and the terminating zero.
      snprintf(pair, sizeof pair, i ? ":%02X" : "%02X", digest[i]);
      fingerprint += pair;
    }
    EXPECT_NE(shownText.find("Fingerprint (SHA-1): " + fingerprint), std::string::npos) << shownText;
    CNxObject *ca = ServerObject("acme-ca");
    ASSERT_NE(ca, nullptr);
    EXPECT_NE(std::string(GetAttrString(ca->GetSet(), NxAtom("dn"))).find(cn), std::string::npos)
        << GetAttrString(ca->GetSet(), NxAtom("dn"));
  }
  app.reset();
  ASSERT_TRUE(StartConnected());
  CNxObject *ca = ServerObject("acme-ca");
  ASSERT_NE(ca, nullptr);
  // "v1 DER" is the last case of the table, so its name is the one that must survive the restart.
  EXPECT_NE(std::string(GetAttrString(ca->GetSet(), NxAtom("dn"))).find("Tools Root v1 DER"), std::string::npos)
      << GetAttrString(ca->GetSet(), NxAtom("dn"));
}

TEST_F(ServerObjectServerTest, ARefusedOrOversizedCertificateChangesNothing)
{
  ServePolicyAndConnect();
  // A CA the server has no certificate for: its refusal leaves the file.
  CNxObject *ca = ServerObject("acme-ca");
  ASSERT_NE(ca, nullptr);
  // Known values are put in before the snapshot is taken, so an import that overwrote the key or
  // the name would show in the final comparison.
  nxobj_set(ca->GetSet(), "cacertsignkey", "k");
  nxobj_set(ca->GetSet(), "dn", "O=Old");
  std::string kept = Temp("kept.crt");
  std::ofstream(kept) << "keep me";
  std::string big = Temp("big.der");
  // 65536 bytes are too many: this file is turned down before anything is sent, unlike the short
  // junk file, which does reach the server.
  std::ofstream(big, std::ios::binary) << std::string(65536, 'A');
  std::string junk = Temp("junk.der");
  std::ofstream(junk, std::ios::binary) << "not a certificate";
  std::string before = SetText(ca->GetSet());
  std::vector<std::string> shown;
  // Four boxes are expected: a question answered with Yes as the save goes onto an existing file,
  // then one message each for the refused save, the oversized file and the junk.
  boxes.Answer(IDYES).Answer(IDOK).Answer(IDOK).Answer(IDOK);
  EditFromManager("acme-ca", "CA Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    d.Click(IDC_CA_CERT_SAVE);
    d.Click(IDC_CA_CERT_GET);
    d.Click(IDC_CA_CERT_GET);
    d.Click(IDCANCEL);
  }, [&](NxDialogScript &script) {
    script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(kept.c_str()); });
    script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(big.c_str()); });
    script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(junk.c_str()); });
  });
  for (const auto &box : boxes.Shown())
    shown.push_back(box.text);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1], "No certificate for CA acme-ca");
  EXPECT_EQ(shown[2], "Can't open the source file");
  EXPECT_EQ(shown[3], "The file holds no certificate");
  // The old content survives although overwriting was agreed to, so the file must not be emptied
  // before the certificate has arrived.
  EXPECT_EQ(ReadFile(kept), "keep me");
  EXPECT_EQ(RequestCount("set-pki-ca-cert"), 1u);  // the junk only
  EXPECT_EQ(SetText(ca->GetSet()), before);
}

TEST_F(ServerObjectServerTest, TheUfpDictionaryComesFromTheServerAndAFailedFetchChangesNothing)
{
  ServePolicyAndConnect();
  // The bundled UFP server gets its host here: no host of the policy is
  // referred to by a server object, which the removal tests rely on.
  ServerObject("url-filter")->GetSet()->Set(
      NxAtom("server"), MakeRefToObject(app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("web-srv")));
  std::vector<std::string> categories;
  std::string id;
  EditFromManager("url-filter", "UFP Server Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    // The click returns after the operation dialog has ended, so the fields read next already hold
    // the server's answer.
    d.Click(IDC_UFP_DICT_GET);
    id = d.Text(IDC_UFP_DICT_ID).GetString();
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_UFP_DICT_LIST));
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      categories.push_back(text.GetString());
    }
    // OK is needed to bring the fetched dictionary into the object, where the description is read
    // below.
    d.Click(IDOK);
  }, [&](NxDialogScript &script) { AwaitAnswer(script); });
  EXPECT_EQ(id, "dict-7");
  EXPECT_EQ(categories, (std::vector<std::string>{"news", "sports", "shopping"}));
  CNxObject *ufp = ServerObject("url-filter");
  ASSERT_NE(ufp, nullptr);
  EXPECT_STREQ(GetAttrString(ufp->GetSet(), NxAtom("description")), "Acme URL categories");
  std::vector<NxSet *> asked = Requests("get-ufp-dictionary");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_STREQ(GetRefTargetName(asked[0]->Find(NxAtom("body")), "server"), "web-srv");
  EXPECT_STREQ(GetRefTargetName(asked[0]->Find(NxAtom("body")), "service"), "NX1_ufp");
  for (NxSet *s : asked)
    nxset_release(s);

  // A host the UFP table does not know: the error, the dictionary kept.
  SetAttrString(ufp->GetSet()->Find(NxAtom("server")), NxAtom("refname"), "#_mail-srv");
  // Taken after the host was changed, so the comparison at the end is about the failed fetch
  // alone.
  std::string before = SetText(ufp->GetSet());
  boxes.Answer(IDOK);
  EditFromManager("url-filter", "UFP Server Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    d.Click(IDC_UFP_DICT_GET);
    d.Click(IDCANCEL);
  }, [&](NxDialogScript &script) { AwaitAnswer(script); });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("mail-srv"), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONERROR));
  EXPECT_EQ(SetText(ufp->GetSet()), before);
}

TEST_F(ServerObjectServerTest, UserGroupListsFollowTheirType)
{
  {
    std::string users = ReadFile(policy + "/users.nxs");
    // Inserting before the last closing parenthesis makes the new group the last entry of the
    // outer set, which is why "partners" ends both lists that contain it.
    users.insert(users.rfind(')'), "\t: (partners\n\t\t:type (extusrgroup)\n\t)\n");
    std::ofstream(policy + "/users.nxs", std::ios::trunc) << users;
  }
  ServePolicyAndConnect();
  struct Case {
    const char *type;
    std::vector<std::string> listed;
  } cases[] = {
      {"groups", {"All Users", "ops"}},
      {"Groups_And_Ext", {"All Users", "ops", "dir-staff", "partners"}},
      {"all", {"All Users", "ops", "dir-staff", "alice", "Default", "partners"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
    SetAttrString(body, NxAtom("type"), c.type);
    NxSet *reply = nullptr;
    ASSERT_EQ(GetSession()->SendCommand("get-users-list", body, &reply, 0, 1, 0, 1), 0);
    nxset_release(body);
    NxSet *list = reply->Find(NxAtom("body"))->Find(NxAtom("group"));
    std::vector<std::string> names;
    // A reply without a group list gives no names, and the comparison then fails without a null
    // pointer being followed.
    for (int i = 0; list && i < list->Count(); ++i)
      names.push_back(list->ValueAt(i)->Name().Text());
    EXPECT_EQ(names, c.listed);
    // The names were copied into strings above, so the reply can go.
    nxset_release(reply);
  }
}

// A RADIUS server's shared secret typed key by key over the stored one, OK:
// the server object keeps it in its scrambled form only, and neither the
// typed text nor the field's form of it is left in the editor's memory.
TEST_F(ServerObjectServerTest, ATypedRadiusSecretLeavesNoPlainCopy)
{
  ServePolicyAndConnect();
  // Room for 20 characters and the terminating zero.
  char secret[21];
  MaskedSecret masked(20, secret);
  EditFromManager("radius-main", "RADIUS Server Properties", [&](NxDialogDriver &d) {
    // Empties the field first, so that the keys typed next do not add to the stored secret.
    d.Type(IDC_RADIUS_SECRET, "");
    NxUiDriver hands(d.Sheet()->GetActivePage());
    hands.Click(IDC_RADIUS_SECRET);
    hands.Type(secret);
    // The test's own plain copy has to go before memory is searched, or the search would find it.
    nxwipe(secret, sizeof secret);
    d.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  // Both counts must come before the secret is read back below, since that puts it into a local
  // buffer in plain form.
  EXPECT_EQ(masked.CountInMemory(), 0);
  EXPECT_EQ(masked.CountWideInMemory(), 0);
  unsigned char stored[64] = {};
  EXPECT_EQ(nxobj_get_hidden(ServerObject("radius-main")->GetSet(), "new shared secret", stored, sizeof stored - 1), 20);
  // The full text was wiped above, so the length of 20 and the first two characters are what is
  // compared.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(stored)).rfind("pw", 0), 0u);
}

}  // namespace
