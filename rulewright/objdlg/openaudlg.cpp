#include "objdlg/openaudlg.h"

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsrvrobj.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwldapres.h"
#include "objdlg/res/rwsvrres.h"
#include "objdlg/svreditors.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "rules/accountunits.h"
#include "rules/editobject.h"
#include "rules/editorhost.h"
#include "rules/rulesdoc.h"

namespace {

const char *const kUserUnits = "type = 'ldap_au' & user_usage = 'true'";

bool Permitted(unsigned bits)
{
  CNxObjectStore *store = GetObjectStore();
  return store && (store->GetPermissions() & bits) == bits;
}

CNxObjectCategory *Servers()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(NXCAT_SERVERS) : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(COpenAuDlg, CDialog)
  ON_BN_CLICKED(IDC_OPEN_AU_MANAGE, OnManage)
  ON_LBN_DBLCLK(IDC_OPEN_AU_LIST, OnManage)
  ON_BN_CLICKED(IDC_OPEN_AU_EDIT, OnEdit)
END_MESSAGE_MAP()

COpenAuDlg::COpenAuDlg(CWnd *parent)
    : CDialog(IDD_OPEN_AU, parent), m_policy(RW_USER_EDIT_PERMISSION, 1), m_set(nxset_addref(new NxSet()))
{
  RwAddServerResources();
  RwAddLdapResources();
}

COpenAuDlg::~COpenAuDlg() { nxset_release(m_set); }

BOOL COpenAuDlg::OnInitDialog()
{
  m_policy.dialog = this;
  if (CWnd *manage = GetDlgItem(IDC_OPEN_AU_MANAGE))
    m_policy.controls.push_back(manage->m_hWnd);
  BOOL result = CDialog::OnInitDialog();
  CString view;
  if (!Permitted(RW_SERVER_PERMISSION) && AfxLoadString(IDS_LDAP_VIEW, view))
    SetDlgItemText(IDC_OPEN_AU_EDIT, view);
  return result;
}

void COpenAuDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_OPEN_AU_LIST, m_list);
  CNxDataExchange x(dx, m_set, this);
  x.DDX_ObjectChoice(IDC_OPEN_AU_LIST, "au", Servers(), nullptr, kUserUnits, NXX_REFERENCE, 0, nullptr, 0);
  if (!dx->m_bSaveAndValidate) {
    m_list.SetItemHeightFromObjects(20);
    m_policy.Apply();
  }
}

CNxObject *COpenAuDlg::SelectedUnit()
{
  int sel = m_list.GetCurSel();
  auto *unit = sel >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(sel)) : nullptr;
  if (!unit)
    AfxMessageBox(IDS_LDAP_NOTHING_SELECTED, MB_OK);
  return unit;
}

void COpenAuDlg::OnManage()
{
  if (!Permitted(RW_USER_EDIT_PERMISSION))
    return;
  auto *unit = dynamic_cast<CNxLdapAuObj *>(SelectedUnit());
  if (!unit)
    return;
  unit->StartAccountManagementProgram(unit->GetSet(), 1);
  EndDialog(IDOK);
}

void COpenAuDlg::OnEdit()
{
  CNxObject *unit = SelectedUnit();
  if (!unit || !unit->GetSet())
    return;
  CNxObjectCategory *category = unit->GetCategory();
  if (category)
    category->Remove(unit, nullptr);
  // The server files the saved unit by the name the marker gives.
  unit->GetSet()->Set(NxAtom("#oldname"), MakeRefToObject(unit));
  const CString oldName = unit->GetName();
  // Sent before anything is marked: a refusal leaves the unit and the
  // policy as they were, and the edit open, as in the unit's manager.
  CRefusableEdit edit(unit);
  int result = 2;
  EditObject(unit, this, &result);
  result = edit.Save(this, result);
  if (result != 2) {
    CEditorHost *host = RwGetEditorHost();
    if (CNxRulesDoc *doc = host ? host->GetRulesDoc() : nullptr)
      doc->SetCurrentKindModified();
    unit->MarkModified();
  } else if (edit.WasRefused()) {
    edit.PutBack();
  }
  // A marker left behind would ride along with the unit's next save.
  unit->GetSet()->Remove(NxAtom("#oldname"));
  if (category)
    category->Add(unit, nullptr);
  // Back in its table: what named it by its old name follows, as after an
  // edit in its manager (once its save's late answer says taken, should it
  // come late).
  if (result != 2)
    RwFollowKeptEdit(unit, category, oldName, edit.Before());
  edit.End();
  UpdateData(FALSE);
}

void RwOpenAccountUnitUsers(CWnd *parent)
{
  COpenAuDlg dialog(parent);
  dialog.DoModal();
}

void RwRegisterAccountUnitUsers() { RwSetAccountUnitUsersDialog(RwOpenAccountUnitUsers); }
