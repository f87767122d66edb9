// The time-object wizards: two ranges of hours, and the days of the week.
#pragma once

#include "common/nxwiz.h"

class CWizTimeHoursTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizTimeHoursTab)
public:
  CWizTimeHoursTab();
  void DoDataExchange(CDataExchange *dx) override;
};

class CWizTimeWeekdaysTab : public CNxWizardPage {
  DECLARE_DYNAMIC(CWizTimeWeekdaysTab)
public:
  CWizTimeWeekdaysTab();
  void DoDataExchange(CDataExchange *dx) override;
};
