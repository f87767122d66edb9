// The small tabs that workstation, gateway, cluster and device sheets share:
// the user-authentication schemes a machine accepts, the LDAP account units
// it uses and their order, the device's SNMP system values (read from and
// written to the device through the management server), and the two
// "Encryption" notes that the cluster opener hands its General tab.
#pragma once

#include <vector>

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "netobj/hostsheet.h"

class CNxObject;
class NxSet;

class CHostNetObjDlgAuthenticationTab : public CHostPropertyPage {
  DECLARE_DYNCREATE(CHostNetObjDlgAuthenticationTab)
public:
  CHostNetObjDlgAuthenticationTab();
  explicit CHostNetObjDlgAuthenticationTab(IHostSheet *owner);

  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void SetupConditions() override;

  CWritePermissionPolicy m_policy;
};

class CHostNetObjDlgLdapAuTab : public CHostPropertyPage {
  DECLARE_DYNCREATE(CHostNetObjDlgLdapAuTab)
public:
  CHostNetObjDlgLdapAuTab();
  explicit CHostNetObjDlgLdapAuTab(IHostSheet *owner);
  ~CHostNetObjDlgLdapAuTab() override;

  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  void SetupConditions() override;

  void OnListModeChanged();
  void OnAddUnits();
  void OnRemoveUnits();
  void OnMoveUp();
  void OnMoveDown();

  CWritePermissionPolicy m_policy;
  CNxObjListbox m_outList;
  CNxObjListbox m_inList;

private:
  // An element of the chosen list that names no account unit of the store:
  // listed under its name and written back exactly as it was read.
  struct Unknown {
    CNxObject *object;  // what the list shows (owned)
    NxSet *element;     // the element as read (one reference)
  };
  void LoadChosen();
  void SaveChosen();
  void ClearUnknown();
  void ApplyVisibility();
  void Save();
  // Moves the item at from to to, keeping its object and its selection.
  void MoveItem(int from, int to);

  std::vector<Unknown> m_unknown;
  DECLARE_MESSAGE_MAP()
};

class CHostNetObjDlgSNMPTab : public CHostPropertyPage {
  DECLARE_DYNCREATE(CHostNetObjDlgSNMPTab)
public:
  CHostNetObjDlgSNMPTab();
  explicit CHostNetObjDlgSNMPTab(IHostSheet *owner);

  void DoDataExchange(CDataExchange *dx) override;
  void SetupConditions() override;
  void OnSnmpGet();
  void OnSnmpSet();

  CWritePermissionPolicy m_policy;

private:
  DECLARE_MESSAGE_MAP()
};

class CHostNetObjDlgNoEncryptionTab : public CNxPropertyPage {
  DECLARE_DYNCREATE(CHostNetObjDlgNoEncryptionTab)
public:
  CHostNetObjDlgNoEncryptionTab();
};

class CHostNetObjDlgNoEncryptionBayTab : public CNxPropertyPage {
  DECLARE_DYNCREATE(CHostNetObjDlgNoEncryptionBayTab)
public:
  CHostNetObjDlgNoEncryptionBayTab();
};
