// The pages of an LDAP account unit's sheet: General (the directory server,
// the login to it, what the unit is used for and the branches that hold its
// users), Encryption (SSL to the directory and the IKE key) and Users
// Preferences (how users defined in the directory may authenticate), the
// last one in the sheet only while the unit manages users. The General page
// fetches the directory's branches and the Encryption page the server's
// certificate fingerprints as server operations; both replace the sheet's
// copy at once, nothing reaches the server before the unit is saved.
#pragma once

#include <string>

#include "common/nxcolor.h"
#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"
#include "objdlg/svrpages.h"

class CNxPropertySheet;
class CLDAPAuthTab;
class NxSet;

// Whether an external user group of the users table (groups and external
// groups loaded) uses the unit's branch with a scope narrower than all
// branches; its name in *group. Names compare ignoring case.
bool LdapBranchInUse(const char *unitName, const char *branch, std::string *group);

class CLDAPGeneralPage : public CSvrGeneralPage {
  DECLARE_DYNAMIC(CLDAPGeneralPage)
public:
  CLDAPGeneralPage(CNxPropertySheet *sheet, CLDAPAuthTab *usersPage);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // Adds or removes Users Preferences by the usage boxes and shows the
  // priority with User Management.
  void UpdateUsage();
  void OnUserManagementClicked();
  void OnCrlClicked();
  void OnAddBranch();
  void OnEditBranch();
  void OnDeleteBranch();
  void OnFetchBranches();

  CNxPropertySheet *m_sheet;
  CLDAPAuthTab *m_usersPage;
  CNxObjCombobox m_hostCombo;
  CString m_loginDn;
  bool m_fetching = false;

private:
  // User Management is offered only with LDAP account management on.
  bool UserManagementOffered() const;
  // The selected branch's text; false (after 61682) without one, or (after
  // 61688) when an external group uses it.
  bool SelectedFreeBranch(CString &branch, int &index);
  void FillBranches(int select);
  DECLARE_MESSAGE_MAP()
};

class CLDAPEncTab : public CNxPropertyPage {
  DECLARE_DYNAMIC(CLDAPEncTab)
public:
  CLDAPEncTab();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // Port, fingerprints and strengths only with SSL; Fetch with a session too.
  void UpdateSsl();
  void OnFetchFingerprints();

  int m_minIndex = 1;
  int m_maxIndex = 2;
  CWritePermissionPolicy m_policy;

private:
  DECLARE_MESSAGE_MAP()
};

class CLDAPAuthTab : public CNxPropertyPage {
  DECLARE_DYNAMIC(CLDAPAuthTab)
public:
  CLDAPAuthTab();
  ~CLDAPAuthTab() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // The default scheme's combo and its server by the Default scheme box.
  void UpdateScheme();
  // The template combo by the Default template box.
  void UpdateTemplate();
  // Disabled, on the first template whose name begins "Default", else
  // "Standard User".
  void IdleTemplate();

  CNxObjCombobox m_tacacsCombo, m_radiusCombo, m_templateCombo;
  // {options: the six scheme names the default-scheme combo offers}.
  NxSet *m_options;
  CWritePermissionPolicy m_policy;

private:
  void ShowServer(bool label, bool tacacs, bool radius);
  DECLARE_MESSAGE_MAP()
};
