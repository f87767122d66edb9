// External user groups: a part of an LDAP account unit's directory (all its
// users, a subtree of one branch, or one group in a branch), edited in a
// one-page sheet over a copy of the group's set.
#pragma once

#include "common/nxcolor.h"
#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxObject;
class NxSet;

class CLdapGroupDlgGeneral : public CNxPropertyPage {
  DECLARE_DYNAMIC(CLdapGroupDlgGeneral)
public:
  CLdapGroupDlgGeneral();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  void OnScopeClicked() { ApplyEnabling(); }
  void OnAccountUnitChanged();
  void OnSuffixChanged() { ShowSuffix(); }

  CNxColorCombobox m_colorCombo;
  CNxObjCombobox m_accountUnit;
  CWritePermissionPolicy m_policy;
  CString m_prefix;
  CString m_groupName;

private:
  // The account unit the set's `au` names among the servers, or none.
  void ResolveAccountUnit();
  // The scope's controls on or off; then the guard.
  void ApplyEnabling();
  // Edit 250: the branch suffix that completes the group's name.
  void ShowSuffix();

  NxSet *m_unit = nullptr;  // the account unit's set, not owned
  DECLARE_MESSAGE_MAP()
};

// The editor of external user groups: 0 when OK changed the name or colour,
// 1 for OK without such a change, 2 on Cancel.
int RwEditExternalUserGroup(CNxObject *object);
