#include "common/nxconnect.h"

#include <algorithm>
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
  m_headerHave = 0;
  std::vector<unsigned char>().swap(m_body);
  m_broken = false;
  m_peerClosed = false;
  m_endPending = false;
  m_endWords = -1;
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
  size_t have = 0;
  SetDeadline(ioDeadline());
  const ReadEnd end = readOn(data, size_t(length), have);
  SetDeadline(-1);
  return end == ReadEnd::Whole;
}

// Reads on into data until length bytes are there; have counts those
// already there, and grows with each read, so that a read the time-out
// stops leaves what came counted for the next one.
CNxConnection::ReadEnd CNxConnection::readOn(unsigned char *data, size_t length, size_t &have) {
  while (have < length) {
    int n = Receive(data + have, int(std::min<size_t>(length - have, kReadStep)));
    if (n > 0) {
      have += size_t(n);
      continue;
    }
    // A silent peer may still send the rest; a closed or failed stream never will.
    const int error = n < 0 ? GetLastError() : 0;
    return n < 0 && (error == WSAETIMEDOUT || error == WSAEWOULDBLOCK) ? ReadEnd::Later : ReadEnd::Lost;
  }
  return ReadEnd::Whole;
}

// Reads on into body, which holds what came of it so far and grows with
// what arrives, so an announced length alone commits no memory.
CNxConnection::ReadEnd CNxConnection::readBody(std::vector<unsigned char> &body, uint32_t length) {
  while (body.size() < length) {
    size_t have = body.size();
    body.resize(have + std::min<size_t>(kReadStep, length - have));
    const ReadEnd end = readOn(body.data(), body.size(), have);
    body.resize(have);
    if (end != ReadEnd::Whole) return end;
  }
  return ReadEnd::Whole;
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
  if (m_endPending) {
    // The close is the last thing this notice does: it may end what owns
    // this connection, as the server's own close notice may.
    m_endPending = false;
    Close();
    OnClose(0);
    return;
  }
  // A body of length 0 is handled without a read, and a read is what asks
  // for the next notice: ask again, so bytes already waiting are noticed.
  if (!m_broken) Rearm();
}

void CNxConnection::endStream(int messageIndex) {
  // No border is left to find the next packet by, and whatever is read now
  // would be taken for what it is not. The connection ends as a close
  // does, so that every program takes the one way out it has for a close.
  m_broken = true;
  m_endWords = messageIndex;
  m_endPending = true;
}

void CNxConnection::TellWhyTheStreamEnded() {
  if (m_endWords < 0) return;
  const int words = m_endWords;
  m_endWords = -1;
  AfxMessageBox(UINT(GetAppMessageId(words)), MB_OK | MB_ICONSTOP);
}

void CNxConnection::OnClose(int error) {
  TellWhyTheStreamEnded();
  CSocket::OnClose(error);
}

void CNxConnection::OnReceiveReadData(int error) {
  if (error) {
    error_log_print(0, 0, "OnReceive returned with error %d", error);
    return;
  }
  if (m_broken) return;  // the stream has no borders left: nothing more is read
  DWORD waiting = 0;
  if (!IOCtl(FIONREAD, &waiting) || waiting == 0) {
    error_log_print(0, 0, "OnReceive received 0 bytes!");
    return;
  }
  // A read the time-out stops inside a packet keeps what came: the bytes
  // that come next are that packet's rest, not a header of their own.
  if (m_readState == 0) {
    SetDeadline(ioDeadline());
    const ReadEnd end = readOn(m_header.bytes, sizeof m_header.bytes, m_headerHave);
    SetDeadline(-1);
    if (end == ReadEnd::Later) {
      error_log_print(0, 0, "OnReceiveReadData: %d header bytes came, the rest is awaited", int(m_headerHave));
      return;
    }
    m_headerHave = 0;
    if (end == ReadEnd::Lost) {
      // A header cut by the server's close is that close, said by it alone.
      endStream(m_peerClosed ? -1 : 0);
      return;
    }
    if (!m_header.IsValid(m_binaryEnabled)) {
      endStream(1);
      return;
    }
    m_readState = 1;
    (m_header.Kind() == NX_PACKET_BINARY_DATA ? m_binaryBuffer : m_body).clear();
    return;
  }
  if (m_readState != 1) return;
  const uint32_t kind = m_header.Kind(), length = m_header.Length();
  std::vector<unsigned char> &body = kind == NX_PACKET_BINARY_DATA ? m_binaryBuffer : m_body;
  SetDeadline(ioDeadline());
  const ReadEnd end = readBody(body, length);
  SetDeadline(-1);
  if (end == ReadEnd::Later) {
    error_log_print(0, 0, "OnReceiveReadData: %d of %u body bytes came, the rest is awaited", int(body.size()),
                    unsigned(length));
    return;
  }
  m_readState = 0;  // before delivery: a handler may run loops of its own
  if (end == ReadEnd::Lost) {
    error_log_print(0, 0, kind == NX_PACKET_BINARY_SET   ? "Error while reading set in OnReceiveReadData"
                          : kind == NX_PACKET_TEXT_SET ? "Error while receiving string set in OnReceiveReadData"
                                                       : "Error while reading BINARY DATA in OnReceiveReadData");
    std::vector<unsigned char>().swap(m_body);
    endStream(m_peerClosed ? -1 : 0);
    return;
  }
  switch (kind) {
    case NX_PACKET_BINARY_SET: {
      std::vector<unsigned char> whole;
      whole.swap(m_body);  // a handler's loop may read the next packet into m_body
      NxSet *set = m_stableDefinitions ? DecodeNxSetStable(whole.data(), whole.size(), m_definitions)
                                       : DecodeNxSet(whole.data(), whole.size(), m_definitions);
      std::vector<unsigned char>().swap(whole);
      if (set) DispatchSet(set);
      else error_log_print(0, 0, "Error decoding set in OnReceiveReadData");
      return;
    }
    case NX_PACKET_TEXT_SET: {
      std::vector<unsigned char> whole;
      whole.swap(m_body);
      NxSet *set = nullptr;
      if (!whole.empty() && whole.back() == 0) set = nxset_from_string(reinterpret_cast<const char *>(whole.data()));
      std::vector<unsigned char>().swap(whole);
      if (set) OnStringSet(set);
      else error_log_print(0, 0, "Error decoding string set in OnReceiveReadData");
      return;
    }
    case NX_PACKET_BINARY_DATA:
      OnBinaryData(m_binaryBuffer.data(), int(length));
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
