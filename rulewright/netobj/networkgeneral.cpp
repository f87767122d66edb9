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

const char *const kLocations[] = {"internal", "external"};
const char *const kBroadcast[] = {"allow", "disallow"};

}  // namespace

CNetworkNetObjDlgGeneralTab::CNetworkNetObjDlgGeneralTab(CNxObjectCategory *category)
    : CNetObjGeneralPage(IDD_NETWORK_GENERAL), m_policy(RW_PERM_EVERYTHING, 0), m_category(category)
{
}

void CNetworkNetObjDlgGeneralTab::DoDataExchange(CDataExchange *dx)
{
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
  CheckAddressChange(dx, set);
}

void CNetworkNetObjDlgGeneralTab::CheckAddressAgainstMask(CDataExchange *dx)
{
  const char *mask = GetAttrString(set, NxAtom("netmask"));
  CheckNetmask(mask);
  int address[4] = {}, bits[4] = {};
  if (!ParseIPv4(GetAttrString(set, NxAtom("ipaddr")), address) || !ParseIPv4(mask, bits))
    return;
  bool outside = false;
  for (int i = 0; i < 4; ++i)
    outside = outside || (address[i] & ~bits[i]) != 0;
  if (!outside)
    return;
  CString suggested;
  suggested.Format("%d.%d.%d.%d", address[0] & bits[0], address[1] & bits[1], address[2] & bits[2],
                   address[3] & bits[3]);
  CString question;
  AfxLoadString(135, question);
  question += "\"" + suggested + "\"\n\nDo you want to accept the suggested IP address?";
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    SetAttrString(set, NxAtom("ipaddr"), suggested);
    SetDlgItemText(IDC_NETWORK_ADDRESS, suggested);
    return;
  }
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
