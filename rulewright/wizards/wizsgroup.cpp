/*
 * One page that offers a group's services as check boxes and makes the ticked ones the group's
 * members. Because a wizard may show several page objects for one group, the offered services and
 * the ticks live in g_states, keyed by group. OnInitDialog creates or reuses that state and draws
 * the boxes from it, RecordTicks writes the boxes back when the page is left or saved, and
 * ResetSharedState drops everything. Saving resolves the box captions to objects in the store.
 */
#include "wizards/wizsgroup.h"

#include <map>
#include <string>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"
#include "wizards/res/rwwizres.h"

namespace {

// What one group's pages share until the next reset.
struct GroupState {
  // The state holds its own reference on this set, which ResetSharedState gives back.
  NxSet *offered = nullptr;            // the working set as first shown: its list entries are the services
  std::map<std::string, int> ticked;  // service name -> ticked
  // While this is set, each box is shown ticked and disabled, whatever ticked says.
  int all = 0;
};
// The pointer serves only as a key. An entry outlives its pages, so the reset has to come before a
// group's address can be used again, or a new group would inherit old ticks.
std::map<const CNxGroupObj *, GroupState> g_states;

const NxAtom &ListKey()
{
  static const NxAtom key("");
  return key;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWizServiceGroupTab, CNxWizardPage)

BEGIN_MESSAGE_MAP(CWizServiceGroupTab, CNxWizardPage)
  ON_BN_CLICKED(IDC_WIZ_SGROUP_ALL, OnAll)
END_MESSAGE_MAP()

CWizServiceGroupTab::CWizServiceGroupTab(CNxGroupObj *group)
    : CNxWizardPage(IDD_WIZ_SERVICE_GROUP, "PICTURE_SGROUP"), m_group(group)
{
}

void CWizServiceGroupTab::ResetSharedState()
{
  // The map would destroy only the pointers, so each set is released before the entries go.
  for (auto &entry : g_states)
    nxset_release(entry.second.offered);
  g_states.clear();
}

BOOL CWizServiceGroupTab::OnInitDialog()
{
  BOOL result = CNxWizardPage::OnInitDialog();
  if (!m_working)
    return result;
  auto found = g_states.find(m_group);
  if (found == g_states.end()) {
    // The first page of this group since the reset: its services are the
    // ones offered from now on.
    GroupState &state = g_states[m_group];
    // A copy is kept, so later changes to the working set do not alter what is offered.
    state.offered = nxset_addref(nxset_copy(m_working, -1));
    int offered = 0;
    for (int i = 0; i < state.offered->Count() && offered < kMaxServices; ++i)
      if (state.offered->KeyAt(i) == ListKey()) {
        state.ticked.emplace(state.offered->ValueAt(i)->Name().Text(), 0);
        ++offered;
      }
  } else {
    // Later pages offer the same services again, whatever the set lists now.
    for (int i = m_working->Count() - 1; i >= 0; --i)
      if (m_working->KeyAt(i) == ListKey())
        m_working->RemoveAt(i);
    // The loop above removes from the end, so the indexes still to be visited do not shift. Copies
    // are added below, so the page's set and the kept set share no entries.
    NxSet *offered = found->second.offered;
    for (int i = 0; i < offered->Count(); ++i)
      if (offered->KeyAt(i) == ListKey())
        m_working->Add(ListKey(), nxset_copy(offered->ValueAt(i), -1));
  }
  GroupState &state = g_states[m_group];
  m_inUse = 0;
  // m_inUse counts services, not set entries: if entries 2 and 5 are services, they take boxes 0
  // and 1. Services beyond kMaxServices get no box.
  for (int i = 0; i < m_working->Count() && m_inUse < kMaxServices; ++i) {
    if (!(m_working->KeyAt(i) == ListKey()))
      continue;
    const char *name = m_working->ValueAt(i)->Name().Text();
    CWnd *box = GetDlgItem(kWizServiceChecks[m_inUse]);
    if (box) {
      box->SetWindowText(name);
      box->ShowWindow(SW_SHOW);
      auto tick = state.ticked.find(name);
      // The condition groups as (all or ticked) ? checked : unchecked. A name with no record
      // counts as unticked.
      CheckDlgButton(kWizServiceChecks[m_inUse],
                     state.all || (tick != state.ticked.end() && tick->second) ? BST_CHECKED : BST_UNCHECKED);
      box->EnableWindow(!state.all);
    }
    ++m_inUse;
  }
  CheckDlgButton(IDC_WIZ_SGROUP_ALL, state.all ? BST_CHECKED : BST_UNCHECKED);
  return result;
}

void CWizServiceGroupTab::OnAll()
{
  GroupState &state = g_states[m_group];
  // Clearing "all" unticks the boxes and enables them; it does not bring back the earlier single
  // ticks.
  state.all = IsDlgButtonChecked(IDC_WIZ_SGROUP_ALL) == BST_CHECKED ? 1 : 0;
  for (int i = 0; i < m_inUse; ++i) {
    CheckDlgButton(kWizServiceChecks[i], state.all ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd *box = GetDlgItem(kWizServiceChecks[i]))
      box->EnableWindow(!state.all);
  }
}

void CWizServiceGroupTab::RecordTicks()
{
  GroupState &state = g_states[m_group];
  // The caption set by OnInitDialog doubles as the key, so the text of a box must stay the
  // service's name.
  for (int i = 0; i < m_inUse; ++i) {
    CString name;
    GetDlgItemText(kWizServiceChecks[i], name);
    state.ticked[name.GetString()] = IsDlgButtonChecked(kWizServiceChecks[i]) == BST_CHECKED ? 1 : 0;
  }
}

LRESULT CWizServiceGroupTab::OnWizardBack()
{
  // Going back must not depend on a saving exchange, so the ticks are recorded here before the
  // base class acts.
  RecordTicks();
  return CNxWizardPage::OnWizardBack();
}

void CWizServiceGroupTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, 0, NameEditable() && !WithHomePage());
  Explain(x, IDC_WIZ_SGROUP_EXP, "choose_exp");
  if (!dx->m_bSaveAndValidate || !m_group)
    return;
  // Recorded before the checks below, so the ticks survive even when the page is refused.
  RecordTicks();
  int all = IsDlgButtonChecked(IDC_WIZ_SGROUP_ALL) == BST_CHECKED;
  CObList &members = m_group->GetMembers();
  members.RemoveAll();
  CNxObjectStore *store = GetObjectStore();
  for (int i = 0; i < m_inUse; ++i) {
    if (!all && IsDlgButtonChecked(kWizServiceChecks[i]) != BST_CHECKED)
      continue;
    CString name;
    GetDlgItemText(kWizServiceChecks[i], name);
    // A name the store does not know is skipped. Ticks that all fail to resolve thus end in the
    // same refusal as no ticks at all.
    if (CNxObject *service = store ? store->FindObject(name) : nullptr)
      members.AddTail(service);
  }
  if (members.IsEmpty()) {
    dx->PrepareCtrl(IDC_WIZ_SGROUP_ALL);
    AfxMessageBox(848, MB_OK | MB_ICONSTOP);
    dx->Fail();
  }
}
