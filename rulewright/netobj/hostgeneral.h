// The General tabs of network objects: the shared base that warns when a
// changed address duplicates another object's, and the workstation sheet's
// General tab, which edits the machine's identity, location, type, modules
// and cluster membership and owns the condition values that decide which
// other tabs the sheet shows.
#pragma once

class CHostNetObjDlgInterfacesTab;

#include "common/nxcolor.h"
#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "netobj/hostsheet.h"

class CNxObjectCategory;
class CNxDataExchange;
class CHostNetObjDlgEncryptionMethodsTab;
class CHostCertificateTab;

class CNetObjGeneralPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CNetObjGeneralPage)
public:
  explicit CNetObjGeneralPage(UINT templateId, UINT captionId = 0);

  // Called by each derived page at the end of its exchange: loading
  // remembers the address and netmask, saving warns about duplicates.
  void CheckAddressChange(CDataExchange *dx, NxSet *set);
  // 61811 / 61812 when another object has the same address (and netmask);
  // No fails the exchange.
  virtual void WarnDuplicateAddress(CDataExchange *dx, NxSet *set);
  virtual void WarnDuplicateNetwork(CDataExchange *dx, NxSet *set);

  CString m_loadedNetmask;
  CString m_loadedAddress;
  int m_netmaskChanged = 0;
  int m_addressChanged = 0;
};

class CHostNetObjDlgGeneralTab : public CNetObjGeneralPage {
  DECLARE_DYNCREATE(CHostNetObjDlgGeneralTab)
public:
  CHostNetObjDlgGeneralTab();
  CHostNetObjDlgGeneralTab(CNxObjectCategory *category, CNxPropertySheetHost *sheet,
                           CHostNetObjDlgEncryptionMethodsTab *vpnTab, CHostCertificateTab *certificatesTab,
                           CHostNetObjDlgInterfacesTab *interfacesTab);

  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  BOOL OnApply() override;

  void OnGetAddress();
  void OnFirewallModule();
  void OnTypeChanged();
  void OnLocationExternal();
  void OnLocationInternal();
  void OnClusterMember();
  void OnManagementStation();
  void OnVersionChanged();
  void OnBandwidthModule();
  void OnGetVersion();
  void OnThirdPartyDevice();
  void OnClusterDropDown();

  // The rules the handlers share.
  void ApplyLocationRule();
  // fromExchange: run as the page loads or saves, not on the person's
  // choice; the stored modules then stand as they are.
  void ApplyVersionRule(bool fromExchange = false);
  void ApplyMembershipRule(bool fromExchange);
  void UpdateClusterMemberControls();
  void RemoveCertificates();
  void RemoveIkeMatchingCriteria();
  void ClearMemberSettings();
  // Before joining a cluster drops the key managers: whether rules naming
  // the machine as their peer let it (asked), or none does.
  bool ConfirmPeerKeysRemoval();
  void SetDefaultAuthenticationSchemes();

  CWritePermissionPolicy m_policy;
  CString m_loadedName;
  // Whether the location radios are greyed because the location rule held
  // a machine without modules external; other rules (the membership's,
  // VLAN mode's) grey them too, and those the location rule leaves alone.
  bool m_locationHeldExternal = false;
  // Whether the machine was stored as a cluster member: its own settings
  // are then kept as stored; only joining a cluster here clears them.
  bool m_storedMember = false;
  bool m_storedMemberRead = false;
  CButton m_bandwidthBox;
  CComboBox m_versionCombo;
  CNxColorCombobox m_colorCombo;
  CNxObjCombobox m_clusterCombo;

private:
  // The sheet sees this tab as a page that is always shown and never moved.
  class AlwaysShown : public IHostPageConditions {
  public:
    explicit AlwaysShown(CPropertyPage *page) : m_page(page) {}
    void ActivateConditions() override {}
    int EvaluateConditions(const int *) override { return 1; }
    int AreConditionsEnabled() override { return 0; }
    CPropertyPage *GetPage() override { return m_page; }

  private:
    CPropertyPage *m_page;
  };

  int Checked(int id);
  void SetChecked(int id, int state);
  void Enable(int id, bool enable);
  void Show(int id, bool show);
  CString VersionText();
  // The cluster combo's query, by the bandwidth box.
  const char *ClusterQuery();
  void SetCondition(int index, int value);
  void UpdatePages();
  void Repaint();
  int AskCertificateRemoval();

  CNxObjectCategory *m_category = nullptr;
  CNxPropertySheetHost *m_sheet = nullptr;
  // Shows the VPN tab's notes and domain controls for the machine's kind.
  void ShowVpnControls();

  CHostNetObjDlgEncryptionMethodsTab *m_vpnTab = nullptr;
  CHostCertificateTab *m_certificatesTab = nullptr;
  CHostNetObjDlgInterfacesTab *m_interfacesTab = nullptr;
  AlwaysShown m_conditions{this};

  DECLARE_MESSAGE_MAP()
};

// Whether the editor is in the application mode (VLAN 1024, routers 259).
int RwIsAppMode(unsigned mode);

// When the set has no authentication schemes: "115" and the five scheme names.
void NxSetDefaultAuthenticationSchemes(NxSet *set);
// Whether an interface entry limits its valid addresses to something that
// can stand for an encryption domain (not Any, Others or No Security Policy).
int HostInterfacesHaveValidAddresses(CNxObjectCategory *interfaces);
