// The TCP connection of a program to the management server: sets become
// packets and packets sets again, every byte passes the connection's stream
// cipher once one is installed, and each received set goes to a virtual
// operation chosen by its type. Requests, replies and the login belong to the
// session built on it (nxsession.h).
//
// Packet: kind (u32, big-endian), body length (u32, big-endian), body.
//   kind 1: a set in the binary form; kind 2: a set in the text form and its
//   NUL; kind 3: raw bytes (binary data updates), accepted only while enabled.
// A header is valid for kinds 1 and 2, or 3 while enabled, with a length
// below 0x2000000. Anything else leaves no way to find the next packet border
// again: the connection ends then as the server's close ends it, with the
// same way out in every program. A read that stops at the reply time-out
// inside a packet keeps what came, and the next bytes are that packet's rest.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/qt/asyncsocket.h"

class NxSet;

// What is said when the server closed the connection (a request waiting
// for its reply, a packet cut short).
constexpr const char *kClosedText = "The management server closed the connection.";

enum : uint32_t { NX_PACKET_BINARY_SET = 1, NX_PACKET_TEXT_SET = 2, NX_PACKET_BINARY_DATA = 3 };
constexpr uint32_t NX_PACKET_MAX_LENGTH = 0x2000000;  // first refused length

struct NxPacketHeader {
  unsigned char bytes[8];
  uint32_t Kind() const;
  uint32_t Length() const;
  void Set(uint32_t kind, uint32_t length);
  int IsValid(int binaryEnabled) const;
};

// Called by each program before it deletes its session; there is nothing
// process-wide to tidy.
inline void nxconnect_cleanup() {}

class CNxConnection : public CSocket {
public:
  CNxConnection();
  ~CNxConnection() override;

  // The key of this connection in the connection crypto table: a number of
  // its own, unique in the process.
  int GetCommId() const { return m_commId; }

  // Set definitions for the binary form (not owned; the object store sets it).
  NxSet *GetDefinitions() const { return m_definitions; }
  void SetDefinitions(NxSet *definitions) { m_definitions = definitions; }
  // Definitions that change only by having their lists replaced (a viewer's
  // objects, reloaded whole): each message received is read against a table
  // of their names kept from one message to the next (DecodeNxSetStable).
  void SetStableDefinitions(bool stable) { m_stableDefinitions = stable; }
  // Seconds a request waits for its reply, and a blocking read or send for the peer.
  int GetReplyTimeout() const { return m_replyTimeout; }
  void SetReplyTimeout(int seconds) { m_replyTimeout = seconds; }

  using CSocket::Receive;
  using CSocket::Send;
  // Sends all the bytes, enciphered when a cipher is installed (the caller's
  // buffer is left as it is); -1 on error, including a peer that takes
  // nothing for the reply time-out.
  int Send(const unsigned char *data, int length);
  // One read; 0 when the peer closed, negative on error; deciphered in place.
  int Receive(unsigned char *data, int length);
  // Writes one packet: kind 1 encoded with definitions (or the connection's),
  // or kind 2 in the text form. 1 when sent, 0 when it could not be encoded
  // or sent.
  int SendSet(NxSet *set, NxSet *definitions, int asText);
  // Reads exactly length bytes; 1 when all arrived. A peer that closes, fails
  // or stalls for the reply time-out gives 0.
  int ReadExact(unsigned char *data, int length);

  // The buffer of binary data updates, holding at least length bytes.
  unsigned char *GetBinaryBuffer(unsigned length);
  void FreeBinaryBuffer();

  // The receive notice: reads one header or one body. Nested notices (from a
  // loop run by a handler of a received set) are counted and read by the
  // outermost one after that handler returns. A stream found without its
  // packet borders is closed as the notice's last step, and the close
  // notice (OnClose) runs there, as the server's own close would.
  void OnReceive(int error) override;
  // Says, once, why the stream ended when it lost its borders ("Error:
  // Bad packet header.", "Error in read."); nothing after a plain close.
  void OnClose(int error) override;
  void OnReceiveReadData(int error);

  // Delivers a received set by its type: "command", "reply", "notification"
  // (exact). The called operation owns the set; a set of another type is released.
  virtual void DispatchSet(NxSet *set);
  virtual void OnCommand(NxSet *set);
  virtual void OnReply(NxSet *set);
  virtual void OnNotification(NxSet *set);
  // data belongs to the connection and is valid during the call only.
  virtual void OnBinaryData(const unsigned char *data, int length);
  virtual void OnStringSet(NxSet *set);

  // True once the stream lost its packet borders (a bad header, a packet cut
  // by the peer's close or by a failed read): nothing more is read from it,
  // and the connection is closed.
  bool IsBroken() const { return m_broken; }
  // True once a read or a send found the connection closed by the server.
  bool IsPeerClosed() const { return m_peerClosed; }

protected:
  // Starts a new conversation on a fresh socket: no cipher, no half-read packet.
  void ResetReceiveState();
  // The words of a stream that lost its borders, shown once (see OnClose).
  void TellWhyTheStreamEnded();
  int m_binaryEnabled;

private:
  NxSet *m_definitions;
  bool m_stableDefinitions = false;
  int m_replyTimeout;
  NxPacketHeader m_header;
  size_t m_headerHave = 0;  // bytes of the header read so far
  int m_readState;
  std::vector<unsigned char> m_body;  // a set's body read so far
  std::vector<unsigned char> m_binaryBuffer;  // a binary data update's, kept between packets
  int m_receiveDepth;
  std::mutex m_receiveLock;
  int m_commId;
  bool m_broken;
  bool m_peerClosed = false;  // a read or a send found the connection closed by the server
  bool m_endPending = false;  // the stream lost its borders in this notice: it closes at its end
  int m_endWords = -1;        // the message index that says why, -1 when the close says it all

  // How a read of a packet's part ended: all there, stopped at the time-out
  // with the rest still to come, or the stream lost (closed or failed).
  enum class ReadEnd { Whole, Later, Lost };
  ReadEnd readOn(unsigned char *data, size_t length, size_t &have);
  ReadEnd readBody(std::vector<unsigned char> &body, uint32_t length);
  void endStream(int messageIndex);
  int64_t ioDeadline() const;
};
