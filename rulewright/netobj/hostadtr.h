// The NAT tab of network objects: whether the object asks for automatic
// address-translation rules, static or hiding translation, the translated
// address and the gateway the rules are installed on; for gateways also the
// IP-pool translation of remote-access connections.
#pragma once

#include <initializer_list>

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "netobj/hostsheet.h"

class CHostAdtr : public CHostPropertyPage {
  DECLARE_DYNAMIC(CHostAdtr)
public:
  // staticLabel, hideLabel: the address label's string for each method.
  // owner: the workstation sheet, whose conditions decide when the tab shows.
  CHostAdtr(UINT staticLabel, UINT hideLabel, IHostSheet *owner);
  void SetupConditions() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;
  void OnAddRuleClicked();
  void OnMethodChanged();
  void OnUsePoolClicked();

private:
  // The pool block's visibility and, for a gateway, its checks.
  void ExchangePool(CDataExchange *dx);
  bool Checked(int id);
  void EnableIds(std::initializer_list<int> ids, bool enable);

  UINT m_staticLabel;
  UINT m_hideLabel;
  CWritePermissionPolicy m_policy;
  CNxObjCombobox m_installOn;
  CNxObjCombobox m_pool;
  DECLARE_MESSAGE_MAP()
};
