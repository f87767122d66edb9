#include "objdlg/ldapbranch.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/nxx.h"
#include "nxset/nxset.h"
#include "nxu/dn.h"
#include "objdlg/res/rwldapres.h"
#include "objdlg/svreditors.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"

namespace {

using Rdn = std::vector<std::pair<std::string, std::string>>;

// The path's relative names, canonical (case folded, blanks gone, escapes
// resolved); false when it does not parse. Paths are at most 2047
// characters: a longer one is no valid name.
bool SplitPath(const char *path, std::vector<Rdn> &out)
{
  if (!path || !dn_is_valid(path))
    return false;
  std::string text(path);
  dn_canonical(text.data());
  text.resize(strlen(text.c_str()));
  char *at = text.data();
  char *end = at + text.size();
  while (at && at < end) {
    char *types[8], *values[8];
    int count = 8;
    char *next = dn_explode_prefix(at, types, values, &count);
    if (!next || count <= 0)
      return false;
    Rdn rdn;
    for (int i = 0; i < count; ++i)
      rdn.emplace_back(types[i], values[i]);
    out.push_back(std::move(rdn));
    at = next;
  }
  return !out.empty();
}

}  // namespace

bool LdapBranchesOverlap(const char *first, const char *second)
{
  std::vector<Rdn> a, b;
  if (!SplitPath(first, a) || !SplitPath(second, b))
    return false;
  const std::vector<Rdn> &shorter = a.size() <= b.size() ? a : b;
  const std::vector<Rdn> &longer = a.size() <= b.size() ? b : a;
  return std::equal(shorter.rbegin(), shorter.rend(), longer.rbegin());
}

CLDAPBranchDlg::CLDAPBranchDlg() : CDialog(IDD_LDAP_BRANCH), m_policy(RW_SERVER_PERMISSION, 0) { RwAddLdapResources(); }

BOOL CLDAPBranchDlg::OnInitDialog()
{
  // Cancel stays usable for a reader without the right to change.
  m_policy.dialog = this;
  if (CWnd *cancel = GetDlgItem(IDCANCEL))
    m_policy.controls.push_back(cancel->m_hWnd);
  return CDialog::OnInitDialog();
}

void CLDAPBranchDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_LDAP_BRANCH_PATH, m_path);
  if (!dx->m_bSaveAndValidate) {
    m_policy.Apply();
    return;
  }
  m_path.Trim();
  if (m_path.IsEmpty() || !dn_is_valid(m_path)) {
    dx->PrepareEditCtrl(IDC_LDAP_BRANCH_PATH);
    AfxMessageBox(IDS_LDAP_BAD_BRANCH, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  // A quoted value is a valid name, but the objects file would keep
  // apostrophes in its place: another branch than the one typed. The path
  // the entry already holds passes when left as it is.
  dx->PrepareEditCtrl(IDC_LDAP_BRANCH_PATH);
  CNxDataExchange(dx, nullptr, this)
      .RefuseDoubleQuote(m_path, m_entry ? m_entry->Name().Text() : nullptr);
  for (int i = m_branches ? m_branches->Count() - 1 : -1; i >= 0; --i) {
    NxSet *other = m_branches->ValueAt(i);
    if (other == m_entry)
      continue;
    if (LdapBranchesOverlap(m_path, other->Name().Text())) {
      dx->PrepareEditCtrl(IDC_LDAP_BRANCH_PATH);
      AfxMessageBox(IDS_LDAP_BRANCH_OVERLAP, MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
  }
}
