// The two pages that only gateway clusters have: the cluster's General tab,
// which also decides whether the Certificates tab is in the sheet, and the
// read-only list of the gateways that name the cluster as theirs.
#pragma once

#include "common/nxcolor.h"
#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "netobj/hostgeneral.h"

class CNxObjectCategory;
class CNxPropertySheet;
class CHostCertificateTab;
class CHostNetObjDlgEncryptionTab;
class CHostNetObjDlgEncryptionMethodsTab;

class CGatewayClusterNetObjDlgGeneralTab : public CNetObjGeneralPage {
  DECLARE_DYNCREATE(CGatewayClusterNetObjDlgGeneralTab)
public:
  CGatewayClusterNetObjDlgGeneralTab();
  // The page uses the category, the sheet and the Certificates tab; the
  // others are kept for the sheet's owner.
  CGatewayClusterNetObjDlgGeneralTab(CNxObjectCategory *category, CNxPropertySheet *sheet,
                                     CHostNetObjDlgEncryptionTab *encryptionTab, CPropertyPage *noFirewallTab,
                                     CPropertyPage *embeddedTab, CHostNetObjDlgEncryptionMethodsTab *vpnTab,
                                     CHostCertificateTab *certificatesTab);

  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;

  void OnGetAddress();
  void OnLocationExternal();
  void OnLocationInternal();
  void OnBandwidthModule();
  // Internal clusters have the Certificates tab, external ones do not.
  void UpdateCertificatesPage();
  // Empty when every member that names this cluster has the bandwidth
  // module (or says nothing about it); else a line per member without it.
  CString CheckMembersHaveBandwidthModule();

  CWritePermissionPolicy m_policy;
  CString m_loadedName;
  CButton m_bandwidthBox;
  CComboBox m_qdverCombo;
  CNxColorCombobox m_colorCombo;

private:
  int Checked(int id);
  void SetChecked(int id, int state);
  void Enable(int id, bool enable);

  CNxObjectCategory *m_category = nullptr;
  CNxPropertySheet *m_sheet = nullptr;
  CHostNetObjDlgEncryptionTab *m_encryptionTab = nullptr;
  CPropertyPage *m_noFirewallTab = nullptr;
  CPropertyPage *m_embeddedTab = nullptr;
  CHostNetObjDlgEncryptionMethodsTab *m_vpnTab = nullptr;
  CHostCertificateTab *m_certificatesTab = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CGwClusterNetObjDlgHighAvailabilityTab : public CNxPropertyPage {
  DECLARE_DYNCREATE(CGwClusterNetObjDlgHighAvailabilityTab)
public:
  CGwClusterNetObjDlgHighAvailabilityTab();
  void DoDataExchange(CDataExchange *dx) override;

  CNxObjListbox m_members;
};
