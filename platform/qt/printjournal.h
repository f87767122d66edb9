// Where print jobs write. A job's temporary lives beside the file the person
// picked (so that the finished document is renamed into place), and a folder
// the person picked is no place to search at a start. The temporary is noted
// in the journal of temporaries (nxu/safefile.h) in the person's own
// settings folder while it exists; a note left behind (its program was
// killed) tells the next start which temporary to clear.
#pragma once

#include <ctime>
#include <string>

// The journal's folder, inside the person's settings folder.
std::string NxPrintJobNoteFolder();

// Clears what killed programs left, as the journal names it
// (nxfile_clear_killed_temporaries). How many temporaries were removed.
int NxClearKilledPrintJobs(const struct timespec &before);
