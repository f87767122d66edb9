// The toolkit's store questions answered by the program's own store.
#include <gtest/gtest.h>

#include "common/isitem.h"
#include "common/nxwriteperm.h"
#include "common/storeaccess.h"
#include "objectsfixture.h"
#include "platform/qt/dialog.h"
#include "res/testdialogs.h"

namespace {

// The hooks and any replaced answers are global, so they are reset on both sides of a test. The
// hooks go in before a test loads its store, and are removed afterwards so that later tests are
// not answered by this one's.
class StoreAccessTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxResetStoreAccess();
    InstallStoreHooks();
  }
  void TearDown() override
  {
    NxResetStoreAccess();
    NxSetAppHooks({});
  }
};

// The check spans all the categories tried here and ignores letter case; 1 means free and 0 taken.
TEST_F(StoreAccessTest, NamesAreCheckedInTheProgramsStore)
{
  LoadedStore loaded;
  const NxStoreAccess &access = NxGetStoreAccess();
  struct Case {
    const char *name;
    int free;
  } cases[] = {
      {"web", 0},      // a network object
      {"WEB", 0},      // letter case ignored
      {"Web", 0},      // a service group, another category
      {"hours", 0},    // a time group
      {"nowhere", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(access.isNameFree(c.name), c.free) << c.name;
  // A category's own check honours the case flag.
  EXPECT_EQ(access.categoryIsNameFree(loaded.Net(), "LAN", 1), 0);
  // With the flag 0 letter case counts, so "LAN" is free although the same call with 1 finds it
  // taken.
  EXPECT_EQ(access.categoryIsNameFree(loaded.Net(), "LAN", 0), 1);
  EXPECT_EQ(access.categoryIsNameFree(loaded.Net(), "hours", 1), 1) << "a time object is not in the network category";
}

TEST_F(StoreAccessTest, PermissionsAreTheStoresAndGoneWithoutAStore)
{
  NxClearDialogTemplates();
  AddTestDialogs();
  {
    // The block ends the store's life, so the checks after it see the answers given without one.
    LoadedStore loaded;
    loaded.store.SetPermissions(0x80 | 0x400);
    EXPECT_EQ(NxGetStoreAccess().permissions(), 0x480u);

    // A dialog needing a bit the store grants keeps its controls.
    CDialog granted(IDD_NXX_FIELDS);
    ASSERT_TRUE(granted.Create(IDD_NXX_FIELDS));
    // The dialog is attached by hand before Apply, which then enables or disables its controls.
    CWritePermissionPolicy enough(0x80, 0);
    enough.dialog = &granted;
    enough.Apply();
    EXPECT_TRUE(granted.GetDlgItem(IDC_FIELD)->IsWindowEnabled());

    // One it lacks: the controls are disabled.
    CDialog refused(IDD_NXX_FIELDS);
    ASSERT_TRUE(refused.Create(IDD_NXX_FIELDS));
    // Every needed bit must be granted. 0x80 is in the store's 0x480 but 0x40000 is not, so having
    // one of the two is not enough.
    CWritePermissionPolicy lacking(0x80 | 0x40000, 0);
    lacking.dialog = &refused;
    lacking.Apply();
    EXPECT_FALSE(refused.GetDlgItem(IDC_FIELD)->IsWindowEnabled());
  }
  // The store gone: nothing is granted, every name is free.
  EXPECT_EQ(NxGetStoreAccess().permissions(), 0u);
  EXPECT_EQ(NxGetStoreAccess().isNameFree("web"), 1);
}

TEST_F(StoreAccessTest, PropertiesAndGlobalNamesAreTheStores)
{
  // The reference is taken before a store exists and used after one is loaded: the answers follow
  // the current store.
  const NxStoreAccess &access = NxGetStoreAccess();
  EXPECT_EQ(access.property("IPSEC_SPI_alloc_min"), nullptr) << "no store";
  EXPECT_EQ(access.isGlobalObjectName("corp"), 0);
  LoadedStore loaded;
  NxSet *props = nxset_from_string("(props :IPSEC_SPI_alloc_min (200) :IPSEC_SPI_alloc_max (2ff))");
  loaded.store.GetObjectsSet()->Add(NxAtom("props"), props);
  loaded.store.SetGlobalNames(nxset_from_string("(names :corp (x) :hq (y))"));

  EXPECT_STREQ(access.property("IPSEC_SPI_alloc_min"), "200");
  EXPECT_STREQ(access.property("IPSEC_SPI_alloc_max"), "2ff");
  // With a store, an unknown property is an empty text; without one it is null, as checked above.
  EXPECT_STREQ(access.property("absent"), "");
  struct Case {
    const char *name;
    // "web" is an object of the store but not a global name, and "names" is only the heading of
    // the set, not one of its members.
    int global;
  } names[] = {{"corp", 1}, {"hq", 1}, {"web", 0}, {"names", 0}};
  for (const Case &c : names)
    EXPECT_EQ(access.isGlobalObjectName(c.name), c.global) << c.name;

  // The validators take the SPI range from the store's properties.
  struct Spi {
    // The properties are read as hexadecimal and both ends belong to the range: 200 to 2ff lets
    // 0x200 and 0x2ff pass and refuses 0x1ff and 0x300. A second argument of 0 ignores the
    // properties.
    const char *text;
    int valid;
  } spis[] = {{"0x1ff", 0}, {"0x200", 1}, {"0x2ff", 1}, {"0x300", 0}};
  for (const Spi &c : spis) {
    CString text(c.text);
    EXPECT_EQ(ParseHexSpi(text, 1) != 0, c.valid != 0) << c.text;
    CString plain(c.text);
    EXPECT_NE(ParseHexSpi(plain, 0), 0) << c.text << " is inside the default range";
  }
}

unsigned Everything() { return ~0u; }

TEST_F(StoreAccessTest, ATestsAnswersReplaceTheStoresUntilReset)
{
  LoadedStore loaded;
  // No bits in the store against all bits from the replacement, so it is plain which one answered.
  loaded.store.SetPermissions(0);
  // The braces set every member to null, and a null member falls back to the store's answer.
  NxStoreAccess mine{};
  mine.permissions = Everything;
  NxSetStoreAccess(mine);
  EXPECT_EQ(NxGetStoreAccess().permissions(), ~0u);
  EXPECT_EQ(NxGetStoreAccess().isNameFree("web"), 0) << "members left null keep the store's answer";
  NxResetStoreAccess();
  EXPECT_EQ(NxGetStoreAccess().permissions(), 0u);
}

}  // namespace
