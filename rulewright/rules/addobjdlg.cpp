#include "rules/addobjdlg.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/nxdraw.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxsession.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxqueryobj.h"
#include "common/nxusrobj.h"
#include "common/showntext.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/menu.h"
#include "platform/qt/winutil.h"
#include "rules/awaitedchanges.h"
#include "rules/objectchange.h"
#include "rules/editobject.h"
#include "rules/editorhost.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/rulemodelhost.h"
#include "rules/objrefs.h"
#include "rules/model/nxrule.h"
#include "rules/model/ruletab.h"
#include "rules/removeobjdlg.h"
#include "rules/res/rwanswerres.h"
#include "rules/res/rwaddobjres.h"
#include "rules/rulecolumns.h"
#include "rules/ruleguard.h"
#include "rules/rulesview.h"
#include "rules/unreadfiles.h"

IMPLEMENT_DYNAMIC(CAddObjDialog, CDialog)

namespace {

CString Text(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text;
}

DWORD Permissions()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetPermissions() : 0;
}

int IsTrue(const char *value) { return value && strcasecmp(value, "true") == 0; }

// The rule bases of the owner's rule view, as the only security rule base.
class CViewRuleBases : public CRuleBaseSource {
public:
  explicit CViewRuleBases(CNxRulesView *view) : m_view(view) {}
  int GetRuleBaseCount(int kind) override { return kind == 0 && m_view->GetRuleBase() ? 1 : 0; }
  CRuleBase *GetRuleBaseAt(int kind, int index) override
  {
    return kind == 0 && index == 0 ? m_view->GetRuleBase() : nullptr;
  }
  CRuleBase *GetSelectedRuleBase(int kind) override { return kind == 0 ? m_view->GetRuleBase() : nullptr; }
  void SetKindModified(int) override { m_view->SetKindModified(); }
  void SelectedRulesChanged(int) override
  {
    m_view->MarkAllRowsChanged();
    m_view->InvalidateAllViews();
  }

private:
  CNxRulesView *m_view;
};

// Whether the object passes the parsed filter: a group only when every
// member does (nested groups too, to a bounded depth).
int FilterAccepts(CNxQuery *filter, CNxObject *object, int depth)
{
  if (depth > 32)
    return 0;
  if (auto *group = dynamic_cast<CNxGroupObj *>(object)) {
    CObList &members = group->GetMembers();
    for (POSITION pos = members.GetHeadPosition(); pos;) {
      auto *member = static_cast<CNxObject *>(members.GetNext(pos));
      if (!FilterAccepts(filter, member, depth + 1))
        return 0;
    }
    return 1;
  }
  int truth = 0;
  return filter->Evaluate(object->GetSet(), truth) && truth;
}

int AsksForAutoAdtr(CNxObject *object) { return IsTrue(GetAttrString(object->GetSet(), NxAtom("add_adtr_rule"))); }

// The managers and pickers open now: a removal the server confirms late
// takes the object out of their lists too.
std::vector<CAddObjDialog *> &OpenDialogs()
{
  static std::vector<CAddObjDialog *> open;
  return open;
}

}  // namespace

std::vector<CNxRulesView *> RwRulesDocGrids()
{
  std::vector<CNxRulesView *> grids;
  CEditorHost *host = RwGetEditorHost();
  CNxRulesDoc *doc = host ? host->GetRulesDoc() : nullptr;
  for (void *pos = doc ? doc->GetFirstViewPosition() : nullptr; pos;)
    if (auto *view = dynamic_cast<CNxRulesView *>(doc->GetNextView(pos)))
      grids.push_back(view);
  return grids;
}

int RwRemoveObjectHere(CRuleBaseSource *source, const std::vector<CNxRulesView *> &grids, CNxObject *object,
                       unsigned flags)
{
  // The rules made from it go: the grids' selections stay on their rules.
  CRwCurrentRulesKept kept(grids);
  int autoAdtr = AsksForAutoAdtr(object);
  for (CAddObjDialog *dialog : OpenDialogs())
    dialog->ForgetObject(object);
  CNxObjectCategory *category = object->GetCategory();
  RemoveObjectReferences(source, object, category, flags);
  if (category)
    category->SetModified(1);
  CNxObjectStore *store = GetObjectStore();
  if (store)
    store->SetObjectsModified(1);
  // Locally the removal is the store's own: nothing was asked of a server.
  if (!GetSession())
    object->RemoveFromServer();
  if (category && category->Lookup(object->GetName()) == object)
    category->Remove(object, nullptr);
  delete object;
  // The rules that held it were laid out and painted again as it left them
  // (RemoveObjectReferences tells the rule bases' source); no cell keeps an
  // item of it selected, whichever window opened the removal.
  for (CNxRulesView *view : grids)
    for (int i = 0; i < view->GetColumnCount(); ++i)
      if (auto *column = dynamic_cast<CObjectListColumn *>(view->GetColumn(i)))
        column->SetSelectedItem(-1);
  if (autoAdtr && source) {
    for (int kind = 0; kind < 3; ++kind)
      if (CRuleBase *base = source->GetSelectedRuleBase(kind))
        base->UpdateAutomaticRules();
    for (CNxRulesView *view : grids) {
      view->MarkAllRowsChanged();
      view->InvalidateAllViews();
    }
  }
  return autoAdtr;
}

void RwTakeBackObjectHere(CNxObject *object)
{
  if (!object)
    return;
  CNxObjectCategory *category = object->GetCategory();
  if (category)
    if (NxSet *table = category->GetTable())
      NxRemoveListElementsNamed(table, object->GetName());
  CRuleBaseSource *source = RwGetRuleBaseSource();
  const unsigned flags = FindObjectReferences(source, object, category, 1, nullptr, 0);
  RwChangeRulesGuarded([&] { RwRemoveObjectHere(source, RwRulesDocGrids(), object, flags); });
}

void CAddObjDialog::ForgetObject(CNxObject *object)
{
  if (m_chosen == object)
    m_chosen = nullptr;
  if (!m_hWnd)
    return;
  int at = m_list.FindObject(object);
  if (at >= 0)
    m_list.DeleteString(at);
  UpdateButtons();
}

// -------------------------------------------------------- CListExtentTracker

void CListExtentTracker::Update(const char *text)
{
  // A name read from a file may be of any length; the box shows a line's part of it.
  CString shown = NxShownLine(text);
  int length = shown.GetLength();
  if (!m_box || length <= m_longest)
    return;
  m_longest = length;
  CClientDC dc(m_box);
  CFont *font = m_box->GetFont();
  CFont *old = font ? dc.SelectObject(font) : nullptr;
  int width = dc.GetTextExtent(shown, length).cx;
  if (old)
    dc.SelectObject(old);
  // The box scrolls across as far as its widest text; other controls are
  // left alone.
  if (auto *list = dynamic_cast<CListBox *>(m_box)) {
    m_extent = width;
    list->SetHorizontalExtent(width);
  } else if (auto *combo = dynamic_cast<CComboBox *>(m_box)) {
    m_extent = width;
    combo->SetHorizontalExtent(UINT(width));
  }
}

// ------------------------------------------------------------ CAddObjDialog

BEGIN_MESSAGE_MAP(CAddObjDialog, CDialog)
  ON_BN_CLICKED(IDC_ADDOBJ_NEW, OnNew)
  ON_BN_CLICKED(IDC_ADDOBJ_EDIT, OnEdit)
  ON_LBN_DBLCLK(IDC_ADDOBJ_LIST, OnListDoubleClick)
  ON_BN_CLICKED(IDC_ADDOBJ_REMOVE, OnRemove)
  ON_LBN_SELCHANGE(IDC_ADDOBJ_LIST, OnSelectionChange)
  ON_CBN_SELENDOK(IDC_ADDOBJ_SHOW, OnShowChange)
END_MESSAGE_MAP()

CAddObjDialog::CAddObjDialog(CWnd *owner, CRuleCell *cellObjects, CNxObjectCategory *category,
                             CNxObjectCategory *queries, CNxObject *currentQuery, int newSubmenu, UINT labelId,
                             UINT captionId, CAddObjChecker *checker, CNxObjectCategory *additional,
                             int managerMode, CWnd *parent, int defaultQuery, const char *filter)
    : CDialog(IDD_ADD_OBJECT, parent), m_owner(owner), m_cellObjects(cellObjects), m_category(category),
      m_queries(queries), m_currentQuery(currentQuery), m_newSubmenu(newSubmenu), m_labelId(labelId),
      m_captionId(captionId), m_checker(checker), m_additional(additional), m_managerMode(managerMode),
      m_defaultQuery(defaultQuery), m_filter(filter ? filter : "")
{
  RwAddObjectManagerResources();
  OpenDialogs().push_back(this);
}

CAddObjDialog::~CAddObjDialog()
{
  auto &open = OpenDialogs();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  delete m_ownSource;
}

CRuleBaseSource *CAddObjDialog::RuleBases()
{
  if (CRuleBaseSource *source = RwGetRuleBaseSource())
    return source;
  if (!m_ownSource)
    if (auto *view = dynamic_cast<CNxRulesView *>(m_owner))
      m_ownSource = new CViewRuleBases(view);
  return m_ownSource;
}

void CAddObjDialog::DoDataExchange(CDataExchange *dx)
{
  DDX_Control(dx, IDC_ADDOBJ_SHOW, m_show);
  DDX_Control(dx, IDC_ADDOBJ_LIST, m_list);
}

BOOL CAddObjDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  m_unchangeable = RwWhyUnchangeable(m_category);
  if (!m_unchangeable.IsEmpty())
    MakeRoomForTheReason();
  SetUpResizing();
  CNxObjectStore *store = GetObjectStore();
  if (m_queries) {
    CNxObject *query = nullptr;
    for (POSITION pos = m_queries->GetStartPosition(); pos;) {
      m_queries->GetNextObject(pos, query);
      int index = m_show.AddString(query->GetName());
      if (index >= 0)
        m_show.SetItemDataPtr(index, query);
    }
  } else if (m_defaultQuery && store && store->GetAllQuery()) {
    int index = m_show.AddString(store->GetAllQuery()->GetName());
    if (index >= 0)
      m_show.SetItemDataPtr(index, store->GetAllQuery());
  }
  int selected = m_currentQuery ? m_show.FindStringExact(-1, m_currentQuery->GetName()) : -1;
  if (selected < 0)
    selected = m_show.FindStringExact(-1, "All");
  if (selected < 0) {
    AfxMessageBox(124);
    // Without a query there is nothing to offer: no empty picker stays.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_show.SetCurSel(selected);
  if (m_managerMode)
    SetUpManagerMode();
  FillList(&m_list, m_category, CurrentQueryText(), m_additional);
  m_list.SetFocus();
  if (CWnd *group = GetDlgItem(IDC_ADDOBJ_GROUP))
    group->SetWindowText(Text(m_labelId));
  UpdateButtons();
  return FALSE;
}

void CAddObjDialog::MakeRoomForTheReason()
{
  // The reason takes more than the two lines a comment has: the pane takes
  // two more from the bottom of the list, which has little to show then.
  CWnd *list = GetDlgItem(IDC_ADDOBJ_LIST);
  CWnd *pane = GetDlgItem(IDC_ADDOBJ_COMMENT);
  if (!list || !pane)
    return;
  CRect listPlace, panePlace;
  list->GetWindowRect(&listPlace);
  ScreenToClient(&listPlace);
  pane->GetWindowRect(&panePlace);
  ScreenToClient(&panePlace);
  const int more = panePlace.Height();
  if (listPlace.Height() <= 2 * more)
    return;
  listPlace.bottom -= more;
  panePlace.top -= more;
  list->MoveWindow(&listPlace);
  pane->MoveWindow(&panePlace);
}

void CAddObjDialog::SetUpManagerMode()
{
  if (CWnd *cancel = GetDlgItem(IDCANCEL))
    cancel->ShowWindow(SW_HIDE);
  if (CWnd *ok = GetDlgItem(IDOK))
    ok->SetWindowText(Text(501));
  SetWindowText(Text(m_captionId));
}

CString CAddObjDialog::CurrentQueryText()
{
  int sel = m_show.GetCurSel();
  auto *query = sel >= 0 ? static_cast<CNxObject *>(m_show.GetItemDataPtr(sel)) : nullptr;
  const char *text = query ? GetAttrString(query->GetSet(), NxAtom("query")) : "";
  return CString(text ? text : "");
}

int CAddObjDialog::PassesFilter(CNxObject *object)
{
  if (m_filter.IsEmpty())
    return 1;
  CNxQuery filter(m_filter);
  if (!filter.Parse())
    return -1;
  return FilterAccepts(&filter, object, 0);
}

void CAddObjDialog::FillList(CNxObjListbox *list, CNxObjectCategory *category, const char *queryText,
                             CNxObjectCategory *additional)
{
  CNxQuery query(queryText ? queryText : "");
  int useQuery = queryText && *queryText;
  if (useQuery && !query.Parse()) {
    AfxMessageBox(612);
    useQuery = 0;
  }
  auto passes = [&](CNxObject *object) {
    int truth = 0;
    return !useQuery || !query.Evaluate(object->GetSet(), truth) || truth;
  };
  CNxQuery filter(m_filter);
  int useFilter = !m_filter.IsEmpty();
  int filterBroken = useFilter && !filter.Parse();
  if (filterBroken)
    AfxMessageBox(612);  // once: nothing passes a filter that does not parse
  list->ResetContent();
  // A picker offers no object whose removal waits for its answer: a cell
  // given one now would lose it then. A manager lists it as the removal
  // leaves it until then.
  const CRwOfferedObjects offered(m_managerMode != 0);
  // A category may hold tens of thousands of objects: the list takes them
  // in one insertion.
  std::vector<CNxObject *> listed;
  CNxObject *object = nullptr;
  for (POSITION pos = category ? category->GetStartPosition() : nullptr; pos;) {
    category->GetNextObject(pos, object);
    if (!passes(object) || filterBroken || (useFilter && !FilterAccepts(&filter, object, 0)) ||
        !offered.Offers(object))
      continue;
    listed.push_back(object);
  }
  for (POSITION pos = additional ? additional->GetStartPosition() : nullptr; pos;) {
    additional->GetNextObject(pos, object);
    if (passes(object) && offered.Offers(object))
      listed.push_back(object);
  }
  list->AddObjects(listed.data(), int(listed.size()));
  list->SetItemHeightFromObjects(20);
  if (list->GetCount() > 0)
    list->SetCurSel(0);
}

void CAddObjDialog::OnShowChange()
{
  CString selectedText, topText;
  int sel = m_list.GetCurSel();
  if (sel >= 0)
    m_list.GetText(sel, selectedText);
  int top = m_list.GetTopIndex();
  if (top >= 0 && top < m_list.GetCount())
    m_list.GetText(top, topText);
  FillList(&m_list, m_category, CurrentQueryText(), m_additional);
  int again = topText.IsEmpty() ? -1 : m_list.FindStringExact(-1, topText);
  if (again >= 0) {
    m_list.SetTopIndex(again);
    m_list.SetCurSel(again);
  } else if (!selectedText.IsEmpty()) {
    int index = m_list.FindStringExact(-1, selectedText);
    if (index >= 0)
      m_list.SetCurSel(index);
  }
  UpdateButtons();
}

void CAddObjDialog::UpdateButtons()
{
  CWnd *edit = GetDlgItem(IDC_ADDOBJ_EDIT);
  CWnd *remove = GetDlgItem(IDC_ADDOBJ_REMOVE);
  CWnd *comment = GetDlgItem(IDC_ADDOBJ_COMMENT);
  int sel = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  auto *object = sel >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(sel)) : nullptr;
  if (!object) {
    if (comment)
      comment->SetWindowText("");
    if (edit)
      edit->EnableWindow(FALSE);
    if (remove)
      remove->EnableWindow(FALSE);
  } else {
    NxSet *set = object->GetSet();
    int removable = 1;
    // Why a template stays, told first in the comment pane (a greyed button
    // alone leaves the person guessing; the pane has room for two lines).
    const char *templateKept = nullptr;
    if (dynamic_cast<CNxUserTemplateObj *>(object)) {
      // Only the template's details say whether it may go (a template the
      // server marks "notdelete" never may); before they are read it stays.
      bool fetched = (object->GetFlags() & NXOBJ_FETCHED) != 0;
      bool marked = fetched && IsTrue(GetAttrString(set, NxAtom("notdelete")));
      if (!dynamic_cast<CNxUserObj *>(object)) {
        if (!fetched)
          templateKept = "Not removable: details not read.";
        else if (marked)
          templateKept = "Not removable: marked as not deletable.";
        removable = templateKept ? 0 : 1;
      } else if (marked) {
        removable = 0;
      }
    }
    if (comment) {
      // The pane shows two lines: a comment of any length read from a file
      // is cut to what a line shows.
      CString text = NxShownLine(object->GetComments());
      if (templateKept)
        text = text.IsEmpty() ? CString(templateKept) : CString(templateKept) + "\n" + text;
      comment->SetWindowText(text);
    }
    CString editText = Text(724);
    DWORD permissions = Permissions();
    if ((permissions & 0x10) && !(permissions & 0x40000)) {
      if (dynamic_cast<CNxUserGroupObj *>(object))
        removable = 0;
      if (dynamic_cast<CNxExternalUserGroupObj *>(object))
        editText = Text(684);
    }
    const char *level = GetAttrString(set, NxAtom("level"));
    if (!NxGetRuleModelHost()->IsGlobalPolicyMode() && level && strcmp(level, "1") == 0) {
      removable = 0;
      editText = Text(684);
    }
    if (edit) {
      edit->EnableWindow(TRUE);
      edit->SetWindowText(editText);
    }
    if (remove)
      remove->EnableWindow(removable);
  }
  // A column whose New menu offers no kind of object (the address
  // translation's translated packet) gives New nothing to do.
  CMenu menu;
  CMenu *kinds = LoadNewMenu(menu);
  if (!kinds || kinds->GetMenuItemCount() == 0)
    if (CWnd *button = GetDlgItem(IDC_ADDOBJ_NEW))
      button->EnableWindow(FALSE);
  // The write permission wins over what the selection allows.
  if (m_policy)
    m_policy->Apply();
  // Nothing made, changed or removed here could be saved: the file the
  // objects come from could not be read, and a save leaves it as it is.
  if (!m_unchangeable.IsEmpty()) {
    for (CWnd *button : {GetDlgItem(IDC_ADDOBJ_NEW), edit, remove})
      if (button)
        button->EnableWindow(FALSE);
    if (comment)
      comment->SetWindowText(m_unchangeable);
  }
}

void CAddObjDialog::OnSelectionChange() { UpdateButtons(); }

void CAddObjDialog::AddToList(CNxObject *object)
{
  int index = m_list.AddObject(object);
  (void)index;
  int at = m_list.FindObject(object);
  if (at >= 0)
    m_list.SetCurSel(at);
  UpdateButtons();
  ReapplyQuery(object);
}

void CAddObjDialog::ReapplyQuery(CNxObject *object)
{
  int at = m_list.FindObject(object);
  if (at < 0)
    return;
  CString text = CurrentQueryText();
  if (text.IsEmpty())
    return;
  CNxQuery query(text);
  int truth = 0;
  if (query.Parse() && query.Evaluate(object->GetSet(), truth) && !truth) {
    m_list.DeleteString(at);
    UpdateButtons();
  }
}

// ----------------------------------------------------------------- New

CMenu *CAddObjDialog::LoadNewMenu(CMenu &menu) const
{
  if (!menu.LoadMenu(135))
    return nullptr;
  CMenu *sub = menu.GetSubMenu(m_newSubmenu);
  if (!sub)
    return nullptr;
  CNxObjectStore *store = GetObjectStore();
  if (!store || !IsTrue(store->GetProperty("enable_sep_configuration")))
    sub->DeleteMenu(32939, MF_BYCOMMAND);
  return sub;
}

void CAddObjDialog::OnNew()
{
  if (!m_unchangeable.IsEmpty())
    return;
  CMenu menu;
  CMenu *sub = LoadNewMenu(menu);
  if (!sub)
    return;
  AdjustNewMenu(sub);
  CWnd *button = GetDlgItem(IDC_ADDOBJ_NEW);
  CRect rect(0, 0, 0, 0);
  if (button)
    button->GetWindowRect(&rect);
  sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, rect.left, rect.bottom, this);
  UpdateButtons();
}

int CAddObjDialog::ReleaseAtLeast(int minMajor)
{
  int major = 4, minor = 1;
  GetServerVersion(&major, &minor);
  if (major >= minMajor)
    return 1;
  AfxMessageBox(106);
  return 0;
}

void CAddObjDialog::NewObject(const char *className, int categoryIndex, NxSet *templateSet)
{
  CNxObjectStore *store = GetObjectStore();
  auto *object = dynamic_cast<CNxObject *>(CRuntimeClass::CreateObject(className));
  if (!store || !object) {
    delete object;
    return;
  }
  AddNewObject(store->GetCategory(categoryIndex), object, templateSet);
}

void CAddObjDialog::AddNewObject(CNxObjectCategory *category, CNxObject *object, NxSet *templateSet)
{
  NxSet *set = nullptr;
  if (templateSet) {
    set = nxset_copy(templateSet, -1);
    set->Rename(NxAtom(""));
    if (dynamic_cast<CNxUserTemplateObj *>(object))
      RemoveAttr(set, NxAtom("notdelete"));
  } else {
    set = new NxSet(NxAtom(""));
  }
  // Filling in the new object's defaults marks the policy changed; a New
  // that is cancelled changed nothing, so the marks it made go with it.
  CNxObjectStore *owner = GetObjectStore();
  const int objectsWere = owner ? owner->IsObjectsModified() : 0;
  const int policyWas = owner ? owner->IsPolicyModified() : 0;
  const int categoryWas = category ? category->IsModified() : 0;
  const CRwRuleMarks rulesWere;
  object->SetCategory(category);
  object->AttachSet(set);
  object->InitDefaults();
  if (!HasAttr(object->GetSet(), NxAtom("color")))
    object->SetColorIndex(3);
  if (CNxSymbolInfo *info = object->GetSymbolInfo())
    SetAttrString(object->GetSet(), NxAtom("type"), info->GetTypeName());
  if (NxGetRuleModelHost()->IsGlobalPolicyMode())
    SetAttrString(object->GetSet(), NxAtom("level"), "1");
  int result = 2;
  // The server has the object first: one it refuses is not made here, and
  // its sheet opens again with what the person typed, to be changed and
  // given again or cancelled (what its OKs did beyond it taken back).
  // Unanswered, it is kept here as unsaved work until the policy's save.
  // The edit stands until its follow is given: a save whose answer has
  // not come holds the rest of the change (the other side of its
  // membership) until that answer, which it follows.
  auto edit = std::make_unique<CRefusableEdit>(object, true);
  EditObject(object, this, &result);
  result = edit->Save(this, result);
  if (result == 2 && edit->WasRefused())
    edit->PutBack();
  if (result == 2) {
    edit.reset();
    delete object;
    if (owner) {
      owner->SetObjectsModified(objectsWere);
      owner->SetPolicyModified(policyWas);
    }
    if (category)
      category->SetModified(categoryWas);
    return;
  }
  if (!category || !category->Add(object, nullptr)) {
    edit.reset();
    delete object;
    return;
  }
  if (NxSet *table = owner ? owner->TableForNewObject(category) : category->GetTable())
    table->Add(NxAtom(""), object->GetSet());
  AddToList(object);
  MarkKindModified();
  category->SetModified(1);
  if (CNxObjectStore *store = GetObjectStore())
    store->SetObjectsModified(1);
  // Its save's answer not come in time: once it says refused, the object
  // leaves the editor, with what was made to name it meanwhile, as one the
  // server refuses at once is never made here (a user's or user group's
  // follow below holds a take-back of its own).
  CRefusableEdit::TakeBackWhenSaveRefused(object, [category, name = CString(object->GetName())] {
    std::vector<CString> back;
    if (CNxObject *refused = category->Lookup(name)) {
      back.push_back(RwAnswerText(IDS_PART_SAVE_OF, name));
      RwTakeBackObjectHere(refused);
    }
    return back;
  });
  // A new user joins the groups its Groups page names; a new group names
  // its users in theirs. One whose users the server would not all update
  // has left the server: it goes here too, as if never made.
  const bool followed = RwFollowUserGroupMembership(object, nullptr);
  edit.reset();
  if (!followed) {
    int at = m_list.FindObject(object);
    if (at >= 0)
      m_list.DeleteString(at);
    CNxObjectStore::DropFromTable(owner ? owner->TableForNewObject(category) : category->GetTable(), object->GetSet());
    category->Remove(object, nullptr);
    delete object;
    if (owner) {
      owner->SetObjectsModified(objectsWere);
      owner->SetPolicyModified(policyWas);
    }
    category->SetModified(categoryWas);
    rulesWere.PutBack();
    UpdateButtons();
    return;
  }
  if (AsksForAutoAdtr(object))
    RebuildAutomaticRules();
}

std::vector<CNxRulesView *> CAddObjDialog::RuleGrids()
{
  if (auto *view = dynamic_cast<CNxRulesView *>(m_owner))
    return {view};
  // The users manager is the main window's: the grids are the rules
  // document's.
  return RwRulesDocGrids();
}

void RwRedrawRuleGrids(const std::vector<CNxRulesView *> &grids)
{
  for (CNxRulesView *view : grids) {
    view->MarkAllRowsChanged();
    if (view->m_hWnd)
      view->Invalidate();
  }
}

void CAddObjDialog::RedrawRuleGrids() { RwRedrawRuleGrids(RuleGrids()); }

void CAddObjDialog::MarkKindModified()
{
  if (auto *view = dynamic_cast<CNxRulesView *>(m_owner))
    view->SetKindModified();
  else if (CRuleBaseSource *source = RuleBases())
    source->SetKindModified(0);
}

void CAddObjDialog::RebuildAutomaticRules()
{
  CRwCurrentRulesKept kept(RuleGrids());
  if (CRuleBaseSource *source = RuleBases())
    for (int kind = 0; kind < 3; ++kind)
      if (CRuleBase *base = source->GetSelectedRuleBase(kind))
        base->UpdateAutomaticRules();
  if (auto *view = dynamic_cast<CNxRulesView *>(m_owner)) {
    view->MarkAllRowsChanged();
    view->InvalidateAllViews();
  } else if (m_owner && m_owner->m_hWnd) {
    m_owner->Invalidate();
  }
}

// ----------------------------------------------------------------- Edit

void CAddObjDialog::OnEdit()
{
  if (!m_unchangeable.IsEmpty())
    return;
  int sel = m_list.GetCurSel();
  auto *object = sel >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(sel)) : nullptr;
  if (!object || !object->Fetch())
    return;
  CNxObjectCategory *category = object->GetCategory();
  CString oldName = object->GetName();
  // The objects after it, by key: the category's order is the order its
  // files are written in, which an edit (kept or cancelled) leaves alone.
  std::vector<std::pair<CString, CNxObject *>> after;
  bool seen = false;
  for (POSITION pos = category ? category->GetStartPosition() : nullptr; pos;) {
    CString key;
    CNxObject *entry = nullptr;
    category->GetNextEntry(pos, key, entry);
    if (seen)
      after.emplace_back(key, entry);
    seen = seen || entry == object;
  }
  if (category)
    category->Remove(object, oldName);
  int wasWizard = (object->GetFlags() & NXOBJ_WIZARD) != 0;
  object->UnmarkWizard();
  object->ClearFlags(NXOBJ_WIZARD);
  if (!wasWizard)
    object->GetSet()->Set(NxAtom("#oldname"), MakeObjectRef(object->GetSet()));
  CRefusableEdit edit(object);
  int result = 2;
  // Wizard objects go back to the wizard of their type, with its home page;
  // one whose type has none opens in its property sheet like any other.
  const bool wizardRan = wasWizard && (result = RunWizardOfObject(object, 1)) >= 0;
  if (!wizardRan)
    EditObject(object, this, &result);
  // What the server is sent of the kept edit, the rename's referrers too, is
  // one change: kept here when done or unanswered, as unsaved work. A
  // refused one leaves the object as it was and the edit open (a wizard's
  // run is not run again: its object goes back as it was).
  result = edit.Save(this, result, !wizardRan);
  const bool refused = edit.WasRefused();
  if (result != 2) {
    MarkKindModified();
    if (category)
      category->SetModified(1);
    if (CNxObjectStore *store = GetObjectStore())
      store->SetObjectsModified(1);
    if (wasWizard)
      result = result == 4 ? 3 : 0;
  } else {
    if (refused)
      edit.PutBack();
    if (wasWizard)
      object->MarkAsWizard();
  }
  RemoveAttr(object->GetSet(), NxAtom("#oldname"));
  if (result == 0 || result == 3 || (result == 2 && (wasWizard || refused))) {
    m_list.Invalidate();
    RedrawRuleGrids();
  }
  if (category && category->Add(object, nullptr))
    for (auto &[key, entry] : after)
      if (category->Lookup(key) == entry && category->Remove(entry, key))
        category->Add(entry, key);
  // Back in its category, where a group read afresh from the server finds it
  // among its members: what named the old name, and the other side of a
  // user's groups, follow the edit. A group whose members the server would
  // not all follow is as it was again, under its former name.
  if (result != 2 && !RwFollowKeptEdit(object, category, oldName, edit.Before())) {
    m_list.Invalidate();
    RedrawRuleGrids();
  }
  edit.End();
  // A renamed object takes its place in the sorted list again.
  int at = m_list.FindObject(object);
  if (at >= 0 && oldName != object->GetName()) {
    m_list.DeleteString(at);
    m_list.AddObject(object);
    m_list.SetCurSel(m_list.FindObject(object));
  }
  ReapplyQuery(object);
  UpdateButtons();
  if (result == 3 || result == 4)
    RebuildAutomaticRules();
}

// --------------------------------------------------------------- Remove

int CAddObjDialog::ConfirmRemove(CNxObject *object, unsigned *flags)
{
  NxSet *references = nxset_addref(new NxSet(NxAtom("")));
  references->Set(NxAtom("object_to_look_for"), object->GetSet());
  CRuleBaseSource *source = RuleBases();
  unsigned a = FindObjectReferences(source, object, object->GetCategory(), 0, references, 0);
  unsigned b = FindObjectReferencesWithRevertCopies(source, object, a);
  if (flags)
    *flags = b;
  int inAction = 0, lastInCell = 0;
  // What the cells the object alone fills read once it goes: "Any", or
  // "Original" in an address translation's translated cell.
  bool emptiedToAny = false, emptiedToOriginal = false;
  NxAtom ruleBaseKey("rulebase"), tabKey("tab"), ruleKey("rule");
  for (int i = 0; i < references->Count(); ++i) {
    if (!(references->KeyAt(i) == ruleBaseKey))
      continue;
    NxSet *base = references->ValueAt(i);
    for (int t = 0; t < base->Count(); ++t) {
      if (!(base->KeyAt(t) == tabKey))
        continue;
      NxSet *tab = base->ValueAt(t);
      for (int r = 0; r < tab->Count(); ++r) {
        if (!(tab->KeyAt(r) == ruleKey))
          continue;
        NxSet *rule = tab->ValueAt(r);
        inAction |= IsAttrValue(rule, NxAtom("object_is_in_action_column"), "yes");
        if (!IsAttrValue(rule, NxAtom("object_is_last_in_cell"), "yes"))
          continue;
        lastInCell = 1;
        const char *values = GetAttrString(rule, NxAtom("last_in_cell_values"));
        emptiedToAny = emptiedToAny || !values || strstr(values, "Any");
        emptiedToOriginal = emptiedToOriginal || (values && strstr(values, "Original"));
      }
    }
  }
  int writer = (Permissions() & 0x40000) != 0;
  UINT message = 61585;
  int confirm = 1;
  if (a & (NXREF_OBJECT | NXREF_OTHER)) {
    message = 162, confirm = 0;
  } else if (a & NXREF_ONLY_TARGET) {
    message = 61604, confirm = 0;
  } else if (b & NXREF_ONLY_TARGET) {
    message = 61606, confirm = 0;
  } else if (a & NXREF_EXTERNAL_GROUP) {
    message = 194, confirm = 0;
  } else if ((a & NXREF_RULE) && writer && inAction) {
    message = 32, confirm = 0;
  } else if ((a & NXREF_RULE) && writer && lastInCell) {
    message = !emptiedToOriginal ? 14 : emptiedToAny ? IDS_LAST_IN_CELL_ANY_OR_ORIGINAL : IDS_LAST_IN_CELL_ORIGINAL;
  } else if ((a & NXREF_RULE) && writer) {
    message = 563;
  } else if (a & NXREF_RULE) {
    message = 683, confirm = 0;
  } else if (a & NXREF_GROUP) {
    message = 564;
  } else if (a & NXREF_RADIUS_USER) {
    message = 161;
  } else if (a & NXREF_TACACS_USER) {
    message = 193;
  }
  CRemoveObjectDlg dialog(HasObjectReferences(references) ? references : nullptr, message, confirm, 0, 0, this);
  int answer = int(dialog.DoModal());
  nxset_release(references);
  return answer == IDC_REMOVE_YES;
}

void CAddObjDialog::OnRemove()
{
  if (!m_unchangeable.IsEmpty())
    return;
  int sel = m_list.GetCurSel();
  auto *object = sel >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(sel)) : nullptr;
  CNxObjectStore *store = GetObjectStore();
  unsigned flags = 0;
  if (!object || !store || !ConfirmRemove(object, &flags))
    return;
  NxSet *set = object->GetSet();
  const char *name = object->GetName();
  if (IsAttrValue(set, NxAtom("type"), "ca")) {
    CNxObjectCategory *netobj = store->GetCategory(NXCAT_NETOBJ);
    CNxObject *other = nullptr;
    for (POSITION pos = netobj->GetStartPosition(); pos;) {
      netobj->GetNextObject(pos, other);
      NxSet *isakmp = other->GetSet() ? other->GetSet()->Find(NxAtom("isakmp")) : nullptr;
      NxSet *allowed = isakmp ? isakmp->Find(NxAtom("allowed_ca")) : nullptr;
      bool used = false;
      for (int i = 0; allowed && i < allowed->Count() && !used; ++i) {
        const char *ref = GetAttrString(allowed->ValueAt(i), NxAtom("refname"));
        used = strcmp(allowed->ValueAt(i)->Name().Text(), name) == 0 ||
               (ref && strncmp(ref, "#_", 2) == 0 && strcmp(ref + 2, name) == 0);
      }
      NxSet *certificates = other->GetSet() ? other->GetSet()->Find(NxAtom("certificates")) : nullptr;
      for (int i = 0; certificates && i < certificates->Count() && !used; ++i)
        used = IsAttrValue(certificates->ValueAt(i), NxAtom("ca"), name);
      if (used) {
        AfxMessageBox(162);
        return;
      }
    }
  }
  // With a session the server decides first, the groups and users that
  // name the object with it, as one change: a refused removal leaves the
  // object, its references and the list as they were, and so does one it
  // has not answered until its late answer says otherwise.
  if (CNxSession *session = GetSession()) {
    bool removedThere = false;
    RwRemoveObjectOnServer(object, flags, &removedThere);
    // Not removed there (refused, not known), or the connection went while
    // the rest was sent: the object stays as the editor, and its copy, hold it.
    if (!removedThere || session->IsClosed()) {
      // A picker offers it no more while its removal waits (a manager
      // lists it until the answer).
      if (!m_managerMode && !CRwOfferedObjects(false).Offers(object))
        ForgetObject(object);
      m_list.Invalidate();
      return;
    }
    if (CNxObjectCategory *category = object->GetCategory())
      if (NxSet *table = category->GetTable())
        NxRemoveListElementsNamed(table, object->GetName());
  }
  if (IsAttrValue(set, NxAtom("type"), "defender")) {
    // The policy's properties live in the objects set.
    if (NxSet *props = store->GetObjectsSet() ? store->GetObjectsSet()->Find(NxAtom("props")) : nullptr)
      for (const char *key : {"snk_server_ip", "snk_server_bkp_ip", "snk_agent_id", "snk_agent_key"})
        SetAttrString(props, NxAtom(key), "");
    store->SetObjectsModified(1);
    // Locally the cleared properties wait for Save with the removal.
    if (GetSession())
      store->SendConfObjects();
  }
  if (RwRemoveObjectHere(RuleBases(), RuleGrids(), object, flags))
    RebuildAutomaticRules();
  UpdateButtons();
}

// ------------------------------------------------------------------- OK

void CAddObjDialog::OnListDoubleClick()
{
  if (m_managerMode)
    OnEdit();
  else
    OnOK();
}

namespace {

int IsLogicalServer(CNxObject *object) { return IsAttrValue(object->GetSet(), NxAtom("type"), "logical"); }

}  // namespace

void CAddObjDialog::OnOK()
{
  int sel = m_list.GetCurSel();
  auto *object = sel >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(sel)) : nullptr;
  if (m_cellObjects && object && !m_managerMode) {
    for (int i = 0; i < m_cellObjects->GetCount(); ++i)
      if (m_cellObjects->GetAt(i) == object) {
        AfxMessageBox(569, MB_OK | MB_ICONEXCLAMATION);
        return;
      }
    if (m_cellObjects->GetCount() > 0) {
      int cellLogical = 0;
      for (int i = 0; i < m_cellObjects->GetCount(); ++i)
        cellLogical |= IsLogicalServer(m_cellObjects->GetAt(i));
      if (cellLogical != IsLogicalServer(object)) {
        AfxMessageBox(116, MB_OK | MB_ICONEXCLAMATION);
        return;
      }
    }
    if (m_checker && !m_checker->CheckObject(object))
      return;
  }
  if (object && !m_filter.IsEmpty()) {
    int passes = PassesFilter(object);
    if (passes < 0) {
      AfxMessageBox(612);
      return;
    }
    if (!passes) {
      CString text;
      text.Format("Can't add object '%s' to the column", object->GetName());
      AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  m_chosen = object;
  EndDialog(IDOK);
}

// ------------------------------------------------------------ subclasses

namespace {

struct NewCommand {
  UINT id;
  const char *className;
  int category;
  int minMajor;  // 0: every release
};

const NewCommand kNewCommands[] = {
    {32805, "CNxHostNetObj", NXCAT_NETOBJ, 0},
    {32806, "CNxNetworkNetObj", NXCAT_NETOBJ, 0},
    {32807, "CNxDomainNetObj", NXCAT_NETOBJ, 0},
    {32828, "CNxRouterNetObj", NXCAT_NETOBJ, 0},
    {32898, "CNxSwitchNetObj", NXCAT_NETOBJ, 3},
    {32899, "CNxBlackboxNetObj", NXCAT_NETOBJ, 0},
    {32808, "CNxGroupObj", NXCAT_NETOBJ, 0},
    {32876, "CNxLogicalServerObj", NXCAT_NETOBJ, 3},
    {32838, "CNxMachinesRangeNetObj", NXCAT_NETOBJ_ADTR, 3},
    {32939, "CNxGatewayClusterNetObj", NXCAT_NETOBJ, 0},
    {32809, "CNxTCPsrvObj", NXCAT_SERVOBJ, 0},
    {32942, "CNxCompTCPsrvObj", NXCAT_SERVOBJ, 0},
    {32810, "CNxUDPsrvObj", NXCAT_SERVOBJ, 0},
    {32811, "CNxRPCsrvObj", NXCAT_SERVOBJ, 0},
    {32824, "CNxICMPsrvObj", NXCAT_SERVOBJ, 0},
    {32825, "CNxOtherSrvObj", NXCAT_SERVOBJ, 0},
    {32812, "CNxGroupObj", NXCAT_SERVOBJ, 0},
    {32839, "CNxPortsRangeSrvObj", NXCAT_SERVOBJ_ADTR, 3},
    {32949, "CNxETMUriResObj", NXCAT_RESOURCES, 0},
    {32841, "CNxUriResObj", NXCAT_RESOURCES, 0},
    {32862, "CNxResGroupObj", NXCAT_RESOURCES, 0},
    {32873, "CNxSmtpResObj", NXCAT_RESOURCES, 0},
    {32880, "CNxFtpResObj", NXCAT_RESOURCES, 0},
    {32894, "CNxUfpSrvrObj", NXCAT_SERVERS, 0},
    {32897, "CNxCvpObj", NXCAT_SERVERS, 0},
    {32896, "CNxRadiusObj", NXCAT_SERVERS, 0},
    {32895, "", NXCAT_SERVERS, 0},  // RADIUS group: a group with its member query
    {32900, "CNxTacacsObj", NXCAT_SERVERS, 0},
    {32906, "CNxDefenderObj", NXCAT_SERVERS, 0},
    {32924, "CNxLdapAuObj", NXCAT_SERVERS, 0},
    {32938, "CNxCAObj", NXCAT_SERVERS, 0},
    {32940, "CNxLmsObj", NXCAT_SERVERS, 0},
};

const NewCommand *FindNewCommand(UINT id)
{
  for (const NewCommand &command : kNewCommands)
    if (command.id == id)
      return &command;
  return nullptr;
}

int HasDefender()
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *servers = store ? store->GetCategory(NXCAT_SERVERS) : nullptr;
  CNxObject *object = nullptr;
  for (POSITION pos = servers ? servers->GetStartPosition() : nullptr; pos;) {
    servers->GetNextObject(pos, object);
    const char *type = GetAttrString(object->GetSet(), NxAtom("type"));
    if (type && strcasecmp(type, "defender") == 0)
      return 1;
  }
  return 0;
}

// New and Remove follow the write permission; Edit reads "&View" without it.
void GuardButtons(CDialog *dialog, CWritePermissionPolicy *policy)
{
  policy->dialog = dialog;
  for (UINT id : {IDC_ADDOBJ_NEW, IDC_ADDOBJ_REMOVE})
    if (CWnd *button = dialog->GetDlgItem(id))
      policy->controls.push_back(button->m_hWnd);
  if (CWnd *edit = dialog->GetDlgItem(IDC_ADDOBJ_EDIT))
    policy->relabels[edit->m_hWnd] = 684;
}

}  // namespace

void CAddObjDialog::RunNewCommand(UINT id)
{
  const NewCommand *command = FindNewCommand(id);
  CNxObjectStore *store = GetObjectStore();
  if (!command || !store)
    return;
  if (command->minMajor && !ReleaseAtLeast(command->minMajor))
    return;
  if (id == 32906 && HasDefender()) {
    AfxMessageBox(5546, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (id == 32895) {
    AddNewObject(store->GetCategory(command->category), new CNxGroupObj("type = 'radius'"), nullptr);
    return;
  }
  if (id == 32873) {
    NxSet *templ = nxset_addref(new NxSet(NxAtom("")));
    SetAttrString(templ, NxAtom("maxsize"), "1000");
    NewObject(command->className, command->category, templ);
    nxset_release(templ);
    return;
  }
  NewObject(command->className, command->category);
}

void CAddObjDialog::SetUpResizing()
{
  m_anchors.Attach(this, {
                             {IDC_ADDOBJ_GROUP, RW_GROW_WIDE | RW_GROW_TALL},
                             {IDC_ADDOBJ_SHOW, RW_GROW_WIDE},
                             {IDC_ADDOBJ_LIST, RW_GROW_WIDE | RW_GROW_TALL},
                             {IDC_ADDOBJ_COMMENT, RW_GROW_WIDE | RW_MOVE_DOWN},
                             {IDC_ADDOBJ_NEW, RW_MOVE_ACROSS},
                             {IDC_ADDOBJ_REMOVE, RW_MOVE_ACROSS},
                             {IDC_ADDOBJ_EDIT, RW_MOVE_ACROSS},
                             {IDOK, RW_MOVE_ACROSS | RW_MOVE_DOWN},
                             {IDCANCEL, RW_MOVE_ACROSS | RW_MOVE_DOWN},
                             {IDC_ADDOBJ_HELP, RW_MOVE_ACROSS | RW_MOVE_DOWN},
                         });
  CRect client;
  GetClientRect(&client);
  CSize made(client.Width(), client.Height()), stored;
  m_openedSize = made;
  if (!RwReadDialogSize(SizeKind(), &stored))
    return;
  CSize size = RwBoundDialogSize(stored, made);
  SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(&client);
  m_openedSize = CSize(client.Width(), client.Height());
  m_anchors.Apply(m_openedSize.cx, m_openedSize.cy);
  // Centred again at its new size, as it was at the template's.
  CenterWindow(m_pParentWnd);
}

void CAddObjDialog::OnSize(UINT type, int cx, int cy)
{
  CDialog::OnSize(type, cx, cy);
  m_anchors.Apply(cx, cy);
}

void CAddObjDialog::OnDestroy()
{
  CRect client;
  GetClientRect(&client);
  CSize size(client.Width(), client.Height());
  if (m_anchors.IsAttached() && !(size == m_openedSize))
    RwWriteDialogSize(SizeKind(), size);
  m_anchors.Detach();
  CDialog::OnDestroy();
}

CString CAddObjDialog::SizeKind() const
{
  if (!m_managerMode)
    return "Add Object";
  CString caption = Text(m_captionId);
  caption.Trim();
  return (caption.IsEmpty() ? CString("Object") : caption) + " Manager";
}

BEGIN_MESSAGE_MAP(CAddNetObjDialog, CAddObjDialog)
  ON_COMMAND_RANGE(32805, 32808, RunNewCommand)
  ON_COMMAND_RANGE(32828, 32828, RunNewCommand)
  ON_COMMAND_RANGE(32898, 32899, RunNewCommand)
  ON_COMMAND_RANGE(32876, 32876, RunNewCommand)
  ON_COMMAND_RANGE(32838, 32838, RunNewCommand)
  ON_COMMAND_RANGE(32939, 32939, RunNewCommand)
END_MESSAGE_MAP()

BOOL CAddNetObjDialog::OnInitDialog()
{
  GuardButtons(this, &m_writePolicy);
  m_policy = &m_writePolicy;
  return CAddObjDialog::OnInitDialog();
}

void CAddNetObjDialog::DoDataExchange(CDataExchange *dx)
{
  CAddObjDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate)
    m_writePolicy.Apply();
}

void CAddNetObjDialog::SetUpManagerMode()
{
  CAddObjDialog::SetUpManagerMode();
  if (m_hideNewRemove)
    for (UINT id : {IDC_ADDOBJ_NEW, IDC_ADDOBJ_REMOVE})
      if (CWnd *button = GetDlgItem(id))
        button->ShowWindow(SW_HIDE);
}

BEGIN_MESSAGE_MAP(CAddSrvObjDialog, CAddObjDialog)
  ON_COMMAND_RANGE(32809, 32812, RunNewCommand)
  ON_COMMAND_RANGE(32824, 32825, RunNewCommand)
  ON_COMMAND_RANGE(32839, 32839, RunNewCommand)
  ON_COMMAND_RANGE(32942, 32942, RunNewCommand)
  ON_COMMAND_RANGE(32949, 32949, RunNewCommand)
END_MESSAGE_MAP()

BOOL CAddSrvObjDialog::OnInitDialog()
{
  GuardButtons(this, &m_writePolicy);
  m_policy = &m_writePolicy;
  return CAddObjDialog::OnInitDialog();
}

void CAddSrvObjDialog::DoDataExchange(CDataExchange *dx)
{
  CAddObjDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate)
    m_writePolicy.Apply();
}

void CAddSrvObjDialog::UpdateButtons()
{
  CAddObjDialog::UpdateButtons();
  int sel = m_list.m_hWnd ? m_list.GetCurSel() : -1;
  auto *object = sel >= 0 ? static_cast<CNxObject *>(m_list.GetItemDataPtr(sel)) : nullptr;
  if (!object)
    return;
  // The built-in services stay.
  CString name = object->GetName();
  name.MakeLower();
  CString builtIn = Text(784);
  for (int start = 0; start < builtIn.GetLength();) {
    int end = builtIn.Find(';', start);
    if (end < 0)
      end = builtIn.GetLength();
    if (end > start && builtIn.Mid(start, end - start) == name)
      if (CWnd *remove = GetDlgItem(IDC_ADDOBJ_REMOVE))
        remove->EnableWindow(FALSE);
    start = end + 1;
  }
}

BEGIN_MESSAGE_MAP(CAddResObjDialog, CAddObjDialog)
  ON_COMMAND_RANGE(32841, 32841, RunNewCommand)
  ON_COMMAND_RANGE(32862, 32862, RunNewCommand)
  ON_COMMAND_RANGE(32873, 32873, RunNewCommand)
  ON_COMMAND_RANGE(32880, 32880, RunNewCommand)
  ON_COMMAND_RANGE(32949, 32949, RunNewCommand)
END_MESSAGE_MAP()

BOOL CAddResObjDialog::OnInitDialog()
{
  GuardButtons(this, &m_writePolicy);
  m_policy = &m_writePolicy;
  return CAddObjDialog::OnInitDialog();
}

void CAddResObjDialog::DoDataExchange(CDataExchange *dx)
{
  CAddObjDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate)
    m_writePolicy.Apply();
}

BEGIN_MESSAGE_MAP(CAddServerObjDialog, CAddObjDialog)
  ON_COMMAND_RANGE(32894, 32897, RunNewCommand)
  ON_COMMAND_RANGE(32900, 32900, RunNewCommand)
  ON_COMMAND_RANGE(32906, 32906, RunNewCommand)
  ON_COMMAND_RANGE(32924, 32924, RunNewCommand)
  ON_COMMAND_RANGE(32938, 32938, RunNewCommand)
  ON_COMMAND_RANGE(32940, 32940, RunNewCommand)
END_MESSAGE_MAP()

BOOL CAddServerObjDialog::OnInitDialog()
{
  GuardButtons(this, &m_writePolicy);
  m_policy = &m_writePolicy;
  return CAddObjDialog::OnInitDialog();
}

void CAddServerObjDialog::DoDataExchange(CDataExchange *dx)
{
  CAddObjDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate)
    m_writePolicy.Apply();
}

BEGIN_MESSAGE_MAP(CAddTimeObjDialog, CAddObjDialog)
  ON_COMMAND(32883, OnNewTime)
  ON_COMMAND(32884, OnNewGroup)
END_MESSAGE_MAP()

BOOL CAddTimeObjDialog::OnInitDialog()
{
  GuardButtons(this, &m_writePolicy);
  m_policy = &m_writePolicy;
  return CAddObjDialog::OnInitDialog();
}

void CAddTimeObjDialog::DoDataExchange(CDataExchange *dx)
{
  CAddObjDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate)
    m_writePolicy.Apply();
}

void CAddTimeObjDialog::OnNewTime() { NewObject("CNxTimeObj", NXCAT_TIMEOBJ); }

void CAddTimeObjDialog::OnNewGroup()
{
  if (CNxObjectStore *store = GetObjectStore())
    AddNewObject(store->GetCategory(NXCAT_TIMEOBJ), new CNxGroupObj, nullptr);
}

CGuardedObjDialog::CGuardedObjDialog(unsigned requiredBits, CWnd *owner, CNxObjectCategory *category,
                                     CNxObjectCategory *queries, int newSubmenu, UINT labelId, UINT captionId,
                                     CWnd *parent)
    : CAddObjDialog(owner, nullptr, category, queries, nullptr, newSubmenu, labelId, captionId, nullptr, nullptr, 1,
                    parent, 1),
      m_writePolicy(requiredBits, 1)
{
}

BOOL CGuardedObjDialog::OnInitDialog()
{
  GuardButtons(this, &m_writePolicy);
  m_policy = &m_writePolicy;
  return CAddObjDialog::OnInitDialog();
}

void CGuardedObjDialog::DoDataExchange(CDataExchange *dx)
{
  CAddObjDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate)
    m_writePolicy.Apply();
}
