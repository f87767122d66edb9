// The words for requests whose answer the server has not given in time, and
// for the late answers that settle them.
#pragma once

#include "platform/core/basetypes.h"

enum : UINT {
  IDS_SAVE_NOT_KNOWN = 63120,
  IDS_OBJECT_SAVE_NOT_KNOWN = 63121,
  IDS_OBJECT_REMOVAL_NOT_KNOWN = 63122,
  IDS_OBJECT_SAVED_LATE = 63123,
  IDS_OBJECT_NOT_SAVED_LATE = 63124,
  IDS_OBJECT_REMOVED_LATE = 63125,
  IDS_OBJECT_NOT_REMOVED_LATE = 63126,
  IDS_INSTALLED_LIST_NOT_KNOWN = 63127,
};

// Adds its string table (start-up, with the editor's other tables).
void RwAddAnswerResources();
