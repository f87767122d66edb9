/*
 * Moves the values of one selection criterion between dialog controls and the NxSet the criterion
 * holds. CCriterionDlg carries what the dialogs share: caption, inclusion radios, the Remove
 * button and access to the value group. Ranges live in that group as the leaves "start" and
 * "stop", lists as entries with an empty key. CDialog::OnInitDialog triggers the loading pass of
 * DoDataExchange, so derived classes attach and fill their list boxes before calling the base. The
 * saving pass reads the controls and stores the result; bad input is refused with a message box,
 * which the date dialog does in OnOK instead of in the exchange.
 */
#include "auditra/seldlgs.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "auditra/columnlayout.h"
#include "auditra/selcriteria.h"
#include "auditra/valueobjs.h"
#include "common/isitem.h"
#include "common/nxgroupobj.h"
#include "common/nxmenuobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/controls.h"

namespace {

// A leaf keeps its text as the name of the set found under the key. A null set or a missing key
// reads as "", so callers can pass the result of GetValues(false) unchecked.
const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "";
}

// The text becomes the name of a new set, which is where Leaf looks for it. Null is stored as "".
void PutLeaf(NxSet *set, const char *key, const char *text)
{
  set->Set(NxAtom(key), new NxSet(NxAtom(text ? text : "")));
}

// The empty key tells a list entry from "start" and "stop". Several entries share it, hence Add
// here and not the Set of PutLeaf.
void AppendEntry(NxSet *set, NxSet *value) { set->Add(NxAtom(""), value); }

// A month/day/year date with a year of 90-99 or 1990-2038.
bool ParseMdy(const char *text, NxxDateTime *out)
{
  *out = NxxDateTime{};
  int m = 0, d = 0, y = 0, n = 0;
  // %n stores the number of characters read but does not count in the result, so 3 is a full
  // match. "3/14/95" gives n = 7, where the text ends; "3/14/95x" also gives 7 but finds the x and
  // fails. Empty text fails too, so a date range needs both ends.
  if (sscanf(text, "%d/%d/%d%n", &m, &d, &y, &n) != 3 || text[n] != 0)
    return false;
  if (m < 1 || m > 12 || d < 1 || d > 31 || !IsValidYear(y))
    return false;
  // Month and year are kept as typed, without the offsets of the C struct tm (months from 0, years
  // from 1900).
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

// The base call runs the loading pass, so a derived class that calls this last finds its controls
// filled on return. Remove is greyed while the criterion is absent, as there is nothing to remove.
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
  // Radio index 0 means included, 1 excluded. Only index 1 is saved as "0"; with neither radio set
  // the criterion counts as included.
  int index = m_criterion->IsIncluded() ? 0 : 1;
  DDX_Radio(dx, 1003, index);
  // This writes to the criterion at once, so dialogs that must leave `is` untouched on bad input
  // call the function after their checks.
  if (dx->m_bSaveAndValidate)
    PutLeaf(m_criterion->GetSet(), "is", index == 1 ? "0" : "1");
}

NxSet *CCriterionDlg::Values() { return m_criterion->GetValues(true); }

void CCriterionDlg::ClearListEntries()
{
  NxSet *val = Values();
  // Runs from the end because a removal shifts the later entries down. Keyed leaves such as
  // "start" stay.
  for (int i = val->Count() - 1; i >= 0; --i)
    if (!*val->KeyAt(i).Text())
      val->RemoveAt(i);
}

std::vector<CString> CCriterionDlg::ListEntryNames(size_t max)
{
  std::vector<CString> out;
  // Asks for the group without creating it, so merely opening a dialog adds nothing to the
  // criterion; a missing group gives an empty result.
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

// The pattern is a single list entry. Saving drops the old entries first, and an empty field is
// stored as an entry with an empty name.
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
  // The stored ends fill the fields on loading; on saving, DDX_Text overwrites both with what the
  // user typed.
  CString from = Leaf(val, "start"), to = Leaf(val, "stop");
  DDX_Text(dx, 1004, from);
  DDX_Text(dx, 1002, to);
  if (!dx->m_bSaveAndValidate) {
    ExchangeInclusion(dx);
    return;
  }
  CNxDataExchange x(dx, m_criterion->GetSet(), this);
  // Naming the control before its check lets a failure put the focus on that field, as Fail does
  // in MFC.
  dx->PrepareEditCtrl(1004);
  x.ValidateText(from, NXX_NUMBER, 1060);
  dx->PrepareEditCtrl(1002);
  x.ValidateText(to, NXX_NUMBER, 1061);
  // An empty end counts as 0.
  if (strtoull(to, nullptr, 10) < strtoull(from, nullptr, 10)) {
    // From 100 with an empty To ends up here, since 0 < 100. An empty From with To 50 passes, and
    // so do equal ends.
    AfxMessageBox(290, MB_OK);
    dx->Fail();
  }
  // Inclusion and range are written together after the checks, relying on Fail to leave the
  // function by throwing, as in MFC.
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
  // The texts are stored without a check here; OnOK reads them back and judges them.
  NxSet *v = Values();
  PutLeaf(v, "start", from);
  PutLeaf(v, "stop", to);
}

void CDateRangeSelectionDlg::OnOK()
{
  // Runs the saving pass first, because the checks below work on the stored, possibly normalised
  // texts and not on the fields.
  if (!UpdateData(TRUE))
    return;
  NxSet *val = m_criterion->GetValues(false);
  NxxDateTime from{}, to{};
  if (!ParseMdy(Leaf(val, "start"), &from) || !ParseMdy(Leaf(val, "stop"), &to)) {
    AfxMessageBox(261, MB_OK | MB_ICONWARNING);
    return;
  }
  // The texts stay as written, but the order is that of the calendar: a
  // two-digit year (90-99 is all that parses) is one of the 1990s, also
  // beside a four-digit year that a short date kept unnormalised.
  auto fullYear = [](int year) { return year < 100 ? 1900 + year : year; };
  from.tm_year = fullYear(from.tm_year);
  to.tm_year = fullYear(to.tm_year);
  // The first part that differs decides: year, then month, then day. 12/31/97 to 1/1/1998 compares
  // 1997 with 1998 and passes although its month is larger. Equal dates pass as well.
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
  // On saving, the inclusion waits until both times have been accepted, since exchanging it writes
  // `is`.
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
  // Fills in missing parts so that the stored time has three: hours 9 and minutes 30 without
  // seconds become "9:30:00", and hours 9 alone "9:00:00". The hours get no leading zero, and an
  // empty text stays empty.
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
  // Walks the column's value list and its objects side by side, skipping values that have no
  // object. With values A, B, C and objects for A and C, B is passed over and C still meets its
  // object. This needs both lists in the same order. m_values and m_names grow together, so one
  // index serves both.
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
  // The objects come from the column and are not deleted here; they only lose the check state this
  // dialog put on them.
  for (CNxMenuObj *v : m_values)
    v->ClearFlags(NXOBJ_CHECKED);
}

const char *CSelectValuesDlg::ValueName(size_t index) const { return m_names[index]; }

BOOL CSelectValuesDlg::OnInitDialog()
{
  // The list must be attached and filled before the base call, whose loading pass looks up rows to
  // tick.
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
      // Names are compared with those of the value list, case included, because saving stores
      // entries under these names.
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
      // The search does not stop at the first hit, so rows that share a display text are ticked
      // together.
      for (int item = 0; item < m_list.GetCount(); ++item) {
        auto *object = static_cast<CNxObject *>(m_list.GetItemDataPtr(item));
        if (object && strcasecmp(object->GetName(), text) == 0)
          m_list.SetCheck(item, 1);
      }
    }
    return;
  }
  // Nothing ticked (and no other text) would ask for the records "in { }",
  // none at all: refused as the object dialogs refuse an empty set.
  bool chosen = false;
  for (int item = 0; item < m_list.GetCount() && !chosen; ++item)
    chosen = m_list.GetItemDataPtr(item) && m_list.GetCheck(item);
  for (int i = 0; m_others && i < 3 && !chosen; ++i) {
    CString text;
    GetDlgItemText(kOthers[i], text);
    chosen = !text.IsEmpty();
  }
  if (!chosen) {
    AfxMessageBox(264, MB_OK);
    dx->Fail();
  }
  ClearListEntries();
  NxSet *val = Values();
  for (int item = 0; item < m_list.GetCount(); ++item) {
    auto *object = static_cast<CNxObject *>(m_list.GetItemDataPtr(item));
    if (!object || !m_list.GetCheck(item))
      continue;
    // The row yields the object, and its position in m_values yields the name from the column's
    // list. The copy is stored under that name, which the loading pass needs to recognise the
    // value.
    for (size_t k = 0; k < m_values.size(); ++k)
      if (m_values[k] == object)
        AppendEntry(val, nxset_copy_named(object->GetSet(), -1, NxAtom(ValueName(k))));
  }
  // Empty fields leave no gap in the stored list: a text typed in 1033 alone comes back in 1031 on
  // the next load.
  for (int i = 0; m_others && i < 3; ++i) {
    CString text;
    GetDlgItemText(kOthers[i], text);
    if (!text.IsEmpty())
      AppendEntry(val, new NxSet(NxAtom(text.GetString())));
  }
}

// ---------------------------------------------------------------- 1009

namespace {
// One row per interface: the name field, then the inbound and the outbound check box.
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
    // The limit of 4 matches the rows of kInterfaceRows, so r stays inside the table.
    std::vector<CString> names = ListEntryNames(4);
    for (size_t r = 0; r < names.size(); ++r) {
      CString name = names[r], direction;
      // The direction follows the dot: "le0.in" fills the name with le0 and ticks inbound,
      // "le0.all" ticks both boxes. A name without a dot ticks neither.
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
    // Both boxes or neither give ".all", so a name left without a direction covers both and shows
    // both ticks when loaded again.
    name += in && !out ? ".in" : out && !in ? ".out" : ".all";
    AppendEntry(val, new NxSet(NxAtom(name.GetString())));
  }
}

// ---------------------------------------------------------------- 133

BEGIN_MESSAGE_MAP(CNetObjSelectionDlg, CCriterionDlg)
  ON_BN_CLICKED(1008, OnAdd)
  ON_BN_CLICKED(1009, OnRemoveSelected)
  ON_LBN_SELCHANGE(1007, OnAvailableChange)
  ON_LBN_DBLCLK(1007, OnAdd)
  ON_LBN_SELCHANGE(1006, OnSelectedChange)
  ON_LBN_DBLCLK(1006, OnRemoveSelected)
  ON_EN_CHANGE(1057, OnNameChange)
END_MESSAGE_MAP()

CNetObjSelectionDlg::CNetObjSelectionDlg(CSelCriteriaObjSelect *c) : CCriterionDlg(133, c), m_objCriterion(c) {}

CNetObjSelectionDlg::~CNetObjSelectionDlg()
{
  // Frees the patterns still owned. Those removed earlier left m_patterns in DeletePattern, so
  // none is deleted twice.
  for (CNxObject *o : m_patterns)
    delete o;
}

// MakeValueObject gives the object no category, and OnRemoveSelected tells the dialog's own
// patterns from other objects by that.
CNxObject *CNetObjSelectionDlg::MakePattern(NxSet *set)
{
  CNxObject *object = MakeValueObject(set, set->Name().Text());
  m_patterns.push_back(object);
  return object;
}

// Deletes an object only if it is found in m_patterns, and takes it out first so that the
// destructor does not meet it again.
void CNetObjSelectionDlg::DeletePattern(CNxObject *object)
{
  for (size_t i = 0; i < m_patterns.size(); ++i)
    if (m_patterns[i] == object) {
      m_patterns.erase(m_patterns.begin() + long(i));
      delete object;
      return;
    }
}

BOOL CNetObjSelectionDlg::OnInitDialog()
{
  // Both list boxes are attached before the base call because its loading pass adds objects to
  // them.
  m_available.SubclassDlgItem(1007, this);
  m_selected.SubclassDlgItem(1006, this);
  return CCriterionDlg::OnInitDialog();
}

void CNetObjSelectionDlg::UpdateButtons()
{
  if (CWnd *w = GetDlgItem(1009))
    w->EnableWindow(m_selected.GetCurSel() >= 0);
  // Add takes the name in the field: with none there is nothing to add.
  CWnd *name = GetDlgItem(1057);
  if (CWnd *w = GetDlgItem(1008))
    w->EnableWindow(name && name->GetWindowTextLength() > 0);
}

void CNetObjSelectionDlg::OnNameChange() { UpdateButtons(); }

bool CNetObjSelectionDlg::Select(CNxObject *object)
{
  // Null is allowed, so callers can hand over a failed lookup or cast without testing it.
  if (!object || m_selected.FindObject(object) >= 0)
    return false;
  return m_selected.AddObject(object) >= 0;
}

void CNetObjSelectionDlg::DoDataExchange(CDataExchange *dx)
{
  ExchangeInclusion(dx);
  CNxObjectCategory *source = m_objCriterion->GetObjectSource();
  if (!dx->m_bSaveAndValidate) {
    NxSet *val = m_criterion->GetValues(false);
    CNxObjectStore *store = GetObjectStore();
    int rebuild = m_objCriterion->RebuildCategory();
    for (int i = 0; val && i < val->Count(); ++i) {
      if (*val->KeyAt(i).Text())
        continue;
      NxSet *entry = val->ValueAt(i);
      const char *name = entry->Name().Text();
      // A stored entry is resolved in three steps: by name in the source category, as a typed
      // pattern if its type is "empty", and otherwise by rebuilding it when RebuildCategory gives
      // a category of 0 or more. What remains null is not listed.
      CNxObject *object = source ? source->Lookup(name) : nullptr;
      if (!object) {
        NxSet *type = entry->Find(NxAtom("type"));
        if (type && strcmp(type->Name().Text(), "empty") == 0) {
          // The pattern works on a copy, since saving removes the criterion's own entries.
          object = MakePattern(nxset_copy(entry, -1));
        } else if (rebuild >= 0 && store && source) {
          // The object is gone from the policy: rebuilt from what was stored,
          // it joins the store for the rest of the run. A name the store
          // already holds in another case is refused and not listed.
          const NxTypeClassRow *classes = rebuild == NXCAT_NETOBJ ? g_nxNetworkClasses : g_nxServiceClasses;
          // The extra reference keeps the copy alive through the call, whether or not the store
          // takes it, and is given back right after.
          NxSet *copy = nxset_addref(nxset_copy(entry, -1));
          object = store->CreateObjectFromSet(copy, source, classes, nullptr, 0, 0, 0);
          nxset_release(copy);
        }
      }
      Select(object);
    }
    m_available.ResetContent();
    CNxObject *object = nullptr;
    for (POSITION pos = source ? source->GetStartPosition() : nullptr; pos;) {
      source->GetNextObject(pos, object);
      if (object)
        m_available.AddObject(object);
    }
    m_available.SetItemHeightFromObjects(20);
    m_selected.SetItemHeightFromObjects(20);
    UpdateButtons();
    return;
  }
  // Checked before the old entries are cleared, so a refused empty list leaves the stored values
  // in place.
  if (m_selected.GetCount() == 0) {
    AfxMessageBox(264, MB_OK);
    dx->Fail();
  }
  ClearListEntries();
  NxSet *val = Values();
  for (int i = 0; i < m_selected.GetCount(); ++i) {
    auto *object = static_cast<CNxObject *>(m_selected.GetItemDataPtr(i));
    // The object's set is copied, not just its name: loading reads the type from it and can
    // rebuild a vanished object from it.
    if (object && object->GetSet())
      AppendEntry(val, nxset_copy(object->GetSet(), -1));
  }
}

void CNetObjSelectionDlg::AddObjectFromEdit()
{
  CString text;
  GetDlgItemText(1057, text);
  if (text.IsEmpty())
    return;
  CNxObject *candidate = nullptr;
  // An available object of that name wins over a new pattern, and a pattern is made only if the
  // selected list does not show the text already.
  int item = m_available.FindStringExact(-1, text);
  if (item >= 0) {
    candidate = static_cast<CNxObject *>(m_available.GetItemDataPtr(item));
  } else if (m_selected.FindStringExact(-1, text) < 0) {
    NxSet *set = new NxSet(NxAtom(text.GetString()));
    SetAttrString(set, NxAtom("icon-name"), "symbol-empty");
    SetAttrString(set, NxAtom("color"), "white");
    SetAttrString(set, NxAtom("regexp"), text.GetString());
    // The loading pass looks for this type to turn the stored entry back into a pattern.
    SetAttrString(set, NxAtom("type"), "empty");
    SetAttrString(set, NxAtom("netmask"), "255.255.255.255");
    candidate = MakePattern(set);
  }
  if (!candidate || m_selected.FindObject(candidate) >= 0)
    return;
  bool added = false;
  // For a group the user decides: Yes adds its members, No adds the group itself, and Cancel adds
  // nothing. Members that are groups are added as they are, without being opened up.
  if (auto *group = dynamic_cast<CNxGroupObj *>(candidate)) {
    switch (AfxMessageBox(41472, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: {
      CObList &members = group->GetMembers();
      for (POSITION pos = members.GetHeadPosition(); pos;) {
        auto *member = dynamic_cast<CNxObject *>(members.GetNext(pos));
        // Select stands first so that it runs for each member; the other way round, || would skip
        // it once one had been added.
        added = Select(member) || added;
      }
      break;
    }
    case IDNO:
      added = Select(candidate);
      break;
    default:
      break;
    }
  } else {
    added = Select(candidate);
  }
  if (added) {
    m_available.Invalidate(TRUE);
    m_selected.Invalidate(TRUE);
    UpdateButtons();
  }
}

void CNetObjSelectionDlg::OnAdd() { AddObjectFromEdit(); }

void CNetObjSelectionDlg::OnRemoveSelected()
{
  int item = m_selected.GetCurSel();
  if (item < 0)
    return;
  auto *object = static_cast<CNxObject *>(m_selected.GetItemDataPtr(item));
  // The row goes before the object is deleted, so the list is not left with a pointer to freed
  // memory. Objects that have a category are just taken off the list.
  m_selected.DeleteString(item);
  if (object && !object->GetCategory())
    DeletePattern(object);
  UpdateButtons();
}

void CNetObjSelectionDlg::OnAvailableChange()
{
  int item = m_available.GetCurSel();
  auto *object = item >= 0 ? static_cast<CNxObject *>(m_available.GetItemDataPtr(item)) : nullptr;
  // Copies the name into the field that Add reads, so Add and a double click both go through
  // AddObjectFromEdit.
  if (object)
    SetDlgItemText(1057, object->GetName());
}

void CNetObjSelectionDlg::OnSelectedChange() { UpdateButtons(); }
