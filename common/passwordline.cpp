/*
 * Swaps a password argument of "-" for a line read from a descriptor, through a stack buffer wiped
 * before returning.
 */
#include "common/passwordline.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "nxcrypto/nxsecret.h"
#include "nxcrypto/nxwipe.h"

void NxReadPasswordLine(int fd, NxSecret *password)
{
  char buf[NxSecret::kMax + 1];
  size_t fill = 0;
  while (fill < sizeof buf - 1) {
    ssize_t r = read(fd, buf + fill, 1);
    // An interrupted read is retried; end of input or another error ends the line and keeps the
    // bytes already read.
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0 || buf[fill] == '\n')
      break;
    ++fill;
  }
  if (fill > 0 && buf[fill - 1] == '\r')
    --fill;
  buf[fill] = '\0';
  if (password)
    *password = buf;
  nxwipe(buf, sizeof buf);
}

bool NxTakeStdinPassword(NxSecret *password, int fd)
{
  if (!password || !(*password == NX_PASSWORD_FROM_STDIN))
    return false;
  NxReadPasswordLine(fd, password);
  return true;
}
