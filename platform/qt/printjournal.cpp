/*
 * Forwards the print jobs' journal calls to the general journal of temporaries.
 */
#include "platform/qt/printjournal.h"

#include "nxu/safefile.h"

std::string NxPrintJobNoteFolder() { return nxfile_journal_folder(); }

int NxClearKilledPrintJobs(const struct timespec &before) { return nxfile_clear_killed_temporaries(before); }
