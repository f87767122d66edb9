// Which encryption schemes an Encrypt action offers, from the installation's
// encryption-method set, and the start-up that builds the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/strtable.h"
#include "tests/rulewright/vpn/actionfixture.h"

namespace {

// Loads different encryption-method sets and reads the result two ways: through the packed table
// of offered schemes and through the availability of each static row. Offered() walks the packed
// table up to its count and also checks the empty row that ends it. The second test leaves that
// table alone and changes only the store's methods, so it exercises the live check of a single row
// against what the server says now.
class ActionSchemesTest : public ActionSheetFixture {
protected:
  static std::vector<std::string> Offered()
  {
    std::vector<std::string> names;
    for (int i = 0; i < GetOfferedEncryptionSchemeCount(); ++i)
      names.push_back(GetOfferedEncryptionSchemes()[i].schemeName);
    // The rows past the last are empty.
    EXPECT_EQ(GetOfferedEncryptionSchemes()[GetOfferedEncryptionSchemeCount()].menuClass, nullptr);
    return names;
  }
};

TEST_F(ActionSchemesTest, TheMethodSetDecidesWhichSchemesAreOfferedInTableOrder)
{
  struct Case {
    const char *what;
    const char *methods;  // null: none loaded
    std::vector<std::string> offered;
  } cases[] = {
      {"no method set", nullptr, {}},
      {"NXZ only", "(methods :default_method (NXZ) : (NXZ1))", {"NXZ"}},
      {"defined in another letter case",
       "(methods :isakmp_encryption (:encryption_defined (True)) :skip_encryption (:encryption_defined (TRUE)))",
       {}},
      {"a child without the word", "(methods :isakmp_encryption (:encryption_algorithm (: (DES))))", {}},
      {"all four", kAllSchemes, {"ISAKMP", "MANUAL", "SKIP", "NXZ"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Methods(c.methods);
    EXPECT_EQ(Offered(), c.offered);
    // Every static row is asked, not just the listed ones, so a row wrongly left available fails
    // too. For "NXZ only", rows 0 to 2 must answer false and row 3 true.
    for (int row = 0; row < RW_SCHEME_STATIC_ROWS; ++row) {
      bool listed = false;
      for (const std::string &name : c.offered)
        listed = listed || name == GetStaticEncryptionSchemes()[row].schemeName;
      EXPECT_EQ(IsEncryptionSchemeAvailable(row), listed) << row;
    }
  }
  EXPECT_FALSE(IsEncryptionSchemeAvailable(-1));
  EXPECT_FALSE(IsEncryptionSchemeAvailable(RW_SCHEME_STATIC_ROWS));
}

TEST_F(ActionSchemesTest, AStillDefinedSchemeIsOneTheServerHasNotTurnedOff)
{
  // Offered at start-up; the methods changed since.
  const EncryptionSchemeRow *ike = &GetStaticEncryptionSchemes()[0];
  const EncryptionSchemeRow *nxz = &GetStaticEncryptionSchemes()[3];
  // This check is looser than the start-up one. A child without encryption_defined, or with a
  // value such as maybe, still counts as defined here, while FALSE or an absent child does not.
  struct Case {
    const char *methods;
    bool ike, nxz;
  } cases[] = {
      {"(methods :isakmp_encryption (:encryption_defined (FALSE)))", false, false},
      {"(methods :isakmp_encryption (:encryption_defined (maybe)) :default_method (NXZ))", true, true},
      {"(methods :isakmp_encryption ())", true, false},
      {"(methods)", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.methods);
    store.SetEncryptionMethods(ParseSet(c.methods));
    EXPECT_EQ(IsSchemeStillDefined(*ike), c.ike);
    EXPECT_EQ(IsSchemeStillDefined(*nxz), c.nxz);
  }
}

}  // namespace
