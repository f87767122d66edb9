// The editors of the rule actions that carry settings (Client Auth, User
// Auth, Session Auth, Client Encrypt, Encrypt) and of the scheme objects the
// Encrypt page lists. Each runs a sheet over a whole-tree copy of the
// object's set; OK hands the copy to the object (result 1), anything else
// drops it (result 2).
#pragma once

// Registers the editors of the five action classes and the four scheme
// classes of the Encrypt action (start-up).
void RwRegisterActionEditors();
