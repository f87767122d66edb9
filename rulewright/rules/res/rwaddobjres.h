// The object managers' resources: the Add Object, Remove Object and Object
// Occurences dialogs and their strings.
#pragma once

#include "platform/core/basetypes.h"

enum : UINT {
  // The comment pane of a manager whose objects' file could not be read.
  IDS_MANAGER_FILE_UNREAD = 62970,
  // The uses a rename refusal names (%1 the object that uses it).
  IDS_USE_FARLINK_POOL = 63243,
  IDS_USE_ENCRYPTION_DOMAIN = 63244,
  IDS_USE_LOGICAL_SERVER = 63245,
  IDS_USE_CISCO_INTERNAL = 63246,
  IDS_USE_FIREWALLING_OBJECT = 63247,
  IDS_USE_AUTH_USER_GROUP = 63248,
  IDS_USE_AND = 63249,
  // The LAST IN CELL question of an object that alone fills a translated
  // cell of an address translation rule, which then reads "Original" (and,
  // the other, also cells that read "Any").
  IDS_LAST_IN_CELL_ORIGINAL = 63292,
  IDS_LAST_IN_CELL_ANY_OR_ORIGINAL = 63293,
};

// Adds them unless a table already has them. Once or more per process.
void RwAddObjectManagerResources();
