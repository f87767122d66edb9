// The folder a person started a program from, and the folder where the files
// a program writes for that person go.
//
// The status viewer and the log viewer change into the installation's folder
// at start, and a program started from another one used to work in the
// folder of its own executable: both are beside the programs, where the
// files they ship with (the log viewer's default selections) lie and where
// one person's save would change every other person's next start. A program
// therefore remembers the folder it was started in before anything changes
// the current folder, starts its siblings there, and writes a person's files
// into the person's folder, never beside the programs.
#pragma once

#include "platform/core/cstring.h"

// The folder of the running program's executable; empty when unknown.
CString NxProgramFolder();
// Remembers the current folder as the one the program was started in. Called
// at start-up, before anything changes the current folder; a later call
// (another start in the same process) replaces it.
void NxRememberStartFolder();
// The folder remembered at start; the current folder when none was
// remembered or the remembered one is gone.
CString NxStartFolder();
// Whether dir is a folder the programs are installed in: the running
// program's own folder, or the installation folder the registry names (the
// App Paths of the editor, else of "nx.exe"). Folders compare by their real
// paths.
bool NxIsProgramFolder(const char *dir);
// The person's folder: the start folder, unless it is a program folder; then
// the home folder (HOME, when it names a folder that is not a program
// folder). Empty when there is neither.
CString NxPersonFolder();
// Where a file of the person's is written when the program names it path: a
// name without a folder goes into the person's folder, and a path in a
// program folder goes into the person's folder under its own file name; any
// other path stays as it is. The result names the file as the current folder
// sees it (a bare name when it is in the current folder). Empty when the file
// would go into a program folder and the person has no folder of their own.
CString NxPersonFilePath(const char *path);
