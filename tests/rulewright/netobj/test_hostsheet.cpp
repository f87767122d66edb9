// The workstation sheet's conditional tabs: the rule objects, the tab rules
// over the thirteen condition values, and the re-building of the tab row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "netobj/hostsheet.h"
#include "netobj/res/rwhostres.h"
#include "platform/core/strtable.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"

namespace {

// A page that carries one conditional tab's rule and nothing else.
class CHostRuleTab : public CHostPropertyPage {
public:
  CHostRuleTab(int tab, IHostSheet *owner) : CHostPropertyPage(kHostTabRules[tab].templateId, owner), m_tab(tab) {}
  void SetupConditions() override { ApplyHostTabRule(this, m_tab); }
  int GetTab() const { return m_tab; }

private:
  int m_tab;
};

const char *const kTabNames[HOSTTAB_COUNT] = {"Interfaces", "SNMP", "NAT", "Certificates",
                                              "VPN", "Authentication", "Account Units"};

// A sheet with a first page added explicitly and the seven conditional tabs
// registered in the editor's order.
struct HostSheet {
  CNxPropertySheetHost sheet{"Workstation Properties", nullptr, 0, 0};
  CNxPropertyPage general{IDD_HOST_GENERAL};
  std::vector<std::unique_ptr<CHostRuleTab>> tabs;
  HostSheet()
  {
    for (int t = 0; t < HOSTTAB_COUNT; ++t)
      tabs.push_back(std::make_unique<CHostRuleTab>(t, &sheet));
    sheet.AddPage(&general);
  }
  void Values(std::initializer_list<int> trueOnes)
  {
    for (int i = 0; i < HOST_CONDITION_COUNT; ++i)
      sheet.SetConditionValue(i, 0);
    for (int v : trueOnes)
      sheet.SetConditionValue(v, 1);
  }
  // The tab row after the first page, by names.
  std::string Row()
  {
    std::string row;
    for (int i = 1; i < sheet.GetPageCount(); ++i) {
      CHostRuleTab *tab = dynamic_cast<CHostRuleTab *>(sheet.GetPage(i));
      row += (row.empty() ? "" : ",") + std::string(tab ? kTabNames[tab->GetTab()] : "?");
    }
    return row;
  }
};

class HostSheetTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxQtEnsureApplication();
    RwAddHostResources();
  }
};

TEST(HostConditionTerms, TermsStopAtTheFirstIndexOutsideTheValues)
{
  std::unique_ptr<CHostPageTerm> term(MakeConditionTerm(4, 6, 13, 5, -1));
  EXPECT_EQ(term->GetAt(0), 4);
  EXPECT_EQ(term->GetAt(1), 6);
  EXPECT_EQ(term->GetAt(2), 13);  // not read: the slot stays unused
  EXPECT_EQ(term->GetLast(), 1);
  int values[HOST_CONDITION_COUNT] = {};
  values[4] = 1;
  EXPECT_FALSE(term->Holds(values));
  values[6] = 1;
  EXPECT_TRUE(term->Holds(values));

  // The first index is stored even when it is no value; such a term never holds.
  std::unique_ptr<CHostPageTerm> odd(MakeConditionTerm(20, 1, -1));
  EXPECT_EQ(odd->GetAt(0), 20);
  EXPECT_EQ(odd->GetAt(1), 1);
  EXPECT_EQ(odd->GetLast(), 1);
  for (int &v : values)
    v = 1;
  EXPECT_FALSE(odd->Holds(values));

  // Thirteen indexes at most.
  std::unique_ptr<CHostPageTerm> full(MakeConditionTerm(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, -1));
  EXPECT_EQ(full->GetLast(), 12);
  EXPECT_EQ(full->GetAt(12), 12);
}

TEST(HostConditionTerms, ConditionsCopyTheirTermsAndCountThem)
{
  CHostPageCondition undefined;
  EXPECT_EQ(undefined.GetTermCount(), -1);
  CHostPageCondition empty(static_cast<CHostPageTerm *>(nullptr));
  EXPECT_EQ(empty.GetTermCount(), 0);
  EXPECT_EQ(empty.CopyTerm(0), nullptr);

  CHostPageCondition two(MakeConditionTerm(1, -1), MakeConditionTerm(8, 9, -1), static_cast<CHostPageTerm *>(nullptr));
  EXPECT_EQ(two.GetTermCount(), 2);
  CHostPageCondition copy(two);
  two.Reset();  // the copy has terms of its own
  EXPECT_EQ(two.GetTermCount(), 0);
  ASSERT_EQ(copy.GetTermCount(), 2);
  std::unique_ptr<CHostPageTerm> second(copy.CopyTerm(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetAt(1), 9);
  copy = copy;  // self-assignment keeps the terms
  EXPECT_EQ(copy.GetTermCount(), 2);
  int values[HOST_CONDITION_COUNT] = {};
  values[8] = 1;
  EXPECT_FALSE(copy.AnyTermHolds(values));
  values[9] = 1;
  EXPECT_TRUE(copy.AnyTermHolds(values));
}

// Which conditional tabs show, by the values that are true. Written from the
// tabs' rules in words, not from the rule table.
TEST_F(HostSheetTest, TabRowByTheConditionValues)
{
  struct Case {
    std::initializer_list<int> values;
    const char *row;
  } cases[] = {
      {{}, "Interfaces,NAT,VPN"},
      {{1}, "Interfaces,VPN"},
      {{2}, "Interfaces,NAT,VPN"},
      {{3}, "Interfaces,NAT,VPN"},
      {{1, 2}, "Interfaces,VPN"},
      {{1, 2, 3}, "Interfaces"},  // all three kinds unavailable: no VPN
      {{4}, "Interfaces,NAT,VPN,Authentication"},
      {{5}, "Interfaces,NAT,VPN"},
      {{6}, "Interfaces,NAT,VPN"},
      {{4, 6}, "Interfaces,NAT,Certificates,VPN,Authentication"},
      {{5, 6}, "Interfaces,NAT,Certificates,VPN"},
      {{7}, "Interfaces,SNMP,NAT,VPN"},
      {{8}, ""},
      {{7, 8}, ""},
      {{9}, "Interfaces"},
      {{7, 9}, "Interfaces,SNMP"},
      {{10}, "Interfaces,NAT,VPN"},
      {{4, 10}, "Interfaces,NAT,VPN,Authentication,Account Units"},
      {{4, 6, 7, 10, 11}, "Interfaces,SNMP,NAT"},  // a cluster member
      {{11}, "Interfaces,NAT"},
      {{12}, "Interfaces,NAT,VPN"},
      {{1, 4, 5, 6, 10}, "Interfaces,VPN"},
      {{4, 5, 6, 7, 10, 12}, "Interfaces,SNMP,NAT,Certificates,VPN,Authentication,Account Units"},
  };
  for (const Case &c : cases) {
    HostSheet h;
    h.Values(c.values);
    h.sheet.UpdatePages();
    std::string trace;
    for (int v : c.values)
      trace += std::to_string(v) + " ";
    EXPECT_EQ(h.Row(), c.row) << "values " << trace;
    EXPECT_EQ(h.sheet.GetPage(0), &h.general);
    // Every shown page edits the sheet's set.
    for (int i = 1; i < h.sheet.GetPageCount(); ++i)
      EXPECT_EQ(static_cast<CNxPropertyPage *>(h.sheet.GetPage(i))->set, h.sheet.set);
  }
}

TEST_F(HostSheetTest, ANewlyShownTabTakesItsPlaceAndAnUnchangedRowIsLeftAlone)
{
  HostSheet h;
  h.Values({4});
  h.sheet.UpdatePages();
  ASSERT_EQ(h.Row(), "Interfaces,NAT,VPN,Authentication");
  int removals = h.sheet.m_removals, additions = h.sheet.m_additions;

  // The Third Party value changes no tab's visibility: nothing is taken off.
  h.sheet.SetConditionValue(HOSTCOND_THIRD_PARTY, 1);
  h.sheet.UpdatePages();
  h.sheet.SetConditionValue(HOSTCOND_MANAGEMENT, 1);
  h.sheet.UpdatePages();
  EXPECT_EQ(h.sheet.m_removals, removals);
  EXPECT_EQ(h.sheet.m_additions, additions);

  // Internal shows Certificates in its registration place, not at the end.
  h.sheet.SetConditionValue(HOSTCOND_INTERNAL, 1);
  h.sheet.UpdatePages();
  EXPECT_EQ(h.Row(), "Interfaces,NAT,Certificates,VPN,Authentication");
  EXPECT_EQ(h.sheet.m_removals, removals + 4);
  EXPECT_EQ(h.sheet.m_additions, additions + 5);
}

TEST_F(HostSheetTest, PagesWithoutOwnerOrConditionsAreNeverMoved)
{
  CNxPropertySheetHost sheet("Workstation Properties", nullptr, 0, 0);
  CHostRuleTab owned(HOSTTAB_SNMP, &sheet);
  CHostRuleTab ownerless(HOSTTAB_SNMP, nullptr);  // never registers
  sheet.AddPage(&ownerless);
  EXPECT_EQ(sheet.GetRegisteredCount(), 1);
  sheet.UpdatePages();  // SNMP is off by default: the owned one stays out
  ASSERT_EQ(sheet.GetPageCount(), 1);
  EXPECT_EQ(sheet.GetPage(0), &ownerless);
  EXPECT_FALSE(ownerless.AreConditionsEnabled());
  int values[HOST_CONDITION_COUNT] = {};
  values[HOSTCOND_VLAN_MODE] = 1;
  EXPECT_TRUE(ownerless.EvaluateConditions(values));

  // Rules cannot be changed while conditions are off.
  ownerless.SetShowByDefault(0);
  ownerless.SetExcludeCondition(HostConditionFromText("8"));
  EXPECT_TRUE(ownerless.EvaluateConditions(values));
  EXPECT_FALSE(owned.EvaluateConditions(values));

  // Switching them off later shows the page whatever the values.
  owned.EnableConditions(0);
  EXPECT_TRUE(owned.EvaluateConditions(values));
}

TEST_F(HostSheetTest, RegistrationsStopAtTwentyAndTheInitialPageIsBounded)
{
  CNxPropertySheetHost sheet("Workstation Properties", nullptr, 0, 0);
  std::vector<std::unique_ptr<CHostRuleTab>> tabs;
  for (int i = 0; i < 22; ++i)
    tabs.push_back(std::make_unique<CHostRuleTab>(HOSTTAB_INTERFACES, &sheet));
  EXPECT_EQ(sheet.GetRegisteredCount(), 20);
  sheet.UpdatePages();
  EXPECT_EQ(sheet.GetPageCount(), 20);  // the two late ones are not governed by the sheet

  HostSheet h;
  h.sheet.UpdatePages();
  ASSERT_EQ(h.sheet.GetPageCount(), 4);
  h.sheet.SetInitialPage(0);
  EXPECT_EQ(h.sheet.GetInitialPage(), 0);
  h.sheet.SetInitialPage(4);
  EXPECT_EQ(h.sheet.GetInitialPage(), 0);
  h.sheet.SetInitialPage(-1);
  EXPECT_EQ(h.sheet.GetInitialPage(), 0);
  h.sheet.SetInitialPage(3);
  EXPECT_EQ(h.sheet.GetInitialPage(), 3);
  h.sheet.ResetConditionState();
  EXPECT_EQ(h.sheet.GetInitialPage(), 0);
  EXPECT_EQ(h.sheet.GetRegisteredCount(), 0);
}

TEST_F(HostSheetTest, TheOpenSheetStartsOnTheInitialPageAndRebuildsItsTabs)
{
  HostSheet h;
  h.Values({7});
  h.sheet.UpdatePages();
  h.sheet.SetInitialPage(2);
  NxDialogScript script;
  script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Sheet()->GetActiveIndex(), 2);
    EXPECT_EQ(d.Sheet()->GetActivePage(), h.tabs[HOSTTAB_SNMP].get());
    d.SelectTab(3);
    HWND nat = h.tabs[HOSTTAB_NAT]->m_hWnd;
    EXPECT_NE(nat, nullptr);
    // A value that changes nothing keeps every window.
    h.sheet.SetConditionValue(HOSTCOND_LDAP, 1);
    h.sheet.UpdatePages();
    EXPECT_EQ(h.tabs[HOSTTAB_NAT]->m_hWnd, nat);
    // VLAN mode takes every conditional tab off.
    h.sheet.SetConditionValue(HOSTCOND_VLAN_MODE, 1);
    h.sheet.UpdatePages();
    EXPECT_EQ(d.Sheet()->GetPageCount(), 1);
    EXPECT_EQ(h.tabs[HOSTTAB_NAT]->m_hWnd, nullptr);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(h.sheet.DoModal(), IDCANCEL);
}

}  // namespace
