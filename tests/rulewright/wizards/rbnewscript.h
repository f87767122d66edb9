// Script steps the rule-base wizard tests share: File New filled in for a
// security rule base, and a question page answered No.
#pragma once

#include "netobj/res/rwnetobjres.h"
#include "platform/test/dialogscript.h"
#include "shell/res/rwpolicyres.h"
#include "wizards/rbpages.h"
#include "wizards/res/rwwizres.h"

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

// On the gateway wizard's interfaces page: Add, then the interface's own
// editor (the script step ExpectInterfaceByHand gives) names it.
inline void AddInterfaceByHand(NxDialogDriver &d)
{
  d.Click(IDC_WIZ_IFS_ADD);
}

// The interface editor that Add on the interfaces page opens: one interface
// with a name, an address and a mask, OK.
inline void ExpectInterfaceByHand(NxDialogScript &script, const char *name = "eth0",
                                  const char *address = "198.51.100.1", const char *mask = "255.255.255.0")
{
  script.Expect("Interface Properties", [name, address, mask](NxDialogDriver &d) {
    d.Type(IDC_IFGEN_NAME, name);
    d.Type(IDC_IFGEN_ADDRESS, address);
    d.Type(IDC_IFGEN_NETMASK, mask);
    d.Click(IDOK);
  });
}
