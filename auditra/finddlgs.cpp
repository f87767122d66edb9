/*
 * Moves values between the find dialogs' controls and the set of the search object, in both
 * directions within DoDataExchange. CNxDataExchange carries most fields, while the date is read,
 * checked and stored by hand.
 */
#include "auditra/finddlgs.h"

#include <cstdio>

#include "auditra/searchobj.h"
#include "common/isitem.h"
#include "common/nxx.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"

namespace {

// A missing set or key gives an empty text rather than null, so the result can go straight into a
// control.
const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "";
}

// month/day/year with a month of 1-12, a day of 1-31 and a year of 90-99 or 1990-2038.
bool IsMdyDate(const char *text)
{
  int m = 0, d = 0, y = 0, n = 0;
  // %n stores the characters consumed and is not counted in the result of 3. For "3/15/98x" n is 7
  // and text[7] is 'x', so trailing text is refused.
  if (sscanf(text, "%d/%d/%d%n", &m, &d, &y, &n) != 3 || text[n] != 0)
    return false;
  return m >= 1 && m <= 12 && d >= 1 && d <= 31 && IsValidYear(y);
}

}  // namespace

BOOL CFindDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetWindowText(m_search->GetCaption());
  return TRUE;
}

void CFindPatternDlg::DoDataExchange(CDataExchange *dx)
{
  static const char *const directions[] = {"forward", "backward", "from-top"};
  CNxDataExchange x(dx, m_search->GetSet(), this);
  // A find is held in memory and sent, never kept in a file: any text goes.
  x.DDX_Text(1023, m_search->GetField(), NXX_REQUIRED | NXX_NOT_STORED);
  x.DDX_RadioChoice(1015, "direction", directions, 3, nullptr, 0);
}

void CFindDateTimeDlg::DoDataExchange(CDataExchange *dx)
{
  NxSet *set = m_search->GetSet();
  CNxDataExchange x(dx, set, this);
  if (!dx->m_bSaveAndValidate) {
    SetDlgItemText(1045, Leaf(set, "date"));
    x.DDX_Text(1046, "time", NXX_TIME);
    return;
  }
  x.DDX_Text(1046, "time", NXX_TIME);
  CString date;
  GetDlgItemText(1045, date);
  // Names the date field as the one to get the focus if Fail is called below. Fail throws, so the
  // set's date is stored only after both checks pass.
  dx->PrepareEditCtrl(1045);
  if (date.IsEmpty()) {
    AfxMessageBox(285, MB_OK);
    dx->Fail();
  }
  if (!NormalizeDateYear(date) || !IsMdyDate(date)) {
    AfxMessageBox(261, MB_OK | MB_ICONWARNING);
    dx->Fail();
  }
  nxobj_set(set, "date", date);
}

BOOL CFindNumDlg::OnInitDialog()
{
  // The label comes from the search object: a title "Entry" shows as "Entry:".
  SetDlgItemText(1047, m_search->GetTitle() + ":");
  return CFindDlg::OnInitDialog();
}

void CFindNumDlg::DoDataExchange(CDataExchange *dx)
{
  CNxDataExchange x(dx, m_search->GetSet(), this);
  x.DDX_Text(1048, "num", NXX_REQUIRED | NXX_NOT_STORED);
}
