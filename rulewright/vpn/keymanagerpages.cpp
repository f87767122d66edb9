/*
 * Chooses where the authority key of a host comes from, and has the management server generate or
 * fetch it. One page class does the work from a scheme table of attribute names, radios, request
 * subjects and messages; the two derived classes only pick the template and the table. Screen and
 * property set are kept in step by UpdateData: a save stores location and station, a load shows
 * them with the cached key. Changing the location drops that cache, and the next exchange asks the
 * server again. The station list must be filled before an exchange does more than bind it.
 */
#include "vpn/keymanagerpages.h"

#include <strings.h>

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxedkeys.h"
#include "common/nxobjcategory.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/showntext.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"
#include "rules/editorhost.h"
#include "vpn/keyrequests.h"
#include "vpn/res/rwkeyres.h"
#include "nxobj/objtype.h"

namespace {

// Entry i here belongs to entry i of the radios, as OnKeyLocationChanged compares the index of the
// stored value with that of the checked radio.
const char *const kNxzLocations[] = {"local", "remote"};
const int kNxzRadios[] = {IDC_KEYMGR_LOCAL, IDC_KEYMGR_REMOTE};
// These lists end in null because the loops over them have no count. "#cert-get" is only in the
// removed list: a fetched key goes with a location change, but does not cause the question first.
const char *const kNxzAsk[] = {"#cert-gen", "#dh-genget", nullptr};
const char *const kNxzRemoved[] = {"#cert-gen", "#dh-genget", "#cert-get", nullptr};

const char *const kSkipLocations[] = {"local", "none", "remote"};
const int kSkipRadios[] = {IDC_KEYMGR_LOCAL, IDC_KEYMGR_NONE, IDC_KEYMGR_REMOTE};
const char *const kSkipAsk[] = {"#cert-gen-skip", "#dh-genget-skip", "#dh-genget-skip512", nullptr};
const char *const kSkipRemoved[] = {"#cert-gen-skip", "#dh-genget-skip", "#cert-get-skip", nullptr};

const char kStationQuery[] = "(type = 'host' | type = 'gateway') & management = 'true'";

bool IsTrue(NxSet *set, const char *key) { return strcasecmp(GetAttrString(set, NxAtom(key)), "true") == 0; }

// An exponent or modulus shown with a blank after every 10 characters.
// A key's value with a blank after every `every` characters, as far as its
// multi-line edit is given a text read from a file or the server.
CString Grouped(NxSet *key, const char *name, unsigned every)
{
  CString out;
  CNxDataExchange::GroupText(GetAttrString(key, NxAtom(name)), out, NxxGroup(every));
  return NxShownEditText(std::string_view(out.GetString(), size_t(out.GetLength())), '\n', kNxShownEditLines);
}

}  // namespace

// The external default, index 1, is "remote" in this table's two locations.
const RwKeyManagerScheme kRwNxzKeyManager = {
    "keyloc", kNxzLocations, kNxzRadios, 2, 1, "keymanager", false, "_certificate-authority-key", "cert-query",
    "generate-cert-key", IDS_KEY_GENERATING_CA, "get-cert-key", "nxsignkey", "#cert-gen", "#cert-get", kNxzAsk,
    kNxzRemoved, 0, "nxkey", nullptr, 0,
};

// With three locations, index 1 as the external default is "none" here, not "remote". Only this
// table lets a load select the station by the name of the reference's target, and only this one
// has an exportable DH key.
const RwKeyManagerScheme kRwSkipKeyManager = {
    "skipkeyloc", kSkipLocations, kSkipRadios, 3, 1, "skipkeymanager", true, "_certificate-authority-key-skip",
    "cert-query-skip", "generate-cert-key-skip", IDS_KEY_GENERATING_SKIP_CA, "get-cert-key-skip", "skipsignkey",
    "#cert-gen-skip", "#cert-get-skip", kSkipAsk, kSkipRemoved, 1, "skipkey", "skip512key", MB_ICONERROR,
};

IMPLEMENT_DYNAMIC(CNxEncHostCaPage, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CNxEncHostCaPage, CNxPropertyPage)
  ON_BN_CLICKED(IDC_KEYMGR_LOCAL, OnLocalOrRemote)
  ON_BN_CLICKED(IDC_KEYMGR_REMOTE, OnLocalOrRemote)
  ON_BN_CLICKED(IDC_KEYMGR_NONE, OnNone)
  ON_CBN_SELCHANGE(IDC_KEYMGR_STATIONS, OnStationChange)
  ON_BN_CLICKED(IDC_KEY_BUTTON, OnGenerateOrGet)
END_MESSAGE_MAP()

CNxEncHostCaPage::CNxEncHostCaPage(UINT templateId, const RwKeyManagerScheme &scheme, CNxObjectCategory *category,
                                   CNxObject *object, int kind, int exportable)
    : CNxPropertyPage(templateId), m_scheme(scheme), m_category(category), m_object(object), m_kind(kind),
      m_exportable(exportable), m_policy(RW_PERM_EVERYTHING, 0)
{
}

// Defined here because the header only declares CNxObject, and the unique_ptr needs the complete
// type to delete the clone.
CNxEncHostCaPage::~CNxEncHostCaPage() = default;

// A radio the template lacks counts as unchecked, so the shared code can ask for None under both
// schemes.
bool CNxEncHostCaPage::Checked(int id) const
{
  return GetDlgItem(id) && IsDlgButtonChecked(id) == BST_CHECKED;
}

// Ignores case and gives -1 for null or a value the scheme does not know: "remote" is 1 under NXZ
// and 2 under SKIP, while "none" is -1 under NXZ.
int CNxEncHostCaPage::LocationOf(const char *value) const
{
  for (int i = 0; i < m_scheme.locationCount; ++i)
    if (value && strcasecmp(value, m_scheme.locations[i]) == 0)
      return i;
  return -1;
}

BOOL CNxEncHostCaPage::OnInitDialog()
{
  m_policy.dialog = this;
  BOOL result = CNxPropertyPage::OnInitDialog();
  if (!set)
    return result;
  // A loading exchange made by hand, so that the combo can be filled outside DoDataExchange.
  CDataExchange fill(this, FALSE);
  CNxDataExchange x(&fill, set, this);
  x.FillObjects(IDC_KEYMGR_STATIONS, m_category, nullptr, kStationQuery, 0);
  m_stations.SetItemHeightFromObjects(20);

  const char *self = set->Name().Text();
  bool listed = false;
  for (int i = 0; i < m_stations.GetCount() && !listed; ++i) {
    auto *item = reinterpret_cast<CNxObject *>(m_stations.GetItemData(i));
    listed = item && strcmp(item->GetName(), self) == 0;
  }
  if (!listed && m_object) {
    // The edited object as a station of its own: a real copy, whatever the
    // class does on Clone, under the name and colour being edited.
    DWORD flags = m_object->GetFlags();
    // The flag is lent for the Clone call only; restoring the saved flags whole keeps it set if it
    // was set before.
    m_object->AddFlags(NXOBJ_COPY_ON_CLONE);
    m_clone.reset(m_object->Clone(0, 0));
    m_object->SetFlags(flags);
    // If Clone still returns the object itself, ownership is given up, or the page's destructor
    // would delete the object being edited.
    if (m_clone.get() == m_object)
      m_clone.release();
    if (m_clone && m_clone->GetSet()) {
      NxSet *cloned = m_clone->GetSet();
      SetAttrString(cloned, NxAtom("firewall"), "installed");
      cloned->Rename(set->Name());
      SetAttrString(cloned, NxAtom("color"), GetAttrString(set, NxAtom("color")));
      // The same condition the station query puts on stored objects. The combo item points at the
      // clone, which is why the page keeps it as a member.
      if (IsTrue(set, "management"))
        x.AddObject(IDC_KEYMGR_STATIONS, m_clone.get());
    }
  }

  // The station this editor is connected to is the local authority: it is
  // never a remote one.
  CString server;
  // Without a session the name stays empty and no station is taken out of the list.
  if (CNxSession *session = GetSession())
    server = session->GetServerString("server", "*_*UNKNOWN*_*");
  int serverItem = -1, selfItem = -1;
  for (int i = m_stations.GetCount() - 1; i >= 0; --i) {
    auto *item = reinterpret_cast<CNxObject *>(m_stations.GetItemData(i));
    const char *name = item ? item->GetName() : "";
    if (!server.IsEmpty() && strcmp(name, server) == 0)
      serverItem = i;
    if (strcmp(name, self) == 0)
      selfItem = i;
  }
  // Deleting an item moves the later ones up: with the server at 2 and the host at 5, the host is
  // then at 4. A host before the server keeps its index, and a host that is the server itself
  // leaves nothing to select.
  if (serverItem >= 0) {
    m_stations.DeleteString(serverItem);
    if (selfItem > serverItem)
      --selfItem;
    else if (selfItem == serverItem)
      selfItem = -1;
  }
  // Only a starting choice: the load that follows replaces it when the stored manager is found in
  // the list.
  m_stations.SetCurSel(selfItem);
  m_filled = true;
  UpdateData(FALSE);
  return result;
}

void CNxEncHostCaPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!GetSafeHwnd() || !set)
    return;
  DDX_Control(dx, IDC_KEYMGR_STATIONS, m_stations);
  // A save before the list is filled would find no station selected and store the "DoRodo" set
  // over the host's real manager reference.
  if (!m_filled)
    return;
  bool saving = dx->m_bSaveAndValidate;
  CNxDataExchange x(dx, set, this);
  bool external = objtype_word_is(set, "location", "external");
  x.DDX_RadioChoice(m_scheme.radios[0], m_scheme.locationAttr, m_scheme.locations, m_scheme.locationCount, nullptr,
                    external ? m_scheme.externalDefault : 0);

  dx->PrepareCtrl(IDC_KEYMGR_STATIONS);
  NxAtom manager(m_scheme.managerAttr);
  if (saving) {
    int at = m_stations.GetCurSel();
    auto *station = at >= 0 ? reinterpret_cast<CNxObject *>(m_stations.GetItemData(at)) : nullptr;
    // A reference is stored only for a remote authority with a station selected. In every other
    // case a set of type "DoRodo" takes its place, so that an earlier station does not stay behind
    // as manager.
    if (station && Checked(IDC_KEYMGR_REMOTE)) {
      set->Set(manager, MakeRefToObject(station));
    } else {
      NxSet *own = new NxSet(NxAtom(""));
      SetAttrString(own, NxAtom("type"), "DoRodo");
      set->Set(manager, own);
    }
  } else {
    // The referenced object is looked up first, then, where the scheme allows it, its name. If
    // both fail, the combo keeps its current selection.
    int found = -1;
    if (CNxObject *target = FindRefObject(m_category, set, m_scheme.managerAttr))
      found = m_stations.FindObject(target);
    if (found < 0 && m_scheme.selectByTargetName)
      if (const char *name = GetRefTargetName(set, m_scheme.managerAttr); name && *name)
        found = m_stations.FindStringExact(-1, name);
    if (found >= 0)
      m_stations.SetCurSel(found);
  }
  // Must follow the radio exchange above, as the button's label and state are read from the
  // radios.
  UpdateButton();

  NxSet *key = set->Find(NxAtom(m_scheme.cacheAttr));
  // Runs on saving as well as loading, but only while nothing is cached. An answer is kept in the
  // set and spares later exchanges the query; without an answer the next exchange asks again.
  if (!key && GetSession()) {
    NxSet *body = RwKeyRequestBody(set, RW_KEYBODY_REFERENCE, m_scheme.locationAttr);
    if (NxSet *answer = RwKeyQuery(m_scheme.querySubject, body)) {
      set->Set(NxAtom(m_scheme.cacheAttr), answer);
      nxset_release(answer);
      // Read back from the set because this function's own hold on the answer has just been
      // released.
      key = set->Find(NxAtom(m_scheme.cacheAttr));
    }
    nxset_release(body);
  }
  if (saving)
    return;
  SetDlgItemText(IDC_KEYMGR_ID, key ? GetAttrString(key, NxAtom("key-id")) : "");
  SetDlgItemText(IDC_KEYMGR_DATE, key ? GetAttrString(key, NxAtom("date")) : "");
  SetDlgItemText(IDC_KEYMGR_EXPONENT, key ? Grouped(key, "exponent", 10) : CString());
  SetDlgItemText(IDC_KEYMGR_MODULUS, key ? Grouped(key, "modulus", 10) : CString());
  m_policy.Apply();
}

// The button reads Get for a remote authority and Generate otherwise. With None checked it still
// reads Generate, but is disabled.
void CNxEncHostCaPage::UpdateButton()
{
  bool remote = Checked(IDC_KEYMGR_REMOTE);
  bool none = Checked(IDC_KEYMGR_NONE);
  if (CWnd *combo = GetDlgItem(IDC_KEYMGR_STATIONS))
    combo->EnableWindow(remote);
  CString label;
  AfxLoadString(remote ? IDS_KEY_GET : IDS_KEY_GENERATE, label);
  SetDlgItemText(IDC_KEY_BUTTON, label);
  if (CWnd *button = GetDlgItem(IDC_KEY_BUTTON))
    button->EnableWindow(!none);
}

// A nonzero fromRadio comes from the Local and Remote radios and allows the question about keys
// already made. None and the station combo pass 0 and are never asked.
void CNxEncHostCaPage::OnKeyLocationChanged(int fromRadio)
{
  if (!set)
    return;
  const char *stored = GetAttrString(set, NxAtom(m_scheme.locationAttr));
  int storedIndex = LocationOf(stored);
  int checkedIndex = -1;
  for (int i = 0; i < m_scheme.locationCount; ++i)
    if (Checked(m_scheme.radios[i]))
      checkedIndex = i;
  // The location has not changed, so the cached key and the markers stay.
  if (checkedIndex >= 0 && checkedIndex == storedIndex)
    return;
  bool keep = false;
  if (fromRadio && Checked(IDC_KEYMGR_REMOTE)) {
    bool made = false;
    for (const char *const *marker = m_scheme.askMarkers; *marker; ++marker)
      made = made || IsTrue(set, *marker);
    if (made && AfxMessageBox(IDS_KEY_ASK_REMOTE, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
      keep = true;
      // Back to where the keys were made.
      int back = storedIndex >= 0 ? storedIndex : 0;
      // The radios return to the stored location, or to the first one when the stored value is
      // unknown to the scheme. The save below then writes that location, and the markers and the
      // cache are kept.
      for (int i = 0; i < m_scheme.locationCount; ++i)
        CheckDlgButton(m_scheme.radios[i], i == back ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  // The save comes before the removal because it can itself query the server and fill the cache.
  // The load at the end then finds no cached key and asks again for the new location.
  UpdateData(TRUE);
  if (!keep) {
    for (const char *const *marker = m_scheme.removedMarkers; *marker; ++marker)
      RemoveAttr(set, NxAtom(*marker));
    RemoveAttr(set, NxAtom(m_scheme.cacheAttr));
    ClearKeyManager(set, m_scheme.kind, 0);
  }
  UpdateData(FALSE);
}

void CNxEncHostCaPage::OnLocalOrRemote()
{
  OnKeyLocationChanged(1);
  UpdateButton();
}

void CNxEncHostCaPage::OnNone()
{
  OnKeyLocationChanged(0);
  UpdateButton();
  UpdateData(TRUE);
  UpdateData(FALSE);
}

void CNxEncHostCaPage::OnStationChange()
{
  OnKeyLocationChanged(0);
  UpdateButton();
  // With the location still remote, the call above returns early, so it is this save that stores
  // the newly selected station.
  UpdateData(TRUE);
  UpdateData(FALSE);
}

void CNxEncHostCaPage::OnGenerateOrGet()
{
  if (!set)
    return;
  // The authority's keys live on the server: without one the button says so.
  if (!GetSession()) {
    AfxMessageBox("\"Not supported in local mode\"", MB_OK);
    return;
  }
  // The request body is built from the set, so the choices on screen have to be stored first. If
  // that fails, the stored values are shown again and nothing is sent.
  if (!UpdateData(TRUE)) {
    UpdateData(FALSE);
    return;
  }
  NxSet *body = RwKeyRequestBody(set, RW_KEYBODY_REFERENCE);
  // None cannot get here by a click, as UpdateButton disables the button for it; the other branch
  // is therefore the remote one.
  if (Checked(IDC_KEYMGR_LOCAL))
    GenerateCaKey(body);
  else
    GetCaKey(body);
  // The body belongs to this function: the two operations borrow it and must not release it.
  nxset_release(body);
  UpdateData(FALSE);
}

void CNxEncHostCaPage::GetCaKey(NxSet *body)
{
  int at = m_stations.GetCurSel();
  auto *station = at >= 0 ? reinterpret_cast<CNxObject *>(m_stations.GetItemData(at)) : nullptr;
  // A station other than the host itself gets a message only, and no request is sent. The fetch
  // below runs when the selected station bears the host's own name or none is selected.
  if (station && strcmp(station->GetName(), set->Name().Text()) != 0 && !Checked(IDC_KEYMGR_LOCAL)) {
    CString text;
    AfxFormatString1(text, IDS_KEY_REMOTE_FETCH, station->GetName());
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    return;
  }
  bool skip = m_scheme.kind == 1;
  NxSet *working = set;
  // The callback holds the set and the scheme flag by value and does not use the page. The table's
  // kind, 1 for SKIP, decides how the result is applied.
  RunKeyOperation(working, m_scheme.getSubject, body, IDS_KEY_GETTING_CA, IDS_KEY_GET_CA,
                  [working, skip](NxSet *result) { RwApplyCaKey(working, result, skip); }, m_scheme.getMarker);
}

void CNxEncHostCaPage::GenerateCaKey(NxSet *body)
{
  CString moment, question;
  AfxLoadString(IDS_KEY_A_MOMENT, moment);
  AfxFormatString1(question, IDS_KEY_ASK_NEW_CA, moment);
  // Any answer but Yes sends nothing, and the set keeps the key it has.
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    bool skip = m_scheme.kind == 1;
    NxSet *working = set;
    RunKeyOperation(working, m_scheme.generateSubject, body, m_scheme.generateText, IDS_KEY_GENERATE_CA,
                    [working, skip](NxSet *result) { RwApplyCaKey(working, result, skip); },
                    m_scheme.generateMarker);
  }
  UpdateButton();
}

BOOL CNxEncHostCaPage::OnApply()
{
  if (!set)
    return CNxPropertyPage::OnApply();
  bool management = IsTrue(set, "management");
  bool module = objtype_word_is(set, "firewall", "installed");
  bool caKey = set->Find(NxAtom(m_scheme.cacheAttr)) != nullptr;
  // Here the answer only shows that the authority has a key; it is released without being cached.
  if (!caKey && GetSession()) {
    NxSet *body = RwKeyRequestBody(set, RW_KEYBODY_ANONYMOUS);
    if (NxSet *answer = RwKeyQuery(m_scheme.querySubject, body)) {
      caKey = true;
      nxset_release(answer);
    }
    nxset_release(body);
  }
  // The exportable flag counts only where the table names a separate attribute: SKIP then checks
  // "skip512key" instead of "skipkey", while NXZ checks "nxkey" either way.
  const char *dhAttr = m_exportable && m_scheme.exportableDhKeyAttr ? m_scheme.exportableDhKeyAttr
                                                                     : m_scheme.dhKeyAttr;
  bool dhKey = *GetAttrString(set, NxAtom(dhAttr)) != '\0';
  bool accepted;
  UINT refusal;
  // A management station without a module is refused when it holds a DH key, even if the
  // authority's key exists. For all other hosts the DH key alone decides, and a missing authority
  // key does not stop them.
  if (management && !module) {
    // A station without the module keeps the authority's key only.
    accepted = caKey && !dhKey;
    refusal = IDS_KEY_NEED_ANY_KEY;
  } else {
    accepted = dhKey;
    refusal = m_exportable && m_scheme.exportableDhKeyAttr ? IDS_KEY_NEED_EXPORTABLE_DH : IDS_KEY_NEED_DH;
  }
  if (!accepted) {
    AfxMessageBox(refusal, MB_OK | m_scheme.refusalIcon);
    // FALSE keeps the sheet open in MFC, so the user can still make the key or change the
    // location.
    return FALSE;
  }
  return CNxPropertyPage::OnApply();
}

// Passes 0 as the exportable flag, since its table has no exportable DH key.
IMPLEMENT_DYNAMIC(CNxEncHostNXZCaDlg, CNxEncHostCaPage)

CNxEncHostNXZCaDlg::CNxEncHostNXZCaDlg(CNxObjectCategory *category, CNxObject *object, int kind)
    : CNxEncHostCaPage(IDD_KEY_NXZ_MANAGER, kRwNxzKeyManager, category, object, kind, 0)
{
}

IMPLEMENT_DYNAMIC(CNxEncHostSKIPCaDlg, CNxEncHostCaPage)

CNxEncHostSKIPCaDlg::CNxEncHostSKIPCaDlg(CNxObjectCategory *category, CNxObject *object, int kind, int exportable)
    : CNxEncHostCaPage(IDD_KEY_SKIP_MANAGER, kRwSkipKeyManager, category, object, kind, exportable)
{
}
