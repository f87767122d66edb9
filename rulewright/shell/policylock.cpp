#include "shell/policylock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

std::string UserName()
{
  if (const passwd *pw = getpwuid(geteuid()))
    return pw->pw_name;
  return "uid " + std::to_string(geteuid());
}

// The holder's text as a person can read it: printable characters only and
// bounded, whatever the file holds.
CString ReadHolder(int fd)
{
  char buffer[256];
  ssize_t n = pread(fd, buffer, sizeof buffer - 1, 0);
  std::string text;
  for (ssize_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(buffer[i]);
    if (c == '\n')
      break;
    if (c >= 0x20 && c < 0x7f)
      text += char(c);
  }
  return CString(text.empty() ? "another editor" : text.c_str());
}

}  // namespace

CPolicyFolderLock::~CPolicyFolderLock() { Release(); }

void CPolicyFolderLock::Release(bool removeFile)
{
  if (m_fd >= 0) {
    if (removeFile)
      unlink(m_path);
    close(m_fd);  // lets go of the flock
    m_fd = -1;
  }
}

CPolicyFolderLock::Result CPolicyFolderLock::Take(const char *folder, CString *holder)
{
  Release();
  std::string path = std::string(folder) + "/" + kFileName;
  int fd = -1;
  // A holder that ended in order removed the file before letting go: a lock
  // then won on it is on a file no longer in the folder, and is taken again.
  for (int attempt = 0; fd < 0; ++attempt) {
    if (attempt == 8)
      return NOT_POSSIBLE;
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
      return NOT_POSSIBLE;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return NOT_POSSIBLE;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      Result result = errno == EWOULDBLOCK ? HELD_BY_ANOTHER : NOT_POSSIBLE;
      if (result == HELD_BY_ANOTHER && holder)
        *holder = ReadHolder(fd);
      close(fd);
      return result;
    }
    struct stat named;
    if (lstat(path.c_str(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
      close(fd);
      fd = -1;
    }
  }
  char host[128] = "";
  if (gethostname(host, sizeof host) != 0)
    host[0] = 0;
  host[sizeof host - 1] = 0;
  std::string who = UserName() + " on " + (host[0] ? host : "this machine") + ", process " + std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0) {
    ssize_t w = pwrite(fd, who.data(), who.size(), 0);
    (void)w;  // the lock holds without the text; a reader then names "another editor"
  }
  m_fd = fd;
  m_path = path.c_str();
  return TAKEN;
}
