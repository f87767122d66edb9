// The server editors: which sheet each server class opens, what OK, Cancel
// and a rename do to the object, the rename warnings of referenced servers,
// and the account unit's secrets as the sheet stores them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "common/ausecret.h"
#include "nxobj/nxmisc.h"
#include "nxobj/nxobj.h"
#include "objdlg/res/rwldapres.h"
#include "rules/editobject.h"
#include "tests/rulewright/objdlg/svrfixture.h"

namespace {

// Every test builds a server from the text of a set, files it in the fixture's store, runs its
// sheet through a script and then looks at the object itself. Servers are taken out and deleted
// after each round, so that the next one can use the same name.
class ServerEditorTest : public ServerSheetFixture {};

const char kRefWeb[] = ":server (:type (refobj) :refname (\"#_web\"))";
// What an account unit needs to be saved without a question: a host and a branch.
const char kUnitNeeds[] = ":server (:type (refobj) :refname (\"#_web\")) :branches (: (\"o=x\"))";

// One row per server class: the set to build it from, the caption its sheet is expected under, the
// page titles in order, and the controls the changes act on. UFP, CVP and policy servers share one
// set of control ids.
struct KindCaseSvr {
  const char *what;
  std::string set;
  const char *caption;
  std::vector<std::string> tabs;
  int nameEdit, commentEdit, colorCombo;
};

// The order counts: the rename test takes rows 0, 1, 3, 4 and 6 by index, and its referrers name
// those servers as filter, scanner, radius1 and tac1. A row put in between, or a changed name,
// breaks it.
std::vector<KindCaseSvr> Kinds()
{
  std::string web = kRefWeb;
  return {
      {"UFP", "(filter :type (ufp) " + web + " :service (:type (refobj) :refname (\"#_NX1_ufp\")) :color (blue))",
       "UFP Server Properties", {"General", "Dictionary"}, IDC_UFP_NAME, IDC_UFP_COMMENT, IDC_UFP_COLOR},
      {"CVP", "(scanner :type (cvp) " + web + " :service (:type (refobj) :refname (\"#_NX1_cvp\")) :color (blue))",
       "CVP Server Properties", {"General"}, IDC_UFP_NAME, IDC_UFP_COMMENT, IDC_UFP_COLOR},
      {"policy server",
       "(lms1 :type (lms_server) :server (:type (refobj) :refname (\"#_lms-gw\")) :auth_user_group (:type (refobj) "
       ":refname (\"#_ops\")) :color (blue))",
       "Policy Server Properties", {"General"}, IDC_UFP_NAME, IDC_UFP_COMMENT, IDC_UFP_COLOR},
      {"RADIUS",
       "(radius1 :type (radius) " + web +
           " :service (:type (refobj) :refname (\"#_RADIUS\")) :version (\"RADIUS Ver. 2.0\") :color (blue))",
       "RADIUS Server Properties", {"General"}, IDC_RADIUS_NAME, IDC_RADIUS_COMMENT, IDC_RADIUS_COLOR},
      {"TACACS",
       "(tac1 :type (tacacs) " + web + " :service (:type (refobj) :refname (\"#_TACACS\")) :color (blue))",
       "TACACS Server Properties", {"General"}, IDC_TACACS_NAME, IDC_TACACS_COMMENT, IDC_TACACS_COLOR},
      {"LDAP account unit",
       "(team-au :type (ldap_au) :login_dn (\"cn=admin\") " + std::string(kUnitNeeds) + " :color (blue))",
       "LDAP Account Unit Properties", {"General", "Encryption"}, IDC_LDAP_NAME, IDC_LDAP_COMMENT, IDC_LDAP_COLOR},
      {"Defender", "(def1 :type (defender) " + web + " :id (agent7) :color (blue))", "Defender Server Properties",
       {"General"}, IDC_DEFENDER_NAME, IDC_DEFENDER_COMMENT, IDC_DEFENDER_COLOR},
  };
}

// What the test puts into a set beyond its text: a RADIUS server's stored
// shared secret, an account unit's stored password.
void Complete(NxSet *set)
{
  if (GetAttrString(set, "type") == std::string("radius")) {
    unsigned char secret[] = "s3cret";
    // The length is passed on its own: 6 counts the letters of "s3cret" without the closing zero
    // of the array.
    nxobj_set_hidden(set, "new shared secret", secret, 6);
  }
  if (GetAttrString(set, "type") == std::string("ldap_au"))
    StoreAuSecret(set, "login_password", "pw");
}

// Runs every change on every class. The sheet answers 2 when it is dropped, 0 when the name or
// colour changed, and 1 when it is kept with both as they were, so a new comment alone still gives
// 1.
TEST_F(ServerEditorTest, EachClassOpensItsSheetAndAnswersByWhatChanged)
{
  for (const KindCaseSvr &k : Kinds()) {
    SCOPED_TRACE(k.what);
    struct Change {
      const char *what;
      std::function<void(NxDialogDriver &)> act;
      int expected;
    } changes[] = {
        {"nothing", [](NxDialogDriver &d) { d.Click(IDOK); }, 1},
        {"comment",
         [&](NxDialogDriver &d) {
           d.Type(k.commentEdit, "a new comment");
           d.Click(IDOK);
         },
         1},
        {"renamed",
         [&](NxDialogDriver &d) {
           d.Type(k.nameEdit, "renamed");
           d.Click(IDOK);
         },
         0},
        {"colour",
         [&](NxDialogDriver &d) {
           // The rows start out blue, so choosing the first entry has to count as a change of
           // colour.
           d.Select(k.colorCombo, 0);
           d.Click(IDOK);
         },
         0},
        {"cancelled", [&](NxDialogDriver &d) {
           d.Type(k.nameEdit, "renamed");
           d.Type(k.commentEdit, "changed");
           d.Click(IDCANCEL);
         },
         2},
        {"closed from the title bar", [&](NxDialogDriver &d) {
           // Closing the window with a typed name must drop it just as Cancel does.
           d.Type(k.nameEdit, "renamed");
           d.CloseBox();
         },
         2},
    };
    for (const Change &change : changes) {
      SCOPED_TRACE(change.what);
      // A new server for each change, so that one edit cannot show up in the next.
      NxSet *set = ParseSet(k.set);
      ASSERT_NE(set, nullptr);
      Complete(set);
      CNxObject *server = Server(SetText(set));
      // Taking a reference and giving it up again lets go of the parsed set; the server was built
      // from its text and doesn't need it.
      nxset_release(nxset_addref(set));
      ASSERT_NE(server, nullptr);
      // Text and name are copied before the sheet opens, since the edit may change both.
      std::string before = SetText(server->GetSet());
      std::string name = server->GetName();
      std::vector<std::string> tabs;
      int result = EditObject(server, k.caption, [&](NxDialogDriver &d) {
        tabs = Tabs(d);
        EXPECT_EQ(std::string(d.Text(k.nameEdit).GetString()), name);
        change.act(d);
      });
      EXPECT_EQ(result, change.expected);
      EXPECT_EQ(tabs, k.tabs);
      if (change.expected == 2) {
        // The whole set is compared, so a typed name or comment left behind by a dropped sheet
        // would show.
        EXPECT_EQ(SetText(server->GetSet()), before);
      } else if (std::string(change.what) == "renamed") {
        EXPECT_EQ(std::string(server->GetName()), "renamed");
      } else if (std::string(change.what) == "comment") {
        EXPECT_EQ(Attr(server, "comments"), "a new comment");
      }
      // Taken out of its category before it is deleted, or the category would keep a pointer to a
      // dead object.
      store.GetCategory(NXCAT_SERVERS)->Remove(server, nullptr);
      delete server;
    }
  }
}

// A server renamed in its sheet: the sheet says nothing; what follows the
// kept edit names it anew wherever an object named it, and the server's own
// warning comes only when an object that the editor may not change (a
// read-only one) still names it by the old name.
TEST_F(ServerEditorTest, ARenamedServerIsFollowedAndWarnsOnlyWhereItWasNot)
{
  // One row per kind of reference. The name behind "#_" in the referrer must be the server's own,
  // which is why the account unit has its own set here: its group names corp-au, while the row in
  // Kinds is team-au. The Defender row has no referrer, so its null fields go unused.
  struct Case {
    const char *what;
    std::string set;
    const char *caption;
    int nameEdit;
    int referrerTable;
    const NxTypeClassRow *referrerClasses;
    const char *referrer;  // its set with %s for " :read_only (true)" or nothing; null: none
    const char *key;       // the referring attribute
    const char *message;   // the warning's start when it is left behind
  } cases[] = {
      {"RADIUS named by a user", Kinds()[3].set, "RADIUS Server Properties", IDC_RADIUS_NAME, NXCAT_USERS,
       g_nxUserClasses, "(dana :type (user)%s :radius_server (:type (refobj) :refname (\"#_radius1\")))",
       "radius_server",
       "You have changed the name of this server, however it is referenced by at least one user under the old name."},
      {"TACACS named by a user", Kinds()[4].set, "TACACS Server Properties", IDC_TACACS_NAME, NXCAT_USERS,
       g_nxUserClasses, "(erin :type (user)%s :tacacs_server (:type (refobj) :refname (\"#_tac1\")))",
       "tacacs_server",
       "You have changed the name of this server, however it is referenced by at least one user under the old name."},
      {"account unit named by an external group",
       "(corp-au :type (ldap_au) " + std::string(kUnitNeeds) + " :color (blue))", "LDAP Account Unit Properties",
       IDC_LDAP_NAME, NXCAT_USERS, g_nxUserClasses,
       "(staff-group :type (extusrgroup)%s :au (:type (refobj) :refname (\"#_corp-au\")))", "au",
       "You have changed the name of this server, however it is referenced by at least one external user group"},
      {"UFP named by a resource", Kinds()[0].set, "UFP Server Properties", IDC_UFP_NAME, NXCAT_RESOURCES,
       g_nxResourceClasses, "(filtered :type (uri)%s :ufpserver (:type (refobj) :refname (\"#_filter\")))",
       "ufpserver", "You have changed the name of this UFP server"},
      {"CVP named by a resource", Kinds()[1].set, "CVP Server Properties", IDC_UFP_NAME, NXCAT_RESOURCES,
       g_nxResourceClasses, "(scanned :type (uri)%s :av_server (:type (refobj) :refname (\"#_scanner\")))",
       "av_server", "You have changed the name of this CVP server"},
      {"Defender named by nothing", Kinds()[6].set, "Defender Server Properties", IDC_DEFENDER_NAME, 0, nullptr,
       nullptr, nullptr, nullptr},
  };
  // Each row runs twice, with a referrer that may be changed and with a read-only one. For the
  // Defender both runs are alike.
  for (const Case &c : cases)
    for (bool readOnly : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (readOnly ? ", read-only referrer" : ""));
      NxSet *set = ParseSet(c.set);
      ASSERT_NE(set, nullptr);
      Complete(set);
      CNxObject *server = Server(SetText(set));
      nxset_release(nxset_addref(set));
      // A copy, because the object bears the new name once the sheet has closed.
      const std::string oldName = server->GetName();
      CNxObject *referrer = nullptr;
      if (c.referrer) {
        char text[512];
        // The %s becomes the read-only mark or nothing, as in "(dana :type (user) :read_only
        // (true) :radius_server ...".
        snprintf(text, sizeof text, c.referrer, readOnly ? " :read_only (true)" : "");
        referrer = File(c.referrerTable, c.referrerClasses, text);
        ASSERT_NE(referrer, nullptr);
      }
      boxes.Clear();
      int result = EditObject(server, c.caption, [&](NxDialogDriver &d) {
        d.Type(c.nameEdit, "moved");
        d.Click(IDOK);
      });
      EXPECT_EQ(result, 0);
      EXPECT_EQ(std::string(server->GetName()), "moved");
      // Checked before the follow-up call, so that a warning from the sheet can't be mistaken for
      // one from there.
      EXPECT_TRUE(boxes.Shown().empty()) << "the sheet says nothing";
      bool leftBehind = referrer && readOnly;
      // An answer is queued only where a warning is due; in the other runs no box may come up.
      if (leftBehind)
        boxes.Answer(IDOK);
      // Takes the old name because the references still carry it while the server no longer does.
      RwFollowKeptEdit(server, server->GetCategory(), oldName.c_str());
      if (referrer) {
        // A referrer that may be changed now says "moved"; the read-only one keeps the old name,
        // and that is what sets off the warning.
        EXPECT_STREQ(GetRefTargetName(referrer->GetSet(), c.key), leftBehind ? oldName.c_str() : "moved");
      }
      if (leftBehind) {
        ASSERT_EQ(boxes.Shown().size(), 1u);
        // A search backwards from position 0 can only match at the start, so this asks whether the
        // text begins with the message.
        EXPECT_EQ(boxes.Shown()[0].text.rfind(c.message, 0), 0u) << boxes.Shown()[0].text;
        EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
      } else {
        EXPECT_TRUE(boxes.Shown().empty());
      }
      if (referrer) {
        referrer->GetCategory()->Remove(referrer, nullptr);
        delete referrer;
      }
      store.GetCategory(NXCAT_SERVERS)->Remove(server, nullptr);
      delete server;
    }
}

// The sheet shows a unit's secrets in plain and stores them scrambled, whole.
TEST_F(ServerEditorTest, AccountUnitSecretsAreShownPlainAndStoredScrambledWhole)
{
  const std::string key = AuScrambleKey();
  std::string withZero = "ab";
  // A byte combined by exclusive or with itself gives 0. This one stands at index 2, behind "ab",
  // and so meets the same key character. Code that took the scrambled form for a zero-ended string
  // would lose it and the "cd" after it.
  withZero += key[2];  // scrambles to a zero byte
  withZero += "cd";
  struct Case {
    const char *what;
    std::string secret;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"scrambled form holds a zero byte", withZero},
      {"300 bytes", std::string(300, 'k')},
      {"UTF-8", "p\xC3\xA4ss\xE2\x82\xAC"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both secrets start as the single stored byte 00, which gives the sheet something known to
    // show before the new secret is typed.
    CNxObject *unit = Server("(corp-au :type (ldap_au) :login_password (00) :ISAKMP_Key (00) " +
                             std::string(kUnitNeeds) + " :color (blue))");
    std::string shown;
    int result = EditObject(unit, "LDAP Account Unit Properties", [&](NxDialogDriver &d) {
      shown = d.Text(IDC_LDAP_PASSWORD).GetString();
      d.Type(IDC_LDAP_PASSWORD, c.secret.c_str());
      // The second key is on the Encryption page, so the sheet has to turn to it before the field
      // is used.
      d.SelectTab(1);
      d.Type(IDC_LDAP_IKE_KEY, c.secret.c_str());
      d.Click(IDOK);
    });
    EXPECT_EQ(result, 1);
    // The stored 00 combined with the first key character is that character itself, so the
    // password field must show it alone.
    EXPECT_EQ(shown, std::string(1, char(0 ^ key[0])));
    for (const char *attr : {"login_password", "ISAKMP_Key"}) {
      // Two hex digits per byte: none for the empty secret, 600 for the 300 bytes, and 16 for the
      // UTF-8 text, which is 8 bytes long. A form cut at a zero byte would come out shorter.
      EXPECT_EQ(Attr(unit, attr).size(), 2 * c.secret.size()) << attr;
      EXPECT_EQ(ReadAuSecret(unit->GetSet(), attr), c.secret) << attr;
    }
    // Opened again, the sheet shows the whole secret.
    EditObject(unit, "LDAP Account Unit Properties", [&](NxDialogDriver &d) {
      EXPECT_EQ(std::string(d.Text(IDC_LDAP_PASSWORD).GetString()), c.secret);
      d.Click(IDCANCEL);
    });
    store.GetCategory(NXCAT_SERVERS)->Remove(unit, nullptr);
    delete unit;
  }
}

TEST_F(ServerEditorTest, TheStoredFormIsTheKeyedExclusiveOrLastByteFirst)
{
  // "AB" with the key's first two characters, written last byte first.
  const std::string key = AuScrambleKey();
  // Two bytes as two digits each, with the closing zero, take 5 of the 8 characters. The masks
  // keep each value to one byte, so that a negative char can't print as eight digits.
  char hex[8];
  snprintf(hex, sizeof hex, "%02x%02x", unsigned('B' ^ key[1]) & 0xff, unsigned('A' ^ key[0]) & 0xff);
  // Held by a reference of its own here, as the set is used until the release at the end.
  NxSet *set = nxset_addref(ParseSet(std::string("(u :login_password (") + hex + "))"));
  // Reading is checked against digits worked out by hand, and storing must then give the same
  // digits. A byte order reversed in both directions would pass a plain round trip but not this.
  EXPECT_EQ(ReadAuSecret(set, "login_password"), "AB");
  StoreAuSecret(set, "login_password", "AB");
  EXPECT_EQ(Attr(set, "login_password"), hex);
  // The text form of the secret is its own inverse and stops at a zero byte.
  char text[] = "AB";
  // The second pass undoes the first as long as neither letter equals its key character; otherwise
  // the first pass would leave a zero byte and the second would stop there.
  ScrambleAuSecret(text);
  ScrambleAuSecret(text);
  EXPECT_STREQ(text, "AB");
  nxset_release(set);
}

}  // namespace
