/*
 * Shows which client encryption methods the server offers and lets the user's `userc` set opt in
 * or out of them. OnInitDialog makes sure that set exists and builds one method object per offered
 * method, all attached to that same set; the base call then loads the controls, and the checks are
 * derived from the attributes found. Ticking or clearing a check edits the set at once, not when
 * the page is saved. The DoDataExchange here carries just the tracking choice and applies the
 * permission policy on loading.
 */
#include "objdlg/userencrypt.h"

#include "common/nxbaseobj.h"
#include "common/nxedenc.h"
#include "common/nxedkeys.h"
#include "common/nxencobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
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

// The client method rows: 0 NXZ, 1 IKE.
enum { kNxzRow = 0, kIkeRow = 1 };

// Unchecking NXZ removes exactly these names, so an attribute newly written in OnCheckClicked
// belongs here too, or it would outlive the method.
const char *const kNxzAttributes[] = {"keym", "datam", "mdm", "expire"};
const char *const kIkeAttributes[] = {"isakmp.encmethods",     "isakmp.authmethods",    "isakmp.hashmethods",
                                      "isakmp.transform",      "isakmp.data.integrity", "isakmp.shared.secret",
                                      "isakmp.encryption",     "isakmp.methods"};
// The order matters: DDX_RadioChoice receives this array with the first radio button's id and a
// count of 3.
const char *const kTracks[] = {"", "Auth", "AuthAlert"};

// Null for a null user as well as for a user without `userc`, so callers need a single test.
NxSet *ClientSet(NxSet *user) { return user ? user->Find(NxAtom("userc")) : nullptr; }

// Appends the texts to the list attribute (made when absent).
void AppendToList(NxSet *set, const char *attr, std::initializer_list<const char *> texts)
{
  NxAtom key(attr);
  // An existing list is extended, not replaced.
  if (!set->Find(key))
    set->Set(key, new NxSet(NxAtom("")));
  NxSet *list = set->Find(key);
  for (const char *text : texts)
    list->Add(ElementKey(), new NxSet(NxAtom(text)));
}

// The encryption the server offers users first, else DES.
const char *UserEncryption()
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *methods = store ? store->GetEncryptionMethods() : nullptr;
  NxSet *ike = methods ? methods->Find(NxAtom("isakmp_encryption")) : nullptr;
  NxSet *offered = ike ? ike->Find(NxAtom("userc_encryption")) : nullptr;
  // The first list element wins. A missing store, method set, `isakmp_encryption` or
  // `userc_encryption` leaves `offered` null, which skips the loop and ends at DES.
  for (int i = 0; offered && i < offered->Count(); ++i)
    if (offered->KeyAt(i) == ElementKey())
      return offered->ValueAt(i)->Name().Text();
  return "DES";
}

NxSet *AlertMenu()
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  return setup ? setup->Find(NxAtom("AU_alertmenu")) : nullptr;
}

}  // namespace

IMPLEMENT_DYNAMIC(CUserObjDlgEncryption, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CUserObjDlgEncryption, CNxPropertyPage)
  ON_MESSAGE(NX_WM_OBJLIST_CHECK_CLICKED, OnCheckClicked)
  ON_BN_CLICKED(IDC_USRENC_EDIT, OnEdit)
  ON_LBN_DBLCLK(IDC_USRENC_METHODS, OnEdit)
END_MESSAGE_MAP()

CUserObjDlgEncryption::CUserObjDlgEncryption()
    : CNxPropertyPage(IDD_USER_ENCRYPTION), m_list(0), m_policy(RW_USER_PERMISSION, 0)
{
}

// Defaulted here because the header merely forward-declares CNxEncryptClientObj, and the
// unique_ptr members need the complete type to delete it.
CUserObjDlgEncryption::~CUserObjDlgEncryption() = default;

BOOL CUserObjDlgEncryption::OnInitDialog()
{
  // The methods and their properties can be looked at without the right to
  // change them.
  m_policy.dialog = this;
  // These handles must be in the policy before the base OnInitDialog, whose initial load runs
  // DoDataExchange and with it m_policy.Apply.
  CWnd *list = GetDlgItem(IDC_USRENC_METHODS);
  CWnd *edit = GetDlgItem(IDC_USRENC_EDIT);
  for (CWnd *w : {list, edit})
    if (w)
      m_policy.controls.push_back(w->m_hWnd);
  bool mayEdit = RwUserMayEdit();
  if (edit && !mayEdit)
    m_policy.relabels[edit->m_hWnd] = IDS_USER_VIEW;
  bool isTemplate = RwIsUserTemplate(set);
  // The method objects need a set to attach to, so one is made even for a user without client
  // encryption. RwEditUser takes an empty one out again when the page was left as stored.
  if (set && !ClientSet(set))
    set->Set(NxAtom("userc"), new NxSet(NxAtom("userc")));
  NxSet *client = ClientSet(set);
  m_methods.clear();
  for (int row : {kNxzRow, kIkeRow}) {
    std::pair<int, int> entry = FindEncryptionMethodEntry(row);
    // A negative index means that the row has no entry; such a method, or one the server has not
    // defined, gets no line in the list.
    if (entry.first < 0 || !IsOfferedEncryptionMethodDefined(entry.first))
      continue;
    std::unique_ptr<CNxEncryptClientObj> method;
    if (row == kNxzRow)
      method.reset(new CNxEncryptNXZClientObj);
    else
      method.reset(new CNxEncryptISAKMPClientObj);
    method->AttachSet(client);
    method->m_user = m_user;
    method->m_isTemplate = isTemplate;
    m_methods.push_back(std::move(method));
  }
  // DDX_Control binds m_list during this call, so the list cannot be filled any earlier.
  BOOL result = CNxPropertyPage::OnInitDialog();
  m_list.SetChecksEditable(mayEdit);
  m_list.ResetContent();
  for (size_t i = 0; i < m_methods.size(); ++i) {
    CNxEncryptClientObj *method = m_methods[i].get();
    // One attribute stands for the whole method. It must be one that OnCheckClicked writes on
    // checking and removes on unchecking, or a reopened page would show the wrong state.
    const char *test = method->IsKindOf(RUNTIME_CLASS(CNxEncryptNXZClientObj)) ? "keym" : "isakmp.encmethods";
    if (HasAttr(client, NxAtom(test)))
      method->AddFlags(NXOBJ_CHECKED);
    else
      method->ClearFlags(NXOBJ_CHECKED);
    m_list.AddObject(method);
  }
  // The first row is the fallback selection; when some row is checked, the loop below hands the
  // choice to SelectNthChecked.
  if (m_list.GetCount() > 0)
    m_list.SetCurSel(0);
  for (int i = 0; i < m_list.GetCount(); ++i)
    if (m_list.GetCheck(i)) {
      m_list.SelectNthChecked(1);
      break;
    }
  return result;
}

void CUserObjDlgEncryption::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_USRENC_METHODS, m_list);
  CString title;
  if (title.LoadString(IDS_AUTH_TRACK_TITLE))
    SetDlgItemText(IDC_USRENC_TRACK_GROUP, title);
  NxSet *client = ClientSet(set);
  if (client) {
    CNxDataExchange x(dx, client, this);
    x.DDX_RadioChoice(IDC_USRENC_TRACK_NONE, "accept_track", kTracks, 3, AlertMenu(), 0);
  }
  if (!dx->m_bSaveAndValidate)
    m_policy.Apply();
}

LRESULT CUserObjDlgEncryption::OnCheckClicked(WPARAM, LPARAM)
{
  // The message parameters are ignored: the handler acts on the current row, and does nothing when
  // there is none.
  int current = m_list.GetCurSel();
  auto *method = current >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(current)) : nullptr;
  NxSet *client = ClientSet(set);
  if (!method || !client)
    return 0;
  bool checked = (method->GetFlags() & NXOBJ_CHECKED) != 0;
  if (method->IsKindOf(RUNTIME_CLASS(CNxEncryptNXZClientObj))) {
    // Removed in both cases, so a fresh check starts from the defaults below whatever was stored
    // before.
    for (const char *attr : kNxzAttributes)
      RemoveAttr(client, NxAtom(attr));
    if (checked) {
      SetAttrString(client, NxAtom("keym"), "DES");
      SetAttrString(client, NxAtom("datam"), "DES");
      SetAttrString(client, NxAtom("mdm"), "MD5");
      SetAttrString(client, NxAtom("expire"), "60");
    }
  } else if (method->IsKindOf(RUNTIME_CLASS(CNxEncryptISAKMPClientObj))) {
    // Unchecking drops all eight IKE attributes, the shared secret included; checking again does
    // not bring their old values back.
    if (!checked) {
      for (const char *attr : kIkeAttributes)
        RemoveAttr(client, NxAtom(attr));
      return 0;
    }
    AppendToList(client, "isakmp.encmethods", {"DES", "3DES"});
    AppendToList(client, "isakmp.authmethods", {"signatures"});
    AppendToList(client, "isakmp.hashmethods", {"MD5", "SHA1"});
    SetAttrString(client, NxAtom("isakmp.transform"), "ESP");
    SetAttrString(client, NxAtom("isakmp.data.integrity"), "SHA1");
    SetAttrString(client, NxAtom("isakmp.encryption"), UserEncryption());
    // Comes last, once the lists and strings it follows from are in the set.
    UpdateIsakmpMethodsText(client);
  }
  return 0;
}

void CUserObjDlgEncryption::OnEdit()
{
  int current = m_list.GetCurSel();
  auto *method = current >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(current)) : nullptr;
  if (!method)
    return;
  // Unchecking removed the method's attributes, so there are no properties to open until it is
  // checked again.
  if (!(method->GetFlags() & NXOBJ_CHECKED)) {
    AfxMessageBox(IDS_ENC_METHOD_NOT_SELECTED, MB_OK);
    return;
  }
  method->Edit();
}
