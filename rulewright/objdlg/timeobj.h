// The time object sheet: the General page (name, comment, colour and up to
// three ranges of the time of day) and the Days page (none, days of the
// month with a month, or days of the week). The time object's editor runs it
// over a copy of the object's set.
#pragma once

#include "common/nxcolor.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CNxObject;

class CTimeObjGeneralPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CTimeObjGeneralPage)
public:
  CTimeObjGeneralPage();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;

private:
  CNxColorCombobox m_colorCombo;
  CWritePermissionPolicy m_policy;
  // Each range's two times as the page showed them when it loaded.
  CString m_shown[3][2];
};

class CTimeObjDayHourPage : public CNxPropertyPage {
  DECLARE_DYNAMIC(CTimeObjDayHourPage)
public:
  CTimeObjDayHourPage();
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnInitDialog() override;

  // The three radios: which group of boxes may be changed.
  void OnNone();
  void OnDayInMonth();
  void OnDayInWeek();

private:
  // 0 none, 1 days of the month, 2 days of the week.
  void EnableGroups(int kind);
  CWritePermissionPolicy m_policy;

  DECLARE_MESSAGE_MAP()
};

// The editor of time objects: 0 after OK with the name or colour changed, 1
// after OK otherwise, 2 after Cancel (the object unchanged).
int RwEditTimeObject(CNxObject *object, int startPage, int flags);

// Registers the time objects' editor (start-up).
void RwRegisterTimeObjectEditor();
