// The Time page of the user and template sheet: the weekdays and the times
// of day at which the user may connect.
#pragma once

#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CUserObjDlgTime : public CNxPropertyPage {
  DECLARE_DYNAMIC(CUserObjDlgTime)
public:
  CUserObjDlgTime();
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;
};
