// Removing a gateway must not widen a bandwidth rule to every gateway: a
// gateway whose targets are all a rule's Install On cell holds, at any level
// of the rule tree, is reported as an only target, as for security rules.
#include <gtest/gtest.h>

#include "common/nxiftarget.h"
#include "rules/objrefs.h"
#include "tests/rulewright/bandwidth/model/qdfixture.h"

namespace {

// The editor's rule bases as the where-used scan sees them: one bandwidth
// rule base, selected.
class OneBandwidthBase : public CRuleBaseSource {
public:
  explicit OneBandwidthBase(CRuleBase *base) : m_base(base) {}
  int GetRuleBaseCount(int kind) override { return kind == 1 ? 1 : 0; }
  CRuleBase *GetRuleBaseAt(int kind, int index) override { return kind == 1 && index == 0 ? m_base : nullptr; }
  CRuleBase *GetSelectedRuleBase(int kind) override { return kind == 1 ? m_base : nullptr; }

private:
  CRuleBase *m_base;
};

class QDOnlyTargetTest : public BandwidthStoreTest {
protected:
  // Puts a target of gateway (its whole self, or its first interface) in rule's Install On cell.
  void Put(CQDRule *rule, const char *gateway, bool wholeGateway)
  {
    CNxObject *object = Net(gateway);
    ASSERT_NE(object, nullptr) << gateway;
    NxSet *entry = object->GetSet()->Find(NxAtom("if-0"));
    ASSERT_NE(entry, nullptr);
    rule->GetCell(QDRULE_INSTALL)
        ->Add(wholeGateway ? new CInterfaceTargetObj(object, "", "", NXIF_EITHERBOUND, "")
                           : new CInterfaceTargetObj(object, GetAttrString(entry, "officialname"),
                                                     GetAttrString(entry, "uid"), NXIF_INBOUND, ""));
  }
  unsigned Flags(CRuleBase *base, const char *gateway)
  {
    OneBandwidthBase source(base);
    return FindObjectReferences(&source, Net(gateway), nullptr, 1, nullptr, 0);
  }
};

TEST_F(QDOnlyTargetTest, AGatewayAloneInAnInstallOnCellAtAnyLevelIsAnOnlyTarget)
{
  // Office and its sub-rule Mail are each installed on an interface of corp-gw alone.
  std::unique_ptr<CQDRuleBase> base = LoadFixture("##Standard");
  CQDRule *office = base->GetRootLevel()->GetQDRule(0);
  ASSERT_NE(office->GetSubRules(), nullptr);
  CQDRule *mail = office->GetSubRules()->GetQDRule(0);
  ASSERT_STREQ(mail->GetName(), "Mail");
  EXPECT_TRUE(Flags(base.get(), "corp-gw") & NXREF_ONLY_TARGET);
  EXPECT_FALSE(Flags(base.get(), "branch-gw") & NXREF_ONLY_TARGET) << "no cell names it";

  // Beside another gateway at the root level: the sub-rule still holds it alone.
  Put(office, "branch-gw", true);
  EXPECT_TRUE(Flags(base.get(), "corp-gw") & NXREF_ONLY_TARGET);

  // Beside another gateway in every cell: each cell keeps a target.
  Put(mail, "branch-gw", false);
  EXPECT_FALSE(Flags(base.get(), "corp-gw") & NXREF_ONLY_TARGET);
  EXPECT_FALSE(Flags(base.get(), "branch-gw") & NXREF_ONLY_TARGET);

  // Two targets of one gateway are still that gateway alone.
  CQDRule *defaultRule = base->GetRootLevel()->GetQDRule(1);
  Put(defaultRule, "branch-gw", true);
  Put(defaultRule, "branch-gw", false);
  EXPECT_TRUE(Flags(base.get(), "branch-gw") & NXREF_ONLY_TARGET);
}

}  // namespace
