// The rule-cell menu values: which class each setup entry becomes, their
// display names and icons, the flags of the action classes, the Encrypt
// action taking its default scheme, and query objects drawn without a symbol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxmenuobj.h"
#include "common/nxobjeditors.h"
#include "familiesfixture.h"
#include "platform/core/strtable.h"
#include "platform/test/recordingdc.h"

namespace {

// What one Draw call put on the device, kept as resource names and strings in the order recorded,
// so tests compare names and not pixels.
struct Drawing {
  std::vector<std::string> pictures;
  std::vector<std::string> texts;
};

// Draws into a recording device. The printing flag is set before the object draws, because the
// object picks its colour or mono picture from the device's state.
Drawing Draw(CNxObject *object, bool printing = false) {
  CRecordingDC dc(400, 40);
  dc.SetPrinting(printing);
  CRect rect(0, 0, 400, 40);
  object->Draw(&dc, &rect, 0, 0);
  Drawing d;
  for (const CString &n : dc.PictureNames()) d.pictures.push_back(n.GetString());
  for (const NxDcOp &op : dc.Texts()) d.texts.push_back(op.text.GetString());
  return d;
}

// An empty bitmap is given a readable name of its own, so "nothing loaded" can be compared like a
// resource name and the resource is asked for only when there is a handle.
std::string Loaded(CBitmap &bitmap) { return bitmap.GetSafeHandle() ? bitmap.GetResourceName() : "<none>"; }

class MenuObjTest : public ::testing::Test {
protected:
  // Icons are shared by all objects of a class and outlive a single test. They are freed here so
  // that the first object a test creates decides what its class shows, whatever ran before. The
  // string table is static, so the array stays in place after this function returns.
  void SetUp() override {
    InstallStoreHooks();
    NxDrawCleanup();
    NxMenuObjFreeIcons();
    static const NxStringResource strings[] = {{7001, "Accept"}, {7002, "Encrypt it"}};
    NxAddStringTable(strings, 2);
  }
  // Empty hooks are set at the end, so none from this test reach the next one.
  void TearDown() override { NxSetAppHooks({}); }

  // The entry made by the store into category, by type (actions) or by name.
  CNxObject *create(int category, const NxTypeClassRow *rows, const char *text, int byName) {
    // On success the object keeps the set, so it is released here only when no object was made. A
    // nonzero byName matches the class rows against the entry's name, 0 against its type.
    NxSet *set = nxset_from_string(text);
    CNxObject *object = store.CreateObjectFromSet(set, store.GetCategory(category), rows,
                                                  RUNTIME_CLASS(CNxMenuObj), 0, 0, byName);
    if (!object) nxset_release(set);
    return object;
  }

  // The store belongs to this member, and the reference below binds to it. Members are initialised
  // in the order declared, so this one has to come first.
  FamiliesStore loaded;
  CNxObjectStore &store = loaded.store;
};

}  // namespace

TEST_F(MenuObjTest, SetupEntriesBecomeTheirClasses) {
  // Types are matched without regard to case, as userc and AUTH_USER show. An entry that matches
  // no row gets the class passed as default. The Hosts row is looked up by name, so its type of
  // Gateways does not count and it falls back too. Apart from CNxMenuObj each class occurs once,
  // which matters because a class goes on showing the icons of its first object.
  struct Case {
    int category;
    const char *entry;
    const char *icon;
    const CRuntimeClass *cls;
    DWORD flags;
  } cases[] = {
      {NXCAT_ACTIONS, "(a1 :type (userc))", "icon_encr", RUNTIME_CLASS(CNxUserEncryptMenuObj), 0xC},
      {NXCAT_ACTIONS, "(a3 :type (AUTH_USER))", "icon_uauth", RUNTIME_CLASS(CNxUserAuthMenuObj), 0x1C},
      {NXCAT_ACTIONS, "(a4 :type (auth_client))", "icon_cauth", RUNTIME_CLASS(CNxClientAuthMenuObj), 0x1C},
      {NXCAT_ACTIONS, "(a5 :type (auth_session))", "icon_sauth", RUNTIME_CLASS(CNxSessionAuthMenuObj), 0x1C},
      {NXCAT_ACTIONS, "(a6 :type (accept))", "icon_accept", RUNTIME_CLASS(CNxAcceptMenuObj), 0},
      {NXCAT_ACTIONS, "(a7 :type (drop))", "icon_drop", RUNTIME_CLASS(CNxDropMenuObj), 0},
      {NXCAT_ACTIONS, "(a8 :type (reject))", "icon_reject", RUNTIME_CLASS(CNxRejectMenuObj), 0},
      {NXCAT_ACTIONS, "(a9 :type (hold))", "icon_user", RUNTIME_CLASS(CNxMenuObj), 0},
      {NXCAT_TRACKS, "(Short)", "icon_log_short", RUNTIME_CLASS(CNxTrackShortMenuObj), 0},
      {NXCAT_TRACKS, "(long)", "icon_log_long", RUNTIME_CLASS(CNxTrackLongMenuObj), 0},
      {NXCAT_TRACKS, "(Account)", "icon_account", RUNTIME_CLASS(CNxTrackAccountMenuObj), 0},
      {NXCAT_TRACKS, "(Alert)", "icon_alert", RUNTIME_CLASS(CNxTrackAlertMenuObj), 0},
      {NXCAT_TRACKS, "(Mail)", "icon_mail", RUNTIME_CLASS(CNxTrackMailMenuObj), 0},
      {NXCAT_TRACKS, "(SnmpTrap)", "icon_snmp_trap", RUNTIME_CLASS(CNxTrackSnmpMenuObj), 0},
      {NXCAT_TRACKS, "(UserDefined)", "icon_user", RUNTIME_CLASS(CNxTrackUserMenuObj), 0},
      {NXCAT_TRACKS, "()", "icon_empty", RUNTIME_CLASS(CNxTrackEmptyMenuObj), 0},
      {NXCAT_INSTALL_TARGETS, "(Gateways)", "icon_gateways", RUNTIME_CLASS(CNxTargetGatwaysMenuObj), 0},
      {NXCAT_INSTALL_TARGETS, "(Dst)", "icon_source", RUNTIME_CLASS(CNxTargetSrcMenuObj), 0},
      {NXCAT_INSTALL_TARGETS, "(Src)", "icon_dst", RUNTIME_CLASS(CNxTargetDstMenuObj), 0},
      {NXCAT_INSTALL_TARGETS, "(Routers)", "icon_router", RUNTIME_CLASS(CNxTargetRoutersMenuObj), 0},
      {NXCAT_INSTALL_TARGETS, "(Targets)", "icon_targets", RUNTIME_CLASS(CNxTargetTargetsMenuObj), 0},
      {NXCAT_INSTALL_TARGETS, "(Hosts :type (Gateways))", "icon_user", RUNTIME_CLASS(CNxMenuObj), 0},
  };
  // The table is indexed by category number. Categories without class rows stay null, and the
  // cases use just the three filled in here.
  const NxTypeClassRow *rows[NXCAT_COUNT] = {};
  rows[NXCAT_ACTIONS] = g_nxActionClasses;
  rows[NXCAT_TRACKS] = g_nxTrackClasses;
  rows[NXCAT_INSTALL_TARGETS] = g_nxInstallTargetClasses;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    // Each entry names its own icon, as the setup does.
    NxSet *set = nxset_from_string(c.entry);
    // The icon is written into the set before the object exists, because creating the object is
    // what loads the icons of its class.
    SetAttrString(set, "icon-name", c.icon);
    CNxObject *object = store.CreateObjectFromSet(set, store.GetCategory(c.category), rows[c.category],
                                                  RUNTIME_CLASS(CNxMenuObj), 0, 0, c.category != NXCAT_ACTIONS);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRuntimeClass(), c.cls) << object->GetRuntimeClass()->m_lpszClassName;
    EXPECT_EQ(object->GetFlags(), c.flags);
    Drawing d = Draw(object);
    // The fallback class draws no picture even though its entry names icon_user, so the name in
    // the set is not enough. The class has to supply the icons.
    if (c.cls == RUNTIME_CLASS(CNxMenuObj)) {
      EXPECT_TRUE(d.pictures.empty()) << "no symbol";
    } else {
      ASSERT_EQ(d.pictures.size(), 1u) << "the icon, no overlay";
      EXPECT_EQ(d.pictures[0], c.icon);
    }
  }
  // The name with a space needs building by hand.
  NxSet *bb = new NxSet(NxAtom("Integrated Firewalls"));
  SetAttrString(bb, "icon-name", "icon_bb");
  CNxObject *blackbox = store.CreateObjectFromSet(bb, store.GetCategory(NXCAT_INSTALL_TARGETS),
                                                  g_nxInstallTargetClasses, RUNTIME_CLASS(CNxMenuObj), 0, 0, 1);
  ASSERT_NE(blackbox, nullptr);
  EXPECT_EQ(blackbox->GetRuntimeClass(), RUNTIME_CLASS(CNxTargetBlackboxMenuObj));
  // icon_empty is a single pixel.
  CNxObject *empty = store.GetCategory(NXCAT_TRACKS)->Lookup("");
  // The entry "()" has an empty name and is found under the empty string. Its picture is one pixel
  // in size, so it still counts as one drawn picture in the loop above.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(NxDrawGetBitmapSize(empty->GetBitmap(0)), CSize(1, 1));
  EXPECT_EQ(NxDrawGetBitmapSize(store.GetCategory(NXCAT_TRACKS)->Lookup("Mail")->GetBitmap(0)), CSize(32, 32));
}

TEST_F(MenuObjTest, IconsResolveByNameWithFallbacks) {
  // The four resource names expected after the fallbacks. The symbol name comes from the icon name
  // with icon_ replaced by symbol_, so icon_dst leads to symbol_dst. Its mono symbol falls back to
  // symbol_user, not to the colour symbol. A mono icon name that is given but missing falls back
  // to the colour icon, so icon_none_mono ends as icon_mail.
  struct Case {
    const char *entry;
    const char *colourIcon, *monoIcon, *colourSymbol, *monoSymbol;
  } cases[] = {
      // Hyphens stand for underscores.
      {"(e :icon-name (icon-log-long))", "icon_log_long", "icon_log_long_mono", "symbol_user", "symbol_user"},
      // A missing icon shows icon_user; its symbol does not exist either.
      {"(e :icon-name (icon_nothing))", "icon_user", "icon_user_mono", "symbol_user", "symbol_user"},
      // Without the icon_ prefix there is no symbol name: symbol_user.
      {"(e :icon-name (accept))", "icon_user", "icon_user_mono", "symbol_user", "symbol_user"},
      {"(e)", "icon_user", "icon_user_mono", "symbol_user", "symbol_user"},
      // A symbol of the same stem is found.
      {"(e :icon-name (icon_dst))", "icon_dst", "icon_dst_mono", "symbol_dst", "symbol_user"},
      // The mono chain: the given name, else the colour icon.
      {"(e :icon-name (icon_mail) :mono-icon-name (icon-drop-mono))", "icon_mail", "icon_drop_mono", "symbol_user",
       "symbol_user"},
      {"(e :icon-name (icon_mail) :mono-icon-name (icon_none_mono))", "icon_mail", "icon_mail", "symbol_user",
       "symbol_user"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    // A bare CNxMenuObj with local bitmaps keeps the rows apart. The loading goes into the five
    // bitmaps passed in and not into icons shared by a class, so each row starts with empty ones.
    CNxMenuObj object;
    object.AttachSet(nxset_from_string(c.entry));
    CBitmap colourIcon, monoIcon, defaultBitmap, colourSymbol, monoSymbol;
    object.LoadIcons(&colourIcon, &monoIcon, &defaultBitmap, &colourSymbol, &monoSymbol);
    EXPECT_EQ(Loaded(colourIcon), c.colourIcon);
    EXPECT_EQ(Loaded(monoIcon), c.monoIcon);
    EXPECT_EQ(Loaded(colourSymbol), c.colourSymbol);
    EXPECT_EQ(Loaded(monoSymbol), c.monoSymbol);
    // The default bitmap is passed along like the others but is expected to stay empty.
    EXPECT_EQ(Loaded(defaultBitmap), "<none>");
    // Loaded once: a second entry changes nothing.
    SetAttrString(object.GetSet(), "icon-name", "icon_accept");
    object.LoadIcons(&colourIcon, &monoIcon, &defaultBitmap, &colourSymbol, &monoSymbol);
    EXPECT_EQ(Loaded(colourIcon), c.colourIcon);

    // The state: symbols only for exactly "true"; mono when printing.
    struct State {
      // The attribute is compared exactly, so "TRUE" and "false" both count as not set, and null
      // means the attribute is absent.
      const char *listMode;
      int mono;
      // The expected bitmap is held by address. In most rows both symbols load symbol_user, so
      // comparing resource names could not tell a colour symbol from a mono one.
      CBitmap *expected;
    } states[] = {{nullptr, 0, &colourIcon}, {nullptr, 1, &monoIcon},     {"true", 0, &colourSymbol},
                  {"true", 1, &monoSymbol},  {"TRUE", 0, &colourIcon},    {"false", 1, &monoIcon}};
    for (const State &s : states) {
      // The set is reused for all states, so a null mode has to remove the attribute. Otherwise
      // the value from an earlier state, or from an earlier pass, would still be there.
      if (s.listMode)
        SetAttrString(object.GetSet(), "get_symbol_for_list", s.listMode);
      else
        RemoveAttr(object.GetSet(), "get_symbol_for_list");
      EXPECT_EQ(object.GetStateBitmap(s.mono, &colourIcon, &monoIcon, &colourSymbol, &monoSymbol), s.expected)
          << (s.listMode ? s.listMode : "-") << " mono " << s.mono;
    }
  }
}

TEST_F(MenuObjTest, DisplayNamePrintingAndSharedIcons) {
  // The text-rid number picks "Accept" from the string table set up by the fixture. Only the
  // displayed name changes: the set keeps "accept", and that is the name the category finds the
  // object by.
  CNxObject *accept = create(NXCAT_ACTIONS, g_nxActionClasses,
                             "(accept :type (accept) :text-rid (7001) :icon-name (icon_accept))", 0);
  ASSERT_NE(accept, nullptr);
  EXPECT_STREQ(accept->GetName(), "Accept");
  EXPECT_STREQ(accept->GetSet()->Name().Text(), "accept");
  EXPECT_EQ(store.GetCategory(NXCAT_ACTIONS)->Lookup("accept"), accept) << "registered under the entry's name";
  Drawing d = Draw(accept);
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(d.texts[0], "Accept");
  EXPECT_EQ(d.pictures, (std::vector<std::string>{"icon_accept"}));
  EXPECT_EQ(Draw(accept, true).pictures, (std::vector<std::string>{"icon_accept_mono"}));
  // A second entry of the class shows the first one's icons.
  CNxObject *other = create(NXCAT_ACTIONS, g_nxActionClasses, "(ok2 :type (accept) :icon-name (icon_drop))", 0);
  ASSERT_NE(other, nullptr);
  // The second entry asks for icon_drop, but its class has already loaded icon_accept, and loaded
  // icons are not replaced.
  EXPECT_EQ(Draw(other).pictures, (std::vector<std::string>{"icon_accept"}));
  EXPECT_EQ(static_cast<CNxMenuObj *>(other)->GetDefaultBitmap()->GetSafeHandle(), nullptr) << "default bitmaps are never loaded";
  // Edit gives 2 when no editor is registered for the class. Further down, a registered editor's
  // own result of 1 comes back instead.
  EXPECT_EQ(accept->Edit(), 2);
  EXPECT_STREQ(other->GetName(), "ok2");

  // The valued actions open their editor.
  static int edits;
  // The lambda captures nothing and can still count because edits is static. It adds one and
  // returns 1, so the test sees both that the editor ran and that its result was passed on.
  static const NxObjectEditor editor = {[](CNxObject *, int, int) { return ++edits, 1; }, nullptr};
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserAuthMenuObj), &editor);
  CNxObject *auth = create(NXCAT_ACTIONS, g_nxActionClasses, "(auth :type (auth_user) :icon-name (icon_uauth))", 0);
  edits = 0;
  EXPECT_EQ(auth->Edit(), 1);
  EXPECT_EQ(edits, 1);
  // The registration belongs to the class and not to the object. Taking it away brings back the
  // result 2 and keeps the editor out of later tests.
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserAuthMenuObj), nullptr);
  EXPECT_EQ(auth->Edit(), 2);
}

// The icons a class shares stay until freed; then the next object of the
// class loads its own.
TEST_F(MenuObjTest, FreedSharedIconsLoadAgainFromTheNextEntry) {
  // The name icon_nothing has no resource, so the class ends up with icon_user. That fallback
  // counts as loaded and holds for later entries, even those with an icon name that exists.
  CNxObject *first = create(NXCAT_ACTIONS, g_nxActionClasses, "(drop :type (drop) :icon-name (icon_nothing))", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Draw(first).pictures, (std::vector<std::string>{"icon_user"})) << "the fallback";
  CNxObject *kept = create(NXCAT_ACTIONS, g_nxActionClasses, "(drop2 :type (drop) :icon-name (icon_drop))", 0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(Draw(kept).pictures, (std::vector<std::string>{"icon_user"})) << "the class's first entry decides";
  NxMenuObjFreeIcons();
  // Freeing does not make an existing object load its icons again. It has no bitmap until another
  // object of its class is created.
  EXPECT_EQ(first->GetBitmap(0), nullptr) << "nothing loaded now";
  CNxObject *next = create(NXCAT_ACTIONS, g_nxActionClasses, "(drop3 :type (drop) :icon-name (icon_drop))", 0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Draw(next).pictures, (std::vector<std::string>{"icon_drop"}));
  // The old object still names icon_nothing in its own set, yet it draws what the newest object
  // loaded, because both read the same bitmaps.
  EXPECT_EQ(Draw(first).pictures, (std::vector<std::string>{"icon_drop"})) << "shared by the whole class again";
  EXPECT_EQ(Draw(next, true).pictures, (std::vector<std::string>{"icon_drop_mono"}));
}

// A value whose set names no picture shows the one of its kind: the setups
// written before pictures had names still show an action's, a track's and
// an install target's own.
TEST_F(MenuObjTest, AValueWithoutAnIconNameShowsItsKindsPicture) {
  struct Case {
    int category;
    const NxTypeClassRow *classes;
    const char *entry, *picture;
    // The default of 0 lets the action rows leave the field out, while the track rows pass 1
    // because they are matched by name.
    int byName = 0;
  } cases[] = {
      {NXCAT_ACTIONS, g_nxActionClasses, "(accept :type (accept))", "icon_accept"},
      {NXCAT_ACTIONS, g_nxActionClasses, "(drop :type (drop))", "icon_drop"},
      {NXCAT_ACTIONS, g_nxActionClasses, "(reject :type (reject))", "icon_reject"},
      {NXCAT_ACTIONS, g_nxActionClasses, "(\"User Auth\" :type (auth_user))", "icon_uauth"},
      {NXCAT_ACTIONS, g_nxActionClasses, "(\"Client Auth\" :type (auth_client))", "icon_cauth"},
      {NXCAT_ACTIONS, g_nxActionClasses, "(\"Session Auth\" :type (auth_session))", "icon_sauth"},
      {NXCAT_TRACKS, g_nxTrackClasses, "(Short)", "icon_log_short", 1},
      {NXCAT_TRACKS, g_nxTrackClasses, "(Long)", "icon_log_long", 1},
      {NXCAT_TRACKS, g_nxTrackClasses, "(Alert)", "icon_alert", 1},
      {NXCAT_TRACKS, g_nxTrackClasses, "(Mail)", "icon_mail", 1},
  };
  NxMenuObjFreeIcons();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    CNxObject *object = create(c.category, c.classes, c.entry, c.byName);
    ASSERT_NE(object, nullptr);
    // No entry here names an icon, so the picture can only come from the class. Each class occurs
    // once in the table, so no row can pass on icons another row has loaded.
    EXPECT_EQ(Draw(object).pictures, (std::vector<std::string>{c.picture}));
  }
  NxMenuObjFreeIcons();
}

TEST_F(MenuObjTest, EncryptActionTakesItsDefaultScheme) {
  // The reseated field tells whether the object gives up its own set for the nested one named
  // "Default". That takes an entry named "encrypt" that has such a nested set. The crypt row has
  // the nested set but the wrong name, and the row without a nested set has only the name.
  struct Case {
    const char *entry;
    bool reseated;
    const char *shown;
  } cases[] = {
      {"(encrypt :type (encrypt) :icon-name (icon_encr) : (Default :scheme (nxz)) : (Other :scheme (skip)))", true,
       "Encrypt"},
      // A display name does not stop it: the entry's own name decides.
      {"(encrypt :type (encrypt) :text-rid (7002) :icon-name (icon_encr) : (Default :scheme (nxz)))", true,
       "Encrypt it"},
      {"(encrypt :type (encrypt) :menu_inactive (true) : (Default :scheme (nxz)))", true, "Encrypt"},
      {"(encrypt :type (encrypt))", false, "encrypt"},          // no "Default"
      {"(crypt :type (encrypt) : (Default :scheme (nxz)))", false, "crypt"},  // another entry
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    // The category is emptied so that the name "Encrypt" is free and the count of 1 below covers
    // this row's object alone.
    store.GetCategory(NXCAT_ACTIONS)->RemoveAll();
    NxSet *setup = nxset_from_string((std::string("(actobj : ") + c.entry + ")").c_str());
    // The test holds its own reference to the outer set, so entry and scheme can still be read
    // after the object has switched sets. The release at the end of the row matches it.
    nxset_addref(setup);
    NxSet *entry = setup->ValueAt(0);
    // Looked up before the object is created, because the switch renames this set to "Encrypt" and
    // a later search for "Default" would not find it. It is null in the row without a nested set.
    NxSet *scheme = FindAttrValue(entry, "", "Default");
    CNxObject *object = store.CreateObjectFromSet(entry, store.GetCategory(NXCAT_ACTIONS), g_nxActionClasses,
                                                  RUNTIME_CLASS(CNxMenuObj), 0, 0, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRuntimeClass(), RUNTIME_CLASS(CNxEncryptMenuObj));
    EXPECT_STREQ(object->GetName(), c.shown);
    CNxObjectCategory *actions = store.GetCategory(NXCAT_ACTIONS);
    // A count of one shows that the object was registered anew and not a second time: the entry
    // under the old name is gone once the new one exists.
    EXPECT_EQ(actions->GetCount(), 1);
    if (c.reseated) {
      EXPECT_EQ(object->GetSet(), scheme) << "the setup's own set, not a copy";
      EXPECT_STREQ(scheme->Name().Text(), "Encrypt");
      EXPECT_EQ(actions->Lookup("Encrypt"), object);
      EXPECT_EQ(actions->Lookup("encrypt"), nullptr);
      EXPECT_EQ(object->GetFlags(), DWORD(NXOBJ_HAS_PROPERTIES | NXOBJ_COPY_ON_CLONE));
      // The inactive mark has to follow the object to its new set. Comparing the two sets covers
      // both kinds of row, those where the mark is "true" and those without it.
      EXPECT_EQ(AttrEquals(object->GetSet(), "menu_inactive", "true"),
                AttrEquals(entry, "menu_inactive", "true"));
    } else {
      EXPECT_EQ(object->GetSet(), entry);
      EXPECT_EQ(object->GetFlags(), 0u);
      EXPECT_EQ(actions->Lookup(entry->Name().Text()), object);
    }
    nxset_release(setup);
    store.GetCategory(NXCAT_ACTIONS)->RemoveAll();
  }

  // With "Encrypt" already taken, the object stays as it was, registered.
  CNxObjectCategory *actions = store.GetCategory(NXCAT_ACTIONS);
  // Created first, so the name is in use when the next object tries to switch. Lookup tells upper
  // case from lower, so "Encrypt" and "encrypt" can stand side by side as two objects.
  CNxObject *taken = create(NXCAT_ACTIONS, g_nxActionClasses, "(Encrypt :type (accept) :icon-name (icon_accept))", 0);
  ASSERT_NE(taken, nullptr);
  CNxObject *object = create(NXCAT_ACTIONS, g_nxActionClasses, "(encrypt :type (encrypt) : (Default))", 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(actions->Lookup("encrypt"), object);
  EXPECT_EQ(actions->Lookup("Encrypt"), taken);
  // The set's name shows that the switch was given up as a whole: the object still has its own
  // entry, not the nested set under a new name.
  EXPECT_STREQ(object->GetSet()->Name().Text(), "encrypt");
  actions->RemoveAll();
}

TEST_F(MenuObjTest, QueryObjectsDrawWithoutASymbol) {
  CNxObject *query = store.GetAllQuery();
  ASSERT_NE(query, nullptr);
  Drawing d = Draw(query);
  EXPECT_TRUE(d.pictures.empty());
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(d.texts[0], "All");
  // There is no bitmap resource of this name, and the object is still drawn, with its text alone.
  EXPECT_EQ(NxFindBitmap("symbol_query"), nullptr);
}
