/*
 * Turns a list column into a find request. SearchObjectClass picks the class from the column's
 * attributes, CreateColumnSearch attaches the column's last find set or a new one, and Edit runs
 * that class's dialog. The request lives in the set, as leaves whose names are the values, so the
 * object can be deleted once the dialog has closed.
 */
#include "auditra/searchobj.h"

#include <cstring>

#include "auditra/columnlayout.h"
#include "auditra/finddlgs.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"

IMPLEMENT_DYNCREATE(CSearchObject, CNxObject)
IMPLEMENT_DYNCREATE(CSearchByPatternObject, CSearchObject)
IMPLEMENT_DYNCREATE(CSearchDateTimeObject, CSearchObject)
IMPLEMENT_DYNCREATE(CSearchNumObject, CSearchObject)

namespace {

// A value is stored as the name of a childless set under key; null text is stored as an empty
// name.
void PutLeaf(NxSet *set, const char *key, const char *text)
{
  set->Set(NxAtom(key), new NxSet(NxAtom(text ? text : "")));
}

}  // namespace

INT_PTR CSearchObject::RunDialog() { return IDCANCEL; }

int CSearchObject::Edit() { return RunDialog() == IDOK ? 0 : 2; }

CString CSearchObject::GetCaption() { return "Find " + GetTitle(); }

void CSearchObject::InitFromColumn(CAuditraListColumn *column)
{
  m_field = column ? column->GetSetName() : "";
  m_field.MakeLower();
  m_title = column ? column->GetLongTitle() : "";
  // A set with attributes is the column's last find: the dialog starts from it.
  if (m_set && m_set->Count() == 0)
    WriteDefaults();
}

void CSearchByPatternObject::WriteDefaults()
{
  m_set->Rename(NxAtom("find_search"));
  PutLeaf(m_set, "field", m_field);
  // The pattern's key is the field name itself: a column named "Source" gets field = "source" and
  // an empty leaf "source".
  PutLeaf(m_set, m_field, "");
  PutLeaf(m_set, "direction", "forward");
}

INT_PTR CSearchByPatternObject::RunDialog()
{
  CFindPatternDlg dlg(this);
  return dlg.DoModal();
}

void CSearchDateTimeObject::WriteDefaults()
{
  m_set->Rename(NxAtom("find_goto"));
  PutLeaf(m_set, "field", m_field);
  PutLeaf(m_set, "date", "");
  PutLeaf(m_set, "time", "");
}

INT_PTR CSearchDateTimeObject::RunDialog()
{
  CFindDateTimeDlg dlg(this);
  return dlg.DoModal();
}

void CSearchNumObject::WriteDefaults()
{
  m_set->Rename(NxAtom("find_goto"));
  PutLeaf(m_set, "field", m_field);
  PutLeaf(m_set, m_field, "");
}

INT_PTR CSearchNumObject::RunDialog()
{
  CFindNumDlg dlg(this);
  return dlg.DoModal();
}

const CRuntimeClass *SearchObjectClass(const char *searchType, const char *gotoType)
{
  static const struct {
    const char *type;
    const CRuntimeClass *cls;
  } table[] = {
      {"by-pattern", RUNTIME_CLASS(CSearchByPatternObject)},
      {"date_and_time", RUNTIME_CLASS(CSearchDateTimeObject)},
      {"goto_num", RUNTIME_CLASS(CSearchNumObject)},
  };
  // The whole table is tried for searchType before gotoType is looked at, so an unknown search
  // type with "goto_num" as the goto type still gives CSearchNumObject. Null types are skipped.
  for (const char *type : {searchType, gotoType})
    for (const auto &row : table)
      if (type && strcmp(type, row.type) == 0)
        return row.cls;
  return RUNTIME_CLASS(CSearchByPatternObject);
}

int CreateColumnSearch(CAuditraListColumn *column, CSearchObject **out)
{
  NxSet *columnSet = column ? column->GetSet() : nullptr;
  NxSet *set = column ? column->GetLastSearch() : nullptr;
  if (!set)
    set = new NxSet(NxAtom(""));
  const CRuntimeClass *cls =
      SearchObjectClass(columnSet ? GetAttrString(columnSet, NxAtom("search_type")) : nullptr,
                        columnSet ? GetAttrString(columnSet, NxAtom("goto_type")) : nullptr);
  auto *object = static_cast<CSearchObject *>(cls->CreateObject());
  // Holds the set while it changes hands; the release then leaves it to the object.
  nxset_addref(set);
  object->AttachSet(set);
  nxset_release(set);
  object->OnLoaded();
  // Must follow AttachSet, because the defaults are written only if the attached set is empty.
  object->InitFromColumn(column);
  *out = object;
  return 1;
}

int RunColumnFind(CAuditraListColumn *column, NxSet **out)
{
  *out = nullptr;
  CSearchObject *object = nullptr;
  CreateColumnSearch(column, &object);
  // On Cancel the column's last find is not replaced and *out stays null.
  if (object->Edit() != 0) {
    delete object;
    return 0;
  }
  // The caller's reference is taken before the object is deleted, so the set outlives it.
  NxSet *set = object->GetSet();
  nxset_addref(set);  // the caller's
  if (column)
    column->SetLastSearch(set);
  *out = set;
  delete object;
  return 1;
}
