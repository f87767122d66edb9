// The resources of the time object sheet: its General and Days pages, the
// caption, the month names and the name-length message.
#pragma once

enum : unsigned {
  IDS_TIME_OBJECT_PROPERTIES = 697,
  IDS_TIME_NAME_TOO_LONG = 61867,
  IDS_TIME_MONTH_ANY = 552,
  IDS_TIME_JANUARY = 699,  // to December, 710

  // General page.
  IDD_TIME_GENERAL = 355,
  IDC_TIME_NAME = 1013,
  IDC_TIME_COMMENT = 1036,
  IDC_TIME_COLOR = 1265,
  IDC_TIME_FROM1 = 1415,
  IDC_TIME_TO1 = 1416,
  IDC_TIME_FROM2 = 1115,
  IDC_TIME_TO2 = 1116,
  IDC_TIME_FROM3 = 1117,
  IDC_TIME_TO3 = 1118,
  IDC_TIME_FROM_LABEL = 1419,  // the heading over the From fields
  IDC_TIME_TO_LABEL = 1420,    // and over the To fields

  // Days page.
  IDD_TIME_DAYS = 361,
  IDC_TIME_DAYS_NONE = 1418,
  IDC_TIME_DAYS_MONTH = 1421,
  IDC_TIME_DAYS_WEEK = 1425,
  IDC_TIME_DAY_FIRST = 2101,  // day 1; day 31 is 2131
  IDC_TIME_MONTH = 1177,
  IDC_TIME_MONTH_LABEL = 1178,
  IDC_TIME_MONDAY = 1408,  // to Sunday, 1414
};

// Adds them unless a table already has them. Once or more per process.
void RwAddTimeObjectResources();
