/*
 * Edits the days and hours at which a user may connect. The check boxes go into `days` as bits,
 * and the hours into `fromhour` and `tohour`. The days are exchanged first because they decide
 * whether the hours are required. A save then checks the two hour texts as a pair.
 */
#include "objdlg/usertime.h"

#include <cstdlib>

#include "common/nxbaseobj.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "objdlg/res/rwuserres.h"
#include "objdlg/userpages.h"
#include "platform/core/msgbox.h"

namespace {

struct DayBox {
  int id;
  int bit;
};
// Monday is bit 0 and Sunday bit 6, so Monday and Wednesday together make 1 + 4 = 5.
const DayBox kDays[] = {{IDC_USRTIME_MONDAY, 0},   {IDC_USRTIME_TUESDAY, 1}, {IDC_USRTIME_WEDNESDAY, 2},
                        {IDC_USRTIME_THURSDAY, 3}, {IDC_USRTIME_FRIDAY, 4},  {IDC_USRTIME_SATURDAY, 5},
                        {IDC_USRTIME_SUNDAY, 6}};

// "h:mm" with an hour of 0 to 24 and minutes of 0 to 60.
bool IsHourText(const CString &text)
{
  int colon = text.Find(':');
  // Rejects a text without a colon and one with an empty side, such as ":30" or "9:".
  if (colon <= 0 || colon == text.GetLength() - 1)
    return false;
  auto number = [](const CString &digits, int high) {
    if (digits.IsEmpty() || digits.GetLength() > 2)
      return false;
    // Checked before atoi, which would accept signs, blanks and trailing characters.
    for (int i = 0; i < digits.GetLength(); ++i)
      if (digits[i] < '0' || digits[i] > '9')
        return false;
    return std::atoi(digits) <= high;
  };
  return number(text.Left(colon), 24) && number(text.Mid(colon + 1), 60);
}

}  // namespace

IMPLEMENT_DYNAMIC(CUserObjDlgTime, CNxPropertyPage)

CUserObjDlgTime::CUserObjDlgTime() : CNxPropertyPage(IDD_USER_TIME), m_policy(RW_USER_PERMISSION, 0) {}

BOOL CUserObjDlgTime::OnInitDialog()
{
  m_policy.dialog = this;
  return CNxPropertyPage::OnInitDialog();
}

void CUserObjDlgTime::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  CNxDataExchange x(dx, set, this);
  // Must come before `required` is worked out: on a save this puts the new days into the set, and
  // the test below reads them there.
  for (const DayBox &day : kDays)
    x.DDX_CheckBit(day.id, "days", day.bit);
  // A user allowed on some days needs the hours too; a template only passes
  // its hours on.
  bool required = !RwIsUserTemplate(set) && std::atoi(GetAttrString(set, NxAtom("days"))) != 0;
  DWORD flags = DWORD(NXX_TIME) | (required ? DWORD(NXX_REQUIRED) : 0u);
  x.DDX_Text(IDC_USRTIME_FROM, "fromhour", flags, IDC_USRTIME_FROM_LABEL);
  x.DDX_Text(IDC_USRTIME_TO, "tohour", flags, IDC_USRTIME_TO_LABEL);
  if (!dx->m_bSaveAndValidate) {
    m_policy.Apply();
    return;
  }
  CString from, to;
  GetDlgItemText(IDC_USRTIME_FROM, from);
  GetDlgItemText(IDC_USRTIME_TO, to);
  from.Trim();
  to.Trim();
  // Both blank or both well formed passes; a single blank fails. The hours are not compared, so
  // 22:00 to 6:00 passes.
  if ((from.IsEmpty() && to.IsEmpty()) || (IsHourText(from) && IsHourText(to)))
    return;
  // Names the control that gets the focus when Fail throws; the message has to come before that,
  // since nothing after Fail runs.
  dx->PrepareEditCtrl(IDC_USRTIME_FROM);
  AfxMessageBox(IDS_TIME_VALUES_INCORRECT, MB_OK | MB_ICONWARNING);
  dx->Fail();
}
