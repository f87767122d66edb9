// A folder in which no new file may be made, while its files may still be
// written, for as long as a ScopedUnwritableFolder lives: its mode without
// the write bits for a person, and, for root, whom the mode does not stop,
// the immutable flag. Put back as it was however the test ends.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class ScopedUnwritableFolder {
public:
  explicit ScopedUnwritableFolder(const std::string &folder) : m_folder(folder)
  {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
      return;
    m_mode = st.st_mode & 07777;
    m_moded = chmod(folder.c_str(), m_mode & ~0222) == 0;
    if (geteuid() == 0) {
      m_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      int flags = 0;
      if (m_fd >= 0 && ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
        m_flags = flags;
        flags |= FS_IMMUTABLE_FL;
        m_flagged = ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
      }
    }
    // Whether it holds: a new file is refused.
    const std::string probe = folder + "/.probe-of-the-test";
    int fd = open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      unlink(probe.c_str());
    }
    m_set = fd < 0;
  }
  ~ScopedUnwritableFolder()
  {
    if (m_flagged)
      ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
    if (m_fd >= 0)
      close(m_fd);
    if (m_moded)
      chmod(m_folder.c_str(), m_mode);
  }
  ScopedUnwritableFolder(const ScopedUnwritableFolder &) = delete;
  ScopedUnwritableFolder &operator=(const ScopedUnwritableFolder &) = delete;
  // Whether the folder refuses a new file: false, the system would not
  // make it so (a file system without the flag), and nothing is refused.
  bool Set() const { return m_set; }

private:
  std::string m_folder;
  mode_t m_mode = 0;
  int m_fd = -1;
  int m_flags = 0;
  bool m_moded = false, m_flagged = false, m_set = false;
};
