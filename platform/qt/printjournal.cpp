#include "platform/qt/printjournal.h"

#include "nxu/safefile.h"

std::string NxPrintJobNoteFolder() { return nxfile_journal_folder(); }

int NxClearKilledPrintJobs(time_t olderThan) { return nxfile_clear_killed_temporaries(olderThan); }
