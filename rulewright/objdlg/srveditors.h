// The editors of the protocol services (TCP, UDP, RPC, port ranges, compound
// TCP, ICMP and user-defined): each opens a one-page sheet over a copy of the
// service's set and, after OK, hands the copy to the service. Saving the
// service on the server is the caller's step.
#pragma once

#include "platform/core/basetypes.h"

class CNxObject;
class CNxPropertyPage;

// Runs the sheet captioned captionId with the page over a whole-tree copy of
// the object's set. OK: the object takes the copy; 0 when its name or colour
// changed, else 1. Anything else (a close from the title bar too): the copy
// is dropped and the result is 2.
int RwEditService(CNxObject *object, UINT captionId, CNxPropertyPage &page);

// Registers the editors of the seven protocol service classes (start-up).
void RwRegisterServiceEditors();
