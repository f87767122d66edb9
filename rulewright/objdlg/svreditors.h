// The editors of the server objects (UFP, CVP and policy servers, RADIUS,
// TACACS, Defender, LDAP account units and certificate authorities): one
// table row per class gives the sheet's caption, its pages, and the
// where-used bit and message of the rename warning. Each opens its sheet over
// a whole-tree copy of the object's set and, after OK, hands the copy to the
// object; saving it on the server is the caller's step.
#pragma once

#include "platform/core/basetypes.h"

class CNxObject;
class NxSet;

// The permission bit that guards the server pages and their sheets.
constexpr unsigned RW_SERVER_PERMISSION = 0x40000;

// Runs the sheet of the object's kind. OK: 0 when the name or colour
// changed, else 1; Cancel (or a close from the title bar): 2, the object
// untouched. A class without a row gives 2.
int RwEditServer(CNxObject *object);

// The account unit's secrets in the sheet's copy: the stored (scrambled)
// form into plain text, and back after OK.
void RwUnscrambleUnitSecrets(NxSet *copy);
void RwScrambleUnitSecrets(NxSet *copy);

// Registers the editors of the server classes (start-up).
void RwRegisterServerEditors();
