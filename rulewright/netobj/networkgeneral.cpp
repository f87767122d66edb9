/*
 * Shows a network object's settings and saves them. DoDataExchange moves values between the
 * controls and the inherited attribute set, on load and on save alike; a save then goes on to
 * CheckAddressAgainstMask, which may correct the address in set and on screen or stop the save.
 * OnGetAddress writes to the controls alone, so a resolved address reaches set with the next
 * saving exchange. Without a set nothing is exchanged.
 */
#include "netobj/networkgeneral.h"

#include "common/isitem.h"
#include "common/nxbaseobj.h"
#include "common/nxedserver.h"
#include "common/nxedvalid.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"

IMPLEMENT_DYNAMIC(CNetworkNetObjDlgGeneralTab, CNetObjGeneralPage)

BEGIN_MESSAGE_MAP(CNetworkNetObjDlgGeneralTab, CNetObjGeneralPage)
  ON_BN_CLICKED(IDC_NETWORK_GET_ADDRESS, OnGetAddress)
END_MESSAGE_MAP()

namespace {

// Stored values in the order of the radio buttons, starting at IDC_NETWORK_INTERNAL; swapping them
// would swap what each button saves.
const char *const kLocations[] = {"internal", "external"};
const char *const kBroadcast[] = {"allow", "disallow"};

}  // namespace

CNetworkNetObjDlgGeneralTab::CNetworkNetObjDlgGeneralTab(CNxObjectCategory *category)
    : CNetObjGeneralPage(IDD_NETWORK_GENERAL), m_policy(RW_PERM_EVERYTHING, 0), m_category(category)
{
}

void CNetworkNetObjDlgGeneralTab::DoDataExchange(CDataExchange *dx)
{
  // Calls CNxPropertyPage directly, so any exchange that CNetObjGeneralPage adds is not run; this
  // page binds its own control ids below.
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  x.DDX_ObjectName(IDC_NETWORK_NAME, 1, m_category, 0);
  x.DDX_Text(IDC_NETWORK_ADDRESS, "ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_NETWORK_ADDRESS_LABEL);
  x.DDX_Text(IDC_NETWORK_NETMASK, "netmask", NXX_REQUIRED | NXX_IPADDR, IDC_NETWORK_NETMASK_LABEL);
  x.DDX_Comments(IDC_NETWORK_COMMENT);
  x.DDX_Color(IDC_NETWORK_COLOR, m_colorCombo);
  x.DDX_RadioChoice(IDC_NETWORK_INTERNAL, "location", kLocations, 2, nullptr, 0);
  x.DDX_RadioChoice(IDC_NETWORK_BROADCAST_ALLOW, "broadcast", kBroadcast, 2, nullptr, 0);
  if (dx->m_bSaveAndValidate) {
    CheckAddressAgainstMask(dx);
  } else {
    m_policy.dialog = this;
    m_policy.Apply();
  }
  // Comes after the mask check, so that on a save it works with the address as corrected there.
  CheckAddressChange(dx, set);
}

void CNetworkNetObjDlgGeneralTab::CheckAddressAgainstMask(CDataExchange *dx)
{
  // Fail throws, as in MFC, so a malformed mask never reaches the address comparison below.
  if (!CheckNetmask(GetAttrString(set, NxAtom("netmask")))) {
    dx->PrepareEditCtrl(IDC_NETWORK_NETMASK);
    dx->Fail();
  }
  CString suggested;
  if (OfferNetworkAddressOnMask(GetAttrString(set, NxAtom("ipaddr")), GetAttrString(set, NxAtom("netmask")),
                                &suggested)) {
    SetAttrString(set, NxAtom("ipaddr"), suggested);
    SetDlgItemText(IDC_NETWORK_ADDRESS, suggested);
    return;
  }
  if (suggested.IsEmpty())
    return;
  dx->PrepareEditCtrl(IDC_NETWORK_ADDRESS);
  dx->Fail();
}

BOOL CNetworkNetObjDlgGeneralTab::OnInitDialog()
{
  BOOL result = CNetObjGeneralPage::OnInitDialog();
  // Only a server that can resolve networks offers the button; this machine's
  // resolver knows no networks.
  CNxSession *session = GetSession();
  if (!session || !session->GetServerFlag("can-resolve-net", 1))
    if (CWnd *button = GetDlgItem(IDC_NETWORK_GET_ADDRESS))
      button->ShowWindow(SW_HIDE);
  // Router management knows neither location nor broadcast: the radios go
  // with their frames, which would otherwise stand empty.
  if (RwIsAppMode(RW_MODE_ROUTERS))
    for (int id : {int(IDC_NETWORK_LOCATION_GROUP), int(IDC_NETWORK_INTERNAL), int(IDC_NETWORK_EXTERNAL),
                   int(IDC_NETWORK_BROADCAST_GROUP), int(IDC_NETWORK_BROADCAST_ALLOW),
                   int(IDC_NETWORK_BROADCAST_DENY)})
      if (CWnd *control = GetDlgItem(id))
        control->ShowWindow(SW_HIDE);
  return result;
}

void CNetworkNetObjDlgGeneralTab::OnGetAddress()
{
  CString name;
  GetDlgItemText(IDC_NETWORK_NAME, name);
  if (name.IsEmpty()) {
    AfxMessageBox(103, MB_OK);
    return;
  }
  CString answer;
  if (!ResolveAddressOrPort(name, answer, NX_RESOLVE_NETWORK))
    return;
  // "address/mask"; an answer without a mask leaves the typed one.
  int slash = answer.Find('/');
  if (slash < 0) {
    SetDlgItemText(IDC_NETWORK_ADDRESS, answer);
    return;
  }
  SetDlgItemText(IDC_NETWORK_ADDRESS, answer.Left(slash));
  SetDlgItemText(IDC_NETWORK_NETMASK, answer.Mid(slash + 1));
}

CPropertyPage *RwNewNetworkGeneralPage(CNxObjectCategory *category)
{
  return new CNetworkNetObjDlgGeneralTab(category);
}
