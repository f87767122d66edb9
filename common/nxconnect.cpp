#include "common/nxconnect.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/registry.h"
#include "nxcrypto/nxcomcrypt.h"
#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxu/error.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"

namespace {

std::atomic<int> g_nextCommId{1};

const char *attrText(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

// Bytes read per step: a body's buffer grows by at most this beyond what arrived.
constexpr uint32_t kReadStep = 64 * 1024;

}  // namespace

uint32_t NxPacketHeader::Kind() const {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

uint32_t NxPacketHeader::Length() const {
  return uint32_t(bytes[4]) << 24 | uint32_t(bytes[5]) << 16 | uint32_t(bytes[6]) << 8 | bytes[7];
}

void NxPacketHeader::Set(uint32_t kind, uint32_t length) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = uint8_t(kind >> (24 - 8 * i));
    bytes[4 + i] = uint8_t(length >> (24 - 8 * i));
  }
}

int NxPacketHeader::IsValid(int binaryEnabled) const {
  uint32_t kind = Kind();
  bool known = kind == NX_PACKET_BINARY_SET || kind == NX_PACKET_TEXT_SET ||
               (kind == NX_PACKET_BINARY_DATA && binaryEnabled);
  return known && Length() < NX_PACKET_MAX_LENGTH;
}

CNxConnection::CNxConnection()
    : m_binaryEnabled(0), m_definitions(nullptr), m_replyTimeout(15), m_header{}, m_readState(0),
      m_receiveDepth(0), m_commId(g_nextCommId.fetch_add(1)), m_broken(false) {
  nxcomm_setcrypto(m_commId, nullptr, 0);
  m_replyTimeout = int(RegGetServerTimeout(15));
}

CNxConnection::~CNxConnection() {
  nxcomm_setcrypto(m_commId, nullptr, 0);
  nxcomm_remove(m_commId);  // ids are never reused: drop the record too
}

void CNxConnection::ResetReceiveState() {
  nxcomm_setcrypto(m_commId, nullptr, 0);
  m_readState = 0;
  m_broken = false;
  m_peerClosed = false;
  std::lock_guard<std::mutex> g(m_receiveLock);
  m_receiveDepth = 0;
}

int64_t CNxConnection::ioDeadline() const { return NxNowMs() + int64_t(m_replyTimeout) * 1000; }

int CNxConnection::Send(const unsigned char *data, int length) {
  if (length < 0 || (length && !data)) return -1;
  // The caller's bytes may be constant: encipher a copy.
  std::vector<unsigned char> copy;
  if (length && nxcomm_has_crypto(m_commId)) {
    copy.assign(data, data + length);
    nxcomm_encrypt_inplace(m_commId, copy.data(), length);
    data = copy.data();
  }
  SetDeadline(ioDeadline());
  int n = CSocket::Send(data, length);
  SetDeadline(-1);
  if (n == SOCKET_ERROR) {
    // A server that closed the connection at once fails the send before
    // its close is read: that is the close, not a silence.
    int error = GetLastError();
    if (error == WSAECONNRESET || error == EPIPE || error == WSAENOTCONN || error == WSAECONNABORTED)
      m_peerClosed = true;
    return -1;
  }
  return n;
}

int CNxConnection::Receive(unsigned char *data, int length) {
  int n = CSocket::Receive(data, length);
  if (n < 0) {
    int error = GetLastError();  // the caller only needs the failure, and whether the peer went
    if (error == WSAECONNRESET || error == EPIPE || error == WSAENOTCONN || error == WSAECONNABORTED)
      m_peerClosed = true;
    return n;
  }
  if (n == 0 && length > 0) m_peerClosed = true;
  if (n > 0) comm_decrypt_buf(m_commId, data, &n);
  return n;
}

int CNxConnection::SendSet(NxSet *set, NxSet *definitions, int asText) {
  unsigned char *encoded = nullptr;
  const unsigned char *body = nullptr;
  size_t length = 0;
  uint32_t kind;
  if (!asText) {
    encoded = EncodeNxSet(set, &length, 0, definitions ? definitions : m_definitions);
    if (!encoded) return 0;
    body = encoded;
    kind = NX_PACKET_BINARY_SET;
  } else {
    char *text = nxset_to_string(nullptr, 0, set);
    if (!text) return 0;
    length = strlen(text) + 1;  // the NUL travels too
    body = reinterpret_cast<unsigned char *>(text);
    kind = NX_PACKET_TEXT_SET;
  }
  // The plain message may carry a key or a shared secret: it is wiped once
  // sent (or refused), so that freed memory keeps no copy.
  auto wipe = [&] {
    explicit_bzero(const_cast<unsigned char *>(body), length);
    free(encoded);
  };
  if (length >= NX_PACKET_MAX_LENGTH) {  // the peer would refuse it and lose the stream
    wipe();
    return 0;
  }
  NxPacketHeader h;
  h.Set(kind, uint32_t(length));
  int r = Send(h.bytes, 8);
  if (r != -1) r = Send(body, int(length));
  wipe();
  return r == -1 ? 0 : 1;
}

int CNxConnection::ReadExact(unsigned char *data, int length) {
  if (length <= 0) return 1;
  SetDeadline(ioDeadline());
  int got = 0;
  while (got < length) {
    int n = Receive(data + got, length - got);
    if (n <= 0) break;
    got += n;
  }
  SetDeadline(-1);
  return got == length;
}

// Reads a body of length bytes into out, which grows with what has arrived,
// so an announced length alone commits no memory.
int CNxConnection::readBody(std::vector<unsigned char> &out, uint32_t length) {
  out.clear();
  SetDeadline(ioDeadline());
  bool ok = true;
  while (out.size() < length) {
    size_t have = out.size();
    size_t step = std::min<size_t>(kReadStep, length - have);
    out.resize(have + step);
    int n = Receive(out.data() + have, int(step));
    if (n <= 0) {
      out.resize(have);
      ok = false;
      break;
    }
    out.resize(have + size_t(n));
  }
  SetDeadline(-1);
  return ok;
}

unsigned char *CNxConnection::GetBinaryBuffer(unsigned length) {
  if (m_binaryBuffer.size() < length) m_binaryBuffer.resize(length);
  return m_binaryBuffer.data();
}

void CNxConnection::FreeBinaryBuffer() { std::vector<unsigned char>().swap(m_binaryBuffer); }

void CNxConnection::OnReceive(int error) {
  {
    std::lock_guard<std::mutex> g(m_receiveLock);
    if (++m_receiveDepth > 1) {
      if (error_log_verbose) error_log_print(0, 0, "CNxConnection::OnRecieve leave without dealing");
      return;
    }
  }
  for (;;) {
    OnReceiveReadData(error);
    int before;
    {
      std::lock_guard<std::mutex> g(m_receiveLock);
      before = m_receiveDepth--;
    }
    if (before != 1) error_log_print(0, 0, "CNxConnection::OnRecieve deal inside loop");
    if (before == 1) break;
  }
  // A body of length 0 is handled without a read, and a read is what asks
  // for the next notice: ask again, so bytes already waiting are noticed.
  // After a bad header nothing is read any more: notices would only spin.
  if (!m_broken) Rearm();
}

void CNxConnection::fatalHeader(int messageIndex) {
  m_broken = true;
  // A header cut short because the server closed the connection is said as
  // that, not as a read error; either way it is an error the program ends on.
  if (messageIndex == 0 && m_peerClosed) AfxMessageBox(kClosedText, MB_OK | MB_ICONSTOP);
  else AfxMessageBox(UINT(GetAppMessageId(messageIndex)), MB_OK | MB_ICONSTOP);
  // The program ends because the session failed: its exit status says so,
  // for whatever started it.
  PostQuitMessage(1);
}

void CNxConnection::OnReceiveReadData(int error) {
  if (error) {
    error_log_print(0, 0, "OnReceive returned with error %d", error);
    return;
  }
  if (m_broken) return;  // the program is ending; the stream has no borders left
  DWORD waiting = 0;
  if (!IOCtl(FIONREAD, &waiting) || waiting == 0) {
    error_log_print(0, 0, "OnReceive received 0 bytes!");
    return;
  }
  if (m_readState == 0) {
    int ok = ReadExact(m_header.bytes, 8);
    if (ok && m_header.IsValid(m_binaryEnabled)) {
      m_readState = 1;
      return;
    }
    fatalHeader(ok ? 1 : 0);
    return;
  }
  if (m_readState != 1) return;
  uint32_t kind = m_header.Kind(), length = m_header.Length();
  m_readState = 0;  // before delivery: a handler may run loops of its own
  switch (kind) {
    case NX_PACKET_BINARY_SET: {
      std::vector<unsigned char> body;
      if (!readBody(body, length)) {
        error_log_print(0, 0, "Error while reading set in OnReceiveReadData");
        return;
      }
      NxSet *set = m_stableDefinitions ? DecodeNxSetStable(body.data(), body.size(), m_definitions)
                                       : DecodeNxSet(body.data(), body.size(), m_definitions);
      std::vector<unsigned char>().swap(body);
      if (set) DispatchSet(set);
      else error_log_print(0, 0, "Error decoding set in OnReceiveReadData");
      return;
    }
    case NX_PACKET_TEXT_SET: {
      std::vector<unsigned char> body;
      if (!readBody(body, length)) {
        error_log_print(0, 0, "Error while receiving string set in OnReceiveReadData");
        return;
      }
      NxSet *set = nullptr;
      if (!body.empty() && body.back() == 0) set = nxset_from_string(reinterpret_cast<const char *>(body.data()));
      if (set) OnStringSet(set);
      else error_log_print(0, 0, "Error decoding string set in OnReceiveReadData");
      return;
    }
    case NX_PACKET_BINARY_DATA:
      if (readBody(m_binaryBuffer, length)) OnBinaryData(m_binaryBuffer.data(), int(length));
      else error_log_print(0, 0, "Error while reading BINARY DATA in OnReceiveReadData");
      return;
    default:
      error_log_print(0, 0, "Received unknown Packet Type - %d", int(kind));
      return;
  }
}

void CNxConnection::DispatchSet(NxSet *set) {
  const char *type = attrText(set, "type");
  const char *subject = attrText(set, "subject");
  error_log_print(0, 0, "Recieved set (type %s  subject %s)", type ? type : "", subject ? subject : "");
  if (type && !strcmp(type, "command")) OnCommand(set);
  else if (type && !strcmp(type, "reply")) OnReply(set);
  else if (type && !strcmp(type, "notification")) OnNotification(set);
  else nxset_release(set);
}

void CNxConnection::OnCommand(NxSet *set) { nxset_release(set); }
void CNxConnection::OnReply(NxSet *set) { nxset_release(set); }
void CNxConnection::OnNotification(NxSet *set) { nxset_release(set); }
void CNxConnection::OnBinaryData(const unsigned char *, int) {}
void CNxConnection::OnStringSet(NxSet *set) { nxset_release(set); }
