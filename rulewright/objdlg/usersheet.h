// The property sheet of users and user templates: General, Groups,
// Authentication, Location, Time, Encryption and VLANs pages over one
// working copy of the object's set, as the application mode and the
// server's encryption methods allow. OK hands the copy to the object; saving it on
// the server is the caller's step.
#pragma once

class CNxObject;

// Runs the sheet. 0 when OK changed the object's name or colour, 1 for OK
// without such a change, 2 for Cancel (the object is then as it was). After
// OK the set carries `old-name` (the name when editing began) and `name`
// (the name now), so that the server can rename the entry, even after an
// OK that changed nothing.
int RwEditUser(CNxObject *object);

// Registers the editors of users, user templates, external user groups and
// rules' user-access entries (start-up).
void RwRegisterUserEditors();
