/*
 * Moves the fields of domains, address ranges and VLANs between the controls and the attribute set
 * being edited. Each exchange method serves both directions: with m_bSaveAndValidate false it
 * fills the controls, with it true it stores them into the set. The range and VLAN checks read the
 * values back from the set, so they have to follow the field calls that store them. A range also
 * remembers the name it was loaded with, which its apply step needs to tell its own stored copy
 * from a real duplicate.
 */
#include "netobj/netobjpages.h"

#include <cstdlib>
#include <cstring>

#include "common/isitem.h"
#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/editorhost.h"

// ------------------------------------------------------------ domains

IMPLEMENT_DYNAMIC(CDomainGeneralPage, CNxPropertyPage)

CDomainGeneralPage::CDomainGeneralPage(CNxObjectCategory *category)
    : CNxPropertyPage(IDD_DOMAIN_GENERAL), m_policy(RW_PERM_EVERYTHING, 0), m_category(category)
{
}

void CDomainGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_DomainName(IDC_DOMAIN_NAME, m_category);
  x.DDX_Comments(IDC_DOMAIN_COMMENT);
  x.DDX_Color(IDC_DOMAIN_COLOR, m_colorCombo);
  // The policy is applied on the load pass only, once the fields above have been filled from the
  // set.
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

// ------------------------------------------------------------ address ranges

IMPLEMENT_DYNAMIC(CMachinesRangeNetObjDlgGeneralTab, CNetObjGeneralPage)

CMachinesRangeNetObjDlgGeneralTab::CMachinesRangeNetObjDlgGeneralTab(CNxObjectCategory *category)
    : CNetObjGeneralPage(IDD_RANGE_GENERAL), m_policy(RW_PERM_EVERYTHING, 0), m_category(category)
{
}

void CMachinesRangeNetObjDlgGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  // Taken on load only. After a rename in the sheet the stored copy still goes by the old name,
  // and OnApply has to recognise it by that.
  if (!dx->m_bSaveAndValidate)
    m_loadedName = set->Name().Text();
  x.DDX_ObjectName(IDC_RANGE_NAME, 1, m_category, 0);
  x.DDX_Text(IDC_RANGE_FIRST, "ipaddr_first", NXX_REQUIRED | NXX_IPADDR, IDC_RANGE_FIRST_LABEL);
  x.DDX_Text(IDC_RANGE_LAST, "ipaddr_last", NXX_REQUIRED | NXX_IPADDR, IDC_RANGE_LAST_LABEL);
  x.DDX_Comments(IDC_RANGE_COMMENT);
  x.DDX_Color(IDC_RANGE_COLOR, m_colorCombo);
  if (dx->m_bSaveAndValidate) {
    int first[4] = {}, last[4] = {};
    if (!ParseIPv4(GetAttrString(set, NxAtom("ipaddr_first")), first) ||
        !ParseIPv4(GetAttrString(set, NxAtom("ipaddr_last")), last) || !AddressNotAfter(first, last)) {
      dx->PrepareEditCtrl(IDC_RANGE_FIRST);
      AfxMessageBox(61634, MB_OK);
      dx->Fail();
    }
  } else {
    m_policy.dialog = this;
    m_policy.Apply();
  }
  CheckAddressChange(dx, set);
}

// Looks through both categories for another range with the same two addresses. The first one found
// is named in a message and keeps the sheet open; otherwise the base class decides.
BOOL CMachinesRangeNetObjDlgGeneralTab::OnApply()
{
  CNxObjectStore *store = GetObjectStore();
  // Ranges are filed with the translation objects; the network objects are
  // searched too, for a range a caller filed there.
  for (int category : {int(NXCAT_NETOBJ_ADTR), int(NXCAT_NETOBJ)}) {
    CNxObjectCategory *netobj = store ? store->GetCategory(category) : nullptr;
    if (!set || !netobj)
      continue;
    const char *first = GetAttrString(set, NxAtom("ipaddr_first"));
    const char *last = GetAttrString(set, NxAtom("ipaddr_last"));
    POSITION pos = netobj->GetStartPosition();
    while (pos) {
      CNxObject *other = nullptr;
      netobj->GetNextObject(pos, other);
      NxSet *otherSet = other ? other->GetSet() : nullptr;
      // A new range has an empty loaded name, so nothing is passed over by name and each stored
      // range counts as another one.
      if (!otherSet || !other->IsKindOf(RUNTIME_CLASS(CNxMachinesRangeNetObj)) ||
          (!m_loadedName.IsEmpty() && m_loadedName == other->GetName()))
        continue;
      if (HasAttr(otherSet, NxAtom("ipaddr_first")) && HasAttr(otherSet, NxAtom("ipaddr_last")) &&
          strcmp(GetAttrString(otherSet, NxAtom("ipaddr_first")), first) == 0 &&
          strcmp(GetAttrString(otherSet, NxAtom("ipaddr_last")), last) == 0) {
        CString text;
        AfxFormatString1(text, 61858, other->GetName());
        AfxMessageBox(text, MB_OK);
        return FALSE;
      }
    }
  }
  return CNetObjGeneralPage::OnApply();
}

// ------------------------------------------------------------ VLANs

CVlanPropertiesDlg::CVlanPropertiesDlg(NxSet *set, CWnd *parent, CNxObjectCategory *siblings, CNxObject *self)
    : CDialog(IDD_VLAN_PROPERTIES, parent), m_set(set), m_siblings(siblings), m_self(self),
      m_policy(RW_PERM_EVERYTHING, 0)
{
}

void CVlanPropertiesDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_set)
    return;
  CNxDataExchange x(dx, m_set, this);
  x.DDX_Text(IDC_VLAN_NAME, "vLanDescription", NXX_REQUIRED, IDC_VLAN_NAME_LABEL);
  if (dx->m_bSaveAndValidate && m_siblings) {
    // The tab keys its VLANs by name: a repeated one would hide another.
    const char *name = GetAttrString(m_set, NxAtom("vLanDescription"));
    CNxObject *other = nullptr;
    for (POSITION pos = m_siblings->GetStartPosition(); pos;) {
      m_siblings->GetNextObject(pos, other);
      if (!other || other == m_self || !other->GetSet() || other->GetSet() == m_set)
        continue;
      if (strcmp(GetAttrString(other->GetSet(), NxAtom("vLanDescription")), name) != 0)
        continue;
      dx->PrepareEditCtrl(IDC_VLAN_NAME);
      AfxMessageBox(226, MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
  }
  x.DDX_Text(IDC_VLAN_PROTOCOL, "vLanAuthGroupProtocol", NXX_REQUIRED, IDC_VLAN_PROTOCOL_LABEL);
  x.DDX_Text(IDC_VLAN_NUMBER, "vLanNumber", NXX_REQUIRED | NXX_NUMBER, IDC_VLAN_NUMBER_LABEL);
  if (dx->m_bSaveAndValidate) {
    // A VLAN tag is 12 bits with 0 and 4095 reserved; a device numbers each
    // VLAN once.
    const char *number = GetAttrString(m_set, NxAtom("vLanNumber"));
    // Longer text becomes 0 and so fails the range check without being converted, which keeps
    // strtol away from overflow. "4095" converts and is refused as too high; "100000" has six
    // characters and is refused as 0.
    long value = strlen(number) <= 5 ? strtol(number, nullptr, 10) : 0;
    if (value < 1 || value > 4094) {
      dx->PrepareEditCtrl(IDC_VLAN_NUMBER);
      AfxMessageBox("The VLAN number must be between 1 and 4094.", MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
    for (POSITION pos = m_siblings ? m_siblings->GetStartPosition() : nullptr; pos;) {
      CNxObject *other = nullptr;
      m_siblings->GetNextObject(pos, other);
      NxSet *otherSet = other ? other->GetSet() : nullptr;
      if (!otherSet || other == m_self || otherSet == m_set || strtol(GetAttrString(otherSet, NxAtom("vLanNumber")), nullptr, 10) != value)
        continue;
      CString text;
      text.Format("VLAN number %ld is already used by \"%s\".", value,
                  GetAttrString(otherSet, NxAtom("vLanDescription")));
      dx->PrepareEditCtrl(IDC_VLAN_NUMBER);
      AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
  }
  // The set's name follows the number on both passes. On save this comes after the checks, so that
  // a refused number is not meant to become the name.
  m_set->Rename(NxAtom(GetAttrString(m_set, NxAtom("vLanNumber"))));
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

