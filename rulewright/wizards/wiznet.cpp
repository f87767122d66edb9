/*
 * Wizard pages that move a network's address and mask, a network group's members and a translated
 * address between dialog controls and the working set. The work sits in DoDataExchange, which runs
 * both ways: m_bSaveAndValidate false loads the controls, true stores and checks them. Each
 * exchange calls the base class first and stops when there is no m_working. The group page also
 * writes straight into the CNxGroupObj it was given, and its list is ticked in two places:
 * OnInitDialog for the first showing, DoDataExchange for later reloads.
 */
#include "wizards/wiznet.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/isitem.h"
#include "common/nxedvalid.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "wizards/res/rwwizres.h"

IMPLEMENT_DYNAMIC(CWizNetTab, CNxWizardPage)
IMPLEMENT_DYNAMIC(CWizNetObjGroupTab, CNxWizardPage)
IMPLEMENT_DYNAMIC(CWizAdtrTab, CNxWizardPage)
IMPLEMENT_DYNAMIC(CWizAdtrHideTab, CNxWizardPage)

CWizNetTab::CWizNetTab() : CNxWizardPage(IDD_WIZ_NETWORK, "PICTURE_NETWIZ") {}

void CWizNetTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  Explain(x, IDC_WIZ_NAME_LABEL, "general_spc_exp");
  // The name can be typed here only when it is editable at all and the wizard has no home page.
  ExchangeName(x, 1, NameEditable() && !WithHomePage());
  x.DDX_Text(IDC_WIZ_NET_ADDRESS, "ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_WIZ_NET_ADDRESS_LABEL);
  x.DDX_Text(IDC_WIZ_NET_MASK, "netmask", NXX_REQUIRED | NXX_IPADDR, IDC_WIZ_NET_MASK_LABEL);
  if (!dx->m_bSaveAndValidate)
    return;
  // A mask whose bits do not run from the top is kept only when the person
  // says so; an address off the mask's boundary is corrected or refused.
  if (!CheckNetmask(GetAttrString(m_working, NxAtom("netmask")))) {
    // Preparing the control before Fail() makes it the one the failure points to. The code below
    // relies on Fail() not returning, so the address is tested only against an accepted mask.
    dx->PrepareEditCtrl(IDC_WIZ_NET_MASK);
    dx->Fail();
  }
  CString suggested;
  // Three outcomes: false with no suggestion leaves the address as typed, false with a suggestion
  // refuses the page, and true takes the suggestion.
  if (!OfferNetworkAddressOnMask(GetAttrString(m_working, NxAtom("ipaddr")),
                                 GetAttrString(m_working, NxAtom("netmask")), &suggested)) {
    if (suggested.IsEmpty())
      return;
    dx->PrepareEditCtrl(IDC_WIZ_NET_ADDRESS);
    dx->Fail();
  }
  // The exchange above has already stored the typed address, so the set and the control are both
  // changed. With only one changed, the page would show an address other than the stored one, or
  // the next save would bring the old one back.
  SetAttrString(m_working, NxAtom("ipaddr"), suggested);
  SetDlgItemText(IDC_WIZ_NET_ADDRESS, suggested);
}

// ---------------------------------------------------------------------------

CWizNetObjGroupTab::CWizNetObjGroupTab(CNxGroupObj *group)
    : CNxWizardPage(IDD_WIZ_NETGROUP, "PICTURE_GWWIZ"), m_group(group)
{
}

BOOL CWizNetObjGroupTab::OnInitDialog()
{
  // The list is attached before the base call, because the first loading exchange, which dialog
  // initialisation triggers, already fills and counts it.
  m_list.SubclassDlgItem(IDC_WIZ_NETGROUP_LIST, this);
  BOOL result = CNxWizardPage::OnInitDialog();
  if (m_group)
    for (int i = 0; i < m_list.GetCount(); ++i) {
      // Members are matched by object pointer, not by name. This has to follow the base call,
      // since the list has no rows before it.
      auto *object = reinterpret_cast<CNxObject *>(m_list.GetItemData(i));
      m_list.SetCheck(i, object && m_group->GetMembers().Find(object) ? 1 : 0);
    }
  return result;
}

void CWizNetObjGroupTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, 0, NameEditable() && !WithHomePage());
  Explain(x, IDC_WIZ_NETGROUP_EXP, "specific_exp");
  CNxObjectStore *store = GetObjectStore();
  if (!dx->m_bSaveAndValidate) {
    // Reloading keeps the ticks the administrator left.
    CObList checked;
    // Ticks are remembered by object and not by row, because the refilled list may place an object
    // on another row.
    for (int i = 0; i < m_list.GetCount(); ++i)
      if (m_list.GetCheck(i))
        checked.AddTail(reinterpret_cast<CNxObject *>(m_list.GetItemData(i)));
    // An empty list means the first fill: there are no ticks to restore, and OnInitDialog sets
    // them from the group afterwards.
    bool first = m_list.GetCount() == 0;
    x.ResetList(IDC_WIZ_NETGROUP_LIST);
    const char *query = GetAttrString(m_working, NxAtom("querywizard"));
    x.FillObjects(IDC_WIZ_NETGROUP_LIST, store ? store->GetCategory(NXCAT_NETOBJ) : nullptr, nullptr,
                  *query ? query : nullptr, 0);
    m_list.SetItemHeightFromObjects(20);
    for (int i = 0; !first && i < m_list.GetCount(); ++i)
      m_list.SetCheck(i, checked.Find(reinterpret_cast<CNxObject *>(m_list.GetItemData(i))) ? 1 : 0);
    return;
  }
  if (!m_group)
    return;
  // The membership is rebuilt from the list, so it takes the list's order, and a former member
  // that the list does not show drops out.
  m_group->GetMembers().RemoveAll();
  for (int i = 0; i < m_list.GetCount(); ++i)
    if (m_list.GetCheck(i))
      m_group->GetMembers().AddTail(reinterpret_cast<CNxObject *>(m_list.GetItemData(i)));
}

// ---------------------------------------------------------------------------

CWizAdtrTab::CWizAdtrTab() : CNxWizardPage(IDD_WIZ_ADTR, "PICTURE_ADTR") {}

BOOL CWizAdtrTab::OnInitDialog()
{
  // The box is ticked after the base call, since the loading exchange sets it from add_adtr_rule
  // and would overwrite the tick. The saving exchange then stores it.
  BOOL result = CNxWizardPage::OnInitDialog();
  // The wizard adds the rules: the box says so and cannot be changed.
  CheckDlgButton(IDC_WIZ_ADTR_RULE, BST_CHECKED);
  return result;
}

void CWizAdtrTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  x.DDX_CheckBool(IDC_WIZ_ADTR_RULE, "add_adtr_rule");
  Explain(x, IDC_WIZ_ADTR_RULE_EXP, "add_adtr_exp");
  Explain(x, IDC_WIZ_ADTR_GEN_EXP, "general_adtr_exp");
  x.DDX_Text(IDC_WIZ_ADTR_VALID, "valid_ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_WIZ_ADTR_VALID_LABEL);
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWizAdtrHideTab, CNxWizardPage)
  ON_BN_CLICKED(IDC_WIZ_ADTRHIDE_AUTO, OnChoice)
  ON_BN_CLICKED(IDC_WIZ_ADTRHIDE_FIXED, OnChoice)
END_MESSAGE_MAP()

CWizAdtrHideTab::CWizAdtrHideTab() : CNxWizardPage(IDD_WIZ_ADTR_HIDE, "PICTURE_ADTR") {}

BOOL CWizAdtrHideTab::OnInitDialog()
{
  BOOL result = CNxWizardPage::OnInitDialog();
  CheckDlgButton(IDC_WIZ_ADTR_RULE, BST_CHECKED);
  // The loading exchange also calls OnChoice, but it returns early without a working set. This
  // call puts the address field in step with the buttons in that case too.
  OnChoice();
  return result;
}

void CWizAdtrHideTab::OnChoice()
{
  if (CWnd *edit = GetDlgItem(IDC_WIZ_ADTR_VALID))
    edit->EnableWindow(IsDlgButtonChecked(IDC_WIZ_ADTRHIDE_FIXED) == BST_CHECKED);
}

void CWizAdtrHideTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  x.DDX_CheckBool(IDC_WIZ_ADTR_RULE, "add_adtr_rule");
  Explain(x, IDC_WIZ_ADTRHIDE_EXP, "adtrhide_gen_exp");
  Explain(x, IDC_WIZ_ADTRHIDE_AUTO, "adtrhide_auto_exp");
  Explain(x, IDC_WIZ_ADTRHIDE_FIXED, "adtrhide_fixed_exp");
  static const NxAtom kValid("valid_ipaddr");
  if (!dx->m_bSaveAndValidate) {
    bool automatic = strcasecmp(GetAttrString(m_working, kValid), "0.0.0.0") == 0;
    CheckDlgButton(IDC_WIZ_ADTRHIDE_AUTO, automatic ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_WIZ_ADTRHIDE_FIXED, automatic ? BST_UNCHECKED : BST_CHECKED);
    SetDlgItemText(IDC_WIZ_ADTR_VALID, automatic ? "" : GetAttrString(m_working, kValid));
    // Setting the buttons from code does not run the click handler, so the field is enabled or
    // disabled here.
    OnChoice();
    return;
  }
  // The gateway's external address stands as 0.0.0.0.
  if (IsDlgButtonChecked(IDC_WIZ_ADTRHIDE_AUTO) == BST_CHECKED)
    SetAttrString(m_working, kValid, "0.0.0.0");
  else
    x.DDX_Text(IDC_WIZ_ADTR_VALID, "valid_ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_WIZ_ADTRHIDE_FIXED);
}
