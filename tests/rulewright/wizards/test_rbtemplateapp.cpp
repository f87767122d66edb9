// A new security rule base from the bundled plain template, through the
// editor as it starts on the bundled policy: New with the template choice
// and a typed name, and the command without a menu item.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "platform/qt/listctrl.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "wizards/rbchooser.h"

namespace {

class TemplateApp : public AppFixture {
protected:
  CNxObjectStore *Store() { return app->GetStore(); }
  // The chooser's rows as "name|description", then OK on the first.
  static void ChooseFirst(NxDialogDriver &d, std::vector<std::string> &rows)
  {
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_RBWIZ_TEMPLATES));
    for (int i = 0; list && i < list->GetItemCount(); ++i)
      rows.push_back(std::string(list->GetItemText(i, 0)) + "|" + std::string(list->GetItemText(i, 1)));
    d.Click(IDOK);
  }
};

TEST_F(TemplateApp, NewFromThePlainTemplateTakesTheTypedNameAndKeepsItsObjects)
{
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  std::vector<std::string> rows;
  NxDialogScript script;
  script.Expect(IDD_NEW_POLICY, [&](NxDialogDriver &d) {
    d.Type(IDC_NEW_POLICY_NAME, "Branch");
    d.Click(IDC_POLICY_KIND_SECURITY);
    d.Click(IDC_HELPER_TEMPLATE);
    d.Click(IDOK);
  });
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(rows, (std::vector<std::string>{"Standard|Web out, nothing in"}));
  std::vector<std::string> names = RuleBaseNames(0);
  EXPECT_NE(std::find(names.begin(), names.end(), "Branch"), names.end());
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Branch");
  // The template's two objects stay, still to be completed; the others go.
  for (const char *kept : {"wizard-gw", "wizard-net"}) {
    CNxObject *object = Store()->FindObject(kept);
    ASSERT_NE(object, nullptr) << kept;
    EXPECT_TRUE(object->GetFlags() & NXOBJ_WIZARD) << kept;
  }
  EXPECT_EQ(Store()->FindObject("wizard-host"), nullptr);
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(0));
}

TEST_F(TemplateApp, TheTemplateCommandNumbersTheTemplatesName)
{
  ASSERT_TRUE(StartLocal());
  Store()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.UpdateState(32901).enabled);
  std::vector<std::string> rows;
  {
    NxDialogScript script;
    script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) { ChooseFirst(d, rows); });
    ASSERT_TRUE(driver.Command(32901));
  }
  // The bundled policy has a Standard already.
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Standard1");
  // Changes not saved: No to the save question ends the command.
  boxes.Answer(IDNO);
  ASSERT_TRUE(driver.Command(32901));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind("Importing a rule base from template", 0), 0u) << boxes.Shown()[0].text;
  EXPECT_EQ(app->GetRulesDoc()->GetSelectedRuleBaseName(0), "Standard1");
  // Without the template permission the command is off.
  Store()->SetPermissions(0x7fffffff & ~0x40000);
  EXPECT_FALSE(driver.UpdateState(32901).enabled);
}

}  // namespace
