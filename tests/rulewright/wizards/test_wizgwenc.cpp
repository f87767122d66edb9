// The gateway's encryption wizard against the test server: which key
// requests Create sends for which answers, and what the working set keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/nxedwizard.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxwiz.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "platform/core/msgqueue.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/res/rwwizres.h"

namespace {

// Runs a gateway's encryption page with the test server and again without one, and checks what
// Create does. A case loads its replies into the server and sets where corp-gw keeps its keys;
// Create then clicks through the page, copies its key fields and working set, and cancels.
// KeyRequests afterwards reads the server's log back and keeps the subjects listed here, so other
// traffic does not disturb the comparison. Server rules, request log and the gateway object
// outlive a case, so they are set anew before the next run.
const char *const kKeySubjects[] = {"cert-query", "dh-query", "generate-cert-key", "get-cert-key",
                                    "generate-dh-key", "get-dh-key"};

class GatewayEncWizard : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    // A failed assertion in the base SetUp only returns from that function, so it has to be asked
    // for here before connecting.
    if (HasFatalFailure()) return;
    ServePolicyAndConnect();
  }
  static void UntilEnded(NxDialogDriver &d)
  {
    // Clicks nothing: the dialog has to end by itself when the server's reply comes in. With the
    // queue empty it waits for a message rather than spinning.
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL)) NxWaitMessage(NX_MSG_ALL, -1);
  }
  // The key requests the server got, in order.
  std::vector<std::string> KeyRequests()
  {
    std::vector<std::string> out;
    for (auto &r : server->Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      NxSet *sub = s ? s->Find(NxAtom("subject")) : nullptr;
      // The subject's value is the name of the set found under it. Text that does not parse, or
      // has no subject, leaves sub null and is skipped.
      for (const char *k : kKeySubjects)
        if (sub && !strcmp(sub->Name().Text(), k)) out.push_back(k);
      // sub was found inside s, so s is released after the comparison.
      nxset_release(s);
    }
    return out;
  }
  // Runs corp-gw's encryption wizard: Create, then what step says; the
  // working set as the page left it, in text form.
  std::string Create(std::function<void(NxDialogScript &)> more, std::string *ca = nullptr,
                     std::string *dh = nullptr)
  {
    CNxObject *gw = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw");
    EXPECT_NE(gw, nullptr);
    std::unique_ptr<CNxWizardActionGen> action(CreateWizardAction(gw->GetSet(), gw, "enc"));
    EXPECT_NE(action, nullptr);
    if (!action) return "";
    // Without the home page the run opens on the encryption page, where the Create button is.
    action->m_withHomePage = 0;
    std::string working;
    NxDialogScript script;
    script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
      d.Click(IDC_WIZ_ENC_CREATE);
      // Read straight after the click, which has by then run the operation dialogs through to
      // their end.
      if (ca) *ca = d.Text(IDC_WIZ_ENC_CA_KEY).GetString();
      if (dh) *dh = d.Text(IDC_WIZ_ENC_DH_KEY).GetString();
      // The attributes the page writes (the markers are local: never in the text form).
      NxSet *set = static_cast<CNxWizardSheet *>(d.Sheet())->m_working;
      // The semicolon closes a value, so a search for "nxsignkey=CA-9;" cannot match a longer key
      // id.
      for (const char *key : {"nxsignkey", "nxkey", "#cert-gen", "#cert-get", "#dh-genget"})
        if (HasAttr(set, NxAtom(key))) working += std::string(key) + "=" + GetAttrString(set, NxAtom(key)) + ";";
      if (HasAttr(set, NxAtom("_certificate-authority-key"))) working += "_certificate-authority-key;";
      // The texts are copied before this, while the sheet still exists. Cancelling also keeps the
      // cases apart: the failing case expects no nxsignkey although earlier ones got one.
      d.Click(IDCANCEL);
    });
    // Queued behind the wizard's own step because these windows open during its Create click.
    if (more) more(script);
    // 2 is the result of a cancelled run; a finished one gives 1.
    EXPECT_EQ(2, action->RunWizard(nullptr, 1));
    EXPECT_EQ(0u, script.Remaining());
    return working;
  }
  // Changes the object in the store, so it has to come before Create. Null removes the attribute,
  // which is the case of keys kept elsewhere.
  void KeyLocation(const char *where)
  {
    NxSet *set = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw")->GetSet();
    if (where)
      SetAttrString(set, NxAtom("keyloc"), where);
    else
      RemoveAttr(set, NxAtom("keyloc"));
  }
};

// A cert-query answered with a key id leads on to dh-query, and nothing is made. Without a key id
// the page goes straight to the two key operations: generate when keyloc is local, get when it is
// absent. If the authority's key fails, the DH key is not asked for.
TEST_F(GatewayEncWizard, KeysAskedForAndMadeByTheAnswers)
{
  struct Case {
    const char *what;
    const char *keyloc;
    // Commands for the test server. A "rule" is answered with no dialog, an "operation" brings up
    // one operation dialog. In a result %20 is a space: (r%20:key-id%20(CA-9)) reads (r :key-id
    // (CA-9)).
    std::vector<std::string> rules;
    int operations;  // operation dialogs
    bool report;
    std::vector<std::string> requests;
    std::string ca, dh;
    std::vector<std::string> kept, notKept;  // texts of the working set
  } cases[] = {
      {"both keys there", "local",
       {"rule subject=cert-query body=(b :key-id (CA-1))", "rule subject=dh-query body=(b :key-id (DH-1))"}, 0,
       false, {"cert-query", "dh-query"}, "CA-1", "DH-1", {}, {"nxsignkey", "#cert-gen", "#dh-genget"}},
      {"authority missing, keys made here", "local",
       {"rule subject=cert-query", "operation subject=generate-cert-key end=ok result=(r%20:key-id%20(CA-9))",
        "operation subject=generate-dh-key end=ok result=(r%20:key-id%20(DH-9))"},
       2, false, {"cert-query", "generate-cert-key", "generate-dh-key"}, "CA-9", "DH-9",
       {"nxsignkey=CA-9;", "nxkey=DH-9;", "#cert-gen=true;", "#dh-genget=true;", "_certificate-authority-key;"},
       {"#cert-get"}},
      {"keys kept elsewhere", nullptr,
       {"rule subject=cert-query", "operation subject=get-cert-key end=ok result=(r%20:key-id%20(CA-3))",
        "operation subject=get-dh-key end=ok result=(r%20:key-id%20(DH-3))"},
       2, false, {"cert-query", "get-cert-key", "get-dh-key"}, "CA-3", "DH-3",
       {"#cert-get=true;", "#dh-genget=true;", "nxsignkey=CA-3;"}, {"#cert-gen"}},
      {"the authority's key fails", "local",
       {"rule subject=cert-query", "operation subject=generate-cert-key end=failed error=no%20random"}, 1, true,
       {"cert-query", "generate-cert-key"}, "", "", {}, {"nxsignkey", "#cert-gen", "#dh-genget"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // Replies left from the case before would answer this one, and its requests would show up in
    // the exact list compared below.
    ASSERT_EQ("ok", server->Command("clear-rules"));
    ASSERT_EQ("ok", server->Command("clear-requests"));
    for (const std::string &rule : k.rules) ASSERT_EQ("ok", server->Command(rule)) << rule;
    KeyLocation(k.keyloc);
    std::string ca, dh, title;
    std::string working = Create(
        [&](NxDialogScript &s) {
          for (int i = 0; i < k.operations; ++i) s.Expect(IDD_SERVER_OPERATION, UntilEnded);
          if (k.report)
            s.Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
              CString text;
              d.Window()->GetWindowText(text);
              // Taken before the click that closes the report, and compared after the run.
              title = text.GetString();
              d.Click(IDC_OPERATION_BUTTON);
            });
        },
        &ca, &dh);
    EXPECT_EQ(k.requests, KeyRequests());
    EXPECT_EQ(k.ca, ca);
    EXPECT_EQ(k.dh, dh);
    for (const std::string &text : k.kept) EXPECT_NE(std::string::npos, working.find(text)) << text;
    // These are bare names, so an attribute is found here whatever its value.
    for (const std::string &text : k.notKept) EXPECT_EQ(std::string::npos, working.find(text)) << text;
    if (k.report) {
      EXPECT_EQ("Generate Certificate Authority Key", title);
    }
  }
}

using GatewayEncWizardLocal = WizardFixture;

TEST_F(GatewayEncWizardLocal, NotSupportedWithoutAServer)
{
  // The default method is what makes the wizard have an encryption page; the second half takes it
  // away.
  store.SetEncryptionMethods(ParseSet("(encrypt :default_method (ISAKMP))"));
  CNxObject *gw = WizardObject("(edge :type (gateway))");
  auto action = Action(gw, "enc");
  ASSERT_NE(action, nullptr);
  action->m_withHomePage = 0;
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect("Machine Wizard", [](NxDialogDriver &d) {
    d.Click(IDC_WIZ_ENC_CREATE);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(2, action->RunWizard(nullptr, 1));
  ASSERT_EQ(1u, boxes.Shown().size());
  // The quotation marks are part of the message.
  EXPECT_EQ("\"Not supported in local mode\"", boxes.Shown()[0].text);
  // Without a default method there is nothing to create: no page at all.
  store.SetEncryptionMethods(ParseSet("(encrypt :methods (: (FWZ)))"));
  gw->MarkAsWizard();
  auto plain = Action(gw, "enc");
  ASSERT_NE(plain, nullptr);
  plain->m_withHomePage = 0;
  // The script has no step left for a window, and the run still counts as finished.
  EXPECT_EQ(1, plain->RunWizard(nullptr, 1));
}

}  // namespace
