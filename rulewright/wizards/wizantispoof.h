// The gateway's anti-spoofing wizard: one page per interface asks what lies
// behind it (the internet, one network, or several networks behind further
// gateways). For the last answer the page makes (or reuses) the group of
// networks named "NetsBehind" + the interface's address and runs the
// network-group wizard on it as a nested step.
#pragma once

#include "common/nxwiz.h"

class CNxObject;

class CWizGatewayAntispoofTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizGatewayAntispoofTab)
public:
  CWizGatewayAntispoofTab(const char *address, const char *officialName);
  ~CWizGatewayAntispoofTab() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;
  BOOL OnWizardFinish() override;

  CString m_address;
  CString m_officialName;

private:
  // The interface entry of the working set with the page's address (the
  // first one), or null.
  NxSet *Interface() const;
  // Defines the networks behind the interface: 0 to move on, -1 to stay.
  LRESULT DefineNetworksBehind();
  // Removes the group this page made in this run, if any.
  void RemoveMadeGroup();

  NxSet *m_menu = nullptr;       // the page's copy of the setup's `ifmenu`
  CNxObject *m_madeGroup = nullptr;  // made by this page in this run
};
