// The General pages of RADIUS, TACACS, Defender, UFP, CVP and policy
// servers, the Dictionary page locally, and the policy-server host test.
#include <gtest/gtest.h>

#include <string>

#include "nxobj/nxmisc.h"
#include "nxobj/nxobj.h"
#include "objdlg/svrpages.h"
#include "tests/rulewright/objdlg/svrfixture.h"

namespace {

// Drives the property sheets of server objects through scripted dialogs and checks both what a
// sheet shows and what its object holds afterwards. The sheet tests build an object from set text
// with Server and open it with EditObject, whose result is 1 after OK and 2 after Cancel. They
// then read the object back through Attr, Hidden and GetRefTargetName. The store and the recorded
// message boxes are shared by the cases of a test, so the loops that reuse an object name remove
// the object at the end of a case, and Refused clears the boxes around its click. The policy
// server host rule is also tested directly, without a sheet.
class ServerPageTest : public ServerSheetFixture {
protected:
  // Picks the combo's item of that text.
  static void SelectNamed(NxDialogDriver &d, int id, const char *name)
  {
    // The cast gives null both for a missing control and for one that is no combo box. The
    // assertion then leaves this helper only, and the calling step runs on.
    auto *combo = dynamic_cast<CComboBox *>(d.Item(id));
    ASSERT_NE(combo, nullptr);
    // Select takes an index, so the text is turned into one by an exact comparison. The first
    // match returns, which means the failure below is reached only when no item has that text.
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      if (text == name) {
        d.Select(id, i);
        return;
      }
    }
    ADD_FAILURE() << name << " is not offered";
  }
  // OK, a refusal shown, the sheet still open.
  void Refused(NxDialogDriver &d, const std::string &message)
  {
    // Boxes left from earlier clicks would spoil the count of one below. The answer has to be
    // queued before the click, because the message box comes up while Click is still running.
    boxes.Clear();
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, message);
    boxes.Clear();
  }
  static std::string Hidden(CNxObject *object, const char *key)
  {
    // One byte less than the buffer is offered, so the last byte stays zero. A result of zero or
    // less becomes an empty string, so a missing value and an empty one look the same to the
    // caller.
    unsigned char buffer[256] = {0};
    int n = nxobj_get_hidden(object->GetSet(), key, buffer, sizeof buffer - 1);
    return n > 0 ? std::string(reinterpret_cast<char *>(buffer), size_t(n)) : std::string();
  }
};

// The two refusals also fix the order of the checks: with host and secret both missing, the host
// is reported first. The secret is asked for once a host has been picked.
TEST_F(ServerPageTest, ANewRadiusServerOpensWithItsDefaultsAndNeedsHostAndSecret)
{
  CNxObject *radius = Server("(radius-new :type (radius) :color (blue))");
  std::string priority, version, service;
  int result = EditObject(radius, "RADIUS Server Properties", [&](NxDialogDriver &d) {
    priority = d.Text(IDC_RADIUS_PRIORITY).GetString();
    version = d.Text(IDC_RADIUS_VERSION).GetString();
    service = d.Text(IDC_RADIUS_SERVICE).GetString();
    Refused(d, "Host Field is Missing");
    SelectNamed(d, IDC_RADIUS_HOST, "web");
    Refused(d, "Value is required! : Shared Secret");
    d.Type(IDC_RADIUS_SECRET, "s3cret");
    // Tries the upper limit of the priority from both sides: 101 keeps the sheet open and 100
    // closes it. Refused is not used here because the wording of the message is not checked.
    d.Type(IDC_RADIUS_PRIORITY, "101");
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    boxes.Clear();
    d.Type(IDC_RADIUS_PRIORITY, "100");
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(priority, "1");
  EXPECT_EQ(version, "RADIUS Ver. 1.0 Compatible");
  EXPECT_EQ(service, "RADIUS");
  // The stored version is shorter than the text the sheet shows, which ends in "Compatible".
  EXPECT_EQ(Attr(radius, "version"), "RADIUS Ver. 1.0");
  EXPECT_EQ(Attr(radius, "priority"), "100");
  EXPECT_EQ(Hidden(radius, "new shared secret"), "s3cret");
  // The plain attribute must differ from the typed text, which shows that the secret is not stored
  // in clear.
  EXPECT_NE(Attr(radius, "new shared secret"), "s3cret");
  EXPECT_EQ(std::string(GetRefTargetName(radius->GetSet(), "server")), "web");
}

TEST_F(ServerPageTest, TacacsNeedsAKeyOnlyWithEncryptionAndAServiceOnlyWhenClassic)
{
  struct Case {
    const char *what;
    bool plus, encrypt;
    const char *key;        // typed, null: nothing
    const char *refusal;    // null: accepted
    const char *storedKey;  // the hidden key after OK
  } cases[] = {
      {"classic keeps its key", false, false, nullptr, nullptr, "old-key"},
      {"TACACS+ encrypted without a key", true, true, "", "Value is required! : Secret Key", nullptr},
      {"TACACS+ encrypted with a key", true, true, "new-key", nullptr, "new-key"},
      {"TACACS+ without encryption", true, false, nullptr, nullptr, "old-key"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NxSet *set = ParseSet(std::string("(tac :type (tacacs) :color (blue) :server (:type (refobj) :refname (\"#_web\")))"));
    unsigned char old[] = "old-key";
    // The length 7 covers the letters of "old-key" without the terminating zero.
    nxobj_set_hidden(set, "secret_key", old, 7);
    CNxObject *tacacs = Server(SetText(set));
    nxset_release(nxset_addref(set));
    // Both flags start at the value the test does not expect, so a dialog step that did not run
    // fails the checks below.
    bool secretEnabledClassic = true, serviceEnabledPlus = true;
    int result = EditObject(tacacs, "TACACS Server Properties", [&](NxDialogDriver &d) {
      // Read before any click, so the classic state is checked in the TACACS+ cases too.
      secretEnabledClassic = d.Enabled(IDC_TACACS_ENCRYPT) || d.Enabled(IDC_TACACS_SECRET);
      if (c.plus) {
        d.Click(IDC_TACACS_PLUS);
        serviceEnabledPlus = d.Enabled(IDC_TACACS_SERVICE);
        EXPECT_TRUE(d.Enabled(IDC_TACACS_ENCRYPT));
        EXPECT_FALSE(d.Enabled(IDC_TACACS_SECRET));
      }
      if (c.encrypt) {
        // The secret field is still disabled after the switch to TACACS+ and opens with this
        // click, so the key can be typed only afterwards.
        d.Click(IDC_TACACS_ENCRYPT);
        EXPECT_TRUE(d.Enabled(IDC_TACACS_SECRET));
      }
      // This tests the pointer, not the text: "" is typed and empties the field, while null leaves
      // the field as it opened.
      if (c.key)
        d.Type(IDC_TACACS_SECRET, c.key);
      if (c.refusal) {
        Refused(d, c.refusal);
        d.Click(IDCANCEL);
      } else {
        d.Click(IDOK);
      }
    });
    EXPECT_FALSE(secretEnabledClassic);
    if (c.plus) {
      EXPECT_FALSE(serviceEnabledPlus);
    }
    EXPECT_EQ(result, c.refusal ? 2 : 1);
    if (c.storedKey) {
      EXPECT_EQ(Hidden(tacacs, "secret_key"), c.storedKey);
    }
    if (!c.refusal) {
      // Stored without a type and left classic, the server stays stored so.
      EXPECT_EQ(Attr(tacacs, "tacacs_server_type"), c.plus ? "TACACS+" : "<absent>");
    }
    // Every case files a server named "tac", so the old one has to leave the category before the
    // next case. Removing does not delete the object, which is why the delete follows.
    store.GetCategory(NXCAT_SERVERS)->Remove(tacacs, nullptr);
    delete tacacs;
  }
}

TEST_F(ServerPageTest, OnlyAClassicTacacsServerNeedsAService)
{
  // With the TACACS service gone from the store, the sheet has none to preselect. The same open
  // sheet is refused as classic and accepted after the switch to TACACS+, so the service check
  // must follow the chosen type.
  CNxObject *service = store.GetCategory(NXCAT_SERVOBJ)->Lookup("TACACS");
  store.GetCategory(NXCAT_SERVOBJ)->Remove(service, nullptr);
  CNxObject *tacacs = Server("(tac :type (tacacs) :color (blue) :server (:type (refobj) :refname (\"#_web\")))");
  int result = EditObject(tacacs, "TACACS Server Properties", [&](NxDialogDriver &d) {
    Refused(d, "Service Field is Missing");
    d.Click(IDC_TACACS_PLUS);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Attr(tacacs, "service"), "<absent>");
  delete service;
}

TEST_F(ServerPageTest, TheDefenderKeyIsEmptyOrSixteenHexDigitsAndOkPublishesTheServer)
{
  // The refused keys each miss the rule in one way: 15 digits, 16 characters ending in "g", and 17
  // digits. Both letter cases are accepted.
  struct Case {
    const char *key;
    bool accepted;
  } cases[] = {{"0123456789abcdef", true}, {"0123456789ABCDEF", true}, {"", true},
               {"0123456789abcde", false}, {"0123456789abcdeg", false}, {"0123456789abcdef0", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    // Old values are planted so that both outcomes show. An accepted sheet without a backup host
    // must empty the backup address, and a refused one must leave "earlier" as the agent id.
    store.SetProperty("snk_server_bkp_ip", "192.0.2.99");
    store.SetProperty("snk_agent_id", "earlier");
    CNxObject *defender =
        Server("(def :type (defender) :server (:type (refobj) :refname (\"#_web\")) :id (agent7) :color (blue))");
    int result = EditObject(defender, "Defender Server Properties", [&](NxDialogDriver &d) {
      d.Type(IDC_DEFENDER_KEY, c.key);
      if (c.accepted) {
        d.Click(IDOK);
      } else {
        Refused(d, "Illegal Defender Agent Key: please enter 16 hexadecimal characters, or leave the key empty");
        EXPECT_EQ(d.FocusId(), IDC_DEFENDER_KEY);
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.accepted ? 1 : 2);
    if (c.accepted) {
      EXPECT_STREQ(store.GetProperty("snk_server_ip"), "10.0.0.1");
      EXPECT_STREQ(store.GetProperty("snk_server_bkp_ip"), "");
      EXPECT_STREQ(store.GetProperty("snk_agent_id"), "agent7");
      // The key is published as typed, without a change of letter case, and an empty key is
      // published as an empty property.
      EXPECT_STREQ(store.GetProperty("snk_agent_key"), c.key);
      // Stored without a key, a key left empty is not written.
      EXPECT_EQ(Attr(defender, "key"), *c.key ? c.key : "<absent>");
      EXPECT_TRUE(store.IsObjectsModified());
    } else {
      EXPECT_STREQ(store.GetProperty("snk_agent_id"), "earlier");
    }
    store.GetCategory(NXCAT_SERVERS)->Remove(defender, nullptr);
    delete defender;
  }
  // A backup host publishes its address.
  CNxObject *defender = Server("(def2 :type (defender) :server (:type (refobj) :refname (\"#_web\")) :backup_server "
                               "(:type (refobj) :refname (\"#_mail\")) :id (a) :color (blue))");
  EXPECT_EQ(EditObject(defender, "Defender Server Properties", [](NxDialogDriver &d) { d.Click(IDOK); }), 1);
  EXPECT_STREQ(store.GetProperty("snk_server_bkp_ip"), "10.0.0.2");
}

TEST_F(ServerPageTest, APolicyServerHostIsAnInstalledInternalGatewayOfVersionFourOneOrLater)
{
  struct Case {
    const char *host;
    bool fit;
  } cases[] = {
      {"(g :nxver (\"4.1\") :firewall (installed) :location (internal))", true},
      {"(g :nxver (\"4.2\") :firewall (installed) :location (internal))", true},
      {"(g :nxver (\"5.1\") :firewall (installed) :location (internal))", true},
      {"(g :nxver (\"4.0\") :firewall (installed) :location (internal))", false},
      {"(g :nxver (\"5.0\") :firewall (installed) :location (internal))", false},
      {"(g :nxver (\"\") :firewall (installed) :location (internal))", false},
      {"(g :nxver (\"4\") :firewall (installed) :location (internal))", false},
      {"(g :nxver (\"4.x\") :firewall (installed) :location (internal))", false},
      {"(g :firewall (installed) :location (internal))", false},
      {"(g :nxver (\"4.1\") :firewall (\"not installed\") :location (internal))", false},
      {"(g :nxver (\"4.1\") :location (internal))", false},
      {"(g :nxver (\"4.1\") :firewall (installed) :location (external))", false},
      {"(g :nxver (\"4.1\") :firewall (installed))", false},
  };
  for (const Case &c : cases) {
    // The reference keeps the parsed set alive during the call, and the release gives it up again.
    NxSet *host = nxset_addref(ParseSet(c.host));
    EXPECT_EQ(IsPolicyServerHost(host), c.fit) << c.host;
    nxset_release(host);
  }
  EXPECT_FALSE(IsPolicyServerHost(nullptr));
}

TEST_F(ServerPageTest, APolicyServerNeedsAFitFreeHostAndAUsersGroup)
{
  File(NXCAT_NETOBJ, g_nxNetworkClasses,
       "(old-gw :type (gateway) :nxver (\"4.0\") :firewall (installed) :location (internal))");
  // The reference is spelled "LMS-GW" while the host is offered as "lms-gw", so the test for a
  // host already in use must ignore letter case.
  Server("(other-lms :type (lms_server) :server (:type (refobj) :refname (\"#_LMS-GW\")))");
  CNxObject *lms = Server("(lms1 :type (lms_server) :color (blue))");
  std::string label;
  int result = EditObject(lms, "Policy Server Properties", [&](NxDialogDriver &d) {
    label = d.Text(IDC_UFP_CHOICE_LABEL).GetString();
    SelectNamed(d, IDC_UFP_HOST, "old-gw");
    // The host picked above is unfit as well, yet the missing group is reported first.
    Refused(d, "Value is required! : Users Group");
    SelectNamed(d, IDC_UFP_CHOICE, "dir-group");
    Refused(d, "Inappropriate Host");
    SelectNamed(d, IDC_UFP_HOST, "lms-gw");
    Refused(d, "This Host is Already Used by Another Policy Server");
    // Its own host again: the other server moved away.
    store.GetCategory(NXCAT_SERVERS)->Lookup("other-lms")->GetSet()->Remove(NxAtom("server"));
    // The other server lost its host while this sheet was open, so OK succeeds only if the hosts
    // in use are looked up at the time of the click.
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(label, "Users Group:");
  EXPECT_EQ(std::string(GetRefTargetName(lms->GetSet(), "auth_user_group")), "dir-group");
  // Opened again, its own host does not count as taken.
  EXPECT_EQ(EditObject(lms, "Policy Server Properties", [](NxDialogDriver &d) { d.Click(IDOK); }), 1);
}

TEST_F(ServerPageTest, UfpAndCvpPreselectTheirServicesAndTheDictionaryShowsItsCategories)
{
  struct Case {
    const char *set, *caption, *service;
  } cases[] = {
      {"(f :type (ufp) :server (:type (refobj) :refname (\"#_web\")) :dictionary_id (d1) :description (\"Acme\") :categories (: (news) : (sports)))",
       "UFP Server Properties", "NX1_ufp"},
      {"(s :type (cvp))", "CVP Server Properties", "NX1_cvp"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    CNxObject *server = Server(c.set);
    std::string service, label;
    std::vector<std::string> categories;
    std::string before, localMode;
    int result = EditObject(server, c.caption, [&](NxDialogDriver &d) {
      service = d.Text(IDC_UFP_CHOICE).GetString();
      label = d.Text(IDC_UFP_CHOICE_LABEL).GetString();
      // The UFP case has the second page with the dictionary. The CVP case takes the other branch,
      // and its set names no host, hence the refusal there.
      if (d.Sheet()->GetPageCount() > 1) {
        d.SelectTab(1);
        EXPECT_EQ(std::string(d.Text(IDC_UFP_DICT_ID).GetString()), "d1");
        EXPECT_EQ(std::string(d.Text(IDC_UFP_DICT_DESCRIPTION).GetString()), "Acme");
        auto *list = dynamic_cast<CListBox *>(d.Item(IDC_UFP_DICT_LIST));
        for (int i = 0; list && i < list->GetCount(); ++i) {
          CString text;
          list->GetText(i, text);
          categories.push_back(text.GetString());
        }
        // The snapshot is taken after the tab change and right before Get, so the comparison shows
        // the effect of that click alone.
        before = SetText(SheetSet(d));
        boxes.Answer(IDOK);
        d.Click(IDC_UFP_DICT_GET);
        EXPECT_EQ(SetText(SheetSet(d)), before);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        localMode = boxes.Shown()[0].text;
        d.SelectTab(0);
      } else {
        Refused(d, "Host Field is Missing");
      }
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(service, c.service);
    EXPECT_EQ(label, "&Service:");
    if (std::string(c.service) == "NX1_ufp") {
      EXPECT_EQ(categories, (std::vector<std::string>{"news", "sports"}));
      EXPECT_EQ(localMode, "\"Not supported in local mode\"");
    }
  }
}

}  // namespace
