// The time object sheet through the object's Edit: the name's length, the
// three ranges, and what the Days page stores and shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxkeyobj.h"
#include "objdlg/res/rwtimeres.h"
#include "objdlg/timeobj.h"
#include "tests/rulewright/objdlg/srvfixture.h"

namespace {

using Row = std::vector<std::string>;

// Each test makes an object from policy text, opens its sheet with EditObject and then reads the
// object's set to see what was stored. The step lambda runs while the sheet is open; the number
// compared afterwards is the sheet's result, 2 in the tests that leave it with Cancel.
class TimeObjectTest : public ServiceSheetFixture {
protected:
  void SetUp() override
  {
    ServiceSheetFixture::SetUp();
    RwRegisterTimeObjectEditor();
  }
  CNxObject *Time(const std::string &text) { return Make(RUNTIME_CLASS(CNxTimeObj), text, NXCAT_TIMEOBJ); }
  // Collects the names of the list's entries in stored order, so comparisons with a Row check
  // order too. An absent key gives the same empty Row as an empty list; a test that must tell them
  // apart also calls Find.
  static Row List(CNxObject *object, const char *key)
  {
    Row out;
    NxSet *list = object->GetSet()->Find(NxAtom(key));
    for (int i = 0; list && i < list->Count(); ++i)
      out.push_back(list->ValueAt(i)->Name().Text());
    return out;
  }
  static bool Checked(NxDialogDriver &d, int id) { return d.Item(id)->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED; }
  static bool Enabled(NxDialogDriver &d, int id) { return d.Item(id)->IsWindowEnabled(); }
  static const char *kCaption;
};
const char *TimeObjectTest::kCaption = "Time object Properties";

TEST_F(TimeObjectTest, TheNameMayHaveElevenCharactersAtMost)
{
  CNxObject *time = Time("(lunch :type (time) :from_hour1 (12) :from_minute1 (00) :to_hour1 (13) :to_minute1 (00))");
  // One answer is enough, because only the first of the two OKs below brings up a message.
  boxes.Answer(IDOK);
  EXPECT_EQ(EditObject(time, kCaption,
                       [](NxDialogDriver &d) {
                         // Hour 12 and minute 00 are stored apart and shown joined in one field.
                         EXPECT_EQ(d.Text(IDC_TIME_FROM1), "12:00");
                         // The refusal must leave the sheet open, or the second name could not be
                         // typed into it.
                         d.Type(IDC_TIME_NAME, "lunch-break1");  // 12
                         d.Click(IDOK);
                         d.Type(IDC_TIME_NAME, "lunch-break");  // 11
                         d.Click(IDOK);
                       }),
            0);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Time Object name can not be over 11 characters.");
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONERROR));
  EXPECT_STREQ(time->GetName(), "lunch-break");
}

TEST_F(TimeObjectTest, ARangeNeedsBothEndsAndAStartBeforeItsEnd)
{
  CNxObject *time = Time("(shift :type (time) :color (red))");
  struct Case {
    const char *what;
    // The second pair also rules out comparing the times as text: "17:00" sorts before "9:30", yet
    // 17 hours is later than 9.
    const char *from2, *to2;
  } refused[] = {{"a start only", "9:00", ""}, {"an end before the start", "17:00", "9:30"}};
  for (const Case &c : refused) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    boxes.Answer(IDOK);
    bool stayed = false;
    EXPECT_EQ(EditObject(time, kCaption,
                         [&](NxDialogDriver &d) {
                           d.Type(IDC_TIME_FROM2, c.from2);
                           d.Type(IDC_TIME_TO2, c.to2);
                           d.Click(IDOK);
                           // Read before the Cancel, which closes the sheet and would hide whether
                           // OK had been refused.
                           stayed = d.IsOpen();
                           d.Click(IDCANCEL);
                         }),
              2);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The object began without a second range, so an absent key shows that the refused OK stored
    // nothing.
    EXPECT_EQ(Attr(time, "from_hour2"), "<absent>");
  }
  boxes.Clear();
  EXPECT_EQ(EditObject(time, kCaption,
                       [](NxDialogDriver &d) {
                         d.Type(IDC_TIME_FROM2, "9:00");
                         d.Type(IDC_TIME_TO2, "17:30");
                         d.Click(IDOK);
                       }),
            1);
  // "9:00" is split at the colon: the hour keeps its single digit, while the minute keeps both.
  EXPECT_EQ(Attr(time, "from_hour2"), "9");
  EXPECT_EQ(Attr(time, "from_minute2"), "00");
  EXPECT_EQ(Attr(time, "to_hour2"), "17");
  EXPECT_EQ(Attr(time, "to_minute2"), "30");
}

TEST_F(TimeObjectTest, DaysOfTheMonthAreStoredAsTwoCharactersAndTheMonthByItsShortName)
{
  // "1" without its blank, as some stored policies have it, is day 1 too.
  CNxObject *time = Time("(paydays :type (time) :color (red) :days_specification (\"by day in month\")"
                         " :day_of_month (: (\"1\") : (\"15\")) :month (: (dec)))");
  // Each flag starts at the opposite of its expected value, so a step that never ran fails the
  // test.
  bool day1 = false, day15 = false, day2 = true, weekEnabled = true, dayEnabled = false;
  std::string month;
  EXPECT_EQ(EditObject(time, kCaption,
                       [&](NxDialogDriver &d) {
                         d.SelectTab(1);
                         // Day n has the id IDC_TIME_DAY_FIRST + n - 1, so day 15 is at + 14.
                         day1 = Checked(d, IDC_TIME_DAY_FIRST);
                         day2 = Checked(d, IDC_TIME_DAY_FIRST + 1);
                         day15 = Checked(d, IDC_TIME_DAY_FIRST + 14);
                         dayEnabled = Enabled(d, IDC_TIME_DAY_FIRST);
                         weekEnabled = Enabled(d, IDC_TIME_MONDAY);
                         month = d.Text(IDC_TIME_MONTH).GetString();
                         // A click toggles the day: 15 was checked from the stored list, 10 was
                         // not.
                         d.Click(IDC_TIME_DAY_FIRST + 14);  // 15 off
                         d.Click(IDC_TIME_DAY_FIRST + 9);   // 10 on
                         // Index 0 is Any, so a month's index equals its number.
                         d.Select(IDC_TIME_MONTH, 3);       // March
                         d.Click(IDOK);
                       }),
            1);
  EXPECT_TRUE(day1);
  EXPECT_FALSE(day2);
  EXPECT_TRUE(day15);
  EXPECT_TRUE(dayEnabled);
  EXPECT_FALSE(weekEnabled);
  EXPECT_EQ(month, "December");
  // Day 1 was read as "1" but is written back padded to " 1"; 15 is gone and 10 follows in day
  // order.
  EXPECT_EQ(List(time, "day_of_month"), (Row{" 1", "10"}));
  EXPECT_EQ(List(time, "month"), Row{"Mar"});

  EXPECT_EQ(EditObject(time, kCaption,
                       [](NxDialogDriver &d) {
                         d.SelectTab(1);
                         d.Select(IDC_TIME_MONTH, 0);  // Any
                         d.Click(IDOK);
                       }),
            1);
  // An empty Row alone would also fit a missing key; the next check shows that Any keeps "month"
  // as an empty list.
  EXPECT_EQ(List(time, "month"), Row{});
  ASSERT_NE(time->GetSet()->Find(NxAtom("month")), nullptr);
}

TEST_F(TimeObjectTest, WeekdaysSurviveSwitchingToNone)
{
  CNxObject *time = Time("(weekend :type (time) :color (red) :days_specification (\"by day in week\")"
                         " :day_of_week (: (Sat) : (Sun)))");
  bool weekBefore = false, weekAfter = true, monthAfterSwitch = false;
  EXPECT_EQ(EditObject(time, kCaption,
                       [&](NxDialogDriver &d) {
                         d.SelectTab(1);
                         // Weekday ids run from Monday, so + 5 is Saturday.
                         weekBefore = Enabled(d, IDC_TIME_MONDAY + 5);
                         // Monday is checked while the weekdays are still enabled; the later
                         // switches disable them.
                         d.Click(IDC_TIME_MONDAY);  // Monday on
                         d.Click(IDC_TIME_DAYS_MONTH);
                         monthAfterSwitch = Enabled(d, IDC_TIME_MONTH);
                         d.Click(IDC_TIME_DAYS_NONE);
                         weekAfter = Enabled(d, IDC_TIME_MONDAY + 5);
                         d.Click(IDOK);
                       }),
            1);
  EXPECT_TRUE(weekBefore);
  EXPECT_TRUE(monthAfterSwitch);
  EXPECT_FALSE(weekAfter);
  EXPECT_EQ(Attr(time, "days_specification"), "none");
  // The days outlive the switch to "none", and the added Monday comes first, in week order rather
  // than click order.
  EXPECT_EQ(List(time, "day_of_week"), (Row{"Mon", "Sat", "Sun"}));
}

TEST_F(TimeObjectTest, WithoutWritePermissionNothingCanBeChanged)
{
  // Clears the single bit 0x40000 and leaves all others set, before the sheet opens and reads its
  // state.
  store.SetPermissions(0xFFFFFFFF & ~0x40000u);
  // With this specification the weekdays are enabled in an editable object, so finding them
  // disabled below comes from the permission and not from the chosen kind of days.
  CNxObject *time = Time("(night :type (time) :days_specification (\"by day in week\"))");
  bool name = true, week = true, radio = true;
  EXPECT_EQ(EditObject(time, kCaption,
                       [&](NxDialogDriver &d) {
                         name = Enabled(d, IDC_TIME_NAME);
                         d.SelectTab(1);
                         week = Enabled(d, IDC_TIME_MONDAY);
                         radio = Enabled(d, IDC_TIME_DAYS_NONE);
                         d.Click(IDCANCEL);
                       }),
            2);
  EXPECT_FALSE(name);
  EXPECT_FALSE(week);
  EXPECT_FALSE(radio);
}

}  // namespace
