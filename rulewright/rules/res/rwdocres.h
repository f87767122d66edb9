// The rules document's resources: the strings it loads, saves and asks with.
#pragma once

#include "platform/core/basetypes.h"

enum : UINT {
  IDS_SAVE_CHANGES = 500,
  IDS_SAVE_COMPLETED = 530,
  IDS_SAVE_FAILED = 531,
  IDS_SERVER_DISCONNECTED = 110,
  IDS_LOADING_RULES = 527,
  IDS_SAVING_RULES = 528,
  IDS_STANDARD_RULEBASE = 544,
  IDS_GLOBAL_SAVED = 287,
  IDS_WIZARD_OBJECTS_UNSAVED = 61745,
  IDS_WIZARD_OBJECTS_RUN = 61746,
  IDS_RECOVERY_WRITTEN = 62990,
  IDS_RECOVERY_FAILED = 62991,
  IDS_RECOVERY_WRITTEN_ASIDE = 62992,
  IDS_RECOVERY_LOST = 62993,
  IDS_SAVE_INCOMPLETE = 62971,
  IDS_UNWRITTEN_OBJECTS = 62972,
  IDS_UNREAD_FILE_KEPT = 62973,
};

// Adds its string table (start-up, with the editor's other tables).
void RwAddDocumentResources();
