/*
 * Runs a property page on which the VLANs a user may join are ticked. The first load gathers the
 * candidates into m_vlans, which owns them for the life of the page while the list box and
 * m_byNumber hold bare pointers to them. Each load then ticks the entries named in
 * "allowed-vlans". A save rebuilds that list from the ticks, refuses protocol clashes and writes
 * the ticked names once more as a joined string.
 */
#include "objdlg/uservlan.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwuserres.h"
#include "objdlg/userpages.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"

namespace {

const NxAtom &ElementKey()
{
  static const NxAtom key("");
  return key;
}

bool ListHasName(NxSet *list, const char *name)
{
  // The test of list sits in the loop condition, so a null list simply holds no name.
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->KeyAt(i) == ElementKey() && std::strcmp(list->ValueAt(i)->Name().Text(), name) == 0)
      return true;
  return false;
}

}  // namespace

IMPLEMENT_DYNAMIC(CUserObjVlan, CNxPropertyPage)

CUserObjVlan::CUserObjVlan() : CNxPropertyPage(IDD_USER_VLANS), m_list(0), m_policy(RW_USER_PERMISSION, 0) {}

// Defined here because the header only declares CNxVlan, and destroying the unique_ptr elements
// needs the complete type.
CUserObjVlan::~CUserObjVlan() = default;

BOOL CUserObjVlan::OnInitDialog()
{
  // Must precede the base call: the load that it starts ends in m_policy.Apply().
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CUserObjVlan::CollectVlans()
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *objects = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  for (POSITION pos = objects ? objects->GetStartPosition() : nullptr; pos;) {
    CNxObject *object = nullptr;
    objects->GetNextObject(pos, object);
    NxSet *device = object ? object->GetSet() : nullptr;
    if (!device || std::strcmp(GetAttrString(device, NxAtom("type")), "switch") != 0 ||
        std::strcmp(GetAttrString(device, NxAtom("vendor")), "xylan") != 0)
      continue;
    for (int i = 0; i < device->Count(); ++i) {
      if (std::strncmp(device->KeyAt(i).Text(), "vlan-", 5) != 0)
        continue;
      NxSet *described = device->ValueAt(i);
      std::string number = GetAttrString(described, NxAtom("vLanNumber"));
      if (m_byNumber.count(number))
        continue;
      // The set is named after the number, so the number is what the list shows and a save stores;
      // the description is kept only as "vlan-name".
      NxSet *set = new NxSet(NxAtom(number.c_str()));
      SetAttrString(set, NxAtom("vlan-name"), GetAttrString(described, NxAtom("vLanDescription")));
      SetAttrString(set, NxAtom("vlan-protocol"), GetAttrString(described, NxAtom("vLanAuthGroupProtocol")));
      auto vlan = std::make_unique<CNxVlan>();
      vlan->AttachSet(set);
      m_byNumber[number] = vlan.get();
      m_vlans.push_back(std::move(vlan));
    }
  }
}

void CUserObjVlan::FillList()
{
  NxSet *allowed = set->Find(NxAtom("allowed-vlans"));
  m_list.ResetContent();
  for (auto &vlan : m_vlans) {
    // The objects outlive a single fill, so the flag is cleared as well as set; otherwise an old
    // tick would survive a reload.
    if (ListHasName(allowed, vlan->GetName()))
      vlan->AddFlags(NXOBJ_CHECKED);
    else
      vlan->ClearFlags(NXOBJ_CHECKED);
    int at = m_list.AddString(vlan->GetName());
    if (at >= 0)
      m_list.SetItemDataPtr(at, vlan.get());
  }
  m_list.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
}

void CUserObjVlan::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_USRVLAN_LIST, m_list);
  if (!dx->m_bSaveAndValidate) {
    // Candidates are gathered once. Later loads reuse the same objects and only refresh their
    // ticks.
    if (m_firstLoad) {
      m_firstLoad = false;
      if (!set->Find(NxAtom("allowed-vlans")))
        set->Set(NxAtom("allowed-vlans"), new NxSet(NxAtom("")));
      CollectVlans();
    }
    FillList();
    m_policy.Apply();
    return;
  }
  set->Set(NxAtom("allowed-vlans"), new NxSet(NxAtom("")));
  NxSet *allowed = set->Find(NxAtom("allowed-vlans"));
  CString joined;
  bool allProtocols = false;
  std::vector<std::string> protocols;
  for (int i = 0; i < m_list.GetCount(); ++i) {
    if (!m_list.GetCheck(i))
      continue;
    auto *vlan = static_cast<CNxObject *>(m_list.GetItemDataPtr(i));
    std::string protocol = GetAttrString(vlan->GetSet(), NxAtom("vlan-protocol"));
    // A VLAN open to all protocols stands alone; otherwise each protocol
    // belongs to one VLAN.
    int conflict = 0;
    // "All" passes only as the first tick. Ticked after "IP", it finds protocols non-empty; "IP"
    // ticked after "All" meets allProtocols; both give conflict 1. Two VLANs with "IP" give
    // conflict 2.
    if (protocol == "All") {
      conflict = allProtocols || !protocols.empty() ? 1 : 0;
      allProtocols = true;
    } else if (allProtocols) {
      conflict = 1;
    } else {
      for (const std::string &p : protocols)
        if (p == protocol)
          conflict = 2;
    }
    if (conflict == 1) {
      dx->PrepareCtrl(IDC_USRVLAN_LIST);
      AfxMessageBox(IDS_VLAN_ALL_PROTOCOLS, MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
    if (conflict == 2) {
      CString text;
      text.LoadString(IDS_VLAN_SAME_PROTOCOL);
      dx->PrepareCtrl(IDC_USRVLAN_LIST);
      AfxMessageBox(text + protocol.c_str(), MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
    protocols.push_back(protocol);
    allowed->Add(ElementKey(), new NxSet(NxAtom(vlan->GetName())));
    // Ticks on VLANs 10 and 20 store "10,20"; no ticks store an empty string.
    if (!joined.IsEmpty())
      joined += ",";
    joined += vlan->GetName();
  }
  SetAttrString(set, NxAtom("vlan_auth_list"), joined);
}
