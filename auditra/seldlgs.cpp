#include "auditra/seldlgs.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "auditra/columnlayout.h"
#include "auditra/selcriteria.h"
#include "common/isitem.h"
#include "common/nxmenuobj.h"
#include "common/nxx.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"

namespace {

const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "";
}

void PutLeaf(NxSet *set, const char *key, const char *text)
{
  set->Set(NxAtom(key), new NxSet(NxAtom(text ? text : "")));
}

void AppendEntry(NxSet *set, NxSet *value) { set->Add(NxAtom(""), value); }

// A month/day/year date with a year of 90-99 or 1990-2038.
bool ParseMdy(const char *text, NxxDateTime *out)
{
  *out = NxxDateTime{};
  int m = 0, d = 0, y = 0, n = 0;
  if (sscanf(text, "%d/%d/%d%n", &m, &d, &y, &n) != 3 || text[n] != 0)
    return false;
  if (m < 1 || m > 12 || d < 1 || d > 31 || !IsValidYear(y))
    return false;
  out->tm_mon = m;
  out->tm_mday = d;
  out->tm_year = y;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- common part

BEGIN_MESSAGE_MAP(CCriterionDlg, CDialog)
  ON_BN_CLICKED(1030, OnRemove)
END_MESSAGE_MAP()

CCriterionDlg::CCriterionDlg(UINT templateId, CSelectionCriteria *criterion)
    : CDialog(templateId), m_criterion(criterion)
{
}

BOOL CCriterionDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetWindowText(m_criterion->GetCaption());
  if (CWnd *remove = GetDlgItem(1030))
    remove->EnableWindow(!m_criterion->IsAbsent());
  return TRUE;
}

void CCriterionDlg::OnRemove() { EndDialog(int(kRemoveResult)); }

void CCriterionDlg::ExchangeInclusion(CDataExchange *dx)
{
  int index = m_criterion->IsIncluded() ? 0 : 1;
  DDX_Radio(dx, 1003, index);
  if (dx->m_bSaveAndValidate)
    PutLeaf(m_criterion->GetSet(), "is", index == 1 ? "0" : "1");
}

NxSet *CCriterionDlg::Values() { return m_criterion->GetValues(true); }

void CCriterionDlg::ClearListEntries()
{
  NxSet *val = Values();
  for (int i = val->Count() - 1; i >= 0; --i)
    if (!*val->KeyAt(i).Text())
      val->RemoveAt(i);
}

std::vector<CString> CCriterionDlg::ListEntryNames(size_t max)
{
  std::vector<CString> out;
  NxSet *val = m_criterion->GetValues(false);
  for (int i = 0; val && i < val->Count() && out.size() < max; ++i)
    if (!*val->KeyAt(i).Text())
      out.emplace_back(val->ValueAt(i)->Name().Text());
  return out;
}

// ---------------------------------------------------------------- 130

CInfoSelectionDlg::CInfoSelectionDlg(CSelectionCriteria *c) : CCriterionDlg(130, c) {}

BOOL CInfoSelectionDlg::OnInitDialog()
{
  SetDlgItemText(1043, m_criterion->GetTitle());
  return CCriterionDlg::OnInitDialog();
}

void CInfoSelectionDlg::DoDataExchange(CDataExchange *dx)
{
  ExchangeInclusion(dx);
  CString pattern;
  if (!dx->m_bSaveAndValidate) {
    std::vector<CString> names = ListEntryNames(1);
    pattern = names.empty() ? CString() : names[0];
  }
  DDX_Text(dx, 1001, pattern);
  if (dx->m_bSaveAndValidate) {
    ClearListEntries();
    AppendEntry(Values(), new NxSet(NxAtom(pattern.GetString())));
  }
}

// ---------------------------------------------------------------- 131

CEntryNumberSelectionDlg::CEntryNumberSelectionDlg(CSelectionCriteria *c) : CCriterionDlg(131, c) {}

BOOL CEntryNumberSelectionDlg::OnInitDialog()
{
  SetDlgItemText(1017, m_criterion->GetTitle());
  return CCriterionDlg::OnInitDialog();
}

void CEntryNumberSelectionDlg::DoDataExchange(CDataExchange *dx)
{
  NxSet *val = m_criterion->GetValues(false);
  CString from = Leaf(val, "start"), to = Leaf(val, "stop");
  DDX_Text(dx, 1004, from);
  DDX_Text(dx, 1002, to);
  if (!dx->m_bSaveAndValidate) {
    ExchangeInclusion(dx);
    return;
  }
  CNxDataExchange x(dx, m_criterion->GetSet(), this);
  dx->PrepareEditCtrl(1004);
  x.ValidateText(from, NXX_NUMBER, 1060);
  dx->PrepareEditCtrl(1002);
  x.ValidateText(to, NXX_NUMBER, 1061);
  // An empty end counts as 0.
  if (strtoull(to, nullptr, 10) < strtoull(from, nullptr, 10)) {
    AfxMessageBox(290, MB_OK);
    dx->Fail();
  }
  ExchangeInclusion(dx);
  NxSet *v = Values();
  PutLeaf(v, "start", from);
  PutLeaf(v, "stop", to);
}

// ---------------------------------------------------------------- 228

CDateRangeSelectionDlg::CDateRangeSelectionDlg(CSelectionCriteria *c) : CCriterionDlg(228, c) {}

BOOL CDateRangeSelectionDlg::OnInitDialog()
{
  SetDlgItemText(1017, m_criterion->GetTitle());
  return CCriterionDlg::OnInitDialog();
}

void CDateRangeSelectionDlg::DoDataExchange(CDataExchange *dx)
{
  ExchangeInclusion(dx);
  NxSet *val = m_criterion->GetValues(false);
  CString from = Leaf(val, "start"), to = Leaf(val, "stop");
  DDX_Text(dx, 1071, from);
  DDX_Text(dx, 1072, to);
  if (!dx->m_bSaveAndValidate)
    return;
  // The To date is normalised only when the From date had a date's length.
  if (NormalizeDateYear(from))
    NormalizeDateYear(to);
  NxSet *v = Values();
  PutLeaf(v, "start", from);
  PutLeaf(v, "stop", to);
}

void CDateRangeSelectionDlg::OnOK()
{
  if (!UpdateData(TRUE))
    return;
  NxSet *val = m_criterion->GetValues(false);
  NxxDateTime from{}, to{};
  if (!ParseMdy(Leaf(val, "start"), &from) || !ParseMdy(Leaf(val, "stop"), &to)) {
    AfxMessageBox(261, MB_OK | MB_ICONWARNING);
    return;
  }
  // Years as written: a two-digit year stands before any four-digit one.
  if (from.tm_year != to.tm_year ? from.tm_year > to.tm_year
      : from.tm_mon != to.tm_mon ? from.tm_mon > to.tm_mon
                                 : from.tm_mday > to.tm_mday) {
    AfxMessageBox(288, MB_OK | MB_ICONWARNING);
    return;
  }
  CDialog::OnOK();
}

// ---------------------------------------------------------------- 229

CTimeSelectionDlg::CTimeSelectionDlg(CSelectionCriteria *c, bool elapsed) : CCriterionDlg(229, c), m_elapsed(elapsed)
{
}

BOOL CTimeSelectionDlg::OnInitDialog()
{
  SetDlgItemText(1017, m_criterion->GetTitle());
  return CCriterionDlg::OnInitDialog();
}

void CTimeSelectionDlg::DoDataExchange(CDataExchange *dx)
{
  NxSet *val = m_criterion->GetValues(false);
  CString from = Leaf(val, "start"), to = Leaf(val, "stop");
  DDX_Text(dx, 1001, from);
  DDX_Text(dx, 1002, to);
  if (!dx->m_bSaveAndValidate) {
    ExchangeInclusion(dx);
    return;
  }
  NxxDateTime a{}, b{};
  if (!ParseTime(from, &a, m_elapsed) || !ParseTime(to, &b, m_elapsed)) {
    AfxMessageBox(261, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  if (!TimeLess(a, b)) {
    AfxMessageBox(289, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  auto rebuild = [](const CString &text) {
    if (text.IsEmpty())
      return CString();
    CString h, m, s, out;
    SplitTimeText(text, h, m, s);
    if (m.IsEmpty())
      m = "00";
    if (s.IsEmpty())
      s = "00";
    out = h + ":" + m + ":" + s;
    return out;
  };
  ExchangeInclusion(dx);
  NxSet *v = Values();
  PutLeaf(v, "start", rebuild(from));
  PutLeaf(v, "stop", rebuild(to));
}

// ---------------------------------------------------------------- 226, 230

CSelectValuesDlg::CSelectValuesDlg(CSelectionCriteria *c, bool others)
    : CCriterionDlg(others ? 230 : 226, c), m_others(others)
{
  // The column's values with their names in its value list (the list
  // entries may carry the name only as their key).
  CAuditraListColumn *column = c->GetColumn();
  NxSet *def = column ? column->GetSet() : nullptr;
  NxSet *vals = def ? def->Find(NxAtom("selection_enum_vals")) : nullptr;
  const std::vector<CNxMenuObj *> &objects = column ? column->GetEnumValues() : m_values;
  size_t next = 0;
  for (int i = 0; vals && i < vals->Count() && next < objects.size(); ++i) {
    NxSet *value = vals->ValueAt(i);
    if (!value || objects[next]->GetSet() != value)
      continue;
    m_values.push_back(objects[next++]);
    m_names.emplace_back(*value->Name().Text() ? value->Name().Text() : vals->KeyAt(i).Text());
  }
}

CSelectValuesDlg::~CSelectValuesDlg()
{
  for (CNxMenuObj *v : m_values)
    v->ClearFlags(NXOBJ_CHECKED);
}

const char *CSelectValuesDlg::ValueName(size_t index) const { return m_names[index]; }

BOOL CSelectValuesDlg::OnInitDialog()
{
  m_list.SubclassDlgItem(1108, this);
  SetDlgItemText(1020, m_criterion->GetTitle());
  SetDlgItemText(1109, m_criterion->GetTitle());
  for (CNxMenuObj *v : m_values) {
    SetAttrString(v->GetSet(), NxAtom("get_symbol_for_list"), "true");
    v->ClearFlags(NXOBJ_CHECKED);
    m_list.AddObject(v);
  }
  m_list.SetItemHeightFromObjects(20);
  return CCriterionDlg::OnInitDialog();
}

void CSelectValuesDlg::DoDataExchange(CDataExchange *dx)
{
  ExchangeInclusion(dx);
  static const int kOthers[] = {1031, 1032, 1033};
  if (!dx->m_bSaveAndValidate) {
    m_list.SetAllChecks(0);
    NxSet *val = m_criterion->GetValues(false);
    int others = 0;
    for (int i = 0; val && i < val->Count(); ++i) {
      if (*val->KeyAt(i).Text())
        continue;
      NxSet *entry = val->ValueAt(i);
      const char *name = entry->Name().Text();
      bool known = false;
      for (size_t k = 0; k < m_names.size() && !known; ++k)
        known = m_names[k] == name;
      if (!known) {
        // A free text: one of the three "Others" when the dialog has them.
        if (m_others && others < 3)
          SetDlgItemText(kOthers[others++], name);
        continue;
      }
      // The stored value is found by its display text; a value without one
      // by its name, as the list shows it.
      CString text;
      const char *rid = Leaf(entry, "text-rid");
      if (!*rid || !text.LoadString(UINT(atoi(rid))))
        text = name;
      for (int item = 0; item < m_list.GetCount(); ++item) {
        auto *object = static_cast<CNxObject *>(m_list.GetItemDataPtr(item));
        if (object && strcasecmp(object->GetName(), text) == 0)
          m_list.SetCheck(item, 1);
      }
    }
    return;
  }
  ClearListEntries();
  NxSet *val = Values();
  for (int item = 0; item < m_list.GetCount(); ++item) {
    auto *object = static_cast<CNxObject *>(m_list.GetItemDataPtr(item));
    if (!object || !m_list.GetCheck(item))
      continue;
    for (size_t k = 0; k < m_values.size(); ++k)
      if (m_values[k] == object)
        AppendEntry(val, nxset_copy_named(object->GetSet(), -1, NxAtom(ValueName(k))));
  }
  for (int i = 0; m_others && i < 3; ++i) {
    CString text;
    GetDlgItemText(kOthers[i], text);
    if (!text.IsEmpty())
      AppendEntry(val, new NxSet(NxAtom(text.GetString())));
  }
}

// ---------------------------------------------------------------- 1009

namespace {
const int kInterfaceRows[4][3] = {{1001, 1033, 1034}, {1002, 1035, 1036}, {1004, 1037, 1038}, {1005, 1039, 1040}};
}

CInterfaceSelectionDlg::CInterfaceSelectionDlg(CSelectionCriteria *c) : CCriterionDlg(1009, c) {}

BOOL CInterfaceSelectionDlg::OnInitDialog()
{
  SetDlgItemText(1032, m_criterion->GetTitle());
  SetDlgItemText(1041, m_criterion->GetTitle());
  return CCriterionDlg::OnInitDialog();
}

void CInterfaceSelectionDlg::DoDataExchange(CDataExchange *dx)
{
  ExchangeInclusion(dx);
  if (!dx->m_bSaveAndValidate) {
    std::vector<CString> names = ListEntryNames(4);
    for (size_t r = 0; r < names.size(); ++r) {
      CString name = names[r], direction;
      int dot = name.Find('.');
      if (dot >= 0) {
        direction = name.Mid(dot + 1);
        name = name.Left(dot);
      }
      SetDlgItemText(kInterfaceRows[r][0], name);
      CheckDlgButton(kInterfaceRows[r][1], direction == "in" || direction == "all");
      CheckDlgButton(kInterfaceRows[r][2], direction == "out" || direction == "all");
    }
    return;
  }
  ClearListEntries();
  NxSet *val = Values();
  for (const auto &row : kInterfaceRows) {
    CString name;
    GetDlgItemText(row[0], name);
    if (name.IsEmpty())
      continue;
    bool in = IsDlgButtonChecked(row[1]), out = IsDlgButtonChecked(row[2]);
    name += in && !out ? ".in" : out && !in ? ".out" : ".all";
    AppendEntry(val, new NxSet(NxAtom(name.GetString())));
  }
}
