// Resources of the sample program: ids, and the tables it hands over at start-up.
#pragma once

#include "platform/core/basetypes.h"

enum : UINT {
  IDR_MAINFRAME = 128,
  IDR_VIEW_POPUP = 129,
  ID_EDIT_ADD_LINE = 32771,
  ID_EDIT_CLEAR_ALL = 32772,
  ID_VIEW_WRAP = 32773,
  ID_TOOLS_UNHANDLED = 32774,
  ID_VIEW_BIG = 32775,
  ID_VIEW_SMALL = 32776,
  ID_INDICATOR_LINES = 32780,
  ID_LINE_DELETE = 32790,
  ID_LINE_COPY = 32791,
  IDC_FILTER_COMBO = 32800,
  ID_TOOLS_OPTIONS = 32801,
  IDD_OPTIONS = 200,
  IDC_COLOUR = 1001,
  IDC_BOLD = 1002,
  IDC_WORDS = 1003,
};

// Strings, menus, accelerators, tool bar and its picture, the Options dialog.
void SampleInstallResources();
void SampleRemoveResources();
