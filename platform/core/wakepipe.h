// A pipe that wakes a poll from another thread: made at its first use, both
// ends non-blocking. Once woken its read end stays readable until drained,
// so a wake that comes before the poll is not lost.
#pragma once

#include <mutex>

class NxWakePipe {
public:
  // The end to poll for reading; -1 when no pipe could be made.
  int ReadFd();
  // Makes the read end readable (any thread).
  void Wake();
  // Empties the pipe, after the poll saw it readable.
  void Drain();

private:
  int m_fds[2] = {-1, -1};
  std::once_flag m_made;
  void make();
};
