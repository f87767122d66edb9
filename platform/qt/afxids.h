// The framework's own command and window ids, with the numbers program
// resources use for them (menus, tool bars and accelerators name them).
#pragma once

#include "platform/core/basetypes.h"

enum : UINT {
  ID_FILE_NEW = 0xE100,
  ID_FILE_OPEN = 0xE101,
  ID_FILE_CLOSE = 0xE102,
  ID_FILE_SAVE = 0xE103,
  ID_FILE_SAVE_AS = 0xE104,
  ID_FILE_PAGE_SETUP = 0xE105,
  ID_FILE_PRINT_SETUP = 0xE106,
  ID_FILE_PRINT = 0xE107,
  ID_FILE_PRINT_DIRECT = 0xE108,
  ID_FILE_PRINT_PREVIEW = 0xE109,
  ID_EDIT_CLEAR = 0xE120,
  ID_EDIT_COPY = 0xE122,
  ID_EDIT_CUT = 0xE123,
  ID_EDIT_PASTE = 0xE125,
  ID_EDIT_UNDO = 0xE12B,
  ID_APP_ABOUT = 0xE140,
  ID_APP_EXIT = 0xE141,
  ID_HELP_INDEX = 0xE142,
  ID_HELP_FINDER = 0xE143,
  ID_HELP_USING = 0xE144,
  ID_CONTEXT_HELP = 0xE145,
  ID_HELP = 0xE146,
  ID_DEFAULT_HELP = 0xE147,
  ID_VIEW_TOOLBAR = 0xE800,
  ID_VIEW_STATUS_BAR = 0xE801,
  ID_SEPARATOR = 0,
  AFX_IDW_TOOLBAR = 0xE800,
  AFX_IDW_STATUS_BAR = 0xE801,
  AFX_IDW_PANE_FIRST = 0xE900,
  // The framework's indicator panes; their texts are built in.
  ID_INDICATOR_EXT = 0xE700,
  ID_INDICATOR_CAPS = 0xE701,
  ID_INDICATOR_NUM = 0xE702,
  ID_INDICATOR_SCRL = 0xE703,
  ID_INDICATOR_OVR = 0xE704,
  ID_INDICATOR_REC = 0xE705,
  // The string of the message pane when nothing else is shown ("Ready").
  AFX_IDS_IDLEMESSAGE = 0xE001,
};
