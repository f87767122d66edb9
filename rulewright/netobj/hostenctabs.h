// The encryption tabs of the workstation, gateway and cluster sheets: the VPN
// tab (one scheme object per encryption scheme the server offers, made
// before the sheet opens and written back or freed when it closes), the
// Certificates tab whose category holds the host's certificate entries, and
// the cluster's Encryption tab. The key and certificate operations of these
// tabs run on the management server; what this editor has of them so far is
// what the sheets and their General tabs call.
#pragma once

class CHostNetObjDlgInterfacesTab;

#include <vector>

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "netobj/hostsheet.h"

class CListCtrl;
class CNxEncryptMachineObj;
class CNxObject;
class CNxObjectCategory;
class CWnd;
class NxSet;

// Rules whose action names the machine (its name, its set machine) as the
// peer gateway of a scheme whose key manager (of kinds, the caller passing
// those the machine holds) it is about to lose: the question 62110 over parent, naming them (Where
// Used). -1 when no rule does (nothing asked), else 1 for Yes and 0 for No.
int AskPeerKeyManagersRemoval(CWnd *parent, NxSet *machine, const char *name, const std::vector<int> &kinds);

// The Certificates tab: its category owns the CNxCertificates entries that
// the editors load from and store into the host's "certificates" list. It
// lists them (nickname, DN, CA, status) and adds, edits and removes them;
// each is edited in the program's certificate dialog
// (CNxCertificates::EditCertificate).
class CHostCertificateTab : public CHostPropertyPage {
  DECLARE_DYNAMIC(CHostCertificateTab)
public:
  CHostCertificateTab(CNxObjectCategory *servers, IHostSheet *owner);
  ~CHostCertificateTab() override;
  void SetupConditions() override { ApplyHostTabRule(this, HOSTTAB_CERTIFICATES); }
  CNxObjectCategory *GetCategory() { return m_category; }
  CNxObjectCategory *GetServers() { return m_servers; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void UpdateButtons();
  void OnAdd();
  void OnEdit();
  void OnRemove();
  void OnItemChanged(NMHDR *header, LRESULT *result);
  void OnDoubleClick(NMHDR *header, LRESULT *result);

private:
  CListCtrl *List();
  // The rows anew from the category; a certificate that left the category
  // meanwhile (another one replaced it) is deleted.
  void Rebuild();
  void AppendRow(CNxObject *certificate);
  void SelectRow(int row);

  CNxObjectCategory *m_category;
  CNxObjectCategory *m_servers;
  CWritePermissionPolicy m_policy;
  std::vector<CNxObject *> m_rows;  // the certificate of each row
  int m_selected = -1;
  DECLARE_MESSAGE_MAP()
};

// The VPN tab. Every scheme object shares the tab's set (the sheet's working
// copy); a scheme counts as defined when its key-manager attribute is in the
// set, and the list's check marks show that.
class CHostNetObjDlgEncryptionMethodsTab : public CHostPropertyPage {
  DECLARE_DYNAMIC(CHostNetObjDlgEncryptionMethodsTab)
public:
  CHostNetObjDlgEncryptionMethodsTab(IHostSheet *owner, CNxObjectCategory *category, CHostNetObjDlgInterfacesTab *interfaces,
                                     CHostCertificateTab *certificates);
  // Frees scheme objects that neither OK nor Cancel took.
  ~CHostNetObjDlgEncryptionMethodsTab() override;

  void SetupConditions() override { ApplyHostTabRule(this, HOSTTAB_VPN); }
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(CDataExchange *dx) override;

  // Before the sheet opens (the tab bound to the working copy): one scheme
  // object per offered scheme the server still defines.
  void CreateSchemeObjects(CNxObjectCategory *category, CNxObject *object);
  // After OK, in this order.
  void CommitSharedSecrets();
  void ApplySchemeSettings(NxSet *target);
  // After Cancel.
  void DeleteSchemeObjects();

  // Called by the General tabs; nothing while the tab has no window.
  void ShowDomainControls(int show);
  void ShowEmbeddedNote(int show);
  void ShowModuleNote(int show);

  void OnEditScheme();
  void UpdateEditButton();
  LRESULT OnSchemeCheckChanged(WPARAM, LPARAM);
  void OnBackupGatewaysClicked();
  void OnDomainOther();
  void OnDomainFixed();
  // The number at the start of `nxver` (0 without one).
  double GetModuleVersion();

  int GetSchemeCount() const { return int(m_schemes.size()); }
  CNxEncryptMachineObj *GetScheme(int i) const { return m_schemes[size_t(i)].object; }

private:
  struct Scheme {
    CNxEncryptMachineObj *object;
    int keyManager;
    UINT nameId;
    int isDefault;
  };
  void RefreshSchemeList();
  void ShowDomainControlsNow(int show);
  // The exchange of the fields; DoDataExchange adds the permission policy.
  void ExchangeFields(CDataExchange *dx);
  const Scheme *SchemeOf(CNxObject *object) const;
  // Unchecking a defined scheme: the question, naming the rules that count
  // on this object running it when there are such; whether Yes.
  bool ConfirmSchemeRemoval(CNxObject *object, const Scheme *scheme);
  void ShowAndEnable(int id, int show);
  static void FreeScheme(CNxEncryptMachineObj *object);

  // Without write permission only the scheme list and View stay usable.
  CWritePermissionPolicy m_policy;
  CNxObjSelectListbox m_list;
  CNxObjCombobox m_domain;
  CNxObjCombobox m_backup;
  std::vector<Scheme> m_schemes;
  CNxObjectCategory *m_category;
  CHostNetObjDlgInterfacesTab *m_interfaces;
  CHostCertificateTab *m_certificates;

  DECLARE_MESSAGE_MAP()
};

// The cluster's Encryption tab: constructed by the cluster editor and handed
// to the cluster's General tab; no sheet shows it.
class CHostNetObjDlgEncryptionTab : public CNxPropertyPage {
  DECLARE_DYNAMIC(CHostNetObjDlgEncryptionTab)
public:
  CHostNetObjDlgEncryptionTab(CNxObjectCategory *category, CHostNetObjDlgInterfacesTab *interfaces);
  CNxObjectCategory *GetCategory() const { return m_category; }
  CHostNetObjDlgInterfacesTab *GetInterfacesTab() const { return m_interfaces; }

private:
  CNxObjectCategory *m_category;
  CHostNetObjDlgInterfacesTab *m_interfaces;
};
