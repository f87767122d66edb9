// The client's receive path on outside bytes: packet headers, body reads,
// binary and text sets, raw-data packets, and their dispatch to the session's
// replies, notification handlers and data handler, in clear or under the
// session cipher. The bytes reach a connected session through a socket pair,
// as the server's stream would.
//
// Input: one byte of flags, then the stream as the server means it.
//   bit 0: the session cipher is on (the stream is enciphered with the
//          server's side before it is written, so the client deciphers it back)
//   bit 1: raw-data packets are enabled
//   bit 2: a request waits for its reply (subject "req", seq 1) meanwhile
// Handlers listen for the notification subject "note", for raw data under
// the subject "data", and for the loss of the connection.
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "common/nxsession.h"
#include "nxcrypto/nxcomcrypt.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "tests/support/regtestdir.h"

namespace {

// The server's end of the socket pair in the connection crypto table: far
// from the ids that connections take.
constexpr int kServerSide = 0x40000000;
constexpr size_t kMaxInput = 32 * 1024;  // fits the socket pair's buffer
const unsigned char kKey[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

struct Handler : CNxNotifyHandler {
  Handler(CNxSession *s, const char *subject) : CNxNotifyHandler(s, subject) {}
  size_t seen = 0;
  void OnNotification(NxSet *set) override {
    if (set) {
      const char *text = nxset_to_string(nullptr, 0, set);  // walk what arrived
      seen += text ? strlen(text) : 0;
    }
    ++seen;
  }
  void OnBinaryData(const unsigned char *data, int length) override {
    for (int i = 0; i < length; ++i) seen += data[i];
  }
};

struct World {
  ScopedRegistryDir registry;
  NxScriptedMessageBoxes boxes;
  World() {
    NxQtEnsureApplication();
    boxes.AllowUnscriptedOk(true);  // a bad header and a missing reply say so in an OK box
  }
};

void setKey(int id, int side) {
  unsigned char k[16];
  memcpy(k, kKey, sizeof k);  // the table consumes the key bytes
  nxcomm_setcrypto(id, k, side);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static World world;
  if (size == 0 || size > kMaxInput) return 0;
  const uint8_t flags = data[0];
  std::vector<unsigned char> stream(data + 1, data + size);

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  NxResetQueue();
  world.boxes.Clear();
  {
    CNxSession session;
    if (!session.Attach(fds[0])) {
      close(fds[0]);
      close(fds[1]);
      return 0;
    }
    Handler note(&session, "note"), raw(&session, "data"), closed(&session, "AppOnCloseSocket");
    session.SetBinarySubject("data");
    if (flags & 2) session.EnableBinary();
    if (flags & 1) {
      setKey(session.GetCommId(), 1);
      setKey(kServerSide, 0);
      nxcomm_encrypt_inplace(kServerSide, stream.data(), int(stream.size()));
      nxcomm_setcrypto(kServerSide, nullptr, 0);
    }
    // The whole stream, then the end of it: every read ends, at the latest
    // when it finds the peer gone.
    size_t written = 0;
    while (written < stream.size()) {
      ssize_t n = write(fds[1], stream.data() + written, stream.size() - written);
      if (n <= 0) break;
      written += size_t(n);
    }
    shutdown(fds[1], SHUT_WR);

    if (flags & 4) {
      NxSet *reply = nullptr;
      session.SendCommand("req", nullptr, &reply, 1, 1, 0, 1);
      nxset_release(reply);
    }
    while (!session.IsClosed() && !session.IsBroken()) {
      if (!NxPumpMessage(NX_MSG_ALL)) NxWaitMessage(NX_MSG_ALL, -1);
    }
  }
  close(fds[1]);
  NxResetQueue();
  return 0;
}
