// The object managers' resources: the Add Object, Remove Object and Object
// Occurences dialogs and their strings.
#pragma once

#include "platform/core/basetypes.h"

enum : UINT {
  // The comment pane of a manager whose objects' file could not be read.
  IDS_MANAGER_FILE_UNREAD = 62970,
};

// Adds them unless a table already has them. Once or more per process.
void RwAddObjectManagerResources();
