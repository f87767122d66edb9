#include "netobj/groupdlg.h"

#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxedgroups.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxusrgroups.h"
#include "common/nxusrobj.h"
#include "common/nxx.h"
#include "netobj/netobjeditors.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rules/awaitedchanges.h"
#include "rules/editcopy.h"
#include "rules/editobject.h"
#include "rules/editorhost.h"
#include "rules/objrefs.h"

BEGIN_MESSAGE_MAP(CGroupObjDlg, CDialog)
  ON_BN_CLICKED(IDC_GROUP_ADD, OnAddClicked)
  ON_BN_CLICKED(IDC_GROUP_REMOVE, OnRemove)
  ON_LBN_DBLCLK(IDC_GROUP_OUT, OnOutDoubleClick)
  ON_LBN_DBLCLK(IDC_GROUP_IN, OnRemove)
  ON_LBN_SELCHANGE(IDC_GROUP_OUT, UpdateButtons)
  ON_LBN_SELCHANGE(IDC_GROUP_IN, UpdateButtons)
END_MESSAGE_MAP()

CGroupObjDlg::CGroupObjDlg(CNxGroupObj *group, const char *filterText, CWnd *parent)
    : CDialog(IDD_GROUP_PROPERTIES, parent), m_group(group), m_policy(RW_PERM_EVERYTHING, 0)
{
  if (filterText) {
    m_filter = new CNxQuery(filterText);
    if (!m_filter->Parse()) {
      delete m_filter;
      m_filter = nullptr;
    }
  }
}

CGroupObjDlg::~CGroupObjDlg() { delete m_filter; }

BOOL CGroupObjDlg::OnInitDialog()
{
  // The lists can be looked through and the dialog left without the right
  // to write; a user group's membership is the user database's, which has
  // rights of its own.
  m_policy.dialog = this;
  std::vector<int> exempt = {IDC_GROUP_OUT, IDC_GROUP_IN, IDC_GROUP_OUT_LABEL, IDC_GROUP_IN_LABEL, IDCANCEL,
                             IDC_GROUP_HELP};
  if (m_group && m_group->IsKindOf(RUNTIME_CLASS(CNxUserGroupObj)))
    exempt.insert(exempt.end(), {IDC_GROUP_ADD, IDC_GROUP_REMOVE, IDOK});
  for (int id : exempt)
    if (CWnd *control = GetDlgItem(id))
      m_policy.controls.push_back(control->m_hWnd);
  BOOL result = CDialog::OnInitDialog();
  FillLists();
  // There is no help to show.
  if (CWnd *help = GetDlgItem(IDC_GROUP_HELP))
    help->EnableWindow(FALSE);
  return result;
}

void CGroupObjDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_GROUP_COLOR, m_colorCombo);
  DDX_Control(dx, IDC_GROUP_OUT, m_outList);
  DDX_Control(dx, IDC_GROUP_IN, m_inList);
  // The name goes through a set of its own so that the object-name checks
  // (empty, taken, token rules) apply before anything is kept.
  NxSet *named = nxset_addref(new NxSet(NxAtom(m_name)));
  // A refused name ends the exchange by unwinding: the set goes either way.
  struct Release {
    NxSet *set;
    ~Release() { nxset_release(set); }
  } hold{named};
  {
    CNxDataExchange x(dx, named, this);
    x.DDX_ObjectName(IDC_GROUP_NAME, 1, m_group ? m_group->GetCategory() : nullptr, 0);
  }
  if (dx->m_bSaveAndValidate)
    m_name = named->Name().Text();
  DDX_Text(dx, IDC_GROUP_COMMENT, m_comment);
  if (dx->m_bSaveAndValidate) {
    // The comment is checked as every object's comment is.
    NxSet *own = m_group ? m_group->GetSet() : nullptr;
    CNxDataExchange x(dx, named, this);
    x.RefuseDoubleQuote(m_comment,
                        own && HasAttr(own, NxAtom("comments")) ? GetAttrString(own, NxAtom("comments")) : nullptr, 0);
    if (m_colorCombo.GetCurSel() >= 0)
      m_colorIndex = m_colorCombo.GetSelectedColorIndex();
  } else {
    m_colorCombo.SelectColor(ColorNameFromIndex(m_colorIndex));
    m_policy.Apply();
  }
}

bool CGroupObjDlg::Offered(CNxObject *object)
{
  if (m_filter && object->GetSet()) {
    int truth = 0;
    if (m_filter->Evaluate(object->GetSet(), truth) && !truth)
      return false;
  }
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *exclusions = store ? store->GetCategory(NXCAT_GROUP_EXCLUSION_RULES) : nullptr;
  return !ObjectMatchesNamedQuery(object->GetSet(), exclusions, "All");
}

void CGroupObjDlg::FillLists()
{
  m_outList.ResetContent();
  m_inList.ResetContent();
  CNxObjectCategory *category = m_group ? m_group->GetCategory() : nullptr;
  if (category) {
    // The members once, so that the walk over the category stays linear.
    CMapPtrToPtr members;
    // No object whose removal waits for its answer: the group would lose
    // it then (a negated cell naming the group leaving it out no more).
    const CRwOfferedObjects offered;
    for (POSITION pos = m_group->GetMembers().GetHeadPosition(); pos;)
      members.SetAt(m_group->GetMembers().GetNext(pos), nullptr);
    for (POSITION pos = category->GetStartPosition(); pos;) {
      CNxObject *object = nullptr;
      category->GetNextObject(pos, object);
      void *unused;
      if (!object || object == m_group)
        continue;
      if (members.Lookup(object, unused))
        m_inList.AddObject(object);
      else if (Offered(object) && offered.Offers(object))
        m_outList.AddObject(object);
    }
  }
  m_outList.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  m_inList.SetItemHeightFromObjects(NX_OBJLIST_ITEM_HEIGHT);
  UpdateButtons();
}

void CGroupObjDlg::UpdateButtons()
{
  if (!m_hWnd)
    return;
  EnableTransferButtons(this, &m_inList, &m_outList, IDC_GROUP_REMOVE, IDC_GROUP_ADD);
  m_policy.Apply();
}

void CGroupObjDlg::OnAdd()
{
  TransferSelectedObjects(&m_outList, &m_inList, 1, 1, m_group);
  UpdateButtons();
}

void CGroupObjDlg::OnRemove()
{
  ReturnSelectedObjects(&m_outList, &m_inList);
  UpdateButtons();
}

// The list shows the members in their category's order, which need not be
// the order the group lists them in (a wizard lists them in the order they
// were picked). While the person leaves the membership as it was, the group
// keeps its own order, so that an OK without a change writes the group as it
// was read.
bool CGroupObjDlg::SameMembers()
{
  CObList &members = m_group->GetMembers();
  if (m_inList.GetCount() != members.GetCount())
    return false;
  CMapPtrToPtr listed;
  for (POSITION pos = members.GetHeadPosition(); pos;)
    listed.SetAt(members.GetNext(pos), nullptr);
  for (int i = 0; i < m_inList.GetCount(); ++i) {
    void *unused;
    if (!listed.Lookup(m_inList.GetItemDataPtr(i), unused))
      return false;
    listed.RemoveKey(m_inList.GetItemDataPtr(i));
  }
  return listed.IsEmpty();
}

void CGroupObjDlg::OnOK()
{
  if (!UpdateData(TRUE))
    return;
  if (m_group && !SameMembers()) {
    CObList &members = m_group->GetMembers();
    members.RemoveAll();
    for (int i = 0; i < m_inList.GetCount(); ++i)
      if (auto *object = static_cast<CNxObject *>(m_inList.GetItemDataPtr(i)))
        members.AddTail(object);
  }
  EndDialog(IDOK);
}

// ------------------------------------------------------------ the group editor

namespace {

// The comment and the colour as the dialog left them. What the person did
// not change is not written: a group without a comment or a colour keeps
// none, so an OK without a change leaves the group as it was stored.
void ApplyCommentAndColor(CNxGroupObj *group, const CGroupObjDlg &dialog)
{
  static const NxAtom comments("comments");
  if (dialog.m_comment != GetAttrString(group->GetSet(), comments))
    SetAttrString(group->GetSet(), comments, dialog.m_comment);
  if (dialog.m_colorIndex != group->GetColorIndex())
    group->SetColorIndex(dialog.m_colorIndex);
}

}  // namespace

int RwEditGroup(CNxObject *object)
{
  auto *group = DYNAMIC_DOWNCAST(CNxGroupObj, object);
  if (!group || !group->GetSet())
    return RW_EDIT_CANCEL;
  CGroupObjDlg dialog(group, group->GetQueryText(), nullptr);
  CString oldName = group->GetName();
  dialog.m_name = oldName;
  dialog.m_comment = GetAttrString(group->GetSet(), NxAtom("comments"));
  dialog.m_colorIndex = group->GetColorIndex();
  // The membership as it was: the dialog's OK replaces it.
  CObList before;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    before.AddTail(group->GetMembers().GetNext(pos));
  auto restore = [&] {
    group->GetMembers().RemoveAll();
    for (POSITION pos = before.GetHeadPosition(); pos;)
      group->GetMembers().AddTail(before.GetNext(pos));
  };
  if (dialog.DoModal() != IDOK) {
    restore();
    return RW_EDIT_CANCEL;
  }
  // A group that other objects name (an encryption domain, a logical
  // server) keeps its name: they would lose it.
  if (!oldName.IsEmpty() && oldName != dialog.m_name) {
    NxSet *result = nxset_addref(new NxSet(NxAtom("")));
    result->Add(NxAtom("object_to_look_for"), group->GetSet());
    unsigned flags = FindObjectReferences(RwGetRuleBaseSource(), group, group->GetCategory(), 0, result, 0);
    if (flags & NXREF_OBJECT) {
      RwShowRenameRefusal(result, 61564, group, IDS_GROUP_RENAME_IN_USE);
      nxset_release(result);
      restore();
      return RW_EDIT_CANCEL;
    }
    nxset_release(result);
  }
  group->SetName(dialog.m_name);
  ApplyCommentAndColor(group, dialog);
  group->MarkModified();
  return RW_EDIT_SHOWN_CHANGED;
}

namespace {

// Whether two member lists hold the same objects, in any order.
bool SameMembers(CObList &a, CObList &b)
{
  if (a.GetCount() != b.GetCount())
    return false;
  for (POSITION pos = a.GetHeadPosition(); pos;)
    if (!b.Find(a.GetNext(pos)))
      return false;
  return true;
}

}  // namespace

int RwEditUserGroup(CNxObject *object)
{
  auto *group = DYNAMIC_DOWNCAST(CNxUserGroupObj, object);
  if (!group || !group->GetSet())
    return RW_EDIT_CANCEL;
  SetAttrString(group->GetSet(), NxAtom("old-name"), CRefusableEdit::NameOnServer(group, group->GetName()));
  CGroupObjDlg dialog(group, "!(type = 'template')", nullptr);
  dialog.m_name = group->GetName();
  dialog.m_comment = GetAttrString(group->GetSet(), NxAtom("comments"));
  dialog.m_colorIndex = group->GetColorIndex();
  CObList before;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    before.AddTail(group->GetMembers().GetNext(pos));
  // The users whose Groups page names the group are in it, though it may not
  // list them yet: the dialog shows them, and an OK that changed the members
  // lists them. Left as shown and under its name, a stored group keeps its
  // members as stored; renamed, it lists them, as its users follow it.
  const bool asStored = RwEditsStoredObject(object);
  const CString named = group->GetName();
  if (CNxObjectStore *store = GetObjectStore())
    NxTakeNamingUsers(store->GetCategory(NXCAT_USERS), group);
  CObList shown;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    shown.AddTail(group->GetMembers().GetNext(pos));
  auto restore = [&] {
    group->GetMembers().RemoveAll();
    for (POSITION pos = before.GetHeadPosition(); pos;)
      group->GetMembers().AddTail(before.GetNext(pos));
  };
  if (dialog.DoModal() != IDOK) {
    restore();
    return RW_EDIT_CANCEL;
  }
  if (asStored && dialog.m_name == named && SameMembers(group->GetMembers(), shown)) {
    restore();
    // No user's membership changed: none follows the group.
    group->NoteOpenedMembers();
  }
  group->SetName(dialog.m_name);
  NxNameNewUserEntry(group->GetSet());
  ApplyCommentAndColor(group, dialog);
  if (CNxObjectCategory *category = group->GetCategory())
    category->SetModified(1);
  if (CNxObjectStore *store = GetObjectStore())
    store->SetObjectsModified(1);
  return RW_EDIT_SHOWN_CHANGED;
}
