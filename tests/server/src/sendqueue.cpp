#include "tests/server/src/sendqueue.h"

#include <cerrno>
#include <sys/socket.h>

namespace nxtest {

void SendQueue::Push(std::string bytes, bool drip) {
  if (bytes.empty()) return;
  pending_ += bytes.size();
  // Plain stretches in a row go as one, so a burst of small packets is sent
  // in large writes; a dripped one stays apart.
  if (!drip && !stretches_.empty() && !stretches_.back().drip && stretches_.back().sent == 0 &&
      stretches_.back().bytes.size() < 65536) {
    stretches_.back().bytes += bytes;
    return;
  }
  stretches_.push_back(Stretch{std::move(bytes), 0, drip});
}

bool SendQueue::Flush(int fd) {
  while (!stretches_.empty()) {
    Stretch &s = stretches_.front();
    size_t chunk = s.drip ? 1 : s.bytes.size() - s.sent;
    ssize_t n = send(fd, s.bytes.data() + s.sent, chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // the rest when it takes more
    if (n <= 0) return false;
    s.sent += size_t(n);
    pending_ -= size_t(n);
    if (s.sent == s.bytes.size()) stretches_.pop_front();
  }
  return true;
}

void SendQueue::Clear() {
  stretches_.clear();
  pending_ = 0;
}

}  // namespace nxtest
