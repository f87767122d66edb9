#include "platform/core/wakepipe.h"

#include <fcntl.h>
#include <unistd.h>

void NxWakePipe::make()
{
  std::call_once(m_made, [this] {
    if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
      m_fds[0] = m_fds[1] = -1;
  });
}

int NxWakePipe::ReadFd()
{
  make();
  return m_fds[0];
}

void NxWakePipe::Wake()
{
  make();
  if (m_fds[1] < 0)
    return;
  char c = 1;
  // A full pipe is already readable: the write may fail harmlessly.
  ssize_t n = write(m_fds[1], &c, 1);
  (void)n;
}

void NxWakePipe::Drain()
{
  if (m_fds[0] < 0)
    return;
  char buf[64];
  while (read(m_fds[0], buf, sizeof buf) > 0) {
  }
}
