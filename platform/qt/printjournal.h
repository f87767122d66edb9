// Where print jobs write. A job's temporary lives beside the file the person
// picked (so that the finished document is renamed into place), and a folder
// the person picked is no place to search at a start. So each job notes its
// file in the person's own settings folder while it runs; a note left behind
// (its program was killed) tells the next start where to clear that job's
// temporary.
#pragma once

#include <ctime>
#include <memory>
#include <string>

class NxEndSignalTemporary;

// One job's note: written before the job's temporary is made and held
// (locked) while it runs; removed when the job ends either way, and with
// the temporary when a signal's forced end removes that.
class NxPrintJobNote {
public:
  explicit NxPrintJobNote(const std::string &output);
  ~NxPrintJobNote();
  NxPrintJobNote(const NxPrintJobNote &) = delete;
  NxPrintJobNote &operator=(const NxPrintJobNote &) = delete;

private:
  std::string m_path;
  int m_fd = -1;
  std::unique_ptr<NxEndSignalTemporary> m_removal;
};

// The folder the notes go to, inside the person's settings folder.
std::string NxPrintJobNoteFolder();

// Clears what killed jobs left: for each note that no running job holds and
// that was written before olderThan, the stale temporaries of its file
// (nxfile_remove_stale_temporaries), then the note. How many temporaries
// were removed.
int NxClearKilledPrintJobs(time_t olderThan);
