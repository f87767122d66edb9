/*
 * Edits a time object in a sheet of two pages: one for its name and three time ranges, one for the
 * days it applies to, by day in month or by weekday. RwEditTimeObject runs both pages on one copy
 * of the object's set and assigns that copy after OK. Each DoDataExchange fills the controls from
 * the copy or saves them into it. The day page's radio buttons decide which group of controls is
 * enabled, and the permission policy is applied after such changes.
 */
#include "objdlg/timeobj.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxkeyobj.h"
#include "common/nxobjeditors.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwtimeres.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/editcopy.h"

namespace {

constexpr unsigned kReadWrite = 0x40000;
constexpr int kDays = 31;
constexpr int kWeekdays = 7;

// The order counts: the index DaysSettingIndex finds here is the kind EnableGroups takes, 1 for
// days in the month and 2 for weekdays.
const char *const kDaysSettings[] = {"none", "by day in month", "by day in week"};
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const NxxCheckValue kWeekdayValues[kWeekdays] = {
    {IDC_TIME_MONDAY, "Mon"},     {IDC_TIME_MONDAY + 1, "Tue"}, {IDC_TIME_MONDAY + 2, "Wed"},
    {IDC_TIME_MONDAY + 3, "Thu"}, {IDC_TIME_MONDAY + 4, "Fri"}, {IDC_TIME_MONDAY + 5, "Sat"},
    {IDC_TIME_MONDAY + 6, "Sun"}};

// Days are stored as two characters: " 1" to " 9", then "10" to "31".
struct DayValues {
  // The rows point into this array, so a copy of the struct would still refer to the characters of
  // the first. Days therefore hands out a reference to a single instance.
  char text[kDays][3];
  NxxCheckValue rows[kDays];
  DayValues()
  {
    for (int d = 1; d <= kDays; ++d) {
      text[d - 1][0] = d < 10 ? ' ' : char('0' + d / 10);
      text[d - 1][1] = char('0' + d % 10);
      text[d - 1][2] = '\0';
      // Relies on the day boxes having consecutive ids: day 1 is IDC_TIME_DAY_FIRST and day 31 is
      // that plus 30.
      rows[d - 1] = {int(IDC_TIME_DAY_FIRST) + d - 1, text[d - 1]};
    }
  }
};
const DayValues &Days()
{
  static const DayValues days;
  return days;
}

// Whether the list holds the day, as stored (" 1") or without its blank ("1").
bool ListHoldsDay(NxSet *list, int day)
{
  for (int i = 0; list && i < list->Count(); ++i) {
    const char *text = list->ValueAt(i)->Name().Text();
    while (*text == ' ')
      ++text;
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    // The whole text must be a number: " 1" and "1" both match day 1, while an empty text or "1x"
    // matches no day.
    if (end != text && *end == '\0' && value == day)
      return true;
  }
  return false;
}

int DaysSettingIndex(NxSet *set)
{
  const char *value = GetAttrString(set, "days_specification");
  for (int i = 0; i < 3; ++i)
    if (!strcmp(value, kDaysSettings[i]))
      return i;
  // An unknown word is treated as "none".
  return 0;
}

const NxObjectEditor kEditor = {RwEditTimeObject, nullptr};

}  // namespace

// ------------------------------------------------------------ General page

IMPLEMENT_DYNAMIC(CTimeObjGeneralPage, CNxPropertyPage)

CTimeObjGeneralPage::CTimeObjGeneralPage() : CNxPropertyPage(IDD_TIME_GENERAL), m_policy(kReadWrite, 0)
{
  RwAddTimeObjectResources();
}

BOOL CTimeObjGeneralPage::OnInitDialog()
{
  // Set before the base call, since the first load made there ends in m_policy.Apply.
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CTimeObjGeneralPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  CString typedName;
  if (saving)
    GetDlgItemText(IDC_TIME_NAME, typedName);
  x.DDX_ObjectName(IDC_TIME_NAME, 1, nullptr, 0);
  x.DDX_Comments(IDC_TIME_COMMENT);
  x.DDX_Color(IDC_TIME_COLOR, m_colorCombo);
  static const struct {
    int from, to;
    const char *fromHour, *fromMinute, *toHour, *toMinute;
  } kRanges[] = {
      {IDC_TIME_FROM1, IDC_TIME_TO1, "from_hour1", "from_minute1", "to_hour1", "to_minute1"},
      {IDC_TIME_FROM2, IDC_TIME_TO2, "from_hour2", "from_minute2", "to_hour2", "to_minute2"},
      {IDC_TIME_FROM3, IDC_TIME_TO3, "from_hour3", "from_minute3", "to_hour3", "to_minute3"},
  };
  // A bad time names its column ("From", "To"), not the row's number
  // that stands to its left.
  for (const auto &range : kRanges) {
    x.DDX_TimeHM(range.from, range.fromHour, range.fromMinute, 0, IDC_TIME_FROM_LABEL);
    x.DDX_TimeHM(range.to, range.toHour, range.toMinute, 0, IDC_TIME_TO_LABEL);
  }
  // A range is checked when it was typed here. One left as it was stored
  // stands as stored (a range over midnight, 22:00 to 6:00, that this page
  // would not take when typed): an OK that changed nothing keeps it.
  for (int r = 0; r < 3; ++r) {
    CString from, to;
    GetDlgItemText(kRanges[r].from, from);
    GetDlgItemText(kRanges[r].to, to);
    if (!saving) {
      // Read back after the exchange has filled the edits, so that a save compares texts in the
      // form the page itself displayed.
      m_shown[r][0] = from;
      m_shown[r][1] = to;
    } else if (from != m_shown[r][0] || to != m_shown[r][1]) {
      // A change to either end has the whole range checked, including the end that was left alone.
      x.DDV_TimeRange(kRanges[r].from, kRanges[r].to);
    }
  }
  if (saving) {
    typedName.Trim();
    // Blanks around the name do not count towards its length, and a name of exactly kMaxNameLength
    // still passes.
    if (typedName.GetLength() > CNxTimeObj::kMaxNameLength) {
      dx->PrepareEditCtrl(IDC_TIME_NAME);
      AfxMessageBox(IDS_TIME_NAME_TOO_LONG, MB_OK | MB_ICONERROR);
      dx->Fail();
    }
    return;
  }
  m_policy.Apply();
}

// ------------------------------------------------------------ Days page

IMPLEMENT_DYNAMIC(CTimeObjDayHourPage, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CTimeObjDayHourPage, CNxPropertyPage)
  ON_BN_CLICKED(IDC_TIME_DAYS_NONE, OnNone)
  ON_BN_CLICKED(IDC_TIME_DAYS_MONTH, OnDayInMonth)
  ON_BN_CLICKED(IDC_TIME_DAYS_WEEK, OnDayInWeek)
END_MESSAGE_MAP()

CTimeObjDayHourPage::CTimeObjDayHourPage() : CNxPropertyPage(IDD_TIME_DAYS), m_policy(kReadWrite, 0)
{
  RwAddTimeObjectResources();
}

BOOL CTimeObjDayHourPage::OnInitDialog()
{
  m_policy.dialog = this;
  // The list must be filled before the base call, whose load picks an entry by position.
  if (auto *months = dynamic_cast<CComboBox *>(GetDlgItem(IDC_TIME_MONTH))) {
    months->ResetContent();
    // Starts one id before January so that the first pass adds the "any" entry. That makes 13
    // entries, and the position equals the month's number: 0 any, 1 January, 12 December.
    for (UINT id = IDS_TIME_JANUARY - 1; id < IDS_TIME_JANUARY + 12; ++id) {
      CString text;
      AfxLoadString(id < IDS_TIME_JANUARY ? UINT(IDS_TIME_MONTH_ANY) : id, text);
      months->AddString(text);
    }
  }
  BOOL result = CNxPropertyPage::OnInitDialog();
  // The load checks the radio button but does not enable the groups, so that is done here once;
  // later the clicks do it.
  EnableGroups(set ? DaysSettingIndex(set) : 0);
  return result;
}

void CTimeObjDayHourPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  bool saving = dx->m_bSaveAndValidate;
  x.DDX_RadioChoice(IDC_TIME_DAYS_NONE, "days_specification", kDaysSettings, 3, nullptr, 0);
  x.DDX_CheckListGroup(Days().rows, kDays, "day_of_month");
  if (!saving) {
    // A day stored without its blank is still that day.
    NxSet *list = set->Find(NxAtom("day_of_month"));
    // Only adds checks; those the group exchange has set stay.
    for (int d = 1; d <= kDays; ++d)
      if (ListHoldsDay(list, d))
        CheckDlgButton(IDC_TIME_DAY_FIRST + d - 1, BST_CHECKED);
  }
  auto *months = dynamic_cast<CComboBox *>(GetDlgItem(IDC_TIME_MONTH));
  if (saving) {
    set->Remove(NxAtom("month"));
    NxSet *list = new NxSet(NxAtom("month"));
    int chosen = months ? months->GetCurSel() : 0;
    // Position 0 is any month, and a combo box without a pick gives -1. Both leave the stored list
    // empty.
    if (chosen >= 1 && chosen <= 12)
      list->Add(NxAtom(""), new NxSet(NxAtom(kMonths[chosen - 1])));
    set->Set(NxAtom("month"), list);
    // Days the chosen month never has (31 in April, 30 in February) would
    // never match: said before the object is kept so.
    static const int kLongest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The day boxes keep their checks while disabled, so they are looked at only when days in the
    // month is the chosen setting.
    if (IsDlgButtonChecked(IDC_TIME_DAYS_MONTH) == BST_CHECKED && chosen >= 1 && chosen <= 12) {
      CString missing;
      int count = 0;
      // For April, chosen is 4 and kLongest[3] is 30, so day 31 alone is tested. For February the
      // loop starts at 30, as the 29th does occur in leap years; with 30 and 31 checked the text
      // becomes "30, 31" and count 2 selects the plural question.
      for (int d = kLongest[chosen - 1] + 1; d <= kDays; ++d)
        if (IsDlgButtonChecked(IDC_TIME_DAY_FIRST + d - 1) == BST_CHECKED) {
          CString day;
          day.Format(count++ ? ", %d" : "%d", d);
          missing += day;
        }
      if (!missing.IsEmpty()) {
        CString month;
        if (months)
          months->GetLBText(chosen, month);
        CString question;
        question.Format(count > 1 ? "The days %s never occur in %s: on them this time object never matches.\n\n"
                                    "Do you want to keep them?"
                                  : "The day %s never occurs in %s: on it this time object never matches.\n\n"
                                    "Do you want to keep it?",
                        missing.GetString(), month.GetString());
        // Answering No fails the save with the month combo as the prepared control. The copy
        // already has the new month by then, but the next save removes and rebuilds that list.
        if (AfxMessageBox(question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
          dx->PrepareCtrl(IDC_TIME_MONTH);
          dx->Fail();
        }
      }
    }
  } else if (months) {
    NxSet *list = set->Find(NxAtom("month"));
    // Only the first entry is shown. An empty list or a name not in kMonths leaves chosen at 0,
    // the "any" entry.
    const char *first = list && list->Count() > 0 ? list->ValueAt(0)->Name().Text() : "";
    int chosen = 0;
    for (int m = 0; m < 12; ++m)
      if (!strcasecmp(first, kMonths[m]))
        chosen = m + 1;
    months->SetCurSel(chosen);
  }
  x.DDX_CheckListGroup(kWeekdayValues, kWeekdays, "day_of_week");
  if (!saving)
    m_policy.Apply();
}

// Changes only what is enabled and clears no check, so a person can switch between the settings
// without losing the days picked. Kind 0 disables both groups.
void CTimeObjDayHourPage::EnableGroups(int kind)
{
  for (int d = 0; d < kDays; ++d)
    if (CWnd *box = GetDlgItem(IDC_TIME_DAY_FIRST + d))
      box->EnableWindow(kind == 1);
  for (int id : {IDC_TIME_MONTH, IDC_TIME_MONTH_LABEL})
    if (CWnd *control = GetDlgItem(id))
      control->EnableWindow(kind == 1);
  for (int w = 0; w < kWeekdays; ++w)
    if (CWnd *box = GetDlgItem(IDC_TIME_MONDAY + w))
      box->EnableWindow(kind == 2);
  // Applied last so that the permission policy has the final word over the boxes just enabled.
  m_policy.Apply();
}

void CTimeObjDayHourPage::OnNone() { EnableGroups(0); }
void CTimeObjDayHourPage::OnDayInMonth() { EnableGroups(1); }
void CTimeObjDayHourPage::OnDayInWeek() { EnableGroups(2); }

// ------------------------------------------------------------ editor

int RwEditTimeObject(CNxObject *object, int, int)
{
  if (!object || !object->GetSet())
    return 2;
  RwAddTimeObjectResources();
  NxSet *copy = RwCopyObjectSet(object);
  CNxPropertySheet sheet(IDS_TIME_OBJECT_PROPERTIES, nullptr, 0, kReadWrite);
  sheet.set = copy;
  CTimeObjGeneralPage general;
  CTimeObjDayHourPage days;
  general.set = copy;
  days.set = copy;
  // Both pages get the same answer, as they edit one set.
  general.keepsStored = days.keepsStored = RwEditsStoredObject(object);
  sheet.AddPage(&general);
  sheet.AddPage(&days);
  if (!RwRunOnCopy(sheet, copy))
    return 2;
  // The comparison must come before AssignSet, while the object still has its old set to compare
  // with. The copy is assigned even when no difference is reported; the result only tells the
  // caller which case it was, 0 for a difference and 1 for none.
  int differs = object->DiffersFrom(copy);
  object->AssignSet(copy);
  return differs ? 0 : 1;
}

void RwRegisterTimeObjectEditor()
{
  RwAddTimeObjectResources();
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxTimeObj), &kEditor);
}
