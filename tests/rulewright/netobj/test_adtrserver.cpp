// Automatic address translation from the NAT tab to the server: a host
// given static translation gets its automatic rules in the document, and
// the objects sent to the server carry its settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "netobj/res/rwhostres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "rules/model/adtrrules.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

class AdtrServer : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override {
    EditorServerFixture::SetUp();
    if (HasFatalFailure()) return;
    ServePolicyAndConnect();
  }
};

TEST_F(AdtrServer, StaticTranslationOfAHostGivesItsRulesAndIsSent) {
  CNxObjectCategory *nets = GetObjectStore()->GetCategory(NXCAT_NETOBJ);
  CNxObject *web = nets->Lookup("web-srv");
  ASSERT_NE(web, nullptr);
  NxDialogScript script;
  script.Expect("Workstation Properties", [](NxDialogDriver &d) {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      if (d.Sheet()->GetPage(i)->GetCaption() == "NAT") d.SelectTab(i);
    d.Click(IDC_NAT_ADD_RULE);
    d.Select(IDC_NAT_METHOD, 0);
    d.Type(IDC_NAT_ADDRESS, "203.0.113.10");
    d.Click(IDOK);
  });
  // What a rule cell's Edit does around the sheet: the object leaves its
  // category while the sheet runs, and after OK it is marked changed, saved
  // and reported to the document.
  nets->Remove(web, nullptr);
  int result = web->Edit();
  ASSERT_TRUE(result == 3 || result == 4) << result << ": translation settings changed";
  web->MarkModified();
  ASSERT_TRUE(web->SaveToServer());
  nets->Add(web, nullptr);
  CNxRulesDoc *doc = app->GetRulesDoc();
  doc->OnObjectEdited(result, web);
  CRuleBaseTab *adtr = doc->GetSelected(0)->GetTab(1);
  std::vector<std::string> comments;
  bool shown = false;
  for (int r = 0; r < adtr->GetRuleCount(); ++r) {
    CNxRuleAdTr *rule = static_cast<CNxRuleAdTr *>(adtr->GetRule(r));
    if (!rule->IsAutomatic()) continue;
    comments.push_back(rule->GetComment().GetString());
    CRuleCell *translated = rule->GetCell(NXADTR_SRC_TRANSLATED);
    if (translated->GetCount() && translated->IsShowValidAddress() && translated->GetAt(0) == web) shown = true;
  }
  ASSERT_EQ(2u, comments.size());
  EXPECT_EQ("Automatic rule (see the network object data).", comments[0]);
  EXPECT_TRUE(shown);
  // The name the translated cell shows, as the grid asks for it.
  ValidAddrName(web->GetSet());
  EXPECT_STREQ("web-srv (Valid Address)", GetAttrString(web->GetSet(), NxAtom("valid_addr_name")));
  ASSERT_EQ("ok", server->Command("clear-requests"));
  ASSERT_TRUE(GetObjectStore()->SendConfObjects());
  std::vector<NxSet *> sent = Requests("send-conf-objects");
  ASSERT_FALSE(sent.empty());
  std::string text;
  for (NxSet *s : sent) {
    text += nxset_to_string(nullptr, 0, s);
    nxset_release(s);
  }
  EXPECT_NE(std::string::npos, text.find("add_adtr_rule (true)"));
  EXPECT_NE(std::string::npos, text.find("valid_ipaddr (203.0.113.10)"));
}

}  // namespace
