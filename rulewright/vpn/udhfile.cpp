#include "vpn/udhfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "nxu/safefile.h"

RwUdhReadResult RwReadUdhFile(const char *path, std::string &bytes)
{
  bytes.clear();
  // A regular file only: a FIFO or a device at the chosen path would hold
  // the editor until something wrote to it.
  int error = 0;
  FILE *file = path ? nxfile_open_read(path, &error) : nullptr;
  if (!file)
    return RW_UDH_CANNOT_OPEN;
  char buffer[kRwUdhMaxBytes + 1];
  // One byte past the largest key tells a longer file from a full one.
  size_t n = fread(buffer, 1, sizeof buffer, file);
  bool failed = ferror(file) != 0;
  fclose(file);
  if (failed || n == 0 || n > kRwUdhMaxBytes)
    return RW_UDH_CORRUPT;
  bytes.assign(buffer, n);
  return RW_UDH_READ_OK;
}

bool RwUdhBytesFromText(const char *text, std::string &bytes)
{
  bytes.clear();
  size_t length = text ? strlen(text) : 0;
  if (length == 0 || length % 2 || length / 2 > kRwUdhMaxBytes)
    return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  };
  // The last byte comes first in the text.
  for (size_t i = length; i >= 2; i -= 2) {
    int high = digit(text[i - 2]), low = digit(text[i - 1]);
    if (high < 0 || low < 0) {
      bytes.clear();
      return false;
    }
    bytes += char(high * 16 + low);
  }
  return true;
}

bool RwWriteUdhFile(const char *path, const std::string &bytes)
{
  if (!path || !*path)
    return false;
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0)
    return false;
  // A key file is the administrator's own.
  bool ok = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    ok = n > 0;
    if (ok)
      done += size_t(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path) == 0;
  if (!ok)
    unlink(temp.c_str());
  return ok;
}
