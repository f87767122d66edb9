// A module that a command of the person named (the monitor's Session Setup,
// the status viewer's tile menu) and that another administrator took out of
// the server's objects while the window naming it stood: the words that say
// so, the same in every viewer.
#pragma once

#include "platform/core/cstring.h"

// "The module M is no longer among the server's objects: another
// administrator has changed them." followed by notDone, what the command
// therefore did not do ("No session was set up on it.").
CString NxModuleGoneText(const char *module, const char *notDone);
// Says it in a warning box.
void NxTellModuleGone(const char *module, const char *notDone);
