// One branch of an LDAP account unit: the dialog that edits its path, and
// the test that keeps the unit's branches apart (no branch may lie inside
// another, nor equal it).
#pragma once

#include <string>

#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class NxSet;

// Whether two branch paths overlap: both read as distinguished names with
// letter case and blanks ignored, and one's relative names, compared whole,
// end the other's (equal paths included). An escaped or quoted comma does
// not part relative names, so "cn=a\,o=acme" does not lie in "o=acme". A
// path that does not parse overlaps nothing.
bool LdapBranchesOverlap(const char *first, const char *second);

class CLDAPBranchDlg : public CDialog {
public:
  CLDAPBranchDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // Set before DoModal: the unit's `branches` list (may be null) and its
  // entry being edited (null for a new branch). After IDOK m_path holds the
  // new branch, trimmed.
  NxSet *m_branches = nullptr;
  NxSet *m_entry = nullptr;
  CString m_path;
  CWritePermissionPolicy m_policy;
};
