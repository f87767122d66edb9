// The users manager of the Manage menu: the object manager over the users
// category (users, templates, user groups, external groups). New makes
// groups, external groups, templates and users (a user always starts from a
// template, offered in the New menu), and the third button installs the
// user database on the modules the administrator chooses.
#pragma once

#include <vector>

#include "common/nxwriteperm.h"
#include "rules/addobjdlg.h"

class CNxUserTemplateObj;

// Commands of the New menu.
enum : UINT {
  ID_USERS_NEW_GROUP = 32821,
  ID_USERS_NEW_EXTERNAL_GROUP = 32902,
  ID_USERS_NEW_TEMPLATE = 32822,
  // A user from template n: this plus n.
  ID_USERS_NEW_FROM_TEMPLATE = 10200,
  ID_USERS_NEW_FROM_TEMPLATE_LAST = 10300,
  // The Cancel button's place: install the user database.
  ID_USERS_INSTALL = 116,
};

class CAddUserObjDialog : public CAddObjDialog {
public:
  CAddUserObjDialog(CWnd *owner, CNxObjectCategory *users, CNxObjectCategory *queries, CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  void OnNewGroup();
  void OnNewExternalGroup();
  void OnNewTemplate();
  void OnNewUser(UINT id);
  void OnInstall();

  // The templates the last New menu offered, by position.
  const std::vector<CNxUserTemplateObj *> &OfferedTemplates() const { return m_templates; }

protected:
  void AdjustNewMenu(CMenu *menu) override;

  CWritePermissionPolicy m_writePolicy{0x10, 1};
  std::vector<CNxUserTemplateObj *> m_templates;
  DECLARE_MESSAGE_MAP()
};

// Manage > Users: the manager over the users (loaded whole).
void RwOpenUsersManager(CWnd *owner);
