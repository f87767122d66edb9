#include "shell/usersmgr.h"

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxusrobj.h"
#include "common/storeaccess.h"
#include "platform/core/apphooks.h"
#include "platform/qt/menu.h"
#include "shell/installrun.h"

namespace {

// Creating groups of either kind needs the write permission of the policy.
constexpr unsigned kPolicyWrite = 0x40000;
constexpr unsigned kUserEdit = 0x10;
// Strings: the button that installs the user database, the Edit button's
// label without the right to edit.
constexpr UINT kInstallText = 628;
constexpr UINT kViewText = 684;

bool Granted(unsigned bits) { return (NxGetStoreAccess().permissions() & bits) == bits; }

}  // namespace

BEGIN_MESSAGE_MAP(CAddUserObjDialog, CAddObjDialog)
  ON_COMMAND(ID_USERS_NEW_GROUP, OnNewGroup)
  ON_COMMAND(ID_USERS_NEW_EXTERNAL_GROUP, OnNewExternalGroup)
  ON_COMMAND(ID_USERS_NEW_TEMPLATE, OnNewTemplate)
  ON_COMMAND_RANGE(ID_USERS_NEW_FROM_TEMPLATE, ID_USERS_NEW_FROM_TEMPLATE_LAST, OnNewUser)
  ON_BN_CLICKED(ID_USERS_INSTALL, OnInstall)
END_MESSAGE_MAP()

CAddUserObjDialog::CAddUserObjDialog(CWnd *owner, CNxObjectCategory *users, CNxObjectCategory *queries,
                                     CWnd *parent)
    : CAddObjDialog(owner, nullptr, users, queries, nullptr, 10, 596, 596, nullptr, nullptr, 1, parent, 1)
{
}

BOOL CAddUserObjDialog::OnInitDialog()
{
  m_writePolicy.dialog = this;
  for (UINT id : {IDC_ADDOBJ_NEW, IDC_ADDOBJ_REMOVE})
    if (CWnd *button = GetDlgItem(id))
      m_writePolicy.controls.push_back(button->m_hWnd);
  if (CWnd *edit = GetDlgItem(IDC_ADDOBJ_EDIT))
    m_writePolicy.relabels[edit->m_hWnd] = kViewText;
  m_policy = &m_writePolicy;
  BOOL result = CAddObjDialog::OnInitDialog();
  // The manager has no Cancel: its place installs the user database.
  if (CWnd *cancel = GetDlgItem(IDCANCEL)) {
    CString text;
    if (text.LoadString(kInstallText))
      cancel->SetWindowText(text);
    cancel->SetDlgCtrlID(ID_USERS_INSTALL);
    cancel->ShowWindow(SW_SHOW);
    cancel->EnableWindow(GetSession() && Granted(kUserEdit));
  }
  // Templates are listed from the users list alone: their details come from
  // the server, so that New can copy them.
  for (int i = 0; i < m_list.GetCount(); ++i) {
    auto *object = static_cast<CNxObject *>(m_list.GetItemDataPtr(i));
    if (object && object->GetRuntimeClass() == RUNTIME_CLASS(CNxUserTemplateObj))
      object->Fetch();
  }
  // What the details say decides whether the selected template may go.
  UpdateButtons();
  return result;
}

void CAddUserObjDialog::DoDataExchange(CDataExchange *dx)
{
  CAddObjDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate)
    m_writePolicy.Apply();
}

void CAddUserObjDialog::AdjustNewMenu(CMenu *menu)
{
  if (!Granted(kPolicyWrite)) {
    menu->EnableMenuItem(ID_USERS_NEW_GROUP, MF_BYCOMMAND | MF_GRAYED);
    menu->EnableMenuItem(ID_USERS_NEW_EXTERNAL_GROUP, MF_BYCOMMAND | MF_GRAYED);
  }
  m_templates.clear();
  const size_t room = ID_USERS_NEW_FROM_TEMPLATE_LAST - ID_USERS_NEW_FROM_TEMPLATE + 1;
  for (POSITION pos = m_category ? m_category->GetStartPosition() : nullptr; pos && m_templates.size() < room;) {
    CNxObject *object = nullptr;
    m_category->GetNextObject(pos, object);
    if (!object || object->GetRuntimeClass() != RUNTIME_CLASS(CNxUserTemplateObj))
      continue;
    if (m_templates.empty())
      menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, UINT(ID_USERS_NEW_FROM_TEMPLATE + m_templates.size()), object->GetName());
    m_templates.push_back(static_cast<CNxUserTemplateObj *>(object));
  }
}

void CAddUserObjDialog::OnNewGroup() { AddNewObject(m_category, new CNxUserGroupObj, nullptr); }

void CAddUserObjDialog::OnNewExternalGroup() { AddNewObject(m_category, new CNxExternalUserGroupObj, nullptr); }

void CAddUserObjDialog::OnNewTemplate()
{
  // Made here, the template's details are all known: nothing to read back.
  auto *made = new CNxUserTemplateObj;
  made->AddFlags(NXOBJ_FETCHED);
  AddNewObject(m_category, made, nullptr);
}

void CAddUserObjDialog::OnNewUser(UINT id)
{
  size_t n = id - ID_USERS_NEW_FROM_TEMPLATE;
  if (n >= m_templates.size())
    return;
  CNxUserTemplateObj *from = m_templates[n];
  if (!from->Fetch() || !from->GetSet())
    return;
  AddNewObject(m_category, new CNxUserObj, from->GetSet());
}

void CAddUserObjDialog::OnInstall() { RunTargetOperation(2, nullptr); }

void RwOpenUsersManager(CWnd *owner)
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *users = store ? store->GetUsers(3) : nullptr;
  if (!users)
    return;
  CAddUserObjDialog dialog(owner, users, store->GetCategory(NXCAT_USER_RULES), owner);
  dialog.DoModal();
}
