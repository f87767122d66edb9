// The bundled policy's security rule bases, read over the store that the
// bundled object files give: every cell names an object that exists, and a
// rule base written out reads back to the same text.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/rulemodelhost.h"
#include "rules/model/ruletab.h"

namespace {

CNxObjectStore *g_policyStore = nullptr;

std::string PolicyPath(const char *file) { return std::string(NX_FIXTURES) + "/../../policy/" + file; }

std::string Text(NxSet *set) {
  const char *text = nxset_to_string(nullptr, 0, set);
  return text ? text : "";
}

class BundledPolicyRules : public ::testing::Test {
protected:
  NxScriptedMessageBoxes boxes;  // loading the bundled policy shows nothing
  std::unique_ptr<CNxObjectStore> store = std::make_unique<CNxObjectStore>();
  CRuleModelHost host;

  void SetUp() override {
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    g_policyStore = store.get();
    NxSetAppHooks({[] { return g_policyStore; }, nullptr, nullptr, nullptr});
    NxSetRuleModelHost(&host);
    store->SetLocalFolder(PolicyPath("").c_str());
    ASSERT_EQ(1, store->Load(0x1, 0, 1));
  }
  void TearDown() override {
    CNxRuleBase::ClearClipboards();
    NxSetRuleModelHost(nullptr);
    store.reset();
    NxSetAppHooks({});
    g_policyStore = nullptr;
  }
};

TEST_F(BundledPolicyRules, EveryRuleBaseResolvesAndRoundTrips) {
  // Read as the editor reads its local rule file: a cell names an object
  // of the store by its bare name.
  FILE *f = fopen(PolicyPath("rules.nxs").c_str(), "r");
  ASSERT_NE(f, nullptr);
  NxSet *rules = nxset_addref(nxset_read(f, store->GetDefinitions()));
  fclose(f);
  ASSERT_NE(rules, nullptr);

  int bases = 0;
  NxAtom key("rule-base");
  for (int i = 0; i < rules->Count(); ++i) {
    if (!(rules->KeyAt(i) == key)) continue;
    NxSet *entry = rules->ValueAt(i);
    CNxRuleBase base(entry->Name().Text());
    ASSERT_EQ(1, base.LoadFromSet(entry, 0)) << entry->Name().Text();
    ++bases;
    CNxRuleTab *tab = base.GetSecurityTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_GT(tab->GetRuleCount(), 0) << entry->Name().Text();
    for (int r = 0; r < tab->GetRuleCount(); ++r)
      for (int c = NXRULE_SRC; c <= NXRULE_TIME; ++c) {
        CRuleCell *cell = tab->GetRule(r)->GetCell(c);
        for (int k = 0; cell && k < cell->GetCount(); ++k)
          EXPECT_FALSE(cell->IsMissingAt(k)) << entry->Name().Text() << " rule " << r << " cell " << c;
      }

    NxSet *written = nxset_addref(base.SaveToSet());
    CNxRuleBase again(entry->Name().Text());
    ASSERT_EQ(1, again.LoadFromSet(written, 1));
    NxSet *rewritten = nxset_addref(again.SaveToSet());
    EXPECT_EQ(Text(written), Text(rewritten)) << entry->Name().Text();
    nxset_release(rewritten);
    nxset_release(written);
  }
  EXPECT_GT(bases, 0);
  nxset_release(rules);
}

}  // namespace
