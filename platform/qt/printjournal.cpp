#include "platform/qt/printjournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "nxu/safefile.h"
#include "platform/core/endsignals.h"
#include "platform/core/registry.h"

namespace {

// A note holds one path; a longer one is no note of ours.
constexpr size_t kNoteMax = 4096;
constexpr char kNotePrefix[] = "job.";

bool IsNoteName(const char *name)
{
  return strncmp(name, kNotePrefix, sizeof kNotePrefix - 1) == 0 && name[sizeof kNotePrefix - 1];
}

// The file a note names, or "" when the note is not one this program wrote:
// an absolute path, no NUL, no line end, within the bound.
std::string ReadNote(int fd)
{
  std::string text(kNoteMax + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0)
      return std::string();
    if (n == 0)
      break;
    got += size_t(n);
  }
  if (got == 0 || got > kNoteMax)
    return std::string();
  text.resize(got);
  if (text[0] != '/' || text.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
    return std::string();
  return text;
}

}  // namespace

std::string NxPrintJobNoteFolder()
{
  const char *settings = NxRegistryFolder(2);
  return std::string(settings && *settings ? settings : ".") + "/prints";
}

NxPrintJobNote::NxPrintJobNote(const std::string &output)
{
  const std::string folder = NxPrintJobNoteFolder();
  mkdir(folder.c_str(), 0700);
  std::string name = folder + "/" + kNotePrefix + "XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0)
    return;  // no note: the job prints all the same
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || write(fd, output.data(), output.size()) != ssize_t(output.size())) {
    unlink(name.c_str());
    close(fd);
    return;
  }
  m_path = name;
  m_fd = fd;
  m_removal = std::make_unique<NxEndSignalTemporary>(m_path.c_str());
}

NxPrintJobNote::~NxPrintJobNote()
{
  if (m_fd < 0)
    return;
  m_removal.reset();
  unlink(m_path.c_str());
  close(m_fd);
}

int NxClearKilledPrintJobs(time_t olderThan)
{
  const std::string folder = NxPrintJobNoteFolder();
  DIR *d = nxfile_open_folder(folder.c_str());
  if (!d)
    return 0;
  const int dfd = dirfd(d);
  std::vector<std::string> names;
  while (dirent *e = readdir(d))
    if (IsNoteName(e->d_name))
      names.push_back(e->d_name);
  int removed = 0;
  for (const std::string &name : names) {
    // A running job holds its note: its temporary is no one's to clear.
    int fd = nxfile_open_left_behind(dfd, name.c_str(), olderThan);
    if (fd < 0)
      continue;
    const std::string output = ReadNote(fd);
    if (!output.empty())
      removed += nxfile_remove_stale_temporaries(output.c_str(), olderThan);
    unlinkat(dfd, name.c_str(), 0);
    close(fd);
  }
  closedir(d);
  return removed;
}
