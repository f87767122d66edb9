// The server and anti-virus wizards: the host (or CVP server) defined first
// by its own wizard as a nested step, chosen from a list, or refused.
#include <gtest/gtest.h>

#include "nxobj/nxmisc.h"
#include "platform/qt/controls.h"
#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/res/rwwizres.h"

namespace {

// Fixture with a RADIUS server whose host is itself still to be described, a second RADIUS server
// that occupies the host web, and a CVP server to choose. Each test scripts the pages, passes the
// object to Run and then reads the outcome from the object's set and from the message boxes shown.
class ServerWizards : public WizardFixture {
protected:
  CNxObject *host = nullptr, *radius = nullptr;
  void SetUp() override
  {
    WizardFixture::SetUp();
    host = WizardObject("(radhost :type (host) :color (blue))");
    radius = WizardObject("(rad1 :type (radius) :server (:type (refobj) :refname (\"#_radhost\")))", NXCAT_SERVERS);
    // Makes web a host already in use, which the refusal test below relies on.
    WizardObject("(rad0 :type (radius) :server (:type (refobj) :refname (\"#_web\")))", NXCAT_SERVERS, false);
    WizardObject("(cvp1 :type (cvp))", NXCAT_SERVERS, false);
  }
  // Runs the object's wizard with the script and returns its result, which is 1 in the tests that
  // end with Finish, or -1 when the object has no wizard action. The script must be used up by
  // then.
  int Run(CNxObject *object, NxDialogScript &script)
  {
    auto action = Action(object);
    EXPECT_NE(action, nullptr);
    // An ASSERT cannot be used in a function that returns a value, so the null case leaves by hand
    // after the EXPECT.
    if (!action) return -1;
    // Without the home page the sheet opens directly on the first content page, which is why the
    // scripts begin with its controls.
    action->m_withHomePage = 0;
    int result = action->RunWizard(nullptr, 1);
    EXPECT_EQ(0u, script.Remaining());
    return result;
  }
  // Chooses by text rather than by position, so the tests do not depend on the order of the list.
  // A missing name fails here and leaves the selection as it was.
  static void SelectNamed(NxDialogDriver &d, int id, const char *name)
  {
    auto *combo = dynamic_cast<CComboBox *>(d.Item(id));
    ASSERT_NE(combo, nullptr);
    int at = combo->FindStringExact(-1, name);
    ASSERT_GE(at, 0) << name;
    d.Select(id, at);
  }
};

TEST_F(ServerWizards, RadiusHostDefinedFirstAgainAfterACancelledTry)
{
  NxDialogScript script;
  // This step stays open while the two below run inside its first and second Next: the host's
  // wizard cancelled, then the same wizard finished.
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Click(IDC_WIZ_NOT_EXISTS);
    d.Next();  // the host's wizard, cancelled: the page stays
    EXPECT_EQ(0, d.Sheet()->GetActiveIndex());
    d.Next();  // again: the host is still there to be described
    ASSERT_EQ(1, d.Sheet()->GetActiveIndex());
    EXPECT_FALSE(d.Visible(IDC_WIZ_RADIUS_HOST)) << "the host was defined just now";
    d.Type(IDC_WIZ_RADIUS_SECRET, "shared-1");
    d.Finish();
  });
  script.Expect("Machine Wizard", [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  script.Expect("Machine Wizard", [](NxDialogDriver &d) {
    d.Next();  // its home page
    // The nested sheet's last button reads Next, not Finish, because the server's wizard goes on
    // after it.
    EXPECT_EQ(CString("&Next>"), d.Text(ID_WIZFINISH));
    d.Type(IDC_WIZ_IP, "10.0.0.77");
    d.Finish();
  });
  EXPECT_EQ(1, Run(radius, script));
  // The host saved by its wizard; the server refers to it.
  EXPECT_EQ(host, store.GetCategory(NXCAT_NETOBJ)->Lookup("radhost"));
  EXPECT_STREQ("10.0.0.77", Attr(host->GetSet(), "ipaddr"));
  EXPECT_STREQ("host", Attr(host->GetSet(), "type"));
  EXPECT_TRUE(host->GetFlags() & NXOBJ_WIZARD_SAVED);
  EXPECT_STREQ("radhost", GetRefName(radius->GetSet(), NxAtom("server")));
  EXPECT_STREQ("false", Attr(radius->GetSet(), "_exists_host"));
}

TEST_F(ServerWizards, RadiusHostMissingOrUsedByAnotherServer)
{
  // Two answers for the two boxes, in order: the host web, taken by rad0, and then no host at all.
  boxes.Answer(IDOK);
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Next();  // the host exists: straight on
    d.Type(IDC_WIZ_RADIUS_SECRET, "shared-1");
    SelectNamed(d, IDC_WIZ_RADIUS_HOST, "web");
    d.Finish();
    EXPECT_TRUE(d.IsOpen());
    // An index of -1 clears the selection, which brings on the missing-field box.
    d.Select(IDC_WIZ_RADIUS_HOST, -1);
    d.Finish();
    EXPECT_TRUE(d.IsOpen());
    SelectNamed(d, IDC_WIZ_RADIUS_HOST, "mail");
    d.Finish();
  });
  EXPECT_EQ(1, Run(radius, script));
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("This host is already used by the following RADIUS Server: rad0", boxes.Shown()[0].text);
  EXPECT_EQ("Host Field is Missing", boxes.Shown()[1].text);
  EXPECT_STREQ("mail", GetRefName(radius->GetSet(), NxAtom("server")));
  // The page was left without asking for the host to be defined, so radhost still waits for its
  // wizard although rad1 now refers to mail.
  EXPECT_TRUE(host->GetFlags() & NXOBJ_WIZARD) << "not touched";
}

// The shared secret is asked as the server's sheet asks it: required, and
// kept hidden in the server's set, where the sheet finds it.
TEST_F(ServerWizards, RadiusSecretIsRequiredAndKeptAsTheSheetKeepsIt)
{
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Next();
    SelectNamed(d, IDC_WIZ_RADIUS_HOST, "mail");
    d.Finish();
    EXPECT_TRUE(d.IsOpen());
    // After the refusal the focus is on the field that has to be filled.
    EXPECT_EQ(IDC_WIZ_RADIUS_SECRET, d.FocusId());
    d.Type(IDC_WIZ_RADIUS_SECRET, "s3cret-key");
    d.Finish();
  });
  EXPECT_EQ(1, Run(radius, script));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Value is required! : Shared Secret", boxes.Shown()[0].text);
  // One byte more than the size passed on, and zeroed, so the text read back is terminated. The 10
  // expected below is the length of "s3cret-key".
  unsigned char secret[64] = {};
  EXPECT_EQ(10, nxobj_get_hidden(radius->GetSet(), "new shared secret", secret, sizeof secret - 1));
  EXPECT_STREQ("s3cret-key", reinterpret_cast<char *>(secret));
  EXPECT_STRNE("s3cret-key", Attr(radius->GetSet(), "new shared secret")) << "stored hidden";
}

TEST_F(ServerWizards, FtpAntiVirusNeedsAMethod)
{
  CNxObject *ftp = WizardObject("(ftp1 :type (ftp))", NXCAT_RESOURCES);
  // Gives the ftp type a default wizard in the setup data. This has to stand before Run, which
  // looks up the action for the object.
  store.GetSetupSet()->Find(NxAtom("wizard_data"))->Set(NxAtom("ftp"), ParseSet("(f :default (ftp_wizard))"));
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_WIZ_NAME));
    d.Next();
    SelectNamed(d, IDC_WIZ_AV_SERVER, "cvp1");
    EXPECT_EQ(1, d.Check(IDC_WIZ_AV_CURE)) << "cure unless told";
    d.Finish();
    EXPECT_TRUE(d.IsOpen());
    // Only PUT is chosen, so method_val becomes 2 and the method list holds PUT alone.
    d.Click(IDC_WIZ_AV_PUT);
    d.Finish();
  });
  EXPECT_EQ(1, Run(ftp, script));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("You must select GET or PUT or both", boxes.Shown()[0].text);
  EXPECT_STREQ("2", Attr(ftp->GetSet(), "method_val"));
  EXPECT_EQ((std::vector<std::string>{"PUT"}), Elements(ftp->GetSet()->Find(NxAtom("method"))));
  EXPECT_STREQ("cure", Attr(ftp->GetSet(), "av_setting"));
  EXPECT_STREQ("cvp1", GetRefName(ftp->GetSet(), NxAtom("av_server")));
}

}  // namespace
