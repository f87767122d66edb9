// Dialog templates of the dialog-toolkit tests.
#pragma once

#include "platform/core/basetypes.h"

enum : UINT {
  IDD_NXX_FIELDS = 9301,   // fields, check boxes and radio buttons for the exchange
  IDD_NXX_PAGE = 9302,     // a property page with one edit
  IDD_OBJECT_BOXES = 9303, // owner-drawn object list, check list, select lists and combo box
  IDD_REPORT_LIST = 9304,  // a report-style list view
  IDC_PORT_LABEL = 1001,
  IDC_FIELD = 1002,
  IDC_FIELD2 = 1003,
  IDC_FIELD3 = 1004,
  IDC_SPIN = 1005,
  IDC_CHECK1 = 1011,
  IDC_CHECK2 = 1012,
  IDC_CHECK3 = 1013,
  IDC_RADIO1 = 1021,
  IDC_RADIO2 = 1022,
  IDC_RADIO3 = 1023,
  IDC_AFTER = 1030,
  IDC_PAGE_EDIT = 1040,
  IDC_COMBO = 1050,
  IDC_OBJLIST = 1060,
  IDC_OBJCHECKLIST = 1061,
  IDC_SELECT1 = 1062,
  IDC_SELECT2 = 1063,
  IDC_OBJCOMBO = 1064,
  IDC_REPORT = 1070,
};

// Adds the templates to the layer's table.
void AddTestDialogs();
