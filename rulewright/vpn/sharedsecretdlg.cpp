/*
 * Lists the peers of a gateway that take part in IKE and lets the administrator set or remove the
 * secret shared with each. OnInitDialog takes snapshots for Cancel, then fills the list and
 * m_secrets in step, so a row number indexes both. OnEdit opens the editor and OnSet applies its
 * text to the row, the gateway's set and a copy of the peer queued in m_pending; OnRemove is OnSet
 * with an empty field. OK keeps these changes, while OnCancel undoes them from the snapshots.
 */
#include "vpn/sharedsecretdlg.h"

#include <strings.h>

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/secretfield.h"
#include "nxcrypto/nxkey_util.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/secretfield.h"
#include "rules/editorhost.h"
#include "vpn/res/rwsecretres.h"
#include "nxobj/objtype.h"

namespace {

// These lists hold unnamed elements whose value's name is the peer's name. The comparison is
// case-sensitive, and a null list has nothing.
bool ListHas(NxSet *list, const char *name)
{
  for (int i = 0; list && i < list->Count(); ++i)
    if (!*list->KeyAt(i).Text() && strcmp(list->ValueAt(i)->Name().Text(), name) == 0)
      return true;
  return false;
}

// Runs from the end so that RemoveAt does not shift elements still to be visited, and takes out
// duplicates: from A, B, B, removing B drops index 2, then 1, and leaves A.
void ListRemove(NxSet *list, const char *name)
{
  for (int i = list ? list->Count() - 1 : -1; i >= 0; --i)
    if (!*list->KeyAt(i).Text() && strcmp(list->ValueAt(i)->Name().Text(), name) == 0)
      list->RemoveAt(i);
}

// Creates the list on first use, so the result can be added to at once; set must not be null.
NxSet *SharedList(NxSet *set)
{
  NxSet *list = set->Find(NxAtom("isakmpsharedkey"));
  if (!list) {
    list = new NxSet(NxAtom("isakmpsharedkey"));
    set->Set(NxAtom("isakmpsharedkey"), list);
  }
  return list;
}

// The value of key in set as the set holds it: no copy of its text is made.
NxAtom ValueAtom(NxSet *set, const char *key)
{
  NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
  return value && !value->Name().IsNull() ? value->Name() : NxAtom::Empty();
}

}  // namespace

BEGIN_MESSAGE_MAP(CSharedSecretDlg, CDialog)
  ON_BN_CLICKED(IDC_SECRETS_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_SECRETS_REMOVE, OnRemove)
  ON_BN_CLICKED(IDC_SECRETS_SET, OnSet)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_SECRETS_LIST, OnItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_SECRETS_LIST, OnDoubleClick)
END_MESSAGE_MAP()

CSharedSecretDlg::CSharedSecretDlg(NxSet *gateway, CWnd *parent, CObList *pending)
    : CDialog(IDD_SHARED_SECRETS, parent), m_gateway(gateway), m_pending(pending), m_policy(RW_PERM_EVERYTHING, 0)
{
  // The base was given only the template's id; the template itself must be in the table by the
  // time the window is created.
  RwAddSharedSecretResources();
}

// Covers a dialog that goes without OK or Cancel, and gives back the references taken on the
// snapshots in OnInitDialog.
CSharedSecretDlg::~CSharedSecretDlg()
{
  Wipe();
  if (m_sharedAtStart)
    nxset_release(m_sharedAtStart);
  if (m_secretsAtStart)
    nxset_release(m_secretsAtStart);
}

CListCtrl *CSharedSecretDlg::List() { return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_SECRETS_LIST)); }

// Afterwards m_secrets is empty, so the range checks in OnItemChanged, OnEdit and OnSet turn away
// late events.
void CSharedSecretDlg::Wipe()
{
  m_secrets.clear();
  if (GetSafeHwnd())
    NxWipeSecretField(GetDlgItem(IDC_SECRETS_TEXT));
}

// Hiding also wipes the field, so text typed for one row cannot turn up under the next.
void CSharedSecretDlg::ShowEditor(bool show)
{
  for (int id : {int(IDC_SECRETS_GROUP), int(IDC_SECRETS_LABEL), int(IDC_SECRETS_TEXT), int(IDC_SECRETS_SET)})
    if (CWnd *control = GetDlgItem(id))
      control->ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (!show)
    NxWipeSecretField(GetDlgItem(IDC_SECRETS_TEXT));
}

BOOL CSharedSecretDlg::OnInitDialog()
{
  m_policy.dialog = this;
  for (int id : {int(IDCANCEL), int(IDC_SECRETS_LIST)})
    if (CWnd *control = GetDlgItem(id))
      m_policy.controls.push_back(control->m_hWnd);
  BOOL result = CDialog::OnInitDialog();
  if (!m_gateway)
    return result;
  // Makes sure the list exists before it is copied: a gateway without one gets an empty list, and
  // that is what Cancel puts back.
  SharedList(m_gateway);
  m_pendingAtStart = m_pending ? int(m_pending->GetCount()) : 0;
  // Copies, because OnSet changes the live sets in place. m_secretsAtStart stays null when there
  // was no cache, which tells OnCancel to remove the one made since.
  m_sharedAtStart = nxset_addref(nxset_copy(m_gateway->Find(NxAtom("isakmpsharedkey")), -1));
  if (NxSet *secrets = m_gateway->Find(NxAtom("_secrets")))
    m_secretsAtStart = nxset_addref(nxset_copy(secrets, -1));
  CListCtrl *list = List();
  CNxObjectStore *store = GetObjectStore();
  if (!list || !store)
    return result;
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  const UINT titles[] = {IDS_SECRETS_PEER, IDS_SECRETS_SECRET};
  for (int i = 0; i < 2; ++i) {
    CString title;
    AfxLoadString(titles[i], title);
    list->InsertColumn(i, title, LVCFMT_LEFT, list->GetStringWidth(title) + 15);
  }
  bool internal = objtype_word_is(m_gateway, "location", "internal");
  NxSet *cached = m_gateway->Find(NxAtom("_secrets"));
  CNxSession *session = GetSession();
  CNxObjectCategory *nets = store->GetCategory(NXCAT_NETOBJ);
  for (POSITION pos = nets->GetStartPosition(); pos;) {
    CNxObject *peer = nullptr;
    nets->GetNextObject(pos, peer);
    NxSet *peerSet = peer ? peer->GetSet() : nullptr;
    if (!peerSet || !peerSet->Find(NxAtom("isakmpkeymanager")))
      continue;
    // Two gateways of other stations share nothing through this one.
    if (!internal && !objtype_word_is(peerSet, "location", "internal"))
      continue;
    NxAtom secret = NxAtom::Empty();
    // The cache goes first because it holds changes the server may not have yet. An entry with an
    // empty value still counts as found, so a secret removed earlier shows as none instead of
    // being fetched again.
    if (cached && cached->Find(NxAtom(peer->GetName()))) {
      secret = ValueAtom(cached, peer->GetName());
    } else if (session) {
      NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
      // Both ends go in as copies, so the request has sets of its own and leaves the gateway's and
      // the peer's alone.
      body->Set(NxAtom("host1"), nxset_copy(m_gateway, -1));
      body->Set(NxAtom("host2"), nxset_copy(peerSet, -1));
      NxSet *reply = nullptr;
      if (session->SendCommand("get-isakmp-key", body, &reply, 1, 1, 0, 1) == 0 && reply)
        secret = ValueAtom(reply->Find(NxAtom("body")), "value");
      if (reply)
        nxset_release(reply);
      nxset_release(body);
    }
    // Rows are appended in the same order as m_secrets; sorting the list or skipping one of the
    // two would pair peers with the wrong secrets.
    int row = list->InsertItem(list->GetItemCount(), peer->GetName());
    list->SetItemText(row, 1, secret.IsEmpty() ? "" : "****");
    m_secrets.push_back(std::move(secret));
  }
  bool any = !m_secrets.empty();
  if (any) {
    m_selected = 0;
    list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  if (CWnd *edit = GetDlgItem(IDC_SECRETS_EDIT))
    edit->EnableWindow(any);
  if (CWnd *remove = GetDlgItem(IDC_SECRETS_REMOVE))
    remove->EnableWindow(any && !m_secrets[0].IsEmpty());
  // Comes after the buttons are enabled, so that the policy has the last word; OnItemChanged keeps
  // the same order.
  m_policy.Apply();
  return result;
}

void CSharedSecretDlg::OnItemChanged(NMHDR *, LRESULT *result)
{
  if (result)
    *result = 0;
  CListCtrl *list = List();
  // The selection is read anew rather than taken from the notification, which also comes for the
  // row losing it. Going from row 0 to row 2 may first find no selected row, which leaves
  // m_selected alone, and then find 2.
  int row = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row < 0 || row >= int(m_secrets.size()))
    return;
  m_selected = row;
  ShowEditor(false);
  if (CWnd *remove = GetDlgItem(IDC_SECRETS_REMOVE))
    remove->EnableWindow(!m_secrets[size_t(row)].IsEmpty());
  if (CWnd *edit = GetDlgItem(IDC_SECRETS_EDIT))
    edit->EnableWindow(TRUE);
  m_policy.Apply();
}

void CSharedSecretDlg::OnDoubleClick(NMHDR *, LRESULT *result)
{
  if (result)
    *result = 0;
  OnEdit();
}

// Needs a session, write permission and a valid row, in that order; a lack of permission ends it
// without a message.
void CSharedSecretDlg::OnEdit()
{
  if (!GetSession()) {
    AfxMessageBox(IDS_SECRETS_LOCAL_MODE);
    return;
  }
  CNxObjectStore *store = GetObjectStore();
  if (!store || !(store->GetPermissions() & RW_PERM_EVERYTHING))
    return;
  if (m_selected < 0 || m_selected >= int(m_secrets.size())) {
    AfxMessageBox(IDS_SECRETS_SELECT);
    return;
  }
  ShowEditor(true);
  // The secret is there to keep as it is; the password field never shows it.
  NxShowSecretInField(this, IDC_SECRETS_TEXT, m_secrets[size_t(m_selected)].Text());
  if (CWnd *edit = GetDlgItem(IDC_SECRETS_TEXT))
    edit->SetFocus();
  // Set as soon as the editor opens and cleared only by OnSet, so OK asks even when nothing was
  // typed.
  m_editPending = true;
}

// An empty field means removal, any other text a new secret. Both ways update the row, m_secrets,
// the gateway's list and cache, and queue one copy of the peer.
void CSharedSecretDlg::OnSet()
{
  CListCtrl *list = List();
  CNxObjectStore *store = GetObjectStore();
  if (!list || !store || !m_gateway || m_selected < 0 || m_selected >= int(m_secrets.size()))
    return;
  // Taken out of the field, which is wiped, into a held secret; from there
  // it becomes one secret value that the peer's pending change, this
  // gateway's cache and the row share, wiped when the last lets it go.
  NxSecret typed;
  NxTakeSecretFromField(this, IDC_SECRETS_TEXT, typed);
  // Empty text skips the check because it asks for removal. A refused secret changes neither the
  // row nor the sets, and the editor stays open for another try.
  if (!typed.IsEmpty() && nxkey_check_secret_text("secret", typed.Get()) != 1) {
    typed.Clear();
    AfxMessageBox(IDS_SECRETS_BAD);
    if (CWnd *edit = GetDlgItem(IDC_SECRETS_TEXT))
      edit->SetFocus();
    return;
  }
  CString name = list->GetItemText(m_selected, 0);
  CNxObject *peer = store->GetCategory(NXCAT_NETOBJ)->Lookup(name);
  if (!peer || !peer->GetSet())
    return;
  // Made before typed is cleared, since it is built from that text.
  NxAtom secret = NxAtom::Secret(typed.Get(), typed.GetLength());
  typed.Clear();
  const char *self = m_gateway->Name().Text();
  // The change goes into a copy, so the peer in the store stays as it is while the change waits in
  // the queue.
  auto *copy = new CNxObject;
  copy->AttachSet(nxset_copy(peer->GetSet(), -1));
  NxSet *copySet = copy->GetSet();
  // The pair is recorded on both sides: the gateway's list names the peer and the copy's list
  // names the gateway. ListHas keeps a second Set for the same peer from adding the name twice.
  if (!secret.IsEmpty()) {
    list->SetItemText(m_selected, 1, "****");
    NxSet *own = SharedList(m_gateway);
    if (!ListHas(own, name))
      own->Add(NxAtom(""), new NxSet(NxAtom(name.GetString())));
    NxSet *theirs = SharedList(copySet);
    if (ListHas(theirs, self))
      RemoveAttr(copySet, NxAtom("_removekey"));
    else
      theirs->Add(NxAtom(""), new NxSet(NxAtom(self)));
    NxSet *key = new NxSet(NxAtom(""));
    key->Set(NxAtom("value"), new NxSet(secret));
    copySet->Set(NxAtom("_key"), key);
  } else {
    // Removal takes both names out again and marks the copy with _removekey where a new secret
    // would give it _key.
    list->SetItemText(m_selected, 1, "");
    ListRemove(m_gateway->Find(NxAtom("isakmpsharedkey")), name);
    ListRemove(copySet->Find(NxAtom("isakmpsharedkey")), self);
    SetAttrString(copySet, NxAtom("_removekey"), "");
  }
  // Must be stored before the row is selected again below, as OnItemChanged reads it to decide
  // whether Remove is enabled.
  m_secrets[size_t(m_selected)] = secret;
  // The pending list owns the queued copy; OnCancel deletes those it takes back. With no list the
  // copy has no owner and goes here.
  if (m_pending)
    m_pending->AddTail(copy);
  else
    delete copy;
  ShowEditor(false);
  NxSet *secrets = m_gateway->Find(NxAtom("_secrets"));
  if (!secrets) {
    secrets = new NxSet(NxAtom(""));
    m_gateway->Set(NxAtom("_secrets"), secrets);
  }
  secrets->Set(NxAtom(name.GetString()), new NxSet(secret));
  list->SetItemState(m_selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list->SetFocus();
  m_editPending = false;
  if (CWnd *remove = GetDlgItem(IDC_SECRETS_REMOVE))
    remove->EnableWindow(!m_secrets[size_t(m_selected)].IsEmpty());
}

void CSharedSecretDlg::OnRemove()
{
  // Without this, text left in an open editor would be set as the new secret instead of the old
  // one being removed.
  NxWipeSecretField(GetDlgItem(IDC_SECRETS_TEXT));
  OnSet();
}

void CSharedSecretDlg::OnOK()
{
  // Any answer but Yes keeps the dialog open with the editor as it is.
  if (m_editPending && AfxMessageBox(IDS_SECRETS_NOT_SET, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  Wipe();
  CDialog::OnOK();
}

// New copies sit at the tail, so taking from there spares the earlier ones: with 2 queued at the
// start and 4 now, two are deleted. The sets go back as fresh copies, since the snapshots'
// references are released by the destructor.
void CSharedSecretDlg::OnCancel()
{
  // What this dialog queued goes, and the gateway's lists are as they were.
  while (m_pending && int(m_pending->GetCount()) > m_pendingAtStart)
    delete static_cast<CNxObject *>(m_pending->RemoveTail());
  if (m_gateway && m_sharedAtStart)
    m_gateway->Set(NxAtom("isakmpsharedkey"), nxset_copy(m_sharedAtStart, -1));
  if (m_gateway) {
    if (m_secretsAtStart)
      m_gateway->Set(NxAtom("_secrets"), nxset_copy(m_secretsAtStart, -1));
    else
      RemoveAttr(m_gateway, NxAtom("_secrets"));
  }
  Wipe();
  CDialog::OnCancel();
}
