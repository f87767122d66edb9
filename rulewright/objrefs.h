// Where an object is used: the where-used scan that the removal and rename
// checks run over the rule bases and the objects that refer to others, and
// the test whether an edit changed an object's automatic address translation.
#pragma once

#include "platform/core/basetypes.h"

class CNxRulesDoc;
class CNxObject;
class CNxObjectCategory;
class NxSet;

// Bits of the where-used answer.
enum : int {
  RW_REF_RULES = 0x2,          // 0x3: the last rule base found is its kind's selected one
  RW_REF_GROUPS = 0x4,
  RW_REF_COMPOUND = 0x10,
  RW_REF_OBJECTS = 0x20,
  RW_REF_RADIUS_USERS = 0x40,
  RW_REF_TACACS_USERS = 0x80,
  RW_REF_EXTERNAL_GROUPS = 0x100,
};

// The 16-bit flag word of the object's uses; with a result set, "rulebase"
// and "object" entries describing them. The rule bases are the document's
// (none without one); revert copies count only when asked; in rename mode
// the object's "#oldname" also counts for the references that keep names.
int FindObjectReferences(CNxRulesDoc *doc, CNxObject *object, CNxObjectCategory *category,
                         int includeRevertCopies, NxSet *result, int renameMode);

// 1 when the automatic address translation must be rebuilt after the set
// changed from oldSet to newSet.
int AdtrSettingsDiffer(NxSet *oldSet, NxSet *newSet);

// Tells the administrator that a rename is refused because of the uses in
// result (message id).
void RwShowRenameRefusal(NxSet *result, UINT messageId);
