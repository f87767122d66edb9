// What the test server has for one connection and the connection has not
// taken yet. The server's one loop serves every connection, so it never waits
// for one: a reply that does not fit the socket now waits here, in the order
// it was queued, and goes as the connection takes it (the loop watches the
// descriptor for writing while anything waits). The bytes are queued as they
// go on the wire, enciphered when the connection has a cipher.
//
// A dripped stretch goes one byte per send, as a server that trickles its
// answer.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace nxtest {

class SendQueue {
public:
  // A client that takes none of what it is sent must not make the server
  // keep it all: past this many bytes waiting the connection is dropped.
  static constexpr size_t kDefaultLimit = size_t(64) << 20;

  void Push(std::string bytes, bool drip = false);
  // Sends what the descriptor takes now, without waiting. False when the
  // peer is gone (the rest can never go).
  bool Flush(int fd);
  size_t Pending() const { return pending_; }
  bool Empty() const { return pending_ == 0; }
  void Clear();

private:
  struct Stretch {
    std::string bytes;
    size_t sent = 0;
    bool drip = false;
  };
  std::deque<Stretch> stretches_;
  size_t pending_ = 0;
};

}  // namespace nxtest
