// The General page of routers, switches and integrated firewalls, which picks
// the device's vendor and whether the firewall module runs on it and shows
// the vendor's own pages; and the vendor Setup pages of routers (CISCO, 3Com,
// Steelhead, Wellfleet) with the access-list options and the login the
// management server uses to reach the router.
#pragma once

#include "common/nxcolor.h"
#include "common/nxwriteperm.h"
#include "netobj/hostgeneral.h"

class CNxObjectCategory;
class CNxPropertySheet;
class CHostNetObjDlgInterfacesTab;
struct NxxValueChoice;

enum : int { RW_VENDOR_PAGES = 12 };

// A row of a vendor page table: the vendor key ("-nx1" appended for the
// row used while the firewall module is installed) and its pages in order
// (empty slots are skipped). A table ends with a row whose key is null.
struct RwVendorPages {
  const char *key;
  CPropertyPage *pages[RW_VENDOR_PAGES];
};

class CRouterNetObjDlgGeneralTab : public CNetObjGeneralPage {
  DECLARE_DYNCREATE(CRouterNetObjDlgGeneralTab)
public:
  CRouterNetObjDlgGeneralTab();
  // vendors and firewallVendors: value rows ended by a null value.
  CRouterNetObjDlgGeneralTab(CNxPropertySheet *sheet, const RwVendorPages *pageTable, CNxObjectCategory *category,
                             const NxxValueChoice *vendors, const NxxValueChoice *firewallVendors, int count,
                             CHostNetObjDlgInterfacesTab *interfaces);

  virtual void ShowVendorPages(const char *vendor, int firewall);
  virtual void UpdateFirewallCheck();

  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  void OnOK() override;

  void OnVendorChanged();
  void OnFirewallModule();
  void OnGetVersion();
  void OnGetAddress();
  // When the device turns into a CISCO one: 1 to go on (interfaces whose
  // valid addresses CISCO lacks are given its nearest ones), 0 refused.
  int CheckInterfacesForCisco();

  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_colorCombo;
  int m_loadedVendorIndex = -1;
  int m_externalInterfaceGiven = 1;

private:
  int Checked(int id);
  void SetChecked(int id, int state);
  void Enable(int id, bool enable);
  void Show(int id, bool show);
  CString ComboText(int id);
  // The row of the choice list whose text the vendor combo shows, or null.
  const NxxValueChoice *ShownVendor();

  CNxPropertySheet *m_sheet = nullptr;
  const RwVendorPages *m_pageTable = nullptr;
  CNxObjectCategory *m_category = nullptr;
  const NxxValueChoice *m_vendors = nullptr;
  const NxxValueChoice *m_firewallVendors = nullptr;
  CHostNetObjDlgInterfacesTab *m_interfaces = nullptr;
  CPropertyPage *m_added[RW_VENDOR_PAGES] = {};
  DECLARE_MESSAGE_MAP()
};

// The login fields shared by the CISCO page and the Cisco password prompt.
class CRouterNetObjDlgCISCOtab : public CNxPropertyPage {
  DECLARE_DYNCREATE(CRouterNetObjDlgCISCOtab)
public:
  CRouterNetObjDlgCISCOtab();
  void DoDataExchange(CDataExchange *dx) override;
  void UpdateControls();

  CWritePermissionPolicy m_policy;

private:
  DECLARE_MESSAGE_MAP()
};

class CRouterNetObjDlg3COMtab : public CNxPropertyPage {
  DECLARE_DYNCREATE(CRouterNetObjDlg3COMtab)
public:
  CRouterNetObjDlg3COMtab();
  void DoDataExchange(CDataExchange *dx) override;
  void UpdateControls();

  CWritePermissionPolicy m_policy;

private:
  DECLARE_MESSAGE_MAP()
};

class CRouterNetObjDlgSHtab : public CNxPropertyPage {
  DECLARE_DYNCREATE(CRouterNetObjDlgSHtab)
public:
  CRouterNetObjDlgSHtab();
  void DoDataExchange(CDataExchange *dx) override;
  void UpdateControls();

  CWritePermissionPolicy m_policy;

private:
  DECLARE_MESSAGE_MAP()
};

class CRouterNetObjDlgWellfleetTab : public CNxPropertyPage {
  DECLARE_DYNCREATE(CRouterNetObjDlgWellfleetTab)
public:
  CRouterNetObjDlgWellfleetTab();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  void UpdateControls();

  CWritePermissionPolicy m_policy;

private:
  DECLARE_MESSAGE_MAP()
};

// The value tables the router pages and prompts share.
extern const NxxValueChoice kRwCredentialChoices[];
extern const NxxValueChoice kRwDirections[];
// Whether the management server keeps router logins with a choice per
// credential (a major release above 2, and always without a server).
int RwServerHasLoginChoices();
// The CISCO login's controls <-> the set: with choices (a newer server) the
// four choices, user names and passwords; else the two passwords only.
class CNxDataExchange;
void RwExchangeCiscoLogin(CNxDataExchange &x, int choices);
