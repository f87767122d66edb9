// A host's certificates in the running editor against the test server on the
// bundled policy: the Certificates tab, the certificate properties dialog and
// the PKI generation dialogs.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/nxencobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxprop.h"
#include "common/serveroperationdlg.h"
#include "netobj/res/rwhostres.h"
#include "nxset/nxset.h"
#include "nxu/error.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/afxids.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/listctrl.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/rulefixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "vpn/certdlgs.h"
#include "vpn/certpropsdlg.h"
#include "vpn/pkidialogs.h"
#include "vpn/res/rwcertres.h"
#include "vpn/res/rwkeyres.h"
#include "vpn/res/rwvpnres.h"

namespace {

using Row = std::vector<std::string>;

// A self-signed certificate of cn in PEM.
std::string SelfSignedPem(const char *cn)
{
  // A new key on every call, so two certificates for the same name still differ.
  EVP_PKEY *key = EVP_RSA_gen(1024);
  X509 *cert = X509_new();
  // The version field counts from zero, so 2 means X.509 version 3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  // Valid from now for 3600 seconds. Made at run time, the certificate cannot go out of date as a
  // stored one would.
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME *name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", V_ASN1_PRINTABLESTRING, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
  // Issuer and subject must be equal for a self-signed certificate. The name is copied here, so
  // its CN has to be in place first.
  X509_set_issuer_name(cert, name);
  // Signing comes after every field is set, because the signature covers them all.
  X509_sign(cert, key, EVP_sha1());
  BIO *bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char *data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text is copied into the string before
  // BIO_free().
  long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, size_t(n));
  BIO_free(bio);
  X509_free(cert);
  EVP_PKEY_free(key);
  return pem;
}

// Every test starts with the editor connected to the server and works on the host corp-gw. Steps
// for modal dialogs are scripted ahead and run inside the call that opens the dialog, so a click
// that opens one returns only after that dialog has closed.
class Certificates : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    // A fatal failure in the base SetUp() returns only from that function, so it has to be tested
    // here before connecting.
    if (HasFatalFailure())
      return;
    ServePolicyAndConnect();
  }
  CNxObjectCategory *Nets() { return GetObjectStore()->GetCategory(NXCAT_NETOBJ); }
  // OnCertificates() takes the gateway out of its category while the sheet is open, so call this
  // before or after it, not from one of its steps.
  CNxObject *Gateway() { return Nets()->Lookup("corp-gw"); }
  // For dialogs that close by themselves when the server has answered. It pumps messages until the
  // dialog has ended and waits for the next one when nothing was pumped, so it does not spin.
  static void UntilEnded(NxDialogDriver &d)
  {
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
  static std::string Text(NxDialogDriver &d, int id) { return d.Text(id).GetString(); }
  // Looks in the sheet's working set, which can differ from the host's stored set until OK.
  static bool SheetSetHas(NxDialogDriver &d, const char *key)
  {
    NxSet *set = static_cast<CNxPropertySheet *>(d.Sheet())->set;
    return set && set->Find(NxAtom(key));
  }
  // Finds the CA by its object's name, not by its position. An unknown name is a non-fatal
  // failure, so the step carries on with the CA that was chosen before.
  static void ChooseCa(NxDialogDriver &d, const char *name)
  {
    auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_CERT_CA));
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->GetCount(); ++i)
      if (std::string(reinterpret_cast<CNxObject *>(combo->GetItemData(i))->GetName()) == name) {
        d.Select(IDC_CERT_CA, i);
        return;
      }
    ADD_FAILURE() << "no CA " << name;
  }
  // The four columns are nickname, DN, CA and status. The result is also empty when the list
  // control is not found, so an empty result alone does not prove an empty tab.
  static std::vector<Row> Rows(NxDialogDriver &d)
  {
    std::vector<Row> rows;
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_CERTTAB_LIST));
    for (int i = 0; list && i < list->GetItemCount(); ++i) {
      Row row;
      for (int c = 0; c < 4; ++c)
        row.push_back(list->GetItemText(i, c).GetString());
      rows.push_back(row);
    }
    return rows;
  }
  // A caption that matches no page leaves the current tab selected without any failure.
  static void OnTab(NxDialogDriver &d, const char *caption)
  {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      if (d.Sheet()->GetPage(i)->GetCaption() == caption)
        d.SelectTab(i);
  }
  // corp-gw's sheet with `step` on its Certificates tab and `more` for what it opens.
  int OnCertificates(std::function<void(NxDialogDriver &)> step, std::function<void(NxDialogScript &)> more)
  {
    NxDialogScript script;
    // The sheet's own step comes first in the script. Then `more` adds the dialogs the sheet
    // opens, in the order they will appear.
    script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
      OnTab(d, "Certificates");
      step(d);
    });
    more(script);
    CNxObject *gw = Gateway();
    // The gateway is out of its category for as long as the sheet is open and goes back whatever
    // the result. All scripting has to be done by now, because Edit() blocks until the sheet
    // closes.
    Nets()->Remove(gw, nullptr);
    int result = gw->Edit();
    Nets()->Add(gw, nullptr);
    EXPECT_EQ(script.Remaining(), 0u);
    return result;
  }
  // Clears the list after copying the texts, so the next call returns only boxes shown since.
  std::vector<std::string> TakeBoxes()
  {
    std::vector<std::string> texts;
    for (const auto &box : boxes.Shown())
      texts.push_back(box.text);
    boxes.Clear();
    return texts;
  }
  // The Dorazor dialog's step: Initialize with a reference number and a code.
  static std::function<void(NxDialogDriver &)> Initialize(const char *ref, const char *code)
  {
    // The lambda keeps the two pointers, not copies of the text, so the strings must outlive the
    // script. The callers pass literals.
    return [ref, code](NxDialogDriver &d) {
      EXPECT_EQ(d.Check(IDC_DORAZOR_INIT), BST_CHECKED);
      EXPECT_FALSE(d.Enabled(IDC_DORAZOR_REFRESH)) << "no key yet";
      d.Type(IDC_DORAZOR_REF, ref);
      d.Type(IDC_DORAZOR_AUTH, code);
      d.Click(IDOK);
    };
  }
};

// Add, nickname gw-cert, the Dorazor CA, Generate, Initialize, OK: the row
// shows the DN, the CA and "signed"; View shows the certificate; OK on the
// sheet and the save store the entry on the server.
TEST_F(Certificates, ADorazorCertificateIsGeneratedAndStoredWithTheHost)
{
  // Tells the test server which reference number and code to accept. The Initialize() step types
  // the same pair.
  ASSERT_EQ("ok", server->Command("pki ref=4711 auth=open-sesame"));
  std::vector<Row> rows;
  std::string viewed, viewCaption;
  // A result of 2 would mean the sheet was cancelled.
  EXPECT_NE(OnCertificates(
                [&](NxDialogDriver &d) {
                  EXPECT_TRUE(Rows(d).empty());
                  EXPECT_FALSE(d.Enabled(IDC_CERTTAB_EDIT));
                  EXPECT_FALSE(d.Enabled(IDC_CERTTAB_REMOVE));
                  // The properties dialog and all it opens run inside this click, so the next line
                  // already sees the new row.
                  d.Click(IDC_CERTTAB_ADD);
                  rows = Rows(d);
                  d.Click(IDOK);
                },
                [&](NxDialogScript &s) {
                  s.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
                    // There is nothing to view before Generate has run, and the button becomes
                    // enabled without closing the dialog.
                    EXPECT_FALSE(d.Enabled(IDC_CERT_VIEW));
                    d.Type(IDC_CERT_NICKNAME, "gw-cert");
                    ChooseCa(d, "dorazor-ca");
                    // Get is for a certificate fetched from a file, which a Dorazor CA does not
                    // use.
                    EXPECT_FALSE(d.Visible(IDC_CERT_GET));
                    d.Click(IDC_CERT_GENERATE);
                    EXPECT_TRUE(d.Enabled(IDC_CERT_VIEW));
                    d.Click(IDC_CERT_VIEW);
                    d.Click(IDOK);
                  });
                  // The key dialog and the server operation open from Generate and the text dialog
                  // from View, so they follow the properties dialog in just this order.
                  s.Expect(IDD_DORAZOR_KEYGEN, Initialize("4711", "open-sesame"));
                  s.Expect(IDD_SERVER_OPERATION, UntilEnded);
                  s.Expect(IDD_CERTIFICATE_TEXT, [&](NxDialogDriver &d) {
                    // Read from the dialog's member, so the line ends can be checked exactly as
                    // the dialog was given them.
                    viewed = static_cast<CCertificateTextDlg *>(d.Dialog())->m_text.GetString();
                    CString caption;
                    d.Window()->GetWindowText(caption);
                    viewCaption = caption.GetString();
                    d.Click(IDOK);
                  });
                }),
            2);
  EXPECT_EQ(rows, (std::vector<Row>{{"gw-cert", "CN=corp-gw", "dorazor-ca", "signed"}}));
  EXPECT_EQ(viewCaption, "Certificate View");
  EXPECT_EQ(viewed.rfind("-----BEGIN CERTIFICATE-----\r\n", 0), 0u) << viewed;
  EXPECT_EQ(RequestCount("get-pki-host-cert"), 0u) << "the certificate of this session is shown as it came";

  std::vector<NxSet *> sent = Requests("dorazor-pki-gen-key");
  ASSERT_EQ(sent.size(), 1u);
  NxSet *body = sent[0]->Find(NxAtom("body"));
  NxSet *element = body->Find(NxAtom("object"));
  EXPECT_STREQ(element->Name().Text(), "");
  // The request refers to the host by a reference name, the object's name after "#_".
  EXPECT_STREQ(GetAttrString(element->Find(NxAtom("#name")), NxAtom("refname")), "#_corp-gw");
  EXPECT_STREQ(GetAttrString(element, NxAtom("certname")), "gw-cert");
  EXPECT_STREQ(GetAttrString(body, NxAtom("ref")), "4711");
  EXPECT_STREQ(GetAttrString(body, NxAtom("auth")), "open-sesame");
  for (NxSet *s : sent)
    nxset_release(s);

  NxSet *certificates = Gateway()->GetSet()->Find(NxAtom("certificates"));
  // Fatal, because the lines below go through the pointer.
  ASSERT_NE(certificates, nullptr);
  ASSERT_EQ(certificates->Count(), 1);
  NxSet *entry = certificates->ValueAt(0);
  EXPECT_STREQ(entry->Name().Text(), "gw-cert");
  EXPECT_STREQ(GetAttrString(entry, NxAtom("status")), "signed");
  EXPECT_STREQ(GetAttrString(entry, NxAtom("dn")), "CN=corp-gw");
  EXPECT_STREQ(GetAttrString(entry, NxAtom("#dorazor-pki-gen")), "true");
  EXPECT_EQ(entry->Find(NxAtom("temp_cert")), nullptr) << "the session's text is not stored";
  EXPECT_EQ(entry->Find(NxAtom("gen_auth")), nullptr);
  // Searching the text of the whole set finds the code at any depth, not just in the entry.
  EXPECT_EQ(SetText(Gateway()->GetSet()).find("open-sesame"), std::string::npos) << "the code is in no set";
  std::string key = GetAttrString(entry, NxAtom("pkisignkey"));
  EXPECT_EQ(key.rfind("pki-", 0), 0u) << key;

  // Drops the key request and everything before it, so only what SaveToServer() sends is counted.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(Gateway()->SaveToServer());
  std::vector<NxSet *> saved = Requests("modify-net-obj");
  ASSERT_EQ(saved.size(), 1u);
  std::string text = SetText(saved[0]);
  nxset_release(saved[0]);
  EXPECT_NE(text.find("gw-cert"), std::string::npos) << text;
  // The saved key must be the very one the server made above, so the value read from the entry is
  // used in the search.
  EXPECT_NE(text.find(":pkisignkey (" + key + ")"), std::string::npos) << text;
  EXPECT_NE(text.find(":status (signed)"), std::string::npos) << text;
}

// The Dorazor dialog's refusals: missing values, and an operation the
// server fails writes nothing.
TEST_F(Certificates, TheDorazorDialogNeedsItsValuesAndStoresOnlyASuccess)
{
  // The accepted code is set on the server, so the wrong one typed below is refused by the server
  // and not by the dialog.
  ASSERT_EQ("ok", server->Command("pki ref=4711 auth=open-sesame"));
  // The extra reference keeps the set alive through the dialog and the checks, until the release
  // at the end of the test.
  NxSet *certificate = nxset_addref(ParseSet("(gw-cert :ca (:type (refobj) :refname (\"#_dorazor-ca\")))"));
  NxSet *host = Gateway()->GetSet();
  std::string caption, report;
  NxDialogScript script;
  // Three clicks on OK: with both fields empty, with only the code empty, and with both filled.
  // The first two are stopped by a box and leave the dialog open, and the third reaches the
  // server.
  script.Expect(IDD_DORAZOR_KEYGEN, [&](NxDialogDriver &d) {
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Type(IDC_DORAZOR_REF, "4711");
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Type(IDC_DORAZOR_AUTH, "wrong-code-0123456789");
    // 21 characters are typed and the field keeps the first 15, "wrong-code-0123".
    EXPECT_EQ(Text(d, IDC_DORAZOR_AUTH).size(), 15u);
    d.Click(IDOK);
  });
  script.Expect(IDD_SERVER_OPERATION, UntilEnded);
  // This report opens only because the operation failed. Its button closes it.
  script.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
    CString text;
    d.Window()->GetWindowText(text);
    caption = text.GetString();
    report = Text(d, IDC_REPORT_TEXT);
    d.Click(IDC_OPERATION_BUTTON);
  });
  CDorazorKeyGenDlg dialog(certificate, host, nullptr);
  // The dialog returns IDOK although the server refused, so success has to be read from the
  // certificate's set and not from this result.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(TakeBoxes(),
            (std::vector<std::string>{"Please enter the required values.", "Please enter the required values."}));
  EXPECT_EQ(caption, "Generating Signature Keys");
  EXPECT_NE(report.find("authorization code is wrong"), std::string::npos) << report;
  for (const char *key : {"pkisignkey", "status", "dn", "temp_cert", "#dorazor-pki-gen"})
    EXPECT_EQ(certificate->Find(NxAtom(key)), nullptr) << key;
  // Searches for the start of the code, because the field cut off its end.
  EXPECT_EQ(SetText(certificate).find("wrong-code"), std::string::npos);
  nxset_release(certificate);
}

// A request for a Zentra PKI CA, then the issued certificate from a file:
// accepted, the certificate is signed and carries the file's DN.
TEST_F(Certificates, AZentraRequestThenItsCertificateFromAFile)
{
  // Starts with nothing but a name, so each attribute checked later was written by one of the two
  // dialogs.
  NxSet *certificate = nxset_addref(ParseSet("(zen-cert)"));
  NxSet *host = Gateway()->GetSet();
  NxDialogScript script;
  script.Expect(IDD_CERT_REQUEST, [&](NxDialogDriver &d) {
    // A DN without any attribute=value pair is refused with a box, and the dialog stays open for
    // another try.
    d.Type(IDC_CERT_REQUEST_DN, "no dn at all");
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // The blanks around this DN are accepted, and the check further down shows they are stored as
    // typed.
    d.Type(IDC_CERT_REQUEST_DN, " CN=corp-gw,O=Corp ");
    d.Click(IDOK);
  });
  script.Expect(IDD_SERVER_OPERATION, UntilEnded);
  CCertRequestDlg request(certificate, host, nullptr);
  EXPECT_EQ(request.DoModal(), IDOK);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Login DN: Bad syntax"});
  EXPECT_STREQ(GetAttrString(certificate, NxAtom("status")), "unsigned");
  EXPECT_STREQ(GetAttrString(certificate, NxAtom("#certreq-pki-gen")), "true");
  EXPECT_STREQ(GetAttrString(certificate, NxAtom("dn")), " CN=corp-gw,O=Corp ");
  // Until a certificate arrives, temp_cert holds the request itself in PEM.
  EXPECT_EQ(std::string(GetAttrString(certificate, NxAtom("temp_cert"))).rfind("-----BEGIN CERTIFICATE REQUEST", 0),
            0u);

  // The issued certificate from a file: accepted, it is signed with the file's DN.
  SetAttrString(certificate, NxAtom("pkisignkey"), "pki-1");
  // Both the Get button and the "view request" label depend on the certificate having this kind of
  // CA and still being unsigned.
  certificate->Set(NxAtom("ca"), MakeObjectRef(GetObjectStore()->GetCategory(NXCAT_SERVERS)->Lookup("acme-ca")->GetSet()));
  std::string file = reg.dir() + "/issued.crt";
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before any dialog opens it.
  std::ofstream(file) << SelfSignedPem("corp-gw");
  std::string accepted;
  NxDialogScript getting;
  getting.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
    EXPECT_TRUE(d.Visible(IDC_CERT_GET));
    EXPECT_TRUE(d.Visible(IDC_CERT_LABEL_VIEW_REQUEST));
    d.Click(IDC_CERT_GET);
    // Once the certificate is imported, View shows a certificate and no longer a request, so the
    // label has to change while the dialog is still open.
    EXPECT_FALSE(d.Visible(IDC_CERT_LABEL_VIEW_REQUEST));
    d.Click(IDOK);
  });
  getting.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(file.c_str()); });
  getting.Expect(IDD_CERTIFICATE_TEXT, [&](NxDialogDriver &d) {
    accepted = static_cast<CCertificateTextDlg *>(d.Dialog())->m_text.GetString();
    d.Click(IDOK);
  });
  // Both categories are empty, so no other certificate of the same CA can get in the way.
  CNxObjectCategory mine, tab;
  CCertificatePropertiesDlg properties(certificate, host, &mine, GetObjectStore()->GetCategory(NXCAT_SERVERS), &tab,
                                       nullptr);
  EXPECT_EQ(properties.DoModal(), IDOK);
  EXPECT_EQ(getting.Remaining(), 0u);
  EXPECT_NE(accepted.find("Subject: CN=corp-gw"), std::string::npos) << accepted;
  EXPECT_STREQ(GetAttrString(certificate, NxAtom("status")), "signed");
  EXPECT_STREQ(GetAttrString(certificate, NxAtom("#pki-host-cert-set")), "true");
  // The DN read from the file replaces " CN=corp-gw,O=Corp ", which the request had stored.
  EXPECT_STREQ(GetAttrString(certificate, NxAtom("dn")), "CN=corp-gw");
  std::vector<NxSet *> sent = Requests("set-pki-host-cert");
  ASSERT_EQ(sent.size(), 1u);
  std::string bytes;
  std::ifstream in(file, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The body carries the file as text with two characters for each byte: a file of 700 bytes needs
  // 1400.
  EXPECT_EQ(std::string(GetAttrString(sent[0]->Find(NxAtom("body")), NxAtom("host_cert_bin"))).size(),
            2 * bytes.size());
  for (NxSet *s : sent)
    nxset_release(s);
  nxset_release(certificate);
}

// The tab's Remove, as a table.
TEST_F(Certificates, RemoveIsRefusedWhileIkeNeedsTheCertificate)
{
  struct Case {
    const char *what;
    const char *allowed;  // isakmp.allowed_cert, or null
    // How many certificates, named c1, c2 and so on, the gateway has when its sheet opens.
    int certificates;
    int answer;           // to the box
    const char *message;
    size_t left;
  } cases[] = {
      {"named for IKE matching", "c1", 2, IDOK,
       "This Certificate is in use for IKE matching criteria.\nPrior to deleting this certificate, please remove the "
       "IKE matching criteria or define an alternative.",
       2},
      {"the only one, Any", "Any", 1, IDOK,
       "This certificate is used in IKE authentication. Prior to deleting this certificate,\n define an alternative "
       "certificate or disable the IKE support.",
       1},
      {"two, Any, No", "Any", 2, IDNO, "Are you sure you want to remove this certificate ?", 2},
      {"two, Any, Yes", "Any", 2, IDYES, "Are you sure you want to remove this certificate ?", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NxSet *gw = Gateway()->GetSet();
    // A new list for every case, so a certificate removed in one case is there again in the next.
    NxSet *list = new NxSet(NxAtom("certificates"));
    for (int i = 1; i <= c.certificates; ++i)
      list->Add(NxAtom(""), ParseSet("(c" + std::to_string(i) + " :status (signed) :dn (CN=x))"));
    gw->Set(NxAtom("certificates"), list);
    SetAttrString(gw, NxAtom("isakmp.allowed_cert"), c.allowed);
    // No case expects 99, so a step that never ran cannot pass.
    size_t left = 99;
    OnCertificates(
        [&](NxDialogDriver &d) {
          // No row is clicked first: with a certificate in the list, Remove is enabled as soon as
          // the tab opens.
          EXPECT_TRUE(d.Enabled(IDC_CERTTAB_REMOVE));
          boxes.Answer(c.answer);
          d.Click(IDC_CERTTAB_REMOVE);
          left = Rows(d).size();
          // Cancel throws away the sheet's change, so the removal in the last case does not reach
          // the gateway.
          d.Click(IDCANCEL);
        },
        [](NxDialogScript &) {});
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.message});
    EXPECT_EQ(left, c.left);
  }
}

// Without a CA server nothing can be added; an old module is warned about
// its second certificate.
TEST_F(Certificates, AddNeedsACaAndWarnsAnOldModule)
{
  CNxObjectCategory *servers = GetObjectStore()->GetCategory(NXCAT_SERVERS);
  // Keeps the objects taken out of the category, so that the same ones can be put back for the
  // second half.
  std::vector<CNxObject *> cas;
  for (const char *name : {"acme-ca", "dorazor-ca"})
    if (CNxObject *ca = servers->Lookup(name)) {
      servers->Remove(ca, nullptr);
      cas.push_back(ca);
    }
  OnCertificates(
      [&](NxDialogDriver &d) {
        boxes.Answer(IDOK);
        d.Click(IDC_CERTTAB_ADD);
        d.Click(IDCANCEL);
      },
      [](NxDialogScript &) {});
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Cannot add certificate when no CA Server exists.\n You must first "
                                                  "define CA Server object."});
  // Back before the second half, which chooses between these two CAs.
  for (CNxObject *ca : cas)
    servers->Add(ca, nullptr);

  NxSet *gw = Gateway()->GetSet();
  SetAttrString(gw, NxAtom("nxver"), "4.0");
  NxSet *list = new NxSet(NxAtom("certificates"));
  // One certificate is already there, so the one added below is the second, which a 4.0 module is
  // warned about.
  list->Add(NxAtom(""), ParseSet("(c1 :status (signed))"));
  gw->Set(NxAtom("certificates"), list);
  OnCertificates(
      [&](NxDialogDriver &d) {
        // Answers the warning about several certificates. The properties dialog opens after it all
        // the same.
        boxes.Answer(IDOK);
        d.Click(IDC_CERTTAB_ADD);
        d.Click(IDCANCEL);
      },
      [&](NxDialogScript &s) {
        s.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
          // A Zentra PKI CA on a 4.0 module: warned, and the CA chosen before
          // stays with its kind and controls.
          ChooseCa(d, "dorazor-ca");
          boxes.Answer(IDOK);
          // The choice is made and then undone by the dialog, so the combo is read again below
          // instead of trusting this call.
          ChooseCa(d, "acme-ca");
          auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_CERT_CA));
          CString shown;
          combo->GetLBText(combo->GetCurSel(), shown);
          EXPECT_EQ(std::string(shown.GetString()), "dorazor-ca");
          EXPECT_EQ(static_cast<CCertificatePropertiesDlg *>(d.Dialog())->GetKind(), 1);
          EXPECT_FALSE(d.Visible(IDC_CERT_GET));
          d.Click(IDCANCEL);
        });
      });
  // Two warnings in the order they appeared: first the one from Add, then the one from choosing
  // the CA.
  std::vector<std::string> shown = TakeBoxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].rfind("WARNING: Multi Certificates are supported only", 0), 0u);
  EXPECT_EQ(shown[1].rfind("WARNING: Certificates other than Dorazor or Tunvara CM", 0), 0u);
}

// The properties dialog's OK checks, in order.
TEST_F(Certificates, OkChecksTheNameTheKeysAndTheCa)
{
  NxSet *host = Gateway()->GetSet();
  CNxObjectCategory mine, tab;
  CNxObjectCategory *servers = GetObjectStore()->GetCategory(NXCAT_SERVERS);
  // Only a name is given. Keys and CA are absent, so each check in turn has something to refuse.
  NxSet *certificate = nxset_addref(ParseSet("(c1)"));
  NxDialogScript script;
  script.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
    // Each refused OK leaves the dialog open, and one fault is removed before the next try. That
    // is how the step reaches the checks one after another.
    boxes.Answer(IDOK);
    d.Type(IDC_CERT_NICKNAME, "c2");
    d.Click(IDOK);  // 5585, the name back
    EXPECT_EQ(Text(d, IDC_CERT_NICKNAME), "c1");
    boxes.Answer(IDOK);
    d.Click(IDOK);  // 5589
    // Written straight into the set while the dialog is open. It has an effect because OK looks at
    // the certificate's set itself.
    SetAttrString(certificate, NxAtom("pkisignkey"), "k");
    boxes.Answer(IDOK);
    d.Click(IDOK);  // 757
    ChooseCa(d, "dorazor-ca");
    d.Click(IDOK);
  });
  CCertificatePropertiesDlg dialog(certificate, host, &mine, servers, &tab, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{
                             "Name cannot be changed.\n If you want to rename, please remove\n this object and create a new "
                             "one.",
                             "You must generate keys.", "CA must be specified!"}));
  // Of the values entered, only the CA is checked, as the nickname went back to c1.
  EXPECT_STREQ(GetRefTargetName(certificate, "ca"), "dorazor-ca");
  nxset_release(certificate);
}

// Get sends a certificate file whole (at most 65535 bytes) and imports
// what the administrator accepts; View then shows the server's copy with
// its chain.
TEST_F(Certificates, GetImportsWholeFilesAndViewShowsTheChain)
{
  // The same certificate in binary form, so that Get is tried with DER as well as the PEM text
  // used in the request test.
  std::string der;
  {
    std::string pem = SelfSignedPem("corp-gw");
    BIO *bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    // With a null pointer, i2d_X509() allocates the buffer itself, and OPENSSL_free() must release
    // it.
    unsigned char *out = nullptr;
    int n = i2d_X509(cert, &out);
    der.assign(reinterpret_cast<char *>(out), size_t(n));
    OPENSSL_free(out);
    X509_free(cert);
    BIO_free(bio);
  }
  struct Case {
    const char *what;
    std::string bytes;
    int answer;                   // to the accept question; 0: none asked
    bool sent;
    std::vector<std::string> boxes;
    const char *status;
    bool fifo = false;  // a FIFO takes the file's place
  } cases[] = {
      {"DER, declined", der, IDCANCEL, true, {}, "unsigned"},
      {"DER, accepted", der, IDOK, true, {}, "signed"},
      {"65535 bytes", std::string(65535, 'x'), 0, true, {"The file holds no certificate"}, "unsigned"},
      {"65536 bytes", std::string(65536, 'x'), 0, false, {"Can't open the source file"}, "unsigned"},
      {"empty", std::string(), 0, false, {"Can't open the source file"}, "unsigned"},
      {"a FIFO", std::string(), 0, false, {"Can't open the source file"}, "unsigned", true},
  };
  CNxObject *zentra = GetObjectStore()->GetCategory(NXCAT_SERVERS)->Lookup("acme-ca");
  // The size cases lie on either side of the limit. 65535 bytes go to the server, which finds no
  // certificate in them, while 65536 bytes are refused before anything is sent.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ("ok", server->Command("clear-requests"));
    // Each case gets its own unsigned certificate with a key and a CA, so the checks before Get
    // pass and an earlier success cannot show through.
    NxSet *certificate = nxset_addref(ParseSet("(zen :pkisignkey (k1) :status (unsigned))"));
    certificate->Set(NxAtom("ca"), MakeObjectRef(zentra->GetSet()));
    std::string file = reg.dir() + "/issued.der";
    // Removes the file of the case before. mkfifo() fails when the path already exists.
    std::filesystem::remove(file);
    if (c.fifo)
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);  // refused at once, never waited on
    else
      std::ofstream(file, std::ios::binary) << c.bytes;
    NxDialogScript script;
    script.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
      // Cases without an accept question end in an error box instead, which needs its answer
      // before the click.
      if (!c.answer)
        boxes.Answer(IDOK);
      d.Click(IDC_CERT_GET);
      // The dialog is cancelled even after an accepted import, and the status is still expected to
      // be signed. Get therefore changes the certificate at once, without waiting for OK.
      d.Click(IDCANCEL);
    });
    script.Expect(NX_IDD_FILEOPEN, [&](NxDialogDriver &d) { d.ChooseFile(file.c_str()); });
    // The text dialog is scripted only where the server could read a certificate. A case that
    // opened none would leave it in Remaining().
    if (c.answer)
      script.Expect(IDD_CERTIFICATE_TEXT, [&](NxDialogDriver &d) { d.Click(c.answer); });
    CNxObjectCategory mine, tab;
    CCertificatePropertiesDlg dialog(certificate, Gateway()->GetSet(), &mine,
                                     GetObjectStore()->GetCategory(NXCAT_SERVERS), &tab, nullptr);
    dialog.DoModal();
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(TakeBoxes(), c.boxes);
    std::vector<NxSet *> sent = Requests("set-pki-host-cert");
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_EQ(std::string(GetAttrString(sent[0]->Find(NxAtom("body")), NxAtom("host_cert_bin"))).size(),
                2 * c.bytes.size());
    }
    for (NxSet *s : sent)
      nxset_release(s);
    EXPECT_STREQ(GetAttrString(certificate, NxAtom("status")), c.status);
    // The marker must go together with the status: present after an accepted import and absent in
    // every other case.
    EXPECT_EQ(certificate->Find(NxAtom("#pki-host-cert-set")) != nullptr, std::string(c.status) == "signed");
    nxset_release(certificate);
  }

  // The server keeps the accepted one: View without this session's text asks
  // for it, an empty chain entry numbering nothing.
  ASSERT_EQ("ok", server->Command("pki emptychain=1"));
  // The name is again zen, under which the server keeps the accepted certificate, and there is no
  // temp_cert, so View has to ask for it.
  NxSet *certificate = nxset_addref(ParseSet("(zen :pkisignkey (k1) :status (signed))"));
  certificate->Set(NxAtom("ca"), MakeObjectRef(zentra->GetSet()));
  std::string viewed;
  NxDialogScript script;
  script.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
    d.Click(IDC_CERT_VIEW);
    d.Click(IDCANCEL);
  });
  script.Expect(IDD_CERTIFICATE_TEXT, [&](NxDialogDriver &d) {
    viewed = static_cast<CCertificateTextDlg *>(d.Dialog())->m_text.GetString();
    d.Click(IDOK);
  });
  CNxObjectCategory mine, tab;
  CCertificatePropertiesDlg dialog(certificate, Gateway()->GetSet(), &mine, GetObjectStore()->GetCategory(NXCAT_SERVERS),
                                   &tab, nullptr);
  dialog.DoModal();
  EXPECT_NE(viewed.find("Subject: CN=corp-gw"), std::string::npos) << viewed;
  // The issuing CA follows the certificate as level 1. The empty chain entry must not take a
  // number, so no level 2 may appear.
  EXPECT_NE(viewed.find("\r\nSubordinate CA (Level 1):\r\n\r\nSubject: CN=Test CA"), std::string::npos) << viewed;
  EXPECT_EQ(viewed.find("Level 2"), std::string::npos) << viewed;

  // A certificate the server does not keep: its error, and nothing shown.
  certificate->Rename(NxAtom("unknown"));
  NxDialogScript missing;
  // Only the properties dialog is scripted, because the error box takes the place of the text
  // dialog.
  missing.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
    boxes.Answer(IDOK);
    d.Click(IDC_CERT_VIEW);
    d.Click(IDCANCEL);
  });
  CCertificatePropertiesDlg again(certificate, Gateway()->GetSet(), &mine, GetObjectStore()->GetCategory(NXCAT_SERVERS),
                                  &tab, nullptr);
  again.DoModal();
  // The message names the host and the renamed certificate, as the server was asked for it.
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"No certificate for corp-gw/unknown"});
  nxset_release(certificate);
}

// Get checks the certificate first: without its CA no file is asked for
// and nothing is sent (without keys Get is disabled).
TEST_F(Certificates, GetNeedsACompleteCertificate)
{
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"(zen :status (unsigned) :pkisignkey (k1))", "CA must be specified!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    NxSet *certificate = nxset_addref(ParseSet(c.text));
    NxDialogScript script;
    script.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
      // The Get button of a Zentra PKI certificate, pressed before a CA is chosen.
      d.Item(IDC_CERT_GET)->ShowWindow(SW_SHOW);
      // The only answer needed is for the CA message. No file dialog is scripted, so the check has
      // to stop Get before it asks for one.
      boxes.Answer(IDOK);
      d.Click(IDC_CERT_GET);
      d.Click(IDCANCEL);
    });
    CNxObjectCategory mine, tab;
    CCertificatePropertiesDlg dialog(certificate, Gateway()->GetSet(), &mine,
                                     GetObjectStore()->GetCategory(NXCAT_SERVERS), &tab, nullptr);
    dialog.DoModal();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.message});
    // The request count confirms that nothing reached the server either.
    EXPECT_EQ(RequestCount("set-pki-host-cert"), 0u);
    nxset_release(certificate);
  }
}

// Generate's checks: another certificate of the same Dorazor CA (61813),
// an existing key (5558, No ends Generate but OK still checks); Refresh
// sends no reference number or code.
TEST_F(Certificates, GenerateChecksThenRefreshKeepsTheKey)
{
  CNxObject *dorazor = GetObjectStore()->GetCategory(NXCAT_SERVERS)->Lookup("dorazor-ca");
  CNxObjectCategory mine, tab;
  // A signed certificate of the same CA, placed in the tab's category, is what must keep "second"
  // from being generated.
  auto *other = new CNxCertificates;
  other->AttachSet(ParseSet("(first :status (signed))"));
  other->GetSet()->Set(NxAtom("ca"), MakeObjectRef(dorazor->GetSet()));
  ASSERT_TRUE(tab.Add(other, nullptr));
  NxSet *certificate = nxset_addref(ParseSet("(second)"));
  certificate->Set(NxAtom("ca"), MakeObjectRef(dorazor->GetSet()));
  NxDialogScript script;
  script.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
    boxes.Answer(IDOK);
    d.Click(IDC_CERT_GENERATE);
    // The key dialog is not scripted, as Generate has to stop at the message.
    d.Click(IDCANCEL);
  });
  CCertificatePropertiesDlg taken(certificate, Gateway()->GetSet(), &mine,
                                  GetObjectStore()->GetCategory(NXCAT_SERVERS), &tab, nullptr);
  taken.DoModal();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Cannot generate certificate from 'dorazor-ca' CA because "
                                                  "corp-gw already has a certificate generated by 'dorazor-ca' CA."});
  // Without the other certificate the same category no longer blocks Generate in the dialog
  // further down.
  tab.RemoveAll();

  // A key made by the server, then refreshed.
  ASSERT_EQ("ok", server->Command("pki ref=7 auth=code"));
  NxDialogScript making;
  making.Expect(IDD_DORAZOR_KEYGEN, Initialize("7", "code"));
  making.Expect(IDD_SERVER_OPERATION, UntilEnded);
  // The first key is made through the key dialog directly, so the questions of the properties
  // dialog come up only in the part that follows.
  CDorazorKeyGenDlg first(certificate, Gateway()->GetSet(), nullptr);
  ASSERT_EQ(first.DoModal(), IDOK);
  // Kept to compare with the key after the refresh.
  std::string key = GetAttrString(certificate, NxAtom("pkisignkey"));
  ASSERT_FALSE(key.empty());
  // Removed so that the signed status checked at the end can come only from the refresh.
  RemoveAttr(certificate, NxAtom("status"));
  NxDialogScript asking;
  asking.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
    // No has to end Generate without opening the key dialog and Yes opens it. The script holds a
    // single key dialog, so one opened after No would use it up too early.
    boxes.Answer(IDNO);
    d.Click(IDC_CERT_GENERATE);  // 5558 No
    boxes.Answer(IDYES);
    d.Click(IDC_CERT_GENERATE);  // Yes: Refresh
    d.Click(IDOK);
  });
  asking.Expect(IDD_DORAZOR_KEYGEN, [](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDC_DORAZOR_REFRESH));
    d.Click(IDC_DORAZOR_REFRESH);
    // Refresh needs neither value, so both fields disappear, and the request below must carry
    // neither.
    EXPECT_FALSE(d.Visible(IDC_DORAZOR_REF));
    EXPECT_FALSE(d.Visible(IDC_DORAZOR_AUTH));
    d.Click(IDOK);
  });
  asking.Expect(IDD_SERVER_OPERATION, UntilEnded);
  // The first key was also made with a dorazor-pki-gen-key request. It is dropped here so that the
  // single one found below is the refresh.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  CCertificatePropertiesDlg again(certificate, Gateway()->GetSet(), &mine,
                                  GetObjectStore()->GetCategory(NXCAT_SERVERS), &tab, nullptr);
  EXPECT_EQ(again.DoModal(), IDOK);
  EXPECT_EQ(asking.Remaining(), 0u);
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"You already have a key.\n Do you want to generate new one? ",
                                                   "You already have a key.\n Do you want to generate new one? "}));
  std::vector<NxSet *> sent = Requests("dorazor-pki-gen-key");
  ASSERT_EQ(sent.size(), 1u);
  NxSet *body = sent[0]->Find(NxAtom("body"));
  EXPECT_EQ(body->Find(NxAtom("ref")), nullptr);
  EXPECT_EQ(body->Find(NxAtom("auth")), nullptr);
  EXPECT_STREQ(GetAttrString(body->Find(NxAtom("object")), NxAtom("gen_mode")), "refresh");
  for (NxSet *s : sent)
    nxset_release(s);
  // The refresh stores a new value in pkisignkey, different from the one noted before.
  EXPECT_STRNE(GetAttrString(certificate, NxAtom("pkisignkey")), key.c_str());
  EXPECT_STREQ(GetAttrString(certificate, NxAtom("status")), "signed");
  nxset_release(certificate);
}

// Edit then Cancel keeps a row in place, OK moves it last; a signed Zentra
// PKI certificate replaces the other one of its CA, which leaves the tab
// and the host's IKE matching with it.
TEST_F(Certificates, EditingMovesRowsAndAReplacedCertificateGoes)
{
  // c1 belongs to one CA while c2 and c3 share the other. OK on c2 therefore meets c3 as a rival,
  // but OK on c1 meets none.
  NxSet *gw = Gateway()->GetSet();
  NxSet *list = new NxSet(NxAtom("certificates"));
  list->Add(NxAtom(""), ParseSet("(c1 :status (signed) :pkisignkey (k1) :ca (:type (refobj) :refname (\"#_dorazor-ca\")))"));
  list->Add(NxAtom(""), ParseSet("(c2 :status (signed) :pkisignkey (k2) :ca (:type (refobj) :refname (\"#_acme-ca\")))"));
  list->Add(NxAtom(""), ParseSet("(c3 :status (signed) :pkisignkey (k3) :ca (:type (refobj) :refname (\"#_acme-ca\")))"));
  gw->Set(NxAtom("certificates"), list);
  // IKE matching names c3, the certificate about to be replaced, so both attributes have to go
  // with it.
  SetAttrString(gw, NxAtom("isakmp.allowed_cert"), "c3");
  SetAttrString(gw, NxAtom("isakmp.dn"), "CN=c3");
  auto names = [](NxDialogDriver &d) {
    std::vector<std::string> out;
    for (const Row &row : Rows(d))
      out.push_back(row[0]);
    return out;
  };
  std::vector<std::vector<std::string>> seen;
  // Starts as true so that the check fails if the step never gets that far.
  bool ikeKept = true;
  OnCertificates(
      [&](NxDialogDriver &d) {
        seen.push_back(names(d));
        d.ClickListItem(IDC_CERTTAB_LIST, 0);
        d.Click(IDC_CERTTAB_EDIT);  // Cancel
        seen.push_back(names(d));
        // Clicked again for each edit, as the order changes: row 0 is c1 here, but c2 after this
        // OK.
        d.ClickListItem(IDC_CERTTAB_LIST, 0);
        d.Click(IDC_CERTTAB_EDIT);  // OK
        seen.push_back(names(d));
        d.ClickListItem(IDC_CERTTAB_LIST, 0);
        boxes.Answer(IDOK);
        d.Click(IDC_CERTTAB_EDIT);  // c2: OK replaces c3
        seen.push_back(names(d));
        // Read before the sheet's OK, which shows that the replacement itself drops the attributes
        // from the working set. The checks after the sheet closes show that the host lost them
        // too.
        ikeKept = SheetSetHas(d, "isakmp.allowed_cert") || SheetSetHas(d, "isakmp.dn");
        d.Click(IDOK);
      },
      [&](NxDialogScript &s) {
        // One entry for each click on Edit above: Cancel, then OK for c1, then OK for c2.
        s.Expect(IDD_CERT_PROPERTIES, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
        s.Expect(IDD_CERT_PROPERTIES, [](NxDialogDriver &d) { d.Click(IDOK); });
        s.Expect(IDD_CERT_PROPERTIES, [](NxDialogDriver &d) { d.Click(IDOK); });
      });
  // Cancel leaves c1, c2, c3. OK on c1 moves it last, giving c2, c3, c1. OK on c2 removes c3 and
  // moves c2 last, leaving c1, c2.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{
                      {"c1", "c2", "c3"}, {"c1", "c2", "c3"}, {"c2", "c3", "c1"}, {"c1", "c2"}}));
  EXPECT_EQ(TakeBoxes(),
            std::vector<std::string>{"Signed cerificate of 'acme-ca' CA already exists (named 'c3').\nPress OK if you "
                                     "want this certificate to replace 'c3' certificate.\n\n\n\tOK to remove 'c3' "
                                     "certificate?"});
  EXPECT_FALSE(ikeKept);
  EXPECT_EQ(Gateway()->GetSet()->Find(NxAtom("isakmp.allowed_cert")), nullptr);
  EXPECT_EQ(Gateway()->GetSet()->Find(NxAtom("isakmp.dn")), nullptr);
  NxSet *stored = Gateway()->GetSet()->Find(NxAtom("certificates"));
  ASSERT_NE(stored, nullptr);
  // The stored list has the order of the rows, so the move made by editing is saved too.
  ASSERT_EQ(stored->Count(), 2);
  EXPECT_STREQ(stored->ValueAt(0)->Name().Text(), "c1");
  EXPECT_STREQ(stored->ValueAt(1)->Name().Text(), "c2");
}

// Built on the plain application fixture, so there is no test server and a test starts the editor
// with StartLocal().
class LocalKeysAndCertificates : public AppFixture {};

// A certificate whose authority changed its own certificate: the host's OK
// moves the new key and DN into the CA object; a reopened sheet shows the
// entry without the key-operation markers.
TEST_F(Certificates, HostOkMovesTheCaChangeAndReopeningDropsTheMarkers)
{
  // With cachange=1 the server's answer also carries a new certificate, key and DN for the CA
  // itself.
  ASSERT_EQ("ok", server->Command("pki ref=4711 auth=open-sesame cachange=1"));
  EXPECT_NE(OnCertificates(
                [&](NxDialogDriver &d) {
                  d.Click(IDC_CERTTAB_ADD);
                  d.Click(IDOK);
                },
                [&](NxDialogScript &s) {
                  s.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
                    d.Type(IDC_CERT_NICKNAME, "gw-cert");
                    ChooseCa(d, "dorazor-ca");
                    d.Click(IDC_CERT_GENERATE);
                    d.Click(IDOK);
                  });
                  s.Expect(IDD_DORAZOR_KEYGEN, Initialize("4711", "open-sesame"));
                  s.Expect(IDD_SERVER_OPERATION, UntilEnded);
                }),
            2);
  NxSet *ca = GetObjectStore()->GetCategory(NXCAT_SERVERS)->Lookup("dorazor-ca")->GetSet();
  // The new values must be in the CA object after the host's OK alone, as nothing is saved to the
  // server here.
  EXPECT_STREQ(GetAttrString(ca, NxAtom("cacertsignkey")), "ca-key-2");
  EXPECT_STREQ(GetAttrString(ca, NxAtom("dn")), "CN=Test CA 2");
  // Find() is checked first, to tell an attribute that is present but empty from one that is
  // absent.
  ASSERT_NE(ca->Find(NxAtom("cacertificate")), nullptr);
  EXPECT_STREQ(GetAttrString(ca, NxAtom("cacertificate")), "");
  NxSet *certificates = Gateway()->GetSet()->Find(NxAtom("certificates"));
  ASSERT_NE(certificates, nullptr);
  ASSERT_EQ(certificates->Count(), 1);
  NxSet *entry = certificates->ValueAt(0);
  // These three carry the CA's change inside the entry only until the sheet's OK, and must not be
  // stored with the host.
  for (const char *local : {"_cachange", "_cacertificate", "_dn"})
    EXPECT_EQ(entry->Find(NxAtom(local)), nullptr) << local;
  // The marker is still in the stored entry at this point. Only the copy made for a reopened sheet
  // goes without it.
  EXPECT_STREQ(GetAttrString(entry, NxAtom("#dorazor-pki-gen")), "true");

  // Reopened: the sheet's copy of the entry carries no marker, and Cancel
  // leaves the stored entry as it was.
  std::vector<std::string> markers;
  OnCertificates(
      [&](NxDialogDriver &d) {
        // The working set of the sheet, not the gateway's own set, which still has the marker.
        NxSet *copy = static_cast<CNxPropertySheet *>(d.Sheet())->set;
        NxSet *list = copy ? copy->Find(NxAtom("certificates")) : nullptr;
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->Count(); ++i)
          for (const char *marker : {"#dorazor-pki-gen", "#certreq-pki-gen", "#pki-host-cert-set"})
            if (list->ValueAt(i)->Find(NxAtom(marker)))
              markers.push_back(marker);
        EXPECT_EQ(Rows(d).size(), 1u);
        d.Click(IDCANCEL);
      },
      [](NxDialogScript &) {});
  // The message is built only when the check fails, so markers[0] is not read while the list is
  // empty.
  EXPECT_TRUE(markers.empty()) << markers[0];
}

// Without a server the key pages send nothing, and their buttons and the
// certificate dialog's Generate and Get say so.
TEST_F(LocalKeysAndCertificates, NothingIsAskedOfAServerThatIsNotThere)
{
  ASSERT_TRUE(StartLocal());
  CNxObjectCategory *nets = GetObjectStore()->GetCategory(NXCAT_NETOBJ);
  CNxObject *gw = nets->Lookup("corp-gw");
  ASSERT_NE(gw, nullptr);
  auto *nxz = static_cast<CNxEncryptMachineObj *>(RUNTIME_CLASS(CNxEncryptNXZMachineObj)->CreateObject());
  // Takes ownership of the object, so it is freed also when an assertion ends the test early.
  std::unique_ptr<CNxEncryptMachineObj> owned(nxz);
  // The pages edit a copy, so nothing they do can change the gateway's own set.
  nxz->AttachSet(nxset_copy(gw->GetSet(), -1));
  // The owner and its category are filled in by hand, because the object is created here and not
  // by the host's sheet.
  nxz->m_owner = gw;
  nxz->m_ownerCategory = nets;
  NxDialogScript script;
  // One answer for each of the two pages' Generate buttons, queued before the sheet opens.
  boxes.Answer(IDOK).Answer(IDOK);
  script.Expect("NXZ Properties", [&](NxDialogDriver &d) {
    d.Click(IDC_KEY_BUTTON);
    EXPECT_EQ(std::string(d.Text(IDC_KEYMGR_ID).GetString()), "");
    // The button has the same id on both pages, so the tab must be changed before the second
    // click.
    d.SelectTab(1);
    d.Click(IDC_KEY_BUTTON);
    EXPECT_EQ(std::string(d.Text(IDC_DHKEY_ID).GetString()), "");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(nxz->Edit(), 2);
  // Each Generate says why it does nothing.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto &box : boxes.Shown())
    EXPECT_EQ(box.text, "\"Not supported in local mode\"");
  // Emptied so that the certificate dialog's boxes are counted by themselves.
  boxes.Clear();

  // Key and CA are both present, so neither button can stop at an incomplete certificate. Only the
  // local mode can stop it.
  NxSet *certificate = nxset_addref(ParseSet("(c :pkisignkey (k) :status (unsigned))"));
  certificate->Set(NxAtom("ca"),
                   MakeObjectRef(GetObjectStore()->GetCategory(NXCAT_SERVERS)->Lookup("dorazor-ca")->GetSet()));
  NxDialogScript dialogScript;
  dialogScript.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
    // The certificate has a key, yet one box is expected and not the question about making a new
    // one. The check for a server therefore comes first.
    boxes.Answer(IDOK);
    d.Click(IDC_CERT_GENERATE);
    // Get is hidden for this kind of CA, so the step shows it to be able to press it.
    d.Item(IDC_CERT_GET)->ShowWindow(SW_SHOW);
    boxes.Answer(IDOK);
    d.Click(IDC_CERT_GET);
    d.Click(IDCANCEL);
  });
  CNxObjectCategory mine, tab;
  CCertificatePropertiesDlg dialog(certificate, gw->GetSet(), &mine, GetObjectStore()->GetCategory(NXCAT_SERVERS),
                                   &tab, nullptr);
  dialog.DoModal();
  std::vector<std::string> shown;
  for (const auto &box : boxes.Shown())
    shown.push_back(box.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"\"Not supported in local mode\"", "\"Not supported in local mode\""}));
  nxset_release(certificate);
}

// Without write permission the dialog changes nothing, but Cancel closes it
// and View shows the certificate; Help is greyed as everywhere, there being
// no help files.
TEST_F(Certificates, WithoutWritePermissionCancelAndViewStayUsable)
{
  // Kept to be put back at the end, since both cases overwrite it.
  DWORD word = GetObjectStore()->GetPermissions();
  CNxObject *zentra = GetObjectStore()->GetCategory(NXCAT_SERVERS)->Lookup("acme-ca");
  ASSERT_NE(zentra, nullptr);
  struct Case {
    const char *name;
    DWORD word;
    bool writable;
  } cases[] = {{"with write permission", word | 0x40000, true}, {"without", word & ~DWORD(0x40000), false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GetObjectStore()->SetPermissions(c.word);
    NxSet *certificate = nxset_addref(ParseSet("(zen :pkisignkey (k1) :status (unsigned))"));
    certificate->Set(NxAtom("ca"), MakeObjectRef(zentra->GetSet()));
    // The states are collected while the dialog is open, because the controls cannot be asked
    // after it has closed.
    std::map<int, bool> enabled;
    bool closed = false;
    NxDialogScript script;
    script.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
      for (int id : {int(IDOK), int(IDCANCEL), int(ID_HELP), int(IDC_CERT_VIEW), int(IDC_CERT_GET),
                     int(IDC_CERT_NICKNAME), int(IDC_CERT_CA)})
        enabled[id] = d.Enabled(id);
      d.Click(IDCANCEL);
      closed = !d.IsOpen();
      // If Cancel does nothing, the close box still ends the dialog. The test then fails on
      // `closed` and does not hang in DoModal().
      if (!closed)
        d.CloseBox();
    });
    CNxObjectCategory mine, tab;
    CCertificatePropertiesDlg dialog(certificate, Gateway()->GetSet(), &mine,
                                     GetObjectStore()->GetCategory(NXCAT_SERVERS), &tab, nullptr);
    dialog.DoModal();
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_TRUE(closed) << "Cancel closes the dialog";
    EXPECT_TRUE(enabled[IDCANCEL]);
    EXPECT_TRUE(enabled[IDC_CERT_VIEW]);
    EXPECT_FALSE(enabled[ID_HELP]);
    // The four editing controls must follow the permission in both cases, so a control that is
    // always greyed fails as well.
    EXPECT_EQ(enabled[IDOK], c.writable);
    EXPECT_EQ(enabled[IDC_CERT_GET], c.writable);
    EXPECT_EQ(enabled[IDC_CERT_NICKNAME], c.writable);
    EXPECT_EQ(enabled[IDC_CERT_CA], c.writable);
    nxset_release(certificate);
  }
  GetObjectStore()->SetPermissions(word);
}

// Each label the properties dialog shows stands level with its button,
// whichever kind of CA is chosen (the labels of the other kind share the
// place).
TEST_F(Certificates, EachShownLabelStandsBesideItsButton)
{
  std::vector<std::string> faults;
  // Counts the labels really compared, as a dialog that showed none would otherwise pass.
  int shown = 0;
  OnCertificates(
      [&](NxDialogDriver &d) {
        // The properties dialog does its whole check inside this click, and Cancel then leaves the
        // host as it was.
        d.Click(IDC_CERTTAB_ADD);
        d.Click(IDCANCEL);
      },
      [&](NxDialogScript &s) {
        s.Expect(IDD_CERT_PROPERTIES, [&](NxDialogDriver &d) {
          // Generate and View appear twice because two labels share the place beside each. The
          // kind of CA decides which of the two is shown.
          struct Pair {
            int button, label;
          } pairs[] = {{IDC_CERT_GENERATE, IDC_CERT_LABEL_GENERATE}, {IDC_CERT_GENERATE, IDC_CERT_LABEL_REQUEST},
                       {IDC_CERT_VIEW, IDC_CERT_LABEL_VIEW_REQUEST},  {IDC_CERT_VIEW, IDC_CERT_LABEL_VIEW},
                       {IDC_CERT_GET, IDC_CERT_LABEL_GET}};
          for (const char *ca : {"dorazor-ca", "acme-ca"}) {
            ChooseCa(d, ca);
            for (const Pair &p : pairs) {
              // Hidden labels are passed over, as they belong to the other kind of CA.
              if (!d.Visible(p.label))
                continue;
              ++shown;
              CRect button, label;
              d.Item(p.button)->GetWindowRect(&button);
              d.Item(p.label)->GetWindowRect(&label);
              // The label's middle has to lie within the button's height. A label from 100 to 114
              // has its middle at 107, which fits a button from 98 to 120 but not one from 110 to
              // 132.
              int middle = (label.top + label.bottom) / 2;
              if (middle < button.top || middle > button.bottom)
                faults.push_back(std::string(ca) + ": label " + std::to_string(p.label) + " at " +
                                 std::to_string(label.top) + ".." + std::to_string(label.bottom) + ", its button at " +
                                 std::to_string(button.top) + ".." + std::to_string(button.bottom));
            }
          }
          d.Click(IDCANCEL);
        });
      });
  // Of the ten combinations, five pairs with two CAs, at least five must have had a visible label.
  EXPECT_GE(shown, 5);
  // Compared with an empty list rather than tested for emptiness, so a failure prints every label
  // that is out of place.
  EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace
