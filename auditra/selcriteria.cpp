/*
 * Describes and edits the criteria that restrict log columns. CreateColumnCriterion picks a class
 * by the column's selection type and attaches a private set to it; Edit then runs the class's
 * dialog and records in the absent flag whether the user applied or removed. EditColumnCriterion
 * hands the resulting set to the caller and deletes the wrapper. The classes differ mainly in the
 * dialog they open and in how Describe turns the value group into text, and they share the group's
 * layout: values are entries with an empty key, attributes have a key.
 */
#include "auditra/selcriteria.h"

#include <cstring>

#include "auditra/columnlayout.h"
#include "auditra/seldlgs.h"
#include "common/nxdraw.h"
#include "common/nxobjstore.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/gdi.h"

// The second name has to be the direct base class, as it links the runtime class chain.
// CreateObject, which CreateColumnCriterion calls, depends on these lines.
IMPLEMENT_DYNCREATE(CSelectionCriteria, CNxObject)
IMPLEMENT_DYNCREATE(CSelCriteriaObjSelect, CSelectionCriteria)
IMPLEMENT_DYNCREATE(CSelCriteriaNetObj, CSelCriteriaObjSelect)
IMPLEMENT_DYNCREATE(CSelCriteriaServiceObj, CSelCriteriaObjSelect)
IMPLEMENT_DYNCREATE(CSelCriteriaUserObj, CSelCriteriaObjSelect)
IMPLEMENT_DYNCREATE(CSelCriteriaRange, CSelectionCriteria)
IMPLEMENT_DYNCREATE(CSelCriteriaDate, CSelCriteriaRange)
IMPLEMENT_DYNCREATE(CSelCriteriaTime, CSelCriteriaRange)
IMPLEMENT_DYNCREATE(CSelCriteriaTimeElapsed, CSelCriteriaRange)
IMPLEMENT_DYNCREATE(CSelCriteriaInfoObj, CSelectionCriteria)
IMPLEMENT_DYNCREATE(CSelCriteriaNotImplemented, CSelectionCriteria)
IMPLEMENT_DYNCREATE(CSelCriteriaValueSelect, CSelectionCriteria)
IMPLEMENT_DYNCREATE(CSelCriteriaValueOtherSelect, CSelCriteriaValueSelect)
IMPLEMENT_DYNCREATE(CSelCriteriaInterface, CSelCriteriaValueSelect)

namespace {

CString Str(UINT id)
{
  CString s;
  s.LoadString(id);
  return s;
}

CString Lower(const char *text)
{
  CString s(text ? text : "");
  s.MakeLower();
  return s;
}

// Null means that the set or the key is missing, while an empty string means the leaf is there
// without text. Callers such as IsIncluded treat the two differently.
const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- base

CSelectionCriteria::~CSelectionCriteria() { delete m_bitmap; }

CString CSelectionCriteria::GetCaption() { return m_title + " " + Str(169); }

CSize CSelectionCriteria::DrawDescription(CDC *dc, const RECT *rect, DWORD flags)
{
  CString text;
  if (IsEmpty())
    text = m_anyText;
  else
    Describe(text);
  // Drawn and measured with the same text and flags, so that the returned extent fits what was
  // drawn.
  NxDrawItem(dc, rect, 0, nullptr, text, flags | NXDRAW_NO_SYMBOL, nullptr, 8, 0);
  return NxDrawMeasureItem(dc, nullptr, text, flags | NXDRAW_NO_SYMBOL, 8, nullptr, nullptr, nullptr);
}

// Drops the whole group, after which IsEmpty is true and the "any" text is shown. The `is` leaf
// stays, so the choice between in and not in survives.
void CSelectionCriteria::ClearValues()
{
  if (m_set)
    m_set->Remove(NxAtom("val"));
}

// Tests only that the group exists. A group without values still counts as a criterion, and a
// range then describes itself as "all".
bool CSelectionCriteria::IsEmpty() { return !m_set || !m_set->Find(NxAtom("val")); }

bool CSelectionCriteria::IsIncluded()
{
  const char *is = Leaf(m_set, "is");
  return !is || strcmp(is, "0") != 0;
}

// Without an attached set the result is null even when create is true. A new group already has one
// child, its `type` leaf, so Count() is not the number of values.
NxSet *CSelectionCriteria::GetValues(bool create)
{
  NxSet *val = m_set ? m_set->Find(NxAtom("val")) : nullptr;
  if (!val && create && m_set) {
    val = new NxSet(NxAtom(""));
    val->Add(NxAtom("type"), new NxSet(NxAtom("group")));
    m_set->Set(NxAtom("val"), val);
  }
  return val;
}

void CSelectionCriteria::Describe(CString &out) { out = GetInclusionText(); }

// The "not" form ends in a space because ranges and patterns append their text directly. The
// overrides that return "in" or "not in" have no such space, as JoinEntryNames adds its own.
CString CSelectionCriteria::GetInclusionText() { return IsIncluded() ? CString() : Str(164) + " "; }

// With the entries a and b, a list criterion gives "in { a, b }".
void CSelectionCriteria::JoinEntryNames(CString &out)
{
  out = GetInclusionText() + " { ";
  NxSet *val = GetValues(false);
  bool first = true;
  for (int i = 0; val && i < val->Count(); ++i) {
    if (*val->KeyAt(i).Text())
      continue;  // `type` and any other keyed attribute are not values
    // A flag is needed instead of i > 0, since the keyed `type` entry may come first and is
    // skipped.
    if (!first)
      out += ", ";
    out += val->ValueAt(i)->Name().Text();
    first = false;
  }
  out += " }";
}

// Can be called again, as the former bitmap is deleted first. The column is kept as a plain
// pointer and not owned, so it must outlive the criterion's use of it.
void CSelectionCriteria::InitFromColumn(CAuditraListColumn *column, UINT anyTextId)
{
  m_column = column;
  delete m_bitmap;
  m_bitmap = new CBitmap;
  const char *icon = column && column->GetSet() ? GetAttrString(column->GetSet(), NxAtom("icon-name")) : nullptr;
  // With no icon name or a failed load the bitmap becomes null again, so GetBitmap never returns
  // one that was not loaded.
  if (!icon || !m_bitmap->LoadBitmap(icon)) {
    delete m_bitmap;
    m_bitmap = nullptr;
  }
  m_title = column ? column->GetLongTitle() : "";
  m_anyText = Str(anyTextId);
}

// Apply and Remove both return 0, so callers must ask IsAbsent() to tell them apart. On any other
// result the flag keeps its former value.
int CSelectionCriteria::Edit()
{
  INT_PTR result = RunDialog();
  if (result == IDOK) {
    SetAbsent(false);
    return 0;
  }
  if (result == kRemoveResult) {
    SetAbsent(true);
    return 0;
  }
  return 2;
}

INT_PTR CSelectionCriteria::RunDialog() { return IDCANCEL; }

// ---------------------------------------------------------------- classes

void CSelCriteriaObjSelect::Describe(CString &out) { JoinEntryNames(out); }
CString CSelCriteriaObjSelect::GetInclusionText() { return Str(IsIncluded() ? 161 : 162); }
CNxObjectCategory *CSelCriteriaObjSelect::FindSource() { return nullptr; }
INT_PTR CSelCriteriaObjSelect::RunDialog()
{
  // Looked up on each run and before the dialog is built, because the dialog is given this object
  // and can ask it for the source.
  m_source = FindSource();
  CNetObjSelectionDlg dlg(this);
  return dlg.DoModal();
}

int CSelCriteriaNetObj::RebuildCategory() const { return NXCAT_NETOBJ; }
CNxObjectCategory *CSelCriteriaNetObj::FindSource()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
}
int CSelCriteriaServiceObj::RebuildCategory() const { return NXCAT_SERVOBJ; }
CNxObjectCategory *CSelCriteriaServiceObj::FindSource()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(NXCAT_SERVOBJ) : nullptr;
}
// RebuildCategory is not overridden for users, so it stays -1 and stored users that no longer
// exist may not be rebuilt.
CNxObjectCategory *CSelCriteriaUserObj::FindSource()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetUsers(3) : nullptr;
}

void CSelCriteriaValueSelect::Describe(CString &out) { JoinEntryNames(out); }
CString CSelCriteriaValueSelect::GetInclusionText() { return Str(IsIncluded() ? 161 : 162); }
INT_PTR CSelCriteriaValueSelect::RunDialog()
{
  CSelectValuesDlg dlg(this, false);
  return dlg.DoModal();
}
INT_PTR CSelCriteriaValueOtherSelect::RunDialog()
{
  CSelectValuesDlg dlg(this, true);
  return dlg.DoModal();
}
INT_PTR CSelCriteriaInterface::RunDialog()
{
  CInterfaceSelectionDlg dlg(this);
  return dlg.DoModal();
}

// A missing bound and an empty one count the same. Start 10 without a stop gives "from 10 to end",
// or "not from 10 to end" when excluded; with neither bound the text is "all".
void CSelCriteriaRange::Describe(CString &out)
{
  out = GetInclusionText();
  NxSet *val = GetValues(false);
  const char *start = Leaf(val, "start"), *stop = Leaf(val, "stop");
  start = start ? start : "";
  stop = stop ? stop : "";
  if (!*start && !*stop) {
    out += Str(163);
    return;
  }
  out += Str(165) + " " + (*start ? CString(start) : Str(167)) + " " + Str(166) + " " +
         (*stop ? CString(stop) : Str(168));
}
INT_PTR CSelCriteriaRange::RunDialog()
{
  CEntryNumberSelectionDlg dlg(this);
  return dlg.DoModal();
}
INT_PTR CSelCriteriaDate::RunDialog()
{
  CDateRangeSelectionDlg dlg(this);
  return dlg.DoModal();
}
INT_PTR CSelCriteriaTime::RunDialog()
{
  CTimeSelectionDlg dlg(this, false);
  return dlg.DoModal();
}
INT_PTR CSelCriteriaTimeElapsed::RunDialog()
{
  CTimeSelectionDlg dlg(this, true);
  return dlg.DoModal();
}

// Shows the first entry without a key and ignores later ones: the pattern abc gives "matching
// abc", or "not matching abc" when excluded.
void CSelCriteriaInfoObj::Describe(CString &out)
{
  out = GetInclusionText() + Str(170) + " ";
  NxSet *val = GetValues(false);
  for (int i = 0; val && i < val->Count(); ++i)
    if (!*val->KeyAt(i).Text()) {
      out += val->ValueAt(i)->Name().Text();
      break;
    }
}
INT_PTR CSelCriteriaInfoObj::RunDialog()
{
  CInfoSelectionDlg dlg(this);
  return dlg.DoModal();
}

// Replaces the whole of Edit and not just RunDialog, so the absent flag is left alone; the 2 makes
// EditColumnCriterion report no change.
int CSelCriteriaNotImplemented::Edit()
{
  AfxMessageBox("Cannot edit this criteria", MB_OK);
  return 2;
}

// ---------------------------------------------------------------- entry points

const CRuntimeClass *SelectionCriterionClass(const char *type)
{
  // Every class listed here must derive from CSelectionCriteria, because CreateColumnCriterion
  // casts the new object without a check.
  static const struct {
    const char *type;
    const CRuntimeClass *cls;
  } table[] = {
      {"enum", RUNTIME_CLASS(CSelCriteriaValueSelect)},
      {"net-obj", RUNTIME_CLASS(CSelCriteriaNetObj)},
      {"service", RUNTIME_CLASS(CSelCriteriaServiceObj)},
      {"range", RUNTIME_CLASS(CSelCriteriaRange)},
      {"by-pattern", RUNTIME_CLASS(CSelCriteriaInfoObj)},
      {"user", RUNTIME_CLASS(CSelCriteriaUserObj)},
      {"date", RUNTIME_CLASS(CSelCriteriaDate)},
      {"time", RUNTIME_CLASS(CSelCriteriaTime)},
      {"time_elapsed", RUNTIME_CLASS(CSelCriteriaTimeElapsed)},
      {"enum_and_other", RUNTIME_CLASS(CSelCriteriaValueOtherSelect)},
      {"text_icon_interface", RUNTIME_CLASS(CSelCriteriaInterface)},
      {"not-implemented", RUNTIME_CLASS(CSelCriteriaNotImplemented)},
  };
  // A null type matches no row and falls through to the not-implemented class.
  for (const auto &row : table)
    if (type && strcmp(type, row.type) == 0)
      return row.cls;
  return RUNTIME_CLASS(CSelCriteriaNotImplemented);
}

int CreateColumnCriterion(CAuditraListColumn *column, NxSet *criterion, CSelectionCriteria **out)
{
  *out = nullptr;
  if (!column)
    return 0;
  // Both names are lowered before they are compared, so a criterion of type "Source" fits a column
  // named "source".
  CString name = Lower(column->GetSetName());
  NxSet *set;
  if (criterion) {
    if (Lower(Leaf(criterion, "type")) != name)
      return 0;
    // The dialog works on the copy, so Cancel can simply throw it away and the caller's criterion
    // stays as it was.
    set = nxset_copy(criterion, -1);
  } else {
    set = new NxSet(NxAtom("New"));
    set->Add(NxAtom("type"), new NxSet(NxAtom(name.GetString())));
  }
  const char *type = column->GetSet() ? GetAttrString(column->GetSet(), NxAtom("selection_type")) : nullptr;
  CObject *object = SelectionCriterionClass(type)->CreateObject();
  auto *c = static_cast<CSelectionCriteria *>(object);
  // Keeps the set alive while it is attached; after the release it is the object that holds it.
  nxset_addref(set);
  c->AttachSet(set);
  nxset_release(set);
  c->OnLoaded();
  c->InitFromColumn(column, 160);
  // A criterion made from nothing starts as absent and becomes present when the user applies it.
  c->SetAbsent(criterion == nullptr);
  *out = c;
  return 1;
}

int EditColumnCriterion(CAuditraListColumn *column, NxSet **out, NxSet *criterion)
{
  *out = nullptr;
  CSelectionCriteria *c = nullptr;
  if (!CreateColumnCriterion(column, criterion, &c))
    return 0;
  if (c->Edit() != 0) {
    delete c;
    return 0;
  }
  // The reference is taken before the wrapper is deleted. After a removal *out stays null while
  // the result is 1, so callers must test both.
  if (!c->IsAbsent()) {
    *out = nxset_addref(c->GetSet());
  }
  delete c;
  return 1;
}

// Names follow the position and count from 1: if the second of three entries has been taken out,
// the former "srule_3" becomes "srule_2". A null list is left alone.
void RenumberSelections(NxSet *selections)
{
  for (int i = 0; selections && i < selections->Count(); ++i) {
    CString name;
    name.Format("srule_%d", i + 1);
    selections->ValueAt(i)->Rename(NxAtom(name.GetString()));
  }
}
