// A raw client of the in-process test server, and the packets it reads
// back: the server runs in-process and is stepped between writes and reads,
// so nothing runs in parallel.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/testserver.h"

namespace rawclient {

using nxtest::Header;

// Writes packets and reads back what the server sent.
struct RawClient {
  int fd = -1;
  // receiveBuffer: the receive buffer's size asked before connecting (0: the
  // system's own), so that a client that does not read fills it soon.
  explicit RawClient(int port, int receiveBuffer = 0) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  }
  ~RawClient() { close(fd); }
  void put(const std::string &bytes) { ASSERT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size())); }
  // What is waiting now (the server has already written it).
  std::string drain() {
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) return out;
      out.append(buf, size_t(n));
    }
  }
  bool closedByPeer() {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }
};

inline std::string command(const char *subject, int seq, bool asText, bool noReply = false) {
  std::string text = std::string("(command :type (command) :subject (") + subject + ")";
  if (seq >= 0) text += " :seq (" + std::to_string(seq) + ")";
  if (noReply) text += " :no-reply (true)";
  text += ")";
  NxSet *s = nxset_from_string(text.c_str());
  std::string out;
  if (asText) {
    out = Header(2, uint32_t(text.size() + 1)) + text + std::string(1, '\0');
  } else {
    size_t n = 0;
    unsigned char *b = EncodeNxSet(s, &n, 0, nullptr);
    out = Header(1, uint32_t(n)) + std::string(reinterpret_cast<char *>(b), n);
    free(b);
  }
  nxset_release(s);
  return out;
}

// Splits a byte stream into (kind, set) packets; kind 3 bodies come back raw.
struct Packet {
  uint32_t kind;
  NxSet *set;
  std::string raw;
};
inline std::vector<Packet> packets(const std::string &bytes) {
  std::vector<Packet> out;
  size_t pos = 0;
  while (pos + 8 <= bytes.size()) {
    const unsigned char *h = reinterpret_cast<const unsigned char *>(bytes.data() + pos);
    uint32_t kind = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
    uint32_t len = uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
    std::string body = bytes.substr(pos + 8, len);
    pos += 8 + len;
    NxSet *s = nullptr;
    if (kind == 1) s = DecodeNxSet(reinterpret_cast<const unsigned char *>(body.data()), body.size(), nullptr);
    if (kind == 2) s = nxset_from_string(body.c_str());
    out.push_back(Packet{kind, s, body});
  }
  return out;
}

inline const char *get(NxSet *s, const char *key) {
  NxSet *v = s ? s->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : "<absent>";
}

}  // namespace rawclient
