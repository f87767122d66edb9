#include "netobj/hostenctabs.h"
#include "netobj/interfacestab.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <cstring>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxedenc.h"
#include "common/nxedkeys.h"
#include "common/nxencobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxrenamemark.h"
#include "common/nxxchoice.h"
#include "common/nxx.h"
#include "netobj/res/rwhostres.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/awaitedchanges.h"
#include "rules/editobject.h"
#include "rules/editorhost.h"
#include "rules/requestoutcomes.h"
#include "rules/res/rwanswerres.h"
#include "rules/objrefs.h"
#include "rules/removeobjdlg.h"
#include "nxobj/objtype.h"

namespace {

bool Is(NxSet *set, const char *key, const char *value)
{
  return set && HasAttr(set, NxAtom(key)) && strcmp(GetAttrString(set, NxAtom(key)), value) == 0;
}

}  // namespace

// ------------------------------------------------------------ Certificates tab

IMPLEMENT_DYNAMIC(CHostCertificateTab, CHostPropertyPage)

CHostCertificateTab::CHostCertificateTab(CNxObjectCategory *servers, IHostSheet *owner)
    : CHostPropertyPage(kHostTabRules[HOSTTAB_CERTIFICATES].templateId, owner),
      m_category(new CNxObjectCategory),
      m_servers(servers),
      m_policy(RW_PERM_EVERYTHING, 0)
{
}

CHostCertificateTab::~CHostCertificateTab()
{
  m_category->RemoveAll();
  delete m_category;
}

// The rest of the tab is in hostcerttab.cpp.

// ------------------------------------------------------------ VPN tab

IMPLEMENT_DYNAMIC(CHostNetObjDlgEncryptionMethodsTab, CHostPropertyPage)

BEGIN_MESSAGE_MAP(CHostNetObjDlgEncryptionMethodsTab, CHostPropertyPage)
  ON_BN_CLICKED(IDC_VPN_EDIT, OnEditScheme)
  ON_LBN_DBLCLK(IDC_VPN_SCHEMES, OnEditScheme)
  ON_LBN_SELCHANGE(IDC_VPN_SCHEMES, UpdateEditButton)
  ON_MESSAGE(NX_WM_OBJLIST_CHECK_CLICKED, OnSchemeCheckChanged)
  ON_BN_CLICKED(IDC_VPN_BACKUP, OnBackupGatewaysClicked)
  ON_BN_CLICKED(IDC_VPN_DOMAIN_OTHER, OnDomainOther)
  ON_BN_CLICKED(IDC_VPN_DOMAIN_DISABLED, OnDomainFixed)
  ON_BN_CLICKED(IDC_VPN_DOMAIN_VALID, OnDomainFixed)
END_MESSAGE_MAP()

CHostNetObjDlgEncryptionMethodsTab::CHostNetObjDlgEncryptionMethodsTab(IHostSheet *owner,
                                                                       CNxObjectCategory *category,
                                                                       CHostNetObjDlgInterfacesTab *interfaces,
                                                                       CHostCertificateTab *certificates)
    : CHostPropertyPage(IDD_HOST_VPN, owner),
      m_policy(RW_PERM_EVERYTHING, 0),
      m_list(0),
      m_category(category),
      m_interfaces(interfaces),
      m_certificates(certificates)
{
}

CHostNetObjDlgEncryptionMethodsTab::~CHostNetObjDlgEncryptionMethodsTab()
{
  DeleteSchemeObjects();
}

void CHostNetObjDlgEncryptionMethodsTab::FreeScheme(CNxEncryptMachineObj *object)
{
  // Queued peer changes die with their scheme.
  POSITION pos = object->m_objects.GetHeadPosition();
  while (pos)
    delete object->m_objects.GetNext(pos);
  object->m_objects.RemoveAll();
  delete object;
}

namespace {

using SharedKeyChange = CNxEncryptISAKMPMachineObj::SharedKeyChange;

// The changes of a gateway's OK whose peer the server would not update, as
// they were queued: the sheet that opens again queues them again, so that
// its OK sends what the person typed. Gone when that edit is cancelled.
struct HeldChange {
  const CNxObject *gateway;
  std::shared_ptr<NxSet> queued;
};

std::vector<HeldChange> &HeldChanges()
{
  static std::vector<HeldChange> held;
  return held;
}

void DropHeldChanges(const CNxObject *gateway)
{
  std::erase_if(HeldChanges(), [gateway](const HeldChange &change) { return change.gateway == gateway; });
}

// The peer named in the gateway's list of those it shares a secret with.
void NamePeer(NxSet *gateway, const char *peer)
{
  NxSet *list = gateway->Find(NxAtom("isakmpsharedkey"));
  if (!list) {
    list = new NxSet(NxAtom("isakmpsharedkey"));
    gateway->Set(NxAtom("isakmpsharedkey"), list);
  }
  for (int i = 0; i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text() && !strcmp(list->ValueAt(i)->Name().Text(), peer))
      return;
  list->Add(NxAtom(""), new NxSet(NxAtom(peer)));
}

// A pair the gateway's OK made, taken back when that OK, refused, is
// cancelled: the pair deleted on the server and the peer as it was, there
// too. gateway: the gateway's set as the pair was made with it.
void TakeBackPair(const std::shared_ptr<NxSet> &gateway, const SharedKeyChange &change)
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *nets = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  CNxObject *peer = nets ? nets->Lookup(change.peer.c_str()) : nullptr;
  if (!peer || !change.peerBefore)
    return;
  CNxEncryptISAKMPMachineObj::DeletePair(gateway.get(), peer->GetSet());
  nets->Remove(peer, nullptr);
  peer->AssignSet(nxset_addref(nxset_copy(change.peerBefore.get(), -1)));
  peer->GetSet()->Set(NxRenameMarkerKey(), nxobj_make_ref_to_name(change.peer.c_str()));
  peer->SaveToServer();
  RemoveAttr(peer->GetSet(), NxRenameMarkerKey());
  nets->Add(peer, nullptr);
}

// A network object of the store by name, taken out of its table while fn
// changes and saves it (the server files it by the name the marker gives),
// then put back, marked unsaved as an OK marks it.
void SaveNetObject(const std::string &name, const std::function<bool(NxSet *)> &change)
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *nets = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  CNxObject *object = nets ? nets->Lookup(name.c_str()) : nullptr;
  if (!object || !object->GetSet() || !change(object->GetSet()))
    return;
  nets->Remove(object, nullptr);
  object->GetSet()->Set(NxRenameMarkerKey(), nxobj_make_ref_to_name(name.c_str()));
  nets->SetModified(1);
  store->SetObjectsModified(1);
  object->SaveToServer();
  RemoveAttr(object->GetSet(), NxRenameMarkerKey());
  nets->Add(object, nullptr);
}

// A secret whose answer did not come: told not known, and its late answer
// followed. Taken, the peer joins the pair (its update goes only now);
// refused, a pair this OK would have made leaves the gateway's list.
void FollowSecretNotKnown(const std::string &gateway, const CNxEncryptISAKMPMachineObj::SharedKeyChange &change)
{
  RwTellObjectSaveNotKnown("set-isakmp-key", change.peer.c_str());
  // A late refusal names the secret, as every late refusal names its change.
  const CString secret = RwAnswerText(IDS_NAME_SECRET_SAVE, gateway.c_str(), change.peer.c_str());
  if (!change.madePair || gateway.empty()) {
    RwAwaitChangePart(change.number, change.peer.c_str(), gateway.empty() ? CString() : secret, CString());
    return;
  }
  const std::string peer = change.peer;
  RwAwaitChangePart(
      change.number, peer.c_str(), secret, CString(),
      [gateway, peer] {
        SaveNetObject(peer,
                      [&](NxSet *set) { return CNxEncryptISAKMPMachineObj::JoinSharedKey(set, gateway.c_str()); });
      },
      [gateway, peer] {
        SaveNetObject(gateway,
                      [&](NxSet *set) { return CNxEncryptISAKMPMachineObj::LeaveSharedKey(set, peer.c_str()); });
      });
}

}  // namespace

void CHostNetObjDlgEncryptionMethodsTab::CreateSchemeObjects(CNxObjectCategory *category, CNxObject *object)
{
  if (!set)
    return;
  const NxEncryptionMethodRow *rows = GetOfferedEncryptionMethods();
  int count = GetOfferedEncryptionMethodCount();
  for (int i = 0; i < count && rows[i].schemeClass; ++i) {
    // The server may have dropped the scheme since the table was built.
    if (!IsOfferedEncryptionMethodDefined(i))
      continue;
    CObject *made = rows[i].schemeClass->CreateObject();
    CNxEncryptMachineObj *scheme = dynamic_cast<CNxEncryptMachineObj *>(made);
    if (!scheme) {
      delete made;
      continue;
    }
    scheme->AttachSet(set);
    scheme->m_ownerCategory = category;
    scheme->m_owner = object;
    // What an OK refused for its peer held back goes again with this one.
    if (dynamic_cast<CNxEncryptISAKMPMachineObj *>(scheme)) {
      for (const HeldChange &change : HeldChanges())
        if (change.gateway == object) {
          auto *copy = new CNxObject;
          copy->AttachSet(nxset_copy(change.queued.get(), -1));
          scheme->m_objects.AddTail(copy);
        }
      DropHeldChanges(object);
    }
    m_schemes.push_back({scheme, rows[i].keyManager, rows[i].nameId, rows[i].isDefault});
  }
}

void CHostNetObjDlgEncryptionMethodsTab::CommitSharedSecrets()
{
  std::string unchanged, gone;
  std::vector<SharedKeyChange> changes;
  std::shared_ptr<NxSet> gateway, typed;
  CNxObject *owner = nullptr;
  for (Scheme &scheme : m_schemes) {
    auto *ike = dynamic_cast<CNxEncryptISAKMPMachineObj *>(scheme.object);
    NxSet *own = ike ? ike->GetSet() : nullptr;
    if (!own)
      continue;
    // Without pre-shared secrets the gateway's peers drop theirs with it.
    NxSet *auth = own->Find(NxAtom("isakmp.authmethods"));
    bool preShared = auth && FindAttrValue(auth, "", "pre-shared");
    NxSet *shared = own->Find(NxAtom("isakmpsharedkey"));
    if (own->Find(NxAtom("isakmpkeymanager")) && !preShared && shared && shared->Count() > 0) {
      ike->QueueSharedKeyRemovals();
      RemoveAttr(own, NxAtom("isakmpsharedkey"));
    }
    if (!gateway) {
      gateway.reset(nxset_addref(nxset_copy(own, -1)), nxset_release);
      if (NxSet *secrets = own->Find(NxAtom("_secrets")))
        typed.reset(nxset_addref(nxset_copy(secrets, -1)), nxset_release);
      owner = ike->m_owner;
    }
    // Each peer's side of the pairs is given with this OK, and goes to the
    // peer only once its secret's request is answered: until then the lost
    // connection's copy shows the peers as given (the secrets themselves
    // stay the server's, and no file holds them).
    std::vector<std::unique_ptr<CRwGivenOnItsWay>> peersGiven;
    CNxObjectStore *store = GetObjectStore();
    if (CNxObjectCategory *nets = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr)
      for (POSITION pos = ike->m_objects.GetHeadPosition(); pos;) {
        auto *copy = static_cast<CNxObject *>(ike->m_objects.GetNext(pos));
        NxSet *peerSet = copy ? copy->GetSet() : nullptr;
        if (CNxObject *peer = peerSet ? nets->Lookup(peerSet->Name().Text()) : nullptr)
          peersGiven.push_back(std::make_unique<CRwGivenOnItsWay>(peer, peerSet));
      }
    // A peer whose removal awaits its answer is still listed here, but the
    // server may have removed it already: nothing goes to it. Nor to one
    // whose removal the server took while the sheet stood, still listed
    // until that answer is taken in: its update would make the server
    // hold it again.
    // A secret's late answer is followed as a change's part is.
    const std::vector<CString> removing = RwRemovalsNotKnown();
    CNxEncryptISAKMPMachineObj::SharedKeySends sends;
    sends.heldBack = [&removing](const char *peer) {
      return std::find(removing.begin(), removing.end(), CString(peer)) != removing.end() ||
             RwRemovedByTheServer(peer);
    };
    sends.lateOwner = RwLateAnswerFollower();
    sends.onLate = RwHeardLateAnswer;
    for (const std::string &peer : ike->SendSharedKeyChanges(&changes, sends))
      if (RwRemovedByTheServer(peer.c_str()))
        gone += "\n" + peer;
      else
        unchanged += "\n" + peer;
  }
  // The server refused these: the peers and this gateway's list for them
  // stay. Every one is named, however many.
  if (!unchanged.empty())
    NxReportBox(("The shared secrets with these gateways were left unchanged:" + unchanged).c_str(),
                MB_OK | MB_ICONWARNING);
  // The server removed these: nothing of their pairs went.
  if (!gone.empty())
    NxReportBox(("The server removed these gateways: no shared secret was given to them:" + gone).c_str(),
                MB_OK | MB_ICONWARNING);
  // A peer the server would not update refuses the OK (its pair was taken
  // back); the pairs made go again if the OK, refused, is then cancelled.
  bool peerRefused = false;
  for (const SharedKeyChange &change : changes) {
    if (change.notKnown) {
      FollowSecretNotKnown(gateway ? gateway->Name().Text() : "", change);
    } else if (change.peerRefused) {
      peerRefused = true;
      HeldChanges().push_back(HeldChange{owner, change.queued});
      if (change.tellRefusal)
        if (UINT id = (RwAddAnswerResources(), RwOutcomeWord("set-isakmp-key", kSaysRefused, IDS_PEER_UPDATE_REFUSED))) {
          CString text;
          AfxFormatString2(text, id, change.peer.c_str(), change.reason.c_str());
          AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        }
    } else if (change.madePair) {
      CRefusableEdit::TakeBackOnCancel([gateway, change] { TakeBackPair(gateway, change); });
    }
  }
  if (!peerRefused)
    return;
  // The sheet opens again over what was typed: the peer listed, its secret
  // as typed, and the change queued again (see CreateSchemeObjects).
  NxSet *own = set;
  for (const SharedKeyChange &change : changes) {
    if (!change.peerRefused || !own)
      continue;
    NxSet *typedSecret = typed ? typed->Find(NxAtom(change.peer.c_str())) : nullptr;
    if (change.setting)
      NamePeer(own, change.peer.c_str());
    if (typedSecret) {
      NxSet *secrets = own->Find(NxAtom("_secrets"));
      if (!secrets) {
        secrets = new NxSet(NxAtom(""));
        own->Set(NxAtom("_secrets"), secrets);
      }
      secrets->Set(NxAtom(change.peer.c_str()), nxset_copy(typedSecret, -1));
    }
  }
  if (CRefusableEdit::RefuseOk())
    CRefusableEdit::TakeBackOnCancel([owner] { DropHeldChanges(owner); });
  else
    DropHeldChanges(owner);
}

void CHostNetObjDlgEncryptionMethodsTab::ApplySchemeSettings(NxSet *target)
{
  for (Scheme &scheme : m_schemes) {
    NxSet *source = scheme.object->GetSet();
    // The schemes share the working copy: applying them to it changes nothing.
    if (target && source && source != target) {
      for (int i = 0; i < source->Count(); ++i) {
        const NxAtom &key = source->KeyAt(i);
        NxSet *value = source->ValueAt(i);
        NxSet *present = target->Find(key);
        if (present && present->Name() == value->Name())
          continue;
        if (present)
          target->Remove(key);
        target->Add(key, value);
      }
    }
    FreeScheme(scheme.object);
  }
  m_schemes.clear();
}

void CHostNetObjDlgEncryptionMethodsTab::DeleteSchemeObjects()
{
  for (Scheme &scheme : m_schemes)
    FreeScheme(scheme.object);
  m_schemes.clear();
}

const CHostNetObjDlgEncryptionMethodsTab::Scheme *CHostNetObjDlgEncryptionMethodsTab::SchemeOf(CNxObject *object) const
{
  for (const Scheme &scheme : m_schemes)
    if (scheme.object == object)
      return &scheme;
  return nullptr;
}

void CHostNetObjDlgEncryptionMethodsTab::ShowAndEnable(int id, int show)
{
  if (CWnd *control = GetDlgItem(id)) {
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
    control->EnableWindow(show ? TRUE : FALSE);
  }
}

void CHostNetObjDlgEncryptionMethodsTab::ShowEmbeddedNote(int show)
{
  if (!GetSafeHwnd())
    return;
  ShowAndEnable(IDC_VPN_EMBEDDED_NOTE, show);
}

void CHostNetObjDlgEncryptionMethodsTab::ShowModuleNote(int show)
{
  if (!GetSafeHwnd())
    return;
  CNxObjectStore *store = GetObjectStore();
  if (!store || !store->GetEncryptionMethods()) {
    CString text;
    text.LoadString(61694);
    SetDlgItemText(IDC_VPN_MODULE_NOTE, text);
  }
  ShowAndEnable(IDC_VPN_MODULE_NOTE, show);
}

void CHostNetObjDlgEncryptionMethodsTab::ShowDomainControls(int show)
{
  if (!GetSafeHwnd())
    return;
  ShowDomainControlsNow(show);
  m_policy.Apply();
}

// The tab's own refresh shows and enables the domain controls before it
// reloads them: the permission policy follows the reload.
void CHostNetObjDlgEncryptionMethodsTab::ShowDomainControlsNow(int show)
{
  for (int id : {int(IDC_VPN_DOMAIN_GROUP), int(IDC_VPN_DOMAIN_DISABLED), int(IDC_VPN_DOMAIN_VALID),
                 int(IDC_VPN_DOMAIN_OTHER), int(IDC_VPN_SCHEMES_GROUP), int(IDC_VPN_EDIT), int(IDC_VPN_SCHEMES)})
    ShowAndEnable(id, show);
  if (CWnd *combo = GetDlgItem(IDC_VPN_DOMAIN_COMBO))
    combo->ShowWindow(show ? SW_SHOW : SW_HIDE);
  UpdateEditButton();
}

// Edit acts on the selected scheme: with none selected it has nothing to open.
void CHostNetObjDlgEncryptionMethodsTab::UpdateEditButton()
{
  CWnd *edit = GetDlgItem(IDC_VPN_EDIT);
  if (edit && (edit->GetStyle() & WS_VISIBLE) && m_list.GetSafeHwnd())
    edit->EnableWindow(m_list.GetCurSel() >= 0);
}

double CHostNetObjDlgEncryptionMethodsTab::GetModuleVersion()
{
  return set ? strtod(GetAttrString(set, NxAtom("nxver")), nullptr) : 0;
}

void CHostNetObjDlgEncryptionMethodsTab::RefreshSchemeList()
{
  if (!GetSafeHwnd() || !m_list.GetSafeHwnd() || !set)
    return;
  if (Is(set, "type", "embedded")) {
    ShowEmbeddedNote(1);
    ShowModuleNote(0);
    ShowDomainControlsNow(0);
    return;
  }
  ShowEmbeddedNote(0);
  m_list.ResetContent();
  bool module = objtype_word_is(set, "firewall", "installed");
  bool station = GetOwner() && GetOwner()->GetConditionValue(HOSTCOND_MANAGEMENT);
  for (Scheme &scheme : m_schemes) {
    bool shown = true;
    // A machine without the module keeps no keys of the default scheme; a
    // management station without it needs the NXZ and SKIP keys only.
    if (scheme.isDefault && !module)
      shown = false;
    if (station && !module)
      shown = scheme.nameId == IDS_ENC_SKIP || scheme.nameId == IDS_ENC_NXZ;
    // IKE came with version 4.0 of the module.
    if (scheme.nameId == IDS_ENC_IKE && objtype_word_is(set, "firewall", "installed") && GetModuleVersion() < 4.0)
      shown = false;
    if (shown)
      m_list.AddObject(scheme.object);
    else
      scheme.object->ClearFlags(NXOBJ_CHECKED);
  }
  m_list.SetItemHeightFromObjects(20);
  m_list.SetCurSel(0);
  ShowDomainControlsNow(1);
  ShowModuleNote(0);
  bool gateway = Is(set, "type", "gateway") || Is(set, "type", "gateway_cluster");
  for (int id : {int(IDC_VPN_DOMAIN_GROUP), int(IDC_VPN_DOMAIN_VALID), int(IDC_VPN_DOMAIN_OTHER),
                 int(IDC_VPN_DOMAIN_COMBO), int(IDC_VPN_DOMAIN_DISABLED)})
    if (CWnd *control = GetDlgItem(id))
      control->EnableWindow(gateway);
  m_list.Invalidate();
}

BOOL CHostNetObjDlgEncryptionMethodsTab::OnInitDialog()
{
  CNxObjectStore *store = GetObjectStore();
  m_list.SetChecksEditable(store && (store->GetPermissions() & RW_PERM_EVERYTHING) != 0);
  // A person without write permission still chooses a scheme and views it.
  m_policy.dialog = this;
  for (int id : {int(IDC_VPN_SCHEMES), int(IDC_VPN_EDIT)})
    if (CWnd *control = GetDlgItem(id))
      m_policy.controls.push_back(control->m_hWnd);
  if (CWnd *edit = GetDlgItem(IDC_VPN_EDIT))
    m_policy.relabels[edit->m_hWnd] = WORD(684);
  BOOL result = CHostPropertyPage::OnInitDialog();
  RefreshSchemeList();
  Invalidate(TRUE);
  m_list.SelectNthChecked(1);
  UpdateEditButton();
  m_policy.Apply();
  return result;
}

BOOL CHostNetObjDlgEncryptionMethodsTab::OnSetActive()
{
  RefreshSchemeList();
  m_list.Invalidate();
  BOOL result = CHostPropertyPage::OnSetActive();
  UpdateData(FALSE);
  UpdateEditButton();
  return result;
}

void CHostNetObjDlgEncryptionMethodsTab::DoDataExchange(CDataExchange *dx)
{
  ExchangeFields(dx);
  // Loading enables what the object's kind allows; the permission has the
  // last word.
  if (!dx->m_bSaveAndValidate)
    m_policy.Apply();
}

void CHostNetObjDlgEncryptionMethodsTab::ExchangeFields(CDataExchange *dx)
{
  CHostPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_VPN_SCHEMES, m_list);
  if (GetDlgItem(IDC_VPN_BACKUP_COMBO))
    DDX_Control(dx, IDC_VPN_BACKUP_COMBO, m_backup);
  if (!set)
    return;
  bool saving = dx->m_bSaveAndValidate;
  CWnd *group = GetDlgItem(IDC_VPN_DOMAIN_GROUP);
  bool domainEnabled = group && group->IsWindowEnabled();
  auto text = [this](const char *key) { return GetAttrString(set, NxAtom(key)); };
  auto enable = [this](int id, bool on) {
    if (CWnd *control = GetDlgItem(id))
      control->EnableWindow(on);
  };
  if (!set->Find(NxAtom("encdomain")))
    SetAttrString(set, NxAtom("encdomain"), "");
  CNxDataExchange x(dx, set, this);
  if (!saving && GetDlgItem(IDC_VPN_DOMAIN_COMBO)) {
    DDX_Control(dx, IDC_VPN_DOMAIN_COMBO, m_domain);
    x.FillObjects(IDC_VPN_DOMAIN_COMBO, m_category, nullptr, "type = 'net' | type = 'network' | type = 'group'", 0);
    m_domain.SetItemHeightFromObjects(20);
  }
  // Exportable: the firewall module of this station only.
  bool exportable = objtype_word_is(set, "firewall", "installed") && objtype_word_is(set, "location", "internal");
  if (!exportable) {
    CheckDlgButton(IDC_VPN_EXPORTABLE, BST_UNCHECKED);
    if (!objtype_word_is(set, "exportable", "false"))
      SetAttrString(set, NxAtom("exportable"), "false");
  }
  enable(IDC_VPN_EXPORTABLE, exportable);
  if (GetDlgItem(IDC_VPN_EXPORTABLE))
    x.DDX_CheckBool(IDC_VPN_EXPORTABLE, "exportable", "true", "false", 0);
  if (GetDlgItem(IDC_VPN_LOGGING))
    x.DDX_CheckBool(IDC_VPN_LOGGING, "etm_logging", "true", "false", 1);
  if (domainEnabled && GetDlgItem(IDC_VPN_DOMAIN_COMBO)) {
    static const char *const kDomains[] = {"", "Valid Addresses", "__Specific__"};
    NxSet *setup = GetObjectStore() ? GetObjectStore()->GetSetupSet() : nullptr;
    NxSet *menu = setup ? setup->Find(NxAtom("cdomainmenu")) : nullptr;
    int matched = x.DDX_RadioChoice(IDC_VPN_DOMAIN_DISABLED, "encdomain", kDomains, 3, menu, 2);
    bool other = IsDlgButtonChecked(IDC_VPN_DOMAIN_OTHER) == BST_CHECKED;
    if (matched && !other) {
      enable(IDC_VPN_DOMAIN_COMBO, false);
    } else if (saving) {
      int at = m_domain.GetCurSel();
      auto *domain = at >= 0 ? reinterpret_cast<CNxObject *>(m_domain.GetItemData(at)) : nullptr;
      if (!domain) {
        dx->PrepareCtrl(IDC_VPN_DOMAIN_COMBO);
        AfxMessageBox(61672, MB_OK | MB_ICONWARNING);
        dx->Fail();
      }
      set->Set(NxAtom("encdomain"), MakeRefToObject(domain));
    } else {
      CNxObject *domain = FindRefObject(m_category, set, "encdomain");
      m_domain.SetCurSel(domain ? m_domain.FindObject(domain) : -1);
      if (domain)
        CheckRadioButton(IDC_VPN_DOMAIN_DISABLED, IDC_VPN_DOMAIN_OTHER, IDC_VPN_DOMAIN_OTHER);
      enable(IDC_VPN_DOMAIN_COMBO, true);
    }
  }
  if (m_list.GetCount() > 0) {
    for (const Scheme &scheme : m_schemes) {
      if (!saving) {
        if (HasKeyManager(set, scheme.keyManager))
          scheme.object->AddFlags(NXOBJ_CHECKED);
        else
          scheme.object->ClearFlags(NXOBJ_CHECKED);
        continue;
      }
      if (!(scheme.object->GetFlags() & NXOBJ_CHECKED))
        continue;
      AddKeyManager(set, scheme.keyManager);
      if (!HasKeyManager(set, scheme.keyManager)) {
        AfxMessageBox(61641, MB_OK);
        dx->Fail();
      }
    }
    if (!saving) {
      m_list.SelectNthChecked(1);
      m_list.Invalidate();
      UpdateEditButton();
    }
  }
  if (saving && domainEnabled) {
    if (IsDlgButtonChecked(IDC_VPN_DOMAIN_DISABLED) == BST_CHECKED && HasKeyManager(set, -1)) {
      dx->PrepareCtrl(IDC_VPN_DOMAIN_DISABLED);
      AfxMessageBox(659, MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
    if (IsDlgButtonChecked(IDC_VPN_DOMAIN_VALID) == BST_CHECKED && m_interfaces && !m_interfaces->HasValidAddresses()) {
      dx->PrepareCtrl(IDC_VPN_DOMAIN_VALID);
      AfxMessageBox(661, MB_OK | MB_ICONWARNING);
      dx->Fail();
    }
  }
  if (!GetDlgItem(IDC_VPN_BACKUP))
    return;
  x.DDX_CheckBool(IDC_VPN_BACKUP, "backup_gw", "true", "false", 0);
  bool cluster = strcmp(text("type"), "gateway_cluster") == 0;
  if (cluster) {
    enable(IDC_VPN_DOMAIN_VALID, false);
    if (IsDlgButtonChecked(IDC_VPN_DOMAIN_VALID) == BST_CHECKED)
      CheckRadioButton(IDC_VPN_DOMAIN_DISABLED, IDC_VPN_DOMAIN_OTHER, IDC_VPN_DOMAIN_DISABLED);
  }
  bool backups = cluster || (strcmp(text("type"), "gateway") == 0 && strcmp(text("cluster_member"), "false") == 0);
  if (backups) {
    enable(IDC_VPN_BACKUP, domainEnabled);
    OnBackupGatewaysClicked();
  } else {
    enable(IDC_VPN_BACKUP, false);
    enable(IDC_VPN_BACKUP_COMBO, false);
  }
  bool logging = objtype_word_is(set, "quaydam", "installed") || objtype_word_is(set, "compression", "installed");
  enable(IDC_VPN_LOGGING_GROUP, logging);
  enable(IDC_VPN_LOGGING, logging);
  const char kBackupQuery[] = "type = 'group' | (type = 'gateway_cluster' & location = 'internal') | "
                              "(type = 'gateway' & location = 'internal' & cluster_member = 'false')";
  if (!saving) {
    BOOL backupOn = GetDlgItem(IDC_VPN_BACKUP)->IsWindowEnabled();
    BOOL comboOn = GetDlgItem(IDC_VPN_BACKUP_COMBO)->IsWindowEnabled();
    x.FillObjects(IDC_VPN_BACKUP_COMBO, m_category, nullptr, kBackupQuery, 0);
    m_backup.SetItemHeightFromObjects(20);
    CNxObject *backup = FindRefObject(m_category, set, "backup_gateway");
    // A backup gateway stored that the choices no longer take (it has
    // joined a cluster since) is still shown, and kept by an OK that
    // changes nothing.
    if (backup && m_backup.FindObject(backup) < 0)
      x.AddObject(IDC_VPN_BACKUP_COMBO, backup);
    m_backup.SetCurSel(backup ? m_backup.FindObject(backup) : -1);
    // Filling the list leaves the boxes as the rules above made them.
    GetDlgItem(IDC_VPN_BACKUP)->EnableWindow(backupOn);
    GetDlgItem(IDC_VPN_BACKUP_COMBO)->EnableWindow(comboOn);
  } else {
    int at = m_backup.GetCurSel();
    if (auto *backup = at >= 0 ? reinterpret_cast<CNxObject *>(m_backup.GetItemData(at)) : nullptr)
      set->Set(NxAtom("backup_gateway"), MakeRefToObject(backup));
  }
  CNxObjectStore *store = GetObjectStore();
  const char *mep = store ? store->GetProperty("enable_mep_configuration") : nullptr;
  if (!mep || strcasecmp(mep, "true") != 0) {
    CheckDlgButton(IDC_VPN_BACKUP, BST_UNCHECKED);
    for (int id : {int(IDC_VPN_BACKUP), int(IDC_VPN_BACKUP_COMBO)})
      if (CWnd *control = GetDlgItem(id))
        control->ShowWindow(SW_HIDE);
  } else if (saving && IsDlgButtonChecked(IDC_VPN_BACKUP) == BST_CHECKED) {
    int at = m_backup.GetCurSel();
    auto *backup = at >= 0 ? reinterpret_cast<CNxObject *>(m_backup.GetItemData(at)) : nullptr;
    if (!backup) {
      dx->PrepareCtrl(IDC_VPN_BACKUP_COMBO);
      AfxMessageBox(777, MB_OK);
      dx->Fail();
    }
    CNxQuery notInstalled("firewall = 'not-installed'");
    if (notInstalled.Parse() && ObjectMatchesQuery(backup, &notInstalled)) {
      dx->PrepareCtrl(IDC_VPN_BACKUP_COMBO);
      AfxMessageBox(783, MB_OK);
      dx->Fail();
    }
  }
  if (saving && IsDlgButtonChecked(IDC_VPN_BACKUP) != BST_CHECKED)
    RemoveAttr(set, NxAtom("backup_gateway"));
}

void CHostNetObjDlgEncryptionMethodsTab::OnBackupGatewaysClicked()
{
  CWnd *group = GetDlgItem(IDC_VPN_DOMAIN_GROUP);
  bool domainEnabled = group && group->IsWindowEnabled();
  if (CWnd *backup = GetDlgItem(IDC_VPN_BACKUP))
    backup->EnableWindow(domainEnabled);
  if (CWnd *combo = GetDlgItem(IDC_VPN_BACKUP_COMBO))
    combo->EnableWindow(IsDlgButtonChecked(IDC_VPN_BACKUP) == BST_CHECKED && domainEnabled);
}

void CHostNetObjDlgEncryptionMethodsTab::OnDomainOther()
{
  if (CWnd *combo = GetDlgItem(IDC_VPN_DOMAIN_COMBO))
    combo->EnableWindow(TRUE);
}

void CHostNetObjDlgEncryptionMethodsTab::OnDomainFixed()
{
  if (CWnd *combo = GetDlgItem(IDC_VPN_DOMAIN_COMBO))
    combo->EnableWindow(FALSE);
}

void CHostNetObjDlgEncryptionMethodsTab::OnEditScheme()
{
  int selected = m_list.GetCurSel();
  if (selected < 0)
    return;
  CNxObject *object = static_cast<CNxObject *>(m_list.GetItemDataPtr(selected));
  if (!object)
    return;
  if (!(object->GetFlags() & NXOBJ_CHECKED)) {
    AfxMessageBox(61629, MB_OK);
    return;
  }
  if (CNxEncryptISAKMPMachineObj *ike = DYNAMIC_DOWNCAST(CNxEncryptISAKMPMachineObj, object))
    ike->EditForHost(m_certificates ? m_certificates->GetCategory() : nullptr);
  else
    object->Edit();
  m_list.Invalidate();
}

int AskPeerKeyManagersRemoval(CWnd *parent, NxSet *machine, const char *name, const std::vector<int> &kinds)
{
  NxSet *references = nxset_addref(new NxSet(NxAtom("")));
  references->Set(NxAtom("object_to_look_for"), machine);
  bool found = false;
  for (int kind : kinds)
    if (FindActionUsesNeeding(RwGetRuleBaseSource(), name, KeyManagerAttr(kind), references))
      found = true;
  int answer = -1;
  if (found) {
    CRemoveObjectDlg dialog(references, IDS_SCHEME_PEER_IN_RULES, 1, 1, 0, parent);
    answer = dialog.DoModal() == IDC_REMOVE_YES ? 1 : 0;
  }
  nxset_release(references);
  return answer;
}

bool CHostNetObjDlgEncryptionMethodsTab::ConfirmSchemeRemoval(CNxObject *object, const Scheme *scheme)
{
  // Rules whose action names this object as its peer gateway under this
  // scheme lose a peer that runs it: the question says so, and names them
  // (Where Used), as a removal of the object would.
  auto *machine = dynamic_cast<CNxEncryptMachineObj *>(object);
  bool owned = machine && machine->m_owner;
  int answer = AskPeerKeyManagersRemoval(this, owned ? machine->m_owner->GetSet() : set,
                                         owned ? machine->m_owner->GetName() : set->Name().Text(),
                                         {scheme->keyManager});
  if (answer >= 0)
    return answer == 1;
  return AfxMessageBox(61637, MB_YESNO) == IDYES;
}

LRESULT CHostNetObjDlgEncryptionMethodsTab::OnSchemeCheckChanged(WPARAM, LPARAM)
{
  int selected = m_list.GetCurSel();
  CNxObject *object = selected >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(selected)) : nullptr;
  const Scheme *scheme = object ? SchemeOf(object) : nullptr;
  if (!scheme || !set || (object->GetFlags() & NXOBJ_CHECKED) || !HasKeyManager(set, scheme->keyManager))
    return 0;
  if (!ConfirmSchemeRemoval(object, scheme)) {
    object->AddFlags(NXOBJ_CHECKED);
    m_list.Invalidate();
    return 0;
  }
  // A gateway without IKE shares no secret: its peers drop theirs when the sheet is accepted.
  if (auto *ike = dynamic_cast<CNxEncryptISAKMPMachineObj *>(object))
    ike->QueueSharedKeyRemovals();
  ClearKeyManager(set, scheme->keyManager, 1);
  return 0;
}

// ------------------------------------------------------------ cluster Encryption tab

IMPLEMENT_DYNAMIC(CHostNetObjDlgEncryptionTab, CNxPropertyPage)

CHostNetObjDlgEncryptionTab::CHostNetObjDlgEncryptionTab(CNxObjectCategory *category, CHostNetObjDlgInterfacesTab *interfaces)
    : CNxPropertyPage(0), m_category(category), m_interfaces(interfaces)
{
}
