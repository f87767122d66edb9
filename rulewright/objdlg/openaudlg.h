// "Manage users on account units": the LDAP account units that manage users,
// the account-management program started on the chosen one (Manage, for
// users with the User Edit right), and the unit's own sheet (Edit, or View
// without the right to change servers).
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class CNxObject;
class NxSet;

// The permission bit of user editing, which Manage needs.
constexpr unsigned RW_USER_EDIT_PERMISSION = 16;

class COpenAuDlg : public CDialog {
public:
  explicit COpenAuDlg(CWnd *parent = nullptr);
  ~COpenAuDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnManage();
  void OnEdit();

  // Disables Manage only, for users without User Edit.
  CWritePermissionPolicy m_policy;
  // Receives the list's selection (`au`).
  NxSet *m_set;
  CNxObjListbox m_list;

private:
  // The selected unit; null (after 512) without one.
  CNxObject *SelectedUnit();
  DECLARE_MESSAGE_MAP()
};

// Runs the dialog modally.
void RwOpenAccountUnitUsers(CWnd *parent);
// Installs it as the Manage menu's users on account units (start-up).
void RwRegisterAccountUnitUsers();
