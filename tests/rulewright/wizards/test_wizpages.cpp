// The object wizards' pages, each run through its wizard as the object
// managers run it: what the administrator types, what reaches the object or
// which message stops the page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/res/rwwizres.h"

namespace {

// Opens wizard pages on objects built from set texts, types and clicks as a user would, and checks
// the messages and the attributes that result. Run is the common path: it makes the object's
// wizard action, hands the page to the caller's step and returns 1 for a finished run or 2 for a
// cancelled one. Answers to message boxes are queued before the run, since the boxes come up
// inside it. The table test takes a new object for each case, while the service group test keeps
// two groups over several runs to see what pages remember.
class WizardPages : public WizardFixture {
protected:
  // Runs the object's wizard (home page as asked) with the script's step;
  // the run's result.
  int Run(CNxObject *object, std::function<void(NxDialogDriver &)> step, int home = 0, const char *kind = nullptr)
  {
    auto action = Action(object, kind);
    EXPECT_NE(action, nullptr);
    // -1 is neither finished nor cancelled, so the caller's own check on the result fails as well.
    if (!action) return -1;
    action->m_withHomePage = home;
    NxDialogScript script;
    script.Expect("Machine Wizard", step);
    int result = action->RunWizard(nullptr, 1);
    // Shows that the wizard window did open and took the step.
    EXPECT_EQ(0u, script.Remaining());
    return result;
  }
  std::vector<std::string> Shown()
  {
    std::vector<std::string> texts;
    for (auto &box : boxes.Shown()) texts.push_back(box.text);
    return texts;
  }
  static std::vector<std::string> List(NxSet *set, const char *key) { return Elements(set->Find(NxAtom(key))); }
};

// A case types its input, presses Finish and expects either a finished run with the given
// attributes, or a message after which the page is still open.
TEST_F(WizardPages, WhatIsTypedAndWhatStopsThePage)
{
  struct Case {
    const char *what;
    const char *object;  // a set text
    const char *kind;
    std::function<void(NxDialogDriver &)> input;
    std::vector<int> answers;            // to the boxes, in turn
    // Compared as prefixes, so an empty string accepts any text but still demands that a box was
    // shown.
    std::vector<std::string> messages;   // the boxes' texts (prefixes)
    bool finished;                       // false: the page stays and the run is cancelled
    std::vector<std::pair<std::string, std::string>> attributes;  // afterwards
  } cases[] = {
      {"machine: Get without a name", "(m1 :type (host))", nullptr,
       [](NxDialogDriver &d) {
         d.Type(IDC_WIZ_NAME, "");
         d.Click(IDC_WIZ_IP_GET);
         // The name is put back and an address given, so that Finish succeeds after the failed
         // Get.
         d.Type(IDC_WIZ_NAME, "m1");
         d.Type(IDC_WIZ_IP, "192.0.2.7");
       },
       {IDOK}, {"Get failed because no name was specified "}, true, {{"ipaddr", "192.0.2.7"}}},
      {"machine: address required", "(m1 :type (host))", nullptr, [](NxDialogDriver &d) { d.Type(IDC_WIZ_IP, ""); },
       {IDOK}, {""}, false, {}},
      {"network: host bits corrected", "(n1 :type (network))", nullptr,
       [](NxDialogDriver &d) {
         d.Type(IDC_WIZ_NET_ADDRESS, "10.1.1.1");
         d.Type(IDC_WIZ_NET_MASK, "255.255.255.0");
       },
       {IDYES}, {"Tunvara & Nexora expects you"}, true, {{"ipaddr", "10.1.1.0"}, {"netmask", "255.255.255.0"}}},
      {"network: odd mask kept, then corrected", "(n1 :type (network))", nullptr,
       [](NxDialogDriver &d) {
         d.Type(IDC_WIZ_NET_ADDRESS, "10.1.1.0");
         d.Type(IDC_WIZ_NET_MASK, "255.0.255.0");
       },
       {IDYES, IDYES}, {"Warning: Net Mask is invalid", "Tunvara & Nexora expects you"}, true,
       {{"ipaddr", "10.0.1.0"}, {"netmask", "255.0.255.0"}}},
      {"network: correction refused", "(n1 :type (network))", nullptr,
       [](NxDialogDriver &d) {
         // The same input as in the first network case; No leaves the page open with nothing
         // corrected.
         d.Type(IDC_WIZ_NET_ADDRESS, "10.1.1.1");
         d.Type(IDC_WIZ_NET_MASK, "255.255.255.0");
       },
       {IDNO}, {"Tunvara & Nexora expects you"}, false, {}},
      {"weekdays in the week's order", "(t1 :type (time) :day_of_week (: (Wed)))", "days",
       [](NxDialogDriver &d) {
         // The day boxes have consecutive ids from Monday on. Wednesday starts ticked, so this
         // click clears it; Sunday is clicked before Monday, yet the list comes out as "Mon Sun".
         d.Click(IDC_WIZ_MONDAY + 2);  // Wednesday off
         d.Click(IDC_WIZ_MONDAY + 6);  // Sunday
         d.Click(IDC_WIZ_MONDAY);      // Monday
       },
       {}, {}, true, {{"day_of_week", "Mon Sun"}}},
      {"hours: a reversed range", "(t1 :type (time))", nullptr,
       [](NxDialogDriver &d) {
         d.Type(IDC_WIZ_HOURS_FROM1, "18:00");
         d.Type(IDC_WIZ_HOURS_TO1, "08:00");
       },
       {IDOK}, {""}, false, {}},
      {"hours: a range", "(t1 :type (time))", nullptr,
       [](NxDialogDriver &d) {
         // A time is stored as two plain numbers: 8:30 becomes from_hour1 8 and from_minute1 30.
         d.Type(IDC_WIZ_HOURS_FROM1, "8:30");
         d.Type(IDC_WIZ_HOURS_TO1, "17:15");
       },
       {}, {}, true, {{"from_hour1", "8"}, {"from_minute1", "30"}, {"to_hour1", "17"}, {"to_minute1", "15"}}},
      {"hours: a name longer than a time object takes", "(t1 :type (time))", nullptr,
       [](NxDialogDriver &d) {
         // Twelve characters, one over the limit; the hours-of-11 case below has exactly eleven
         // and passes.
         d.Type(IDC_WIZ_NAME, "hours-of-120");
         d.Type(IDC_WIZ_HOURS_FROM1, "8:30");
         d.Type(IDC_WIZ_HOURS_TO1, "17:15");
       },
       {IDOK}, {"Time Object name can not be over 11 characters."}, false, {}},
      {"weekdays: a name longer than a time object takes", "(t1 :type (time))", "days",
       [](NxDialogDriver &d) { d.Type(IDC_WIZ_NAME, "workweek-xyz"); },
       {IDOK}, {"Time Object name can not be over 11 characters."}, false, {}},
      {"hours: the longest name a time object takes", "(hours-of-11 :type (time))", nullptr,
       [](NxDialogDriver &d) {
         d.Type(IDC_WIZ_HOURS_FROM1, "8:30");
         d.Type(IDC_WIZ_HOURS_TO1, "17:15");
       },
       {}, {}, true, {{"from_hour1", "8"}}},
      {"hiding address: the gateway's own", "(h1 :type (host) :valid_ipaddr (192.0.2.9))", "hide",
       [](NxDialogDriver &d) {
         EXPECT_TRUE(d.Enabled(IDC_WIZ_ADTR_VALID));
         d.Click(IDC_WIZ_ADTRHIDE_AUTO);
         EXPECT_FALSE(d.Enabled(IDC_WIZ_ADTR_VALID));
         d.Type(IDC_WIZ_ADTR_VALID, "not checked");
       },
       {}, {}, true, {{"valid_ipaddr", "0.0.0.0"}, {"add_adtr_rule", "true"}}},
      {"static address", "(h1 :type (host))", "adtr",
       [](NxDialogDriver &d) {
         // The box is ticked from the start, which is why add_adtr_rule is true without a click.
         EXPECT_EQ(1, d.Check(IDC_WIZ_ADTR_RULE));
         d.Type(IDC_WIZ_ADTR_VALID, "192.0.2.10");
       },
       {}, {}, true, {{"valid_ipaddr", "192.0.2.10"}, {"add_adtr_rule", "true"}}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // Boxes shown in the case before would otherwise count in this one's messages.
    boxes.Clear();
    for (int a : k.answers) boxes.Answer(a);
    CNxObject *object = WizardObject(k.object);
    int result = Run(
        object,
        [&](NxDialogDriver &d) {
          k.input(d);
          d.Finish();
          // After a successful Finish there is nothing left to cancel.
          if (k.finished) return;
          EXPECT_TRUE(d.IsOpen()) << "the page stays";
          d.Click(IDCANCEL);
        },
        0, k.kind);
    EXPECT_EQ(k.finished ? 1 : 2, result);
    std::vector<std::string> shown = Shown();
    // Stops here on a different count, because the loop below uses one index for both lists.
    ASSERT_EQ(k.messages.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(0u, shown[i].rfind(k.messages[i], 0)) << shown[i];
    for (auto &attr : k.attributes) {
      NxSet *value = object->GetSet()->Find(NxAtom(attr.first.c_str()));
      std::string text;
      // A list is joined with spaces, as in "Mon Sun"; a single value is the set's own name. A
      // missing attribute gives an empty text.
      if (value && value->Count()) {
        for (const std::string &e : Elements(value)) text += (text.empty() ? "" : " ") + e;
      } else if (value) {
        text = value->Name().Text();
      }
      EXPECT_EQ(attr.second, text) << attr.first;
    }
    // Taken out of the store before it is deleted, so the store keeps no pointer to it. Names such
    // as t1 also come back in later cases.
    store.GetCategory(NXCAT_NETOBJ)->Remove(object, nullptr);
    delete object;
  }
}

// Service pages remember a group's first services and ticks from run to run. This holds that
// memory apart for two groups with the same services in opposite order, then clears it.
TEST_F(WizardPages, ServiceGroupsKeepTheirOwnTicksUntilTheReset)
{
  CNxObject *mail = WizardObject("(mailers :type (group) : (smtp) : (http))", NXCAT_SERVOBJ);
  CNxObject *web = WizardObject("(webbers :type (group) : (http) : (smtp))", NXCAT_SERVOBJ);
  // Compares the captions of the visible boxes in order, then clicks the box at that index; a
  // negative index clicks none.
  auto tick = [&](CNxObject *group, int box, std::vector<std::string> expectShown) {
    return Run(group, [&, box](NxDialogDriver &d) {
      std::vector<std::string> captions;
      for (int id : kWizServiceChecks)
        if (d.Visible(id)) captions.push_back(d.Text(id).GetString());
      EXPECT_EQ(expectShown, captions);
      if (box >= 0) d.Click(kWizServiceChecks[box]);
      d.Finish();
    });
  };
  // Nothing ticked: the message, and the page stays.
  boxes.Answer(IDOK);
  EXPECT_EQ(2, Run(mail, [](NxDialogDriver &d) {
              d.Finish();
              EXPECT_TRUE(d.IsOpen());
              d.Click(IDCANCEL);
            }));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(0u, boxes.Shown()[0].text.rfind("Choose at least one service", 0));
  EXPECT_EQ(UINT(MB_OK | MB_ICONSTOP), boxes.Shown()[0].type);
  // Each group its own ticks; the second run of a group offers its first
  // services again, ticked as they were left.
  EXPECT_EQ(1, tick(mail, 0, {"smtp", "http"}));
  // Box 0 is http here but smtp for the mail group, so mixed-up ticks would show.
  EXPECT_EQ(1, tick(web, 0, {"http", "smtp"}));
  // The set now names http alone, yet the next run still offers smtp, ticked, and http, unticked:
  // the page goes by what it remembered, not by the set.
  mail->AssignSet(nxset_addref(ParseSet("(mailers :type (wizard_group) : (http))")));
  EXPECT_EQ(1, Run(mail, [](NxDialogDriver &d) {
              EXPECT_EQ(1, d.Check(kWizServiceChecks[0]));
              EXPECT_EQ(CString("smtp"), d.Text(kWizServiceChecks[0]));
              EXPECT_EQ(0, d.Check(kWizServiceChecks[1]));
              d.Click(IDC_WIZ_SGROUP_ALL);
              // Ticking "all" disables the single boxes, and http gets saved below although its
              // own box was not ticked.
              EXPECT_FALSE(d.Enabled(kWizServiceChecks[1]));
              d.Finish();
            }));
  // The groups' saves write their members as their list entries.
  mail->SaveToServer();
  web->SaveToServer();
  EXPECT_EQ((std::vector<std::string>{"smtp", "http"}), Elements(mail->GetSet())) << "all of the above";
  EXPECT_EQ((std::vector<std::string>{"http"}), Elements(web->GetSet()));
  // After the reset a page takes its group's services as they are.
  NxResetWizardSharedState();
  // The same set as before the second run. With the memory gone, the page shows http alone.
  mail->AssignSet(nxset_addref(ParseSet("(mailers :type (wizard_group) : (http))")));
  EXPECT_EQ(1, tick(mail, 0, {"http"}));
}

}  // namespace
