// A temporary as a killed program of the suite leaves it: its note in the
// journal of temporaries (nxu/safefile.h) that nobody holds any more. A child
// process notes it and ends without taking the note away, as a kill ends a
// program; the note is then dated as the temporary was last written.
#pragma once

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <set>
#include <string>

#include "nxu/safefile.h"

inline std::set<std::string> NxJournalNotes()
{
  std::set<std::string> notes;
  const std::string folder = nxfile_journal_folder();
  if (DIR *d = folder.empty() ? nullptr : opendir(folder.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.')
        notes.insert(folder + "/" + e->d_name);
    closedir(d);
  }
  return notes;
}

// True when the note was left (a journal folder is set and was written).
inline bool NxLeftByAKilledProgram(const std::string &temporary, time_t written)
{
  const std::set<std::string> before = NxJournalNotes();
  const pid_t child = fork();
  if (child == 0) {
    new NxTemporaryNote(temporary);  // never destroyed: the kill
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return false;
  bool left = false;
  for (const std::string &note : NxJournalNotes())
    if (!before.count(note)) {
      struct utimbuf t = {written, written};
      left = utime(note.c_str(), &t) == 0;
    }
  return left;
}
