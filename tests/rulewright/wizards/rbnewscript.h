// Script steps the rule-base wizard tests share: File New filled in for a
// security rule base, and a question page answered No.
#pragma once

#include "platform/test/dialogscript.h"
#include "shell/res/rwpolicyres.h"
#include "wizards/rbpages.h"

// The New dialog: a security rule base named `name`, made with `helper`
// (IDC_HELPER_WIZARD or IDC_HELPER_TEMPLATE).
inline void ExpectNewSecurityRuleBase(NxDialogScript &script, const char *name, int helper)
{
  script.Expect(IDD_NEW_POLICY, [name, helper](NxDialogDriver &d) {
    d.Type(IDC_NEW_POLICY_NAME, name);
    d.Click(IDC_POLICY_KIND_SECURITY);
    d.Click(helper);
    d.Click(IDOK);
  });
}

// A question page answered No, then Finish (or Next where the page leads on).
inline void AnswerNo(NxDialogDriver &d)
{
  d.Click(IDC_RBWIZ_NO);
  d.Finish();
}
