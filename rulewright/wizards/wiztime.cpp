/*
 * Two pages that exchange the hours and the weekdays of a time object with the working set. Both
 * do everything in DoDataExchange, which serves loading and saving alike and does nothing without
 * a working set.
 */
#include "wizards/wiztime.h"

#include "common/nxx.h"
#include "wizards/res/rwwizres.h"

IMPLEMENT_DYNAMIC(CWizTimeHoursTab, CNxWizardPage)
IMPLEMENT_DYNAMIC(CWizTimeWeekdaysTab, CNxWizardPage)

CWizTimeHoursTab::CWizTimeHoursTab() : CNxWizardPage(IDD_WIZ_TIME_HOURS, "PICTURE_MACHWIZ") {}

void CWizTimeHoursTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, 1, NameEditable() && !WithHomePage());
  Explain(x, IDC_WIZ_HOURS_FIRST_EXP, "first_exp_hours");
  Explain(x, IDC_WIZ_HOURS_SECOND_EXP, "second_exp_hours");
  // The second range is offered only when the template asks for it; it is
  // exchanged in any case.
  for (int id : {int(IDC_WIZ_HOURS_SECOND_EXP), int(IDC_WIZ_HOURS_FROM2_LABEL), int(IDC_WIZ_HOURS_TO2_LABEL),
                 int(IDC_WIZ_HOURS_FROM2), int(IDC_WIZ_HOURS_TO2)})
    x.ShowIfAttr(id, "show_snd_time");
  x.DDV_TimeRange(IDC_WIZ_HOURS_FROM1, IDC_WIZ_HOURS_TO1);
  // Each time is split over two attributes: for 8:30 the hour goes to from_hour1 and the minute to
  // from_minute1.
  x.DDX_TimeHM(IDC_WIZ_HOURS_FROM1, "from_hour1", "from_minute1", 0);
  x.DDX_TimeHM(IDC_WIZ_HOURS_TO1, "to_hour1", "to_minute1", 0);
  x.DDV_TimeRange(IDC_WIZ_HOURS_FROM2, IDC_WIZ_HOURS_TO2);
  x.DDX_TimeHM(IDC_WIZ_HOURS_FROM2, "from_hour2", "from_minute2", 0);
  x.DDX_TimeHM(IDC_WIZ_HOURS_TO2, "to_hour2", "to_minute2", 0);
}

CWizTimeWeekdaysTab::CWizTimeWeekdaysTab() : CNxWizardPage(IDD_WIZ_TIME_WEEKDAYS, "PICTURE_MACHWIZ") {}

void CWizTimeWeekdaysTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  ExchangeName(x, 1, NameEditable() && !WithHomePage());
  Explain(x, IDC_WIZ_DAYS_EXP, "general_exp_days");
  // Day i belongs to control IDC_WIZ_MONDAY + i, so the seven control ids must be consecutive and
  // in this order: i = 2 is the third box and "Wed". The restart is tied to i == 0, not to Monday
  // being ticked, so ticking only Wed and Fri still yields a fresh list.
  static const char *const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  // The first box starts the list anew, so it is rebuilt in the week's order.
  for (int i = 0; i < 7; ++i)
    x.DDX_CheckInList(IDC_WIZ_MONDAY + i, "day_of_week", kDays[i], i == 0, 0);
}
