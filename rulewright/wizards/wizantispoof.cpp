#include "wizards/wizantispoof.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "rules/editobject.h"
#include "wizards/res/rwwizres.h"
#include "wizards/wizactions.h"

namespace {

const char *const kValues[] = {"Others", "This Net", "__Specific__"};
constexpr int kRadios[] = {IDC_WIZ_AS_OTHERS, IDC_WIZ_AS_THISNET, IDC_WIZ_AS_SPECIFIC};

NxSet *SetupEntry(const char *key)
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  return setup ? setup->Find(NxAtom(key)) : nullptr;
}

// The choices of `netaccess`: a copy of the setup's `ifmenu` without its
// menu marks, "Others + ..." standing as "Others". The setup itself is left
// as it is, for every later dialog that reads it.
NxSet *PreparedMenu()
{
  NxSet *menu = SetupEntry("ifmenu");
  if (!menu)
    return nullptr;
  NxSet *copy = nxset_addref(nxset_copy(menu, -1));
  static const NxAtom include("include"), submenu("menu");
  RemoveAttr(copy, include);
  RemoveAttr(copy, submenu);
  for (int i = 0; i < copy->Count(); ++i) {
    NxSet *entry = copy->ValueAt(i);
    if (!(copy->KeyAt(i) == NxAtom("")))
      continue;
    if (!strcmp(entry->Name().Text(), "Others + ...")) {
      entry->Rename(NxAtom("Others"));
      break;
    }
    RemoveAttr(entry, include);
    RemoveAttr(entry, submenu);
  }
  return copy;
}

CString GroupName(const CString &address) { return CString("NetsBehind") + address; }

}  // namespace

IMPLEMENT_DYNAMIC(CWizGatewayAntispoofTab, CNxWizardPage)

CWizGatewayAntispoofTab::CWizGatewayAntispoofTab(const char *address, const char *officialName)
    : CNxWizardPage(IDD_WIZ_ANTISPOOF, "PICTURE_GWWIZ"), m_address(address), m_officialName(officialName)
{
}

CWizGatewayAntispoofTab::~CWizGatewayAntispoofTab() { nxset_release(m_menu); }

NxSet *CWizGatewayAntispoofTab::Interface() const
{
  for (int i = 0; m_working && i < m_working->Count(); ++i) {
    if (strncmp(m_working->KeyAt(i).Text(), "if-", 3))
      continue;
    NxSet *face = m_working->ValueAt(i);
    if (!strcasecmp(GetAttrString(face, NxAtom("ipaddr")), m_address))
      return face;
  }
  return nullptr;
}

BOOL CWizGatewayAntispoofTab::OnInitDialog()
{
  if (!m_menu)
    m_menu = PreparedMenu();
  BOOL result = CNxWizardPage::OnInitDialog();
  SetDlgItemText(IDC_WIZ_AS_INTERFACE, m_address + " (" + m_officialName + ")");
  // A choice the setup's menu does not offer cannot be made.
  for (int i = 0; i < 3; ++i)
    if (CWnd *radio = GetDlgItem(kRadios[i]))
      radio->EnableWindow(m_menu && FindAttrValue(m_menu, "", kValues[i]) ? TRUE : FALSE);
  return result;
}

void CWizGatewayAntispoofTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, 1, NameEditable());
  Explain(x, IDC_WIZ_AS_OTHERS, "as_exp_other");
  Explain(x, IDC_WIZ_AS_THISNET, "as_exp_thisnet");
  Explain(x, IDC_WIZ_AS_SPECIFIC_TEXT, "as_exp_group");
  x.ShowIfAttr(IDC_WIZ_AS_SPECIFIC, "as_include_group");
  x.ShowIfAttr(IDC_WIZ_AS_SPECIFIC_TEXT, "as_include_group");
  NxSet *spoof = nullptr;
  if (dx->m_bSaveAndValidate)
    if (NxSet *logs = SetupEntry("iflogmenu"))
      spoof = FindAttrValue(logs, "", "spoof");
  NxSet *face = Interface();
  if (!face)
    return;
  if (!m_menu)
    m_menu = PreparedMenu();
  if (spoof)
    face->Set(NxAtom("netaccesslog"), nxset_copy(spoof, -1));
  // Several networks: the reference to their group is set by Next or Finish.
  if (dx->m_bSaveAndValidate && IsDlgButtonChecked(IDC_WIZ_AS_SPECIFIC) == BST_CHECKED)
    return;
  CNxDataExchange fx(dx, face, this);
  fx.DDX_RadioChoice(IDC_WIZ_AS_OTHERS, "netaccess", kValues, 3, m_menu, 1);
  // A reference is to the group of the networks behind: the third choice,
  // also when the page is shown again.
  if (!dx->m_bSaveAndValidate && *GetRefName(face, NxAtom("netaccess")))
    for (int i = 0; i < 3; ++i)
      CheckDlgButton(kRadios[i], i == 2 ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT CWizGatewayAntispoofTab::OnWizardNext()
{
  LRESULT usual = CNxWizardPage::OnWizardNext();
  if (usual != 0 || IsDlgButtonChecked(IDC_WIZ_AS_SPECIFIC) != BST_CHECKED)
    return usual;
  return DefineNetworksBehind();
}

BOOL CWizGatewayAntispoofTab::OnWizardFinish()
{
  if (IsDlgButtonChecked(IDC_WIZ_AS_SPECIFIC) == BST_CHECKED && DefineNetworksBehind() != 0)
    return FALSE;
  return CNxWizardPage::OnWizardFinish();
}

LRESULT CWizGatewayAntispoofTab::OnWizardBack()
{
  if (IsDlgButtonChecked(IDC_WIZ_AS_SPECIFIC) == BST_CHECKED)
    RemoveMadeGroup();
  return CNxWizardPage::OnWizardBack();
}

void CWizGatewayAntispoofTab::RemoveMadeGroup()
{
  if (!m_madeGroup)
    return;
  CNxObject *group = m_madeGroup;
  m_madeGroup = nullptr;
  group->ClearFlags(NXOBJ_WIZARD);
  // Refused, the server keeps the group: so does this editor, as an
  // ordinary group, as the store keeps what the server would not remove.
  if (!group->RemoveFromServer())
    return;
  if (CNxObjectCategory *category = group->GetCategory()) {
    category->Remove(group, nullptr);
    if (category->GetTable())
      NxRemoveListElementsNamed(category->GetTable(), group->GetName());
  }
  delete group;
}

LRESULT CWizGatewayAntispoofTab::DefineNetworksBehind()
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return -1;
  CString name = GroupName(m_address);
  CString finish;
  AfxLoadString(61758, finish);
  CNxObject *group = store->FindObject(name);
  int result;
  if (group && !(group->GetFlags() & NXOBJ_WIZARD)) {
    // A group of the administrator's own: its wizard runs on it as it is,
    // and Finish saves it as an edit is saved: refused, it is as it was and
    // the page stays; answered late, what follows its rename waits for that
    // answer. It is never marked or removed here.
    CNxObjectCategory *category = group->GetCategory();
    if (category)
      category->Remove(group, nullptr);
    CRefusableEdit edit(group);
    result = 2;
    if (CNxWizardActionGen *action = CreateWizardAction(group->GetSet(), group, "networks")) {
      action->m_finishText = finish;
      action->m_offerDirectEditing = 0;
      result = action->RunWizard(nullptr, 1);
      delete action;
    }
    if (result != 2 && edit.Save(this, result, false) == 2)
      edit.PutBack();
    if (category)
      category->Add(group, nullptr);
    if (edit.WasRefused() || result == 2)
      return -1;
    group->MarkModified();
    // Renamed in its wizard: what named it names it anew.
    RwFollowKeptEdit(group, category, name, edit.Before());
    edit.End();
  } else {
    bool made = false;
    if (!group) {
      CNxObjectCategory *category = store->GetCategory(NXCAT_NETOBJ);
      auto *fresh = new CNxGroupObj;
      NxSet *set = new NxSet(NxAtom(name));
      SetAttrString(set, NxAtom("querywizard"), "type = 'network'");
      fresh->AttachSet(set);
      fresh->SetCategory(category);
      fresh->InitDefaults();
      SetAttrString(set, NxAtom("color"), GetAttrString(m_working, NxAtom("color")));
      SetAttrString(set, NxAtom("type"), "group");
      category->Add(fresh, nullptr);
      if (category->GetTable())
        category->GetTable()->Add(NxAtom(""), set);
      fresh->MarkModified();
      group = fresh;
      made = true;
    }
    if (!(group->GetFlags() & NXOBJ_WIZARD))
      group->MarkAsWizard();
    result = RwRunObjectWizard(group, finish, "networks", nullptr, nullptr, 1, 1);
    if (result == 2) {
      // Only a group made here goes; one that was there stays as it was.
      if (made) {
        m_madeGroup = group;
        RemoveMadeGroup();
      }
      return -1;
    }
    if (made)
      m_madeGroup = group;
    RemoveWizardPageTexts(group->GetSet());
  }
  // The group's name as its wizard left it: the person may have typed
  // another over the one the page offered.
  if (NxSet *face = Interface())
    face->Set(NxAtom("netaccess"), MakeRefToObject(group));
  return 0;
}
