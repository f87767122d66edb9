// The Traffic Control page of Policy > Properties on the bundled policy:
// the weight order it insists on, what OK does to the bandwidth defaults,
// the rate units and the bandwidth rule base, and what Cancel leaves.
#include <gtest/gtest.h>

#include <string>

#include "bandwidth/model/qddefaults.h"
#include "bandwidth/model/cmdefaults.h"
#include "bandwidth/propqdpage.h"
#include "nxset/nxsetio.h"
#include "platform/qt/cdc.h"
#include "rules/editorhost.h"
#include "rules/model/ruletab.h"
#include "rules/rulesview.h"
#include "shell/rulewright.h"
#include "rules/model/rateunits.h"
#include "rules/rulesdoc.h"
#include "tests/rulewright/props/propsfixture.h"

namespace {

class TrafficControlPage : public PropsTest {
protected:
  void SetUp() override
  {
    PropsTest::SetUp();
    ASSERT_TRUE(StartLocal());
    g_bBandwidthPolicy = 1;
  }
  static std::string Defaults()
  {
    const char *text = nxset_to_string(nullptr, 0, GetBandwidthDefaults());
    return text ? text : "";
  }
  static std::string Default(const char *key) { return GetAttrString(GetBandwidthDefaults(), NxAtom(key)); }
  CRateUnitSettings &Units() { return app->GetRateUnits(); }
  // Opens the sheet on the Traffic Control page; step runs there.
  void OnPage(std::function<void(NxDialogDriver &)> step)
  {
    RunSheet([&](NxDialogDriver &d) {
      SelectPage(d, RW_TRAFFIC_CONTROL_PAGE);
      step(d);
    });
  }
};

TEST_F(TrafficControlPage, TheMaximumWeightMayNotFallBelowTheDefault)
{
  boxes.Answer(IDOK);
  int stayed = -1, moved = -1, focus = 0;
  OnPage([&](NxDialogDriver &d) {
    int page = d.Sheet()->GetActiveIndex();
    d.Type(IDC_QD_DEFAULT_WEIGHT, "20");
    d.Type(IDC_QD_MAX_WEIGHT, "10");
    d.SelectTab(0);
    stayed = d.Sheet()->GetActiveIndex() == page;
    focus = d.FocusId();
    d.Type(IDC_QD_MAX_WEIGHT, "20");
    d.SelectTab(0);
    moved = d.Sheet()->GetActiveIndex() == 0;
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(stayed, 1);
  EXPECT_EQ(focus, IDC_QD_DEFAULT_WEIGHT);
  EXPECT_EQ(moved, 1) << "equal weights pass";
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Default weight cannot exceed Maximum weight.");
}

// A weight below 1 is refused at the page with its range, so what the page
// saves and the weight new rules take never disagree; a good weight is
// saved with the bandwidth rules and read again after a restart.
TEST_F(TrafficControlPage, AWeightBelowOneIsRefusedWithItsRange)
{
  const std::string before = Default("default_weight");
  const int inForce = Units().m_defaults[1];
  struct Case {
    const char *weight, *maximum;  // null: as shown
    int focus;
  } cases[] = {{"0", nullptr, IDC_QD_DEFAULT_WEIGHT}, {"0", "0", IDC_QD_MAX_WEIGHT}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.weight) + "/" + (c.maximum ? c.maximum : "-"));
    std::string maximum;
    bool stayed = false;
    int focus = 0;
    boxes.Answer(IDOK);
    OnPage([&](NxDialogDriver &d) {
      d.Type(IDC_QD_DEFAULT_WEIGHT, c.weight);
      if (c.maximum)
        d.Type(IDC_QD_MAX_WEIGHT, c.maximum);
      maximum = d.Text(IDC_QD_MAX_WEIGHT).GetString();
      d.Click(IDOK);
      stayed = d.IsOpen();
      focus = d.FocusId();
      if (stayed)
        d.Click(IDCANCEL);
    });
    std::string range = c.focus == IDC_QD_MAX_WEIGHT ? "2147483647" : maximum;
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Error: Value Should be between 1 and " + range + ".");
    boxes.Clear();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(Default("default_weight"), before);
    EXPECT_EQ(Units().m_defaults[1], inForce);
  }
  OnPage([](NxDialogDriver &d) {
    d.Type(IDC_QD_DEFAULT_WEIGHT, "1");
    d.Click(IDOK);
  });
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(Default("default_weight"), "1");
  EXPECT_EQ(Units().m_defaults[1], 1);
  ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
  app.reset();
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(Default("default_weight"), "1");
  EXPECT_EQ(Units().m_defaults[1], 1);
}

TEST_F(TrafficControlPage, OkTakesTheUnitAndMarksTheBandwidthRulesChanged)
{
  CNxRulesDoc *doc = app->GetRulesDoc();
  doc->SetModifiedFlag(1, 0);
  std::string unitShown, unitBefore = std::string(Units().m_unitName);
  OnPage([&](NxDialogDriver &d) {
    unitShown = d.Text(IDC_QD_RATE_UNITS).GetString();
    d.Select(IDC_QD_RATE_UNITS, 1);  // Kbps
    d.Type(IDC_QD_DEFAULT_WEIGHT, "7");
    d.Click(IDOK);
  });
  EXPECT_EQ(unitShown, unitBefore) << "the unit in force is shown";
  EXPECT_EQ(Default("rate_units"), "Kbps");
  EXPECT_EQ(Default("default_weight"), "7");
  EXPECT_EQ(std::string(Units().m_unitName), "Kbps");
  EXPECT_EQ(Units().m_multiplier, 1024);
  EXPECT_EQ(Units().m_divisor, 8);
  EXPECT_EQ(Units().m_defaults[1], 7);
  EXPECT_EQ(doc->GetModifiedFlag(1), 1) << "the defaults are saved with the bandwidth rule base";

  // An OK that changes nothing marks nothing; nor does one without the right to write bandwidth rules.
  doc->SetModifiedFlag(1, 0);
  OnPage([](NxDialogDriver &d) { d.Click(IDOK); });
  EXPECT_EQ(doc->GetModifiedFlag(1), 0);
  app->GetStore()->SetPermissions(app->GetStore()->GetPermissions() & ~DWORD(RW_PERM_BANDWIDTH_WRITE));
  OnPage([](NxDialogDriver &d) {
    d.Select(IDC_QD_RATE_UNITS, 4);  // Mbps
    d.Click(IDOK);
  });
  EXPECT_EQ(std::string(Units().m_unitName), "Mbps");
  EXPECT_EQ(doc->GetModifiedFlag(1), 0);
}

// Every row of the rules shown is laid out again, so that its rates are
// drawn in the new unit.
TEST_F(TrafficControlPage, OkLaysTheRowsOutAgain)
{
  auto *view = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  ASSERT_NE(view, nullptr);
  if (!view->GetRuleBase())
    view->SetRuleBase(app->GetRulesDoc()->GetSelected(0));
  {
    CDC dc;
    ASSERT_TRUE(NxCreateImageDC(dc, 1200, 400, RGB(255, 255, 255)));
    view->NxDrawInto(&dc);
  }
  CRuleBaseTab *tab = app->GetRulesDoc()->GetSelected(0)->GetTab(0);
  ASSERT_GT(tab->GetRuleCount(), 0);
  auto measured = [&] {
    int n = 0;
    for (int row = 0; row < tab->GetRuleCount(); ++row)
      if (RuleRowLayout *layout = tab->GetRule(row)->GetRowLayout())
        n += layout->entry[RuleRowLayout::kMeasured] && !layout->entry[RuleRowLayout::kNeedsLayout];
    return n;
  };
  ASSERT_EQ(measured(), tab->GetRuleCount()) << "drawn rows are measured";
  OnPage([](NxDialogDriver &d) { d.Click(IDCANCEL); });
  EXPECT_EQ(measured(), tab->GetRuleCount()) << "Cancel changes nothing";
  OnPage([](NxDialogDriver &d) {
    d.Select(IDC_QD_RATE_UNITS, 3);
    d.Click(IDOK);
  });
  EXPECT_EQ(measured(), 0);
}

TEST_F(TrafficControlPage, CancelChangesNothing)
{
  std::string before = Defaults();
  CString unit = Units().m_unitName;
  OnPage([](NxDialogDriver &d) {
    d.Select(IDC_QD_RATE_UNITS, 5);
    d.Type(IDC_QD_DEFAULT_WEIGHT, "3");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(Defaults(), before);
  EXPECT_EQ(Units().m_unitName, unit);
}

// The compression defaults the start-up read go with OK as the page's own
// copy, unchanged; Cancel leaves the set in force.
TEST_F(TrafficControlPage, OkHandsOverTheCompressionDefaultsUnchanged)
{
  NxSet *before = GetCompressionDefaults();
  ASSERT_NE(before, nullptr) << "the bundled compression rule base has its preferences";
  const char *text = nxset_to_string(nullptr, 0, before);
  const std::string beforeText = text ? text : "";
  nxset_addref(before);
  OnPage([](NxDialogDriver &d) { d.Click(IDCANCEL); });
  EXPECT_EQ(GetCompressionDefaults(), before);
  OnPage([](NxDialogDriver &d) { d.Click(IDOK); });
  NxSet *after = GetCompressionDefaults();
  EXPECT_NE(after, before) << "the page's copy is in force";
  text = nxset_to_string(nullptr, 0, after);
  EXPECT_EQ(text ? text : "", beforeText);
  nxset_release(before);
}

TEST_F(TrafficControlPage, AnUnlistedInterfaceRateIsKept)
{
  SyncBandwidthDefaults();
  SetAttrString(GetBandwidthDefaults(), NxAtom("default_interface_rate"), "1000000");
  std::string shown;
  int rows = 0;
  OnPage([&](NxDialogDriver &d) {
    shown = d.Text(IDC_QD_INTERFACE_RATE).GetString();
    rows = static_cast<CComboBox *>(d.Item(IDC_QD_INTERFACE_RATE))->GetCount();
    d.Click(IDOK);
  });
  EXPECT_EQ(shown, "1000000 Bps");
  EXPECT_EQ(rows, 11);
  EXPECT_EQ(Default("default_interface_rate"), "1000000");
  EXPECT_EQ(Units().m_defaults[2], 1000000);
  // Another row replaces it.
  OnPage([](NxDialogDriver &d) {
    d.Select(IDC_QD_INTERFACE_RATE, 3);
    d.Click(IDOK);
  });
  EXPECT_EQ(Default("default_interface_rate"), "192000");
  std::string t1;
  OnPage([&](NxDialogDriver &d) {
    t1 = d.Text(IDC_QD_INTERFACE_RATE).GetString();
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(t1, "T1(1.536 Mbps)");
}

}  // namespace
