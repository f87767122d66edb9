// Script steps the rule-base wizard tests share: File New filled in for a
// security rule base (and the whole File New of one from the template), a question page answered No, a gateway and
// network the Machine Wizard describes, and guided runs that make those or one host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/nxwiz.h"
#include "netobj/res/rwnetobjres.h"
#include "platform/qt/afxids.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "shell/res/rwpolicyres.h"
#include "wizards/rbchooser.h"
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

// File New of the security rule base `name` from the template, its chooser
// OK'd; false when the command was not taken.
inline bool NewTemplateRuleBase(NxFrameDriver &driver, const char *name)
{
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, name, IDC_HELPER_TEMPLATE);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  bool taken = driver.Command(ID_FILE_NEW);
  EXPECT_EQ(script.Remaining(), 0u);
  return taken;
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

// The rule base wizard told there is no gateway and no host to serve: the
// services page left as it is.
inline void ExpectNoGatewayNoHosts(NxDialogScript &s)
{
  s.Expect("Your gateway", AnswerNo);
  s.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
  s.Expect("Your hosts", AnswerNo);
}

// The Machine Wizard completing the template's gateway wizard-gw: its name
// as the template gave it, the address 192.0.2.77, one interface added by
// hand (the editor it opens is ExpectInterfaceByHand's).
inline void ExpectWizardGwCompleted(NxDialogScript &script)
{
  script.Expect("Machine Wizard", [](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_WIZ_NAME), "wizard-gw");
    d.Next();
    d.Type(IDC_WIZ_IP, "192.0.2.77");
    d.Next();
    AddInterfaceByHand(d);
    d.Finish();
  });
  ExpectInterfaceByHand(script);
}

// The Machine Wizard run twice: the gateway site-gw (198.51.100.10, one
// interface added by hand), then its network site-lan (10.20.0.0/16). When
// named is given, the name each run's home page showed first is added to it;
// beforeNetworkFinish, when given, runs once the network's page is filled in,
// just before its Finish (a test arms the server for the network's save there).
inline void ExpectSiteGatewayAndNetwork(NxDialogScript &script, std::vector<std::string> *named = nullptr,
                                        std::function<void()> beforeNetworkFinish = nullptr)
{
  script.Expect("Machine Wizard", [named](NxDialogDriver &d) {
    if (named)
      named->push_back(d.Text(IDC_WIZ_NAME).GetString());
    d.Type(IDC_WIZ_NAME, "site-gw");
    d.Next();
    d.Type(IDC_WIZ_IP, "198.51.100.10");
    d.Next();
    AddInterfaceByHand(d);
    d.Finish();
  });
  ExpectInterfaceByHand(script);
  script.Expect("Machine Wizard", [named, beforeNetworkFinish](NxDialogDriver &d) {
    if (named)
      named->push_back(d.Text(IDC_WIZ_NAME).GetString());
    d.Type(IDC_WIZ_NAME, "site-lan");
    d.Next();
    d.Type(IDC_WIZ_NET_ADDRESS, "10.20.0.0");
    d.Type(IDC_WIZ_NET_MASK, "255.255.0.0");
    if (beforeNetworkFinish)
      beforeNetworkFinish();
    d.Finish();
  });
}

// The guided wizard's pages from the gateway on: the gateway page passed on,
// the gateway and network the Machine Wizard describes
// (ExpectSiteGatewayAndNetwork), no services, no hosts.
inline void ExpectGuidedGatewayAndNetworkOnly(NxDialogScript &script)
{
  script.Expect("Your gateway", [](NxDialogDriver &d) { d.Finish(); });
  ExpectSiteGatewayAndNetwork(script);
  script.Expect("Your services", [](NxDialogDriver &d) { d.Finish(); });
  script.Expect("Your hosts", AnswerNo);
}

// The guided wizard of a new security rule base `name`: no gateway, mail and
// web with mail from the Internet, one host described by the Machine Wizard
// (its name and address, then on to its end), no other host.
inline void ExpectGuidedRunWithOneHost(NxDialogScript &script, const char *name, const char *host, const char *ip)
{
  ExpectNewSecurityRuleBase(script, name, IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", AnswerNo);
  script.Expect("Your services", [](NxDialogDriver &d) {
    if (d.Check(kRuleWizardOptionChecks[0]) != BST_CHECKED)
      d.Click(kRuleWizardOptionChecks[0]);  // mail
    if (d.Check(kRuleWizardOptionChecks[1]) != BST_CHECKED)
      d.Click(kRuleWizardOptionChecks[1]);  // web
    d.Finish();
  });
  script.Expect("Mail", [](NxDialogDriver &d) {
    d.Click(IDC_RBWIZ_YES);
    d.Finish();
  });
  script.Expect("Your hosts", [](NxDialogDriver &d) {
    d.Click(IDC_RBWIZ_YES);
    d.Finish();
  });
  script.Expect("Machine Wizard", [host, ip](NxDialogDriver &d) {
    d.Type(IDC_WIZ_NAME, host);
    d.Next();
    d.Type(IDC_WIZ_IP, ip);
    for (int step = 0; step < 8 && d.Visible(ID_WIZNEXT); ++step)
      d.Next();
    d.Finish();
  });
  script.Expect("Your hosts", AnswerNo);  // another host: no
}
