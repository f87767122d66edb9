// Bandwidth Action Properties driven as the user drives it: the nine
// relations between guarantees and limits, the checks of OK and their
// messages, the rate units, and what a plain OK keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bandwidth/qdactiondlg.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/sliderctrl.h"
#include "platform/test/dialogscript.h"
#include "tests/rulewright/bandwidth/model/qdfixture.h"

namespace {

// These tests run the modal action dialog over one rule, type into its fields, press OK, and check
// the message box, the focus and the values written to the rule. Run covers the common path: it
// builds a fresh dialog from the rule, scripts the input, and cancels if OK was refused, so
// IDCANCEL means refusal. Tests that inspect controls or the dialog's own members script it
// themselves. The rule and the rate unit are shared within a test, so the table tests reset them
// for each case and queue an answer before each expected box.
class QDActionDlgTest : public BandwidthStoreTest {
protected:
  CQDRule rule{nullptr, 0};

  void SetUp() override
  {
    BandwidthStoreTest::SetUp();
    if (HasFatalFailure())
      return;
    // Qt needs its application object before any widget is created.
    NxQtEnsureApplication();
    store.SetPermissions(0xFFFFFFFF);
    // OK accepts only weights from 1 to 1000, so the rule starts with a valid one; otherwise tests
    // of other fields could be refused over the weight.
    rule.m_weight = 10;
    // The one gateway that runs the VPN bandwidth module.
    SetAttrString(Net("corp-gw")->GetSet(), "quaydam", "installed");
  }
  // An accepted OK writes to the rule, so each table case starts again from here: a valid weight
  // and zero for each rate, which the dialog treats as not set.
  void ResetRule()
  {
    rule.m_weight = 10;
    rule.m_limit = rule.m_guarantee = rule.m_connectionLimit = rule.m_connectionGuarantee = 0;
    rule.m_guaranteeAllotment = rule.m_admission = 0;
    rule.m_peerGateway = rule.m_minimum = "";
  }
  void UseUnit(const char *name)
  {
    // The name has to be set first, because SelectUnit takes no argument and works from the
    // settings as they stand.
    host.GetRateUnits().m_unitName = name;
    host.GetRateUnits().SelectUnit();
  }
  // Types the fields (id, text) and clicks OK once; the dialog's result.
  int Run(const std::vector<std::pair<int, std::string>> &fields, bool *stayedOpen = nullptr, int *focus = nullptr,
          CQDActionDlg *dlgOut = nullptr)
  {
    CQDActionDlg local(&rule);
    CQDActionDlg &dlg = dlgOut ? *dlgOut : local;
    NxDialogScript script;
    // The steps are queued before DoModal, which blocks until the dialog closes.
    script.Expect(IDD_QD_ACTION, [&](NxDialogDriver &d) {
      for (const auto &[id, text] : fields)
        d.Type(id, text.c_str());
      d.Click(IDOK);
      // Open state and focus are read before the Cancel below, which would destroy both answers.
      if (stayedOpen)
        *stayedOpen = d.IsOpen();
      if (focus)
        *focus = d.FocusId();
      // A refused OK leaves the dialog up; Cancel lets DoModal return and keeps a failing case
      // from hanging the test.
      if (d.IsOpen())
        d.Click(IDCANCEL);
    });
    return int(dlg.DoModal());
  }
  std::string OnlyBox()
  {
    // This check does not stop the function, so the empty case is handled again before the last
    // box is read.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    return boxes.Shown().empty() ? "" : boxes.Shown().back().text;
  }
};

struct RelationCase {
  const char *what;
  std::vector<std::pair<int, std::string>> fields;
  std::string message;  // empty: OK succeeds
};

TEST_F(QDActionDlgTest, EachRelationAloneIsOneLineAndTwoAddTheHint)
{
  const std::string more = " must be greater than ";
  // The budget label ends in a space that belongs to the expected text, giving two spaces before
  // "must" and one before the full stop.
  const std::string pcg = "Per Connection Guarantee", pcl = "Per Connection Limit",
                    budget = "Total budget for Per Connection Guarantee ", trg = "Total Rule Guarantee",
                    trl = "Total Rule Limit";
  // Each case breaks just the relations it names. In 7 the budget is 10 x 10 = 100, above the
  // total guarantee of 50, while the per-connection 10 stays below it. A connection count of 0
  // gives no budget, which keeps the budget relations out of cases 1, 3 and 4. These also show
  // that relations are reported before the rule that guarantee and count must be set together. In
  // 2 the budget for one connection falls short of the fractional 100.5.
  const RelationCase cases[] = {
      {"1", {{IDC_QDA_CONN_GUARANTEE, "100"}, {IDC_QDA_CONN_COUNT, "0"}, {IDC_QDA_CONN_LIMIT, "50"}},
       pcl + more + pcg + ".\n"},
      {"2", {{IDC_QDA_CONN_GUARANTEE, "100.5"}, {IDC_QDA_CONN_COUNT, "1"}}, budget + more + pcg + ".\n"},
      {"3", {{IDC_QDA_CONN_GUARANTEE, "100"}, {IDC_QDA_CONN_COUNT, "0"}, {IDC_QDA_GUARANTEE, "50"}},
       trg + more + pcg + ".\n"},
      {"4", {{IDC_QDA_CONN_GUARANTEE, "100"}, {IDC_QDA_CONN_COUNT, "0"}, {IDC_QDA_LIMIT, "50"}},
       trl + more + pcg + ".\n"},
      {"5", {{IDC_QDA_CONN_LIMIT, "100"}, {IDC_QDA_GUARANTEE, "50"}}, trg + more + pcl + ".\n"},
      {"6", {{IDC_QDA_CONN_LIMIT, "100"}, {IDC_QDA_LIMIT, "50"}}, trl + more + pcl + ".\n"},
      {"7", {{IDC_QDA_CONN_GUARANTEE, "10"}, {IDC_QDA_CONN_COUNT, "10"}, {IDC_QDA_GUARANTEE, "50"}},
       trg + more + budget + ".\n"},
      {"8", {{IDC_QDA_CONN_GUARANTEE, "10"}, {IDC_QDA_CONN_COUNT, "10"}, {IDC_QDA_LIMIT, "50"}},
       trl + more + budget + ".\n"},
      {"9", {{IDC_QDA_GUARANTEE, "100"}, {IDC_QDA_LIMIT, "50"}}, trl + more + trg + ".\n"},
      {"1 and 4",
       {{IDC_QDA_CONN_GUARANTEE, "100"}, {IDC_QDA_CONN_COUNT, "0"}, {IDC_QDA_CONN_LIMIT, "50"}, {IDC_QDA_LIMIT, "50"}},
       pcl + more + pcg + ".\n" + trl + more + pcg + ".\n" + "\n See help for additional information."},
      {"zero limits are none",
       {{IDC_QDA_CONN_GUARANTEE, "10"}, {IDC_QDA_CONN_COUNT, "10"}, {IDC_QDA_GUARANTEE, "200"}},
       ""},
  };
  for (const RelationCase &c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    ResetRule();
    // An answer is queued only where a box is expected; the passing case has to finish without
    // one.
    if (!c.message.empty())
      boxes.Answer(IDOK);
    bool open = false;
    int result = Run(c.fields, &open);
    if (c.message.empty()) {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(boxes.Shown().empty());
      // The budget is stored as guarantee times connections: 10 x 10 = 100. Both limits were left
      // at 0, and a limit of 0 is not compared with the guarantees.
      EXPECT_EQ(rule.m_guaranteeAllotment, 100);
      EXPECT_EQ(rule.m_guarantee, 200);
      continue;
    }
    EXPECT_TRUE(open);
    // This is the Cancel from Run, pressed because the refused OK left the dialog open.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(OnlyBox(), c.message);
    EXPECT_EQ(rule.m_connectionGuarantee, 0) << "a refused OK changes nothing";
  }
}

struct OkCase {
  const char *what;
  const char *unit;
  std::vector<std::pair<int, std::string>> fields;
  std::string message;
  // The control that must hold the focus after the refusal, so the user lands on the field to
  // correct.
  int focus;
};

TEST_F(QDActionDlgTest, OkRefusesWithTheFieldsMessageAndFocus)
{
  // The bounds are quoted in the unit in force, so the Mbps case spells out its own range.
  const std::string range = "\n\nValue must be between 0 and 2147483647 Bps";
  // "-0.5" is refused, so the sign is checked before any rounding to 0, and "12x" is not read as
  // 12. Two fields that are valid alone can still give a budget beyond 2147483647, which is
  // reported against the budget field. One Mbps is 131072 Bps, so the largest value is shown as
  // 16384 Mbps and 16385 is too much.
  const OkCase cases[] = {
      {"weight 0", "Bps", {{IDC_QDA_WEIGHT, "0"}}, "Weight has to be a number between 1 and 1000", IDC_QDA_WEIGHT},
      {"weight max+1", "Bps", {{IDC_QDA_WEIGHT, "1001"}}, "Weight has to be a number between 1 and 1000",
       IDC_QDA_WEIGHT},
      {"negative per-connection guarantee", "Bps", {{IDC_QDA_CONN_GUARANTEE, "-1"}},
       "Please enter a correct value for the Per Connection Guarantee" + range, IDC_QDA_CONN_GUARANTEE},
      {"negative total limit", "Bps", {{IDC_QDA_LIMIT, "-5"}},
       "Please enter a correct value for the Total Rule Limit" + range, IDC_QDA_LIMIT},
      {"negative per-connection limit", "Bps", {{IDC_QDA_CONN_LIMIT, "-0.5"}},
       "Please enter a correct value for the Per Connection Limit" + range, IDC_QDA_CONN_LIMIT},
      {"not a number", "Bps", {{IDC_QDA_GUARANTEE, "12x"}},
       "Please enter a correct value for the Total Rule Guarantee" + range, IDC_QDA_GUARANTEE},
      {"budget beyond the largest, after Enter", "Bps",
       {{IDC_QDA_CONN_GUARANTEE, "2147483647"}, {IDC_QDA_CONN_COUNT, "2147483647"}},
       "Please enter a correct value for the Guarantee Budget" + range, IDC_QDA_BUDGET},
      {"Mbps largest", "Mbps", {{IDC_QDA_LIMIT, "16385"}},
       "Please enter a correct value for the Total Rule Limit\n\nValue must be between 0 and 16384 Mbps", IDC_QDA_LIMIT},
      {"guarantee without connections", "Bps", {{IDC_QDA_CONN_GUARANTEE, "100"}, {IDC_QDA_CONN_COUNT, "0"}},
       "Please set the field values for \"Per Connection Guarantee\" and \"Number of guaranteed connections\", or "
       "leave a zero value in both fields.",
       IDC_QDA_CONN_GUARANTEE},
      {"connections without guarantee", "Bps", {{IDC_QDA_CONN_GUARANTEE, "0"}, {IDC_QDA_CONN_COUNT, "100"}},
       "Please set the field values for \"Per Connection Guarantee\" and \"Number of guaranteed connections\", or "
       "leave a zero value in both fields.",
       IDC_QDA_CONN_GUARANTEE},
  };
  for (const OkCase &c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    // The unit stays set in the host from one case to the next, so it is chosen anew each time.
    UseUnit(c.unit);
    ResetRule();
    boxes.Answer(IDOK);
    bool open = false;
    int focus = 0;
    EXPECT_EQ(Run(c.fields, &open, &focus), IDCANCEL);
    EXPECT_TRUE(open);
    EXPECT_EQ(OnlyBox(), c.message);
    EXPECT_EQ(focus, c.focus);
    // A refused OK must not store the weight even when the weight was the field typed, as with 0
    // and 1001.
    EXPECT_EQ(rule.m_weight, 10);
  }
}

TEST_F(QDActionDlgTest, OkWritesBytesPerSecondInTheUnit)
{
  UseUnit("Kbps");
  ASSERT_EQ(Run({{IDC_QDA_LIMIT, "1"}}), IDOK);
  // One Kbps is 1024 bits, and 1024 / 8 = 128 bytes per second.
  EXPECT_EQ(rule.m_limit, 128);
  // The rule still has the limit of 128 from the first run. The new budget is 2 Kbps x 3 = 768
  // Bps, which would exceed it, so the limit is raised to 100 Kbps, or 12800 Bps, in the same run.
  ASSERT_EQ(Run({{IDC_QDA_CONN_GUARANTEE, "2"}, {IDC_QDA_CONN_COUNT, "3"}, {IDC_QDA_WEIGHT, "77"}, {IDC_QDA_LIMIT, "100"}}), IDOK);
  EXPECT_EQ(rule.m_connectionGuarantee, 256);
  EXPECT_EQ(rule.m_guaranteeAllotment, 768);
  EXPECT_EQ(rule.m_weight, 77);
  EXPECT_EQ(rule.m_limit, 12800);
  EXPECT_TRUE(boxes.Shown().empty());

  // Zero and zero: no guarantee per connection and no budget.
  ASSERT_EQ(Run({{IDC_QDA_CONN_GUARANTEE, "0"}, {IDC_QDA_CONN_COUNT, "0"}}), IDOK);
  // Zero in both fields is the accepted way to drop the guarantee, and it clears the stored budget
  // of 768 as well.
  EXPECT_EQ(rule.m_connectionGuarantee, 0);
  EXPECT_EQ(rule.m_guaranteeAllotment, 0);
}

TEST_F(QDActionDlgTest, APlainOkKeepsEveryStoredValue)
{
  UseUnit("Mbps");
  // These rates have no short form in Mbps: 1000003 Bps is about 7.63. Converting the displayed
  // text back would shift them, so an untouched field must keep its stored bytes. The values rise
  // from 333 through the budget of 1000 to the total limit, so no relation stops OK.
  rule.m_limit = 1000003;
  rule.m_connectionLimit = 999997;
  rule.m_guarantee = 999999;
  rule.m_connectionGuarantee = 333;
  rule.m_guaranteeAllotment = 1000;  // not a multiple: three connections and a rest
  rule.m_admission = 1;
  rule.m_peerGateway = "branch-gw";  // runs no VPN bandwidth module: not offered
  rule.m_minimum = "12345";
  CQDActionDlg dlg(&rule);
  NxDialogScript script;
  script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
    // 1000 / 333 is shown as 3 whole connections. Multiplying back would give 999, yet the stored
    // 1000 has to survive.
    EXPECT_STREQ(d.Text(IDC_QDA_CONN_COUNT), "3");
    EXPECT_STREQ(d.Text(IDC_QDA_LIMIT_UNIT), "Mbps");
    EXPECT_EQ(d.Check(IDC_QDA_ADMISSION), 1);
    EXPECT_EQ(d.Check(IDC_QDA_VPN), 1);
    EXPECT_FALSE(d.Enabled(IDC_QDA_VPN));
    EXPECT_FALSE(d.Enabled(IDC_QDA_PEER));
    EXPECT_FALSE(d.Enabled(IDC_QDA_SLA));
    EXPECT_EQ(d.CurSel(IDC_QDA_PEER), 0) << "Any shown for a gateway not offered";
    d.Click(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(rule.m_limit, 1000003);
  EXPECT_EQ(rule.m_connectionLimit, 999997);
  EXPECT_EQ(rule.m_guarantee, 999999);
  EXPECT_EQ(rule.m_connectionGuarantee, 333);
  EXPECT_EQ(rule.m_guaranteeAllotment, 1000);
  EXPECT_STREQ(rule.m_minimum, "12345");
  // Read from the dialog, which outlives DoModal here. The list showed "Any", but the unoffered
  // name must not be replaced by it.
  EXPECT_STREQ(dlg.m_peerGateway, "branch-gw");
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(QDActionDlgTest, APeerGatewayOfferedIsSelectedAndKept)
{
  rule.m_peerGateway = "corp-gw";
  CQDActionDlg dlg(&rule);
  NxDialogScript script;
  script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
    // Entry 0 is "Any", so corp-gw, the one gateway SetUp marks as installed, is entry 1.
    EXPECT_EQ(d.CurSel(IDC_QDA_PEER), 1);
    d.Click(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_STREQ(dlg.m_peerGateway, "corp-gw");
}

TEST_F(QDActionDlgTest, TheWeightFieldAndTrackbarFollowEachOther)
{
  CQDActionDlg dlg(&rule);
  NxDialogScript script;
  script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
    auto *bar = static_cast<CSliderCtrl *>(d.Item(IDC_QDA_WEIGHT_BAR));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPos(), 10);
    EXPECT_EQ(bar->GetRangeMax(), 1000);
    d.DragThumb(IDC_QDA_WEIGHT_BAR, 500);
    // The drag may land a step or two from 500, so the text is compared with the position actually
    // reached.
    EXPECT_NEAR(bar->GetPos(), 500, 2);
    EXPECT_EQ(std::string(d.Text(IDC_QDA_WEIGHT)), std::to_string(bar->GetPos()));
    d.Type(IDC_QDA_WEIGHT, "5000");
    // Typing beyond the range stops the trackbar at its maximum of 1000.
    EXPECT_EQ(bar->GetPos(), 1000);
    d.Type(IDC_QDA_WEIGHT, "");
    // An emptied field is filled with the lowest weight, 1, and the trackbar follows.
    EXPECT_STREQ(d.Text(IDC_QDA_WEIGHT), "1");
    EXPECT_EQ(bar->GetPos(), 1);
    // A valid weight is typed last, so that OK passes and the final value is the one stored.
    d.Type(IDC_QDA_WEIGHT, "250");
    d.Click(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(rule.m_weight, 250);
}

TEST_F(QDActionDlgTest, WithoutTheBandwidthWriteBitOnlyCancelIsEnabled)
{
  // Only the 0x400 bit is cleared, so the disabled controls can be put down to that one
  // permission.
  store.SetPermissions(0xFFFFFFFF & ~0x400u);
  CQDActionDlg dlg(&rule);
  NxDialogScript script;
  script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
    // OK is in the list with the input fields, so nothing can be stored and Cancel is the way out.
    for (int id : std::initializer_list<int>{IDC_QDA_WEIGHT_BAR, IDC_QDA_WEIGHT, IDC_QDA_CONN_GUARANTEE, IDC_QDA_CONN_COUNT, IDC_QDA_ADMISSION,
                   IDC_QDA_GUARANTEE, IDC_QDA_CONN_LIMIT, IDC_QDA_LIMIT, int(IDOK)})
      EXPECT_FALSE(d.Enabled(id)) << id;
    EXPECT_TRUE(d.Enabled(IDCANCEL));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(rule.m_weight, 10);
}

}  // namespace
