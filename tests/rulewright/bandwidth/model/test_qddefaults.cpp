// The program-wide bandwidth defaults: supplied by the first rule base read,
// written by every rule base saved, and checked before they are taken.
#include "qdfixture.h"
#include "rules/model/rateunits.h"

namespace {

// Loads, saves and replaces rule bases and watches the two places the defaults live: the numbers
// and unit in Units(), and the set that GetBandwidthDefaults() returns. The first load creates
// that set and fills the settings from it, later loads leave both alone, and each save writes the
// set as "preferences". Since this state outlives a rule base, a case that needs its own
// preferences read must call ClearBandwidthDefaults() before it loads.
class QDDefaultsTest : public BandwidthStoreTest {
protected:
  CRateUnitSettings &Units() { return host.GetRateUnits(); }
  // Slots 0, 1 and 2 are the maximum weight, the weight and the interface rate. SelectUnit() takes
  // no argument and works from m_unitName, so the name has to be set first.
  void ResetUnits() {
    const int defaults[6] = {1000, 10, 192000, 20, 10, 5};
    for (int i = 0; i < 6; ++i) Units().m_defaults[i] = defaults[i];
    Units().m_unitName = "Bps";
    Units().SelectUnit();
  }
  static std::string Pref(NxSet *saved, const char *key) {
    return GetAttrString(Nth(saved, "preferences"), key);
  }
};

TEST_F(QDDefaultsTest, TheFirstRuleBaseSuppliesThem) {
  auto standard = LoadFixture("##Standard");
  EXPECT_EQ(500, Units().m_defaults[0]);
  EXPECT_EQ(20, Units().m_defaults[1]);
  EXPECT_EQ(64000, Units().m_defaults[2]);
  EXPECT_EQ("KBps", std::string(Units().m_unitName));
  EXPECT_EQ(1024, Units().m_multiplier);

  // A later rule base's own preferences are not read.
  auto branch = LoadFixture("##Branch");
  EXPECT_EQ(20, Units().m_defaults[1]);
  EXPECT_EQ("KBps", std::string(Units().m_unitName));
  EXPECT_EQ(20, branch->GetRootLevel()->GetQDRule(0)->m_weight);  // its rule had no weight

  // Both write the same set, and a second save the same again.
  NxSet *a = Saved(*standard);
  NxSet *b = Saved(*branch);
  EXPECT_EQ(SetText(Nth(a, "preferences")), SetText(Nth(b, "preferences")));
  EXPECT_EQ("20", Pref(b, "default_weight"));
  EXPECT_EQ("KBps", Pref(b, "rate_units"));
  // Saving must not change what it saves, so two saves in a row give equal text.
  EXPECT_EQ(Save(*standard), Save(*standard));
  nxset_release(a);
  nxset_release(b);
}

TEST_F(QDDefaultsTest, WithoutPreferencesTheSettingsAreWritten) {
  EXPECT_EQ(nullptr, GetBandwidthDefaults());
  auto base = Load("(policy)");
  ASSERT_NE(nullptr, GetBandwidthDefaults());
  NxSet *saved = Saved(*base);
  EXPECT_EQ("1000", Pref(saved, "default_max_weight"));
  EXPECT_EQ("10", Pref(saved, "default_weight"));
  EXPECT_EQ("192000", Pref(saved, "default_interface_rate"));
  EXPECT_EQ("Bps", Pref(saved, "rate_units"));
  // The exact list fixes the key order and shows that of the six numbers just the first three are
  // written, followed by the unit.
  EXPECT_EQ((std::vector<std::string>{"default_max_weight", "default_weight", "default_interface_rate",
                                      "rate_units"}),
            Keys(Nth(saved, "preferences")));
  nxset_release(saved);
}

TEST_F(QDDefaultsTest, BadValuesAreNotTaken) {
  // Each value fails for its own reason: 12abc has trailing text, 1001 is above the maximum of
  // 1000 that ResetUnits() sets, and 99999999999 does not fit a 32-bit int.
  struct Case {
    const char *key, *value;
  } cases[] = {
      {"default_weight", "abc"},        {"default_weight", "12abc"},     {"default_weight", "0"},
      {"default_weight", "1001"},       {"default_weight", ""},          {"default_max_weight", "-5"},
      {"default_max_weight", "0"},      {"default_interface_rate", "1.5"}, {"default_interface_rate", "-1"},
      {"default_interface_rate", "99999999999"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // Without this the set of the previous case would still stand and the new preferences would be
    // ignored.
    ClearBandwidthDefaults();
    ResetUnits();
    auto base = Load(std::string("(policy :preferences (:") + c.key + " (\"" + c.value + "\")))");
    EXPECT_EQ(1000, Units().m_defaults[0]);
    EXPECT_EQ(10, Units().m_defaults[1]);
    EXPECT_EQ(192000, Units().m_defaults[2]);
    NxSet *saved = Saved(*base);
    EXPECT_EQ(c.value, Pref(saved, c.key));  // the set keeps its text
    nxset_release(saved);
  }
  // A weight is checked against the maximum the same set gives.
  ClearBandwidthDefaults();
  ResetUnits();
  // The maximum 50 is taken, 60 exceeds it and is refused, so the weight stays at 10.
  Load("(policy :preferences (:default_max_weight (50) :default_weight (60)))");
  EXPECT_EQ(50, Units().m_defaults[0]);
  EXPECT_EQ(10, Units().m_defaults[1]);
  // An unknown unit leaves bytes per second.
  ClearBandwidthDefaults();
  Load("(policy :preferences (:rate_units (furlongs)))");
  EXPECT_EQ("Bps", std::string(Units().m_unitName));
  EXPECT_EQ("furlongs", std::string(GetAttrString(GetBandwidthDefaults(), "rate_units")));
}

TEST_F(QDDefaultsTest, ReplacingTheSetUpdatesTheSettings) {
  Load("(policy)");
  // The reference keeps the set alive across the call. After its release the store still returns
  // this same pointer, so it holds the set itself and not a copy.
  NxSet *page = nxset_addref(ParseSet("(\"\" :default_max_weight (200) :default_weight (15) "
                                      ":default_interface_rate (1000) :rate_units (Mbps))"));
  ReplaceBandwidthDefaults(page);
  nxset_release(page);
  EXPECT_EQ(page, GetBandwidthDefaults());
  EXPECT_EQ(15, Units().m_defaults[1]);
  EXPECT_EQ("Mbps", std::string(Units().m_unitName));
  EXPECT_EQ(8, Units().m_divisor);
  // Nothing is loaded here, so the 15 can come just from the replaced set.
  CQDRuleBase base("new");
  base.InsertNewRule(0, 0);
  EXPECT_EQ(15, base.GetRootLevel()->GetQDRule(0)->m_weight);
  NxSet *saved = Saved(base);
  EXPECT_EQ("15", Pref(saved, "default_weight"));
  nxset_release(saved);
}

}  // namespace
