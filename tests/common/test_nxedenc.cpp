// The encryption schemes offered by the server, and the colour exchange.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/nxcolor.h"
#include "common/nxedenc.h"
#include "common/nxedkeys.h"
#include "common/nxencobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "objectsfixture.h"
#include "platform/qt/dialog.h"
#include "platform/qt/qtqueue.h"

namespace {

// Gives null when the fixture can't be opened; otherwise the set is the caller's to hand on, here
// to the store.
NxSet *ReadEncryptFixture() {
  std::string path = std::string(NX_FIXTURES) + "/objects/encrypt.nxs";
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return nullptr;
  NxSet *set = nxset_read_nodefs(f);
  fclose(f);
  return set;
}

// Keeps the order of the rows, so comparing the result checks the sequence of the offered schemes
// as well as which ones are there.
std::vector<UINT> OfferedIds() {
  std::vector<UINT> ids;
  for (int i = 0; i < GetOfferedEncryptionMethodCount(); ++i) ids.push_back(GetOfferedEncryptionMethods()[i].nameId);
  return ids;
}

// The method set lives in the store, while the offered table is program-wide and changes only when
// BuildEncryptionMethodList runs. A test therefore sets the methods first and rebuilds before it
// looks at the offered rows.
class EncryptionMethods : public ::testing::Test {
protected:
  CNxObjectStore store;
  void SetUp() override {
    g_testStore = &store;
    InstallStoreHooks();
  }
  void TearDown() override {
    // The offered table is the program's: leave it empty for the next test.
    store.SetEncryptionMethods(nullptr);
    // Rebuilt while the hooks and g_testStore are still in place, so the build sees the store's
    // now absent set.
    BuildEncryptionMethodList();
    g_testStore = nullptr;
    NxSetAppHooks({});
  }
  // The store holds the new set's only reference.
  void use(const char *text) { store.SetEncryptionMethods(text ? nxset_from_string(text) : nullptr); }
};

TEST_F(EncryptionMethods, OfferedTableFromTheServersFile) {
  NxSet *methods = ReadEncryptFixture();
  ASSERT_NE(nullptr, methods);
  // From here the store keeps the set alive; methods is a plain pointer that stays usable until
  // the store is given another set or null.
  store.SetEncryptionMethods(methods);
  BuildEncryptionMethodList();
  // SKIP is present but not defined: it is not offered.
  ASSERT_EQ((std::vector<UINT>{IDS_ENC_NXZ, IDS_ENC_IKE, IDS_ENC_MANUAL_IPSEC}), OfferedIds());
  const NxEncryptionMethodRow *rows = GetOfferedEncryptionMethods();
  EXPECT_EQ(RUNTIME_CLASS(CNxEncryptNXZMachineObj), rows[0].schemeClass);
  EXPECT_EQ(RUNTIME_CLASS(CNxEncryptISAKMPMachineObj), rows[1].schemeClass);
  EXPECT_EQ(RUNTIME_CLASS(CNxEncryptManualIPSECMachineObj), rows[2].schemeClass);
  EXPECT_EQ((std::vector<int>{NX_KEYMGR_NX, NX_KEYMGR_ISAKMP, NX_KEYMGR_MANUAL}),
            (std::vector<int>{rows[0].keyManager, rows[1].keyManager, rows[2].keyManager}));
  EXPECT_EQ(1, rows[0].isDefault);
  EXPECT_EQ(0, rows[1].isDefault);
  EXPECT_EQ(0u, rows[3].nameId);  // the rest stays empty
  EXPECT_EQ(nullptr, rows[3].schemeClass);

  // The user's methods: NXZ is row 0 and IKE row 1 of the offered table.
  EXPECT_EQ(std::make_pair(0, 0), FindEncryptionMethodEntry(0));
  EXPECT_EQ(std::make_pair(1, 1), FindEncryptionMethodEntry(1));
  // The second value is the matching row, or the number of offered rows when nothing matches. Only
  // 0 and 1 name a user's method, so 2 finds nothing even though row 2 is offered.
  EXPECT_EQ(std::make_pair(-1, 3), FindEncryptionMethodEntry(2));
  EXPECT_EQ(std::make_pair(-1, 3), FindEncryptionMethodEntry(-1));

  // An offered row is tested again against the set as it is now.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsOfferedEncryptionMethodDefined(i)) << i;
  EXPECT_FALSE(IsOfferedEncryptionMethodDefined(3));
  EXPECT_FALSE(IsOfferedEncryptionMethodDefined(-1));
  // The set is edited in place without a rebuild: the table still has its three rows, but the
  // check goes back to the set. IKE fails through its attribute, NXZ through the loss of
  // default_method, and manual IPsec is untouched.
  SetAttrString(methods->Find(NxAtom("isakmp_encryption")), NxAtom("encryption_defined"), "false");
  methods->Remove(NxAtom("default_method"));
  EXPECT_FALSE(IsOfferedEncryptionMethodDefined(0));
  EXPECT_FALSE(IsOfferedEncryptionMethodDefined(1));
  EXPECT_TRUE(IsOfferedEncryptionMethodDefined(2));
  store.SetEncryptionMethods(nullptr);
  EXPECT_FALSE(IsOfferedEncryptionMethodDefined(2));
}

TEST_F(EncryptionMethods, EachSchemeByItsEntryOrTheDefaultMethod) {
  struct Case {
    const char *methods;  // null: no encryption-method set
    // NXZ needs only the presence of default_method, even an empty one. The other three each need
    // their own entry with encryption_defined set to true: "yes" or a missing attribute doesn't
    // count, nor does the attribute on the outer set.
    std::vector<bool> defined;  // NXZ, SKIP, IKE, manual IPsec
  } cases[] = {
      {nullptr, {false, false, false, false}},
      {"(m)", {false, false, false, false}},
      {"(m :default_method (DES))", {true, false, false, false}},
      {"(m :default_method ())", {true, false, false, false}},
      {"(m :skip_encryption (e :encryption_defined (true)))", {false, true, false, false}},
      {"(m :isakmp_encryption (e :encryption_defined (yes)) :manual_ipsec_encryption (e))", {false, false, false, false}},
      {"(m :encryption_defined (true) :isakmp_encryption (e :encryption_defined (true)))", {false, false, true, false}},
      {"(m :default_method (x) :skip_encryption (e :encryption_defined (true)) :isakmp_encryption (e :encryption_defined (true)) "
       ":manual_ipsec_encryption (e :encryption_defined (true)))",
       {true, true, true, true}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.methods ? k.methods : "no set");
    use(k.methods);
    std::vector<bool> got;
    for (int i = 0; i < NX_ENC_STATIC_ROWS; ++i) got.push_back(IsEncryptionMethodDefined(i));
    EXPECT_EQ(k.defined, got);
    // One past the last static row is refused, not read.
    EXPECT_FALSE(IsEncryptionMethodDefined(NX_ENC_STATIC_ROWS));
    BuildEncryptionMethodList();
    // The offered table is the static one with the undefined rows left out and the order kept.
    // With only SKIP defined, static row 1 becomes offered row 0.
    std::vector<UINT> expected;
    for (int i = 0; i < NX_ENC_STATIC_ROWS; ++i)
      if (k.defined[i]) expected.push_back(GetEncryptionMethodTable()[i].nameId);
    EXPECT_EQ(expected, OfferedIds());
  }
}

TEST_F(EncryptionMethods, NothingOfferedFindsNothing) {
  use("(m :default_method (x) :isakmp_encryption (e :encryption_defined (true)))");
  BuildEncryptionMethodList();
  ASSERT_EQ(2, GetOfferedEncryptionMethodCount());
  // A rebuild from a set that defines nothing empties the table again.
  use("(m)");
  BuildEncryptionMethodList();
  EXPECT_EQ(0, GetOfferedEncryptionMethodCount());
  EXPECT_EQ(0u, GetOfferedEncryptionMethods()[0].nameId);
  EXPECT_EQ(std::make_pair(-1, 0), FindEncryptionMethodEntry(0));
  EXPECT_EQ(std::make_pair(-1, 0), FindEncryptionMethodEntry(1));
  EXPECT_FALSE(IsOfferedEncryptionMethodDefined(0));
  // Only IKE: NXZ is absent, IKE is the first row.
  use("(m :isakmp_encryption (e :encryption_defined (true)))");
  BuildEncryptionMethodList();
  // One row is offered, so the failed search for NXZ gives 1 as its second value. IKE has moved up
  // to row 0, which shows that a method's number and its offered row can differ.
  EXPECT_EQ(std::make_pair(-1, 1), FindEncryptionMethodEntry(0));
  EXPECT_EQ(std::make_pair(0, 0), FindEncryptionMethodEntry(1));
}

constexpr UINT kColorDialog = 9311;
constexpr int kColorCombo = 2101;

// Runs the same exchange for both directions. The dialog only borrows the set; the test holds the
// reference.
struct ColorDialog : CDialog {
  ColorDialog() : CDialog(kColorDialog) {}
  CNxColorCombobox box;
  NxSet *set = nullptr;
  void DoDataExchange(CDataExchange *dx) override {
    CNxDataExchange nx(dx, set, this);
    nx.DDX_Color(kColorCombo, box);
  }
};

TEST(ColorExchange, SelectsTheStoredColourAndStoresItsName) {
  // Qt needs its application object before the first widget is made.
  NxQtEnsureApplication();
  static const NxDlgItem items[] = {
      {kColorCombo, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 7, 7, 80, 60}};
  static const NxDlgTemplate tmpl[] = {
      {kColorDialog, "Colour", WS_CAPTION | DS_MODALFRAME, 0, 0, 100, 80, nullptr, 8, items, 1}};
  NxAddDialogTemplates(tmpl, 1);
  ColorDialog dialog;
  // Assigned before Create, because creating the dialog already runs the first exchange.
  dialog.set = nxset_addref(new NxSet(NxAtom("obj")));
  ASSERT_TRUE(dialog.Create(kColorDialog));
  ASSERT_EQ(&dialog.box, dialog.GetDlgItem(kColorCombo));  // taken over on the first exchange
  // Gives an empty string when nothing is selected, instead of asking for the text of row -1.
  auto selected = [&] {
    CString t;
    if (dialog.box.GetCurSel() >= 0) dialog.box.GetLBText(dialog.box.GetCurSel(), t);
    return std::string(t.GetString());
  };
  // A stored name is matched without regard to case and saved as the list spells it, so "Dark
  // Green" comes back as "dark green". An absent, empty or unknown name selects the foreground
  // row, which is saved with a capital F; an unknown name is thus replaced on saving.
  struct Case {
    const char *stored;  // null: absent
    const char *shown;
    const char *saved;
  } cases[] = {
      {nullptr, "foreground", "Foreground"},
      {"", "foreground", "Foreground"},
      {"Dark Green", "dark green", "dark green"},
      {"firebrick", "firebrick", "firebrick"},
      {"no such colour", "foreground", "Foreground"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.stored ? k.stored : "absent");
    // The previous round saved a colour, so it has to go first or the absent case would find it.
    dialog.set->Remove(NxAtom("color"));
    if (k.stored) SetAttrString(dialog.set, NxAtom("color"), k.stored);
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    // The count stays at 17 in every round: loading again must not append the colours a second
    // time.
    EXPECT_EQ(size_t(17), size_t(dialog.box.GetCount()));
    EXPECT_EQ(k.shown, selected());
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_STREQ(k.saved, GetAttrString(dialog.set, NxAtom("color")));
  }
  // Picks a row directly, with no load in between, so the saved name can only come from the
  // current selection.
  dialog.box.SetCurSel(dialog.box.FindStringExact(-1, "navy blue"));
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_STREQ("navy blue", GetAttrString(dialog.set, NxAtom("color")));
  // The window goes before the reference is given back, so no exchange can reach a released set.
  dialog.DestroyWindow();
  nxset_release(dialog.set);
}

}  // namespace
