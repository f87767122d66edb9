// The Time and Encryption pages of the user sheet: weekdays and hours, the
// client encryption methods the server offers and the track of a successful
// authentication.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxencobj.h"
#include "common/nxobjeditors.h"
#include "platform/core/msgqueue.h"
#include "tests/rulewright/objdlg/userfixture.h"

namespace {

// Drives the user sheet through scripted dialogs and checks what its Time and Encryption pages
// leave in the user's set. The tests build a user from set text, open the sheet through a small
// wrapper that selects the tab and runs the test's step, and compare attributes and message boxes.
// The wrappers pass on the sheet's result, expected to be 1 after OK and 2 after Cancel. Whatever
// the sheet depends on, such as permissions, encryption methods, the alert menu and queued box
// answers, is set before it opens.
class UserTimeTest : public UserSheetFixture {
protected:
  int OnTime(CNxObject *user, std::function<void(NxDialogDriver &)> step)
  {
    return EditUser(user, [&](NxDialogDriver &d) {
      Tab(d, "Time");
      step(d);
    });
  }
};

// The sheet opens on 64, which shows Sunday checked. Clicking Sunday takes the 64 away, Monday
// adds 1 and Friday adds 16, so 17 is stored.
TEST_F(UserTimeTest, CheckedDaysAreBitsOfOneNumber)
{
  CNxObject *gina = User("(gina :type (user) :color (black) :days (64) :fromhour (8:00) :tohour (17:00))");
  bool sunday = false;
  EXPECT_EQ(OnTime(gina, [&](NxDialogDriver &d) {
    // The box is read before it is clicked, since the click flips it and the loaded state would be
    // lost.
    sunday = d.Check(IDC_USRTIME_SUNDAY);
    d.Click(IDC_USRTIME_SUNDAY);
    d.Click(IDC_USRTIME_MONDAY);
    d.Click(IDC_USRTIME_FRIDAY);
    d.Click(IDOK);
  }), 1);
  EXPECT_TRUE(sunday);
  EXPECT_EQ(Attr(gina, "days"), "17");
}

// A user with a checked day and no hours is refused, while a template in the same state is stored.
// Without a day both hours may be empty, but one alone is refused, and so are hours without a
// colon. The text 8:7x has its colon yet is no time, and draws a message that names the field.
TEST_F(UserTimeTest, HoursAreRequiredOfUsersWithDaysAndComeInPairs)
{
  struct Case {
    const char *name;
    bool isTemplate;
    bool monday;
    const char *from, *to;
    const char *message;  // null: stored
  } cases[] = {
      {"user, day, no hours", false, true, "", "", "Value is required! : From"},
      {"user, day, hours", false, true, "8:00", "17:30", nullptr},
      {"user, no day, no hours", false, false, "", "", nullptr},
      {"template, day, no hours", true, true, "", "", nullptr},
      {"user, no day, one hour", false, false, "8:00", "", "To/From time values are incorrect. (Use hh:mm format)"},
      {"user, no day, no colon", false, false, "8", "9", "To/From time values are incorrect. (Use hh:mm format)"},
      {"user, not a time", false, false, "8:7x", "9:00", "Value is not valid! : From"},
  };
  // Each case makes its own hal with days at 0, so one click on Monday checks it and nothing
  // carries over from the case before.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CNxObject *user = c.isTemplate ? Template("(hal :type (template) :color (black) :days (0))")
                                   : User("(hal :type (user) :color (black) :days (0))");
    // Boxes of the case before are dropped, so that the count of one below speaks of this case
    // alone.
    boxes.Clear();
    if (c.message)
      boxes.Answer(IDOK);
    int result = OnTime(user, [&](NxDialogDriver &d) {
      if (c.monday)
        d.Click(IDC_USRTIME_MONDAY);
      d.Type(IDC_USRTIME_FROM, c.from);
      d.Type(IDC_USRTIME_TO, c.to);
      d.Click(IDOK);
      // A refused OK leaves the sheet open with the focus on From, even where To is the empty
      // field. Cancel then ends the sheet, which is why these cases return 2.
      if (c.message) {
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusId(), int(IDC_USRTIME_FROM));
        d.Click(IDCANCEL);
      }
    });
    if (c.message) {
      EXPECT_EQ(result, 2);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(Attr(user, "fromhour"), c.from);
      EXPECT_EQ(Attr(user, "tohour"), c.to);
    }
    // The user leaves its category before it is deleted, or the category would keep a dangling
    // pointer while the next hal is made.
    store.GetCategory(NXCAT_USERS)->Remove(user, nullptr);
    delete user;
  }
}

// ------------------------------------------------------------ Encryption

class UserEncryptionTest : public UserSheetFixture {
protected:
  // Row numbers that hold while both methods are listed; with NXZ missing, IKE is the first row.
  enum { kNxz = 0, kIke = 1 };
  // Clicks the row's check box and lets the page hear of it.
  static void Toggle(NxDialogDriver &d, int row)
  {
    d.ClickItem(IDC_USRENC_METHODS, row, 4);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
  }
  // Looks in the set the open sheet works on, so a test can watch an edit before OK. After OK the
  // tests read the user's own set instead.
  static NxSet *Client(NxDialogDriver &d) { return SheetSet(d)->Find(NxAtom("userc")); }
  int OnEncryption(CNxObject *user, std::function<void(NxDialogDriver &)> step)
  {
    return EditUser(user, [&](NxDialogDriver &d) {
      Tab(d, "Encryption");
      step(d);
    });
  }
  // Writes the rows in list order as class name and mark, so an unchecked NXZ followed by a
  // checked IKE gives "CNxEncryptNXZClientObj- CNxEncryptISAKMPClientObj+".
  static std::string ListedText(NxDialogDriver &d)
  {
    std::string out;
    auto *list = static_cast<CNxObjSelectListbox *>(d.Item(IDC_USRENC_METHODS));
    for (int i = 0; i < list->GetCount(); ++i)
      out += std::string(i ? " " : "") + static_cast<CNxObject *>(list->GetItemDataPtr(i))->GetRuntimeClass()->m_lpszClassName +
             (list->GetCheck(i) ? "+" : "-");
    return out;
  }
};

TEST_F(UserEncryptionTest, TheServersClientMethodsAreListedCheckedAsTheUserUsesThem)
{
  const std::string both = BundledMethods();
  std::string nxzOnly = both;
  // The inner find moves the start to isakmp_encryption, so an encryption_defined before it is
  // left alone. 26 is the length of the text replaced. If the policy lacks either text the
  // position is npos and replace throws, so the case cannot run on an unchanged policy.
  nxzOnly.replace(nxzOnly.find(":encryption_defined (true)", nxzOnly.find("isakmp_encryption")), 26,
                  ":encryption_defined (false)");
  std::string ikeOnly = both;
  // Cuts the 24 characters of the default method; without them NXZ is expected to drop out of the
  // list while IKE stays.
  ikeOnly.replace(ikeOnly.find(":default_method (ISAKMP)"), 24, "");
  struct Case {
    const char *name;
    std::string methods;
    const char *listed;
  } cases[] = {
      {"both", both, "CNxEncryptNXZClientObj- CNxEncryptISAKMPClientObj+"},
      {"NXZ only", nxzOnly, "CNxEncryptNXZClientObj-"},
      {"IKE only", ikeOnly, "CNxEncryptISAKMPClientObj+"},
  };
  // The stored isakmp.encmethods is what shows IKE as checked, and nothing is stored for NXZ. One
  // ivy serves all the cases because each run is cancelled.
  CNxObject *ivy = User("(ivy :type (user) :color (black) :userc (:isakmp.encmethods (: (DES))))");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Methods(c.methods);
    std::string listed;
    EXPECT_EQ(OnEncryption(ivy, [&](NxDialogDriver &d) {
      listed = ListedText(d);
      d.Click(IDCANCEL);
    }), 2);
    EXPECT_EQ(listed, c.listed);
  }
  // A user without a client set gets an empty one.
  CNxObject *jay = User("(jay :type (user) :color (black))");
  // Pressing OK without a change is enough to add the missing userc.
  EXPECT_EQ(OnEncryption(jay, [](NxDialogDriver &d) { d.Click(IDOK); }), 1);
  EXPECT_NE(jay->GetSet()->Find(NxAtom("userc")), nullptr);
}

TEST_F(UserEncryptionTest, CheckingAMethodWritesItsAttributesAndUncheckingTakesThemOut)
{
  CNxObject *ivy = User("(ivy :type (user) :color (black) :auth_method (s/key) :SKEY_gateway (gw)"
                        " :userc (:accept_track () :isakmp.shared.secret (x)))");
  Row nxzChecked, nxzUnchecked, ikeKeys;
  std::string encryption, methods;
  Row encmethods;
  EXPECT_EQ(OnEncryption(ivy, [&](NxDialogDriver &d) {
    Toggle(d, kNxz);
    // The keys are copied between the clicks, because the next toggle changes the same set.
    nxzChecked = Keys(Client(d));
    EXPECT_STREQ(GetAttrString(Client(d), NxAtom("keym")), "DES");
    EXPECT_STREQ(GetAttrString(Client(d), NxAtom("datam")), "DES");
    EXPECT_STREQ(GetAttrString(Client(d), NxAtom("mdm")), "MD5");
    EXPECT_STREQ(GetAttrString(Client(d), NxAtom("expire")), "60");
    Toggle(d, kNxz);
    nxzUnchecked = Keys(Client(d));
    // IKE starts unchecked, so three clicks go on, off, on: its attributes are written, taken out
    // and written again.
    Toggle(d, kIke);
    Toggle(d, kIke);
    Toggle(d, kIke);
    ikeKeys = Keys(Client(d));
    encmethods = Elements(Client(d)->Find(NxAtom("isakmp.encmethods")));
    encryption = GetAttrString(Client(d), NxAtom("isakmp.encryption"));
    methods = GetAttrString(Client(d), NxAtom("isakmp.methods"));
    d.Click(IDOK);
  }), 1);
  EXPECT_EQ(nxzChecked, (Row{"accept_track", "isakmp.shared.secret", "keym", "datam", "mdm", "expire"}));
  EXPECT_EQ(nxzUnchecked, (Row{"accept_track", "isakmp.shared.secret"}));
  // The shared secret outlived the NXZ clicks but is gone after the IKE ones, while accept_track
  // belongs to neither method and stays.
  EXPECT_EQ(ikeKeys, (Row{"accept_track", "isakmp.encmethods", "isakmp.authmethods", "isakmp.hashmethods",
                          "isakmp.transform", "isakmp.data.integrity", "isakmp.encryption", "isakmp.methods"}));
  EXPECT_EQ(encmethods, (Row{"DES", "3DES"}));
  EXPECT_EQ(encryption, "3DES");  // the bundled policy offers users 3DES
  EXPECT_FALSE(methods.empty());
  NxSet *client = ivy->GetSet()->Find(NxAtom("userc"));
  EXPECT_EQ(Elements(client->Find(NxAtom("isakmp.hashmethods"))), (Row{"MD5", "SHA1"}));
  EXPECT_EQ(Elements(client->Find(NxAtom("isakmp.authmethods"))), Row{"signatures"});
  EXPECT_STREQ(GetAttrString(client, NxAtom("isakmp.transform")), "ESP");
  EXPECT_STREQ(GetAttrString(client, NxAtom("isakmp.data.integrity")), "SHA1");
}

TEST_F(UserEncryptionTest, EditNeedsACheckedMethod)
{
  // The page on its own, without the IKE editor a started editor registers
  // (an earlier test in this program may have started one).
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxEncryptISAKMPClientObj), nullptr);
  CNxObject *ivy = User("(ivy :type (user) :color (black) :userc (:isakmp.encmethods (: (DES))))");
  boxes.Answer(IDOK);  // 61629 for the unchecked NXZ
  boxes.Answer(IDOK);  // the checked IKE's properties: not editable by this version
  EXPECT_EQ(OnEncryption(ivy, [&](NxDialogDriver &d) {
    EXPECT_EQ(d.CurSel(IDC_USRENC_METHODS), kIke);  // the first checked method is current
    // Selecting makes the row current without checking it, so Edit meets an unchecked NXZ.
    d.Select(IDC_USRENC_METHODS, kNxz);
    d.Click(IDC_USRENC_EDIT);
    // A double click acts as Edit on that row. IKE is checked and passes the first test, then
    // stops at the second message because its class has no editor.
    d.DoubleClick(IDC_USRENC_METHODS, kIke);
    d.Click(IDCANCEL);
  }), 2);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "The Encryption Method must be selected for its attributes to be edited or viewed.");
  EXPECT_EQ(boxes.Shown()[0].icon(), 0u);
  EXPECT_EQ(boxes.Shown()[1].text, "The properties of this object cannot be edited by this version of the software!");
}

TEST_F(UserEncryptionTest, WithoutUserEditTheMethodsCanOnlyBeViewed)
{
  // Takes the user bits alone out of a full mask, so whatever is greyed follows from this one
  // missing right.
  store.SetPermissions(0xFFFFFFFF & ~RW_USER_PERMISSION);
  CNxObject *ivy = User("(ivy :type (user) :color (black) :userc (:isakmp.encmethods (: (DES))))");
  std::string label, listed;
  EXPECT_EQ(OnEncryption(ivy, [&](NxDialogDriver &d) {
    label = d.Text(IDC_USRENC_EDIT).GetString();
    EXPECT_TRUE(d.Enabled(IDC_USRENC_EDIT));
    EXPECT_TRUE(d.Enabled(IDC_USRENC_METHODS));
    EXPECT_FALSE(d.Enabled(IDC_USRENC_TRACK_LOG));
    // The click on the check box must not take: NXZ still reads "-" afterwards.
    Toggle(d, kNxz);
    listed = ListedText(d);
    d.Click(IDCANCEL);
  }), 2);
  EXPECT_EQ(label, "&View");
  EXPECT_EQ(listed, "CNxEncryptNXZClientObj- CNxEncryptISAKMPClientObj+");
}

TEST_F(UserEncryptionTest, TheTrackIsAnEntryOfTheAlertMenu)
{
  store.GetSetupSet()->Set(NxAtom("AU_alertmenu"),
                           ParseSet("(AU_alertmenu : (Auth :type (track) :cmd (log)) : (AuthAlert :type (track)))"));
  NxSet *menu = store.GetSetupSet()->Find(NxAtom("AU_alertmenu"));
  // The stored track is absent, a full set or a bare name, and the page goes by the name. The
  // chosen button differs from the shown one in every row, so the saved value must come from the
  // click.
  struct Case {
    const char *stored;  // set text of accept_track, or null
    int shown;
    int chosen;
    const char *saved;
  } cases[] = {
      {nullptr, IDC_USRENC_TRACK_NONE, IDC_USRENC_TRACK_ALERT, "AuthAlert"},
      {"(Auth :type (track))", IDC_USRENC_TRACK_LOG, IDC_USRENC_TRACK_NONE, ""},
      {"(AuthAlert)", IDC_USRENC_TRACK_ALERT, IDC_USRENC_TRACK_LOG, "Auth"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.saved);
    CNxObject *kim = User("(kim :type (user) :color (black) :userc ())");
    if (c.stored)
      kim->GetSet()->Find(NxAtom("userc"))->Set(NxAtom("accept_track"), ParseSet(c.stored));
    int shown = 0;
    std::string title;
    EXPECT_EQ(OnEncryption(kim, [&](NxDialogDriver &d) {
      title = d.Text(IDC_USRENC_TRACK_GROUP).GetString();
      for (int id : {IDC_USRENC_TRACK_NONE, IDC_USRENC_TRACK_LOG, IDC_USRENC_TRACK_ALERT})
        if (d.Check(id))
          shown = id;
      d.Click(c.chosen);
      d.Click(IDOK);
    }), 1);
    EXPECT_EQ(title, "Successful Authentication Track: ");
    EXPECT_EQ(shown, c.shown);
    NxSet *track = kim->GetSet()->Find(NxAtom("userc"))->Find(NxAtom("accept_track"));
    // Choosing no track stores an entry with an empty name; accept_track is not left out.
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->Name().Text(), std::string(c.saved));
    if (*c.saved) {
      // Pointers are compared, so the user must refer to the menu's own entry and not to a copy of
      // it.
      EXPECT_EQ(track, FindAttrValue(menu, "", c.saved));
    }
    store.GetCategory(NXCAT_USERS)->Remove(kim, nullptr);
    delete kim;
  }
}

}  // namespace
